#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>
#include <compare>

// Fixed-point money value: a signed 64-bit count of ten-thousandths.
class Currency
{
public:
    constexpr Currency() = default;

    static constexpr Currency FromRaw(qint64 ARaw) { Currency c; c.FRaw = ARaw; return c; }
    static constexpr Currency FromInt(qint64 AValue) { return FromRaw(AValue * 10000); }
    // Rounds to the nearest ten-thousandth, ties to even, as the platform's
    // floating-point to currency conversion does. Out of range raises EConvertError.
    static Currency FromDouble(double AValue);
    // Parses like StrToCurr with the current decimal separator; raises
    // EConvertError ("'%s' is not a valid floating point value") on bad text.
    static Currency FromString(const QString &AText);
    static bool TryFromString(const QString &AText, Currency &AResult);

    constexpr qint64 Raw() const { return FRaw; }
    double ToDouble() const { return double(FRaw) / 10000.0; }
    // CurrToStr: shortest text, up to four decimals, current decimal separator.
    QString ToString() const;
    // The same with a point, whatever the locale (stored forms).
    QString ToInvariantString() const;

    constexpr Currency operator-() const { return FromRaw(-FRaw); }
    constexpr Currency operator+(Currency o) const { return FromRaw(FRaw + o.FRaw); }
    constexpr Currency operator-(Currency o) const { return FromRaw(FRaw - o.FRaw); }
    constexpr auto operator<=>(const Currency &) const = default;

private:
    qint64 FRaw = 0;
};

Q_DECLARE_METATYPE(Currency)
