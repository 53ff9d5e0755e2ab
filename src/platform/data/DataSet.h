#pragma once

#include "platform/text/Exceptions.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

// The data access layer (Qt SQL underneath, no widgets):
//   DataSet.h          TDataSet (rows, current row, states, fields, table
//                      model), TField, TDataSource, the exceptions
//   FDConnection.h     TFDConnection: engine, connecting, transactions
//   FDQuery.h          TFDQuery (named parameters, master-detail), TFDParams
//   FDTable.h          TFDTable: one table, ordered
//   FDMemTable.h       TFDMemTable: typed fields in memory
//   DBEngineSettings.h the engine settings of config.ini, section Conexion
//   SqlDialect.h       the SQLite rewrite, parameter extraction, quoting
//   SqlServerOdbc.h    the ODBC connection string, the instance lookup
// Typical use, each operation with its own query on the shared connection:
//   TFDQuery query;
//   query.SetConnection(connection);
//   query.SetSQL("select Nombre from Usuarios [with nolock] where id_usuario = :id");
//   query.ParamByName("id").SetAsInteger(id);   // or query.Params()[0]
//   query.Open();
//   QString name = query.FieldByName("Nombre")->AsString();

// The data layer's errors, EDatabaseError and EFDDBEngineException, are
// declared in platform/text/Exceptions.h: the engine settings and the SQL
// Server connection below this layer raise them too.

enum class TFieldType {
    ftUnknown,
    ftString,     // 8-bit text: Windows-1252 characters only, at most Size of them
    ftWideString, // text
    ftInteger,    // 32-bit
    ftLargeint,   // 64-bit
    ftAutoInc,    // 64-bit, generated when a row is added, read-only
    ftBoolean,
    ftFloat,
    ftCurrency,   // Currency (QVariant holding Currency)
    ftDateTime,   // QDateTime
    ftBlob        // bytes
};

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

struct TFieldDef
{
    QString Name;
    TFieldType DataType = TFieldType::ftUnknown;
    int Size = 0; // characters, for ftString
};

class TDataSet;

// One column of a dataset, reading and writing the dataset's current row.
// Fields live as long as their dataset; reopening keeps the field objects of
// the names the new result still has (and their OnGetText), so a pointer
// stays valid across a close and open of the same statement.
class TField
{
public:
    // Display text of a field: gets the default text, may replace it.
    using TGetTextEvent = std::function<void(TField *ASender, QString &AText)>;

    TDataSet *DataSet() const { return FDataSet; }
    const QString &FieldName() const { return FDef.Name; }
    TFieldType DataType() const { return FDef.DataType; }
    int Size() const { return FDef.Size; }
    int Index() const { return FIndex; }

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool AValue) { FReadOnly = AValue; }
    QString DisplayLabel() const { return FDisplayLabel.isEmpty() ? FDef.Name : FDisplayLabel; }
    void SetDisplayLabel(const QString &AValue) { FDisplayLabel = AValue; }
    const TGetTextEvent &OnGetText() const { return FOnGetText; }
    void SetOnGetText(TGetTextEvent AHandler) { FOnGetText = std::move(AHandler); }

    // Reads: Null on an empty dataset; the As... readers give "", 0, false
    // for Null as the platform does. A text that is no number raises
    // EConvertError. Reading on a closed dataset raises EDatabaseError.
    bool IsNull() const;
    QVariant Value() const; // invalid QVariant for Null
    QString AsString() const; // Booleans read "True"/"False"
    int AsInteger() const;
    qint64 AsLargeInt() const;
    bool AsBoolean() const;
    double AsFloat() const;
    QByteArray AsBytes() const;
    // AsString, or what OnGetText makes of it.
    QString DisplayText() const;

    // Writes need edit or insert state (EDatabaseError otherwise); a read-only
    // field refuses them. Typed datasets (the memory table) convert and check
    // the value here.
    void SetValue(const QVariant &AValue);
    void SetAsString(const QString &AValue) { SetValue(AValue); }
    void SetAsInteger(int AValue) { SetValue(AValue); }
    void SetAsLargeInt(qint64 AValue) { SetValue(AValue); }
    void SetAsBoolean(bool AValue) { SetValue(AValue); }
    void SetAsFloat(double AValue) { SetValue(AValue); }
    void SetAsBytes(const QByteArray &AValue) { SetValue(AValue); }
    void Clear() { SetValue(QVariant()); }

    // The conversions of the As... readers, for any value (also one not in a
    // dataset): Null gives "", 0, false; a text that is no number (or no
    // "True"/"False" for a Boolean) raises EConvertError.
    static QString VariantToText(const QVariant &AValue);
    static qint64 VariantToLargeInt(const QVariant &AValue);
    static bool VariantToBoolean(const QVariant &AValue);
    static double VariantToFloat(const QVariant &AValue);

private:
    friend class TDataSet;
    TField(TDataSet *ADataSet, const TFieldDef &ADef, int AIndex);

    TDataSet *FDataSet;
    TFieldDef FDef;
    int FIndex;
    bool FReadOnly = false;
    QString FDisplayLabel;
    TGetTextEvent FOnGetText;
};

// The rows of a query, table or memory table, held in memory after opening
// (all rows are fetched at once), with a current row, an edit buffer and the
// platform's states. It is also a table model, one column per field, so
// views show it directly: Qt::DisplayRole is the field's display text
// (Booleans show as a check state instead), Qt::EditRole and FieldValueRole
// the value. Editing through the model moves to the row, edits, sets the
// value and posts; a failure cancels the edit and is reported by EditFailed.
//
// Navigation follows the platform: after Open the first row is current; Next
// on the last row sets Eof without moving; First and Last always count as a
// scroll. Moving while editing posts first. Edit on an empty dataset appends.
// Close drops an unposted change.
class TDataSet : public QAbstractTableModel
{
    Q_OBJECT
public:
    using TRow = QVector<QVariant>;
    using TDataSetNotifyEvent = std::function<void(TDataSet *ADataSet)>;
    static constexpr int FieldValueRole = Qt::UserRole + 1;

    explicit TDataSet(QObject *AOwner = nullptr);
    ~TDataSet() override;

    void Open();
    void Close();
    bool Active() const { return FState != TDataSetState::dsInactive; }
    void SetActive(bool AValue) { AValue ? Open() : Close(); }
    TDataSetState State() const { return FState; }

    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    // 1-based number of the current row; 0 when there is none.
    int RecNo() const;
    void SetRecNo(int AValue);

    // Moves to the first row, in the dataset's order, whose fields (names
    // separated by ';') equal the values exactly: whole values, letter case
    // significant, Null equal only to Null. Returns false and stays put when
    // no row matches.
    bool Locate(const QString &AKeyFields, const QVariantList &AKeyValues);
    bool Locate(const QString &AKeyField, const QVariant &AKeyValue)
    {
        return Locate(AKeyField, QVariantList{AKeyValue});
    }

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool AValue) { FReadOnly = AValue; }
    bool CanModify() const { return Active() && !FReadOnly; }

    void Edit();
    // Adds a row at the end and makes it current; OnNewRecord then runs.
    void Append();
    // Writes the edited or new row (to the database at once, for queries and
    // tables). On failure the error propagates and the dataset stays in edit
    // or insert state with the entered values.
    void Post();
    void Cancel();
    void Delete();

    int FieldCount() const { return int(FFields.size()); }
    TField *Fields(int AIndex) const { return FFields.at(size_t(AIndex)).get(); }
    TField *FindField(const QString &AName) const; // letter case ignored; nullptr if none
    TField *FieldByName(const QString &AName) const; // raises "Field 'X' not found"

    // Platform-style event handlers (one each, replaceable, detachable by
    // setting an empty function). AfterScroll runs after the current row
    // changed (also after Open), once data links (Scrolled) have been told.
    const TDataSetNotifyEvent &AfterScroll() const { return FAfterScroll; }
    void SetAfterScroll(TDataSetNotifyEvent AHandler) { FAfterScroll = std::move(AHandler); }
    const TDataSetNotifyEvent &OnNewRecord() const { return FOnNewRecord; }
    void SetOnNewRecord(TDataSetNotifyEvent AHandler) { FOnNewRecord = std::move(AHandler); }
    const TDataSetNotifyEvent &AfterOpen() const { return FAfterOpen; }
    void SetAfterOpen(TDataSetNotifyEvent AHandler) { FAfterOpen = std::move(AHandler); }
    // BeforePost runs before a changed or new row is stored; an error it
    // raises leaves the row unposted, still in edit or insert state.
    const TDataSetNotifyEvent &BeforePost() const { return FBeforePost; }
    void SetBeforePost(TDataSetNotifyEvent AHandler) { FBeforePost = std::move(AHandler); }
    const TDataSetNotifyEvent &AfterPost() const { return FAfterPost; }
    void SetAfterPost(TDataSetNotifyEvent AHandler) { FAfterPost = std::move(AHandler); }

    // Table model.
    int rowCount(const QModelIndex &AParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &AParent = QModelIndex()) const override;
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &AIndex) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;

    // Raises EDatabaseError with the object name prefix.
    [[noreturn]] void DatabaseError(const QString &AMessage) const;

signals:
    // For data links (data sources, data-aware widgets, detail queries).
    void StateChanged();
    void Scrolled();
    void FieldChanged(TField *AField);
    // Editing through the model failed; the edit was cancelled.
    void EditFailed(const QString &AMessage, const QString &AClassName);

protected:
    // Fills the field definitions and the rows.
    virtual void InternalOpen(QList<TFieldDef> &ADefs, QList<TRow> &ARows) = 0;
    virtual void InternalClose() {}
    // Writes a posted row to the storage. ARow may be completed (a generated
    // key). AOld is the row before editing (empty when inserting).
    virtual void InternalPost(bool AInserting, const TRow &AOld, TRow &ARow);
    virtual void InternalDelete(const TRow &ARow);
    // Converts and checks a value about to be written to AField.
    virtual QVariant CheckValue(const TField *AField, const QVariant &AValue) const;
    // Values a new row starts with.
    virtual TRow NewRow() const;

    const QList<TRow> &Rows() const { return FRows; }
    // Raises "Cannot perform this operation on a closed dataset".
    void CheckActive() const;

private:
    friend class TField;
    QVariant CurrentValue(int AIndex) const;
    void SetCurrentValue(int AIndex, const QVariant &AValue);
    void CheckBrowseMode();
    void SetState(TDataSetState AState);
    void MoveTo(int ARow, bool AForceScroll);
    void DoAfterScroll();
    void BindFields(const QList<TFieldDef> &ADefs);
    QList<int> FieldIndexes(const QString &ANames) const;

    std::vector<std::unique_ptr<TField>> FFields;
    QList<TRow> FRows;
    TRow FOldRow;          // the row before Edit, for Cancel
    int FCurrent = -1;     // index into FRows
    int FInsertReturn = -1; // row to return to when an insert is cancelled
    mutable int FDisplayRow = -1; // row that field reads use while the model paints
    bool FEof = true;
    bool FBof = true;
    bool FReadOnly = false;
    TDataSetState FState = TDataSetState::dsInactive;
    TDataSetNotifyEvent FAfterScroll;
    TDataSetNotifyEvent FOnNewRecord;
    TDataSetNotifyEvent FAfterOpen;
    TDataSetNotifyEvent FBeforePost;
    TDataSetNotifyEvent FAfterPost;
};

// A navigator's info text: "[RecordIndex]" and "[RecordCount]" of APattern
// replaced by the current record's number and the number of records, a
// record being inserted counted among them ("4 de 4" while adding a fourth);
// both 0 without an open dataset.
QString NavigatorInfoText(const QString &APattern, const TDataSet *ADataSet);

// The link between a dataset and what shows or follows it (data-aware
// widgets, detail queries): it forwards the dataset's notifications and can
// be pointed at another dataset. AutoEdit: a data-aware editor may put the
// dataset in edit state by itself (RequestEdit).
class TDataSource : public QObject
{
    Q_OBJECT
public:
    explicit TDataSource(QObject *AOwner = nullptr);

    TDataSet *DataSet() const { return FDataSet.data(); }
    void SetDataSet(TDataSet *ADataSet);
    bool AutoEdit() const { return FAutoEdit; }
    void SetAutoEdit(bool AValue) { FAutoEdit = AValue; }
    // Puts the dataset in edit state when AutoEdit allows it; true when the
    // dataset is then in edit or insert state.
    bool RequestEdit();

signals:
    void DataSetChanged();
    void StateChanged();
    void Scrolled();
    void DataChanged();

private:
    QPointer<TDataSet> FDataSet;
    bool FAutoEdit = true;
    QList<QMetaObject::Connection> FLinks;
};
