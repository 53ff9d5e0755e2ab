/*
 * Builds a small ELF image in memory in the class and byte order the options choose, holding a GNU
 * ABI tag note and, optionally, a version note with four 16-bit parts and a 32-bit build time. The
 * notes sit at 0x100 and are reached either through one PT_NOTE program header or through a
 * section table of a null section and one SHT_NOTE section, both tables at 0x40.
 */
#include "ElfBuilder.h"

#include "platform/binfmt/ElfFile.h"

#include <QtEndian>

#include <cstring>

namespace TestSupport {

QByteArray BuildElf(const TElfOptions &S)
{
    // 0x180 zero bytes leave room: the largest note block ends at 0x140 and the section table at
    // 0xC0, and every field not written stays zero.
    QByteArray img(0x180, '\0');
    auto put16 = [&](int AAt, quint16 v) {
        S.Big ? qToBigEndian(v, img.data() + AAt) : qToLittleEndian(v, img.data() + AAt);
    };
    auto put32 = [&](int AAt, quint32 v) {
        S.Big ? qToBigEndian(v, img.data() + AAt) : qToLittleEndian(v, img.data() + AAt);
    };
    // On the 32-bit class addresses are truncated to 32 bits.
    auto putAddr = [&](int AAt, quint64 v) {
        if (S.Is64)
            S.Big ? qToBigEndian(v, img.data() + AAt) : qToLittleEndian(v, img.data() + AAt);
        else
            put32(AAt, quint32(v));
    };
    img[0] = 0x7F;
    img[1] = 'E';
    img[2] = 'L';
    img[3] = 'F';
    img[4] = S.Is64 ? 2 : 1;
    img[5] = S.Big ? 2 : 1;
    img[6] = 1;
    put16(16, 2); // executable

    // The notes, at 0x100: GNU ABI tag first, then the version note.
    int p = 0x100;
    put32(p, 4);
    put32(p + 4, 16);
    put32(p + 8, 1);
    std::memcpy(img.data() + p + 12, "GNU", 4);
    // A 12-byte header, a 4-byte name and a 16-byte descriptor left zeroed make 32 bytes.
    p += 12 + 4 + 16;
    if (S.WithVersion) {
        put32(p, 8);
        put32(p + 4, S.BuildTime ? 12 : 8);
        put32(p + 8, ElfFile::VersionNoteType);
        std::memcpy(img.data() + p + 12, ElfFile::VersionNoteName, 8);
        for (int i = 0; i < 4; ++i)
            put16(p + 20 + 2 * i, S.Parts[size_t(i)]);
        // A 12-byte header, an 8-byte name and four parts of 2 bytes make 28; a build time grows
        // the descriptor from 8 to 12, e.g. notes of 32+28+4 = 64 bytes.
        p += 28;
        if (S.BuildTime) {
            put32(p, *S.BuildTime);
            p += 4;
        }
    }
    const quint64 notesSize = quint64(p - 0x100);

    const int table = 0x40;
    if (!S.InSection) {
        putAddr(S.Is64 ? 32 : 28, table);      // e_phoff
        put16(S.Is64 ? 54 : 42, S.Is64 ? 56 : 32);
        put16(S.Is64 ? 56 : 44, 1);
        put32(table, 4);                        // PT_NOTE
        putAddr(table + (S.Is64 ? 8 : 4), 0x100);
        putAddr(table + (S.Is64 ? 32 : 16), notesSize);
        putAddr(table + (S.Is64 ? 48 : 28), 4);
    } else {
        const int entSize = S.Is64 ? 64 : 40;
        putAddr(S.Is64 ? 40 : 32, table);      // e_shoff
        put16(S.Is64 ? 58 : 46, quint16(entSize));
        put16(S.Is64 ? 60 : 48, 2);             // the null section and the notes
        const int e = table + entSize;
        put32(e + 4, 7);                        // SHT_NOTE
        putAddr(e + (S.Is64 ? 24 : 16), 0x100);
        putAddr(e + (S.Is64 ? 32 : 20), notesSize);
        putAddr(e + (S.Is64 ? 48 : 32), 4);
    }
    return img;
}

} // namespace TestSupport
