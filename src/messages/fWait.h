#pragma once

#include "platform/desktop/Taskbar.h"

#include <QDialog>
#include <QProgressBar>
#include <QWidget>

#include <memory>

class QLabel;
class QVBoxLayout;

enum TProgressBarStyle { pbstNormal, pbstMarquee };
enum TProgressBarState { pbsNormal, pbsError, pbsPaused };

// A progress bar with the platform bar's properties: its own range (0..100
// until set), a marquee style and a normal, error or paused state.
class TProgressBar : public QProgressBar
{
    Q_OBJECT

public:
    explicit TProgressBar(QWidget *AParent = nullptr);

    int Min() const { return FMin; }
    void SetMin(int AValue);
    int Max() const { return FMax; }
    void SetMax(int AValue);
    int Position() const { return FPosition; }
    void SetPosition(int AValue);
    TProgressBarStyle Style() const { return FStyle; }
    void SetStyle(TProgressBarStyle AValue);
    TProgressBarState State() const { return FState; }
    void SetState(TProgressBarState AValue);

private:
    void Apply();

    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    TProgressBarStyle FStyle = pbstNormal;
    TProgressBarState FState = pbsNormal;
};

class TfrmWait;

// Drives the wait window's bar and the program's taskbar progress together.
// Its properties answer what was last set through them, never the bar.
class TWaitProgress
{
public:
    explicit TWaitProgress(TfrmWait *AOwner);
    ~TWaitProgress();

    TfrmWait *Owner() const { return FOwner; }
    int Min() const { return FMin; }
    void SetMin(int AValue);
    int Max() const { return FMax; }
    void SetMax(int AValue);
    int Position() const { return FPosition; }
    void SetPosition(int AValue);
    TProgressBarStyle Style() const { return FStyle; }
    void SetStyle(TProgressBarStyle AValue);
    TProgressBarState State() const { return FState; }
    void SetState(TProgressBarState AValue);

private:
    TfrmWait *FOwner;
    int FMax = 0;
    int FMin = 0;
    int FPosition = 0;
    TProgressBarStyle FStyle = pbstNormal;
    TProgressBarState FState = pbsNormal;
};

// The wait window: stays on top while the caller works on the user-interface
// thread, with a message, a progress bar and the taskbar progress. Opened
// with XeltaMsg->ShowWait and closed with XeltaMsg->HideWait. A modal
// dialog: the windows behind it wait too, and Escape asks to cancel.
class TfrmWait : public QDialog
{
    Q_OBJECT

public:
    // Owned by AOwner when given; without one the window belongs to the
    // application and is freed at program end if nobody frees it before.
    explicit TfrmWait(QWidget *AOwner = nullptr);
    ~TfrmWait() override;

    QString Msg() const;
    // Sets the label and repaints it at once: the caller keeps the thread busy.
    void SetMsg(const QString &AValue);
    TWaitProgress *WaitProgress() const { return FWaitProgress.get(); }

    // Centres the window on its owner's window (without one, on the active
    // window or the screen).
    void CenterOnOwner();

    QLabel *lblMsg;
    TProgressBar *pbrWait;
    TTaskbar *tbrWait;

    // Escape asks to cancel; the window stays until the caller hides it.
    void reject() override;

signals:
    void Cancelado();

private:
    void FitHeight();

    QVBoxLayout *FLayout;
    std::unique_ptr<TWaitProgress> FWaitProgress;
};

// Frees the wait windows that belong to the application and are still open;
// run at program end while the application object exists.
void FreeApplicationWaitWindows();
