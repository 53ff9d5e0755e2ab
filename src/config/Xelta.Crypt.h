#pragma once

#include "platform/text/Exceptions.h"

#include <QString>

// An error reported by the crypt library itself; the message is its own text.
XELTA_DECLARE_EXCEPTION(ECryptError, Exception)

// Class-level crypt operations: the only way to the crypt library. Encrypt,
// Decrypt, Md5, EncodeBase64 and DecodeBase64 load the library from
// Application::LibraryDir() on first use and keep it loaded for the life of the process
// (thread-safe; its exports are looked up once). A library or export that
// cannot be found raises EOSError (codes below) on every call that needs it;
// a failed load is tried again on the next call. An error of the export
// itself raises ECryptError with the library's message.
class TXeltaCrypt
{
public:
    TXeltaCrypt() = delete;

    // The library's file name, looked up in Application::LibraryDir().
    static QString LibraryName() { return QStringLiteral("libXeltaCrypt.so"); }
    // The platform's codes for "module not found" and "procedure not found",
    // so the messages read as the suite's Windows programs show them.
    static constexpr int ErrorModNotFound = 126;
    static constexpr int ErrorProcNotFound = 127;

    // Character i of the result is cadena[i] XOR clave[(i + 1) mod n] on their
    // 16-bit codes (0-based), n the key's length; applying it twice gives the
    // input back. An empty key with a non-empty input raises EDivByZero.
    static QString EncriptaXOR(const QString &cadena, const QString &clave);
    // Base64 of the UTF-8 bytes, in lines of 76 characters separated by CR LF.
    static QString Encode(const QString &AClave);
    // The inverse of Encode; characters outside the Base64 alphabet are skipped.
    static QString Decode(const QString &AClave);

    static QString Encrypt(const QString &AClave);
    static QString Decrypt(const QString &AClave);
    static QString Md5(const QString &strData);
    static QString EncodeBase64(const QString &strData);
    static QString DecodeBase64(const QString &strData);
};
