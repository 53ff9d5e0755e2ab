#pragma once

#include "BalloonHint.h"
#include "fWait.h"
#include "platform/text/Exceptions.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <concepts>
#include <memory>

class QMessageBox;
class QWidget;

// Message-box flags and results: the Windows values, passed through unchanged.
inline constexpr int MB_OK = 0x0;
inline constexpr int MB_OKCANCEL = 0x1;
inline constexpr int MB_ABORTRETRYIGNORE = 0x2;
inline constexpr int MB_YESNOCANCEL = 0x3;
inline constexpr int MB_YESNO = 0x4;
inline constexpr int MB_RETRYCANCEL = 0x5;
inline constexpr int MB_CANCELTRYCONTINUE = 0x6;
inline constexpr int MB_ICONERROR = 0x10;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONWARNING = 0x30;
inline constexpr int MB_ICONINFORMATION = 0x40;
inline constexpr int MB_DEFBUTTON1 = 0x0;
inline constexpr int MB_DEFBUTTON2 = 0x100;
inline constexpr int MB_DEFBUTTON3 = 0x200;
inline constexpr int MB_DEFBUTTON4 = 0x300;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;
inline constexpr int mrAll = 12;
inline constexpr int mrYesToAll = 14;

// OK, Yes, Continue, All and Yes to all: a box or dialog closed with one of
// these counts as accepted.
bool IsPositiveResult(int AResult);

// How long a balloon message stays, in milliseconds.
inline constexpr int BallonVisibleTime = 3000;

// Shows the boxes of the message service and plays its sounds.
class TMsgPresenter
{
public:
    virtual ~TMsgPresenter();
    // Shows a modal box; answers the identifier of the chosen button.
    virtual int MessageBox(const QString &AText, const QString &ACaption, int AFlags) = 0;
    // Plays the system sound of a box kind (one of the MB_ICON values).
    virtual void MessageBeep(int AFlags) = 0;
};

// The program's presenter: a QMessageBox owned by the active window, with
// buttons, icon and default button taken from the Windows flags.
class TMessageBoxPresenter : public TMsgPresenter
{
public:
    int MessageBox(const QString &AText, const QString &ACaption, int AFlags) override;
    void MessageBeep(int AFlags) override;

    // The box MessageBox shows, built but not shown. The text is plain text
    // (never rich text), CR LF line breaks as line breaks.
    static std::unique_ptr<QMessageBox> CreateBox(const QString &AText, const QString &ACaption,
                                                  int AFlags, QWidget *AParent = nullptr);
    // The identifier of the button chosen in a box of CreateBox.
    static int ResultOf(const QMessageBox &ABox);
    // The button identifiers of the flags' low four bits, in Windows order.
    static QList<int> ButtonsOf(int AFlags);
    // The identifier of the default button (what Enter answers).
    static int DefaultResultOf(int AFlags);
};

// The presenter every box goes through: the installed one, or the
// QMessageBox presenter when none is installed.
TMsgPresenter *MsgPresenter();
// Installs APresenter (not owned; nullptr goes back to the QMessageBox
// presenter) and answers the one it replaces.
TMsgPresenter *SetMsgPresenter(TMsgPresenter *APresenter);

// The message service: boxes, questions, the display of a caught exception,
// balloon hints, balloon messages and the wait window. Reached through the
// shared instance XeltaMsg; holds no state of its own. Texts with AValores
// are formatted with Format first; a pattern that does not fit its values
// raises EConvertError and shows nothing. The caption and exception
// parameters are templates so that a braced list of one text, {server},
// always reaches AValores and never becomes the caption.
class TXeltaMsg
{
public:
    int ShowMsg(const QString &AMsg, int ABotones);
    int ShowMsg(const QString &AMsg, const QString &ACaption, int ABotones);

    void ShowMsgInfo(const QString &AMsg);
    template <typename TText>
        requires std::convertible_to<const TText &, QString>
    void ShowMsgInfo(const QString &AMsg, const TText &ACaption)
    {
        ShowMsg(AMsg, QString(ACaption), MB_ICONINFORMATION);
    }
    void ShowMsgInfo(const QString &AMsg, const QVariantList &AValores);
    void ShowMsgInfo(const QString &AMsg, const QString &ACaption, const QVariantList &AValores);

    void ShowMsgWarning(const QString &AMsg);
    template <typename TText>
        requires std::convertible_to<const TText &, QString>
    void ShowMsgWarning(const QString &AMsg, const TText &ACaption)
    {
        ShowMsg(AMsg, QString(ACaption), MB_ICONWARNING);
    }
    void ShowMsgWarning(const QString &AMsg, const QVariantList &AValores);
    void ShowMsgWarning(const QString &AMsg, const QString &ACaption, const QVariantList &AValores);

    void ShowMsgError(const QString &AMsg);
    template <typename TText>
        requires std::convertible_to<const TText &, QString>
    void ShowMsgError(const QString &AMsg, const TText &ACaption)
    {
        ShowMsg(AMsg, QString(ACaption), MB_ICONERROR);
    }
    void ShowMsgError(const QString &AMsg, const QVariantList &AValores);
    void ShowMsgError(const QString &AMsg, const QString &ACaption, const QVariantList &AValores);
    // AMsg + CR LF is the pattern, formatted with the exception's message:
    // put "%s" into AMsg to show it.
    template <typename E>
        requires std::derived_from<E, Exception>
    void ShowMsgError(const QString &AMsg, const E &e)
    {
        ShowExceptionError(AMsg, nullptr, e);
    }
    template <typename E>
        requires std::derived_from<E, Exception>
    void ShowMsgError(const QString &AMsg, const QString &ACaption, const E &e)
    {
        ShowExceptionError(AMsg, &ACaption, e);
    }

    // The caller's message, a blank line, the exception's message in quotes
    // and its class name, in an error box. The exception's texts are never
    // read as a pattern.
    void MostrarExcepcion(const Exception &E, const QString &sMensaje);
    void MostrarExcepcion(const Exception &E, const QString &sMensaje, const QVariantList &AValores);

    // Yes/No with the warning icon and No as the default button; true for Yes.
    bool ShowMsgPregunta(const QString &AText);
    bool ShowMsgPregunta(const QString &AText, const QString &ACaption);

    // One shared balloon hint pointing at AControl; the title defaults to the
    // application's title. ADelay and AHideAfter in milliseconds (-1 keeps it).
    // AImageList (may be nullptr) is copied; the caller's list may go at once.
    void ShowHint(QWidget *AControl, const QString &ADescripcion, int ADelay, int AHideAfter);
    void ShowHint(QWidget *AControl, const QString &ADescripcion, const QString &ATitle, int ADelay,
                  int AHideAfter);
    void ShowHint(QWidget *AControl, const QString &ADescripcion, int AImageIndex,
                  const QList<QIcon> *AImageList, int ADelay, int AHideAfter);
    void ShowHint(QWidget *AControl, const QString &ADescripcion, const QString &ATitle, int AImageIndex,
                  const QList<QIcon> *AImageList, int ADelay, int AHideAfter);
    // Hides and frees the shared balloon hint, if there is one.
    void HideHint();

    // A balloon message on the caller's balloon, shown for BallonVisibleTime
    // and painted before returning (pending events run); ASound plays the
    // system sound of its kind.
    void ShowMsgBallonInfo(TBalloonHint *ABallon, const QString &ACaption, const QString &AText,
                           QWidget *AControl, bool ASound);
    void ShowMsgBallonWarning(TBalloonHint *ABallon, const QString &ACaption, const QString &AText,
                              QWidget *AControl, bool ASound);
    void ShowMsgBallonError(TBalloonHint *ABallon, const QString &ACaption, const QString &AText,
                            QWidget *AControl, bool ASound);

    // Opens the wait window (owned by AOwner, or by the application when
    // nullptr), visible and painted when this returns.
    TfrmWait *ShowWait(const QString &AMsg, const QString &ACaption, TProgressBarStyle AEstilo,
                       TProgressBarState AEstado, QWidget *AOwner);
    // Frees the wait window; nothing for nullptr.
    void HideWait(TfrmWait *AfrmWait);

private:
    // No caption: the application's title.
    void ShowExceptionError(const QString &AMsg, const QString *ACaption, const Exception &e);
};

// The shared instance. CreateXeltaMsg at program start (before any window),
// FreeXeltaMsg at its end while the application object still exists: it
// also frees the shared balloon hint and the wait windows of the application.
extern TXeltaMsg *XeltaMsg;
void CreateXeltaMsg();
void FreeXeltaMsg();

// The shared balloon hint of ShowHint, or nullptr when there is none.
TBalloonHint *SharedBalloonHint();
