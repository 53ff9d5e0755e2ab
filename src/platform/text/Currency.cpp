/*
 * Converts the fixed-point Currency, a count of ten-thousandths, to and from double and text.
 * FromDouble scales by 10000 and rounds with nearbyint. Text output splits the unsigned magnitude
 * into a whole part and four fraction digits and trims trailing zeros. Parsing reads the sign, the
 * digits and up to four decimals exactly in unsigned arithmetic, and sends exponent forms through
 * double and FromDouble. FromString wraps TryFromString and raises EConvertError when it fails.
 */
#include "Currency.h"

#include "Exceptions.h"
#include "FormatSettings.h"

#include <cfenv>
#include <cmath>

Currency Currency::FromDouble(double AValue)
{
    // nearbyint follows the current floating-point rounding mode, which is round-to-nearest-even
    // by default: a scaled 2.5 becomes 2 and 3.5 becomes 4.
    const double scaled = AValue * 10000.0;
    // 2^63 is the first value outside the range.
    if (!std::isfinite(scaled) || scaled >= 9223372036854775808.0 || scaled < -9223372036854775808.0)
        throw EConvertError(QStringLiteral("Invalid floating point operation"));
    return FromRaw(qint64(std::nearbyint(scaled)));
}

static QString CurrencyText(qint64 ARaw, QChar ADecimal)
{
    const bool negative = ARaw < 0;
    // Work on the magnitude as unsigned so the smallest value does not overflow.
    const quint64 magnitude = negative ? quint64(0) - quint64(ARaw) : quint64(ARaw);
    QString text = QString::number(magnitude / 10000);
    quint64 frac = magnitude % 10000;
    if (frac != 0) {
        // The fraction is padded to four digits and then trimmed. Raw 12500 gives whole 1 and frac
        // 2500, so "2500" becomes "25" and the text is "1.25". Raw -5 gives "-0.0005".
        QString digits = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += ADecimal + digits;
    }
    return negative ? QLatin1Char('-') + text : text;
}

QString Currency::ToString() const
{
    // Uses the locale's decimal separator, so the text round-trips through TryFromString under the
    // same settings.
    return CurrencyText(FRaw, FormatSettings().DecimalSeparator);
}

QString Currency::ToInvariantString() const
{
    return CurrencyText(FRaw, QLatin1Char('.'));
}

bool Currency::TryFromString(const QString &AText, Currency &AResult)
{
    const QString t = AText.trimmed();
    if (t.isEmpty())
        return false;
    const QChar dec = FormatSettings().DecimalSeparator;
    int i = 0;
    bool negative = false;
    if (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')) {
        negative = t.at(i) == QLatin1Char('-');
        ++i;
    }
    // Integer digits, then optional decimals, then an optional exponent: the
    // exponent form goes through double, the plain form stays exact.
    quint64 whole = 0;
    int digits = 0;
    while (i < t.size() && t.at(i).isDigit()) {
        whole = whole * 10 + quint64(t.at(i).digitValue());
        // The cap is one above the largest whole part of -2^63/10000 (922337203685477.5808). It
        // stops the loop early so later arithmetic cannot wrap quint64; the exact range test comes
        // after scaling.
        if (whole > 922337203685477ULL + 1)
            return false;
        ++i;
        ++digits;
    }
    quint64 frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    // The separator is the current locale's, so "1.5" fails where the decimal separator is a
    // comma.
    if (i < t.size() && t.at(i) == dec) {
        ++i;
        while (i < t.size() && t.at(i).isDigit()) {
            // Only four decimals are kept. The fifth rounds the magnitude half up and any later
            // digits are ignored: "1.23455" gives frac 2345 plus 1, so raw 12346.
            if (fracDigits < 4)
                frac = frac * 10 + quint64(t.at(i).digitValue());
            else if (fracDigits == 4)
                roundUp = t.at(i).digitValue() >= 5;
            ++fracDigits;
            ++digits;
            ++i;
        }
    }
    // Counts integer and decimal digits together, so ".5" is accepted but "-", "." and "+." are
    // not.
    if (digits == 0)
        return false;
    // The whole trimmed text, sign included, is reparsed with '.' as separator. This form then
    // rounds like FromDouble, not half up.
    if (i < t.size() && (t.at(i) == QLatin1Char('e') || t.at(i) == QLatin1Char('E'))) {
        QString asDouble = t;
        asDouble.replace(dec, QLatin1Char('.'));
        bool ok = false;
        const double d = asDouble.toDouble(&ok);
        if (!ok)
            return false;
        try {
            AResult = FromDouble(d);
        } catch (const EConvertError &) {
            return false;
        }
        return true;
    }
    if (i != t.size())
        return false;
    // Scales short fractions to four digits: "1.5" gives frac 5, then 5000.
    for (int k = fracDigits; k < 4; ++k)
        frac *= 10;
    quint64 raw = whole * 10000 + frac + (roundUp ? 1 : 0);
    // The negative side allows one more unit, so -922337203685477.5808 (raw -2^63) parses.
    const quint64 limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
    if (raw > limit)
        return false;
    // Negating in unsigned arithmetic lets raw 2^63 become the smallest qint64 without signed
    // overflow.
    AResult = FromRaw(negative ? qint64(quint64(0) - raw) : qint64(raw));
    return true;
}

Currency Currency::FromString(const QString &AText)
{
    Currency c;
    if (!TryFromString(AText, c))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(AText));
    return c;
}
