/*
 * Parses INI text into lines grouped by section, keeping each line's text and line end so that
 * Text() can rebuild the input exactly. Sections live in a list whose first element holds the
 * lines before the first header. A hash maps each section's folded name to its sections in file
 * order. Each line is classified with name and value offsets, and carries encoding flags that feed
 * three running counts. Every edit subtracts a line's flags before changing or dropping it and
 * re-takes the line afterwards, so the counts and the index stay in step with the lines.
 */
#include "IniDocument.h"

#include "platform/text/Windows1252.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

// A line's Eol indexes this array. Index 0 is a last line with no line end; 1, 2 and 3 are CR LF,
// CR and LF, as the constructor assigns them.
const QStringView KLineEnds[] = {u"", u"\r\n", u"\r", u"\n"};
constexpr quint8 KCrLf = 1;

// Blanks around names, keys and values, and before '[' or ';'.
bool IsBlank(QChar AChar)
{
    return AChar == u' ' || AChar == u'\t' || AChar == u'\v';
}

// [ABegin, AEnd) of AText without the blanks around it.
void Trim(QStringView AText, qsizetype &ABegin, qsizetype &AEnd)
{
    while (ABegin < AEnd && IsBlank(AText[ABegin]))
        ++ABegin;
    while (AEnd > ABegin && IsBlank(AText[AEnd - 1]))
        --AEnd;
}

bool IsAscii(QStringView AText)
{
    return std::all_of(AText.begin(), AText.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Bit 1 means non-ASCII, bit 2 means not in Windows-1252, and bit 4 means the Windows-1252 bytes
// are not valid UTF-8. Bits 2 and 4 only come with bit 1. Example: "é" encodes as the single byte
// E9, which is invalid UTF-8 on its own, so the result is 1|4 = 5.
quint8 EncodingFlags(QStringView AText)
{
    if (IsAscii(AText))
        return 0;
    if (!Windows1252::Fits(AText))
        return 1 | 2;
    const QByteArray bytes = Windows1252::Encode(AText);
    // The decoder is stateless so the bytes are judged as one complete input. hasError reports any
    // invalid sequence met during that call.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = decoder(bytes); // decoding happens on the conversion
    Q_UNUSED(decoded);
    return decoder.hasError() ? (1 | 4) : 1;
}

} // namespace

// Bit n of Flags adds ADelta to FCounts[n]. Callers pass -1 before changing or removing a line,
// and Take passes +1 after, so each count is the sum over the current lines.
void TIniDocument::Count(const TLine &ALine, int ADelta)
{
    for (int bit = 0; bit < 3; ++bit)
        if (ALine.Flags & (1 << bit))
            FCounts[bit] += ADelta;
}

// Flags are overwritten rather than merged. A line already counted must first be passed to Count
// with -1, as Write and RenameSection do.
void TIniDocument::Take(TLine &ALine)
{
    Classify(ALine);
    ALine.Flags = EncodingFlags(ALine.Text);
    Count(ALine, 1);
}

void TIniDocument::Classify(TLine &ALine)
{
    const QStringView text(ALine.Text);
    qsizetype begin = 0;
    qsizetype end = text.size();
    Trim(text, begin, end);
    // The offsets are reset so that Blank, Comment and Other lines yield empty Name() and
    // ValueView().
    ALine.NameStart = ALine.NameLength = ALine.ValueStart = ALine.ValueLength = 0;
    if (begin == end) {
        ALine.Kind = TKind::Blank;
    } else if (text[begin] == u'[') {
        ALine.Kind = TKind::Header;
        qsizetype nameBegin = begin + 1;
        const qsizetype close = text.indexOf(u']', nameBegin);
        // Without a ']' the name runs to the trimmed end, so "[abc" is named abc. Text after the
        // ']' is ignored.
        qsizetype nameEnd = close < 0 || close > end ? end : close;
        Trim(text, nameBegin, nameEnd);
        ALine.NameStart = int(nameBegin);
        ALine.NameLength = int(nameEnd - nameBegin);
    } else if (text[begin] == u';') {
        ALine.Kind = TKind::Comment;
    } else if (const qsizetype eq = text.indexOf(u'=', begin); eq >= 0 && eq < end) {
        ALine.Kind = TKind::Key;
        qsizetype nameBegin = begin;
        qsizetype nameEnd = eq;
        Trim(text, nameBegin, nameEnd);
        qsizetype valueBegin = eq + 1;
        qsizetype valueEnd = end;
        Trim(text, valueBegin, valueEnd);
        // One matching pair of quotes is stripped: 'x' gives x. A value made of a single quote
        // character, or "x' with mismatched quotes, is kept as it is.
        if (valueEnd - valueBegin >= 2 && (text[valueBegin] == u'"' || text[valueBegin] == u'\'')
            && text[valueEnd - 1] == text[valueBegin]) {
            ++valueBegin;
            --valueEnd;
        }
        ALine.NameStart = int(nameBegin);
        ALine.NameLength = int(nameEnd - nameBegin);
        ALine.ValueStart = int(valueBegin);
        ALine.ValueLength = int(valueEnd - valueBegin);
    } else {
        ALine.Kind = TKind::Other;
    }
}

// Case-blind key of a name, as SameName compares (simple case folding).
QString TIniDocument::FoldKey(QStringView AName)
{
    // For ASCII text, toLower gives the same result as case folding. Other text is folded one code
    // point at a time.
    if (IsAscii(AName))
        return AName.toString().toLower();
    QString key;
    key.reserve(AName.size());
    for (const char32_t c : AName.toUcs4())
        key.append(QChar::fromUcs4(QChar::toCaseFolded(c)));
    return key;
}

bool TIniDocument::SameName(QStringView A, QStringView B)
{
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

TIniDocument::TIniDocument(const QString &AText)
{
    // The pre-header section has Order 0 and an empty Key, and it is never indexed. For example,
    // "a\r\n[S]\nk=v" gives "a" (Eol 1) in it, then [S] (Eol 3) with "k=v" (Eol 0). A trailing
    // line end adds no empty line, because the loop stops when pos reaches size.
    FSections.emplace_back();
    TSection *current = &FSections.back();
    const qsizetype size = AText.size();
    const QChar *data = AText.constData();
    qsizetype pos = 0;
    // Lines end in CR LF, CR or LF; a last line without a line end counts.
    while (pos < size) {
        qsizetype end = pos;
        while (end < size && data[end] != u'\r' && data[end] != u'\n')
            ++end;
        TLine line;
        line.Text = AText.sliced(pos, end - pos);
        qsizetype eolLength = 0;
        if (end < size) {
            if (data[end] == u'\r' && end + 1 < size && data[end + 1] == u'\n') {
                line.Eol = KCrLf;
                eolLength = 2;
            } else {
                line.Eol = data[end] == u'\r' ? 2 : 3;
                eolLength = 1;
            }
        }
        Take(line);
        if (line.Kind == TKind::Header) {
            TSection &section = FSections.emplace_back();
            section.Order = FNextOrder++;
            section.Key = FoldKey(line.Name());
            section.Lines.push_back(std::move(line));
            current = &section;
            // Sections are parsed in file order with rising Order values, so each deque ends up
            // sorted by Order.
            FIndex[section.Key].push_back(std::prev(FSections.end()));
        } else {
            current->Lines.push_back(std::move(line));
        }
        pos = end + eolLength;
    }
}

QString TIniDocument::Text() const
{
    // The first pass sums the lengths so the result is allocated only once.
    qsizetype size = 0;
    for (const TSection &section : FSections)
        for (const TLine &line : section.Lines)
            size += line.Text.size() + KLineEnds[line.Eol].size();
    QString text;
    text.reserve(size);
    for (const TSection &section : FSections)
        for (const TLine &line : section.Lines) {
            text += line.Text;
            text += KLineEnds[line.Eol];
        }
    return text;
}

std::optional<TIniDocument::TSectionIt> TIniDocument::Find(QStringView ASection) const
{
    const auto it = FIndex.constFind(FoldKey(ASection));
    // The first indexed section is accepted only when SameName agrees with it. For non-ASCII names
    // the loop below rescans every header in file order, because Qt's case-insensitive compare and
    // FoldKey may disagree on some characters.
    if (it != FIndex.cend() && !it->empty() && SameName(it->front()->Lines.front().Name(), ASection))
        return it->front();
    // The comparison of names decides; the index answers alone where folding
    // is plain ASCII.
    if (IsAscii(ASection))
        return std::nullopt;
    // The scan starts past the pre-header section, which has no header and may have no lines.
    for (auto section = std::next(FSections.begin()); section != FSections.end(); ++section)
        if (SameName(section->Lines.front().Name(), ASection))
            return section;
    return std::nullopt;
}

qsizetype TIniDocument::FindKey(const TSection &ASection, QStringView AIdent)
{
    const auto count = qsizetype(ASection.Lines.size());
    // The search starts at 1 to skip the header, so ASection must be a real section; Find only
    // ever returns such sections.
    for (qsizetype i = 1; i < count; ++i)
        if (ASection.Lines[size_t(i)].Kind == TKind::Key && SameName(ASection.Lines[size_t(i)].Name(), AIdent))
            return i;
    return -1;
}

// The file's own line end (its first line's: only the last line can lack
// one), CR LF when it has none.
quint8 TIniDocument::NewLineEnd() const
{
    // The first nonempty section's first line is the file's first line.
    for (const TSection &section : FSections)
        if (!section.Lines.empty())
            return section.Lines.front().Eol != 0 ? section.Lines.front().Eol : KCrLf;
    return KCrLf;
}

TIniDocument::TLine *TIniDocument::LastLine()
{
    for (auto section = FSections.rbegin(); section != FSections.rend(); ++section)
        if (!section->Lines.empty())
            return &section->Lines.back();
    return nullptr;
}

void TIniDocument::Index(TSectionIt ASection)
{
    std::deque<TSectionIt> &list = FIndex[ASection->Key];
    // upper_bound on Order keeps the deque in file order. A section added by Write has the highest
    // Order and goes last. A renamed section keeps its Order and slots in among the sections
    // already under its new name.
    const auto at = std::upper_bound(list.begin(), list.end(), ASection->Order,
                                     [](quint64 AOrder, const TSectionIt &AIt) { return AOrder < AIt->Order; });
    list.insert(at, ASection);
}

void TIniDocument::Unindex(TSectionIt ASection)
{
    const auto it = FIndex.find(ASection->Key);
    if (it == FIndex.end())
        return;
    std::deque<TSectionIt> &list = *it;
    const auto at = std::find(list.begin(), list.end(), ASection);
    if (at != list.end())
        list.erase(at);
    // Removing emptied deques keeps FIndex free of keys with no sections.
    if (list.empty())
        FIndex.erase(it);
}

std::optional<QString> TIniDocument::Value(QStringView ASection, QStringView AIdent) const
{
    const auto section = Find(ASection);
    if (!section)
        return std::nullopt;
    const qsizetype key = FindKey(**section, AIdent);
    if (key < 0)
        return std::nullopt;
    return (*section)->Lines[size_t(key)].ValueView().toString();
}

QStringList TIniDocument::Sections() const
{
    QStringList names;
    // The front line of every section after the first is its header.
    for (auto section = std::next(FSections.begin()); section != FSections.end(); ++section)
        names.append(section->Lines.front().Name().toString());
    return names;
}

QStringList TIniDocument::Keys(QStringView ASection) const
{
    QStringList keys;
    if (const auto section = Find(ASection))
        for (const TLine &line : (*section)->Lines)
            if (line.Kind == TKind::Key)
                keys.append(line.Name().toString());
    return keys;
}

bool TIniDocument::Write(QStringView ASection, QStringView AIdent, QStringView AValue)
{
    // This is computed before any line gains an end. A file made of one line with no end therefore
    // gives CR LF.
    const quint8 eol = NewLineEnd();
    const auto found = Find(ASection);
    if (!found) {
        // A last line without a line end gets one first.
        if (TLine *last = LastLine(); last && last->Eol == 0)
            last->Eol = eol;
        TSection &section = FSections.emplace_back();
        section.Order = FNextOrder++;
        TLine header{u'[' + ASection.toString() + u']', eol};
        Take(header);
        // The Key comes from reclassifying the built header, so it matches what parsing the text
        // back would give.
        section.Key = FoldKey(header.Name());
        section.Lines.push_back(std::move(header));
        TLine key{AIdent.toString() + u'=' + AValue.toString(), eol};
        Take(key);
        section.Lines.push_back(std::move(key));
        Index(std::prev(FSections.end()));
        return true;
    }
    TSection &section = **found;
    if (const qsizetype key = FindKey(section, AIdent); key >= 0) {
        TLine &line = section.Lines[size_t(key)];
        // The file's spelling of the key stays.
        Count(line, -1);
        // The line is rebuilt as name=value, dropping the old blanks and quotes. For example, "
        // Key = 'old'" becomes "Key=new". The rewritten line always gets a line end.
        line.Text = line.Name().toString() + u'=' + AValue.toString();
        if (line.Eol == 0)
            line.Eol = eol;
        Take(line);
        return true;
    }
    qsizetype last = 0;
    // This finds the last line that is neither a comment nor blank, or index 0 (the header) if
    // there is none. The new key goes just after it, so trailing comments and blank lines stay at
    // the end. Example: [S], k=1, blank, ;c puts the new key at index 2.
    for (qsizetype i = qsizetype(section.Lines.size()) - 1; i > 0; --i)
        if (section.Lines[size_t(i)].Kind != TKind::Comment && section.Lines[size_t(i)].Kind != TKind::Blank) {
            last = i;
            break;
        }
    if (section.Lines[size_t(last)].Eol == 0)
        section.Lines[size_t(last)].Eol = eol;
    TLine line{AIdent.toString() + u'=' + AValue.toString(), eol};
    Take(line);
    section.Lines.insert(section.Lines.begin() + last + 1, std::move(line));
    return true;
}

bool TIniDocument::DeleteKey(QStringView ASection, QStringView AIdent)
{
    const auto section = Find(ASection);
    if (!section)
        return false;
    const qsizetype key = FindKey(**section, AIdent);
    if (key < 0)
        return false;
    // The line's flags are uncounted before erasing, while the line still exists.
    Count((*section)->Lines[size_t(key)], -1);
    (*section)->Lines.erase((*section)->Lines.begin() + key);
    return true;
}

bool TIniDocument::EraseSection(QStringView ASection)
{
    const auto found = Find(ASection);
    if (!found)
        return false;
    const TSectionIt section = *found;
    // prev(section) exists because Find never returns the first list element. Non-key lines move
    // there so they keep their place in Text(). Example: [A] a=1 [B] ;c b=2 becomes [A] a=1 ;c.
    std::vector<TLine> &before = std::prev(section)->Lines;
    Count(section->Lines.front(), -1);
    for (auto line = std::next(section->Lines.begin()); line != section->Lines.end(); ++line)
        if (line->Kind != TKind::Key)
            before.push_back(std::move(*line));
        else
            Count(*line, -1);
    // Unindex must run before erase, which invalidates the iterator stored in the index.
    Unindex(section);
    FSections.erase(section);
    return true;
}

bool TIniDocument::RenameSection(QStringView AFrom, QStringView ATo)
{
    const auto found = Find(AFrom);
    if (!found)
        return false;
    const TSectionIt section = *found;
    // Unindex looks up the old Key, so it must run before the Key changes. Index then files the
    // section under the new Key in Order position.
    Unindex(section);
    TLine &header = section->Lines.front();
    Count(header, -1);
    header.Text = u'[' + ATo.toString() + u']';
    Take(header);
    section->Key = FoldKey(header.Name());
    Index(section);
    return true;
}
