#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <vector>

class QSqlDatabase;
class QSqlQuery;

// What the SQL Server path does on the ODBC handles of Qt's QODBC driver
// itself, where the driver does not do it right with FreeTDS:
//  - Qt turns its Unicode mode off for FreeTDS, and then binds a text as
//    VARCHAR(its UTF-8 byte count), or as VARCHAR(MAX) past 254 bytes:
//    characters outside the database's code page are lost. TOdbcParams binds
//    every parameter itself, a text as NVARCHAR of its length in UTF-16 code
//    units (NVARCHAR(MAX) past 4000).
//  - a statement's time limit (SQL_ATTR_QUERY_TIMEOUT) has no Qt setting;
//  - after a failed rollback Qt leaves autocommit off; it is set back here;
//  - whether the link is gone (SQL_ATTR_CONNECTION_DEAD).
// Every function needs an open QODBC connection, or a query prepared on one.
namespace OdbcHandles {

// The parameters of one execution, bound on the statement of a prepared
// query to which Qt binds nothing (no addBindValue): Qt's exec then runs it
// with these. The buffers live in this object: keep it until the statement
// has run.
class TOdbcParams
{
public:
    TOdbcParams();
    ~TOdbcParams();
    TOdbcParams(const TOdbcParams &) = delete;
    TOdbcParams &operator=(const TOdbcParams &) = delete;

    // Binds AValues in order to the markers of AQuery's statement. A Null
    // takes the type of its QVariant (a null QString is a Null NVARCHAR).
    // Gives the driver's text on failure, empty when bound.
    QString Bind(const QSqlQuery &AQuery, const QVariantList &AValues);

private:
    struct TBuffer;
    std::vector<std::unique_ptr<TBuffer>> FBuffers;
};

// The time limit of AQuery's statement in seconds (0: none). Gives the
// driver's text on failure, empty when set.
QString SetQueryTimeout(const QSqlQuery &AQuery, int ASeconds);

// Autocommit of the connection: whether it is on, and turning it on.
bool Autocommit(const QSqlDatabase &ADatabase);
bool SetAutocommitOn(const QSqlDatabase &ADatabase);

// One diagnostic record: its SQLSTATE, the server's (or driver's) own
// number, and its text as the driver gives it.
struct TDiagnostic
{
    QString State;
    int Native = 0;
    QString Text;
};

// The diagnostic records the last call on AQuery's statement left, in the
// driver's order (the server's error first, then what followed, such as
// 3621 "The statement has been terminated."). Read here because Qt's driver
// merges them differently from one Qt version to the next.
QList<TDiagnostic> Records(const QSqlQuery &AQuery);

// The SQLSTATEs of those records ("HYT00", in ODBC 2 "S1T00": a time limit
// ran out; "08S01": the link failed).
QStringList States(const QSqlQuery &AQuery);

// The ODBC type (SQL_DESC_CONCISE_TYPE: SQL_BIT, SQL_INTEGER...) of each
// column of AQuery's result set; empty without one. Qt's driver hands a bit
// column over as an integer field and, from Qt 6.8, no longer keeps the
// type it came from.
QList<int> ColumnTypes(const QSqlQuery &AQuery);

// Whether the driver knows the link to the server is gone.
bool ConnectionDead(const QSqlDatabase &ADatabase);

// Whether a result column of ODBC type ASqlType and length ALength
// (OdbcHandles::ColumnTypes, QSqlField::length) is a long text: varchar(max), nvarchar(max),
// text, ntext.
bool IsLongText(int ASqlType, int ALength);
// Column AColumn of the current row of AQuery, read whole with SQLGetData
// in parts, as UTF-16: Qt 6.4's driver reads a text past about 4000 UTF-8
// bytes as Null. Call it before Qt has read that column or a later one of
// the row (Qt reads them in order when asked), and then never ask Qt for it.
// False when the driver could not read it.
bool LongText(const QSqlQuery &AQuery, int AColumn, QVariant &AValue);

} // namespace OdbcHandles
