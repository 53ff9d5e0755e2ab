/*
 * Checks the Windows1252 codec. Every byte value decodes to one character and encodes back to the
 * same byte. Table rows are compared in both directions. Characters with no byte in the code page
 * make Fits false and make Encode throw EConvertError, whose message names the code point.
 */
#include "platform/text/Exceptions.h"
#include "platform/text/Windows1252.h"

#include <QtTest>

class TestWindows1252 : public QObject
{
    Q_OBJECT

private slots:
    void EveryByteRoundTrips()
    {
        QByteArray all;
        // Builds all 256 byte values in order, 0 to 255.
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        const QString text = Windows1252::Decode(all);
        // Each byte decodes to exactly one QChar, the undefined slots included.
        QCOMPARE(text.size(), 256);
        QVERIFY(Windows1252::Fits(text));
        QCOMPARE(Windows1252::Encode(text), all);
    }

    void Mapping_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("Az09=[];") << QStringLiteral("Az09=[];");
        // Bytes 0xA0 to 0xFF decode to the Latin-1 characters with the same numbers: 0xF1 to ñ,
        // 0xC1 to Á, 0xFF to ÿ.
        QTest::newRow("latin-1 range") << QByteArray("a\xF1o \xC1\xFF") << QStringLiteral("año Áÿ");
        QTest::newRow("0x80..0x9F letters and signs")
            << QByteArray("\x80\x8A\x8C\x8E\x99\x9F\x96\x93\x94") << QStringLiteral("€ŠŒŽ™Ÿ–“”");
        // Bytes with no assigned character decode to the C1 control of the same number, so they
        // still round-trip.
        QTest::newRow("undefined bytes as C1 controls")
            << QByteArray("\x81\x8D\x8F\x90\x9D") << QStringLiteral("\u0081\u008D\u008F\u0090\u009D");
    }

    void Mapping()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(Windows1252::Decode(bytes), text);
        // Checking both directions makes Encode the exact inverse of Decode on these rows.
        QCOMPARE(Windows1252::Encode(text), bytes);
    }

    void CharactersOutsideTheCodePage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Greek") << QStringLiteral("año Ω");
        QTest::newRow("CJK") << QStringLiteral("日本");
        // The emoji takes two UTF-16 units in a QString, and neither half has a byte.
        QTest::newRow("outside the BMP") << QStringLiteral("x😀");
        // 0x80 is the euro sign, so U+0080 itself has no byte.
        QTest::newRow("C1 control U+0080") << QStringLiteral("\u0080");
    }

    void CharactersOutsideTheCodePage()
    {
        QFETCH(QString, text);
        QVERIFY(!Windows1252::Fits(text));
        // Encode throws instead of substituting a replacement byte.
        QVERIFY_THROWS_EXCEPTION(EConvertError, Windows1252::Encode(text));
    }

    void ErrorNamesTheCharacter()
    {
        try {
            Windows1252::Encode(u"año Ω");
            QFAIL("encoded");
        } catch (const EConvertError &e) {
            // ñ encodes, so the first failing character is Ω, reported as "U+" followed by four
            // uppercase hex digits.
            QCOMPARE(e.Message(), QStringLiteral("Character U+03A9 has no Windows-1252 code"));
        }
    }
};

QTEST_GUILESS_MAIN(TestWindows1252)
#include "tst_windows1252.moc"
