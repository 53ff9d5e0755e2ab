#pragma once

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>

// The platform's "current format settings": separators, currency text, month
// and day names. Filled from the user's locale at start; every formatting and
// parsing tied to the user's locale reads this one object. Tests set it
// (point and comma locales) instead of changing the process locale.
struct TFormatSettings
{
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator = QLatin1Char(',');
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QString CurrencyString = QStringLiteral("$");
    int CurrencyFormat = 0;   // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    int NegCurrFormat = 1;    // Delphi's layouts; 1 is "-$1"
    int CurrencyDecimals = 2;
    QString ShortDateFormat = QStringLiteral("dd/MM/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, d' de 'MMMM' de 'yyyy");
    QStringList ShortMonthNames; // 12 entries
    QStringList LongMonthNames;  // 12 entries
    QStringList ShortDayNames;   // 7 entries, Sunday first
    QStringList LongDayNames;    // 7 entries, Sunday first

    static TFormatSettings FromLocale(const QLocale &ALocale);
    // Invariant settings: point decimal separator, English names.
    static TFormatSettings Invariant();
};

// The process-wide current settings.
TFormatSettings &FormatSettings();

// Sets the current settings for the lifetime of the object and restores the
// previous ones afterwards (tests, and code that must format invariantly).
class TFormatSettingsScope
{
public:
    explicit TFormatSettingsScope(const TFormatSettings &ASettings);
    ~TFormatSettingsScope();
    TFormatSettingsScope(const TFormatSettingsScope &) = delete;
    TFormatSettingsScope &operator=(const TFormatSettingsScope &) = delete;

private:
    TFormatSettings FSaved;
};
