#pragma once

#include "platform/DataSet.h"

#include <QFont>
#include <QIcon>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QToolButton;

// The navigator bar under the permission cards: Insert, Delete, Edit, one
// custom button with its own picture and hint, and an info panel showing
// InfoPanelPattern with "[RecordIndex]" and "[RecordCount]" replaced. A click
// first goes to OnButtonClick, which may do the work itself and set ADone;
// otherwise the button's own action runs: Insert appends, Delete asks
// "Delete record?" through the message service and deletes, Edit puts the
// dataset in edit state, the custom button does nothing. Errors are shown,
// not raised. The English texts are translated by the installed localizer.
class TCardNavigator : public QWidget
{
    Q_OBJECT
public:
    // The buttons, in the order they are shown; AButtonIndex of OnButtonClick.
    enum TCardNavigatorBtn { nbInsert, nbDelete, nbEdit, nbCustom };
    using TButtonClickEvent = std::function<void(QObject *Sender, int AButtonIndex, bool &ADone)>;

    explicit TCardNavigator(QWidget *AParent = nullptr);

    TDataSource *DataSource() const { return FDataSource.data(); }
    void SetDataSource(TDataSource *AValue);
    QToolButton *Button(TCardNavigatorBtn ABtn) const { return FButtons.at(size_t(ABtn)); }
    void SetCustomButton(const QIcon &AIcon, const QString &AHint);
    void SetInfoPanelPattern(const QString &AValue);
    QString InfoText() const;
    void SetOnButtonClick(TButtonClickEvent AHandler) { FOnButtonClick = std::move(AHandler); }

    // What a click on the button does.
    void BtnClick(TCardNavigatorBtn ABtn);
    void UpdateState();

protected:
    void changeEvent(QEvent *AEvent) override;

private:
    void Retranslate();
    void DefaultAction(TCardNavigatorBtn ABtn);

    QPointer<TDataSource> FDataSource;
    std::array<QToolButton *, 4> FButtons{};
    QLabel *FInfo;
    QString FInfoPanelPattern;
    QString FCustomHint;
    TButtonClickEvent FOnButtonClick;
    QList<QMetaObject::Connection> FLinks;
};

class TDBCardView;

// The list of cards inside TDBCardView: one card per record, as wide as the
// view, laid out top to bottom; the current card follows the dataset's
// current record. Each card has two cells: the caption line (a text field)
// and a check box (a Boolean field, Null unchecked, without caption).
// Tab / Shift+Tab and Enter move from cell to cell across the cards (Tab
// leaves the view after the last cell); Space or a click on the box toggles
// it, which is written and posted at once; typing searches incrementally in
// the caption field; a double click on a card reports DblClick.
class TCardList : public QListView
{
    Q_OBJECT
public:
    explicit TCardList(TDBCardView *AView);

    int FocusedCell() const { return FFocusedCell; }
    void SetFocusedCell(int AValue);
    // Moves the focus ADelta cells on; false when that would leave the cards.
    bool MoverCelda(int ADelta);
    QRect CellRect(const QRect &ACard, int ACell) const;
    QRect CheckRect(const QRect &ACard) const;
    QSize CardSize() const;
    void Alternar(int ARow);

signals:
    void DblClick();

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
    bool focusNextPrevChild(bool ANext) override;
    void currentChanged(const QModelIndex &ACurrent, const QModelIndex &APrevious) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void paintEvent(QPaintEvent *AEvent) override;

private:
    friend class TDBCardView;
    friend class TCardListDelegate;
    TDBCardView *FView;
    int FFocusedCell = 0;
    bool FEntrada = false; // inside a handler of the user's input
};

// Cards over a data source with their navigator (TCardNavigator) below.
class TDBCardView : public QWidget
{
    Q_OBJECT
public:
    explicit TDBCardView(QWidget *AParent = nullptr);

    TDataSource *DataSource() const { return FDataSource.data(); }
    void SetDataSource(TDataSource *AValue);
    TDataSet *DataSet() const;
    // The field that identifies a card, the caption line and the check box.
    void SetFields(const QString &AKeyField, const QString &ACaptionField, const QString &ACheckField);
    const QString &CaptionField() const { return FCaptionField; }
    const QString &CheckField() const { return FCheckField; }
    int CardBorder() const { return FCardBorder; }
    void SetCardBorder(int AValue);

    TCardList *Cards() const { return FCards; }
    TCardNavigator *Navigator() const { return FNavigator; }
    // The model column of a field; -1 when the dataset lacks it.
    int Columna(const QString &AFieldName) const;

signals:
    void DblClick();

private:
    void Sincronizar();
    void Reenlazar();

    QPointer<TDataSource> FDataSource;
    QString FKeyField;
    QString FCaptionField;
    QString FCheckField;
    int FCardBorder = 9;
    bool FSincronizando = false;
    TCardList *FCards;
    TCardNavigator *FNavigator;
    QList<QMetaObject::Connection> FLinks;
    friend class TCardList;
    friend class TCardListDelegate;
};

// Paints one card.
class TCardListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TCardListDelegate(TCardList *AList);
    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
    QSize sizeHint(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;

private:
    TCardList *FList;
};

// Records of a data source as tiles, one under the other: each shows a text
// field in bold, a description field below it and a Boolean field as a check
// box (read only). Tiles are sorted by the text field, ascending. A find box
// above them, always shown, filters the tiles as one types to those whose
// text field contains what was typed (letter case ignored); the first
// remaining tile becomes current when the current one is filtered out. The
// current tile and the dataset's current record follow each other. Nothing
// is edited, inserted or deleted here.
class TDBTileView : public QWidget
{
    Q_OBJECT
public:
    explicit TDBTileView(QWidget *AParent = nullptr);

    TDataSource *DataSource() const { return FDataSource.data(); }
    void SetDataSource(TDataSource *AValue);
    TDataSet *DataSet() const;
    void SetFields(const QString &AKeyField, const QString &ATextField, const QString &ADescriptionField,
                   const QString &ACheckField);
    const QString &TextField() const { return FTextField; }
    const QString &DescriptionField() const { return FDescriptionField; }
    const QString &CheckField() const { return FCheckField; }

    QLineEdit *FindBox() const { return FFind; }
    QListView *Tiles() const { return FTiles; }
    QSortFilterProxyModel *Proxy() const { return FProxy; }
    int Columna(const QString &AFieldName) const;
    // Sets the find text as typing does.
    void Buscar(const QString &AText);

private:
    void Reenlazar();
    void Sincronizar();
    void TileElegido(const QModelIndex &ACurrent);

    QPointer<TDataSource> FDataSource;
    QString FKeyField;
    QString FTextField;
    QString FDescriptionField;
    QString FCheckField;
    QLineEdit *FFind;
    QListView *FTiles;
    QSortFilterProxyModel *FProxy;
    bool FSincronizando = false;
    QList<QMetaObject::Connection> FLinks;
};
