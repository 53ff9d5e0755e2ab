// TIniFile with several processes on one file: concurrent writers, writers
// killed mid-write, Locked() read-increment-write steps, and steps that are
// all or nothing on a full filesystem or when killed at a rename.
#include "platform/ini/IniFiles.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const int KNoHang = 10 * 60 * 1000; // only guards against a hang

QString HelperPath()
{
    return TestSupport::BinDir() + QStringLiteral("/helper_iniwriter");
}

QByteArray ReadBytes(const QString &APath)
{
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool WriteBytes(const QString &APath, const QByteArray &ABytes)
{
    QFile file(APath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(ABytes) == ABytes.size();
}

// Runs the helper to its end; its standard error when it failed.
bool RunHelper(const QStringList &AArguments, QString &AError, const QString &AProgram = QString(),
               const QStringList &APrefix = {})
{
    QProcess child;
    if (!AProgram.isEmpty()) {
        // LeakSanitizer cannot run under a tracer.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           (options.isEmpty() ? QString() : options + u':') + QStringLiteral("detect_leaks=0"));
        child.setProcessEnvironment(environment);
    }
    child.start(AProgram.isEmpty() ? HelperPath() : AProgram,
                APrefix + (AProgram.isEmpty() ? QStringList() : QStringList{HelperPath()}) + AArguments);
    if (!child.waitForFinished(KNoHang))
        return false;
    AError = QString::fromLocal8Bit(child.readAllStandardError());
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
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

    // A step larger than the free space fails as a whole: the file stays
    // byte for byte as it was and no temporary file is left.
    void FullFilesystem()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a small tmpfs needs root");
        const QString mount = FDir->filePath(QStringLiteral("full"));
        QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("full")));
        if (QProcess::execute(QStringLiteral("mount"), {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=64k"_s, u"tmpfs"_s, mount})
            != 0)
            QSKIP("mount -t tmpfs is not permitted here");
        const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {mount}); });
        const QString file = mount + QStringLiteral("/config.ini");
        const QByteArray content("[DB]\r\nServidor=viejo\r\n[Old]\r\nA=1\r\n[Nombre]\r\nB=2\r\n");
        QVERIFY(WriteBytes(file, content));
        QString error;
        // About 90 KB: more than the filesystem holds.
        QVERIFY(!RunHelper({u"step"_s, file, u"1600"_s}, error));
        QVERIFY2(error.contains(u"no queda espacio en el disco"_s), qPrintable(error));
        QCOMPARE(ReadBytes(file), content);
        QCOMPARE(QDir(mount).entryList(QDir::Files | QDir::Hidden), (QStringList{u"config.ini"_s, u"config.ini.lock"_s}));
        // One that fits is written whole.
        QVERIFY2(RunHelper({u"step"_s, file, u"40"_s}, error), qPrintable(error));
        TIniFile ini(file);
        QCOMPARE(ini.ReadSections(), (QStringList{u"DB"_s, u"Renombrado"_s} + [] {
                     QStringList s;
                     for (int i = 0; i < 10; ++i)
                         s.append(QStringLiteral("S%1").arg(i));
                     return s;
                 }()));
        QCOMPARE(ini.ReadString(u"Renombrado"_s, u"B"_s, QString()), u"2"_s);
    }

    // A save killed at each rename: each file is entirely old or entirely
    // new, and config.ini is only new once bases.ini is.
    void KilledAtEachRename_data()
    {
        QTest::addColumn<int>("rename"); // the rename that kills the writer
        QTest::addColumn<bool>("basesNew");
        QTest::addColumn<bool>("configNew");
        QTest::newRow("at the rename of bases.ini") << 1 << false << false;
        QTest::newRow("at the rename of config.ini") << 2 << true << false;
        QTest::newRow("never: both written") << 3 << true << true;
    }

    void KilledAtEachRename()
    {
        QFETCH(int, rename);
        QFETCH(bool, basesNew);
        QFETCH(bool, configNew);
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            QSKIP("strace is not installed (scripts/setup installs it)");
        const QByteArray oldBases("[Base0]\r\nServidor=viejo\r\nClave=vieja\r\nLogo=a.jpg\r\n[Vieja]\r\nServidor=x\r\n");
        const QByteArray oldConfig("[DB]\r\nServidor=viejo\r\n[Bases]\r\nCantidad=1\r\n");
        // What a save that runs to its end writes.
        const QString cleanBases = FDir->filePath(QStringLiteral("clean-bases.ini"));
        const QString cleanConfig = FDir->filePath(QStringLiteral("clean-config.ini"));
        QVERIFY(WriteBytes(cleanBases, oldBases));
        QVERIFY(WriteBytes(cleanConfig, oldConfig));
        QString error;
        QVERIFY2(RunHelper({u"save"_s, cleanBases, cleanConfig, u"50"_s}, error), qPrintable(error));
        const QByteArray newBases = ReadBytes(cleanBases);
        const QByteArray newConfig = ReadBytes(cleanConfig);
        QVERIFY(newBases != oldBases && newConfig != oldConfig);

        const QString bases = FDir->filePath(QStringLiteral("bases.ini"));
        QVERIFY(WriteBytes(bases, oldBases));
        QVERIFY(WriteBytes(FPath, oldConfig));
        const QString syscalls = QStringLiteral("rename,renameat,renameat2");
        const bool finished = RunHelper({u"save"_s, bases, FPath, u"50"_s}, error, strace,
                                        {u"-f"_s, u"-o"_s, u"/dev/null"_s, u"-e"_s, u"trace="_s + syscalls, u"-e"_s,
                                         u"inject=%1:signal=KILL:when=%2"_s.arg(syscalls).arg(rename)});
        QVERIFY2(finished == (basesNew && configNew), qPrintable(error));
        QCOMPARE(ReadBytes(bases), basesNew ? newBases : oldBases);
        QCOMPARE(ReadBytes(FPath), configNew ? newConfig : oldConfig);

        // The next write removes what the killed writer left.
        QVERIFY2(RunHelper({u"save"_s, bases, FPath, u"50"_s}, error), qPrintable(error));
        QCOMPARE(ReadBytes(bases), newBases);
        QCOMPARE(ReadBytes(FPath), newConfig);
        QCOMPARE(QDir(FDir->path()).entryList({u"*.tmp"_s}, QDir::Files | QDir::Hidden), QStringList());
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
