/*
 * Draws the small icons in code: each public function hands Pintar a lambda that paints in a 16 by
 * 16 coordinate space, and Pintar renders it at 16 and 32 pixels into one QIcon, from which Qt
 * picks the size it needs.
 */
#include "DBViews.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

// ---------------------------------------------------------------------------
// Dibujos

namespace Dibujos {

namespace {

QIcon Pintar(const std::function<void(QPainter &)> &AWork)
{
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Scaling lets every drawing use 16-unit coordinates: at 32 pixels the factor is 2, so the
        // point (8, 3) lands at (16, 6).
        painter.scale(size / 16.0, size / 16.0);
        AWork(painter);
        // The painter must finish before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QIcon Agregar()
{
    return Pintar([](QPainter &p) {
        p.setPen(QPen(QColor(0x1A, 0x9C, 0x5C), 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
    });
}

QIcon Eliminar()
{
    return Pintar([](QPainter &p) {
        p.setPen(QPen(QColor(0xC0, 0x39, 0x2B), 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    });
}

QIcon Editar()
{
    return Pintar([](QPainter &p) {
        p.setPen(QPen(QColor(0x2C, 0x5F, 0x8A), 1.2));
        p.setBrush(QColor(0xF3, 0xC1, 0x4B));
        QPainterPath pencil;
        pencil.moveTo(3, 13);
        pencil.lineTo(4, 10);
        pencil.lineTo(11, 3);
        pencil.lineTo(13, 5);
        pencil.lineTo(6, 12);
        pencil.closeSubpath();
        p.drawPath(pencil);
    });
}

QIcon Duplicar()
{
    return Pintar([](QPainter &p) {
        p.setPen(QPen(QColor(0x2C, 0x5F, 0x8A), 1.2));
        p.setBrush(QColor(0xEF, 0xF6, 0xFB));
        // The back sheet is drawn first so the front one, 3 units lower and to the right, covers
        // its corner.
        p.drawRoundedRect(QRectF(2.5, 2.5, 8, 9), 1, 1);
        p.setBrush(QColor(0x80, 0xB6, 0xDA));
        p.drawRoundedRect(QRectF(5.5, 5.5, 8, 9), 1, 1);
    });
}

QIcon Ojo(bool ATachado)
{
    return Pintar([ATachado](QPainter &p) {
        p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.3));
        QPainterPath eye;
        eye.moveTo(1.5, 8);
        eye.quadTo(8, 1, 14.5, 8);
        eye.quadTo(8, 15, 1.5, 8);
        p.drawPath(eye);
        p.setBrush(QColor(0x50, 0x50, 0x50));
        p.drawEllipse(QPointF(8, 8), 2.2, 2.2);
        // The crossed eye adds a diagonal stroke over the open one.
        if (ATachado) {
            p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(3, 13), QPointF(13, 3));
        }
    });
}

} // namespace Dibujos
