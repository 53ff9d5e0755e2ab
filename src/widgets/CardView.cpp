/*
 * Shows the rows of a dataset as cards in a list view. TCardDelegate paints each card from the
 * view's row definitions; TCardView holds those definitions, the card geometry, one floating line
 * editor and a navigator placed under its frame. The view's model is the dataset itself, bound
 * through a TDataLink whose signals swap the model, keep the current card on the dataset's current
 * record and hide the editor when editing ends. Moves made by the user (keys, mouse, accessibility
 * actions) set FInput, so currentChanged moves the dataset. Moves that come from the dataset set
 * FSyncing, so they are not sent back. An accessibility factory shows each card as a list item
 * named from its values.
 */
#include "CardView.h"

#include "messages/Xelta.Mensajes.h"
#include "platform/data/DataSet.h"
#include "platform/text/Windows1252.h"
#include "widgets/DBNavigator.h"
#include "widgets/DataLink.h"
#include "widgets/DialogSupport.h"
#include "widgets/Styles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QValidator>

namespace {

// Declared ahead because the view's constructor installs it before the accessible classes are
// defined.
QAccessibleInterface *CardViewAccessibleFactory(const QString &AClassName, QObject *AObject);

const QColor CardBorderColor(0xD0, 0xD0, 0xD0);
const QColor CurrentBorder(StyleColors::FondoAzulHeaders);

// 8-bit text fields hold Windows-1252 characters only: anything else is
// refused while typing instead of failing when the value is written.
class TWindows1252Validator : public QValidator
{
public:
    using QValidator::QValidator;
    // Invalid makes QLineEdit drop the keystroke or paste instead of accepting it.
    State validate(QString &AInput, int &) const override
    {
        return Windows1252::Fits(AInput) ? Acceptable : Invalid;
    }
};

// True only for an open dataset in edit or insert state; a null dataset counts as not editing.
bool IsEditing(const TDataSet *ADataSet)
{
    return ADataSet && ADataSet->Active()
        && (ADataSet->State() == TDataSetState::dsEdit || ADataSet->State() == TDataSetState::dsInsert);
}

// One masking character per character, so a masked value keeps its length but not its content.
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

// Every card gets the same size from the view, so only the row definitions, the note and the
// layout mode decide it.
QSize TCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return FView->CardSize();
}

void TCardDelegate::paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const
{
    // Without a dataset nothing is drawn; the view paints its own empty-list text.
    if (!FView->DataSet())
        return;
    // Shrunk by one pixel so the right and bottom border lines fall inside the item rect; the
    // current card's 2-pixel border is moved in one pixel more.
    const QRect card = AOption.rect.adjusted(0, 0, -1, -1);
    const bool current = AIndex.row() == FView->currentIndex().row();
    APainter->save();
    APainter->setPen(QPen(current ? CurrentBorder : CardBorderColor, current ? 2 : 1));
    const QColor fondoTarjeta = AOption.palette.color(QPalette::Base);
    APainter->setBrush(fondoTarjeta);
    APainter->drawRect(current ? card.adjusted(1, 1, 0, 0) : card);

    const QList<TCardRow> &rows = FView->Rows();
    for (int r = 0; r < rows.size(); ++r) {
        const TCardRow &row = rows.at(r);
        const QFont font = FView->RowFont(r);
        const QFontMetrics fm(font);
        APainter->setFont(font);
        const QRect cell = FView->CellRect(AOption.rect, r);
        APainter->setPen(Qt::NoPen);
        // Each text goes with the background it is drawn on.
        QColor fondo = fondoTarjeta;
        if (row.Color.isValid()) {
            fondo = row.Color;
            APainter->setBrush(row.Color);
            APainter->drawRect(cell);
        }
        // The focus colour marks the focused row only on the current card and only while the view
        // itself has focus.
        if (current && r == FView->FocusedRow() && FView->hasFocus()) {
            fondo = FView->FocusedCellColor();
            APainter->setBrush(fondo);
            APainter->drawRect(cell);
        }
        const QColor texto = TextoSobre(fondo, AOption.palette);
        if (row.ShowCaption()) {
            // Captions on the plain card background use the secondary text colour; on a coloured
            // band they use the colour chosen for that band.
            APainter->setPen(fondo == fondoTarjeta ? TextoSecundario(AOption.palette) : texto);
            const QRect caption(cell.left() + 2, cell.top(), FView->CaptionWidth() - 4, cell.height());
            APainter->drawText(caption, Qt::AlignLeft | Qt::AlignVCenter,
                               fm.elidedText(row.Caption, Qt::ElideRight, caption.width()));
        }
        // A row whose field is not in the model keeps its caption but shows no value.
        const int column = FView->Columna(row.FieldName);
        if (column < 0)
            continue;
        const QModelIndex value = AIndex.model()->index(AIndex.row(), column);
        if (row.Kind == TCardRowKind::Check) {
            // Check rows draw a box instead of text, from the model's check state, greyed when the
            // view is disabled.
            DrawCheckBox(APainter, FView, FView->CheckRect(AOption.rect, r),
                         value.data(Qt::CheckStateRole).toInt() == Qt::Checked, FView->isEnabled());
            continue;
        }
        QString text = value.data(Qt::DisplayRole).toString();
        if (row.Kind == TCardRowKind::Masked)
            text = Masked(text);
        const int indent = FView->CellIndent();
        const QRect area = FView->ValueRect(AOption.rect, r).adjusted(indent, 0, -indent, 0);
        APainter->setPen(texto);
        APainter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(text, Qt::ElideRight, area.width()));
    }
    // The note sits below all the rows, in the view's own font, using the same caption column as
    // the rows.
    if (FView->HasCardNote()) {
        const QFont font = FView->font();
        const QFontMetrics fm(font);
        APainter->setFont(font);
        const QRect cell = FView->NoteRect(AOption.rect);
        APainter->setPen(TextoSecundario(AOption.palette));
        const QRect caption(cell.left() + 2, cell.top(), FView->CaptionWidth() - 4, cell.height());
        APainter->drawText(caption, Qt::AlignLeft | Qt::AlignVCenter,
                           fm.elidedText(FView->CardNoteCaption(), Qt::ElideRight, caption.width()));
        const int indent = FView->CellIndent();
        const QRect area = cell.adjusted(FView->CaptionWidth() + indent, 0, -indent, 0);
        APainter->setPen(TextoSobre(fondoTarjeta, AOption.palette));
        APainter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                           fm.elidedText(FView->CardNote(AIndex.row()), Qt::ElideRight, area.width()));
    }
    APainter->restore();
}

// ----------------------------------------------------------------- TCardView

TCardView::TCardView(QWidget *AParent)
    : QListView(AParent)
    , FLink(new TDataLink(this))
    , FFocusedCellColor(StyleColors::FondoAzulContenido)
    , FNoDataColor(0x80, 0x80, 0x80)
{
    // The accessibility factory is installed once per process, when the first view is built.
    [[maybe_unused]] static const bool factory = [] {
        QAccessible::installFactory(&CardViewAccessibleFactory);
        return true;
    }();
    setViewMode(QListView::ListMode);
    setResizeMode(QListView::Adjust);
    // With uniform sizes the list measures one item for all of them, which works because CardSize
    // does not depend on the card.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt's own item editors are off; cell editing uses the single FEditor line edit instead.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetLayout(TLayout::Fixed);

    FDelegate = new TCardDelegate(this);
    setItemDelegate(FDelegate);

    // One editor, a child of the viewport, is moved over whichever cell is being edited; the event
    // filter gives it the card's movement keys.
    FEditor = new QLineEdit(viewport());
    FEditor->setObjectName(QStringLiteral("CardEditor"));
    FEditor->setFrame(false);
    FEditor->hide();
    FEditor->installEventFilter(this);
    connect(FEditor, &QLineEdit::textEdited, this, &TCardView::EditorTextEdited);

    FNavigator = new TDBNavigator(this);
    connect(FNavigator, &TDBNavigator::ButtonDone, this, &TCardView::NavigatorDone);
    LayoutNavigator();

    // DataSetChanged swaps the model, ModelReset relinks the column and the current card, Scrolled
    // follows the dataset's record and StateChanged hides the editor when editing ends.
    connect(FLink, &TDataLink::DataSetChanged, this, &TCardView::DataSetChanged);
    connect(FLink, &TDataLink::ModelReset, this, &TCardView::Relink);
    connect(FLink, &TDataLink::Scrolled, this, &TCardView::SyncCurrentFromDataSet);
    connect(FLink, &TDataLink::StateChanged, this, &TCardView::DataSetStateChanged);
    connect(FLink, &TDataLink::EditFailed, this, [](const QString &AMessage) { XeltaMsg->ShowMsgError(AMessage); });
}

TCardView::~TCardView() = default;

namespace {

// One card in the accessibility tree: no object of its own, read live from
// the view by its model row.
class TCardAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    TCardAccessible(TCardView *AView, int ACard)
        : FView(AView)
        , FCard(ACard)
    {
    }
    int Card() const { return FCard; }

    // Validity is checked against the live row count, so a kept interface for a row that no longer
    // exists reports invalid and returns empty text and rects.
    bool isValid() const override { return FView && FView->model() && FCard < FView->model()->rowCount(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return FView ? FView->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(FView.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text AText) const override
    {
        if (!isValid())
            return QString();
        if (AText == QAccessible::Name)
            return FView->CardName(FCard);
        if (AText == QAccessible::Description)
            return FView->CardDescription(FCard);
        return QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        const QRect card = FView->visualRect(FView->model()->index(FCard, FView->modelColumn()));
        // The card's rect is mapped from viewport to screen coordinates.
        return QRect(FView->viewport()->mapToGlobal(card.topLeft()), card.size());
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
        // Selected and focused follow the current card; invisible and offscreen are set when the
        // view is hidden or the card is scrolled out of the viewport.
        const bool current = FView->currentIndex().isValid() && FView->currentIndex().row() == FCard;
        state.selected = current;
        state.focused = current && FView->hasFocus();
        const QRect card = FView->visualRect(FView->model()->index(FCard, FView->modelColumn()));
        state.invisible = !FView->isVisible() || !FView->viewport()->rect().intersects(card);
        state.offscreen = state.invisible;
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType AType) override
    {
        return AType == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString &AAction) override
    {
        // Both actions focus the view and make this card current, which moves the dataset because
        // SetCurrentCard marks the change as the user's.
        if (isValid() && (AAction == pressAction() || AAction == setFocusAction())) {
            FView->setFocus();
            FView->SetCurrentCard(FCard);
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<TCardView> FView;
    int FCard;
};

// The view as a list of its cards, then its own child widgets (the
// viewport with the cell editor, the navigator). The model's cells are not
// listed: they would show every field, masked ones included.
class TCardViewAccessible : public QAccessibleWidget
{
public:
    explicit TCardViewAccessible(TCardView *AView)
        : QAccessibleWidget(AView, QAccessible::List)
    {
    }
    ~TCardViewAccessible() override
    {
        // The card interfaces registered with QAccessible are deleted together with the view's
        // interface.
        for (QAccessible::Id id : std::as_const(FCards))
            QAccessible::deleteAccessibleInterface(id);
    }

    // Cards come first as children 0 to rows-1, then the widget's own children shifted by the card
    // count; with 3 cards, for example, child 3 is the widget's first child.
    int childCount() const override { return Cards() + QAccessibleWidget::childCount(); }
    QAccessibleInterface *child(int AIndex) const override
    {
        if (AIndex < 0)
            return nullptr;
        return AIndex < Cards() ? Card(AIndex) : QAccessibleWidget::child(AIndex - Cards());
    }
    int indexOfChild(const QAccessibleInterface *AChild) const override
    {
        // A card interface answers with its own row, or -1 once that row is gone.
        if (const auto *card = dynamic_cast<const TCardAccessible *>(AChild))
            return card->Card() < Cards() ? card->Card() : -1;
        const int index = QAccessibleWidget::indexOfChild(AChild);
        return index < 0 ? -1 : index + Cards();
    }
    QAccessibleInterface *childAt(int AX, int AY) const override
    {
        for (int i = 0; i < Cards(); ++i)
            if (Card(i)->rect().contains(AX, AY))
                return Card(i);
        return QAccessibleWidget::childAt(AX, AY);
    }

private:
    TCardView *View() const { return static_cast<TCardView *>(widget()); }
    int Cards() const { return View()->model() ? View()->model()->rowCount() : 0; }
    // Interfaces are cached by row number and reused while QAccessible still knows their id; a row
    // number keeps its interface when the record behind it changes, because the text is read live.
    QAccessibleInterface *Card(int ACard) const
    {
        if (const QAccessible::Id id = FCards.value(ACard))
            if (QAccessibleInterface *known = QAccessible::accessibleInterface(id))
                return known;
        auto *card = new TCardAccessible(View(), ACard);
        FCards.insert(ACard, QAccessible::registerAccessibleInterface(card));
        return card;
    }

    mutable QHash<int, QAccessible::Id> FCards;
};

QAccessibleInterface *CardViewAccessibleFactory(const QString &AClassName, QObject *AObject)
{
    if (AClassName == QLatin1String("TCardView") && AObject && AObject->isWidgetType())
        return new TCardViewAccessible(static_cast<TCardView *>(AObject));
    return nullptr;
}

} // namespace

void TCardView::SetCurrentCard(int ACard)
{
    // FInput is set for the call so currentChanged treats the change as a user move; card numbers
    // outside the model are ignored.
    const QScopedValueRollback<bool> input(FInput, true);
    if (model() && ACard >= 0 && ACard < model()->rowCount())
        setCurrentIndex(model()->index(ACard, modelColumn()));
}

// The first row's value, then ": " and the text of each later row shown without a caption and not
// masked; for example, an option "Consultar" followed by an uncaptioned check row that reads "sí"
// gives "Consultar: sí".
QString TCardView::CardName(int ACard) const
{
    if (!model() || FRows.isEmpty())
        return QString();
    const int column = Columna(FRows.first().FieldName);
    QString name = column < 0 ? QString() : model()->index(ACard, column).data().toString();
    for (int r = 1; r < FRows.size(); ++r)
        if (!FRows.at(r).ShowCaption() && FRows.at(r).Kind != TCardRowKind::Masked && Columna(FRows.at(r).FieldName) >= 0)
            name += QStringLiteral(": ") + RowText(ACard, r);
    return name;
}

// Only the captioned, unmasked rows after the first, as "caption: text", plus the note when it is
// not empty, all joined by commas.
QString TCardView::CardDescription(int ACard) const
{
    QStringList parts;
    for (int r = 1; model() && r < FRows.size(); ++r) {
        const TCardRow &row = FRows.at(r);
        if (row.Kind == TCardRowKind::Masked || !row.ShowCaption() || Columna(row.FieldName) < 0)
            continue;
        parts << row.Caption + QStringLiteral(": ") + RowText(ACard, r);
    }
    if (const QString note = CardNote(ACard); !note.isEmpty())
        parts << FNoteCaption + QStringLiteral(": ") + note;
    return parts.join(QStringLiteral(", "));
}

void TCardView::SetCardNote(const QString &ACaption, TCardNote ANote)
{
    FNoteCaption = ACaption;
    FNote = std::move(ANote);
    // The cards change height.
    scheduleDelayedItemsLayout();
    viewport()->update();
}

QString TCardView::CardNote(int ACard) const
{
    // The note function is called only for rows that exist; otherwise, or when there is no
    // function, the note is empty.
    return FNote && model() && ACard >= 0 && ACard < model()->rowCount() ? FNote(ACard) : QString();
}

// Only repaints: the note text may change, but its height of one text line does not.
void TCardView::NotesChanged()
{
    viewport()->update();
}

QRect TCardView::NoteRect(const QRect &ACard) const
{
    // The note starts under the last row, inside the card border.
    int top = ACard.top() + FCardBorder;
    for (int r = 0; r < FRows.size(); ++r)
        top += RowHeight(r);
    return QRect(ACard.left() + FCardBorder, top, ACard.width() - 2 * FCardBorder, NoteHeight());
}

int TCardView::NoteHeight() const
{
    // Without a note function there is no note line; with one, every card gets the line even when
    // its note is empty.
    return FNote ? QFontMetrics(font()).height() + 8 : 0;
}

QString TCardView::RowText(int ACard, int ARow) const
{
    const TCardRow &row = FRows.at(ARow);
    const QModelIndex index = model()->index(ACard, Columna(row.FieldName));
    // Check rows read as their on or off text, falling back to the translated Yes and No when
    // those are empty.
    if (row.Kind != TCardRowKind::Check)
        return index.data().toString();
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    if (checked)
        return row.OnText.isEmpty() ? tr("Yes") : row.OnText;
    return row.OffText.isEmpty() ? tr("No") : row.OffText;
}

TDataSource *TCardView::DataSource() const
{
    return FLink->DataSource();
}

TDataSet *TCardView::DataSet() const
{
    return FLink->DataSet();
}

int TCardView::Columna(const QString &AFieldName) const
{
    return FLink->Column(AFieldName);
}

void TCardView::SetDataSource(TDataSource *AValue)
{
    // The navigator and the link share the source, so the buttons and the cards act on the same
    // dataset.
    FNavigator->SetDataSource(AValue);
    FLink->SetDataSource(AValue);
}

void TCardView::DataSetChanged()
{
    // The editor is hidden first because the field it edits belongs to the old dataset.
    HideEditor();
    setModel(DataSet());
    Relink();
}

void TCardView::Relink()
{
    // The model column is the first row's field, which card indexes and visualRect use; it is 0
    // when there are no rows or the field is missing.
    setModelColumn(std::max(0, FRows.isEmpty() ? 0 : Columna(FRows.first().FieldName)));
    SyncCurrentFromDataSet();
}

void TCardView::AddRow(const TCardRow &ARow)
{
    FRows.append(ARow);
    // Relinked because the first row added sets the model column; laid out again because each row
    // makes the cards taller.
    Relink();
    doItemsLayout();
}

void TCardView::SetLayout(TLayout AValue)
{
    FLayout = AValue;
    const bool fixed = AValue == TLayout::Fixed;
    // Fixed gives fixed-width cards flowing left to right and wrapping into lines; FullWidth gives
    // one card per line, top to bottom, as wide as the viewport (see CardSize).
    setFlow(fixed ? QListView::LeftToRight : QListView::TopToBottom);
    setWrapping(fixed);
    setSpacing(FCardIndent);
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

void TCardView::SetCardBorder(int AValue)
{
    FCardBorder = AValue;
    doItemsLayout();
}

void TCardView::SetCellIndent(int AValue)
{
    FCellIndent = AValue;
    viewport()->update();
}

void TCardView::SetFocusedCellColor(const QColor &AValue)
{
    FFocusedCellColor = AValue;
    viewport()->update();
}

void TCardView::SetNoDataColor(const QColor &AValue)
{
    FNoDataColor = AValue;
    viewport()->update();
}

void TCardView::SetInlineEditing(bool AValue)
{
    FInlineEditing = AValue;
    // Turning editing off closes an open editor without cancelling the record.
    if (!AValue)
        HideEditor();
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
    // Below the frame, which holds the cards only (see event).
    const int height = NavigatorVisible() ? FNavigator->sizeHint().height() : 0;
    // The bottom viewport margin keeps the cards above the navigator, which fills that margin
    // across the view's full width.
    setViewportMargins(0, 0, 0, height);
    FNavigator->setGeometry(0, this->height() - height, width(), height);
}

bool TCardView::event(QEvent *AEvent)
{
    // Only frame painting is replaced; other events, and views without a frame, go to QListView.
    if (AEvent->type() != QEvent::Paint || frameShape() == QFrame::NoFrame)
        return QListView::event(AEvent);
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    // The frame stops where the navigator begins, so the navigator lies outside it.
    option.rect.setBottom(option.rect.bottom() - (NavigatorVisible() ? FNavigator->height() : 0));
    style()->drawControl(QStyle::CE_ShapedFrame, &option, &painter, this);
    return true;
}

void TCardView::resizeEvent(QResizeEvent *AEvent)
{
    QListView::resizeEvent(AEvent);
    // In FullWidth the card width follows the viewport, so a resize needs a new layout.
    if (FLayout == TLayout::FullWidth)
        doItemsLayout();
    LayoutNavigator();
    // The editor is in viewport coordinates and has to follow its cell on resize and on scroll.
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
    // A row font replaces the view font; bold is applied on top of either one.
    QFont result = row.HasFont ? row.Font : font();
    if (row.IsBold)
        result.setBold(true);
    return result;
}

int TCardView::RowHeight(int ARow) const
{
    // Each row is its font's line height plus 8 pixels; a 16-pixel line, for example, makes a
    // 24-pixel row.
    return QFontMetrics(RowFont(ARow)).height() + 8;
}

int TCardView::CaptionWidth() const
{
    // The caption column is as wide as the longest caption, the note caption included, plus 12
    // pixels, and every row shares it so the values line up.
    int width = 0;
    for (int r = 0; r < FRows.size(); ++r)
        if (FRows.at(r).ShowCaption())
            width = std::max(width, QFontMetrics(RowFont(r)).horizontalAdvance(FRows.at(r).Caption));
    if (FNote)
        width = std::max(width, QFontMetrics(font()).horizontalAdvance(FNoteCaption));
    return width + 12;
}

QSize TCardView::CardSize() const
{
    // The border above and below, every row, then the note line; for example, border 9 with two
    // 24-pixel rows and no note gives 66.
    int height = 2 * FCardBorder;
    for (int r = 0; r < FRows.size(); ++r)
        height += RowHeight(r);
    height += NoteHeight();
    // In FullWidth the width is the viewport less the spacing on both sides, never below 60; a
    // 500-pixel viewport with spacing 4, for example, gives 492.
    const int width = FLayout == TLayout::Fixed ? FCardWidth : std::max(60, viewport()->width() - 2 * spacing());
    return QSize(width, height);
}

QRect TCardView::CellRect(const QRect &ACard, int ARow) const
{
    int top = ACard.top() + FCardBorder;
    for (int r = 0; r < ARow; ++r)
        top += RowHeight(r);
    return QRect(ACard.left() + FCardBorder, top, ACard.width() - 2 * FCardBorder, RowHeight(ARow));
}

QRect TCardView::ValueRect(const QRect &ACard, int ARow) const
{
    QRect cell = CellRect(ACard, ARow);
    if (FRows.at(ARow).ShowCaption())
        cell.setLeft(cell.left() + CaptionWidth());
    return cell;
}

QRect TCardView::CheckRect(const QRect &ACard, int ARow) const
{
    const QRect value = ValueRect(ACard, ARow);
    // A 15-pixel square, indented like the text and centred on the row.
    return QRect(value.left() + FCellIndent, value.center().y() - 7, 15, 15);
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
    // Null when the dataset is missing or closed, the row is out of range, or the field is not
    // found.
    if (!ds || !ds->Active() || ARow < 0 || ARow >= FRows.size())
        return nullptr;
    return ds->FindField(FRows.at(ARow).FieldName);
}

QLineEdit *TCardView::Editor() const
{
    // Null while the editor is hidden, so callers can tell whether a cell is being edited.
    return FEditor->isVisible() ? FEditor : nullptr;
}

void TCardView::SetFocusedRow(int AValue)
{
    if (FRows.isEmpty())
        return;
    // Clamped to the existing rows, so 5 with two rows becomes 1; an open editor moves to the new
    // row.
    FFocusedRow = std::clamp(AValue, 0, int(FRows.size()) - 1);
    if (!FEditor->isHidden())
        ShowEditor();
    viewport()->update();
}

bool TCardView::ShowEditor()
{
    TDataSet *ds = DataSet();
    // Refused when inline editing is off, the dataset cannot be modified, or there is no model or
    // row. Check rows are toggled, never edited, so they close an open editor.
    if (!FInlineEditing || !ds || !ds->CanModify() || !model() || FRows.isEmpty())
        return false;
    const TCardRow &row = FRows.at(FFocusedRow);
    if (row.Kind == TCardRowKind::Check) {
        HideEditor();
        return false;
    }
    try {
        // A record not yet editing is put into edit, and the sync afterwards keeps the current
        // card on that record.
        if (!IsEditing(ds)) {
            ds->Edit();
            SyncCurrentFromDataSet();
        }
        TField *field = RowField(FFocusedRow);
        // A missing or read-only field shows no editor.
        if (!field || field->ReadOnly())
            return false;
        FEditor->setValidator(nullptr);
        // String fields limit typing to their declared size; any other field gets QLineEdit's
        // default limit of 32767.
        FEditor->setMaxLength(field->DataType() == TFieldType::ftString && field->Size() > 0 ? field->Size() : 32767);
        if (field->DataType() == TFieldType::ftString)
            FEditor->setValidator(new TWindows1252Validator(FEditor));
        FEditor->setEchoMode(row.Kind == TCardRowKind::Masked ? QLineEdit::Password : QLineEdit::Normal);
        FEditor->setFont(RowFont(FFocusedRow));
        // One box serves every cell: a screen reader names it by the cell.
        FEditor->setAccessibleName(row.ShowCaption() ? row.Caption : row.FieldName);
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
    // Focus returns to the view only when the editor had it, so hiding never takes focus from
    // another control.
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
    // The current card is scrolled into view, then the editor is placed over its value area, inset
    // 1 pixel left and right and 2 top and bottom.
    scrollTo(currentIndex());
    FEditor->setGeometry(ValueRect(visualRect(currentIndex()), FFocusedRow).adjusted(1, 2, -1, -2));
}

void TCardView::EditorTextEdited(const QString &AText)
{
    TDataSet *ds = DataSet();
    TField *field = RowField(FFocusedRow);
    // Every keystroke writes the field at once, but only while the record is editing; a value the
    // field rejects puts the field's text back in the editor and shows the error.
    if (!field || !IsEditing(ds))
        return;
    try {
        field->SetAsString(AText);
    } catch (const std::exception &e) {
        FEditor->setText(field->AsString());
        ApplicationShowException(e);
    }
}

void TCardView::Toggle(int ACard, int ARow)
{
    // Ignored for rows that are not check rows, for missing fields and for card numbers outside
    // the model; otherwise the model's check state is inverted through setData.
    if (ARow < 0 || ARow >= FRows.size() || FRows.at(ARow).Kind != TCardRowKind::Check)
        return;
    const int column = Columna(FRows.at(ARow).FieldName);
    if (!model() || column < 0 || ACard < 0 || ACard >= model()->rowCount())
        return;
    const QModelIndex index = model()->index(ACard, column);
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    model()->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

void TCardView::SyncCurrentFromDataSet()
{
    // FSyncing blocks re-entry: setCurrentIndex below calls currentChanged, which must not move
    // the dataset back.
    if (FSyncing || !model())
        return;
    {
        const QScopedValueRollback<bool> guard(FSyncing, true);
        const TDataSet *ds = DataSet();
        // RecNo counts from 1 and 0 means no current record; record 3, for example, is card row 2.
        if (!ds || !ds->Active() || ds->RecNo() == 0) {
            setCurrentIndex(QModelIndex());
        } else {
            const QModelIndex index = model()->index(ds->RecNo() - 1, modelColumn());
            setCurrentIndex(index);
            scrollTo(index);
        }
    }
    viewport()->update();
    PlaceEditor();
}

void TCardView::DataSetStateChanged()
{
    const TDataSet *ds = DataSet();
    // A new record starts editing at its first row.
    if (ds && ds->State() == TDataSetState::dsInsert)
        FFocusedRow = 0;
    if (!IsEditing(ds))
        HideEditor();
    SyncCurrentFromDataSet();
}

void TCardView::currentChanged(const QModelIndex &ACurrent, const QModelIndex &APrevious)
{
    QListView::currentChanged(ACurrent, APrevious);
    viewport()->update();
    // Only the user's moves move the dataset: the view also changes its
    // current card when rows come and go (a cancelled insert), and moving
    // the dataset then would post the row being cancelled.
    TDataSet *ds = DataSet();
    // Card row r is record r+1; nothing moves when the card already matches the record.
    if (!FInput || FSyncing || !ACurrent.isValid() || !ds || !ds->Active() || ACurrent.row() + 1 == ds->RecNo())
        return;
    EventoSeguro([&] { ds->SetRecNo(ACurrent.row() + 1); });
    // A move the dataset refused (a post that failed) leaves it where it was;
    // so does the view.
    SyncCurrentFromDataSet();
}

// Moves within the card first; past its first or last row it moves to the previous or next card
// and lands on that card's last or first row. From the last row of card 2, for example, +1 goes to
// row 0 of card 3. Returns false only at the ends of the list.
bool TCardView::MoveFocusedCell(int ADelta)
{
    const QScopedValueRollback<bool> input(FInput, true);
    const int target = FFocusedRow + ADelta;
    if (target >= 0 && target < FRows.size()) {
        SetFocusedRow(target);
        return true;
    }
    // Without a current card the move starts as if from card 0.
    const int card = (currentIndex().isValid() ? currentIndex().row() : 0) + (ADelta > 0 ? 1 : -1);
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
    // Tab and Shift+Tab walk cells and cards while the view or its editor has focus; only past the
    // ends of the list do they leave the view, closing the editor.
    if ((hasFocus() || FEditor->hasFocus()) && MoveFocusedCell(ANext ? 1 : -1))
        return true;
    HideEditor();
    return QWidget::focusNextPrevChild(ANext);
}

bool TCardView::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // In the editor, Return, Enter and the arrows move between cells with the typed value left in
    // the field, and Escape cancels the whole record, not just the cell.
    if (AWatched == FEditor && AEvent->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(AEvent);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
            MoveFocusedCell(1);
            return true;
        case Qt::Key_Up:
            MoveFocusedCell(-1);
            return true;
        case Qt::Key_Escape:
            if (TDataSet *ds = DataSet(); IsEditing(ds))
                ds->Cancel();
            HideEditor();
            return true;
        default:
            break;
        }
    }
    return QListView::eventFilter(AWatched, AEvent);
}

void TCardView::keyPressEvent(QKeyEvent *AEvent)
{
    const QScopedValueRollback<bool> input(FInput, true);
    // Adding and removing cards without the mouse, as the navigator's
    // buttons do (and only when they are offered).
    if (AEvent->key() == Qt::Key_Insert || AEvent->key() == Qt::Key_Delete) {
        // Insert clicks the append button and Delete the delete button.
        const TNavigateBtn boton = AEvent->key() == Qt::Key_Insert ? TNavigateBtn::nbAppend : TNavigateBtn::nbDelete;
        if (QToolButton *accion = FNavigator->Button(boton);
            accion && FNavigator->ButtonVisible(boton) && accion->isEnabled()) {
            accion->click();
            return;
        }
    }
    switch (AEvent->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        MoveFocusedCell(1);
        return;
    case Qt::Key_Space:
        // Space toggles a focused check row even with inline editing off; otherwise, with editing
        // off, Space is swallowed.
        if (currentIndex().isValid() && FFocusedRow < FRows.size()
            && FRows.at(FFocusedRow).Kind == TCardRowKind::Check) {
            Toggle(currentIndex().row(), FFocusedRow);
            return;
        }
        if (!FInlineEditing)
            return;
        break;
    default:
        break;
    }
    if (FInlineEditing) {
        switch (AEvent->key()) {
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
        // A printable key without Ctrl, Alt or Meta goes to an open editor, or opens one with that
        // character replacing the cell's value.
        const QString text = AEvent->text();
        if (!text.isEmpty() && text.at(0).isPrint()
            && !(AEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            if (!FEditor->isHidden()) {
                QApplication::sendEvent(FEditor, AEvent);
            } else if (ShowEditor()) {
                FEditor->clear();
                FEditor->insert(text);
                // The field is written at once, as if the character had been typed into the
                // editor.
                EditorTextEdited(FEditor->text());
            }
            return;
        }
    }
    QListView::keyPressEvent(AEvent);
}

void TCardView::mousePressEvent(QMouseEvent *AEvent)
{
    const QScopedValueRollback<bool> input(FInput, true);
    const QPoint pos = AEvent->position().toPoint();
    const QModelIndex index = indexAt(pos);
    QListView::mousePressEvent(AEvent);
    // A row is picked only when the press made or kept this card current; a move the dataset
    // refused leaves the focused row alone.
    if (!index.isValid() || currentIndex() != index)
        return;
    const QRect card = visualRect(index);
    const int row = RowAt(card, pos);
    if (row < 0)
        return;
    SetFocusedRow(row);
    // A left click toggles only inside the box; anywhere else on the row it just focuses the row.
    if (AEvent->button() == Qt::LeftButton && FRows.at(row).Kind == TCardRowKind::Check
        && CheckRect(card, row).contains(pos))
        Toggle(index.row(), row);
}

void TCardView::mouseMoveEvent(QMouseEvent *AEvent)
{
    // Dragging across cards changes the current card, and FInput makes that a user move.
    const QScopedValueRollback<bool> input(FInput, true);
    QListView::mouseMoveEvent(AEvent);
}

void TCardView::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    AEvent->accept();
    if (!indexAt(AEvent->position().toPoint()).isValid())
        return;
    // DblClick is emitted before the editor is tried, so with inline editing off only the signal
    // acts.
    emit DblClick();
    ShowEditor();
}

void TCardView::paintEvent(QPaintEvent *AEvent)
{
    QListView::paintEvent(AEvent);
    // The empty-list text is drawn only when there is no model or it has no rows.
    if (model() && model()->rowCount() > 0)
        return;
    QPainter p(viewport());
    // The set colour where it reads on this theme's background.
    const QColor fondo = viewport()->palette().color(viewport()->backgroundRole());
    // The configured colour is used when Contraste rates it at least 4.5 against the background;
    // otherwise the theme's secondary text colour is used.
    p.setPen(Contraste(FNoDataColor, fondo) >= 4.5 ? FNoDataColor : TextoSecundario(palette()));
    p.drawText(viewport()->rect().adjusted(0, 12, 0, 0), Qt::AlignHCenter | Qt::AlignTop, tr("<No data to display>"));
}

void TCardView::changeEvent(QEvent *AEvent)
{
    // Language and font changes alter the text and row heights, so the cards are laid out again.
    if (AEvent->type() == QEvent::LanguageChange || AEvent->type() == QEvent::FontChange)
        doItemsLayout();
    QListView::changeEvent(AEvent);
}

void TCardView::NavigatorDone(TNavigateBtn ABtn)
{
    // Only with inline editing: Insert and Append open the editor on the new record's first row,
    // and Edit opens it on the focused row.
    if (!FInlineEditing)
        return;
    switch (ABtn) {
    case TNavigateBtn::nbInsert:
    case TNavigateBtn::nbAppend:
        FFocusedRow = 0;
        SyncCurrentFromDataSet();
        ShowEditor();
        break;
    case TNavigateBtn::nbEdit:
        ShowEditor();
        break;
    default:
        break;
    }
}
