// Format: the placeholders, index, alignment, width and precision rules, the
// separators of the current format settings, and EConvertError on mismatches.
#include "platform/text/Currency.h"
#include "platform/text/Exceptions.h"
#include "platform/text/Format.h"
#include "platform/text/FormatSettings.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {

// Point decimals and comma thousands. "$" goes before the amount with no space (CurrencyFormat 0),
// negatives look like "-$1.50" (NegCurrFormat 1, the second entry of the layout table below), and
// %m uses two decimals by default.
TFormatSettings PointSettings()
{
    TFormatSettings s = TFormatSettings::Invariant();
    s.DecimalSeparator = QLatin1Char('.');
    s.ThousandSeparator = QLatin1Char(',');
    s.CurrencyString = QStringLiteral("$");
    s.CurrencyFormat = 0;
    s.NegCurrFormat = 1;
    s.CurrencyDecimals = 2;
    return s;
}

// Swaps the separators and uses "€". Positive amounts print as "1.234,50 €" (CurrencyFormat 3),
// and negatives use layout 8, which is the "-1.50 $" shape of the table below.
TFormatSettings CommaSettings()
{
    TFormatSettings s = PointSettings();
    s.DecimalSeparator = QLatin1Char(',');
    s.ThousandSeparator = QLatin1Char('.');
    s.CurrencyString = QStringLiteral("€");
    s.CurrencyFormat = 3;
    s.NegCurrFormat = 8;
    return s;
}

} // namespace

class TestFormat : public QObject
{
    Q_OBJECT

private slots:
    // Each row holds a pattern, its arguments and the text expected under PointSettings.
    void format_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("expected");

        QTest::newRow("plain text") << QStringLiteral("sin marcas") << QVariantList{} << QStringLiteral("sin marcas");
        // "%%" prints one percent sign and uses no argument.
        QTest::newRow("percent") << QStringLiteral("100%%") << QVariantList{} << QStringLiteral("100%");
        // integers
        QTest::newRow("d") << QStringLiteral("[%d]") << QVariantList{42} << QStringLiteral("[42]");
        QTest::newRow("d negative") << QStringLiteral("%d") << QVariantList{-42} << QStringLiteral("-42");
        // The smallest qint64 prints in full, so 64-bit integers are not cut to 32 bits.
        QTest::newRow("d int64") << QStringLiteral("%d") << QVariantList{qint64(-9223372036854775807LL - 1)}
                                 << QStringLiteral("-9223372036854775808");
        QTest::newRow("d width") << QStringLiteral("[%5d]") << QVariantList{42} << QStringLiteral("[   42]");
        QTest::newRow("d left") << QStringLiteral("[%-5d]") << QVariantList{42} << QStringLiteral("[42   ]");
        // Precision on %d pads the digits with zeros and keeps the sign outside, so -42 becomes
        // "-00042". Width pads with blanks and never truncates, as "%1d" of 1234 shows.
        QTest::newRow("d precision pads zeros") << QStringLiteral("%.5d") << QVariantList{42} << QStringLiteral("00042");
        QTest::newRow("d precision negative") << QStringLiteral("%.5d") << QVariantList{-42} << QStringLiteral("-00042");
        QTest::newRow("d width below length") << QStringLiteral("%1d") << QVariantList{1234} << QStringLiteral("1234");
        // Negative integers are read as unsigned of their own size. For an int, -1 is 2^32 - 1 =
        // 4294967295, or eight F's in hex. For a qint64 it is sixteen F's. Hex digits are upper
        // case.
        QTest::newRow("u of negative int") << QStringLiteral("%u") << QVariantList{-1} << QStringLiteral("4294967295");
        QTest::newRow("x") << QStringLiteral("%x") << QVariantList{255} << QStringLiteral("FF");
        QTest::newRow("x precision") << QStringLiteral("%.4x") << QVariantList{255} << QStringLiteral("00FF");
        QTest::newRow("x negative int") << QStringLiteral("%x") << QVariantList{-1} << QStringLiteral("FFFFFFFF");
        QTest::newRow("x negative int64") << QStringLiteral("%x") << QVariantList{qint64(-1)}
                                          << QStringLiteral("FFFFFFFFFFFFFFFF");
        // An unsigned argument above the int range prints as a positive number under %d.
        QTest::newRow("d unsigned") << QStringLiteral("%d") << QVariantList{4000000000u} << QStringLiteral("4000000000");
        // texts
        QTest::newRow("s") << QStringLiteral("Hola %s.") << QVariantList{QStringLiteral("Año")} << QStringLiteral("Hola Año.");
        // Precision on %s keeps that many characters. With width and '-', the cut text is then
        // padded on the right, so "abc" becomes "a" plus four blanks.
        QTest::newRow("s precision cuts") << QStringLiteral("%.2s") << QVariantList{QStringLiteral("abc")} << QStringLiteral("ab");
        QTest::newRow("s width") << QStringLiteral("[%5s]") << QVariantList{QStringLiteral("abc")} << QStringLiteral("[  abc]");
        QTest::newRow("s left width precision") << QStringLiteral("[%-5.1s]") << QVariantList{QStringLiteral("abc")}
                                                << QStringLiteral("[a    ]");
        // Text inserted by %s is not scanned again, so its "%d" stays as written.
        QTest::newRow("s holding a pattern") << QStringLiteral("%s %s") << QVariantList{QStringLiteral("%d"), QStringLiteral("x")}
                                             << QStringLiteral("%d x");
        // index and stars
        QTest::newRow("index") << QStringLiteral("%1:s %0:s") << QVariantList{QStringLiteral("a"), QStringLiteral("b")}
                               << QStringLiteral("b a");
        // A placeholder without an index takes the argument after the last one used. "%1:s" takes
        // "b", then "%s" takes "c", and "a" is skipped.
        QTest::newRow("index then next") << QStringLiteral("%1:s %s")
                                         << QVariantList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}
                                         << QStringLiteral("b c");
        QTest::newRow("index reused") << QStringLiteral("%0:s-%0:s") << QVariantList{QStringLiteral("x")} << QStringLiteral("x-x");
        // The index comes first, before the '-' flag and the width.
        QTest::newRow("index with width") << QStringLiteral("[%0:3d]") << QVariantList{7} << QStringLiteral("[  7]");
        QTest::newRow("index left width") << QStringLiteral("[%0:-3d]") << QVariantList{7} << QStringLiteral("[7  ]");
        // '*' takes the width or precision from the next argument, which comes before the value
        // itself: {5, 42} prints 42 in a width of 5.
        QTest::newRow("star width") << QStringLiteral("[%*d]") << QVariantList{5, 42} << QStringLiteral("[   42]");
        QTest::newRow("star precision") << QStringLiteral("%.*f") << QVariantList{3, 1.5} << QStringLiteral("1.500");
        // floating point
        QTest::newRow("f default 2") << QStringLiteral("%f") << QVariantList{1.5} << QStringLiteral("1.50");
        QTest::newRow("f precision 0") << QStringLiteral("%.0f") << QVariantList{1234.4} << QStringLiteral("1234");
        QTest::newRow("f negative") << QStringLiteral("%.1f") << QVariantList{-3.25} << QStringLiteral("-3.3");
        QTest::newRow("f half away from zero") << QStringLiteral("%.2f") << QVariantList{0.125} << QStringLiteral("0.13");
        QTest::newRow("f width") << QStringLiteral("[%8.2f]") << QVariantList{3.14159} << QStringLiteral("[    3.14]");
        // %n groups the integer part by thousands and also defaults to two decimals. 999 has no
        // group to separate.
        QTest::newRow("n thousands") << QStringLiteral("%n") << QVariantList{1234567.891} << QStringLiteral("1,234,567.89");
        QTest::newRow("n negative") << QStringLiteral("%.0n") << QVariantList{-1234567.0} << QStringLiteral("-1,234,567");
        QTest::newRow("n small") << QStringLiteral("%.1n") << QVariantList{999.0} << QStringLiteral("999.0");
        // %e without precision gives 15 significant digits (1 + 14). The exponent always has a
        // sign and at least three digits. "%.3e" keeps 3 significant digits: -0.000123456 becomes
        // -1.23E-004.
        QTest::newRow("e default 15 digits") << QStringLiteral("%e") << QVariantList{1234.5}
                                             << QStringLiteral("1.23450000000000E+003");
        QTest::newRow("e precision") << QStringLiteral("%.3e") << QVariantList{-0.000123456}
                                     << QStringLiteral("-1.23E-004");
        // %g drops trailing zeros and drops the point for a whole value. Its precision counts
        // significant digits, so 3.14159 at 3 gives 3.14.
        QTest::newRow("g plain") << QStringLiteral("%g") << QVariantList{1234.5} << QStringLiteral("1234.5");
        QTest::newRow("g integer value") << QStringLiteral("%g") << QVariantList{100.0} << QStringLiteral("100");
        QTest::newRow("g precision") << QStringLiteral("%.3g") << QVariantList{3.14159} << QStringLiteral("3.14");
        // %m takes the symbol and layouts from the settings and uses CurrencyDecimals unless a
        // precision is given, so "%.0m" of 7 prints "$7".
        QTest::newRow("m") << QStringLiteral("%m") << QVariantList{1234.5} << QStringLiteral("$1,234.50");
        QTest::newRow("m negative") << QStringLiteral("%m") << QVariantList{-1234.5} << QStringLiteral("-$1,234.50");
        QTest::newRow("m precision") << QStringLiteral("%.0m") << QVariantList{7.0} << QStringLiteral("$7");
        // Currency values are accepted by the floating-point placeholders. Raw 12345 prints as
        // 1.2345, and FromInt(-3) follows the negative layout.
        QTest::newRow("currency value f") << QStringLiteral("%.4f") << QVariantList{QVariant::fromValue(Currency::FromRaw(12345))}
                                          << QStringLiteral("1.2345");
        QTest::newRow("currency value m") << QStringLiteral("%m") << QVariantList{QVariant::fromValue(Currency::FromInt(-3))}
                                          << QStringLiteral("-$3.00");
        // NaN and the infinities print as words in upper case, with a sign for negative infinity,
        // whatever the placeholder.
        QTest::newRow("nan") << QStringLiteral("%f|%e") << QVariantList{std::nan(""), std::nan("")}
                             << QStringLiteral("NAN|NAN");
        QTest::newRow("infinity") << QStringLiteral("%f|%e|%g")
                                  << QVariantList{std::numeric_limits<double>::infinity(),
                                                  -std::numeric_limits<double>::infinity(),
                                                  std::numeric_limits<double>::infinity()}
                                  << QStringLiteral("INF|-INF|INF");
    }
    void format()
    {
        QFETCH(QString, pattern);
        QFETCH(QVariantList, args);
        QFETCH(QString, expected);
        // The separators and currency layout come from these settings while Format runs.
        TFormatSettingsScope scope(PointSettings());
        QCOMPARE(Format(pattern, args), expected);
    }

    // The same placeholders under CommaSettings. Only the floating-point and currency output
    // changes, and %d prints no grouping.
    void commaSettings_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QVariant>("arg");
        QTest::addColumn<QString>("expected");
        QTest::newRow("f") << QStringLiteral("%.2f") << QVariant(1.5) << QStringLiteral("1,50");
        QTest::newRow("n") << QStringLiteral("%n") << QVariant(1234567.5) << QStringLiteral("1.234.567,50");
        QTest::newRow("e") << QStringLiteral("%.3e") << QVariant(1234.5) << QStringLiteral("1,23E+003");
        QTest::newRow("g") << QStringLiteral("%g") << QVariant(0.25) << QStringLiteral("0,25");
        QTest::newRow("m") << QStringLiteral("%m") << QVariant(1234.5) << QStringLiteral("1.234,50 €");
        QTest::newRow("m negative") << QStringLiteral("%m") << QVariant(-1234.5) << QStringLiteral("-1.234,50 €");
        QTest::newRow("d unaffected") << QStringLiteral("%d") << QVariant(1234567) << QStringLiteral("1234567");
    }
    void commaSettings()
    {
        QFETCH(QString, pattern);
        QFETCH(QVariant, arg);
        QFETCH(QString, expected);
        TFormatSettingsScope scope(CommaSettings());
        QCOMPARE(Format(pattern, {arg}), expected);
    }

    // Every layout of negative amounts the platform defines.
    void negativeCurrencyLayouts_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("expected");
        // One expected text per NegCurrFormat value from 0 to 15, for -1.50 with "$". The loop
        // names each row by its index.
        const char *layouts[] = {"($1.50)", "-$1.50", "$-1.50", "$1.50-", "(1.50$)", "-1.50$", "1.50-$", "1.50$-",
                                 "-1.50 $", "-$ 1.50", "1.50 $-", "$ 1.50-", "$ -1.50", "1.50- $", "($ 1.50)", "(1.50 $)"};
        for (int i = 0; i < 16; ++i)
            QTest::newRow(qPrintable(QString::number(i))) << i << QString::fromLatin1(layouts[i]);
    }
    void negativeCurrencyLayouts()
    {
        QFETCH(int, layout);
        QFETCH(QString, expected);
        // Only NegCurrFormat changes, so each row tests the layout alone, with the same symbol and
        // two decimals.
        TFormatSettings s = PointSettings();
        s.NegCurrFormat = layout;
        TFormatSettingsScope scope(s);
        QCOMPARE(Format(QStringLiteral("%m"), {-1.5}), expected);
    }

    // The invalid message covers an argument of the wrong kind, an unknown letter, a trailing '%'
    // and a non-integer '*' value. The missing message covers too few arguments and an index past
    // the end. Both quote the whole pattern, not just the failing placeholder.
    void mismatch_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("message");
        const QString invalid = QStringLiteral("Format '%1' invalid or incompatible with argument");
        const QString missing = QStringLiteral("No argument for format '%1'");
        QTest::newRow("d with text") << QStringLiteral("%d") << QVariantList{QStringLiteral("7")} << invalid.arg(QStringLiteral("%d"));
        // No widening happens between kinds: a float is rejected by %d and an integer by %f.
        QTest::newRow("d with float") << QStringLiteral("%d") << QVariantList{1.5} << invalid.arg(QStringLiteral("%d"));
        QTest::newRow("s with integer") << QStringLiteral("%s") << QVariantList{7} << invalid.arg(QStringLiteral("%s"));
        QTest::newRow("f with integer") << QStringLiteral("%f") << QVariantList{7} << invalid.arg(QStringLiteral("%f"));
        // A Boolean is not accepted as text.
        QTest::newRow("s with Boolean") << QStringLiteral("%s") << QVariantList{true} << invalid.arg(QStringLiteral("%s"));
        QTest::newRow("unknown type") << QStringLiteral("%z") << QVariantList{7} << invalid.arg(QStringLiteral("%z"));
        QTest::newRow("percent at end") << QStringLiteral("50%") << QVariantList{} << invalid.arg(QStringLiteral("50%"));
        QTest::newRow("star with text") << QStringLiteral("%*d") << QVariantList{QStringLiteral("5"), 1}
                                        << invalid.arg(QStringLiteral("%*d"));
        QTest::newRow("too few") << QStringLiteral("%d %d") << QVariantList{1} << missing.arg(QStringLiteral("%d %d"));
        QTest::newRow("none") << QStringLiteral("%s") << QVariantList{} << missing.arg(QStringLiteral("%s"));
        QTest::newRow("index beyond") << QStringLiteral("%2:s") << QVariantList{QStringLiteral("a")}
                                      << missing.arg(QStringLiteral("%2:s"));
    }
    void mismatch()
    {
        QFETCH(QString, pattern);
        QFETCH(QVariantList, args);
        QFETCH(QString, message);
        TFormatSettingsScope scope(PointSettings());
        try {
            // Format must raise EConvertError. If it returns instead, QFAIL marks the row failed.
            Format(pattern, args);
            QFAIL("no error raised");
        } catch (const EConvertError &e) {
            QCOMPARE(e.Message(), message);
        }
    }
};

// Runs every private slot without a GUI application. The moc include is required for the Q_OBJECT
// class declared in this file.
QTEST_GUILESS_MAIN(TestFormat)
#include "tst_format.moc"
