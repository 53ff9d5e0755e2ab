#pragma once

#include "FDQuery.h"

// All rows of one table, in the order of IndexFieldNames. Every Open reads
// the table as the database holds it at that moment; Post writes a row at
// once, found by KeyFields (default: the table's primary key).
class TFDTable : public TFDRdbmsDataSet
{
    Q_OBJECT
public:
    explicit TFDTable(QObject *AOwner = nullptr);

    const QString &TableName() const { return FTableName; }
    void SetTableName(const QString &AValue);
    // Fields separated by ";", ascending; empty: the engine's order. Takes
    // effect at the next Open.
    const QString &IndexFieldNames() const { return FIndexFieldNames; }
    void SetIndexFieldNames(const QString &AValue);

protected:
    QString SelectSql() const override;
    QString DefaultUpdateTableName() const override { return FTableName; }

private:
    QString FTableName;
    QString FIndexFieldNames;
};
