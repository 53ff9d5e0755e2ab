/*
 * Builds the program's button icons in code instead of loading image files. Each function in
 * Pictures hands a painting lambda to Draw, which runs it once for each pixmap size on a canvas
 * scaled to a 32-unit square and collects the pixmaps into one QIcon, so Qt can pick the closest
 * size when showing it. The lambdas share the colour constants and the Stroke pen, and all of
 * their coordinates are in that 32-unit space.
 */
#include "Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

const QColor Ink(0x34, 0x49, 0x5E);
const QColor Green(0x1A, 0xBC, 0x9C);
const QColor Blue(0x29, 0x80, 0xB9);
const QColor Red(0xC0, 0x39, 0x2B);

// Draws on a 32 x 32 canvas; the icon gets it at 16, 24 and 32 pixels.
QIcon Draw(const std::function<void(QPainter &)> &APaint)
{
    QIcon icon;
    // Each size gets its own pixmap and a fresh painter. The scale maps the 32-unit drawing onto
    // it, for example 0.5 at 16 pixels and 1.5 at 48, so one lambda serves every size.
    for (int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        // Cleared to transparent first, because a new QPixmap's contents are undefined and the
        // icon's corners must let the button show through.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 32.0, size / 32.0);
        APaint(p);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Round caps and joins keep short strokes from looking cut off at small sizes. The default width
// of 2.5 units becomes 1.25 pixels at 16 and 2.5 pixels at 32.
QPen Stroke(const QColor &AColor, qreal AWidth = 2.5)
{
    return QPen(AColor, AWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

} // namespace

namespace Pictures {

QIcon Folder()
{
    // A tab-topped outline filled in the darker orange, then a lighter front panel drawn over its
    // lower part with the same outline pen.
    return Draw([](QPainter &p) {
        QPainterPath path;
        path.moveTo(3, 8);
        path.lineTo(12, 8);
        path.lineTo(15, 11);
        path.lineTo(29, 11);
        path.lineTo(29, 26);
        path.lineTo(3, 26);
        path.closeSubpath();
        p.setPen(Stroke(QColor(0xB9, 0x77, 0x0E), 1.5));
        p.setBrush(QColor(0xF3, 0x9C, 0x12));
        p.drawPath(path);
        p.setBrush(QColor(0xF8, 0xC4, 0x71));
        p.drawRect(QRectF(3, 14, 26, 12));
    });
}

QIcon Eye(bool AOpen)
{
    // The lid is two quadratic curves that meet at (3,16) and (29,16). When closed, the red slash
    // is drawn last so it lies over the pupil.
    return Draw([AOpen](QPainter &p) {
        QPainterPath lid;
        lid.moveTo(3, 16);
        lid.quadTo(16, 3, 29, 16);
        lid.quadTo(16, 29, 3, 16);
        p.setPen(Stroke(Ink, 2));
        p.setBrush(Qt::white);
        p.drawPath(lid);
        p.setBrush(Ink);
        p.drawEllipse(QPointF(16, 16), 4.5, 4.5);
        if (!AOpen) {
            p.setPen(Stroke(Red, 3));
            p.drawLine(QPointF(6, 27), QPointF(26, 5));
        }
    });
}

QIcon ProbarConexion()
{
    // A cylinder drawn from the bottom up: body, bottom ellipse, then the lighter top ellipse last
    // so it covers the body's upper edge. The thick green check crosses its lower right corner.
    return Draw([](QPainter &p) {
        p.setPen(Stroke(Ink, 1.5));
        p.setBrush(Blue);
        p.drawRect(QRectF(4, 7, 18, 18));
        p.drawEllipse(QRectF(4, 21, 18, 7));
        p.setBrush(QColor(0x5D, 0xAD, 0xE2));
        p.drawEllipse(QRectF(4, 3, 18, 7));
        p.setPen(Stroke(Green, 4));
        p.drawLine(QPointF(16, 22), QPointF(21, 27));
        p.drawLine(QPointF(21, 27), QPointF(29, 15));
    });
}

QIcon Guardar()
{
    // A rounded body, then a white shutter at the top edge and a pale label at the bottom, each
    // drawn over the body.
    return Draw([](QPainter &p) {
        p.setPen(Stroke(Ink, 1.5));
        p.setBrush(Blue);
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 4, 14, 9));
        p.setBrush(QColor(0xEC, 0xF0, 0xF1));
        p.drawRect(QRectF(8, 17, 16, 11));
    });
}

QIcon Agregar()
{
    return Draw([](QPainter &p) {
        p.setPen(Stroke(Green, 5));
        p.drawLine(QPointF(16, 6), QPointF(16, 26));
        p.drawLine(QPointF(6, 16), QPointF(26, 16));
    });
}

QIcon Eliminar()
{
    return Draw([](QPainter &p) {
        p.setPen(Stroke(Red, 5));
        p.drawLine(QPointF(6, 16), QPointF(26, 16));
    });
}

QIcon Editar()
{
    // A closed five-point path, with the wide end at the top right and the point at (5,27).
    return Draw([](QPainter &p) {
        p.setPen(Stroke(Ink, 1.5));
        p.setBrush(QColor(0xF3, 0x9C, 0x12));
        QPainterPath pencil;
        pencil.moveTo(22, 4);
        pencil.lineTo(28, 10);
        pencil.lineTo(12, 26);
        pencil.lineTo(5, 27);
        pencil.lineTo(6, 20);
        pencil.closeSubpath();
        p.drawPath(pencil);
    });
}

QIcon Aceptar()
{
    return Draw([](QPainter &p) {
        p.setPen(Stroke(Green, 5));
        p.drawLine(QPointF(6, 17), QPointF(13, 24));
        p.drawLine(QPointF(13, 24), QPointF(26, 8));
    });
}

QIcon Cancelar()
{
    return Draw([](QPainter &p) {
        p.setPen(Stroke(Red, 5));
        p.drawLine(QPointF(8, 8), QPointF(24, 24));
        p.drawLine(QPointF(24, 8), QPointF(8, 24));
    });
}

// The back sheet is drawn first, so the darker front sheet, offset by 6 units, covers its lower
// right part.
QIcon Duplicar()
{
    return Draw([](QPainter &p) {
        p.setPen(Stroke(Ink, 2));
        p.setBrush(QColor(0xEF, 0xF6, 0xFB));
        p.drawRoundedRect(QRectF(5, 5, 16, 18), 2, 2);
        p.setBrush(QColor(0x80, 0xB6, 0xDA));
        p.drawRoundedRect(QRectF(11, 11, 16, 18), 2, 2);
    });
}

} // namespace Pictures
