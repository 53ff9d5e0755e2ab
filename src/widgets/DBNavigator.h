#pragma once

#include "platform/data/DataSet.h"
#include "widgets/DataLink.h"

#include <QIcon>
#include <QWidget>

#include <array>
#include <functional>
#include <initializer_list>

class QLabel;
class QToolButton;

// The navigator's buttons, in the order they are shown. Insert and Append
// both add a record at the end; they differ in hint and picture. Custom does
// nothing of its own: its owner gives it a picture, a hint and its work.
enum class TNavigateBtn {
    nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbAppend, nbDelete, nbEdit, nbPost, nbCancel, nbCustom
};

// A navigator bar over a data source: buttons to move, add, delete, edit,
// post and cancel, each enabled as the dataset's state allows, with its hint,
// and an info panel showing InfoPanelPattern with "[RecordIndex]" and
// "[RecordCount]" replaced ("1 de 3"). Which buttons are shown is set with
// SetVisibleButtons (by default all but Insert and Custom). A click first
// goes to OnButtonClick, which may do the work itself and set ADone;
// otherwise the button's own action runs (Delete asks "Delete record?"
// through the message service first), and ButtonDone reports it. Errors are
// shown, not raised. Hints and the delete question are English texts of
// ours, translated by the installed localizer.
class TDBNavigator : public QWidget
{
    Q_OBJECT

public:
    // AButtonIndex is int(TNavigateBtn).
    using TButtonClickEvent = std::function<void(QObject *Sender, int AButtonIndex, bool &ADone)>;

    explicit TDBNavigator(QWidget *AParent = nullptr);
    ~TDBNavigator() override;

    TDataSource *DataSource() const { return FLink->DataSource(); }
    void SetDataSource(TDataSource *AValue);

    QToolButton *Button(TNavigateBtn ABtn) const;
    bool ButtonVisible(TNavigateBtn ABtn) const;
    void SetButtonVisible(TNavigateBtn ABtn, bool AValue);
    // Shows these buttons and hides the others.
    void SetVisibleButtons(std::initializer_list<TNavigateBtn> AButtons);
    void SetCustomButton(const QIcon &AIcon, const QString &AHint);
    // What a screen reader announces for a button (the picture has no
    // text): by default its hint; AName, when given, says it in the words
    // of the owner's records ("Agregar base").
    void SetButtonName(TNavigateBtn ABtn, const QString &AName);

    const QString &InfoPanelPattern() const { return FInfoPanelPattern; }
    void SetInfoPanelPattern(const QString &AValue);
    QString InfoText() const;

    // Ask before deleting (default on).
    bool ConfirmDelete() const { return FConfirmDelete; }
    void SetConfirmDelete(bool AValue) { FConfirmDelete = AValue; }

    void SetOnButtonClick(TButtonClickEvent AHandler) { FOnButtonClick = std::move(AHandler); }

    // What a click on the button does.
    void BtnClick(TNavigateBtn ABtn);

    // The standard hint of a button (Custom has none of its own).
    static QString Hint(TNavigateBtn ABtn);
    // Enables each button as the dataset's state allows and refreshes the
    // info panel.
    void UpdateState();

signals:
    // The button's own action ran without an error.
    void ButtonDone(TNavigateBtn ABtn);

protected:
    void changeEvent(QEvent *AEvent) override;

private:
    static constexpr size_t ButtonCount = size_t(TNavigateBtn::nbCustom) + 1;

    void Retranslate();
    void DefaultAction(TNavigateBtn ABtn);

    TDataLink *FLink;
    std::array<QToolButton *, ButtonCount> FButtons{};
    QLabel *FInfo;
    QString FInfoPanelPattern;
    QString FCustomHint;
    std::array<QString, ButtonCount> FNames{};
    bool FConfirmDelete = true;
    TButtonClickEvent FOnButtonClick;
};
