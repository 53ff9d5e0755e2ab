/*
 * Supplies shared look helpers: named styles created and owned by a repository, a "Segoe UI" font
 * with listed substitutes, a check box drawn by the widget's style, and colour choices based on a
 * luminance contrast ratio. Contraste underlies TextoSobre, which in turn underlies
 * TextoSecundario, so all three use the same 4.5 readability threshold. FondoDelTema rewrites a
 * widget's palette in place so its window colours follow its text-box colours.
 */
#include "Styles.h"

#include <QPalette>
#include <QStyleOptionButton>
#include <QWidget>

#include <algorithm>
#include <cmath>

TcxStyle::TcxStyle(QObject *AOwner)
    : QObject(AOwner)
{
}

void TcxStyle::SetFont(const QFont &AFont)
{
    // HasFont records that a font was set, because a QFont always holds some value and cannot show
    // that it was left unset.
    Font = AFont;
    HasFont = true;
}

const QList<TSustitutoSegoe> &SustitutosSegoe()
{
    // Built once on the first call and returned by reference. FuenteSegoe registers the families
    // in this order.
    static const QList<TSustitutoSegoe> list{
        {QStringLiteral("Selawik"), QString()},
        {QStringLiteral("Noto Sans"), QStringLiteral("fonts-noto-core")},
        {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("fonts-dejavu-extra")},
        {QStringLiteral("DejaVu Sans"), QStringLiteral("fonts-dejavu-core")},
    };
    return list;
}

QFont FuenteSegoe(int AHeight, QFont::Weight AWeight)
{
    // The static initialiser runs once, on the first call, and registers the substitutes for
    // "Segoe UI" before any font of that family is made here. Its result is unused.
    [[maybe_unused]] static const bool substitutes = [] {
        QStringList families;
        for (const TSustitutoSegoe &s : SustitutosSegoe())
            families << s.Familia;
        QFont::insertSubstitutions(QStringLiteral("Segoe UI"), families);
        return true;
    }();
    QFont font(QStringLiteral("Segoe UI"));
    // A pixel size rather than a point size, so AHeight is the height in pixels.
    font.setPixelSize(AHeight);
    font.setWeight(AWeight);
    return font;
}

TcxStyleRepository::TcxStyleRepository(QObject *AOwner)
    : QObject(AOwner)
{
}

TcxStyle *TcxStyleRepository::CreateStyle(const QString &AName)
{
    // Parented to the repository, which deletes it along with itself. The name is the object name,
    // so findChild can find the style.
    auto *style = new TcxStyle(this);
    style->setObjectName(AName);
    return style;
}

void DrawCheckBox(QPainter *APainter, const QWidget *AWidget, const QRect &ARect, bool AChecked, bool AEnabled)
{
    QStyleOptionButton option;
    option.rect = ARect;
    // A disabled box leaves out State_Enabled, so the style draws it greyed.
    option.state = (AChecked ? QStyle::State_On : QStyle::State_Off)
                   | (AEnabled ? QStyle::State_Enabled : QStyle::State_None);
    AWidget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, APainter, AWidget);
}

namespace {

double Luminancia(const QColor &AColor)
{
    // Converts a 0–1 sRGB channel to linear light: a plain division below the 0.03928 knee and a
    // 2.4 power curve above it. The three linear channels are then weighted by how bright each one
    // looks.
    const auto lineal = [](double ACanal) {
        return ACanal <= 0.03928 ? ACanal / 12.92 : std::pow((ACanal + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lineal(AColor.redF()) + 0.7152 * lineal(AColor.greenF()) + 0.0722 * lineal(AColor.blueF());
}

// The contrast text must have against its background to be read.
constexpr double ContrasteLegible = 4.5;

} // namespace

double Contraste(const QColor &AUno, const QColor &AOtro)
{
    const double a = Luminancia(AUno);
    const double b = Luminancia(AOtro);
    // The 0.05 offsets keep the ratio finite for black: white against black gives (1 + 0.05) / (0
    // + 0.05) = 21, and equal colours give 1. Dividing the larger by the smaller makes argument
    // order irrelevant.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor TextoSobre(const QColor &AFondo, const QPalette &APaleta)
{
    const QColor texto = APaleta.color(QPalette::Text);
    // The palette's text is kept whenever it is readable. Only otherwise is the better of black or
    // white taken, with black winning a tie.
    if (Contraste(texto, AFondo) >= ContrasteLegible)
        return texto;
    const QColor negro(Qt::black);
    const QColor blanco(Qt::white);
    return Contraste(negro, AFondo) >= Contraste(blanco, AFondo) ? negro : blanco;
}

QColor TextoSecundario(const QPalette &APaleta)
{
    const QColor fondo = APaleta.color(QPalette::Base);
    const QColor texto = TextoSobre(fondo, APaleta);
    // Two thirds of the way from the background to the text.
    const auto mezcla = [&](float AFondo, float ATexto) { return AFondo + (ATexto - AFondo) * 2.0F / 3.0F; };
    const QColor gris = QColor::fromRgbF(mezcla(fondo.redF(), texto.redF()), mezcla(fondo.greenF(), texto.greenF()),
                                         mezcla(fondo.blueF(), texto.blueF()));
    // Example: a white base and black text mix to about (0.33, 0.33, 0.33), whose contrast with
    // white is about 7.5, so the grey is used. Where the mix falls below 4.5, the full text colour
    // is returned instead.
    return Contraste(gris, fondo) >= ContrasteLegible ? gris : texto;
}

void FondoDelTema(QWidget *AWidget)
{
    QPalette paleta = AWidget->palette();
    // All three colour groups are rewritten, so the window keeps the same colours when inactive or
    // disabled.
    for (const QPalette::ColorGroup grupo : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        paleta.setColor(grupo, QPalette::Window, paleta.color(grupo, QPalette::Base));
        paleta.setColor(grupo, QPalette::WindowText, paleta.color(grupo, QPalette::Text));
    }
    AWidget->setPalette(paleta);
    // Without auto fill, the widget would not paint its Window colour and the parent's background
    // would show through.
    AWidget->setAutoFillBackground(true);
}
