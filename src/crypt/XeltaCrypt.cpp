#include "XeltaCrypt.h"

#include "platform/paths/InstallPaths.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

// Enciphered form: "XC1:" followed by Base64 of nonce | cipher text | tag.
// The tag is also authenticated data, so a text cannot be moved to another
// version of the format unnoticed.
namespace {

constexpr char kTag[] = "XC1:";
constexpr size_t kTagLen = sizeof(kTag) - 1;
constexpr size_t kKeyLen = 32;
constexpr size_t kNonceLen = 12;
constexpr size_t kAuthLen = 16;

// Thrown inside the library only; every export turns it into its error text.
struct Failure
{
    std::string message;
};

[[noreturn]] void Fail(std::string AMessage)
{
    throw Failure{std::move(AMessage)};
}

std::string SystemText(int AErrno)
{
    char buf[256];
    // GNU strerror_r may return a static text instead of filling buf.
    return strerror_r(AErrno, buf, sizeof buf);
}

// Key bytes are wiped when they go out of scope.
struct KeyBytes
{
    unsigned char data[kKeyLen];
    ~KeyBytes() { OPENSSL_cleanse(data, sizeof data); }
};

// ---------------------------------------------------------------- Base64

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string ToBase64(const unsigned char *AData, size_t ALen)
{
    std::string out;
    out.reserve((ALen + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= ALen; i += 3) {
        const unsigned v = (AData[i] << 16) | (AData[i + 1] << 8) | AData[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (ALen - i == 1) {
        const unsigned v = AData[i] << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (ALen - i == 2) {
        const unsigned v = (AData[i] << 16) | (AData[i + 1] << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// RFC 4648 decoding. Anything outside the alphabet, padding in the middle or
// bits left over are errors. With ALenient, line breaks, spaces and tabs are
// skipped (texts split into lines decode too) and padding may be left out;
// without it the text must be exactly what ToBase64 gives.
bool FromBase64(const char *AText, std::string &AOut, bool ALenient)
{
    AOut.clear();
    unsigned acc = 0;
    int bits = 0;
    size_t symbols = 0;
    size_t padding = 0;
    for (const char *p = AText; *p; ++p) {
        const char c = *p;
        if (ALenient && (c == '\r' || c == '\n' || c == ' ' || c == '\t'))
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int v = Base64Value(c);
        if (v < 0 || padding > 0)
            return false;
        acc = (acc << 6) | unsigned(v);
        bits += 6;
        ++symbols;
        if (bits >= 8) {
            bits -= 8;
            AOut += char((acc >> bits) & 0xFF);
        }
    }
    const size_t rest = symbols % 4;
    if (rest == 1 || (!ALenient && rest != 0 && padding == 0))
        return false;
    if (padding > 0 && (rest == 0 || rest + padding != 4))
        return false;
    // The bits that do not make a whole byte must be zero in canonical text.
    return (acc & ((1u << bits) - 1)) == 0;
}

// ---------------------------------------------------------------- UTF-8

bool IsValidUtf8(const std::string &AText)
{
    const auto *s = reinterpret_cast<const unsigned char *>(AText.data());
    const size_t n = AText.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c == 0)
            return false; // a C string cannot carry it back
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        unsigned cp;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        static const unsigned minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// ---------------------------------------------------------------- key file

std::string KeyPath()
{
    if (const char *env = std::getenv("CORVANA_CRYPT_KEY_FILE"); env && *env)
        return env;
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&KeyPath), &info) == 0 || !info.dli_fname)
        Fail("The crypt library cannot find its own folder");
    // Default: the settings folder; in a development build that is the
    // library's own folder (the executable's, in build/bin).
    std::string folder = info.dli_fname;
    const size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string("./") : folder.substr(0, slash + 1);
    return InstallPaths::SettingsDir(folder) + "crypt.key";
}

// Whether the group is the suite's own, which may read an installed key.
// A group of many members needs a larger buffer than the system suggests:
// it grows until the entry fits (up to a bound no real entry reaches).
bool IsCorvanaGroup(gid_t AGid)
{
    constexpr size_t kMaxBuffer = size_t(64) << 20;
    const long suggested = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    std::string buf(suggested > 0 ? size_t(suggested) : size_t(1024), '\0');
    for (;;) {
        struct group grp{};
        struct group *found = nullptr;
        const int rc = ::getgrgid_r(AGid, &grp, buf.data(), buf.size(), &found);
        if (rc == ERANGE && buf.size() < kMaxBuffer) {
            buf.resize(buf.size() * 2);
            continue;
        }
        if (rc == EINTR)
            continue;
        return rc == 0 && found && std::strcmp(found->gr_name, "corvana") == 0;
    }
}

// An installed key: root's, in the suite's group, which may read it (0640).
bool SuiteReadable(const struct stat &AStat)
{
    return AStat.st_uid == 0 && IsCorvanaGroup(AStat.st_gid);
}

std::string ModeText(mode_t AMode)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04o", unsigned(AMode & 07777));
    return buf;
}

// Reads the key. Returns false when the file does not exist. Whoever can
// replace the key can read every password enciphered after that, so a link,
// a file of another user or one that others can write is refused; a key that
// others can read only draws a warning, the passwords still being needed.
bool ReadKey(const std::string &APath, KeyBytes &AKey)
{
    // Non-blocking, so that a FIFO in its place cannot hang the caller.
    const int fd = ::open(APath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT)
            return false;
        if (errno == ELOOP)
            Fail("The crypt key file " + APath + " is a symbolic link; the key is only read from a regular file");
        Fail("The crypt key file " + APath + " cannot be read: " + SystemText(errno));
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Fail("The crypt key file " + APath + " is not a regular file");
    }
    if (st.st_uid != ::geteuid() && st.st_uid != 0) {
        ::close(fd);
        Fail("The crypt key file " + APath + " belongs to another user; it must belong to this user or to root");
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        ::close(fd);
        Fail("The crypt key file " + APath + " can be written by other users (mode " + ModeText(st.st_mode)
             + "); it must be 0600");
    }
    const mode_t others = st.st_mode & (S_IRWXG | S_IRWXO);
    if (others != 0 && !(others == S_IRGRP && SuiteReadable(st))) {
        const std::string warning = "Warning: the crypt key file " + APath + " can be read by other users (mode "
                                    + ModeText(st.st_mode) + "); it should be 0600, or 0640 root:corvana\n";
        std::fputs(warning.c_str(), stderr);
    }
    unsigned char buf[kKeyLen + 1];
    size_t got = 0;
    while (got < sizeof buf) {
        const ssize_t r = ::read(fd, buf + got, sizeof buf - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            const int e = errno;
            ::close(fd);
            OPENSSL_cleanse(buf, sizeof buf);
            Fail("The crypt key file " + APath + " cannot be read: " + SystemText(e));
        }
        if (r == 0)
            break;
        got += size_t(r);
    }
    ::close(fd);
    const bool ok = got == kKeyLen;
    if (ok)
        std::memcpy(AKey.data, buf, kKeyLen);
    OPENSSL_cleanse(buf, sizeof buf);
    if (!ok)
        Fail("The crypt key file " + APath + " is not a valid key (it must hold exactly 32 bytes)");
    return true;
}

// Creates the key file with a fresh key, or leaves the one that another
// process created first. The key is written to a private temporary file and
// then linked to its name, which fails if the name exists: the key file never
// appears half written and two racing processes end with one key.
void CreateKey(const std::string &APath)
{
    std::string temp = APath + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        Fail("The crypt key file " + APath + " cannot be created: " + SystemText(errno));
    auto cleanup = [&](int AErr, const char *AWhat) {
        ::close(fd);
        ::unlink(temp.c_str());
        Fail("The crypt key file " + APath + " cannot be " + AWhat + ": " + SystemText(AErr));
    };
    // Root creating it in /etc/corvana (setgid, group corvana) got the group
    // from the folder: then the suite's users may read it.
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        cleanup(errno, "created");
    if (::fchmod(fd, SuiteReadable(st) ? 0640 : 0600) != 0)
        cleanup(errno, "created");
    KeyBytes key;
    if (RAND_bytes(key.data, int(kKeyLen)) != 1) {
        ::close(fd);
        ::unlink(temp.c_str());
        Fail("The crypt library cannot obtain random bytes for a new key");
    }
    size_t put = 0;
    while (put < kKeyLen) {
        const ssize_t w = ::write(fd, key.data + put, kKeyLen - put);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            cleanup(w < 0 ? errno : EIO, "written");
        put += size_t(w);
    }
    if (::fsync(fd) != 0)
        cleanup(errno, "written");
    ::close(fd);
    int rc = ::link(temp.c_str(), APath.c_str());
    int err = errno;
    if (rc != 0 && err != EEXIST) {
        // File systems without hard links: an exclusive rename does the same.
        rc = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, APath.c_str(), RENAME_NOREPLACE);
        err = errno;
    }
    ::unlink(temp.c_str());
    if (rc != 0 && err != EEXIST)
        Fail("The crypt key file " + APath + " cannot be created: " + SystemText(err));
    if (rc == 0) {
        // The name must survive a power cut too, or the next key would
        // differ and every stored password would become unreadable.
        const size_t slash = APath.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : APath.substr(0, slash);
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
}

// The key read last, so that the key file is read once per process (once
// per path, should the path change). Failures are not kept: the next call
// looks again.
struct KeyCache
{
    std::mutex Mutex;
    std::string Path;
    bool Valid = false;
    KeyBytes Key;
};

KeyCache &Cache()
{
    static KeyCache cache;
    return cache;
}

// The key for enciphering (AMayCreate: a missing key file is created) or for
// deciphering (a missing key file is an error: a new key could not read
// anything enciphered before).
void LoadKey(KeyBytes &AKey, bool AMayCreate)
{
    const std::string path = KeyPath();
    KeyCache &cache = Cache();
    const std::lock_guard guard(cache.Mutex);
    if (!cache.Valid || cache.Path != path) {
        cache.Valid = false;
        if (!ReadKey(path, cache.Key)) {
            if (!AMayCreate)
                Fail("The crypt key file " + path + " does not exist; without it no password can be deciphered");
            CreateKey(path);
            if (!ReadKey(path, cache.Key))
                Fail("The crypt key file " + path + " disappeared while it was being created");
        }
        cache.Path = path;
        cache.Valid = true;
    }
    std::memcpy(AKey.data, cache.Key.data, kKeyLen);
}

// ---------------------------------------------------------------- cipher

struct CipherCtx
{
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

std::string EncryptText(const std::string &APlain)
{
    KeyBytes key;
    LoadKey(key, true);
    std::string raw(kNonceLen + APlain.size() + kAuthLen, '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(raw.data());
    unsigned char *cipher = nonce + kNonceLen;
    unsigned char *tag = cipher + APlain.size();
    if (RAND_bytes(nonce, int(kNonceLen)) != 1)
        Fail("The crypt library cannot obtain random bytes for a nonce");
    CipherCtx c;
    int len = 0;
    if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.data, nonce) != 1
        || EVP_EncryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char *>(kTag), int(kTagLen)) != 1
        || EVP_EncryptUpdate(c.ctx, cipher, &len, reinterpret_cast<const unsigned char *>(APlain.data()),
                             int(APlain.size())) != 1
        || EVP_EncryptFinal_ex(c.ctx, cipher + len, &len) != 1
        || EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, int(kAuthLen), tag) != 1)
        Fail("The text could not be enciphered");
    return kTag + ToBase64(reinterpret_cast<const unsigned char *>(raw.data()), raw.size());
}

std::string DecryptText(const char *AText)
{
    static const char notOurs[] = "The enciphered text is not valid: it was not produced by this crypt library";
    if (std::strncmp(AText, kTag, kTagLen) != 0)
        Fail(notOurs);
    std::string raw;
    if (!FromBase64(AText + kTagLen, raw, false) || raw.size() < kNonceLen + kAuthLen)
        Fail(notOurs);
    KeyBytes key;
    LoadKey(key, false);
    const auto *nonce = reinterpret_cast<const unsigned char *>(raw.data());
    const unsigned char *cipher = nonce + kNonceLen;
    const size_t cipherLen = raw.size() - kNonceLen - kAuthLen;
    const unsigned char *tag = cipher + cipherLen;
    std::string plain(cipherLen, '\0');
    CipherCtx c;
    int len = 0;
    if (!c.ctx || EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.data, nonce) != 1
        || EVP_DecryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char *>(kTag), int(kTagLen)) != 1
        || EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char *>(plain.data()), &len, cipher,
                             int(cipherLen)) != 1
        || EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, int(kAuthLen), const_cast<unsigned char *>(tag)) != 1)
        Fail("The enciphered text could not be deciphered");
    if (EVP_DecryptFinal_ex(c.ctx, reinterpret_cast<unsigned char *>(plain.data()) + len, &len) != 1) {
        OPENSSL_cleanse(plain.data(), plain.size());
        Fail("The enciphered text is damaged or was enciphered with another key");
    }
    if (!IsValidUtf8(plain)) {
        OPENSSL_cleanse(plain.data(), plain.size());
        Fail("The deciphered text is not valid UTF-8 text");
    }
    return plain;
}

// ---------------------------------------------------------------- exports

int Give(char **result, const std::string &AText, int ACode)
{
    char *p = static_cast<char *>(std::malloc(AText.size() + 1));
    if (!p)
        return ACode == 0 ? 1 : ACode; // *result stays null: out of memory
    std::memcpy(p, AText.c_str(), AText.size() + 1);
    *result = p;
    return ACode;
}

// Runs one export's work and hands its result or its error to the caller.
template <typename Work>
int Run(char **result, const char *input, Work AWork)
{
    if (!result)
        return 1;
    *result = nullptr;
    try {
        return Give(result, AWork(input ? input : ""), 0);
    } catch (const Failure &f) {
        return Give(result, f.message, 1);
    } catch (const std::bad_alloc &) {
        return Give(result, "The crypt library ran out of memory", 1);
    } catch (...) {
        return Give(result, "The crypt library failed unexpectedly", 1);
    }
}

} // namespace

XELTACRYPT_EXPORT int Encrypt(char **result, const char *input)
{
    return Run(result, input, [](const char *AText) {
        std::string plain(AText);
        if (!IsValidUtf8(plain))
            Fail("The text to encipher is not valid UTF-8 text");
        std::string out = EncryptText(plain);
        OPENSSL_cleanse(plain.data(), plain.size());
        return out;
    });
}

XELTACRYPT_EXPORT int Decrypt(char **result, const char *input)
{
    return Run(result, input, [](const char *AText) {
        // A key missing from the settings file reads as the empty text.
        return *AText ? DecryptText(AText) : std::string();
    });
}

XELTACRYPT_EXPORT int Md5(char **result, const char *input)
{
    return Run(result, input, [](const char *AText) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        if (EVP_Digest(AText, std::strlen(AText), digest, &len, EVP_md5(), nullptr) != 1)
            Fail("The digest could not be computed");
        static const char hex[] = "0123456789abcdef";
        std::string out;
        out.reserve(len * 2);
        for (unsigned int i = 0; i < len; ++i) {
            out += hex[digest[i] >> 4];
            out += hex[digest[i] & 0x0F];
        }
        return out;
    });
}

XELTACRYPT_EXPORT int EncodeBase64(char **result, const char *input)
{
    return Run(result, input, [](const char *AText) {
        return ToBase64(reinterpret_cast<const unsigned char *>(AText), std::strlen(AText));
    });
}

XELTACRYPT_EXPORT int DecodeBase64(char **result, const char *input)
{
    return Run(result, input, [](const char *AText) {
        std::string out;
        if (!FromBase64(AText, out, true))
            Fail("The text is not valid Base64");
        if (!IsValidUtf8(out))
            Fail("The decoded Base64 text is not valid UTF-8 text");
        return out;
    });
}
