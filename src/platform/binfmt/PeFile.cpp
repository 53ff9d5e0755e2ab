/*
 * Reads two things from a PE image: the COFF time stamp, and the fixed version numbers of the
 * version resource. NtHeaders finds the NT signature through the DOS header. ReadFixedFileInfo
 * then reads the optional header to locate the resource data directory, maps RVAs to file offsets
 * through the section table with TImage, and descends three levels of the resource tree with
 * FindEntry. It passes the data block to ReadFixedInfo. Every field is read little-endian through
 * the reader's bounds checks, and failures give nullopt or a status, never an exception.
 */
#include "PeFile.h"

#include "BinaryReader.h"

#include <QByteArray>
#include <QtEndian>

#include <algorithm>

namespace PeFile {

namespace {

constexpr quint16 DosSignature = 0x5A4D;      // "MZ"
constexpr quint32 NtSignature = 0x00004550;   // "PE\0\0"
// The DOS header field e_lfanew at 60 holds the file offset of the NT headers.
constexpr quint64 LfanewOffset = 60;
constexpr quint64 CoffHeaderSize = 20;
constexpr quint64 SectionHeaderSize = 40;
constexpr quint16 Pe32Magic = 0x10B;
constexpr quint16 Pe32PlusMagic = 0x20B;
// Index of the resource table among the optional header's data directories.
constexpr quint32 ResourceDirectoryIndex = 2;
constexpr quint32 RtVersion = 16;
constexpr quint32 VsVersionInfoId = 1;
// In a resource directory entry, a set high bit in the name marks a string name, and a set high
// bit in the offset marks a subdirectory.
constexpr quint32 HighBit = 0x80000000u;
constexpr quint64 FixedFileInfoSize = 52;
constexpr quint64 BlockHeaderSize = 6; // wLength, wValueLength, wType

// Offset of the "PE\0\0" signature, or nullopt when the data is not PE.
std::optional<quint64> NtHeaders(const TBinaryReader &r)
{
    const auto mz = r.U16(0);
    if (!mz || *mz != DosSignature)
        return std::nullopt;
    const auto lfanew = r.U32(LfanewOffset);
    if (!lfanew || *lfanew == 0)
        return std::nullopt;
    const auto sig = r.U32(*lfanew);
    if (!sig || *sig != NtSignature)
        return std::nullopt;
    return quint64(*lfanew);
}

struct TImage
{
    const TBinaryReader &R;
    // Callers check that the whole table lies inside the data before RvaToOffset is used.
    quint64 SectionTable = 0;
    quint16 NumberOfSections = 0;

    // File offset of a relative virtual address, through the section that
    // holds it in its raw data.
    std::optional<quint64> RvaToOffset(quint32 ARva) const
    {
        // The first section whose raw data covers the RVA wins. For example, with VirtualAddress
        // 0x2000, raw size 0x400 and raw pointer 0x600, RVA 0x2010 maps to 0x610. An RVA past the
        // raw size, even inside the virtual size, is not found.
        for (quint32 i = 0; i < NumberOfSections; ++i) {
            const quint64 h = SectionTable + quint64(i) * SectionHeaderSize;
            const auto va = R.U32(h + 12);
            const auto rawSize = R.U32(h + 16);
            const auto rawPtr = R.U32(h + 20);
            if (!va || !rawSize || !rawPtr)
                return std::nullopt;
            // Comparing ARva - va against the size avoids overflowing va + rawSize.
            if (ARva >= *va && ARva - *va < *rawSize)
                return quint64(*rawPtr) + (ARva - *va);
        }
        return std::nullopt;
    }
};

enum class TLookup { Found, Missing, Malformed };

// Looks up an entry of the resource directory at ADir: by integer id, or the
// first entry of any kind without one. AResult gets its OffsetToData.
TLookup FindEntry(const TBinaryReader &r, quint64 ADir, std::optional<quint32> AId, quint32 &AResult)
{
    // Directory header: named-entry count at 12, id-entry count at 14, and 8-byte entries from 16.
    const auto named = r.U16(ADir + 12);
    const auto ids = r.U16(ADir + 14);
    if (!named || !ids)
        return TLookup::Malformed;
    // At most 2 * 65535 entries, so count * 8 cannot overflow.
    const quint64 count = quint64(*named) + *ids;
    const quint64 entries = ADir + 16;
    if (!r.Contains(entries, count * 8))
        return TLookup::Malformed;
    // Named entries come first; ids follow.
    for (quint64 i = AId ? *named : 0; i < count; ++i) {
        const auto name = r.U32(entries + i * 8);
        const auto data = r.U32(entries + i * 8 + 4);
        if (!name || !data)
            return TLookup::Malformed;
        // A string name, with the high bit set, never matches an id. Without AId the loop starts
        // at 0 and takes entry 0 whatever its kind.
        if (!AId || ((*name & HighBit) == 0 && *name == *AId)) {
            AResult = *data;
            return TLookup::Found;
        }
    }
    return TLookup::Missing;
}

TVersionStatus ReadFixedInfo(const TBinaryReader &r, quint64 ABlock, quint32 ASize, TFixedFileInfo &AInfo)
{
    const auto wLength = r.U16(ABlock);
    const auto wValueLength = r.U16(ABlock + 2);
    if (ASize < BlockHeaderSize || !wLength || !wValueLength)
        return TVersionStatus::Malformed;
    // The block is cut to the smaller of the resource size and its own wLength. For example, ASize
    // 0x300 and wLength 0x2F0 give 0x2F0.
    const quint64 limit = std::min<quint64>(ASize, *wLength);
    if (limit < BlockHeaderSize)
        return TVersionStatus::Malformed;
    // The block is copied once, so the parsing below reads memory bounded only by limit.
    QByteArray block(qsizetype(limit), Qt::Uninitialized);
    if (!r.Read(ABlock, block.data(), quint64(limit)))
        return TVersionStatus::Malformed;
    const auto *p = reinterpret_cast<const uchar *>(block.constData());
    // The key: UTF-16 up to its terminating zero.
    quint64 pos = BlockHeaderSize;
    for (;;) {
        // A key with no terminating zero inside the block is Malformed.
        if (pos + 2 > limit)
            return TVersionStatus::Malformed;
        const quint16 ch = qFromLittleEndian<quint16>(p + pos);
        pos += 2;
        if (ch == 0)
            break;
    }
    // The key must still be terminated before a short value is reported as NoFixedInfo.
    if (*wValueLength < FixedFileInfoSize)
        return TVersionStatus::NoFixedInfo;
    // Rounding is relative to the block start. For example, a 15-character key plus its zero takes
    // 32 bytes, so pos is 38 and the value starts at 40.
    const quint64 value = (pos + 3) & ~quint64(3); // the value starts on a 32-bit boundary
    if (value + FixedFileInfoSize > limit)
        return TVersionStatus::Malformed;
    // Fixed info: signature and structure version come first, then the file and product version
    // words at 8, 12, 16 and 20.
    AInfo.FileVersionMS = qFromLittleEndian<quint32>(p + value + 8);
    AInfo.FileVersionLS = qFromLittleEndian<quint32>(p + value + 12);
    AInfo.ProductVersionMS = qFromLittleEndian<quint32>(p + value + 16);
    AInfo.ProductVersionLS = qFromLittleEndian<quint32>(p + value + 20);
    return TVersionStatus::Found;
}

} // namespace

// Only the signature is checked; the optional header is not needed for the stamp.
std::optional<quint32> ReadTimeDateStamp(const TBinaryReader &AImage) noexcept
{
    const auto nt = NtHeaders(AImage);
    if (!nt)
        return std::nullopt;
    return AImage.U32(*nt + 8); // signature, Machine, NumberOfSections, TimeDateStamp
}

TVersionStatus ReadFixedFileInfo(const TBinaryReader &AImage, TFixedFileInfo &AInfo) noexcept
{
    const TBinaryReader &r = AImage;
    const auto nt = NtHeaders(r);
    if (!nt)
        return TVersionStatus::NotPe;
    // The COFF header follows the 4-byte signature, with NumberOfSections at +2 and
    // SizeOfOptionalHeader at +16.
    const quint64 coff = *nt + 4;
    const auto sections = r.U16(coff + 2);
    const auto optSize = r.U16(coff + 16);
    if (!sections || !optSize)
        return TVersionStatus::Malformed;
    const quint64 opt = coff + CoffHeaderSize;
    const auto magic = r.U16(opt);
    if (!magic)
        return TVersionStatus::Malformed;
    quint64 countField = 0;
    quint64 directories = 0;
    // PE32 and PE32+ differ in width before the directories: NumberOfRvaAndSizes is at 92 or 108,
    // and the directories follow at 96 or 112.
    if (*magic == Pe32Magic) {
        countField = 92;
        directories = 96;
    } else if (*magic == Pe32PlusMagic) {
        countField = 108;
        directories = 112;
    } else {
        return TVersionStatus::Malformed;
    }
    // For PE32, 96 + 2 * 8 = 112, so the optional header must be at least 120 bytes for the
    // resource entry to exist.
    const quint64 resourceEntry = directories + ResourceDirectoryIndex * 8;
    if (*optSize < resourceEntry + 8)
        return TVersionStatus::NoVersionInfo;
    const auto dirCount = r.U32(opt + countField);
    if (!dirCount)
        return TVersionStatus::Malformed;
    // The directory count must reach index 2.
    if (*dirCount <= ResourceDirectoryIndex)
        return TVersionStatus::NoVersionInfo;
    const auto resRva = r.U32(opt + resourceEntry);
    if (!resRva)
        return TVersionStatus::Malformed;
    if (*resRva == 0)
        return TVersionStatus::NoVersionInfo;

    // The section table starts right after the optional header, at its declared size.
    const TImage image{r, opt + *optSize, *sections};
    if (!r.Contains(image.SectionTable, quint64(*sections) * SectionHeaderSize))
        return TVersionStatus::Malformed;
    const auto root = image.RvaToOffset(*resRva);
    if (!root)
        return TVersionStatus::Malformed;

    // Three fixed levels (type, name, language): a directory that points back
    // to itself cannot make this loop.
    quint32 entry = 0;
    // First level: the resource type; the id is the version type.
    switch (FindEntry(r, *root, RtVersion, entry)) {
    case TLookup::Missing: return TVersionStatus::NoVersionInfo;
    case TLookup::Malformed: return TVersionStatus::Malformed;
    case TLookup::Found: break;
    }
    // Type and name entries must point to subdirectories, whose offsets are relative to the
    // resource root.
    if ((entry & HighBit) == 0)
        return TVersionStatus::Malformed;
    switch (FindEntry(r, *root + (entry & ~HighBit), VsVersionInfoId, entry)) {
    case TLookup::Missing: return TVersionStatus::NoVersionInfo;
    case TLookup::Malformed: return TVersionStatus::Malformed;
    case TLookup::Found: break;
    }
    if ((entry & HighBit) == 0)
        return TVersionStatus::Malformed;
    // Language level: the first entry of any kind is taken.
    switch (FindEntry(r, *root + (entry & ~HighBit), std::nullopt, entry)) {
    case TLookup::Missing: return TVersionStatus::NoVersionInfo;
    case TLookup::Malformed: return TVersionStatus::Malformed;
    case TLookup::Found: break;
    }
    // The last entry must be a leaf, a data entry holding an RVA and a size.
    if ((entry & HighBit) != 0)
        return TVersionStatus::Malformed;

    const quint64 dataEntry = *root + entry;
    const auto dataRva = r.U32(dataEntry);
    const auto dataSize = r.U32(dataEntry + 4);
    if (!dataRva || !dataSize)
        return TVersionStatus::Malformed;
    // The data RVA, unlike directory offsets, is a virtual address and goes through the section
    // table.
    const auto block = image.RvaToOffset(*dataRva);
    if (!block)
        return TVersionStatus::Malformed;
    return ReadFixedInfo(r, *block, *dataSize, AInfo);
}

} // namespace PeFile
