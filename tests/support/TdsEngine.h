#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// What the TDS stand-in (TdsServer.h) runs its requests on: one SQLite
// connection per client, after a small translation of the T-SQL forms this
// project writes. A test tool: it claims nothing about SQL Server beyond
// what is written here.
//
// Translation, statement by statement (outside literals, comments and
// quoted names):
//  - statements end at ";" (a "GO" line only in scripts, RunScript), or
//    where a word that begins a statement follows (select, insert, update,
//    delete, set, if, begin, create, ... unless it continues the statement:
//    "union select", "insert ... select", "update ... set"); a SET option
//    ends after its value ("set nocount on select 1" is two);
//  - "top N" and table hints "with (nolock)", "with (updlock, holdlock)"
//    go through the project's own SqlDialect::ToSQLite; in a transaction a
//    statement with an updlock, xlock or holdlock hint first takes the
//    database's write lock, as the hinted row lock would (and waits for it
//    like any write);
//  - N'...' loses its N; "dbo." and "[dbo]." qualifiers are dropped, and
//    so is a database name before them;
//  - "output inserted.c, ..." (or deleted.) becomes "returning c, ...";
//  - isnull( becomes ifnull(; @@identity becomes scope_identity();
//    @@trancount, @@version, @@servername, @@spid, @@rowcount, @@error,
//    system_user become functions of the session; connectionproperty(name)
//    (encrypt_option TRUE/FALSE, net_transport, protocol_type, auth_scheme,
//    client_net_address, local_net_address), serverproperty(name)
//    (ProductVersion, ProductLevel, Edition, ServerName, MachineName,
//    EngineEdition), getdate(),
//    sysdatetime(), getutcdate(), len(), datalength(), db_name(),
//    suser_sname(), has_dbaccess(), object_id(name[, type]),
//    ident_current(name) and scope_identity() are functions of the session;
//  - TRUNCATE TABLE deletes every row and starts the identity again;
//  - sys.databases, sys.tables, sys.objects, sys.indexes, sys.columns and
//    INFORMATION_SCHEMA.TABLES / COLUMNS are views of the session over
//    SQLite's catalogue (sys.databases lists master, tempdb, model, msdb
//    and the login's database, has_dbaccess() is 1 for all but model);
//    sys.dm_exec_sessions has the session's own row (session_id,
//    login_name, transaction_isolation_level: 1 read uncommitted, 2 read
//    committed, 3 repeatable read, 4 serializable, 5 snapshot, as SET
//    TRANSACTION ISOLATION LEVEL or a transaction request set it);
//    sys.dm_exec_connections has the session's own row (session_id,
//    encrypt_option TRUE/FALSE, net_transport TCP, auth_scheme SQL,
//    client_net_address);
//  - CREATE TABLE: every type is kept in the stand-in's own catalogue
//    (table standin_columns) and SQLite gets its affinity; an IDENTITY
//    primary key becomes "INTEGER PRIMARY KEY AUTOINCREMENT"; texts get
//    COLLATE NOCASE; varchar(n)/nvarchar(n)/varbinary(n) get a check of
//    their length; named constraints are kept (standin_constraints);
//    CREATE INDEX loses CLUSTERED/NONCLUSTERED; ALTER TABLE ... ADD column
//    (kept in the catalogue like CREATE TABLE's) and ADD CONSTRAINT n
//    UNIQUE (cols) (a unique index of that name) are served, no other ALTER;
//  - handled by the session itself: SET NOCOUNT, SET LOCK_TIMEOUT, SET
//    XACT_ABORT, SET TRANSACTION ISOLATION LEVEL (kept and shown, no
//    effect on locking), other SET options
//    (accepted, no effect), BEGIN TRAN [name], COMMIT [TRAN [name]],
//    ROLLBACK [TRAN [name]], SAVE TRAN name (names as words, [quoted] or
//    @variables), USE, IF cond statement | BEGIN ... END [ELSE ...],
//    WAITFOR DELAY 'hh:mm:ss[.mmm]', PRINT, THROW n, 'text', state and
//    RAISERROR('text', severity, state).
//
// Transactions as SQL Server has them: BEGIN inside a transaction counts
// @@trancount up and COMMIT down, only the outermost COMMIT commits and any
// ROLLBACK rolls everything back; ROLLBACK with the outermost transaction's
// name does the same, with a savepoint's name (the latest of that name) it
// undoes what came after the savepoint, which stays, as do the transaction
// and its lock; any other name answers 6401, SAVE outside a transaction
// 628. Names compare with their letter case, as SQL Server compares them.
// SQLite's SAVEPOINT / ROLLBACK TO carry the savepoints.
//
// A batch is compiled whole before it runs: a statement that SQLite cannot
// parse (after the translation) answers 102 and nothing of the batch runs.
//
// Behaviours of SQL Server's kept here:
//  - texts compare ignoring letter case and trailing blanks: SQLite's
//    NOCASE collation is replaced on the stand-in's connections (case
//    folded as Qt folds it, so accented letters too);
//  - a text longer than its column's varchar(n)/nvarchar(n) answers 8152
//    "String or binary data would be truncated." (trailing blanks beyond
//    the length are allowed, as with ANSI padding); nvarchar counts UTF-16
//    code units (a character outside the BMP takes two), varchar the bytes
//    of Windows-1252 (each UTF-16 unit one byte, "?" for what does not fit);
//  - a text or ntext parameter compared with "=" answers 402;
//  - duplicate keys answer 2627 (PRIMARY KEY / UNIQUE KEY constraint, by
//    the constraint's name when CREATE or ALTER TABLE named it), or 2601 for
//    an index of CREATE UNIQUE INDEX, by its name, both ending "The
//    duplicate key value is (v1, v2)." (the values as stored, Null as
//    <NULL>); NULL into NOT NULL
//    515, foreign keys 547, a missing table 208, a missing column 207, an
//    existing object 2714, a syntax error 102, anything else 50000 with
//    SQLite's text; errors of constraints and lengths are followed by 3621
//    "The statement has been terminated.";
//  - a transaction reads what is committed, statement by statement, until
//    its first write or locking read; that one takes SQLite's write lock
//    for the rest of the transaction. A write waits while another
//    connection's transaction holds that lock (readers never wait: SQLite
//    runs in WAL mode), until SET LOCK_TIMEOUT's milliseconds (then 1222),
//    the client's cancel (which also stops WAITFOR and a statement that
//    computes for long), or for ever by default; should SQLite still find
//    a transaction's snapshot stale it answers 1205 and rolls the
//    transaction back, as for a deadlock victim;
//  - errors of constraints and lengths end the statement and the batch
//    goes on; every other error ends the batch; with SET XACT_ABORT ON any
//    error in a transaction rolls it back and ends the batch.
// Variables: DECLARE @v type [= expression], SET @v = expression and
// SELECT @v = expression [FROM ...] (the last row's value) keep a value for
// the rest of the batch; their type is not kept.
//  - a result column of a table is flagged nullable as the table declares
//    it (a primary key's columns and NOT NULL ones are not; in an outer
//    join all are);
//  - datetime2(n) and time(n) keep seven digits of the second, as written;
//    they are sent rounded to the column's n.
//
// Differences from SQL Server that a test could meet, beyond the forms
// above that are not served at all (EXEC of procedures, TRY/CATCH, MERGE,
// cursors in T-SQL, temporary #tables' scope, ...):
//  - locks are SQLite's: the file, not rows or pages; readers never wait
//    for writers, whatever the isolation level says (it is kept and shown
//    only); a transaction takes the write lock at its first write or
//    locking read and holds it to the end;
//  - names are resolved as each statement runs: a missing table or column
//    (208, 207) ends the batch there, after its earlier statements ran;
//    only a syntax error stops the whole batch before it runs;
//  - 547's text names no constraint, table or column (SQLite does not say
//    which foreign key failed); 2601/2627 show values as stored (a
//    datetime as yyyy-MM-dd hh:mm:ss.mmm, not in SQL Server's style);
//  - a text too long answers 8152, as SQL Server before 2019 or with
//    VERBOSE_TRUNCATION_WARNINGS OFF, never 2628;
//  - code pages of varchar columns: texts are stored as they come and made
//    Windows-1252 ("?" for what does not fit) only when sent;
//  - expressions are typed from their values (int, bigint, float,
//    nvarchar(n) of the longest value, datetime for getdate()'s form) and
//    always flagged nullable;
//  - text/ntext/image columns in results are sent as varchar(max) /
//    nvarchar(max) / varbinary(max);
//  - names of transactions and savepoints are not limited to 32
//    characters; a distributed transaction is refused;
//  - a cancelled statement stops where it waits (a lock, WAITFOR) or
//    between SQLite's steps; its DONE carries no count.
namespace TestSupport {

struct TTdsColumn
{
    QString Name;
    QString Type; // as declared in T-SQL: int, nvarchar(100), varchar(max), decimal(18,2), datetime...
    bool Nullable = true;
    bool Identity = false;
};

struct TTdsMessage
{
    int Number = 0;
    int State = 1;
    int Class = 16; // severity; 10 or less: an informational message
    QString Text;
};

// One thing a request answers, in order.
struct TTdsItem
{
    enum TKind { Rows, Done, Message, EnvChange } Kind = Done;
    QList<TTdsColumn> Columns; // Rows
    QList<QVariantList> Data; // Rows
    qint64 Count = -1; // Done: rows affected; -1 no count
    bool Error = false; // Done: the statement failed
    int Command = 0xC1; // Done: the statement's token (select 0xC1, insert 0xC3, ...)
    TTdsMessage Msg; // Message
    int EnvType = 0; // EnvChange: 1 database, 8 begin, 9 commit, 10 rollback transaction
    QByteArray EnvNew, EnvOld; // raw values (a database name as UTF-16, a descriptor as 8 bytes)
};

// A parameter as it came: its name with "@", its T-SQL type, its value.
struct TTdsValue
{
    QString Name;
    QString Type;
    QVariant Value;
};

class TTdsEngine
{
public:
    // Opens ADatabaseFile (created when missing). ADatabase and ALogin are
    // what db_name() and suser_sname() say.
    TTdsEngine(const QString &ADatabaseFile, const QString &ADatabase, const QString &ALogin, int ASpid);
    ~TTdsEngine();
    TTdsEngine(const TTdsEngine &) = delete;
    TTdsEngine &operator=(const TTdsEngine &) = delete;
    bool IsOpen() const;
    QString OpenError() const;

    // Checked while a statement waits (a lock, WAITFOR): true stops it.
    void SetCancelCheck(std::function<bool()> ACheck) { FCancelled = std::move(ACheck); }
    // Asked by every statement that writes: a number other than 0 is
    // answered as that error instead (1205: and the transaction is rolled
    // back).
    void SetFailureSource(std::function<int()> ASource) { FTakeFailure = std::move(ASource); }

    // Runs a batch with AParams (named "@P1"... as in the text).
    QList<TTdsItem> Run(const QString &ABatch, const QList<TTdsValue> &AParams = {});
    // The statements of a script, batches split at "GO" lines; gives the
    // first error's text, empty when all ran.
    QString RunScript(const QString &AScript);
    // True when the last Run stopped on the client's cancel.
    bool Cancelled() const { return FWasCancelled; }
    void ResetCancelled() { FWasCancelled = false; }

    // Transaction manager requests; each answers what Run would.
    // AName: the transaction's name (a BEGIN inside a transaction only
    // counts). A rollback's AName other than the transaction's rolls back to
    // that savepoint; the transaction stays.
    QList<TTdsItem> Begin(const QString &AName = QString());
    QList<TTdsItem> Commit(bool ABeginAgain);
    QList<TTdsItem> Rollback(bool ABeginAgain, const QString &AName = QString());
    QList<TTdsItem> Save(const QString &AName);
    bool InTransaction() const { return FTransaction != 0; }
    QByteArray Descriptor() const;

    // Whether the client's link is encrypted (sys.dm_exec_connections).
    void SetEncrypted(bool AValue) { FEncrypted = AValue; }
    bool Encrypted() const { return FEncrypted; }

    QString Database() const { return FDatabase; }
    QString IsolationLevel() const { return FIsolation; }
    // A transaction request's level: 1 read uncommitted ... 5 snapshot; 0 keeps it.
    void SetIsolationLevel(int ALevel);
    int LockTimeout() const { return FLockTimeout; }

    // The result columns of AStatement without running it (for a prepare).
    QList<TTdsColumn> Describe(const QString &AStatement);

    // The columns of a table as SQL Server would declare them, and its
    // primary key's columns and constraint name (AName).
    QList<TTdsColumn> TableColumns(const QString &ATable);
    QStringList PrimaryKey(const QString &ATable, QString &AName);

    // Lexical pieces, public for the server's own use.
    static QString Translate(const QString &AStatement);

private:
    struct TState;
    friend struct TState;
    // Whether every statement of ABatch parses; the first that does not
    // answers 102.
    bool Compiles(const QString &ABatch, QList<TTdsItem> &AItems);
    bool Parses(const QString &ASql, QList<TTdsItem> &AItems);
    static QString PlainSql(const QString &AStatement);
    bool RunStatements(const QString &ABatch, const QList<TTdsValue> &AParams, QList<TTdsItem> &AItems);
    bool RunOne(const QString &AStatement, const QList<TTdsValue> &AParams, QList<TTdsItem> &AItems);
    bool RunSql(const QString &ASql, const QList<TTdsValue> &AParams, QList<TTdsItem> &AItems, int ACommand);
    bool CreateTable(const QString &AStatement, QList<TTdsItem> &AItems);
    bool AlterTable(const QString &AStatement, QList<TTdsItem> &AItems);
    bool Evaluate(const QString &AExpression, const QList<TTdsValue> &AParams, QList<TTdsItem> &AItems,
                  QVariant &AValue);
    void Assign(const QString &AName, const QVariant &AValue);
    void AddError(QList<TTdsItem> &AItems, int ANumber, int AClass, int AState, const QString &AText,
                  int ACommand = 0xC1);
    // AStatement: the statement that failed, run again to find a duplicate key.
    bool SqliteError(QList<TTdsItem> &AItems, const QString &ASql, int ACommand, sqlite3_stmt *AStatement = nullptr);
    QString DuplicateKey(sqlite3_stmt *AStatement, const QString &ATable, const QStringList &AColumns);
    bool Exec(const QString &ASql, QString *AError = nullptr);
    void EnsureCatalog();
    QString ColumnType(const QString &ATable, const QString &AColumn, const QString &ADeclared, bool &AIdentity,
                       bool *ANullable = nullptr);
    void EndTransaction(QList<TTdsItem> &AItems, bool ACommit);
    // A commit or rollback the client asked for (ACommit), then a new
    // transaction when ABeginAgain.
    QList<TTdsItem> EndRequested(bool ACommit, bool ABeginAgain);
    void StartTransaction(QList<TTdsItem> &AItems);
    // SQLite's transaction began with the first write.
    void Materialised();
    bool SaveTransaction(const QString &AName, QList<TTdsItem> &AItems);
    bool RollbackTo(const QString &AName, QList<TTdsItem> &AItems);
    bool WaitFor(int AMs);

public:
    // For the SQLite callbacks.
    int BusyWait(int ACount);
    bool CancelRequested();
    qint64 LastIdentity() const { return FLastIdentity; }
    qint64 LastRowCount() const { return FRowCount; }
    int Spid() const { return FSpid; }
    QString Login() const { return FLogin; }
    int TranCount() const { return FTranCount; }
    void SetKeyValues(const QStringList &AValues) { FKeyValues = AValues; }

private:
    sqlite3 *FDb = nullptr;
    QString FOpenError;
    QString FDatabase, FLogin;
    int FSpid;
    std::function<bool()> FCancelled;
    std::function<int()> FTakeFailure;
    QList<TTdsValue> FVariables; // DECLARE'd in the batch that runs
    bool FWasCancelled = false;
    bool FNoCount = false;
    bool FXactAbort = false;
    bool FEncrypted = false;
    int FLockTimeout = -1;
    QString FIsolation = QStringLiteral("read committed");
    quint64 FTransaction = 0; // descriptor of the open transaction, 0 none
    int FTranCount = 0; // @@trancount
    QString FTranName; // the outermost transaction's name
    struct TSavepoint
    {
        QString Name; // as T-SQL named it
        QString Sqlite; // SQLite's savepoint; empty: taken before the first write
    };
    QList<TSavepoint> FSavepoints;
    int FNextSavepoint = 0;
    QStringList FKeyValues; // the key of the last row a statement began to write

    // SQLite's BEGIN waits for the transaction's first statement, so that a
    // locking hint there can take the write lock at once (BEGIN IMMEDIATE).
    bool FPendingBegin = false;
    bool FImmediate = false;
    qint64 FLastIdentity = 0;
    qint64 FRowCount = 0;
    qint64 FBusyStart = 0;
    bool FTimedOut = false;
    bool FCatalog = false;
    std::unique_ptr<TState> FState;
};

} // namespace TestSupport
