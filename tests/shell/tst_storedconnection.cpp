// The program, until its window exists, prints the stored connection of the
// settings folder and never the password.
#include "TestSupport.h"
#include "config/Xelta.Crypt.h"

#include <QFile>
#include <QProcess>
#include <QTest>

// Runs corvana-dbconfig against a fresh settings folder for each data row and checks what it
// prints.
class TestStoredConnection : public QObject
{
    Q_OBJECT

private slots:
    void printsStoredConnection_data()
    {
        // Each row gives whether config.ini is written, the plain password stored in it (empty for
        // none), and lines that must each appear whole in the output.
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("stored connection") << true << QStringLiteral("Secreto-99")
                                           << QStringList{QStringLiteral("Servidor: SRV\\SQL2019"),
                                                          QStringLiteral("Base: Corvaña"),
                                                          QStringLiteral("Usuario: admin"),
                                                          QStringLiteral("Clave: guardada")};
        QTest::newRow("no password") << true << QString()
                                     << QStringList{QStringLiteral("Servidor: SRV\\SQL2019"),
                                                    QStringLiteral("Clave: no guardada")};
        // No file is written here, so every field prints empty and the password counts as not
        // stored.
        QTest::newRow("no config.ini") << false << QString()
                                       << QStringList{QStringLiteral("Servidor: "), QStringLiteral("Base: "),
                                                      QStringLiteral("Usuario: "), QStringLiteral("Clave: no guardada")};
    }
    void printsStoredConnection()
    {
        QFETCH(bool, withFile);
        QFETCH(QString, clave);
        QFETCH(QStringList, expected);
        TestSupport::TempSettingsDir settings;
        const QString ini = settings.FilePath(QStringLiteral("config.ini"));
        // An empty password is written as "Clave=" with no value, which must print "Clave: no
        // guardada".
        const QString stored = clave.isEmpty() ? QString() : TXeltaCrypt::Encrypt(clave);
        if (withFile) {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file has CRLF line ends and Latin-1 bytes, so "Corvaña" is stored one byte per
            // character while the output is read as UTF-8.
            f.write((QStringLiteral("[DB]\r\nClave=%1\r\nServidor=SRV\\SQL2019\r\nBase=Corvaña\r\nUsuario=admin\r\n")
                         .arg(stored)).toLatin1());
        }
        QProcess p;
        p.start(TestSupport::BinDir() + QStringLiteral("/corvana-dbconfig"), {});
        QVERIFY(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        // The first line must name the exact ini path, even when the file does not exist.
        QVERIFY2(out.startsWith(QStringLiteral("Conexión guardada en %1\n").arg(ini)), qPrintable(out));
        // Only presence is checked, so expected lines may come in any order among others.
        const QStringList lines = out.split(QLatin1Char('\n'));
        for (const QString &line : expected)
            QVERIFY2(lines.contains(line), qPrintable(line));
        // Neither the plain nor the encrypted password may appear anywhere in the output.
        if (!clave.isEmpty()) {
            QVERIFY(!out.contains(clave));
            QVERIFY(!out.contains(stored));
        }
        // The program must not create config.ini when it was absent, nor remove it when present.
        QCOMPARE(QFile::exists(ini), withFile);
    }
};

QTEST_GUILESS_MAIN(TestStoredConnection)
#include "tst_storedconnection.moc"
