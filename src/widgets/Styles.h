#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QRgb>
#include <QString>

class QPainter;
class QPalette;
class QRect;
class QWidget;

// The colours of the program's named styles, for the widgets that paint with
// them and for the data module that offers them as styles.
namespace StyleColors {
inline constexpr QRgb FondoAzulContenido = 0xEFF6FB;
inline constexpr QRgb FondoAzulHeaders = 0x80B6DA;
inline constexpr QRgb FondoVerdeContenido = 0xEEFBF9;
inline constexpr QRgb FondoVerdeHeaders = 0x1ABC9C;
inline constexpr QRgb ReadOnlyFondo = 0xFBFBFB;
inline constexpr QRgb ReadOnlyTexto = 0xC0C0C0;
} // namespace StyleColors

// A named look that views apply to their parts: background, text colour and
// font, each only when set.
class TcxStyle : public QObject
{
    Q_OBJECT

public:
    explicit TcxStyle(QObject *AOwner = nullptr);

    QColor Color;      // background; invalid when not set
    QColor TextColor;  // invalid when not set
    QFont Font;
    bool HasFont = false;

    void SetFont(const QFont &AFont);
};

// "Segoe UI", the font every window is laid out for, AHeight pixels high.
// Where it is not installed, the first installed face of SustitutosSegoe()
// takes its place.
QFont FuenteSegoe(int AHeight, QFont::Weight AWeight = QFont::Normal);

// A face that takes the place of "Segoe UI", and the Debian package that
// brings it (empty when none does).
struct TSustitutoSegoe
{
    QString Familia;
    QString Paquete;
};

// The faces in the order tried: those of similar width first (the program's
// package depends on one), and last "DejaVu Sans", the face that fontconfig
// itself pulls in, so that every Debian system shows one of the list.
const QList<TSustitutoSegoe> &SustitutosSegoe();

// The styles a module offers to the windows of the program.
class TcxStyleRepository : public QObject
{
    Q_OBJECT

public:
    explicit TcxStyleRepository(QObject *AOwner = nullptr);
    // A new style owned by the repository, named AName.
    TcxStyle *CreateStyle(const QString &AName);
};

// A check box as AWidget's style draws it, for views that paint their items.
void DrawCheckBox(QPainter *APainter, const QWidget *AWidget, const QRect &ARect, bool AChecked, bool AEnabled);

// The contrast of two colours as screen-reading guidelines measure it, from
// 1 (the same) to 21 (black on white).
double Contraste(const QColor &AUno, const QColor &AOtro);

// The text colour for a background of ours: the palette's own text when it
// reads on it, else black or white, whichever reads better.
QColor TextoSobre(const QColor &AFondo, const QPalette &APaleta);

// A quieter text colour (captions, notes) that still reads on the palette's
// base colour.
QColor TextoSecundario(const QPalette &APaleta);

// The window's background in the desktop's theme: the colour of its text
// boxes (white in a light theme) with the text colour that goes with it,
// so a dark theme darkens both.
void FondoDelTema(QWidget *AWidget);
