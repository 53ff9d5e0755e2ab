/*
 * Builds the bar: one auto-raised tool button per TNavigateBtn in AllButtons order, then the info
 * label and a stretch. The link's dataset, state, scroll and data signals all run UpdateState,
 * which sets each button's enabled state and the info text. A click goes through BtnClick:
 * OnButtonClick first, then the delete question, DefaultAction and a refresh, with errors caught
 * by EventoSeguro.
 */
#include "DBNavigator.h"

#include "messages/Xelta.Mensajes.h"
#include "platform/data/DataSet.h"
#include "widgets/DialogSupport.h"
#include "widgets/Pictures.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace {

// The loop order for building, hiding and retranslating buttons; it lists every enum value once,
// so a new button must be added here as well as to IconOf, Hint and DefaultAction.
constexpr std::array AllButtons{
    TNavigateBtn::nbFirst,  TNavigateBtn::nbPrior,  TNavigateBtn::nbNext, TNavigateBtn::nbLast,
    TNavigateBtn::nbInsert, TNavigateBtn::nbAppend, TNavigateBtn::nbDelete, TNavigateBtn::nbEdit,
    TNavigateBtn::nbPost,   TNavigateBtn::nbCancel, TNavigateBtn::nbCustom};

// The index into FButtons and FNames; ButtonCount is nbCustom + 1, so nbCustom must stay the last
// enum value or a later one would index past the arrays.
size_t Slot(TNavigateBtn ABtn) { return size_t(ABtn); }

QIcon IconOf(const QStyle *AStyle, TNavigateBtn ABtn)
{
    switch (ABtn) {
    case TNavigateBtn::nbFirst: return AStyle->standardIcon(QStyle::SP_MediaSkipBackward);
    case TNavigateBtn::nbPrior: return AStyle->standardIcon(QStyle::SP_MediaSeekBackward);
    case TNavigateBtn::nbNext: return AStyle->standardIcon(QStyle::SP_MediaSeekForward);
    case TNavigateBtn::nbLast: return AStyle->standardIcon(QStyle::SP_MediaSkipForward);
    case TNavigateBtn::nbInsert:
    case TNavigateBtn::nbAppend: return Pictures::Agregar();
    case TNavigateBtn::nbDelete: return Pictures::Eliminar();
    case TNavigateBtn::nbEdit: return Pictures::Editar();
    case TNavigateBtn::nbPost: return Pictures::Aceptar();
    case TNavigateBtn::nbCancel: return Pictures::Cancelar();
    case TNavigateBtn::nbCustom: return QIcon();
    }
    return QIcon();
}

// Insert and Custom start hidden: Insert runs the same action as Append, and Custom has no picture
// or hint until SetCustomButton.
bool DefaultVisible(TNavigateBtn ABtn)
{
    return ABtn != TNavigateBtn::nbInsert && ABtn != TNavigateBtn::nbCustom;
}

} // namespace

TDBNavigator::TDBNavigator(QWidget *AParent)
    : QWidget(AParent)
    , FLink(new TDataLink(this))
    , FInfoPanelPattern(QStringLiteral("[RecordIndex] of [RecordCount]"))
{
    // Any of these may change what a button can do or the record numbers, so each one refreshes
    // the whole bar.
    for (auto signal : {&TDataLink::DataSetChanged, &TDataLink::StateChanged, &TDataLink::Scrolled,
                        &TDataLink::DataChanged})
        connect(FLink, signal, this, &TDBNavigator::UpdateState);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    for (TNavigateBtn btn : AllButtons) {
        auto *button = new QToolButton(this);
        button->setAutoRaise(true);
        // Reached by Tab, so no action needs the mouse; a click leaves the
        // focus where it was (a card being edited keeps it).
        button->setFocusPolicy(Qt::TabFocus);
        button->setIcon(IconOf(style(), btn));
        button->setIconSize(QSize(16, 16));
        connect(button, &QToolButton::clicked, this, [this, btn] { BtnClick(btn); });
        layout->addWidget(button);
        FButtons[Slot(btn)] = button;
        SetButtonVisible(btn, DefaultVisible(btn));
    }
    FInfo = new QLabel(this);
    FInfo->setTextFormat(Qt::PlainText);
    FInfo->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(FInfo);
    layout->addStretch(1);
    // Both run last: UpdateState writes into FInfo and Retranslate reads every slot of FButtons,
    // so all of them must exist first.
    Retranslate();
    UpdateState();
}

TDBNavigator::~TDBNavigator() = default;

void TDBNavigator::SetDataSource(TDataSource *AValue)
{
    FLink->SetDataSource(AValue);
}

QToolButton *TDBNavigator::Button(TNavigateBtn ABtn) const
{
    return FButtons[Slot(ABtn)];
}

bool TDBNavigator::ButtonVisible(TNavigateBtn ABtn) const
{
    // Hidden by us, not merely not shown yet (the bar may not be on screen).
    return !FButtons[Slot(ABtn)]->isHidden();
}

void TDBNavigator::SetButtonVisible(TNavigateBtn ABtn, bool AValue)
{
    FButtons[Slot(ABtn)]->setVisible(AValue);
}

void TDBNavigator::SetVisibleButtons(std::initializer_list<TNavigateBtn> AButtons)
{
    // A button is shown only when it appears in AButtons; duplicates change nothing and an empty
    // list hides every button. {nbFirst, nbNext} shows two and hides nine.
    for (TNavigateBtn btn : AllButtons)
        SetButtonVisible(btn, std::find(AButtons.begin(), AButtons.end(), btn) != AButtons.end());
}

void TDBNavigator::SetCustomButton(const QIcon &AIcon, const QString &AHint)
{
    Button(TNavigateBtn::nbCustom)->setIcon(AIcon);
    FCustomHint = AHint;
    Retranslate();
}

void TDBNavigator::SetInfoPanelPattern(const QString &AValue)
{
    FInfoPanelPattern = AValue;
    UpdateState();
}

QString TDBNavigator::InfoText() const
{
    return NavigatorInfoText(FInfoPanelPattern, FLink->DataSet());
}

QString TDBNavigator::Hint(TNavigateBtn ABtn)
{
    switch (ABtn) {
    case TNavigateBtn::nbFirst: return tr("First record");
    case TNavigateBtn::nbPrior: return tr("Prior record");
    case TNavigateBtn::nbNext: return tr("Next record");
    case TNavigateBtn::nbLast: return tr("Last record");
    case TNavigateBtn::nbInsert: return tr("Insert record");
    case TNavigateBtn::nbAppend: return tr("Append record");
    case TNavigateBtn::nbDelete: return tr("Delete record");
    case TNavigateBtn::nbEdit: return tr("Edit record");
    case TNavigateBtn::nbPost: return tr("Post edit");
    case TNavigateBtn::nbCancel: return tr("Cancel edit");
    case TNavigateBtn::nbCustom: return QString();
    }
    return QString();
}

void TDBNavigator::SetButtonName(TNavigateBtn ABtn, const QString &AName)
{
    FNames[Slot(ABtn)] = AName;
    Retranslate();
}

// Custom takes the owner's hint and the rest take the translated standard one; the accessible name
// is the name from SetButtonName, else that hint.
void TDBNavigator::Retranslate()
{
    for (TNavigateBtn btn : AllButtons) {
        const QString hint = btn == TNavigateBtn::nbCustom ? FCustomHint : Hint(btn);
        FButtons[Slot(btn)]->setToolTip(hint);
        FButtons[Slot(btn)]->setAccessibleName(FNames[Slot(btn)].isEmpty() ? hint : FNames[Slot(btn)]);
    }
}

void TDBNavigator::changeEvent(QEvent *AEvent)
{
    // Hint calls tr, so the texts are set again when the installed translation changes.
    if (AEvent->type() == QEvent::LanguageChange)
        Retranslate();
    QWidget::changeEvent(AEvent);
}

void TDBNavigator::UpdateState()
{
    const TDataSet *ds = FLink->DataSet();
    const bool active = ds && ds->Active();
    const bool editing = active
        && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert);
    const bool modify = active && ds->CanModify();
    const bool hasRows = active && !ds->IsEmpty();
    // Without an open dataset both ends count as reached. With RecordCount 3, RecNo 1 disables
    // First and Prior and enables Next and Last; RecNo 3 does the reverse.
    const bool bof = !active || ds->Bof() || ds->RecNo() <= 1;
    const bool eof = !active || ds->Eof() || ds->RecNo() >= ds->RecordCount();
    Button(TNavigateBtn::nbFirst)->setEnabled(active && !bof);
    Button(TNavigateBtn::nbPrior)->setEnabled(active && !bof);
    Button(TNavigateBtn::nbNext)->setEnabled(active && !eof);
    Button(TNavigateBtn::nbLast)->setEnabled(active && !eof);
    Button(TNavigateBtn::nbInsert)->setEnabled(modify);
    Button(TNavigateBtn::nbAppend)->setEnabled(modify);
    // Delete is also offered in edit or insert state on an empty dataset; Edit only when not
    // already editing; Post and Cancel depend on the state alone, not on CanModify.
    Button(TNavigateBtn::nbDelete)->setEnabled(modify && (hasRows || editing));
    Button(TNavigateBtn::nbEdit)->setEnabled(modify && hasRows && !editing);
    Button(TNavigateBtn::nbPost)->setEnabled(editing);
    Button(TNavigateBtn::nbCancel)->setEnabled(editing);
    FInfo->setText(InfoText());
}

void TDBNavigator::BtnClick(TNavigateBtn ABtn)
{
    // The handler may set done to take the click over, which skips the question, the default
    // action and ButtonDone; an exception from any step is shown by EventoSeguro and also skips
    // ButtonDone.
    EventoSeguro([&] {
        bool done = false;
        if (FOnButtonClick)
            FOnButtonClick(this, int(ABtn), done);
        if (done)
            return;
        if (ABtn == TNavigateBtn::nbDelete && FConfirmDelete
            && !IsPositiveResult(XeltaMsg->ShowMsg(tr("Delete record?"), MB_OKCANCEL | MB_ICONQUESTION)))
            return;
        DefaultAction(ABtn);
        emit ButtonDone(ABtn);
    });
    // Outside the guarded work, so the bar is refreshed after handled, cancelled and failed clicks
    // as well.
    UpdateState();
}

void TDBNavigator::DefaultAction(TNavigateBtn ABtn)
{
    TDataSet *ds = FLink->DataSet();
    // With no dataset nothing runs here, yet BtnClick still emits ButtonDone afterwards.
    if (!ds)
        return;
    switch (ABtn) {
    case TNavigateBtn::nbFirst: ds->First(); break;
    case TNavigateBtn::nbPrior: ds->Prior(); break;
    case TNavigateBtn::nbNext: ds->Next(); break;
    case TNavigateBtn::nbLast: ds->Last(); break;
    case TNavigateBtn::nbInsert:
    case TNavigateBtn::nbAppend: ds->Append(); break;
    case TNavigateBtn::nbDelete: ds->Delete(); break;
    case TNavigateBtn::nbEdit: ds->Edit(); break;
    case TNavigateBtn::nbPost: ds->Post(); break;
    case TNavigateBtn::nbCancel: ds->Cancel(); break;
    case TNavigateBtn::nbCustom: break;
    }
}
