#pragma once

#include <QString>

// An exclusive lock on a lock file (OS advisory locks held per open file,
// fcntl F_OFD_SETLKW), shared by the processes and the threads of one process
// that take the same file: each holder has a descriptor of its own. A waiter
// is woken as soon as the lock is released, not after a sleep, and takes its
// turn before the holder can take the lock again, so a step never waits
// behind others for long; the OS releases the lock of a process that ends,
// however it ends. The lock file is created if missing (never through a
// symbolic link), with the group and permission bits of AModeOf, the file it
// guards (group write only when that file is group-writable), so that
// whoever may write that file may also take the lock, whoever created it.
class TStepLock
{
public:
    // What a step that waited longer than ATimeoutMs for AGuarded says,
    // whatever held it up (this lock, or a database's lock wait).
    static QString TimeoutMessage(const QString &AGuarded, int ATimeoutMs);

    // Waits at most ATimeoutMs; then raises EDatabaseError naming AGuarded.
    // A lock file that cannot be opened or locked raises EDatabaseError too.
    TStepLock(const QString &ALockFile, const QString &AModeOf, int ATimeoutMs);
    ~TStepLock();
    TStepLock(const TStepLock &) = delete;
    TStepLock &operator=(const TStepLock &) = delete;

private:
    int FFd = -1;
};
