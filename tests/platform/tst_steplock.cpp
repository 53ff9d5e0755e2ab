// The OS lock that counter steps queue on: one holder at a time among
// threads, a waiter let in as soon as the holder lets go, a bounded wait with
// a clear error, the lock file's mode taken from the file it guards, and no
// lock file created or used through a symbolic link.
#include "platform/DataSet.h"
#include "platform/StepLock.h"

#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <atomic>
#include <optional>
#include <thread>

using TestSupport::FileMode;
using TestSupport::MessageOf;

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
};

QTEST_GUILESS_MAIN(TestStepLock)
#include "tst_steplock.moc"
