/*
 * Data-aware widgets that show one field of a data source and write the user's changes back to it:
 * an edit box, a read-only label, a lookup combo box and a toggle switch. Each follows the field
 * through a TFieldDataLink whose DataChanged calls a display method. User changes go through
 * EventoSeguro to a write method that puts the link in edit state and sets the field. If the field
 * cannot be edited, the widget shows the dataset's value again. If the write throws, the widget
 * shows the dataset's value again and rethrows. TLookupComboBox fills its items from a list
 * dataset's key and list columns and keeps the chosen key in FEditValue; TDBLookupComboBox writes
 * that key to its own field.
 */
#include "DBControls.h"

#include "platform/data/DataSet.h"
#include "widgets/DialogSupport.h"

#include <QScopedValueRollback>

namespace {

// An invalid QVariant and a valid but null one both count as Null.
bool EsNulo(const QVariant &AValue)
{
    return !AValue.isValid() || AValue.isNull();
}

// Integers of any width or sign count alike, so a key of Int 5 matches a key of LongLong 5 in
// MismaClave.
bool EsEntero(const QVariant &AValue)
{
    switch (AValue.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// TDBEdit

TDBEdit::TDBEdit(QWidget *AParent)
    : QLineEdit(AParent)
    , FLink(new TFieldDataLink(this))
{
    connect(FLink, &TFieldDataLink::DataChanged, this, &TDBEdit::Mostrar);
    connect(this, &QLineEdit::textChanged, this, [this](const QString &AText) {
        // Mostrar's own setText fires textChanged too; without this check, showing a record would
        // write it straight back and put the dataset in edit state.
        if (!FMostrando)
            EventoSeguro([&] { Escribir(AText); });
    });
}

void TDBEdit::SetDataSource(TDataSource *ADataSource, const QString &AFieldName)
{
    FLink->SetFieldName(AFieldName);
    FLink->SetDataSource(ADataSource);
}

void TDBEdit::Mostrar()
{
    const TField *field = FLink->Field();
    const QString text = field ? field->AsString() : QString();
    // String fields cap the typed length at their Size; a Size of 0 leaves the limit as it was.
    if (field && field->DataType() == TFieldType::ftString && field->Size() > 0)
        setMaxLength(field->Size());
    // Equal text is not set again, so the cursor stays put and no textChanged follows.
    if (text == this->text())
        return;
    FMostrando = true;
    setText(text);
    FMostrando = false;
}

void TDBEdit::Escribir(const QString &AText)
{
    TField *field = FLink->Field();
    // Nothing to write to: the box goes back to what the dataset holds.
    if (!field || !FLink->Edit()) {
        Mostrar();
        return;
    }
    try {
        // On failure the box first shows the dataset's value again, then the exception goes on to
        // the caller.
        field->SetAsString(AText);
    } catch (...) {
        Mostrar();
        throw;
    }
}

// ---------------------------------------------------------------------------
// TDBText

TDBText::TDBText(QWidget *AParent)
    : QLabel(AParent)
    , FLink(new TFieldDataLink(this))
{
    // Field contents are shown literally, never read as rich text.
    setTextFormat(Qt::PlainText);
    connect(FLink, &TFieldDataLink::DataChanged, this, [this] {
        const TField *field = FLink->Field();
        setText(field ? field->DisplayText() : QString());
    });
}

void TDBText::SetDataSource(TDataSource *ADataSource, const QString &AFieldName)
{
    FLink->SetFieldName(AFieldName);
    FLink->SetDataSource(ADataSource);
}

// ---------------------------------------------------------------------------
// TLookupComboBox

TLookupComboBox::TLookupComboBox(QWidget *AParent)
    : QComboBox(AParent)
    , FListLink(new TDataLink(this))
{
    setEditable(false);
    // Also after every move of the list: a display text may be set up only
    // once the list has opened (the counts of the categories).
    for (auto signal : {&TDataLink::DataSetChanged, &TDataLink::StateChanged, &TDataLink::DataChanged,
                        &TDataLink::Scrolled, &TDataLink::RowsChanged, &TDataLink::ModelReset})
        connect(FListLink, signal, this, &TLookupComboBox::Llenar);
    connect(this, &QComboBox::activated, this, [this](int AIndex) { EventoSeguro([&] { Elegir(AIndex); }); });
}

bool TLookupComboBox::MismaClave(const QVariant &A, const QVariant &B)
{
    // Null matches only Null; otherwise integers compare numerically and anything else by its
    // VariantToText form.
    if (EsNulo(A) || EsNulo(B))
        return EsNulo(A) && EsNulo(B);
    if (EsEntero(A) && EsEntero(B))
        return A.toLongLong() == B.toLongLong();
    return TField::VariantToText(A) == TField::VariantToText(B);
}

void TLookupComboBox::SetListSource(TDataSource *AValue)
{
    FListLink->SetDataSource(AValue);
}

void TLookupComboBox::SetKeyFieldNames(const QString &AValue)
{
    FKeyFieldNames = AValue;
    Llenar();
}

void TLookupComboBox::SetListFieldName(const QString &AValue)
{
    FListFieldName = AValue;
    Llenar();
}

void TLookupComboBox::Llenar()
{
    QList<QPair<QString, QVariant>> entries;
    const TDataSet *ds = FListLink->DataSet();
    const int key = FListLink->Column(FKeyFieldNames);
    const int list = FListLink->Column(FListFieldName);
    // Without a list dataset or with either column not found, entries stays empty and the box is
    // emptied below.
    if (ds && key >= 0 && list >= 0)
        for (int r = 0; r < ds->rowCount(); ++r)
            entries.append({ds->index(r, list).data(Qt::DisplayRole).toString(),
                            ds->index(r, key).data(TDataSet::FieldValueRole)});
    // Items are rebuilt only when a text or key differs, so repeated link signals leave the list
    // as it is; the blocker keeps clear and addItem from reporting index changes.
    bool same = entries.size() == count();
    for (int i = 0; same && i < entries.size(); ++i)
        same = itemText(i) == entries.at(i).first && MismaClave(itemData(i), entries.at(i).second);
    if (!same) {
        const QSignalBlocker blocker(this);
        clear();
        for (const auto &[text, value] : std::as_const(entries))
            addItem(text, value);
    }
    // After a refill the selection comes either from the list's current record or from FEditValue.
    if (SigueLista())
        ListaMovida();
    else
        MostrarValor();
}

void TLookupComboBox::ListaMovida()
{
    // FSincronizando is set while Elegir applies a choice, so a list move caused by that choice
    // does not feed the key back in again.
    if (!SigueLista() || FSincronizando)
        return;
    const TDataSet *ds = FListLink->DataSet();
    const int key = FListLink->Column(FKeyFieldNames);
    // RecNo counts from 1 and model rows from 0; an inactive list gives row -1 and so a Null
    // value.
    const int row = ds && ds->Active() ? ds->RecNo() - 1 : -1;
    SetEditValue(row >= 0 && key >= 0 ? ds->index(row, key).data(TDataSet::FieldValueRole) : QVariant());
}

void TLookupComboBox::MostrarValor()
{
    int found = -1;
    // A Null edit value never matches an item, and index -1 shows nothing selected.
    if (!EsNulo(FEditValue))
        for (int i = 0; i < count() && found < 0; ++i)
            if (MismaClave(itemData(i), FEditValue))
                found = i;
    const QSignalBlocker blocker(this);
    setCurrentIndex(found);
}

void TLookupComboBox::SetEditValue(const QVariant &AValue)
{
    // The change is judged before FEditValue is replaced, and Null is stored as an invalid
    // QVariant so later comparisons see it as Null.
    const bool changed = !MismaClave(AValue, FEditValue);
    FEditValue = EsNulo(AValue) ? QVariant() : AValue;
    MostrarValor();
    if (changed)
        emit EditValueChanged();
}

void TLookupComboBox::Elegir(int AIndex)
{
    // An index outside the items chooses Null.
    const QVariant value = AIndex >= 0 && AIndex < count() ? itemData(AIndex) : QVariant();
    const QScopedValueRollback<bool> guard(FSincronizando, true);
    // A refused choice puts the box back on the previous value.
    if (!ValorElegido(value)) {
        MostrarValor();
        return;
    }
    SetEditValue(value);
    // With FSyncMode, an accepted non-Null key also moves the list dataset to its record.
    if (FSyncMode && !EsNulo(value) && FListLink->DataSet())
        FListLink->DataSet()->Locate(FKeyFieldNames, value);
}

// The base class accepts every choice without writing anything.
bool TLookupComboBox::ValorElegido(const QVariant &)
{
    return true;
}

// ---------------------------------------------------------------------------
// TDBLookupComboBox

TDBLookupComboBox::TDBLookupComboBox(QWidget *AParent)
    : TLookupComboBox(AParent)
    , FLink(new TFieldDataLink(this))
{
    connect(FLink, &TFieldDataLink::DataChanged, this, &TDBLookupComboBox::Mostrar);
}

void TDBLookupComboBox::SetDataSource(TDataSource *ADataSource, const QString &AFieldName)
{
    FLink->SetFieldName(AFieldName);
    FLink->SetDataSource(ADataSource);
}

void TDBLookupComboBox::Mostrar()
{
    const TField *field = FLink->Field();
    SetEditValue(field ? field->Value() : QVariant());
}

bool TDBLookupComboBox::ValorElegido(const QVariant &AValue)
{
    TField *field = FLink->Field();
    // Refused when there is no field or it cannot be put in edit state; Elegir then shows the old
    // value again.
    if (!field || !FLink->Edit())
        return false;
    try {
        field->SetValue(AValue);
    } catch (...) {
        Mostrar();
        throw;
    }
    return true;
}

// ---------------------------------------------------------------------------
// TDBToggleSwitch

TDBToggleSwitch::TDBToggleSwitch(const QString &ACaption, QWidget *AParent)
    : TToggleSwitch(ACaption, AParent)
    , FLink(new TFieldDataLink(this))
{
    SetStateTexts(QStringLiteral("Si"), QStringLiteral("No"));
    connect(FLink, &TFieldDataLink::DataChanged, this, &TDBToggleSwitch::Mostrar);
    connect(this, &QAbstractButton::toggled, this, [this](bool AChecked) {
        if (!FMostrando)
            EventoSeguro([&] { Cambiado(AChecked); });
    });
}

void TDBToggleSwitch::SetDataSource(TDataSource *ADataSource, const QString &AFieldName)
{
    FLink->SetFieldName(AFieldName);
    FLink->SetDataSource(ADataSource);
}

void TDBToggleSwitch::Mostrar()
{
    // While a change is written, the dataset's edit state would show the
    // old value for a moment: one change, one toggled signal.
    if (FEscribiendo)
        return;
    const TField *field = FLink->Field();
    FMostrando = true;
    setChecked(field && field->AsBoolean());
    FMostrando = false;
    update();
}

void TDBToggleSwitch::Cambiado(bool AChecked)
{
    TField *field = FLink->Field();
    try {
        // FEscribiendo makes Mostrar ignore DataChanged during the write; the rollback clears it
        // when the try block ends, before the catch or the final Mostrar runs.
        const QScopedValueRollback<bool> writing(FEscribiendo, true);
        if (field && FLink->Edit()) {
            field->SetAsBoolean(AChecked);
            // A successful write returns without showing again; a field that cannot be edited
            // falls through to Mostrar, which sets the switch back.
            return;
        }
    } catch (...) {
        Mostrar();
        throw;
    }
    Mostrar();
}
