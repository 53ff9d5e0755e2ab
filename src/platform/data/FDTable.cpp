/*
 * Builds the statement that reads a whole table: the table name and each ";"-separated index field
 * are quoted by the connection, and an order by is added only when some field is given. Changing
 * the table closes the data set first.
 */
#include "FDTable.h"

#include "FDConnection.h"

TFDTable::TFDTable(QObject *AOwner)
    : TFDRdbmsDataSet(AOwner)
{
}

void TFDTable::SetTableName(const QString &AValue)
{
    Close();
    FTableName = AValue;
}

void TFDTable::SetIndexFieldNames(const QString &AValue)
{
    FIndexFieldNames = AValue;
}

QString TFDTable::SelectSql() const
{
    if (FTableName.isEmpty())
        DatabaseError(QStringLiteral("No table name"));
    const TFDConnection *connection = RequireConnection();
    QString sql = QStringLiteral("select * from ") + connection->QuoteName(FTableName);
    QStringList order;
    // Empty pieces are dropped, so "a;;b" orders by a, b, and an empty setting adds no order by at
    // all.
    const QStringList names = FIndexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &name : names)
        order.append(connection->QuoteName(name.trimmed()));
    if (!order.isEmpty())
        sql += QStringLiteral(" order by ") + order.join(QStringLiteral(", "));
    return sql;
}
