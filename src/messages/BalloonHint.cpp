/*
 * Draws a balloon hint, which is a frameless tool-tip window holding an optional icon, a bold
 * title and a word-wrapped text, with a tail pointing at a control. ShowHint arms a single-shot
 * delay timer, or presents at once when the delay is not positive. ActivateHint presents at once.
 * Present measures the content, places the window below or above the control and records the body
 * offset, tail position and content rectangles. Outline and paintEvent then read that recorded
 * state. A second single-shot timer calls HideHint when the hide time is positive.
 */
#include "BalloonHint.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace {
constexpr int Margin = 10;
constexpr int IconSize = 16;
constexpr int Spacing = 6;
constexpr int MaxTextWidth = 300;
constexpr int TailHeight = 10;
constexpr int TailHalfWidth = 8;
constexpr int Radius = 6;
} // namespace

// The delay timer calls Present with FHideAfter as it stands when the timer fires, so a
// SetHideAfter made during the delay still takes effect.
TBalloonHint::TBalloonHint(QWidget *AOwner)
    : QWidget(AOwner, Qt::ToolTip | Qt::FramelessWindowHint)
{
    // Keeps keyboard focus on the application's window while the balloon shows.
    setAttribute(Qt::WA_ShowWithoutActivating);
    FDelayTimer.setSingleShot(true);
    FHideTimer.setSingleShot(true);
    connect(&FDelayTimer, &QTimer::timeout, this, [this] { Present(FHideAfter); });
    connect(&FHideTimer, &QTimer::timeout, this, &TBalloonHint::HideHint);
}

TBalloonHint::~TBalloonHint() = default;

void TBalloonHint::ShowHint(QWidget *AControl)
{
    // Both timers stop first, so a pending show or hide from an earlier call cannot fire against
    // the new control or content.
    FDelayTimer.stop();
    FHideTimer.stop();
    FControl = AControl;
    // Set already during the delay, so ShowingHint reports a balloon that is waiting to appear.
    FShowing = true;
    if (FDelay > 0)
        FDelayTimer.start(FDelay);
    else
        Present(FHideAfter);
}

void TBalloonHint::HideHint()
{
    FDelayTimer.stop();
    FHideTimer.stop();
    FShowing = false;
    hide();
}

void TBalloonHint::ActivateHint(QWidget *AControl, const QString &AText, TJvIconKind AIconKind,
                                const QString &AHeader, int AVisibleTime)
{
    FDelayTimer.stop();
    FHideTimer.stop();
    FControl = AControl;
    FDescription = AText;
    FTitle = AHeader;
    FIconKind = AIconKind;
    // Clearing the image list and setting the index to -1 makes CurrentIcon fall through to the
    // icon of AIconKind.
    FImages.clear();
    FImageIndex = -1;
    FVisibleTime = AVisibleTime;
    FShowing = true;
    Present(AVisibleTime);
}

QIcon TBalloonHint::CurrentIcon() const
{
    // The index must name an existing entry of FImages. Otherwise the icon comes from FIconKind,
    // and ikCustomIcon and ikNone both give a null icon, which means no icon is drawn.
    if (FImageIndex >= 0 && FImageIndex < FImages.size())
        return FImages.at(FImageIndex);
    switch (FIconKind) {
    case ikError:
        return style()->standardIcon(QStyle::SP_MessageBoxCritical);
    case ikInformation:
        return style()->standardIcon(QStyle::SP_MessageBoxInformation);
    case ikQuestion:
        return style()->standardIcon(QStyle::SP_MessageBoxQuestion);
    case ikWarning:
        return style()->standardIcon(QStyle::SP_MessageBoxWarning);
    case ikApplication:
        return QApplication::windowIcon();
    case ikCustomIcon:
    case ikNone:
        break;
    }
    return {};
}

void TBalloonHint::Present(int AHideAfter)
{
    // The bold font here must match the one paintEvent uses for the title, or the text would not
    // fit the measured rectangle.
    QFont titleFont = font();
    titleFont.setBold(true);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics textMetrics(font());
    // Wraps at MaxTextWidth with a height that is effectively unlimited, so the bounding
    // rectangles give the wrapped height.
    const QRect wrap(0, 0, MaxTextWidth, 100000);

    const bool hasIcon = !CurrentIcon().isNull();
    const QRect titleBox = FTitle.isEmpty()
        ? QRect() : titleMetrics.boundingRect(wrap, Qt::TextWordWrap, FTitle);
    const QRect textBox = FDescription.isEmpty()
        ? QRect() : textMetrics.boundingRect(wrap, Qt::TextWordWrap, FDescription);

    // Worked example with no icon, a 100x20 title and a 200x40 text: the header is 100x20 and gap
    // is 6. bodyWidth is 20+200=220, bodyHeight is 20+20+6+40=86 and totalHeight is 96.
    const int headerWidth = (hasIcon ? IconSize + Spacing : 0) + titleBox.width();
    const int headerHeight = std::max(hasIcon ? IconSize : 0, titleBox.height());
    const int gap = headerHeight > 0 && textBox.height() > 0 ? Spacing : 0;
    const int bodyWidth = 2 * Margin + std::max(headerWidth, textBox.width());
    const int bodyHeight = 2 * Margin + headerHeight + gap + textBox.height();
    const int totalHeight = bodyHeight + TailHeight;

    QScreen *screen = FControl ? FControl->screen() : QGuiApplication::primaryScreen();
    // With no screen, a 65536-pixel square stands in, so placement never clamps.
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
    QPoint below = QCursor::pos();
    QPoint above = below;
    if (FControl) {
        below = FControl->mapToGlobal(QPoint(FControl->width() / 2, FControl->height()));
        above = FControl->mapToGlobal(QPoint(FControl->width() / 2, 0));
    }
    // The tail points up (balloon below the control) when the balloon fits above the available
    // bottom edge, or when it would also overflow the top edge.
    FTailUp = below.y() + totalHeight <= avail.bottom() || above.y() - totalHeight < avail.top();
    const QPoint anchor = FTailUp ? below : above;
    // Unclamped, the tail tip lands 3*Radius+TailHalfWidth = 26 px from the left edge. The max()
    // keeps the upper bound at or above the lower bound, as std::clamp requires, even when the
    // balloon is wider than the screen.
    const int x = std::clamp(anchor.x() - 3 * Radius - TailHalfWidth, avail.left(),
                             std::max(avail.left(), avail.right() + 1 - bodyWidth));
    const int y = FTailUp ? anchor.y() : anchor.y() - totalHeight;
    // Keeps the tail's base within the straight part of the edge, at least Radius+TailHalfWidth
    // (14 px) from either side.
    FTailX = std::clamp(anchor.x() - x, Radius + TailHalfWidth, bodyWidth - Radius - TailHalfWidth);
    FBodyTop = FTailUp ? TailHeight : 0;

    const int left = Margin;
    const int top = FBodyTop + Margin;
    FIconRect = hasIcon ? QRect(left, top + (headerHeight - IconSize) / 2, IconSize, IconSize) : QRect();
    FTitleRect = titleBox.isNull()
        ? QRect() : QRect(left + (hasIcon ? IconSize + Spacing : 0), top + (headerHeight - titleBox.height()) / 2,
                          titleBox.width(), titleBox.height());
    FDescRect = textBox.isNull()
        ? QRect() : QRect(left, top + headerHeight + gap, textBox.width(), textBox.height());

    setFixedSize(bodyWidth, totalHeight);
    move(x, y);
    // The mask clips the window to the rounded body plus the tail, so the corners and the area
    // beside the tail are not part of the window.
    setMask(QRegion(Outline().toFillPolygon().toPolygon()));
    show();
    raise();
    update();
    if (AHideAfter > 0)
        FHideTimer.start(AHideAfter);
}

QPainterPath TBalloonHint::Outline() const
{
    // The half-pixel offset centres the 1 px pen on pixel boundaries. The body excludes the
    // TailHeight strip, which is on top when FBodyTop is TailHeight and at the bottom otherwise.
    const QRectF body(0.5, FBodyTop + 0.5, width() - 1.0, height() - TailHeight - 1.0);
    QPainterPath path;
    path.addRoundedRect(body, Radius, Radius);
    QPainterPath tail;
    if (FTailUp) {
        // The tail's base lies 1 px inside the body, so the union has no seam between the body and
        // the tail.
        tail.moveTo(FTailX - TailHalfWidth, body.top() + 1);
        tail.lineTo(FTailX, 0.5);
        tail.lineTo(FTailX + TailHalfWidth, body.top() + 1);
    } else {
        tail.moveTo(FTailX - TailHalfWidth, body.bottom() - 1);
        tail.lineTo(FTailX, height() - 0.5);
        tail.lineTo(FTailX + TailHalfWidth, body.bottom() - 1);
    }
    tail.closeSubpath();
    return path.united(tail);
}

void TBalloonHint::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.setBrush(palette().color(QPalette::ToolTipBase));
    painter.drawPath(Outline());

    const QIcon icon = CurrentIcon();
    if (!icon.isNull())
        icon.paint(&painter, FIconRect);
    if (!FTitleRect.isNull()) {
        QFont titleFont = font();
        titleFont.setBold(true);
        painter.setFont(titleFont);
        // Draws with the same flags and bold font as the measurement in Present. The normal font
        // is then restored for the description.
        painter.drawText(FTitleRect, Qt::TextWordWrap, FTitle);
        painter.setFont(font());
    }
    if (!FDescRect.isNull())
        painter.drawText(FDescRect, Qt::TextWordWrap, FDescription);
}
