/*
 * Executes T-SQL batches on a SQLite file and answers with TTdsItem lists as a TDS server would:
 * rows with column types, messages, environment changes and DONE records. A small lexer cuts a
 * batch into statements without needing semicolons. Run first checks every statement's syntax
 * through Compiles; RunStatements then hands each statement to RunOne, which serves variables,
 * transactions, control flow and table definitions itself and passes the rest through Translate to
 * RunSql. Registered SQLite functions, temp views under catalogue names, a replaced NOCASE
 * collation and two standin_ catalogue tables imitate the server's answers. A transaction reaches
 * SQLite only at its first write or locking read.
 */
#include "TdsEngine.h"

#include "platform/data/SqlDialect.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace TestSupport {

namespace {

// ------------------------------------------------------------------ lexing

struct TTok
{
    // Literal covers '..', N'..' and X'..'; Quoted covers "..." and [...]; Var covers both @name
    // and @@name.
    enum TKind { Space, Comment, Word, Number, Literal, Quoted, Var, Punct } Kind;
    QString Text;
};

bool WordStart(QChar c)
{
    // A leading "#" keeps a temporary table name such as #t a single word.
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('#');
}

bool WordChar(QChar c)
{
    // "$" may follow the first character of a word but cannot begin one.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#') || c == QLatin1Char('$');
}

// Starts on the opening character and returns one past the closing one. A doubled closer is an
// escaped one, so 'it''s' is one token; an unclosed one runs to the end of the text.
qsizetype SkipQuoted(const QString &S, qsizetype i, QChar AClose)
{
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

// Cuts S into tokens that together cover every character, blanks and comments included.
QList<TTok> Lex(const QString &S)
{
    QList<TTok> tokens;
    qsizetype i = 0;
    const qsizetype n = S.size();
    while (i < n) {
        const qsizetype start = i;
        const QChar c = S.at(i);
        TTok::TKind kind = TTok::Punct;
        if (c.isSpace()) {
            while (i < n && S.at(i).isSpace())
                ++i;
            kind = TTok::Space;
        } else if (c == QLatin1Char('-') && i + 1 < n && S.at(i + 1) == QLatin1Char('-')) {
            // Runs up to the newline, which is left for the next Space token.
            while (i < n && S.at(i) != QLatin1Char('\n'))
                ++i;
            kind = TTok::Comment;
        } else if (c == QLatin1Char('/') && i + 1 < n && S.at(i + 1) == QLatin1Char('*')) {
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
            kind = TTok::Comment;
        } else if (c == QLatin1Char('\'')) {
            // 'it''s' is one literal; its quotes stay in Text.
            i = SkipQuoted(S, i, QLatin1Char('\''));
            kind = TTok::Literal;
        } else if ((c == QLatin1Char('N') || c == QLatin1Char('n') || c == QLatin1Char('X') || c == QLatin1Char('x'))
                   && i + 1 < n && S.at(i + 1) == QLatin1Char('\'')) {
            // N'..' and X'..': the prefix stays in the token, and skipping starts at the quote.
            i = SkipQuoted(S, i + 1, QLatin1Char('\''));
            kind = TTok::Literal;
        } else if (c == QLatin1Char('"')) {
            i = SkipQuoted(S, i, QLatin1Char('"'));
            kind = TTok::Quoted;
        } else if (c == QLatin1Char('[')) {
            // [name] closes on "]", with "]]" standing for one "]".
            i = SkipQuoted(S, i, QLatin1Char(']'));
            kind = TTok::Quoted;
        } else if (c == QLatin1Char('@')) {
            // "@" is allowed inside, so @@rowcount becomes a single Var token.
            ++i;
            while (i < n && (WordChar(S.at(i)) || S.at(i) == QLatin1Char('@')))
                ++i;
            kind = TTok::Var;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && S.at(i + 1).isDigit())) {
            // Letters and dots are taken in too, so 1.5e3, .5 and 0x0A1B each stay one Number.
            while (i < n && (S.at(i).isLetterOrNumber() || S.at(i) == QLatin1Char('.')))
                ++i;
            kind = TTok::Number;
        } else if (WordStart(c)) {
            while (i < n && WordChar(S.at(i)))
                ++i;
            kind = TTok::Word;
        } else {
            // Operators of two characters stay one token.
            static const QStringList pairs = {QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>"),
                                              QStringLiteral("!="), QStringLiteral("!<"), QStringLiteral("!>"),
                                              QStringLiteral("||")};
            // Any other character is a one-character Punct unless it starts one of the pairs
            // above.
            i += i + 1 < n && pairs.contains(S.mid(i, 2)) ? 2 : 1;
        }
        QString text = S.mid(start, i - start);
        // A binary literal 0x0A1B is SQLite's x'0A1B'.
        if (kind == TTok::Number && text.size() > 2 && text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            text = QStringLiteral("x'") + text.mid(2) + QLatin1Char('\'');
        tokens.append(TTok{kind, text});
    }
    return tokens;
}

// The tokens that are neither blanks nor comments, with their texts.
struct TToks
{
    // Blanks and comments are dropped, so statements rebuilt from these tokens come out with
    // single blanks.
    explicit TToks(const QString &S)
    {
        for (const TTok &t : Lex(S))
            if (t.Kind != TTok::Space && t.Kind != TTok::Comment)
                List.append(t);
    }
    explicit TToks(QList<TTok> AList)
        : List(std::move(AList))
    {
    }
    int Count() const { return int(List.size()); }
    // An index out of range answers false, so callers may probe k - 1 or j + 1 without checking
    // bounds.
    bool Is(int k, const char *AWord) const
    {
        return k >= 0 && k < Count() && List.at(k).Kind == TTok::Word
               && List.at(k).Text.compare(QLatin1String(AWord), Qt::CaseInsensitive) == 0;
    }
    bool IsPunct(int k, char c) const
    {
        return k >= 0 && k < Count() && List.at(k).Kind == TTok::Punct && List.at(k).Text == QLatin1Char(c);
    }
    // Empty past the end.
    QString Lower(int k) const { return k < Count() ? List.at(k).Text.toLower() : QString(); }
    // Tokens [AFrom, ATo) joined back with blanks.
    QString Join(int AFrom, int ATo) const
    {
        QString s;
        for (int k = AFrom; k < ATo && k < Count(); ++k) {
            if (!s.isEmpty())
                s += QLatin1Char(' ');
            s += List.at(k).Text;
        }
        return s;
    }
    QList<TTok> List;
};

// Only a matching outer pair is removed; a doubled quote inside is left as it is.
QString Unquote(QString AName)
{
    if (AName.size() >= 2
        && ((AName.startsWith(QLatin1Char('[')) && AName.endsWith(QLatin1Char(']')))
            || (AName.startsWith(QLatin1Char('"')) && AName.endsWith(QLatin1Char('"')))))
        AName = AName.mid(1, AName.size() - 2);
    return AName;
}

// A table name as written ("[dbo].[config]", "Corvana.dbo.config") without
// its schema and database.
QString BareName(const QString &AName)
{
    // Keeps the last dotted part, so "db.dbo.[t]" gives "t".
    const QStringList parts = AName.split(QLatin1Char('.'));
    return Unquote(parts.last().trimmed());
}

// N'it''s' gives it's: the N prefix, the outer quotes and the doubling all go.
QString LiteralText(const QString &ALiteral)
{
    QString s = ALiteral;
    if (s.startsWith(QLatin1Char('N')) || s.startsWith(QLatin1Char('n')))
        s.remove(0, 1);
    if (s.size() >= 2)
        s = s.mid(1, s.size() - 2);
    return s.replace(QStringLiteral("''"), QStringLiteral("'"));
}

bool StatementWord(const QString &ALower)
{
    // The words that can begin a statement, used both to split a batch and to find where an IF's
    // condition ends.
    static const QStringList words = {
        QStringLiteral("begin"),    QStringLiteral("create"),    QStringLiteral("drop"),     QStringLiteral("alter"),
        QStringLiteral("insert"),   QStringLiteral("update"),    QStringLiteral("delete"),   QStringLiteral("select"),
        QStringLiteral("set"),      QStringLiteral("exec"),      QStringLiteral("execute"),  QStringLiteral("print"),
        QStringLiteral("return"),   QStringLiteral("raiserror"), QStringLiteral("throw"),    QStringLiteral("declare"),
        QStringLiteral("waitfor"),  QStringLiteral("commit"),    QStringLiteral("rollback"), QStringLiteral("use"),
        QStringLiteral("truncate"), QStringLiteral("if"),        QStringLiteral("save"),
    };
    return words.contains(ALower);
}

bool TransactionWord(const TToks &T, int k)
{
    // The word after BEGIN, COMMIT, ROLLBACK or SAVE that marks transaction control.
    return T.Is(k, "tran") || T.Is(k, "transaction") || T.Is(k, "work");
}

// Whether the token at k names a transaction or a savepoint after BEGIN
// TRAN, COMMIT, ROLLBACK or SAVE TRAN.
bool TransactionName(const TToks &T, int k)
{
    // Variables and quoted names always count as names; a plain word counts unless it could begin
    // the next statement or close a block.
    const TTok &t = T.List.at(k);
    if (t.Kind == TTok::Var || t.Kind == TTok::Quoted)
        return true;
    return t.Kind == TTok::Word && !StatementWord(t.Text.toLower()) && !T.Is(k, "end") && !T.Is(k, "else")
           && !T.Is(k, "with");
}

// Whether the word at j begins a statement of its own after the one that
// began at k (T-SQL needs no ";" between statements).
bool StartsStatement(const TToks &T, int k, int j)
{
    // An ALTER statement is never split. Otherwise, "insert into t values (1) select 2" splits
    // before SELECT. "insert into t select 1", a SELECT after UNION, ALL, EXCEPT or INTERSECT, one
    // inside a WITH, and the body of CREATE VIEW all stay in the statement that began at k.
    if (T.List.at(j).Kind != TTok::Word || !StatementWord(T.Lower(j)) || T.Is(k, "alter"))
        return false;
    // SAVE starts a statement only as SAVE TRAN or SAVE TRANSACTION.
    if (T.Is(j, "save"))
        return TransactionWord(T, j + 1);
    const auto seen = [&](const char *AWord) {
        for (int m = k; m < j; ++m)
            if (T.Is(m, AWord))
                return true;
        return false;
    };
    if (T.Is(j, "select"))
        return !(T.Is(j - 1, "union") || T.Is(j - 1, "all") || T.Is(j - 1, "except") || T.Is(j - 1, "intersect")
                 || T.Is(k, "with") || (T.Is(k, "insert") && !seen("values") && !seen("select"))
                 || (T.Is(k, "create") && seen("view")));
    // "on delete cascade", MERGE's branches and a trigger's body keep INSERT, UPDATE and DELETE
    // inside the current statement.
    if (T.Is(j, "insert") || T.Is(j, "update") || T.Is(j, "delete"))
        return !T.Is(j - 1, "on") && !T.Is(k, "merge") && !(T.Is(k, "create") && seen("trigger"));
    // The first SET of an UPDATE belongs to it, and "on delete set null" is recognised by the ON
    // two tokens back.
    if (T.Is(j, "set"))
        return !(T.Is(k, "update") && !seen("set")) && !T.Is(j - 2, "on") && !T.Is(k, "merge");
    // Inside CREATE, as in a procedure or trigger body, BEGIN and IF do not split.
    if (T.Is(j, "begin") || T.Is(j, "if"))
        return !T.Is(k, "create");
    // "create table ... references T on delete ..." never reaches here; the
    // other statement words always begin a statement.
    return !T.Is(j - 1, "on");
}

// Index one past the END matching the BEGIN at k (CASE ... END counted too).
int BlockEnd(const TToks &T, int k)
{
    // BEGIN TRAN, BEGIN TRY and BEGIN CATCH open no block; CASE does, because it also closes with
    // END. "begin select case when 1 = 1 then 1 end end" goes 1, 2, 1, 0 and returns one past the
    // last END.
    int depth = 0;
    for (int j = k; j < T.Count(); ++j) {
        if ((T.Is(j, "begin") && !TransactionWord(T, j + 1) && !T.Is(j + 1, "try") && !T.Is(j + 1, "catch"))
            || T.Is(j, "case"))
            ++depth;
        else if (T.Is(j, "end") && --depth == 0)
            return j + 1;
    }
    // Without a matching END the block takes the rest of the batch.
    return T.Count();
}

// Where the statement that starts at k ends (one past its last token).
int StatementEnd(const TToks &T, int k)
{
    // SET with an option word: "set nocount on" ends after ON, and "set lock_timeout -1" ends
    // after the number. "set nocount, xact_abort on" steps over each comma. SET @var falls through
    // to the general rule.
    if (T.Is(k, "set") && k + 1 < T.Count() && T.List.at(k + 1).Kind == TTok::Word) {
        int j = k + 1;
        if (T.Is(j, "transaction")) {
            // "set transaction isolation level read committed": j moves to READ, then to
            // COMMITTED, so the statement is six tokens; with SERIALIZABLE it is five.
            j += 3; // transaction isolation level
            if (T.Is(j, "read") || T.Is(j, "repeatable"))
                ++j;
            return qMin(j + 1, T.Count());
        }
        // In set identity_insert t on, the table name may be several tokens, up to ON or OFF.
        if (T.Is(j, "identity_insert")) {
            while (j < T.Count() && !T.Is(j, "on") && !T.Is(j, "off"))
                ++j;
            return qMin(j + 1, T.Count());
        }
        while (j + 1 < T.Count() && T.IsPunct(j + 1, ','))
            j += 2;
        ++j;
        if (T.IsPunct(j, '-'))
            ++j;
        return qMin(j + 1, T.Count());
    }
    // A transaction control statement is its word, an optional TRAN, TRANSACTION or WORK, and an
    // optional name.
    if ((T.Is(k, "begin") && TransactionWord(T, k + 1)) || T.Is(k, "commit") || T.Is(k, "rollback")
        || (T.Is(k, "save") && TransactionWord(T, k + 1))) {
        int j = k + 1;
        if (TransactionWord(T, j))
            ++j;
        // A transaction's or savepoint's name ("work" takes none).
        if (!T.Is(j - 1, "work") && j < T.Count() && TransactionName(T, j))
            ++j;
        return j;
    }
    // IF: the condition runs to the first statement word outside parentheses. The body is a BEGIN
    // block or one statement, and an optional ";" and an ELSE branch are taken in as well.
    if (T.Is(k, "if")) {
        int depth = 0;
        int j = k + 1;
        for (; j < T.Count(); ++j) {
            if (T.IsPunct(j, '('))
                ++depth;
            else if (T.IsPunct(j, ')'))
                --depth;
            else if (depth == 0 && j > k + 1 && T.List.at(j).Kind == TTok::Word && StatementWord(T.Lower(j)))
                break;
        }
        int end = T.Is(j, "begin") && !TransactionWord(T, j + 1) ? BlockEnd(T, j) : StatementEnd(T, j);
        if (T.IsPunct(end, ';'))
            ++end;
        if (T.Is(end, "else"))
            end = T.Is(end + 1, "begin") ? BlockEnd(T, end + 1) : StatementEnd(T, end + 1);
        return end;
    }
    // Any other BEGIN is a block, the transaction forms having been handled above.
    if (T.Is(k, "begin"))
        return BlockEnd(T, k);
    // General rule: parentheses and CASE..END nest. At depth 0 the statement ends at ";", ELSE or
    // END, or where StartsStatement sees a new statement. An END at depth above 0 closes a CASE.
    int depth = 0;
    for (int j = k; j < T.Count(); ++j) {
        if (T.IsPunct(j, '(') || T.Is(j, "case"))
            ++depth;
        else if (T.IsPunct(j, ')') || (T.Is(j, "end") && depth > 0))
            --depth;
        else if (depth == 0 && (T.IsPunct(j, ';') || T.Is(j, "else") || T.Is(j, "end")))
            return j;
        else if (depth == 0 && j > k && StartsStatement(T, k, j))
            return j;
    }
    return T.Count();
}

// Cuts a batch into statements, each a TToks of its own tokens; lone ";" tokens are skipped.
QList<TToks> Split(const QString &ABatch)
{
    const TToks all(ABatch);
    QList<TToks> statements;
    int k = 0;
    while (k < all.Count()) {
        if (all.IsPunct(k, ';')) {
            ++k;
            continue;
        }
        // qMax forces progress: a stray END at k makes StatementEnd return k, and the END becomes
        // a one-token statement.
        const int end = qMax(k + 1, StatementEnd(all, k));
        statements.append(TToks(all.List.mid(k, end - k)));
        k = end;
    }
    return statements;
}

// ------------------------------------------------------------------ values

QString TypeBase(const QString &AType)
{
    // "nvarchar(50)" gives "nvarchar"; the result is always lower case.
    const qsizetype paren = AType.indexOf(QLatin1Char('('));
    return (paren < 0 ? AType : AType.left(paren)).trimmed().toLower();
}

int TypeLength(const QString &AType)
{
    // The first number after "(": "decimal(10,2)" gives 10, while "varchar(max)" and "int" give
    // -1.
    static const QRegularExpression number(QStringLiteral("\\((\\d+)"));
    const auto match = number.match(AType);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

bool IsTextType(const QString &ABase)
{
    // uniqueidentifier and sysname count as text, so they get the case-insensitive comparison too.
    return ABase == QLatin1String("varchar") || ABase == QLatin1String("nvarchar") || ABase == QLatin1String("char")
           || ABase == QLatin1String("nchar") || ABase == QLatin1String("text") || ABase == QLatin1String("ntext")
           || ABase == QLatin1String("sysname") || ABase == QLatin1String("uniqueidentifier");
}

QString Affinity(const QString &ABase)
{
    // The order of tests matters: bigint, smallint and tinyint end with "int", smallmoney ends
    // with "money", and varbinary contains "binary". Text types get NOCASE, which the constructor
    // replaces with CompareText; anything else, such as datetime, is plain TEXT.
    if (ABase.endsWith(QLatin1String("int")) || ABase == QLatin1String("bit"))
        return QStringLiteral("INTEGER");
    if (ABase == QLatin1String("float") || ABase == QLatin1String("real"))
        return QStringLiteral("REAL");
    if (ABase == QLatin1String("decimal") || ABase == QLatin1String("numeric")
        || ABase.endsWith(QLatin1String("money")))
        return QStringLiteral("NUMERIC");
    if (ABase.contains(QLatin1String("binary")) || ABase == QLatin1String("image"))
        return QStringLiteral("BLOB");
    if (IsTextType(ABase))
        return QStringLiteral("TEXT COLLATE NOCASE");
    return QStringLiteral("TEXT");
}

QString FromUtf8(const unsigned char *AText, int ABytes)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(AText), ABytes);
}

// Whether every value of column AColumn is a date and time as getdate()
// gives it: an expression without a declared type is then datetime.
bool DateTimes(const QList<QVariantList> &ARows, int AColumn)
{
    // Null values are skipped, but a column with no non-null value gives false. The format is the
    // one Now produces and the one RunSql binds dates in.
    static const QRegularExpression format(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"));
    bool any = false;
    for (const QVariantList &row : ARows) {
        const QVariant &value = row.at(AColumn);
        if (value.isNull())
            continue;
        if (!format.match(value.toString()).hasMatch())
            return false;
        any = true;
    }
    return any;
}

// ------------------------------------------------------------ SQLite hooks

int CompareText(void *, int ALength1, const void *AText1, int ALength2, const void *AText2)
{
    // Trailing blanks are cut and case is ignored, so 'abc  ' equals 'ABC'. The constructor
    // registers this as NOCASE for the connection.
    auto trimmed = [](const void *AText, int ALength) {
        const char *p = static_cast<const char *>(AText);
        while (ALength > 0 && p[ALength - 1] == ' ')
            --ALength;
        return QString::fromUtf8(p, ALength);
    };
    return trimmed(AText1, ALength1).compare(trimmed(AText2, ALength2), Qt::CaseInsensitive);
}

TTdsEngine *EngineOf(sqlite3_context *AContext)
{
    // Valid only for functions registered with this engine as user data; standin_units has none
    // and never calls it.
    return static_cast<TTdsEngine *>(sqlite3_user_data(AContext));
}

void ResultText(sqlite3_context *AContext, const QString &AText)
{
    const QByteArray utf8 = AText.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes before the local QByteArray goes away.
    sqlite3_result_text(AContext, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

QString ArgText(sqlite3_value *AValue)
{
    const unsigned char *text = sqlite3_value_text(AValue);
    // A NULL value gives no text pointer, and so an empty string.
    return text ? FromUtf8(text, sqlite3_value_bytes(AValue)) : QString();
}

} // namespace

// ---------------------------------------------------------------- TTdsEngine

struct TTdsEngine::TState
{
};

namespace {

void Now(sqlite3_context *AContext, int, sqlite3_value **)
{
    // The same format that DateTimes recognises.
    ResultText(AContext, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
}

void UtcNow(sqlite3_context *AContext, int, sqlite3_value **)
{
    ResultText(AContext, QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
}

void Len(sqlite3_context *AContext, int, sqlite3_value **AArgs)
{
    // Trailing blanks are not counted, and characters are counted in UTF-16 units: 'ab  ' gives 2.
    if (sqlite3_value_type(AArgs[0]) == SQLITE_NULL)
        return sqlite3_result_null(AContext);
    QString text = ArgText(AArgs[0]);
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    sqlite3_result_int64(AContext, text.size());
}

void DataLength(sqlite3_context *AContext, int, sqlite3_value **AArgs)
{
    if (sqlite3_value_type(AArgs[0]) == SQLITE_NULL)
        return sqlite3_result_null(AContext);
    // Text counts two bytes per UTF-16 unit whatever the column's type, so 'abc' gives 6; a blob
    // gives its byte count.
    sqlite3_result_int64(AContext, sqlite3_value_type(AArgs[0]) == SQLITE_BLOB ? sqlite3_value_bytes(AArgs[0])
                                                                               : ArgText(AArgs[0]).size() * 2);
}

// The length that a varchar(n)/nvarchar(n) limit counts: UTF-16 code units
// for nvarchar; for varchar the bytes of Windows-1252, where a character
// outside it becomes one "?" per UTF-16 unit, so the same count. Bytes for
// binary values.
void Units(sqlite3_context *AContext, int, sqlite3_value **AArgs)
{
    if (sqlite3_value_type(AArgs[0]) == SQLITE_NULL)
        return sqlite3_result_null(AContext);
    // For text, 'é' gives 1 although it takes two UTF-8 bytes.
    if (sqlite3_value_type(AArgs[0]) == SQLITE_BLOB)
        return sqlite3_result_int64(AContext, sqlite3_value_bytes(AArgs[0]));
    sqlite3_result_int64(AContext, ArgText(AArgs[0]).size());
}

// Keeps a row's key values, as SQL Server shows them after "The duplicate
// key value is".
void KeyValues(sqlite3_context *AContext, int ACount, sqlite3_value **AArgs)
{
    // NULL shows as <NULL>, a blob as 0x with upper-case hex, and anything else as its text. Each
    // call replaces the kept values through SetKeyValues, so the last row reached wins. The
    // function returns NULL because only the side effect matters.
    QStringList values;
    for (int i = 0; i < ACount; ++i) {
        switch (sqlite3_value_type(AArgs[i])) {
        case SQLITE_NULL:
            values.append(QStringLiteral("<NULL>"));
            break;
        case SQLITE_BLOB:
            values.append(QStringLiteral("0x")
                          + QString::fromLatin1(QByteArray(static_cast<const char *>(sqlite3_value_blob(AArgs[i])),
                                                           sqlite3_value_bytes(AArgs[i]))
                                                    .toHex()
                                                    .toUpper()));
            break;
        default:
            values.append(ArgText(AArgs[i]));
        }
    }
    EngineOf(AContext)->SetKeyValues(values);
    sqlite3_result_null(AContext);
}

void DbName(sqlite3_context *AContext, int, sqlite3_value **)
{
    ResultText(AContext, EngineOf(AContext)->Database());
}

void LoginName(sqlite3_context *AContext, int, sqlite3_value **)
{
    ResultText(AContext, EngineOf(AContext)->Login());
}

void HasDbAccess(sqlite3_context *AContext, int, sqlite3_value **AArgs)
{
    const QString name = ArgText(AArgs[0]);
    // The current database and master, tempdb and msdb, compared without case, give 1; any other
    // name gives 0.
    const bool yes = name.compare(EngineOf(AContext)->Database(), Qt::CaseInsensitive) == 0
                     || name.compare(QLatin1String("master"), Qt::CaseInsensitive) == 0
                     || name.compare(QLatin1String("tempdb"), Qt::CaseInsensitive) == 0
                     || name.compare(QLatin1String("msdb"), Qt::CaseInsensitive) == 0;
    sqlite3_result_int(AContext, yes ? 1 : 0);
}

void ObjectId(sqlite3_context *AContext, int ACount, sqlite3_value **AArgs)
{
    // The schema and database parts are dropped, and the id is 1000 plus the rowid of the
    // sqlite_master row, so the object at rowid 3 is 1003. Type U needs a table and V a view; any
    // other type gives NULL, and no type accepts either.
    const QString name = BareName(ArgText(AArgs[0]));
    const QString type = ACount > 1 ? ArgText(AArgs[1]).trimmed().toUpper() : QString();
    sqlite3 *db = sqlite3_context_db_handle(AContext);
    sqlite3_stmt *stmt = nullptr;
    const char *sql = "select rowid, type from sqlite_master where name = ?1 collate nocase "
                      "and type in ('table', 'view')";
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return sqlite3_result_null(AContext);
    const QByteArray utf8 = name.toUtf8();
    sqlite3_bind_text(stmt, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        const QString kind = FromUtf8(sqlite3_column_text(stmt, 1), sqlite3_column_bytes(stmt, 1));
        const bool fits = type.isEmpty() || (type == QLatin1String("U") && kind == QLatin1String("table"))
                          || (type == QLatin1String("V") && kind == QLatin1String("view"));
        if (fits)
            sqlite3_result_int64(AContext, 1000 + sqlite3_column_int64(stmt, 0));
        else
            sqlite3_result_null(AContext);
    } else {
        sqlite3_result_null(AContext);
    }
    sqlite3_finalize(stmt);
}

void IdentCurrent(sqlite3_context *AContext, int, sqlite3_value **AArgs)
{
    // Answers the last AUTOINCREMENT value from sqlite_sequence, or NULL for a table without one.
    sqlite3 *db = sqlite3_context_db_handle(AContext);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "select seq from sqlite_sequence where name = ?1 collate nocase", -1, &stmt, nullptr)
        != SQLITE_OK)
        return sqlite3_result_null(AContext);
    const QByteArray name = BareName(ArgText(AArgs[0])).toUtf8();
    sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) == SQLITE_ROW)
        sqlite3_result_int64(AContext, sqlite3_column_int64(stmt, 0));
    else
        sqlite3_result_null(AContext);
    sqlite3_finalize(stmt);
}

void ScopeIdentity(sqlite3_context *AContext, int, sqlite3_value **)
{
    // 0 means no insert has run yet in this engine, and is shown as NULL.
    const qint64 id = EngineOf(AContext)->LastIdentity();
    if (id == 0)
        return sqlite3_result_null(AContext);
    sqlite3_result_int64(AContext, id);
}

void FnTranCount(sqlite3_context *AContext, int, sqlite3_value **)
{
    sqlite3_result_int(AContext, EngineOf(AContext)->TranCount());
}

void Version(sqlite3_context *AContext, int, sqlite3_value **)
{
    // The text ends with SQLite's own version.
    ResultText(AContext, QStringLiteral("Microsoft SQL Server 2022 (RTM) - 16.0.1000.6 (X64) (Corvana TDS stand-in "
                                        "on SQLite %1)")
                             .arg(QLatin1String(sqlite3_libversion())));
}

void ServerName(sqlite3_context *AContext, int, sqlite3_value **)
{
    ResultText(AContext, QStringLiteral("STANDIN"));
}

void FnSpid(sqlite3_context *AContext, int, sqlite3_value **)
{
    sqlite3_result_int(AContext, EngineOf(AContext)->Spid());
}

void RowCount(sqlite3_context *AContext, int, sqlite3_value **)
{
    sqlite3_result_int64(AContext, EngineOf(AContext)->LastRowCount());
}

void ServerProperty(sqlite3_context *AContext, int, sqlite3_value **AArgs)
{
    // Names are compared in lower case; unknown ones give NULL.
    const QString name = ArgText(AArgs[0]).toLower();
    if (name == QLatin1String("productversion"))
        ResultText(AContext, QStringLiteral("16.0.1000.6"));
    else if (name == QLatin1String("productlevel"))
        ResultText(AContext, QStringLiteral("RTM"));
    else if (name == QLatin1String("edition"))
        ResultText(AContext, QStringLiteral("Developer Edition (64-bit)"));
    else if (name == QLatin1String("engineedition"))
        sqlite3_result_int(AContext, 3);
    else if (name == QLatin1String("servername") || name == QLatin1String("machinename"))
        ResultText(AContext, QStringLiteral("STANDIN"));
    else
        sqlite3_result_null(AContext);
}

void ConnectionProperty(sqlite3_context *AContext, int, sqlite3_value **AArgs)
{
    const QString name = ArgText(AArgs[0]).toLower();
    // Only the encryption answer depends on the engine; the others are fixed texts.
    if (name == QLatin1String("encrypt_option"))
        ResultText(AContext, EngineOf(AContext)->Encrypted() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    else if (name == QLatin1String("net_transport"))
        ResultText(AContext, QStringLiteral("TCP"));
    else if (name == QLatin1String("protocol_type"))
        ResultText(AContext, QStringLiteral("TSQL"));
    else if (name == QLatin1String("auth_scheme"))
        ResultText(AContext, QStringLiteral("SQL"));
    else if (name == QLatin1String("client_net_address") || name == QLatin1String("local_net_address"))
        ResultText(AContext, QStringLiteral("127.0.0.1"));
    else
        sqlite3_result_null(AContext);
}

// SQL Server's number of the session's isolation level.
void IsolationNumber(sqlite3_context *AContext, int, sqlite3_value **)
{
    const QString level = EngineOf(AContext)->IsolationLevel();
    // Read committed and any unrecognised text give 2; the other four levels follow
    // SetIsolationLevel's order.
    const int number = level == QLatin1String("read uncommitted")  ? 1
                       : level == QLatin1String("repeatable read") ? 3
                       : level == QLatin1String("serializable")    ? 4
                       : level == QLatin1String("snapshot")        ? 5
                                                                   : 2;
    sqlite3_result_int(AContext, number);
}

void EncryptOption(sqlite3_context *AContext, int, sqlite3_value **)
{
    ResultText(AContext, EngineOf(AContext)->Encrypted() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

void Zero(sqlite3_context *AContext, int, sqlite3_value **)
{
    // Registered as standin_error, the name Translate gives to @@error, so @@error always reads 0.
    sqlite3_result_int(AContext, 0);
}

int Busy(void *AEngine, int ACount)
{
    // 0 gives up and lets the statement fail with SQLITE_BUSY; any non-zero answer retries.
    return static_cast<TTdsEngine *>(AEngine)->BusyWait(ACount);
}

// A statement that runs long stops when the client cancels.
int Progress(void *AEngine)
{
    // A non-zero answer interrupts the running statement; the constructor asks for this check
    // every 100000 virtual machine steps.
    return static_cast<TTdsEngine *>(AEngine)->CancelRequested() ? 1 : 0;
}

qint64 NowMs()
{
    // Milliseconds of a steady clock; the values are only compared with each other.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TTdsEngine::TTdsEngine(const QString &ADatabaseFile, const QString &ADatabase, const QString &ALogin, int ASpid)
    : FDatabase(ADatabase)
    , FLogin(ALogin)
    , FSpid(ASpid)
    , FState(std::make_unique<TState>())
{
    // On failure FOpenError keeps the reason, FDb stays null and IsOpen answers false; none of the
    // hooks below are set up.
    if (sqlite3_open_v2(QFile::encodeName(ADatabaseFile).constData(), &FDb,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr)
        != SQLITE_OK) {
        FOpenError = FDb ? QString::fromUtf8(sqlite3_errmsg(FDb)) : QStringLiteral("cannot open");
        sqlite3_close(FDb);
        FDb = nullptr;
        return;
    }
    // Extended codes let SqliteError tell a primary key violation from a unique or NOT NULL one,
    // and let RunSql tell SQLITE_BUSY_SNAPSHOT from SQLITE_BUSY.
    sqlite3_extended_result_codes(FDb, 1);
    // Lock waits go through BusyWait, which applies LOCK_TIMEOUT and the client's cancel.
    sqlite3_busy_handler(FDb, &Busy, this);
    sqlite3_progress_handler(FDb, 100000, &Progress, this);
    // Replaces the built-in NOCASE for this connection, so every column declared NOCASE, the
    // catalogue tables included, compares with CompareText.
    sqlite3_create_collation(FDb, "NOCASE", SQLITE_UTF8, nullptr, &CompareText);
    struct TFunction
    {
        const char *Name;
        int Args;
        void (*Call)(sqlite3_context *, int, sqlite3_value **);
    };
    // Each @@name reaches one of the standin_ functions through Translate; object_id is registered
    // for both one and two arguments.
    const TFunction functions[] = {
        {"getdate", 0, &Now},
        {"sysdatetime", 0, &Now},
        {"getutcdate", 0, &UtcNow},
        {"len", 1, &Len},
        {"datalength", 1, &DataLength},
        {"db_name", 0, &DbName},
        {"suser_sname", 0, &LoginName},
        {"suser_name", 0, &LoginName},
        {"user_name", 0, &LoginName},
        {"has_dbaccess", 1, &HasDbAccess},
        {"object_id", 1, &ObjectId},
        {"object_id", 2, &ObjectId},
        {"scope_identity", 0, &ScopeIdentity},
        {"standin_trancount", 0, &FnTranCount},
        {"standin_version", 0, &Version},
        {"standin_servername", 0, &ServerName},
        {"standin_spid", 0, &FnSpid},
        {"standin_rowcount", 0, &RowCount},
        {"standin_error", 0, &Zero},
        {"serverproperty", 1, &ServerProperty},
        {"standin_encrypted", 0, &EncryptOption},
        {"standin_isolation", 0, &IsolationNumber},
        {"connectionproperty", 1, &ConnectionProperty},
        {"ident_current", 1, &IdentCurrent},
        {"standin_key", -1, &KeyValues},
    };
    // These get this engine as user data for EngineOf; standin_units, registered below, gets none.
    for (const TFunction &f : functions)
        sqlite3_create_function(FDb, f.Name, f.Args, SQLITE_UTF8, this, f.Call, nullptr, nullptr);
    // In the length checks of the tables (a CHECK wants it deterministic).
    sqlite3_create_function(FDb, "standin_units", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &Units, nullptr,
                            nullptr);
    // In WAL mode, readers on other connections are not blocked by a writer; foreign keys are off
    // for each connection unless asked for.
    Exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    Exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    // Temp views exist only on this connection and take the names Translate makes of catalogue
    // names: sys.tables becomes sys_tables. They hide the sqlite_ and standin_ tables, and they
    // use object_id so that their ids agree with it.
    const char *views[] = {
        "create temp view sys_databases as select name, database_id, 0 as state, 'ONLINE' as state_desc from "
        "(select 'master' as name, 1 as database_id union all select 'tempdb', 2 union all select 'model', 3 "
        "union all select 'msdb', 4 union all select db_name(), 5)",
        "create temp view sys_tables as select name, object_id(name) as object_id, 1 as schema_id, 'U' as type, "
        "'USER_TABLE' as type_desc from sqlite_master where type = 'table' and name not like 'sqlite\\_%' escape '\\' "
        "and name not like 'standin\\_%' escape '\\'",
        "create temp view sys_objects as select name, object_id(name) as object_id, 1 as schema_id, "
        "case type when 'view' then 'V' else 'U' end as type from sqlite_master where type in ('table', 'view') "
        "and name not like 'sqlite\\_%' escape '\\' and name not like 'standin\\_%' escape '\\'",
        "create temp view sys_indexes as select name, object_id(tbl_name) as object_id, 2 as type from sqlite_master "
        "where type = 'index'",
        "create temp view sys_columns as select p.name as name, object_id(m.name) as object_id, p.cid + 1 as "
        "column_id from sqlite_master m join pragma_table_info(m.name) p where m.type = 'table'",
        "create temp view information_schema_tables as select db_name() as TABLE_CATALOG, 'dbo' as TABLE_SCHEMA, "
        "name as TABLE_NAME, case type when 'view' then 'VIEW' else 'BASE TABLE' end as TABLE_TYPE from "
        "sqlite_master where type in ('table', 'view') and name not like 'sqlite\\_%' escape '\\' and name not like "
        "'standin\\_%' escape '\\'",
        "create temp view sys_dm_exec_sessions as select standin_spid() as session_id, suser_sname() as login_name, "
        "standin_isolation() as transaction_isolation_level",
        "create temp view sys_dm_exec_connections as select standin_spid() as session_id, standin_encrypted() as "
        "encrypt_option, 'TCP' as net_transport, 'SQL' as auth_scheme, '127.0.0.1' as client_net_address",
        "create temp view information_schema_columns as select db_name() as TABLE_CATALOG, 'dbo' as TABLE_SCHEMA, "
        "m.name as TABLE_NAME, p.name as COLUMN_NAME, p.cid + 1 as ORDINAL_POSITION from sqlite_master m join "
        "pragma_table_info(m.name) p where m.type = 'table'",
    };
    for (const char *view : views)
        Exec(QString::fromLatin1(view));
    // The catalogue tables are made when first needed, by EnsureCatalog.
    FCatalog = false;
}

TTdsEngine::~TTdsEngine()
{
    // close_v2 lets the handle close once any statement still open has been finalised.
    if (FDb)
        sqlite3_close_v2(FDb);
}

bool TTdsEngine::IsOpen() const
{
    return FDb != nullptr;
}

QString TTdsEngine::OpenError() const
{
    return FOpenError;
}

bool TTdsEngine::Exec(const QString &ASql, QString *AError)
{
    // sqlite3_exec runs every statement in ASql; the error text reaches AError only when a pointer
    // is given.
    char *error = nullptr;
    const int rc = sqlite3_exec(FDb, ASql.toUtf8().constData(), nullptr, nullptr, &error);
    if (AError && error)
        *AError = QString::fromUtf8(error);
    sqlite3_free(error);
    return rc == SQLITE_OK;
}

bool TTdsEngine::CancelRequested()
{
    // The flag stays set until Run or RunSql clears it, so a later check still sees the cancel.
    if (FCancelled && FCancelled())
        FWasCancelled = true;
    return FWasCancelled;
}

int TTdsEngine::BusyWait(int ACount)
{
    // SQLite passes 0 on the first call of each wait, which starts the clock.
    if (ACount == 0) {
        FBusyStart = NowMs();
        FTimedOut = false;
    }
    if (FCancelled && FCancelled()) {
        FWasCancelled = true;
        return 0;
    }
    // A negative FLockTimeout waits without limit; a limit of 100 ms gives about 50 retries of 2
    // ms each.
    if (FLockTimeout >= 0 && NowMs() - FBusyStart >= FLockTimeout) {
        FTimedOut = true;
        return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return 1;
}

bool TTdsEngine::WaitFor(int AMs)
{
    // Sleeps in steps of at most 5 ms so that a cancel is noticed soon; a wait of 0 ms returns
    // true at once.
    const qint64 end = NowMs() + AMs;
    while (NowMs() < end) {
        if (FCancelled && FCancelled()) {
            FWasCancelled = true;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(qBound(qint64(1), end - NowMs(), qint64(5))));
    }
    return true;
}

void TTdsEngine::SetIsolationLevel(int ALevel)
{
    static const char *levels[] = {"read uncommitted", "read committed", "repeatable read", "serializable", "snapshot"};
    // Levels 1 to 5, in the order IsolationNumber maps back; other numbers are ignored.
    if (ALevel >= 1 && ALevel <= 5)
        FIsolation = QString::fromLatin1(levels[ALevel - 1]);
}

QByteArray TTdsEngine::Descriptor() const
{
    // The transaction number as 8 little-endian bytes; all of them are zero when no transaction is
    // open.
    QByteArray bytes(8, '\0');
    for (int i = 0; i < 8; ++i)
        bytes[i] = char((FTransaction >> (8 * i)) & 0xff);
    return bytes;
}

void TTdsEngine::EnsureCatalog()
{
    // Made lazily. standin_columns keeps the declared type, identity and nullability of each
    // column; standin_constraints keeps the names of key constraints with their column lists.
    if (FCatalog)
        return;
    Exec(QStringLiteral("create table if not exists standin_columns (tabla text collate nocase, columna text collate "
                        "nocase, tipo text, identidad integer, nulos integer, primary key (tabla, columna))"));
    Exec(QStringLiteral("create table if not exists standin_constraints (tabla text collate nocase, nombre text, "
                        "clase text, columnas text collate nocase)"));
    FCatalog = true;
}

void TTdsEngine::AddError(QList<TTdsItem> &AItems, int ANumber, int AClass, int AState, const QString &AText,
                          int ACommand)
{
    // An error is a message followed by a DONE. A class above 10 flags the DONE as an error; 10 or
    // below is information.
    TTdsItem message;
    message.Kind = TTdsItem::Message;
    message.Msg = TTdsMessage{ANumber, AState, AClass, AText};
    AItems.append(message);
    TTdsItem done;
    done.Kind = TTdsItem::Done;
    done.Error = AClass > 10;
    done.Command = ACommand;
    AItems.append(done);
}

void TTdsEngine::StartTransaction(QList<TTdsItem> &AItems)
{
    // One counter for the whole process, so engines of different sessions never hand out the same
    // descriptor.
    static std::atomic<quint64> next{0x0100000000000000ull};
    FTransaction = ++next;
    FTranCount = 1;
    FTranName.clear();
    FSavepoints.clear();
    // Nothing is begun in SQLite yet: RunSql does that at the first write or locking read.
    FPendingBegin = true;
    TTdsItem env;
    env.Kind = TTdsItem::EnvChange;
    // Type 8 carries the new descriptor; EndTransaction sends 9 or 10 with the old one.
    env.EnvType = 8;
    env.EnvNew = Descriptor();
    AItems.append(env);
}

void TTdsEngine::EndTransaction(QList<TTdsItem> &AItems, bool ACommit)
{
    const QByteArray old = Descriptor();
    QString error;
    // A pending transaction was never begun in SQLite, so there is nothing to commit or roll back.
    // A failed COMMIT is followed by a ROLLBACK and error 50000; a failed ROLLBACK is not
    // reported.
    if (std::exchange(FPendingBegin, false)) {
        // Nothing ran in it.
    } else if (!Exec(ACommit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"), &error) && ACommit) {
        Exec(QStringLiteral("ROLLBACK"));
        AddError(AItems, 50000, 16, 1, error);
    }
    FTransaction = 0;
    FTranCount = 0;
    FTranName.clear();
    FSavepoints.clear();
    TTdsItem env;
    env.Kind = TTdsItem::EnvChange;
    env.EnvType = ACommit ? 9 : 10;
    env.EnvOld = old;
    AItems.append(env);
}

void TTdsEngine::Materialised()
{
    // Savepoints taken before the first write stand for the transaction's
    // start, which SQLite now has.
    if (FSavepoints.isEmpty())
        return;
    // Runs right after BEGIN IMMEDIATE, before any write of the transaction reaches SQLite.
    Exec(QStringLiteral("SAVEPOINT standin_start"));
    for (TSavepoint &savepoint : FSavepoints)
        if (savepoint.Sqlite.isEmpty())
            savepoint.Sqlite = QStringLiteral("standin_start");
}

QList<TTdsItem> TTdsEngine::Begin(const QString &AName)
{
    QList<TTdsItem> items;
    // A nested BEGIN only counts; the outermost one starts the transaction.
    if (FTransaction) {
        // Nested: counted; only the outermost transaction's name is kept.
        ++FTranCount;
    } else {
        StartTransaction(items);
        FTranName = AName;
    }
    // A default TTdsItem closes the answer; inside a batch RunOne drops it, because the batch adds
    // its own.
    items.append(TTdsItem{});
    return items;
}

QList<TTdsItem> TTdsEngine::Commit(bool ABeginAgain)
{
    // ABeginAgain starts a new transaction right after the old one ends.
    return EndRequested(true, ABeginAgain);
}

QList<TTdsItem> TTdsEngine::Rollback(bool ABeginAgain, const QString &AName)
{
    // No name, no transaction, or the outermost transaction's name ends the whole transaction; any
    // other name refers to a savepoint.
    if (AName.isEmpty() || !FTransaction || AName == FTranName)
        return EndRequested(false, ABeginAgain);
    QList<TTdsItem> items;
    if (RollbackTo(AName, items))
        items.append(TTdsItem{});
    return items;
}

QList<TTdsItem> TTdsEngine::Save(const QString &AName)
{
    QList<TTdsItem> items;
    if (SaveTransaction(AName, items))
        items.append(TTdsItem{});
    return items;
}

bool TTdsEngine::SaveTransaction(const QString &AName, QList<TTdsItem> &AItems)
{
    // Error 628 without a transaction, 102 without a name.
    if (!FTransaction) {
        AddError(AItems, 628, 16, 0,
                 QStringLiteral("Cannot issue SAVE TRANSACTION when there is no active transaction."));
        return false;
    }
    if (AName.isEmpty()) {
        AddError(AItems, 102, 15, 1, QStringLiteral("Incorrect syntax near 'SAVE'."));
        return false;
    }
    TSavepoint savepoint{AName, QString()};
    // While the transaction is pending the savepoint gets no SQLite name, since it has nothing to
    // undo; Materialised fills the name in later.
    if (!FPendingBegin) {
        savepoint.Sqlite = QStringLiteral("standin_sp%1").arg(++FNextSavepoint);
        Exec(QStringLiteral("SAVEPOINT ") + savepoint.Sqlite);
    }
    FSavepoints.append(savepoint);
    return true;
}

bool TTdsEngine::RollbackTo(const QString &AName, QList<TTdsItem> &AItems)
{
    // Searches newest first, so a repeated name finds its last use. With savepoints a, b and c, a
    // rollback to b leaves a and b, so b can be rolled back to again.
    for (qsizetype i = FSavepoints.size() - 1; i >= 0; --i) {
        if (FSavepoints.at(i).Name != AName)
            continue;
        // Taken before any write, it has nothing to undo while none came.
        if (!FSavepoints.at(i).Sqlite.isEmpty())
            Exec(QStringLiteral("ROLLBACK TO ") + FSavepoints.at(i).Sqlite);
        FSavepoints.resize(i + 1);
        return true;
    }
    AddError(AItems, 6401, 16, 1,
             QStringLiteral("Cannot roll back %1. No transaction or savepoint of that name was found.").arg(AName));
    return false;
}

QList<TTdsItem> TTdsEngine::EndRequested(bool ACommit, bool ABeginAgain)
{
    QList<TTdsItem> items;
    // 3902 for COMMIT, 3903 for ROLLBACK when there is no transaction.
    if (!FTransaction) {
        const QString what = ACommit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK");
        AddError(items, ACommit ? 3902 : 3903, 16, 1,
                 QStringLiteral("The %1 TRANSACTION request has no corresponding BEGIN TRANSACTION.").arg(what));
        return items;
    }
    // A ROLLBACK always ends the whole transaction, whatever the count.
    if (ACommit && FTranCount > 1) {
        // The commit of a nested transaction only counts down.
        --FTranCount;
    } else {
        EndTransaction(items, ACommit);
        if (ABeginAgain)
            StartTransaction(items);
    }
    items.append(TTdsItem{});
    return items;
}

QString TTdsEngine::Translate(const QString &AStatement)
{
    // Works token by token, then hands the result to SqlDialect::ToSQLite. Qualifiers go, and
    // sys.x and information_schema.x become the temp views' names. N'..' loses its N, ISNULL(
    // becomes IFNULL(, and SYSTEM_USER and @@ variables become function calls. The OUTPUT clause
    // of an INSERT, UPDATE or DELETE becomes a RETURNING clause at the end.
    const TToks T(AStatement);
    const bool dml = T.Is(0, "insert") || T.Is(0, "update") || T.Is(0, "delete");
    QStringList out;
    QString returning;
    for (int k = 0; k < T.Count(); ++k) {
        const TTok &t = T.List.at(k);
        const QString lower = t.Text.toLower();
        // A qualifier: [db.]dbo. before a name.
        if ((t.Kind == TTok::Word || t.Kind == TTok::Quoted) && T.IsPunct(k + 1, '.')) {
            const QString name = Unquote(t.Text).toLower();
            // "dbo.t" and "[dbo].[t]" give t; "db.dbo.t" skips three tokens in the same way.
            if (name == QLatin1String("dbo")) {
                ++k;
                continue;
            }
            if (k + 3 < T.Count() && Unquote(T.List.at(k + 2).Text).toLower() == QLatin1String("dbo")
                && T.IsPunct(k + 3, '.')) {
                k += 3;
                continue;
            }
            // "sys.tables" becomes sys_tables, the temp view made by the constructor.
            if ((name == QLatin1String("sys") || name == QLatin1String("information_schema")) && k + 2 < T.Count()) {
                out.append(name + QLatin1Char('_') + Unquote(T.List.at(k + 2).Text).toLower());
                k += 2;
                continue;
            }
        }
        if (t.Kind == TTok::Literal) {
            // Only the N prefix goes; X'..' literals stay as they are.
            out.append(t.Text.startsWith(QLatin1Char('N'), Qt::CaseInsensitive) ? t.Text.mid(1) : t.Text);
        } else if (t.Kind == TTok::Word && lower == QLatin1String("isnull") && T.IsPunct(k + 1, '(')) {
            out.append(QStringLiteral("ifnull"));
        } else if (t.Kind == TTok::Word && lower == QLatin1String("system_user")) {
            out.append(QStringLiteral("suser_sname()"));
        } else if (t.Kind == TTok::Var && lower.startsWith(QLatin1String("@@"))) {
            const QString name = lower.mid(2);
            // @@identity maps to scope_identity(); others, such as @@rowcount, become
            // standin_rowcount().
            out.append(name == QLatin1String("identity") ? QStringLiteral("scope_identity()")
                                                         : QStringLiteral("standin_") + name + QStringLiteral("()"));
        } else if (dml && t.Kind == TTok::Word && lower == QLatin1String("output")) {
            // The clause runs to VALUES, SELECT, DEFAULT, WHERE, FROM or ";" outside parentheses,
            // and the inserted. and deleted. prefixes go. "insert into t output inserted.id values
            // (1)" becomes "insert into t values ( 1 ) returning id" before ToSQLite. k = j - 1
            // resumes the loop at the stopping word.
            int j = k + 1;
            int depth = 0;
            QStringList list;
            for (; j < T.Count(); ++j) {
                if (depth == 0
                    && (T.Is(j, "values") || T.Is(j, "select") || T.Is(j, "default") || T.Is(j, "where")
                        || T.Is(j, "from") || T.IsPunct(j, ';')))
                    break;
                if (T.IsPunct(j, '('))
                    ++depth;
                else if (T.IsPunct(j, ')'))
                    --depth;
                if ((T.Is(j, "inserted") || T.Is(j, "deleted")) && T.IsPunct(j + 1, '.')) {
                    ++j;
                    continue;
                }
                list.append(T.List.at(j).Text);
            }
            returning = QStringLiteral(" returning ") + list.join(QLatin1Char(' '));
            k = j - 1;
        } else {
            out.append(t.Text);
        }
    }
    // Every token is joined with one blank.
    QString sql = out.join(QLatin1Char(' '));
    // SQLite reads "x . y" as well as "x.y"; keep names readable anyway.
    sql.replace(QStringLiteral(" . "), QStringLiteral("."));
    return SqlDialect::ToSQLite(sql + returning);
}

QString TTdsEngine::ColumnType(const QString &ATable, const QString &AColumn, const QString &ADeclared, bool &AIdentity,
                               bool *ANullable)
{
    // The catalogue comes first, then the SQLite declared type. integer becomes int, bool bit,
    // text nvarchar(4000), real and double float, and blob varbinary(max). Other declared types
    // pass on in lower case, and an empty one gives an empty result for the caller to decide.
    AIdentity = false;
    if (ANullable) {
        // As declared: NOT NULL, or a primary key's column.
        *ANullable = true;
        int notNull = 0;
        int pk = 0;
        const QByteArray table = ATable.toUtf8();
        const QByteArray column = AColumn.toUtf8();
        // An expression has no table, so its column stays nullable.
        if (!ATable.isEmpty()
            && sqlite3_table_column_metadata(FDb, nullptr, table.constData(), column.constData(), nullptr, nullptr,
                                             &notNull, &pk, nullptr)
                   == SQLITE_OK)
            *ANullable = !notNull && !pk;
    }
    if (!ATable.isEmpty()) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(FDb, "select tipo, identidad from standin_columns where tabla = ?1 and columna = ?2", -1,
                               &stmt, nullptr)
            == SQLITE_OK) {
            const QByteArray table = ATable.toUtf8();
            const QByteArray column = AColumn.toUtf8();
            sqlite3_bind_text(stmt, 1, table.constData(), int(table.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 2, column.constData(), int(column.size()), SQLITE_TRANSIENT);
            QString type;
            if (sqlite3_step(stmt) == SQLITE_ROW) {
                type = FromUtf8(sqlite3_column_text(stmt, 0), sqlite3_column_bytes(stmt, 0));
                AIdentity = sqlite3_column_int(stmt, 1) != 0;
            }
            sqlite3_finalize(stmt);
            // A catalogue row wins over the SQLite declared type, keeping for example varchar(20)
            // where SQLite saw TEXT.
            if (!type.isEmpty())
                return type;
        }
    }
    const QString declared = ADeclared.toLower();
    if (declared.isEmpty())
        return QString();
    if (declared == QLatin1String("integer")) {
        // The rowid key of a file made for SQLite.
        int pk = 0;
        const QByteArray table = ATable.toUtf8();
        const QByteArray column = AColumn.toUtf8();
        const char *type = nullptr;
        if (!ATable.isEmpty()
            && sqlite3_table_column_metadata(FDb, nullptr, table.constData(), column.constData(), &type, nullptr,
                                             nullptr, &pk, nullptr)
                   == SQLITE_OK
            && pk)
            AIdentity = true;
        // An INTEGER primary key is the rowid, which counts as an identity.
        return QStringLiteral("int");
    }
    if (declared.startsWith(QLatin1String("bool")))
        return QStringLiteral("bit");
    if (declared == QLatin1String("text"))
        return QStringLiteral("nvarchar(4000)");
    if (declared == QLatin1String("real") || declared == QLatin1String("double"))
        return QStringLiteral("float");
    if (declared == QLatin1String("blob"))
        return QStringLiteral("varbinary(max)");
    return declared;
}

QList<TTdsColumn> TTdsEngine::TableColumns(const QString &ATable)
{
    QList<TTdsColumn> columns;
    // Columns come in declared order. A missing type defaults to nvarchar(4000), and nullability
    // follows notnull and pk.
    const QString table = BareName(ATable);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(FDb, "select name, type, \"notnull\", pk from pragma_table_info(?1)", -1, &stmt, nullptr)
        != SQLITE_OK)
        return columns;
    const QByteArray utf8 = table.toUtf8();
    sqlite3_bind_text(stmt, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        TTdsColumn column;
        column.Name = FromUtf8(sqlite3_column_text(stmt, 0), sqlite3_column_bytes(stmt, 0));
        column.Type = ColumnType(
            table, column.Name, FromUtf8(sqlite3_column_text(stmt, 1), sqlite3_column_bytes(stmt, 1)), column.Identity);
        if (column.Type.isEmpty())
            column.Type = QStringLiteral("nvarchar(4000)");
        column.Nullable = sqlite3_column_int(stmt, 2) == 0 && sqlite3_column_int(stmt, 3) == 0;
        columns.append(column);
    }
    sqlite3_finalize(stmt);
    return columns;
}

QStringList TTdsEngine::PrimaryKey(const QString &ATable, QString &AName)
{
    QStringList keys;
    const QString table = BareName(ATable);
    // PK_ plus the table is the default name, unless the catalogue holds the table's PRIMARY KEY
    // name; key columns come in key order.
    AName = QStringLiteral("PK_") + table;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = table.toUtf8();
    if (sqlite3_prepare_v2(FDb, "select name from pragma_table_info(?1) where pk > 0 order by pk", -1, &stmt, nullptr)
        == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            keys.append(FromUtf8(sqlite3_column_text(stmt, 0), sqlite3_column_bytes(stmt, 0)));
        sqlite3_finalize(stmt);
    }
    stmt = nullptr;
    if (sqlite3_prepare_v2(FDb, "select nombre from standin_constraints where tabla = ?1 and clase = 'PRIMARY KEY'", -1,
                           &stmt, nullptr)
        == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            AName = FromUtf8(sqlite3_column_text(stmt, 0), sqlite3_column_bytes(stmt, 0));
    }
    // stmt is null when a prepare failed, and finalising null does nothing.
    sqlite3_finalize(stmt);
    return keys;
}

QList<TTdsColumn> TTdsEngine::Describe(const QString &AStatement)
{
    QList<TTdsColumn> columns;
    sqlite3_stmt *stmt = nullptr;
    // The statement is only prepared, never run; a failure or an empty statement gives no columns.
    if (sqlite3_prepare_v2(FDb, Translate(AStatement).toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK || !stmt)
        return columns;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        const char *table = sqlite3_column_table_name(stmt, i);
        const char *origin = sqlite3_column_origin_name(stmt, i);
        const char *declared = sqlite3_column_decltype(stmt, i);
        TTdsColumn column;
        column.Name = QString::fromUtf8(sqlite3_column_name(stmt, i));
        column.Type = ColumnType(QString::fromUtf8(table), QString::fromUtf8(origin), QString::fromUtf8(declared),
                                 column.Identity, &column.Nullable);
        if (column.Type.isEmpty())
            column.Type = QStringLiteral("nvarchar(4000)");
        columns.append(column);
    }
    sqlite3_finalize(stmt);
    return columns;
}

QString TTdsEngine::DuplicateKey(sqlite3_stmt *AStatement, const QString &ATable, const QStringList &AColumns)
{
    // The statement runs again with a trigger that keeps each row's key
    // before it is written: the last one kept is the row that failed again.
    // The failed statement has changed nothing, so running it again is safe.
    if (!AStatement)
        return QString();
    // An empty list afterwards means the trigger never fired.
    FKeyValues.clear();
    sqlite3_reset(AStatement);
    QStringList values;
    for (const QString &column : AColumns)
        values.append(QStringLiteral("new.\"%1\"").arg(column));
    const QString body =
        QStringLiteral(" on \"%1\" begin select standin_key(%2); end").arg(ATable, values.join(QLatin1Char(',')));
    // Both triggers are needed, since the failing statement may be an INSERT or an UPDATE. For
    // "insert into t values (1), (2), (2)" the trigger keeps 1, 2 and 2, and the third insert
    // fails, leaving (2).
    if (Exec(QStringLiteral("create temp trigger standin_key_i before insert") + body)
        && Exec(QStringLiteral("create temp trigger standin_key_u before update") + body)) {
        while (sqlite3_step(AStatement) == SQLITE_ROW) {
        }
    }
    // The second reset leaves the statement ready for its owner to finalise, and dropping the
    // triggers keeps later statements from calling standin_key.
    sqlite3_reset(AStatement);
    Exec(QStringLiteral("drop trigger if exists temp.standin_key_i"));
    Exec(QStringLiteral("drop trigger if exists temp.standin_key_u"));
    return FKeyValues.join(QStringLiteral(", "));
}

bool TTdsEngine::SqliteError(QList<TTdsItem> &AItems, const QString &ASql, int ACommand, sqlite3_stmt *AStatement)
{
    // Returns true when the batch goes on (constraint violations) and false when it stops.
    const int code = sqlite3_extended_errcode(FDb);
    const QString text = QString::fromUtf8(sqlite3_errmsg(FDb));
    // The verb named in the NOT NULL and foreign key messages, taken from RunSql's command number.
    const QString verb = ACommand == 0xC3   ? QStringLiteral("INSERT")
                         : ACommand == 0xC5 ? QStringLiteral("UPDATE")
                         : ACommand == 0xC4 ? QStringLiteral("DELETE")
                                            : QStringLiteral("SELECT");
    const auto terminated = [&] {
        TTdsItem info;
        info.Kind = TTdsItem::Message;
        info.Msg = TTdsMessage{3621, 0, 0, QStringLiteral("The statement has been terminated.")};
        // Inserted before the DONE that AddError has just appended, giving the order error, 3621,
        // DONE.
        AItems.insert(AItems.size() - 1, info);
    };
    // Only the length checks that CreateTable and AlterTable name standin_length become 8152;
    // other CHECK failures fall through to the general branch.
    if (code == SQLITE_CONSTRAINT_CHECK && text.contains(QLatin1String("standin_length"))) {
        AddError(AItems, 8152, 16, 30, QStringLiteral("String or binary data would be truncated."), ACommand);
        terminated();
        return true;
    }
    // "UNIQUE constraint failed: t.a, t.b" gives table t and columns a and b.
    if (code == SQLITE_CONSTRAINT_PRIMARYKEY || code == SQLITE_CONSTRAINT_UNIQUE) {
        // "UNIQUE constraint failed: T.a, T.b"
        const QString list = text.section(QLatin1String(": "), 1);
        QStringList columns;
        QString table;
        for (const QString &item : list.split(QLatin1Char(','))) {
            table = item.trimmed().section(QLatin1Char('.'), 0, 0);
            columns.append(item.trimmed().section(QLatin1Char('.'), 1));
        }
        const bool primary = code == SQLITE_CONSTRAINT_PRIMARYKEY;
        // PK_t or UQ_t, unless the catalogue has a name for the same class and column list.
        QString name = (primary ? QStringLiteral("PK_") : QStringLiteral("UQ_")) + table;
        // FCatalog may be false while the table exists from an earlier engine on the same file;
        // the probe succeeds only when it does.
        if (FCatalog || Exec(QStringLiteral("select 1 from standin_constraints limit 0"))) {
            sqlite3_stmt *stmt = nullptr;
            if (sqlite3_prepare_v2(FDb,
                                   "select nombre from standin_constraints where tabla = ?1 and clase = ?2 "
                                   "and columnas = ?3",
                                   -1, &stmt, nullptr)
                == SQLITE_OK) {
                const QByteArray t = table.toUtf8();
                const QByteArray c = primary ? QByteArray("PRIMARY KEY") : QByteArray("UNIQUE KEY");
                const QByteArray cols = columns.join(QLatin1Char(',')).toUtf8();
                sqlite3_bind_text(stmt, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(stmt, 2, c.constData(), int(c.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(stmt, 3, cols.constData(), int(cols.size()), SQLITE_TRANSIENT);
                if (sqlite3_step(stmt) == SQLITE_ROW)
                    name = FromUtf8(sqlite3_column_text(stmt, 0), sqlite3_column_bytes(stmt, 0));
                sqlite3_finalize(stmt);
            }
        }
        // DuplicateKey returns empty text when no statement is passed.
        const QString key = DuplicateKey(AStatement, table, columns);
        const QString duplicate =
            key.isEmpty() ? QString() : QStringLiteral(" The duplicate key value is (%1).").arg(key);
        bool found = false;
        if (!primary) {
            // A unique index of CREATE UNIQUE INDEX: 2601, by its name.
            sqlite3_stmt *stmt = nullptr;
            const QByteArray t = table.toUtf8();
            if (sqlite3_prepare_v2(FDb,
                                   "select il.name, (select group_concat(name, ',') from (select name from "
                                   "pragma_index_info(il.name) order by seqno)) from pragma_index_list(?1) il where "
                                   "il.\"unique\" = 1 and il.origin = 'c'",
                                   -1, &stmt, nullptr)
                == SQLITE_OK) {
                sqlite3_bind_text(stmt, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                // Only indexes made by CREATE INDEX (origin c) with the same columns in the same
                // order are considered.
                while (!found && sqlite3_step(stmt) == SQLITE_ROW) {
                    const QString index = FromUtf8(sqlite3_column_text(stmt, 0), sqlite3_column_bytes(stmt, 0));
                    const QString names = FromUtf8(sqlite3_column_text(stmt, 1), sqlite3_column_bytes(stmt, 1));
                    if (names.compare(columns.join(QLatin1Char(',')), Qt::CaseInsensitive) != 0)
                        continue;
                    bool constraint = false;
                    sqlite3_stmt *named = nullptr;
                    if (sqlite3_prepare_v2(FDb, "select 1 from standin_constraints where tabla = ?1 and nombre = ?2",
                                           -1, &named, nullptr)
                        == SQLITE_OK) {
                        const QByteArray n = index.toUtf8();
                        sqlite3_bind_text(named, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                        sqlite3_bind_text(named, 2, n.constData(), int(n.size()), SQLITE_TRANSIENT);
                        constraint = sqlite3_step(named) == SQLITE_ROW;
                    }
                    sqlite3_finalize(named);
                    // An index whose name the catalogue holds is a constraint, as AlterTable makes
                    // them, and is reported below as 2627 under that name.
                    if (constraint) {
                        name = index;
                        continue;
                    }
                    AddError(
                        AItems, 2601, 14, 1,
                        QStringLiteral("Cannot insert duplicate key row in object 'dbo.%1' with unique index '%2'.")
                                .arg(table, index)
                            + duplicate,
                        ACommand);
                    found = true;
                }
                sqlite3_finalize(stmt);
            }
        }
        if (found) {
            terminated();
            return true;
        }
        // Primary keys, unique columns of CREATE TABLE and catalogued unique indexes all end here
        // as 2627.
        AddError(AItems, 2627, 14, 1,
                 QStringLiteral("Violation of %1 constraint '%2'. Cannot insert duplicate key in object 'dbo.%3'.")
                         .arg(primary ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE KEY"), name, table)
                     + duplicate,
                 ACommand);
        terminated();
        return true;
    }
    if (code == SQLITE_CONSTRAINT_NOTNULL) {
        // "NOT NULL constraint failed: t.c" gives column c and table t.
        const QString item = text.section(QLatin1String(": "), 1).trimmed();
        AddError(AItems, 515, 16, 2,
                 QStringLiteral("Cannot insert the value NULL into column '%1', table '%2.dbo.%3'; column does not "
                                "allow nulls. %4 fails.")
                     .arg(item.section(QLatin1Char('.'), 1), FDatabase, item.section(QLatin1Char('.'), 0, 0), verb),
                 ACommand);
        terminated();
        return true;
    }
    if (code == SQLITE_CONSTRAINT_FOREIGNKEY) {
        AddError(AItems, 547, 16, 0,
                 QStringLiteral("The %1 statement conflicted with a FOREIGN KEY constraint in database \"%2\".")
                     .arg(verb, FDatabase),
                 ACommand);
        terminated();
        return true;
    }
    Q_UNUSED(ASql);
    // The object name is the last dotted part, so "no such column: t.c" gives c; "table t already
    // exists" gives its second word; a syntax error quotes the token SQLite names. Anything else
    // becomes 50000 with SQLite's text.
    if (text.startsWith(QLatin1String("no such table: ")))
        AddError(AItems, 208, 16, 1,
                 QStringLiteral("Invalid object name '%1'.").arg(text.mid(15).section(QLatin1Char('.'), -1)), ACommand);
    else if (text.startsWith(QLatin1String("no such column: ")))
        AddError(AItems, 207, 16, 1,
                 QStringLiteral("Invalid column name '%1'.").arg(text.mid(16).section(QLatin1Char('.'), -1)), ACommand);
    else if (text.contains(QLatin1String("already exists")))
        AddError(AItems, 2714, 16, 6,
                 QStringLiteral("There is already an object named '%1' in the database.")
                     .arg(text.section(QLatin1Char(' '), 1, 1)),
                 ACommand);
    else if (text.contains(QLatin1String("syntax error")))
        AddError(AItems, 102, 15, 1,
                 QStringLiteral("Incorrect syntax near '%1'.").arg(text.section(QLatin1Char('"'), 1, 1)), ACommand);
    else
        AddError(AItems, 50000, 16, 1, text, ACommand);
    // False: name, syntax and other errors end the batch.
    return false;
}

bool TTdsEngine::RunSql(const QString &ASql, const QList<TTdsValue> &AParams, QList<TTdsItem> &AItems, int ACommand)
{
    const QByteArray utf8 = ASql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    // Both flags describe this statement only.
    FWasCancelled = false;
    FTimedOut = false;
    // Taken once: a lock hint found by RunOne applies to this statement alone.
    const bool immediate = std::exchange(FImmediate, false);
    if (sqlite3_prepare_v2(FDb, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        // No statement exists, so no duplicate key can be looked up.
        return SqliteError(AItems, ASql, ACommand);
    }
    if (!stmt) {
        // For empty text or text that is only comments, nothing runs and no DONE is added.
        return true;
    }
    // Finalises the statement on every return below.
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> guard(stmt, &sqlite3_finalize);
    const bool writes = !sqlite3_stmt_readonly(stmt);
    // Until its first write (or locking read) a transaction reads what is
    // committed, statement by statement, as READ COMMITTED does; from then on
    // it holds SQLite's write lock (BEGIN IMMEDIATE waits for it like a write).
    if (FPendingBegin && (writes || immediate)) {
        FTimedOut = false;
        // May wait in BusyWait. A cancel stops the batch with no message. A timeout gives 1222 and
        // the batch goes on, with FPendingBegin still set so that the next write tries again.
        const int begun = sqlite3_exec(FDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (begun != SQLITE_OK) {
            if (FWasCancelled)
                return false;
            AddError(AItems, 1222, 16, 56, QStringLiteral("Lock request time out period exceeded."), ACommand);
            return true;
        }
        FPendingBegin = false;
        Materialised();
    }
    // FTakeFailure is asked only for writing statements. 1205 ends the transaction as a deadlock
    // victim and stops the batch; any other number is raised at class 16 and the batch goes on.
    const int number = writes && FTakeFailure ? FTakeFailure() : 0;
    if (number != 0) {
        if (number == 1205) {
            if (FTransaction)
                EndTransaction(AItems, false);
            AddError(AItems, 1205, 13, 51,
                     QStringLiteral("Transaction (Process ID %1) was deadlocked on lock resources with another process "
                                    "and has been chosen as the deadlock victim. Rerun the transaction.")
                         .arg(FSpid),
                     ACommand);
            return false;
        }
        AddError(AItems, number, 16, 1, QStringLiteral("Error %1 raised by the stand-in on request.").arg(number),
                 ACommand);
        return true;
    }
    // Parameters by name ("@P1"), or by position for "?".
    for (int i = 1; i <= sqlite3_bind_parameter_count(stmt); ++i) {
        const char *rawName = sqlite3_bind_parameter_name(stmt, i);
        const QString name = rawName ? QString::fromUtf8(rawName) : QString();
        const TTdsValue *param = nullptr;
        // There is no break, so the last match wins; because RunOne puts the batch's variables
        // after the request's parameters, a variable hides a parameter of the same name.
        for (const TTdsValue &p : AParams)
            if (!name.isEmpty() && p.Name.compare(name, Qt::CaseInsensitive) == 0)
                param = &p;
        // An unnamed "?" takes the parameter in the same position.
        if (!param && name.isEmpty() && i - 1 < AParams.size())
            param = &AParams.at(i - 1);
        // Missing, invalid and null parameters all bind NULL.
        if (!param || !param->Value.isValid() || param->Value.isNull()) {
            sqlite3_bind_null(stmt, i);
            continue;
        }
        const QVariant &v = param->Value;
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::UChar:
            sqlite3_bind_int64(stmt, i, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            sqlite3_bind_double(stmt, i, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            sqlite3_bind_blob(stmt, i, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime: {
            // Date-times go in as text in the format Now uses, so they compare with getdate()
            // values.
            const QByteArray text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
            sqlite3_bind_text(stmt, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDate: {
            const QByteArray text = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
            sqlite3_bind_text(stmt, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray text = v.toString().toUtf8();
            sqlite3_bind_text(stmt, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        }
    }
    const int count = sqlite3_column_count(stmt);
    TTdsItem rows;
    rows.Kind = TTdsItem::Rows;
    // Per column, the storage class seen so far: NULL until a value comes. INTEGER turns into
    // -SQLITE_INTEGER once a magnitude passes 0x7fffffff, so 1 followed by 3000000000 ends as
    // bigint. FLOAT replaces either integer kind, and TEXT or BLOB replaces whatever came before.
    // widths keep the longest text in UTF-16 units or the largest blob in bytes, at least 1.
    QList<int> kinds(count, SQLITE_NULL);
    QList<int> widths(count, 1);
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QVariantList row;
        for (int i = 0; i < count; ++i) {
            const int type = sqlite3_column_type(stmt, i);
            switch (type) {
            case SQLITE_INTEGER:
                row.append(QVariant(qint64(sqlite3_column_int64(stmt, i))));
                if (kinds[i] == SQLITE_NULL
                    || (kinds[i] == SQLITE_INTEGER && qAbs(sqlite3_column_int64(stmt, i)) > 0x7fffffff))
                    kinds[i] = qAbs(sqlite3_column_int64(stmt, i)) > 0x7fffffff ? -SQLITE_INTEGER : SQLITE_INTEGER;
                break;
            case SQLITE_FLOAT:
                row.append(sqlite3_column_double(stmt, i));
                if (kinds[i] != SQLITE_TEXT && kinds[i] != SQLITE_BLOB)
                    kinds[i] = SQLITE_FLOAT;
                break;
            case SQLITE_TEXT: {
                const QString text = FromUtf8(sqlite3_column_text(stmt, i), sqlite3_column_bytes(stmt, i));
                widths[i] = qMax(widths[i], int(text.size()));
                row.append(text);
                kinds[i] = SQLITE_TEXT;
                break;
            }
            case SQLITE_BLOB: {
                const QByteArray bytes(static_cast<const char *>(sqlite3_column_blob(stmt, i)),
                                       sqlite3_column_bytes(stmt, i));
                widths[i] = qMax(widths[i], int(bytes.size()));
                row.append(bytes);
                kinds[i] = SQLITE_BLOB;
                break;
            }
            default:
                row.append(QVariant());
            }
        }
        rows.Data.append(row);
    }
    // A cancel returns false with no message. A lock timeout or SQLITE_BUSY gives 1222 and the
    // batch goes on. SQLITE_BUSY_SNAPSHOT ends the transaction as a deadlock victim (1205) and
    // stops the batch. Anything else goes to SqliteError with the statement, so a duplicate key
    // can be found.
    if (rc != SQLITE_DONE) {
        if (FWasCancelled)
            return false;
        if (FTimedOut || rc == SQLITE_BUSY) {
            AddError(AItems, 1222, 16, 56, QStringLiteral("Lock request time out period exceeded."), ACommand);
            return true;
        }
        if (rc == SQLITE_BUSY_SNAPSHOT) {
            if (FTransaction)
                EndTransaction(AItems, false);
            AddError(AItems, 1205, 13, 51,
                     QStringLiteral("Transaction (Process ID %1) was deadlocked on lock resources with another process "
                                    "and has been chosen as the deadlock victim. Rerun the transaction.")
                         .arg(FSpid),
                     ACommand);
            return false;
        }
        return SqliteError(AItems, ASql, ACommand, stmt);
    }
    // Rows returned for a read, rows changed for a write.
    qint64 affected = rows.Data.size();
    if (writes) {
        affected = sqlite3_changes(FDb);
        // Only an INSERT changes what scope_identity() answers.
        if (ACommand == 0xC3)
            FLastIdentity = sqlite3_last_insert_rowid(FDb);
    }
    FRowCount = affected;
    if (count > 0) {
        // The target of an insert/update/delete ... returning.
        QString target;
        // The target is the word after INTO, after UPDATE, or after FROM in a DELETE; RETURNING
        // columns have no table of their own and are typed from it.
        if (writes) {
            const TToks T(ASql);
            for (int k = 0; k + 1 < T.Count() && target.isEmpty(); ++k)
                if (T.Is(k, "into") || T.Is(k, "update") || (T.Is(k, "from") && T.Is(0, "delete")))
                    target = BareName(T.List.at(k + 1).Text);
        }
        // The columns of an outer join's tables may be NULL whatever they declare.
        static const QRegularExpression outer(QStringLiteral("\\b(left|right|full)\\s+(outer\\s+)?join\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
        const bool outerJoin = outer.match(ASql).hasMatch();
        for (int i = 0; i < count; ++i) {
            TTdsColumn column;
            column.Name = QString::fromUtf8(sqlite3_column_name(stmt, i));
            const char *table = sqlite3_column_table_name(stmt, i);
            const char *origin = sqlite3_column_origin_name(stmt, i);
            const char *declared = sqlite3_column_decltype(stmt, i);
            if (table)
                column.Type = ColumnType(QString::fromUtf8(table), QString::fromUtf8(origin),
                                         QString::fromUtf8(declared), column.Identity, &column.Nullable);
            else if (!target.isEmpty())
                column.Type = ColumnType(target, Unquote(column.Name), QString(), column.Identity, &column.Nullable);
            // With no type from the schema, the values seen decide. scope_identity() is
            // numeric(38,0); INTEGER or only NULL gives int, large integers bigint, and FLOAT
            // float. Blobs give varbinary(n) up to 8000 bytes, else max. Text that is all in the
            // date format gives datetime; other text gives nvarchar(n) up to 4000, else max, so a
            // longest value of 'abcde' gives nvarchar(5).
            if (column.Type.isEmpty()) {
                if (column.Name.startsWith(QLatin1String("scope_identity("), Qt::CaseInsensitive))
                    column.Type = QStringLiteral("numeric(38,0)");
                else if (kinds[i] == SQLITE_INTEGER || kinds[i] == SQLITE_NULL)
                    column.Type = QStringLiteral("int");
                else if (kinds[i] == -SQLITE_INTEGER)
                    column.Type = QStringLiteral("bigint");
                else if (kinds[i] == SQLITE_FLOAT)
                    column.Type = QStringLiteral("float");
                else if (kinds[i] == SQLITE_BLOB)
                    column.Type = widths[i] > 8000 ? QStringLiteral("varbinary(max)")
                                                   : QStringLiteral("varbinary(%1)").arg(widths[i]);
                else if (DateTimes(rows.Data, i))
                    column.Type = QStringLiteral("datetime");
                else
                    column.Type = widths[i] > 4000 ? QStringLiteral("nvarchar(max)")
                                                   : QStringLiteral("nvarchar(%1)").arg(widths[i]);
                // An expression has no name unless it was given one.
                if (column.Name.contains(QLatin1Char('(')) || column.Name.contains(QLatin1Char(' '))
                    || column.Name.contains(QLatin1Char('\''))
                    || (!column.Name.isEmpty() && column.Name.at(0).isDigit()))
                    column.Name.clear();
            }
            if (outerJoin)
                column.Nullable = true;
            rows.Columns.append(column);
        }
        AItems.append(rows);
    }
    TTdsItem done;
    done.Kind = TTdsItem::Done;
    done.Command = ACommand;
    // With NOCOUNT on, the count is -1.
    done.Count = FNoCount ? -1 : affected;
    AItems.append(done);
    return true;
}

bool TTdsEngine::CreateTable(const QString &AStatement, QList<TTdsItem> &AItems)
{
    // Rebuilds the definition for SQLite. Columns get an affinity, an identity primary key becomes
    // INTEGER PRIMARY KEY AUTOINCREMENT, and length limits become CHECK constraints named
    // standin_length. Declared types, identity and nullability go into standin_columns, and named
    // keys into standin_constraints, written only after the table has been made.
    const TToks T(AStatement);
    // create table NAME ( defs )
    int k = 2;
    QString name;
    // k = 2 skips CREATE TABLE; "[dbo] . [t]" is joined into "[dbo].[t]", and BareName gives t.
    while (k < T.Count() && !T.IsPunct(k, '('))
        name += T.List.at(k++).Text;
    const QString table = BareName(name);
    const int open = k;
    int depth = 0;
    int close = open;
    // close is the ")" that matches the definitions' "(".
    for (int j = open; j < T.Count(); ++j) {
        if (T.IsPunct(j, '('))
            ++depth;
        else if (T.IsPunct(j, ')') && --depth == 0) {
            close = j;
            break;
        }
    }
    QList<QPair<int, int>> defs;
    depth = 0;
    int from = open + 1;
    // Definitions split at commas outside parentheses: "(a int, b decimal(10,2))" gives two, each
    // a half-open range ending at its comma or at close.
    for (int j = open + 1; j <= close; ++j) {
        if (T.IsPunct(j, '('))
            ++depth;
        else if (T.IsPunct(j, ')'))
            --depth;
        if ((depth == 0 && T.IsPunct(j, ',')) || j == close) {
            defs.append(qMakePair(from, j));
            from = j + 1;
        }
    }
    struct TColumnRow
    {
        QString Column, Type;
        bool Identity, Nullable;
    };
    struct TConstraintRow
    {
        QString Name, Class, Columns;
    };
    QList<TColumnRow> columnRows;
    QList<TConstraintRow> constraintRows;
    QStringList out;
    for (const auto &[a, b] : std::as_const(defs)) {
        // An empty range, such as one after a trailing comma, is skipped.
        if (a >= b)
            continue;
        QString constraint;
        int j = a;
        if (T.Is(j, "constraint")) {
            constraint = Unquote(T.List.at(j + 1).Text);
            j += 2;
        }
        // A table constraint is copied through without CLUSTERED or NONCLUSTERED. For a key, the
        // words at depth 1 other than ASC and DESC are its columns: "primary key (a, b desc)"
        // gives a,b.
        if (T.Is(j, "primary") || T.Is(j, "unique") || T.Is(j, "foreign") || T.Is(j, "check")) {
            // A table constraint.
            QStringList parts;
            QStringList cols;
            const bool key = T.Is(j, "primary") || T.Is(j, "unique");
            int d = 0;
            for (int m = j; m < b; ++m) {
                if (T.Is(m, "clustered") || T.Is(m, "nonclustered"))
                    continue;
                if (T.IsPunct(m, '('))
                    ++d;
                else if (T.IsPunct(m, ')'))
                    --d;
                else if (key && d == 1 && T.List.at(m).Kind != TTok::Punct && !T.Is(m, "asc") && !T.Is(m, "desc"))
                    cols.append(Unquote(T.List.at(m).Text));
                parts.append(T.List.at(m).Text);
            }
            // Only a named key is catalogued; SqliteError reports an unnamed one under PK_ or UQ_
            // plus the table.
            if (key && !constraint.isEmpty())
                constraintRows.append(TConstraintRow{
                    constraint, T.Is(j, "primary") ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE KEY"),
                    cols.join(QLatin1Char(','))});
            out.append((constraint.isEmpty() ? QString() : QStringLiteral("constraint \"%1\" ").arg(constraint))
                       + parts.join(QLatin1Char(' ')));
            continue;
        }
        // A column: name type[(args)] options...
        const QString column = Unquote(T.List.at(a).Text);
        j = a + 1;
        // Type tokens are lower-cased and joined without blanks: "DECIMAL ( 10 , 2 )" gives
        // "decimal(10,2)".
        QString type = T.List.at(j++).Text.toLower();
        if (T.IsPunct(j, '(')) {
            type += QLatin1Char('(');
            ++j;
            while (j < b && !T.IsPunct(j, ')'))
                type += T.List.at(j++).Text.toLower();
            type += QLatin1Char(')');
            ++j;
        }
        const QString base = TypeBase(type);
        bool identity = false;
        bool primary = false;
        bool nullable = true;
        QStringList options;
        constraint.clear();
        while (j < b) {
            if (T.Is(j, "identity")) {
                identity = true;
                ++j;
                // The seed and increment are skipped.
                if (T.IsPunct(j, '(')) {
                    while (j < b && !T.IsPunct(j, ')'))
                        ++j;
                    ++j;
                }
            } else if (T.Is(j, "not") && T.Is(j + 1, "null")) {
                nullable = false;
                options.append(QStringLiteral("not null"));
                j += 2;
            } else if (T.Is(j, "null")) {
                // An explicit NULL adds nothing.
                ++j;
            } else if (T.Is(j, "constraint")) {
                constraint = Unquote(T.List.at(j + 1).Text);
                j += 2;
            } else if (T.Is(j, "primary") && T.Is(j + 1, "key")) {
                primary = true;
                j += 2;
                if (T.Is(j, "clustered") || T.Is(j, "nonclustered"))
                    ++j;
                // Named as given, or else PK_ plus the table.
                constraintRows.append(TConstraintRow{constraint.isEmpty() ? QStringLiteral("PK_") + table : constraint,
                                                     QStringLiteral("PRIMARY KEY"), column});
            } else if (T.Is(j, "unique")) {
                ++j;
                if (T.Is(j, "clustered") || T.Is(j, "nonclustered"))
                    ++j;
                // An unnamed UNIQUE stays only a SQLite option.
                options.append(QStringLiteral("unique"));
                if (!constraint.isEmpty())
                    constraintRows.append(TConstraintRow{constraint, QStringLiteral("UNIQUE KEY"), column});
            } else if (T.Is(j, "collate")) {
                // COLLATE and its name go; text columns get NOCASE from Affinity anyway.
                j += 2;
            } else if (T.Is(j, "default")) {
                ++j;
                QString value;
                // A parenthesised default is copied with its parentheses; a single token is
                // wrapped in them, and "getdate ( )" becomes (getdate()). The value is then
                // translated like any statement.
                if (T.IsPunct(j, '(')) {
                    int d = 0;
                    do {
                        if (T.IsPunct(j, '('))
                            ++d;
                        else if (T.IsPunct(j, ')'))
                            --d;
                        value += T.List.at(j++).Text + QLatin1Char(' ');
                    } while (j < b && d > 0);
                } else {
                    value = T.List.at(j++).Text;
                    if (T.IsPunct(j, '(')) { // getdate()
                        value += QStringLiteral("()");
                        j += 2;
                    }
                    value = QLatin1Char('(') + value + QLatin1Char(')');
                }
                options.append(QStringLiteral("default ") + Translate(value));
            } else if (T.Is(j, "references") || T.Is(j, "check")) {
                QStringList parts;
                parts.append(T.List.at(j++).Text);
                // The target table is reduced to its bare quoted name, and tokens are copied until
                // the first parenthesised group closes: "references dbo.t (id)" gives references
                // "t" ( id ).
                if (T.Is(j - 1, "references")) {
                    QString target;
                    while (j < b && !T.IsPunct(j, '('))
                        target += T.List.at(j++).Text;
                    parts.append(QLatin1Char('"') + BareName(target) + QLatin1Char('"'));
                }
                int d = 0;
                while (j < b) {
                    if (T.IsPunct(j, '('))
                        ++d;
                    else if (T.IsPunct(j, ')'))
                        --d;
                    parts.append(T.List.at(j++).Text);
                    if (d == 0)
                        break;
                }
                options.append(parts.join(QLatin1Char(' ')));
            } else {
                ++j;
            }
        }
        // A primary key column is never nullable in the catalogue.
        columnRows.append(TColumnRow{column, type, identity, nullable && !primary});
        const QString quoted = QLatin1Char('"') + column + QLatin1Char('"');
        // The rowid key with AUTOINCREMENT, so sqlite_sequence tracks it for IDENT_CURRENT and
        // TRUNCATE; the other options are not written for this column.
        if (identity && primary) {
            out.append(quoted + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT"));
            continue;
        }
        QString def = quoted + QLatin1Char(' ') + Affinity(base);
        if (primary)
            def += QStringLiteral(" primary key");
        if (!options.isEmpty())
            def += QLatin1Char(' ') + options.join(QLatin1Char(' '));
        const int length = TypeLength(type);
        // Character types check standin_units of the value without trailing blanks, so 'ab  ' fits
        // varchar(2); binary types check bytes; max gives -1 and so no check.
        if (length > 0 && (base.endsWith(QLatin1String("char"))))
            def += QStringLiteral(" constraint standin_length check (standin_units(rtrim(%1, ' ')) <= %2)")
                       .arg(quoted)
                       .arg(length);
        else if (length > 0 && base.endsWith(QLatin1String("binary")))
            def += QStringLiteral(" constraint standin_length check (length(%1) <= %2)").arg(quoted).arg(length);
        out.append(def);
    }
    const QString sql = QStringLiteral("create table \"%1\" (%2)").arg(table, out.join(QStringLiteral(", ")));
    // The catalogue tables exist before the table is made.
    EnsureCatalog();
    if (!RunSql(sql, {}, AItems, 0xC6))
        return false;
    AItems.removeLast(); // its DONE: the batch's own follows
    // A failed CREATE ends with its error DONE, and the catalogue is left as it was.
    if (!AItems.isEmpty() && AItems.last().Kind == TTdsItem::Done && AItems.last().Error)
        return true;
    // Rows left by an earlier table of this name go first; quotes in the name are doubled.
    Exec(QStringLiteral("delete from standin_columns where tabla = '%1'")
             .arg(QString(table).replace(QLatin1Char('\''), QStringLiteral("''"))));
    Exec(QStringLiteral("delete from standin_constraints where tabla = '%1'")
             .arg(QString(table).replace(QLatin1Char('\''), QStringLiteral("''"))));
    for (const TColumnRow &row : std::as_const(columnRows)) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(FDb, "insert into standin_columns values (?1, ?2, ?3, ?4, ?5)", -1, &stmt, nullptr);
        const QByteArray t = table.toUtf8(), c = row.Column.toUtf8(), ty = row.Type.toUtf8();
        sqlite3_bind_text(stmt, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, c.constData(), int(c.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 3, ty.constData(), int(ty.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 4, row.Identity ? 1 : 0);
        sqlite3_bind_int(stmt, 5, row.Nullable ? 1 : 0);
        sqlite3_step(stmt);
        sqlite3_finalize(stmt);
    }
    for (const TConstraintRow &row : std::as_const(constraintRows)) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(FDb, "insert into standin_constraints values (?1, ?2, ?3, ?4)", -1, &stmt, nullptr);
        const QByteArray t = table.toUtf8(), n = row.Name.toUtf8(), c = row.Class.toUtf8(), cs = row.Columns.toUtf8();
        sqlite3_bind_text(stmt, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 3, c.constData(), int(c.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 4, cs.constData(), int(cs.size()), SQLITE_TRANSIENT);
        sqlite3_step(stmt);
        sqlite3_finalize(stmt);
    }
    // The statement's own DONE, with command 0xC6, comes after the catalogue rows.
    TTdsItem done;
    done.Command = 0xC6;
    AItems.append(done);
    return true;
}

bool TTdsEngine::AlterTable(const QString &AStatement, QList<TTdsItem> &AItems)
{
    // alter table NAME add constraint N unique (cols) | add col type [not null] [default v]
    const TToks T(AStatement);
    // Serves only ADD. A named UNIQUE constraint becomes a unique index of that name, catalogued
    // so that SqliteError reports it as a constraint. A column becomes ADD COLUMN with affinity,
    // NOT NULL, default and length check. Other forms give 50000 and stop the batch.
    int k = 2;
    QString name;
    while (k < T.Count() && !T.Is(k, "add"))
        name += T.List.at(k++).Text;
    const QString table = BareName(name);
    if (!T.Is(k, "add")) {
        AddError(AItems, 50000, 16, 1, QStringLiteral("This ALTER TABLE is not served by the TDS stand-in."), 0xC6);
        return false;
    }
    ++k;
    EnsureCatalog();
    const auto quoted = [](const QString &AName) { return QString(QLatin1Char('"') + AName + QLatin1Char('"')); };
    // "add constraint uq unique (a, b)" becomes create unique index "uq" on "t" ("a", "b").
    if (T.Is(k, "constraint") && T.Is(k + 2, "unique")) {
        const QString constraint = Unquote(T.List.at(k + 1).Text);
        QStringList columns;
        for (int j = k + 3; j < T.Count() && !T.IsPunct(j, ')'); ++j)
            if (T.List.at(j).Kind == TTok::Word || T.List.at(j).Kind == TTok::Quoted)
                if (!T.Is(j, "clustered") && !T.Is(j, "nonclustered") && !T.Is(j, "asc") && !T.Is(j, "desc"))
                    columns.append(Unquote(T.List.at(j).Text));
        QStringList quotedColumns;
        for (const QString &column : std::as_const(columns))
            quotedColumns.append(quoted(column));
        if (!RunSql(QStringLiteral("create unique index %1 on %2 (%3)")
                        .arg(quoted(constraint), quoted(table), quotedColumns.join(QStringLiteral(", "))),
                    {}, AItems, 0xC6))
            return false;
        // An error leaves a message just before the last DONE, and then the catalogue is not
        // touched; on success RunSql's DONE stays as the statement's.
        if (AItems.size() >= 2 && AItems.at(AItems.size() - 2).Kind == TTdsItem::Message)
            return true;
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(FDb, "insert into standin_constraints values (?1, ?2, 'UNIQUE KEY', ?3)", -1, &stmt,
                           nullptr);
        const QByteArray t = table.toUtf8(), n = constraint.toUtf8(), c = columns.join(QLatin1Char(',')).toUtf8();
        sqlite3_bind_text(stmt, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 3, c.constData(), int(c.size()), SQLITE_TRANSIENT);
        sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        return true;
    }
    if (T.Is(k, "constraint") || T.Is(k, "primary") || T.Is(k, "foreign") || T.Is(k, "check")) {
        AddError(AItems, 50000, 16, 1, QStringLiteral("This ALTER TABLE is not served by the TDS stand-in."), 0xC6);
        return false;
    }
    // A column, as CREATE TABLE would declare it.
    if (T.Is(k, "column"))
        ++k;
    // value() gives empty tokens past the end, so a short statement yields empty names rather than
    // reading out of range.
    const QString column = Unquote(T.List.value(k).Text);
    QString type = T.List.value(k + 1).Text.toLower();
    int j = k + 2;
    if (T.IsPunct(j, '(')) {
        type += QLatin1Char('(');
        for (++j; j < T.Count() && !T.IsPunct(j, ')'); ++j)
            type += T.List.at(j).Text.toLower();
        type += QLatin1Char(')');
        ++j;
    }
    const QString base = TypeBase(type);
    QString def = quoted(column) + QLatin1Char(' ') + Affinity(base);
    bool nullable = true;
    for (; j < T.Count(); ++j) {
        if (T.Is(j, "not") && T.Is(j + 1, "null")) {
            nullable = false;
            def += QStringLiteral(" not null");
            ++j;
        } else if (T.Is(j, "default") && j + 1 < T.Count()) {
            // The default is a single token or a parenthesised group: "default (0)" gives "0 ".
            QString value = T.List.at(j + 1).Text;
            j += 1;
            if (value == QLatin1String("(")) {
                value.clear();
                int depth = 1;
                for (++j; j < T.Count() && depth > 0; ++j) {
                    if (T.IsPunct(j, '('))
                        ++depth;
                    else if (T.IsPunct(j, ')') && --depth == 0)
                        break;
                    value += T.List.at(j).Text + QLatin1Char(' ');
                }
            }
            def += QStringLiteral(" default (%1)").arg(Translate(value));
        }
    }
    const int length = TypeLength(type);
    if (length > 0 && base.endsWith(QLatin1String("char")))
        def += QStringLiteral(" constraint standin_length check (standin_units(rtrim(%1, ' ')) <= %2)")
                   .arg(quoted(column))
                   .arg(length);
    // Runs as a schema change (0xC6); false stops the batch.
    if (!RunSql(QStringLiteral("alter table %1 add column %2").arg(quoted(table), def), {}, AItems, 0xC6))
        return false;
    if (AItems.size() >= 2 && AItems.at(AItems.size() - 2).Kind == TTdsItem::Message)
        return true;
    sqlite3_stmt *stmt = nullptr;
    // Replaces any earlier row for the column; identity is always 0 here.
    sqlite3_prepare_v2(FDb, "insert or replace into standin_columns values (?1, ?2, ?3, 0, ?4)", -1, &stmt, nullptr);
    const QByteArray t = table.toUtf8(), c = column.toUtf8(), ty = type.toUtf8();
    sqlite3_bind_text(stmt, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, c.constData(), int(c.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 3, ty.constData(), int(ty.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 4, nullable ? 1 : 0);
    sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    return true;
}

bool TTdsEngine::Evaluate(const QString &AExpression, const QList<TTdsValue> &AParams, QList<TTdsItem> &AItems,
                          QVariant &AValue)
{
    QList<TTdsItem> items;
    // NOCOUNT is forced off so the row comes back, and restored afterwards.
    const bool noCount = std::exchange(FNoCount, false);
    const bool ran = RunSql(QStringLiteral("select ") + Translate(AExpression), AParams, items, 0xC1);
    FNoCount = noCount;
    // Errors are passed on; a query with no rows gives an invalid QVariant.
    if (!ran || items.isEmpty() || items.first().Kind != TTdsItem::Rows) {
        AItems.append(items);
        return false;
    }
    AValue = items.first().Data.value(0).value(0);
    return true;
}

void TTdsEngine::Assign(const QString &AName, const QVariant &AValue)
{
    // Names compare without case; a new variable is appended with no type.
    for (TTdsValue &v : FVariables)
        if (v.Name.compare(AName, Qt::CaseInsensitive) == 0) {
            v.Value = AValue;
            return;
        }
    FVariables.append(TTdsValue{AName, QString(), AValue});
}

bool TTdsEngine::RunOne(const QString &AStatement, const QList<TTdsValue> &AOuter, QList<TTdsItem> &AItems)
{
    // Runs one statement and appends its items; false ends the batch.
    const TToks T(AStatement);
    if (T.Count() == 0)
        return true;
    // Lower-cases the first word once to pick a branch. Since RunSql binds the last parameter
    // whose name matches, a variable of the batch hides a request parameter of the same name.
    const QString first = T.Lower(0);
    // The batch's variables come after the request's parameters.
    const QList<TTdsValue> AParams = FVariables.isEmpty() ? AOuter : AOuter + FVariables;
    if (first == QLatin1String("declare")) {
        // declare @a type [= expression] [, @b type [= expression]]...
        int k = 1;
        // Each declaration runs to a comma outside parentheses, and its initialiser sees the
        // variables assigned so far: "declare @a int = 1, @b int = @a + 1" gives @b 2. Without "="
        // the variable is null.
        while (k < T.Count()) {
            if (T.List.at(k).Kind != TTok::Var) {
                AddError(AItems, 102, 15, 1, QStringLiteral("Incorrect syntax near '%1'.").arg(T.List.at(k).Text));
                return false;
            }
            const QString name = T.List.at(k).Text;
            int j = k + 1;
            int depth = 0;
            int equals = -1;
            for (; j < T.Count(); ++j) {
                if (T.IsPunct(j, '('))
                    ++depth;
                else if (T.IsPunct(j, ')'))
                    --depth;
                else if (depth == 0 && T.IsPunct(j, '=') && equals < 0)
                    equals = j;
                else if (depth == 0 && T.IsPunct(j, ','))
                    break;
            }
            QVariant value;
            if (equals >= 0 && !Evaluate(T.Join(equals + 1, j), AParams + FVariables, AItems, value))
                return false;
            Assign(name, value);
            k = j + 1;
        }
        return true;
    }
    // set @a = expression, evaluated with the current variables.
    if (first == QLatin1String("set") && T.Count() > 2 && T.List.at(1).Kind == TTok::Var && T.IsPunct(2, '=')) {
        QVariant value;
        if (!Evaluate(T.Join(3, T.Count()), AParams, AItems, value))
            return false;
        Assign(T.List.at(1).Text, value);
        return true;
    }
    if (first == QLatin1String("select") && T.Count() > 2 && T.List.at(1).Kind == TTok::Var && T.IsPunct(2, '=')) {
        // select @a = expression [, @b = expression] [from ...]: the last row's values.
        QStringList names;
        // Names are taken where "@x =" follows the start or a comma outside parentheses, and the
        // rest forms the query: "select @a = max(id), @b = count(*) from t" runs "select max ( id
        // ) , count ( * ) from t".
        QStringList parts;
        int depth = 0;
        for (int k = 1; k < T.Count(); ++k) {
            if (depth == 0 && (k == 1 || T.IsPunct(k - 1, ',')) && T.List.at(k).Kind == TTok::Var
                && T.IsPunct(k + 1, '=')) {
                names.append(T.List.at(k).Text);
                ++k;
                continue;
            }
            if (T.IsPunct(k, '('))
                ++depth;
            else if (T.IsPunct(k, ')'))
                --depth;
            parts.append(T.List.at(k).Text);
        }
        QList<TTdsItem> items;
        const bool noCount = std::exchange(FNoCount, false);
        const bool ran =
            RunSql(Translate(QStringLiteral("select ") + parts.join(QLatin1Char(' '))), AParams, items, 0xC1);
        FNoCount = noCount;
        if (!ran || items.isEmpty() || items.first().Kind != TTdsItem::Rows) {
            AItems.append(items);
            return ran;
        }
        // Values come by position from the last row; with no rows the variables keep their values.
        if (!items.first().Data.isEmpty())
            for (int i = 0; i < names.size(); ++i)
                Assign(names.at(i), items.first().Data.last().value(i));
        TTdsItem done;
        // The count is the number of rows read, or -1 with NOCOUNT on.
        done.Count = FNoCount ? -1 : items.first().Data.size();
        AItems.append(done);
        return true;
    }
    if (first == QLatin1String("set") && T.Count() > 1 && T.List.at(1).Kind == TTok::Word) {
        const QString option = T.Lower(1);
        // NOCOUNT, LOCK_TIMEOUT in ms (negative waits forever), the isolation level text from the
        // fifth token on ("read committed"), and XACT_ABORT; other options are accepted and
        // ignored.
        if (option == QLatin1String("nocount"))
            FNoCount = T.Is(2, "on");
        else if (option == QLatin1String("lock_timeout"))
            FLockTimeout = (T.IsPunct(2, '-') ? -1 : 1) * T.List.value(T.IsPunct(2, '-') ? 3 : 2).Text.toInt();
        else if (option == QLatin1String("transaction"))
            FIsolation = T.Join(4, T.Count()).toLower().remove(QLatin1Char(';')).trimmed();
        else if (option == QLatin1String("xact_abort"))
            FXactAbort = T.Is(2, "on");
        return true;
    }
    // The name after BEGIN TRAN, COMMIT/ROLLBACK [TRAN] and SAVE TRAN: a
    // word, a quoted name or a variable's value.
    const auto transactionName = [&] {
        // A variable's value is looked up among the parameters and variables; WORK takes no name.
        const int j = TransactionWord(T, 1) ? 2 : 1;
        if (j >= T.Count() || T.Is(j - 1, "work"))
            return QString();
        const TTok &t = T.List.at(j);
        if (t.Kind != TTok::Var)
            return Unquote(t.Text);
        for (const TTdsValue &v : AParams)
            if (v.Name.compare(t.Text, Qt::CaseInsensitive) == 0)
                return v.Value.toString();
        return QString();
    };
    if (first == QLatin1String("begin") && T.Is(1, "distributed")) {
        AddError(AItems, 50000, 16, 1, QStringLiteral("Distributed transactions are not served by the TDS stand-in."));
        return false;
    }
    // Begin's closing item is dropped, because the batch adds its own.
    if ((first == QLatin1String("begin") && TransactionWord(T, 1))) {
        const QList<TTdsItem> items = Begin(transactionName());
        AItems.append(items.mid(0, items.size() - 1));
        return true;
    }
    if (first == QLatin1String("commit") || first == QLatin1String("rollback")) {
        if (!FTransaction) {
            AddError(AItems, first == QLatin1String("commit") ? 3902 : 3903, 16, 1,
                     QStringLiteral("The %1 TRANSACTION request has no corresponding BEGIN TRANSACTION.")
                         .arg(first.toUpper()));
            return true;
        }
        // A commit's name is not checked, as on SQL Server.
        const QString name = first == QLatin1String("rollback") ? transactionName() : QString();
        // "rollback tran sp1", when sp1 is not the outermost name, rolls back to that savepoint;
        // an unknown name reports 6401, but the batch goes on.
        if (!name.isEmpty() && name != FTranName)
            return RollbackTo(name, AItems) || true;
        // A nested commit only counts down.
        if (first == QLatin1String("commit") && FTranCount > 1)
            --FTranCount;
        else
            EndTransaction(AItems, first == QLatin1String("commit"));
        return true;
    }
    if (first == QLatin1String("save"))
        return SaveTransaction(transactionName(), AItems) || true;
    // Only db_name() and the reports change; the SQLite file stays the same. Env change type 1
    // carries both names as UTF-16 bytes, and message 5701 follows.
    if (first == QLatin1String("use") && T.Count() > 1) {
        const QString name = Unquote(T.List.at(1).Text);
        TTdsItem env;
        env.Kind = TTdsItem::EnvChange;
        env.EnvType = 1;
        env.EnvNew = QByteArray(reinterpret_cast<const char *>(name.utf16()), name.size() * 2);
        env.EnvOld = QByteArray(reinterpret_cast<const char *>(FDatabase.utf16()), FDatabase.size() * 2);
        FDatabase = name;
        AItems.append(env);
        TTdsItem info;
        info.Kind = TTdsItem::Message;
        info.Msg = TTdsMessage{5701, 2, 0, QStringLiteral("Changed database context to '%1'.").arg(name)};
        AItems.append(info);
        return true;
    }
    if (first == QLatin1String("waitfor")) {
        // waitfor delay 'hh:mm:ss[.mmm]'
        const QString text = LiteralText(T.List.value(2).Text);
        // waitfor delay '00:00:02' waits 2000 ms, and an unreadable time waits 0 ms; a cancel
        // during the wait ends the batch.
        const QTime time = QTime::fromString(text, text.contains(QLatin1Char('.')) ? QStringLiteral("HH:mm:ss.zzz")
                                                                                   : QStringLiteral("HH:mm:ss"));
        return WaitFor(time.isValid() ? time.msecsSinceStartOfDay() : 0);
    }
    if (first == QLatin1String("print")) {
        TTdsItem info;
        info.Kind = TTdsItem::Message;
        // The text of the literal at token 1, sent with class 0.
        info.Msg = TTdsMessage{0, 1, 0, LiteralText(T.List.value(1).Text)};
        AItems.append(info);
        return true;
    }
    if (first == QLatin1String("throw") && T.Count() >= 6) {
        // THROW n, 'text', state: the number is at token 1, the text at 3 and the state at 5;
        // class 16, and the batch stops.
        AddError(AItems, T.List.at(1).Text.toInt(), 16, T.List.at(5).Text.toInt(), LiteralText(T.List.at(3).Text));
        return false;
    }
    if (first == QLatin1String("raiserror") && T.Count() >= 7) {
        // RAISERROR('text', severity, state): the text is at token 2, the severity at 4 and the
        // state at 6; up to severity 10 the batch goes on.
        const int severity = T.List.at(4).Text.toInt();
        AddError(AItems, 50000, severity, T.List.at(6).Text.toInt(), LiteralText(T.List.at(2).Text));
        return severity <= 10;
    }
    if (first == QLatin1String("if")) {
        int depth = 0;
        int j = 1;
        for (; j < T.Count(); ++j) {
            if (T.IsPunct(j, '('))
                ++depth;
            else if (T.IsPunct(j, ')'))
                --depth;
            else if (depth == 0 && j > 1 && T.List.at(j).Kind == TTok::Word && StatementWord(T.Lower(j)))
                break;
        }
        // The condition runs to the first statement word outside parentheses, as in StatementEnd.
        const QString condition = T.Join(1, j);
        int end = T.Is(j, "begin") && !TransactionWord(T, j + 1) ? BlockEnd(T, j) : StatementEnd(T, j);
        // A BEGIN block's body leaves out BEGIN and its END.
        const QString body = T.Is(j, "begin") && !TransactionWord(T, j + 1) ? T.Join(j + 1, end - 1) : T.Join(j, end);
        if (T.IsPunct(end, ';'))
            ++end;
        QString otherwise;
        if (T.Is(end, "else")) {
            const bool block = T.Is(end + 1, "begin");
            const int last = block ? BlockEnd(T, end + 1) : StatementEnd(T, end + 1);
            otherwise = block ? T.Join(end + 2, last - 1) : T.Join(end + 1, last);
        }
        QList<TTdsItem> test;
        const QString sql =
            QStringLiteral("select case when ") + Translate(condition) + QStringLiteral(" then 1 else 0 end");
        // NOCOUNT is forced off so the test returns its row.
        const bool noCount = std::exchange(FNoCount, false);
        const bool ran = RunSql(sql, AParams, test, 0xC1);
        FNoCount = noCount;
        if (!ran || test.isEmpty() || test.first().Kind != TTdsItem::Rows) {
            AItems.append(test);
            return false;
        }
        const bool yes = test.first().Data.value(0).value(0).toInt() == 1;
        // The chosen branch runs as a small batch of its own, with the same parameters.
        return RunStatements(yes ? body : otherwise, AParams, AItems);
    }
    // The tokens between BEGIN and the last token, its END.
    if (first == QLatin1String("begin"))
        return RunStatements(T.Join(1, T.Count() - 1), AParams, AItems);
    if (first == QLatin1String("create") && T.Is(1, "table"))
        return CreateTable(AStatement, AItems);
    if (first == QLatin1String("alter") && T.Is(1, "table"))
        return AlterTable(AStatement, AItems);
    if (first == QLatin1String("truncate") && T.Is(1, "table") && T.Count() > 2) {
        // Every row goes, and the identity starts again.
        const QString table = BareName(T.Join(2, T.Count()).remove(QLatin1Char(' ')));
        // The identifier is quoted, with inner quotes doubled.
        const QString quoted =
            QLatin1Char('"') + QString(table).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        if (!RunSql(QStringLiteral("delete from ") + quoted, {}, AItems, 0xC4))
            return false;
        // A failed delete keeps its error DONE and stops here.
        if (!AItems.isEmpty() && AItems.last().Error)
            return true;
        // The delete's DONE is replaced by a 0xC6 DONE. Resetting sqlite_sequence makes the next
        // identity start over, and the reset's own answers are ignored.
        AItems.removeLast();
        QList<TTdsItem> ignored;
        RunSql(QStringLiteral("delete from sqlite_sequence where name = @t"),
               {TTdsValue{QStringLiteral("@t"), QStringLiteral("nvarchar"), table}}, ignored, 0xC4);
        TTdsItem done;
        done.Command = 0xC6;
        AItems.append(done);
        return true;
    }
    // Text and ntext parameters compared with "=".
    for (int k = 0; k < T.Count(); ++k) {
        if (T.List.at(k).Kind != TTok::Var)
            continue;
        // left means "@p = x", right means "x = @p", but not "<=", ">=" or "!=".
        const bool left = T.IsPunct(k + 1, '=');
        const bool right =
            T.IsPunct(k - 1, '=') && !T.IsPunct(k - 2, '<') && !T.IsPunct(k - 2, '>') && !T.IsPunct(k - 2, '!');
        if (!left && !right)
            continue;
        // A parameter declared text or ntext on either side of "=" gives 402 and stops the batch.
        // The message names the other side's catalogue type, looked up by column name in any
        // table, or varchar.
        for (const TTdsValue &p : AParams) {
            const QString base = TypeBase(p.Type);
            if (p.Name.compare(T.List.at(k).Text, Qt::CaseInsensitive) != 0
                || (base != QLatin1String("text") && base != QLatin1String("ntext")))
                continue;
            // The other side's type: a column of the catalogue, else varchar.
            const int other = left ? k + 2 : k - 2;
            QString otherType = QStringLiteral("varchar");
            if (other >= 0 && other < T.Count()) {
                const QString column = Unquote(T.List.at(other).Text.section(QLatin1Char('.'), -1));
                sqlite3_stmt *stmt = nullptr;
                if (sqlite3_prepare_v2(FDb, "select tipo from standin_columns where columna = ?1", -1, &stmt, nullptr)
                    == SQLITE_OK) {
                    const QByteArray c = column.toUtf8();
                    sqlite3_bind_text(stmt, 1, c.constData(), int(c.size()), SQLITE_TRANSIENT);
                    if (sqlite3_step(stmt) == SQLITE_ROW)
                        otherType = TypeBase(FromUtf8(sqlite3_column_text(stmt, 0), sqlite3_column_bytes(stmt, 0)));
                    sqlite3_finalize(stmt);
                }
            }
            AddError(AItems, 402, 16, 1,
                     QStringLiteral("The data types %1 and %2 are incompatible in the equal to operator.")
                         .arg(left ? base : otherType, left ? otherType : base));
            return false;
        }
    }
    // The command number of the DONE: 0xC3, 0xC5 or 0xC4 for INSERT, UPDATE or DELETE, 0xC6 for
    // CREATE, DROP or ALTER, and 0xC1 otherwise.
    int command = 0xC1;
    if (first == QLatin1String("insert"))
        command = 0xC3;
    else if (first == QLatin1String("update"))
        command = 0xC5;
    else if (first == QLatin1String("delete"))
        command = 0xC4;
    else if (first == QLatin1String("create") || first == QLatin1String("drop") || first == QLatin1String("alter"))
        command = 0xC6;
    const QString sql = PlainSql(AStatement);
    // A lock hint takes the write lock first, before anything is read.
    bool hinted = false;
    // UPDLOCK, XLOCK, HOLDLOCK or TABLOCKX anywhere make a pending transaction start with BEGIN
    // IMMEDIATE even for a read.
    for (int k = 0; k + 1 < T.Count() && !hinted; ++k)
        hinted = T.Is(k, "updlock") || T.Is(k, "xlock") || T.Is(k, "holdlock") || T.Is(k, "tablockx");
    FImmediate = hinted;
    return RunSql(sql, AParams, AItems, command);
}

QString TTdsEngine::PlainSql(const QString &AStatement)
{
    QString sql = Translate(AStatement);
    // For CREATE statements, CLUSTERED and NONCLUSTERED are removed before SQLite sees them.
    if (TToks(AStatement).Is(0, "create")) {
        static const QRegularExpression clustered(QStringLiteral("\\b(non)?clustered\\b"),
                                                  QRegularExpression::CaseInsensitiveOption);
        sql.remove(clustered);
    }
    return sql;
}

bool TTdsEngine::Parses(const QString &ASql, QList<TTdsItem> &AItems)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = ASql.toUtf8();
    // Prepared only to check the syntax, then finalised.
    const bool ok = sqlite3_prepare_v2(FDb, utf8.constData(), int(utf8.size()), &stmt, nullptr) == SQLITE_OK;
    const QString text = ok ? QString() : QString::fromUtf8(sqlite3_errmsg(FDb));
    sqlite3_finalize(stmt);
    // Only the syntax counts here: names are resolved as each statement runs
    // (a table may be made by an earlier statement of the batch).
    if (text.contains(QLatin1String("syntax error")) || text.contains(QLatin1String("unrecognized token"))) {
        // Syntax errors and unknown tokens give 102 with the token SQLite quotes.
        AddError(AItems, 102, 15, 1,
                 QStringLiteral("Incorrect syntax near '%1'.").arg(text.section(QLatin1Char('"'), 1, 1)));
        return false;
    }
    // A statement cut short names its last token.
    if (text.contains(QLatin1String("incomplete input"))) {
        const TToks T(ASql);
        AddError(AItems, 102, 15, 1,
                 QStringLiteral("Incorrect syntax near '%1'.").arg(T.Count() ? T.List.last().Text : QString()));
        return false;
    }
    return true;
}

bool TTdsEngine::Compiles(const QString &ABatch, QList<TTdsItem> &AItems)
{
    // The first failing statement's error is added and false returned; Run then runs nothing of
    // the batch.
    for (const TToks &T : Split(ABatch)) {
        if (T.Count() == 0)
            continue;
        const QString first = T.Lower(0);
        static const QStringList served = {
            QStringLiteral("declare"),   QStringLiteral("set"),   QStringLiteral("commit"),
            QStringLiteral("rollback"),  QStringLiteral("save"),  QStringLiteral("use"),
            QStringLiteral("waitfor"),   QStringLiteral("print"), QStringLiteral("throw"),
            QStringLiteral("raiserror"), QStringLiteral("alter"), QStringLiteral("truncate"),
        };
        // Statements that RunOne serves itself are not parsed, nor is any SELECT whose second
        // token is a variable.
        if (served.contains(first) || (first == QLatin1String("create") && T.Is(1, "table"))
            || (first == QLatin1String("select") && T.Count() > 2 && T.List.at(1).Kind == TTok::Var)
            || (first == QLatin1String("begin") && (TransactionWord(T, 1) || T.Is(1, "distributed"))))
            continue;
        // ELSE and BEGIN blocks are checked statement by statement.
        if (first == QLatin1String("else")) {
            if (!Compiles(T.Join(1, T.Count()), AItems))
                return false;
            continue;
        }
        if (first == QLatin1String("begin")) {
            if (!Compiles(T.Join(1, T.Count() - 1), AItems))
                return false;
            continue;
        }
        if (first == QLatin1String("if")) {
            int depth = 0;
            int j = 1;
            for (; j < T.Count(); ++j) {
                if (T.IsPunct(j, '('))
                    ++depth;
                else if (T.IsPunct(j, ')'))
                    --depth;
                else if (depth == 0 && j > 1 && T.List.at(j).Kind == TTok::Word && StatementWord(T.Lower(j)))
                    break;
            }
            // The condition is parsed in the same form in which RunOne evaluates it.
            if (!Parses(QStringLiteral("select case when ") + Translate(T.Join(1, j))
                            + QStringLiteral(" then 1 else 0 end"),
                        AItems))
                return false;
            // The branches are statements of the same batch: the rest.
            if (!Compiles(T.Join(j, T.Count()), AItems))
                return false;
            continue;
        }
        // Any other statement is rebuilt with blanks and parsed as RunOne would run it.
        QString text;
        for (const TTok &t : T.List)
            text += t.Text + QLatin1Char(' ');
        if (!Parses(PlainSql(text), AItems))
            return false;
    }
    return true;
}

bool TTdsEngine::RunStatements(const QString &ABatch, const QList<TTdsValue> &AParams, QList<TTdsItem> &AItems)
{
    const QList<TToks> statements = Split(ABatch);
    for (const TToks &statement : statements) {
        QString text;
        for (const TTok &t : statement.List)
            text += t.Text + QLatin1Char(' ');
        // Only the items from this statement are examined below.
        const qsizetype before = AItems.size();
        const bool goOn = RunOne(text, AParams, AItems);
        // With XACT_ABORT on, an error rolls the transaction back and ends
        // the batch.
        if (FXactAbort && FTransaction) {
            // Any message of class above 10 counts, including one raised by THROW or RAISERROR.
            bool failed = false;
            for (qsizetype i = before; i < AItems.size(); ++i)
                failed = failed || (AItems.at(i).Kind == TTdsItem::Message && AItems.at(i).Msg.Class > 10);
            if (failed) {
                EndTransaction(AItems, false);
                return false;
            }
        }
        // An error that ends the batch, or the client's cancel, stops here.
        if (!goOn || FWasCancelled)
            return false;
    }
    // True: every statement ran.
    return true;
}

QList<TTdsItem> TTdsEngine::Run(const QString &ABatch, const QList<TTdsValue> &AParams)
{
    QList<TTdsItem> items;
    // A cancel from an earlier batch does not carry into this one, and variables last for one
    // batch only.
    FWasCancelled = false;
    FVariables.clear();
    // SQL Server compiles the whole batch first: one that does not parse
    // runs nothing.
    if (Compiles(ABatch, items))
        RunStatements(ABatch, AParams, items);
    FVariables.clear();
    if (FWasCancelled) {
        // The cancelled statement's own DONE ends the response.
        items.append(TTdsItem{});
    }
    return items;
}

QString TTdsEngine::RunScript(const QString &AScript)
{
    // Batches are split at lines holding only GO, in any case.
    static const QRegularExpression go(QStringLiteral("^\\s*GO\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    for (const QString &batch : AScript.split(go)) {
        // Stops at the first batch with an error message of class above 10 and answers "number:
        // text"; later batches do not run.
        for (const TTdsItem &item : Run(batch))
            if (item.Kind == TTdsItem::Message && item.Msg.Class > 10)
                return QStringLiteral("%1: %2").arg(item.Msg.Number).arg(item.Msg.Text);
    }
    // Empty: every batch ran without such an error.
    return QString();
}

} // namespace TestSupport
