#pragma once

#include "platform/DataSet.h"

#include <QFont>
#include <QList>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>

class QLineEdit;
class TDBNavigator;
class TDataSet;

class TField;

// One line of every card: a field's caption and value.
struct TCardRow
{
    TCardRow(const QString &AFieldName, const QString &ACaption, bool AShowCaption = true, bool AMasked = false)
        : FieldName(AFieldName)
        , Caption(ACaption)
        , ShowCaption(AShowCaption)
        , Masked(AMasked)
    {
    }
    TCardRow &WithFont(const QFont &AFont)
    {
        Font = AFont;
        HasFont = true;
        return *this;
    }

    QString FieldName;
    QString Caption;
    bool ShowCaption = true;
    bool Masked = false;       // shows bullets, edits as a password
    QFont Font;                // of caption and content; the view's when unset
    bool HasFont = false;
};

class TCardView;

// Paints one record as a card: each row on its own line, captions in a
// column, texts that do not fit cut with an ellipsis.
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
// card following the dataset's current record. A navigator bar below the
// cards adds, deletes, edits, posts and cancels.
//
// Keys: Tab / Shift+Tab and Enter move between the cells of the cards
// (Tab leaves the view after the last cell of the last card); F2, a
// double-click or typing edits the focused cell; Esc cancels the record's
// changes. Text typed goes to the field at once; the record is posted by the
// navigator or when another card becomes current. A new card focuses its
// first cell. Dragging with the mouse button held moves the focus from card
// to card.
class TCardView : public QListView
{
    Q_OBJECT

public:
    explicit TCardView(QWidget *AParent = nullptr);
    ~TCardView() override;

    TDataSource *DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource *AValue);
    TDataSet *DataSet() const;

    // The field that identifies a card (the model column the view lists).
    const QString &KeyFieldName() const { return FKeyFieldName; }
    void SetKeyFieldName(const QString &AValue);

    void AddRow(const TCardRow &ARow);
    const QList<TCardRow> &Rows() const { return FRows; }

    int CardWidth() const { return FCardWidth; }
    void SetCardWidth(int AValue);
    // Space around and between the cards.
    int CardIndent() const { return FCardIndent; }
    void SetCardIndent(int AValue);

    TDBNavigator *Navigator() const { return FNavigator; }
    bool NavigatorVisible() const;
    void SetNavigatorVisible(bool AValue);

    // The cell of the current card that has the focus (a row of Rows()).
    int FocusedRow() const { return FFocusedRow; }
    void SetFocusedRow(int AValue);
    // Opens the editor on the focused cell (putting the dataset in edit
    // state); false when the dataset cannot be edited.
    bool ShowEditor();
    void HideEditor();
    // The open cell editor, or nullptr.
    QLineEdit *Editor() const;
    // Moves the focus ADelta cells on, across cards; false when it would
    // leave the first or the last card.
    bool MoveFocusedCell(int ADelta);

    // Geometry of a row of a card, in viewport coordinates.
    QRect CellRect(const QRect &ACard, int ARow) const;
    QRect ValueRect(const QRect &ACard, int ARow) const;
    int CaptionWidth() const;
    int RowHeight(int ARow) const;
    QFont RowFont(int ARow) const;
    QSize CardSize() const;

protected:
    void currentChanged(const QModelIndex &ACurrent, const QModelIndex &APrevious) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
    bool focusNextPrevChild(bool ANext) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void paintEvent(QPaintEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void changeEvent(QEvent *AEvent) override;
    void scrollContentsBy(int ADx, int ADy) override;

private:
    bool NavigatorButton(int ABtn);
    void DataSetScrolled();
    void DataSetStateChanged();
    void SyncCurrentFromDataSet();
    void PlaceEditor();
    void EditorTextEdited(const QString &AText);
    TField *RowField(int ARow) const;
    int RowAt(const QRect &ACard, const QPoint &APos) const;
    void LayoutNavigator();

    QPointer<TDataSource> FDataSource;
    QString FKeyFieldName;
    QList<TCardRow> FRows;
    int FCardWidth = 258;
    int FCardIndent = 7;
    int FFocusedRow = 0;
    bool FSyncing = false;
    QLineEdit *FEditor;
    TDBNavigator *FNavigator;
    TCardDelegate *FDelegate;
    QList<QMetaObject::Connection> FLinks;
};
