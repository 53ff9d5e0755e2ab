#pragma once

#include <QString>

// The platform's FormatFloat for one-section patterns: "0" and "#" digit
// placeholders, the first "." marks the decimal separator, "," among the
// integer placeholders asks for thousand separators, quoted text ('...' or
// "...") and any other character are literal text before or after the number.
// The value is rounded half away from zero from its 15-digit decimal form, as
// the platform does for doubles; "#" drops a zero integer part and trailing
// zero decimals. Separators come from FormatSettings(). An empty pattern
// gives the general format with 15 digits.
QString FormatFloat(const QString &APattern, double AValue);
