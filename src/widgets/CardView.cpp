#include "CardView.h"

#include "widgets/DialogSupport.h"
#include "widgets/DBNavigator.h"
#include "platform/DataSet.h"
#include "platform/Windows1252.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QValidator>

namespace {

constexpr int CardPadding = 6;
const QColor CardBorder(0xD0, 0xD0, 0xD0);
const QColor CurrentBorder(0x80, 0xB6, 0xDA);
const QColor FocusedCell(0xEF, 0xF6, 0xFB);
const QColor CaptionText(0x5F, 0x6B, 0x7A);

// 8-bit text fields hold Windows-1252 characters only: anything else is
// refused while typing instead of failing when the value is written.
class TWindows1252Validator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &AInput, int &) const override
    {
        return Windows1252::Fits(AInput) ? Acceptable : Invalid;
    }
};

bool IsEditing(const TDataSet *ADataSet)
{
    return ADataSet && ADataSet->Active()
        && (ADataSet->State() == TDataSetState::dsEdit || ADataSet->State() == TDataSetState::dsInsert);
}

QString Masked(const QString &AText)
{
    return QString(AText.size(), QChar(0x25CF));
}

} // namespace

// ------------------------------------------------------------- TCardDelegate

TCardDelegate::TCardDelegate(TCardView *AView)
    : QStyledItemDelegate(AView)
    , FView(AView)
{
}

QSize TCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return FView->CardSize();
}

void TCardDelegate::paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const
{
    const TDataSet *ds = FView->DataSet();
    if (!ds)
        return;
    const QRect card = AOption.rect.adjusted(0, 0, -1, -1);
    const bool current = AIndex.row() == FView->currentIndex().row();
    APainter->save();
    APainter->setPen(QPen(current ? CurrentBorder : CardBorder, current ? 2 : 1));
    APainter->setBrush(Qt::white);
    APainter->drawRect(current ? card.adjusted(1, 1, 0, 0) : card);

    const QList<TCardRow> &rows = FView->Rows();
    for (int r = 0; r < rows.size(); ++r) {
        const TCardRow &row = rows.at(r);
        const QFont font = FView->RowFont(r);
        const QFontMetrics fm(font);
        APainter->setFont(font);
        const QRect cell = FView->CellRect(AOption.rect, r);
        if (current && r == FView->FocusedRow() && FView->hasFocus()) {
            APainter->setPen(Qt::NoPen);
            APainter->setBrush(FocusedCell);
            APainter->drawRect(cell);
        }
        if (row.ShowCaption) {
            APainter->setPen(CaptionText);
            const QRect caption(cell.left() + 2, cell.top(), FView->CaptionWidth() - 4, cell.height());
            APainter->drawText(caption, Qt::AlignLeft | Qt::AlignVCenter,
                               fm.elidedText(row.Caption, Qt::ElideRight, caption.width()));
        }
        const TField *field = ds->FindField(row.FieldName);
        if (!field)
            continue;
        QString text = AIndex.model()->index(AIndex.row(), field->Index()).data(Qt::DisplayRole).toString();
        if (row.Masked)
            text = Masked(text);
        const QRect value = FView->ValueRect(AOption.rect, r).adjusted(3, 0, -3, 0);
        APainter->setPen(AOption.palette.color(QPalette::Text));
        APainter->drawText(value, Qt::AlignLeft | Qt::AlignVCenter,
                           fm.elidedText(text, Qt::ElideRight, value.width()));
    }
    APainter->restore();
}

// ----------------------------------------------------------------- TCardView

TCardView::TCardView(QWidget *AParent)
    : QListView(AParent)
{
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSpacing(FCardIndent);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    FDelegate = new TCardDelegate(this);
    setItemDelegate(FDelegate);

    FEditor = new QLineEdit(viewport());
    FEditor->setObjectName(QStringLiteral("CardEditor"));
    FEditor->setFrame(false);
    FEditor->hide();
    FEditor->installEventFilter(this);
    connect(FEditor, &QLineEdit::textEdited, this, &TCardView::EditorTextEdited);

    FNavigator = new TDBNavigator(this);
    FNavigator->SetButtonHandler([this](TNavigateBtn ABtn) { return NavigatorButton(int(ABtn)); });
    LayoutNavigator();
}

TCardView::~TCardView() = default;

TDataSet *TCardView::DataSet() const
{
    return FDataSource ? FDataSource->DataSet() : nullptr;
}

void TCardView::SetDataSource(TDataSource *AValue)
{
    for (const auto &link : std::as_const(FLinks))
        disconnect(link);
    FLinks.clear();
    HideEditor();
    FDataSource = AValue;
    FNavigator->SetDataSource(AValue);
    TDataSet *ds = DataSet();
    setModel(ds);
    if (AValue) {
        FLinks << connect(AValue, &TDataSource::Scrolled, this, &TCardView::DataSetScrolled)
               << connect(AValue, &TDataSource::StateChanged, this, &TCardView::DataSetStateChanged)
               << connect(AValue, &TDataSource::DataSetChanged, this, [this] { SetDataSource(FDataSource); });
    }
    if (ds)
        FLinks << connect(ds, &QAbstractItemModel::modelReset, this, [this] { SetKeyFieldName(FKeyFieldName); });
    SetKeyFieldName(FKeyFieldName);
}

void TCardView::SetKeyFieldName(const QString &AValue)
{
    FKeyFieldName = AValue;
    const TDataSet *ds = DataSet();
    const TField *key = ds ? ds->FindField(AValue) : nullptr;
    setModelColumn(key ? key->Index() : 0);
    SyncCurrentFromDataSet();
}

void TCardView::AddRow(const TCardRow &ARow)
{
    FRows.append(ARow);
    doItemsLayout();
}

void TCardView::SetCardWidth(int AValue)
{
    FCardWidth = AValue;
    doItemsLayout();
}

void TCardView::SetCardIndent(int AValue)
{
    FCardIndent = AValue;
    setSpacing(AValue);
}

bool TCardView::NavigatorVisible() const
{
    return !FNavigator->isHidden();
}

void TCardView::SetNavigatorVisible(bool AValue)
{
    FNavigator->setVisible(AValue);
    LayoutNavigator();
}

void TCardView::LayoutNavigator()
{
    const int height = NavigatorVisible() ? FNavigator->sizeHint().height() : 0;
    setViewportMargins(0, 0, 0, height);
    const QRect area = contentsRect();
    FNavigator->setGeometry(area.left(), area.bottom() + 1 - height, area.width(), height);
}

void TCardView::resizeEvent(QResizeEvent *AEvent)
{
    QListView::resizeEvent(AEvent);
    LayoutNavigator();
    PlaceEditor();
}

void TCardView::scrollContentsBy(int ADx, int ADy)
{
    QListView::scrollContentsBy(ADx, ADy);
    PlaceEditor();
}

QFont TCardView::RowFont(int ARow) const
{
    const TCardRow &row = FRows.at(ARow);
    return row.HasFont ? row.Font : font();
}

int TCardView::RowHeight(int ARow) const
{
    return QFontMetrics(RowFont(ARow)).height() + 8;
}

int TCardView::CaptionWidth() const
{
    int width = 0;
    for (int r = 0; r < FRows.size(); ++r)
        if (FRows.at(r).ShowCaption)
            width = std::max(width, QFontMetrics(RowFont(r)).horizontalAdvance(FRows.at(r).Caption));
    return width + 12;
}

QSize TCardView::CardSize() const
{
    int height = 2 * CardPadding;
    for (int r = 0; r < FRows.size(); ++r)
        height += RowHeight(r);
    return QSize(FCardWidth, height);
}

QRect TCardView::CellRect(const QRect &ACard, int ARow) const
{
    int top = ACard.top() + CardPadding;
    for (int r = 0; r < ARow; ++r)
        top += RowHeight(r);
    return QRect(ACard.left() + CardPadding, top, ACard.width() - 2 * CardPadding, RowHeight(ARow));
}

QRect TCardView::ValueRect(const QRect &ACard, int ARow) const
{
    QRect cell = CellRect(ACard, ARow);
    if (FRows.at(ARow).ShowCaption)
        cell.setLeft(cell.left() + CaptionWidth());
    return cell;
}

int TCardView::RowAt(const QRect &ACard, const QPoint &APos) const
{
    for (int r = 0; r < FRows.size(); ++r)
        if (CellRect(ACard, r).contains(APos))
            return r;
    return -1;
}

TField *TCardView::RowField(int ARow) const
{
    const TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || ARow < 0 || ARow >= FRows.size())
        return nullptr;
    return ds->FindField(FRows.at(ARow).FieldName);
}

QLineEdit *TCardView::Editor() const
{
    return FEditor->isVisible() ? FEditor : nullptr;
}

void TCardView::SetFocusedRow(int AValue)
{
    if (FRows.isEmpty())
        return;
    FFocusedRow = std::clamp(AValue, 0, int(FRows.size()) - 1);
    if (!FEditor->isHidden())
        ShowEditor();
    viewport()->update();
}

bool TCardView::ShowEditor()
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->CanModify() || !model())
        return false;
    try {
        if (!IsEditing(ds)) {
            ds->Edit();
            SyncCurrentFromDataSet();
        }
        TField *field = RowField(FFocusedRow);
        if (!field || field->ReadOnly())
            return false;
        const TCardRow &row = FRows.at(FFocusedRow);
        FEditor->setValidator(nullptr);
        FEditor->setMaxLength(field->DataType() == TFieldType::ftString && field->Size() > 0 ? field->Size() : 32767);
        if (field->DataType() == TFieldType::ftString)
            FEditor->setValidator(new TWindows1252Validator(FEditor));
        FEditor->setEchoMode(row.Masked ? QLineEdit::Password : QLineEdit::Normal);
        FEditor->setFont(RowFont(FFocusedRow));
        FEditor->setText(field->AsString());
        FEditor->show();
        PlaceEditor();
        FEditor->setFocus();
        FEditor->selectAll();
        return true;
    } catch (const std::exception &e) {
        ApplicationShowException(e);
        return false;
    }
}

void TCardView::HideEditor()
{
    if (FEditor->isHidden())
        return;
    const bool hadFocus = FEditor->hasFocus();
    FEditor->hide();
    if (hadFocus)
        setFocus();
    viewport()->update();
}

void TCardView::PlaceEditor()
{
    if (FEditor->isHidden() || !currentIndex().isValid())
        return;
    scrollTo(currentIndex());
    FEditor->setGeometry(ValueRect(visualRect(currentIndex()), FFocusedRow).adjusted(1, 2, -1, -2));
}

void TCardView::EditorTextEdited(const QString &AText)
{
    TDataSet *ds = DataSet();
    TField *field = RowField(FFocusedRow);
    if (!field || !IsEditing(ds))
        return;
    try {
        field->SetAsString(AText);
    } catch (const std::exception &e) {
        FEditor->setText(field->AsString());
        ApplicationShowException(e);
    }
}

void TCardView::SyncCurrentFromDataSet()
{
    const TDataSet *ds = DataSet();
    if (!ds || !model() || FSyncing)
        return;
    FSyncing = true;
    const int row = ds->Active() ? ds->RecNo() - 1 : -1;
    if (row >= 0 && row < model()->rowCount())
        setCurrentIndex(model()->index(row, modelColumn()));
    FSyncing = false;
    PlaceEditor();
}

void TCardView::DataSetScrolled()
{
    SyncCurrentFromDataSet();
}

void TCardView::DataSetStateChanged()
{
    if (!IsEditing(DataSet())) {
        HideEditor();
    }
    viewport()->update();
}

void TCardView::currentChanged(const QModelIndex &ACurrent, const QModelIndex &APrevious)
{
    QListView::currentChanged(ACurrent, APrevious);
    TDataSet *ds = DataSet();
    if (FSyncing || !ds || !ds->Active() || !ACurrent.isValid() || ACurrent.row() + 1 == ds->RecNo())
        return;
    try {
        ds->SetRecNo(ACurrent.row() + 1);
    } catch (const std::exception &e) {
        ApplicationShowException(e);
    }
    // A failed post leaves the dataset where it was; so does the view.
    QMetaObject::invokeMethod(this, &TCardView::SyncCurrentFromDataSet, Qt::QueuedConnection);
}

bool TCardView::MoveFocusedCell(int ADelta)
{
    const int target = FFocusedRow + ADelta;
    if (target >= 0 && target < FRows.size()) {
        SetFocusedRow(target);
        return true;
    }
    const int card = currentIndex().row() + (ADelta > 0 ? 1 : -1);
    if (!model() || card < 0 || card >= model()->rowCount())
        return false;
    setCurrentIndex(model()->index(card, modelColumn()));
    if (currentIndex().row() != card)
        return true; // the move was refused (the record could not be posted)
    SetFocusedRow(ADelta > 0 ? 0 : int(FRows.size()) - 1);
    return true;
}

bool TCardView::focusNextPrevChild(bool ANext)
{
    if ((hasFocus() || FEditor->hasFocus()) && MoveFocusedCell(ANext ? 1 : -1))
        return true;
    HideEditor();
    return QWidget::focusNextPrevChild(ANext);
}

bool TCardView::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == FEditor && AEvent->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(AEvent);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            MoveFocusedCell(1);
            return true;
        case Qt::Key_Escape:
            if (TDataSet *ds = DataSet(); IsEditing(ds))
                ds->Cancel();
            HideEditor();
            return true;
        case Qt::Key_Up:
            MoveFocusedCell(-1);
            return true;
        case Qt::Key_Down:
            MoveFocusedCell(1);
            return true;
        default:
            break;
        }
    }
    return QListView::eventFilter(AWatched, AEvent);
}

void TCardView::keyPressEvent(QKeyEvent *AEvent)
{
    switch (AEvent->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        MoveFocusedCell(1);
        return;
    case Qt::Key_Up:
        MoveFocusedCell(-1);
        return;
    case Qt::Key_Down:
        MoveFocusedCell(1);
        return;
    case Qt::Key_F2:
        ShowEditor();
        return;
    case Qt::Key_Escape:
        if (TDataSet *ds = DataSet(); IsEditing(ds))
            ds->Cancel();
        return;
    default:
        break;
    }
    const QString text = AEvent->text();
    if (!text.isEmpty() && text.at(0).isPrint()
        && !(AEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        if (!FEditor->isHidden()) {
            QApplication::sendEvent(FEditor, AEvent);
        } else if (ShowEditor()) {
            FEditor->clear();
            FEditor->insert(text);
            EditorTextEdited(FEditor->text());
        }
        return;
    }
    QListView::keyPressEvent(AEvent);
}

void TCardView::mousePressEvent(QMouseEvent *AEvent)
{
    const QModelIndex index = indexAt(AEvent->position().toPoint());
    QListView::mousePressEvent(AEvent);
    if (!index.isValid() || currentIndex() != index)
        return;
    const int row = RowAt(visualRect(index), AEvent->position().toPoint());
    if (row >= 0)
        SetFocusedRow(row);
}

void TCardView::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    QListView::mouseDoubleClickEvent(AEvent);
    if (indexAt(AEvent->position().toPoint()).isValid())
        ShowEditor();
}

void TCardView::paintEvent(QPaintEvent *AEvent)
{
    QListView::paintEvent(AEvent);
    if (model() && model()->rowCount() > 0)
        return;
    QPainter p(viewport());
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawText(viewport()->rect().adjusted(0, 12, 0, 0), Qt::AlignHCenter | Qt::AlignTop, tr("<No data to display>"));
}

void TCardView::changeEvent(QEvent *AEvent)
{
    if (AEvent->type() == QEvent::LanguageChange || AEvent->type() == QEvent::FontChange)
        doItemsLayout();
    QListView::changeEvent(AEvent);
}

bool TCardView::NavigatorButton(int ABtn)
{
    TDataSet *ds = DataSet();
    if (!ds)
        return false;
    switch (TNavigateBtn(ABtn)) {
    case TNavigateBtn::nbAppend:
        ds->Append();
        FFocusedRow = 0;
        SyncCurrentFromDataSet();
        ShowEditor();
        return true;
    case TNavigateBtn::nbEdit:
        ds->Edit();
        ShowEditor();
        return true;
    default:
        return false;
    }
}
