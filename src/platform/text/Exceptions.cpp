/*
 * Constructors of the exception classes, and EOSError's factories, which build the message from a
 * code and the system's own text.
 */
#include "Exceptions.h"

#include <cstring>

Exception::Exception(const QString &AMessage)
    : FMessage(AMessage)
    , FUtf8(AMessage.toUtf8())
{
}

Exception::~Exception() = default;

EIniFileException::EIniFileException(const QString &AMessage, const QString &AReason)
    : Exception(AMessage)
    , FReason(AReason)
{
}

EOSError::EOSError(const QString &AMessage, int ACode)
    : Exception(AMessage)
    , FErrorCode(ACode)
{
}

EOSError EOSError::FromCode(int ACode, const QString &ASystemText)
{
    if (ACode == 0)
        return EOSError(QStringLiteral("A call to an OS function failed"), 0);
    return EOSError(QStringLiteral("System Error.  Code: %1.\n%2").arg(ACode).arg(ASystemText), ACode);
}

EOSError EOSError::FromErrno(int AErrno)
{
    // errno 0 passes empty text, and FromCode then gives its generic message.
    return FromCode(AErrno, AErrno == 0 ? QString() : QString::fromLocal8Bit(std::strerror(AErrno)));
}
