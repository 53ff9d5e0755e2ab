#pragma once

#include "platform/data/DataSet.h"
#include "widgets/DataLink.h"
#include "widgets/ToggleSwitch.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QVariant>

class TField;

// A text box on a text field. Every change of the text goes to the field at
// once (putting the dataset in edit state); posting is the window's business.
class TDBEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TDBEdit(QWidget *AParent = nullptr);

    TFieldDataLink *DataBinding() const { return FLink; }
    void SetDataSource(TDataSource *ADataSource, const QString &AFieldName);

private:
    void Mostrar();
    void Escribir(const QString &AText);

    TFieldDataLink *FLink;
    bool FMostrando = false;
};

// A label showing a field's display text.
class TDBText : public QLabel
{
    Q_OBJECT
public:
    explicit TDBText(QWidget *AParent = nullptr);

    void SetDataSource(TDataSource *ADataSource, const QString &AFieldName);

private:
    TFieldDataLink *FLink;
};

// A chooser whose entries are the rows of a list dataset: each shows the row's
// list field (its display text) and stands for the row's key value. Its value
// (EditValue) is a key, or Null when nothing is chosen; its text (the USER
// property currentText) is the chosen entry's text, empty when none is.
// The list is read through the dataset's model, so filling the chooser never
// moves the list's current row.
//
// SyncMode: choosing an entry moves the list's current row to it, and (for a
// chooser that is not bound to a field) a move of the list chooses the entry
// of its current row.
class TLookupComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TLookupComboBox(QWidget *AParent = nullptr);

    TDataSource *ListSource() const { return FListLink->DataSource(); }
    void SetListSource(TDataSource *AValue);
    const QString &KeyFieldNames() const { return FKeyFieldNames; }
    void SetKeyFieldNames(const QString &AValue);
    const QString &ListFieldName() const { return FListFieldName; }
    void SetListFieldName(const QString &AValue);
    bool SyncMode() const { return FSyncMode; }
    void SetSyncMode(bool AValue) { FSyncMode = AValue; }

    QVariant EditValue() const { return FEditValue; }
    // Chooses the entry of that key (none when no entry has it).
    void SetEditValue(const QVariant &AValue);

    // Chooses entry AIndex as the user does (-1: none): sets the value,
    // moves the list in SyncMode and, bound to a field, writes it.
    void Elegir(int AIndex);

    // Whether two key values are the same key (numbers by value, texts
    // exactly, Null only to Null).
    static bool MismaClave(const QVariant &A, const QVariant &B);

signals:
    void EditValueChanged();

protected:
    // A chooser bound to a field takes its value from the field instead.
    virtual bool SigueLista() const { return FSyncMode; }
    // The user chose AValue; a bound chooser writes it to its field and
    // answers false when the field cannot take it.
    virtual bool ValorElegido(const QVariant &AValue);
    void Llenar();
    void MostrarValor();

private:
    void ListaMovida();

    TDataLink *FListLink;
    QString FKeyFieldNames;
    QString FListFieldName;
    bool FSyncMode = false;
    QVariant FEditValue;
    bool FSincronizando = false;
};

// The chooser bound to a field: it shows the entry whose key equals the
// field's value, and choosing an entry writes its key to the field (putting
// the dataset in edit state).
class TDBLookupComboBox : public TLookupComboBox
{
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget *AParent = nullptr);

    TFieldDataLink *DataBinding() const { return FLink; }
    void SetDataSource(TDataSource *ADataSource, const QString &AFieldName);

protected:
    bool SigueLista() const override { return false; }
    bool ValorElegido(const QVariant &AValue) override;

private:
    void Mostrar();

    TFieldDataLink *FLink;
};

// The on/off switch on a Boolean field, with its caption and the state texts
// ("Si" / "No" unless set). Null shows as off; a change is written to the
// field at once (putting the dataset in edit state).
class TDBToggleSwitch : public TToggleSwitch
{
    Q_OBJECT
public:
    explicit TDBToggleSwitch(const QString &ACaption, QWidget *AParent = nullptr);

    TFieldDataLink *DataBinding() const { return FLink; }
    void SetDataSource(TDataSource *ADataSource, const QString &AFieldName);

private:
    void Mostrar();
    void Cambiado(bool AChecked);

    TFieldDataLink *FLink;
    bool FMostrando = false;
    bool FEscribiendo = false;
};
