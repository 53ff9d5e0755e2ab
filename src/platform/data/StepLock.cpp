#include "StepLock.h"

#include "BoundedWait.h"
#include "DataSet.h"

#include <QFile>
#include <QLocale>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Two one-byte locks in the lock file: the step itself, and a gate before it.
// Whoever holds the gate is next; it lets the gate go only once it holds the
// step. So a holder that ends its step and at once wants another cannot
// overtake the one already waiting: it must pass the gate, as everyone else.
constexpr off_t kGate = 0;
constexpr off_t kStep = 1;

// The name of a user or group (AGet: getpwuid_r or getgrgid_r), the
// number when it has none; the buffer grows for entries of many members.
template <typename Entry, typename Get, typename Name>
QString NameOf(unsigned AId, Get AGet, Name AName)
{
    std::vector<char> buffer(1024);
    for (;;) {
        Entry entry{};
        Entry *found = nullptr;
        const int rc = AGet(AId, &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && buffer.size() < (size_t(1) << 24)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return rc == 0 && found ? QString::fromLocal8Bit(AName(*found)) : QString::number(AId);
    }
}

// Names the lock file's owner and mode when it exists, so that someone can
// see whose it is and remove it.
[[noreturn]] void Raise(const QString &ALockFile, int AErrno)
{
    QString owner;
    struct stat st{};
    if (::lstat(QFile::encodeName(ALockFile).constData(), &st) == 0)
        owner = QStringLiteral(" (owner %1:%2, mode %3)")
                    .arg(NameOf<passwd>(st.st_uid, ::getpwuid_r, [](const passwd &p) { return p.pw_name; }),
                         NameOf<group>(st.st_gid, ::getgrgid_r, [](const group &g) { return g.gr_name; }),
                         QStringLiteral("%1").arg(uint(st.st_mode & 07777), 4, 8, QLatin1Char('0')));
    throw EDatabaseError(QStringLiteral("The lock file %1 cannot be used: %2%3")
                             .arg(ALockFile, QString::fromLocal8Bit(std::strerror(AErrno)), owner));
}

// The lock file's group and mode are the guarded file's: group members
// who may write that file may take the lock, and nobody else. Whoever made
// the lock file (also earlier, before it followed the guarded file) sets
// them; others can only use it as it is.
void FollowGuarded(int AFd, const QString &AModeOf)
{
    struct stat guarded{};
    struct stat lock{};
    // A hard link planted under the lock's name is someone else's file too:
    // only the writer's own with no other name is changed.
    if (::stat(QFile::encodeName(AModeOf).constData(), &guarded) != 0 || ::fstat(AFd, &lock) != 0
        || lock.st_uid != ::geteuid() || lock.st_nlink != 1)
        return;
    mode_t mode = guarded.st_mode & 0666;
    if (lock.st_gid != guarded.st_gid && ::fchown(AFd, uid_t(-1), guarded.st_gid) != 0)
        mode &= ~mode_t(0070); // not a member: the group it has is not the guarded file's
    if ((lock.st_mode & 07777) != mode)
        ::fchmod(AFd, mode); // the umask would narrow it
}

int OpenLockFile(const QString &ALockFile, const QString &AModeOf)
{
    const QByteArray path = QFile::encodeName(ALockFile);
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = ::open(path.constData(), flags);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.constData(), flags | O_CREAT | O_EXCL, 0600);
        if (fd < 0 && errno == EEXIST) // another process created it meanwhile
            fd = ::open(path.constData(), flags);
    }
    if (fd < 0)
        return fd;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    FollowGuarded(fd, AModeOf);
    return fd;
}

// Locks (or with F_UNLCK unlocks) one byte. Open-file-description locks:
// held per descriptor, so threads of one process exclude each other too, and
// released when the descriptor is closed, also by a process that dies.
// Returns 0 or the error; EAGAIN when AWait is false and the byte is taken.
int LockByte(int AFd, off_t AByte, short AType, bool AWait)
{
    struct flock fl{};
    fl.l_type = AType;
    fl.l_whence = SEEK_SET;
    fl.l_start = AByte;
    fl.l_len = 1;
    for (;;) {
        if (::fcntl(AFd, AWait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0)
            return 0;
        if (errno != EINTR)
            return errno == EACCES ? EAGAIN : errno;
    }
}

// The whole turn, waiting as long as it takes: gate, step, gate let go.
int TakeTurn(int AFd, bool AHaveGate)
{
    if (!AHaveGate)
        if (const int e = LockByte(AFd, kGate, F_WRLCK, true))
            return e;
    if (const int e = LockByte(AFd, kStep, F_WRLCK, true))
        return e;
    return LockByte(AFd, kGate, F_UNLCK, false);
}

} // namespace

QString TStepLock::TimeoutMessage(const QString &AGuarded, int ATimeoutMs)
{
    return QStringLiteral("Another program kept %1 locked for more than %2 s; the step was not made")
        .arg(AGuarded, QString::number(ATimeoutMs / 1000.0, 'g', QLocale::FloatingPointShortest));
}

TStepLock::TStepLock(const QString &ALockFile, const QString &AModeOf, int ATimeoutMs)
{
    const int fd = OpenLockFile(ALockFile, AModeOf);
    if (fd < 0)
        Raise(ALockFile, errno);
    // Free at once: no thread needed.
    int e = LockByte(fd, kGate, F_WRLCK, false);
    const bool haveGate = e == 0;
    if (haveGate) {
        e = LockByte(fd, kStep, F_WRLCK, false);
        if (e == 0)
            e = LockByte(fd, kGate, F_UNLCK, false);
        if (e == 0) {
            FFd = fd;
            return;
        }
    }
    if (e != EAGAIN) {
        ::close(fd);
        Raise(ALockFile, e);
    }
    // The locks have no time limit: WaitBounded waits in them on a thread of
    // its own. When this step gives up first, that thread closes the
    // descriptor as soon as it gets its turn, which lets the turn go at once.
    e = WaitBounded([fd, haveGate] { return TakeTurn(fd, haveGate); }, [fd](int) { ::close(fd); }, ATimeoutMs);
    if (e == ETIMEDOUT)
        throw EDatabaseError(TimeoutMessage(AModeOf, ATimeoutMs));
    if (e != 0) {
        ::close(fd);
        Raise(ALockFile, e);
    }
    FFd = fd;
}

TStepLock::~TStepLock()
{
    ::close(FFd); // releases the lock
}
