// The executable's paths and the settings folder ("beside the executable").
#include "TestSupport.h"
#include "platform/ini/Application.h"
#include "platform/paths/InstallPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Compares Application's path queries with the folder of the running test binary, and checks
// InstallPaths::Resolve's order of sources: environment, fixed folder, fallback.
class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    void exePaths()
    {
        // The canonical path resolves links and "..", giving the exact text the queries are
        // expected to return.
        const QString bin = QFileInfo(TestSupport::BinDir()).canonicalFilePath();
        // The executable must be tst_application in that folder.
        QCOMPARE(Application::ExeName(), bin + QStringLiteral("/tst_application"));
        // The folder form ends with a slash, so a file name can be appended directly.
        QCOMPARE(Application::ExeDir(), bin + QLatin1Char('/'));
    }

    void settingsDir_data()
    {
        QTest::addColumn<QString>("env"); // "<unset>" leaves the variable out
        QTest::addColumn<QString>("expected");
        const QString bin = QFileInfo(TestSupport::BinDir()).canonicalFilePath() + QLatin1Char('/');
        QTest::newRow("unset: the executable's folder") << QStringLiteral("<unset>") << bin;
        // A null QString becomes an empty UTF-8 value, so the variable is set but empty and must
        // behave as if it were unset.
        QTest::newRow("empty: the executable's folder") << QString() << bin;
        QTest::newRow("absolute, slash added") << QStringLiteral("/srv/corvana") << QStringLiteral("/srv/corvana/");
        QTest::newRow("absolute with slash") << QStringLiteral("/srv/corvana/") << QStringLiteral("/srv/corvana/");
        // A relative value is resolved against the working folder: "conf" in /home/u gives
        // "/home/u/conf/".
        QTest::newRow("relative to the working folder")
            << QStringLiteral("conf") << QDir::currentPath() + QStringLiteral("/conf/");
    }
    void settingsDir()
    {
        QFETCH(QString, env);
        QFETCH(QString, expected);
        // The variable is saved and then restored before QCOMPARE, because a failing QCOMPARE
        // returns at once and would leave the environment changed for later rows.
        const QByteArray saved = qgetenv("CORVANA_CONFIG_DIR");
        if (env == QLatin1String("<unset>"))
            qunsetenv("CORVANA_CONFIG_DIR");
        else
            qputenv("CORVANA_CONFIG_DIR", env.toUtf8());
        const QString actual = Application::SettingsDir();
        // qgetenv returns a null array only for an unset variable, so a variable that was set but
        // empty is restored as empty.
        if (saved.isNull())
            qunsetenv("CORVANA_CONFIG_DIR");
        else
            qputenv("CORVANA_CONFIG_DIR", saved);
        QCOMPARE(actual, expected);
    }

    // The order every folder follows: the environment, the folder fixed at
    // build time, the fallback (the executable's folder).
    void resolve_data()
    {
        QTest::addColumn<QString>("env"); // "<unset>" passes no value
        QTest::addColumn<QString>("fixed");
        QTest::addColumn<QString>("expected");
        const QString cwd = QDir::currentPath();
        QTest::newRow("environment over fixed") << QStringLiteral("/srv/c") << QStringLiteral("/etc/corvana")
                                                << QStringLiteral("/srv/c/");
        QTest::newRow("relative environment") << QStringLiteral("conf") << QStringLiteral("/etc/corvana")
                                              << cwd + QStringLiteral("/conf/");
        QTest::newRow("unset: fixed") << QStringLiteral("<unset>") << QStringLiteral("/etc/corvana")
                                      << QStringLiteral("/etc/corvana/");
        // A fixed folder that already ends with a slash keeps a single one.
        QTest::newRow("empty: fixed") << QString() << QStringLiteral("/etc/corvana/")
                                      << QStringLiteral("/etc/corvana/");
        // With no environment value and nothing fixed, the fallback "/opt/bin" is used and gains a
        // slash.
        QTest::newRow("nothing fixed: fallback") << QStringLiteral("<unset>") << QString()
                                                 << QStringLiteral("/opt/bin/");
    }
    void resolve()
    {
        QFETCH(QString, env);
        QFETCH(QString, fixed);
        QFETCH(QString, expected);
        const QByteArray envBytes = env.toUtf8();
        // envBytes must outlive the call, because envValue points into it.
        const char *envValue = env == QLatin1String("<unset>") ? nullptr : envBytes.constData();
        const std::string actual = InstallPaths::Resolve(envValue, fixed.toStdString(), "/opt/bin");
        QCOMPARE(QString::fromStdString(actual), expected);
    }

    // A development build fixes nothing: the library and the settings stay
    // beside the executable, and no shipped copy of cxsp.ini is looked for.
    void developmentBuildFixesNothing()
    {
        const QString bin = QFileInfo(TestSupport::BinDir()).canonicalFilePath() + QLatin1Char('/');
        QCOMPARE(Application::LibraryDir(), bin);
        // An empty ShippedDataDir stands for "nothing fixed at build time".
        QVERIFY(Application::ShippedDataDir().isEmpty());
    }

    void title()
    {
        // Non-ASCII text has to come back unchanged.
        Application::SetTitle(QStringLiteral("Configurar Conexión a Base de datos"));
        QCOMPARE(Application::Title(), QStringLiteral("Configurar Conexión a Base de datos"));
    }
};

QTEST_GUILESS_MAIN(TestApplication)
#include "tst_application.moc"
