/*
 * Finds the version note in an ELF image. The class and byte order come from the identification
 * bytes; then the note regions listed in the program header table are scanned, and then those in
 * the section header table. TElf binds the reader to the file's class and byte order, so each
 * field read picks the right width and endianness. ScanTable picks table entries of the note type
 * and hands each region to ScanNotes, which walks the notes in it. A Malformed result stops the
 * whole search at once instead of falling through to the next table.
 */
#include "ElfFile.h"

#include "BinaryReader.h"

#include <cstring>

namespace ElfFile {

namespace {

constexpr quint32 PtNote = 4;
constexpr quint32 ShtNote = 7;
constexpr quint64 NoteHeaderSize = 12; // namesz, descsz, type

enum class TScan { Found, NotHere, Malformed };

// AAlign must be a power of two; callers pass only 4 or 8. For example, AlignUp(13, 4) is 16 and
// AlignUp(20, 8) is 24.
quint64 AlignUp(quint64 AValue, quint64 AAlign)
{
    return (AValue + AAlign - 1) & ~(AAlign - 1);
}

class TElf
{
public:
    TElf(const TBinaryReader &AReader, bool A64, bool ABigEndian)
        : R(AReader), Is64(A64), Big(ABigEndian)
    {
    }

    std::optional<quint16> Half(quint64 AOffset) const { return R.U16(AOffset, Big); }
    std::optional<quint32> Word(quint64 AOffset) const { return R.U32(AOffset, Big); }
    // A 32-bit or 64-bit address/offset field, by the file's class.
    std::optional<quint64> Addr(quint64 AOffset) const
    {
        if (Is64)
            return R.U64(AOffset, Big);
        const auto w = R.U32(AOffset, Big);
        return w ? std::optional<quint64>(*w) : std::nullopt;
    }

    // Walks the notes in [AOffset, AOffset + ASize); notes are padded to 8
    // bytes in containers aligned to 8, to 4 otherwise.
    TScan ScanNotes(quint64 AOffset, quint64 ASize, quint64 AAlign, TVersionNote &ANote) const
    {
        if (!R.Contains(AOffset, ASize))
            return TScan::Malformed;
        // Any other alignment, including 0 and 1, is treated as 4.
        const quint64 align = AAlign == 8 ? 8 : 4;
        const quint64 end = AOffset + ASize;
        quint64 pos = AOffset;
        // Stops when fewer than 12 bytes remain, so trailing padding shorter than a header is
        // ignored.
        while (end - pos >= NoteHeaderSize) {
            const auto namesz = Word(pos);
            const auto descsz = Word(pos + 4);
            const auto type = Word(pos + 8);
            if (!namesz || !descsz || !type)
                return TScan::Malformed;
            // The header and the name are rounded up together. For example, a name of 8 bytes
            // gives 12 + 8 = 20, so desc is pos + 20 with align 4, or pos + 24 with align 8.
            const quint64 desc = pos + AlignUp(NoteHeaderSize + *namesz, align);
            // desc is tested against end first, so end - desc cannot underflow.
            if (desc > end || *descsz > end - desc)
                return TScan::Malformed;
            // namesz must equal sizeof VersionNoteName, which counts the terminating zero, so the
            // compare below covers the zero as well.
            if (*type == VersionNoteType && *namesz == sizeof VersionNoteName) {
                char name[sizeof VersionNoteName];
                if (!R.Read(pos + NoteHeaderSize, name, sizeof name))
                    return TScan::Malformed;
                if (std::memcmp(name, VersionNoteName, sizeof name) == 0) {
                    // The four 16-bit numbers need 8 bytes.
                    if (*descsz < 8)
                        return TScan::Malformed;
                    for (int i = 0; i < 4; ++i) {
                        const auto part = Half(desc + 2 * quint64(i));
                        if (!part)
                            return TScan::Malformed;
                        ANote.Parts[size_t(i)] = *part;
                    }
                    // Notes of older builds end after the numbers.
                    ANote.BuildTime.reset();
                    // BuildTime was reset just above, so a caller's ANote never keeps an old time
                    // here. 12 bytes are the numbers plus the 32-bit time.
                    if (*descsz >= 12) {
                        const auto stamp = Word(desc + 8);
                        if (!stamp)
                            return TScan::Malformed;
                        ANote.BuildTime = *stamp;
                    }
                    return TScan::Found;
                }
            }
            // This is the distance from this note to the next. For example, desc - pos = 20 and
            // descsz 12 give 32 with align 4.
            const quint64 next = AlignUp(desc - pos + *descsz, align);
            // This is compared as a remaining length, so pos + next cannot overflow; a next note
            // starting at or past end ends the walk.
            if (next >= end - pos)
                break;
            pos += next;
        }
        return TScan::NotHere;
    }

    // Where the fields sit in the ELF header and in one entry of a program or
    // section header table.
    struct TTableLayout
    {
        // These are byte offsets, not values; the ELF header fields give the table's file offset,
        // entry size and entry count.
        quint64 TableField, EntSizeField, CountField; // in the ELF header
        quint64 MinEntSize;
        quint32 Type;
        quint64 TypeField, OffsetField, SizeField, AlignField; // in an entry
    };

    TScan ScanTable(const TTableLayout &L, TVersionNote &ANote) const
    {
        const auto table = Addr(L.TableField);
        const auto entSize = Half(L.EntSizeField);
        const auto count = Half(L.CountField);
        if (!table || !entSize || !count)
            return TScan::Malformed;
        // A zero offset or count means the file has no such table. That is NotHere, so the other
        // table can still be tried.
        if (*table == 0 || *count == 0)
            return TScan::NotHere;
        // entSize and count are 16-bit, so their product cannot overflow. An entry at least
        // MinEntSize long holds every field read below, so all those reads stay inside the range
        // checked here.
        if (*entSize < L.MinEntSize || !R.Contains(*table, quint64(*entSize) * *count))
            return TScan::Malformed;
        for (quint64 i = 0; i < *count; ++i) {
            const quint64 e = *table + i * *entSize;
            const auto type = Word(e + L.TypeField);
            if (!type)
                return TScan::Malformed;
            if (*type != L.Type)
                continue;
            const auto offset = Addr(e + L.OffsetField);
            const auto size = Addr(e + L.SizeField);
            const auto align = Addr(e + L.AlignField);
            if (!offset || !size || !align)
                return TScan::Malformed;
            const TScan scan = ScanNotes(*offset, *size, *align, ANote);
            // Found or Malformed ends the scan; NotHere moves on to the next note entry.
            if (scan != TScan::NotHere)
                return scan;
        }
        return TScan::NotHere;
    }

    TScan Segments(TVersionNote &ANote) const
    {
        // These are the standard program header layouts: e_phoff, e_phentsize and e_phnum in the
        // ELF header; p_type, p_offset, p_filesz and p_align in an entry.
        static constexpr TTableLayout L64{32, 54, 56, 56, PtNote, 0, 8, 32, 48};
        static constexpr TTableLayout L32{28, 42, 44, 32, PtNote, 0, 4, 16, 28};
        return ScanTable(Is64 ? L64 : L32, ANote);
    }

    TScan Sections(TVersionNote &ANote) const
    {
        // These are the standard section header layouts: e_shoff, e_shentsize and e_shnum;
        // sh_type, sh_offset, sh_size and sh_addralign.
        static constexpr TTableLayout L64{40, 58, 60, 64, ShtNote, 4, 24, 32, 48};
        static constexpr TTableLayout L32{32, 46, 48, 40, ShtNote, 4, 16, 20, 32};
        return ScanTable(Is64 ? L64 : L32, ANote);
    }

private:
    // This is a reference, so the reader must outlive the TElf; here both live only within
    // ReadVersionNote.
    const TBinaryReader &R;
    bool Is64;
    bool Big;
};

} // namespace

TNoteStatus ReadVersionNote(const TBinaryReader &AImage, TVersionNote &ANote) noexcept
{
    // Six bytes cover the four-byte magic, EI_CLASS at 4 and EI_DATA at 5.
    uchar ident[6];
    if (!AImage.Read(0, ident, sizeof ident) || std::memcmp(ident, "\x7f" "ELF", 4) != 0)
        return TNoteStatus::NotElf;
    const uchar cls = ident[4];
    const uchar data = ident[5];
    // Class 1 or 2 means 32- or 64-bit; data 1 or 2 means little- or big-endian.
    if ((cls != 1 && cls != 2) || (data != 1 && data != 2))
        return TNoteStatus::Malformed;
    const TElf elf(AImage, cls == 2, data == 2);
    // Sections are tried only when the segments give NotHere, never after Malformed.
    TScan scan = elf.Segments(ANote);
    if (scan == TScan::NotHere)
        scan = elf.Sections(ANote);
    switch (scan) {
    case TScan::Found: return TNoteStatus::Found;
    case TScan::Malformed: return TNoteStatus::Malformed;
    case TScan::NotHere: break;
    }
    return TNoteStatus::NoNote;
}

TNoteStatus ReadVersionNote(const TBinaryReader &AImage, TVersionParts &AVersion) noexcept
{
    TVersionNote note;
    const TNoteStatus status = ReadVersionNote(AImage, note);
    // AVersion is written only on Found and keeps its old value otherwise.
    if (status == TNoteStatus::Found)
        AVersion = note.Parts;
    return status;
}

} // namespace ElfFile
