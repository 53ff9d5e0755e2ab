#pragma once

#include "platform/data/DataSet.h"

#include <QList>
#include <QObject>
#include <QPointer>

class TField;

// The link of a widget to a data source: it forwards what the source and its
// dataset report, and follows the source to another dataset, so that the
// widget connects to the link once and never keeps connections of its own.
// Pointing it at another source (or none) drops every connection to the old
// one. DataSetChanged is also emitted after SetDataSource.
class TDataLink : public QObject
{
    Q_OBJECT
public:
    explicit TDataLink(QObject *AOwner = nullptr);

    TDataSource *DataSource() const { return FDataSource.data(); }
    void SetDataSource(TDataSource *AValue);
    TDataSet *DataSet() const;
    // The model column of a field of the open dataset; -1 when the dataset
    // is closed or lacks it.
    int Column(const QString &AFieldName) const;

signals:
    // The source was pointed at another dataset (or this link at another source).
    void DataSetChanged();
    void StateChanged();
    void Scrolled();
    void DataChanged();
    // The dataset's rows were reloaded, or rows came or went.
    void ModelReset();
    void RowsChanged();
    // A value set through the dataset's model could not be written.
    void EditFailed(const QString &AMessage);

private:
    void LinkDataSet();

    QPointer<TDataSource> FDataSource;
    QList<QMetaObject::Connection> FSourceLinks;
    QList<QMetaObject::Connection> FDataSetLinks;
};

// The link of a data-aware control to one field of a data source: it tells
// the control when what it shows may have changed (the dataset opened,
// closed, moved, changed state or a value changed).
class TFieldDataLink : public TDataLink
{
    Q_OBJECT
public:
    explicit TFieldDataLink(QObject *AOwner = nullptr);

    const QString &FieldName() const { return FFieldName; }
    void SetFieldName(const QString &AValue);

    // The field of the open dataset; nullptr when closed or not there.
    TField *Field() const;
    // Puts the dataset in edit state when the data source allows it; true
    // when the dataset is then in edit or insert state.
    bool Edit();

private:
    QString FFieldName;
};
