#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

// The platform's Format: placeholders %s %d %u %x %e %f %g %n %m %p with an
// optional index ("%0:s"), "-" for left alignment, a width and a precision
// ("*" takes either from the arguments), and "%%" for a percent sign.
// Integers go with d, u, x; floating-point and Currency values with e, f, g,
// n, m; texts with s. A mismatch or a missing argument raises EConvertError.
// Decimal and thousand separators come from FormatSettings().
QString Format(const QString &APattern, const QVariantList &AArgs);

// FloatToStrF with ffFixed / ffNumber (thousand separators) / ffGeneral, using
// the current format settings; shared by Format and the amount helpers.
QString FormatFloatFixed(double AValue, int ADecimals, bool AThousands);
QString FormatFloatGeneral(double AValue, int APrecision);
