/*
 * Runs SQL datasets over a TFDConnection. A statement's named parameters are listed, the text is
 * rewritten for the engine with each name turned into a "?" marker, and the values are bound in
 * order of occurrence. The result set is read whole into rows, with field types taken from the
 * driver (on SQLite, from the values too). Posting and deleting build insert, update and delete
 * statements on one table, finding rows by key fields. A TFDQuery can follow a master data source,
 * taking parameter values from the master's current row, and can sort its rows on the client by
 * IndexFieldNames.
 */
#include "FDQuery.h"

#include "FDConnection.h"
#include "OdbcHandles.h"
#include "SqlDialect.h"
#include "platform/text/Currency.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <algorithm>

namespace {

bool IsNullValue(const QVariant &AValue)
{
    return !AValue.isValid() || AValue.isNull();
}

// Drivers want a type with a Null; a null QString, QByteArray or QDateTime
// is what Qt SQL binds as Null.
QVariant Bindable(const QVariant &AValue, TFieldType AType)
{
    // A Null binds as a null of a type chosen by the field: bytes for ftBlob, date-time for
    // ftDateTime, and text for every other type, ftUnknown included.
    if (IsNullValue(AValue)) {
        switch (AType) {
        case TFieldType::ftBlob:
            return QVariant(QMetaType::fromType<QByteArray>());
        case TFieldType::ftDateTime:
            return QVariant(QMetaType::fromType<QDateTime>());
        default:
            return QVariant(QMetaType::fromType<QString>());
        }
    }
    // A Currency is bound as its invariant text.
    if (AValue.metaType() == QMetaType::fromType<Currency>())
        return AValue.value<Currency>().ToInvariantString();
    return AValue;
}

// Order of a client-side index: Null first, numbers by value, the rest by text.
int CompareValues(const QVariant &A, const QVariant &B)
{
    const bool nullA = IsNullValue(A);
    const bool nullB = IsNullValue(B);
    // Two Nulls are equal, and a Null sorts before any value.
    if (nullA || nullB)
        return nullA == nullB ? 0 : (nullA ? -1 : 1);
    const auto numeric = [](const QVariant &V) {
        switch (V.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Bool:
            return true;
        default:
            return false;
        }
    };
    // Compared by value only when both are numeric (Bool counts). A number against a text compares
    // as text, so 10 against "9" puts "10" first.
    if (numeric(A) && numeric(B)) {
        const QPartialOrdering order = QVariant::compare(A, B);
        // An unordered result, such as one involving NaN, counts as equal.
        return order == QPartialOrdering::Less ? -1 : (order == QPartialOrdering::Greater ? 1 : 0);
    }
    return TField::VariantToText(A).compare(TField::VariantToText(B));
}

// ODBC's SQL_BIT, which Qt's driver hands over as an integer.
constexpr int kOdbcBit = -7;

// AOdbcType: the column's ODBC type on SQL Server, 0 elsewhere.
TFieldType FieldTypeOf(const QSqlField &AField, int AOdbcType)
{
    // Tested first, so an identity column is ftAutoInc whatever its integer type.
    if (AField.isAutoValue())
        return TFieldType::ftAutoInc;
    // A bit column is a Boolean field, as on the other engine.
    if (AOdbcType == kOdbcBit)
        return TFieldType::ftBoolean;
    // UInt goes to ftLargeint because it can exceed an int; every type not listed here, strings
    // included, becomes ftWideString.
    switch (AField.metaType().id()) {
    case QMetaType::Bool:
        return TFieldType::ftBoolean;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return TFieldType::ftInteger;
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return TFieldType::ftLargeint;
    case QMetaType::Double:
    case QMetaType::Float:
        return TFieldType::ftFloat;
    case QMetaType::QByteArray:
        return TFieldType::ftBlob;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return TFieldType::ftDateTime;
    default:
        return TFieldType::ftWideString;
    }
}

// SQLite reports only some declared types; the values tell the rest.
TFieldType TypeFromValue(const QVariant &AValue)
{
    switch (AValue.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return TFieldType::ftLargeint;
    case QMetaType::Double:
        return TFieldType::ftFloat;
    case QMetaType::QByteArray:
        return TFieldType::ftBlob;
    default:
        return TFieldType::ftWideString;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// TFDParam, TFDParams

void TFDParam::SetValue(const QVariant &AValue)
{
    // Every Null form is stored as an invalid QVariant, so a Null parameter always has the same
    // value.
    FValue = IsNullValue(AValue) ? QVariant() : AValue;
}

TFDParam *TFDParams::FindParam(const QString &AName) const
{
    // Names compare without letter case, and the first match is returned.
    for (const auto &param : FItems)
        if (param->Name().compare(AName, Qt::CaseInsensitive) == 0)
            return param.get();
    return nullptr;
}

TFDParam &TFDParams::ParamByName(const QString &AName) const
{
    TFDParam *param = FindParam(AName);
    if (!param)
        throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(AName));
    return *param;
}

// Rebuilds the list in order of first occurrence and drops repeated names (compared without case).
// A parameter whose name is still present is moved over, keeping its value and type; parameters
// whose names are gone are discarded.
void TFDParams::Assign(const QStringList &ANames)
{
    std::vector<std::unique_ptr<TFDParam>> items;
    for (const QString &name : ANames) {
        bool listed = false;
        for (const auto &item : items)
            listed = listed || item->Name().compare(name, Qt::CaseInsensitive) == 0;
        if (listed)
            continue;
        std::unique_ptr<TFDParam> param;
        for (auto &old : FItems) {
            // An entry already moved out is left as a null pointer, which this test skips.
            if (old && old->Name().compare(name, Qt::CaseInsensitive) == 0) {
                param = std::move(old);
                break;
            }
        }
        items.push_back(param ? std::move(param) : std::make_unique<TFDParam>(name));
    }
    FItems = std::move(items);
}

// ---------------------------------------------------------------------------
// TFDRdbmsDataSet

TFDRdbmsDataSet::TFDRdbmsDataSet(QObject *AOwner)
    : TDataSet(AOwner)
{
}

TFDRdbmsDataSet::~TFDRdbmsDataSet()
{
    // Cut here, before the base classes are destroyed, so a Disconnecting emitted meanwhile cannot
    // call Close on a partly destroyed dataset.
    disconnect(FCloseLink);
}

void TFDRdbmsDataSet::SetConnection(TFDConnection *AConnection)
{
    if (FConnection == AConnection)
        return;
    // Closing first means the rows never outlive the connection they came from. Assigning the same
    // connection again keeps the rows open.
    Close();
    disconnect(FCloseLink);
    FConnection = AConnection;
    if (AConnection)
        FCloseLink = connect(AConnection, &TFDConnection::Disconnecting, this, [this] { Close(); });
}

QString TFDRdbmsDataSet::UpdateTableName() const
{
    return FUpdateTableName.isEmpty() ? DefaultUpdateTableName() : FUpdateTableName;
}

TFDConnection *TFDRdbmsDataSet::RequireConnection() const
{
    // Every statement goes through here, so a dataset opens its connection by itself.
    if (!FConnection)
        DatabaseError(QStringLiteral("No connection assigned"));
    FConnection->Open();
    return FConnection.data();
}

QVariant TFDRdbmsDataSet::ParamValue(const QString &AName, TFieldType &) const
{
    // This base class has no parameters, so any name in the SQL raises; TFDQuery overrides this.
    DatabaseError(QStringLiteral("Parameter '%1' not found").arg(AName));
}

void TFDRdbmsDataSet::Run(QSqlQuery &AQuery, const QString &ATSql) const
{
    TFDConnection *connection = RequireConnection();
    QStringList occurrences;
    // Adapted for the engine first, then each named parameter is replaced by "?" and listed once
    // per occurrence, so a name used twice is bound twice.
    const QString sql = SqlDialect::ExtractParams(connection->AdaptSql(ATSql), occurrences);
    QVariantList values;
    for (const QString &name : std::as_const(occurrences)) {
        TFieldType type = TFieldType::ftUnknown;
        // type stays ftUnknown unless the override sets it, in which case a Null is bound as text.
        const QVariant value = ParamValue(name, type);
        values.append(Bindable(value, type));
    }
    connection->Exec(AQuery, sql, values);
}

void TFDRdbmsDataSet::InternalOpen(QList<TFieldDef> &ADefs, QList<TRow> &ARows)
{
    QSqlQuery query;
    Run(query, SelectSql());
    const QSqlRecord record = query.record();
    // ODBC column types are read only on SQL Server. On SQLite the list is empty, so
    // odbcTypes.value(i) gives 0 for every column.
    const QList<int> odbcTypes = Connection()->IsSQLite() ? QList<int>() : OdbcHandles::ColumnTypes(query);
    // ExcludedFields holds ';'-separated names, compared trimmed and without case. An excluded
    // column gets no field and is skipped in every row, and kept maps each field back to its
    // record column.
    const QStringList excluded = FExcludedFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QList<int> kept; // record column of each field
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        const bool drop = std::any_of(excluded.cbegin(), excluded.cend(), [&](const QString &AName) {
            return AName.trimmed().compare(field.name(), Qt::CaseInsensitive) == 0;
        });
        if (drop)
            continue;
        kept.append(i);
        // A negative length, meaning unknown, becomes size 0.
        ADefs.append(TFieldDef{field.name(), FieldTypeOf(field, odbcTypes.value(i)), qMax(0, field.length())});
    }
    const bool odbc = !Connection()->IsSQLite();
    while (query.next()) {
        TRow row(kept.size());
        for (int f = 0; f < kept.size(); ++f) {
            const int i = kept.at(f);
            QVariant value;
            // A long text is read whole here, before Qt's driver reads it.
            if (odbc && OdbcHandles::IsLongText(odbcTypes.value(i), record.field(i).length())
                && OdbcHandles::LongText(query, i, value)) {
                if (!value.toString().isNull())
                    row[f] = value;
                continue;
            }
            if (query.isNull(i))
                continue;
            value = query.value(i);
            // A bit column arrives from the driver as the integer 0 or 1 and is turned into a
            // bool, matching the ftBoolean type FieldTypeOf gave it.
            if (ADefs.at(f).DataType == TFieldType::ftBoolean && value.typeId() != QMetaType::Bool)
                value = TField::VariantToBoolean(value);
            row[f] = value;
        }
        ARows.append(row);
    }
    query.finish();
    // On SQLite, a field typed ftWideString takes the type of its first non-Null value; a column
    // whose first value is 12 becomes ftLargeint. A column holding only Nulls stays ftWideString.
    if (Connection()->IsSQLite()) {
        for (int i = 0; i < ADefs.size(); ++i) {
            if (ADefs.at(i).DataType != TFieldType::ftWideString)
                continue;
            for (const TRow &row : std::as_const(ARows)) {
                if (!IsNullValue(row.at(i))) {
                    ADefs[i].DataType = TypeFromValue(row.at(i));
                    break;
                }
            }
        }
    }
}

QStringList TFDRdbmsDataSet::KeyFieldList(TFDConnection *AConnection, const QString &ATable) const
{
    QStringList keys;
    // KeyFields (';'-separated, trimmed) takes precedence; when it is empty, the table's primary
    // key from the connection is used.
    const QStringList names = FKeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &name : names)
        keys.append(name.trimmed());
    return keys.isEmpty() ? AConnection->PrimaryKey(ATable) : keys;
}

void TFDRdbmsDataSet::AddKeyCondition(QString &ASql, QVariantList &AValues, TFDConnection *AConnection,
                                      const QString &ATable, const TRow &ARow) const
{
    const QStringList keys = KeyFieldList(AConnection, ATable);
    if (keys.isEmpty())
        DatabaseError(QStringLiteral("No key fields to find rows of table '%1': set KeyFields").arg(ATable));
    // Builds " where a = ? and b = ?" from the values in ARow. A Null key raises, since "= ?"
    // never matches a Null.
    for (int k = 0; k < keys.size(); ++k) {
        const TField *field = FieldByName(keys.at(k));
        const QVariant value = ARow.at(field->Index());
        if (IsNullValue(value))
            DatabaseError(QStringLiteral("Key field '%1' is Null").arg(field->FieldName()));
        ASql += (k == 0 ? QStringLiteral(" where ") : QStringLiteral(" and ")) + AConnection->QuoteName(field->FieldName())
            + QStringLiteral(" = ?");
        AValues.append(Bindable(value, field->DataType()));
    }
}

void TFDRdbmsDataSet::InternalPost(bool AInserting, const TRow &AOld, TRow &ARow)
{
    TFDConnection *connection = RequireConnection();
    const QString table = UpdateTableName();
    if (table.isEmpty())
        DatabaseError(QStringLiteral("No table to write the rows to: set UpdateTableName"));
    const QSqlRecord columns = connection->TableColumns(table);
    if (columns.isEmpty())
        DatabaseError(QStringLiteral("Table '%1' not found").arg(table));
    // Only fields that are columns of the table are written, so other fields in the result are
    // left out. QSqlRecord::indexOf compares names without letter case.
    QList<int> writable;
    for (int i = 0; i < FieldCount(); ++i)
        if (columns.indexOf(Fields(i)->FieldName()) >= 0)
            writable.append(i);

    QString sql;
    QVariantList values;
    int generated = -1;
    if (AInserting) {
        const QStringList keys = KeyFieldList(connection, table);
        // A single key field left Null on insert is taken as generated by the server: it is not
        // sent, and its value is read back.
        if (keys.size() == 1) {
            const TField *key = FindField(keys.first());
            if (key && IsNullValue(ARow.at(key->Index())))
                generated = key->Index();
        }
        QStringList names;
        QStringList marks;
        for (int i : std::as_const(writable)) {
            // Null fields are not sent either, so the columns' defaults apply to them.
            if (i == generated || IsNullValue(ARow.at(i)))
                continue;
            names.append(connection->QuoteName(Fields(i)->FieldName()));
            marks.append(QStringLiteral("?"));
            values.append(Bindable(ARow.at(i), Fields(i)->DataType()));
        }
        QString output;
        QString returning;
        if (generated >= 0) {
            const QString key = connection->QuoteName(Fields(generated)->FieldName());
            // SQLite returns the key with RETURNING at the end. SQL Server uses OUTPUT before
            // VALUES or DEFAULT VALUES, as in "insert into t (a) output inserted.id values (?)".
            if (connection->IsSQLite())
                returning = QStringLiteral(" returning ") + key;
            else
                output = QStringLiteral(" output inserted.") + key;
        }
        sql = QStringLiteral("insert into ") + connection->QuoteName(table);
        // With no value to send, the row is inserted with DEFAULT VALUES.
        if (names.isEmpty())
            sql += output + QStringLiteral(" default values") + returning;
        else
            sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QLatin1Char(')') + output
                + QStringLiteral(" values (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')') + returning;
    } else {
        QStringList sets;
        for (int i : std::as_const(writable)) {
            // Only changed fields are set, so an edit that changed nothing runs no statement.
            if (AOld.at(i) == ARow.at(i))
                continue;
            sets.append(connection->QuoteName(Fields(i)->FieldName()) + QStringLiteral(" = ?"));
            values.append(Bindable(ARow.at(i), Fields(i)->DataType()));
        }
        if (sets.isEmpty())
            return;
        sql = QStringLiteral("update ") + connection->QuoteName(table) + QStringLiteral(" set ")
            + sets.join(QStringLiteral(", "));
        // The row is found by its old key values, so an edit that changes the key still updates
        // the right row.
        AddKeyCondition(sql, values, connection, table, AOld);
    }

    QSqlQuery query;
    connection->Exec(query, sql, values);
    // The generated key is copied into the posted row from the single column the statement
    // returns.
    if (generated >= 0 && query.next())
        ARow[generated] = query.value(0);
    // When no row matches the old key, the edit raises.
    if (!AInserting && query.numRowsAffected() == 0)
        DatabaseError(QStringLiteral("The row to update is no longer in table '%1'").arg(table));
}

void TFDRdbmsDataSet::InternalDelete(const TRow &ARow)
{
    TFDConnection *connection = RequireConnection();
    const QString table = UpdateTableName();
    if (table.isEmpty())
        DatabaseError(QStringLiteral("No table to delete the rows from: set UpdateTableName"));
    QString sql = QStringLiteral("delete from ") + connection->QuoteName(table);
    QVariantList values;
    AddKeyCondition(sql, values, connection, table, ARow);
    QSqlQuery query;
    connection->Exec(query, sql, values);
    // Raises when no row matched the key.
    if (query.numRowsAffected() == 0)
        DatabaseError(QStringLiteral("The row to delete is no longer in table '%1'").arg(table));
}

// ---------------------------------------------------------------------------
// TFDQuery

TFDQuery::TFDQuery(QObject *AOwner)
    : TFDRdbmsDataSet(AOwner)
{
}

void TFDQuery::SetSQL(const QString &ASql)
{
    // Closes first. Assign keeps the value of every parameter name that still appears, so a new
    // text using the same parameter keeps its value.
    Close();
    FSQL = ASql;
    QStringList occurrences;
    SqlDialect::ExtractParams(ASql, occurrences);
    FParams.Assign(occurrences);
}

void TFDQuery::Open(const QString &ASql)
{
    SetSQL(ASql);
    Open();
}

TFDParam &TFDQuery::ParamByName(const QString &AName) const
{
    TFDParam *param = FParams.FindParam(AName);
    if (!param)
        DatabaseError(QStringLiteral("Parameter '%1' not found").arg(AName));
    return *param;
}

QVariant TFDQuery::ParamValue(const QString &AName, TFieldType &AType) const
{
    const TFDParam &param = ParamByName(AName);
    AType = param.DataType();
    return param.Value();
}

QString TFDQuery::DefaultUpdateTableName() const
{
    // Used when UpdateTableName is not set: writes go to the main table of the SQL text.
    return SqlDialect::MainTable(FSQL);
}

int TFDQuery::ExecSQL()
{
    // Closes any open result first. Qt reports -1 when the driver cannot tell the count.
    Close();
    QSqlQuery query;
    Run(query, FSQL);
    FRowsAffected = query.numRowsAffected();
    return FRowsAffected;
}

int TFDQuery::ExecSQL(const QString &ASql)
{
    SetSQL(ASql);
    return ExecSQL();
}

void TFDQuery::SetMasterSource(TDataSource *ASource, const QString &AMasterFields)
{
    // The old links are cut first, so a previous master no longer reopens this query;
    // DataSetChanged reopens it the same way a scroll does.
    for (const auto &link : std::as_const(FMasterLinks))
        disconnect(link);
    FMasterLinks.clear();
    FMasterSource = ASource;
    FMasterFields.clear();
    const QStringList names = AMasterFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &name : names)
        FMasterFields.append(name.trimmed());
    if (ASource) {
        FMasterLinks << connect(ASource, &TDataSource::Scrolled, this, &TFDQuery::MasterScrolled)
                     << connect(ASource, &TDataSource::StateChanged, this, &TFDQuery::MasterStateChanged)
                     << connect(ASource, &TDataSource::DataSetChanged, this, &TFDQuery::MasterScrolled);
    }
}

void TFDQuery::TakeMasterValues()
{
    TDataSet *master = FMasterSource ? FMasterSource->DataSet() : nullptr;
    if (!master)
        return;
    // Only master fields with a parameter of the same name are used; master field Id, for example,
    // feeds :Id. When the master is closed, those parameters are cleared to Null.
    for (const QString &name : std::as_const(FMasterFields)) {
        TFDParam *param = FParams.FindParam(name);
        if (!param)
            continue;
        if (master->Active()) {
            const TField *field = master->FieldByName(name);
            param->SetValue(field->Value());
            // The master field's type is taken only when the parameter has none yet.
            if (param->DataType() == TFieldType::ftUnknown)
                param->SetDataType(field->DataType());
        } else {
            param->Clear();
        }
    }
}

void TFDQuery::InternalOpen(QList<TFieldDef> &ADefs, QList<TRow> &ARows)
{
    // Master values are taken before every open, so each reopen follows the master's current row.
    TakeMasterValues();
    TFDRdbmsDataSet::InternalOpen(ADefs, ARows);
    QList<int> order;
    // IndexFieldNames holds ';'-separated names, matched without case, and an unknown name raises.
    // The sort is stable, so rows equal on every index field keep the order the server sent.
    const QStringList names = FIndexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &name : names) {
        int index = -1;
        for (int i = 0; i < ADefs.size() && index < 0; ++i)
            if (ADefs.at(i).Name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
                index = i;
        if (index < 0)
            DatabaseError(QStringLiteral("Field '%1' not found").arg(name.trimmed()));
        order.append(index);
    }
    if (!order.isEmpty())
        std::stable_sort(ARows.begin(), ARows.end(), [&](const TRow &A, const TRow &B) {
            for (int i : std::as_const(order)) {
                const int c = CompareValues(A.at(i), B.at(i));
                if (c != 0)
                    return c < 0;
            }
            return false;
        });
}

void TFDQuery::MasterScrolled()
{
    if (!Active())
        return;
    // A pending edit is posted before the rows are reloaded. If Post raises, the query stays open
    // as it was.
    if (State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert)
        Post();
    Close();
    Open();
}

void TFDQuery::MasterStateChanged()
{
    TDataSet *master = FMasterSource ? FMasterSource->DataSet() : nullptr;
    // Closes the detail when its master closes or is gone. It is not reopened here, and
    // MasterScrolled returns while the detail is closed.
    if (Active() && (!master || !master->Active()))
        Close();
}
