// The executable's paths and the settings folder ("beside the executable").
#include "TestSupport.h"
#include "platform/Application.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    void exePaths()
    {
        // The expected paths are built from the canonical form of the binary folder, so ExeName
        // and ExeDir are expected to return resolved paths.
        const QString bin = QFileInfo(TestSupport::BinDir()).canonicalFilePath();
        QCOMPARE(Application::ExeName(), bin + QStringLiteral("/tst_application"));
        // ExeDir ends with a slash.
        QCOMPARE(Application::ExeDir(), bin + QLatin1Char('/'));
    }

    void settingsDir_data()
    {
        QTest::addColumn<QString>("env"); // "<unset>" leaves the variable out
        QTest::addColumn<QString>("expected");
        const QString bin = QFileInfo(TestSupport::BinDir()).canonicalFilePath() + QLatin1Char('/');
        QTest::newRow("unset: the executable's folder") << QStringLiteral("<unset>") << bin;
        // A variable set to an empty value behaves like an unset one.
        QTest::newRow("empty: the executable's folder") << QString() << bin;
        QTest::newRow("absolute, slash added") << QStringLiteral("/srv/corvana") << QStringLiteral("/srv/corvana/");
        QTest::newRow("absolute with slash") << QStringLiteral("/srv/corvana/") << QStringLiteral("/srv/corvana/");
        // A relative value is resolved against the working folder, not the executable's folder,
        // and gets a trailing slash.
        QTest::newRow("relative to the working folder")
            << QStringLiteral("conf") << QDir::currentPath() + QStringLiteral("/conf/");
    }
    void settingsDir()
    {
        QFETCH(QString, env);
        QFETCH(QString, expected);
        // qgetenv gives a null array when the variable is unset, which lets the restore step tell
        // unset apart from empty.
        const QByteArray saved = qgetenv("CORVANA_CONFIG_DIR");
        if (env == QLatin1String("<unset>"))
            qunsetenv("CORVANA_CONFIG_DIR");
        else
            qputenv("CORVANA_CONFIG_DIR", env.toUtf8());
        // The value is read and the variable restored before QCOMPARE, so a failing comparison,
        // which returns at once, leaves the environment as it was.
        const QString actual = Application::SettingsDir();
        if (saved.isNull())
            qunsetenv("CORVANA_CONFIG_DIR");
        else
            qputenv("CORVANA_CONFIG_DIR", saved);
        QCOMPARE(actual, expected);
    }

    void title()
    {
        // Non-ASCII text such as "ó" must come back from Title unchanged.
        Application::SetTitle(QStringLiteral("Configurar Conexión a Base de datos"));
        QCOMPARE(Application::Title(), QStringLiteral("Configurar Conexión a Base de datos"));
    }
};

QTEST_GUILESS_MAIN(TestApplication)
#include "tst_application.moc"
