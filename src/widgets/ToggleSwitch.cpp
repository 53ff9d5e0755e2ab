#include "ToggleSwitch.h"

#include <QPainter>
#include <QStyleOptionFocusRect>

namespace {

constexpr int TrackWidth = 36;
constexpr int TrackHeight = 18;
constexpr int CaptionGap = 8;

} // namespace

TToggleSwitch::TToggleSwitch(const QString &ACaption, QWidget *AParent)
    : QAbstractButton(AParent)
{
    setCheckable(true);
    setText(ACaption);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize TToggleSwitch::sizeHint() const
{
    const QFontMetrics fm(font());
    const int textWidth = text().isEmpty() ? 0 : CaptionGap + fm.horizontalAdvance(text());
    return QSize(TrackWidth + textWidth + 4, std::max(TrackHeight, fm.height()) + 4);
}

QRect TToggleSwitch::TrackRect() const
{
    return QRect(1, (height() - TrackHeight) / 2, TrackWidth, TrackHeight);
}

bool TToggleSwitch::hitButton(const QPoint &APos) const
{
    return rect().contains(APos);
}

void TToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect track = TrackRect();
    const bool on = isChecked();
    const QColor accent = isEnabled() ? QColor(0x1A, 0xBC, 0x9C) : QColor(0xC0, 0xC0, 0xC0);
    const QColor off = isEnabled() ? QColor(0x9A, 0x9A, 0x9A) : QColor(0xD0, 0xD0, 0xD0);

    p.setPen(Qt::NoPen);
    p.setBrush(on ? accent : QColor(Qt::white));
    if (!on)
        p.setPen(QPen(off, 1.5));
    const qreal radius = TrackHeight / 2.0;
    p.drawRoundedRect(QRectF(track).adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);

    const int knob = TrackHeight - 8;
    const int knobX = on ? track.right() - 4 - knob : track.left() + 4;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(Qt::white) : off);
    p.drawEllipse(QRect(knobX, track.top() + 4, knob, knob));

    if (!text().isEmpty()) {
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        const QRect textRect(track.right() + CaptionGap, 0, width() - track.right() - CaptionGap, height());
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = p.boundingRect(textRect, Qt::AlignVCenter | Qt::AlignLeft, text()).adjusted(-2, 0, 2, 0);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
        }
    }
}
