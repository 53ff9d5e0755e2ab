/*
 * Builds TFormatSettings from a QLocale and keeps the process-wide copy that formatting reads; the
 * scope class swaps that copy in and out by value.
 */
#include "FormatSettings.h"

TFormatSettings TFormatSettings::FromLocale(const QLocale &ALocale)
{
    TFormatSettings s;
    const QString dec = ALocale.decimalPoint();
    const QString grp = ALocale.groupSeparator();
    // Only the first character of each separator is kept, and a locale with none leaves the
    // default. Date and time separators and the currency layout and decimals are not read from the
    // locale and keep their defaults.
    if (!dec.isEmpty())
        s.DecimalSeparator = dec.at(0);
    if (!grp.isEmpty())
        s.ThousandSeparator = grp.at(0);
    const QString sym = ALocale.currencySymbol();
    if (!sym.isEmpty())
        s.CurrencyString = sym;
    s.ShortMonthNames.clear();
    s.LongMonthNames.clear();
    for (int m = 1; m <= 12; ++m) {
        s.ShortMonthNames << ALocale.monthName(m, QLocale::ShortFormat);
        s.LongMonthNames << ALocale.monthName(m, QLocale::LongFormat);
    }
    s.ShortDayNames.clear();
    s.LongDayNames.clear();
    // Qt counts days from Monday = 1; the platform's lists start on Sunday.
    for (int i = 0; i < 7; ++i) {
        // Index 0 takes Qt's day 7, Sunday; indexes 1 to 6 match Qt's Monday to Saturday.
        const int qtDay = i == 0 ? 7 : i;
        s.ShortDayNames << ALocale.dayName(qtDay, QLocale::ShortFormat);
        s.LongDayNames << ALocale.dayName(qtDay, QLocale::LongFormat);
    }
    s.ShortDateFormat = ALocale.dateFormat(QLocale::ShortFormat);
    s.LongDateFormat = ALocale.dateFormat(QLocale::LongFormat);
    return s;
}

TFormatSettings TFormatSettings::Invariant()
{
    return FromLocale(QLocale::c());
}

TFormatSettings &FormatSettings()
{
    // Filled from the system locale on the first call only; later changes of the system locale do
    // not reach it.
    static TFormatSettings settings = TFormatSettings::FromLocale(QLocale::system());
    return settings;
}

TFormatSettingsScope::TFormatSettingsScope(const TFormatSettings &ASettings)
    : FSaved(FormatSettings())
{
    // Nested scopes restore correctly only when they are destroyed in reverse order, each putting
    // back what it found.
    FormatSettings() = ASettings;
}

TFormatSettingsScope::~TFormatSettingsScope()
{
    FormatSettings() = FSaved;
}
