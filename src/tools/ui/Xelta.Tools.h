#pragma once

#include "platform/text/DateTime.h"
#include "platform/text/StringList.h"

#include <QList>
#include <QRect>
#include <QString>
#include <array>
#include <functional>

class QIODevice;

// System and file helpers. What stands in for each Windows service here:
// - screen cursor: QGuiApplication's override cursor; pending events run through processEvents.
// - taskbar window: the strip the primary screen reserves outside its available geometry.
// - process snapshot: /proc; a process's executable name is /proc/<pid>/exe (else argv[0], else comm).
// - ending a process with exit code 0: SIGKILL; processes that already ended (zombies) are not listed.
// - network resources: SMB browsing through libsmbclient loaded at run time; none without it.
// - network names: workgroup "NAME", server "//SERVER", share "//SERVER/share".
// - temporary folder: $TMPDIR (with "/" added), then /tmp, then /var/tmp.
// - temporary file: mkstemps, "~XXXXXX.tmp" in that folder.
// - Windows folder: "/".
// - path separator: "/" (AddBackslash, GetShortPath).
// - file creation time: the file's birth time (statx); a file system without one raises EOSError.
// - folder listing: sorted by name, letter case ignored, as Windows lists NTFS folders.
// - file masks: "*" and "?", letter case significant; "*.*" matches every name.
// - text-file variable: a QIODevice; open means open for reading only or writing only.
// - link time of a file: the COFF header's stamp of a PE image; any other file raises EOSError (ENOEXEC).
// - link time of the running (ELF) program: its executable's modification time.

// The edge of the screen that holds the taskbar; _NONE is never returned.
enum TTaskBarPos { _TOP, _BOTTOM, _LEFT, _RIGHT, _NONE };

// Windows' resource types and display types, kept as the values callers pass
// and receive with ScanNetworkResources.
constexpr quint32 RESOURCETYPE_ANY = 0;
constexpr quint32 RESOURCETYPE_DISK = 1;
constexpr quint32 RESOURCETYPE_PRINT = 2;
constexpr quint32 RESOURCEDISPLAYTYPE_GENERIC = 0;
constexpr quint32 RESOURCEDISPLAYTYPE_DOMAIN = 1;
constexpr quint32 RESOURCEDISPLAYTYPE_SERVER = 2;
constexpr quint32 RESOURCEDISPLAYTYPE_SHARE = 3;

// January first.
extern const std::array<QString, 12> MesesCortos;
extern const std::array<QString, 12> MesesLargos;

// Hourglass / default cursor for the whole application, then pending events
// run so that the change shows at once (queued work of other windows can run
// inside these calls).
void CursorEspera();
void CursorNormal();

class TXeltaSystem
{
public:
    // Height of the taskbar strip; 0 when the screen reserves none.
    int TaskBarHeight() const;
    TTaskBarPos GetTaskBarPos() const;
    // Ends every process of that executable (file name or full path, ASCII
    // letter case ignored); nonzero when the last attempt succeeded.
    int KillTask(const QString &ExeFileName) const;
    bool processExists(const QString &exeFileName) const;
    // Adds the remote names of the network resources of ResourceType whose
    // display type is DisplayType (0: all), depth first, each with its
    // display type as the item's value.
    void ScanNetworkResources(quint32 ResourceType, quint32 DisplayType, TStrings &List) const;
};

class TXeltaIO
{
public:
    // APath ending in "/"; an empty path stays empty.
    QString AddBackslash(const QString &APath) const;
    QString FileSizePretty(qint64 aBytes) const;
    QString FormatByteSize(qint64 bytes) const;
    // Raises EOSError when the file cannot be created.
    QString CreateTempFile() const;
    // $TMPDIR, else /tmp, with the separator at the end; if that cannot be
    // made, /tmp or /var/tmp (without). Raises EOSError when no candidate
    // folder exists or can be created.
    QString GetTempDir() const;
    QString GetWindowsDir() const;
    bool IsOpen(const QIODevice &file) const;
    QString makeNameFileFriendly(const QString &inName) const;
    // Replaces middle folders by ".../" while the path is longer than Count.
    QString GetShortPath(const QString &Path, int Count) const;
    // Link time of a PE executable file, or the build time in the version
    // note of one of our ELF programs (UTC, as a date-time); raises EOSError
    // when the file cannot be read (its errno), is an ELF file without that
    // time (ENODATA) or neither (ENOEXEC).
    TDateTime LinkerTimeStamp(const QString &FileName) const;
    // The same for the running program, less 24 hours; an ELF program
    // without the note gives its file's modification time instead.
    TDateTime LinkerTimestamp() const;
    // Creation date (UTC, no time of day).
    TDateTime GetCreationFileDate(const QString &FileName) const;
    // Adds the names of the files (not folders) in ARuta to ALista, at the
    // end, or each at the top when ADesc; ALista is not cleared. A missing
    // or unreadable folder raises EOSError.
    void ListaArchivos(const QString &ARuta, TStrings &ALista, bool ADesc) const;
    int TotalArchivos(const QString &ARuta) const;
    // Deletes what matches the mask; folders and files that cannot be
    // deleted stay, silently. An empty APath deletes nothing and raises
    // EOSError (ENOENT).
    void DeleteFiles(const QString &APath, const QString &AFileSpec) const;
};

// The shared instances: created by CreateXeltaTools at program start and
// freed by FreeXeltaTools at its end (XeltaIO first).
extern TXeltaSystem *XeltaSystem;
extern TXeltaIO *XeltaIO;
void CreateXeltaTools();
void FreeXeltaTools();

// The pieces behind the services above, open to the tests.
namespace XeltaToolsDetail {

// A window rectangle as Windows gives it: right and bottom exclusive.
struct TWinRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// The taskbar strip of a screen, relative to the screen's top-left corner:
// the thickest strip outside the available geometry (ties: bottom, top,
// left, right). False when there is none.
bool TaskBarRect(const QRect &AScreen, const QRect &AAvailable, TWinRect &ARect);
// The edge rules for a taskbar rectangle on a screen of AWidth x AHeight.
TTaskBarPos TaskBarPosOf(const TWinRect &ARect, int AWidth, int AHeight);

// One entry of a network level.
struct TNetEntry
{
    QString RemoteName;
    quint32 Type = RESOURCETYPE_ANY;  // RESOURCETYPE_DISK / _PRINT for shares
    quint32 DisplayType = RESOURCEDISPLAYTYPE_GENERIC;
    bool Container = false;
    QString Url;                      // where its children are listed
};
// Lists the entries under a container URL ("smb://" is the top); false when
// the level cannot be read.
using TNetLister = std::function<bool(const QString &AUrl, QList<TNetEntry> &AEntries)>;
void ScanNetworkLevel(const TNetLister &ALister, const QString &AUrl, quint32 AResourceType,
                      quint32 ADisplayType, TStrings &AList);
// libsmbclient, when this machine has it.
bool SmbClientAvailable();

// Windows mask matching as DeleteFiles uses it.
bool MatchesMask(const QString &AName, const QString &AMask);

} // namespace XeltaToolsDetail
