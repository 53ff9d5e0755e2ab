#include "Xelta.Crypt.h"

#include "platform/Application.h"

#include <QByteArray>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace {

using TExport = int (*)(char **, const char *);

QString DlErrorText()
{
    const char *e = dlerror();
    return e ? QString::fromLocal8Bit(e) : QString();
}

// The library for one call: loaded by full path, released on every path out.
class TCryptLibrary
{
public:
    TCryptLibrary()
    {
        const QByteArray path = QString(Application::LibraryDir() + TXeltaCrypt::LibraryName()).toLocal8Bit();
        dlerror();
        FHandle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!FHandle)
            throw EOSError::FromCode(TXeltaCrypt::ErrorModNotFound, DlErrorText());
    }
    ~TCryptLibrary() { dlclose(FHandle); }
    TCryptLibrary(const TCryptLibrary &) = delete;
    TCryptLibrary &operator=(const TCryptLibrary &) = delete;

    TExport Export(const char *AName) const
    {
        dlerror();
        void *symbol = dlsym(FHandle, AName);
        if (!symbol) {
            QString text = DlErrorText();
            if (text.isEmpty())
                text = QStringLiteral("%1: undefined symbol: %2").arg(TXeltaCrypt::LibraryName(), QLatin1String(AName));
            throw EOSError::FromCode(TXeltaCrypt::ErrorProcNotFound, text);
        }
        return reinterpret_cast<TExport>(symbol);
    }

private:
    void *FHandle = nullptr;
};

// The result slot; the library allocated it with malloc.
struct TResult
{
    char *text = nullptr;
    ~TResult() { std::free(text); }
};

QString CallLibrary(const char *AExport, const QString &AInput)
{
    // A C string cannot carry code 0, and an unpaired surrogate has no UTF-8
    // form: either would silently change the text on its way through.
    if (AInput.contains(QChar(0)) || !AInput.isValidUtf16())
        throw EConvertError(QStringLiteral("The text holds a character that cannot be passed to the crypt library"));
    const QByteArray input = AInput.toUtf8();
    TCryptLibrary library;
    const TExport call = library.Export(AExport);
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

QString TXeltaCrypt::Encrypt(const QString &AClave) { return CallLibrary("Encrypt", AClave); }
QString TXeltaCrypt::Decrypt(const QString &AClave) { return CallLibrary("Decrypt", AClave); }
QString TXeltaCrypt::Md5(const QString &strData) { return CallLibrary("Md5", strData); }
QString TXeltaCrypt::EncodeBase64(const QString &strData) { return CallLibrary("EncodeBase64", strData); }
QString TXeltaCrypt::DecodeBase64(const QString &strData) { return CallLibrary("DecodeBase64", strData); }
