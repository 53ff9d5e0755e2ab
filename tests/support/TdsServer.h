#pragma once

#include "TdsStandIns.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <thread>

// A SQL Server stand-in that answers queries: it speaks TDS 7.4 on
// 127.0.0.1 as FreeTDS 1.3, unixODBC and Qt's QODBC need it, and runs what
// it is asked on a SQLite file (TdsEngine.h says how, and what of SQL
// Server's behaviour it keeps; it claims nothing beyond that). Each client
// connection is served on a thread of its own with a SQLite connection of
// its own, so transactions and locks between clients behave.
//
// Protocol: pre-login (TLS 1.2 inside it when a certificate is given and
// the client does not refuse encryption; then the whole connection is
// encrypted), LOGIN7 (LOGINACK; ENVCHANGE database, language, packet size,
// collation SQL_Latin1_General_CP1_CI_AS, so varchar travels as
// Windows-1252), SQL batches, RPC by name or number (sp_executesql,
// sp_prepare, sp_execute, sp_prepexec, sp_unprepare, sp_cursoropen,
// sp_cursorfetch, sp_cursoroption, sp_cursorclose, sp_columns, sp_pkeys),
// transaction manager requests (begin, commit, rollback, each optionally
// beginning again, with the transaction ENVCHANGEs; save, and a rollback to
// a savepoint by name; the distributed ones are refused), and attention (a
// statement that waits stops; what the request answered so far is sent,
// ended by a final DONE, then the acknowledgement follows as a message of
// its own: a DONE with the attention bit). Answers: COLMETADATA,
// ROW, DONE/DONEPROC/DONEINPROC with counts, RETURNSTATUS, RETURNVALUE,
// ERROR/INFO, large answers split into packets of the negotiated size.
// A cursor (sp_cursoropen) over a select keeps all its rows at the open;
// over any other statement it runs it at once and says so (16954, "Executing
// SQL directly; no cursor.", cursor 0), as SQL Server does. The batch
// "sp_datatype_info_100 N" that FreeTDS makes of SQLGetTypeInfo answers one
// row for datetime (QODBC reads its precision, 23) and none for the others.
// A client asking for TDS 7.1 to 7.3 is answered in that version (no
// ALL_HEADERS before 7.2; (max) columns as text/ntext/image before 7.2,
// date and time columns as text before 7.3).
// Modelled, not checked against a server: a commit or rollback request
// without a transaction answers 3902 or 3903; a fetch from an unknown cursor
// 16950; a prepared handle unknown to sp_execute 8179.
namespace TestSupport {

class TTdsEngine;
class TTdsLink;

class TTdsServer : public TLoopbackStandIn
{
public:
    struct TOptions
    {
        // The SQLite file served; created (empty) when missing.
        QString Database;
        // Empty User: any login is accepted. Otherwise only User (letter
        // case ignored) with Password; others get 18456.
        QString User, Password;
        // PEM files: with both, the pre-login offers TLS.
        QString Certificate, Key;
        quint16 Port = 0; // 0: any free port on 127.0.0.1
        // The packet size announced at login; 0: what the client asks for.
        int PacketSize = 0;
        // T-SQL scripts (batches split at GO lines) run on the database as
        // the server starts, e.g. sql/sqlserver/schema.sql.
        QStringList Scripts;
    };
    explicit TTdsServer(const TOptions &AOptions);
    ~TTdsServer() override;
    using TLoopbackStandIn::Port;
    // Empty, or why a script or the certificate failed (the server then
    // does not listen).
    QString StartError() const { return FStartError; }

    struct TParam
    {
        QString Name; // "@P1"; a parameter sent without a name gets the declared one
        QString Type; // the TDS type as SQL names it: nvarchar(12), varchar(8000), varchar(max), int, ...
        QVariant Value;
    };
    struct TRequest
    {
        enum TKind { Batch, Rpc, Transaction, Attention, Login } Kind;
        // Batch: its text. Rpc: the statement (@stmt) of sp_executesql,
        // sp_prepare, sp_prepexec, sp_cursoropen; empty for the others.
        // Transaction: BEGIN, COMMIT, ROLLBACK, or COMMIT+BEGIN /
        // ROLLBACK+BEGIN when a new transaction begins at once. Login: the
        // database asked for (never the password; the user is Procedure).
        QString Text;
        QString Procedure; // Rpc: sp_executesql, sp_prepexec, ... as SQL Server names it; Login: the user
        // Rpc: the parameters after the procedure's own (@stmt, @params,
        // handles, cursor options); every parameter of a procedure by name.
        QList<TParam> Params;
        QString Definitions; // Rpc: the @params declaration text ("@P1 varchar(5),@P2 int")
        int Connection = 0; // which client connection (1, 2, ... in order of login)
    };
    QList<TRequest> Requests() const;
    void ClearRequests();
    // The next statement that writes answers error ANumber (1205: deadlock
    // victim, the transaction rolled back).
    void FailNext(int ANumber);
    // Drops every client connection now (a link that drops), keeps listening.
    void DropConnections();
    // Logins accepted so far, and how many of them over TLS.
    int Logins() const;
    int EncryptedLogins() const;

protected:
    void Serve() override;

private:
    struct TSession;
    void Session(TSession *ASession);
    void Record(const TRequest &ARequest);

    TOptions FOptions;
    QString FStartError;
    struct TTls;
    std::unique_ptr<TTls> FTls;
    mutable QMutex FMutex;
    QList<TRequest> FRequests;
    std::map<int, std::unique_ptr<TSession>> FSessions;
    int FFailNext = 0;
    int FLogins = 0;
    int FEncryptedLogins = 0;
    int FNextConnection = 0;
};

} // namespace TestSupport
