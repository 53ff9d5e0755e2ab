#pragma once

#include "platform/data/DataSet.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>

class QLineEdit;
class TDBNavigator;
class TDataLink;
class TDataSet;
class TField;
enum class TNavigateBtn;

// What a line of a card shows: a field's text, its text as bullets (edited
// as a password), or a Boolean field as a check box (Null unchecked).
enum class TCardRowKind { Text, Masked, Check };

// One line of every card: a field with its caption (none when empty).
struct TCardRow
{
    TCardRow(const QString &AFieldName, const QString &ACaption = QString(), TCardRowKind AKind = TCardRowKind::Text)
        : FieldName(AFieldName)
        , Caption(ACaption)
        , Kind(AKind)
    {
    }
    TCardRow &WithFont(const QFont &AFont)
    {
        Font = AFont;
        HasFont = true;
        return *this;
    }
    // The view's font, bold (the card's title line).
    TCardRow &Bold()
    {
        IsBold = true;
        return *this;
    }
    // A background for the whole line.
    TCardRow &WithColor(const QColor &AColor)
    {
        Color = AColor;
        return *this;
    }
    // What a screen reader says for a check box's state (the view's
    // "Yes" and "No" when unset).
    TCardRow &WithStateTexts(const QString &AOn, const QString &AOff)
    {
        OnText = AOn;
        OffText = AOff;
        return *this;
    }
    bool ShowCaption() const { return !Caption.isEmpty(); }

    QString FieldName;
    QString Caption;
    TCardRowKind Kind = TCardRowKind::Text;
    QFont Font;                // of caption and content; the view's when unset
    bool HasFont = false;
    bool IsBold = false;
    QColor Color;              // invalid: the card's white
    QString OnText;
    QString OffText;
};

class TCardView;

// Paints one record as a card: each row on its own line, captions in a
// column, texts that do not fit cut with an ellipsis, check boxes drawn by
// the style.
class TCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TCardDelegate(TCardView *AView);

    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
    QSize sizeHint(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;

private:
    TCardView *FView;
};

// The records of a data source shown as cards, one per record, the current
// card following the dataset's current record and the user's moves moving
// the dataset. Cards are either of a fixed width, side by side and wrapped
// (Fixed), or as wide as the view, one under the other (FullWidth). A
// navigator bar below the cards adds, deletes, edits, posts and cancels.
//
// Keys: Tab / Shift+Tab and Enter move between the cells of the cards (Tab
// leaves the view after the last cell of the last card); Space or a click
// on a check box toggles it, which is written and posted at once; a new
// card focuses its first cell. Dragging with the mouse button held moves
// the focus from card to card. A double click on a card reports DblClick.
// With InlineEditing on: F2, a double-click or typing edits the focused
// cell; Up and Down move between cells; Esc cancels the record's changes;
// text typed goes to the field at once, and the record is posted by the
// navigator or when another card becomes current. With it off, typing
// searches incrementally in the first row's field.
// In the accessibility tree the view is a list of one item per card, named
// by its content (CardName, CardDescription; never a masked value), with
// the cell editor and the navigator's named buttons beside them.
class TCardView : public QListView
{
    Q_OBJECT

public:
    enum class TLayout { Fixed, FullWidth };

    explicit TCardView(QWidget *AParent = nullptr);
    ~TCardView() override;

    TDataSource *DataSource() const;
    void SetDataSource(TDataSource *AValue);
    TDataSet *DataSet() const;
    // The model column of a field of the open dataset; -1 when it lacks it.
    int Columna(const QString &AFieldName) const;

    // The first row's field is the model column the view lists (the one
    // incremental search looks in).
    void AddRow(const TCardRow &ARow);
    const QList<TCardRow> &Rows() const { return FRows; }

    TLayout Layout() const { return FLayout; }
    void SetLayout(TLayout AValue);
    // The width of Fixed cards.
    int CardWidth() const { return FCardWidth; }
    void SetCardWidth(int AValue);
    // Space around and between the cards.
    int CardIndent() const { return FCardIndent; }
    void SetCardIndent(int AValue);
    // Space between a card's border and its cells.
    int CardBorder() const { return FCardBorder; }
    void SetCardBorder(int AValue);
    // Space between a cell's edge and its content.
    int CellIndent() const { return FCellIndent; }
    void SetCellIndent(int AValue);
    void SetFocusedCellColor(const QColor &AValue);
    const QColor &FocusedCellColor() const { return FFocusedCellColor; }
    void SetNoDataColor(const QColor &AValue);
    const QColor &NoDataColor() const { return FNoDataColor; }
    bool InlineEditing() const { return FInlineEditing; }
    void SetInlineEditing(bool AValue);

    TDBNavigator *Navigator() const { return FNavigator; }
    bool NavigatorVisible() const;
    void SetNavigatorVisible(bool AValue);

    // The cell of the current card that has the focus (a row of Rows()).
    int FocusedRow() const { return FFocusedRow; }
    void SetFocusedRow(int AValue);
    // Opens the editor on the focused cell (putting the dataset in edit
    // state); false when the cell cannot be edited there.
    bool ShowEditor();
    void HideEditor();
    // The open cell editor, or nullptr.
    QLineEdit *Editor() const;
    // Moves the focus ADelta cells on, across cards; false when it would
    // leave the first or the last card.
    bool MoveFocusedCell(int ADelta);
    // Toggles the check box of a row of the card of model row ACard.
    void Toggle(int ACard, int ARow);
    // Makes the card of model row ACard the current one, as a click on it
    // does (the dataset moves to its record, or refuses).
    void SetCurrentCard(int ACard);
    // What a screen reader announces for the card of model row ACard: the
    // first row's value as its name, followed by ": value" of each later row
    // without a caption ("Consultar: sí"); the rows with a caption as
    // "Caption: value" as its description. Masked rows are left out.
    QString CardName(int ACard) const;
    QString CardDescription(int ACard) const;

    // A last line on every card, below the rows and bound to no field: what
    // ANote answers for the card of model row ACard, after ACaption (a card
    // whose answer is empty shows the caption alone); a screen reader gets
    // "ACaption: text" at the end of the card's description. Read when
    // painted: NotesChanged repaints. An empty function removes the line.
    using TCardNote = std::function<QString(int ACard)>;
    void SetCardNote(const QString &ACaption, TCardNote ANote);
    QString CardNote(int ACard) const;
    const QString &CardNoteCaption() const { return FNoteCaption; }
    void NotesChanged();
    // Where the note line of a card is, in viewport coordinates.
    QRect NoteRect(const QRect &ACard) const;
    bool HasCardNote() const { return bool(FNote); }

    // Geometry of a row of a card, in viewport coordinates.
    QRect CellRect(const QRect &ACard, int ARow) const;
    QRect ValueRect(const QRect &ACard, int ARow) const;
    QRect CheckRect(const QRect &ACard, int ARow) const;
    int CaptionWidth() const;
    int RowHeight(int ARow) const;
    QFont RowFont(int ARow) const;
    QSize CardSize() const;

signals:
    void DblClick();

protected:
    bool event(QEvent *AEvent) override;
    void currentChanged(const QModelIndex &ACurrent, const QModelIndex &APrevious) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
    bool focusNextPrevChild(bool ANext) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void paintEvent(QPaintEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void changeEvent(QEvent *AEvent) override;
    void scrollContentsBy(int ADx, int ADy) override;

private:
    void NavigatorDone(TNavigateBtn ABtn);
    void DataSetChanged();
    void DataSetStateChanged();
    void Relink();
    void SyncCurrentFromDataSet();
    void PlaceEditor();
    void EditorTextEdited(const QString &AText);
    TField *RowField(int ARow) const;
    // The text a screen reader gets for a row of a card (not masked).
    QString RowText(int ACard, int ARow) const;
    int RowAt(const QRect &ACard, const QPoint &APos) const;
    int NoteHeight() const;
    void LayoutNavigator();

    TDataLink *FLink;
    QList<TCardRow> FRows;
    TLayout FLayout = TLayout::Fixed;
    int FCardWidth = 258;
    int FCardIndent = 7;
    int FCardBorder = 6;
    int FCellIndent = 3;
    QColor FFocusedCellColor;
    QColor FNoDataColor;
    bool FInlineEditing = true;
    int FFocusedRow = 0;
    bool FSyncing = false;
    bool FInput = false; // inside a handler of the user's input
    QString FNoteCaption;
    TCardNote FNote;
    QLineEdit *FEditor;
    TDBNavigator *FNavigator;
    TCardDelegate *FDelegate;
};
