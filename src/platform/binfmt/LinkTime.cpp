/*
 * Gives an executable's link time by trying the PE time stamp first and then the build time of the
 * ELF version note, mapping each reader's outcome onto TStatus.
 */
#include "LinkTime.h"

#include "BinaryReader.h"
#include "ElfFile.h"
#include "PeFile.h"

namespace LinkTime {

TStatus Read(const TBinaryReader &AImage, quint32 &AStamp) noexcept
{
    // A PE image whose stamp cannot be read falls through to the ELF reader, which reports NotElf,
    // so the result is NotImage.
    if (const std::optional<quint32> stamp = PeFile::ReadTimeDateStamp(AImage)) {
        AStamp = *stamp;
        return TStatus::Found;
    }
    ElfFile::TVersionNote note;
    switch (ElfFile::ReadVersionNote(AImage, note)) {
    case ElfFile::TNoteStatus::Found:
        if (!note.BuildTime)
            return TStatus::NoStamp;
        AStamp = *note.BuildTime;
        return TStatus::Found;
    case ElfFile::TNoteStatus::NoNote:
        return TStatus::NoStamp;
    case ElfFile::TNoteStatus::NotElf:
    case ElfFile::TNoteStatus::Malformed:
        break;
    }
    return TStatus::NotImage;
}

TStatus Read(const QString &AFileName, quint32 &AStamp)
{
    // An exception from the constructor propagates; the descriptor is closed when file leaves
    // scope.
    const TBinaryReader file(AFileName);
    return Read(file, AStamp);
}

} // namespace LinkTime
