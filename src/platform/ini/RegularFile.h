#pragma once

#include <QByteArray>
#include <QString>

// Opening a file the program only reads (settings, key, authorities) so that
// nothing but a regular file is ever read and nothing in its place can block
// the caller: a FIFO, a device or a socket is refused before a read, and the
// open itself never waits for a writer (O_NONBLOCK, cleared again once the
// file is known to be regular). The reason of a failure names no content.
namespace RegularFile {

enum class TLinks { Follow, Refuse };

// The descriptor (close-on-exec, blocking), or -1 with AReason set ("it does
// not exist", "it is not a regular file", "it is a symbolic link" or the
// system's text). With TLinks::Refuse a symbolic link as the last part of
// APath is refused.
int Open(const QString &APath, TLinks ALinks, QString &AReason);

// The whole file, at most AMaxBytes; false with AReason set (as Open, or "it
// is larger than N bytes").
bool Read(const QString &APath, qint64 AMaxBytes, QByteArray &AContent, QString &AReason,
          TLinks ALinks = TLinks::Follow);

} // namespace RegularFile
