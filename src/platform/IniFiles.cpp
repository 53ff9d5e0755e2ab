#include "IniFiles.h"

#include "Exceptions.h"
#include "Format.h"
#include "Windows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtEndian>

#include <atomic>
#include <cerrno>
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

QByteArray EncodeContent(TEncoding AEncoding, const QString &AText)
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

// Visits the lines of the first section of a name: AVisit(line) for each line
// after its header, until the next header or AVisit returns false.
template<typename F>
void ForEachSectionLine(const QString &AText, QStringView ASection, F AVisit)
{
    bool inside = false;
    ForEachLine(AText, [&](const TLine &ALine) {
        if (ALine.Kind == TKind::Header) {
            if (inside)
                return false;
            inside = SameName(ALine.Name, ASection);
            return true;
        }
        return !inside || AVisit(ALine);
    });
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

enum class TReadResult { Ok, Missing, Failed };

TReadResult ReadAll(const QByteArray &APath, QByteArray &ABytes, struct stat &AStat)
{
    const int fd = ::open(APath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? TReadResult::Missing : TReadResult::Failed;
    TReadResult result = TReadResult::Failed;
    if (::fstat(fd, &AStat) == 0 && S_ISREG(AStat.st_mode)) {
        ABytes.resize(qsizetype(AStat.st_size));
        qsizetype done = 0;
        for (;;) {
            if (done == ABytes.size())
                ABytes.resize(done + 4096); // the file grew since fstat
            const ssize_t got = ::read(fd, ABytes.data() + done, size_t(ABytes.size() - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                break;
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

// The file's text for reading: a file that is missing or cannot be read reads
// as empty, as the profile functions do.
QString LoadText(const QString &AFileName)
{
    QByteArray bytes;
    struct stat st;
    if (ReadAll(QFile::encodeName(AFileName), bytes, st) != TReadResult::Ok)
        return {};
    return DecodeContent(bytes).Text;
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

// Writes ABytes to "<target>.tmp" and renames it over the target. Writers hold
// the lock, so the fixed name is theirs alone; one left by a writer that died
// is simply replaced.
bool ReplaceFile(const QByteArray &ATarget, const QByteArray &ABytes, const struct stat *AOld)
{
    const QByteArray temp = ATarget + ".tmp";
    ::unlink(temp.constData());
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          AOld ? 0600 : 0666);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, ABytes);
    if (ok && AOld) {
        // Keeping the owner needs privileges; a writer without them becomes the owner.
        if (AOld->st_uid != ::geteuid() || AOld->st_gid != ::getegid())
            (void)!::fchown(fd, AOld->st_uid, AOld->st_gid);
        ok = ::fchmod(fd, AOld->st_mode & 07777) == 0;
    }
    if (ok && GSyncBeforeReplace.load(std::memory_order_relaxed))
        ok = ::fdatasync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (ok)
        ok = ::rename(temp.constData(), ATarget.constData()) == 0;
    if (!ok)
        ::unlink(temp.constData());
    return ok;
}

// The file that a write replaces, by its canonical path: a symbolic link's
// target, so that the link stays, and one name per file for the lock.
QString WriteTarget(const QString &AFileName)
{
    const QFileInfo info(AFileName);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    if (info.isSymLink())
        return info.symLinkTarget(); // a dangling link: create its target
    const QString folder = info.absoluteDir().canonicalPath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : folder + u'/' + info.fileName();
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

std::shared_ptr<TLockEntry> LockEntry(const QString &ALockPath)
{
    static std::mutex mutex;
    static std::map<QString, std::shared_ptr<TLockEntry>> entries;
    const std::lock_guard guard(mutex);
    auto &entry = entries[ALockPath];
    if (!entry)
        entry = std::make_shared<TLockEntry>();
    return entry;
}

class TWriterLock
{
public:
    // False when the lock file cannot be opened or locked.
    bool Acquire(const QString &ATarget)
    {
        const QString lockPath = ATarget + QStringLiteral(".lock");
        FEntry = LockEntry(lockPath);
        FEntry->Mutex.lock();
        if (FEntry->Depth == 0) {
            const QByteArray path = QFile::encodeName(lockPath);
            int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0 && (errno == EACCES || errno == EROFS))
                fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC); // flock needs no write access
            while (fd >= 0 && ::flock(fd, LOCK_EX) != 0) {
                if (errno != EINTR) {
                    ::close(fd);
                    fd = -1;
                }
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

void TIniFile::SetSyncBeforeReplace(bool AValue)
{
    GSyncBeforeReplace.store(AValue);
}

bool TIniFile::SyncBeforeReplace()
{
    return GSyncBeforeReplace.load();
}

void TIniFile::RaiseWriteError() const
{
    throw EIniFileException(Format(QStringLiteral("Unable to write to %s"), {FFileName}));
}

QString TIniFile::ReadString(const QString &ASection, const QString &AIdent, const QString &ADefault) const
{
    const QString text = LoadText(FFileName);
    const QString ident = TrimArg(AIdent);
    std::optional<QString> value;
    ForEachSectionLine(text, TrimArg(ASection), [&](const TLine &ALine) {
        if (ALine.Kind == TKind::Key && SameName(ALine.Name, ident)) {
            value = ALine.Value.toString();
            return false;
        }
        return true;
    });
    return value ? *value : TrimDefault(ADefault);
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
    const QString text = LoadText(FFileName);
    QStringList sections;
    ForEachLine(text, [&](const TLine &ALine) {
        if (ALine.Kind == TKind::Header)
            sections.append(ALine.Name.toString());
        return true;
    });
    return sections;
}

QStringList TIniFile::ReadSection(const QString &ASection) const
{
    const QString text = LoadText(FFileName);
    QStringList keys;
    ForEachSectionLine(text, TrimArg(ASection), [&](const TLine &ALine) {
        if (ALine.Kind == TKind::Key)
            keys.append(ALine.Name.toString());
        return true;
    });
    return keys;
}

bool TIniFile::SectionExists(const QString &ASection) const
{
    return !ReadSection(ASection).isEmpty();
}

bool TIniFile::ValueExists(const QString &ASection, const QString &AIdent) const
{
    const QString text = LoadText(FFileName);
    const QString ident = TrimArg(AIdent);
    bool found = false;
    ForEachSectionLine(text, TrimArg(ASection), [&](const TLine &ALine) {
        found = ALine.Kind == TKind::Key && SameName(ALine.Name, ident);
        return !found;
    });
    return found;
}

void TIniFile::WriteString(const QString &ASection, const QString &AIdent, const QString &AValue)
{
    const QString section = TrimArg(ASection);
    const QString ident = TrimArg(AIdent);
    // A line break would end the line early and let the rest pose as other
    // keys or sections.
    if (HasLineBreak(section) || HasLineBreak(ident) || HasLineBreak(AValue))
        RaiseWriteError();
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
    TWriterLock lock;
    if (!lock.Acquire(WriteTarget(FFileName)))
        RaiseWriteError();
    AWork();
}

void TIniFile::Modify(const std::function<std::optional<QString>(const QString &)> &AEdit)
{
    const QString target = WriteTarget(FFileName);
    TWriterLock lock;
    if (!lock.Acquire(target))
        RaiseWriteError();

    const QByteArray path = QFile::encodeName(target);
    QByteArray bytes;
    struct stat st;
    const TReadResult read = ReadAll(path, bytes, st);
    if (read == TReadResult::Failed)
        RaiseWriteError();
    const bool exists = read == TReadResult::Ok;
    const TContent content = exists ? DecodeContent(bytes) : TContent();

    const std::optional<QString> text = AEdit(content.Text);
    if (!text)
        return;
    // Replacing goes through the folder; the file's own permission must still
    // forbid writing a read-only file.
    if (exists && ::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0)
        RaiseWriteError();
    if (!ReplaceFile(path, EncodeContent(content.Encoding, *text), exists ? &st : nullptr))
        RaiseWriteError();
}
