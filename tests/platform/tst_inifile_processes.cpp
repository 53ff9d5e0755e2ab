// TIniFile with several processes on one file: concurrent writers, writers
// killed mid-write, and Locked() read-increment-write steps.
#include "platform/IniFiles.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const int KNoHang = 10 * 60 * 1000; // only guards against a hang

QString HelperPath()
{
    return TestSupport::BinDir() + QStringLiteral("/helper_iniwriter");
}

QString ValueOf(int AIndex)
{
    return QStringLiteral("v%1-ñ").arg(AIndex);
}

// Parses a file written by "helper_iniwriter write" on its own: every line a
// header or a key of the helper's shape, each ending in CR LF, Windows-1252.
// Returns key -> value; fails the test on anything else.
bool ParseWrittenFile(const QString &APath, QMap<QString, QString> &AKeys)
{
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("cannot open %s", qPrintable(APath));
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (!bytes.endsWith("\r\n")) {
        qWarning("the file does not end in CR LF");
        return false;
    }
    static const QRegularExpression header(QStringLiteral("^\\[[A-Za-z0-9_]+\\]$"));
    static const QRegularExpression key(QStringLiteral("^([A-Za-z0-9_]+)=(v[0-9]+-ñ)$"));
    const QString text = QString::fromLatin1(bytes); // the values hold ñ, 0xF1 in Windows-1252
    const QStringList lines = text.first(text.size() - 2).split(QStringLiteral("\r\n"));
    for (const QString &line : lines) {
        if (header.match(line).hasMatch())
            continue;
        const QRegularExpressionMatch m = key.match(line);
        if (!m.hasMatch()) {
            qWarning("malformed line: %s", qPrintable(line));
            return false;
        }
        if (AKeys.contains(m.captured(1))) {
            qWarning("key twice: %s", qPrintable(m.captured(1)));
            return false;
        }
        AKeys.insert(m.captured(1), m.captured(2));
    }
    return true;
}

} // namespace

class TestIniFileProcesses : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> FDir;
    QString FPath;

private slots:
    void init()
    {
        FDir = std::make_unique<QTemporaryDir>();
        FPath = FDir->filePath(QStringLiteral("config.ini"));
        QVERIFY(QFile::exists(HelperPath()));
    }

    void ConcurrentWritersLoseNothing()
    {
        const int processes = 4;
        const int writes = 200;
        std::vector<std::unique_ptr<QProcess>> children;
        for (int p = 0; p < processes; ++p) {
            children.push_back(std::make_unique<QProcess>());
            children.back()->start(HelperPath(), {QStringLiteral("write"), FPath, QStringLiteral("P%1_").arg(p),
                                                  QStringLiteral("0"), QString::number(writes)});
        }
        for (auto &child : children) {
            QVERIFY(child->waitForFinished(KNoHang));
            QVERIFY2(child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0,
                     child->readAllStandardError().constData());
        }

        // Even keys went to the shared section, odd ones to each process's own.
        TIniFile ini(FPath);
        QStringList sections = ini.ReadSections();
        sections.sort();
        QCOMPARE(sections, (QStringList{u"P0_"_s, u"P1_"_s, u"P2_"_s, u"P3_"_s, u"Shared"_s}));
        QCOMPARE(ini.ReadSection(QStringLiteral("Shared")).size(), processes * writes / 2);
        QMap<QString, QString> keys;
        QVERIFY(ParseWrittenFile(FPath, keys));
        QCOMPARE(keys.size(), processes * writes);
        for (int p = 0; p < processes; ++p)
            for (int i = 0; i < writes; ++i)
                QCOMPARE(keys.value(QStringLiteral("P%1_%2").arg(p).arg(i)), ValueOf(i));
        QCOMPARE(ini.ReadString(QStringLiteral("P3_"), QStringLiteral("P3_199"), QString()), ValueOf(199));
    }

    void KilledWriterLeavesWholeFile()
    {
        const int rounds = 100;
        QRandomGenerator *random = QRandomGenerator::global();
        int next = 0;           // the first key the next writer writes
        int unreported = 0;     // kills that fell after a write and before its report
        int midWrite = 0;       // kills that left a temporary file behind
        for (int round = 0; round < rounds; ++round) {
            QProcess child;
            child.start(HelperPath(), {QStringLiteral("write"), FPath, QStringLiteral("K"), QString::number(next),
                                       QStringLiteral("1000000")});
            // Kill only once writing is under way, at a random moment.
            QVERIFY(child.waitForReadyRead(KNoHang));
            QThread::usleep(random->bounded(20000));
            child.kill();
            QVERIFY(child.waitForFinished(KNoHang));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            const QList<QByteArray> reports = child.readAllStandardOutput().trimmed().split('\n');
            const int last = reports.last().toInt(); // the last write known to have returned
            QVERIFY(last >= next);

            QMap<QString, QString> keys;
            QVERIFY2(ParseWrittenFile(FPath, keys), qPrintable(QStringLiteral("round %1").arg(round)));
            for (int i = 0; i <= last; ++i)
                QCOMPARE(keys.value(QStringLiteral("K%1").arg(i)), ValueOf(i));
            // The write in flight at the kill may have landed, no later one.
            const bool inFlight = keys.contains(QStringLiteral("K%1").arg(last + 1));
            QCOMPARE(keys.size(), last + 1 + (inFlight ? 1 : 0));
            if (inFlight)
                ++unreported;
            if (!QDir(FDir->path()).entryList({u"config.ini.*.tmp"_s}, QDir::Files | QDir::Hidden).isEmpty())
                ++midWrite;
            next = last + 1;
        }
        qInfo("of %d kills, %d left a temporary file, %d fell between a write and its report", rounds, midWrite,
              unreported);

        // A writer that runs to the end removes the temporary files killed ones left.
        QProcess child;
        child.start(HelperPath(), {QStringLiteral("write"), FPath, QStringLiteral("K"), QString::number(next),
                                   QStringLiteral("1")});
        QVERIFY(child.waitForFinished(KNoHang));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(QDir(FDir->path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{u"config.ini"_s, u"config.ini.lock"_s}));
    }

    void LockedIncrementsLoseNothing()
    {
        const int processes = 4;
        const int increments = 50;
        std::vector<std::unique_ptr<QProcess>> children;
        for (int p = 0; p < processes; ++p) {
            children.push_back(std::make_unique<QProcess>());
            children.back()->start(HelperPath(),
                                   {QStringLiteral("increment"), FPath, QString::number(increments)});
        }
        for (auto &child : children) {
            QVERIFY(child->waitForFinished(KNoHang));
            QVERIFY2(child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0,
                     child->readAllStandardError().constData());
        }
        TIniFile ini(FPath);
        QCOMPARE(ini.ReadInteger(QStringLiteral("Contador"), QStringLiteral("Valor"), -1), processes * increments);
    }
};

QTEST_GUILESS_MAIN(TestIniFileProcesses)
#include "tst_inifile_processes.moc"
