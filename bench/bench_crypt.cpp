// One Encrypt and one Decrypt through TXeltaCrypt (the library loaded once
// and kept), beside the same export called straight on a library kept loaded
// (key in memory + cipher), a load/release of a copy of the library (what
// each call cost when the facade released the library), and the
// bare AES-256-GCM work. At the end the facade's times are shown as ratios
// of the bare cipher's, all from this one run.
#include "config/Xelta.Crypt.h"
#include "platform/ini/Application.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <map>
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

// A copy of the library under another name, so that the load is a real one
// and not a second reference to the copy the facade keeps.
void LoadAndRelease(benchmark::State &AState)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(TXeltaCrypt::LibraryName());
    if (!QFile::copy(QString::fromStdString(LibraryPath()), copy)) {
        AState.SkipWithError("cannot copy the library");
        return;
    }
    const QByteArray path = QFile::encodeName(copy);
    for (auto _ : AState) {
        void *h = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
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

// Keeps each result's time per iteration (the median of repetitions when
// there are some), real and CPU, to show the ratios.
class TRatioReporter : public benchmark::ConsoleReporter
{
public:
    struct TTimes
    {
        double Real = 0;
        double Cpu = 0;
    };
    void ReportRuns(const std::vector<Run> &ARuns) override
    {
        for (const Run &run : ARuns) {
            const std::string name = run.run_name.str();
            const TTimes times{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                Times[name] = times;
            else if (run.run_type == Run::RT_Iteration && run.repetitions <= 1)
                Times[name] = times;
        }
        ConsoleReporter::ReportRuns(ARuns);
    }
    std::map<std::string, TTimes> Times;
};

void PrintRatio(const TRatioReporter &AReporter, const std::string &AWhat, const std::string &ABase)
{
    const auto what = AReporter.Times.find(AWhat);
    const auto base = AReporter.Times.find(ABase);
    if (what == AReporter.Times.end() || base == AReporter.Times.end() || base->second.Real <= 0
        || base->second.Cpu <= 0)
        return;
    const auto &w = what->second;
    const auto &b = base->second;
    std::printf("%-40s / %-40s real %8.2f / %8.2f us = %5.1fx   CPU %8.2f / %8.2f us = %5.1fx\n", AWhat.c_str(),
                ABase.c_str(), w.Real / 1000, b.Real / 1000, w.Real / b.Real, w.Cpu / 1000, b.Cpu / 1000, w.Cpu / b.Cpu);
}

int main(int argc, char **argv)
{
    // A key of its own, so the benchmark never touches a real one.
    QTemporaryDir dir;
    qputenv("CORVANA_CRYPT_KEY_FILE", QFile::encodeName(dir.filePath(QStringLiteral("crypt.key"))));
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (this run):\n");
    PrintRatio(reporter, "FacadeEncrypt", "BareCipher/Encrypt");
    PrintRatio(reporter, "FacadeDecrypt", "BareCipher/Decrypt");
    PrintRatio(reporter, "ExportCall/Encrypt_library_kept_loaded", "BareCipher/Encrypt");
    PrintRatio(reporter, "ExportCall/Decrypt_library_kept_loaded", "BareCipher/Decrypt");
    PrintRatio(reporter, "FacadeEncrypt", "ExportCall/Encrypt_library_kept_loaded");
    PrintRatio(reporter, "FacadeDecrypt", "ExportCall/Decrypt_library_kept_loaded");
    benchmark::Shutdown();
    return 0;
}
