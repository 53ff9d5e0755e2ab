#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Bounded random access to the bytes of a file or of a memory block, for the
// executable-file readers. Every read is checked against the size, so an
// offset named by a damaged or hostile file fails instead of reaching outside
// the data. Files are read with pread rather than mapped: a file truncated
// while it is being read gives a failed read, not a bus error.
class TBinaryReader
{
public:
    // Over a memory block that must outlive the reader.
    TBinaryReader(const void *AData, quint64 ASize);
    // Opens a regular file read-only; raises EOSError (errno and its text)
    // when it cannot be opened or is not a regular file.
    explicit TBinaryReader(const QString &AFileName);
    ~TBinaryReader();
    TBinaryReader(const TBinaryReader &) = delete;
    TBinaryReader &operator=(const TBinaryReader &) = delete;

    quint64 Size() const noexcept { return FSize; }
    // True when [AOffset, AOffset + ALength) lies inside the data.
    bool Contains(quint64 AOffset, quint64 ALength) const noexcept;
    // Copies ALength bytes from AOffset; false when the range is not inside
    // the data or the file cannot be read (ADest is then unspecified).
    bool Read(quint64 AOffset, void *ADest, quint64 ALength) const noexcept;

    std::optional<quint16> U16(quint64 AOffset, bool ABigEndian = false) const noexcept;
    std::optional<quint32> U32(quint64 AOffset, bool ABigEndian = false) const noexcept;
    std::optional<quint64> U64(quint64 AOffset, bool ABigEndian = false) const noexcept;

private:
    const char *FData = nullptr;
    int FHandle = -1;
    quint64 FSize = 0;
};
