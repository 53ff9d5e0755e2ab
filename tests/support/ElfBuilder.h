#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <optional>

namespace TestSupport {

// A small ELF file with a note segment (or a note section) holding a GNU note
// and, on request, the version note.
struct TElfOptions
{
    bool Is64 = true;
    bool Big = false;
    bool InSection = false; // a section header table instead of program headers
    bool WithVersion = true;
    std::array<quint16, 4> Parts{7, 8, 9, 10};
    std::optional<quint32> BuildTime; // none: a note of an older build, numbers only
};

QByteArray BuildElf(const TElfOptions &S);

} // namespace TestSupport
