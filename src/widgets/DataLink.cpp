/*
 * Keeps two lists of connections: FSourceLinks to the data source and FDataSetLinks to the
 * source's current dataset. SetDataSource rebuilds the first, then LinkDataSet, which the source's
 * DataSetChanged also runs, rebuilds the second, so the link listens to at most one source and
 * that source's current dataset.
 */
#include "DataLink.h"

namespace {

// Disconnecting every stored connection and clearing the list keeps repeated calls, even with the
// same source, from doubling connections.
void Drop(QList<QMetaObject::Connection> &ALinks)
{
    for (const auto &link : std::as_const(ALinks))
        QObject::disconnect(link);
    ALinks.clear();
}

} // namespace

// ---------------------------------------------------------------------------
// TDataLink

TDataLink::TDataLink(QObject *AOwner)
    : QObject(AOwner)
{
}

void TDataLink::SetDataSource(TDataSource *AValue)
{
    Drop(FSourceLinks);
    FDataSource = AValue;
    if (AValue)
        FSourceLinks << connect(AValue, &TDataSource::DataSetChanged, this, &TDataLink::LinkDataSet)
                     << connect(AValue, &TDataSource::StateChanged, this, &TDataLink::StateChanged)
                     << connect(AValue, &TDataSource::Scrolled, this, &TDataLink::Scrolled)
                     << connect(AValue, &TDataSource::DataChanged, this, &TDataLink::DataChanged);
    // Runs even with a null source, so the widget hears DataSetChanged and can show the empty
    // state.
    LinkDataSet();
}

void TDataLink::LinkDataSet()
{
    Drop(FDataSetLinks);
    // The owner points its views at the dataset first, so that they have
    // taken in a reset or new rows before the owner hears of them.
    emit DataSetChanged();
    if (TDataSet *ds = DataSet())
        FDataSetLinks << connect(ds, &QAbstractItemModel::modelReset, this, &TDataLink::ModelReset)
                      << connect(ds, &QAbstractItemModel::rowsInserted, this, &TDataLink::RowsChanged)
                      << connect(ds, &QAbstractItemModel::rowsRemoved, this, &TDataLink::RowsChanged)
                      << connect(ds, &TDataSet::EditFailed, this,
                                 [this](const QString &AMessage) { emit EditFailed(AMessage); });
}

TDataSet *TDataLink::DataSet() const
{
    return FDataSource ? FDataSource->DataSet() : nullptr;
}

int TDataLink::Column(const QString &AFieldName) const
{
    const TDataSet *ds = DataSet();
    // An empty name or a closed dataset answers -1 without looking the field up.
    const TField *field = ds && ds->Active() && !AFieldName.isEmpty() ? ds->FindField(AFieldName) : nullptr;
    return field ? field->Index() : -1;
}

// ---------------------------------------------------------------------------
// TFieldDataLink

TFieldDataLink::TFieldDataLink(QObject *AOwner)
    : TDataLink(AOwner)
{
    // A control shows its field anew on any of these.
    for (auto signal : {&TDataLink::DataSetChanged, &TDataLink::StateChanged, &TDataLink::Scrolled})
        connect(this, signal, this, &TDataLink::DataChanged);
}

void TFieldDataLink::SetFieldName(const QString &AValue)
{
    FFieldName = AValue;
    // Emitted even when the name is unchanged, so the control shows the field again.
    emit DataChanged();
}

TField *TFieldDataLink::Field() const
{
    const TDataSet *ds = DataSet();
    return ds && ds->Active() ? ds->FindField(FFieldName) : nullptr;
}

bool TFieldDataLink::Edit()
{
    // False when there is no source; otherwise the source's RequestEdit decides.
    return DataSource() && DataSource()->RequestEdit();
}
