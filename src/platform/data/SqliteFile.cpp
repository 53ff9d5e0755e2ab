/*
 * Makes SQLite's unix layer open a database file that was checked and held beforehand, by swapping
 * in its own version of that layer's open system call, once per process. TOpening::Begin opens and
 * checks the file, then records its descriptor, device and inode under the file's real path in a
 * process-wide map guarded by GMutex. For each path SQLite opens, HookOpen looks in that map: a
 * registered path is reopened through /proc/self/fd of the held descriptor, and any other path
 * goes to the original open. Checked refuses unexpected file types on both paths. Begin must run
 * before SQLite opens the name, and the TOpening must outlive that open.
 */
#include "SqliteFile.h"

#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SqliteFile {

namespace {

using TOpen = int (*)(const char *, int, int);

// One held descriptor and the device and inode of its file. HookOpen sets Used when a reopen lands
// on that same file.
struct TEntry
{
    int Fd;
    dev_t Dev;
    ino_t Ino;
    bool Used = false;
};

std::mutex GMutex;
// A vector, because several TOpening objects may hold the same path. HookOpen reopens through the
// last one registered.
std::map<std::string, std::vector<std::shared_ptr<TEntry>>> GEntries; // by real path
// The VFS's own open, saved by Install and called for every path not in GEntries.
TOpen GOriginal = nullptr;

// What SQLite may open: its files and folders (a folder is opened to sync
// it), and the random source. Anything else in their place, a FIFO above
// all, could block it for ever.
int Checked(int AFd, const char *APath)
{
    if (AFd < 0)
        return AFd;
    struct stat st = {};
    int error = 0;
    if (::fstat(AFd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)
             && !(S_ISCHR(st.st_mode) && std::strcmp(APath, "/dev/urandom") == 0))
        error = EACCES;
    // The file was opened non-blocking only so that the open itself could not hang. Clearing
    // O_NONBLOCK makes later reads and writes block as usual.
    if (error == 0) {
        const int status = ::fcntl(AFd, F_GETFL);
        if (status < 0 || ::fcntl(AFd, F_SETFL, status & ~O_NONBLOCK) != 0)
            error = errno;
    }
    if (error != 0) {
        ::close(AFd);
        // close may overwrite errno, so the error is set again after it. The caller then sees -1
        // with errno, just as with open.
        errno = error;
        return -1;
    }
    return AFd;
}

int HookOpen(const char *APath, int AFlags, int AMode)
{
    {
        const std::lock_guard guard(GMutex);
        const auto it = GEntries.find(APath);
        if (it != GEntries.end() && !it->second.empty()) {
            char proc[40];
            std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", it->second.back()->Fd);
            // The file exists (it was opened); /proc/self/fd/N is a link to it.
            const int fd =
                Checked(::open(proc, (AFlags & ~(O_CREAT | O_EXCL | O_NOFOLLOW)) | O_NONBLOCK, AMode), APath);
            // Device and inode of the reopened file are compared with every entry for the path. A
            // mismatch leaves Used false, so the caller can tell that SQLite got some other file.
            struct stat st = {};
            if (fd >= 0 && ::fstat(fd, &st) == 0)
                for (const auto &entry : it->second)
                    if (entry->Dev == st.st_dev && entry->Ino == st.st_ino)
                        entry->Used = true;
            return fd;
        }
    }
    return Checked(GOriginal(APath, AFlags | O_NONBLOCK, AMode), APath);
}

bool Install()
{
    // A function-local static, so the lambda runs once even with several threads. A failure is
    // cached and is not retried.
    static const bool installed = [] {
        if (sqlite3_initialize() != SQLITE_OK)
            return false;
        sqlite3_vfs *vfs = sqlite3_vfs_find("unix");
        // xGetSystemCall and xSetSystemCall exist only from VFS version 3 on.
        if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall)
            return false;
        GOriginal = reinterpret_cast<TOpen>(vfs->xGetSystemCall(vfs, "open"));
        return GOriginal
               && vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&HookOpen)) == SQLITE_OK;
    }();
    return installed;
}

} // namespace

bool TOpening::Begin(const QString &APath, bool AWrite, QString &AReason)
{
    if (!Install()) {
        AReason = QStringLiteral("the SQLite library does not let its files be opened safely");
        return false;
    }
    // Without the right to write, SQLite's own read-only fallback follows.
    if (!FHeld.Open(APath, RegularFile::TLinks::Follow, RegularFile::KNoLimit, AReason, AWrite)
        && !(AWrite && FHeld.Open(APath, RegularFile::TLinks::Follow, RegularFile::KNoLimit, AReason)))
        return false;
    FName = FHeld.RealName();
    if (!FName.startsWith(QLatin1Char('/')) || FName.endsWith(QStringLiteral(" (deleted)"))) {
        AReason = QStringLiteral("it was removed while it was opened");
        return false;
    }
    const auto entry = std::make_shared<TEntry>(TEntry{FHeld.Fd(), FHeld.Stat().st_dev, FHeld.Stat().st_ino});
    const std::lock_guard guard(GMutex);
    // encodeName gives the same bytes that SQLite later passes to HookOpen as the path.
    GEntries[QFile::encodeName(FName).toStdString()].push_back(entry);
    return true;
}

bool TOpening::Used() const
{
    const std::lock_guard guard(GMutex);
    const auto it = GEntries.find(QFile::encodeName(FName).toStdString());
    if (it == GEntries.end())
        return false;
    for (const auto &entry : it->second)
        if (entry->Fd == FHeld.Fd())
            return entry->Used;
    return false;
}

// Removes only this object's entry, found by its descriptor. An emptied key is dropped, so later
// opens of the path go to the original open.
TOpening::~TOpening()
{
    if (FName.isEmpty())
        return;
    const std::lock_guard guard(GMutex);
    const auto it = GEntries.find(QFile::encodeName(FName).toStdString());
    if (it == GEntries.end())
        return;
    auto &entries = it->second;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const std::shared_ptr<TEntry> &AEntry) { return AEntry->Fd == FHeld.Fd(); }),
                  entries.end());
    if (entries.empty())
        GEntries.erase(it);
}

} // namespace SqliteFile
