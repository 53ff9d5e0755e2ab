// The exception classes: class names through the root, and EOSError's
// message layout.
#include "platform/text/Exceptions.h"

#include <QTest>

#include <cerrno>
#include <cstring>

class TestExceptions : public QObject
{
    Q_OBJECT

private slots:
    // The expected message is "System Error.  Code: N." with two spaces, then a newline and the
    // system text. For code 0 the text is dropped and a fixed message is used instead.
    void osErrorLayout_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("systemText");
        QTest::addColumn<QString>("expected");
        QTest::newRow("code and text") << 126 << QStringLiteral("libX.so: cannot open shared object file")
                                       << QStringLiteral("System Error.  Code: 126.\nlibX.so: cannot open shared object file");
        // The system text is inserted literally, so its %1 and %2 must come out unchanged rather
        // than being substituted.
        QTest::newRow("text holding placeholders") << 5 << QStringLiteral("bad %1 and %2 text")
                                                   << QStringLiteral("System Error.  Code: 5.\nbad %1 and %2 text");
        QTest::newRow("negative code") << -3 << QStringLiteral("x") << QStringLiteral("System Error.  Code: -3.\nx");
        QTest::newRow("code 0") << 0 << QStringLiteral("ignored") << QStringLiteral("A call to an OS function failed");
    }
    void osErrorLayout()
    {
        QFETCH(int, code);
        QFETCH(QString, systemText);
        QFETCH(QString, expected);
        // what() must carry the same text as Message(), read back as UTF-8. ErrorCode keeps the
        // code given, negative ones included.
        const EOSError e = EOSError::FromCode(code, systemText);
        QCOMPARE(e.Message(), expected);
        QCOMPARE(e.ErrorCode(), code);
        QCOMPARE(QString::fromUtf8(e.what()), expected);
    }

    void osErrorFromErrno()
    {
        // FromErrno takes the text from strerror, decoded as local 8-bit. Code 0 gives the same
        // fixed message as FromCode.
        const EOSError e = EOSError::FromErrno(ENOENT);
        QCOMPARE(e.ErrorCode(), ENOENT);
        QCOMPARE(e.Message(), QStringLiteral("System Error.  Code: %1.\n").arg(ENOENT)
                                  + QString::fromLocal8Bit(std::strerror(ENOENT)));
        QCOMPARE(EOSError::FromErrno(0).Message(), QStringLiteral("A call to an OS function failed"));
    }

    // The exception display shows the class name of what it caught as root.
    void classNameThroughTheRoot_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("name");
        QTest::newRow("root") << 0 << QStringLiteral("Exception");
        QTest::newRow("EConvertError") << 1 << QStringLiteral("EConvertError");
        QTest::newRow("EIniFileException") << 2 << QStringLiteral("EIniFileException");
        QTest::newRow("EOSError") << 3 << QStringLiteral("EOSError");
        QTest::newRow("EDivByZero") << 4 << QStringLiteral("EDivByZero");
    }
    // Every class is thrown and caught as Exception, so ClassName must follow the thrown type. The
    // accented text checks that Message and what() keep non-ASCII characters.
    void classNameThroughTheRoot()
    {
        QFETCH(int, which);
        QFETCH(QString, name);
        const QString text = QStringLiteral("Mensaje con acentos: año");
        try {
            switch (which) {
            case 0: throw Exception(text);
            case 1: throw EConvertError(text);
            case 2: throw EIniFileException(text);
            // EOSError also takes a code, here 9, in addition to the text.
            case 3: throw EOSError(text, 9);
            default: throw EDivByZero(text);
            }
        } catch (const Exception &e) {
            QCOMPARE(e.ClassName(), name);
            QCOMPARE(e.Message(), text);
            QCOMPARE(QString::fromUtf8(e.what()), text);
        }
    }
};

// Runs every private slot without a GUI application. The moc include is required for the Q_OBJECT
// class declared in this file.
QTEST_GUILESS_MAIN(TestExceptions)
#include "tst_exceptions.moc"
