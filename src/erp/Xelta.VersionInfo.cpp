/*
 * Reads the four version numbers of an executable or library and formats them with a prefix and a
 * suffix, and formats the file's link or build date. Actualizar tries the ELF version note first,
 * and reads the PE fixed file information only when the file is not ELF. SetFileName and the
 * naming constructor call it at once, so they raise what it raises.
 */
#include "Xelta.VersionInfo.h"

#include "platform/binfmt/BinaryReader.h"
#include "platform/binfmt/ElfFile.h"
#include "platform/binfmt/LinkTime.h"
#include "platform/binfmt/PeFile.h"
#include "platform/text/DateTime.h"
#include "platform/text/Exceptions.h"
#include "platform/text/Format.h"
#include "platform/text/FormatSettings.h"

#include <cerrno>

TXeltaFileVersion::TXeltaFileVersion() = default;

TXeltaFileVersion::TXeltaFileVersion(const QString &AFileName)
    : FFileName(AFileName)
{
    Actualizar();
}

void TXeltaFileVersion::SetFileName(const QString &AValue)
{
    FFileName = AValue;
    Actualizar();
}

QString TXeltaFileVersion::Version() const
{
    return Format(QStringLiteral("%s%d.%d.%d.%d %s"),
                  {FPrefijo, int(FFileVersion.Major), int(FFileVersion.Minor), int(FFileVersion.Release),
                   int(FFileVersion.Build), FSufijo});
}

// Errors carry errno codes with their system text: ENODATA for a file
// without version information, ENOEXEC for one that is neither an executable
// image we can read nor intact.
void TXeltaFileVersion::Actualizar()
{
    const TBinaryReader file(FFileName);

    ElfFile::TVersionParts parts{};
    // NotElf is the only status that goes on to the PE read.
    switch (ElfFile::ReadVersionNote(file, parts)) {
    case ElfFile::TNoteStatus::Found:
        FFileVersion = {parts[0], parts[1], parts[2], parts[3]};
        return;
    case ElfFile::TNoteStatus::NoNote:
        throw EOSError::FromErrno(ENODATA);
    case ElfFile::TNoteStatus::Malformed:
        throw EOSError::FromErrno(ENOEXEC);
    case ElfFile::TNoteStatus::NotElf:
        break;
    }

    PeFile::TFixedFileInfo info;
    switch (PeFile::ReadFixedFileInfo(file, info)) {
    case PeFile::TVersionStatus::Found:
        // Each 32-bit half holds two numbers, the high word first: FileVersionMS 0x00020005 and
        // FileVersionLS 0x00010007 give 2.5.1.7.
        FFileVersion = {quint16(info.FileVersionMS >> 16), quint16(info.FileVersionMS & 0xFFFF),
                        quint16(info.FileVersionLS >> 16), quint16(info.FileVersionLS & 0xFFFF)};
        return;
    case PeFile::TVersionStatus::NoFixedInfo:
        return; // the numbers stay as they were
    case PeFile::TVersionStatus::NoVersionInfo:
        throw EOSError::FromErrno(ENODATA);
    case PeFile::TVersionStatus::NotPe:
    case PeFile::TVersionStatus::Malformed:
        throw EOSError::FromErrno(ENOEXEC);
    }
}

QString TXeltaFileVersion::FechaEXE() const
{
    quint32 stamp = 0;
    // The stamp is UTC and stays so: no time-zone conversion.
    const TDateTime date =
        LinkTime::Read(FFileName, stamp) == LinkTime::TStatus::Found ? DateTimeUtil::FromUnix(qint64(stamp)) : -1.0;
    const QDate day = DateTimeUtil::ToQDate(date);
    const QLatin1Char zero('0');
    // Day and year are zero-padded to two and four digits, so day 5 of year 987 gives "05" and
    // "0987". The month name is looked up at index month minus one.
    return QStringLiteral("%1").arg(day.day(), 2, 10, zero) + QLatin1Char('-')
         + FormatSettings().LongMonthNames.value(day.month() - 1) + QLatin1Char('-')
         + QStringLiteral("%1").arg(day.year(), 4, 10, zero);
}
