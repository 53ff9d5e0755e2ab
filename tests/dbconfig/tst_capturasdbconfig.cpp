// The README's screenshots of the configurator as their renderer takes them
// (examples/screenshots-dbconfig, run as a process on a prepared demo
// folder): with --carpeta-bases, both shots show that folder in the Bases.ini
// folder box and no text box shows the prepared (temporary) folder.
#include "TestSupport.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;

class TestCapturasDBConfig : public QObject
{
    Q_OBJECT

private slots:
    void shotsShowTheGivenFolder()
    {
        if (!QFile::exists(BinDir() + S("/screenshots-dbconfig")))
            QSKIP("built without the examples (CORVANA_EXAMPLES)");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString settings = dir.filePath(S("settings"));
        const QString out = dir.filePath(S("shots"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(S("CORVANA_CONFIG_DIR"), settings + S("/"));
        env.insert(S("CORVANA_CRYPT_KEY_FILE"), settings + S("/crypt.key"));
        env.insert(S("QT_QPA_PLATFORM"), S("offscreen"));
        // Qt's runtime and settings folders inside ours, not in /tmp or $HOME.
        QVERIFY(QDir(dir.path()).mkdir(S("run")) && QDir(dir.path()).mkdir(S("xdg")));
        QFile::setPermissions(dir.filePath(S("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(S("XDG_RUNTIME_DIR"), dir.filePath(S("run")));
        env.insert(S("XDG_CONFIG_HOME"), dir.filePath(S("xdg")));

        QProcess demo;
        demo.setProcessEnvironment(env);
        demo.start(BinDir() + S("/demo-settings"), {settings, settings + S("/corvana-demo.sqlite")});
        QVERIFY(demo.waitForFinished(60000));
        QVERIFY2(demo.exitCode() == 0, demo.readAllStandardError().constData());

        QProcess shots;
        shots.setProcessEnvironment(env);
        shots.start(BinDir() + S("/screenshots-dbconfig"), {S("--carpeta-bases"), S("/etc/corvana"), out});
        QVERIFY(shots.waitForFinished(120000));
        const QString err = QString::fromUtf8(shots.readAllStandardError());
        QVERIFY2(shots.exitStatus() == QProcess::NormalExit && shots.exitCode() == 0, qPrintable(err));
        const QStringList lines = QString::fromUtf8(shots.readAllStandardOutput()).split(QLatin1Char('\n'));

        for (const QString &shot : {S("dbconfig-base-por-defecto"), S("dbconfig-mult-base")}) {
            QVERIFY2(lines.contains(shot + S(" bedBasesINI: /etc/corvana")), qPrintable(lines.join(S("\n"))));
            const QImage image(out + S("/") + shot + S(".png"));
            QVERIFY2(image.width() >= 576 && image.height() >= 511, qPrintable(shot));
        }
        // The demo's own folder shows in no box (the first shot's boxes
        // too); the other lines name the files written.
        const QStringList boxes = lines.filter(QRegularExpression(S("^dbconfig-\\S+ \\w+: ")));
        QVERIFY(boxes.filter(S("dbconfig-base-por-defecto ")).size() > 1);
        for (const QString &line : boxes)
            QVERIFY2(!line.contains(dir.path()), qPrintable(line));
    }
};

QTEST_GUILESS_MAIN(TestCapturasDBConfig)
#include "tst_capturasdbconfig.moc"
