/*
 * Converts between TDateTime day counts and Qt dates, all counted from 1899-12-30. Whole days come
 * from QDate::daysTo and addDays, and the time of day comes from milliseconds divided by 86400000.
 * For negative values the fraction is subtracted, so that it still counts forward into the day.
 */
#include "DateTime.h"

#include "Exceptions.h"

#include <cmath>

namespace DateTimeUtil {

static const QDate &Epoch()
{
    static const QDate epoch(1899, 12, 30);
    return epoch;
}

TDateTime EncodeDate(int AYear, int AMonth, int ADay)
{
    const QDate date(AYear, AMonth, ADay);
    // QDate also accepts years outside 1..9999, so the range is checked here.
    if (AYear < 1 || AYear > 9999 || !date.isValid())
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return double(Epoch().daysTo(date));
}

TDateTime FromQDateTime(const QDateTime &AValue)
{
    // For example, 1899-12-29 12:00 gives days -1 and frac 0.5, so -1.5.
    const double days = double(Epoch().daysTo(AValue.date()));
    const double frac = double(AValue.time().msecsSinceStartOfDay()) / 86400000.0;
    // Negative values keep the time as a positive fraction after the day.
    return days >= 0 ? days + frac : days - frac;
}

QDate ToQDate(TDateTime AValue)
{
    return Epoch().addDays(qint64(std::trunc(AValue)));
}

QDateTime ToQDateTime(TDateTime AValue)
{
    const double whole = std::trunc(AValue);
    const double frac = std::fabs(AValue - whole);
    const int msecs = int(std::llround(frac * 86400000.0));
    QDate d = Epoch().addDays(qint64(whole));
    // Rounding to milliseconds can reach a full day (a fraction of 0.9999999999), which rolls over
    // to midnight of the next day.
    if (msecs >= 86400000)
        return QDateTime(d.addDays(1), QTime(0, 0));
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(msecs));
}

TDateTime FromUnix(qint64 ASeconds)
{
    // Example: 86400 seconds gives 1 + 25569 = 25570, which is 1970-01-02.
    return double(ASeconds) / 86400.0 + UnixDateDelta;
}

TDateTime Now()
{
    return FromQDateTime(QDateTime::currentDateTime());
}

} // namespace DateTimeUtil
