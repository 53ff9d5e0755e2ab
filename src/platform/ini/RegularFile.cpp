#include "RegularFile.h"

#include "platform/text/RazonSistema.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

namespace {

QString SystemText(int AErrno)
{
    return RazonSistema(AErrno);
}

} // namespace

int Open(const QString &APath, TLinks ALinks, QString &AReason)
{
    const QByteArray path = QFile::encodeName(APath);
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (ALinks == TLinks::Refuse)
        flags |= O_NOFOLLOW;
    int fd;
    do
        fd = ::open(path.constData(), flags);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT)
            AReason = QStringLiteral("it does not exist");
        else if (e == ELOOP && ALinks == TLinks::Refuse)
            AReason = QStringLiteral("it is a symbolic link");
        else
            AReason = SystemText(e);
        return -1;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        AReason = SystemText(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        AReason = QStringLiteral("it is not a regular file");
        ::close(fd);
        return -1;
    }
    // Reads of a regular file never wait anyway; the flag goes for those
    // who hand the descriptor on.
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        AReason = SystemText(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool Read(const QString &APath, qint64 AMaxBytes, QByteArray &AContent, QString &AReason, TLinks ALinks)
{
    AContent.clear();
    const int fd = Open(APath, ALinks, AReason);
    if (fd < 0)
        return false;
    QByteArray content;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            AReason = SystemText(errno);
            ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        if (content.size() + got > AMaxBytes) {
            AReason = QStringLiteral("it is larger than %1 bytes").arg(AMaxBytes);
            ::close(fd);
            return false;
        }
        content.append(buffer, qsizetype(got));
    }
    ::close(fd);
    AContent = content;
    return true;
}

} // namespace RegularFile
