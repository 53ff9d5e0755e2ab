#pragma once

#include "DataSet.h"

// A table held in memory only, with typed fields defined before opening.
// Opening creates it empty (closing and opening empties it); posted rows
// stay until then. Values are converted to the field's type when written:
// an ftString value must consist of Windows-1252 characters and fit its
// size, an ftInteger/ftLargeint value must be a whole number, and so on;
// a value that does not fit raises (EDatabaseError for size and characters,
// EConvertError for conversions) and is not stored, never cut or replaced.
// An ftAutoInc field numbers new rows 1, 2, 3...
// As every dataset it is a table model for views (see TDataSet).
class TFDMemTable : public TDataSet
{
    Q_OBJECT
public:
    explicit TFDMemTable(QObject *AOwner = nullptr);

    // While closed (EDatabaseError otherwise). ASize: characters, for ftString.
    void AddFieldDef(const QString &AName, TFieldType AType, int ASize = 0);
    void ClearFieldDefs();
    const QList<TFieldDef> &FieldDefs() const { return FFieldDefs; }

protected:
    void InternalOpen(QList<TFieldDef> &ADefs, QList<TRow> &ARows) override;
    void InternalPost(bool AInserting, const TRow &AOld, TRow &ARow) override;
    QVariant CheckValue(const TField *AField, const QVariant &AValue) const override;

private:
    QList<TFieldDef> FFieldDefs;
    qint64 FNextAutoInc = 1;
};
