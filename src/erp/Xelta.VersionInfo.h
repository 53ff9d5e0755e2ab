#pragma once

#include <QString>
#include <QtGlobal>

// A four-part file version.
struct TFileVersion
{
    quint16 Major = 0;
    quint16 Minor = 0;
    quint16 Release = 0;
    quint16 Build = 0;

    friend bool operator==(const TFileVersion &, const TFileVersion &) = default;
};

// The file version of an executable or library, as a version text with an
// optional prefix and suffix, and the file's link date. Windows PE files are
// read from their version resource; the project's own ELF executables from
// the version note the build writes into them.
class TXeltaFileVersion
{
public:
    // Nothing is read: the version stays 0.0.0.0.
    TXeltaFileVersion();
    // Reads the version of AFileName; raises what Actualizar raises.
    explicit TXeltaFileVersion(const QString &AFileName);

    QString FileName() const { return FFileName; }
    // Stores the name, then reads its version (Actualizar).
    void SetFileName(const QString &AValue);
    TFileVersion FileVersion() const { return FFileVersion; }
    QString Prefijo() const { return FPrefijo; }
    void SetPrefijo(const QString &AValue) { FPrefijo = AValue; }
    QString Sufijo() const { return FSufijo; }
    void SetSufijo(const QString &AValue) { FSufijo = AValue; }

    // Prefijo, the four numbers joined by points, one blank, Sufijo.
    QString Version() const;

    // Reads the version numbers of FileName again. Raises EOSError when the
    // file cannot be opened or carries no version information; a version
    // resource without its fixed part keeps the previous numbers.
    void Actualizar();

    // The link date of a PE file, or the build date in the version note of
    // one of our own ELF files, as "dd-mmmm-yyyy" with the month's full name
    // from the current format settings; 29 December 1899 for a readable file
    // with neither. Raises EOSError when the file cannot be read.
    QString FechaEXE() const;

private:
    QString FFileName;
    TFileVersion FFileVersion;
    QString FPrefijo;
    QString FSufijo;
};
