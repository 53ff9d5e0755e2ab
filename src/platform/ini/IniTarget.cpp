/*
 * Finds, checks, locks, reads and replaces one INI file for the writer. Resolve walks the path
 * name by name from a descriptor of "/", follows only acceptable symbolic links and yields a
 * TTarget: the final folder's descriptor and status, the file's name and the resolved path.
 * Everything after it works relative to that folder descriptor. TrustProblem and CheckMayWrite
 * judge the file and folder, TLock::Acquire serialises writers, Read loads the bytes within
 * KMaxFileSize, and Replace writes a temporary file that is renamed over the old one. The only
 * state shared between calls is LockEntry's process-wide map of one recursive mutex per lock path.
 */
#include "IniTarget.h"

#include "platform/text/RazonSistema.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace IniTarget {

namespace {

// How long a writer waits for another program's lock before giving up, so
// that whoever holds it cannot freeze every writer.
constexpr int KLockWaitMs = 5000;

// Looks the name up with getpwuid_r, doubling the buffer on ERANGE from 1024 bytes until it
// reaches 1 MiB. When the buffer is too small even then, or there is no entry or another error,
// the decimal uid is returned instead.
QString UserName(uid_t AUid)
{
    std::vector<char> buffer(1024);
    for (;;) {
        struct passwd entry;
        struct passwd *found = nullptr;
        const int error = ::getpwuid_r(AUid, &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return error == 0 && found ? QString::fromLocal8Bit(found->pw_name) : QString::number(AUid);
    }
}

// "name (uid N)", to tell the administrator whose file it is.
QString Owner(uid_t AUid)
{
    return QStringLiteral("%1 (uid %2)").arg(UserName(AUid)).arg(AUid);
}

// True when AGroup is the user's primary group or one of the groups getgrouplist reports for the
// user; false for an unknown uid.
bool IsMember(uid_t AUid, gid_t AGroup)
{
    std::vector<char> buffer(1024);
    struct passwd entry;
    struct passwd *found = nullptr;
    for (;;) {
        const int error = ::getpwuid_r(AUid, &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || !found)
            return false;
        break;
    }
    if (found->pw_gid == AGroup)
        return true;
    // getgrouplist returns -1 and sets count to the number it needs when the array is too small.
    // For example, 64 slots and 70 groups resizes to 70. When it does not raise count, the size is
    // doubled so the loop still grows.
    int count = 64;
    std::vector<gid_t> groups;
    for (;;) {
        groups.resize(size_t(count));
        const int wanted = count;
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) >= 0)
            break;
        if (count <= wanted)
            count = wanted * 2;
    }
    // Trims the array to the count actually filled, so unused slots are not searched.
    groups.resize(size_t(count));
    return std::find(groups.begin(), groups.end(), AGroup) != groups.end();
}

// A link is followed only when its owner could write what it points to
// themselves: root, or the owner of the target. Otherwise whoever may make
// links where the writer looks (another user, the folder's owner, a group
// member) could point "bases.ini" at any file that an administrator's write
// would then change.
bool MayFollow(uid_t ALinkOwner, const struct stat &ATarget)
{
    return ALinkOwner == 0 || ALinkOwner == ATarget.st_uid;
}

// Only the setgid bit of the folder marks a team's shared folder here.
bool SharedFolder(const struct stat &AFolder)
{
    return (AFolder.st_mode & S_ISGID) != 0;
}

// Makes a path fit to paste into a shell command in a message. It is returned as is when it is
// non-empty and made only of letters, digits and the listed characters. Otherwise it is wrapped in
// single quotes, with each quote written as '\'': "my file" becomes 'my file', and "it's" becomes
// 'it'\''s'.
QString Quoted(const QByteArray &APath)
{
    const QString path = QFile::decodeName(APath);
    static const QString plain = QStringLiteral("/._-+,:@%=");
    const bool safe = std::all_of(path.begin(), path.end(), [](QChar c) {
        return c.isLetterOrNumber() || plain.contains(c);
    });
    if (safe && !path.isEmpty())
        return path;
    return u'\'' + QString(path).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

// Gives one mutex per lock path for the whole process. It is made on first use, never removed, and
// handed out as a shared_ptr so a holder keeps it alive. A recursive mutex lets the thread that
// holds it take it again.
std::shared_ptr<std::recursive_mutex> LockEntry(const QByteArray &ALockPath)
{
    static std::mutex mutex;
    static std::map<QByteArray, std::shared_ptr<std::recursive_mutex>> entries;
    const std::lock_guard guard(mutex);
    auto &entry = entries[ALockPath];
    if (!entry)
        entry = std::make_shared<std::recursive_mutex>();
    return entry;
}

// Names the lock file and its owner, found with lstat so a link is not followed; "unknown" when
// its status cannot be read.
QString LockUnusable(const TTarget &ATarget, const QString &AWhy)
{
    const QByteArray lockName = ATarget.Name + ".lock";
    struct stat st;
    const QString owner = ::fstatat(ATarget.Folder.Fd(), lockName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
                              ? Owner(st.st_uid)
                              : QStringLiteral("unknown");
    return QStringLiteral("the lock file %1, owned by %2, cannot be used (%3); remove it when no program of the "
                          "suite is writing")
        .arg(QFile::decodeName(ATarget.Path + ".lock"), owner, AWhy);
}

// Opens (or creates) the lock file, never through a link.
int OpenLock(const TTarget &ATarget, const struct stat *AFile, QString &AReason)
{
    const QByteArray lockName = ATarget.Name + ".lock";
    const int dir = ATarget.Folder.Fd();
    // Whoever may take the lock may hold every writer off: only those who
    // may write the file itself.
    const bool groupWrites = AFile && (AFile->st_mode & S_IWGRP) != 0;
    const mode_t mode = groupWrites ? 0660 : 0600;
    // The lock's group is the file's group. For a missing file in a setgid folder it is the
    // folder's group, since the new file will get that group; otherwise there is none.
    const gid_t group = AFile ? AFile->st_gid : SharedFolder(ATarget.FolderStat) ? ATarget.FolderStat.st_gid : gid_t(-1);
    // O_EXCL tells whether this call made the file, which decides below whether its owner and mode
    // may be changed.
    int fd = ::openat(dir, lockName.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const bool created = fd >= 0;
    // An existing lock file is opened without creating; O_NONBLOCK keeps a FIFO planted there from
    // blocking the open.
    if (!created && errno == EEXIST)
        fd = ::openat(dir, lockName.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // With O_NOFOLLOW, ELOOP means the lock name is a symbolic link.
        AReason = error == ELOOP ? LockUnusable(ATarget, QStringLiteral("it is a symbolic link"))
                                 : LockUnusable(ATarget, SystemReason(error));
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        AReason = LockUnusable(ATarget, QStringLiteral("not a regular file"));
        return -1;
    }
    // The umask, an older version or a changed file mode must not decide who
    // may take the lock. Only a lock file this call made, or the writer's own
    // with no other name, is changed: a planted hard link to someone else's
    // file must keep its owner, group and mode.
    if (created || (st.st_uid == ::geteuid() && st.st_nlink == 1)) {
        // The group is set only when the group may write the file. Failures of fchown and fchmod
        // are ignored and the lock is still used.
        if (groupWrites && group != gid_t(-1) && st.st_gid != group)
            (void)!::fchown(fd, uid_t(-1), group);
        if ((st.st_mode & 07777) != mode)
            (void)!::fchmod(fd, mode);
    }
    return fd;
}

// Polls with short, growing pauses: a blocking flock could not be abandoned
// without leaving a thread and a descriptor behind until the holder lets go.
bool WaitForLock(int AFd, QString &AReason)
{
    struct timespec start;
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    // Pauses start at 200 µs and double up to 10 ms. Each pause adds a random jitter up to its own
    // base, so the first lasts 200 to 399 µs.
    long pauseUs = 200;
    for (;;) {
        if (::flock(AFd, LOCK_EX | LOCK_NB) == 0)
            return true;
        // An interrupted attempt is retried at once, without counting as a pause.
        if (errno == EINTR)
            continue;
        // Any failure other than "held by someone else" ends the wait with the system's reason.
        if (errno != EWOULDBLOCK) {
            AReason = SystemReason(errno);
            return false;
        }
        struct timespec now;
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        // Elapsed time comes from the monotonic clock, so changing the wall clock cannot stretch
        // or cut the wait.
        const long elapsedMs = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsedMs >= KLockWaitMs) {
            AReason = QStringLiteral("the file is locked by another program");
            return false;
        }
        // Jitter keeps waiters from polling in step with each other.
        const long pause = std::min<long>(pauseUs + long(QRandomGenerator::global()->bounded(int(pauseUs))),
                                          (KLockWaitMs - elapsedMs) * 1000);
        // Splits microseconds into seconds and nanoseconds; 1500000 µs becomes {1, 500000000}.
        const struct timespec sleep{pause / 1000000, (pause % 1000000) * 1000};
        ::nanosleep(&sleep, nullptr);
        pauseUs = std::min<long>(pauseUs * 2, 10000);
    }
}

// Repeats write until every byte is out, since write may take only part of the buffer. An
// interrupted write is retried.
bool WriteAll(int AFd, const QByteArray &ABytes)
{
    qsizetype done = 0;
    while (done < ABytes.size()) {
        const ssize_t put = ::write(AFd, ABytes.constData() + done, size_t(ABytes.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // A write that accepts nothing leaves errno unset, so ENOSPC is given for the caller's
            // SystemReason(errno).
            if (put == 0)
                errno = ENOSPC;
            return false;
        }
        done += put;
    }
    return true;
}

// Matches exactly the names Replace gives its temporary files: "<name>.", 16 lowercase hexadecimal
// digits, then ".tmp". For "bases.ini" (9 characters) that is 9 + 1 + 16 + 4 = 30 characters, such
// as "bases.ini.00000000000000ff.tmp".
bool IsTemporaryOf(const QByteArray &AEntry, const QByteArray &AName)
{
    constexpr int KDigits = 16;
    if (AEntry.size() != AName.size() + 1 + KDigits + 4 || !AEntry.startsWith(QByteArray(AName + '.')) || !AEntry.endsWith(".tmp"))
        return false;
    const QByteArray digits = AEntry.sliced(AName.size() + 1, KDigits);
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

QString SystemReason(int AErrno)
{
    return RazonSistema(AErrno);
}

QString TooLargeReason()
{
    // Shifting by 20 turns bytes into whole MiB, rounded down.
    return QStringLiteral("the file is larger than %1 MB, the limit for a settings file").arg(KMaxFileSize >> 20);
}

// Closes the descriptor only when this object still owns one; a moved-from object holds -1.
TFolder::~TFolder()
{
    if (FFd >= 0)
        ::close(FFd);
}

// Closes its own descriptor, then takes the other's and leaves -1 behind, so exactly one object
// closes each descriptor.
TFolder &TFolder::operator=(TFolder &&AOther) noexcept
{
    if (this != &AOther) {
        if (FFd >= 0)
            ::close(FFd);
        FFd = AOther.FFd;
        AOther.FFd = -1;
    }
    return *this;
}

// Every folder is opened with O_PATH and O_NOFOLLOW relative to the previous one, so renaming a
// folder higher up during the walk cannot send it elsewhere. A symbolic link is read and its
// target's parts are put back in front of the remaining names. An absolute target restarts from
// "/", and a relative one continues from the link's folder. ALinkRefused is set only when
// MayFollow refuses a link.
bool Resolve(const QString &AFileName, TTarget &ATarget, QString &AReason, bool *ALinkRefused)
{
    if (ALinkRefused)
        *ALinkRefused = false;
    const QByteArray absolute = QFile::encodeName(QFileInfo(AFileName).absoluteFilePath());
    QList<QByteArray> rest = absolute.split('/');
    // Reversed, takeLast yields the next name, and a link's parts appended in reverse come out in
    // their order.
    std::reverse(rest.begin(), rest.end()); // taken from the back
    struct TStep
    {
        TFolder Folder;
        QByteArray Path; // "" is the root; otherwise "/a/b"
    };
    std::vector<TStep> folders;
    const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        AReason = SystemReason(errno);
        return false;
    }
    // The stack of open folders: ".." pops one of them, and an absolute link target drops all but
    // the root.
    folders.push_back({TFolder(root), QByteArray()});
    // The links followed whose target is not reached yet: a link's target
    // is what stands where the parts it put back have all been taken.
    struct TLink
    {
        QByteArray Path;
        uid_t Owner;
        qsizetype Rest; // rest.size() before its target's parts
    };
    std::vector<TLink> links;
    // Judges the links whose target AReached (status ATarget) is.
    const auto judge = [&](const struct stat &ATarget) {
        // A link's target is reached when the remaining names shrink back to their count before
        // its parts were added. For /a/l/x with l pointing to /b/c, Rest is 1 (only x is left).
        // Its parts "", b and c raise the count to 4, and once c is taken it is 1 again. The
        // folder c is then judged against l's owner. Chained links reaching the same target are
        // all judged here.
        while (!links.empty() && rest.size() <= links.back().Rest) {
            const TLink link = links.back();
            links.pop_back();
            if (!MayFollow(link.Owner, ATarget)) {
                if (ALinkRefused)
                    *ALinkRefused = true;
                AReason = QStringLiteral("%1 is a symbolic link of %2 to what %3 owns; it is not followed (a link is "
                                         "followed only when it is root's or its target's owner's)")
                              .arg(QFile::decodeName(link.Path), Owner(link.Owner), Owner(ATarget.st_uid));
                return false;
            }
        }
        return true;
    };
    const auto judgeFolder = [&]() {
        // The folder is only examined when a pending link's target is exactly this folder.
        if (links.empty() || rest.size() > links.back().Rest)
            return true;
        struct stat folder;
        if (::fstat(folders.back().Folder.Fd(), &folder) != 0) {
            AReason = SystemReason(errno);
            return false;
        }
        return judge(folder);
    };
    int followed = 0;
    bool lastIsLink = false; // the final name came from a link's target
    QByteArray name;
    while (!rest.isEmpty()) {
        const QByteArray part = rest.takeLast();
        // Empty parts come from the leading "/" and doubled slashes; they and "." can still
        // complete a link whose target ends in "/" or ".".
        if (part.isEmpty() || part == ".") {
            if (!judgeFolder())
                return false;
            continue;
        }
        if (part == "..") {
            // ".." at the root stays at the root.
            if (folders.size() > 1)
                folders.pop_back();
            if (!judgeFolder())
                return false;
            continue;
        }
        const int dir = folders.back().Folder.Fd();
        struct stat st;
        if (::fstatat(dir, part.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int error = errno;
            // A missing last name makes a new file only when it came from the caller's path. A
            // link pointing at nothing is refused, so a write never creates a link's target.
            if (error == ENOENT && rest.isEmpty() && !lastIsLink) {
                name = part; // a new file
                break;
            }
            AReason = error == ENOENT && lastIsLink ? QStringLiteral("symbolic link to a file that does not exist")
                                                    : SystemReason(error);
            return false;
        }
        if (S_ISLNK(st.st_mode)) {
            // More than 40 links in one walk fail as a loop.
            if (++followed > 40) {
                AReason = SystemReason(ELOOP);
                return false;
            }
            // The buffer is sized from the link's reported length, or PATH_MAX when that is 0.
            // readlinkat does not add a terminator, so the text is cut to the length returned.
            QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : PATH_MAX), Qt::Uninitialized);
            const ssize_t length = ::readlinkat(dir, part.constData(), target.data(), size_t(target.size()));
            if (length < 0) {
                AReason = SystemReason(errno);
                return false;
            }
            target.truncate(length);
            if (rest.isEmpty())
                lastIsLink = true;
            // Records the link's full path and owner, and the count of remaining names before its
            // parts, for the judging above.
            links.push_back({folders.back().Path + '/' + part, st.st_uid, rest.size()});
            if (target.startsWith('/'))
                folders.resize(1);
            const QList<QByteArray> parts = target.split('/');
            for (auto it = parts.rbegin(); it != parts.rend(); ++it)
                rest.append(*it);
            continue;
        }
        // The final object, once no longer a link, is judged against every link that led to it
        // before it is taken as the name.
        if (rest.isEmpty()) {
            if (!judge(st))
                return false;
            name = part;
            break;
        }
        // An intermediate name must be a real folder; O_NOFOLLOW and O_DIRECTORY fail on anything
        // else.
        const int next = ::openat(dir, part.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            AReason = SystemReason(errno);
            return false;
        }
        folders.push_back({TFolder(next), folders.back().Path + '/' + part});
        if (!judgeFolder())
            return false;
    }
    // A path ending in "/", "." or "..", or "/" itself, takes no final name and is refused as a
    // folder.
    if (name.isEmpty()) {
        AReason = SystemReason(EISDIR);
        return false;
    }
    if (::fstat(folders.back().Folder.Fd(), &ATarget.FolderStat) != 0) {
        AReason = SystemReason(errno);
        return false;
    }
    ATarget.Path = folders.back().Path + '/' + name;
    ATarget.Name = name;
    // Moving the descriptor out hands ownership to the target; the remaining folders are closed
    // when the stack is destroyed.
    ATarget.Folder = std::move(folders.back().Folder);
    return true;
}

// Returns the warning for the file, or "" when it may be used. A file others can write is refused
// even when root owns it. Otherwise the writer, root and the folder's owner are accepted as
// owners, plus the team case below.
QString TrustProblem(const QByteArray &APath, const struct stat &AFile, const struct stat &AFolder)
{
    const QString file = Quoted(APath);
    if ((AFile.st_mode & S_IWOTH) != 0)
        return QStringLiteral("%1 can be changed by any user; check its content, then take that right away "
                              "(chmod o-w %1)")
            .arg(file);
    const uid_t me = ::geteuid();
    if (AFile.st_uid == me || AFile.st_uid == 0 || AFile.st_uid == AFolder.st_uid)
        return QString();
    // A team's folder: the group's file, written by its members.
    if (SharedFolder(AFolder) && AFile.st_gid == AFolder.st_gid && (AFile.st_mode & S_IWGRP) != 0
        && IsMember(AFile.st_uid, AFolder.st_gid))
        return QString();
    return QStringLiteral("%1 belongs to %2, who is neither the folder's owner nor root; check its content, then "
                          "make it yours (chown %3 %1)")
        .arg(file, Owner(AFile.st_uid), UserName(me));
}

// Checks a write without changing anything. An existing name must be a regular, trusted file the
// effective ids may write; a missing file is allowed. The folder must be writable in either case,
// because the temporary file and the rename need it.
bool CheckMayWrite(const TTarget &ATarget, QString &AReason)
{
    const int dir = ATarget.Folder.Fd();
    struct stat st;
    if (::fstatat(dir, ATarget.Name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(st.st_mode)) {
            AReason = QStringLiteral("not a regular file");
            return false;
        }
        AReason = TrustProblem(ATarget.Path, st, ATarget.FolderStat);
        if (!AReason.isEmpty())
            return false;
        // Replacing goes through the folder; the file's own permission must
        // still forbid writing a read-only file.
        if (::faccessat(dir, ATarget.Name.constData(), W_OK, AT_EACCESS) != 0) {
            AReason = SystemReason(errno);
            return false;
        }
    } else if (errno != ENOENT) {
        AReason = SystemReason(errno);
        return false;
    }
    // AT_EACCESS checks with the effective ids, the same ones TrustProblem compares owners with.
    if (::faccessat(dir, ".", W_OK, AT_EACCESS) != 0) {
        AReason = SystemReason(errno);
        return false;
    }
    return true;
}

// Reads the whole file through one descriptor, so the bytes and the status belong to the same
// file. O_NONBLOCK keeps a FIFO from blocking the open. With ANoFollow, a link in the file's place
// is refused as not a regular file.
TReadResult Read(int ADir, const QByteArray &AName, bool ANoFollow, QByteArray &ABytes, struct stat &AStat,
                 QString &AReason)
{
    const int fd = ::openat(ADir, AName.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (ANoFollow ? O_NOFOLLOW : 0));
    if (fd < 0) {
        if (errno == ENOENT)
            return TReadResult::Missing;
        AReason = errno == ELOOP && ANoFollow ? QStringLiteral("not a regular file") : SystemReason(errno);
        return errno == ELOOP && ANoFollow ? TReadResult::Refused : TReadResult::Unreadable;
    }
    TReadResult result = TReadResult::Unreadable;
    if (::fstat(fd, &AStat) != 0) {
        AReason = SystemReason(errno);
    } else if (!S_ISREG(AStat.st_mode)) {
        AReason = QStringLiteral("not a regular file");
        result = TReadResult::Refused;
    } else if (AStat.st_size > KMaxFileSize) {
        AReason = TooLargeReason();
        result = TReadResult::Refused;
    } else {
        // The buffer starts at the size fstat gave; a file that grew since is read on in 4096-byte
        // steps until the limit.
        ABytes.resize(qsizetype(AStat.st_size));
        qsizetype done = 0;
        for (;;) {
            if (done == ABytes.size()) {
                if (done >= KMaxFileSize) { // the file grew past the limit since fstat
                    AReason = TooLargeReason();
                    result = TReadResult::Refused;
                    break;
                }
                ABytes.resize(done + 4096);
            }
            const ssize_t got = ::read(fd, ABytes.data() + done, size_t(ABytes.size() - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                AReason = SystemReason(errno);
                break;
            }
            if (got == 0) {
                // A file that shrank after fstat ends early; the unused end of the buffer is
                // dropped.
                ABytes.truncate(done);
                result = TReadResult::Ok;
                break;
            }
            done += got;
        }
    }
    ::close(fd);
    return result;
}

// An object whose Acquire never succeeded holds nothing. Otherwise the flock is released first,
// then the mutex, so the next thread of this process finds the file lock free.
TLock::~TLock()
{
    if (!FEntry)
        return;
    ::close(FFd); // releases the flock
    FEntry->unlock();
}

// Takes this process's mutex first, then the file lock through a descriptor of its own. On any
// failure both are given up before returning false. FSince keeps the wall-clock time the lock was
// taken.
bool TLock::Acquire(const TTarget &ATarget, const struct stat *AFile, QString &AReason)
{
    // flock() locks belong to an open file description: this process's
    // threads take turns on a mutex of their own first.
    auto entry = LockEntry(ATarget.Path + ".lock");
    entry->lock();
    const int fd = OpenLock(ATarget, AFile, AReason);
    if (fd < 0 || !WaitForLock(fd, AReason)) {
        if (fd >= 0)
            ::close(fd);
        entry->unlock();
        return false;
    }
    FEntry = std::move(entry);
    FFd = fd;
    ::clock_gettime(CLOCK_REALTIME, &FSince);
    return true;
}

// Opens the lock file without creating it or following a link, the same way OpenLock opens an
// existing one, and only checks that it is a regular file.
bool TLock::CheckUsable(const TTarget &ATarget, QString &AReason)
{
    const QByteArray lockName = ATarget.Name + ".lock";
    const int fd = ::openat(ATarget.Folder.Fd(), lockName.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return true; // made on the first write; the folder is writable
        AReason = LockUnusable(ATarget, errno == ELOOP ? QStringLiteral("it is a symbolic link") : SystemReason(errno));
        return false;
    }
    struct stat st;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular)
        AReason = LockUnusable(ATarget, QStringLiteral("not a regular file"));
    return regular;
}

// Removes this writer's own temporary files of the target left by an earlier write. They must be
// regular files with the effective uid as owner and a modification time at or before ABefore.
void RemoveStaleTemporaries(const TTarget &ATarget, const struct timespec &ABefore)
{
    // The O_PATH folder descriptor cannot be listed, so the folder is opened again, read-only,
    // through it.
    const int fd = ::openat(ATarget.Folder.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    std::vector<QByteArray> stale;
    while (const struct dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!IsTemporaryOf(name, ATarget.Name))
            continue;
        struct stat st;
        if (::fstatat(ATarget.Folder.Fd(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const bool older = st.st_mtim.tv_sec < ABefore.tv_sec
                           || (st.st_mtim.tv_sec == ABefore.tv_sec && st.st_mtim.tv_nsec <= ABefore.tv_nsec);
        if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && older)
            stale.push_back(name);
    }
    ::closedir(dir);
    // Names are collected first and removed after the listing is closed, so the directory is not
    // changed while it is being read.
    for (const QByteArray &name : stale)
        ::unlinkat(ATarget.Folder.Fd(), name.constData(), 0);
}

bool Replace(const TTarget &ATarget, const QByteArray &ABytes, const struct stat *AOld, bool ASync, QString &AReason)
{
    const int dir = ATarget.Folder.Fd();
    QByteArray temp;
    int fd = -1;
    // Up to 8 random names are tried; only a name clash leads to another attempt, and any other
    // error ends the attempts.
    for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
        // A 64-bit random number in hexadecimal, left-padded to 16 digits (0xff gives
        // "00000000000000ff"), matches what IsTemporaryOf removes.
        temp = ATarget.Name + '.' + QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0')
               + ".tmp";
        fd = ::openat(dir, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        AReason = SystemReason(errno);
        return false;
    }
    bool ok = WriteAll(fd, ABytes);
    if (ok && AOld) {
        // Keeping the owner needs privileges; a writer without them becomes the owner.
        if (AOld->st_uid != ::geteuid() || AOld->st_gid != ::getegid())
            (void)!::fchown(fd, AOld->st_uid, AOld->st_gid);
        // The old mode, with setuid, setgid and sticky bits, is copied; a failure here fails the
        // write.
        ok = ::fchmod(fd, AOld->st_mode & 07777) == 0;
    } else if (ok && SharedFolder(ATarget.FolderStat)) {
        // New files hold the enciphered password: the owner's alone, and in a
        // setgid folder readable by its group.
        (void)!::fchown(fd, uid_t(-1), ATarget.FolderStat.st_gid);
        // A new file in a setgid folder becomes 0640 under the folder's group; elsewhere it stays
        // as created with 0600.
        ok = ::fchmod(fd, 0640) == 0;
    }
    // Flushing before the rename means a crash leaves either the old content or the complete new
    // content under the name.
    if (ok && ASync)
        ok = ::fdatasync(fd) == 0;
    if (!ok)
        AReason = SystemReason(errno);
    // An error reported by close also fails the write, because data may not have reached the file.
    if (::close(fd) != 0 && ok) {
        AReason = SystemReason(errno);
        ok = false;
    }
    // Both names are in the same checked folder, so the rename replaces the old file in one step.
    if (ok && ::renameat(dir, temp.constData(), dir, ATarget.Name.constData()) != 0) {
        AReason = SystemReason(errno);
        ok = false;
    }
    // After any failure the temporary file is removed, and the old file stays untouched.
    if (!ok)
        ::unlinkat(dir, temp.constData(), 0);
    return ok;
}

} // namespace IniTarget
