#pragma once

#include "platform/ini/RegularFile.h"

#include <QString>

// The SQLite database file, opened once and checked on its descriptor
// before SQLite sees it. SQLite opens files by name, and resolves every link
// of the name it is given (/proc/self/fd/N too) before it does: so its unix
// layer's open goes through a hook of ours, which hands it the checked
// descriptor's file (reopened through /proc/self/fd/N) for that path, and
// opens any other file (journals, the WAL) without blocking, refusing what
// is not a regular file or a folder.
namespace SqliteFile {

class TOpening
{
public:
    TOpening() = default;
    ~TOpening();
    TOpening(const TOpening &) = delete;
    TOpening &operator=(const TOpening &) = delete;

    // Opens and checks APath; false with AReason set. AWrite: for reading
    // and writing when the file allows it.
    bool Begin(const QString &APath, bool AWrite, QString &AReason);
    // The name to give SQLite while this object lives.
    QString Name() const { return FName; }
    // Whether SQLite's open of the database went through the checked
    // descriptor (false: it opened something else by that name).
    bool Used() const;

private:
    RegularFile::THeld FHeld;
    QString FName;
};

} // namespace SqliteFile
