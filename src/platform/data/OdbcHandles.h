#pragma once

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

// The SQLSTATEs of the diagnostic records the last call on AQuery's
// statement left ("HYT00", in ODBC 2 "S1T00": a time limit ran out;
// "08S01": the link failed).
QStringList States(const QSqlQuery &AQuery);

// Whether the driver knows the link to the server is gone.
bool ConnectionDead(const QSqlDatabase &ADatabase);

// Whether a result column of ODBC type ASqlType and length ALength
// (QSqlField::typeID, length) is a long text: varchar(max), nvarchar(max),
// text, ntext.
bool IsLongText(int ASqlType, int ALength);
// Column AColumn of the current row of AQuery, read whole with SQLGetData
// in parts, as UTF-16: Qt 6.4's driver reads a text past about 4000 UTF-8
// bytes as Null. Call it before Qt has read that column or a later one of
// the row (Qt reads them in order when asked), and then never ask Qt for it.
// False when the driver could not read it.
bool LongText(const QSqlQuery &AQuery, int AColumn, QVariant &AValue);

} // namespace OdbcHandles
