#pragma once

#include <QtGlobal>

#include <optional>

class TBinaryReader;

// Reader for Windows PE images (executables and libraries), from any OS:
// the COFF link time stamp and the fixed part of the version resource.
// Nothing is trusted: every offset the file names is checked against its
// size, and a damaged image gives a status, never a read outside the data.
namespace PeFile {

// The version words of VS_FIXEDFILEINFO: high word of MS = first part,
// low word of MS = second, high word of LS = third, low word of LS = fourth.
struct TFixedFileInfo
{
    quint32 FileVersionMS = 0;
    quint32 FileVersionLS = 0;
    quint32 ProductVersionMS = 0;
    quint32 ProductVersionLS = 0;
};

enum class TVersionStatus {
    Found,         // AInfo holds the fixed file information
    NoFixedInfo,   // a version resource without its fixed part
    NoVersionInfo, // a PE image without a version resource
    NotPe,         // no MZ header with a "PE\0\0" signature where it points
    Malformed      // a PE image whose headers or resources lie outside the file
};

// The COFF header's TimeDateStamp (seconds since 1970-01-01 UTC); nullopt
// when the data is not a PE image (no "MZ", offset at byte 60 zero or
// outside the data, no "PE\0\0" there, or the header cut short).
std::optional<quint32> ReadTimeDateStamp(const TBinaryReader &AImage) noexcept;

// The fixed file information of the version resource (type 16, name 1, the
// first language).
TVersionStatus ReadFixedFileInfo(const TBinaryReader &AImage, TFixedFileInfo &AInfo) noexcept;

} // namespace PeFile
