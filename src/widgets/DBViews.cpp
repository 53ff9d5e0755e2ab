#include "DBViews.h"

#include "widgets/DialogSupport.h"
#include "widgets/Pictures.h"
#include "messages/Xelta.Mensajes.h"
#include "platform/DataSet.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSortFilterProxyModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor Borde(0xD0, 0xD0, 0xD0);
const QColor BordeActual(0x80, 0xB6, 0xDA);
const QColor FondoCaption(0xEF, 0xF6, 0xFB);
const QColor CeldaEnfocada(0xD6, 0xE8, 0xF5);
const QColor TextoGris(0x6B, 0x6B, 0x6B);

bool Editando(const TDataSet *ADataSet)
{
    return ADataSet && ADataSet->Active()
           && (ADataSet->State() == TDataSetState::dsEdit || ADataSet->State() == TDataSetState::dsInsert);
}

void DibujarCasilla(QPainter *APainter, const QWidget *AWidget, const QRect &ARect, bool AChecked, bool AEnabled)
{
    QStyleOptionButton option;
    option.rect = ARect;
    option.state = (AChecked ? QStyle::State_On : QStyle::State_Off)
                   | (AEnabled ? QStyle::State_Enabled : QStyle::State_None);
    AWidget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, APainter, AWidget);
}

void SinDatos(QWidget *AViewport)
{
    QPainter painter(AViewport);
    painter.setPen(TextoGris);
    painter.drawText(AViewport->rect().adjusted(0, 12, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                     QCoreApplication::translate("TDBCardView", "<No data to display>"));
}

} // namespace

// ---------------------------------------------------------------------------
// TCardNavigator

TCardNavigator::TCardNavigator(QWidget *AParent)
    : QWidget(AParent)
    , FInfoPanelPattern(QStringLiteral("[RecordIndex] of [RecordCount]"))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    const QIcon icons[] = {Pictures::Agregar(), Pictures::Eliminar(), Pictures::Editar(), QIcon()};
    for (int i = nbInsert; i <= nbCustom; ++i) {
        auto *button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIcon(icons[i]);
        button->setIconSize(QSize(16, 16));
        const auto btn = TCardNavigatorBtn(i);
        connect(button, &QToolButton::clicked, this, [this, btn] { BtnClick(btn); });
        layout->addWidget(button);
        FButtons[size_t(i)] = button;
    }
    FInfo = new QLabel(this);
    FInfo->setTextFormat(Qt::PlainText);
    FInfo->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(FInfo);
    layout->addStretch(1);
    Retranslate();
    UpdateState();
}

void TCardNavigator::SetDataSource(TDataSource *AValue)
{
    for (const auto &link : std::as_const(FLinks))
        disconnect(link);
    FLinks.clear();
    FDataSource = AValue;
    if (AValue)
        for (auto signal : {&TDataSource::DataSetChanged, &TDataSource::StateChanged, &TDataSource::Scrolled,
                            &TDataSource::DataChanged})
            FLinks << connect(AValue, signal, this, &TCardNavigator::UpdateState);
    UpdateState();
}

void TCardNavigator::SetCustomButton(const QIcon &AIcon, const QString &AHint)
{
    Button(nbCustom)->setIcon(AIcon);
    FCustomHint = AHint;
    Retranslate();
}

void TCardNavigator::SetInfoPanelPattern(const QString &AValue)
{
    FInfoPanelPattern = AValue;
    UpdateState();
}

QString TCardNavigator::InfoText() const
{
    return NavigatorInfoText(FInfoPanelPattern, FDataSource ? FDataSource->DataSet() : nullptr);
}

void TCardNavigator::Retranslate()
{
    Button(nbInsert)->setToolTip(tr("Insert record"));
    Button(nbDelete)->setToolTip(tr("Delete record"));
    Button(nbEdit)->setToolTip(tr("Edit record"));
    Button(nbCustom)->setToolTip(FCustomHint);
}

void TCardNavigator::changeEvent(QEvent *AEvent)
{
    if (AEvent->type() == QEvent::LanguageChange)
        Retranslate();
    QWidget::changeEvent(AEvent);
}

void TCardNavigator::UpdateState()
{
    const TDataSet *ds = FDataSource ? FDataSource->DataSet() : nullptr;
    const bool modify = ds && ds->CanModify();
    const bool rows = ds && ds->Active() && !ds->IsEmpty();
    Button(nbInsert)->setEnabled(modify);
    Button(nbDelete)->setEnabled(modify && (rows || Editando(ds)));
    Button(nbEdit)->setEnabled(modify && rows && !Editando(ds));
    FInfo->setText(InfoText());
}

void TCardNavigator::BtnClick(TCardNavigatorBtn ABtn)
{
    EventoSeguro([&] {
        bool done = false;
        if (FOnButtonClick)
            FOnButtonClick(this, ABtn, done);
        if (!done)
            DefaultAction(ABtn);
    });
    UpdateState();
}

void TCardNavigator::DefaultAction(TCardNavigatorBtn ABtn)
{
    TDataSet *ds = FDataSource ? FDataSource->DataSet() : nullptr;
    if (!ds)
        return;
    switch (ABtn) {
    case nbInsert:
        ds->Append();
        break;
    case nbDelete:
        if (IsPositiveResult(XeltaMsg->ShowMsg(tr("Delete record?"), MB_OKCANCEL | MB_ICONQUESTION)))
            ds->Delete();
        break;
    case nbEdit:
        ds->Edit();
        break;
    case nbCustom:
        break;
    }
}

// ---------------------------------------------------------------------------
// TCardListDelegate

TCardListDelegate::TCardListDelegate(TCardList *AList)
    : QStyledItemDelegate(AList)
    , FList(AList)
{
}

QSize TCardListDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return FList->CardSize();
}

void TCardListDelegate::paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const
{
    const TDBCardView *view = FList->FView;
    const bool current = AIndex.row() == FList->currentIndex().row();
    const QRect card = AOption.rect.adjusted(0, 0, -1, -1);
    APainter->save();
    APainter->setPen(QPen(current ? BordeActual : Borde, current ? 2 : 1));
    APainter->setBrush(Qt::white);
    APainter->drawRect(current ? card.adjusted(1, 1, 0, 0) : card);

    const int captionColumn = view->Columna(view->CaptionField());
    const int checkColumn = view->Columna(view->CheckField());
    const QRect caption = FList->CellRect(AOption.rect, 0);
    const QRect check = FList->CellRect(AOption.rect, 1);
    APainter->setPen(Qt::NoPen);
    APainter->setBrush(FondoCaption);
    APainter->drawRect(caption);
    if (current && FList->hasFocus()) {
        APainter->setBrush(CeldaEnfocada);
        APainter->drawRect(FList->FocusedCell() == 0 ? caption : check);
    }
    QFont bold = AOption.font;
    bold.setBold(true);
    APainter->setFont(bold);
    APainter->setPen(AOption.palette.color(QPalette::Text));
    const QString text =
        captionColumn >= 0 ? AIndex.model()->index(AIndex.row(), captionColumn).data(Qt::DisplayRole).toString()
                           : QString();
    const QRect textRect = caption.adjusted(6, 0, -6, 0);
    APainter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(bold).elidedText(text, Qt::ElideRight, textRect.width()));
    const bool checked = checkColumn >= 0
                         && AIndex.model()->index(AIndex.row(), checkColumn).data(Qt::CheckStateRole).toInt()
                                == Qt::Checked;
    DibujarCasilla(APainter, FList, FList->CheckRect(AOption.rect), checked, FList->isEnabled());
    APainter->restore();
}

// ---------------------------------------------------------------------------
// TCardList

TCardList::TCardList(TDBCardView *AView)
    : QListView(AView)
    , FView(AView)
{
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setWrapping(false);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSpacing(4);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setItemDelegate(new TCardListDelegate(this));
}

QSize TCardList::CardSize() const
{
    const int row = fontMetrics().height() + 8;
    return QSize(qMax(60, viewport()->width() - 2 * spacing()), 2 * FView->CardBorder() + 2 * row);
}

QRect TCardList::CellRect(const QRect &ACard, int ACell) const
{
    const int border = FView->CardBorder();
    const int row = fontMetrics().height() + 8;
    return QRect(ACard.left() + border, ACard.top() + border + ACell * row, ACard.width() - 2 * border, row);
}

QRect TCardList::CheckRect(const QRect &ACard) const
{
    const QRect cell = CellRect(ACard, 1);
    return QRect(cell.left() + 6, cell.center().y() - 7, 15, 15);
}

void TCardList::SetFocusedCell(int AValue)
{
    FFocusedCell = qBound(0, AValue, 1);
    viewport()->update();
}

bool TCardList::MoverCelda(int ADelta)
{
    const int rows = model() ? model()->rowCount() : 0;
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    const int cell = row * 2 + FFocusedCell + ADelta;
    if (rows == 0 || cell < 0 || cell >= rows * 2)
        return false;
    if (cell / 2 != row)
        setCurrentIndex(model()->index(cell / 2, modelColumn()));
    SetFocusedCell(cell % 2);
    return true;
}

void TCardList::Alternar(int ARow)
{
    const int column = FView->Columna(FView->CheckField());
    if (!model() || column < 0 || ARow < 0 || ARow >= model()->rowCount())
        return;
    const QModelIndex index = model()->index(ARow, column);
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    model()->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

bool TCardList::focusNextPrevChild(bool ANext)
{
    const QScopedValueRollback<bool> input(FEntrada, true);
    if (hasFocus() && MoverCelda(ANext ? 1 : -1))
        return true;
    return QListView::focusNextPrevChild(ANext);
}

void TCardList::keyPressEvent(QKeyEvent *AEvent)
{
    const QScopedValueRollback<bool> input(FEntrada, true);
    switch (AEvent->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        MoverCelda(1);
        AEvent->accept();
        return;
    case Qt::Key_Space:
        if (FFocusedCell == 1 && currentIndex().isValid())
            Alternar(currentIndex().row());
        AEvent->accept();
        return;
    default:
        QListView::keyPressEvent(AEvent);
    }
}

void TCardList::mousePressEvent(QMouseEvent *AEvent)
{
    const QScopedValueRollback<bool> input(FEntrada, true);
    QListView::mousePressEvent(AEvent);
    const QModelIndex index = indexAt(AEvent->position().toPoint());
    if (!index.isValid())
        return;
    const QRect card = visualRect(index);
    SetFocusedCell(CellRect(card, 1).contains(AEvent->position().toPoint()) ? 1 : 0);
    if (AEvent->button() == Qt::LeftButton && CheckRect(card).contains(AEvent->position().toPoint()))
        Alternar(index.row());
}

void TCardList::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    if (indexAt(AEvent->position().toPoint()).isValid())
        emit DblClick();
    AEvent->accept();
}

void TCardList::currentChanged(const QModelIndex &ACurrent, const QModelIndex &APrevious)
{
    QListView::currentChanged(ACurrent, APrevious);
    viewport()->update();
    // Only the user's moves move the dataset: the view also changes its
    // current card when rows come and go (a cancelled insert), and moving
    // the dataset then would post the row being cancelled.
    TDataSet *ds = FView->DataSet();
    if (!FEntrada || FView->FSincronizando || !ACurrent.isValid() || !ds || !ds->Active()
        || ds->RecNo() == ACurrent.row() + 1)
        return;
    EventoSeguro([&] { ds->SetRecNo(ACurrent.row() + 1); });
    // A move the dataset refused (a post that failed) leaves it where it was.
    FView->Sincronizar();
}

void TCardList::resizeEvent(QResizeEvent *AEvent)
{
    QListView::resizeEvent(AEvent);
    doItemsLayout();
}

void TCardList::paintEvent(QPaintEvent *AEvent)
{
    if (!model() || model()->rowCount() == 0) {
        SinDatos(viewport());
        return;
    }
    QListView::paintEvent(AEvent);
}

// ---------------------------------------------------------------------------
// TDBCardView

TDBCardView::TDBCardView(QWidget *AParent)
    : QWidget(AParent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FCards = new TCardList(this);
    FNavigator = new TCardNavigator(this);
    layout->addWidget(FCards, 1);
    layout->addWidget(FNavigator);
    setFocusProxy(FCards);
    connect(FCards, &TCardList::DblClick, this, &TDBCardView::DblClick);
}

TDataSet *TDBCardView::DataSet() const
{
    return FDataSource ? FDataSource->DataSet() : nullptr;
}

void TDBCardView::SetDataSource(TDataSource *AValue)
{
    for (const auto &link : std::as_const(FLinks))
        disconnect(link);
    FLinks.clear();
    FDataSource = AValue;
    FNavigator->SetDataSource(AValue);
    TDataSet *ds = DataSet();
    FCards->setModel(ds);
    if (AValue) {
        FLinks << connect(AValue, &TDataSource::Scrolled, this, &TDBCardView::Sincronizar)
               << connect(AValue, &TDataSource::StateChanged, this,
                          [this] {
                              if (DataSet() && DataSet()->State() == TDataSetState::dsInsert)
                                  FCards->SetFocusedCell(0);
                              Sincronizar();
                          })
               << connect(AValue, &TDataSource::DataSetChanged, this, [this] { SetDataSource(FDataSource); });
    }
    if (ds)
        FLinks << connect(ds, &QAbstractItemModel::modelReset, this, &TDBCardView::Reenlazar)
               << connect(ds, &TDataSet::EditFailed, this,
                          [](const QString &AMessage) { XeltaMsg->ShowMsgError(AMessage); });
    Reenlazar();
}

void TDBCardView::SetFields(const QString &AKeyField, const QString &ACaptionField, const QString &ACheckField)
{
    FKeyField = AKeyField;
    FCaptionField = ACaptionField;
    FCheckField = ACheckField;
    Reenlazar();
}

void TDBCardView::SetCardBorder(int AValue)
{
    FCardBorder = AValue;
    FCards->doItemsLayout();
}

int TDBCardView::Columna(const QString &AFieldName) const
{
    const TDataSet *ds = DataSet();
    const TField *field = ds && ds->Active() && !AFieldName.isEmpty() ? ds->FindField(AFieldName) : nullptr;
    return field ? field->Index() : -1;
}

void TDBCardView::Reenlazar()
{
    // The caption column is the one incremental search looks in.
    FCards->setModelColumn(qMax(0, Columna(FCaptionField)));
    Sincronizar();
}

void TDBCardView::Sincronizar()
{
    const TDataSet *ds = DataSet();
    const QScopedValueRollback<bool> guard(FSincronizando, true);
    if (!ds || !ds->Active() || ds->RecNo() == 0) {
        FCards->setCurrentIndex(QModelIndex());
    } else {
        const QModelIndex index = ds->index(ds->RecNo() - 1, FCards->modelColumn());
        FCards->setCurrentIndex(index);
        FCards->scrollTo(index);
    }
    FCards->viewport()->update();
}

// ---------------------------------------------------------------------------
// TDBTileView

namespace {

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
        APainter->setBrush(current ? FondoCaption : QColor(Qt::white));
        APainter->drawRect(tile);

        const auto value = [&](const QString &AField, int ARole) {
            const int column = FView->Columna(AField);
            return column >= 0 ? model->index(AIndex.row(), column).data(ARole) : QVariant();
        };
        const QRect box(tile.left() + 8, tile.center().y() - 7, 15, 15);
        DibujarCasilla(APainter, FView->Tiles(),
                       box, value(FView->CheckField(), Qt::CheckStateRole).toInt() == Qt::Checked, false);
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
{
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

TDataSet *TDBTileView::DataSet() const
{
    return FDataSource ? FDataSource->DataSet() : nullptr;
}

void TDBTileView::SetDataSource(TDataSource *AValue)
{
    for (const auto &link : std::as_const(FLinks))
        disconnect(link);
    FLinks.clear();
    FDataSource = AValue;
    TDataSet *ds = DataSet();
    FProxy->setSourceModel(ds);
    if (AValue)
        FLinks << connect(AValue, &TDataSource::Scrolled, this, &TDBTileView::Sincronizar)
               << connect(AValue, &TDataSource::StateChanged, this, &TDBTileView::Sincronizar)
               << connect(AValue, &TDataSource::DataSetChanged, this, [this] { SetDataSource(FDataSource); });
    if (ds)
        FLinks << connect(ds, &QAbstractItemModel::modelReset, this, &TDBTileView::Reenlazar);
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
    const TDataSet *ds = DataSet();
    const TField *field = ds && ds->Active() && !AFieldName.isEmpty() ? ds->FindField(AFieldName) : nullptr;
    return field ? field->Index() : -1;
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
