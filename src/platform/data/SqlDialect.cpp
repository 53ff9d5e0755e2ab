/*
 * Rewrites T-SQL for SQLite and prepares statements for binding. Lex cuts the text into typed
 * tokens with start and end offsets, and TScanner indexes only the tokens that are neither blanks
 * nor comments, so lookahead skips them. ToSQLite gathers edits by offset and ApplyEdits performs
 * them from the end of the text backwards. ExtractParams swaps each parameter token for "?", while
 * MainTable and QuoteName work on table names for either dialect.
 */
#include "SqlDialect.h"

#include <QList>
#include <QSet>

namespace SqlDialect {

namespace {

struct TToken
{
    // Literal holds '...' and N'...' texts, while Quoted holds "...", [...] and `...` names.
    enum TKind { Space, Comment, Word, Number, Literal, Quoted, Param, Punct };
    TKind Kind;
    qsizetype Start;
    // Start is an offset into the lexed string.
    qsizetype End; // one past the last character
};

bool IsWordStart(QChar c)
{
    // "@" and "#" start words, so variables and temporary tables such as "@id" and "#tmp" are
    // single words.
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#');
}

bool IsWordChar(QChar c)
{
    // "$" may follow inside a word but never starts one.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#')
        || c == QLatin1Char('$');
}

bool IsParamChar(QChar c)
{
    // Only ASCII letters, digits and "_" are allowed, so ":id," ends the name at the comma.
    return (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('_');
}

// Skips a run quoted by AOpen/AClose where a doubled AClose stands for itself.
qsizetype SkipQuoted(const QString &S, qsizetype i, QChar AClose)
{
    // This steps over the opening character. The result is one past the closing character, or the
    // end of the text when it is never closed. For example, 'it''s' stays one run.
    ++i;
    while (i < S.size()) {
        if (S.at(i) == AClose) {
            if (i + 1 < S.size() && S.at(i + 1) == AClose) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

QList<TToken> Lex(const QString &S)
{
    QList<TToken> tokens;
    qsizetype i = 0;
    const qsizetype n = S.size();
    // Each pass makes exactly one token and the tokens touch end to end, so together they give
    // back S. ExtractParams depends on this.
    while (i < n) {
        const qsizetype start = i;
        const QChar c = S.at(i);
        TToken::TKind kind = TToken::Punct;
        if (c.isSpace()) {
            while (i < n && S.at(i).isSpace())
                ++i;
            kind = TToken::Space;
        } else if (c == QLatin1Char('-') && i + 1 < n && S.at(i + 1) == QLatin1Char('-')) {
            // The newline is left out of the comment and becomes part of the next Space token.
            while (i < n && S.at(i) != QLatin1Char('\n'))
                ++i;
            kind = TToken::Comment;
        } else if (c == QLatin1Char('/') && i + 1 < n && S.at(i + 1) == QLatin1Char('*')) {
            // T-SQL block comments nest.
            int depth = 0;
            while (i < n) {
                if (S.at(i) == QLatin1Char('/') && i + 1 < n && S.at(i + 1) == QLatin1Char('*')) {
                    ++depth;
                    i += 2;
                } else if (S.at(i) == QLatin1Char('*') && i + 1 < n && S.at(i + 1) == QLatin1Char('/')) {
                    i += 2;
                    if (--depth == 0)
                        break;
                } else {
                    ++i;
                }
            }
            kind = TToken::Comment;
        } else if (c == QLatin1Char('\'')) {
            i = SkipQuoted(S, i, QLatin1Char('\''));
            kind = TToken::Literal;
        } else if ((c == QLatin1Char('N') || c == QLatin1Char('n')) && i + 1 < n && S.at(i + 1) == QLatin1Char('\'')) {
            // The token starts at the N, but the quoted run starts at the quote that follows it.
            i = SkipQuoted(S, i + 1, QLatin1Char('\''));
            kind = TToken::Literal;
        } else if (c == QLatin1Char('"')) {
            i = SkipQuoted(S, i, QLatin1Char('"'));
            kind = TToken::Quoted;
        } else if (c == QLatin1Char('[')) {
            i = SkipQuoted(S, i, QLatin1Char(']'));
            kind = TToken::Quoted;
        } else if (c == QLatin1Char('`')) {
            i = SkipQuoted(S, i, QLatin1Char('`'));
            kind = TToken::Quoted;
        } else if (c == QLatin1Char(':')) {
            // Two colons form a single Punct token, so neither colon starts a parameter.
            if (i + 1 < n && S.at(i + 1) == QLatin1Char(':')) {
                i += 2;
            } else if (i + 1 < n && IsParamChar(S.at(i + 1))) {
                ++i;
                while (i < n && IsParamChar(S.at(i)))
                    ++i;
                kind = TToken::Param;
            } else {
                // A colon that is not followed by a name character is a Punct on its own.
                ++i;
            }
        } else if (c.isDigit()) {
            // Letters and dots are taken in too, so "1.5" and "0x1F" are each one Number.
            while (i < n && (S.at(i).isLetterOrNumber() || S.at(i) == QLatin1Char('.')))
                ++i;
            kind = TToken::Number;
        } else if (IsWordStart(c)) {
            while (i < n && IsWordChar(S.at(i)))
                ++i;
            kind = TToken::Word;
        } else {
            // Any other character becomes a one-character Punct.
            ++i;
        }
        tokens.append(TToken{kind, start, i});
    }
    return tokens;
}

struct TEdit
{
    qsizetype Start;
    qsizetype End;
    QString Text;
};

class TScanner
{
public:
    explicit TScanner(const QString &S) : FS(S), FTokens(Lex(S))
    {
        for (int i = 0; i < FTokens.size(); ++i)
            if (FTokens.at(i).Kind != TToken::Space && FTokens.at(i).Kind != TToken::Comment)
                FSig.append(i);
    }

    int Count() const { return int(FSig.size()); }
    const TToken &Tok(int k) const { return FTokens.at(FSig.at(k)); }
    QStringView Text(int k) const { return QStringView(FS).mid(Tok(k).Start, Tok(k).End - Tok(k).Start); }
    bool IsWord(int k, QStringView AWord) const
    {
        // The bounds check makes lookahead past the last token false instead of out of range.
        return k < Count() && Tok(k).Kind == TToken::Word && Text(k).compare(AWord, Qt::CaseInsensitive) == 0;
    }
    bool IsPunct(int k, QChar AChar) const
    {
        return k < Count() && Tok(k).Kind == TToken::Punct && Text(k) == QStringView(&AChar, 1);
    }

private:
    // Only a reference is held, so the scanned string must outlive the scanner.
    const QString &FS;
    QList<TToken> FTokens;
    QList<int> FSig; // tokens that are neither blanks nor comments
};

bool IsTableHint(QStringView AWord)
{
    static const QSet<QString> hints = {
        QStringLiteral("nolock"),        QStringLiteral("readuncommitted"), QStringLiteral("readcommitted"),
        QStringLiteral("readcommittedlock"), QStringLiteral("repeatableread"), QStringLiteral("serializable"),
        QStringLiteral("holdlock"),      QStringLiteral("updlock"),         QStringLiteral("xlock"),
        QStringLiteral("rowlock"),       QStringLiteral("paglock"),         QStringLiteral("tablock"),
        QStringLiteral("tablockx"),      QStringLiteral("readpast"),        QStringLiteral("nowait"),
    };
    // Hints are matched without regard to case.
    return hints.contains(AWord.toString().toLower());
}

// "with ( hint [, hint]... )" starting at k: index of ")" or -1.
int MatchHints(const TScanner &T, int k)
{
    // Any other form gives -1 and is left as written. For example, "with (nolock, index(ix))"
    // fails because "index" is not in the set.
    if (!T.IsWord(k, u"with") || !T.IsPunct(k + 1, QLatin1Char('(')))
        return -1;
    int j = k + 2;
    while (j < T.Count()) {
        if (T.Tok(j).Kind != TToken::Word || !IsTableHint(T.Text(j)))
            return -1;
        ++j;
        if (T.IsPunct(j, QLatin1Char(')')))
            return j;
        if (!T.IsPunct(j, QLatin1Char(',')))
            return -1;
        ++j;
    }
    return -1;
}

QString ApplyEdits(QString S, QList<TEdit> AEdits)
{
    // Edits are applied from the largest start down, so each replacement leaves the offsets of the
    // earlier edits valid.
    std::stable_sort(AEdits.begin(), AEdits.end(), [](const TEdit &a, const TEdit &b) { return a.Start > b.Start; });
    for (const TEdit &e : std::as_const(AEdits))
        S.replace(e.Start, e.End - e.Start, e.Text);
    return S;
}

} // namespace

QString ToSQLite(const QString &ATSql)
{
    const TScanner T(ATSql);
    QList<TEdit> edits;
    for (int k = 0; k < T.Count(); ++k) {
        const int close = MatchHints(T, k);
        if (close >= 0) {
            // The whole span from "with" to ")" is removed.
            edits.append(TEdit{T.Tok(k).Start, T.Tok(close).End, QString()});
            k = close;
            continue;
        }
        if (!T.IsWord(k, u"select"))
            continue;
        int top = k + 1;
        // This covers "select distinct top 5" and "select all top 5".
        if (T.IsWord(top, u"distinct") || T.IsWord(top, u"all"))
            ++top;
        if (!T.IsWord(top, u"top"))
            continue;
        int last = -1;
        QString count;
        const auto isCount = [&](int j) {
            return j < T.Count() && (T.Tok(j).Kind == TToken::Number || T.Tok(j).Kind == TToken::Param);
        };
        // "top 10", "top (10)" and "top :n" are accepted here.
        if (isCount(top + 1)) {
            last = top + 1;
            count = T.Text(last).toString();
        } else if (T.IsPunct(top + 1, QLatin1Char('(')) && isCount(top + 2) && T.IsPunct(top + 3, QLatin1Char(')'))) {
            last = top + 3;
            count = T.Text(top + 2).toString();
        }
        // "top n percent" and "with ties" have no SQLite form: left for the engine to reject.
        if (last < 0 || T.IsWord(last + 1, u"percent") || T.IsWord(last + 1, u"with"))
            continue;
        // For example, "select top 5 a from t where x = 1" becomes "select  a from t where x = 1
        // limit 5".
        edits.append(TEdit{T.Tok(top).Start, T.Tok(last).End, QString()});
        // The select ends at the parenthesis that closes its subquery, a ";" or the end.
        int depth = 0;
        int end = last + 1;
        for (; end < T.Count(); ++end) {
            if (T.IsPunct(end, QLatin1Char('(')))
                ++depth;
            else if (T.IsPunct(end, QLatin1Char(')')) && depth-- == 0)
                break;
            else if (depth == 0 && T.IsPunct(end, QLatin1Char(';')))
                break;
        }
        // After the last token of the select, never after a trailing comment.
        const qsizetype at = T.Tok(end - 1).End;
        edits.append(TEdit{at, at, QStringLiteral(" limit ") + count});
    }
    return ApplyEdits(ATSql, edits);
}

QString ExtractParams(const QString &ASql, QStringList &AOccurrences)
{
    // Every occurrence is recorded in order, repeats included. "a = :p or b = :p" gives "a = ? or
    // b = ?" with the list p, p. A ":p" inside a literal or a comment is part of that token and
    // stays unchanged.
    AOccurrences.clear();
    QString result;
    result.reserve(ASql.size());
    const QList<TToken> tokens = Lex(ASql);
    for (const TToken &t : tokens) {
        if (t.Kind == TToken::Param) {
            // The name is stored without its colon.
            AOccurrences.append(ASql.mid(t.Start + 1, t.End - t.Start - 1));
            result += QLatin1Char('?');
        } else {
            result += QStringView(ASql).mid(t.Start, t.End - t.Start);
        }
    }
    return result;
}

QString MainTable(const QString &ASql)
{
    const TScanner T(ASql);
    if (!T.IsWord(0, u"select"))
        return QString();
    int depth = 0;
    int k = 1;
    // The loop looks for "from" at depth 0, passing over subqueries in the column list. Without
    // one, k runs past the end and the name stays empty.
    for (; k < T.Count(); ++k) {
        if (T.IsPunct(k, QLatin1Char('(')))
            ++depth;
        else if (T.IsPunct(k, QLatin1Char(')')))
            --depth;
        else if (depth == 0 && T.IsWord(k, u"from"))
            break;
    }
    ++k;
    QString name;
    // Dotted parts are joined as written, brackets included, so "dbo.[Orders]" comes back
    // unchanged.
    while (k < T.Count() && (T.Tok(k).Kind == TToken::Word || T.Tok(k).Kind == TToken::Quoted)) {
        name += T.Text(k);
        if (!T.IsPunct(k + 1, QLatin1Char('.')))
            break;
        name += QLatin1Char('.');
        k += 2;
    }
    if (name.isEmpty())
        return QString();
    static const QList<QStringView> ends = {u"where", u"order", u"group", u"having", u"union", u"except", u"intersect"};
    for (++k; k < T.Count(); ++k) {
        if (T.IsPunct(k, QLatin1Char('(')))
            ++depth;
        else if (T.IsPunct(k, QLatin1Char(')')))
            --depth;
        if (depth != 0)
            continue;
        // A comma or a join at the top level means more than one table, for example "select * from
        // a, b", and the result is empty.
        if (T.IsPunct(k, QLatin1Char(',')) || T.IsWord(k, u"join"))
            return QString();
        if (T.IsPunct(k, QLatin1Char(';')))
            break;
        bool end = false;
        // The scan stops at the first of these clause words at depth 0, leaving a single table.
        for (QStringView word : ends)
            end = end || T.IsWord(k, word);
        if (end)
            break;
    }
    return name;
}

QString QuoteName(const QString &AName, bool ASQLite)
{
    const QStringList parts = AName.split(QLatin1Char('.'));
    QStringList quoted;
    for (QString part : parts) {
        part = part.trimmed();
        // One enclosing pair of brackets or double quotes is removed before quoting again.
        if (part.size() >= 2
            && ((part.startsWith(QLatin1Char('[')) && part.endsWith(QLatin1Char(']')))
                || (part.startsWith(QLatin1Char('"')) && part.endsWith(QLatin1Char('"')))))
            part = part.mid(1, part.size() - 2);
        if (ASQLite)
            quoted.append(QLatin1Char('"') + QString(part).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'));
        else
            quoted.append(QLatin1Char('[') + QString(part).replace(QLatin1Char(']'), QStringLiteral("]]")) + QLatin1Char(']'));
    }
    return quoted.join(QLatin1Char('.'));
}

} // namespace SqlDialect
