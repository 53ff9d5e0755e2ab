#pragma once

#include <QDate>
#include <QDateTime>

// The platform's date-time: days since 1899-12-30 as a double; the fraction
// is the time of day (also for negative values, where it counts forward).
using TDateTime = double;

namespace DateTimeUtil {
constexpr double UnixDateDelta = 25569.0; // 1970-01-01 as a TDateTime

// Years 1 to 9999; an invalid date raises EConvertError.
TDateTime EncodeDate(int AYear, int AMonth, int ADay);
TDateTime FromQDateTime(const QDateTime &AValue); // wall-clock fields, no zone shift
QDateTime ToQDateTime(TDateTime AValue);          // local wall-clock fields
QDate ToQDate(TDateTime AValue);
TDateTime FromUnix(qint64 ASeconds);               // no time-zone conversion
TDateTime Now();
}
