#pragma once

#include <QIcon>
#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// Icon kinds of a balloon message, numbered as the suite's balloon component
// numbers them.
enum TJvIconKind {
    ikCustomIcon,
    ikNone,
    ikApplication,
    ikError,
    ikInformation,
    ikQuestion,
    ikWarning
};

// A balloon pointing at a control: a tool-tip window with an icon, a bold
// title and a text. It serves as the shared hint of the message service
// (Title, Description, image, Delay, HideAfter, ShowHint/HideHint) and as the
// balloon component a window owns for balloon messages (ActivateHint).
class TBalloonHint : public QWidget
{
    Q_OBJECT

public:
    explicit TBalloonHint(QWidget *AOwner = nullptr);
    ~TBalloonHint() override;

    QString Title() const { return FTitle; }
    void SetTitle(const QString &AValue) { FTitle = AValue; }
    QString Description() const { return FDescription; }
    void SetDescription(const QString &AValue) { FDescription = AValue; }
    // The picture is Images[ImageIndex] when both name one; otherwise the
    // icon of IconKind (none by default).
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int AValue) { FImageIndex = AValue; }
    // Kept by value: a caller's list may be gone before the delay ends.
    QList<QIcon> Images() const { return FImages; }
    void SetImages(const QList<QIcon> &AValue) { FImages = AValue; }
    TJvIconKind IconKind() const { return FIconKind; }
    // Milliseconds between ShowHint and the balloon appearing.
    int Delay() const { return FDelay; }
    void SetDelay(int AValue) { FDelay = AValue; }
    // Milliseconds the balloon stays; -1 (or any value below 1) keeps it
    // until hidden.
    int HideAfter() const { return FHideAfter; }
    void SetHideAfter(int AValue) { FHideAfter = AValue; }

    // Shows the balloon against AControl after Delay.
    void ShowHint(QWidget *AControl);
    void HideHint();
    // Shown, or waiting for its delay to show.
    bool ShowingHint() const { return FShowing; }
    QWidget *Control() const { return FControl; }

    // Shows a balloon message at once for AVisibleTime milliseconds.
    void ActivateHint(QWidget *AControl, const QString &AText, TJvIconKind AIconKind,
                      const QString &AHeader, int AVisibleTime);
    // The visible time of the last ActivateHint.
    int VisibleTime() const { return FVisibleTime; }

protected:
    void paintEvent(QPaintEvent *AEvent) override;

private:
    void Present(int AHideAfter);
    QIcon CurrentIcon() const;
    QPainterPath Outline() const;

    QString FTitle;
    QString FDescription;
    int FImageIndex = -1;
    QList<QIcon> FImages;
    TJvIconKind FIconKind = ikNone;
    int FDelay = 0;
    int FHideAfter = -1;
    int FVisibleTime = 0;
    bool FShowing = false;
    bool FTailUp = true;
    int FTailX = 0;
    int FBodyTop = 0;
    QRect FIconRect;
    QRect FTitleRect;
    QRect FDescRect;
    QPointer<QWidget> FControl;
    QTimer FDelayTimer;
    QTimer FHideTimer;
};
