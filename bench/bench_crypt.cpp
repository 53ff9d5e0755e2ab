// One Encrypt and one Decrypt through TXeltaCrypt (load the library, look the
// export up, call, release), beside the same export called on a library kept
// loaded (key file read + cipher), the load/release alone, and the bare
// AES-256-GCM work.
#include "config/Xelta.Crypt.h"
#include "platform/Application.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace {

const QString kPassword = QStringLiteral("Contraseña-2024");
using TExport = int (*)(char **, const char *);

std::string LibraryPath()
{
    return QFile::encodeName(Application::ExeDir() + TXeltaCrypt::LibraryName()).toStdString();
}

void FacadeEncrypt(benchmark::State &AState)
{
    for (auto _ : AState)
        benchmark::DoNotOptimize(TXeltaCrypt::Encrypt(kPassword));
}
BENCHMARK(FacadeEncrypt);

void FacadeDecrypt(benchmark::State &AState)
{
    const QString enc = TXeltaCrypt::Encrypt(kPassword);
    for (auto _ : AState)
        benchmark::DoNotOptimize(TXeltaCrypt::Decrypt(enc));
}
BENCHMARK(FacadeDecrypt);

void LoadAndRelease(benchmark::State &AState)
{
    const std::string path = LibraryPath();
    for (auto _ : AState) {
        void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        benchmark::DoNotOptimize(dlsym(h, "Encrypt"));
        dlclose(h);
    }
}
BENCHMARK(LoadAndRelease);

void ExportCall(benchmark::State &AState, const char *AName)
{
    void *h = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    auto encrypt = reinterpret_cast<TExport>(dlsym(h, "Encrypt"));
    auto call = reinterpret_cast<TExport>(dlsym(h, AName));
    const QByteArray plain = kPassword.toUtf8();
    char *enc = nullptr;
    encrypt(&enc, plain.constData());
    const char *input = std::string(AName) == "Encrypt" ? plain.constData() : enc;
    for (auto _ : AState) {
        char *out = nullptr;
        benchmark::DoNotOptimize(call(&out, input));
        std::free(out);
    }
    std::free(enc);
    dlclose(h);
}
BENCHMARK_CAPTURE(ExportCall, Encrypt_library_kept_loaded, "Encrypt");
BENCHMARK_CAPTURE(ExportCall, Decrypt_library_kept_loaded, "Decrypt");

// AES-256-GCM alone, key in memory: what the cipher itself costs.
void BareCipher(benchmark::State &AState, bool AEncrypt)
{
    unsigned char key[32], nonce[12], tag[16], out[64], back[64];
    RAND_bytes(key, sizeof key);
    RAND_bytes(nonce, sizeof nonce);
    const QByteArray plain = kPassword.toUtf8();
    const auto *in = reinterpret_cast<const unsigned char *>(plain.constData());
    int len = 0;
    EVP_CIPHER_CTX *c = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(c, EVP_aes_256_gcm(), nullptr, key, nonce);
    EVP_EncryptUpdate(c, out, &len, in, int(plain.size()));
    EVP_EncryptFinal_ex(c, out + len, &len);
    EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_GET_TAG, 16, tag);
    EVP_CIPHER_CTX_free(c);
    for (auto _ : AState) {
        EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
        if (AEncrypt) {
            RAND_bytes(nonce, sizeof nonce);
            EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, nonce);
            EVP_EncryptUpdate(ctx, out, &len, in, int(plain.size()));
            EVP_EncryptFinal_ex(ctx, out + len, &len);
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag);
        } else {
            EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, nonce);
            EVP_DecryptUpdate(ctx, back, &len, out, int(plain.size()));
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag);
            benchmark::DoNotOptimize(EVP_DecryptFinal_ex(ctx, back + len, &len));
        }
        EVP_CIPHER_CTX_free(ctx);
    }
}
BENCHMARK_CAPTURE(BareCipher, Encrypt, true);
BENCHMARK_CAPTURE(BareCipher, Decrypt, false);

} // namespace

int main(int argc, char **argv)
{
    // A key of its own, so the benchmark never touches a real one.
    QTemporaryDir dir;
    qputenv("CORVANA_CRYPT_KEY_FILE", QFile::encodeName(dir.filePath(QStringLiteral("crypt.key"))));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
