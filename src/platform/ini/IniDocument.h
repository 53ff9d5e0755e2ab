#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <deque>
#include <list>
#include <optional>
#include <vector>

// The text of an INI file held as lines grouped by section, with an index of
// section names, so that a lookup or an edit costs what it touches instead of
// a pass over the whole text. Text() gives the parsed text with the edits
// applied exactly as the profile functions place them: byte for byte what a
// sequence of whole-text edits would give (line ends kept, new lines with the
// file's first line end or CR LF, a key added after its section's last line
// that is neither blank nor a comment, a new section appended at the end).
// Names are compared without letter case; only the first section of a name
// and its first key of a name are searched. Arguments are taken as given:
// trimming and validation are the caller's.
class TIniDocument
{
public:
    explicit TIniDocument(const QString &AText = QString());

    QString Text() const;

    std::optional<QString> Value(QStringView ASection, QStringView AIdent) const;
    // Section names in file order, duplicates included.
    QStringList Sections() const;
    // Key names of the first section of that name, in file order.
    QStringList Keys(QStringView ASection) const;

    // Lines holding a character past ASCII; past Windows-1252; whose
    // Windows-1252 bytes are not valid UTF-8. Kept up to date by every edit,
    // so that a writer knows at once how the text would be read back.
    qsizetype NonAsciiLines() const { return FCounts[0]; }
    qsizetype NotWindows1252Lines() const { return FCounts[1]; }
    qsizetype NotUtf8AsWindows1252Lines() const { return FCounts[2]; }

    // Each returns whether the text changed (a write always counts).
    bool Write(QStringView ASection, QStringView AIdent, QStringView AValue);
    bool DeleteKey(QStringView ASection, QStringView AIdent);
    // Removes the header and key lines; the section's other lines stay and
    // join the section before it.
    bool EraseSection(QStringView ASection);
    // The first section named AFrom gets the header "[ATo]", all its lines kept.
    bool RenameSection(QStringView AFrom, QStringView ATo);

private:
    enum class TKind : quint8 { Blank, Comment, Header, Key, Other };

    struct TLine
    {
        QString Text; // without the line end
        quint8 Eol = 0; // index into the line ends: none, CR LF, CR, LF
        TKind Kind = TKind::Blank;
        int NameStart = 0;
        int NameLength = 0;
        int ValueStart = 0;
        int ValueLength = 0;
        quint8 Flags = 0; // one bit per count of FCounts

        QStringView Name() const { return QStringView(Text).sliced(NameStart, NameLength); }
        QStringView ValueView() const { return QStringView(Text).sliced(ValueStart, ValueLength); }
    };

    // Lines[0] is the header, except in the lines before the first header.
    struct TSection
    {
        std::vector<TLine> Lines;
        quint64 Order = 0;
        QString Key; // folded name; empty for the lines before the first header
    };
    using TSectionIt = std::list<TSection>::iterator;

    static void Classify(TLine &ALine);
    void Count(const TLine &ALine, int ADelta);
    // Classifies a new or changed line and counts it.
    void Take(TLine &ALine);
    static QString FoldKey(QStringView AName);
    static bool SameName(QStringView A, QStringView B);

    std::optional<TSectionIt> Find(QStringView ASection) const;
    static qsizetype FindKey(const TSection &ASection, QStringView AIdent);
    quint8 NewLineEnd() const;
    TLine *LastLine();
    void Index(TSectionIt ASection);
    void Unindex(TSectionIt ASection);

    // The first element holds the lines before the first header.
    mutable std::list<TSection> FSections;
    // Folded name -> sections of that name, in file order.
    QHash<QString, std::deque<TSectionIt>> FIndex;
    quint64 FNextOrder = 1;
    qsizetype FCounts[3] = {0, 0, 0};
};
