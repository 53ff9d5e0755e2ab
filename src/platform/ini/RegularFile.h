#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

// Opening a file the program only reads (settings, key, authorities, logos,
// databases) so that nothing but a regular file is ever read and nothing in
// its place can block the caller: a FIFO, a device or a socket is refused
// before a read, and the open itself never waits for a writer (O_NONBLOCK,
// cleared again once the file is known to be regular). The file is opened
// once and judged on that descriptor, its size before any byte is read; a
// name is never checked and then opened again. The reason of a failure names
// no content.
namespace RegularFile {

enum class TLinks { Follow, Refuse };

enum class TFailure { None, Missing, NotRegular, Link, TooLarge, Other };

// No limit: for callers that only hand the descriptor on and read nothing.
constexpr qint64 KNoLimit = -1;

// The descriptor (close-on-exec, blocking), or -1 with AReason set ("it does
// not exist", "it is not a regular file", "it is a symbolic link", "it is
// larger than N bytes" or the system's text). With TLinks::Refuse a symbolic
// link as the last part of APath is refused. AStat, when given, receives the
// status the checks were made on. AWrite opens for reading and writing.
// AFailure, when given, tells the kind of failure.
int Open(const QString &APath, TLinks ALinks, qint64 AMaxBytes, QString &AReason, struct stat *AStat = nullptr,
         bool AWrite = false, TFailure *AFailure = nullptr);
// As above, without a size limit.
int Open(const QString &APath, TLinks ALinks, QString &AReason);

// The whole file, at most AMaxBytes; false with AReason set (as Open).
bool Read(const QString &APath, qint64 AMaxBytes, QByteArray &AContent, QString &AReason,
          TLinks ALinks = TLinks::Follow);

// The rest of an open file, at most AMaxBytes (a file that grows past the
// limit while it is read is refused too).
bool ReadAll(int AFd, qint64 AMaxBytes, QByteArray &AContent, QString &AReason);

// A checked descriptor held open for a library that opens files by name: it
// gets ProcName(), "/proc/self/fd/N", which reopens that same file whatever
// has been put at the original path since.
class THeld
{
public:
    THeld() = default;
    ~THeld();
    THeld(const THeld &) = delete;
    THeld &operator=(const THeld &) = delete;

    bool Open(const QString &APath, TLinks ALinks, qint64 AMaxBytes, QString &AReason, bool AWrite = false);
    int Fd() const { return FFd; }
    const struct stat &Stat() const { return FStat; }
    QString ProcName() const;
    // The file's path as the system names it now: absolute, no links.
    QString RealName() const;

private:
    int FFd = -1;
    struct stat FStat = {};
};

QString TooLargeReason(qint64 AMaxBytes);

} // namespace RegularFile
