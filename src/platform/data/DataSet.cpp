/*
 * Implements an in-memory dataset and its Qt table model. TDataSet keeps every row InternalOpen
 * returns in FRows, with a current row index, Bof/Eof flags and a browse, edit or insert state.
 * TField objects store nothing: they read and write one column of the current row through
 * CurrentValue and SetCurrentValue, or of the painted row while data() runs. Changes start with
 * Edit or Append, keep the prior row in FOldRow, and end in Post, which hands the row to
 * InternalPost, or in Cancel, which restores it. TDataSource forwards one dataset's signals.
 */
#include "DataSet.h"

#include "platform/text/Currency.h"
#include "platform/text/Format.h"
#include "platform/text/FormatSettings.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <limits>

namespace {

// Bool is not among these types; callers test it on its own before they test this.
bool IsIntegral(const QVariant &AValue)
{
    switch (AValue.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool IsFloating(const QVariant &AValue)
{
    return AValue.typeId() == QMetaType::Double || AValue.typeId() == QMetaType::Float;
}

bool IsCurrency(const QVariant &AValue)
{
    return AValue.metaType() == QMetaType::fromType<Currency>();
}

// Null throughout this file means an invalid QVariant or one whose isNull() is true.
bool IsNullValue(const QVariant &AValue)
{
    return !AValue.isValid() || AValue.isNull();
}

// Whole numbers compare exactly; anything else numeric as double; texts and
// the rest by their text.
bool ValuesEqual(const QVariant &A, const QVariant &B)
{
    const bool nullA = IsNullValue(A);
    const bool nullB = IsNullValue(B);
    // Null equals only Null, so a Null key never matches a stored value, and a stored Null matches
    // only a Null key.
    if (nullA || nullB)
        return nullA && nullB;
    if (A.typeId() == QMetaType::QString && B.typeId() == QMetaType::QString)
        return A.toString() == B.toString();
    const auto numeric = [](const QVariant &V) {
        return IsIntegral(V) || IsFloating(V) || V.typeId() == QMetaType::Bool;
    };
    // Bool counts as numeric here, so true equals 1 and false equals 0.
    if (numeric(A) && numeric(B)) {
        if (!IsFloating(A) && !IsFloating(B)) {
            const bool unsignedA = A.typeId() == QMetaType::ULongLong || A.typeId() == QMetaType::ULong;
            const bool unsignedB = B.typeId() == QMetaType::ULongLong || B.typeId() == QMetaType::ULong;
            // With an unsigned side, a negative signed value can never be equal. The early return
            // keeps qint64 -1 from matching quint64 18446744073709551615, which has the same bits.
            if (unsignedA || unsignedB) {
                if ((!unsignedA && A.toLongLong() < 0) || (!unsignedB && B.toLongLong() < 0))
                    return false;
                return A.toULongLong() == B.toULongLong();
            }
            return A.toLongLong() == B.toLongLong();
        }
        // If either side is floating, both compare as double, so 2 equals 2.0.
        return A.toDouble() == B.toDouble();
    }
    if (A.typeId() == QMetaType::QByteArray && B.typeId() == QMetaType::QByteArray)
        return A.toByteArray() == B.toByteArray();
    // Everything else compares by VariantToText. So the string "12" equals the integer 12, and two
    // QDateTimes that differ only in milliseconds are equal.
    return TField::VariantToText(A) == TField::VariantToText(B);
}

// The message reads, for example, 'abc' is not a valid integer value.
[[noreturn]] void RaiseNotA(const QString &AText, const QString &AKind)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2 value").arg(AText, AKind));
}

} // namespace

// ---------------------------------------------------------------------------
// TField

TField::TField(TDataSet *ADataSet, const TFieldDef &ADef, int AIndex)
    : FDataSet(ADataSet)
    , FDef(ADef)
    , FIndex(AIndex)
    , FReadOnly(ADef.DataType == TFieldType::ftAutoInc)
{
}

// Whatever the stored type, a Null value comes back as an invalid QVariant.
QVariant TField::Value() const
{
    const QVariant v = FDataSet->CurrentValue(FIndex);
    return IsNullValue(v) ? QVariant() : v;
}

bool TField::IsNull() const
{
    return IsNullValue(FDataSet->CurrentValue(FIndex));
}

// Null gives an empty string. Dates are written without milliseconds or time zone, and floats with
// at most 15 significant digits.
QString TField::VariantToText(const QVariant &AValue)
{
    if (IsNullValue(AValue))
        return QString();
    if (AValue.typeId() == QMetaType::Bool)
        return AValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (IsFloating(AValue))
        return FormatFloatGeneral(AValue.toDouble(), 15);
    if (IsCurrency(AValue))
        return AValue.value<Currency>().ToString();
    if (AValue.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(AValue.toByteArray());
    if (AValue.typeId() == QMetaType::QDateTime)
        return AValue.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return AValue.toString();
}

QString TField::AsString() const
{
    return VariantToText(Value());
}

qint64 TField::AsLargeInt() const
{
    return VariantToLargeInt(Value());
}

qint64 TField::VariantToLargeInt(const QVariant &v)
{
    if (IsNullValue(v))
        return 0;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    // An unsigned value above the qint64 maximum, such as 9223372036854775808, raises instead of
    // wrapping to a negative number.
    if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong) {
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            RaiseNotA(v.toString(), QStringLiteral("integer"));
        return qint64(v.toULongLong());
    }
    if (IsIntegral(v))
        return v.toLongLong();
    if (IsFloating(v)) {
        // Rounds to nearest under the current rounding mode, ties to even by default: 2.5 gives 2,
        // 3.5 gives 4. The bounds are 2^63 written as a double, because the qint64 maximum has no
        // exact double.
        const double d = std::nearbyint(v.toDouble());
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            RaiseNotA(VariantToText(v), QStringLiteral("integer"));
        return qint64(d);
    }
    // Divides the raw value by 10000, rounding halves away from zero. Raw 25000 gives 3, -25000
    // gives -3, and 24999 gives 2.
    if (IsCurrency(v)) {
        const qint64 raw = v.value<Currency>().Raw();
        return raw >= 0 ? (raw + 5000) / 10000 : (raw - 5000) / 10000;
    }
    // Any other value is read from its trimmed text, so " 42 " gives 42 and "4.5" raises
    // EConvertError.
    const QString text = VariantToText(v);
    bool ok = false;
    const qint64 result = text.trimmed().toLongLong(&ok);
    if (!ok)
        RaiseNotA(text, QStringLiteral("integer"));
    return result;
}

// The 64-bit result is range-checked, so 3000000000 raises EConvertError instead of being
// truncated.
int TField::AsInteger() const
{
    const qint64 v = AsLargeInt();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        RaiseNotA(QString::number(v), QStringLiteral("integer"));
    return int(v);
}

bool TField::AsBoolean() const
{
    return VariantToBoolean(Value());
}

bool TField::VariantToBoolean(const QVariant &v)
{
    if (IsNullValue(v))
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (IsIntegral(v))
        return v.toLongLong() != 0 || v.toULongLong() != 0;
    if (IsFloating(v))
        return v.toDouble() != 0.0;
    // Text matches True or False in any letter case after trimming, otherwise any whole number. So
    // "0" is false, " 2 " is true, and "yes" raises.
    const QString text = VariantToText(v).trimmed();
    if (text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok)
        RaiseNotA(text, QStringLiteral("boolean"));
    return n != 0;
}

double TField::AsFloat() const
{
    return VariantToFloat(Value());
}

double TField::VariantToFloat(const QVariant &v)
{
    if (IsNullValue(v))
        return 0.0;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1.0 : 0.0;
    if (IsIntegral(v) || IsFloating(v))
        return v.toDouble();
    if (IsCurrency(v))
        return v.value<Currency>().ToDouble();
    // The settings' decimal separator is replaced by '.' and the text is read with the C locale.
    // With ',' as separator, "3,5" reads 3.5.
    const QString text = VariantToText(v).trimmed();
    QString normal = text;
    normal.replace(FormatSettings().DecimalSeparator, QLatin1Char('.'));
    bool ok = false;
    const double d = QLocale::c().toDouble(normal, &ok);
    if (!ok)
        RaiseNotA(text, QStringLiteral("floating point"));
    return d;
}

// Byte arrays pass through unchanged, Null gives an empty array, and any other value gives the
// UTF-8 bytes of its text.
QByteArray TField::AsBytes() const
{
    const QVariant v = Value();
    if (IsNullValue(v))
        return QByteArray();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return VariantToText(v).toUtf8();
}

// The handler gets a non-const field pointer and the text by reference, and it may rewrite the
// text in place.
QString TField::DisplayText() const
{
    QString text = AsString();
    if (FOnGetText)
        FOnGetText(const_cast<TField *>(this), text);
    return text;
}

// SetCurrentValue checks the state and the field's ReadOnly, then stores what CheckValue returns.
void TField::SetValue(const QVariant &AValue)
{
    FDataSet->SetCurrentValue(FIndex, AValue);
}

// ---------------------------------------------------------------------------
// TDataSet

TDataSet::TDataSet(QObject *AOwner)
    : QAbstractTableModel(AOwner)
{
}

TDataSet::~TDataSet() = default;

// When the object name is set it becomes a prefix, as in "qry: Field 'x' not found".
void TDataSet::DatabaseError(const QString &AMessage) const
{
    if (objectName().isEmpty())
        throw EDatabaseError(AMessage);
    throw EDatabaseError(objectName() + QStringLiteral(": ") + AMessage);
}

void TDataSet::CheckActive() const
{
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// Builds the new field list in definition order. An existing TField whose name matches, ignoring
// case, is reused, so pointers, OnGetText and DisplayLabel survive a reopen. ReadOnly is reset
// only when the type changed. Old fields with no match are destroyed when FFields is replaced.
void TDataSet::BindFields(const QList<TFieldDef> &ADefs)
{
    std::vector<std::unique_ptr<TField>> fields;
    fields.reserve(size_t(ADefs.size()));
    for (int i = 0; i < ADefs.size(); ++i) {
        std::unique_ptr<TField> field;
        // A taken field is left null by the move, so the null check keeps a second definition with
        // the same name from taking it again; that definition gets a new TField.
        for (auto &old : FFields) {
            if (old && old->FieldName().compare(ADefs.at(i).Name, Qt::CaseInsensitive) == 0) {
                field = std::move(old);
                break;
            }
        }
        if (field) {
            const bool typeChanged = field->FDef.DataType != ADefs.at(i).DataType;
            field->FDef = ADefs.at(i);
            field->FIndex = i;
            if (typeChanged)
                field->FReadOnly = ADefs.at(i).DataType == TFieldType::ftAutoInc;
        } else {
            field.reset(new TField(this, ADefs.at(i), i));
        }
        fields.push_back(std::move(field));
    }
    FFields = std::move(fields);
}

void TDataSet::Open()
{
    if (Active())
        return;
    QList<TFieldDef> defs;
    QList<TRow> rows;
    // The reset starts before InternalOpen. If that throws, the reset is ended with the old rows
    // and fields untouched, the dataset stays inactive, and the error propagates.
    beginResetModel();
    try {
        InternalOpen(defs, rows);
    } catch (...) {
        endResetModel();
        throw;
    }
    BindFields(defs);
    FRows = std::move(rows);
    FOldRow.clear();
    // With rows, row 0 becomes current with Bof set. An empty result leaves FCurrent at -1 with
    // both Bof and Eof set.
    FCurrent = FRows.isEmpty() ? -1 : 0;
    FBof = true;
    FEof = FRows.isEmpty();
    FState = TDataSetState::dsBrowse;
    endResetModel();
    emit StateChanged();
    if (FAfterOpen)
        FAfterOpen(this);
    // Runs after AfterOpen, so every successful Open gives exactly one scroll notification.
    DoAfterScroll();
}

void TDataSet::Close()
{
    if (!Active())
        return;
    // Drops any pending edit or insert without Post or Cancel. FFields is kept, so BindFields can
    // reuse the fields on the next Open.
    beginResetModel();
    FRows.clear();
    FOldRow.clear();
    FCurrent = -1;
    FInsertReturn = -1;
    FEof = FBof = true;
    FState = TDataSetState::dsInactive;
    InternalClose();
    endResetModel();
    emit StateChanged();
}

void TDataSet::SetState(TDataSetState AState)
{
    if (FState == AState)
        return;
    FState = AState;
    emit StateChanged();
}

void TDataSet::DoAfterScroll()
{
    emit Scrolled();
    if (FAfterScroll)
        FAfterScroll(this);
}

// Every navigation posts a pending edit or insert first. If Post throws, the move does not happen.
void TDataSet::CheckBrowseMode()
{
    CheckActive();
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
        Post();
}

// A row added by Append is already in FRows before it is posted, so it is left out while
// inserting.
int TDataSet::RecordCount() const
{
    if (!Active())
        return 0;
    return int(FRows.size()) - (FState == TDataSetState::dsInsert ? 1 : 0);
}

int TDataSet::RecNo() const
{
    return Active() && FCurrent >= 0 ? FCurrent + 1 : 0;
}

// Scroll notification comes only when the index changes, unless forced. First, Last and Locate
// force it.
void TDataSet::MoveTo(int ARow, bool AForceScroll)
{
    const bool moved = ARow != FCurrent;
    FCurrent = ARow;
    if (moved || AForceScroll)
        DoAfterScroll();
}

// With one row, First leaves Bof true and Eof false, and Last leaves Eof true and Bof false. On an
// empty set both stay true and FCurrent is -1.
void TDataSet::First()
{
    CheckBrowseMode();
    FBof = true;
    FEof = FRows.isEmpty();
    MoveTo(FRows.isEmpty() ? -1 : 0, true);
}

void TDataSet::Last()
{
    CheckBrowseMode();
    FEof = true;
    FBof = FRows.isEmpty();
    MoveTo(int(FRows.size()) - 1, true);
}

// On the last row, or with no rows (FCurrent -1 against size 0), only Eof is set and nothing is
// notified.
void TDataSet::Next()
{
    CheckBrowseMode();
    if (FCurrent + 1 < FRows.size()) {
        FBof = FEof = false;
        MoveTo(FCurrent + 1, false);
    } else {
        FEof = true;
    }
}

void TDataSet::Prior()
{
    CheckBrowseMode();
    if (FCurrent > 0) {
        FBof = FEof = false;
        MoveTo(FCurrent - 1, false);
    } else {
        FBof = true;
    }
}

// The value is clamped into 1..row count: 0 or less goes to the first row, and 10 on a 3-row set
// goes to the third. Bof and Eof are both cleared, even at the ends.
void TDataSet::SetRecNo(int AValue)
{
    CheckBrowseMode();
    if (FRows.isEmpty())
        return;
    const int row = qBound(1, AValue, int(FRows.size())) - 1;
    FBof = FEof = false;
    MoveTo(row, false);
}

// Names are split on ';', empty parts skipped and each trimmed, so "id; name;" gives two indexes.
// An unknown name raises through FieldByName.
QList<int> TDataSet::FieldIndexes(const QString &ANames) const
{
    QList<int> result;
    const QStringList names = ANames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &name : names)
        result.append(FieldByName(name.trimmed())->Index());
    return result;
}

bool TDataSet::Locate(const QString &AKeyFields, const QVariantList &AKeyValues)
{
    CheckBrowseMode();
    const QList<int> indexes = FieldIndexes(AKeyFields);
    // The number of names and values must agree, or EDatabaseError is raised.
    if (indexes.size() != AKeyValues.size())
        DatabaseError(QStringLiteral("Locate: %1 fields but %2 values").arg(indexes.size()).arg(AKeyValues.size()));
    // Linear scan in row order. MoveTo is forced, so AfterScroll runs even when the match is
    // already the current row.
    for (int r = 0; r < FRows.size(); ++r) {
        bool match = true;
        for (int k = 0; k < indexes.size() && match; ++k)
            match = ValuesEqual(FRows.at(r).at(indexes.at(k)), AKeyValues.at(k));
        if (match) {
            FBof = FEof = false;
            MoveTo(r, true);
            return true;
        }
    }
    return false;
}

// One invalid QVariant, that is Null, for each field.
TDataSet::TRow TDataSet::NewRow() const
{
    return TRow(FieldCount());
}

void TDataSet::Edit()
{
    CheckActive();
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
        return;
    if (FReadOnly)
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    // With no rows there is nothing to edit, so the dataset ends up in insert state on a new row.
    if (FRows.isEmpty()) {
        Append();
        return;
    }
    // The copy lets Cancel restore the row and lets Post tell whether anything changed.
    FOldRow = FRows.at(FCurrent);
    SetState(TDataSetState::dsEdit);
}

void TDataSet::Append()
{
    CheckBrowseMode();
    if (FReadOnly)
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    const int row = int(FRows.size());
    beginInsertRows(QModelIndex(), row, row);
    FRows.append(NewRow());
    endInsertRows();
    // Cancel returns to this row; it is -1 when the set was empty. OnNewRecord then runs in insert
    // state, so it can set starting values through SetValue.
    FInsertReturn = FCurrent;
    FCurrent = row;
    FOldRow.clear();
    FBof = FEof = false;
    SetState(TDataSetState::dsInsert);
    if (FOnNewRecord)
        FOnNewRecord(this);
    DoAfterScroll();
}

// The base class stores nothing beyond FRows, so a dataset that does not override it keeps posted
// rows in memory only.
void TDataSet::InternalPost(bool, const TRow &, TRow &)
{
}

void TDataSet::InternalDelete(const TRow &)
{
}

void TDataSet::Post()
{
    CheckActive();
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert)
        return;
    const bool inserting = FState == TDataSetState::dsInsert;
    // In edit state, BeforePost and InternalPost run only when the row differs from FOldRow value
    // by value, so Edit then Post with no change writes nothing. An insert is always written.
    if (FBeforePost && (inserting || FRows.at(FCurrent) != FOldRow))
        FBeforePost(this);
    // Works on a copy, so InternalPost can complete it (a generated key). An exception leaves
    // FRows, FOldRow and the state as they were.
    TRow row = FRows.at(FCurrent);
    if (inserting || row != FOldRow) {
        InternalPost(inserting, FOldRow, row);
        FRows[FCurrent] = row;
        emit dataChanged(index(FCurrent, 0), index(FCurrent, qMax(0, FieldCount() - 1)));
    }
    FOldRow.clear();
    FInsertReturn = -1;
    SetState(TDataSetState::dsBrowse);
    if (FAfterPost)
        FAfterPost(this);
}

void TDataSet::Cancel()
{
    if (!Active())
        return;
    if (FState == TDataSetState::dsInsert) {
        const int row = FCurrent;
        beginRemoveRows(QModelIndex(), row, row);
        FRows.removeAt(row);
        endRemoveRows();
        // Back to the row current before Append, clamped into the rows left; -1 when none remain.
        FCurrent = FRows.isEmpty() ? -1 : qBound(0, FInsertReturn, int(FRows.size()) - 1);
        FInsertReturn = -1;
        FEof = FBof = FRows.isEmpty();
        SetState(TDataSetState::dsBrowse);
        // Only the Scrolled signal goes out here; the AfterScroll handler does not run.
        emit Scrolled();
    } else if (FState == TDataSetState::dsEdit) {
        FRows[FCurrent] = FOldRow;
        FOldRow.clear();
        emit dataChanged(index(FCurrent, 0), index(FCurrent, qMax(0, FieldCount() - 1)));
        SetState(TDataSetState::dsBrowse);
    }
}

void TDataSet::Delete()
{
    CheckActive();
    // A row being inserted is only cancelled; InternalDelete never sees it.
    if (FState == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (FReadOnly)
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    if (FRows.isEmpty())
        DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    // An edit is cancelled first, so InternalDelete gets the stored values, not the edited ones.
    if (FState == TDataSetState::dsEdit)
        Cancel();
    // A view told of the removal may move the current row meanwhile (to
    // the card beside the one going): the row removed is the one chosen.
    const int row = FCurrent;
    // InternalDelete runs before the removal, so if it throws, the row stays.
    InternalDelete(FRows.at(row));
    beginRemoveRows(QModelIndex(), row, row);
    FRows.removeAt(row);
    endRemoveRows();
    // The same index now holds the following row. After deleting the last row it moves back by
    // one, and it becomes -1 when no rows are left.
    FCurrent = qMin(row, int(FRows.size()) - 1);
    FEof = FBof = FRows.isEmpty();
    DoAfterScroll();
}

// The first match wins when two fields share a name ignoring case.
TField *TDataSet::FindField(const QString &AName) const
{
    for (const auto &field : FFields)
        if (field->FieldName().compare(AName, Qt::CaseInsensitive) == 0)
            return field.get();
    return nullptr;
}

TField *TDataSet::FieldByName(const QString &AName) const
{
    TField *field = FindField(AName);
    if (!field)
        DatabaseError(QStringLiteral("Field '%1' not found").arg(AName));
    return field;
}

QVariant TDataSet::CurrentValue(int AIndex) const
{
    CheckActive();
    // While data() runs, FDisplayRow points reads at the painted row. A row out of range, such as
    // -1 on an empty set, reads Null.
    const int row = FDisplayRow >= 0 ? FDisplayRow : FCurrent;
    if (row < 0 || row >= FRows.size())
        return QVariant();
    return FRows.at(row).at(AIndex);
}

// The base class only turns Null into an invalid QVariant and keeps other values unchanged.
QVariant TDataSet::CheckValue(const TField *, const QVariant &AValue) const
{
    return IsNullValue(AValue) ? QVariant() : AValue;
}

void TDataSet::SetCurrentValue(int AIndex, const QVariant &AValue)
{
    CheckActive();
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert)
        DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    TField *field = Fields(AIndex);
    if (field->ReadOnly())
        DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field->FieldName()));
    // Always writes the current row, never FDisplayRow. FOldRow still holds the original for
    // Cancel and for Post's comparison.
    FRows[FCurrent][AIndex] = CheckValue(field, AValue);
    emit dataChanged(index(FCurrent, AIndex), index(FCurrent, AIndex));
    emit FieldChanged(field);
}

// ---------------------------------------------------------------------------
// Table model

int TDataSet::rowCount(const QModelIndex &AParent) const
{
    // Counts a row being inserted, unlike RecordCount.
    return AParent.isValid() ? 0 : int(FRows.size());
}

int TDataSet::columnCount(const QModelIndex &AParent) const
{
    return AParent.isValid() ? 0 : FieldCount();
}

namespace {
// Field reads during painting use the painted row, not the current one.
class TDisplayRowScope
{
public:
    // Saves whatever the slot held and puts it back in the destructor, also when an exception
    // leaves data().
    TDisplayRowScope(int &ASlot, int ARow) : FSlot(ASlot), FSaved(ASlot) { FSlot = ARow; }
    ~TDisplayRowScope() { FSlot = FSaved; }
    TDisplayRowScope(const TDisplayRowScope &) = delete;
    TDisplayRowScope &operator=(const TDisplayRowScope &) = delete;

private:
    int &FSlot;
    int FSaved;
};
} // namespace

QVariant TDataSet::data(const QModelIndex &AIndex, int ARole) const
{
    if (!AIndex.isValid() || AIndex.row() >= FRows.size() || AIndex.column() >= FieldCount())
        return QVariant();
    const TField *field = Fields(AIndex.column());
    const bool boolean = field->DataType() == TFieldType::ftBoolean;
    // Makes every field read below use this row instead of the current one.
    TDisplayRowScope scope(FDisplayRow, AIndex.row());
    try {
        switch (ARole) {
        case Qt::DisplayRole:
            // Boolean columns show no text; their value comes through CheckStateRole.
            return boolean ? QVariant() : QVariant(field->DisplayText());
        case Qt::EditRole:
        case FieldValueRole:
            return field->Value();
        case Qt::CheckStateRole:
            if (boolean)
                return field->AsBoolean() ? Qt::Checked : Qt::Unchecked;
            return QVariant();
        default:
            return QVariant();
        }
    } catch (const Exception &) {
        // A value the field cannot show (a bad text in a Boolean column) shows empty.
        return QVariant();
    }
}

bool TDataSet::setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole)
{
    if (!AIndex.isValid() || AIndex.row() >= FRows.size() || AIndex.column() >= FieldCount())
        return false;
    TField *field = Fields(AIndex.column());
    QVariant value = AValue;
    if (ARole == Qt::CheckStateRole) {
        if (field->DataType() != TFieldType::ftBoolean)
            return false;
        // A check state becomes a bool: Qt::Checked gives true, anything else false.
        value = AValue.toInt() == Qt::Checked;
    } else if (ARole != Qt::EditRole && ARole != FieldValueRole) {
        return false;
    }
    // A read-only dataset or field refuses quietly with false instead of raising.
    if (!CanModify() || field->ReadOnly())
        return false;
    try {
        // Editing a cell moves the dataset to that row, firing AfterScroll and posting any pending
        // change first.
        if (AIndex.row() != FCurrent)
            SetRecNo(AIndex.row() + 1);
        Edit();
        field->SetValue(value);
        Post();
        return true;
    } catch (const Exception &e) {
        // Any failure, including one from moving or from BeforePost, cancels. An edit gets FOldRow
        // back, and a pending insert that failed to post while moving is removed.
        Cancel();
        emit EditFailed(e.Message(), e.ClassName());
    } catch (const std::exception &e) {
        Cancel();
        emit EditFailed(QString::fromUtf8(e.what()), QStringLiteral("Exception"));
    }
    return false;
}

Qt::ItemFlags TDataSet::flags(const QModelIndex &AIndex) const
{
    if (!AIndex.isValid() || AIndex.column() >= FieldCount())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const TField *field = Fields(AIndex.column());
    if (CanModify() && !field->ReadOnly())
        result |= field->DataType() == TFieldType::ftBoolean ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return result;
}

QVariant TDataSet::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (ARole != Qt::DisplayRole)
        return QVariant();
    if (AOrientation == Qt::Horizontal)
        return ASection < FieldCount() ? QVariant(Fields(ASection)->DisplayLabel()) : QVariant();
    // Vertical headers show 1-based row numbers, matching RecNo.
    return ASection + 1;
}

// ---------------------------------------------------------------------------
// TDataSource

TDataSource::TDataSource(QObject *AOwner)
    : QObject(AOwner)
{
}

void TDataSource::SetDataSet(TDataSet *ADataSet)
{
    if (FDataSet == ADataSet)
        return;
    // Connections to the previous dataset are cut first, so a source never forwards from two
    // datasets at once.
    for (const auto &link : std::as_const(FLinks))
        disconnect(link);
    FLinks.clear();
    FDataSet = ADataSet;
    if (ADataSet) {
        // DataChanged gathers field writes, resets, changed cells and inserted or removed rows
        // into one signal.
        FLinks << connect(ADataSet, &TDataSet::StateChanged, this, &TDataSource::StateChanged)
               << connect(ADataSet, &TDataSet::Scrolled, this, &TDataSource::Scrolled)
               << connect(ADataSet, &TDataSet::FieldChanged, this, &TDataSource::DataChanged)
               << connect(ADataSet, &QAbstractItemModel::modelReset, this, &TDataSource::DataChanged)
               << connect(ADataSet, &QAbstractItemModel::dataChanged, this, &TDataSource::DataChanged)
               << connect(ADataSet, &QAbstractItemModel::rowsInserted, this, &TDataSource::DataChanged)
               << connect(ADataSet, &QAbstractItemModel::rowsRemoved, this, &TDataSource::DataChanged);
    }
    emit DataSetChanged();
}

// Already editing or inserting returns true without calling Edit. Edit may raise, and on an empty
// dataset it appends, which also returns true.
bool TDataSource::RequestEdit()
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return false;
    if (ds->State() == TDataSetState::dsBrowse) {
        if (!FAutoEdit || !ds->CanModify())
            return false;
        ds->Edit();
    }
    return ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert;
}

QString NavigatorInfoText(const QString &APattern, const TDataSet *ADataSet)
{
    const bool active = ADataSet && ADataSet->Active();
    // RecordCount leaves out a record not yet posted; the card being
    // added is on screen already.
    const int count = !active ? 0 : ADataSet->RecordCount() + (ADataSet->State() == TDataSetState::dsInsert ? 1 : 0);
    QString text = APattern;
    // RecNo already counts the row being inserted, as its position in FRows.
    text.replace(QStringLiteral("[RecordIndex]"), QString::number(active ? ADataSet->RecNo() : 0));
    text.replace(QStringLiteral("[RecordCount]"), QString::number(count));
    return text;
}
