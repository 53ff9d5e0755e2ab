#pragma once

#include <QByteArray>
#include <QString>

#include <ctime>
#include <memory>
#include <mutex>

#include <sys/stat.h>

// The settings file as a writer reaches it, for shared folders where other
// users may plant files or links. Each function returns false (or an empty
// result) and sets the reason in words when it refuses.
//
// - Resolve: every symbolic link of the path is resolved through directory
//   descriptors; a link (of any part of the path) is followed only when its
//   owner could write its target themselves: root's, or the target owner's.
//   Whom the folder belongs to never matters. The result is the descriptor of
//   the folder that was checked and the file's name in it: every later open,
//   creation and rename goes through that descriptor (O_NOFOLLOW), so nothing
//   can be swapped in between. A link whose target is missing is refused (the
//   target is never created).
// - Trust: a file that others (o+w) can write, or one owned by a user who is
//   neither the writer, the folder's owner nor root, is refused, with the fix
//   in the reason. In a setgid folder a file of the folder's group that the
//   group may write and whose owner is a member is the team's and trusted.
// - Lock: only after the checks a write runs (CheckMayWrite). The lock file
//   "<name>.lock" is created beside the file; its mode follows the file's
//   write permission (0600, or 0660 with the file's group when the group may
//   write the file), corrected only when this call created it or it is the
//   writer's own with a single link; no other file is touched. The wait for another
//   holder polls and gives up after 5 s, leaving no thread or descriptor.
//   A lock file that cannot be used is reported with its path and owner.
// - Replace: the new content goes to "<name>.<16 hex digits>.tmp", created
//   with O_EXCL in the checked folder, and is renamed over the file. Such
//   files of the writer left by a killed writer are removed by
//   RemoveStaleTemporaries, which runs only under the lock.
namespace IniTarget {

// Settings files are a few KB; anything past this is refused rather than
// read whole into memory.
constexpr qint64 KMaxFileSize = 8 * 1024 * 1024;

QString SystemReason(int AErrno);
QString TooLargeReason();

class TFolder
{
public:
    TFolder() = default;
    explicit TFolder(int AFd) : FFd(AFd) {}
    ~TFolder();
    TFolder(TFolder &&AOther) noexcept : FFd(AOther.FFd) { AOther.FFd = -1; }
    TFolder &operator=(TFolder &&AOther) noexcept;
    TFolder(const TFolder &) = delete;
    TFolder &operator=(const TFolder &) = delete;
    int Fd() const { return FFd; }

private:
    int FFd = -1;
};

struct TTarget
{
    TFolder Folder;       // O_PATH descriptor of the checked folder
    QByteArray Name;      // the file's name in it
    QByteArray Path;      // the whole resolved path: the lock's identity, messages
    struct stat FolderStat = {};
};

// ALinkRefused tells a refused link from other failures.
bool Resolve(const QString &AFileName, TTarget &ATarget, QString &AReason, bool *ALinkRefused = nullptr);

// Why the writer must not write a file of that status in that folder; empty when it may.
QString TrustProblem(const QByteArray &APath, const struct stat &AFile, const struct stat &AFolder);

// Every check a write runs before it takes the lock: a regular file (or none
// yet), trusted, writable by its permission; the folder writable.
bool CheckMayWrite(const TTarget &ATarget, QString &AReason);

// Missing and Unreadable read as an empty file, as the profile functions do;
// Refused (not a regular file, too large) is an error for readers too.
enum class TReadResult { Ok, Missing, Unreadable, Refused };

// Reads ADir/AName (AT_FDCWD for a path) without blocking on a FIFO.
TReadResult Read(int ADir, const QByteArray &AName, bool ANoFollow, QByteArray &ABytes, struct stat &AStat,
                 QString &AReason);

// The writer lock of one file, held from Acquire until destruction.
class TLock
{
public:
    TLock() = default;
    ~TLock();
    TLock(const TLock &) = delete;
    TLock &operator=(const TLock &) = delete;

    // AFile: the settings file's status, null when it does not exist yet.
    bool Acquire(const TTarget &ATarget, const struct stat *AFile, QString &AReason);
    // The lock file's checks alone: it can be opened or created.
    static bool CheckUsable(const TTarget &ATarget, QString &AReason);
    // When the lock was taken.
    const struct timespec &Since() const { return FSince; }

private:
    std::shared_ptr<std::recursive_mutex> FEntry; // this process's threads take turns on it

    int FFd = -1;
    struct timespec FSince = {};
};

void RemoveStaleTemporaries(const TTarget &ATarget, const struct timespec &ABefore);

// AOld: the replaced file's status (its owner and mode are kept), null for a new file.
bool Replace(const TTarget &ATarget, const QByteArray &ABytes, const struct stat *AOld, bool ASync,
             QString &AReason);

} // namespace IniTarget
