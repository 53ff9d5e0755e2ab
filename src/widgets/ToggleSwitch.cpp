/*
 * A checkable button drawn as a sliding switch, with an optional caption to its right and optional
 * short texts inside the track. TrackRect sizes the track, widening it to fit the wider state
 * text, and both sizeHint and paintEvent build on it, so SetStateTexts must refresh the geometry
 * as well as repaint. A click anywhere in the widget toggles it.
 */
#include "ToggleSwitch.h"

#include <QPainter>
#include <QStyleOptionFocusRect>

namespace {

constexpr int TrackWidth = 36;
constexpr int TrackHeight = 18;
constexpr int KnobMargin = 4;
// A 10-pixel knob, leaving 4 pixels of track around it at top and bottom.
constexpr int Knob = TrackHeight - 2 * KnobMargin;
constexpr int StateTextMargin = 6;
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

void TToggleSwitch::SetStateTexts(const QString &AOn, const QString &AOff)
{
    FOn = AOn;
    FOff = AOff;
    // The track width, and so sizeHint, depends on these texts.
    updateGeometry();
    update();
}

QFont TToggleSwitch::StateFont() const
{
    QFont small = font();
    small.setPixelSize(11);
    return small;
}

QRect TToggleSwitch::TrackRect() const
{
    int width = TrackWidth;
    if (!FOn.isEmpty() || !FOff.isEmpty()) {
        // The knob on one side, the wider state text on the other.
        const QFontMetrics fm(StateFont());
        const int text = std::max(fm.horizontalAdvance(FOn), fm.horizontalAdvance(FOff));
        // Room for the knob and its margin plus the text with a margin on each side. A 30-pixel
        // text needs 4 + 10 + 12 + 30 = 56, wider than the default 36.
        width = std::max(width, KnobMargin + Knob + 2 * StateTextMargin + text);
    }
    // Placed one pixel in from the left and centred vertically in the widget's current height.
    return QRect(1, (height() - TrackHeight) / 2, width, TrackHeight);
}

QSize TToggleSwitch::sizeHint() const
{
    const QFontMetrics fm(font());
    const int textWidth = text().isEmpty() ? 0 : CaptionGap + fm.horizontalAdvance(text());
    // Track, caption gap and caption, plus 4 pixels of slack. The height is the taller of the
    // track and the font's line, plus 4.
    return QSize(TrackRect().width() + textWidth + 4, std::max(TrackHeight, fm.height()) + 4);
}

bool TToggleSwitch::hitButton(const QPoint &APos) const
{
    // The whole widget responds to clicks, caption included, not only the track.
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
    // Inset by half the 1.5 pen width so the off state's outline stays inside the track. A radius
    // of half the height makes the ends fully round.
    p.drawRoundedRect(QRectF(track).adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);

    // The knob sits 4 pixels from the right end when on and 4 pixels from the left end when off.
    const int knobX = on ? track.right() - KnobMargin - Knob : track.left() + KnobMargin;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(Qt::white) : off);
    p.drawEllipse(QRect(knobX, track.top() + KnobMargin, Knob, Knob));

    const QString state = StateText();
    if (!state.isEmpty()) {
        // Beside the knob, on the side it left free.
        const int freeLeft = on ? track.left() + StateTextMargin : track.left() + KnobMargin + Knob + StateTextMargin;
        const int freeWidth = track.width() - KnobMargin - Knob - 2 * StateTextMargin;
        p.setFont(StateFont());
        p.setPen(on ? QColor(Qt::white) : (isEnabled() ? QColor(0x60, 0x60, 0x60) : off));
        p.drawText(QRect(freeLeft, track.top(), freeWidth, track.height()), Qt::AlignCenter, state);
        p.setFont(font());
    }

    if (!text().isEmpty()) {
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        // The caption runs from 8 pixels right of the track to the widget's right edge.
        const QRect textRect(track.right() + CaptionGap, 0, width() - track.right() - CaptionGap, height());
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            // The focus frame hugs the caption's drawn text, widened by 2 pixels on each side. A
            // switch with no caption therefore shows no focus frame.
            focus.rect = p.boundingRect(textRect, Qt::AlignVCenter | Qt::AlignLeft, text()).adjusted(-2, 0, 2, 0);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
        }
    }
}
