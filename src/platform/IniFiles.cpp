#include "IniFiles.h"

#include "BoundedWait.h"
#include "Exceptions.h"
#include "Format.h"
#include "Windows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> GSyncBeforeReplace{true};

// ---------------------------------------------------------------- encodings

enum class TEncoding { Ansi, Utf8, Utf8Bom, Utf16LE };

struct TContent
{
    TEncoding Encoding = TEncoding::Ansi;
    QString Text;
};

bool IsAscii(const QByteArray &ABytes)
{
    for (const char c : ABytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool IsAscii(QStringView AText)
{
    for (const QChar c : AText)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Decodes UTF-8; nothing when the bytes are not valid UTF-8. A BOM inside the
// text is kept as a character, so the file writes back unchanged.
std::optional<QString> DecodeUtf8(QByteArrayView ABytes)
{
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(ABytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

TContent DecodeContent(const QByteArray &ABytes)
{
    if (ABytes.startsWith("\xFF\xFE")) {
        const qsizetype count = (ABytes.size() - 2) / 2;
        QString text(count, Qt::Uninitialized);
        qFromLittleEndian<char16_t>(ABytes.constData() + 2, count, text.data());
        return {TEncoding::Utf16LE, text};
    }
    if (ABytes.startsWith("\xEF\xBB\xBF")) {
        if (auto text = DecodeUtf8(QByteArrayView(ABytes).sliced(3)))
            return {TEncoding::Utf8Bom, *text};
        return {TEncoding::Ansi, Windows1252::Decode(ABytes)};
    }
    if (IsAscii(ABytes))
        return {TEncoding::Ansi, QString::fromLatin1(ABytes)};
    if (auto text = DecodeUtf8(ABytes))
        return {TEncoding::Utf8, *text};
    return {TEncoding::Ansi, Windows1252::Decode(ABytes)};
}

QByteArray EncodeUtf16LE(const QString &AText)
{
    QByteArray bytes(2 + AText.size() * 2, Qt::Uninitialized);
    bytes[0] = '\xFF';
    bytes[1] = '\xFE';
    qToLittleEndian<char16_t>(AText.utf16(), AText.size(), bytes.data() + 2);
    return bytes;
}

QByteArray EncodeAs(TEncoding AEncoding, const QString &AText)
{
    switch (AEncoding) {
    case TEncoding::Utf16LE:
        return EncodeUtf16LE(AText);
    case TEncoding::Utf8Bom:
        return QByteArrayLiteral("\xEF\xBB\xBF") + AText.toUtf8();
    case TEncoding::Utf8:
        return AText.toUtf8();
    case TEncoding::Ansi:
        break;
    }
    // Windows readers take UTF-16LE with BOM too; a '?' in place of a
    // character would lose it for good.
    if (!Windows1252::Fits(AText))
        return EncodeUtf16LE(AText);
    return Windows1252::Encode(AText);
}

// The bytes of the new text, in the file's encoding when they read back as
// exactly that text. Windows-1252 bytes can happen to be valid UTF-8 ("É–" is
// C9 96) or start like a BOM, and would then read as other text; UTF-16LE
// with BOM, which Windows reads too, always reads back. Nothing when no
// encoding does.
std::optional<QByteArray> EncodeContent(TEncoding AEncoding, const QString &AText)
{
    for (const TEncoding encoding : {AEncoding, TEncoding::Utf16LE}) {
        QByteArray bytes = EncodeAs(encoding, AText);
        if (DecodeContent(bytes).Text == AText)
            return bytes;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- lines

// Blanks around names, keys and values, and before '[' or ';'.
bool IsBlank(QChar AChar)
{
    return AChar == u' ' || AChar == u'\t' || AChar == u'\v';
}

QStringView Trim(QStringView AText)
{
    qsizetype begin = 0;
    qsizetype end = AText.size();
    while (begin < end && IsBlank(AText[begin]))
        ++begin;
    while (end > begin && IsBlank(AText[end - 1]))
        --end;
    return AText.sliced(begin, end - begin);
}

enum class TKind { Blank, Comment, Header, Key, Other };

struct TLine
{
    qsizetype Start = 0;  // offset of the line in the text
    qsizetype Length = 0; // without the line end
    qsizetype EolLength = 0;
    TKind Kind = TKind::Blank;
    QStringView Name;  // section or key
    QStringView Value; // keys only, without its enclosing quotes

    qsizetype End() const { return Start + Length + EolLength; }
};

void Classify(QStringView AText, TLine &ALine)
{
    const QStringView trimmed = Trim(AText);
    if (trimmed.isEmpty()) {
        ALine.Kind = TKind::Blank;
    } else if (trimmed[0] == u'[') {
        ALine.Kind = TKind::Header;
        const QStringView rest = trimmed.sliced(1);
        const qsizetype close = rest.indexOf(u']');
        ALine.Name = Trim(close < 0 ? rest : rest.first(close));
    } else if (trimmed[0] == u';') {
        ALine.Kind = TKind::Comment;
    } else if (const qsizetype eq = trimmed.indexOf(u'='); eq >= 0) {
        ALine.Kind = TKind::Key;
        ALine.Name = Trim(trimmed.first(eq));
        QStringView value = Trim(trimmed.sliced(eq + 1));
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
            && value.back() == value.front())
            value = value.sliced(1, value.size() - 2);
        ALine.Value = value;
    } else {
        ALine.Kind = TKind::Other;
    }
}

// Calls AVisit for every line until it returns false. Lines end in CR LF, CR
// or LF; a last line without a line end counts.
template<typename F>
void ForEachLine(const QString &AText, F AVisit)
{
    const qsizetype size = AText.size();
    const QChar *data = AText.constData();
    qsizetype pos = 0;
    while (pos < size) {
        TLine line;
        line.Start = pos;
        qsizetype end = pos;
        while (end < size && data[end] != u'\r' && data[end] != u'\n')
            ++end;
        line.Length = end - pos;
        if (end < size)
            line.EolLength = (data[end] == u'\r' && end + 1 < size && data[end + 1] == u'\n') ? 2 : 1;
        Classify(QStringView(data + pos, line.Length), line);
        if (!AVisit(line))
            return;
        pos = line.End();
    }
}

std::vector<TLine> SplitLines(const QString &AText)
{
    std::vector<TLine> lines;
    ForEachLine(AText, [&](const TLine &ALine) {
        lines.push_back(ALine);
        return true;
    });
    return lines;
}

bool SameName(QStringView A, QStringView B)
{
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

// Lines [Header, End) of the first section of a name; Header is -1 when absent.
struct TSectionSpan
{
    qsizetype Header = -1;
    qsizetype End = -1;
};

TSectionSpan FindSection(const std::vector<TLine> &ALines, QStringView ASection)
{
    TSectionSpan span;
    const auto count = qsizetype(ALines.size());
    for (qsizetype i = 0; i < count; ++i) {
        if (ALines[i].Kind != TKind::Header)
            continue;
        if (span.Header >= 0) {
            span.End = i;
            return span;
        }
        if (SameName(ALines[i].Name, ASection))
            span.Header = i;
    }
    if (span.Header >= 0)
        span.End = count;
    return span;
}

qsizetype FindKey(const std::vector<TLine> &ALines, const TSectionSpan &ASpan, QStringView AIdent)
{
    for (qsizetype i = ASpan.Header + 1; i < ASpan.End; ++i)
        if (ALines[i].Kind == TKind::Key && SameName(ALines[i].Name, AIdent))
            return i;
    return -1;
}

// The line end that new lines get: the file's own, CR LF when it has none.
QString NewLineEnd(const QString &AText, const std::vector<TLine> &ALines)
{
    for (const TLine &line : ALines)
        if (line.EolLength > 0)
            return AText.mid(line.Start + line.Length, line.EolLength);
    return QStringLiteral("\r\n");
}

// Delphi's StrToIntDef: optional sign, then decimal digits or "$"/"0x" and
// hexadecimal digits (up to 32 bits, taken as a signed value).
std::optional<int> StrToInt(QStringView AText)
{
    qsizetype i = 0;
    const qsizetype n = AText.size();
    bool negative = false;
    if (i < n && (AText[i] == u'-' || AText[i] == u'+')) {
        negative = AText[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && AText[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && AText[i] == u'0' && (AText[i + 1] == u'x' || AText[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == n)
        return std::nullopt;
    const quint64 limit = base == 16 ? 0xFFFFFFFFull : negative ? 2147483648ull : 2147483647ull;
    quint64 value = 0;
    for (; i < n; ++i) {
        const char16_t c = AText[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        value = value * quint64(base) + quint64(digit);
        if (value > limit)
            return std::nullopt;
    }
    const auto bits = static_cast<quint32>(value);
    return static_cast<int>(negative ? 0u - bits : bits);
}

// ---------------------------------------------------------------- files

// Settings files are a few KB; anything past this is refused rather than
// read whole into memory (and parsed again on every read).
constexpr qint64 KMaxFileSize = 8 * 1024 * 1024;

// How long a writer waits for another program's lock before giving up, so
// that anyone able to open the lock file cannot freeze every writer.
constexpr int KLockWaitMs = 5000;

QString SystemReason(int AErrno)
{
    return QString::fromLocal8Bit(std::strerror(AErrno));
}

QString TooLargeReason()
{
    return QStringLiteral("the file is larger than %1 MB, the limit for a settings file").arg(KMaxFileSize >> 20);
}

// Missing and Unreadable read as an empty file, as the profile functions do;
// Refused (not a regular file, too large) is an error for readers too.
enum class TReadResult { Ok, Missing, Unreadable, Refused };

TReadResult ReadAll(const QByteArray &APath, bool ANoFollow, QByteArray &ABytes, struct stat &AStat,
                    QString &AReason)
{
    // Non-blocking, so that a FIFO in the file's place cannot stall the open.
    const int fd = ::open(APath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (ANoFollow ? O_NOFOLLOW : 0));
    if (fd < 0) {
        if (errno == ENOENT)
            return TReadResult::Missing;
        AReason = SystemReason(errno);
        return TReadResult::Unreadable;
    }
    TReadResult result = TReadResult::Unreadable;
    if (::fstat(fd, &AStat) != 0) {
        AReason = SystemReason(errno);
    } else if (!S_ISREG(AStat.st_mode)) {
        AReason = QStringLiteral("not a regular file");
        result = TReadResult::Refused;
    } else if (AStat.st_size > KMaxFileSize) {
        AReason = TooLargeReason();
        result = TReadResult::Refused;
    } else {
        ABytes.resize(qsizetype(AStat.st_size));
        qsizetype done = 0;
        for (;;) {
            if (done == ABytes.size()) {
                if (done >= KMaxFileSize) { // the file grew past the limit since fstat
                    AReason = TooLargeReason();
                    result = TReadResult::Refused;
                    break;
                }
                ABytes.resize(done + 4096);
            }
            const ssize_t got = ::read(fd, ABytes.data() + done, size_t(ABytes.size() - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                AReason = SystemReason(errno);
                break;
            }
            if (got == 0) {
                ABytes.truncate(done);
                result = TReadResult::Ok;
                break;
            }
            done += got;
        }
    }
    ::close(fd);
    return result;
}

[[noreturn]] void RaiseReadError(const QString &AFileName, const QString &AReason)
{
    throw EIniFileException(Format(QStringLiteral("Unable to read %s: %s"), {AFileName, AReason}), AReason);
}

// The file's content for reading: a file that is missing or cannot be read
// reads as empty, as the profile functions do.
TContent LoadContent(const QString &AFileName)
{
    QByteArray bytes;
    struct stat st;
    QString reason;
    switch (ReadAll(QFile::encodeName(AFileName), false, bytes, st, reason)) {
    case TReadResult::Ok:
        return DecodeContent(bytes);
    case TReadResult::Refused:
        RaiseReadError(AFileName, reason);
    case TReadResult::Missing:
    case TReadResult::Unreadable:
        break;
    }
    return {};
}

// ---------------------------------------------------------------- parsed files

// Case-blind key of a name, as SameName compares (simple case folding).
QString FoldKey(QStringView AName)
{
    QString key;
    key.reserve(AName.size());
    for (const char32_t c : AName.toUcs4())
        key.append(QChar::fromUcs4(QChar::toCaseFolded(c)));
    return key;
}

// One read of a file, split into lines once. Inside a read batch the
// sections are indexed too, so that each lookup does not scan the file.
class TParsed
{
public:
    TParsed(QString AText, bool AIndexed)
        : FText(std::move(AText))
        , FLines(SplitLines(FText))
        , FIndexed(AIndexed)
    {
    }
    TParsed(const TParsed &) = delete;
    TParsed &operator=(const TParsed &) = delete;

    // The lines view FText, which never changes.
    const std::vector<TLine> &Lines() const { return FLines; }

    TSectionSpan Section(QStringView AName) const
    {
        if (!FIndexed)
            return FindSection(FLines, AName);
        if (!FIndex)
            BuildIndex();
        const auto it = FIndex->constFind(FoldKey(AName));
        if (it != FIndex->cend() && SameName(FLines[size_t(it->Header)].Name, AName))
            return *it;
        // The comparison of names decides; the index answers alone where
        // folding is plain ASCII.
        if (it == FIndex->cend() && IsAscii(AName))
            return {};
        return FindSection(FLines, AName);
    }

private:
    void BuildIndex() const
    {
        FIndex.emplace();
        TSectionSpan *open = nullptr;
        const auto count = qsizetype(FLines.size());
        for (qsizetype i = 0; i < count; ++i) {
            if (FLines[size_t(i)].Kind != TKind::Header)
                continue;
            if (open) {
                open->End = i;
                open = nullptr;
            }
            const QString key = FoldKey(FLines[size_t(i)].Name);
            if (!FIndex->contains(key)) // only the first section of a name is searched
                open = &FIndex->insert(key, TSectionSpan{i, count}).value();
        }
    }

    QString FText;
    std::vector<TLine> FLines;
    bool FIndexed;
    mutable std::optional<QHash<QString, TSectionSpan>> FIndex;
};

// The read batches of this thread: while Depth > 0 each file is read and
// parsed once, by the name it was opened with.
struct TBatchState
{
    int Depth = 0;
    std::map<QString, std::shared_ptr<const TParsed>> Files;
};

thread_local TBatchState GBatch;

// The file as reads see it: read now, or as this thread's batch first read it.
std::shared_ptr<const TParsed> Snapshot(const QString &AFileName)
{
    if (GBatch.Depth == 0)
        return std::make_shared<const TParsed>(LoadContent(AFileName).Text, false);
    auto &entry = GBatch.Files[AFileName];
    if (!entry)
        entry = std::make_shared<const TParsed>(LoadContent(AFileName).Text, true);
    return entry;
}

// After a write or on taking the lock, the batch forgets what it read: the
// same file may be cached under another name. What this thread just wrote is
// the file's content from now on.
void ForgetBatch(const QString &AFileName = QString(), const QString *AWritten = nullptr)
{
    if (GBatch.Depth == 0)
        return;
    GBatch.Files.clear();
    if (AWritten)
        GBatch.Files[AFileName] = std::make_shared<const TParsed>(*AWritten, true);
}

bool WriteAll(int AFd, const QByteArray &ABytes)
{
    qsizetype done = 0;
    while (done < ABytes.size()) {
        const ssize_t put = ::write(AFd, ABytes.constData() + done, size_t(ABytes.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += put;
    }
    return true;
}

// The file a write replaces, every symbolic link resolved, and its folder.
struct TWriteTarget
{
    QByteArray Path;
    struct stat Folder = {};
};

// New files are for their owner alone, whatever the umask: config.ini holds
// the enciphered password, and whoever can change Servidor can have the
// suite send it elsewhere. In a setgid folder (a shared folder of the
// suite's group) the group may read them too; lock files are opened for
// writing, so there the group gets write access to them.
bool SharedFolder(const struct stat &AFolder)
{
    return (AFolder.st_mode & S_ISGID) != 0;
}

// Writes ABytes to "<target>.tmp" and renames it over the target. Writers hold
// the lock, so the fixed name is theirs alone; one left by a writer that died
// is simply replaced.
bool ReplaceFile(const TWriteTarget &ATarget, const QByteArray &ABytes, const struct stat *AOld, QString &AReason)
{
    const QByteArray temp = ATarget.Path + ".tmp";
    ::unlink(temp.constData());
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        AReason = SystemReason(errno);
        return false;
    }
    bool ok = WriteAll(fd, ABytes);
    if (ok && AOld) {
        // Keeping the owner needs privileges; a writer without them becomes the owner.
        if (AOld->st_uid != ::geteuid() || AOld->st_gid != ::getegid())
            (void)!::fchown(fd, AOld->st_uid, AOld->st_gid);
        ok = ::fchmod(fd, AOld->st_mode & 07777) == 0;
    } else if (ok && SharedFolder(ATarget.Folder)) {
        (void)!::fchown(fd, uid_t(-1), ATarget.Folder.st_gid);
        ok = ::fchmod(fd, 0640) == 0;
    }
    if (ok && GSyncBeforeReplace.load(std::memory_order_relaxed))
        ok = ::fdatasync(fd) == 0;
    if (!ok)
        AReason = SystemReason(errno);
    if (::close(fd) != 0 && ok) {
        AReason = SystemReason(errno);
        ok = false;
    }
    if (ok && ::rename(temp.constData(), ATarget.Path.constData()) != 0) {
        AReason = SystemReason(errno);
        ok = false;
    }
    if (!ok)
        ::unlink(temp.constData());
    return ok;
}

// The kernel's protected_symlinks rule, applied by the writer itself because
// it resolves links on its own: a link is followed only when it belongs to
// this user or to the folder's owner, or when no other user can write to the
// folder. Otherwise another user could plant "bases.ini -> /etc/..." in a
// shared folder and have an administrator's write replace that file.
bool MayFollow(const struct stat &ALink, const struct stat &AFolder)
{
    return ALink.st_uid == ::geteuid() || ALink.st_uid == AFolder.st_uid || (AFolder.st_mode & S_IWOTH) == 0;
}

// Resolves every symbolic link of the path component by component, so that
// the lock has one name per file and the link itself stays when the file is
// replaced. False, with the reason, for a link that may not be followed, a
// link to a file that does not exist (its target is never created), or a
// folder that cannot be reached.
bool ResolveWriteTarget(const QString &AFileName, TWriteTarget &ATarget, QString &AReason)
{
    const QByteArray absolute = QFile::encodeName(QFileInfo(AFileName).absoluteFilePath());
    QList<QByteArray> rest = absolute.split('/');
    std::reverse(rest.begin(), rest.end()); // taken from the back
    QByteArray resolved; // "" is the root; otherwise "/a/b"
    int links = 0;
    bool lastIsLink = false; // the final name came from a link's target
    while (!rest.isEmpty()) {
        const QByteArray part = rest.takeLast();
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            resolved.truncate(qMax(qsizetype(0), resolved.lastIndexOf('/')));
            continue;
        }
        const QByteArray candidate = resolved + '/' + part;
        struct stat st;
        if (::lstat(candidate.constData(), &st) != 0) {
            const int error = errno;
            if (error == ENOENT && rest.isEmpty() && !lastIsLink) {
                resolved = candidate; // a new file
                break;
            }
            AReason = error == ENOENT && lastIsLink ? QStringLiteral("symbolic link to a file that does not exist")
                                                    : SystemReason(error);
            return false;
        }
        if (!S_ISLNK(st.st_mode)) {
            resolved = candidate;
            continue;
        }
        struct stat folder;
        if (++links > 40) {
            AReason = SystemReason(ELOOP);
            return false;
        }
        if (::stat(resolved.isEmpty() ? "/" : resolved.constData(), &folder) != 0) {
            AReason = SystemReason(errno);
            return false;
        }
        if (!MayFollow(st, folder)) {
            AReason = QStringLiteral("symbolic link of another user in a folder that others can write to");
            return false;
        }
        QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : PATH_MAX), Qt::Uninitialized);
        const ssize_t length = ::readlink(candidate.constData(), target.data(), size_t(target.size()));
        if (length < 0) {
            AReason = SystemReason(errno);
            return false;
        }
        target.truncate(length);
        if (rest.isEmpty())
            lastIsLink = true;
        if (target.startsWith('/'))
            resolved.clear();
        QList<QByteArray> parts = target.split('/');
        for (auto it = parts.rbegin(); it != parts.rend(); ++it)
            rest.append(*it);
    }
    if (resolved.isEmpty()) {
        AReason = SystemReason(EISDIR);
        return false;
    }
    const QByteArray folder = resolved.first(resolved.lastIndexOf('/'));
    if (::stat(folder.isEmpty() ? "/" : folder.constData(), &ATarget.Folder) != 0) {
        AReason = SystemReason(errno);
        return false;
    }
    ATarget.Path = resolved;
    return true;
}

// ---------------------------------------------------------------- writer lock

// flock() locks belong to an open file description, so a second descriptor of
// the same process would wait for the first forever. One entry per lock file
// holds the descriptor while any object of this process is inside the lock;
// the recursive mutex orders this process's threads and allows nesting.
struct TLockEntry
{
    std::recursive_mutex Mutex;
    int Depth = 0;
    int Fd = -1;
};

std::shared_ptr<TLockEntry> LockEntry(const QByteArray &ALockPath)
{
    static std::mutex mutex;
    static std::map<QByteArray, std::shared_ptr<TLockEntry>> entries;
    const std::lock_guard guard(mutex);
    auto &entry = entries[ALockPath];
    if (!entry)
        entry = std::make_shared<TLockEntry>();
    return entry;
}

// Opens (or creates) the lock file. Never through a link: a planted
// "config.ini.lock -> elsewhere" would otherwise create that file.
int OpenLockFile(const QByteArray &APath, const struct stat &AFolder, QString &AReason)
{
    int fd = ::open(APath.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        if (SharedFolder(AFolder)) {
            (void)!::fchown(fd, uid_t(-1), AFolder.st_gid);
            (void)!::fchmod(fd, 0660); // the umask must not decide who may take the lock
        }
        return fd;
    }
    if (errno == EEXIST) {
        fd = ::open(APath.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && (errno == EACCES || errno == EROFS))
            fd = ::open(APath.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); // flock needs no write access
    }
    if (fd < 0) {
        AReason = SystemReason(errno);
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        AReason = QStringLiteral("the lock file is not a regular file");
        return -1;
    }
    return fd;
}

// Takes the lock, waiting for other programs up to KLockWaitMs. The wait is
// the kernel's own (a blocking flock on a duplicate of the descriptor), so a
// waiter is woken as soon as the lock is let go; polling with pauses would
// lose every turn to writers that never pause. The duplicate is closed once
// the wait ends: the lock stays with the caller's descriptor, or, when the
// caller gave up and closed it, goes with the duplicate.
bool LockFile(int AFd, QString &AReason)
{
    for (;;) {
        if (::flock(AFd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EINTR)
            break;
    }
    if (errno != EWOULDBLOCK) {
        AReason = SystemReason(errno);
        return false;
    }
    const int waitFd = ::fcntl(AFd, F_DUPFD_CLOEXEC, 0);
    if (waitFd < 0) {
        AReason = SystemReason(errno);
        return false;
    }
    const int error = WaitBounded(
        [waitFd] {
            int e = 0;
            while (::flock(waitFd, LOCK_EX) != 0)
                if (errno != EINTR) {
                    e = errno;
                    break;
                }
            ::close(waitFd);
            return e;
        },
        nullptr, KLockWaitMs);
    if (error == ETIMEDOUT)
        AReason = QStringLiteral("the file is locked by another program");
    else if (error != 0)
        AReason = SystemReason(error);
    return error == 0;
}

class TWriterLock
{
public:
    // False, with the reason, when the lock file cannot be opened or locked.
    bool Acquire(const TWriteTarget &ATarget, QString &AReason)
    {
        const QByteArray lockPath = ATarget.Path + ".lock";
        FEntry = LockEntry(lockPath);
        FEntry->Mutex.lock();
        if (FEntry->Depth == 0) {
            int fd = OpenLockFile(lockPath, ATarget.Folder, AReason);
            if (fd >= 0 && !LockFile(fd, AReason)) {
                ::close(fd);
                fd = -1;
            }
            if (fd < 0) {
                FEntry->Mutex.unlock();
                FEntry.reset();
                return false;
            }
            FEntry->Fd = fd;
        }
        ++FEntry->Depth;
        return true;
    }

    ~TWriterLock()
    {
        if (!FEntry)
            return;
        if (--FEntry->Depth == 0) {
            ::close(FEntry->Fd); // releases the flock
            FEntry->Fd = -1;
        }
        FEntry->Mutex.unlock();
    }

private:
    std::shared_ptr<TLockEntry> FEntry;
};

// Section and key arguments lose surrounding spaces (not tabs), as the
// profile functions do, so " Sur " reads and writes [Sur].
QString TrimArg(const QString &AName)
{
    qsizetype begin = 0;
    qsizetype end = AName.size();
    while (begin < end && AName[begin] == u' ')
        ++begin;
    while (end > begin && AName[end - 1] == u' ')
        --end;
    return AName.sliced(begin, end - begin);
}

// A default loses its trailing spaces; its leading ones stay.
QString TrimDefault(const QString &ADefault)
{
    qsizetype end = ADefault.size();
    while (end > 0 && ADefault[end - 1] == u' ')
        --end;
    return ADefault.first(end);
}

bool HasLineBreak(const QString &AText)
{
    return AText.contains(u'\r') || AText.contains(u'\n');
}

} // namespace

TIniFile::TIniFile(const QString &AFileName)
    : FFileName(AFileName)
{
}

TIniFile::~TIniFile() = default;

TIniFile::TReadBatch::TReadBatch()
{
    ++GBatch.Depth;
}

TIniFile::TReadBatch::~TReadBatch()
{
    if (--GBatch.Depth == 0)
        GBatch.Files.clear();
}

void TIniFile::SetSyncBeforeReplace(bool AValue)
{
    GSyncBeforeReplace.store(AValue);
}

bool TIniFile::SyncBeforeReplace()
{
    return GSyncBeforeReplace.load();
}

void TIniFile::RaiseWriteError(const QString &AReason) const
{
    throw EIniFileException(Format(QStringLiteral("Unable to write to %s"), {FFileName}), AReason);
}

QString TIniFile::ReadString(const QString &ASection, const QString &AIdent, const QString &ADefault) const
{
    const auto parsed = Snapshot(FFileName);
    const TSectionSpan span = parsed->Section(TrimArg(ASection));
    if (span.Header >= 0) {
        if (const qsizetype key = FindKey(parsed->Lines(), span, TrimArg(AIdent)); key >= 0)
            return parsed->Lines()[size_t(key)].Value.toString();
    }
    return TrimDefault(ADefault);
}

int TIniFile::ReadInteger(const QString &ASection, const QString &AIdent, int ADefault) const
{
    return StrToInt(ReadString(ASection, AIdent, QString())).value_or(ADefault);
}

bool TIniFile::ReadBool(const QString &ASection, const QString &AIdent, bool ADefault) const
{
    return ReadInteger(ASection, AIdent, ADefault ? 1 : 0) != 0;
}

QStringList TIniFile::ReadSections() const
{
    const auto parsed = Snapshot(FFileName);
    QStringList sections;
    for (const TLine &line : parsed->Lines())
        if (line.Kind == TKind::Header)
            sections.append(line.Name.toString());
    return sections;
}

QStringList TIniFile::ReadSection(const QString &ASection) const
{
    const auto parsed = Snapshot(FFileName);
    const TSectionSpan span = parsed->Section(TrimArg(ASection));
    QStringList keys;
    for (qsizetype i = span.Header + 1; span.Header >= 0 && i < span.End; ++i)
        if (parsed->Lines()[size_t(i)].Kind == TKind::Key)
            keys.append(parsed->Lines()[size_t(i)].Name.toString());
    return keys;
}

bool TIniFile::SectionExists(const QString &ASection) const
{
    return !ReadSection(ASection).isEmpty();
}

bool TIniFile::ValueExists(const QString &ASection, const QString &AIdent) const
{
    const auto parsed = Snapshot(FFileName);
    const TSectionSpan span = parsed->Section(TrimArg(ASection));
    return span.Header >= 0 && FindKey(parsed->Lines(), span, TrimArg(AIdent)) >= 0;
}

void TIniFile::WriteString(const QString &ASection, const QString &AIdent, const QString &AValue)
{
    const QString section = TrimArg(ASection);
    const QString ident = TrimArg(AIdent);
    // A line break would end the line early and let the rest pose as other
    // keys or sections.
    if (HasLineBreak(section) || HasLineBreak(ident) || HasLineBreak(AValue))
        RaiseWriteError(QStringLiteral("a name or value holds a line break"));
    // An unpaired surrogate has no UTF-8 or Windows-1252 form; it would turn
    // into '?' instead of the text given.
    if (!section.isValidUtf16() || !ident.isValidUtf16() || !AValue.isValidUtf16())
        RaiseWriteError(QStringLiteral("a name or value holds an unpaired surrogate"));
    Modify([&](const QString &AText) -> std::optional<QString> {
        const std::vector<TLine> lines = SplitLines(AText);
        const TSectionSpan span = FindSection(lines, section);
        const QString eol = NewLineEnd(AText, lines);
        if (span.Header < 0) {
            const bool needsEol = !lines.empty() && lines.back().EolLength == 0;
            return AText % (needsEol ? eol : QString()) % u'[' % section % u']' % eol % ident % u'='
                   % AValue % eol;
        }
        if (const qsizetype key = FindKey(lines, span, ident); key >= 0) {
            const TLine &line = lines[size_t(key)];
            return AText.first(line.Start) % line.Name % u'=' % AValue % (line.EolLength == 0 ? eol : QString())
                   % QStringView(AText).sliced(line.Start + line.Length);
        }
        qsizetype last = span.Header;
        for (qsizetype i = span.Header + 1; i < span.End; ++i)
            if (lines[size_t(i)].Kind != TKind::Comment && lines[size_t(i)].Kind != TKind::Blank)
                last = i;
        const TLine &after = lines[size_t(last)];
        return AText.first(after.End()) % (after.EolLength == 0 ? eol : QString()) % ident % u'=' % AValue
               % eol % QStringView(AText).sliced(after.End());
    });
}

void TIniFile::WriteInteger(const QString &ASection, const QString &AIdent, int AValue)
{
    WriteString(ASection, AIdent, QString::number(AValue));
}

void TIniFile::WriteBool(const QString &ASection, const QString &AIdent, bool AValue)
{
    WriteString(ASection, AIdent, AValue ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::EraseSection(const QString &ASection)
{
    const QString section = TrimArg(ASection);
    Modify([&](const QString &AText) -> std::optional<QString> {
        const std::vector<TLine> lines = SplitLines(AText);
        const TSectionSpan span = FindSection(lines, section);
        if (span.Header < 0)
            return std::nullopt;
        QString result = AText.first(lines[size_t(span.Header)].Start);
        for (qsizetype i = span.Header + 1; i < span.End; ++i) {
            const TLine &line = lines[size_t(i)];
            if (line.Kind != TKind::Key)
                result += QStringView(AText).sliced(line.Start, line.End() - line.Start);
        }
        if (span.End < qsizetype(lines.size()))
            result += QStringView(AText).sliced(lines[size_t(span.End)].Start);
        return result;
    });
}

void TIniFile::DeleteKey(const QString &ASection, const QString &AIdent)
{
    const QString section = TrimArg(ASection);
    const QString ident = TrimArg(AIdent);
    Modify([&](const QString &AText) -> std::optional<QString> {
        const std::vector<TLine> lines = SplitLines(AText);
        const TSectionSpan span = FindSection(lines, section);
        if (span.Header < 0)
            return std::nullopt;
        const qsizetype key = FindKey(lines, span, ident);
        if (key < 0)
            return std::nullopt;
        const TLine &line = lines[size_t(key)];
        return AText.first(line.Start) % QStringView(AText).sliced(line.End());
    });
}

void TIniFile::Locked(const std::function<void()> &AWork)
{
    TWriteTarget target;
    TWriterLock lock;
    QString reason;
    if (!ResolveWriteTarget(FFileName, target, reason) || !lock.Acquire(target, reason))
        RaiseWriteError(reason);
    // Reads inside read the file once, as it is now that no one else can
    // write it; this step's own writes keep that view up to date.
    TReadBatch batch;
    ForgetBatch();
    AWork();
}

void TIniFile::Modify(const std::function<std::optional<QString>(const QString &)> &AEdit)
{
    TWriteTarget target;
    TWriterLock lock;
    QString reason;
    if (!ResolveWriteTarget(FFileName, target, reason) || !lock.Acquire(target, reason))
        RaiseWriteError(reason);

    QByteArray bytes;
    struct stat st;
    const TReadResult read = ReadAll(target.Path, true, bytes, st, reason);
    if (read != TReadResult::Ok && read != TReadResult::Missing)
        RaiseWriteError(reason);
    const bool exists = read == TReadResult::Ok;
    const TContent content = exists ? DecodeContent(bytes) : TContent();

    const std::optional<QString> text = AEdit(content.Text);
    if (!text)
        return;
    // Replacing goes through the folder; the file's own permission must still
    // forbid writing a read-only file.
    if (exists && ::faccessat(AT_FDCWD, target.Path.constData(), W_OK, AT_EACCESS) != 0)
        RaiseWriteError(SystemReason(errno));
    const std::optional<QByteArray> newBytes = EncodeContent(content.Encoding, *text);
    if (!newBytes)
        RaiseWriteError(QStringLiteral("the text would not read back as written"));
    if (newBytes->size() > KMaxFileSize)
        RaiseWriteError(TooLargeReason());
    if (!ReplaceFile(target, *newBytes, exists ? &st : nullptr, reason))
        RaiseWriteError(reason);
    ForgetBatch(FFileName, &*text);
}
