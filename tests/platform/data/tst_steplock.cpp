// The OS lock that counter steps queue on: one holder at a time among
// threads, a waiter let in as soon as the holder lets go, a bounded wait with
// a clear error, the lock file's mode taken from the file it guards, and no
// lock file created or used through a symbolic link; two users of the
// database's group stepping a counter in turn, as processes.
#include "platform/data/DataSet.h"
#include "platform/data/StepLock.h"

#include "SqliteConfig.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <thread>

using TestSupport::FileMode;
using TestSupport::MessageOf;

namespace {

const char kGroup[] = "corvpaso";
const char kUserA[] = "corvpaso_a";
const char kUserB[] = "corvpaso_b";

// Runs a user or group tool, trying again while another one holds the
// password files' lock.
bool Admin(const QString &AProgram, const QStringList &AArguments)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int rc = QProcess::execute(AProgram, AArguments);
        if (rc == 0)
            return true;
        if (rc != 10 && rc != 1) // 10 and 1: the files were locked
            return false;
        QTest::qWait(250);
    }
    return false;
}

// Two users, each with a group of their own, both members of kGroup.
bool MakeUsers()
{
    if (!::getgrnam(kGroup) && !Admin(QStringLiteral("groupadd"), {QString::fromLatin1(kGroup)}))
        return false;
    for (const char *user : {kUserA, kUserB})
        if (!::getpwnam(user)
            && !Admin(QStringLiteral("useradd"), {QStringLiteral("--no-create-home"), QStringLiteral("--shell"),
                                                  QStringLiteral("/usr/sbin/nologin"), QStringLiteral("--user-group"),
                                                  QStringLiteral("--groups"), QString::fromLatin1(kGroup),
                                                  QString::fromLatin1(user)}))
            return false;
    return ::getgrnam(kGroup) && ::getpwnam(kUserA) && ::getpwnam(kUserB);
}

// One counter step by AUser, in its own groups (not root's), on the
// database AFile; its output and errors.
int StepAs(const char *AUser, const QString &AFile, QString &AOutput)
{
    QProcess step;
    step.start(QStringLiteral("setpriv"),
               {QStringLiteral("--reuid=%1").arg(QLatin1String(AUser)),
                QStringLiteral("--regid=%1").arg(QLatin1String(AUser)), QStringLiteral("--init-groups"),
                TestSupport::BinDir() + QStringLiteral("/helper_contador"), QStringLiteral("sqlite"), AFile,
                QStringLiteral("1")});
    if (!step.waitForStarted(60000))
        return -1;
    step.write("\n");
    step.closeWriteChannel();
    if (!step.waitForFinished(120000))
        return -1;
    AOutput = QString::fromUtf8(step.readAllStandardOutput() + step.readAllStandardError()).trimmed();
    return step.exitStatus() == QProcess::NormalExit ? step.exitCode() : -1;
}

} // namespace

class TestStepLock : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;
    QString FGuarded;
    QString FLock;

private slots:
    void init()
    {
        FGuarded = FDir.filePath(QStringLiteral("base.sqlite"));
        FLock = FGuarded + QStringLiteral(".lock");
        QFile::remove(FLock);
        QFile f(FGuarded);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    // A thread that wants the lock gets it when the holder lets go, not before.
    void waiterLetInOnRelease()
    {
        std::optional<TStepLock> held(std::in_place, FLock, FGuarded, 5000);
        std::atomic<bool> got{false};
        QString error;
        std::thread waiter([&] {
            try {
                TStepLock mine(FLock, FGuarded, 60000);
                got = true;
            } catch (const Exception &e) {
                error = e.Message();
            }
        });
        QTest::qWait(200);
        QVERIFY(!got);
        held.reset();
        waiter.join();
        QVERIFY2(got, qPrintable(error));
    }

    void waitIsBounded()
    {
        TStepLock held(FLock, FGuarded, 5000);
        QString message;
        std::thread other([&] { message = MessageOf<EDatabaseError>([&] { TStepLock(FLock, FGuarded, 300); }); });
        other.join();
        QCOMPARE(message, QStringLiteral("Another program kept %1 locked for more than 0.3 s; the step was not made")
                              .arg(FGuarded));
    }

    // Whoever may write the guarded file may take the lock; the umask does
    // not narrow that.
    void lockFileModeFollowsGuardedFile_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("0600") << 0600;
        QTest::newRow("0660") << 0660;
        QTest::newRow("0644") << 0644;
    }
    void lockFileModeFollowsGuardedFile()
    {
        QFETCH(int, mode);
        QCOMPARE(::chmod(QFile::encodeName(FGuarded).constData(), mode_t(mode)), 0);
        const mode_t oldMask = ::umask(077);
        {
            TStepLock lock(FLock, FGuarded, 1000);
        }
        ::umask(oldMask);
        QCOMPARE(FileMode(FLock), mode);
    }

    void linkInPlaceOfTheLockFile_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::newRow("link to a file") << false;
        QTest::newRow("dangling link") << true;
    }
    void linkInPlaceOfTheLockFile()
    {
        QFETCH(bool, dangling);
        const QString target = FDir.filePath(QStringLiteral("elsewhere"));
        QFile::remove(target);
        if (!dangling) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(QFile::link(target, FLock));
        const QString message = MessageOf<EDatabaseError>([&] { TStepLock(FLock, FGuarded, 1000); });
        QVERIFY2(message.startsWith(QStringLiteral("The lock file %1 cannot be used: ").arg(FLock)), qPrintable(message));
        QCOMPARE(QFileInfo::exists(target), !dangling);
        QVERIFY(QFile::remove(FLock));
    }

    // Another name of a file (a hard link) in place of the lock file is used
    // as it is: its mode is never changed; a FIFO there is refused at once.
    void otherFileInPlaceOfTheLockFile_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("hard link to a file") << false;
        QTest::newRow("FIFO") << true;
    }
    void otherFileInPlaceOfTheLockFile()
    {
        QFETCH(bool, fifo);
        QCOMPARE(::chmod(QFile::encodeName(FGuarded).constData(), 0600), 0);
        const QString other = FDir.filePath(QStringLiteral("otro"));
        QFile::remove(other);
        if (fifo) {
            QCOMPARE(::mkfifo(QFile::encodeName(FLock).constData(), 0644), 0);
            const QString message = MessageOf<EDatabaseError>([&] { TStepLock(FLock, FGuarded, 1000); });
            QVERIFY2(message.startsWith(QStringLiteral("The lock file %1 cannot be used: ").arg(FLock)),
                     qPrintable(message));
        } else {
            {
                QFile f(other);
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
            QCOMPARE(::chmod(QFile::encodeName(other).constData(), 0644), 0);
            QCOMPARE(::link(QFile::encodeName(other).constData(), QFile::encodeName(FLock).constData()), 0);
            {
                TStepLock lock(FLock, FGuarded, 1000);
            }
            QCOMPARE(FileMode(other), 0644);
        }
        QVERIFY(QFile::remove(FLock));
        QFile::remove(other);
    }

    // A member of the database's group who may write it takes the lock that
    // another member created: the lock file takes the database's group, and
    // its group write only when the database has it.
    void groupMembersStepInTurn_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("databaseMode");
        QTest::newRow("group folder") << 0770 << 0660;
        QTest::newRow("setgid group folder") << 02770 << 0660;
        QTest::newRow("database the group only reads") << 0770 << 0640;
    }
    void groupMembersStepInTurn()
    {
        QFETCH(int, folderMode);
        QFETCH(int, databaseMode);
        if (::geteuid() != 0)
            QSKIP("acting as two other users needs root");
        QVERIFY2(MakeUsers(), "cannot create the test users");
        const gid_t team = ::getgrnam(kGroup)->gr_gid;
        const passwd *a = ::getpwnam(kUserA);
        QVERIFY(a);
        const uid_t userA = a->pw_uid;

        // Under /tmp, which both users can pass through.
        QTemporaryDir top(QDir::tempPath() + QStringLiteral("/pasos-XXXXXX"));
        QCOMPARE(::chmod(QFile::encodeName(top.path()).constData(), 0711), 0);
        const QString folder = top.filePath(QStringLiteral("equipo"));
        QVERIFY(QDir().mkdir(folder));
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), 0, team), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
        const QString database = folder + QStringLiteral("/base.sqlite");
        TestSupport::CreateSqliteDatabase(database);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("counter"));
            db.setDatabaseName(database);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(
                QStringLiteral("insert into config (Categoria, Clave, Valor) values ('Pedidos', 'Folio', '0')")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("counter"));
        QCOMPARE(::chown(QFile::encodeName(database).constData(), userA, team), 0);
        QCOMPARE(::chmod(QFile::encodeName(database).constData(), mode_t(databaseMode)), 0);

        QString output;
        QVERIFY2(StepAs(kUserA, database, output) == 0, qPrintable(output));
        QCOMPARE(output, QStringLiteral("1"));
        const QString lock = database + QStringLiteral(".lock");
        struct stat st{};
        QCOMPARE(::stat(QFile::encodeName(lock).constData(), &st), 0);
        QCOMPARE(st.st_gid, team);
        QCOMPARE(int(st.st_mode & 07777), databaseMode);

        const int rc = StepAs(kUserB, database, output);
        if (databaseMode & 020) {
            QVERIFY2(rc == 0, qPrintable(output));
            QCOMPARE(output, QStringLiteral("2"));
        } else {
            // May not write the database: may not take its lock either,
            // and is told whose the lock file is.
            QVERIFY2(rc != 0, qPrintable(output));
            QVERIFY2(output.contains(QStringLiteral("The lock file %1 cannot be used: Permission denied (owner %2:%3, "
                                                    "mode 0640)")
                                         .arg(lock, QLatin1String(kUserA), QLatin1String(kGroup))),
                     qPrintable(output));
        }
    }
};

QTEST_GUILESS_MAIN(TestStepLock)
#include "tst_steplock.moc"
