#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <array>

// Builds small Windows PE images in memory for the version readers' tests and
// the fuzzer's seeds: headers, a code section and, on request, a resource
// section with a version resource.
namespace TestSupport {

struct TPeOptions
{
    enum TResources {
        NoResources,      // no resource directory at all
        IconOnly,         // resources, but none of the version type
        Version,          // a version resource with its fixed file information
        VersionNoFixed    // a version resource without the fixed part
    };

    quint32 TimeDateStamp = 0;
    bool Pe32Plus = false;
    TResources Resources = Version;
    std::array<quint16, 4> FileVersion{1, 2, 3, 4};
    std::array<quint16, 4> ProductVersion{5, 6, 7, 8};
};

// File offsets of the image's parts, for tests that cut or damage them.
struct TPeLayout
{
    quint32 NtHeaders = 0;       // "PE\0\0"
    quint32 OptionalHeader = 0;
    quint32 SectionTable = 0;
    quint32 ResourceRoot = 0;    // 0 without resources
    quint32 NameDirectory = 0;
    quint32 LanguageDirectory = 0;
    quint32 DataEntry = 0;
    quint32 VersionBlock = 0;    // VS_VERSIONINFO
    quint32 FixedInfo = 0;       // VS_FIXEDFILEINFO, 0 without it
    quint32 End = 0;             // size of the image
};

QByteArray BuildPe(const TPeOptions &AOptions, TPeLayout *ALayout = nullptr);

// Little-endian writes into an image, for damaging it.
void PutU16(QByteArray &AImage, quint32 AOffset, quint16 AValue);
void PutU32(QByteArray &AImage, quint32 AOffset, quint32 AValue);

} // namespace TestSupport
