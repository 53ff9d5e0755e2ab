/*
 * Holds an exclusive flock on a lock file for the life of a TStepLock, or throws EDatabaseError.
 * The file is opened, or created with the read and write bits of the file named by AModeOf. A
 * non-blocking attempt comes first. When another holder blocks it, a detached helper thread waits
 * in a blocking flock on the same descriptor, while the constructor waits at most ATimeoutMs on
 * the condition variable in a shared TWait. The destructor closes the descriptor, which drops the
 * lock.
 */
#include "StepLock.h"

#include "DataSet.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace {

[[noreturn]] void Raise(const QString &ALockFile, int AErrno)
{
    throw EDatabaseError(QStringLiteral("The lock file %1 cannot be used: %2")
                             .arg(ALockFile, QString::fromLocal8Bit(std::strerror(AErrno))));
}

// Returns a descriptor, or -1 with errno set. O_NOFOLLOW makes the open fail when the last path
// component is a symbolic link.
int OpenLockFile(const QString &ALockFile, const QString &AModeOf)
{
    const QByteArray path = QFile::encodeName(ALockFile);
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW;
    int fd = ::open(path.constData(), flags);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    struct stat guarded{};
    // For example, a guarded file of mode 0100644 gives 0644, because type, execute and special
    // bits are masked off. When stat fails, the mode falls back to 0600.
    const mode_t mode = ::stat(QFile::encodeName(AModeOf).constData(), &guarded) == 0 ? (guarded.st_mode & 0666) : 0600;
    // O_EXCL lets only one of two racing processes create the file; the other gets EEXIST and
    // reopens it.
    fd = ::open(path.constData(), flags | O_CREAT | O_EXCL, mode);
    if (fd >= 0) {
        ::fchmod(fd, mode); // the umask would narrow it
        return fd;
    }
    if (errno == EEXIST) // another process created it meanwhile
        fd = ::open(path.constData(), flags);
    return fd;
}

// flock has no time limit: a helper thread waits in it on the same
// descriptor. When the caller gives up first, the helper releases the lock
// as soon as it gets it.
struct TWait
{
    std::mutex Mutex;
    std::condition_variable Done;
    // Finished is written by the helper and Abandoned by the constructor, both under Mutex. The
    // side that sees the other's flag decides who closes Fd.
    bool Finished = false;
    bool Abandoned = false;
    int Error = 0;
    int Fd = -1;
};

} // namespace

TStepLock::TStepLock(const QString &ALockFile, const QString &AModeOf, int ATimeoutMs)
{
    const int fd = OpenLockFile(ALockFile, AModeOf);
    if (fd < 0)
        Raise(ALockFile, errno);
    // Fast path: no thread is started when the lock is free.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        FFd = fd;
        return;
    }
    // EWOULDBLOCK only means the lock is held elsewhere; any other error is final.
    if (errno != EWOULDBLOCK) {
        const int e = errno;
        ::close(fd);
        Raise(ALockFile, e);
    }
    // Shared ownership lets the detached thread keep using the state after the constructor has
    // thrown on a timeout.
    auto wait = std::make_shared<TWait>();
    wait->Fd = fd;
    std::thread([wait] {
        int rc;
        // A signal interrupts the blocking flock, so the wait is retried.
        do
            rc = ::flock(wait->Fd, LOCK_EX);
        while (rc != 0 && errno == EINTR);
        const int e = rc == 0 ? 0 : errno;
        const std::lock_guard guard(wait->Mutex);
        wait->Finished = true;
        wait->Error = e;
        // The check runs under Mutex, so it cannot interleave with a timeout. If the constructor
        // has already given up, this thread closes Fd, which releases any lock it just got.
        // Otherwise the constructor is still waiting and is notified.
        if (wait->Abandoned)
            ::close(wait->Fd);
        else
            wait->Done.notify_one();
    }).detach();
    std::unique_lock lock(wait->Mutex);
    // The predicate is checked before waiting, so a helper that finished before this line is not
    // missed.
    if (!wait->Done.wait_for(lock, std::chrono::milliseconds(ATimeoutMs), [&] { return wait->Finished; })) {
        // The descriptor now belongs to the helper and is deliberately not closed here. For
        // example, 2500 ms is reported as 2.5 s.
        wait->Abandoned = true;
        throw EDatabaseError(QStringLiteral("Another program kept %1 locked for more than %2 s; the step was not made")
                                 .arg(AModeOf)
                                 .arg(ATimeoutMs / 1000.0));
    }
    if (wait->Error != 0) {
        ::close(fd);
        Raise(ALockFile, wait->Error);
    }
    FFd = fd;
}

// The constructor either stores a locked descriptor in FFd or throws, so this runs only while the
// lock is held.
TStepLock::~TStepLock()
{
    ::close(FFd); // releases the lock
}
