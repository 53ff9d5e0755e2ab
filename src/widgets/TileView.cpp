#include "TileView.h"

#include "platform/DataSet.h"
#include "widgets/DataLink.h"
#include "widgets/DialogSupport.h"
#include "widgets/Styles.h"

#include <QLineEdit>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <functional>

namespace {

const QColor Borde(0xD0, 0xD0, 0xD0);
const QColor BordeActual(StyleColors::FondoAzulHeaders);
const QColor FondoActual(StyleColors::FondoAzulContenido);
const QColor TextoGris(0x6B, 0x6B, 0x6B);

// Reports the current tile changes that the user makes (mouse, keys), not
// those of rows coming, going or being filtered.
class TTileList : public QListView
{
public:
    using QListView::QListView;
    std::function<void(const QModelIndex &)> OnElegido;

protected:
    void mousePressEvent(QMouseEvent *AEvent) override
    {
        const QScopedValueRollback<bool> input(FEntrada, true);
        QListView::mousePressEvent(AEvent);
    }
    void keyPressEvent(QKeyEvent *AEvent) override
    {
        const QScopedValueRollback<bool> input(FEntrada, true);
        QListView::keyPressEvent(AEvent);
    }
    void currentChanged(const QModelIndex &ACurrent, const QModelIndex &APrevious) override
    {
        QListView::currentChanged(ACurrent, APrevious);
        viewport()->update();
        if (FEntrada && OnElegido)
            OnElegido(ACurrent);
    }

private:
    bool FEntrada = false;
};

class TTileDelegate : public QStyledItemDelegate
{
public:
    explicit TTileDelegate(TDBTileView *AView)
        : QStyledItemDelegate(AView)
        , FView(AView)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(qMax(60, FView->Tiles()->viewport()->width() - 2 * FView->Tiles()->spacing()), 50);
    }

    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override
    {
        const QAbstractItemModel *model = AIndex.model();
        const bool current = AIndex == FView->Tiles()->currentIndex();
        const QRect tile = AOption.rect.adjusted(0, 0, -1, -1);
        APainter->save();
        APainter->setPen(current ? BordeActual : Borde);
        APainter->setBrush(current ? FondoActual : QColor(Qt::white));
        APainter->drawRect(tile);

        const auto value = [&](const QString &AField, int ARole) {
            const int column = FView->Columna(AField);
            return column >= 0 ? model->index(AIndex.row(), column).data(ARole) : QVariant();
        };
        const QRect box(tile.left() + 8, tile.center().y() - 7, 15, 15);
        DrawCheckBox(APainter, FView->Tiles(), box,
                     value(FView->CheckField(), Qt::CheckStateRole).toInt() == Qt::Checked, false);
        const QRect text(box.right() + 10, tile.top() + 6, tile.right() - box.right() - 16, tile.height() - 12);
        QFont bold = AOption.font;
        bold.setBold(true);
        bold.setPixelSize(13);
        APainter->setFont(bold);
        APainter->setPen(AOption.palette.color(QPalette::Text));
        APainter->drawText(QRect(text.left(), text.top(), text.width(), text.height() / 2),
                           Qt::AlignLeft | Qt::AlignVCenter,
                           QFontMetrics(bold).elidedText(value(FView->TextField(), Qt::DisplayRole).toString(),
                                                         Qt::ElideRight, text.width()));
        APainter->setFont(AOption.font);
        APainter->setPen(TextoGris);
        APainter->drawText(QRect(text.left(), text.center().y(), text.width(), text.height() / 2),
                           Qt::AlignLeft | Qt::AlignVCenter,
                           QFontMetrics(AOption.font)
                               .elidedText(value(FView->DescriptionField(), Qt::DisplayRole).toString(),
                                           Qt::ElideRight, text.width()));
        APainter->restore();
    }

private:
    TDBTileView *FView;
};

} // namespace

TDBTileView::TDBTileView(QWidget *AParent)
    : QWidget(AParent)
    , FLink(new TDataLink(this))
{
    connect(FLink, &TDataLink::DataSetChanged, this, &TDBTileView::DataSetChanged);
    connect(FLink, &TDataLink::ModelReset, this, &TDBTileView::Reenlazar);
    connect(FLink, &TDataLink::Scrolled, this, &TDBTileView::Sincronizar);
    connect(FLink, &TDataLink::StateChanged, this, &TDBTileView::Sincronizar);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    FFind = new QLineEdit(this);
    FFind->setObjectName(QStringLiteral("FindBox"));
    FFind->setPlaceholderText(tr("Enter text to search..."));
    auto *tiles = new TTileList(this);
    tiles->OnElegido = [this](const QModelIndex &ACurrent) { TileElegido(ACurrent); };
    FTiles = tiles;
    FTiles->setViewMode(QListView::ListMode);
    FTiles->setFlow(QListView::TopToBottom);
    FTiles->setWrapping(false);
    FTiles->setResizeMode(QListView::Adjust);
    FTiles->setUniformItemSizes(true);
    FTiles->setSpacing(3);
    FTiles->setSelectionMode(QAbstractItemView::SingleSelection);
    FTiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FTiles->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FTiles->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    FTiles->setItemDelegate(new TTileDelegate(this));
    FProxy = new QSortFilterProxyModel(this);
    FProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    FProxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    FProxy->setSortLocaleAware(true);
    FProxy->setDynamicSortFilter(true);
    FTiles->setModel(FProxy);
    layout->addWidget(FFind);
    layout->addWidget(FTiles, 1);
    connect(FFind, &QLineEdit::textChanged, this, &TDBTileView::Buscar);
}

TDataSource *TDBTileView::DataSource() const
{
    return FLink->DataSource();
}

TDataSet *TDBTileView::DataSet() const
{
    return FLink->DataSet();
}

void TDBTileView::SetDataSource(TDataSource *AValue)
{
    FLink->SetDataSource(AValue);
}

void TDBTileView::DataSetChanged()
{
    FProxy->setSourceModel(DataSet());
    Reenlazar();
}

void TDBTileView::SetFields(const QString &AKeyField, const QString &ATextField, const QString &ADescriptionField,
                            const QString &ACheckField)
{
    FKeyField = AKeyField;
    FTextField = ATextField;
    FDescriptionField = ADescriptionField;
    FCheckField = ACheckField;
    Reenlazar();
}

int TDBTileView::Columna(const QString &AFieldName) const
{
    return FLink->Column(AFieldName);
}

void TDBTileView::Reenlazar()
{
    const int column = Columna(FTextField);
    FProxy->setFilterKeyColumn(qMax(0, column));
    FProxy->sort(column, Qt::AscendingOrder);
    FTiles->setModelColumn(qMax(0, column));
    Sincronizar();
}

void TDBTileView::Sincronizar()
{
    const TDataSet *ds = DataSet();
    const QScopedValueRollback<bool> guard(FSincronizando, true);
    QModelIndex index;
    if (ds && ds->Active() && ds->RecNo() > 0)
        index = FProxy->mapFromSource(ds->index(ds->RecNo() - 1, FTiles->modelColumn()));
    FTiles->setCurrentIndex(index);
    if (index.isValid())
        FTiles->scrollTo(index);
    FTiles->viewport()->update();
}

void TDBTileView::TileElegido(const QModelIndex &ACurrent)
{
    FTiles->viewport()->update();
    TDataSet *ds = DataSet();
    if (FSincronizando || !ACurrent.isValid() || !ds || !ds->Active())
        return;
    const int row = FProxy->mapToSource(ACurrent).row();
    if (row < 0 || ds->RecNo() == row + 1)
        return;
    EventoSeguro([&] { ds->SetRecNo(row + 1); });
    Sincronizar();
}

void TDBTileView::Buscar(const QString &AText)
{
    if (FFind->text() != AText) {
        FFind->setText(AText); // comes back here through textChanged
        return;
    }
    FProxy->setFilterFixedString(AText);
    Sincronizar();
    if (!FTiles->currentIndex().isValid() && FProxy->rowCount() > 0)
        TileElegido(FProxy->index(0, FTiles->modelColumn()));
}
