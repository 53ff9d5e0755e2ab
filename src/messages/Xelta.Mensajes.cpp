/*
 * Routes the program's message boxes through a replaceable presenter, defaulting to
 * TMessageBoxPresenter. That presenter turns the Windows MB_ flags into QMessageBox buttons, an
 * icon, a default button and an escape button, and maps the clicked button back to its ID through
 * a dynamic property. TXeltaMsg's wrappers format the text, choose a caption and flags, and
 * delegate to the presenter. The shared balloon hint is created lazily and held in a QPointer that
 * becomes null if the hint is destroyed. CreateXeltaMsg and FreeXeltaMsg bracket the lifetime of
 * the shared instance, and freeing it also frees the hint and the wait windows the application
 * owns.
 */
#include "Xelta.Mensajes.h"

#include "platform/ini/Application.h"
#include "platform/text/Exceptions.h"
#include "platform/text/Format.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

TXeltaMsg *XeltaMsg = nullptr;

namespace {

TMessageBoxPresenter &StandardPresenter()
{
    // A function-local static, built on first use, so MsgPresenter works even before anything is
    // installed.
    static TMessageBoxPresenter presenter;
    return presenter;
}

TMsgPresenter *GPresenter = nullptr;
QPointer<TBalloonHint> GSharedHint;

// The dynamic property on each button holding its ID, which ResultOf reads back after exec.
const char *const ResultProperty = "XeltaResult";

QAbstractButton *AddButton(QMessageBox &ABox, int AId)
{
    switch (AId) {
    case IDOK:
        return ABox.addButton(QMessageBox::Ok);
    case IDCANCEL:
        return ABox.addButton(QMessageBox::Cancel);
    case IDABORT:
        return ABox.addButton(QMessageBox::Abort);
    case IDRETRY:
    // Both IDs give a Retry button. The stored property still tells them apart, so a Cancel/Try
    // Again/Continue box answers IDTRYAGAIN.
    case IDTRYAGAIN:
        return ABox.addButton(QMessageBox::Retry);
    case IDIGNORE:
        return ABox.addButton(QMessageBox::Ignore);
    case IDYES:
        return ABox.addButton(QMessageBox::Yes);
    case IDNO:
        return ABox.addButton(QMessageBox::No);
    case IDCONTINUE:
        // Qt has no standard Continue button, hence no translation of it.
        return ABox.addButton(QStringLiteral("&Continuar"), QMessageBox::AcceptRole);
    default:
        return ABox.addButton(QMessageBox::Ok);
    }
}

void ShowBallon(TBalloonHint *ABallon, const QString &ACaption, const QString &AText, QWidget *AControl,
                bool ASound, TJvIconKind AKind, int ABeep)
{
    // Content, icon and visible time go on the caller's balloon, which then shows at once.
    ABallon->ActivateHint(AControl, AText, AKind, ACaption, BallonVisibleTime);
    // Runs pending events so the balloon is painted before the caller continues.
    QCoreApplication::processEvents();
    if (ASound)
        MsgPresenter()->MessageBeep(ABeep);
}

} // namespace

bool IsPositiveResult(int AResult)
{
    // Any other result, such as IDNO, IDCANCEL or IDABORT, counts as not accepted.
    return AResult == IDOK || AResult == IDYES || AResult == IDCONTINUE || AResult == mrAll
           || AResult == mrYesToAll;
}

// ------------------------------------------------------------------ presenters

TMsgPresenter::~TMsgPresenter() = default;

TMsgPresenter *MsgPresenter()
{
    return GPresenter ? GPresenter : &StandardPresenter();
}

TMsgPresenter *SetMsgPresenter(TMsgPresenter *APresenter)
{
    // Reads through MsgPresenter, so when nothing was installed the answer is the standard
    // presenter, never nullptr.
    TMsgPresenter *previous = MsgPresenter();
    GPresenter = APresenter;
    return previous;
}

int TMessageBoxPresenter::MessageBox(const QString &AText, const QString &ACaption, int AFlags)
{
    // The box is parented to the active window and deleted by the unique_ptr once exec returns and
    // the result has been read.
    const std::unique_ptr<QMessageBox> box = CreateBox(AText, ACaption, AFlags, QApplication::activeWindow());
    box->exec();
    return ResultOf(*box);
}

void TMessageBoxPresenter::MessageBeep(int)
{
    QApplication::beep();
}

QList<int> TMessageBoxPresenter::ButtonsOf(int AFlags)
{
    // The low four bits select the button set. For example, 0x24 (MB_YESNO|MB_ICONQUESTION) masks
    // to 4 and gives {IDYES, IDNO}.
    switch (AFlags & 0xF) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE:
        return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default:
        // MB_OK, and the values Windows does not define.
        return {IDOK};
    }
}

int TMessageBoxPresenter::DefaultResultOf(int AFlags)
{
    const QList<int> buttons = ButtonsOf(AFlags);
    // Bits 8 to 11 give a zero-based button index. MB_YESNO|MB_DEFBUTTON2 gives index 1, which is
    // IDNO. An index past the list, such as MB_OK|MB_DEFBUTTON3, falls back to the first button,
    // IDOK.
    const int index = (AFlags & 0xF00) >> 8;
    return buttons.value(index, buttons.first());
}

std::unique_ptr<QMessageBox> TMessageBoxPresenter::CreateBox(const QString &AText, const QString &ACaption,
                                                             int AFlags, QWidget *AParent)
{
    auto box = std::make_unique<QMessageBox>(AParent);
    box->setWindowTitle(ACaption);
    box->setTextFormat(Qt::PlainText);
    QString text = AText;
    // CR LF becomes LF first, then any lone CR. Done in the other order, each CR LF would turn
    // into two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box->setText(text);

    // Bits 4 to 7 select the icon, and other values give no icon.
    switch (AFlags & 0xF0) {
    case MB_ICONERROR:
        box->setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box->setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box->setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box->setIcon(QMessageBox::Information);
        break;
    default:
        box->setIcon(QMessageBox::NoIcon);
        break;
    }

    const int defaultId = DefaultResultOf(AFlags);
    for (int id : ButtonsOf(AFlags)) {
        QAbstractButton *button = AddButton(*box, id);
        button->setProperty(ResultProperty, id);
        if (id == defaultId)
            box->setDefaultButton(qobject_cast<QPushButton *>(button));
        // Only button sets containing Cancel get an escape button.
        if (id == IDCANCEL)
            box->setEscapeButton(button);
    }
    return box;
}

int TMessageBoxPresenter::ResultOf(const QMessageBox &ABox)
{
    const QAbstractButton *clicked = ABox.clickedButton();
    // With no clicked button, the answer is IDCANCEL.
    if (!clicked)
        return IDCANCEL;
    return clicked->property(ResultProperty).toInt();
}

// --------------------------------------------------------------- shared state

void CreateXeltaMsg()
{
    // A second call keeps the existing instance. The hint pointer is only reset, not deleted.
    if (!XeltaMsg)
        XeltaMsg = new TXeltaMsg;
    GSharedHint = nullptr;
}

void FreeXeltaMsg()
{
    // Deleting the pointer's data is a no-op when it is already null. The order is the hint, then
    // the unowned wait windows, then the instance.
    delete GSharedHint.data();
    GSharedHint = nullptr;
    FreeApplicationWaitWindows();
    delete XeltaMsg;
    XeltaMsg = nullptr;
}

TBalloonHint *SharedBalloonHint()
{
    return GSharedHint.data();
}

// ------------------------------------------------------------------ TXeltaMsg

int TXeltaMsg::ShowMsg(const QString &AMsg, int ABotones)
{
    // The caption defaults to the application's title.
    return ShowMsg(AMsg, Application::Title(), ABotones);
}

int TXeltaMsg::ShowMsg(const QString &AMsg, const QString &ACaption, int ABotones)
{
    return MsgPresenter()->MessageBox(AMsg, ACaption, ABotones);
}

void TXeltaMsg::ShowMsgInfo(const QString &AMsg)
{
    ShowMsg(AMsg, MB_ICONINFORMATION);
}

void TXeltaMsg::ShowMsgInfo(const QString &AMsg, const QVariantList &AValores)
{
    ShowMsg(Format(AMsg, AValores), MB_ICONINFORMATION);
}

void TXeltaMsg::ShowMsgInfo(const QString &AMsg, const QString &ACaption, const QVariantList &AValores)
{
    ShowMsg(Format(AMsg, AValores), ACaption, MB_ICONINFORMATION);
}

void TXeltaMsg::ShowMsgWarning(const QString &AMsg)
{
    ShowMsg(AMsg, MB_ICONWARNING);
}

void TXeltaMsg::ShowMsgWarning(const QString &AMsg, const QVariantList &AValores)
{
    ShowMsg(Format(AMsg, AValores), MB_ICONWARNING);
}

void TXeltaMsg::ShowMsgWarning(const QString &AMsg, const QString &ACaption, const QVariantList &AValores)
{
    ShowMsg(Format(AMsg, AValores), ACaption, MB_ICONWARNING);
}

void TXeltaMsg::ShowMsgError(const QString &AMsg)
{
    ShowMsg(AMsg, MB_ICONERROR);
}

void TXeltaMsg::ShowMsgError(const QString &AMsg, const QVariantList &AValores)
{
    ShowMsg(Format(AMsg, AValores), MB_ICONERROR);
}

void TXeltaMsg::ShowMsgError(const QString &AMsg, const QString &ACaption, const QVariantList &AValores)
{
    ShowMsg(Format(AMsg, AValores), ACaption, MB_ICONERROR);
}

void TXeltaMsg::ShowExceptionError(const QString &AMsg, const QString *ACaption, const Exception &e)
{
    // The pattern is AMsg plus CR LF, with the exception's message as its only value.
    ShowMsg(Format(AMsg + QLatin1String("\r\n"), {e.Message()}), ACaption ? *ACaption : Application::Title(),
            MB_ICONERROR);
}

void TXeltaMsg::MostrarExcepcion(const Exception &E, const QString &sMensaje)
{
    // The caller's message and the exception's texts enter as values, so any % in them is never
    // treated as a format directive.
    ShowMsgError(Format(QStringLiteral("%s\r\n\r\nMensaje de error (sistema): \"%s\"\r\nClase: %s"),
                        {sMensaje, E.Message(), E.ClassName()}));
}

void TXeltaMsg::MostrarExcepcion(const Exception &E, const QString &sMensaje, const QVariantList &AValores)
{
    // sMensaje is formatted first, and the result then becomes a value of the fixed pattern.
    MostrarExcepcion(E, Format(sMensaje, AValores));
}

bool TXeltaMsg::ShowMsgPregunta(const QString &AText)
{
    return ShowMsgPregunta(AText, Application::Title());
}

bool TXeltaMsg::ShowMsgPregunta(const QString &AText, const QString &ACaption)
{
    // MB_DEFBUTTON2 makes No, the second of {IDYES, IDNO}, the default, so Enter answers No.
    return IsPositiveResult(ShowMsg(AText, ACaption, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2));
}

void TXeltaMsg::ShowHint(QWidget *AControl, const QString &ADescripcion, int ADelay, int AHideAfter)
{
    ShowHint(AControl, ADescripcion, Application::Title(), -1, nullptr, ADelay, AHideAfter);
}

void TXeltaMsg::ShowHint(QWidget *AControl, const QString &ADescripcion, const QString &ATitle, int ADelay,
                         int AHideAfter)
{
    ShowHint(AControl, ADescripcion, ATitle, -1, nullptr, ADelay, AHideAfter);
}

void TXeltaMsg::ShowHint(QWidget *AControl, const QString &ADescripcion, int AImageIndex,
                         const QList<QIcon> *AImageList, int ADelay, int AHideAfter)
{
    ShowHint(AControl, ADescripcion, Application::Title(), AImageIndex, AImageList, ADelay, AHideAfter);
}

void TXeltaMsg::ShowHint(QWidget *AControl, const QString &ADescripcion, const QString &ATitle, int AImageIndex,
                         const QList<QIcon> *AImageList, int ADelay, int AHideAfter)
{
    // Created without a parent, as a top-level tool-tip window. HideHint and FreeXeltaMsg delete
    // it.
    if (!GSharedHint)
        GSharedHint = new TBalloonHint(nullptr);
    // A visible or pending hint is hidden before its content is replaced.
    if (GSharedHint->ShowingHint())
        GSharedHint->HideHint();
    GSharedHint->SetImageIndex(AImageIndex);
    // The list is copied by value, and a null list gives an empty one, so CurrentIcon falls back
    // to the icon kind.
    GSharedHint->SetImages(AImageList ? *AImageList : QList<QIcon>());
    GSharedHint->SetTitle(ATitle);
    GSharedHint->SetDescription(ADescripcion);
    GSharedHint->SetDelay(ADelay);
    GSharedHint->SetHideAfter(AHideAfter);
    GSharedHint->ShowHint(AControl);
}

void TXeltaMsg::HideHint()
{
    if (GSharedHint) {
        GSharedHint->HideHint();
        // Every hide frees the balloon, and the next ShowHint creates a new one.
        delete GSharedHint.data();
    }
    GSharedHint = nullptr;
}

void TXeltaMsg::ShowMsgBallonInfo(TBalloonHint *ABallon, const QString &ACaption, const QString &AText,
                                  QWidget *AControl, bool ASound)
{
    // The MB_ICON value is the kind of sound passed to MessageBeep. The standard presenter ignores
    // it and plays the plain beep.
    ShowBallon(ABallon, ACaption, AText, AControl, ASound, ikInformation, MB_ICONINFORMATION);
}

void TXeltaMsg::ShowMsgBallonWarning(TBalloonHint *ABallon, const QString &ACaption, const QString &AText,
                                     QWidget *AControl, bool ASound)
{
    ShowBallon(ABallon, ACaption, AText, AControl, ASound, ikWarning, MB_ICONWARNING);
}

void TXeltaMsg::ShowMsgBallonError(TBalloonHint *ABallon, const QString &ACaption, const QString &AText,
                                   QWidget *AControl, bool ASound)
{
    ShowBallon(ABallon, ACaption, AText, AControl, ASound, ikError, MB_ICONERROR);
}

TfrmWait *TXeltaMsg::ShowWait(const QString &AMsg, const QString &ACaption, TProgressBarStyle AEstilo,
                              TProgressBarState AEstado, QWidget *AOwner)
{
    // Parented to AOwner, or registered with the application's list by the TfrmWait constructor
    // when AOwner is nullptr.
    auto *frm = new TfrmWait(AOwner);
    if (!ACaption.isEmpty())
        frm->setWindowTitle(ACaption);
    frm->SetMsg(AMsg);
    frm->WaitProgress()->SetStyle(AEstilo);
    frm->WaitProgress()->SetState(AEstado);
    frm->CenterOnOwner();
    frm->show();
    // Mapped and painted before the caller's work starts; user input waits.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Forces an immediate paint, so the window shows its content even if the caller then blocks
    // the event loop.
    frm->repaint();
    return frm;
}

void TXeltaMsg::HideWait(TfrmWait *AfrmWait)
{
    // Deleting nullptr does nothing.
    delete AfrmWait;
}
