/*
 * Opens a file by path so that only a regular file within a size limit is ever handed on or read.
 * The file is judged once, on the open descriptor. Open does the work: it opens without blocking,
 * takes the status with fstat, refuses what is not regular or too large, and then makes the
 * descriptor blocking again. Read and THeld build on Open, while ReadAll enforces the limit again
 * as it reads. Each refusal returns -1 or false, with the reason in words and, on request, the
 * kind of failure.
 */
#include "RegularFile.h"

#include "platform/text/RazonSistema.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace RegularFile {

namespace {

QString SystemText(int AErrno)
{
    return RazonSistema(AErrno);
}

// Closes the descriptor and returns -1, so no refusal after a successful open leaves the
// descriptor open.
int Fail(int AFd, QString &AReason, const QString &AWhy, TFailure *AFailure, TFailure AKind)
{
    AReason = AWhy;
    if (AFailure)
        *AFailure = AKind;
    ::close(AFd);
    return -1;
}

} // namespace

QString TooLargeReason(qint64 AMaxBytes)
{
    return QStringLiteral("it is larger than %1 bytes").arg(AMaxBytes);
}

int Open(const QString &APath, TLinks ALinks, qint64 AMaxBytes, QString &AReason, struct stat *AStat, bool AWrite,
         TFailure *AFailure)
{
    if (AFailure)
        *AFailure = TFailure::None;
    const QByteArray path = QFile::encodeName(APath);
    // With O_NONBLOCK, opening a FIFO that has no writer returns at once instead of waiting; the
    // fstat check below then refuses it.
    int flags = (AWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (ALinks == TLinks::Refuse)
        flags |= O_NOFOLLOW;
    int fd;
    // The open is retried only when a signal interrupts it; every other error is reported below.
    do
        fd = ::open(path.constData(), flags);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int e = errno;
        TFailure kind = TFailure::Other;
        if (e == ENOENT) {
            AReason = QStringLiteral("it does not exist");
            kind = TFailure::Missing;
        } else if (e == ELOOP && ALinks == TLinks::Refuse) {
            AReason = QStringLiteral("it is a symbolic link");
            kind = TFailure::Link;
        } else if (e == ENXIO) { // a FIFO without a reader, a socket, a device without its driver
            AReason = QStringLiteral("it is not a regular file");
            kind = TFailure::NotRegular;
        } else {
            AReason = SystemText(e);
        }
        if (AFailure)
            *AFailure = kind;
        return -1;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        return Fail(fd, AReason, SystemText(errno), AFailure, TFailure::Other);
    // The status reaches the caller before the checks, so it is filled in even when the file is
    // then refused as not regular or too large.
    if (AStat)
        *AStat = st;
    if (!S_ISREG(st.st_mode))
        return Fail(fd, AReason, QStringLiteral("it is not a regular file"), AFailure, TFailure::NotRegular);
    // A negative limit skips this check, and a file of exactly AMaxBytes is accepted.
    if (AMaxBytes >= 0 && st.st_size > AMaxBytes)
        return Fail(fd, AReason, TooLargeReason(AMaxBytes), AFailure, TFailure::TooLarge);
    // Reads of a regular file never wait anyway; the flag goes for those
    // who hand the descriptor on.
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        return Fail(fd, AReason, SystemText(errno), AFailure, TFailure::Other);
    return fd;
}

int Open(const QString &APath, TLinks ALinks, QString &AReason)
{
    return Open(APath, ALinks, KNoLimit, AReason);
}

bool ReadAll(int AFd, qint64 AMaxBytes, QByteArray &AContent, QString &AReason)
{
    AContent.clear();
    QByteArray content;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(AFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            AReason = SystemText(errno);
            return false;
        }
        if (got == 0)
            break;
        // The limit is checked on every chunk, so a file that grew after it was opened is refused
        // before more than AMaxBytes are kept. With a limit of 100 and 60 bytes already read, a
        // 50-byte chunk fails.
        if (content.size() + got > AMaxBytes) {
            AReason = TooLargeReason(AMaxBytes);
            return false;
        }
        content.append(buffer, qsizetype(got));
    }
    // AContent is set only on success, so a failed read never leaves part of the file in it.
    AContent = content;
    return true;
}

bool Read(const QString &APath, qint64 AMaxBytes, QByteArray &AContent, QString &AReason, TLinks ALinks)
{
    AContent.clear();
    const int fd = Open(APath, ALinks, AMaxBytes, AReason);
    if (fd < 0)
        return false;
    const bool ok = ReadAll(fd, AMaxBytes, AContent, AReason);
    ::close(fd);
    return ok;
}

THeld::~THeld()
{
    if (FFd >= 0)
        ::close(FFd);
}

bool THeld::Open(const QString &APath, TLinks ALinks, qint64 AMaxBytes, QString &AReason, bool AWrite)
{
    // Any descriptor already held is closed first; after a failed open, FFd is -1 again.
    if (FFd >= 0)
        ::close(FFd);
    FFd = RegularFile::Open(APath, ALinks, AMaxBytes, AReason, &FStat, AWrite);
    return FFd >= 0;
}

QString THeld::ProcName() const
{
    return QStringLiteral("/proc/self/fd/%1").arg(FFd);
}

QString THeld::RealName() const
{
    const QByteArray link = QFile::encodeName(ProcName());
    char target[PATH_MAX + 1];
    // readlink does not end the text with a null, so only length bytes are used; a failure gives
    // an empty name.
    const ssize_t length = ::readlink(link.constData(), target, PATH_MAX);
    return length > 0 ? QFile::decodeName(QByteArray(target, qsizetype(length))) : QString();
}

} // namespace RegularFile
