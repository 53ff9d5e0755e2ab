/*
 * Supplies Linux replacements for desktop system services: the application's wait cursor, the
 * primary screen's taskbar strip, process lookup and killing through /proc, anonymous SMB browsing
 * through a libsmbclient loaded on first use, and file and folder helpers. TXeltaSystem and
 * TXeltaIO hold no fields; their shared instances exist between CreateXeltaTools and
 * FreeXeltaTools. Process calls take a fresh /proc snapshot on each call. Each network scan
 * creates its own libsmbclient context and passes a lister bound to it down the recursive walk.
 * The pure rules (TaskBarRect, TaskBarPosOf, ScanNetworkLevel, MatchesMask) take all input as
 * parameters, and file failures are raised as EOSError with an errno value.
 */
#include "Xelta.Tools.h"

#include "platform/binfmt/LinkTime.h"
#include "platform/ini/Application.h"
#include "platform/text/Exceptions.h"
#include "platform/text/FormatFloat.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QIODevice>
#include <QScreen>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <type_traits>
#include <sys/stat.h>
#include <unistd.h>

const std::array<QString, 12> MesesCortos = {
    QStringLiteral("Ene"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Abr"),
    QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Ago"),
    QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dic")};

const std::array<QString, 12> MesesLargos = {
    QStringLiteral("Enero"),      QStringLiteral("Febrero"), QStringLiteral("Marzo"),
    QStringLiteral("Abril"),      QStringLiteral("Mayo"),    QStringLiteral("Junio"),
    QStringLiteral("Julio"),      QStringLiteral("Agosto"),  QStringLiteral("Septiembre"),
    QStringLiteral("Octubre"),    QStringLiteral("Noviembre"), QStringLiteral("Diciembre")};

TXeltaSystem *XeltaSystem = nullptr;
TXeltaIO *XeltaIO = nullptr;

// Calling this again keeps the instances that already exist, so a second call neither leaks nor
// replaces them.
void CreateXeltaTools()
{
    if (!XeltaSystem)
        XeltaSystem = new TXeltaSystem;
    if (!XeltaIO)
        XeltaIO = new TXeltaIO;
}

// The pointers are reset to nullptr, so a later CreateXeltaTools builds new instances instead of
// keeping dangling ones.
void FreeXeltaTools()
{
    delete XeltaIO;
    XeltaIO = nullptr;
    delete XeltaSystem;
    XeltaSystem = nullptr;
}

// ---------------------------------------------------------------- cursor

namespace {

// The cursor calls need a QGuiApplication; a console QCoreApplication or no application at all
// makes qobject_cast give nullptr, and the cursor change is skipped.
bool HaveGuiApplication()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

void ProcessPendingEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace

void CursorEspera()
{
    // The platform's screen cursor is one setting, not a stack: a second call
    // changes the cursor in place so one CursorNormal undoes both.
    if (HaveGuiApplication()) {
        if (QGuiApplication::overrideCursor())
            QGuiApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ProcessPendingEvents();
}

// The loop pops every stacked override cursor, including any pushed by other code, so the default
// cursor always shows afterwards.
void CursorNormal()
{
    if (HaveGuiApplication())
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    ProcessPendingEvents();
}

// ---------------------------------------------------------------- taskbar

namespace XeltaToolsDetail {

// QRect's right and bottom are inclusive, so the differences are true strip widths. Example:
// screen 0,0 1920x1080 with available 0,0 1920x1040 gives bottom = 1079 - 1039 = 40, the thickest,
// so ARect is {0, 1040, 1920, 1080}.
bool TaskBarRect(const QRect &AScreen, const QRect &AAvailable, TWinRect &ARect)
{
    // An available area that is not inside the screen gives no meaningful strips, so no taskbar is
    // reported.
    if (!AScreen.isValid() || !AAvailable.isValid() || !AScreen.contains(AAvailable))
        return false;
    const int w = AScreen.width();
    const int h = AScreen.height();
    const int top = AAvailable.top() - AScreen.top();
    const int bottom = AScreen.bottom() - AAvailable.bottom();
    const int left = AAvailable.left() - AScreen.left();
    const int right = AScreen.right() - AAvailable.right();
    const int thickest = std::max({top, bottom, left, right});
    if (thickest <= 0)
        return false;
    if (bottom == thickest)
        ARect = TWinRect{0, h - bottom, w, h};
    else if (top == thickest)
        ARect = TWinRect{0, 0, w, top};
    else if (left == thickest)
        ARect = TWinRect{0, 0, left, h};
    else
        ARect = TWinRect{w - right, 0, w, h};
    return true;
}

// Example: {0, 1040, 1920, 1080} on 1920x1080 has Top 1040 > 540 and Right reaching the width, so
// it is _BOTTOM. A left dock {0, 0, 60, 1080} fails both the bottom and top tests, then has Left 0
// < 960 and Top 0, so it is _LEFT.
TTaskBarPos TaskBarPosOf(const TWinRect &ARect, int AWidth, int AHeight)
{
    const int halfW = AWidth / 2;
    const int halfH = AHeight / 2;
    if (ARect.Top > halfH && ARect.Right >= AWidth)
        return _BOTTOM;
    // A strip in the upper half that ends above the middle. (Comparing the
    // bottom with half the width took every side dock of a screen twice as
    // wide as high for a top bar.)
    if (ARect.Top < halfH && ARect.Bottom <= halfH)
        return _TOP;
    if (ARect.Left < halfW && ARect.Top <= 0)
        return _LEFT;
    if (ARect.Left >= halfW)
        return _RIGHT;
    // Rectangles that fit no rule fall back to the bottom edge, which is also what GetTaskBarPos
    // answers without a screen.
    return _BOTTOM;
}

} // namespace XeltaToolsDetail

namespace {

bool PrimaryTaskBar(XeltaToolsDetail::TWinRect &ARect, QSize &AScreenSize)
{
    if (!HaveGuiApplication())
        return false;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    // The screen size is taken before TaskBarRect runs, so it is set even when the call returns
    // false.
    AScreenSize = screen->geometry().size();
    return XeltaToolsDetail::TaskBarRect(screen->geometry(), screen->availableGeometry(), ARect);
}

} // namespace

int TXeltaSystem::TaskBarHeight() const
{
    XeltaToolsDetail::TWinRect rect;
    QSize size;
    if (!PrimaryTaskBar(rect, size))
        return 0;
    // Example: the bottom strip {0, 1040, 1920, 1080} gives 40.
    return rect.Bottom - rect.Top;
}

TTaskBarPos TXeltaSystem::GetTaskBarPos() const
{
    XeltaToolsDetail::TWinRect rect;
    QSize size;
    if (!PrimaryTaskBar(rect, size))
        return _BOTTOM;
    return XeltaToolsDetail::TaskBarPosOf(rect, size.width(), size.height());
}

// ---------------------------------------------------------------- processes

namespace {

struct TProceso
{
    pid_t Pid;
    QString Exe;
};

// Reads in fixed chunks until read reports end of file, retrying reads interrupted by a signal. A
// file that cannot be opened gives an empty array, which the callers treat as no data.
QByteArray ReadProcFile(const QByteArray &APath)
{
    QByteArray data;
    const int fd = ::open(APath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return data;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data.append(buffer, n);
    }
    ::close(fd);
    return data;
}

// A zombie has ended; only its exit status waits for its parent.
bool IsZombie(const QByteArray &AProcDir)
{
    // The second field of /proc/<pid>/stat follows the command name in parentheses, and that name
    // may itself contain ')', so the last ')' is searched. The state letter sits two characters
    // after it. A file that cannot be read or parsed also counts here, so that process is skipped.
    const QByteArray stat = ReadProcFile(AProcDir + "/stat");
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 || close + 2 >= stat.size() || stat.at(close + 2) == 'Z';
}

QString ExecutableOf(const QByteArray &AProcDir)
{
    char target[4096];
    // readlink does not add a terminating NUL, so the length n is used. An n equal to the buffer
    // size may be truncated and is refused.
    const ssize_t n = ::readlink(QByteArray(AProcDir + "/exe").constData(), target, sizeof target);
    if (n > 0 && size_t(n) < sizeof target) {
        QString exe = QFile::decodeName(QByteArray(target, n));
        const QString deleted = QStringLiteral(" (deleted)");
        // The kernel appends " (deleted)" to the link of a program whose file was removed or
        // replaced; the suffix is dropped so the name still matches.
        if (exe.endsWith(deleted))
            exe.chop(deleted.size());
        return exe;
    }
    // Other users' processes: their command line is readable, their exe link is not.
    const QByteArray cmdline = ReadProcFile(AProcDir + "/cmdline");
    // cmdline holds NUL-separated arguments; the text before the first NUL is argv[0]. When there
    // is no NUL, indexOf gives -1 and left(-1) returns the whole array.
    const QByteArray argv0 = cmdline.left(cmdline.indexOf('\0'));
    if (!argv0.isEmpty())
        return QFile::decodeName(argv0);
    return QFile::decodeName(ReadProcFile(AProcDir + "/comm").trimmed());
}

// Each call lists the processes anew; they can end or start between this listing and any use of
// its pids.
QList<TProceso> Procesos()
{
    QList<TProceso> list;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return list;
    while (const dirent *entry = ::readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Non-numeric entries such as "self" leave end on a letter and are skipped, as are pid 0
        // and negative values.
        if (*end != '\0' || pid <= 0)
            continue;
        const QByteArray dir = QByteArray("/proc/") + entry->d_name;
        if (IsZombie(dir))
            continue;
        const QString exe = ExecutableOf(dir);
        if (!exe.isEmpty())
            list.append(TProceso{pid_t(pid), exe});
    }
    ::closedir(proc);
    return list;
}

// Only A to Z are folded, by adding 32 to reach a to z; every other code unit, accented letters
// included, must match exactly.
bool SameTextAscii(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x >= u'A' && x <= u'Z')
            x += 32;
        if (y >= u'A' && y <= u'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

bool EsEjecutable(const TProceso &AProceso, const QString &AName)
{
    // lastIndexOf gives -1 when there is no '/', and adding 1 makes mid(0) return the whole text.
    const QString fileName = AProceso.Exe.mid(AProceso.Exe.lastIndexOf(QLatin1Char('/')) + 1);
    return SameTextAscii(fileName, AName) || SameTextAscii(AProceso.Exe, AName);
}

} // namespace

// result is overwritten for each matching process, so it reflects only the last kill attempt; with
// no match it stays 0.
int TXeltaSystem::KillTask(const QString &ExeFileName) const
{
    int result = 0;
    for (const TProceso &p : Procesos())
        if (EsEjecutable(p, ExeFileName))
            result = ::kill(p.Pid, SIGKILL) == 0 ? 1 : 0;
    return result;
}

bool TXeltaSystem::processExists(const QString &exeFileName) const
{
    const QList<TProceso> list = Procesos();
    return std::any_of(list.begin(), list.end(),
                       [&](const TProceso &p) { return EsEjecutable(p, exeFileName); });
}

// ---------------------------------------------------------------- network

namespace {

// The part of libsmbclient's interface used here (its ABI has been stable
// since Samba 3.2); declared locally so that neither its headers nor the
// library are needed to build.
namespace Smb {
// The trailing name[1] is the start of a NUL-terminated name that runs past the struct, so d->name
// is read as a C string.
struct smbc_dirent
{
    unsigned int smbc_type;
    unsigned int dirlen;
    unsigned int commentlen;
    char *comment;
    unsigned int namelen;
    char name[1];
};
constexpr unsigned int Workgroup = 1;
constexpr unsigned int Server = 2;
constexpr unsigned int FileShare = 3;
constexpr unsigned int PrinterShare = 4;

using AuthFn = void (*)(const char *, const char *, char *, int, char *, int, char *, int);
using OpendirFn = void *(*)(void *, const char *);
using ReaddirFn = smbc_dirent *(*)(void *, void *);
using ClosedirFn = int (*)(void *, void *);

struct TApi
{
    void *(*NewContext)() = nullptr;
    void *(*InitContext)(void *) = nullptr;
    int (*FreeContext)(void *, int) = nullptr;
    void (*SetAuth)(void *, AuthFn) = nullptr;
    OpendirFn (*GetOpendir)(void *) = nullptr;
    ReaddirFn (*GetReaddir)(void *) = nullptr;
    ClosedirFn (*GetClosedir)(void *) = nullptr;
};

// Loaded once and never unloaded: Samba's libraries keep process-wide state
// that must outlive any one scan.
const TApi *Api()
{
    // The lambda runs once under C++'s thread-safe static initialisation; the same pointer,
    // possibly nullptr, is returned on every later call.
    static const TApi *api = []() -> const TApi * {
        void *lib = ::dlopen("libsmbclient.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return nullptr;
        // Static, so the returned pointer stays valid after the lambda returns.
        static TApi a;
        auto resolve = [lib](auto &AFn, const char *AName) {
            // The cast target is the member's own function-pointer type, so one lambda resolves
            // members of different signatures.
            AFn = reinterpret_cast<std::remove_reference_t<decltype(AFn)>>(::dlsym(lib, AName));
            return AFn != nullptr;
        };
        if (!resolve(a.NewContext, "smbc_new_context") || !resolve(a.InitContext, "smbc_init_context")
            || !resolve(a.FreeContext, "smbc_free_context") || !resolve(a.SetAuth, "smbc_setFunctionAuthData")
            || !resolve(a.GetOpendir, "smbc_getFunctionOpendir")
            || !resolve(a.GetReaddir, "smbc_getFunctionReaddir")
            || !resolve(a.GetClosedir, "smbc_getFunctionClosedir"))
            return nullptr;
        return &a;
    }();
    return api;
}

// Browsing is anonymous: no credentials are ever asked for or sent.
void AnonymousAuth(const char *, const char *, char *, int, char *AUser, int AUserLen, char *APassword,
                   int APasswordLen)
{
    // The buffers belong to libsmbclient; only their first byte is written, making the user and
    // password empty strings.
    if (AUserLen > 0)
        AUser[0] = '\0';
    if (APasswordLen > 0)
        APassword[0] = '\0';
}

QString UrlName(const QString &AName)
{
    // Names with spaces or other reserved characters are percent-encoded so the URL built from
    // them can be opened at the next level.
    return QString::fromLatin1(QUrl::toPercentEncoding(AName));
}

bool ListLevel(const TApi &AApi, void *AContext, const QString &AUrl, QList<XeltaToolsDetail::TNetEntry> &AEntries)
{
    using XeltaToolsDetail::TNetEntry;
    // GetOpendir returns the context's opendir function, which is then called with the same
    // context.
    void *dir = AApi.GetOpendir(AContext)(AContext, AUrl.toUtf8().constData());
    if (!dir)
        return false;
    // "smb://SERVER/" lists that server's shares.
    QString server = AUrl.mid(6);
    if (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    // The server part is decoded again so share names show the readable server name, as in
    // "//SERVER/share".
    server = QUrl::fromPercentEncoding(server.toUtf8());
    while (const smbc_dirent *d = AApi.GetReaddir(AContext)(AContext, dir)) {
        const QString name = QString::fromUtf8(d->name);
        switch (d->smbc_type) {
        case Workgroup:
            AEntries.append(TNetEntry{name, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_DOMAIN, true,
                                      QStringLiteral("smb://") + UrlName(name) + QLatin1Char('/')});
            break;
        case Server:
            AEntries.append(TNetEntry{QStringLiteral("//") + name, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_SERVER,
                                      true, QStringLiteral("smb://") + UrlName(name) + QLatin1Char('/')});
            break;
        case FileShare:
        case PrinterShare:
            // Hidden administrative shares are not browsed.
            if (name.endsWith(QLatin1Char('$')))
                break;
            AEntries.append(TNetEntry{QStringLiteral("//") + server + QLatin1Char('/') + name,
                                      d->smbc_type == FileShare ? RESOURCETYPE_DISK : RESOURCETYPE_PRINT,
                                      RESOURCEDISPLAYTYPE_SHARE, false, QString()});
            break;
        default:
            break;
        }
    }
    // The handle is closed only after every entry has been read; the strings appended are copies,
    // so they outlive the handle.
    AApi.GetClosedir(AContext)(AContext, dir);
    return true;
}

} // namespace Smb

} // namespace

namespace XeltaToolsDetail {

// Containers pass the type filter whatever their type, so the walk always reaches shares below
// them. Example: RESOURCETYPE_DISK with RESOURCEDISPLAYTYPE_SHARE descends through workgroups and
// servers without adding them, skips printer shares, and adds disk shares only.
void ScanNetworkLevel(const TNetLister &ALister, const QString &AUrl, quint32 AResourceType,
                      quint32 ADisplayType, TStrings &AList)
{
    QList<TNetEntry> entries;
    // A level that cannot be opened is skipped quietly, and the walk continues with that level's
    // siblings.
    if (!ALister(AUrl, entries))
        return;
    for (const TNetEntry &e : std::as_const(entries)) {
        if (AResourceType != RESOURCETYPE_ANY && !e.Container && e.Type != AResourceType)
            continue;
        if (ADisplayType == 0 || ADisplayType == e.DisplayType)
            AList.AddObject(e.RemoteName, qintptr(e.DisplayType));
        if (e.Container)
            ScanNetworkLevel(ALister, e.Url, AResourceType, ADisplayType, AList);
    }
}

bool SmbClientAvailable()
{
    return Smb::Api() != nullptr;
}

} // namespace XeltaToolsDetail

void TXeltaSystem::ScanNetworkResources(quint32 ResourceType, quint32 DisplayType, TStrings &List) const
{
    const Smb::TApi *api = Smb::Api();
    if (!api)
        return;
    // One context serves the whole recursive scan and is freed on every path once created.
    void *context = api->NewContext();
    if (!context)
        return;
    api->SetAuth(context, &Smb::AnonymousAuth);
    // The context is freed even when initialisation fails.
    if (!api->InitContext(context)) {
        api->FreeContext(context, 1);
        return;
    }
    XeltaToolsDetail::ScanNetworkLevel(
        [api, context](const QString &AUrl, QList<XeltaToolsDetail::TNetEntry> &AEntries) {
            return Smb::ListLevel(*api, context, AUrl, AEntries);
        },
        QStringLiteral("smb://"), ResourceType, DisplayType, List);
    api->FreeContext(context, 1);
}

// ---------------------------------------------------------------- files

namespace XeltaToolsDetail {

// Example: "a*c" against "abbc" matches 'a', records the star at mask position 1, fails 'c'
// against 'b' twice while retrying one name character later each time, then matches 'c' against
// 'c' and ends with the mask used up, so true. Letter case must match.
bool MatchesMask(const QString &AName, const QString &AMask)
{
    if (AMask == QLatin1String("*.*"))
        return true;
    // Greedy "*" with backtracking to the last star.
    qsizetype n = 0, m = 0, starMask = -1, starName = 0;
    while (n < AName.size()) {
        if (m < AMask.size() && (AMask.at(m) == QLatin1Char('?') || AMask.at(m) == AName.at(n))) {
            ++n;
            ++m;
        } else if (m < AMask.size() && AMask.at(m) == QLatin1Char('*')) {
            starMask = m++;
            starName = n;
        } else if (starMask >= 0) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars left at the end of the mask match an empty rest, so "abc" matches "abc*".
    while (m < AMask.size() && AMask.at(m) == QLatin1Char('*'))
        ++m;
    return m == AMask.size();
}

} // namespace XeltaToolsDetail

namespace {

// cut(s, k) of GetShortPath: drops leading components up to k of them (all
// but the last when k is 0) and answers how many it dropped.
int Cortar(QString &s, int k)
{
    // Example: "/a/b/c" with k 0 removes "", "a" and "b", leaving "c" and answering 3; with k 2 it
    // stops at "b/c".
    int count = 0;
    for (qsizetype i = s.indexOf(QLatin1Char('/')); i >= 0; i = s.indexOf(QLatin1Char('/'))) {
        s.remove(0, i + 1);
        ++count;
        if (k > 0 && count == k)
            break;
    }
    return count;
}

bool IsFolder(const QString &APath, int &AErrno)
{
    std::error_code ec;
    // The error code form never throws; a path that does not exist gives false, and the errno
    // value reported is 0 when nothing failed.
    const bool folder = std::filesystem::is_directory(QFile::encodeName(APath).toStdString(), ec);
    AErrno = ec.value();
    return folder;
}

} // namespace

QString TXeltaIO::AddBackslash(const QString &APath) const
{
    // An empty path stays empty, so a caller adding a file name gets a name relative to the
    // working folder.
    if (!APath.isEmpty() && !APath.endsWith(QLatin1Char('/')))
        return APath + QLatin1Char('/');
    return APath;
}

QString TXeltaIO::FileSizePretty(qint64 aBytes) const
{
    constexpr qint64 Kb = 1024;
    constexpr qint64 Mb = Kb * 1024;
    constexpr qint64 Gb = Mb * 1024;
    constexpr qint64 Tb = Gb * 1024;
    constexpr qint64 Pb = Tb * 1024;
    // Integer division truncates: 1536 gives "1 Kb", 1048575 gives "1023 Kb".
    if (aBytes < Kb)
        return QString::number(aBytes) + QStringLiteral(" bytes");
    if (aBytes < Mb)
        return QString::number(aBytes / Kb) + QStringLiteral(" Kb");
    if (aBytes < Gb)
        return QString::number(aBytes / Mb) + QStringLiteral(" Mb");
    if (aBytes < Tb)
        return QString::number(aBytes / Gb) + QStringLiteral(" Gb");
    if (aBytes < Pb)
        return QString::number(aBytes / Tb) + QStringLiteral(" Tb");
    return QString::number(aBytes);
}

QString TXeltaIO::FormatByteSize(qint64 bytes) const
{
    // The comparisons are strict, so exactly 1024 is shown in bytes and 1536 as 1.5 KB.
    if (bytes > 1073741824)
        return FormatFloat(QStringLiteral("#.## GB"), double(bytes) / 1073741824.0);
    if (bytes > 1048576)
        return FormatFloat(QStringLiteral("#.## MB"), double(bytes) / 1048576.0);
    if (bytes > 1024)
        return FormatFloat(QStringLiteral("#.## KB"), double(bytes) / 1024.0);
    return FormatFloat(QStringLiteral("#.## bytes"), double(bytes));
}

QString TXeltaIO::GetTempDir() const
{
    QStringList candidates;
    const QString env = qEnvironmentVariable("TMPDIR");
    // The system's temporary folder ($TMPDIR, else /tmp) ends in the
    // separator, so that GetTempDir() + name lies in it; the fallbacks after
    // it carry none, as the rule has it.
    candidates << AddBackslash(env.isEmpty() ? QStringLiteral("/tmp") : env);
    if (!env.isEmpty())
        candidates << QStringLiteral("/tmp");
    candidates << QStringLiteral("/var/tmp");
    // error keeps the latest failure, so the exception names the reason for the last candidate
    // tried.
    int error = 0;
    for (const QString &candidate : std::as_const(candidates)) {
        if (IsFolder(candidate, error))
            return candidate;
        std::error_code ec;
        // Missing parent folders are created as well.
        std::filesystem::create_directories(QFile::encodeName(candidate).toStdString(), ec);
        if (!ec && IsFolder(candidate, error))
            return candidate;
        error = ec ? ec.value() : error;
    }
    throw EOSError::FromErrno(error);
}

QString TXeltaIO::CreateTempFile() const
{
    // AddBackslash adds the separator that the fallback folders lack.
    QByteArray name = QFile::encodeName(AddBackslash(GetTempDir()) + QStringLiteral("~XXXXXX.tmp"));
    // mkstemps replaces the six X's and keeps the 4-character ".tmp" suffix unchanged. The file is
    // created empty and exclusively; after its descriptor is closed it stays on disk, and removing
    // it is the caller's job.
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0)
        throw EOSError::FromErrno(errno);
    ::close(fd);
    return QFile::decodeName(name);
}

QString TXeltaIO::GetWindowsDir() const
{
    return QStringLiteral("/");
}

bool TXeltaIO::IsOpen(const QIODevice &file) const
{
    // A ReadWrite device has both flags, so reading equals writing and the device counts as not
    // open.
    const bool reading = file.openMode().testFlag(QIODevice::ReadOnly);
    const bool writing = file.openMode().testFlag(QIODevice::WriteOnly);
    return file.isOpen() && reading != writing;
}

QString TXeltaIO::makeNameFileFriendly(const QString &inName) const
{
    // Each of . / : < > _ | becomes '-', so "a.b_c" gives "a-b-c".
    static const QString replaced = QStringLiteral("./:<>_|");
    QString out = inName;
    for (QChar &c : out)
        if (replaced.contains(c))
            c = QLatin1Char('-');
    return out;
}

// Example: "/home/user/docs/work/file.txt" with Count 20 has n = 5. The first pass keeps "/home/",
// appends ".../work/file.txt" and drops n to 4; the second keeps "/home/" and appends
// ".../file.txt" (18 characters) and stops. While n is 2 or less, the path is returned whole.
QString TXeltaIO::GetShortPath(const QString &Path, int Count) const
{
    QString r = Path;
    QString rest = Path;
    int n = Cortar(rest, 0);
    while (r.size() > Count && n > 2) {
        QString p = r;
        Cortar(p, n / 2);
        // p is what follows the first n/2 components; cutting it from the end
        // (not at its first occurrence, which can lie earlier when folder
        // names repeat) keeps those components.
        r.chop(p.size());
        Cortar(p, 2);
        r += QStringLiteral(".../") + p;
        // Each pass shortens the path or removes a component, and the loop ends once n reaches 2.
        --n;
    }
    return r;
}

TDateTime TXeltaIO::LinkerTimeStamp(const QString &FileName) const
{
    quint32 stamp = 0;
    // Any status other than Found raises an exception, so only a found stamp reaches the
    // conversion.
    switch (LinkTime::Read(FileName, stamp)) {
    case LinkTime::TStatus::Found:
        break;
    case LinkTime::TStatus::NoStamp:
        throw EOSError::FromErrno(ENODATA);
    case LinkTime::TStatus::NotImage:
        throw EOSError::FromErrno(ENOEXEC);
    }
    return DateTimeUtil::FromUnix(qint64(stamp));
}

TDateTime TXeltaIO::LinkerTimestamp() const
{
    const QString exe = Application::ExeName();
    quint32 stamp = 0;
    if (LinkTime::Read(exe, stamp) == LinkTime::TStatus::Found)
        return DateTimeUtil::FromUnix(qint64(stamp)) - 1.0;
    // An ELF program built without the version note records no time; the
    // linker's write of the file is the closest thing.
    struct stat info {};
    // errno is read at once, before any other call can change it.
    if (::stat(QFile::encodeName(exe).constData(), &info) != 0)
        throw EOSError::FromErrno(errno);
    return DateTimeUtil::FromUnix(qint64(info.st_mtim.tv_sec)) - 1.0;
}

TDateTime TXeltaIO::GetCreationFileDate(const QString &FileName) const
{
    struct statx info {};
    const QByteArray path = QFile::encodeName(FileName);
    // STATX_BTIME only asks for the birth time; stx_mask tells whether the file system supplied
    // it.
    if (::statx(AT_FDCWD, path.constData(), 0, STATX_BTIME, &info) != 0)
        throw EOSError::FromErrno(errno);
    if (!(info.stx_mask & STATX_BTIME))
        throw EOSError(QStringLiteral("The file system of %1 does not record creation times").arg(FileName),
                       EOPNOTSUPP);
    // The date is taken in UTC, so a file made just after local midnight can carry the previous
    // day.
    const QDate date = QDateTime::fromSecsSinceEpoch(qint64(info.stx_btime.tv_sec), QTimeZone::utc()).date();
    return DateTimeUtil::EncodeDate(date.year(), date.month(), date.day());
}

void TXeltaIO::ListaArchivos(const QString &ARuta, TStrings &ALista, bool ADesc) const
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(QFile::encodeName(ARuta).toStdString(), ec);
    if (ec)
        throw EOSError::FromErrno(ec.value());
    QStringList names;
    // increment reports errors through ec, which is checked each time round and again after the
    // loop ends.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            throw EOSError::FromErrno(ec.value());
        std::error_code typeError;
        // Its own error code keeps a failed type check from aborting the listing; such an entry
        // counts as a file.
        if (it->is_directory(typeError))
            continue;
        names << QFile::decodeName(QByteArray::fromStdString(it->path().filename().native()));
    }
    if (ec)
        throw EOSError::FromErrno(ec.value());
    // Names differing only in letter case are then ordered by code unit, so "b", "B", "a" sort as
    // "a", "B", "b" and the result does not depend on directory order.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.toUpper().compare(b.toUpper());
        return c != 0 ? c < 0 : a < b;
    });
    for (const QString &name : std::as_const(names)) {
        // Inserting each name at index 0 reverses the sorted order and puts the names before any
        // items ALista already held.
        if (ADesc)
            ALista.Insert(0, name);
        else
            ALista.Add(name);
    }
}

int TXeltaIO::TotalArchivos(const QString &ARuta) const
{
    TStrings list;
    // A fresh list is used, so the count covers only ARuta's files; errors from ListaArchivos
    // propagate.
    ListaArchivos(ARuta, list, false);
    return list.Count();
}

void TXeltaIO::DeleteFiles(const QString &APath, const QString &AFileSpec) const
{
    // An empty path, such as a setting never filled in, would search the
    // working folder: refuse it rather than delete files there.
    if (APath.isEmpty())
        throw EOSError::FromErrno(ENOENT);
    const QString pattern = AddBackslash(APath) + AFileSpec;
    const qsizetype slash = pattern.lastIndexOf(QLatin1Char('/'));
    const QString folder = pattern.left(slash + 1);
    const QString mask = pattern.mid(slash + 1);
    DIR *dir = ::opendir(folder.isEmpty() ? "." : QFile::encodeName(folder).constData());
    // A folder that cannot be opened deletes nothing and raises nothing.
    if (!dir)
        return;
    QList<QByteArray> matches;
    // Names are matched against the mask, "." and ".." included; they are collected first so the
    // folder is not changed while readdir walks it.
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (XeltaToolsDetail::MatchesMask(name, mask))
            matches << QFile::encodeName(folder + name);
    }
    ::closedir(dir);
    // unlink never removes a folder; its failure, like any other, is ignored.
    for (const QByteArray &path : std::as_const(matches))
        ::unlink(path.constData());
}
