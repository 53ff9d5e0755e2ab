// Currency: exact text conversions both ways at the limits of the range, the
// current decimal separator, and conversion from double.
#include "platform/text/Currency.h"
#include "platform/text/Exceptions.h"
#include "platform/text/FormatSettings.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {
// Starts from the invariant settings and swaps only the separators. The thousand separator is
// always the other of point and comma, so the two never coincide. For example, ',' gives thousand
// '.', and '.' gives thousand ','.
TFormatSettings WithDecimal(QChar ADecimal)
{
    TFormatSettings s = TFormatSettings::Invariant();
    s.DecimalSeparator = ADecimal;
    s.ThousandSeparator = ADecimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    return s;
}
// kMax and kMin are the raw limits. The tests read them as amounts with four decimals:
// 922337203685477.5807 and -922337203685477.5808.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
} // namespace

class TestCurrency : public QObject
{
    Q_OBJECT

private slots:
    // Each row holds the text, the decimal separator to install and the expected raw value. The
    // raw value is the amount times 10000, so "12" gives 120000 and "1.2345" gives 12345.
    void fromString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<qint64>("raw");
        const QChar point = QLatin1Char('.');
        const QChar comma = QLatin1Char(',');
        QTest::newRow("integer") << QStringLiteral("12") << point << qint64(120000);
        QTest::newRow("four decimals") << QStringLiteral("1.2345") << point << qint64(12345);
        QTest::newRow("negative") << QStringLiteral("-1.5") << point << qint64(-15000);
        QTest::newRow("plus sign") << QStringLiteral("+2") << point << qint64(20000);
        QTest::newRow("blanks around") << QStringLiteral("  3.25 ") << point << qint64(32500);
        QTest::newRow("no integer digits") << QStringLiteral(".5") << point << qint64(5000);
        // A fifth decimal is rounded away. "1.23456" is 12345.6 raw and becomes 12346, while
        // "1.23454" is 12345.4 and becomes 12345.
        QTest::newRow("fifth decimal rounds up") << QStringLiteral("1.23456") << point << qint64(12346);
        QTest::newRow("fifth decimal rounds down") << QStringLiteral("1.23454") << point << qint64(12345);
        QTest::newRow("comma locale") << QStringLiteral("1,5") << comma << qint64(15000);
        // An exponent is accepted: 1.5e3 is 1500, which is 15000000 raw.
        QTest::newRow("exponent") << QStringLiteral("1.5e3") << point << qint64(15000000);
        QTest::newRow("largest") << QStringLiteral("922337203685477.5807") << point << kMax;
        QTest::newRow("smallest") << QStringLiteral("-922337203685477.5808") << point << kMin;
    }
    void fromString()
    {
        QFETCH(QString, text);
        QFETCH(QChar, decimal);
        QFETCH(qint64, raw);
        // FromString reads the current decimal separator, so the scope must exist before the call.
        // It stays in force until the end of the block.
        TFormatSettingsScope scope(WithDecimal(decimal));
        QCOMPARE(Currency::FromString(text).Raw(), raw);
    }

    void invalidText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("decimal");
        QTest::newRow("empty") << QString() << QChar(u'.');
        QTest::newRow("letters") << QStringLiteral("abc") << QChar(u'.');
        QTest::newRow("sign only") << QStringLiteral("-") << QChar(u'.');
        // The separator is strict: a comma is rejected when the point is the decimal separator,
        // and the reverse.
        QTest::newRow("comma in a point locale") << QStringLiteral("1,5") << QChar(u'.');
        QTest::newRow("point in a comma locale") << QStringLiteral("1.5") << QChar(u',');
        // "1,000.5" is rejected even though WithDecimal made ',' the thousand separator, so
        // grouping is never accepted on input.
        QTest::newRow("thousand separator") << QStringLiteral("1,000.5") << QChar(u'.');
        QTest::newRow("trailing text") << QStringLiteral("12abc") << QChar(u'.');
        // These two rows are one raw step past kMax and kMin.
        QTest::newRow("one above the largest") << QStringLiteral("922337203685477.5808") << QChar(u'.');
        QTest::newRow("one below the smallest") << QStringLiteral("-922337203685477.5809") << QChar(u'.');
        QTest::newRow("far too large") << QStringLiteral("99999999999999999999") << QChar(u'.');
        QTest::newRow("exponent out of range") << QStringLiteral("1e300") << QChar(u'.');
    }
    void invalidText()
    {
        QFETCH(QString, text);
        QFETCH(QChar, decimal);
        TFormatSettingsScope scope(WithDecimal(decimal));
        // c starts at a known raw value of 77, so the next check can confirm that a failed
        // TryFromString leaves its output untouched.
        Currency c = Currency::FromRaw(77);
        QVERIFY(!Currency::TryFromString(text, c));
        QCOMPARE(c.Raw(), qint64(77));
        // FromString must raise EConvertError for the same texts. Its message quotes the input
        // exactly as given, including an empty text.
        try {
            Currency::FromString(text);
            QFAIL("no error raised");
        } catch (const EConvertError &e) {
            QCOMPARE(e.Message(), QStringLiteral("'%1' is not a valid floating point value").arg(text));
        }
    }

    // Each row gives the expected text under point and comma separators. Trailing zeros of the
    // four decimals are dropped, a whole amount prints no separator, and raw -1 is the smallest
    // step, -0.0001.
    void toString_data()
    {
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<QString>("point");
        QTest::addColumn<QString>("comma");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0") << QStringLiteral("0");
        QTest::newRow("whole") << qint64(70000) << QStringLiteral("7") << QStringLiteral("7");
        QTest::newRow("trailing zeros dropped") << qint64(15000) << QStringLiteral("1.5") << QStringLiteral("1,5");
        QTest::newRow("smallest step") << qint64(-1) << QStringLiteral("-0.0001") << QStringLiteral("-0,0001");
        QTest::newRow("largest") << kMax << QStringLiteral("922337203685477.5807") << QStringLiteral("922337203685477,5807");
        QTest::newRow("smallest") << kMin << QStringLiteral("-922337203685477.5808") << QStringLiteral("-922337203685477,5808");
    }
    void toString()
    {
        QFETCH(qint64, raw);
        QFETCH(QString, point);
        QFETCH(QString, comma);
        // c is built once and printed under two settings, which shows that ToString reads the
        // separators at call time.
        const Currency c = Currency::FromRaw(raw);
        {
            // The inner block ends this scope before the comma scope is created below.
            TFormatSettingsScope scope(WithDecimal(QLatin1Char('.')));
            QCOMPARE(c.ToString(), point);
            // Parsing the printed text must give back the same raw value, even at kMax and kMin.
            QCOMPARE(Currency::FromString(c.ToString()).Raw(), raw);
        }
        TFormatSettingsScope scope(WithDecimal(QLatin1Char(',')));
        QCOMPARE(c.ToString(), comma);
        // ToInvariantString prints with the point while comma settings are active.
        QCOMPARE(c.ToInvariantString(), point);
        QCOMPARE(Currency::FromString(c.ToString()).Raw(), raw);
    }

    // FromDouble rounds to four decimals. 0.12344 is 1234.4 raw and becomes 1234, and 0.1 gives
    // exactly 1000 even though it has no exact binary form. 1e14 gives 1e18, which is still below
    // kMax, about 9.22e18.
    void fromDouble_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("raw");
        QTest::newRow("exact") << 1.5 << qint64(15000);
        QTest::newRow("negative") << -2.25 << qint64(-22500);
        QTest::newRow("rounded to four decimals") << 0.12344 << qint64(1234);
        QTest::newRow("binary fraction") << 0.1 << qint64(1000);
        QTest::newRow("large") << 1e14 << qint64(1000000000000000000);
    }
    void fromDouble()
    {
        QFETCH(double, value);
        QFETCH(qint64, raw);
        QCOMPARE(Currency::FromDouble(value).Raw(), raw);
    }

    // 1e15 times 10000 is 1e19, past the qint64 range in either sign. NaN and infinity must also
    // raise EConvertError.
    void fromDoubleOutOfRange_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("too large") << 1e15;
        QTest::newRow("too small") << -1e15;
        QTest::newRow("nan") << std::nan("");
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    }
    void fromDoubleOutOfRange()
    {
        QFETCH(double, value);
        QVERIFY_THROWS_EXCEPTION(EConvertError, Currency::FromDouble(value));
    }

    // FromInt(2) is raw 20000, so 12345 + 20000 = 32345 and 12345 - 20000 = -7655. The last check
    // needs Currency to be storable in a QVariant and compared after coming back out.
    void arithmeticAndOrder()
    {
        const Currency a = Currency::FromRaw(12345);
        const Currency b = Currency::FromInt(2);
        QCOMPARE((a + b).Raw(), qint64(32345));
        QCOMPARE((a - b).Raw(), qint64(-7655));
        QCOMPARE((-a).Raw(), qint64(-12345));
        QVERIFY(a < b && b > a && a != b && a == Currency::FromRaw(12345));
        QCOMPARE(QVariant::fromValue(a).value<Currency>(), a);
    }
};

// Runs every private slot without a GUI application. The moc include is required because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestCurrency)
#include "tst_currency.moc"
