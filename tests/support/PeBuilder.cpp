/*
 * Builds a minimal PE image in a zero-filled buffer. It holds a DOS header pointing at NT headers
 * at 0x80, COFF and optional headers laid out for PE32 or PE32+, and a one-byte code section.
 * Unless NoResources is asked for, it also holds a resource section whose type, name and language
 * directories lead through a data entry to a version block. Each part takes one 0x200-byte file
 * block, so the image is 0x400 or 0x600 bytes. Every field goes in through the little-endian
 * writers, which write through data() with no bounds check. The offsets of the parts are gathered
 * in a TPeLayout that is copied out only when a pointer is passed.
 */
#include "PeBuilder.h"

#include <QtEndian>

namespace TestSupport {

// Exposed so tests can overwrite a field of a built image; AOffset plus two bytes must lie inside
// it.
void PutU16(QByteArray &AImage, quint32 AOffset, quint16 AValue)
{
    qToLittleEndian(AValue, AImage.data() + AOffset);
}

// Same for 32-bit fields: AOffset + 4 must not pass the end of the image.
void PutU32(QByteArray &AImage, quint32 AOffset, quint32 AValue)
{
    qToLittleEndian(AValue, AImage.data() + AOffset);
}

namespace {

// Headers, .text and .rsrc each take one file block, at offsets 0, 0x200 and 0x400; in memory
// .text and .rsrc sit one section alignment apart, at 0x1000 and 0x2000.
constexpr quint32 FileAlignment = 0x200;
constexpr quint32 SectionAlignment = 0x1000;
constexpr quint32 NtOffset = 0x80;
constexpr quint32 TextRva = 0x1000;
constexpr quint32 RsrcRva = 0x2000;
// Set in a directory entry's offset when that entry leads to another directory; the last level's
// entry points at the data entry without it.
constexpr quint32 HighBit = 0x80000000u;

// Only the PE32+ image base needs eight bytes, so this writer stays private.
void PutU64(QByteArray &AImage, quint32 AOffset, quint64 AValue)
{
    qToLittleEndian(AValue, AImage.data() + AOffset);
}

// Fills one 40-byte section header; the name is copied up to eight bytes with no terminator
// required, and the fields not written stay zero from the buffer.
void PutSection(QByteArray &AImage, quint32 AHeader, const char *AName, quint32 AVirtualSize, quint32 ARva,
                quint32 ARawSize, quint32 ARawPointer, quint32 ACharacteristics)
{
    for (int i = 0; i < 8 && AName[i]; ++i)
        AImage[AHeader + i] = AName[i];
    PutU32(AImage, AHeader + 8, AVirtualSize);
    PutU32(AImage, AHeader + 12, ARva);
    PutU32(AImage, AHeader + 16, ARawSize);
    PutU32(AImage, AHeader + 20, ARawPointer);
    PutU32(AImage, AHeader + 36, ACharacteristics);
}

// A resource directory with one entry of integer id AId.
void PutDirectory(QByteArray &AImage, quint32 AOffset, quint32 AId, quint32 AData)
{
    PutU16(AImage, AOffset + 14, 1); // no named entries, one id entry
    // The single entry follows the 16-byte directory header, whose other fields stay zero; AData
    // is an offset from the start of the resource section, with HighBit when it names a
    // subdirectory.
    PutU32(AImage, AOffset + 16, AId);
    PutU32(AImage, AOffset + 20, AData);
}

} // namespace

QByteArray BuildPe(const TPeOptions &AOptions, TPeLayout *ALayout)
{
    // IconOnly, Version and VersionNoFixed all get the resource section; only NoResources leaves
    // it out.
    const bool withResources = AOptions.Resources != TPeOptions::NoResources;
    const quint32 textRaw = FileAlignment;
    const quint32 rsrcRaw = 2 * FileAlignment;
    // Two blocks (0x400 bytes) without resources, three (0x600) with them; every offset written
    // below stays within this size.
    const quint32 size = withResources ? 3 * FileAlignment : 2 * FileAlignment;
    QByteArray img(size, '\0');
    TPeLayout l;
    l.End = size;

    // DOS header: the signature and the offset of the NT headers.
    img[0] = 'M';
    img[1] = 'Z';
    // The field at offset 60 of the DOS header tells readers where the "PE" signature is.
    PutU32(img, 60, NtOffset);

    l.NtHeaders = NtOffset;
    img[NtOffset] = 'P';
    img[NtOffset + 1] = 'E';
    const quint32 coff = NtOffset + 4;
    // Decides where the section table begins; the 16 directories of 8 bytes start at 96 or 112 and
    // so end exactly at 224 or 240.
    const quint16 optSize = AOptions.Pe32Plus ? 240 : 224;
    const quint16 sections = withResources ? 2 : 1;
    PutU16(img, coff, AOptions.Pe32Plus ? 0x8664 : 0x14C);
    PutU16(img, coff + 2, sections);
    PutU32(img, coff + 4, AOptions.TimeDateStamp);
    PutU16(img, coff + 16, optSize);
    PutU16(img, coff + 18, AOptions.Pe32Plus ? 0x0022 : 0x0102);

    // 0x80 + 4 + 20 = 0x98: the optional header follows the signature and the 20-byte COFF header.
    const quint32 opt = coff + 20;
    l.OptionalHeader = opt;
    PutU16(img, opt, AOptions.Pe32Plus ? 0x20B : 0x10B);
    img[opt + 2] = 14; // linker version
    PutU32(img, opt + 4, FileAlignment);                      // SizeOfCode
    PutU32(img, opt + 8, withResources ? FileAlignment : 0);  // SizeOfInitializedData
    PutU32(img, opt + 16, TextRva);                           // AddressOfEntryPoint
    PutU32(img, opt + 20, TextRva);                           // BaseOfCode
    // The image base is 8 bytes at 24 in PE32+ and 4 bytes at 28 in PE32, whose field at 24 stays
    // zero.
    if (AOptions.Pe32Plus)
        PutU64(img, opt + 24, 0x140000000ull);
    else
        PutU32(img, opt + 28, 0x400000);
    PutU32(img, opt + 32, SectionAlignment);
    PutU32(img, opt + 36, FileAlignment);
    PutU16(img, opt + 40, 6);  // OS version
    PutU16(img, opt + 48, 6);  // subsystem version
    PutU32(img, opt + 56, withResources ? 3 * SectionAlignment : 2 * SectionAlignment); // SizeOfImage
    PutU32(img, opt + 60, FileAlignment);                    // SizeOfHeaders
    PutU16(img, opt + 68, 2);                                // Windows GUI
    // The directory count sits just before the directories, so its offset moves with the wider
    // image base.
    const quint32 countField = AOptions.Pe32Plus ? 108 : 92;
    PutU32(img, opt + countField, 16);
    const quint32 directories = opt + countField + 4;

    // Right after the optional header: 0x98 + 224 = 0x178 for PE32, 0x188 for PE32+.
    l.SectionTable = opt + optSize;
    // Virtual size 1 covers the single byte written at the start of the code block.
    PutSection(img, l.SectionTable, ".text", 1, TextRva, FileAlignment, textRaw, 0x60000020);
    img[textRaw] = char(0xC3); // ret

    if (withResources) {
        PutSection(img, l.SectionTable + 40, ".rsrc", FileAlignment, RsrcRva, FileAlignment, rsrcRaw, 0x40000040);
        // Entry 2 of the directories (offset 16) gets the resource section's RVA and size.
        PutU32(img, directories + 2 * 8, RsrcRva);
        PutU32(img, directories + 2 * 8 + 4, FileAlignment);

        // Type, name and language levels, then the data entry and the block.
        l.ResourceRoot = rsrcRaw;
        // Each one-entry directory takes 16 + 8 = 0x18 bytes, so the three levels sit 0x18 apart;
        // the 16-byte data entry at 0x48 ends where the version block begins at 0x58.
        l.NameDirectory = rsrcRaw + 0x18;
        l.LanguageDirectory = rsrcRaw + 0x30;
        l.DataEntry = rsrcRaw + 0x48;
        l.VersionBlock = rsrcRaw + 0x58;
        // IconOnly gets a type other than 16, so a reader finds a resource tree but nothing under
        // the type the other modes use.
        const quint32 type = AOptions.Resources == TPeOptions::IconOnly ? 3 : 16;
        PutDirectory(img, l.ResourceRoot, type, HighBit | (l.NameDirectory - rsrcRaw));
        PutDirectory(img, l.NameDirectory, 1, HighBit | (l.LanguageDirectory - rsrcRaw));
        // The language level's entry has no HighBit: it points at the data entry, not at another
        // directory.
        PutDirectory(img, l.LanguageDirectory, 0x0C0A, l.DataEntry - rsrcRaw);

        const bool fixed = AOptions.Resources != TPeOptions::VersionNoFixed;
        // The key starts at offset 6 of the block, after its length at 0, the value length at 2
        // and a zero word at 4; 15 characters plus the terminator make 32 bytes.
        const char16_t key[] = u"VS_VERSION_INFO";
        quint32 p = l.VersionBlock + 6;
        for (const char16_t ch : key) { // the terminating zero included
            PutU16(img, p, quint16(ch));
            p += 2;
        }
        // Rounds up to four bytes: the block is at 0x458, the key ends at 0x45E + 32 = 0x47E, so
        // the fixed part starts at 0x480.
        p = (p + 3) & ~3u;
        if (fixed) {
            l.FixedInfo = p;
            const auto &fv = AOptions.FileVersion;
            const auto &pv = AOptions.ProductVersion;
            PutU32(img, p, 0xFEEF04BD);
            PutU32(img, p + 4, 0x00010000);
            // Each version takes two words with its first part high: {1,2,3,4} gives 0x00010002
            // then 0x00030004; the fields not written stay zero.
            PutU32(img, p + 8, quint32(fv[0]) << 16 | fv[1]);
            PutU32(img, p + 12, quint32(fv[2]) << 16 | fv[3]);
            PutU32(img, p + 16, quint32(pv[0]) << 16 | pv[1]);
            PutU32(img, p + 20, quint32(pv[2]) << 16 | pv[3]);
            PutU32(img, p + 24, 0x3F);
            PutU32(img, p + 32, 0x00040004); // NT, Windows 32
            PutU32(img, p + 36, 1);          // application
            // The fixed part is 52 bytes, so with it the block ends at 0x4B4 and is 0x5C bytes
            // long; without it the length is 0x480 - 0x458 = 0x28.
            p += 52;
        }
        const quint16 blockLength = quint16(p - l.VersionBlock);
        PutU16(img, l.VersionBlock, blockLength);
        PutU16(img, l.VersionBlock + 2, fixed ? 52 : 0);
        // The data entry locates the block by RVA, 0x2000 + 0x58 = 0x2058, and gives its length.
        PutU32(img, l.DataEntry, RsrcRva + (l.VersionBlock - rsrcRaw));
        PutU32(img, l.DataEntry + 4, blockLength);
    }

    // Without resources, ResourceRoot and the fields after it stay 0; FixedInfo also stays 0 for
    // VersionNoFixed.
    if (ALayout)
        *ALayout = l;
    return img;
}

} // namespace TestSupport
