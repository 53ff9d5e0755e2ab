#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// INI file read and written exactly as the suite's Windows programs do through
// the profile functions, so config.ini and bases.ini can be shared with them.
// Every read reads the file as it is now. Every write is one locked, atomic
// read-modify-write of the whole file (an advisory lock on "<file>.lock"
// serialises writers of all processes; the new content goes to a temporary
// file in the same folder that is renamed over the old one). A failed write
// raises EIniFileException "Unable to write to <path>" and leaves the file as
// it was.
class TIniFile
{
public:
    explicit TIniFile(const QString &AFileName);
    ~TIniFile();
    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

    const QString &FileName() const { return FFileName; }

    QString ReadString(const QString &ASection, const QString &AIdent, const QString &ADefault) const;
    // StrToIntDef rules: decimal, "$" or "0x" hexadecimal; ADefault otherwise.
    int ReadInteger(const QString &ASection, const QString &AIdent, int ADefault) const;
    // "0" is false, any other integer true; ADefault when not an integer.
    bool ReadBool(const QString &ASection, const QString &AIdent, bool ADefault) const;

    void WriteString(const QString &ASection, const QString &AIdent, const QString &AValue);
    void WriteInteger(const QString &ASection, const QString &AIdent, int AValue);
    // Writes "1" or "0".
    void WriteBool(const QString &ASection, const QString &AIdent, bool AValue);

    // Section names in file order, duplicates included.
    QStringList ReadSections() const;
    // Key names of the first section of that name, in file order, duplicates included.
    QStringList ReadSection(const QString &ASection) const;
    bool SectionExists(const QString &ASection) const;
    bool ValueExists(const QString &ASection, const QString &AIdent) const;

    void EraseSection(const QString &ASection);
    void DeleteKey(const QString &ASection, const QString &AIdent);

    // Runs AWork while holding the file's writer lock, so that reads and writes
    // made through this object inside it form one step that no other writer
    // (of any process) can interleave with. Writes inside stay atomic each.
    // Nested calls on the same object are allowed.
    void Locked(const std::function<void()> &AWork);

private:
    QString FFileName;
    struct TLock;
    std::unique_ptr<TLock> FLock; // held while inside Locked()
    int FLockDepth = 0;
};
