#pragma once

#include <QtGlobal>

#include <array>
#include <optional>

class TBinaryReader;

// Reader for the version note that the build writes into each of the
// project's own ELF executables and libraries (generated from the CMake
// project version): an ELF note named "Corvana", of type 1, whose descriptor
// holds four 16-bit numbers (major, minor, release, build) and then the build
// time (32-bit seconds since 1970, UTC), in the file's byte order. Notes of
// older builds end after the numbers.
// Every offset the file names is checked against its size.
namespace ElfFile {

inline constexpr char VersionNoteName[] = "Corvana";
inline constexpr quint32 VersionNoteType = 1;

using TVersionParts = std::array<quint16, 4>;

struct TVersionNote
{
    TVersionParts Parts{};
    std::optional<quint32> BuildTime; // none in a note of an older build
};

enum class TNoteStatus {
    Found,     // AVersion holds the four numbers
    NoNote,    // a well-formed ELF file without the version note
    NotElf,    // no ELF identification at the start
    Malformed  // ELF headers, tables or notes that lie outside the file
};

// Looks for the version note in the PT_NOTE segments, then in the SHT_NOTE
// sections (a file may lack either table).
TNoteStatus ReadVersionNote(const TBinaryReader &AImage, TVersionNote &ANote) noexcept;
// The same, for the numbers alone.
TNoteStatus ReadVersionNote(const TBinaryReader &AImage, TVersionParts &AVersion) noexcept;

} // namespace ElfFile
