#pragma once

#include "OdbcHandles.h"
#include "platform/settings/DBEngineSettings.h"
#include "platform/text/Exceptions.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class QSqlError;
class QSqlQuery;

// Named connection parameters, names compared without letter case. The ones
// the system sets: DriverID, Server, Database, User_Name, Password (others,
// such as Encrypt, are kept but not used).
class TFDConnectionParams
{
public:
    QString Value(const QString &AName) const;
    void SetValue(const QString &AName, const QString &AValue);

    QString DriverID() const { return Value(QStringLiteral("DriverID")); }
    void SetDriverID(const QString &AValue) { SetValue(QStringLiteral("DriverID"), AValue); }
    QString Server() const { return Value(QStringLiteral("Server")); }
    void SetServer(const QString &AValue) { SetValue(QStringLiteral("Server"), AValue); }
    QString Database() const { return Value(QStringLiteral("Database")); }
    void SetDatabase(const QString &AValue) { SetValue(QStringLiteral("Database"), AValue); }
    QString User_Name() const { return Value(QStringLiteral("User_Name")); }
    void SetUser_Name(const QString &AValue) { SetValue(QStringLiteral("User_Name"), AValue); }
    QString Password() const { return Value(QStringLiteral("Password")); }
    void SetPassword(const QString &AValue) { SetValue(QStringLiteral("Password"), AValue); }

private:
    QList<QPair<QString, QString>> FItems;
};

// The database connection. The engine is an installation setting
// (TDBEngineSettings, section Conexion of config.ini), read again at every
// Open unless SetEngineSettings fixed it:
//  - SQL Server through ODBC (QODBC, unixODBC, FreeTDS): a DSN-less
//    connection string built from the parameters with every value braced,
//    the whole login (lookup, connect, pre-login, TLS, login, the queries
//    sent at connect) within TiempoEspera (TPlazo), the TDS
//    version pinned, and a "host\instance" resolved by our own bounded
//    lookup (SqlServerOdbc::InstancePort) before connecting by port;
//  - SQLite (QSQLITE) on the file named by Database, relative to the
//    settings folder (without one, Base of section Conexion); Server,
//    User_Name and Password are not used there. A missing file is an error
//    (never created).
// Every failure raises EFDDBEngineException with the driver's text, from
// which the password is removed should a driver ever echo it.
//
// Transactions are explicit and not nested; closing rolls an open one back.
// Datasets on the connection open it by themselves and are closed with it.
//
// On SQL Server, as the suite's connections are set up: every lock wait
// gives up after TiempoEspera (SET LOCK_TIMEOUT, then error 1222), and the
// statements of a write transaction also have that time limit
// (SQL_ATTR_QUERY_TIMEOUT); reads outside a transaction run read
// uncommitted, those inside one read committed. A transaction the server
// ended by itself (a deadlock victim, 1205) leaves the connection as
// without one: autocommit on, or, when the driver cannot be brought back,
// the link dropped so that the next use opens it anew. A lost link is
// dropped likewise; the next use opens it again, and with AutoReconnect a
// read that found the link lost outside a transaction is run once more on
// the new link (a write is not: it may have reached the server).
class TFDConnection : public QObject
{
    Q_OBJECT
public:
    explicit TFDConnection(QObject *AOwner = nullptr);
    ~TFDConnection() override;

    TFDConnectionParams &Params() { return FParams; }
    const TFDConnectionParams &Params() const { return FParams; }

    void SetEngineSettings(const TDBEngineSettings &ASettings) { FFixedSettings = ASettings; }
    // From the next Open: a SQLite file is opened read-only.
    void SetReadOnly(bool AValue) { FReadOnly = AValue; }
    void ClearEngineSettings() { FFixedSettings.reset(); }
    // The engine of the open connection; when closed, the one Open would use.
    TDBEngine Engine() const;
    // The time limit in seconds (TiempoEspera) of the open connection, in
    // its range (1..3600), so that in milliseconds it fits an int.
    int TiempoEspera() const { return FTiempoEspera; }

    void Open();
    // Rolls back an open transaction (its errors are dropped), closes the
    // datasets on the connection, then disconnects. Closed: does nothing.
    void Close();
    bool Connected() const;
    void SetConnected(bool AValue) { AValue ? Open() : Close(); }

    // Starts a transaction (opening the connection if needed). A second one
    // while one is active raises EDatabaseError.
    void StartTransaction();
    // A transaction that holds the write lock from its start, for a
    // read-modify-write (a counter): SQLite "BEGIN IMMEDIATE", so a second
    // writer waits up to the time limit; on SQL Server an ordinary
    // transaction, the statements asking for the lock with
    // "with (updlock, holdlock)" (which the SQLite rewrite drops).
    void StartWriteTransaction();
    // Without a transaction, Commit and Rollback do nothing.
    void Commit();
    // Commits and starts a new transaction of the same kind at once.
    void CommitRetaining();
    void Rollback();
    bool InTransaction() const { return FInTransaction; }

    bool AutoReconnect() const { return FAutoReconnect; }
    void SetAutoReconnect(bool AValue) { FAutoReconnect = AValue; }

    // For the data layer's own classes.
    QSqlDatabase Database() const { return FDatabase; }
    // Prepares ASql (as the engine takes it) forward-only, binds AValues in
    // order to its "?" markers and runs it, opening the connection if
    // needed; raises EFDDBEngineException. On SQL Server the parameters are
    // bound as TOdbcParams binds them.
    void Exec(QSqlQuery &AQuery, const QString &ASql, const QVariantList &AValues = {});
    // What a step that found the data locked names: the SQLite file, or the
    // database and server.
    QString Descripcion() const;
    bool IsSQLite() const { return Engine() == TDBEngine::SQLite; }
    QString AdaptSql(const QString &ATSql) const;
    QString QuoteName(const QString &AName) const;
    // Columns and primary key of a table, asked once per connection.
    QSqlRecord TableColumns(const QString &ATable);
    QStringList PrimaryKey(const QString &ATable);
    [[noreturn]] void RaiseError(const QSqlError &AError) const;
    [[noreturn]] void RaiseError(const QString &ADriverText) const;
    // With the diagnostic records of the failed statement: the first is the
    // message and its number, the others the exception's detail; their
    // SQLSTATEs tell the kind where the error has no number (a time limit
    // that ran out).
    [[noreturn]] void RaiseError(const QSqlError &AError, const QList<OdbcHandles::TDiagnostic> &ARecords) const;
    // The driver's text of AError, the same with every Qt version: without
    // the list of SQLSTATEs that Qt 6.8's ODBC driver appends.
    static QString ErrorText(const QSqlError &AError);

signals:
    // Before disconnecting: datasets on the connection close.
    void Disconnecting();

private:
    [[noreturn]] void RaiseError(const QString &ADriverText, const QString &ADetail, TFDCommandExceptionKind AKind,
                                 int ACode) const;
    void OpenSqlServer(const TDBEngineSettings &ASettings);
    void OpenSQLite(const TDBEngineSettings &ASettings);
    void PrepareDatabase(const QString &ADriver);
    void Execute(const QString &ASql);
    // A batch of its own (SET options last for the session only outside
    // sp_executesql).
    void ExecuteBatch(const QString &ASql);
    void Begin(bool AWrite);
    // SQL Server, after a commit or rollback failed: autocommit on again, or
    // the link dropped.
    void RestoreAutocommit();
    void SetReadIsolation(bool AReadCommitted);
    void ReadUncommittedAgain();
    // Disconnects without rolling back or closing the datasets: the link is
    // gone, and the rows they hold stay.
    void Drop();

    TFDConnectionParams FParams;
    std::optional<TDBEngineSettings> FFixedSettings;
    TDBEngine FEngine = TDBEngine::SqlServer;
    int FTiempoEspera = 15;
    QString FConnectionName;
    QSqlDatabase FDatabase;
    bool FReadOnly = false;
    bool FInTransaction = false;
    bool FWriteTransaction = false;
    bool FAutoReconnect = false;
    QHash<QString, QSqlRecord> FColumns;
    QHash<QString, QStringList> FKeys;
};
