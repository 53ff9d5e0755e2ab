#pragma once

#include "platform/DataSet.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QToolButton;


enum class TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbAppend, nbDelete, nbEdit, nbPost, nbCancel };

// A navigator bar over a data source: buttons to move, add, delete, edit,
// post and cancel, each enabled as the dataset's state allows, with its hint,
// and an info panel showing InfoPanelPattern with "[RecordIndex]" and
// "[RecordCount]" replaced ("1 de 3"). Hints and the delete question are
// English texts of ours, translated by the installed localizer.
class TDBNavigator : public QWidget
{
    Q_OBJECT

public:
    // The button's work, when its owner does it instead of the bar (a view
    // that keeps its editors in step). Answers true when it was done.
    using TButtonHandler = std::function<bool(TNavigateBtn)>;

    explicit TDBNavigator(QWidget *AParent = nullptr);
    ~TDBNavigator() override;

    TDataSource *DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource *AValue);

    QToolButton *Button(TNavigateBtn ABtn) const;
    bool ButtonVisible(TNavigateBtn ABtn) const;
    void SetButtonVisible(TNavigateBtn ABtn, bool AValue);

    const QString &InfoPanelPattern() const { return FInfoPanelPattern; }
    void SetInfoPanelPattern(const QString &AValue);
    QString InfoText() const;

    // Ask before deleting (default on).
    bool ConfirmDelete() const { return FConfirmDelete; }
    void SetConfirmDelete(bool AValue) { FConfirmDelete = AValue; }

    void SetButtonHandler(TButtonHandler AHandler) { FButtonHandler = std::move(AHandler); }

    // What a click on the button does. Errors are shown through the message
    // service's error box.
    void BtnClick(TNavigateBtn ABtn);

    static QString Hint(TNavigateBtn ABtn);
    // Enables each button as the dataset's state allows and refreshes the
    // info panel.
    void UpdateState();

protected:
    void changeEvent(QEvent *AEvent) override;

private:
    void Retranslate();
    void DefaultAction(TNavigateBtn ABtn);

    QPointer<TDataSource> FDataSource;
    std::array<QToolButton *, 9> FButtons{};
    std::array<bool, 9> FVisible{};
    QLabel *FInfo;
    QString FInfoPanelPattern;
    bool FConfirmDelete = true;
    TButtonHandler FButtonHandler;
    QList<QMetaObject::Connection> FLinks;
};
