// TIniFile in folders that other users share: what another user (nobody) or
// a member of a team's group can plant or hold there. Runs as root, which
// may act as the others through setpriv.
#include "platform/ini/IniFiles.h"
#include "platform/text/Exceptions.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString KGroup = u"corvanatst"_s;
const QString KMember = u"corvanatst1"_s;

void WriteBytes(const QString &APath, const QByteArray &ABytes)
{
    QFile file(APath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(ABytes), ABytes.size());
}

QByteArray ReadBytes(const QString &APath)
{
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

int RunAs(const QString &AUser, const QStringList &AArguments)
{
    const struct passwd *user = ::getpwnam(AUser.toLatin1().constData());
    if (!user)
        return -1;
    return QProcess::execute(u"setpriv"_s, QStringList{u"--reuid="_s + AUser,
                                                      u"--regid="_s + QString::number(user->pw_gid),
                                                      u"--init-groups"_s} + AArguments);
}

int Count(const char *AFolder)
{
    return int(QDir(QString::fromLatin1(AFolder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

QString WriteError(TIniFile &AIni)
{
    try {
        AIni.WriteString(u"DB"_s, u"Servidor"_s, u"x"_s);
    } catch (const EIniFileException &e) {
        return e.Reason();
    }
    return QString();
}

} // namespace

class TestIniFileShared : public QObject
{
    Q_OBJECT

private:
    std::optional<QTemporaryDir> FDir;
    QString FTeam; // root:KGroup 2770, as /etc/corvana is 2750

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to act as other users");
        if (!::getgrnam(KGroup.toLatin1().constData()))
            QCOMPARE(QProcess::execute(u"groupadd"_s, {KGroup}), 0);
        if (!::getpwnam(KMember.toLatin1().constData()))
            QCOMPARE(QProcess::execute(u"useradd"_s, {u"-M"_s, u"-N"_s, u"-g"_s, KGroup, u"-s"_s,
                                                       u"/usr/sbin/nologin"_s, KMember}),
                     0);
    }

    void init()
    {
        FDir.emplace();
        QVERIFY(::chmod(QFile::encodeName(FDir->path()).constData(), 0755) == 0);
        FTeam = FDir->filePath(u"team"_s);
        QVERIFY(QDir(FDir->path()).mkdir(u"team"_s));
        const QByteArray team = QFile::encodeName(FTeam);
        QVERIFY(::chown(team.constData(), 0, ::getgrnam(KGroup.toLatin1().constData())->gr_gid) == 0);
        QVERIFY(::chmod(team.constData(), 02770) == 0);
    }

    void cleanup() { FDir.reset(); }

    // A member of the group links the team's bases.ini to a file of root's.
    void GroupMemberLinkNotFollowed()
    {
        const QString victim = FDir->filePath(u"victim"_s);
        WriteBytes(victim, "[X]\r\nA=1\r\n");
        QVERIFY(::chmod(QFile::encodeName(victim).constData(), 0600) == 0);
        const QString link = FTeam + u"/bases.ini"_s;
        QCOMPARE(RunAs(KMember, {u"ln"_s, u"-s"_s, victim, link}), 0);
        TIniFile ini(link);
        const QString reason = WriteError(ini);
        QVERIFY2(reason.contains(u"symbolic link"_s), qPrintable(reason));
        QVERIFY_THROWS_EXCEPTION(EIniFileException, ini.CheckWritable());
        QVERIFY(!TIniFile::TrustWarning(link).isEmpty());
        QCOMPARE(ReadBytes(victim), QByteArray("[X]\r\nA=1\r\n"));
    }

    // A member who may only read config.ini cannot hold its lock.
    void ReaderCannotLockOut()
    {
        const QString file = FTeam + u"/config.ini"_s;
        TIniFile ini(file);
        ini.WriteString(u"DB"_s, u"Servidor"_s, u"a"_s); // 0640, lock 0600
        QCOMPARE(TestSupport::FileMode(file + u".lock"_s), 0600);
        // A reader reads without the lock file.
        QVERIFY(QFile::remove(file + u".lock"_s));
        QCOMPARE(RunAs(KMember, {u"grep"_s, u"-q"_s, u"Servidor=a"_s, file}), 0);
        ini.WriteString(u"DB"_s, u"Servidor"_s, u"b"_s);
        QVERIFY(RunAs(KMember, {u"flock"_s, u"-n"_s, file + u".lock"_s, u"true"_s}) != 0);
        ini.WriteString(u"DB"_s, u"Servidor"_s, u"c"_s);
        QCOMPARE(ini.ReadString(u"DB"_s, u"Servidor"_s, QString()), u"c"_s);
    }

    // A file others can write, or a stranger's, is refused with its fix and warned about.
    void UntrustedFile_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("team"); // in the team's folder, else in a sticky folder
        QTest::addColumn<QString>("fix"); // empty: trusted and written
        QTest::newRow("others may write it") << "nobody" << 0666 << false << "chmod o-w";
        QTest::newRow("a stranger's") << "nobody" << 0644 << false << "chown root";
        QTest::newRow("a member's, not writable by the group") << KMember << 0640 << true << "chown root";
        QTest::newRow("a member's, the group's to write: the team's") << KMember << 0660 << true << "";
    }

    void UntrustedFile()
    {
        QFETCH(QString, owner);
        QFETCH(int, mode);
        QFETCH(bool, team);
        QFETCH(QString, fix);
        QString folder = FTeam;
        if (!team) {
            folder = FDir->filePath(u"sticky"_s);
            QVERIFY(QDir(FDir->path()).mkdir(u"sticky"_s));
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 01777) == 0);
        }
        const QString file = folder + u"/bases.ini"_s;
        const QByteArray content("[Produccion]\r\nServidor=srv\r\n");
        QCOMPARE(RunAs(owner, {u"sh"_s, u"-c"_s, u"printf '[Produccion]\\r\\nServidor=srv\\r\\n' > \"$0\" && chmod %1 \"$0\""_s.arg(mode, 0, 8), file}), 0);
        TIniFile ini(file);
        const QString reason = WriteError(ini);
        QCOMPARE(TIniFile::TrustWarning(file), reason);
        if (fix.isEmpty()) {
            QCOMPARE(ini.ReadString(u"DB"_s, u"Servidor"_s, QString()), u"x"_s);
            QCOMPARE(TestSupport::FileMode(file), mode);
            return;
        }
        QVERIFY2(reason.contains(fix + u' ' + file), qPrintable(reason));
        QCOMPARE(ReadBytes(file), content);
    }

    // Another user's files with our temporary names do not stop a write;
    // our own left by a killed writer go, our other files stay.
    void PlantedAndStaleTemporaries()
    {
        const QString sticky = FDir->filePath(u"sticky"_s);
        QVERIFY(QDir(FDir->path()).mkdir(u"sticky"_s));
        QVERIFY(::chmod(QFile::encodeName(sticky).constData(), 01777) == 0);
        const QString file = sticky + u"/config.ini"_s;
        const QString planted = file + u".00000000000000ab.tmp"_s;
        QCOMPARE(RunAs(u"nobody"_s, {u"touch"_s, file + u".tmp"_s, planted}), 0);
        const QString stale = file + u".0123456789abcdef.tmp"_s;
        WriteBytes(stale, "[DB]\r\n");
        WriteBytes(file + u".notes.tmp"_s, "mine");
        TIniFile ini(file);
        ini.WriteString(u"DB"_s, u"Servidor"_s, u"x"_s);
        QVERIFY(!QFile::exists(stale));
        QVERIFY(QFile::exists(planted));
        QVERIFY(QFile::exists(file + u".tmp"_s));
        QVERIFY(QFile::exists(file + u".notes.tmp"_s));
        QCOMPARE(ini.ReadString(u"DB"_s, u"Servidor"_s, QString()), u"x"_s);
    }

    // A lock file the writer cannot open is reported with its path and
    // owner; a lock held elsewhere leaves no thread or descriptor behind.
    void UnusableOrHeldLock()
    {
        const QString sticky = FDir->filePath(u"sticky"_s);
        QVERIFY(QDir(FDir->path()).mkdir(u"sticky"_s));
        QVERIFY(::chmod(QFile::encodeName(sticky).constData(), 01777) == 0);
        const QString file = sticky + u"/config.ini"_s;
        const QString lock = file + u".lock"_s;
        WriteBytes(lock, "");
        QVERIFY(::chmod(QFile::encodeName(lock).constData(), 0000) == 0);
        QVERIFY(::chown(QFile::encodeName(lock).constData(), 65534, 65534) == 0);
        // root passes the mode; nobody's own mode-000 lock shuts nobody out.
        QProcess writer;
        writer.start(u"setpriv"_s, {u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s,
                                    TestSupport::BinDir() + u"/helper_iniwriter"_s, u"write"_s, file, u"P"_s,
                                    u"0"_s, u"1"_s});
        QVERIFY(writer.waitForFinished(60000));
        const QString error = QString::fromLocal8Bit(writer.readAllStandardError());
        QVERIFY2(writer.exitCode() == 1 && error.contains(lock) && error.contains(u"nobody (uid 65534)"_s),
                 qPrintable(error));

        QProcess holder;
        holder.start(u"flock"_s, {lock, u"cat"_s});
        QVERIFY(holder.waitForStarted());
        QTest::qWait(300);
        const int threads = Count("/proc/self/task");
        const int descriptors = Count("/proc/self/fd");
        TIniFile ini(file);
        QCOMPARE(WriteError(ini), u"the file is locked by another program"_s);
        QCOMPARE(Count("/proc/self/task"), threads);
        QCOMPARE(Count("/proc/self/fd"), descriptors);
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished());
    }
};

QTEST_GUILESS_MAIN(TestIniFileShared)
#include "tst_inifile_shared.moc"
