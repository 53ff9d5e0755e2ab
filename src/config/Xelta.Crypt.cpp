#include "Xelta.Crypt.h"

#include "platform/ini/Application.h"

#include <QByteArray>

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

using TExport = int (*)(char **, const char *);

QString DlErrorText()
{
    const char *e = dlerror();
    return e ? QString::fromLocal8Bit(e) : QString();
}

// Where the library is looked for; the one place that decides it.
QString CryptLibraryPath()
{
    return Application::LibraryDir() + TXeltaCrypt::LibraryName();
}

enum TExportId { exEncrypt, exDecrypt, exMd5, exEncodeBase64, exDecodeBase64, exCount };
constexpr const char *kExportNames[exCount] = {"Encrypt", "Decrypt", "Md5", "EncodeBase64", "DecodeBase64"};

// The library once loaded: kept for the life of the process, so the handle is
// never closed. Each export was looked up once at load; a missing one keeps
// the system's text so that every call raises the same error.
struct TCryptLibrary
{
    void *Handle = nullptr;
    TExport Exports[exCount] = {};
    QString Missing[exCount];
};

std::mutex GLoadMutex;
std::atomic<const TCryptLibrary *> GLibrary{nullptr};

// The loaded library; loads it on first use. A failed load is not
// remembered: the next call tries again, so a library installed later is found.
const TCryptLibrary &CryptLibrary()
{
    if (const TCryptLibrary *loaded = GLibrary.load(std::memory_order_acquire))
        return *loaded;
    const std::lock_guard guard(GLoadMutex);
    if (const TCryptLibrary *loaded = GLibrary.load(std::memory_order_acquire))
        return *loaded;
    const QByteArray path = CryptLibraryPath().toLocal8Bit();
    dlerror();
    void *handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw EOSError::FromCode(TXeltaCrypt::ErrorModNotFound, DlErrorText());
    auto *library = new TCryptLibrary; // lives as long as the handle: for good
    library->Handle = handle;
    for (int i = 0; i < exCount; ++i) {
        dlerror();
        void *symbol = dlsym(handle, kExportNames[i]);
        if (symbol) {
            library->Exports[i] = reinterpret_cast<TExport>(symbol);
            continue;
        }
        QString text = DlErrorText();
        if (text.isEmpty())
            text = QStringLiteral("%1: undefined symbol: %2").arg(TXeltaCrypt::LibraryName(), QLatin1String(kExportNames[i]));
        library->Missing[i] = text;
    }
    GLibrary.store(library, std::memory_order_release);
    return *library;
}

TExport Export(TExportId AId)
{
    const TCryptLibrary &library = CryptLibrary();
    if (!library.Exports[AId])
        throw EOSError::FromCode(TXeltaCrypt::ErrorProcNotFound, library.Missing[AId]);
    return library.Exports[AId];
}

// The result slot; the library allocated it with malloc.
struct TResult
{
    char *text = nullptr;
    ~TResult() { std::free(text); }
};

QString CallLibrary(TExportId AExport, const QString &AInput)
{
    // A C string cannot carry code 0, and an unpaired surrogate has no UTF-8
    // form: either would silently change the text on its way through.
    if (AInput.contains(QChar(0)) || !AInput.isValidUtf16())
        throw EConvertError(QStringLiteral("The text holds a character that cannot be passed to the crypt library"));
    const QByteArray input = AInput.toUtf8();
    const TExport call = Export(AExport);
    TResult result;
    const int rc = call(&result.text, input.constData());
    if (rc != 0) {
        throw ECryptError(result.text ? QString::fromUtf8(result.text)
                                      : QStringLiteral("The crypt library failed without a message"));
    }
    if (!result.text)
        throw ECryptError(QStringLiteral("The crypt library gave no result"));
    return QString::fromUtf8(result.text);
}

} // namespace

QString TXeltaCrypt::EncriptaXOR(const QString &cadena, const QString &clave)
{
    if (cadena.isEmpty())
        return QString();
    const qsizetype n = clave.size();
    if (n == 0)
        throw EDivByZero(QStringLiteral("Division by zero"));
    QString result(cadena.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < cadena.size(); ++i)
        result[i] = QChar(char16_t(cadena.at(i).unicode() ^ clave.at((i + 1) % n).unicode()));
    return result;
}

QString TXeltaCrypt::Encode(const QString &AClave)
{
    const QByteArray base64 = AClave.toUtf8().toBase64();
    QString out;
    out.reserve(base64.size() + base64.size() / 76 * 2);
    for (qsizetype i = 0; i < base64.size(); i += 76) {
        if (i > 0)
            out += QLatin1String("\r\n");
        out += QLatin1String(base64.mid(i, 76));
    }
    return out;
}

QString TXeltaCrypt::Decode(const QString &AClave)
{
    return QString::fromUtf8(QByteArray::fromBase64(AClave.toLatin1()));
}

QString TXeltaCrypt::Encrypt(const QString &AClave) { return CallLibrary(exEncrypt, AClave); }
QString TXeltaCrypt::Decrypt(const QString &AClave) { return CallLibrary(exDecrypt, AClave); }
QString TXeltaCrypt::Md5(const QString &strData) { return CallLibrary(exMd5, strData); }
QString TXeltaCrypt::EncodeBase64(const QString &strData) { return CallLibrary(exEncodeBase64, strData); }
QString TXeltaCrypt::DecodeBase64(const QString &strData) { return CallLibrary(exDecodeBase64, strData); }
