#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TIniDocument;

// INI file read and written exactly as the suite's Windows programs do through
// the profile functions, so config.ini and bases.ini can be shared with them.
// Every read reads the file as it is now. Every write is one locked, atomic
// read-modify-write of the whole file (an advisory lock on "<file>.lock"
// serialises writers of all processes; the new content goes to a temporary
// file in the same folder that is renamed over the old one, keeping the old
// one's owner and permissions). Writes inside a Locked step are applied in
// memory and replace the file once, when the outermost step ends. A failed
// write raises EIniFileException "Unable to write to <path>", with the reason
// apart, and leaves the file as it was; a failed read "Unable to read <path>",
// likewise.
//
// Shared folders: a writer follows a symbolic link only when it is the
// writer's own, or the folder owner's while nobody else can write to the
// folder, and never creates a missing link target; the checked folder is
// used through a descriptor up to the rename. It refuses a file that others
// (o+w) can write, or one whose owner is neither the writer, the folder's
// owner nor root, except, in a setgid folder, a file of the folder's group
// that the group may write and whose owner is a member (a team's file).
// Only a writer that may write the file takes its lock; readers never touch
// it. The lock file is the owner's alone (0600), or also its group's (0660)
// when the group may write the file; a writer waits 5 s at most for another
// program's lock. New files are the owner's alone (0600) whatever the umask;
// in a setgid folder the folder's group may read them (0640). Temporary files
// have unpredictable names; the writer's own left by a killed writer are
// removed by the next write. Anything but a regular file in the file's place
// is refused, without blocking on it.
//
// Section and key arguments lose surrounding spaces (not tabs) before they
// are looked up or written; a read's default loses its trailing spaces. In the
// file, space, tab and vertical tab are the blanks trimmed around names and
// values and allowed before '[' or ';'.
//
// Encodings: a UTF-16LE BOM makes the file UTF-16LE, a UTF-16BE BOM UTF-16BE;
// a UTF-8 BOM or valid UTF-8 makes it UTF-8; anything else (plain ASCII too)
// is Windows-1252. A file keeps its encoding and line endings when written,
// except that a Windows-1252 file that receives a character the code page
// lacks becomes UTF-16LE with BOM. A new file is Windows-1252 with CR LF.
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
    // The first section named AFrom gets the header "[ATo]" in place, with
    // all its lines (keys, comments, other lines) in their order; nothing when
    // there is no such section. A section already named ATo is not touched.
    void RenameSection(const QString &AFrom, const QString &ATo);

    // Runs every check a write runs (links, the file's trust and permission,
    // the folder writable, the lock file usable) without writing or locking
    // anything, and raises the EIniFileException the write would raise. For
    // checking every file of a save before the first write.
    void CheckWritable() const;

    // Why the file cannot be trusted (others can write it, a stranger owns
    // it, a link that writes refuse), naming the file and the fix; "" when
    // there is nothing to warn about, the file is missing or unreachable.
    // Reads nothing but the file's status.
    static QString TrustWarning(const QString &AFileName);

    // Runs AWork as one step on the file: the writer lock is held throughout,
    // so no other writer (of any process) can interleave; the file is read
    // once when the step starts; writes inside, through any TIniFile on the
    // same file in this thread, change that text in memory, and reads inside
    // see them; the file is replaced once when the outermost step ends, and
    // only if something changed. When AWork raises, nothing is written, and an
    // exception leaving a nested step makes the outermost one raise at its
    // end instead of writing. Steps nest, also through other names of the
    // same file. The step is a read batch (below) for other files.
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
    // One edit: in this thread's step on the file, or as a step of its own.
    // AEdit returns whether it changed anything.
    void Edit(const std::function<bool(TIniDocument &)> &AEdit);

    QString FFileName;
};
