/*
 * Works on the ODBC handles underneath Qt's QODBC driver. The driver manager's functions are
 * looked up once, from the library Qt already loaded, and the statement and connection handles are
 * taken from the QVariants that Qt's result and driver hand out. Each public function first gets
 * its handle and gives up with a message, an empty list or false when there is none. TOdbcParams
 * turns each QVariant into a buffer of its own and binds that buffer. The other functions read or
 * set a single attribute or read diagnostic records, and only Bind keeps state between calls.
 */
#include "OdbcHandles.h"

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>

#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <type_traits>

#include <dlfcn.h>

namespace OdbcHandles {

namespace {

// Bind sends the bytes of QString::utf16() unchanged and LongText reads its parts back as
// char16_t, so both rely on this width.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC's SQLWCHAR is UTF-16");

// The driver manager's functions, taken from the copy Qt's driver loaded.
// Linked into the program instead, its names would stand in for the
// driver's own functions of the same names (FreeTDS calls some of its
// SQL... entry points itself), and FreeTDS then misbehaves.
struct TOdbc
{
    TOdbc()
    {
        // RTLD_NOLOAD only finds a library that is already loaded and never loads one. Before Qt's
        // driver has loaded it, library is null, every pointer is null and Ok is false.
        void *library = dlopen("libodbc.so.2", RTLD_LAZY | RTLD_NOLOAD);
        const auto get = [&](auto &AFunction, const char *AName) {
            AFunction = library ? reinterpret_cast<std::remove_reference_t<decltype(AFunction)>>(dlsym(library, AName))
                                : nullptr;
            // Ok stays true only if every name was found. A single missing one makes StatementOf
            // and ConnectionOf give null handles, so no function here calls through a null
            // pointer.
            Ok = Ok && AFunction;
        };
        get(BindParameter, "SQLBindParameter");
        get(FreeStmt, "SQLFreeStmt");
        get(GetDiagRec, "SQLGetDiagRec");
        get(NumResultCols, "SQLNumResultCols");
        get(ColAttribute, "SQLColAttribute");
        get(SetStmtAttr, "SQLSetStmtAttr");
        get(GetConnectAttr, "SQLGetConnectAttr");
        get(SetConnectAttr, "SQLSetConnectAttr");
        get(GetData, "SQLGetData");
    }
    bool Ok = true;
    decltype(&::SQLBindParameter) BindParameter;
    decltype(&::SQLFreeStmt) FreeStmt;
    decltype(&::SQLGetDiagRec) GetDiagRec;
    decltype(&::SQLNumResultCols) NumResultCols;
    decltype(&::SQLColAttribute) ColAttribute;
    decltype(&::SQLSetStmtAttr) SetStmtAttr;
    decltype(&::SQLGetConnectAttr) GetConnectAttr;
    decltype(&::SQLSetConnectAttr) SetConnectAttr;
    decltype(&::SQLGetData) GetData;
};

// Once a QODBC connection is open (Qt's driver has loaded the manager).
const TOdbc &Odbc()
{
    // This is built on the first call only. If that call comes before any QODBC connection is
    // open, Ok stays false for the rest of the process.
    static const TOdbc odbc;
    return odbc;
}

// The longest NVARCHAR that is not NVARCHAR(MAX).
constexpr SQLULEN kNVarCharMax = 4000;
// Byte arrays longer than this are bound as SQL_LONGVARBINARY, the same split that kNVarCharMax
// makes for texts.
constexpr SQLULEN kVarBinaryMax = 8000;

SQLHANDLE HandleOf(const QVariant &AHandle)
{
    // Any QVariant that does not hold exactly an SQLHANDLE gives the null handle instead of its
    // data being misread.
    if (!AHandle.isValid() || AHandle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return SQL_NULL_HANDLE;
    return *static_cast<const SQLHANDLE *>(AHandle.constData());
}

SQLHANDLE StatementOf(const QSqlQuery &AQuery)
{
    if (!Odbc().Ok)
        return SQL_NULL_HANDLE;
    // A query with no result object has no statement.
    return AQuery.result() ? HandleOf(AQuery.result()->handle()) : SQL_NULL_HANDLE;
}

SQLHANDLE ConnectionOf(const QSqlDatabase &ADatabase)
{
    if (!Odbc().Ok)
        return SQL_NULL_HANDLE;
    return ADatabase.driver() ? HandleOf(ADatabase.driver()->handle()) : SQL_NULL_HANDLE;
}

QString Diagnostics(SQLSMALLINT AType, SQLHANDLE AHandle)
{
    QStringList texts;
    // Records are numbered from 1, and the loop ends at the first number the driver does not
    // return.
    for (SQLSMALLINT i = 1;; ++i) {
        SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
        SQLCHAR text[SQL_MAX_MESSAGE_LENGTH] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN r = Odbc().GetDiagRec(AType, AHandle, i, state, &native, text, sizeof(text), &length);
        if (!SQL_SUCCEEDED(r))
            break;
        texts << QString::fromUtf8(reinterpret_cast<const char *>(text));
    }
    // All texts are joined with spaces, so a caller never gets an empty string for a failure.
    return texts.isEmpty() ? QStringLiteral("The ODBC driver failed without a message") : texts.join(QLatin1Char(' '));
}

// Null as Qt SQL takes it: besides an empty QVariant, a null text, byte
// array or date (in Qt 6 QVariant::isNull does not look inside).
bool IsNullValue(const QVariant &AValue)
{
    // The default QVariant and a QVariant holding a null pointer are caught here, before the
    // type-specific checks.
    if (!AValue.isValid() || AValue.isNull())
        return true;
    switch (AValue.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString *>(AValue.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(AValue.constData())->isNull();
    case QMetaType::QDateTime:
        // An invalid date or date-time counts as Null, the same as a missing one.
        return !static_cast<const QDateTime *>(AValue.constData())->isValid();
    case QMetaType::QDate:
        return !static_cast<const QDate *>(AValue.constData())->isValid();
    default:
        return false;
    }
}

} // namespace

struct TOdbcParams::TBuffer
{
    QByteArray Data;
    SQLLEN Indicator = 0;
};

TOdbcParams::TOdbcParams() = default;
TOdbcParams::~TOdbcParams() = default;

QString TOdbcParams::Bind(const QSqlQuery &AQuery, const QVariantList &AValues)
{
    const SQLHANDLE statement = StatementOf(AQuery);
    if (statement == SQL_NULL_HANDLE)
        return QStringLiteral("No ODBC statement to bind the parameters to");
    // The old bindings are reset before FBuffers is cleared, so the driver never keeps pointers
    // into freed buffers.
    Odbc().FreeStmt(statement, SQL_RESET_PARAMS);
    FBuffers.clear();
    for (int i = 0; i < AValues.size(); ++i) {
        const QVariant &value = AValues.at(i);
        // Each buffer is a separate heap object, so Data.data() and &Indicator keep their
        // addresses while FBuffers grows. The driver reads them only when the statement runs.
        auto buffer = std::make_unique<TBuffer>();
        const bool isNull = IsNullValue(value);
        // These defaults are the text case: UTF-16 into NVARCHAR, with a column size of at least
        // 1.
        SQLSMALLINT cType = SQL_C_WCHAR;
        SQLSMALLINT sqlType = SQL_WVARCHAR;
        SQLULEN size = 1;
        SQLSMALLINT digits = 0;
        // The switch runs on the type even for a Null, so the Null keeps its SQL type. For
        // example, a null QString takes the default branch with empty data and is bound as a Null
        // SQL_WVARCHAR of size 1.
        switch (value.typeId()) {
        case QMetaType::Bool: {
            const unsigned char bit = value.toBool() ? 1 : 0;
            buffer->Data = QByteArray(reinterpret_cast<const char *>(&bit), sizeof bit);
            cType = SQL_C_BIT;
            sqlType = SQL_BIT;
            break;
        }
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar: {
            const SQLINTEGER number = SQLINTEGER(value.toInt());
            buffer->Data = QByteArray(reinterpret_cast<const char *>(&number), sizeof number);
            cType = SQL_C_SLONG;
            sqlType = SQL_INTEGER;
            break;
        }
        // UInt goes to BIGINT because it can pass INT's range. For example, 4000000000 would not
        // fit a SQLINTEGER.
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong: {
            const SQLBIGINT number = SQLBIGINT(value.toLongLong());
            buffer->Data = QByteArray(reinterpret_cast<const char *>(&number), sizeof number);
            cType = SQL_C_SBIGINT;
            sqlType = SQL_BIGINT;
            break;
        }
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            // Unsigned 64-bit values keep their unsigned C type, and the driver converts them to
            // BIGINT.
            const SQLUBIGINT number = SQLUBIGINT(value.toULongLong());
            buffer->Data = QByteArray(reinterpret_cast<const char *>(&number), sizeof number);
            cType = SQL_C_UBIGINT;
            sqlType = SQL_BIGINT;
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float: {
            const SQLDOUBLE number = value.toDouble();
            buffer->Data = QByteArray(reinterpret_cast<const char *>(&number), sizeof number);
            cType = SQL_C_DOUBLE;
            sqlType = SQL_DOUBLE;
            break;
        }
        case QMetaType::QDateTime:
        case QMetaType::QDate: {
            const QDateTime moment = value.toDateTime();
            SQL_TIMESTAMP_STRUCT stamp{};
            stamp.year = SQLSMALLINT(moment.date().year());
            stamp.month = SQLUSMALLINT(moment.date().month());
            stamp.day = SQLUSMALLINT(moment.date().day());
            stamp.hour = SQLUSMALLINT(moment.time().hour());
            stamp.minute = SQLUSMALLINT(moment.time().minute());
            stamp.second = SQLUSMALLINT(moment.time().second());
            // ODBC's fraction is in nanoseconds, so 123 ms gives 123000000.
            stamp.fraction = SQLUINTEGER(moment.time().msec()) * 1000000u;
            buffer->Data = QByteArray(reinterpret_cast<const char *>(&stamp), sizeof stamp);
            cType = SQL_C_TIMESTAMP;
            sqlType = SQL_TIMESTAMP;
            // datetime2(7), the precision SQL Server's type information
            // gives Qt's driver for a timestamp.
            size = 27;
            digits = 7;
            break;
        }
        case QMetaType::QByteArray:
            buffer->Data = value.toByteArray();
            cType = SQL_C_BINARY;
            // An empty array is still declared with size 1. A 9000-byte array passes 8000 and goes
            // as SQL_LONGVARBINARY.
            size = qMax<SQLULEN>(1, SQLULEN(buffer->Data.size()));
            sqlType = size > kVarBinaryMax ? SQL_LONGVARBINARY : SQL_VARBINARY;
            break;
        default: {
            // Texts, and whatever else as its text.
            const QString text = value.toString();
            // The bytes are twice the UTF-16 code units, and size counts code units. "日本" is 2
            // units and 4 bytes, while a character outside the Basic Multilingual Plane counts as
            // 2 units.
            buffer->Data = QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
            size = qMax<SQLULEN>(1, SQLULEN(text.size()));
            // FreeTDS declares SQL_WVARCHAR as NVARCHAR(size), capped at
            // 4000; a longer text goes as SQL_WLONGVARCHAR.
            if (size > kNVarCharMax)
                sqlType = SQL_WLONGVARCHAR;
            break;
        }
        }
        // The indicator is the length in bytes, not in characters, or SQL_NULL_DATA for a Null.
        buffer->Indicator = isNull ? SQL_NULL_DATA : SQLLEN(buffer->Data.size());
        // A Null is sent without data; the driver wants a pointer all the same.
        if (buffer->Data.isEmpty())
            buffer->Data = QByteArray(2, '\0');
        const SQLRETURN r =
            Odbc().BindParameter(statement, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, cType, sqlType, size, digits,
                                 buffer->Data.data(), SQLLEN(buffer->Data.size()), &buffer->Indicator);
        // The buffer is kept even when binding fails, because the driver may already hold its
        // address.
        FBuffers.push_back(std::move(buffer));
        // Binding stops at the first parameter that fails, and the earlier ones stay bound.
        if (!SQL_SUCCEEDED(r))
            return Diagnostics(SQL_HANDLE_STMT, statement);
    }
    return QString();
}

QString SetQueryTimeout(const QSqlQuery &AQuery, int ASeconds)
{
    const SQLHANDLE statement = StatementOf(AQuery);
    if (statement == SQL_NULL_HANDLE)
        return QStringLiteral("No ODBC statement to set the time limit of");
    const SQLRETURN r = Odbc().SetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT,
                                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(qMax(0, ASeconds))), 0);
    return SQL_SUCCEEDED(r) ? QString() : Diagnostics(SQL_HANDLE_STMT, statement);
}

QList<TDiagnostic> Records(const QSqlQuery &AQuery)
{
    QList<TDiagnostic> records;
    const SQLHANDLE statement = StatementOf(AQuery);
    if (statement == SQL_NULL_HANDLE)
        return records;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
        SQLCHAR text[SQL_MAX_MESSAGE_LENGTH] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(
                Odbc().GetDiagRec(SQL_HANDLE_STMT, statement, i, state, &native, text, sizeof(text), &length)))
            break;
        // The SQLSTATE is five ASCII characters, while the message text is read as UTF-8.
        records.append(TDiagnostic{QString::fromLatin1(reinterpret_cast<const char *>(state)), int(native),
                                   QString::fromUtf8(reinterpret_cast<const char *>(text))});
    }
    return records;
}

QStringList States(const QSqlQuery &AQuery)
{
    QStringList states;
    const QList<TDiagnostic> records = Records(AQuery);
    for (const TDiagnostic &record : records)
        states << record.State;
    return states;
}

QList<int> ColumnTypes(const QSqlQuery &AQuery)
{
    QList<int> types;
    const SQLHANDLE statement = StatementOf(AQuery);
    SQLSMALLINT count = 0;
    // No statement, or a failed count, gives an empty list. A statement with no result set reports
    // 0 columns and also gives an empty list.
    if (statement == SQL_NULL_HANDLE || !SQL_SUCCEEDED(Odbc().NumResultCols(statement, &count)))
        return types;
    for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(count); ++i) {
        SQLLEN type = SQL_UNKNOWN_TYPE;
        // A numeric attribute comes back through the last argument. On failure the column still
        // gets SQL_UNKNOWN_TYPE, so the list has one entry per column.
        if (!SQL_SUCCEEDED(Odbc().ColAttribute(statement, i, SQL_DESC_CONCISE_TYPE, nullptr, 0, nullptr, &type)))
            type = SQL_UNKNOWN_TYPE;
        types.append(int(type));
    }
    return types;
}

bool Autocommit(const QSqlDatabase &ADatabase)
{
    const SQLHANDLE connection = ConnectionOf(ADatabase);
    SQLUINTEGER value = SQL_AUTOCOMMIT_ON;
    if (connection == SQL_NULL_HANDLE
        || !SQL_SUCCEEDED(Odbc().GetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, &value, sizeof value, nullptr)))
        return false;
    return value == SQL_AUTOCOMMIT_ON;
}

bool SetAutocommitOn(const QSqlDatabase &ADatabase)
{
    const SQLHANDLE connection = ConnectionOf(ADatabase);
    if (connection == SQL_NULL_HANDLE)
        return false;
    const SQLRETURN r = Odbc().SetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT,
                                              reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_ON)), 0);
    // The attribute is read back, so true means the driver reports autocommit as on and not merely
    // that the set call succeeded.
    return SQL_SUCCEEDED(r) && Autocommit(ADatabase);
}

bool ConnectionDead(const QSqlDatabase &ADatabase)
{
    const SQLHANDLE connection = ConnectionOf(ADatabase);
    if (connection == SQL_NULL_HANDLE)
        return true;
    SQLUINTEGER dead = SQL_CD_FALSE;
    if (!SQL_SUCCEEDED(Odbc().GetConnectAttr(connection, SQL_ATTR_CONNECTION_DEAD, &dead, sizeof dead, nullptr)))
        return false;
    return dead == SQL_CD_TRUE;
}

bool IsLongText(int ASqlType, int ALength)
{
    // FreeTDS gives (max) columns as VARCHAR/NVARCHAR without a length.
    return ASqlType == SQL_LONGVARCHAR || ASqlType == SQL_WLONGVARCHAR
           || ((ASqlType == SQL_VARCHAR || ASqlType == SQL_WVARCHAR) && ALength <= 0);
}

bool LongText(const QSqlQuery &AQuery, int AColumn, QVariant &AValue)
{
    const SQLHANDLE statement = StatementOf(AQuery);
    if (!statement)
        return false;
    QByteArray utf16;
    for (;;) {
        // Each call gives up to 4096 UTF-16 units, the last of them the terminator.
        char part[8192];
        SQLLEN indicator = 0;
        const SQLRETURN r =
            Odbc().GetData(statement, SQLUSMALLINT(AColumn + 1), SQL_C_WCHAR, part, sizeof part, &indicator);
        // SQL_NO_DATA means everything was read by earlier calls, so the parts collected so far
        // are the whole value.
        if (r == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(r))
            return false;
        // A Null column gives a null QString variant, not an empty text.
        if (indicator == SQL_NULL_DATA) {
            AValue = QVariant(QMetaType::fromType<QString>());
            return true;
        }
        // A part that did not hold the rest is full, less its terminator.
        const bool full = r == SQL_SUCCESS_WITH_INFO || indicator == SQL_NO_TOTAL;
        // A full part holds 8190 bytes of text. Otherwise the indicator is the byte count of this
        // last part. For example, 5000 units (10000 bytes) read as 8190 bytes and then 1810 bytes.
        utf16.append(part, full ? qsizetype(sizeof part) - qsizetype(sizeof(SQLWCHAR)) : qsizetype(indicator));
        if (!full)
            break;
    }
    // The byte count is halved to get UTF-16 code units.
    AValue = QString::fromUtf16(reinterpret_cast<const char16_t *>(utf16.constData()), utf16.size() / 2);
    return true;
}

} // namespace OdbcHandles
