/*
 * Supplies the memory table's hooks into TDataSet. Opening copies the field definitions and starts
 * no rows, and posting an insert numbers the empty ftAutoInc fields. CheckValue converts each
 * value written to its field's type, or raises. Field definitions may change only while closed,
 * because an open dataset works from the copy made at InternalOpen.
 */
#include "FDMemTable.h"

#include "platform/text/Currency.h"
#include "platform/text/Windows1252.h"

#include <QDateTime>

TFDMemTable::TFDMemTable(QObject *AOwner)
    : TDataSet(AOwner)
{
}

void TFDMemTable::AddFieldDef(const QString &AName, TFieldType AType, int ASize)
{
    // Guarded because the open dataset's fields were copied from FFieldDefs when it opened, so a
    // change now would not reach them.
    if (Active())
        DatabaseError(QStringLiteral("Cannot change the fields of an open dataset"));
    FFieldDefs.append(TFieldDef{AName, AType, ASize});
}

void TFDMemTable::ClearFieldDefs()
{
    if (Active())
        DatabaseError(QStringLiteral("Cannot change the fields of an open dataset"));
    FFieldDefs.clear();
}

void TFDMemTable::InternalOpen(QList<TFieldDef> &ADefs, QList<TRow> &)
{
    ADefs = FFieldDefs;
    // Numbering restarts at each opening, as the table opens empty.
    FNextAutoInc = 1;
}

void TFDMemTable::InternalPost(bool AInserting, const TRow &, TRow &ARow)
{
    // An edit keeps the number its row already has; only inserts are numbered.
    if (!AInserting)
        return;
    // A row given its own ftAutoInc value keeps it, and the counter is not moved past that value.
    for (int i = 0; i < FieldCount(); ++i)
        if (Fields(i)->DataType() == TFieldType::ftAutoInc && (!ARow.at(i).isValid() || ARow.at(i).isNull()))
            ARow[i] = FNextAutoInc++;
}

QVariant TFDMemTable::CheckValue(const TField *AField, const QVariant &AValue) const
{
    // Every form of Null becomes an invalid QVariant, whatever the type, so Null passes all the
    // checks below.
    if (!AValue.isValid() || AValue.isNull())
        return QVariant();
    switch (AField->DataType()) {
    case TFieldType::ftString: {
        const QString text = TField::VariantToText(AValue);
        // Characters are checked before length. A Size of 0 means no limit; with Size 3, "abc" is
        // stored and "abcd" raises.
        if (!Windows1252::Fits(text))
            DatabaseError(QStringLiteral("Field '%1' accepts only Windows-1252 characters").arg(AField->FieldName()));
        if (AField->Size() > 0 && text.size() > AField->Size())
            DatabaseError(QStringLiteral("Value too long for field '%1' (at most %2 characters)")
                              .arg(AField->FieldName(), QString::number(AField->Size())));
        return text;
    }
    case TFieldType::ftWideString:
        return TField::VariantToText(AValue);
    case TFieldType::ftInteger: {
        const qint64 v = TField::VariantToLargeInt(AValue);
        // Checked in 64 bits first, so a value such as 3000000000 raises instead of wrapping into
        // the int.
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(v));
        return int(v);
    }
    case TFieldType::ftLargeint:
    case TFieldType::ftAutoInc:
        return TField::VariantToLargeInt(AValue);
    case TFieldType::ftBoolean:
        return TField::VariantToBoolean(AValue);
    case TFieldType::ftFloat:
        return TField::VariantToFloat(AValue);
    case TFieldType::ftCurrency:
        // A Currency is kept as it is, and a string is parsed by Currency itself; only other
        // values pass through double.
        if (AValue.metaType() == QMetaType::fromType<Currency>())
            return AValue;
        if (AValue.typeId() == QMetaType::QString)
            return QVariant::fromValue(Currency::FromString(AValue.toString()));
        return QVariant::fromValue(Currency::FromDouble(TField::VariantToFloat(AValue)));
    case TFieldType::ftDateTime: {
        const QDateTime value = AValue.toDateTime();
        // A value that does not convert gives an invalid QDateTime, which raises instead of being
        // stored as Null.
        if (!value.isValid())
            throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(TField::VariantToText(AValue)));
        return value;
    }
    case TFieldType::ftBlob:
        // Anything that is not bytes is stored as the UTF-8 bytes of its text.
        return AValue.typeId() == QMetaType::QByteArray ? AValue : QVariant(TField::VariantToText(AValue).toUtf8());
    case TFieldType::ftUnknown:
        break;
    }
    // An ftUnknown field stores the value unconverted.
    return AValue;
}
