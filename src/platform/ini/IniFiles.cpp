#include "IniFiles.h"

#include "IniDocument.h"
#include "IniTarget.h"
#include "platform/text/Exceptions.h"
#include "platform/text/Format.h"
#include "platform/text/Windows1252.h"

#include <QFile>
#include <QStringDecoder>
#include <QtEndian>

#include <atomic>
#include <map>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using IniTarget::TReadResult;

namespace {

std::atomic<bool> GSyncBeforeReplace{true};

// ---------------------------------------------------------------- encodings

enum class TEncoding { Ansi, Utf8, Utf8Bom, Utf16LE, Utf16BE };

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
    // Not what Windows writes, but what some editors do; read as 8-bit it
    // would be garbage that a write then corrupts further.
    if (ABytes.startsWith("\xFE\xFF")) {
        const qsizetype count = (ABytes.size() - 2) / 2;
        QString text(count, Qt::Uninitialized);
        qFromBigEndian<char16_t>(ABytes.constData() + 2, count, text.data());
        return {TEncoding::Utf16BE, text};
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

QByteArray EncodeUtf16BE(const QString &AText)
{
    QByteArray bytes(2 + AText.size() * 2, Qt::Uninitialized);
    bytes[0] = '\xFE';
    bytes[1] = '\xFF';
    qToBigEndian<char16_t>(AText.utf16(), AText.size(), bytes.data() + 2);
    return bytes;
}

QByteArray EncodeAs(TEncoding AEncoding, const QString &AText)
{
    switch (AEncoding) {
    case TEncoding::Utf16LE:
        return EncodeUtf16LE(AText);
    case TEncoding::Utf16BE:
        return EncodeUtf16BE(AText);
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

// ---------------------------------------------------------------- values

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

// ---------------------------------------------------------------- reading

[[noreturn]] void RaiseReadError(const QString &AFileName, const QString &AReason)
{
    throw EIniFileException(Format(QStringLiteral("Unable to read %s"), {AFileName}), AReason);
}

[[noreturn]] void RaiseWriteError(const QString &AFileName, const QString &AReason)
{
    throw EIniFileException(Format(QStringLiteral("Unable to write to %s"), {AFileName}), AReason);
}

// The file's content for reading: a file that is missing or cannot be read
// reads as empty, as the profile functions do.
TContent LoadContent(const QString &AFileName)
{
    QByteArray bytes;
    struct stat st;
    QString reason;
    switch (IniTarget::Read(AT_FDCWD, QFile::encodeName(AFileName), false, bytes, st, reason)) {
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

// The read batches of this thread: while Depth > 0 each file is read and
// parsed once, by the name it was opened with.
struct TBatchState
{
    int Depth = 0;
    std::map<QString, std::shared_ptr<const TIniDocument>> Files;
};

thread_local TBatchState GBatch;

// After a write or on taking the lock, the batch forgets what it read: the
// same file may be cached under another name. What this thread just wrote is
// the file's content from now on.
void ForgetBatch(const QString &AFileName = QString(), std::shared_ptr<const TIniDocument> AWritten = {})
{
    if (GBatch.Depth == 0)
        return;
    GBatch.Files.clear();
    if (AWritten)
        GBatch.Files[AFileName] = std::move(AWritten);
}

// ---------------------------------------------------------------- steps

// A file being changed by this thread: locked, read once, edited in memory,
// and replaced once when the outermost step on it ends.
struct TStep
{
    QString FileName; // as the outermost step named it
    IniTarget::TTarget Target;
    IniTarget::TLock Lock;
    int Depth = 0;
    bool Failed = false; // an exception left a nested step
    bool Exists = false;
    struct stat Stat = {};
    TEncoding Encoding = TEncoding::Ansi;
    std::shared_ptr<TIniDocument> Doc;
    bool Dirty = false;
};

struct TStepState
{
    std::map<QByteArray, std::unique_ptr<TStep>> Steps; // by resolved path
    // The names looked up while steps run; null when not in a step.
    std::map<QString, TStep *> ByName;
};

thread_local TStepState GSteps;

// The step of this thread on that file, through whatever name.
TStep *StepOf(const QString &AFileName)
{
    if (GSteps.Steps.empty())
        return nullptr;
    if (const auto it = GSteps.ByName.find(AFileName); it != GSteps.ByName.end())
        return it->second;
    TStep *step = nullptr;
    IniTarget::TTarget target;
    QString reason;
    if (IniTarget::Resolve(AFileName, target, reason))
        if (const auto it = GSteps.Steps.find(target.Path); it != GSteps.Steps.end())
            step = it->second.get();
    GSteps.ByName[AFileName] = step;
    return step;
}

TStep &BeginStep(const QString &AFileName)
{
    if (TStep *step = StepOf(AFileName)) {
        ++step->Depth;
        return *step;
    }
    auto step = std::make_unique<TStep>();
    step->FileName = AFileName;
    QString reason;
    // Only a writer that may write the file takes its lock: anyone else
    // holding it would shut every writer out.
    if (!IniTarget::Resolve(AFileName, step->Target, reason) || !IniTarget::CheckMayWrite(step->Target, reason))
        RaiseWriteError(AFileName, reason);
    struct stat current;
    const bool exists = ::fstatat(step->Target.Folder.Fd(), step->Target.Name.constData(), &current,
                                  AT_SYMLINK_NOFOLLOW) == 0;
    if (!step->Lock.Acquire(step->Target, exists ? &current : nullptr, reason))
        RaiseWriteError(AFileName, reason);

    QByteArray bytes;
    const TReadResult read = IniTarget::Read(step->Target.Folder.Fd(), step->Target.Name, true, bytes, step->Stat, reason);
    if (read != TReadResult::Ok && read != TReadResult::Missing)
        RaiseWriteError(AFileName, reason);
    step->Exists = read == TReadResult::Ok;
    if (step->Exists) {
        // What was opened decides, not what was checked before the lock.
        reason = IniTarget::TrustProblem(step->Target.Path, step->Stat, step->Target.FolderStat);
        if (!reason.isEmpty())
            RaiseWriteError(AFileName, reason);
    }
    TContent content = step->Exists ? DecodeContent(bytes) : TContent();
    step->Encoding = content.Encoding;
    step->Doc = std::make_shared<TIniDocument>(content.Text);
    step->Depth = 1;
    TStep &result = *step;
    const QByteArray path = step->Target.Path;
    GSteps.Steps.emplace(path, std::move(step));
    GSteps.ByName.clear();
    return result;
}

void Commit(TStep &AStep)
{
    const QString &name = AStep.FileName;
    if (AStep.Exists && ::faccessat(AStep.Target.Folder.Fd(), AStep.Target.Name.constData(), W_OK, AT_EACCESS) != 0)
        RaiseWriteError(name, IniTarget::SystemReason(errno));
    const std::optional<QByteArray> bytes = EncodeContent(AStep.Encoding, AStep.Doc->Text());
    if (!bytes)
        RaiseWriteError(name, QStringLiteral("the text would not read back as written"));
    if (bytes->size() > IniTarget::KMaxFileSize)
        RaiseWriteError(name, IniTarget::TooLargeReason());
    // Only the lock's holder can tell that a temporary file is a dead writer's.
    IniTarget::RemoveStaleTemporaries(AStep.Target, AStep.Lock.Since());
    QString reason;
    if (!IniTarget::Replace(AStep.Target, *bytes, AStep.Exists ? &AStep.Stat : nullptr,
                            GSyncBeforeReplace.load(std::memory_order_relaxed), reason))
        RaiseWriteError(name, reason);
    ForgetBatch(name, AStep.Doc);
}

// The encoding the file would be read in had it been written now, so that a
// step ends as the same writes one by one would: UTF-8 text that has
// become plain ASCII reads as Windows-1252; Windows-1252 text that the code
// page cannot hold, or whose bytes would read as UTF-8, is written as
// UTF-16LE, and stays so.
void FollowEncoding(TStep &AStep)
{
    const TIniDocument &doc = *AStep.Doc;
    if (AStep.Encoding == TEncoding::Utf8 && doc.NonAsciiLines() == 0)
        AStep.Encoding = TEncoding::Ansi;
    else if (AStep.Encoding == TEncoding::Ansi && doc.NonAsciiLines() > 0
             && (doc.NotWindows1252Lines() > 0 || doc.NotUtf8AsWindows1252Lines() == 0))
        AStep.Encoding = TEncoding::Utf16LE;
}

// Ends one level of the step; the outermost replaces the file when anything
// changed and nothing failed, and lets the lock go in every case.
void EndStep(TStep &AStep, bool AFailed)
{
    if (AFailed)
        AStep.Failed = true;
    if (--AStep.Depth > 0)
        return;
    const auto it = GSteps.Steps.find(AStep.Target.Path);
    std::unique_ptr<TStep> step = std::move(it->second);
    GSteps.Steps.erase(it);
    GSteps.ByName.clear();
    if (AFailed)
        return;
    if (step->Failed)
        RaiseWriteError(step->FileName, QStringLiteral("a part of the change failed, so none of it was written"));
    if (step->Dirty)
        Commit(*step);
}

// The file as reads see it: this thread's step on it, read now, or as this
// thread's batch first read it.
std::shared_ptr<const TIniDocument> Snapshot(const QString &AFileName)
{
    if (TStep *step = StepOf(AFileName))
        return step->Doc;
    if (GBatch.Depth == 0)
        return std::make_shared<const TIniDocument>(LoadContent(AFileName).Text);
    auto &entry = GBatch.Files[AFileName];
    if (!entry)
        entry = std::make_shared<const TIniDocument>(LoadContent(AFileName).Text);
    return entry;
}

bool HasLineBreak(const QString &AText)
{
    return AText.contains(u'\r') || AText.contains(u'\n');
}

// A line break would end the line early and let the rest pose as other keys
// or sections; an unpaired surrogate has no UTF-8 or Windows-1252 form and
// would turn into '?' instead of the text given.
void CheckTexts(const QString &AFileName, std::initializer_list<const QString *> ATexts)
{
    for (const QString *text : ATexts)
        if (HasLineBreak(*text))
            RaiseWriteError(AFileName, QStringLiteral("a name or value holds a line break"));
    for (const QString *text : ATexts)
        if (!text->isValidUtf16())
            RaiseWriteError(AFileName, QStringLiteral("a name or value holds an unpaired surrogate"));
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

QString TIniFile::ReadString(const QString &ASection, const QString &AIdent, const QString &ADefault) const
{
    if (auto value = Snapshot(FFileName)->Value(TrimArg(ASection), TrimArg(AIdent)))
        return *value;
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
    return Snapshot(FFileName)->Sections();
}

QStringList TIniFile::ReadSection(const QString &ASection) const
{
    return Snapshot(FFileName)->Keys(TrimArg(ASection));
}

bool TIniFile::SectionExists(const QString &ASection) const
{
    return !ReadSection(ASection).isEmpty();
}

bool TIniFile::ValueExists(const QString &ASection, const QString &AIdent) const
{
    return Snapshot(FFileName)->Value(TrimArg(ASection), TrimArg(AIdent)).has_value();
}

void TIniFile::WriteString(const QString &ASection, const QString &AIdent, const QString &AValue)
{
    const QString section = TrimArg(ASection);
    const QString ident = TrimArg(AIdent);
    CheckTexts(FFileName, {&section, &ident, &AValue});
    Edit([&](TIniDocument &ADoc) { return ADoc.Write(section, ident, AValue); });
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
    Edit([&](TIniDocument &ADoc) { return ADoc.EraseSection(section); });
}

void TIniFile::DeleteKey(const QString &ASection, const QString &AIdent)
{
    const QString section = TrimArg(ASection);
    const QString ident = TrimArg(AIdent);
    Edit([&](TIniDocument &ADoc) { return ADoc.DeleteKey(section, ident); });
}

void TIniFile::RenameSection(const QString &AFrom, const QString &ATo)
{
    const QString from = TrimArg(AFrom);
    const QString to = TrimArg(ATo);
    CheckTexts(FFileName, {&to});
    Edit([&](TIniDocument &ADoc) { return ADoc.RenameSection(from, to); });
}

void TIniFile::CheckWritable() const
{
    QString reason;
    if (TStep *step = StepOf(FFileName)) {
        if (!IniTarget::CheckMayWrite(step->Target, reason))
            RaiseWriteError(FFileName, reason);
        return;
    }
    IniTarget::TTarget target;
    if (!IniTarget::Resolve(FFileName, target, reason) || !IniTarget::CheckMayWrite(target, reason)
        || !IniTarget::TLock::CheckUsable(target, reason))
        RaiseWriteError(FFileName, reason);
}

QString TIniFile::TrustWarning(const QString &AFileName)
{
    IniTarget::TTarget target;
    QString reason;
    bool linkRefused = false;
    if (!IniTarget::Resolve(AFileName, target, reason, &linkRefused))
        return linkRefused ? reason : QString();
    struct stat st;
    if (::fstatat(target.Folder.Fd(), target.Name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return QString();
    return IniTarget::TrustProblem(target.Path, st, target.FolderStat);
}

void TIniFile::Locked(const std::function<void()> &AWork)
{
    TStep &step = BeginStep(FFileName);
    // Reads of other files inside read each once, as it is now.
    TReadBatch batch;
    ForgetBatch();
    try {
        AWork();
    } catch (...) {
        EndStep(step, true);
        throw;
    }
    EndStep(step, false);
}

void TIniFile::Edit(const std::function<bool(TIniDocument &)> &AEdit)
{
    TStep &step = BeginStep(FFileName);
    try {
        // The encoding this edit is written in is the one the file would be
        // read in after the step's edits so far.
        if (step.Dirty)
            FollowEncoding(step);
        if (AEdit(*step.Doc))
            step.Dirty = true;
    } catch (...) {
        EndStep(step, true);
        throw;
    }
    EndStep(step, false);
}
