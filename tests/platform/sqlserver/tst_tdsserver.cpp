// The SQL Server stand-in (TTdsServer) driven through the real path: Qt's
// QODBC, unixODBC and FreeTDS 1.3 with the project's own connection code
// (TFDConnection, TFDQuery), on a database made by sql/sqlserver/schema.sql
// and demo.sql run through the stand-in's own translation.
#include "TdsEngine.h"
#include "TdsLink.h"
#include "TdsServer.h"
#include "TestCertificates.h"
#include "TestSupport.h"

#include "platform/data/DataSet.h"
#include "platform/data/FDConnection.h"
#include "platform/data/FDQuery.h"
#include "platform/data/OdbcHandles.h"
#include "platform/text/Exceptions.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <sql.h>
#include <sqlext.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace {

using TestSupport::TTdsServer;

// The few ODBC calls of the test itself, taken from the driver manager that
// QODBC has loaded: linking the manager into the test would change which
// definitions QODBC's own calls reach (its type information query then
// never reaches FreeTDS).
struct TOdbc
{
    // Looks up each ODBC function in the driver manager that is already in the process.
    // RTLD_NOLOAD makes dlopen return null instead of loading the library, so building this before
    // QODBC has opened a connection ends the run with qFatal.
    TOdbc()
    {
        void *library = dlopen("libodbc.so.2", RTLD_LAZY | RTLD_NOLOAD);
        if (!library)
            qFatal("the ODBC driver manager is not loaded");
        // The lambda takes each member's function pointer type from the member itself, so one cast
        // serves all ten lookups. A name missing from the library is fatal, so no member is ever
        // left null and called later.
        const auto get = [&](auto &AFunction, const char *AName) {
            AFunction = reinterpret_cast<std::remove_reference_t<decltype(AFunction)>>(dlsym(library, AName));
            if (!AFunction)
                qFatal("no %s in the ODBC driver manager", AName);
        };
        get(SetStmtAttr, "SQLSetStmtAttr");
        get(AllocHandle, "SQLAllocHandle");
        get(BindParameter, "SQLBindParameter");
        get(ExecDirect, "SQLExecDirect");
        get(RowCount, "SQLRowCount");
        get(FreeHandle, "SQLFreeHandle");
        get(Prepare, "SQLPrepare");
        get(Execute, "SQLExecute");
        get(Fetch, "SQLFetch");
        get(GetData, "SQLGetData");
    }
    // Each member has the exact type of the declared ODBC function, so calls through it get the
    // same argument checks as a direct call.
    decltype(&::SQLSetStmtAttr) SetStmtAttr;
    decltype(&::SQLAllocHandle) AllocHandle;
    decltype(&::SQLBindParameter) BindParameter;
    decltype(&::SQLExecDirect) ExecDirect;
    decltype(&::SQLRowCount) RowCount;
    decltype(&::SQLFreeHandle) FreeHandle;
    decltype(&::SQLPrepare) Prepare;
    decltype(&::SQLExecute) Execute;
    decltype(&::SQLFetch) Fetch;
    decltype(&::SQLGetData) GetData;
};

// After the first connection (QODBC loads the manager).
const TOdbc &Odbc()
{
    // The function-local static is built on the first call only, and every later call reuses the
    // same pointers. That first call must come after a connection is open, or the constructor's
    // dlopen fails.
    static const TOdbc odbc;
    return odbc;
}

QString Source(const char *APath)
{
    // Turns a path relative to the source tree into an absolute one: "sql/sqlserver/schema.sql"
    // becomes CORVANA_SOURCE_DIR, a slash, then that path.
    return QStringLiteral(CORVANA_SOURCE_DIR "/") + QLatin1String(APath);
}

// A stand-in on the demo database and a settings folder in SQL Server mode.
class TFixture
{
public:
    explicit TFixture(const QByteArray &AMore = QByteArray(), TTdsServer::TOptions AOptions = {})
    {
        // The database file lives in the fixture's temporary folder and the scripts run in order,
        // schema before demo. Every fixture therefore starts from the same demo data, and a failed
        // start ends the whole run.
        AOptions.Database = FDir.filePath(QStringLiteral("corvana.sqlite"));
        AOptions.Scripts = {Source("sql/sqlserver/schema.sql"), Source("sql/sqlserver/demo.sql")};
        Server = std::make_unique<TTdsServer>(AOptions);
        if (!Server->StartError().isEmpty())
            qFatal("stand-in: %s", qPrintable(Server->StartError()));
        // config.ini gets the Conexion section with the engine, the FreeTDS driver and a timeout
        // of 5. VersionTDS=7.4 follows unless AMore names its own version, and AMore comes last:
        // TFixture("VersionTDS=7.1\r\n") writes only the 7.1 line.
        QFile file(FSettings.FilePath(QStringLiteral("config.ini")));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write config.ini");
        file.write("[Conexion]\r\nMotor=SQLServer\r\nDriverODBC=FreeTDS\r\nTiempoEspera=5\r\n"
                   + (AMore.contains("VersionTDS") ? QByteArray() : QByteArray("VersionTDS=7.4\r\n")) + AMore);
    }
    // Opens AConnection on the stand-in as the project does.
    void Connect(TFDConnection &AConnection, const QString &AHost = QStringLiteral("127.0.0.1"))
    {
        AConnection.Params().SetServer(QStringLiteral("%1,%2").arg(AHost).arg(Server->Port()));
        AConnection.Params().SetDatabase(QStringLiteral("Corvana"));
        AConnection.Params().SetUser_Name(QStringLiteral("sa"));
        AConnection.Params().SetPassword(QStringLiteral("secreto"));
        AConnection.Open();
    }
    QString DatabaseFile() const { return FDir.filePath(QStringLiteral("corvana.sqlite")); }

private:
    // FDir and FSettings are declared before Server, so both exist when the constructor body runs.
    // Server, declared last, is destroyed first, before the folder that holds its database is
    // removed.
    QTemporaryDir FDir;
    TestSupport::TempSettingsDir FSettings;

public:
    std::unique_ptr<TTdsServer> Server;
};

// The error as the data layer reads it from the statement's diagnostic
// records (the same with every Qt version): the server's number (the first
// record's) and the texts of all, without FreeTDS's prefixes.
QString ErrorText(const QSqlQuery &AQuery)
{
    // Records for a failed insert, such as 2627 "...Violation of PRIMARY KEY..." followed by 3621
    // "...The statement has been terminated.", become "2627 Violation of PRIMARY KEY... The
    // statement has been terminated.". That form is what the tests compare against.
    const QList<OdbcHandles::TDiagnostic> records = OdbcHandles::Records(AQuery);
    if (records.isEmpty())
        return QStringLiteral("no diagnostic record; Qt says: ") + AQuery.lastError().text();
    QStringList texts;
    for (const OdbcHandles::TDiagnostic &record : records)
        texts << QString(record.Text).remove(QStringLiteral("[FreeTDS][SQL Server]"));
    return QString::number(records.first().Native) + QLatin1Char(' ') + texts.join(QLatin1Char(' '));
}

// Runs ASql forward-only with AValues bound in order; empty, or the error.
QString Exec(TFDConnection &AConnection, QSqlQuery &AQuery, const QString &ASql, const QVariantList &AValues = {})
{
    // Each call replaces AQuery with a new query on the connection, dropping what the previous
    // statement held. Forward-only must be set before prepare so this statement takes it.
    AQuery = QSqlQuery(AConnection.Database());
    AQuery.setForwardOnly(true);
    if (!AQuery.prepare(ASql))
        return ErrorText(AQuery);
    // Values bind by position in list order, so they must follow the order of the placeholders in
    // ASql.
    for (const QVariant &value : AValues)
        AQuery.addBindValue(value);
    if (!AQuery.exec())
        return ErrorText(AQuery);
    return QString();
}

// The one value ASql selects.
QVariant Scalar(TFDConnection &AConnection, const QString &ASql, const QVariantList &AValues = {})
{
    QSqlQuery query;
    // An error comes back as a string value "error: " plus its text, and an empty result as "<no
    // row>". A comparison through Text then shows what happened in place of the expected value.
    const QString error = Exec(AConnection, query, ASql, AValues);
    if (!error.isEmpty())
        return QString(QStringLiteral("error: ") + error);
    return query.next() ? query.value(0) : QVariant(QStringLiteral("<no row>"));
}

QString Text(const QVariant &AValue)
{
    // Gives each value one stable text for comparisons. Any null gives "<null>", date-times keep
    // milliseconds, dates stand alone, and bytes become lower-case hex (00 ff 10 reads "00ff10").
    // Anything else goes through QVariant's own conversion.
    if (AValue.isNull())
        return QStringLiteral("<null>");
    switch (AValue.typeId()) {
    case QMetaType::QDateTime:
        return AValue.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case QMetaType::QDate:
        return AValue.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QByteArray:
        return QString::fromLatin1(AValue.toByteArray().toHex());
    default:
        return AValue.toString();
    }
}

QList<TTdsServer::TRequest> Calls(const TTdsServer &AServer, const QString &AProcedure)
{
    QList<TTdsServer::TRequest> calls;
    for (const TTdsServer::TRequest &request : AServer.Requests())
        if (request.Kind == TTdsServer::TRequest::Rpc && request.Procedure == AProcedure)
            calls.append(request);
    return calls;
}

QString Message(const std::function<void()> &AStep)
{
    // Returns the message of an Exception that AStep throws, or an empty string when it throws
    // none. Exceptions of other types are not caught here.
    try {
        AStep();
    } catch (const Exception &AError) {
        return AError.Message();
    }
    return QString();
}

// A bare TDS 7.4 client on loopback, for what FreeTDS does not show: the
// messages as they come on the wire. Every read gives up after 10 s.
class TRawClient
{
public:
    explicit TRawClient(quint16 APort)
    {
        FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(APort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(FFd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            qFatal("cannot reach the stand-in");
        // The link gets a wait callback that polls the descriptor for input for up to 10000 ms. A
        // false return lets a read give up instead of blocking forever.
        FLink = std::make_unique<TestSupport::TTdsLink>(FFd, [](int AFd) {
            pollfd p{AFd, POLLIN, 0};
            return ::poll(&p, 1, 10000) > 0;
        });
    }
    ~TRawClient()
    {
        // The link is released before the descriptor it works on is closed.
        FLink.reset();
        ::close(FFd);
    }
    // Copying is refused because each client owns its descriptor and closes it once, in its
    // destructor.
    TRawClient(const TRawClient &) = delete;
    TRawClient &operator=(const TRawClient &) = delete;

    // Pre-login without encryption, then LOGIN7 to Corvana; whether it was
    // accepted.
    bool Login()
    {
        // VERSION and ENCRYPTION (not supported), big-endian offsets.
        Send(0x12, QByteArray::fromHex("00000b0006"
                                       "0100110001"
                                       "ff"
                                       "0c0000000000"
                                       "02"));
        // The pre-login reply only has to arrive; nothing in it is checked before the login is
        // sent.
        QByteArray reply;
        if (!Read(reply))
            return false;
        // The fixed part of the login is 94 zero bytes and every text is appended after it, so
        // every text offset below counts from 94.
        QByteArray login(94, '\0');
        // put writes the low ABytes bytes of AValue at AAt, least significant byte first: put(8,
        // 4096, 4) stores 00 10 00 00 in bytes 8 to 11.
        const auto put = [&](int AAt, quint32 AValue, int ABytes) {
            for (int i = 0; i < ABytes; ++i)
                login[AAt + i] = char((AValue >> (8 * i)) & 0xff);
        };
        put(4, 0x74000004, 4);
        put(8, 4096, 4);
        // Host, user, password, program, server, extension, library,
        // language, database.
        const QStringList texts = {
            QString(), QStringLiteral("sa"),     QString(), QString(), QString(), QString(), QString(),
            QString(), QStringLiteral("Corvana")};
        QByteArray data;
        // Text i gets its offset at 36 + 4i and its length in characters at 38 + 4i. With the host
        // empty, "sa" gets offset 94 and length 2, and each later offset moves past all the bytes
        // appended before it.
        for (int i = 0; i < texts.size(); ++i) {
            put(36 + 4 * i, quint32(94 + data.size()), 2);
            put(38 + 4 * i, quint32(texts.at(i).size()), 2);
            data += TestSupport::Ucs2(texts.at(i));
        }
        // Byte 82 gets the offset just past all nine texts. The total size is known only once the
        // texts are appended, so it goes into the first four bytes last.
        put(82, quint32(94 + data.size()), 2);
        login += data;
        put(0, quint32(login.size()), 4);
        Send(0x10, login);
        // Accepted means the reply holds the byte 0xAD and ends with a DONE whose status lacks bit
        // 0x02. A reply that does not end with a DONE gives FinalDone -1, which counts as refused.
        return Read(reply) && reply.contains(char(0xAD)) && FinalDone(reply) >= 0 && !(FinalDone(reply) & 0x02);
    }

    // Every message goes out through the link with its packet type. The methods below use 0x01 for
    // a batch and 0x0E for a transaction manager request, and the tests use 0x06 with an empty
    // payload for an attention.
    void Send(quint8 AType, const QByteArray &APayload) { FLink->Send(AType, APayload); }
    // ALL_HEADERS: the transaction descriptor (none) and one outstanding request.
    static QByteArray Headers()
    {
        return QByteArray::fromHex("16000000"
                                   "12000000"
                                   "0200"
                                   "0000000000000000"
                                   "01000000");
    }
    // A batch is the headers followed directly by the statement text in UCS-2, with no terminator.
    void Batch(const QString &AText) { Send(0x01, Headers() + TestSupport::Ucs2(AText)); }
    // A transaction manager request: its type, then its data.
    void Transaction(int AType, const QByteArray &AData)
    {
        // The request type takes two bytes, low byte first, so AType 9 goes out as 09 00. AData
        // follows at once.
        QByteArray body = Headers();
        body.append(char(AType)).append('\0').append(AData);
        Send(0x0E, body);
    }
    static QByteArray Name(const QString &AName)
    {
        // The length is one byte counting UTF-16 units, followed by the name in UCS-2: Name("sp1")
        // starts with the byte 3. Name(QString()) starts with the byte 0.
        return QByteArray(1, char(AName.size())) + TestSupport::Ucs2(AName);
    }

    // One whole message from the server.
    bool Read(QByteArray &APayload)
    {
        APayload.clear();
        QByteArray packet;
        for (;;) {
            if (!FLink->ReadPacket(packet))
                return false;
            // The first eight bytes of each packet are its header and are dropped; the rest is
            // appended. The message ends at the packet whose second byte has bit 0x01 set. A
            // failed read returns false and keeps whatever was gathered so far in APayload.
            APayload += packet.mid(8);
            if (quint8(packet.at(1)) & 0x01)
                return true;
        }
    }

    // The status of the DONE that ends AMessage (TDS 7.2 and later: 13
    // bytes), or -1 when it does not end with one.
    static int FinalDone(const QByteArray &AMessage)
    {
        // The status is the two bytes after the 0xFD, low byte first: a 13-byte message reading FD
        // 10 00 gives 0x0010. A message shorter than 13 bytes gives -1.
        if (AMessage.size() < 13 || quint8(AMessage.at(AMessage.size() - 13)) != 0xFD)
            return -1;
        return quint8(AMessage.at(AMessage.size() - 12)) | (quint8(AMessage.at(AMessage.size() - 11)) << 8);
    }

private:
    // Stays -1 only until the constructor's socket call. The destructor closes whatever value it
    // holds.
    int FFd = -1;
    std::unique_ptr<TestSupport::TTdsLink> FLink;
};

} // namespace

// For each slot named X_data, QtTest feeds every row to slot X and runs X once per row. Every test
// builds its own fixture, so no two rows share a server or a database.
class TestTdsServer : public QObject
{
    Q_OBJECT
private slots:
    void typesArriveAsDeclared_data();
    void typesArriveAsDeclared();
    void sessionFormsAnswer_data();
    void sessionFormsAnswer();
    void schemaFormsRunTwice();
    void writesAnswerTheirCounts_data();
    void writesAnswerTheirCounts();
    void transactionsCommitAndRollBack_data();
    void transactionsCommitAndRollBack();
    void aTransactionReadsWhatIsCommitted();
    void errorsReachTheClient_data();
    void errorsReachTheClient();
    void textOutsideTheCodePageNeverLeavesTheClient();
    void scrollableSelectsGoThroughServerCursors();
    void textComparesWithoutCaseAndTrailingBlanks_data();
    void textComparesWithoutCaseAndTrailingBlanks();
    void aWriterWaitsForALockUntilItsTimeout_data();
    void aWriterWaitsForALockUntilItsTimeout();
    void textParametersOfOlderTdsCompareAsText();
    void aCancelStopsAWaitingStatement();
    void theServerRollsBackADeadlockVictim();
    void xactAbortRollsBackOnAnyError();
    void droppedConnectionsFailAndNewOnesWork();
    void tlsEncryptsTheWholeConnection();
    void severalResultsAndLargeAnswers();
    void theRecordingShowsParameterTypes_data();
    void theRecordingShowsParameterTypes();
    void theRecordingShowsHowAConnectionOpens();
    void theRecordingShowsHowTheDataLayerWrites();
    void aPreparedStatementRunsAgainBySpExecute();
    void wideParametersGoAsNvarcharThroughSpExecutesql();
    void theProgramServesUntilStopped_data();
    void theProgramServesUntilStopped();
    void aCancelledResponseEndsBeforeItsAcknowledgement();
    void savepointsAndNamedTransactionsInBatches_data();
    void savepointsAndNamedTransactionsInBatches();
    void theTransactionManagerSavesAndRollsBackToASavepoint();
    void aBatchThatDoesNotParseRunsNothing_data();
    void aBatchThatDoesNotParseRunsNothing();
    void lengthsCountAsSqlServerCountsThem_data();
    void lengthsCountAsSqlServerCountsThem();
    void datetime2KeepsSevenDigits();
    void resultColumnsCarryTheirNullability();
    void duplicateKeysNameTheirValues();
    void textsArriveWholeThroughOdbc_data();
    void textsArriveWholeThroughOdbc();
};

// Each type the schema and the project use, written as a literal and read
// back through QODBC.
void TestTdsServer::typesArriveAsDeclared_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QString>("expected");
    QTest::newRow("int") << "int"
                         << "-2147483647"
                         << "-2147483647";
    QTest::newRow("bigint") << "bigint"
                            << "9000000000123"
                            << "9000000000123";
    QTest::newRow("smallint") << "smallint"
                              << "-32000"
                              << "-32000";
    QTest::newRow("tinyint") << "tinyint"
                             << "200"
                             << "200";
    QTest::newRow("bit") << "bit"
                         << "1"
                         << "1";
    QTest::newRow("decimal") << "decimal(10,2)"
                             << "-1234.56"
                             << "-1234.56";
    QTest::newRow("numeric") << "numeric(20,4)"
                             << "123456789012.5"
                             << "123456789012.5";
    QTest::newRow("money") << "money"
                           << "-12.3456"
                           << "-12.3456";
    QTest::newRow("float") << "float"
                           << "2.5"
                           << "2.5";
    // The date and text literals carry their own quotes, because the test inserts each literal
    // exactly as written.
    QTest::newRow("datetime") << "datetime"
                              << "'2026-12-17 10:20:30.120'"
                              << "2026-12-17 10:20:30.120";
    QTest::newRow("datetime2") << "datetime2(3)"
                               << "'2026-12-17 10:20:30.125'"
                               << "2026-12-17 10:20:30.125";
    QTest::newRow("date") << "date"
                          << "'2026-02-28'"
                          << "2026-02-28";
    QTest::newRow("varchar") << "varchar(20)"
                             << "'Cuauhtémoc'"
                             << "Cuauhtémoc";
    QTest::newRow("nvarchar") << "nvarchar(20)"
                              << "N'Ωmega ñ'"
                              << "Ωmega ñ";
    QTest::newRow("nvarchar outside the BMP") << "nvarchar(20)" << QStringLiteral("N'𝄞 😀'") << QStringLiteral("𝄞 😀");
    // Windows-1252 has no Ω, so the varchar column stores one "?" in its place.
    QTest::newRow("varchar outside the code page") << "varchar(20)"
                                                   << "'Ωmega'"
                                                   << "?mega";
    QTest::newRow("nvarchar(max)") << "nvarchar(max)"
                                   << "N'Ω larga'"
                                   << "Ω larga";
    QTest::newRow("varchar(max)") << "varchar(max)"
                                  << "'larga'"
                                  << "larga";
    QTest::newRow("varbinary") << "varbinary(16)"
                               << "0x00ff10"
                               << "00ff10";
    // A NULL literal comes back as a null variant, which Text renders as "<null>".
    QTest::newRow("null") << "int"
                          << "NULL"
                          << "<null>";
}

void TestTdsServer::typesArriveAsDeclared()
{
    QFETCH(QString, type);
    QFETCH(QString, literal);
    QFETCH(QString, expected);
    TFixture fixture;
    TFDConnection connection;
    fixture.Connect(connection);
    QSqlQuery query;
    // The type goes into the column declaration, e.g. "valor decimal(10,2) null". A new fixture
    // per row lets every row create the same table.
    QCOMPARE(
        Exec(connection, query,
             QStringLiteral("create table dbo.Tipos (id int identity(1,1) not null constraint PK_Tipos primary key, "
                            "valor %1 null)")
                 .arg(type)),
        QString());
    QCOMPARE(Exec(connection, query, QStringLiteral("insert into Tipos (valor) values (%1)").arg(literal)), QString());
    QCOMPARE(Text(Scalar(connection, QStringLiteral("select valor from Tipos"))), expected);
}

// The T-SQL forms of the project and its scripts that SQLite lacks.
void TestTdsServer::sessionFormsAnswer_data()
{
    QTest::addColumn<QString>("batch");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a text outside the BMP") << QStringLiteral("select N'𝄞 😀'") << QStringLiteral("𝄞 😀");
    QTest::newRow("db_name") << "select db_name()"
                             << "Corvana";
    QTest::newRow("suser_sname") << "select suser_sname()"
                                 << "sa";
    QTest::newRow("@@servername") << "select @@servername"
                                  << "STANDIN";
    QTest::newRow("@@version") << "select case when @@version like 'Microsoft SQL Server%' then 1 else 0 end"
                               << "1";
    QTest::newRow("@@trancount") << "select @@trancount"
                                 << "0";
    QTest::newRow("serverproperty") << "select serverproperty('ProductVersion')"
                                    << "16.0.1000.6";
    QTest::newRow("connectionproperty") << "select cast(connectionproperty('encrypt_option') as nvarchar(10))"
                                        << "FALSE";
    QTest::newRow("no encryption") << "select encrypt_option from sys.dm_exec_connections where session_id = @@spid"
                                   << "FALSE";
    QTest::newRow("begin tran") << "begin tran; select @@trancount"
                                << "1";
    // The demo data holds two offices, so the office inserted here, and in the next two rows, gets
    // id 3. ident_current then reports 2 because that row inserts nothing.
    QTest::newRow("scope_identity") << "set nocount on; insert into Oficinas (Oficina) values (N'Este'); "
                                       "select scope_identity()"
                                    << "3";
    QTest::newRow("@@identity") << "insert into Oficinas (Oficina) values ('Este') select @@identity"
                                << "3";
    QTest::newRow("output inserted")
        << "insert into dbo.[Oficinas] ([Oficina]) output inserted.[id_oficina] values ('Este')"
        << "3";
    QTest::newRow("ident_current") << "select ident_current('dbo.Oficinas')"
                                   << "2";
    // After truncate the identity starts again, so the one row inserted after it gets id 1.
    QTest::newRow("truncate table")
        << "truncate table dbo.Usuarios_Permisos; insert into Usuarios_Permisos (id_usuario) "
           "values (1); select max(id_usuariopermiso) from Usuarios_Permisos"
        << "1";
    QTest::newRow("top and nolock") << "select top 1 Oficina from Oficinas with (nolock) order by id_oficina desc"
                                    << "Sucursal Norte";
    // "[with nolock]" is a bracketed identifier, so here it serves as a table alias, not as a
    // hint.
    QTest::newRow("top (n)") << "select top (1) Oficina from [dbo].[Oficinas] [with nolock] order by id_oficina"
                             << "Matriz";
    QTest::newRow("isnull") << "select isnull(Celular, N'ninguno') from Usuarios where id_usuario = 3"
                            << "ninguno";
    QTest::newRow("len ignores trailing blanks") << "select len('ab  ')"
                                                 << "2";
    QTest::newRow("getdate") << "select case when getdate() > '2020-01-01' then 1 else 0 end"
                             << "1";
    QTest::newRow("sys.databases") << "select count(*) from sys.databases where name = db_name() and "
                                      "has_dbaccess(name) = 1"
                                   << "1";
    QTest::newRow("object_id") << "select case when object_id(N'dbo.Oficinas', N'U') is not null and "
                                  "object_id('NoHay') is null then 1 else 0 end"
                               << "1";
    QTest::newRow("if exists")
        << "if exists (select 1 from Usuarios where Usuario = 'admin') select 'si' else select 'no'"
        << "si";
    QTest::newRow("if not exists") << "IF NOT EXISTS (SELECT 1 FROM sys.tables WHERE name = N'Oficinas') SELECT 'no' "
                                      "ELSE BEGIN SELECT 'si' END"
                                   << "si";
    QTest::newRow("isolation level")
        << "set transaction isolation level read uncommitted; select "
           "transaction_isolation_level from sys.dm_exec_sessions where session_id = @@spid"
        << "1";
    QTest::newRow("set options") << "set nocount on; set lock_timeout 1000; set transaction isolation level read "
                                    "uncommitted; set textsize 2147483647 select 'ok'"
                                 << "ok";
    // @n becomes the count of offices other than 'Matriz', which is 1 with the demo data, so the
    // last select gives 11.
    QTest::newRow("variables") << "declare @n int = 2, @nombre nvarchar(50); set @nombre = N'Matriz'; "
                                  "select @n = count(*) from Oficinas where Oficina <> @nombre; select @n + 10"
                               << "11";
    QTest::newRow("variable after insert")
        << "declare @id int insert into Oficinas (Oficina) values ('Este') "
           "set @id = scope_identity() select Oficina from Oficinas where id_oficina = @id"
        << "Este";
    QTest::newRow("binary literal") << "select datalength(0x0A0B0C)"
                                    << "3";
}

void TestTdsServer::sessionFormsAnswer()
{
    QFETCH(QString, batch);
    QFETCH(QString, expected);
    TFixture fixture;
    TFDConnection connection;
    fixture.Connect(connection);
    QSqlQuery query;
    QCOMPARE(Exec(connection, query, batch), QString());
    // The value of the batch's last result set.
    QString last = QStringLiteral("<none>");
    do {
        while (query.next())
            last = Text(query.value(0));
    } while (query.nextResult());
    QCOMPARE(last, expected);
}

// The existence checks that let a setup script run again on a database
// that has its tables already.
void TestTdsServer::schemaFormsRunTwice()
{
    TFixture fixture;
    TFDConnection connection;
    fixture.Connect(connection);
    const QStringList batches = {
        QStringLiteral("IF OBJECT_ID(N'dbo.Prueba', N'U') IS NULL\r\nBEGIN\r\n    CREATE TABLE dbo.Prueba (\r\n"
                       "        id int IDENTITY(1,1) NOT NULL CONSTRAINT PK_Prueba PRIMARY KEY,\r\n"
                       "        Nombre nvarchar(10) NOT NULL CONSTRAINT UQ_Prueba_Nombre UNIQUE,\r\n"
                       "        Alta datetime NULL CONSTRAINT DF_Prueba_Alta DEFAULT (getdate())\r\n    );\r\n"
                       "END"),
        QStringLiteral(
            "IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_Prueba_Alta' AND object_id = "
            "OBJECT_ID(N'dbo.Prueba'))\r\n    CREATE NONCLUSTERED INDEX IX_Prueba_Alta ON dbo.Prueba (Alta);"),
    };
    QSqlQuery query;
    // The second round runs the same batches on a database that already has the table and the
    // index. The existence checks must skip both creations without an error.
    for (int round = 0; round < 2; ++round)
        for (const QString &batch : batches)
            QCOMPARE(Exec(connection, query, batch), QString());
    QCOMPARE(Text(Scalar(connection, QStringLiteral("select count(*) from sys.tables where name = 'Prueba'"))),
             QStringLiteral("1"));
    QCOMPARE(Text(Scalar(connection, QStringLiteral("select count(*) from sys.indexes where name = 'IX_Prueba_Alta'"))),
             QStringLiteral("1"));
    // The constraints keep their names and the default its value.
    QCOMPARE(Exec(connection, query, QStringLiteral("insert into Prueba (Nombre) values (N'uno')")), QString());
    // 'UNO ' differs from 'uno' only in case and a trailing blank, both of which the comparison
    // ignores. The unique constraint rejects it, and the message gives the value as it was
    // inserted.
    QCOMPARE(
        Exec(connection, query, QStringLiteral("insert into Prueba (Nombre) values (N'UNO ')")),
        QStringLiteral("2627 Violation of UNIQUE KEY constraint 'UQ_Prueba_Nombre'. Cannot insert duplicate key in "
                       "object 'dbo.Prueba'. The duplicate key value is (UNO ). The statement has been terminated."));
    QCOMPARE(Text(Scalar(connection, QStringLiteral("select count(*) from Prueba where Alta is not null"))),
             QStringLiteral("1"));
    // Keys added later answer by their names too.
    QCOMPARE(Exec(connection, query, QStringLiteral("alter table dbo.Prueba add Codigo varchar(5) null")), QString());
    QCOMPARE(Exec(connection, query,
                  QStringLiteral("ALTER TABLE dbo.Prueba ADD CONSTRAINT UQ_Prueba_Alta UNIQUE NONCLUSTERED (Alta)")),
             QString());
    QCOMPARE(Exec(connection, query, QStringLiteral("CREATE UNIQUE INDEX UX_Prueba_Codigo ON dbo.Prueba (Codigo)")),
             QString());
    // Codigo is varchar(5), so six characters fail with 8152 and no row changes.
    QCOMPARE(Exec(connection, query, QStringLiteral("update Prueba set Codigo = 'abcdef'")),
             QStringLiteral("8152 String or binary data would be truncated. The statement has been terminated."));
    // The insert copies Alta from the one row, a getdate() value that differs on every run. Only
    // the start of the message and its end are checked.
    const QString duplicate =
        Exec(connection, query,
             QStringLiteral("insert into Prueba (Nombre, Alta, Codigo) select N'dos', Alta, 'b' from Prueba"));
    QVERIFY2(duplicate.startsWith(QStringLiteral("2627 Violation of UNIQUE KEY constraint 'UQ_Prueba_Alta'. Cannot "
                                                 "insert duplicate key in object 'dbo.Prueba'. The duplicate key value "
                                                 "is (20")),
             qPrintable(duplicate));
    QVERIFY2(duplicate.endsWith(QStringLiteral("). The statement has been terminated.")), qPrintable(duplicate));
    QCOMPARE(Exec(connection, query, QStringLiteral("update Prueba set Codigo = 'c'")), QString());
    // 'C' matches the 'c' just stored, since the comparison ignores case. The unique index rejects
    // it with 2601, not the constraint's 2627.
    QCOMPARE(Exec(connection, query, QStringLiteral("insert into Prueba (Nombre, Codigo) values (N'tres', 'C')")),
             QStringLiteral("2601 Cannot insert duplicate key row in object 'dbo.Prueba' with unique index "
                            "'UX_Prueba_Codigo'. The duplicate key value is (C). The statement has been terminated."));
}

// Parameterised writes through the data layer (sp_prepexec): the count the
// client reads is the rows the statement touched.
void TestTdsServer::writesAnswerTheirCounts_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("expected");
    // The expected counts follow the demo data. Offices go from 2 to 3, users 1 and 2 both get the
    // number, id 99 matches no one, and user 2's five permissions go, leaving one row.
    QTest::newRow("insert") << "insert into Oficinas (Oficina) values (:o)" << QVariantList{QStringLiteral("Sur")} << 1
                            << "select count(*) from Oficinas"
                            << "3";
    QTest::newRow("update two") << "update Usuarios set Celular = :c where id_usuario <= :id"
                                << QVariantList{QStringLiteral("55 0000"), 2} << 2
                                << "select count(*) from Usuarios where Celular = '55 0000'"
                                << "2";
    QTest::newRow("update none") << "update Usuarios set Celular = :c where id_usuario = :id"
                                 << QVariantList{QStringLiteral("55 0000"), 99} << 0
                                 << "select count(*) from Usuarios where Celular = '55 0000'"
                                 << "0";
    QTest::newRow("delete") << "delete from Usuarios_Permisos where id_usuario = :id" << QVariantList{2} << 5
                            << "select count(*) from Usuarios_Permisos"
                            << "1";
}

void TestTdsServer::writesAnswerTheirCounts()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    QFETCH(int, count);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    TFixture fixture;
    TFDConnection connection;
    fixture.Connect(connection);
    TFDQuery query;
    query.SetConnection(&connection);
    query.SetSQL(sql);
    // Params()[i] follows the order in which the named placeholders appear, so the row's values
    // line up with :c and :id.
    for (int i = 0; i < values.size(); ++i)
        query.Params()[i].SetValue(values.at(i));
    // ExecSQL returns the row count the client reads for the write.
    QCOMPARE(query.ExecSQL(), count);
    QCOMPARE(Text(Scalar(connection, check)), expected);
    QVERIFY(!Calls(*fixture.Server, QStringLiteral("sp_prepexec")).isEmpty());
}

// The project's transactions go as transaction manager requests; another
// connection sees a committed row and never a rolled back one.
void TestTdsServer::transactionsCommitAndRollBack_data()
{
    QTest::addColumn<bool>("commit");
    QTest::addColumn<QString>("seen");
    QTest::newRow("commit") << true << "1";
    QTest::newRow("rollback") << false << "0";
}

void TestTdsServer::transactionsCommitAndRollBack()
{
    QFETCH(bool, commit);
    QFETCH(QString, seen);
    TFixture fixture;
    TFDConnection writer;
    TFDConnection reader;
    fixture.Connect(writer);
    fixture.Connect(reader);
    // Requests recorded while the two connections opened are dropped, so the list below starts
    // with what StartTransaction sends.
    fixture.Server->ClearRequests();
    writer.StartTransaction();
    QCOMPARE(Text(Scalar(writer, QStringLiteral("select @@trancount"))), QStringLiteral("1"));
    QSqlQuery query;
    QCOMPARE(
        Exec(writer, query, QStringLiteral("insert into Oficinas (Oficina) values (?)"), {QStringLiteral("Oeste")}),
        QString());
    commit ? writer.Commit() : writer.Rollback();
    QCOMPARE(Text(Scalar(writer, QStringLiteral("select @@trancount"))), QStringLiteral("0"));
    // The reader connection sees the row only after a commit, never after a rollback.
    QCOMPARE(Text(Scalar(reader, QStringLiteral("select count(*) from Oficinas where Oficina = 'Oeste'"))), seen);
    QStringList transactions;
    for (const TTdsServer::TRequest &request : fixture.Server->Requests())
        if (request.Kind == TTdsServer::TRequest::Transaction)
            transactions.append(request.Text);
    // FreeTDS ends the project's transaction and begins the next one at once,
    // then rolls that one back as autocommit returns.
    const QString ended = commit ? QStringLiteral("COMMIT+BEGIN") : QStringLiteral("ROLLBACK+BEGIN");
    QCOMPARE(transactions, QStringList({QStringLiteral("BEGIN"), ended, QStringLiteral("ROLLBACK")}));
}

// Before its first write a transaction sees other connections' commits
// (READ COMMITTED), and its own write after them goes through.
void TestTdsServer::aTransactionReadsWhatIsCommitted()
{
    TFixture fixture;
    TFDConnection reader;
    TFDConnection other;
    fixture.Connect(reader);
    fixture.Connect(other);
    reader.StartTransaction();
    QCOMPARE(Text(Scalar(reader, QStringLiteral("select count(*) from Oficinas"))), QStringLiteral("2"));
    QSqlQuery query;
    QCOMPARE(Exec(other, query, QStringLiteral("insert into Oficinas (Oficina) values ('Otra')")), QString());
    // This count is taken inside the same open transaction, yet it sees the row the other
    // connection committed in between.
    QCOMPARE(Text(Scalar(reader, QStringLiteral("select count(*) from Oficinas"))), QStringLiteral("3"));
    QCOMPARE(Exec(reader, query, QStringLiteral("update Oficinas set Oficina = 'Cambiada' where Oficina = 'Otra'")),
             QString());
    reader.Commit();
    // The other connection sees the update only after the commit.
    QCOMPARE(Text(Scalar(other, QStringLiteral("select count(*) from Oficinas where Oficina = 'Cambiada'"))),
             QStringLiteral("1"));
}

// SQL Server's numbers and words reach the client (native error code and
// text) where the engines differ.
void TestTdsServer::errorsReachTheClient_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("error");
    // After a statement that failed on a constraint, SQL Server's 3621 "The
    // statement has been terminated." follows the error.
    const QString terminated = QStringLiteral(" The statement has been terminated.");
    QTest::newRow("primary key")
        << "insert into Oficinas (id_oficina, Oficina) values (?, ?)" << QVariantList{1, QStringLiteral("Doble")}
        << QString(QStringLiteral("2627 Violation of PRIMARY KEY constraint 'PK_Oficinas'. Cannot insert duplicate key "
                                  "in object 'dbo.Oficinas'. The duplicate key value is (1).")
                   + terminated);
    QTest::newRow("longer than varchar(50)")
        << "update Oficinas set Oficina = ? where id_oficina = 1" << QVariantList{QString(51, QLatin1Char('x'))}
        << QString(QStringLiteral("8152 String or binary data would be truncated.") + terminated);
    QTest::newRow("longer than nvarchar(20)")
        << "update Empresa set RFC = ?" << QVariantList{QString(21, QChar(0xE9))}
        << QString(QStringLiteral("8152 String or binary data would be truncated.") + terminated);
    QTest::newRow("NULL into NOT NULL")
        << "insert into Usuarios (Nombre) values (?)" << QVariantList{QStringLiteral("x")}
        << QString(QStringLiteral("515 Cannot insert the value NULL into column 'Usuario', table "
                                  "'Corvana.dbo.Usuarios'; column does not allow nulls. INSERT fails.")
                   + terminated);
    // These two rows expect the error text alone, with no terminated line after it.
    QTest::newRow("missing table") << "select * from NoHay where a = ?" << QVariantList{1}
                                   << "208 Invalid object name 'NoHay'.";
    QTest::newRow("missing column") << "select NoHay from Oficinas where id_oficina = ?" << QVariantList{1}
                                    << "207 Invalid column name 'NoHay'.";
    // THROW's own number and text come back as given, and no values are bound.
    QTest::newRow("raised") << "THROW 51000, 'Una falla propia', 1" << QVariantList{} << "51000 Una falla propia";
}

void TestTdsServer::errorsReachTheClient()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    QFETCH(QString, error);
    TFixture fixture;
    TFDConnection connection;
    fixture.Connect(connection);
    QSqlQuery query;
    // Exec returns ErrorText's form: the first record's number, then every record's text. Where a
    // second record follows, these strings include the terminated line.
    QCOMPARE(Exec(connection, query, sql, values), error);
    // The connection goes on.
    QCOMPARE(Text(Scalar(connection, QStringLiteral("select count(*) from Oficinas"))), QStringLiteral("2"));
}

// A text parameter goes as 8-bit VARCHAR: FreeTDS itself refuses one that
// Windows-1252 cannot hold, and nothing reaches the server.
void TestTdsServer::textOutsideTheCodePageNeverLeavesTheClient()
{
    TFixture fixture;
    TFDConnection connection;
    fixture.Connect(connection);
    // With the recording emptied after the login, a count of zero requests below shows the
    // statement never reached the server.
    fixture.Server->ClearRequests();
    QSqlQuery query;
    QCOMPARE(Exec(connection, query, QStringLiteral("update Empresa set RFC = ?"), {QStringLiteral("Ωmega")}),
             QStringLiteral("2402 Error converting characters into server's character set. Some character(s) could not "
                            "be converted"));
    QCOMPARE(fixture.Server->Requests().size(), 0);
}

// A query that is not forward-only reads through a server cursor: opened
// with all its rows, fetched, closed.
void TestTdsServer::scrollableSelectsGoThroughServerCursors()
{
    TFixture fixture;
    TFDConnection connection;
    fixture.Connect(connection);
    fixture.Server->ClearRequests();
    {
        // The query lives in this block so that it is destroyed, and its cursor closed, before the
        // calls are counted.
        QSqlQuery query(connection.Database());
        QVERIFY(
            query.prepare(QStringLiteral("select Usuario from Usuarios where id_usuario >= ? order by id_usuario")));
        // The bound 2 leaves the users with ids 2 and 3, in that order.
        query.addBindValue(2);
        QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
        QStringList users;
        while (query.next())
            users.append(query.value(0).toString());
        QCOMPARE(users, QStringList({QStringLiteral("vendedor"), QStringLiteral("baja")}));
        // first() moves back on a query that is not forward-only, which needs the cursor to fetch
        // again. That is why at least three fetches are counted.
        QVERIFY(query.first());
        QCOMPARE(query.value(0).toString(), QStringLiteral("vendedor"));
    }
    QCOMPARE(Calls(*fixture.Server, QStringLiteral("sp_cursoropen")).size(), 1);
    QVERIFY(Calls(*fixture.Server, QStringLiteral("sp_cursorfetch")).size() >= 3);
    QCOMPARE(Calls(*fixture.Server, QStringLiteral("sp_cursorclose")).size(), 1);
}

// The login query of the project: 'admin ' and 'ADMIN' find admin, as SQL
// Server's usual collation does; a leading blank does not.
void TestTdsServer::textComparesWithoutCaseAndTrailingBlanks_data()
{
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("found");
    QTest::newRow("as stored") << "admin"
                               << "1";
    QTest::newRow("upper case") << "ADMIN"
                                << "1";
    QTest::newRow("trailing blanks") << "Admin   "
                                     << "1";
    QTest::newRow("leading blank") << " admin"
                                   << "<no row>";
    QTest::newRow("another") << "admin2"
                             << "<no row>";
}

void TestTdsServer::textComparesWithoutCaseAndTrailingBlanks()
{
    QFETCH(QString, usuario);
    QFETCH(QString, found);
    TFixture fixture;
    TFDConnection connection;
    fixture.Connect(connection);
    // The parameter stands for the typed user name. Only the comparison rules decide whether the
    // admin row is found.
    QCOMPARE(
        Text(Scalar(connection, QStringLiteral("select id_usuario from Usuarios [with nolock] where (Usuario = ?)"),
                    {usuario})),
        found);
}

// A writer blocked by another connection's open transaction waits until its
// SET LOCK_TIMEOUT, then gets 1222; once the other commits it goes through.
// The counter step's "with (updlock, holdlock)" read holds writers off the
// same way.
void TestTdsServer::aWriterWaitsForALockUntilItsTimeout_data()
{
    QTest::addColumn<QString>("holding");
    QTest::addColumn<QString>("waiting");
    // The same rows each time: SQL Server too would make these wait.
    const QString update =
        QStringLiteral("update config set Valor = 'x' where Categoria = 'General' and Clave = 'Ruta Server'");
    const QString locking = QStringLiteral("select top 1 id_config from config with (updlock, holdlock) where "
                                           "Categoria = 'General' and Clave = 'Ruta Server' order by id_config");
    QTest::newRow("update, then update") << update << update;
    QTest::newRow("locking read, then locking read") << locking << locking;
    QTest::newRow("locking read, then update") << locking << update;
    QTest::newRow("update, then locking read") << update << locking;
}

void TestTdsServer::aWriterWaitsForALockUntilItsTimeout()
{
    QFETCH(QString, holding);
    QFETCH(QString, waiting);
    TFixture fixture;
    TFDConnection holder;
    TFDConnection waiter;
    fixture.Connect(holder);
    fixture.Connect(waiter);
    QSqlQuery query;
    // The row is inserted and committed before either transaction begins, so both statements
    // address a row that already exists.
    QCOMPARE(Exec(holder, query,
                  QStringLiteral("insert into config (Categoria, Clave, Valor) values ('General', "
                                 "'Ruta Server', 'C:\\')")),
             QString());
    holder.StartWriteTransaction();
    QCOMPARE(Exec(holder, query, holding), QString());
    // The lock timeout is in milliseconds and applies to the waiter's later statements.
    QCOMPARE(Exec(waiter, query, QStringLiteral("set lock_timeout 300")), QString());
    waiter.StartWriteTransaction();
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(Exec(waiter, query, waiting), QStringLiteral("1222 Lock request time out period exceeded."));
    // The wait must last at least the 300 ms of the timeout; a sooner 1222 would mean the
    // statement did not wait.
    QVERIFY2(timer.elapsed() >= 300, qPrintable(QString::number(timer.elapsed())));
    // The waiter rolls back before the holder commits. Its second attempt then meets no lock and
    // must succeed.
    waiter.Rollback();
    holder.Commit();
    waiter.StartWriteTransaction();
    QCOMPARE(Exec(waiter, query, waiting), QString());
    waiter.Commit();
}

// With TDS 7.1 a text parameter over 254 bytes goes as TEXT, which SQL
// Server does not compare with "=".
void TestTdsServer::textParametersOfOlderTdsCompareAsText()
{
    TFixture fixture("VersionTDS=7.1\r\n");
    TFDConnection connection;
    fixture.Connect(connection);
    fixture.Server->ClearRequests();
    // 255 bytes of 'a' go as TEXT, while the 254 of the second call go as varchar(254).
    const QString longer = QString(255, QLatin1Char('a'));
    QCOMPARE(Text(Scalar(connection, QStringLiteral("select count(*) from config where Categoria = ?"), {longer})),
             QStringLiteral("error: 402 The data types nvarchar and text are incompatible in the equal to operator."));
    QCOMPARE(
        Text(Scalar(connection, QStringLiteral("select count(*) from config where Categoria = ?"), {longer.left(254)})),
        QStringLiteral("0"));
    const auto calls = Calls(*fixture.Server, QStringLiteral("sp_prepexec"));
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(0).Params.first().Type, QStringLiteral("text"));
    QCOMPARE(calls.at(1).Params.first().Type, QStringLiteral("varchar(254)"));
}

// A query timeout makes FreeTDS send an attention: the waiting statement
// stops, the server answers it, and the connection stays usable. (The
// bounds only tell a stopped statement from one that ran its 30 s or more.)
void TestTdsServer::aCancelStopsAWaitingStatement()
{
    TFixture fixture;
    TFDConnection holder;
    TFDConnection waiter;
    fixture.Connect(holder);
    fixture.Connect(waiter);
    holder.StartTransaction();
    QSqlQuery query;
    QCOMPARE(Exec(holder, query, QStringLiteral("update Oficinas set Oficina = 'A' where id_oficina = 1")), QString());
    // No lock timeout: only the cancel ends the wait.
    query = QSqlQuery(waiter.Database());
    query.setForwardOnly(true);
    // The same row: SQL Server too would make it wait.
    QVERIFY(query.prepare(QStringLiteral("update Oficinas set Oficina = 'B' where id_oficina = 1")));
    // QSqlResult::handle gives a QVariant holding the statement's SQLHANDLE. Prepare has already
    // made the statement, so its timeout can be set before exec.
    const SQLHANDLE statement = *static_cast<const SQLHANDLE *>(query.result()->handle().constData());
    // A query timeout of 1 second makes FreeTDS send the attention once the statement has waited
    // that long.
    QCOMPARE(Odbc().SetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0),
             SQLRETURN(SQL_SUCCESS));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!query.exec());
    QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
    bool attention = false;
    for (const TTdsServer::TRequest &request : fixture.Server->Requests())
        attention = attention || request.Kind == TTdsServer::TRequest::Attention;
    QVERIFY(attention);
    // The cancelled update changed nothing, and the holder's rollback undoes its 'A', so the row
    // reads the demo value 'Matriz'.
    holder.Rollback();
    QCOMPARE(Text(Scalar(waiter, QStringLiteral("select Oficina from Oficinas where id_oficina = 1"))),
             QStringLiteral("Matriz"));
    // WAITFOR stops the same way.
    query = QSqlQuery(waiter.Database());
    query.setForwardOnly(true);
    QVERIFY(query.prepare(QStringLiteral("waitfor delay '00:00:30'")));
    QCOMPARE(Odbc().SetStmtAttr(*static_cast<const SQLHANDLE *>(query.result()->handle().constData()),
                                SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0),
             SQLRETURN(SQL_SUCCESS));
    timer.restart();
    QVERIFY(!query.exec());
    QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
    // The connection still answers after the cancel, and the count is still the demo's two
    // offices.
    QCOMPARE(Text(Scalar(waiter, QStringLiteral("select count(*) from Oficinas"))), QStringLiteral("2"));
    // And so does a statement that computes for long.
    query = QSqlQuery(waiter.Database());
    query.setForwardOnly(true);
    // The recursive query counts up to a billion, far more than fits in the 15 s bound.
    QVERIFY(query.prepare(QStringLiteral("with n(i) as (select 1 union all select i + 1 from n where i < 1000000000) "
                                         "select count(*) from n")));
    QCOMPARE(Odbc().SetStmtAttr(*static_cast<const SQLHANDLE *>(query.result()->handle().constData()),
                                SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0),
             SQLRETURN(SQL_SUCCESS));
    timer.restart();
    QVERIFY(!query.exec());
    QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(Text(Scalar(waiter, QStringLiteral("select count(*) from Oficinas"))), QStringLiteral("2"));
}

// On request the next write is a deadlock victim: 1205 reaches the client
// and the server has rolled the whole transaction back.
void TestTdsServer::theServerRollsBackADeadlockVictim()
{
    TFixture fixture;
    TFDConnection connection;
    TFDConnection other;
    fixture.Connect(connection);
    fixture.Connect(other);
    connection.StartTransaction();
    QSqlQuery query;
    QCOMPARE(Exec(connection, query, QStringLiteral("insert into Oficinas (Oficina) values ('Primera')")), QString());
    // FailNext makes the next statement fail with the given number.
    fixture.Server->FailNext(1205);
    const QString error = Exec(connection, query, QStringLiteral("insert into Oficinas (Oficina) values ('Segunda')"));
    QVERIFY2(error.startsWith(QStringLiteral("1205 Transaction (Process ID ")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("chosen as the deadlock victim. Rerun the transaction.")),
             qPrintable(error));
    QCOMPARE(Text(Scalar(connection, QStringLiteral("select @@trancount"))), QStringLiteral("0"));
    // The other connection sees only the demo's two offices, so 'Primera', written before the
    // failure, went with the rollback too.
    QCOMPARE(Text(Scalar(other, QStringLiteral("select count(*) from Oficinas"))), QStringLiteral("2"));
    // The client's own rollback then finds no transaction.
    const QString rollback = Message([&] { connection.Rollback(); });
    QVERIFY2(
        rollback.contains(QStringLiteral("The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION.")),
        qPrintable(rollback));
}

// With XACT_ABORT on, any error rolls the transaction back.
void TestTdsServer::xactAbortRollsBackOnAnyError()
{
    TFixture fixture;
    TFDConnection connection;
    TFDConnection other;
    fixture.Connect(connection);
    fixture.Connect(other);
    QSqlQuery query;
    // The option stays on for every later statement on this connection, including those inside the
    // transaction.
    QCOMPARE(Exec(connection, query, QStringLiteral("set xact_abort on")), QString());
    connection.StartTransaction();
    QCOMPARE(Exec(connection, query, QStringLiteral("insert into Oficinas (Oficina) values ('Primera')")), QString());
    QCOMPARE(
        Exec(connection, query, QStringLiteral("insert into Oficinas (id_oficina, Oficina) values (1, 'Doble')")),
        QStringLiteral("2627 Violation of PRIMARY KEY constraint 'PK_Oficinas'. Cannot insert duplicate key in "
                       "object 'dbo.Oficinas'. The duplicate key value is (1). The statement has been terminated."));
    // No open transaction is left, and the other connection still counts two offices, so 'Primera'
    // went too, not just the failed insert.
    QCOMPARE(Text(Scalar(connection, QStringLiteral("select @@trancount"))), QStringLiteral("0"));
    QCOMPARE(Text(Scalar(other, QStringLiteral("select count(*) from Oficinas"))), QStringLiteral("2"));
}

void TestTdsServer::droppedConnectionsFailAndNewOnesWork()
{
    TFixture fixture;
    TFDConnection connection;
    fixture.Connect(connection);
    QCOMPARE(Text(Scalar(connection, QStringLiteral("select count(*) from Oficinas"))), QStringLiteral("2"));
    // Every open connection is cut, and the old connection's next statement must fail.
    fixture.Server->DropConnections();
    QVERIFY(Text(Scalar(connection, QStringLiteral("select count(*) from Oficinas")))
                .startsWith(QStringLiteral("error: ")));
    TFDConnection again;
    fixture.Connect(again);
    QCOMPARE(Text(Scalar(again, QStringLiteral("select count(*) from Oficinas"))), QStringLiteral("2"));
    // Logins counts both, the dropped connection's and the new one's.
    QCOMPARE(fixture.Server->Logins(), 2);
    int logins = 0;
    // A Login request records the database in Text and the user in Procedure.
    for (const TTdsServer::TRequest &request : fixture.Server->Requests())
        if (request.Kind == TTdsServer::TRequest::Login) {
            QCOMPARE(request.Text, QStringLiteral("Corvana"));
            QCOMPARE(request.Procedure, QStringLiteral("sa"));
            ++logins;
        }
    QCOMPARE(logins, 2);
}

void TestTdsServer::tlsEncryptsTheWholeConnection()
{
    TestSupport::TTestCertificates certificates;
    const auto server = certificates.Servidor({QStringLiteral("localhost"), QStringLiteral("127.0.0.1")});
    TTdsServer::TOptions options;
    options.Certificate = server.Certificado;
    options.Key = server.Clave;
    // AMore asks the client to require encryption and to trust the test authority. VersionTDS
    // stays at 7.4 because AMore does not set it.
    TFixture fixture("Cifrado=require\r\nCertificadoCA=" + QFile::encodeName(certificates.Autoridad()) + "\r\n",
                     options);
    TFDConnection connection;
    fixture.Connect(connection);
    QCOMPARE(Text(Scalar(connection, QStringLiteral("select Nombre from Usuarios where id_usuario = ?"), {1})),
             QStringLiteral("Administrador del sistema"));
    // Exactly one login came encrypted: this test's only connection.
    QCOMPARE(fixture.Server->EncryptedLogins(), 1);
    QCOMPARE(Text(Scalar(connection, QStringLiteral("select encrypt_option from sys.dm_exec_connections where "
                                                    "session_id = @@spid"))),
             QStringLiteral("TRUE"));
    QCOMPARE(
        Text(Scalar(connection, QStringLiteral("select cast(connectionproperty('encrypt_option') as nvarchar(10))"))),
        QStringLiteral("TRUE"));
}

// Two result sets of one batch, and an answer far larger than a packet
// (the stand-in announcing 16 KiB packets). Values of (max) columns are
// left out: QODBC, with Unicode off as it runs on FreeTDS, reads a long one
// as empty (the whole value arrives; FreeTDS's first SQLGetData answers
// "String data, right truncated" and QODBC keeps nothing).
void TestTdsServer::severalResultsAndLargeAnswers()
{
    TTdsServer::TOptions options;
    options.PacketSize = 16384;
    TFixture fixture(QByteArray(), options);
    TFDConnection connection;
    fixture.Connect(connection);
    QSqlQuery query;
    QCOMPARE(Exec(connection, query,
                  QStringLiteral("select Oficina from Oficinas order by id_oficina; select count(*) from Usuarios")),
             QString());
    // The first result is the offices in id order, so its first row is 'Matriz'. The second result
    // is the count of the demo's three users.
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("Matriz"));
    QVERIFY(query.nextResult());
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 3);
    // 4000 characters, 8000 bytes a row, 24 rows: many packets.
    const QString large = QString(3997, QLatin1Char('a')) + QStringLiteral("fin");
    QCOMPARE(Exec(connection, query, QStringLiteral("create table Grande (n int, texto nvarchar(4000))")), QString());
    for (int i = 0; i < 8; ++i)
        QCOMPARE(Exec(connection, query, QStringLiteral("insert into Grande (n, texto) values (?, ?)"), {i, large}),
                 QString());
    QCOMPARE(Exec(connection, query, QStringLiteral("select n, texto from Grande cross join Usuarios order by n")),
             QString());
    int rows = 0;
    while (query.next()) {
        // Each of the 8 rows meets the 3 users and the rows are ordered by n, so rows 0 to 2 carry
        // n 0, rows 3 to 5 carry 1, and so on, which is rows / 3.
        QCOMPARE(query.value(0).toInt(), rows / 3);
        QCOMPARE(query.value(1).toString(), large);
        ++rows;
    }
    QCOMPARE(rows, 24);
}

// What QODBC and FreeTDS send for each kind of parameter, as the recording
// shows it.
void TestTdsServer::theRecordingShowsParameterTypes_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("type");
    QTest::newRow("ASCII text") << QVariant(QStringLiteral("admin")) << "varchar(5)";
    // "Juárez" has 6 characters but 7 UTF-8 bytes, so it goes as varchar(7).
    QTest::newRow("accented text, its UTF-8 bytes") << QVariant(QStringLiteral("Juárez")) << "varchar(7)";
    QTest::newRow("254 bytes") << QVariant(QString(254, QLatin1Char('a'))) << "varchar(254)";
    // One byte over 254 turns the type into varchar(max), as does 128 × "á" (256 UTF-8 bytes) in
    // the next row.
    QTest::newRow("255 bytes") << QVariant(QString(255, QLatin1Char('a'))) << "varchar(max)";
    QTest::newRow("128 accented letters, 256 bytes") << QVariant(QString(128, QChar(0xE1))) << "varchar(max)";
    QTest::newRow("int") << QVariant(7) << "int";
    QTest::newRow("64-bit") << QVariant(qint64(7)) << "bigint";
    QTest::newRow("double") << QVariant(2.5) << "float";
    QTest::newRow("bool") << QVariant(true) << "bit";
    QTest::newRow("bytes") << QVariant(QByteArray("\x01\x02", 2)) << "varbinary(max)";
    // A UTC date-time goes as datetime2(7).
    QTest::newRow("date and time") << QVariant(QDateTime(QDate(2026, 12, 17), QTime(10, 20, 30, 120), QTimeZone::utc()))
                                   << "datetime2(7)";
}

void TestTdsServer::theRecordingShowsParameterTypes()
{
    QFETCH(QVariant, value);
    QFETCH(QString, type);
    TFixture fixture;
    TFDConnection connection;
    fixture.Connect(connection);
    fixture.Server->ClearRequests();
    QSqlQuery query;
    // "? is not null" uses the parameter without any column, so the recorded type is the one the
    // client chose for the value alone.
    QCOMPARE(Exec(connection, query, QStringLiteral("select count(*) from Oficinas where ? is not null"), {value}),
             QString());
    const auto calls = Calls(*fixture.Server, QStringLiteral("sp_prepexec"));
    QCOMPARE(calls.size(), 1);
    // FreeTDS rewrites the ? into @P1 in the text it sends.
    QCOMPARE(calls.first().Text, QStringLiteral("select count(*) from Oficinas where @P1 is not null"));
    QCOMPARE(calls.first().Params.size(), 1);
    QCOMPARE(calls.first().Params.first().Name, QStringLiteral("@P1"));
    QCOMPARE(calls.first().Params.first().Type, type);
    // The recorded value is true for the bool and qint64 7 for the int; every other value must
    // come back as it was bound.
    QCOMPARE(calls.first().Params.first().Value, value.typeId() == QMetaType::Bool  ? QVariant(true)
                                                 : value.typeId() == QMetaType::Int ? QVariant(qint64(7))
                                                                                    : value);
}

// Opening: the login, QODBC's question for the datetime precision (a batch
// FreeTDS makes of SQLGetTypeInfo), and SET QUOTED_IDENTIFIER ON through a
// server cursor.
void TestTdsServer::theRecordingShowsHowAConnectionOpens()
{
    TFixture fixture;
    TFDConnection connection;
    fixture.Connect(connection);
    QStringList seen;
    // Each request becomes "Kind Procedure Text", with Kind as its number. The expected strings
    // therefore depend on the numbers of TRequest's kinds, and only the first four requests are
    // compared.
    for (const TTdsServer::TRequest &request : fixture.Server->Requests())
        seen.append(QStringLiteral("%1 %2 %3").arg(request.Kind).arg(request.Procedure, request.Text));
    // The statement is freed before the answer is read to its end: FreeTDS
    // cancels the rest (an attention).
    QCOMPARE(seen.mid(0, 4),
             QStringList({QStringLiteral("4 sa Corvana"), QStringLiteral("0  sp_datatype_info_100 11"),
                          QStringLiteral("3  "), QStringLiteral("1 sp_cursoropen SET QUOTED_IDENTIFIER ON")}));
}

// The data layer's reads go forward-only (sp_prepexec); its writes of a
// dataset go through server cursors (sp_cursoropen, then sp_prepare).
void TestTdsServer::theRecordingShowsHowTheDataLayerWrites()
{
    TFixture fixture;
    TFDConnection connection;
    fixture.Connect(connection);
    fixture.Server->ClearRequests();
    TFDQuery query;
    query.SetConnection(&connection);
    // Open, Edit and Post read the row, change it in the dataset and write it back; the select
    // after them checks the stored value.
    query.Open(QStringLiteral("select * from Oficinas where id_oficina = 1"));
    query.Edit();
    query.FieldByName(QStringLiteral("Oficina"))->SetAsString(QStringLiteral("Matriz Centro"));
    query.Post();
    QCOMPARE(Text(Scalar(connection, QStringLiteral("select Oficina from Oficinas where id_oficina = 1"))),
             QStringLiteral("Matriz Centro"));
    // reads holds every sp_prepexec call: the dataset's select comes first, and the update is
    // among the rest.
    const auto reads = Calls(*fixture.Server, QStringLiteral("sp_prepexec"));
    QVERIFY(!reads.isEmpty());
    QCOMPARE(reads.first().Text, QStringLiteral("select * from Oficinas where id_oficina = 1"));
    // The data layer's update runs forward-only (no server cursor), its text
    // bound as NVARCHAR of its length.
    QVERIFY(Calls(*fixture.Server, QStringLiteral("sp_cursoropen")).isEmpty());
    QVERIFY(Calls(*fixture.Server, QStringLiteral("sp_prepare")).isEmpty());
    const QString update = QStringLiteral("update [Oficinas] set [Oficina] = @P1 where [id_oficina] = @P2");
    int updates = 0;
    for (const auto &call : reads) {
        if (call.Text != update)
            continue;
        ++updates;
        // "Matriz Centro" has 13 characters, so the update binds it as nvarchar(13).
        QCOMPARE(call.Params.first().Type, QStringLiteral("nvarchar(13)"));
    }
    QCOMPARE(updates, 1);
}

// A statement prepared once and run twice with the same binding (through
// the ODBC API: QODBC binds again and FreeTDS prepares again): sp_prepexec,
// then sp_execute on the handle the first one answered.
void TestTdsServer::aPreparedStatementRunsAgainBySpExecute()
{
    TFixture fixture;
    TFDConnection connection;
    fixture.Connect(connection);
    fixture.Server->ClearRequests();
    // The driver's handle is the connection's own SQLHDBC, so the statement runs on the same
    // session QODBC uses.
    const SQLHANDLE dbc = *static_cast<const SQLHANDLE *>(connection.Database().driver()->handle().constData());
    SQLHANDLE statement = nullptr;
    QCOMPARE(Odbc().AllocHandle(SQL_HANDLE_STMT, dbc, &statement), SQLRETURN(SQL_SUCCESS));
    QByteArray sql = "insert into Oficinas (Oficina) values (?)";
    QVERIFY(SQL_SUCCEEDED(Odbc().Prepare(statement, reinterpret_cast<SQLCHAR *>(sql.data()), SQLINTEGER(sql.size()))));
    // Buffer and length are bound once. qstrcpy puts "Dos" into the same buffer, and having the
    // same 3 characters it keeps the bound length of 3 right.
    char buffer[16] = "Uno";
    SQLLEN length = 3;
    QVERIFY(SQL_SUCCEEDED(Odbc().BindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, buffer,
                                               sizeof buffer, &length)));
    QVERIFY(SQL_SUCCEEDED(Odbc().Execute(statement)));
    qstrcpy(buffer, "Dos");
    QVERIFY(SQL_SUCCEEDED(Odbc().Execute(statement)));
    SQLLEN count = -1;
    // The row count is that of the second execute: one row.
    QCOMPARE(Odbc().RowCount(statement, &count), SQLRETURN(SQL_SUCCESS));
    QCOMPARE(count, SQLLEN(1));
    // The handle is freed before the recording is read.
    Odbc().FreeHandle(SQL_HANDLE_STMT, statement);
    QCOMPARE(Calls(*fixture.Server, QStringLiteral("sp_prepexec")).size(), 1);
    const auto again = Calls(*fixture.Server, QStringLiteral("sp_execute"));
    QCOMPARE(again.size(), 1);
    // The sp_execute record gives the text prepared under its handle and the new value bound for
    // it.
    QCOMPARE(again.first().Text, QStringLiteral("insert into Oficinas (Oficina) values (@P1)"));
    QCOMPARE(again.first().Params.first().Value, QVariant(QStringLiteral("Dos")));
    QCOMPARE(Text(Scalar(connection, QStringLiteral("select count(*) from Oficinas where Oficina in ('Uno', 'Dos')"))),
             QStringLiteral("2"));
}

// Through the ODBC API itself: a statement run directly with a parameter
// bound as wide text goes as sp_executesql with an NVARCHAR parameter, and
// characters outside Windows-1252 arrive whole.
void TestTdsServer::wideParametersGoAsNvarcharThroughSpExecutesql()
{
    TFixture fixture;
    TFDConnection connection;
    fixture.Connect(connection);
    fixture.Server->ClearRequests();
    const SQLHANDLE dbc = *static_cast<const SQLHANDLE *>(connection.Database().driver()->handle().constData());
    SQLHANDLE statement = nullptr;
    QCOMPARE(Odbc().AllocHandle(SQL_HANDLE_STMT, dbc, &statement), SQLRETURN(SQL_SUCCESS));
    const QString value = QStringLiteral("Ωmega");
    // The UTF-16 units are copied into a buffer the ODBC call can take as SQLWCHAR data.
    std::u16string text(reinterpret_cast<const char16_t *>(value.utf16()), size_t(value.size()));
    // The length is in bytes: "Ωmega" has 5 units, so 10 bytes.
    SQLLEN length = SQLLEN(text.size() * 2);
    // The column size counts characters (5) and the buffer length bytes (10). The same variable
    // serves as buffer length and as length indicator.
    QCOMPARE(Odbc().BindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, SQLULEN(text.size()), 0,
                                  text.data(), length, &length),
             SQLRETURN(SQL_SUCCESS));
    const QByteArray sql = "update Empresa set Razon_Comercial = ?";
    QVERIFY(SQL_SUCCEEDED(Odbc().ExecDirect(statement, reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql.constData())),
                                            SQLINTEGER(sql.size()))));
    SQLLEN count = -1;
    QCOMPARE(Odbc().RowCount(statement, &count), SQLRETURN(SQL_SUCCESS));
    QCOMPARE(count, SQLLEN(1));
    Odbc().FreeHandle(SQL_HANDLE_STMT, statement);
    const auto calls = Calls(*fixture.Server, QStringLiteral("sp_executesql"));
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().Text, QStringLiteral("update Empresa set Razon_Comercial = @P1"));
    QCOMPARE(calls.first().Params.first().Type, QStringLiteral("nvarchar(5)"));
    QCOMPARE(calls.first().Params.first().Value, QVariant(value));
    // The engine opens the database file directly, so the stored value is checked apart from the
    // wire.
    TestSupport::TTdsEngine engine(fixture.DatabaseFile(), QStringLiteral("Corvana"), QStringLiteral("sa"), 1);
    const auto items = engine.Run(QStringLiteral("select Razon_Comercial from Empresa"));
    QCOMPARE(items.first().Data.first().first().toString(), value);
}

// tds-standin: "port=N" first, a login of its own, stops on SIGTERM.
void TestTdsServer::theProgramServesUntilStopped_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("--tls") << true;
}

void TestTdsServer::theProgramServesUntilStopped()
{
    QFETCH(bool, tls);
    QTemporaryDir dir;
    TestSupport::TempSettingsDir settings;
    TestSupport::TTestCertificates certificates;
    // Only schema.sql runs, so Usuarios is empty and the check in open expects a count of 0.
    QStringList arguments = {QStringLiteral("--usuario"), QStringLiteral("corvana"), QStringLiteral("--script"),
                             Source("sql/sqlserver/schema.sql")};
    QFile ini(settings.FilePath(QStringLiteral("config.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Conexion]\r\nMotor=SQLServer\r\nTiempoEspera=5\r\n");
    if (tls) {
        const auto server = certificates.Servidor({QStringLiteral("127.0.0.1")});
        arguments << QStringLiteral("--tls") << server.Certificado << server.Clave;
        ini.write("Cifrado=require\r\nCertificadoCA=" + QFile::encodeName(certificates.Autoridad()) + "\r\n");
    }
    ini.close();
    QProcess program;
    // The database path goes last among the arguments, after the optional --tls pair.
    program.start(QStringLiteral(CORVANA_BIN_DIR "/tds-standin"),
                  arguments << dir.filePath(QStringLiteral("demo.sqlite")));
    QVERIFY(program.waitForStarted());
    // The password goes on standard input, and closing the channel ends that input.
    program.write("clave secreta\n");
    program.closeWriteChannel();
    QVERIFY(program.waitForReadyRead(10000));
    const QByteArray first = program.readLine().trimmed();
    QVERIFY2(first.startsWith("port="), first.constData());
    const QString server = QStringLiteral("127.0.0.1,") + QString::fromLatin1(first.mid(5));
    // open returns an empty string when the login works and the count is "0". A failed login gives
    // its message, and any other count is thrown so that it comes back as the message.
    const auto open = [&](const QString &AUser, const QString &APassword) {
        TFDConnection connection;
        connection.Params().SetServer(server);
        connection.Params().SetDatabase(QStringLiteral("Corvana"));
        connection.Params().SetUser_Name(AUser);
        connection.Params().SetPassword(APassword);
        return Message([&] {
            connection.Open();
            const QString count = Text(Scalar(connection, QStringLiteral("select count(*) from Usuarios")));
            if (count != QLatin1String("0"))
                throw Exception(count);
        });
    };
    QCOMPARE(open(QStringLiteral("corvana"), QStringLiteral("clave secreta")), QString());
    QVERIFY(open(QStringLiteral("corvana"), QStringLiteral("otra"))
                .contains(QStringLiteral("Login failed for user 'corvana'.")));
    // terminate sends SIGTERM, and the program must then exit normally with code 0.
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

// SQL Server ends a cancelled request's response with its own DONE and
// acknowledges the attention after it, as a message of its own. FreeTDS
// takes either order, so the wire is read here.
void TestTdsServer::aCancelledResponseEndsBeforeItsAcknowledgement()
{
    TFixture fixture;
    // A raw client connects on its own, with no FreeTDS connection beside it.
    TRawClient client(fixture.Server->Port());
    QVERIFY(client.Login());
    client.Batch(QStringLiteral("select 1 as uno; waitfor delay '00:00:30'"));
    // The attention comes while the server waits.
    QTest::qWait(300);
    QElapsedTimer timer;
    timer.start();
    client.Send(0x06, QByteArray());
    QByteArray response;
    QVERIFY(client.Read(response));
    // The first message is the cut-short response, ended by its own DONE.
    const int ended = TRawClient::FinalDone(response);
    QVERIFY2(ended >= 0, response.toHex().constData());
    QCOMPARE(ended & 0x20, 0); // not the acknowledgement
    QCOMPARE(ended & 0x01, 0); // final
    // What ran before the cancel came with it: the row of "select 1".
    QVERIFY(response.contains(char(0xD1)));
    QByteArray acknowledgement;
    QVERIFY(client.Read(acknowledgement));
    // The acknowledgement comes alone: exactly 13 bytes, one DONE with bit 0x20.
    QCOMPARE(acknowledgement.size(), 13);
    QCOMPARE(TRawClient::FinalDone(acknowledgement) & 0x20, 0x20);
    QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
    // An attention after the whole response is acknowledged alone.
    client.Batch(QStringLiteral("select 2"));
    QVERIFY(client.Read(response));
    // A whole response ends with a status of exactly 0x10, so an attention after it has nothing to
    // cut.
    QCOMPARE(TRawClient::FinalDone(response), 0x10);
    client.Send(0x06, QByteArray());
    QVERIFY(client.Read(acknowledgement));
    QCOMPARE(acknowledgement.size(), 13);
    QCOMPARE(TRawClient::FinalDone(acknowledgement) & 0x20, 0x20);
    // The connection goes on.
    client.Batch(QStringLiteral("select count(*) from Oficinas"));
    QVERIFY(client.Read(response));
    QVERIFY(response.contains(char(0xD1)));
    QCOMPARE(TRawClient::FinalDone(response), 0x10);
}

// Savepoints, nested and named transactions in batches, as SQL Server runs
// them; afterwards the same connection counts the rows 'A' and 'B' and its
// open transactions.
void TestTdsServer::savepointsAndNamedTransactionsInBatches_data()
{
    QTest::addColumn<QString>("batch");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("after");
    const QString a = QStringLiteral("insert into Oficinas (Oficina) values ('A');\n");
    const QString b = QStringLiteral("insert into Oficinas (Oficina) values ('B');\n");
    // sp1 is saved after A, so rolling back to it keeps A and drops B. In the next row the
    // savepoint comes before A, so only B stays.
    QTest::newRow("rollback to a savepoint")
        << QString(QStringLiteral("begin tran;\n") + a + QStringLiteral("save tran sp1;\n") + b
                   + QStringLiteral("rollback tran sp1;\ncommit tran"))
        << QString() << "A=1 B=0 trancount=0";
    QTest::newRow("a savepoint before the first write")
        << QString(QStringLiteral("begin transaction;\nsave transaction sp1;\n") + a
                   + QStringLiteral("rollback transaction sp1;\n") + b + QStringLiteral("commit"))
        << QString() << "A=0 B=1 trancount=0";
    // The second "sp" is saved after B, so the rollback undoes only the update and both rows stay.
    QTest::newRow("the latest savepoint of a name")
        << QString(QStringLiteral("begin tran\n") + a + QStringLiteral("save tran sp\n") + b
                   + QStringLiteral("save tran sp\nupdate Oficinas set Oficina = 'C' where Oficina = 'B'\n"
                                    "rollback tran sp\ncommit"))
        << QString() << "A=1 B=1 trancount=0";
    QTest::newRow("named transaction committed by name")
        << QString(QStringLiteral("begin tran t1\n") + a + QStringLiteral("commit tran t1")) << QString()
        << "A=1 B=0 trancount=0";
    QTest::newRow("named transaction rolled back by name")
        << QString(QStringLiteral("begin tran t1\n") + a + QStringLiteral("rollback tran t1")) << QString()
        << "A=0 B=0 trancount=0";
    // The inner commit lowers the count from 2 to 1, and the outer rollback then undoes A.
    QTest::newRow("a nested commit only counts down")
        << QString(QStringLiteral("begin tran\nbegin tran\n") + a + QStringLiteral("commit\nrollback")) << QString()
        << "A=0 B=0 trancount=0";
    // Rolling back to an unknown name fails and leaves the transaction open. The same connection
    // then sees its own uncommitted A and a trancount of 1.
    QTest::newRow("a name that is neither")
        << QString(QStringLiteral("begin tran t1\n") + a + QStringLiteral("rollback tran otro"))
        << "6401 Cannot roll back otro. No transaction or savepoint of that name was found."
        << "A=1 B=0 trancount=1";
    QTest::newRow("a savepoint outside a transaction")
        << "save tran sp1"
        << "628 Cannot issue SAVE TRANSACTION when there is no active transaction."
        << "A=0 B=0 trancount=0";
}

void TestTdsServer::savepointsAndNamedTransactionsInBatches()
{
    QFETCH(QString, batch);
    QFETCH(QString, error);
    QFETCH(QString, after);
    TFixture fixture;
    TFDConnection connection;
    fixture.Connect(connection);
    QSqlQuery query;
    // Each row gets a new fixture, so its counts start from the demo data.
    QCOMPARE(Exec(connection, query, batch), error);
    QCOMPARE(QStringLiteral("A=%1 B=%2 trancount=%3")
                 .arg(Text(Scalar(connection, QStringLiteral("select count(*) from Oficinas where Oficina = 'A'"))),
                      Text(Scalar(connection, QStringLiteral("select count(*) from Oficinas where Oficina = 'B'"))),
                      Text(Scalar(connection, QStringLiteral("select @@trancount")))),
             after);
}

// Savepoints through the transaction manager (FreeTDS's ODBC driver has no
// call for them, so the requests go bare): a save, a rollback to it that
// keeps the transaction and what came before, and a refusal of what the
// stand-in cannot do.
void TestTdsServer::theTransactionManagerSavesAndRollsBackToASavepoint()
{
    TFixture fixture;
    TFDConnection reader;
    // A second connection, through FreeTDS, checks what the raw client committed.
    fixture.Connect(reader);
    TRawClient client(fixture.Server->Port());
    QVERIFY(client.Login());
    QByteArray response;
    // Reads one message and gives its final DONE status, or -1 when the read fails.
    const auto status = [&] { return client.Read(response) ? TRawClient::FinalDone(response) : -1; };
    // The begin request carries a zero byte and an empty name.
    client.Transaction(5, QByteArray(1, '\0') + TRawClient::Name(QString())); // begin
    QCOMPARE(status(), 0);
    client.Batch(QStringLiteral("insert into Oficinas (Oficina) values ('A')"));
    // Each batch ends with status 0x10, and each accepted manager request with 0.
    QCOMPARE(status(), 0x10);
    client.Transaction(9, TRawClient::Name(QStringLiteral("sp1"))); // save
    QCOMPARE(status(), 0);
    client.Batch(QStringLiteral("insert into Oficinas (Oficina) values ('B')"));
    QCOMPARE(status(), 0x10);
    client.Transaction(8, TRawClient::Name(QStringLiteral("sp1")) + QByteArray(1, '\0')); // rollback to sp1
    QCOMPARE(status(), 0);
    // The transaction goes on: no ENVCHANGE ended it.
    QVERIFY(!response.contains(char(0xE3)));
    client.Transaction(8, TRawClient::Name(QStringLiteral("nohay")) + QByteArray(1, '\0'));
    // Rolling back to an unknown name fails with bit 0x02, yet the commit after it succeeds, so
    // the transaction survived the failure.
    QCOMPARE(status() & 0x02, 0x02);
    client.Transaction(7, TRawClient::Name(QString()) + QByteArray(1, '\0')); // commit
    QCOMPARE(status(), 0);
    // The reader sees only A: B went with the rollback to sp1.
    QCOMPARE(Text(Scalar(reader, QStringLiteral("select count(*) from Oficinas where Oficina in ('A', 'B')"))),
             QStringLiteral("1"));
    QCOMPARE(Text(Scalar(reader, QStringLiteral("select count(*) from Oficinas where Oficina = 'A'"))),
             QStringLiteral("1"));
    // Without a transaction a save is refused, and so is a distributed
    // transaction's request (promote).
    client.Transaction(9, TRawClient::Name(QStringLiteral("sp2")));
    QCOMPARE(status() & 0x02, 0x02);
    client.Transaction(10, QByteArray());
    QCOMPARE(status() & 0x02, 0x02);
}

// SQL Server compiles the whole batch before it runs any of it.
void TestTdsServer::aBatchThatDoesNotParseRunsNothing_data()
{
    QTest::addColumn<QString>("batch");
    QTest::addColumn<QString>("error");
    QTest::newRow("its last statement")
        << "begin tran; insert into Oficinas (Oficina) values ('A'); selec x from Oficinas"
        << "102 Incorrect syntax near 'selec'.";
    QTest::newRow("a branch that would not run")
        << "insert into Oficinas (Oficina) values ('A'); if 1 = 0 begin select * fromm Oficinas end"
        << "102 Incorrect syntax near 'fromm'.";
    QTest::newRow("an unfinished statement")
        << "insert into Oficinas (Oficina) values ('A') select count(*) from Oficinas where (1 = 1"
        << "102 Incorrect syntax near '1'.";
}

void TestTdsServer::aBatchThatDoesNotParseRunsNothing()
{
    QFETCH(QString, batch);
    QFETCH(QString, error);
    TFixture fixture;
    TFDConnection connection;
    fixture.Connect(connection);
    QSqlQuery query;
    QCOMPARE(Exec(connection, query, batch), error);
    // Not even the first row's begin tran ran, so no transaction is open.
    QCOMPARE(Text(Scalar(connection, QStringLiteral("select @@trancount"))), QStringLiteral("0"));
    QCOMPARE(Text(Scalar(connection, QStringLiteral("select count(*) from Oficinas where Oficina = 'A'"))),
             QStringLiteral("0"));
}

// nvarchar(n) counts UTF-16 code units (a character outside the BMP takes
// two), varchar(n) the bytes of Windows-1252 (each unit that does not fit
// becomes one "?").
void TestTdsServer::lengthsCountAsSqlServerCountsThem_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QString>("error");
    const QString truncated =
        QStringLiteral("8152 String or binary data would be truncated. The statement has been terminated.");
    // 😀 takes two UTF-16 units, so two fill nvarchar(4) and three need 6.
    QTest::newRow("2 emoji in nvarchar(4)") << "ancho" << QStringLiteral("N'😀😀'") << QString();
    QTest::newRow("3 emoji in nvarchar(4)") << "ancho" << QStringLiteral("N'😀😀😀'") << truncated;
    // ñ, á, é and í are one unit each, so four fit nvarchar(4). In the next row the same letters
    // are one Windows-1252 byte each, so three fit varchar(3).
    QTest::newRow("4 accented letters in nvarchar(4)") << "ancho" << QStringLiteral("N'ñáéí'") << QString();
    QTest::newRow("3 accented letters in varchar(3)") << "angosto" << QStringLiteral("'ñáé'") << QString();
    QTest::newRow("2 emoji in varchar(3)") << "angosto" << QStringLiteral("N'😀😀'") << truncated;
}

void TestTdsServer::lengthsCountAsSqlServerCountsThem()
{
    QFETCH(QString, column);
    QFETCH(QString, literal);
    QFETCH(QString, error);
    TFixture fixture;
    TFDConnection connection;
    fixture.Connect(connection);
    QSqlQuery query;
    QCOMPARE(Exec(connection, query,
                  QStringLiteral("create table Largos (id int identity(1,1) primary key, ancho nvarchar(4) null, "
                                 "angosto varchar(3) null)")),
             QString());
    QCOMPARE(Exec(connection, query, QStringLiteral("insert into Largos (%1) values (%2)").arg(column, literal)),
             error);
}

// datetime2(7) keeps its 100 ns both ways: a literal read through ODBC, and
// a parameter of seven digits read back.
void TestTdsServer::datetime2KeepsSevenDigits()
{
    TFixture fixture;
    TFDConnection connection;
    fixture.Connect(connection);
    QSqlQuery query;
    QCOMPARE(Exec(connection, query,
                  QStringLiteral("create table Momentos (id int not null primary key, exacto datetime2(7) null, "
                                 "corto datetime2(2) null)")),
             QString());
    QCOMPARE(Exec(connection, query,
                  QStringLiteral("insert into Momentos (id, exacto, corto) values (1, '2026-12-17 10:20:30.1234567', "
                                 "'2026-12-17 10:20:30.1250001')")),
             QString());
    const SQLHANDLE connectionHandle = *static_cast<const SQLHANDLE *>(connection.Database().driver()->handle().data());
    // read gives "HH:mm:ss" and nine digits of nanoseconds, or an empty string when any call
    // fails.
    const auto read = [&](const char *ASql, int AColumn) {
        SQLHANDLE statement = nullptr;
        Odbc().AllocHandle(SQL_HANDLE_STMT, connectionHandle, &statement);
        SQL_TIMESTAMP_STRUCT stamp{};
        SQLLEN indicator = 0;
        QString text;
        if (SQL_SUCCEEDED(Odbc().ExecDirect(statement, reinterpret_cast<SQLCHAR *>(const_cast<char *>(ASql)), SQL_NTS))
            && SQL_SUCCEEDED(Odbc().Fetch(statement))
            && SQL_SUCCEEDED(Odbc().GetData(statement, SQLUSMALLINT(AColumn), SQL_C_TYPE_TIMESTAMP, &stamp,
                                            sizeof stamp, &indicator)))
            text = QStringLiteral("%1:%2:%3.%4")
                       .arg(stamp.hour, 2, 10, QLatin1Char('0'))
                       .arg(stamp.minute, 2, 10, QLatin1Char('0'))
                       .arg(stamp.second, 2, 10, QLatin1Char('0'))
                       .arg(stamp.fraction, 9, 10, QLatin1Char('0'));
        Odbc().FreeHandle(SQL_HANDLE_STMT, statement);
        return text;
    };
    // .1234567 is 123456700 ns.
    QCOMPARE(read("select exacto, corto from Momentos where id = 1", 1), QStringLiteral("10:20:30.123456700"));
    // Two digits: rounded, as SQL Server rounds.
    QCOMPARE(read("select exacto, corto from Momentos where id = 1", 2), QStringLiteral("10:20:30.130000000"));
    // Written as a parameter of seven digits.
    SQLHANDLE statement = nullptr;
    Odbc().AllocHandle(SQL_HANDLE_STMT, connectionHandle, &statement);
    // 23:59:58 and 987654300 ns, seven digits of fraction: .9876543.
    SQL_TIMESTAMP_STRUCT stamp{2026, 12, 17, 23, 59, 58, 987654300};
    SQLLEN length = sizeof stamp;
    // Column size 27 and 7 decimal digits ask for the full fraction.
    QCOMPARE(Odbc().BindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 27, 7,
                                  &stamp, sizeof stamp, &length),
             SQLRETURN(SQL_SUCCESS));
    const char *insert = "insert into Momentos (id, exacto) values (2, ?)";
    QVERIFY(
        SQL_SUCCEEDED(Odbc().ExecDirect(statement, reinterpret_cast<SQLCHAR *>(const_cast<char *>(insert)), SQL_NTS)));
    Odbc().FreeHandle(SQL_HANDLE_STMT, statement);
    QCOMPARE(read("select exacto from Momentos where id = 2", 1), QStringLiteral("23:59:58.987654300"));
}

// A result column says whether it may be Null as its table declares it: QODBC
// makes a NOT NULL column (SQLDescribeCol's SQL_NO_NULLS) a required field.
void TestTdsServer::resultColumnsCarryTheirNullability()
{
    TFixture fixture;
    TFDConnection connection;
    fixture.Connect(connection);
    QSqlQuery query;
    QCOMPARE(Exec(connection, query,
                  QStringLiteral("create table Nulos (id int identity(1,1) not null constraint PK_Nulos primary key, "
                                 "fijo nvarchar(10) not null, libre nvarchar(10) null)")),
             QString());
    QCOMPARE(Exec(connection, query, QStringLiteral("insert into Nulos (fijo) values (N'x')")), QString());
    QCOMPARE(Exec(connection, query, QStringLiteral("select id, fijo, libre from Nulos")), QString());
    const QSqlRecord record = query.record();
    QCOMPARE(record.field(QStringLiteral("id")).requiredStatus(), QSqlField::Required);
    QCOMPARE(record.field(QStringLiteral("fijo")).requiredStatus(), QSqlField::Required);
    QCOMPARE(record.field(QStringLiteral("libre")).requiredStatus(), QSqlField::Optional);
    // The schema's own NOT NULL columns too.
    QCOMPARE(Exec(connection, query, QStringLiteral("select Usuario, Nombre from Usuarios")), QString());
    QCOMPARE(query.record().field(QStringLiteral("Usuario")).requiredStatus(), QSqlField::Required);
    // An outer join's columns may be Null whatever they declare.
    QCOMPARE(Exec(connection, query,
                  QStringLiteral("select n.fijo from Oficinas o left join Nulos n on n.id = o.id_oficina + 10")),
             QString());
    // Office ids 1 and 2 plus 10 match no row of Nulos, so n.fijo is null in every row and the
    // field is optional.
    QCOMPARE(query.record().field(0).requiredStatus(), QSqlField::Optional);
}

// 2627 and 2601 end with SQL Server's "The duplicate key value is (...)".
void TestTdsServer::duplicateKeysNameTheirValues()
{
    TFixture fixture;
    TFDConnection connection;
    fixture.Connect(connection);
    QSqlQuery query;
    QCOMPARE(Exec(connection, query,
                  QStringLiteral("create table Claves (a int not null, b nvarchar(10) not null, c int null, "
                                 "constraint PK_Claves primary key (a, b))")),
             QString());
    QCOMPARE(Exec(connection, query, QStringLiteral("create unique index UX_Claves_C on Claves (c)")), QString());
    QCOMPARE(
        Exec(connection, query, QStringLiteral("insert into Claves (a, b, c) values (1, N'uno', 10), (2, N'dos', 20)")),
        QString());
    // (2, dos) repeats a row already stored, and the message lists both key columns in key order.
    QCOMPARE(Exec(connection, query,
                  QStringLiteral("insert into Claves (a, b, c) values (3, N'tres', 30), (2, N'dos', 40)")),
             QStringLiteral("2627 Violation of PRIMARY KEY constraint 'PK_Claves'. Cannot insert duplicate key in "
                            "object 'dbo.Claves'. The duplicate key value is (2, dos). The statement has been "
                            "terminated."));
    // c = 10 already belongs to the row with a = 1.
    QCOMPARE(Exec(connection, query, QStringLiteral("update Claves set c = ? where a = 2"), {10}),
             QStringLiteral("2601 Cannot insert duplicate key row in object 'dbo.Claves' with unique index "
                            "'UX_Claves_C'. The duplicate key value is (10). The statement has been terminated."));
    // Nothing of the failed statements stayed.
    QCOMPARE(Text(Scalar(connection, QStringLiteral("select count(*) from Claves where c in (10, 20)"))),
             QStringLiteral("2"));
}

// What the stand-in stores it sends whole: written through the data layer,
// read here with ODBC's SQLGetData in parts, as UTF-16 (Qt 6.4's driver
// loses a long one on its own, issue 36; the data layer's test over both
// engines shows that).
void TestTdsServer::textsArriveWholeThroughOdbc_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("outside the BMP") << QStringLiteral("clave 𝄞 😀 𠜎");
    QTest::newRow("5000 characters") << QString(QString(4999, QChar(0xF1)) + QLatin1Char('z'));
    QTest::newRow("empty") << QStringLiteral("");
    QTest::newRow("Null") << QString();
}

void TestTdsServer::textsArriveWholeThroughOdbc()
{
    QFETCH(QString, text);
    TFixture fixture;
    TFDConnection connection;
    fixture.Connect(connection);
    QSqlQuery query;
    QCOMPARE(Exec(connection, query,
                  QStringLiteral("create table Textos (id int not null primary key, Valor nvarchar(max) null)")),
             QString());
    TFDQuery insert;
    insert.SetConnection(&connection);
    insert.SetSQL(QStringLiteral("insert into Textos (id, Valor) values (1, :v)"));
    if (text.isNull()) {
        // A null string goes as a null of a declared wide-string type, not as a null of unknown
        // type.
        insert.ParamByName(QStringLiteral("v")).SetDataType(TFieldType::ftWideString);
        insert.ParamByName(QStringLiteral("v")).Clear();
    } else {
        insert.ParamByName(QStringLiteral("v")).SetAsString(text);
    }
    QCOMPARE(insert.ExecSQL(), 1);
    SQLHANDLE statement = nullptr;
    Odbc().AllocHandle(SQL_HANDLE_STMT,
                       *static_cast<const SQLHANDLE *>(connection.Database().driver()->handle().data()), &statement);
    const char *sql = "select Valor from Textos where id = 1";
    QVERIFY(SQL_SUCCEEDED(Odbc().ExecDirect(statement, reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql)), SQL_NTS)));
    QVERIFY(SQL_SUCCEEDED(Odbc().Fetch(statement)));
    QByteArray utf16;
    bool null = false;
    // Gathers the value in parts. A part that fills the buffer gives 2046 bytes, since its
    // terminator takes 2. The 5000-character row has 10000 bytes, so four full parts leave 1816,
    // which the fifth call gives with SQL_SUCCESS.
    for (;;) {
        char part[2048];
        SQLLEN indicator = 0;
        const SQLRETURN r = Odbc().GetData(statement, 1, SQL_C_WCHAR, part, sizeof part, &indicator);
        if (r == SQL_NO_DATA)
            break;
        QVERIFY(SQL_SUCCEEDED(r));
        if (indicator == SQL_NULL_DATA) {
            null = true;
            break;
        }
        // A full part ends in its terminator.
        const qsizetype got = indicator == SQL_NO_TOTAL || indicator >= SQLLEN(sizeof part) ? qsizetype(sizeof part) - 2
                                                                                            : qsizetype(indicator);
        utf16.append(part, got);
        if (r == SQL_SUCCESS)
            break;
    }
    Odbc().FreeHandle(SQL_HANDLE_STMT, statement);
    QCOMPARE(null, text.isNull());
    // The gathered bytes, read back from UCS-2, must equal the text, and a null must come back as
    // a null.
    QCOMPARE(TestSupport::FromUcs2(utf16), text);
}

// Builds a main that runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestTdsServer)
#include "tst_tdsserver.moc"
