/*
 * Implements TBinaryReader over either a caller's memory block or an open file descriptor; FHandle
 * below zero selects the memory path. Every read is first checked by Contains. The integer
 * accessors decode fixed-size values from Read in the requested byte order and give nullopt on any
 * out-of-range or failed read.
 */
#include "BinaryReader.h"

#include "platform/text/Exceptions.h"

#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TBinaryReader::TBinaryReader(const void *AData, quint64 ASize)
    : FData(static_cast<const char *>(AData))
    , FSize(ASize)
{
}

// FSize is fixed by fstat at open time. Later reads fail rather than follow a file that shrinks.
TBinaryReader::TBinaryReader(const QString &AFileName)
{
    const QByteArray path = QFile::encodeName(AFileName);
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    FHandle = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (FHandle < 0)
        throw EOSError::FromErrno(errno);
    struct stat st {};
    int error = 0;
    if (::fstat(FHandle, &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (!S_ISREG(st.st_mode))
        error = ENODEV; // what mapping a device or a pipe answers
    // The descriptor is closed here because a destructor does not run for an object whose
    // constructor throws.
    if (error != 0) {
        ::close(FHandle);
        FHandle = -1;
        throw EOSError::FromErrno(error);
    }
    FSize = quint64(st.st_size);
}

TBinaryReader::~TBinaryReader()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

bool TBinaryReader::Contains(quint64 AOffset, quint64 ALength) const noexcept
{
    // Written as a subtraction so the end cannot overflow. For example, with FSize 100, AOffset 90
    // and ALength 2^64-1, the check fails since 2^64-1 > 10, whereas AOffset + ALength would wrap
    // to 89.
    return AOffset <= FSize && ALength <= FSize - AOffset;
}

bool TBinaryReader::Read(quint64 AOffset, void *ADest, quint64 ALength) const noexcept
{
    if (!Contains(AOffset, ALength))
        return false;
    // An empty read succeeds at any offset up to FSize, including FSize itself, and leaves ADest
    // untouched.
    if (ALength == 0)
        return true;
    if (FHandle < 0) {
        std::memcpy(ADest, FData + AOffset, size_t(ALength));
        return true;
    }
    auto *dest = static_cast<char *>(ADest);
    // pread may return fewer bytes than asked, so the loop resumes where it stopped. pread does
    // not move the file position, so const reads need no shared position.
    while (ALength > 0) {
        const ssize_t n = ::pread(FHandle, dest, size_t(ALength), off_t(AOffset));
        // Interrupted reads are retried without counting as failure.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false; // an error, or the file shrank since it was opened
        dest += n;
        AOffset += quint64(n);
        ALength -= quint64(n);
    }
    return true;
}

std::optional<quint16> TBinaryReader::U16(quint64 AOffset, bool ABigEndian) const noexcept
{
    uchar b[2];
    if (!Read(AOffset, b, sizeof b))
        return std::nullopt;
    // For example, bytes 01 02 give 0x0102 big-endian and 0x0201 little-endian.
    return ABigEndian ? qFromBigEndian<quint16>(b) : qFromLittleEndian<quint16>(b);
}

std::optional<quint32> TBinaryReader::U32(quint64 AOffset, bool ABigEndian) const noexcept
{
    uchar b[4];
    if (!Read(AOffset, b, sizeof b))
        return std::nullopt;
    return ABigEndian ? qFromBigEndian<quint32>(b) : qFromLittleEndian<quint32>(b);
}

std::optional<quint64> TBinaryReader::U64(quint64 AOffset, bool ABigEndian) const noexcept
{
    uchar b[8];
    if (!Read(AOffset, b, sizeof b))
        return std::nullopt;
    return ABigEndian ? qFromBigEndian<quint64>(b) : qFromLittleEndian<quint64>(b);
}
