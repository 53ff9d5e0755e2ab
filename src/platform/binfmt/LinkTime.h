#pragma once

#include <QString>
#include <QtGlobal>

class TBinaryReader;

// When an executable file was made, in seconds since 1970-01-01 UTC: the COFF
// link time stamp of a PE image, or the build time that the version note of
// our own ELF programs and libraries carries (ELF files record no link time).
namespace LinkTime {

enum class TStatus {
    Found, // AStamp holds the time
    NoStamp, // an ELF file without our version note, or with a note of a build that kept no time
    NotImage // neither a PE image nor an intact ELF file
};

TStatus Read(const TBinaryReader &AImage, quint32 &AStamp) noexcept;
// The same for the file AFileName; raises EOSError when it cannot be opened
// or is not a regular file.
TStatus Read(const QString &AFileName, quint32 &AStamp);

} // namespace LinkTime
