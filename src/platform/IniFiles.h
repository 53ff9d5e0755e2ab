#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// INI file read and written exactly as the suite's Windows programs do through
// the profile functions, so config.ini and bases.ini can be shared with them.
// Every read reads the file as it is now. Every write is one locked, atomic
// read-modify-write of the whole file (an advisory lock on "<file>.lock"
// serialises writers of all processes; the new content goes to a temporary
// file in the same folder that is renamed over the old one, keeping the old
// one's permissions). A failed write raises EIniFileException "Unable to write
// to <path>", with the reason apart, and leaves the file as it was.
//
// Shared folders: a writer follows a symbolic link only where the kernel's
// protected_symlinks rule would (the link is the writer's or the folder
// owner's, or others cannot write to the folder) and never creates a missing
// link target. It waits a few seconds at most for another program's lock.
// New files, temporary and lock files are the owner's alone (0600) whatever
// the umask; in a setgid folder the folder's group may read new files (0640)
// and take the lock (0660). Existing files keep owner and mode. Anything but
// a regular file in the file's place is refused, without blocking on it.
//
// Section and key arguments lose surrounding spaces (not tabs) before they
// are looked up or written; a read's default loses its trailing spaces. In the
// file, space, tab and vertical tab are the blanks trimmed around names and
// values and allowed before '[' or ';'.
//
// Encodings: a UTF-16LE BOM makes the file UTF-16LE; a UTF-8 BOM or valid
// UTF-8 makes it UTF-8; anything else (plain ASCII too) is Windows-1252. A
// file keeps its encoding and line endings when written, except that a
// Windows-1252 file that receives a character the code page lacks becomes
// UTF-16LE with BOM. A new file is Windows-1252 with CR LF.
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
    // As the platform answers: true when that section lists at least one key.
    bool SectionExists(const QString &ASection) const;
    bool ValueExists(const QString &ASection, const QString &AIdent) const;

    void EraseSection(const QString &ASection);
    void DeleteKey(const QString &ASection, const QString &AIdent);

    // Runs AWork while holding the file's writer lock, so that reads and writes
    // made through this object inside it form one step that no other writer
    // (of any process) can interleave with. Writes inside stay atomic each.
    // Nested calls are allowed, also through other TIniFile objects on the
    // same file in this process. The step is a read batch (below) that starts
    // once the lock is held.
    void Locked(const std::function<void()> &AWork);

    // While one lives, reads through any TIniFile of this thread read and
    // parse each file once, at its first read, and answer from that: a batch
    // of reads costs one parse and sees the file as it was at its start, plus
    // this thread's own writes (a write starts the batch afresh for other
    // files). For one operation's reads only, such as loading a list.
    // Batches nest.
    class TReadBatch
    {
    public:
        TReadBatch();
        ~TReadBatch();
        TReadBatch(const TReadBatch &) = delete;
        TReadBatch &operator=(const TReadBatch &) = delete;
    };

    // Whether the new content is flushed to disk before it replaces the old
    // file (default true), so that a power cut leaves the old or the new file,
    // never an empty one. Process-wide; off only to measure its cost.
    static void SetSyncBeforeReplace(bool AValue);
    static bool SyncBeforeReplace();

private:
    // One locked read-modify-write. AEdit gets the file's text and returns the
    // new text, or nothing when the file is to stay untouched.
    void Modify(const std::function<std::optional<QString>(const QString &)> &AEdit);
    [[noreturn]] void RaiseWriteError(const QString &AReason) const;

    QString FFileName;
};
