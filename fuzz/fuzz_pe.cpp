// libFuzzer target for the executable-file readers: any bytes, as a PE image
// and as an ELF file. Built and run by scripts/fuzz-pe, not by CI.
#include "platform/binfmt/BinaryReader.h"
#include "platform/binfmt/ElfFile.h"
#include "platform/binfmt/PeFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *AData, std::size_t ASize)
{
    const TBinaryReader image(AData, ASize);

    const auto stamp = PeFile::ReadTimeDateStamp(image);
    PeFile::TFixedFileInfo info;
    const PeFile::TVersionStatus status = PeFile::ReadFixedFileInfo(image, info);
    // A readable stamp means a PE image (a header cut before the stamp may
    // still count as a damaged PE image for the version).
    if (stamp && status == PeFile::TVersionStatus::NotPe)
        __builtin_trap();

    ElfFile::TVersionParts parts{};
    const ElfFile::TNoteStatus note = ElfFile::ReadVersionNote(image, parts);
    if (note != ElfFile::TNoteStatus::NotElf && status != PeFile::TVersionStatus::NotPe)
        __builtin_trap(); // "\x7fELF" and "MZ" cannot both start the data
    return 0;
}
