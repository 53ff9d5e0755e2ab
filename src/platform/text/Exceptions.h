#pragma once

#include <QString>
#include <QByteArray>
#include <exception>

// Root of every error the system raises. It carries the message and answers
// its class name, because the exception display shows both.
class Exception : public std::exception
{
public:
    explicit Exception(const QString &AMessage);
    ~Exception() override;

    const QString &Message() const noexcept { return FMessage; }
    virtual QString ClassName() const { return QStringLiteral("Exception"); }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// Declares an exception class that answers its own name.
#define XELTA_DECLARE_EXCEPTION(Name, Base)                                   \
    class Name : public Base                                                  \
    {                                                                         \
    public:                                                                   \
        using Base::Base;                                                     \
        QString ClassName() const override { return QStringLiteral(#Name); } \
    };

XELTA_DECLARE_EXCEPTION(EConvertError, Exception)
XELTA_DECLARE_EXCEPTION(EDivByZero, Exception)
XELTA_DECLARE_EXCEPTION(EIntOverflow, Exception)
XELTA_DECLARE_EXCEPTION(EVariantError, Exception)
XELTA_DECLARE_EXCEPTION(EListError, Exception)

// Errors of the data layer itself: a field the dataset lacks ("Field 'X' not
// found"), a closed dataset, a write outside edit mode... A dataset with an
// object name prefixes it ("fdqPermisos: Field 'X' not found"), as the
// platform does.
XELTA_DECLARE_EXCEPTION(EDatabaseError, Exception)
// What kind of failure an engine error is, where callers act on it.
enum class TFDCommandExceptionKind {
    ekOther,
    ekRecordLocked, // a lock wait ran out (SQL Server 1222, a busy SQLite file)
    ekCmdAborted, // the statement's time limit ran out, or it was cancelled
    ekServerGone, // the link to the server is lost
    ekServerRollback // the server rolled the transaction back (a deadlock victim, 1205)
};

// Every error of the database engine or its driver (connecting, running a
// statement, committing), carrying the driver's own text; never a password.
// ErrorCode is the server's own number (SQL Server's error, SQLite's result
// code), 0 when there is none. On SQL Server the message and number are
// those of the first diagnostic record, the server's error; Detail holds
// the texts of the records after it (such as "The statement has been
// terminated."), empty when there were none.
class EFDDBEngineException : public EDatabaseError
{
public:
    explicit EFDDBEngineException(const QString &AMessage,
                                  TFDCommandExceptionKind AKind = TFDCommandExceptionKind::ekOther, int AErrorCode = 0,
                                  const QString &ADetail = QString())
        : EDatabaseError(AMessage)
        , FKind(AKind)
        , FErrorCode(AErrorCode)
        , FDetail(ADetail)
    {
    }
    QString ClassName() const override { return QStringLiteral("EFDDBEngineException"); }
    TFDCommandExceptionKind Kind() const { return FKind; }
    int ErrorCode() const { return FErrorCode; }
    const QString &Detail() const { return FDetail; }

private:
    TFDCommandExceptionKind FKind;
    int FErrorCode;
    QString FDetail;
};

// A settings file could not be written or read. The message stays the
// platform's own ("Unable to write to <path>"); the reason (the system's error
// text, or why the file was refused) is kept apart for programs that show it
// after the message.
class EIniFileException : public Exception
{
public:
    explicit EIniFileException(const QString &AMessage, const QString &AReason = QString());
    QString ClassName() const override { return QStringLiteral("EIniFileException"); }
    const QString &Reason() const noexcept { return FReason; }

private:
    QString FReason;
};

// An operating-system call failed: code and the system's own text.
class EOSError : public Exception
{
public:
    EOSError(const QString &AMessage, int ACode);
    QString ClassName() const override { return QStringLiteral("EOSError"); }
    int ErrorCode() const noexcept { return FErrorCode; }

    // "System Error.  Code: %d." + line break + ASystemText; code 0 gives
    // "A call to an OS function failed".
    static EOSError FromCode(int ACode, const QString &ASystemText);
    // The same for an errno value, with strerror's text.
    static EOSError FromErrno(int AErrno);

private:
    int FErrorCode;
};

// A variant value that cannot be converted to the asked type.
XELTA_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError)
