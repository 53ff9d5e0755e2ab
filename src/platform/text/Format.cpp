/*
 * Implements a printf-like Format over a QVariantList, plus fixed and general float text, with
 * separators from FormatSettings. Format copies literal characters and handles each % spec in
 * turn. It reads an optional index "n:", a '-', a width and a ".precision", where any number may
 * be '*' to take it from an integer argument. Then it reads the type letter, converts the next
 * argument according to its kind and pads the result to the width. A wrong kind, a missing
 * argument or a malformed spec raises EConvertError quoting the whole pattern.
 */
#include "Format.h"

#include "Currency.h"
#include "Exceptions.h"
#include "FormatSettings.h"

#include <cmath>
#include <limits>

namespace {

enum class ArgKind { Integer, Unsigned, Float, Text, Other };

// Sorts an argument by meta type. The registered Currency counts as Float, and anything unlisted
// is Other, which every type letter rejects except 'p' with a void pointer.
ArgKind KindOf(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
        return ArgKind::Integer;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        return ArgKind::Unsigned;
    case QMetaType::Double:
    case QMetaType::Float:
        return ArgKind::Float;
    case QMetaType::QString:
    case QMetaType::QChar:
    case QMetaType::Char:
        return ArgKind::Text;
    default:
        if (v.metaType() == QMetaType::fromType<Currency>())
            return ArgKind::Float;
        return ArgKind::Other;
    }
}

double FloatOf(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().ToDouble();
    return v.toDouble();
}

// Puts the separator before each digit whose count of remaining digits is a multiple of three:
// "1234567" gives "1,234,567". The input must be bare digits, with no sign.
QString InsertThousands(const QString &AIntDigits, QChar ASep)
{
    QString out;
    const int n = int(AIntDigits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += ASep;
        out += AIntDigits.at(i);
    }
    return out;
}

QString ExponentText(double AValue, int ADigits, int AMinExpDigits)
{
    // ADigits significant digits, exponent with sign and at least AMinExpDigits digits.
    if (std::isnan(AValue))
        return QStringLiteral("NAN");
    if (std::isinf(AValue))
        return AValue > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Example: 1234.5 with 15 digits and minimum 3 gives "1.23450000000000e+03". Its exponent "03"
    // is stripped to "3" and padded to "003", so the result is "1.23450000000000E+003".
    QString s = QString::number(AValue, 'e', qMax(ADigits - 1, 0));
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    QString mant = s.left(e);
    QString exp = s.mid(e + 1);
    QChar sign = QLatin1Char('+');
    if (exp.startsWith(QLatin1Char('-')) || exp.startsWith(QLatin1Char('+'))) {
        sign = exp.at(0);
        exp = exp.mid(1);
    }
    // Strips leading zeros but keeps at least one, so an exponent of zero stays "0" before
    // padding.
    while (exp.size() > 1 && exp.startsWith(QLatin1Char('0')))
        exp = exp.mid(1);
    while (exp.size() < AMinExpDigits)
        exp.prepend(QLatin1Char('0'));
    mant.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
    return mant + QLatin1Char('E') + sign + exp;
}

[[noreturn]] void InvalidFormat(const QString &APattern)
{
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(APattern));
}

[[noreturn]] void MissingArgument(const QString &APattern)
{
    throw EConvertError(QStringLiteral("No argument for format '%1'").arg(APattern));
}

// CurrencyFormat (0..3) and NegCurrFormat (0..15) choose the order of symbol, number, sign, space
// and parentheses. With symbol "$" and number "1,234.50", NegCurrFormat 8 gives "-1,234.50 $".
// NegCurrFormat 1 and any value outside the listed cases give "-$1,234.50".
QString CurrencyLayout(const QString &ANumber, bool ANegative)
{
    const TFormatSettings &fs = FormatSettings();
    const QString &c = fs.CurrencyString;
    if (!ANegative) {
        switch (fs.CurrencyFormat) {
        case 1: return ANumber + c;
        case 2: return c + QLatin1Char(' ') + ANumber;
        case 3: return ANumber + QLatin1Char(' ') + c;
        default: return c + ANumber;
        }
    }
    switch (fs.NegCurrFormat) {
    case 0: return QLatin1Char('(') + c + ANumber + QLatin1Char(')');
    case 2: return c + QLatin1Char('-') + ANumber;
    case 3: return c + ANumber + QLatin1Char('-');
    case 4: return QLatin1Char('(') + ANumber + c + QLatin1Char(')');
    case 5: return QLatin1Char('-') + ANumber + c;
    case 6: return ANumber + QLatin1Char('-') + c;
    case 7: return ANumber + c + QLatin1Char('-');
    case 8: return QLatin1Char('-') + ANumber + QLatin1Char(' ') + c;
    case 9: return QLatin1Char('-') + c + QLatin1Char(' ') + ANumber;
    case 10: return ANumber + QLatin1Char(' ') + c + QLatin1Char('-');
    case 11: return c + QLatin1Char(' ') + ANumber + QLatin1Char('-');
    case 12: return c + QStringLiteral(" -") + ANumber;
    case 13: return ANumber + QStringLiteral("- ") + c;
    case 14: return QStringLiteral("(") + c + QLatin1Char(' ') + ANumber + QLatin1Char(')');
    case 15: return QLatin1Char('(') + ANumber + QLatin1Char(' ') + c + QLatin1Char(')');
    default: return QLatin1Char('-') + c + ANumber;
    }
}

} // namespace

QString FormatFloatFixed(double AValue, int ADecimals, bool AThousands)
{
    const TFormatSettings &fs = FormatSettings();
    if (std::isnan(AValue))
        return QStringLiteral("NAN");
    if (std::isinf(AValue))
        return AValue > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Decimals are clamped to 0..18. Qt's 'f' form always writes '.', so the text is split there
    // and rebuilt with the locale's separators.
    ADecimals = qBound(0, ADecimals, 18);
    QString s = QString::number(std::fabs(AValue), 'f', ADecimals);
    bool negative = AValue < 0;
    QString intPart = s;
    QString fracPart;
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        intPart = s.left(dot);
        fracPart = s.mid(dot + 1);
    }
    // A negative value that rounds to zero prints without its sign.
    if (negative && intPart.count(QLatin1Char('0')) == intPart.size()
        && fracPart.count(QLatin1Char('0')) == fracPart.size())
        negative = false;
    if (AThousands)
        intPart = InsertThousands(intPart, fs.ThousandSeparator);
    QString out = intPart;
    if (!fracPart.isEmpty())
        out += fs.DecimalSeparator + fracPart;
    return negative ? QLatin1Char('-') + out : out;
}

QString FormatFloatGeneral(double AValue, int APrecision)
{
    const TFormatSettings &fs = FormatSettings();
    if (std::isnan(AValue))
        return QStringLiteral("NAN");
    if (std::isinf(AValue))
        return AValue > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Both 0.0 and -0.0 compare equal to zero and print as "0".
    if (AValue == 0)
        return QStringLiteral("0");
    // Precision is clamped to 1..18.
    APrecision = qBound(1, APrecision, 18);
    // Round to APrecision significant digits, then choose plain or exponent form.
    const QString e = QString::number(AValue, 'e', APrecision - 1);
    const qsizetype ePos = e.indexOf(QLatin1Char('e'));
    const int exponent = e.mid(ePos + 1).toInt();
    // The exponent after rounding picks the form. With 1234567 and precision 3, the text
    // "1.23e+06" has exponent 6 >= 3, giving "1.23E+6" with no exponent padding. With 0.000123 and
    // precision 15, the exponent -4 keeps the plain form.
    if (exponent >= APrecision || exponent < -5) {
        QString mant = e.left(ePos);
        if (mant.contains(QLatin1Char('.'))) {
            while (mant.endsWith(QLatin1Char('0')))
                mant.chop(1);
            if (mant.endsWith(QLatin1Char('.')))
                mant.chop(1);
        }
        mant.replace(QLatin1Char('.'), fs.DecimalSeparator);
        QString expText = QString::number(std::abs(exponent));
        return mant + QLatin1Char('E') + (exponent < 0 ? QLatin1Char('-') : QLatin1Char('+')) + expText;
    }
    // Decimals are the significant digits left after those before the point. For exponent -4 and
    // precision 15 that is 18, and trailing zeros are then trimmed, so 0.000123 prints as
    // "0.000123".
    const int decimals = qMax(0, APrecision - 1 - exponent);
    QString s = QString::number(AValue, 'f', decimals);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    s.replace(QLatin1Char('.'), fs.DecimalSeparator);
    return s;
}

QString Format(const QString &APattern, const QVariantList &AArgs)
{
    QString out;
    out.reserve(APattern.size() + 16);
    const qsizetype n = APattern.size();
    qsizetype argIndex = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar ch = APattern.at(i);
        if (ch != QLatin1Char('%')) {
            out += ch;
            ++i;
            continue;
        }
        ++i;
        // A lone '%' at the end of the pattern is invalid.
        if (i >= n)
            InvalidFormat(APattern);
        if (APattern.at(i) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }

        // A '*' takes the next argument, which must be an integer kind, before the argument being
        // formatted. Otherwise digits are read with a cap at int's maximum. The lambda reports
        // whether any number was read.
        auto takeNumber = [&](int &AValue) -> bool {
            if (i < n && APattern.at(i) == QLatin1Char('*')) {
                ++i;
                if (argIndex >= AArgs.size())
                    MissingArgument(APattern);
                const QVariant &v = AArgs.at(argIndex++);
                if (KindOf(v) != ArgKind::Integer && KindOf(v) != ArgKind::Unsigned)
                    InvalidFormat(APattern);
                AValue = v.toInt();
                return true;
            }
            bool any = false;
            qint64 value = 0;
            while (i < n && APattern.at(i).isDigit()) {
                value = value * 10 + APattern.at(i).digitValue();
                if (value > std::numeric_limits<int>::max())
                    InvalidFormat(APattern);
                any = true;
                ++i;
            }
            AValue = int(value);
            return any;
        };

        int number = 0;
        bool haveNumber = takeNumber(number);
        // "n:" moves argIndex to n, and later specs continue from there: Format("%1:s %0:s",
        // {"a","b"}) gives "b a". A bare ":" resets to argument 0.
        if (i < n && APattern.at(i) == QLatin1Char(':')) {
            if (!haveNumber)
                number = 0;
            argIndex = number;
            ++i;
            number = 0;
            haveNumber = false;
        }
        bool leftAlign = false;
        // A '-' is read only when no number came before it, because a number without ':' is
        // already the width.
        if (!haveNumber && i < n && APattern.at(i) == QLatin1Char('-')) {
            leftAlign = true;
            ++i;
        }
        int width = -1;
        if (haveNumber)
            width = number;
        else if (int w = 0; takeNumber(w))
            width = w;
        int precision = -1;
        // A '.' without digits gives precision 0.
        if (i < n && APattern.at(i) == QLatin1Char('.')) {
            ++i;
            int p = 0;
            takeNumber(p);
            precision = p;
        }
        if (i >= n)
            InvalidFormat(APattern);
        // The type letter is matched without regard to case.
        const QChar type = APattern.at(i).toLower();
        ++i;
        if (argIndex >= AArgs.size())
            MissingArgument(APattern);
        const QVariant &arg = AArgs.at(argIndex++);
        const ArgKind kind = KindOf(arg);

        QString piece;
        switch (type.unicode()) {
        case 'd':
        case 'u':
        case 'x': {
            if (kind != ArgKind::Integer && kind != ArgKind::Unsigned)
                InvalidFormat(APattern);
            bool negative = false;
            quint64 magnitude = 0;
            // These types keep a negative value at full 64-bit width for u and x. Every other
            // integer is narrowed to 32 bits, so int -1 with %x gives "FFFFFFFF" and qint64 -1
            // gives sixteen Fs.
            const bool is64 = arg.metaType().id() == QMetaType::LongLong
                || arg.metaType().id() == QMetaType::ULongLong
                || arg.metaType().id() == QMetaType::Long
                || arg.metaType().id() == QMetaType::ULong;
            if (kind == ArgKind::Unsigned) {
                magnitude = arg.toULongLong();
            } else {
                const qint64 v = arg.toLongLong();
                if (type == QLatin1Char('d')) {
                    negative = v < 0;
                    magnitude = negative ? quint64(0) - quint64(v) : quint64(v);
                } else {
                    // u and x read a negative integer as its two's complement.
                    magnitude = is64 ? quint64(v) : quint64(quint32(qint32(v)));
                }
            }
            QString digits = type == QLatin1Char('x') ? QString::number(magnitude, 16).toUpper()
                                                      : QString::number(magnitude);
            // Precision pads with leading zeros inside the sign: Format("%.4d", {-7}) gives
            // "-0007".
            if (precision > digits.size())
                digits = QString(precision - digits.size(), QLatin1Char('0')) + digits;
            piece = negative ? QLatin1Char('-') + digits : digits;
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm': {
            if (kind != ArgKind::Float)
                InvalidFormat(APattern);
            const double v = FloatOf(arg);
            // The defaults when no precision is given are 15 digits for e (at most 18), 2 decimals
            // for f and n, 15 for g, and CurrencyDecimals for m.
            if (type == QLatin1Char('e'))
                piece = ExponentText(v, precision < 0 ? 15 : qMin(precision, 18), 3);
            else if (type == QLatin1Char('f'))
                piece = FormatFloatFixed(v, precision < 0 ? 2 : precision, false);
            else if (type == QLatin1Char('n'))
                piece = FormatFloatFixed(v, precision < 0 ? 2 : precision, true);
            else if (type == QLatin1Char('g'))
                piece = FormatFloatGeneral(v, precision < 0 ? 15 : precision);
            else {
                const int dec = precision < 0 ? FormatSettings().CurrencyDecimals : precision;
                QString number = FormatFloatFixed(std::fabs(v), dec, true);
                // The sign comes from the rounded text, so -0.001 at 2 decimals uses the positive
                // layout.
                const bool negative = v < 0 && FormatFloatFixed(v, dec, false).startsWith(QLatin1Char('-'));
                piece = CurrencyLayout(number, negative);
            }
            break;
        }
        case 's': {
            if (kind != ArgKind::Text)
                InvalidFormat(APattern);
            piece = arg.toString();
            // For 's', the precision is a maximum length that truncates the text.
            if (precision >= 0 && precision < piece.size())
                piece.truncate(precision);
            break;
        }
        case 'p': {
            if (kind != ArgKind::Integer && kind != ArgKind::Unsigned
                && arg.metaType().id() != QMetaType::VoidStar)
                InvalidFormat(APattern);
            const quint64 v = arg.metaType().id() == QMetaType::VoidStar
                ? quint64(reinterpret_cast<quintptr>(arg.value<void *>()))
                : arg.toULongLong();
            // For 'p', the value is written as 16 uppercase hexadecimal digits, zero-padded.
            piece = QStringLiteral("%1").arg(v, 16, 16, QLatin1Char('0')).toUpper();
            break;
        }
        default:
            InvalidFormat(APattern);
        }
        // Width only pads with spaces and never truncates: "%5d" of 42 gives "   42", and "%-5d"
        // gives "42   ".
        if (width > piece.size()) {
            const QString pad(width - piece.size(), QLatin1Char(' '));
            piece = leftAlign ? QString(piece + pad) : QString(pad + piece);
        }
        out += piece;
    }
    return out;
}
