/*
 * Provides the modal wait window: a word-wrapped message, a progress bar and a taskbar progress
 * indicator. TWaitProgress is the single front for progress settings and mirrors each one to both
 * the bar and the taskbar. TProgressBar keeps its own min, max, position and style and re-derives
 * the Qt range each time one changes. The window's height follows the message at a fixed width.
 * Windows opened without an owner go into a static list of QPointers, so
 * FreeApplicationWaitWindows can delete whichever ones remain.
 */
#include "fWait.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The fixed client width. FitHeight derives the height from the wrapped message at this width.
constexpr int ClientWidth = 645;

// Wait windows opened without an owner belong to the application.
QList<QPointer<TfrmWait>> &ApplicationWaitWindows()
{
    // QPointer entries become null if a window is destroyed by another path, so deleting their
    // data stays a no-op for those.
    static QList<QPointer<TfrmWait>> windows;
    return windows;
}

} // namespace

// ---------------------------------------------------------------- TProgressBar

TProgressBar::TProgressBar(QWidget *AParent)
    : QProgressBar(AParent)
{
    setTextVisible(false);
    // Applies the defaults straight away, so the bar starts in the state its fields describe.
    Apply();
}

void TProgressBar::SetMin(int AValue)
{
    FMin = AValue;
    Apply();
}

void TProgressBar::SetMax(int AValue)
{
    FMax = AValue;
    Apply();
}

void TProgressBar::SetPosition(int AValue)
{
    FPosition = AValue;
    Apply();
}

void TProgressBar::SetStyle(TProgressBarStyle AValue)
{
    FStyle = AValue;
    Apply();
}

void TProgressBar::SetState(TProgressBarState AValue)
{
    FState = AValue;
    // The platform's colours: red for an error, yellow for a pause.
    QColor chunk = QApplication::palette(this).color(QPalette::Highlight);
    // Any other state keeps the palette's Highlight colour.
    if (FState == pbsError)
        chunk = QColor(0xDA, 0x26, 0x26);
    else if (FState == pbsPaused)
        chunk = QColor(0xDA, 0xCB, 0x26);
    QPalette pal = palette();
    pal.setColor(QPalette::Highlight, chunk);
    setPalette(pal);
}

void TProgressBar::Apply()
{
    // A range of 0..0 is Qt's moving "busy" bar.
    if (FStyle == pbstMarquee) {
        // Returns early without touching FMin, FMax or FPosition, so switching back from marquee
        // restores the earlier range and position.
        setRange(0, 0);
        return;
    }
    // An inverted range collapses onto FMin and the position is clamped into it. For example, min
    // 10, max 5 and position 3 give the range 10..10 with value 10.
    const int max = std::max(FMin, FMax);
    setRange(FMin, max);
    setValue(std::clamp(FPosition, FMin, max));
}

// --------------------------------------------------------------- TWaitProgress

TWaitProgress::TWaitProgress(TfrmWait *AOwner)
    : FOwner(AOwner)
{
    // Dereferences the owner's bar and taskbar, so the owner must create both before it creates
    // this object. The bar and taskbar start at zero, normal and no taskbar progress.
    FOwner->pbrWait->SetPosition(0);
    FOwner->pbrWait->SetStyle(pbstNormal);
    FOwner->pbrWait->SetState(pbsNormal);
    FOwner->tbrWait->SetProgressState(TTaskBarProgressState::None);
    FOwner->tbrWait->SetProgressValue(0);
}

TWaitProgress::~TWaitProgress()
{
    FOwner = nullptr;
}

void TWaitProgress::SetMin(int AValue)
{
    FMin = AValue;
    FOwner->pbrWait->SetMin(AValue);
}

void TWaitProgress::SetMax(int AValue)
{
    FMax = AValue;
    FOwner->pbrWait->SetMax(AValue);
    // Only the maximum goes to the taskbar. The minimum is applied to the bar alone.
    FOwner->tbrWait->SetProgressMaxValue(AValue);
}

void TWaitProgress::SetPosition(int AValue)
{
    FPosition = AValue;
    FOwner->pbrWait->SetPosition(AValue);
    FOwner->tbrWait->SetProgressValue(AValue);
}

void TWaitProgress::SetStyle(TProgressBarStyle AValue)
{
    FStyle = AValue;
    FOwner->pbrWait->SetStyle(AValue);
    // Marquee maps to the indeterminate taskbar state, and every other style maps to normal.
    FOwner->tbrWait->SetProgressState(AValue == pbstMarquee ? TTaskBarProgressState::Indeterminate
                                                            : TTaskBarProgressState::Normal);
}

void TWaitProgress::SetState(TProgressBarState AValue)
{
    FState = AValue;
    FOwner->pbrWait->SetState(AValue);
    switch (AValue) {
    case pbsNormal:
        FOwner->tbrWait->SetProgressState(TTaskBarProgressState::Normal);
        break;
    case pbsError:
        FOwner->tbrWait->SetProgressState(TTaskBarProgressState::Error);
        break;
    case pbsPaused:
        FOwner->tbrWait->SetProgressState(TTaskBarProgressState::Paused);
        break;
    }
}

// -------------------------------------------------------------------- TfrmWait

TfrmWait::TfrmWait(QWidget *AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmWait"));
    setWindowTitle(QStringLiteral("Un momento por favor"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // The background of text boxes in the desktop's theme (white in a light
    // one) with its own text colour, so a dark theme keeps the text readable.
    QPalette pal = palette();
    // All three colour groups get the same mapping, so an inactive or disabled window keeps the
    // same colours.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Window, pal.color(group, QPalette::Base));
        pal.setColor(group, QPalette::WindowText, pal.color(group, QPalette::Text));
    }
    setPalette(pal);
    setAutoFillBackground(true);

    lblMsg = new QLabel(QStringLiteral("Un momento por favor"), this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setFont(QFont(QStringLiteral("Tahoma"), 12));
    // Plain text, so markup in a message is shown as written.
    lblMsg->setTextFormat(Qt::PlainText);
    lblMsg->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblMsg->setWordWrap(true);
    lblMsg->setContentsMargins(9, 0, 9, 0);

    pbrWait = new TProgressBar(this);
    pbrWait->setObjectName(QStringLiteral("pbrWait"));
    pbrWait->setFixedHeight(17);
    pbrWait->setAccessibleName(QStringLiteral("Progreso"));

    tbrWait = new TTaskbar(this);
    tbrWait->setObjectName(QStringLiteral("tbrWait"));

    // Margins of the label (top 15, bottom 3) and of the bar (top 30,
    // sides 15, bottom 3), then the window's own 15 at the bottom.
    FLayout = new QVBoxLayout(this);
    FLayout->setContentsMargins(0, 15, 0, 3 + 15);
    FLayout->setSpacing(0);
    FLayout->addWidget(lblMsg);
    FLayout->addSpacing(3 + 30);
    auto *barRow = new QHBoxLayout;
    barRow->setContentsMargins(15, 0, 15, 0);
    barRow->addWidget(pbrWait);
    FLayout->addLayout(barRow);

    // Created after pbrWait and tbrWait exist, because the TWaitProgress constructor sets both.
    FWaitProgress = std::make_unique<TWaitProgress>(this);
    // FitHeight sizes the window once here, for the default label.
    FitHeight();

    // Only windows without an owner are registered, since Qt parenting frees the owned ones with
    // their owner.
    if (!AOwner)
        ApplicationWaitWindows().append(this);
    // Nothing else of the program takes input while it waits.
    setWindowModality(Qt::ApplicationModal);
}

void TfrmWait::reject()
{
    // Escape, which QDialog routes to reject, only emits Cancelado. The window is not hidden here.
    emit Cancelado();
}

TfrmWait::~TfrmWait()
{
    FWaitProgress.reset();
    // Drops this window's entry, whether or not it was registered.
    ApplicationWaitWindows().removeAll(this);
}

QString TfrmWait::Msg() const
{
    return lblMsg->text();
}

void TfrmWait::SetMsg(const QString &AValue)
{
    lblMsg->setText(AValue);
    // A new message can wrap to a different number of lines, so the window's height is recomputed
    // before the label repaints at once.
    FitHeight();
    lblMsg->repaint();
}

void TfrmWait::FitHeight()
{
    // Activating the layout first makes the height query reflect the current label text.
    FLayout->activate();
    int height = FLayout->totalHeightForWidth(ClientWidth);
    // totalHeightForWidth is negative when no item's height depends on its width, and then the
    // size hint's height is used instead.
    if (height < 0)
        height = FLayout->totalSizeHint().height();
    setFixedSize(ClientWidth, height);
}

void TfrmWait::CenterOnOwner()
{
    QWidget *owner = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    // With no parent, the active window can be this very dialog, and it must not centre on itself.
    if (owner == this)
        owner = nullptr;
    QRect target;
    if (owner)
        target = owner->geometry();
    else if (QScreen *s = screen())
        target = s->availableGeometry();
    else
        return;
    // Client areas: the frames are not known before the window is shown.
    QRect client = geometry();
    client.moveCenter(target.center());
    setGeometry(client);
}

void FreeApplicationWaitWindows()
{
    // The list is copied and cleared before any delete, because each TfrmWait destructor calls
    // removeAll on that same list.
    const QList<QPointer<TfrmWait>> windows = ApplicationWaitWindows();
    ApplicationWaitWindows().clear();
    for (const QPointer<TfrmWait> &frm : windows)
        delete frm.data();
}
