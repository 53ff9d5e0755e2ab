/*
 * Shows the records of a data source as a filtered, sorted list of painted tiles, and keeps the
 * list's current tile and the dataset's current record in step. A TDataLink reports dataset
 * changes: DataSetChanged and Reenlazar point a case-insensitive QSortFilterProxyModel at the
 * dataset and at the text field's column, and Sincronizar moves the current tile to the current
 * record. User picks go the other way: TTileList reports only mouse or key changes to TileElegido,
 * which moves the record, while FSincronizando blocks the echo. TTileDelegate paints each tile,
 * and the accessibility classes expose each shown row as one list item read live from the proxy.
 */
#include "TileView.h"

#include "platform/data/DataSet.h"
#include "widgets/DataLink.h"
#include "widgets/DialogSupport.h"
#include "widgets/Styles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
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
    // Called with the new current index, but only for changes made while a mouse press or key
    // press is being handled.
    std::function<void(const QModelIndex &)> OnElegido;

protected:
    void mousePressEvent(QMouseEvent *AEvent) override
    {
        // FEntrada is true only while the base handler runs. The rollback restores it on every
        // return path.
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
        // The delegate decides the highlight from currentIndex, not from the item's state, so the
        // whole viewport is repainted to clear the old tile and mark the new one.
        viewport()->update();
        // A setCurrentIndex from code arrives here with FEntrada false and is not reported.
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
        // Each tile is as wide as the viewport minus the list spacing on both sides, never
        // narrower than 60, and 50 high. A 300-pixel viewport with spacing 3 gives 294 x 50.
        // Uniform item sizes are set, so all rows share this size.
        return QSize(qMax(60, FView->Tiles()->viewport()->width() - 2 * FView->Tiles()->spacing()), 50);
    }

    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override
    {
        const QAbstractItemModel *model = AIndex.model();
        const bool current = AIndex == FView->Tiles()->currentIndex();
        // Shrunk by one pixel on the right and bottom so the one-pixel border fits inside the
        // item's rect.
        const QRect tile = AOption.rect.adjusted(0, 0, -1, -1);
        APainter->save();
        APainter->setPen(current ? BordeActual : Borde);
        const QColor fondo = current ? FondoActual : AOption.palette.color(QPalette::Base);
        APainter->setBrush(fondo);
        APainter->drawRect(tile);

        // Reads another column of the same proxy row. A field with no column gives an invalid
        // QVariant, which reads as unchecked or as empty text.
        const auto value = [&](const QString &AField, int ARole) {
            const int column = FView->Columna(AField);
            return column >= 0 ? model->index(AIndex.row(), column).data(ARole) : QVariant();
        };
        // A 15-pixel box 8 pixels in from the tile's left and centred vertically. It is always
        // drawn disabled because tiles are not edited.
        const QRect box(tile.left() + 8, tile.center().y() - 7, 15, 15);
        DrawCheckBox(APainter, FView->Tiles(), box,
                     value(FView->CheckField(), Qt::CheckStateRole).toInt() == Qt::Checked, false);
        // The text area starts 10 pixels right of the box and stops 6 pixels short of the tile's
        // right edge, with 6 pixels top and bottom. For a tile at x 0 the box spans 8 to 22 and
        // the text starts at 32. The upper half holds the bold text field and the lower half the
        // description, each elided to the width.
        const QRect text(box.right() + 10, tile.top() + 6, tile.right() - box.right() - 16, tile.height() - 12);
        QFont bold = AOption.font;
        bold.setBold(true);
        bold.setPixelSize(13);
        APainter->setFont(bold);
        APainter->setPen(TextoSobre(fondo, AOption.palette));
        APainter->drawText(QRect(text.left(), text.top(), text.width(), text.height() / 2),
                           Qt::AlignLeft | Qt::AlignVCenter,
                           QFontMetrics(bold).elidedText(value(FView->TextField(), Qt::DisplayRole).toString(),
                                                         Qt::ElideRight, text.width()));
        APainter->setFont(AOption.font);
        // Grey where it reads on the tile, else the tile's text colour.
        APainter->setPen(Contraste(TextoGris, fondo) >= 4.5 ? TextoGris : TextoSobre(fondo, AOption.palette));
        APainter->drawText(QRect(text.left(), text.center().y(), text.width(), text.height() / 2),
                           Qt::AlignLeft | Qt::AlignVCenter,
                           QFontMetrics(AOption.font)
                               .elidedText(value(FView->DescriptionField(), Qt::DisplayRole).toString(),
                                           Qt::ElideRight, text.width()));
        // Restores the pen, brush and font changed above, so the next item starts from the view's
        // painter state.
        APainter->restore();
    }

private:
    TDBTileView *FView;
};

// One tile in the accessibility tree, read live from the view by its row in
// the shown (sorted, filtered) order: what the tile shows and nothing else.
class TTileAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    // FRow is a row of the proxy, not of the dataset, so the interface describes whatever record
    // is shown at that row after sorting or filtering.
    TTileAccessible(TDBTileView *AView, int ARow)
        : FView(AView)
        , FRow(ARow)
    {
    }
    int Row() const { return FRow; }

    // Invalid once the view is gone (FView is a QPointer) or the row has been filtered away. The
    // readers below check this first.
    bool isValid() const override { return FView && FRow < FView->Proxy()->rowCount(); }
    // Tiles are not QObjects, so there is no object to report. The window is the view's top-level
    // window.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return FView ? FView->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return FView ? QAccessible::queryAccessibleInterface(FView->Tiles()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text AText) const override
    {
        if (!isValid())
            return QString();
        if (AText == QAccessible::Name)
            return FView->TileText(FRow);
        if (AText == QAccessible::Description)
            return FView->TileDescription(FRow);
        return QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        // visualRect is in viewport coordinates, so it is mapped to global screen coordinates for
        // the accessibility tree.
        const QRect tile = FView->Tiles()->visualRect(Index());
        return QRect(FView->Tiles()->viewport()->mapToGlobal(tile.topLeft()), tile.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.selectable = true;
        state.focusable = true;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        QListView *tiles = FView->Tiles();
        // Selection follows the current tile only, matching the list's single selection. Focus
        // also requires keyboard focus on the list.
        const bool current = tiles->currentIndex().isValid() && tiles->currentIndex().row() == FRow;
        state.selected = current;
        state.focused = current && tiles->hasFocus();
        state.checkable = !FView->CheckField().isEmpty();
        state.checked = FView->TileChecked(FRow);
        // A tile scrolled out of the viewport reports itself both invisible and offscreen.
        state.invisible = !tiles->isVisible() || !tiles->viewport()->rect().intersects(tiles->visualRect(Index()));
        state.offscreen = state.invisible;
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType AType) override
    {
        // Only the action interface is offered. Every other interface type yields null.
        return AType == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString &AAction) override
    {
        // Pressing and focusing a tile do the same thing: they focus the list and make the tile
        // current through ElegirTile, which also moves the dataset's record.
        if (isValid() && (AAction == pressAction() || AAction == setFocusAction())) {
            FView->Tiles()->setFocus();
            FView->ElegirTile(FRow);
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QModelIndex Index() const { return FView->Proxy()->index(FRow, FView->Tiles()->modelColumn()); }

    QPointer<TDBTileView> FView;
    int FRow;
};

// The tiles list as its tiles, then its own child widgets (scroll bars).
// The model's cells are not listed: they would show every field of the
// records, not just what a tile shows.
class TTileListAccessible : public QAccessibleWidget
{
public:
    TTileListAccessible(QListView *AList, TDBTileView *AView)
        : QAccessibleWidget(AList, QAccessible::List)
        , FView(AView)
    {
    }
    // Deletes every tile interface registered through Tile, by the ids kept in FTiles.
    ~TTileListAccessible() override
    {
        for (QAccessible::Id id : std::as_const(FTiles))
            QAccessible::deleteAccessibleInterface(id);
    }

    // Tiles take child indices 0 to n−1, and the list's own widget children follow. With 5 tiles
    // and 2 scroll bars, childCount is 7 and child(5) is the first scroll bar.
    int childCount() const override { return Tiles() + QAccessibleWidget::childCount(); }
    QAccessibleInterface *child(int AIndex) const override
    {
        if (AIndex < 0)
            return nullptr;
        return AIndex < Tiles() ? Tile(AIndex) : QAccessibleWidget::child(AIndex - Tiles());
    }
    int indexOfChild(const QAccessibleInterface *AChild) const override
    {
        // A tile whose row now lies past the proxy's row count is no longer a child.
        if (const auto *tile = dynamic_cast<const TTileAccessible *>(AChild))
            return tile->Row() < Tiles() ? tile->Row() : -1;
        const int index = QAccessibleWidget::indexOfChild(AChild);
        return index < 0 ? -1 : index + Tiles();
    }
    QAccessibleInterface *childAt(int AX, int AY) const override
    {
        // Tiles are checked first, one by one against their global rects, before the widget
        // children.
        for (int i = 0; i < Tiles(); ++i)
            if (Tile(i)->rect().contains(AX, AY))
                return Tile(i);
        return QAccessibleWidget::childAt(AX, AY);
    }

private:
    int Tiles() const { return FView ? FView->Proxy()->rowCount() : 0; }
    // Reuses the registered interface for a row while it still exists. A row not yet seen gives id
    // 0, which is false and falls through to creating and registering a new interface. FTiles is
    // mutable because the const accessors create tiles on demand.
    QAccessibleInterface *Tile(int ARow) const
    {
        if (const QAccessible::Id id = FTiles.value(ARow))
            if (QAccessibleInterface *known = QAccessible::accessibleInterface(id))
                return known;
        auto *tile = new TTileAccessible(FView.data(), ARow);
        FTiles.insert(ARow, QAccessible::registerAccessibleInterface(tile));
        return tile;
    }

    QPointer<TDBTileView> FView;
    mutable QHash<int, QAccessible::Id> FTiles;
};

// dynamic_cast is used because TTileList has no Q_OBJECT, so qobject_cast would accept any
// QListView. Returning null for other objects leaves them to Qt's usual interfaces.
QAccessibleInterface *TileListAccessibleFactory(const QString &, QObject *AObject)
{
    if (auto *list = dynamic_cast<TTileList *>(AObject))
        if (auto *view = qobject_cast<TDBTileView *>(list->parentWidget()))
            return new TTileListAccessible(list, view);
    return nullptr;
}

} // namespace

TDBTileView::TDBTileView(QWidget *AParent)
    : QWidget(AParent)
    , FLink(new TDataLink(this))
{
    // The factory is installed once per process, when the first view is constructed.
    [[maybe_unused]] static const bool factory = [] {
        QAccessible::installFactory(&TileListAccessibleFactory);
        return true;
    }();
    // A new dataset replaces the proxy's source, a model reset re-reads the columns, and a scroll
    // or state change only moves the current tile.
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
    // Only user picks reach TileElegido. Code that sets the current index goes through Sincronizar
    // instead.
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
    // There is no horizontal scrolling, because the delegate sizes tiles to the viewport width.
    FTiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FTiles->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FTiles->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    FTiles->setItemDelegate(new TTileDelegate(this));
    FProxy = new QSortFilterProxyModel(this);
    FProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    FProxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    FProxy->setSortLocaleAware(true);
    // Dynamic sorting and filtering keep the order and the filter applied as the dataset's rows
    // change.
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
    // The dataset itself is the source model, so its rows and columns map one to one through the
    // proxy.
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
    // Columna gives -1 when the text field is missing. Filtering and the shown column then fall
    // back to column 0, and sorting by -1 returns the proxy to the dataset's own order.
    const int column = Columna(FTextField);
    FProxy->setFilterKeyColumn(qMax(0, column));
    FProxy->sort(column, Qt::AscendingOrder);
    FTiles->setModelColumn(qMax(0, column));
    Sincronizar();
}

void TDBTileView::Sincronizar()
{
    const TDataSet *ds = DataSet();
    // FSincronizando stays true until return, so a currentChanged raised by setCurrentIndex below
    // cannot send the tile back to the dataset.
    const QScopedValueRollback<bool> guard(FSincronizando, true);
    QModelIndex index;
    // RecNo counts from 1, so record n is source row n − 1. If that row is filtered out,
    // mapFromSource gives an invalid index and the list is left with no current tile.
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
    // Returns while Sincronizar is running. A key press moves the record here, the dataset reports
    // the scroll, Sincronizar sets the current index, and that change comes back with FEntrada
    // still true.
    if (FSincronizando || !ACurrent.isValid() || !ds || !ds->Active())
        return;
    const int row = FProxy->mapToSource(ACurrent).row();
    // Nothing to do when the dataset already stands on this record, for example after a click on
    // the current tile.
    if (row < 0 || ds->RecNo() == row + 1)
        return;
    EventoSeguro([&] { ds->SetRecNo(row + 1); });
    // Brings the list back in line with whatever record the dataset holds after the move.
    Sincronizar();
}

void TDBTileView::Buscar(const QString &AText)
{
    // When called from code with a new text, it only sets the box. The textChanged that follows
    // calls it again with matching text, so the work is done once.
    if (FFind->text() != AText) {
        FFind->setText(AText); // comes back here through textChanged
        return;
    }
    FProxy->setFilterFixedString(AText);
    Sincronizar();
    // When the current record was filtered out, the first remaining tile is chosen, which also
    // moves the dataset there. With no rows left, nothing is chosen.
    if (!FTiles->currentIndex().isValid() && FProxy->rowCount() > 0)
        TileElegido(FProxy->index(0, FTiles->modelColumn()));
}

QVariant TDBTileView::TileValue(int ARow, const QString &AField, int ARole) const
{
    const int column = Columna(AField);
    // Out-of-range rows and missing fields give an invalid QVariant, which the callers read as
    // empty text or unchecked.
    if (column < 0 || ARow < 0 || ARow >= FProxy->rowCount())
        return QVariant();
    return FProxy->index(ARow, column).data(ARole);
}

QString TDBTileView::TileText(int ARow) const
{
    return TileValue(ARow, FTextField, Qt::DisplayRole).toString();
}

QString TDBTileView::TileDescription(int ARow) const
{
    return TileValue(ARow, FDescriptionField, Qt::DisplayRole).toString();
}

bool TDBTileView::TileChecked(int ARow) const
{
    return TileValue(ARow, FCheckField, Qt::CheckStateRole).toInt() == Qt::Checked;
}

void TDBTileView::ElegirTile(int ARow)
{
    if (ARow < 0 || ARow >= FProxy->rowCount())
        return;
    const QModelIndex index = FProxy->index(ARow, FTiles->modelColumn());
    // The list does not report a setCurrentIndex from code, so TileElegido is called directly to
    // move the dataset.
    FTiles->setCurrentIndex(index);
    TileElegido(index);
}
