/*
 * Runs FormatFloat over pattern and value pairs and checks the text it produces under two
 * separator settings: '.' decimals with ',' grouping, then the reverse. patterns_data builds one
 * row per case with both expected strings, and patterns formats each row twice, each call under
 * its own TFormatSettingsScope. The rows cover rounding of exact ties, carries, negative results
 * that round to zero, long and large values, optional '#' digits, grouping, and literal or quoted
 * text.
 */
#include "platform/text/FormatFloat.h"
#include "platform/text/FormatSettings.h"

#include <QTest>

class TestFormatFloat : public QObject
{
    Q_OBJECT

private slots:
    void patterns_data();
    void patterns();
};

void TestFormatFloat::patterns_data()
{
    // Columns: the pattern, the value, the text expected with '.' decimals and ',' grouping, and
    // the text expected with the separators swapped.
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("point");
    QTest::addColumn<QString>("comma");
    const QString fixed2 = QStringLiteral("0.00");
    // '#' digits are optional. With 0.0 even the integer digit disappears, and " KB" is literal
    // text that is always kept.
    const QString upTo2 = QStringLiteral("#.## KB");
    QTest::newRow("fixed zero") << fixed2 << 0.0 << QStringLiteral("0.00") << QStringLiteral("0,00");
    QTest::newRow("fixed pads decimals") << fixed2 << 2.5 << QStringLiteral("2.50") << QStringLiteral("2,50");
    // 1.005 is 1.00499999999999989... in binary; its shortest decimal form is 1.005.
    QTest::newRow("fixed rounds the decimal form") << fixed2 << 1.005 << QStringLiteral("1.01") << QStringLiteral("1,01");
    // -2.125 is exact in binary, so this is a true tie. It rounds away from zero to -2.13, not to
    // the even -2.12.
    QTest::newRow("fixed half away from zero") << fixed2 << -2.125 << QStringLiteral("-2.13") << QStringLiteral("-2,13");
    // Rounding 9.999 to two places carries through every digit into a new integer digit, giving
    // 10.00.
    QTest::newRow("fixed carry into integer") << fixed2 << 9.999 << QStringLiteral("10.00") << QStringLiteral("10,00");
    // -0.001 rounds to zero and the sign is dropped, so the result is "0.00", not "-0.00".
    QTest::newRow("fixed negative to zero") << fixed2 << -0.001 << QStringLiteral("0.00") << QStringLiteral("0,00");
    // More than 15 significant digits: the cents are the double's own.
    QTest::newRow("fixed, 16 digits") << fixed2 << 10000000000000.25 << QStringLiteral("10000000000000.25")
                                      << QStringLiteral("10000000000000,25");
    QTest::newRow("fixed, 17 digits") << fixed2 << 123456789012345.67 << QStringLiteral("123456789012345.67")
                                      << QStringLiteral("123456789012345,67");
    // 1e20 is written out positionally with all 21 integer digits, not in exponent form.
    QTest::newRow("fixed large") << fixed2 << 1e20 << QStringLiteral("100000000000000000000.00")
                                 << QStringLiteral("100000000000000000000,00");
    QTest::newRow("optional zero") << upTo2 << 0.0 << QStringLiteral(" KB") << QStringLiteral(" KB");
    QTest::newRow("optional no integer digit") << upTo2 << 0.5 << QStringLiteral(".5 KB") << QStringLiteral(",5 KB");
    QTest::newRow("optional trailing zero dropped") << upTo2 << 1.1 << QStringLiteral("1.1 KB") << QStringLiteral("1,1 KB");
    // When no fraction digit survives, the decimal separator is dropped. 1024 gets no grouping
    // because the pattern has no ','.
    QTest::newRow("optional separator dropped") << upTo2 << 1024.0 << QStringLiteral("1024 KB") << QStringLiteral("1024 KB");
    // 1.125 is an exact binary tie and rounds away from zero to 1.13.
    QTest::newRow("optional rounds away") << upTo2 << 1.125 << QStringLiteral("1.13 KB") << QStringLiteral("1,13 KB");
    // The ',' in the pattern marks grouping by three. The output uses the active
    // ThousandSeparator, so the swapped setting gives "1.234.567,89".
    QTest::newRow("thousands") << QStringLiteral("#,##0.00") << 1234567.891 << QStringLiteral("1,234,567.89")
                               << QStringLiteral("1.234.567,89");
    // '$' and the quoted word are copied as they stand, without the quotes, and 2.5 under "0"
    // rounds to 3. No separator appears, so both settings expect the same text.
    QTest::newRow("prefix and quoted text") << QStringLiteral("$0 'pesos'") << 2.5 << QStringLiteral("$3 pesos")
                                            << QStringLiteral("$3 pesos");
    // A tie with no decimals also rounds away from zero: -2.5 becomes -3.
    QTest::newRow("integer half away") << QStringLiteral("0") << -2.5 << QStringLiteral("-3") << QStringLiteral("-3");
}

void TestFormatFloat::patterns()
{
    QFETCH(QString, pattern);
    QFETCH(double, value);
    QFETCH(QString, point);
    QFETCH(QString, comma);
    // Both separators are set explicitly, so the expected strings do not depend on what
    // Invariant() itself uses.
    TFormatSettings fs = TFormatSettings::Invariant();
    fs.DecimalSeparator = QLatin1Char('.');
    fs.ThousandSeparator = QLatin1Char(',');
    {
        TFormatSettingsScope scope(fs);
        QCOMPARE(FormatFloat(pattern, value), point);
    }
    fs.DecimalSeparator = QLatin1Char(',');
    fs.ThousandSeparator = QLatin1Char('.');
    // This scope lasts to the end of the function and covers the second comparison.
    TFormatSettingsScope scope(fs);
    QCOMPARE(FormatFloat(pattern, value), comma);
}

QTEST_GUILESS_MAIN(TestFormatFloat)
#include "tst_formatfloat.moc"
