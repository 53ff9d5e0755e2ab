/*
 * Spells out an amount in Spanish words. AsString splits the absolute value into an integer part
 * and cents. Trillones, Billones and Millones each split off their group of 10^18, 10^12 or 10^6
 * and write its count with Miles, made masculine and shortened by Masculinizar and Apocopar.
 * Miles, Centenas, Decenas and Unidades write the numbers below a million and follow FMasculino.
 * The joined pieces leave double spaces, which Normalizar collapses while lowering ASCII capitals.
 */
#include "ATexto.h"

#include "platform/text/Exceptions.h"
#include "platform/text/FormatFloat.h"
#include "platform/text/FormatSettings.h"

#include <cmath>

namespace {

const QString Mascara = QStringLiteral("# # # # # # # # #");

constexpr quint64 Millon = 1000000ULL;
constexpr quint64 Billon = 1000000000000ULL;
constexpr quint64 Trillon = 1000000000000000000ULL;

// Multipliers of millón, billón and trillón are masculine: cientas -> cientos.
QString Masculinizar(QString s)
{
    // Each pass finds the first remaining "as" and turns its a into o, so "doscientas" gives
    // "doscientos".
    for (qsizetype i = s.indexOf(QLatin1String("as")); i >= 0; i = s.indexOf(QLatin1String("as")))
        s[i] = QLatin1Char('o');
    return s;
}

// ... and short: una -> un, veintiuna -> veintiun.
QString Apocopar(QString s)
{
    // Each pass removes the a after the first remaining "n", so "una" gives "un" and "veintiuna"
    // gives "veintiun".
    for (qsizetype i = s.indexOf(QLatin1String("na")); i >= 0; i = s.indexOf(QLatin1String("na")))
        s.remove(i + 1, 1);
    return s;
}

// The platform's Trim: blanks and control characters at both ends.
QString TrimBlanks(const QString &s)
{
    qsizetype first = 0;
    qsizetype last = s.size() - 1;
    // Characters up to U+0020 count as blanks; an empty or all-blank text gives last - first + 1 =
    // 0 and so an empty result.
    while (first <= last && s.at(first).unicode() <= 0x20)
        ++first;
    while (last >= first && s.at(last).unicode() <= 0x20)
        --last;
    return s.mid(first, last - first + 1);
}

QString Normalizar(QString s)
{
    for (QChar &c : s)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    // The search resumes at i, so a run of three spaces shrinks to one.
    for (qsizetype i = s.indexOf(QLatin1String("  ")); i >= 0; i = s.indexOf(QLatin1String("  "), i))
        s.remove(i, 1);
    return s;
}

} // namespace

TLetras::TLetras(QObject *AOwner)
    : QObject(AOwner)
    , FSeparador(FormatSettings().DecimalSeparator)
{
}

QString TLetras::Unidades(int n) const
{
    switch (n) {
    case 1: return FMasculino ? QStringLiteral("un") : QStringLiteral("una");
    case 2: return QStringLiteral("dos");
    case 3: return QStringLiteral("tres");
    case 4: return QStringLiteral("cuatro");
    case 5: return QStringLiteral("cinco");
    case 6: return QStringLiteral("seis");
    case 7: return QStringLiteral("siete");
    case 8: return QStringLiteral("ocho");
    case 9: return QStringLiteral("nueve");
    default: return QString();
    }
}

QString TLetras::Decenas(int n) const
{
    static const char16_t *const diez[] = {u"diez", u"once", u"doce", u"trece", u"catorce", u"quince",
                                           u"dieciséis", u"diecisiete", u"dieciocho", u"diecinueve",
                                           u"veinte"};
    static const char16_t *const decenas[] = {u"treinta", u"cuarenta", u"cincuenta", u"sesenta",
                                              u"setenta", u"ochenta", u"noventa"};
    // Zero and negative values give the empty text, so a zero group adds nothing but its
    // separators.
    if (n <= 0)
        return QString();
    if (n <= 9)
        return Unidades(n);
    // Values from 10 to 20 index the diez table from 10, so 16 gives diez[6], dieciséis.
    if (n <= 20)
        return QString::fromUtf16(diez[n - 10]);
    switch (n) {
    case 22: return QStringLiteral("veintidós");
    case 23: return QStringLiteral("veintitrés");
    case 26: return QStringLiteral("veintiséis");
    default: break;
    }
    // The other twenties are built from the unit, so 21 gives "veintiun" or "veintiuna".
    if (n < 30)
        return QStringLiteral("veinti") + Unidades(n % 10);
    if (n % 10 == 0 && n <= 90)
        return QString::fromUtf16(decenas[n / 10 - 3]);
    // Other values recurse on their ten, so 47 gives "cuarenta y siete".
    return Decenas(n - n % 10) + QStringLiteral(" y ") + Unidades(n % 10);
}

QString TLetras::Centenas(int n) const
{
    const int b = n % 100;
    if (n <= 0)
        return QString();
    if (n <= 99)
        return Decenas(n);
    if (n == 100)
        return QStringLiteral("cien");
    if (n <= 199)
        return QStringLiteral("ciento ") + Decenas(b);
    // 500, 700 and 900 have forms of their own, with a trailing space; other hundreds starting
    // with 5, 7 or 9 add the rest to that form, so 523 gives "quinientos veintitrés".
    switch (n) {
    case 500: return FMasculino ? QStringLiteral("quinientos ") : QStringLiteral("quinientas ");
    case 700: return FMasculino ? QStringLiteral("setecientos ") : QStringLiteral("setecientas ");
    case 900: return FMasculino ? QStringLiteral("novecientos ") : QStringLiteral("novecientas ");
    default: break;
    }
    const int c = n / 100;
    if (c == 5 || c == 7 || c == 9)
        return Centenas(n - b) + Decenas(b);
    // Other hundreds join the unit to cientos or cientas, so 300 gives "trescientos " with a
    // trailing space because Decenas(0) is empty.
    return Unidades(c) + (FMasculino ? QStringLiteral("cientos") : QStringLiteral("cientas"))
        + QLatin1Char(' ') + Decenas(b);
}

QString TLetras::Miles(int n) const
{
    if (n <= 999)
        return Centenas(n);
    // From 1000 to 1999 the text is "mil", never "un mil"; above that the count of thousands comes
    // first, so 2500 gives "dos mil quinientos".
    if (n <= 1999)
        return QStringLiteral("mil ") + Centenas(n % 1000);
    return Centenas(n / 1000) + QStringLiteral(" mil ") + Centenas(n % 1000);
}

QString TLetras::Millones(quint64 x) const
{
    const int t = int(x / Millon);
    const int r = int(x % Millon);
    // Exactly one million takes the singular "un millón".
    if (t == 1)
        return QStringLiteral("un millón ") + Miles(r);
    const QString m = Miles(t);
    if (TrimBlanks(m).isEmpty())
        return Miles(r);
    // For 21 million Miles(21) gives "veintiuna" when feminine, Masculinizar leaves it as it is,
    // and Apocopar gives "veintiun millones".
    return Apocopar(Masculinizar(m)) + QStringLiteral(" millones ") + Miles(r);
}

QString TLetras::Billones(quint64 x) const
{
    const int t = int(x / Billon);
    x %= Billon;
    if (t == 1)
        return QStringLiteral("un billón ") + Millones(x);
    const QString m = Miles(t);
    if (TrimBlanks(m).isEmpty())
        return Millones(x);
    return Apocopar(Masculinizar(m)) + QStringLiteral(" billones ") + Millones(x);
}

QString TLetras::Trillones(quint64 x) const
{
    const quint64 t = x / Trillon;
    x %= Trillon;
    if (t == 1)
        return QStringLiteral("un trillón ") + Billones(x);
    // A count of trillions above nine gives the mask instead of words.
    if (t > 9)
        return Mascara;
    const QString m = Miles(int(t));
    if (TrimBlanks(m).isEmpty())
        return Billones(x);
    return Apocopar(Masculinizar(m)) + QStringLiteral(" trillones ") + Billones(x);
}

QString TLetras::AsString()
{
    FNumero = std::fabs(FNumero);
    QString words;
    int cents = 0;
    // Also NaN and infinity: no integer part to write.
    if (!(FNumero < 1e19)) {
        words = Mascara;
    } else {
        // The cast truncates to the integer part. Cents are read only when that part is below
        // 10^15; larger amounts are written without cents.
        const quint64 entero = quint64(FNumero);
        if (entero < 1000000000000000ULL)
            cents = FormatFloat(QStringLiteral("0.00"), FNumero).right(2).toInt();
        words = Trillones(entero);
    }
    // With no integer words the result is the cents alone, so 0.5 gives "cincuenta" and Centavos.
    QString r = cents > 0 ? Decenas(cents) + QLatin1Char(' ') + FCentavos : QString();
    const QString w = TrimBlanks(words);
    if (!w.isEmpty()) {
        const QString head = w + QLatin1Char(' ') + FMoneda;
        // With Moneda "pesos" and Centavos "centavos", 12.5 gives "doce pesos con cincuenta
        // centavos".
        r = r.isEmpty() ? head : head + QStringLiteral(" con ") + r;
    }
    // Normalizar also lowers the ASCII capitals of Moneda and Centavos.
    return Normalizar(r);
}

QString TLetras::Centimos()
{
    const QString s = FormatFloat(QStringLiteral("0.00"), FNumero);
    // Without the separator the first two characters are read instead.
    const QString digits = s.mid(s.indexOf(FSeparador) + 1, 2);
    bool ok = false;
    const int c = digits.toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(digits));
    // c is a whole number below 100, so AsString writes it with Moneda and no "con" part. Numero
    // is put back afterwards, which also undoes the absolute value that AsString sets.
    const double kept = FNumero;
    FNumero = c;
    const QString text = AsString();
    FNumero = kept;
    return text;
}
