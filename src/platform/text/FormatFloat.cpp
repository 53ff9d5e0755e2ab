/*
 * Formats a double by a one-section picture pattern. ParsePattern first reduces the pattern to a
 * TPattern holding the literal text before and after the number, the placeholder counts, how many
 * digits are obligatory, and whether thousands are grouped. FormatFloat then takes the shortest
 * round-trip digits of the absolute value and splits them at the exponent. It pads or rounds the
 * fraction on that digit string, with IncrementDigits carrying, trims and pads to the pattern, and
 * assembles sign, prefix, number and suffix with the separators of FormatSettings().
 */
#include "FormatFloat.h"

#include "Format.h"
#include "FormatSettings.h"

#include <QLocale>

#include <cmath>

namespace {

// Shape of a parsed pattern: "#,##0.00" gives four integer placeholders, one obligatory integer
// digit, two decimals that are both obligatory, and thousands on.
struct TPattern
{
    QString Prefix;
    QString Suffix;
    int IntPlaceholders = 0;
    int MinIntDigits = 0;
    int MinDecimals = 0;
    int MaxDecimals = 0;
    bool Thousands = false;
    bool AnyPlaceholder = false;
};

TPattern ParsePattern(const QString &APattern)
{
    TPattern p;
    bool seenPoint = false;
    int firstZero = -1;
    const qsizetype n = APattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = APattern.at(i);
        // Once a placeholder or the point has been seen, literal text goes after the number;
        // before that it is prefix.
        const bool inNumber = p.AnyPlaceholder || seenPoint;
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            p.AnyPlaceholder = true;
            if (!seenPoint) {
                if (c == QLatin1Char('0') && firstZero < 0)
                    firstZero = p.IntPlaceholders;
                ++p.IntPlaceholders;
            } else {
                ++p.MaxDecimals;
                // A '0' among the decimals makes every decimal up to it obligatory, so "0.0#"
                // gives MinDecimals 1 and MaxDecimals 2.
                if (c == QLatin1Char('0'))
                    p.MinDecimals = p.MaxDecimals;
            }
        } else if (c == QLatin1Char('.')) {
            seenPoint = true;
        } else if (c == QLatin1Char(',')) {
            p.Thousands = true;
        } else {
            QString literal;
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                qsizetype j = i + 1;
                while (j < n && APattern.at(j) != c)
                    literal += APattern.at(j++);
                // Leaves i on the closing quote so the loop's increment skips it; an unclosed
                // quote takes the rest of the pattern as literal.
                i = j;
            } else {
                literal = c;
            }
            (inNumber ? p.Suffix : p.Prefix) += literal;
        }
    }
    // Every integer placeholder from the first '0' on is obligatory: in "#,##0" the zero is fourth
    // of four, so MinIntDigits is 1; with no '0' it stays 0.
    if (firstZero >= 0)
        p.MinIntDigits = p.IntPlaceholders - firstZero;
    return p;
}

// Adds one unit in the last place of a string of decimal digits; true when
// the carry runs out of the front.
bool IncrementDigits(QString &ADigits)
{
    for (qsizetype i = ADigits.size() - 1; i >= 0; --i) {
        if (ADigits.at(i) == QLatin1Char('9')) {
            ADigits[i] = QLatin1Char('0');
        } else {
            ADigits[i] = QChar(ADigits.at(i).unicode() + 1);
            return false;
        }
    }
    return true;
}

} // namespace

QString FormatFloat(const QString &APattern, double AValue)
{
    // An empty pattern, and values with no digits to round, use the general format.
    if (APattern.isEmpty() || std::isnan(AValue) || std::isinf(AValue))
        return FormatFloatGeneral(AValue, 15);
    const TPattern p = ParsePattern(APattern);
    const TFormatSettings &fs = FormatSettings();

    // The shortest decimal text that reads back as this double, then the
    // decimal rounding on that text. That keeps the decimal form the value
    // was typed in (1.005 rounds to 1.01), and cutting to 15 significant
    // digits first would round twice and drop the cents of large amounts.
    const QString e = QString::number(std::fabs(AValue), 'e', QLocale::FloatingPointShortest);
    const qsizetype ePos = e.indexOf(QLatin1Char('e'));
    QString mantissa = e.left(ePos);
    mantissa.remove(QLatin1Char('.'));
    const int exponent = e.mid(ePos + 1).toInt();

    QString intPart;
    QString fracPart;
    // 1234.5 is "1.2345e+03": digits 12345, exponent 3, so the integer part is 1234 and the
    // fraction 5; 0.0042 (exponent -3) becomes fraction 0042 with no integer digits.
    if (exponent >= 0) {
        if (exponent + 1 >= mantissa.size()) {
            intPart = mantissa + QString(exponent + 1 - mantissa.size(), QLatin1Char('0'));
        } else {
            intPart = mantissa.left(exponent + 1);
            fracPart = mantissa.mid(exponent + 1);
        }
    } else {
        fracPart = QString(-exponent - 1, QLatin1Char('0')) + mantissa;
    }

    if (fracPart.size() < p.MaxDecimals)
        fracPart += QString(p.MaxDecimals - fracPart.size(), QLatin1Char('0'));
    bool roundUp = false;
    // Rounds half up on the first dropped digit of the absolute value, so negatives round away
    // from zero. With "0.0", 9.96 splits into 9 and 96, keeps 9, and the dropped 6 rounds up: 99
    // carries out to 00, the 1 is prepended, and 100 splits as 10 and 0.
    if (fracPart.size() > p.MaxDecimals) {
        roundUp = fracPart.at(p.MaxDecimals) >= QLatin1Char('5');
        fracPart.truncate(p.MaxDecimals);
    }
    if (roundUp) {
        QString all = intPart + fracPart;
        if (IncrementDigits(all))
            all.prepend(QLatin1Char('1'));
        intPart = all.left(all.size() - fracPart.size());
        fracPart = all.right(fracPart.size());
    }

    while (!intPart.isEmpty() && intPart.at(0) == QLatin1Char('0'))
        intPart.remove(0, 1);
    // Tested after rounding and before padding, so a negative value that rounds to all zeros, such
    // as -0.004 with "0.00", prints without a minus sign.
    const bool nonZero = !intPart.isEmpty() || fracPart.count(QLatin1Char('0')) != fracPart.size();
    if (intPart.size() < p.MinIntDigits)
        intPart.prepend(QString(p.MinIntDigits - intPart.size(), QLatin1Char('0')));
    // Padding comes first, so obligatory zeros are grouped too. A separator goes before each digit
    // whose count of remaining digits is a multiple of three: 1234567 gives 1,234,567.
    if (p.Thousands && intPart.size() > 3) {
        QString grouped;
        const qsizetype n = intPart.size();
        for (qsizetype i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0)
                grouped += fs.ThousandSeparator;
            grouped += intPart.at(i);
        }
        intPart = grouped;
    }
    // Decimals past the obligatory ones lose trailing zeros: "0.##" shows 2.50 as 2.5 and 2.00 as
    // 2.
    while (fracPart.size() > p.MinDecimals && fracPart.endsWith(QLatin1Char('0')))
        fracPart.chop(1);

    QString out;
    if (AValue < 0 && nonZero)
        out += QLatin1Char('-');
    out += p.Prefix;
    // A pattern with only literals prints no digits: just the sign when the value is nonzero, then
    // its text.
    if (p.AnyPlaceholder) {
        out += intPart;
        if (!fracPart.isEmpty())
            out += fs.DecimalSeparator + fracPart;
    }
    out += p.Suffix;
    return out;
}
