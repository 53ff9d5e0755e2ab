// The SQL Server path with the real unixODBC driver manager and FreeTDS
// driver, against stand-ins on loopback (no SQL Server runs here): a closed
// port, a listener that never answers, a listener that speaks just enough
// TDS to receive the login record, and a SQL Server Browser stand-in on UDP.
#include "TdsStandIns.h"
#include "TestCertificates.h"
#include "TestSupport.h"

#include "platform/DataSet.h"
#include "platform/FDConnection.h"
#include "platform/SqlServerOdbc.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>

namespace {

using TestSupport::ClosedPort;
using TestSupport::TFakeBrowser;
using TestSupport::TRefusingServer;
using TestSupport::TSilentListener;

// Settings folder whose config.ini selects SQL Server with a 2 s login limit.
class TSqlServerSettings
{
public:
    // AMore: further lines of section Conexion.
    explicit TSqlServerSettings(const QByteArray &AMore = QByteArray())
    {
        // The file goes into the temporary settings folder held by FDir.
        QFile file(FDir.FilePath(QStringLiteral("config.ini")));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write config.ini");
        // The lines end in CR LF, and AMore is appended after the fixed keys, so it must itself be
        // CR LF lines that belong to section Conexion.
        file.write("[Conexion]\r\nMotor=SQLServer\r\nDriverODBC=FreeTDS\r\nTiempoEspera=2\r\nVersionTDS=7.4\r\n" + AMore);
    }

private:
    // Held as a member so the settings folder lasts exactly as long as this object.
    TestSupport::TempSettingsDir FDir;
};

// Holds ';', '=', '}' and '{', the characters that carry meaning in a connection string. It checks
// that the password travels as one value and never shows in an error message.
const QString CPassword = QStringLiteral("Pw;Database=master}{x");

// A server that takes the login record and refuses it.
class TLoginServer : public TRefusingServer
{
public:
    TLoginServer() : TRefusingServer(18456, QStringLiteral("Login failed for user 'sa'.")) {}
};

// Points the connection at AServer with database Corvana, user sa and, by default, CPassword.
void SetParams(TFDConnection &AConnection, const QString &AServer, const QString &APassword = CPassword)
{
    AConnection.Params().SetServer(AServer);
    AConnection.Params().SetDatabase(QStringLiteral("Corvana"));
    AConnection.Params().SetUser_Name(QStringLiteral("sa"));
    AConnection.Params().SetPassword(APassword);
}

// Returns the driver's error message, or "<opened>" when Open succeeds. Exceptions of any other
// type propagate to the test.
QString OpenError(TFDConnection &AConnection)
{
    try {
        AConnection.Open();
    } catch (const EFDDBEngineException &e) {
        return e.Message();
    }
    return QStringLiteral("<opened>");
}

} // namespace

class TestSqlServerOdbc : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parseServer_data();
    void parseServer();
    void connectionString_data();
    void connectionString();
    void encryptionSetting_data();
    void encryptionSetting();
    void preLoginEncryption_data();
    void preLoginEncryption();
    void checkCertificate_data();
    void checkCertificate();
    void freeTdsChecksTheCertificate_data();
    void freeTdsChecksTheCertificate();
    void trustSection_data();
    void trustSection();
    void valueThatCannotBeSentIsRefusedWithoutShowingIt();
    void passwordReachesTheDriverAsOneValue_data();
    void passwordReachesTheDriverAsOneValue();
    void closedPortFailsWithTheDriverMessage_data();
    void closedPortFailsWithTheDriverMessage();
    void silentListenerFailsAtTheLoginLimit();
    void browserAnswers_data();
    void browserAnswers();
    void instanceLookupIsBounded();
    void namedInstanceWithNothingOnUdp1434_data();
    void namedInstanceWithNothingOnUdp1434();
    void namedInstanceConnectsByItsPort();
};

void TestSqlServerOdbc::initTestCase()
{
    // Stops the whole test case at once when Qt's ODBC driver is absent.
    QVERIFY2(QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")), "Qt ODBC driver missing (scripts/setup)");
}

void TestSqlServerOdbc::parseServer_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("instance");
    QTest::addColumn<int>("port");
    // With no port given, the port is 1433.
    QTest::newRow("host") << QStringLiteral("db1") << QStringLiteral("db1") << QString() << 1433;
    QTest::newRow("named instance") << QStringLiteral("db1\\SQLEXPRESS") << QStringLiteral("db1") << QStringLiteral("SQLEXPRESS") << 1433;
    // "." and "(local)" both become localhost.
    QTest::newRow("local named instance") << QStringLiteral(".\\SQLEXPRESS") << QStringLiteral("localhost") << QStringLiteral("SQLEXPRESS") << 1433;
    QTest::newRow("(local)") << QStringLiteral("(local)") << QStringLiteral("localhost") << QString() << 1433;
    // The "tcp:" prefix is dropped and the port follows the comma, with a blank after the comma
    // allowed.
    QTest::newRow("port") << QStringLiteral("tcp:10.0.0.5, 1500") << QStringLiteral("10.0.0.5") << QString() << 1500;
    // An empty server gives an empty host and the default port.
    QTest::newRow("empty") << QString() << QString() << QString() << 1433;
}

void TestSqlServerOdbc::parseServer()
{
    QFETCH(QString, server);
    QFETCH(QString, host);
    QFETCH(QString, instance);
    QFETCH(int, port);
    const SqlServerOdbc::TServerAddress address = SqlServerOdbc::ParseServer(server);
    QCOMPARE(address.Host, host);
    QCOMPARE(address.Instance, instance);
    QCOMPARE(int(address.Port), port);
}

void TestSqlServerOdbc::connectionString_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    // Every value is wrapped in braces except ClientCharset.
    const QString head = QStringLiteral("DRIVER={FreeTDS};Server={db1};Port={1433};Database={Corvana};UID={sa};PWD=");
    const QString tail = QStringLiteral(";TDS_Version={7.4};Encryption={request};ClientCharset=UTF-8;");
    QTest::newRow("plain") << QStringLiteral("secreto") << head + QStringLiteral("{secreto}") + tail;
    // FreeTDS reads a braced value literally up to the first "};".
    QTest::newRow("keys and braces inside") << CPassword << head + QStringLiteral("{Pw;Database=master}{x}") + tail;
    // Braces are not doubled: "{abc}};" read up to its first "};" yields "abc}".
    QTest::newRow("brace last") << QStringLiteral("abc}") << head + QStringLiteral("{abc}}") + tail;
    // An empty password is sent as "{}".
    QTest::newRow("empty") << QString() << head + QStringLiteral("{}") + tail;
}

void TestSqlServerOdbc::connectionString()
{
    QFETCH(QString, password);
    QFETCH(QString, expected);
    // Default-constructed settings give TDS_Version 7.4 and Encryption request, as the tail shows.
    const QString built = SqlServerOdbc::ConnectionString(TDBEngineSettings(), QStringLiteral("db1"), 1433,
                                                          QStringLiteral("Corvana"), QStringLiteral("sa"), password);
    QCOMPARE(built, expected);
}

// Conexion/Cifrado reaches FreeTDS as its Encryption attribute, the one name
// it honours (seen on the wire: the pre-login ENCRYPTION byte is 0 for
// request, 1 for require, 2 for off).
void TestSqlServerOdbc::encryptionSetting_data()
{
    QTest::addColumn<QString>("cifrado");
    QTest::addColumn<QString>("attribute");
    // An empty Cifrado value falls back to request.
    QTest::newRow("nothing set") << QString() << QStringLiteral("Encryption={request};");
    QTest::newRow("require") << QStringLiteral("require") << QStringLiteral("Encryption={require};");
    // The value is matched in any letter case and written in lowercase.
    QTest::newRow("off, any letter case") << QStringLiteral("OFF") << QStringLiteral("Encryption={off};");
    // An empty attribute marks the case where Load itself throws EDatabaseError.
    QTest::newRow("unknown value") << QStringLiteral("strict") << QString();
}

void TestSqlServerOdbc::encryptionSetting()
{
    QFETCH(QString, cifrado);
    QFETCH(QString, attribute);
    TestSupport::TempSettingsDir dir;
    QFile ini(dir.FilePath(QStringLiteral("config.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // Only Cifrado is written. The "nothing set" row writes "Cifrado=" with an empty value.
    ini.write("[Conexion]\r\nCifrado=" + cifrado.toUtf8() + "\r\n");
    ini.close();
    if (attribute.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, TDBEngineSettings::Load(ini.fileName()));
        return;
    }
    const QString built = SqlServerOdbc::ConnectionString(TDBEngineSettings::Load(ini.fileName()), QStringLiteral("db1"),
                                                          1433, QStringLiteral("Corvana"), QStringLiteral("sa"),
                                                          QStringLiteral("x"));
    QVERIFY2(built.contains(attribute), qPrintable(built));
    // Exactly one Encryption attribute may appear, so no default is added next to the chosen
    // value.
    QCOMPARE(built.count(QStringLiteral("Encryption=")), 1);
}

// The server's own answer about encryption, asked when FreeTDS only says
// that a required encryption failed.
void TestSqlServerOdbc::preLoginEncryption_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("expected");
    QTest::newRow("server that cannot encrypt") << QStringLiteral("refusing") << 2;
    QTest::newRow("nothing listens") << QStringLiteral("closed") << -1;
    QTest::newRow("listener that never answers") << QStringLiteral("silent") << -1;
}

void TestSqlServerOdbc::preLoginEncryption()
{
    QFETCH(QString, kind);
    QFETCH(int, expected);
    std::unique_ptr<TestSupport::TLoopbackStandIn> standIn;
    if (kind == QStringLiteral("refusing"))
        standIn = std::make_unique<TRefusingServer>(18456, QStringLiteral("Login failed for user 'sa'."));
    else if (kind == QStringLiteral("silent"))
        standIn = std::make_unique<TSilentListener>();
    const quint16 port = standIn ? standIn->Port() : ClosedPort();
    QCOMPARE(SqlServerOdbc::PreLoginEncryption(QStringLiteral("127.0.0.1"), port, 1000), expected);
}

// Our own look at the server's certificate, taken when FreeTDS only says
// that the connection failed. Certificates for "localhost" also name
// 127.0.0.1, as a server's certificate may name its address.
void TestSqlServerOdbc::checkCertificate_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("expected");
    using C = SqlServerOdbc::TCertificateCheck;
    QTest::newRow("trusted authority, address") << QStringLiteral("trusted") << QStringLiteral("127.0.0.1") << int(C::Trusted);
    QTest::newRow("trusted authority, name") << QStringLiteral("trusted") << QStringLiteral("localhost") << int(C::Trusted);
    QTest::newRow("another authority") << QStringLiteral("foreign") << QStringLiteral("127.0.0.1") << int(C::NotTrusted);
    QTest::newRow("issued for another name") << QStringLiteral("othername") << QStringLiteral("localhost")
                                             << int(C::OtherName);
    // With no TLS handshake possible, the result is Unknown.
    QTest::newRow("server that cannot encrypt") << QStringLiteral("refusing") << QStringLiteral("127.0.0.1")
                                                << int(C::Unknown);
    QTest::newRow("nothing listens") << QStringLiteral("closed") << QStringLiteral("127.0.0.1") << int(C::Unknown);
}

void TestSqlServerOdbc::checkCertificate()
{
    QFETCH(QString, kind);
    QFETCH(QString, host);
    QFETCH(int, expected);
    TestSupport::TTestCertificates certificates;
    std::unique_ptr<TestSupport::TLoopbackStandIn> standIn;
    if (kind == QStringLiteral("refusing")) {
        standIn = std::make_unique<TestSupport::TRefusingServer>(18456, QStringLiteral("Login failed for user 'sa'."));
    } else if (kind != QStringLiteral("closed")) {
        // The othername certificate names only otro.example. The second argument is true only for
        // the foreign kind.
        const auto server = kind == QStringLiteral("othername")
            ? certificates.Servidor({QStringLiteral("otro.example")})
            : certificates.Servidor({QStringLiteral("localhost"), QStringLiteral("127.0.0.1")},
                                    kind == QStringLiteral("foreign"));
        standIn = std::make_unique<TestSupport::TTlsServer>(server.Certificado, server.Clave);
    }
    const quint16 port = standIn ? standIn->Port() : TestSupport::ClosedPort();
    // Autoridad() is passed as the authority to check against, with a 2000 ms limit.
    QCOMPARE(int(SqlServerOdbc::CheckCertificate(host, port, certificates.Autoridad(), 2000)), expected);
}

// With Cifrado=require, FreeTDS itself refuses a certificate that the
// authorities file does not vouch for, or one issued for another name; the
// error then says which. With request it does not look at it.
void TestSqlServerOdbc::freeTdsChecksTheCertificate_data()
{
    QTest::addColumn<QString>("cifrado");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    QTest::newRow("require, trusted") << QStringLiteral("require") << QStringLiteral("trusted") << QString();
    QTest::newRow("require, another authority")
        << QStringLiteral("require") << QStringLiteral("foreign") << QStringLiteral("The server's certificate is not trusted");
    QTest::newRow("require, issued for another name")
        << QStringLiteral("require") << QStringLiteral("othername")
        << QStringLiteral("The server's name 127.0.0.1 does not match its certificate");
    QTest::newRow("request, another authority") << QStringLiteral("request") << QStringLiteral("foreign") << QString();
}

void TestSqlServerOdbc::freeTdsChecksTheCertificate()
{
    QFETCH(QString, cifrado);
    QFETCH(QString, kind);
    QFETCH(QString, error);
    TestSupport::TTestCertificates certificates;
    // CertificadoCA gets the authority file path, encoded for the file system, as an extra line of
    // section Conexion.
    TSqlServerSettings settings("Cifrado=" + cifrado.toUtf8() + "\r\nCertificadoCA="
                                + QFile::encodeName(certificates.Autoridad()) + "\r\n");
    const auto server = kind == QStringLiteral("othername")
        ? certificates.Servidor({QStringLiteral("otro.example")})
        : certificates.Servidor({QStringLiteral("localhost"), QStringLiteral("127.0.0.1")},
                                kind == QStringLiteral("foreign"));
    TestSupport::TTlsServer standIn(server.Certificado, server.Clave);
    TFDConnection connection;
    SetParams(connection, QStringLiteral("127.0.0.1,%1").arg(standIn.Port()));
    const QString opened = OpenError(connection);
    if (error.isEmpty()) {
        QCOMPARE(opened, QStringLiteral("<opened>"));
        QCOMPARE(standIn.Logins(), 1);
    } else {
        QVERIFY2(opened.startsWith(error), qPrintable(opened));
        // FreeTDS's own words follow.
        QVERIFY2(opened.contains(QStringLiteral("connection failed")), qPrintable(opened));
        QCOMPARE(standIn.Logins(), 0);
    }
    // The password never appears in the message, whatever the outcome.
    QVERIFY(!opened.contains(CPassword));
}

// The authorities file and the host reach FreeTDS through this process's
// own freetds.conf; a value that file cannot hold as it is gets refused,
// naming the key.
void TestSqlServerOdbc::trustSection_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("refusedKey");
    // A single blank inside the path is accepted as it is.
    QTest::newRow("one blank inside") << QStringLiteral("db1") << QStringLiteral("/etc/mis certificados/ca.pem") << QString();
    // A line break would start a new line in freetds.conf, so the value is refused.
    QTest::newRow("line break") << QStringLiteral("db1") << QStringLiteral("/tmp/ca.pem\n\thost = otro") << QStringLiteral("CertificadoCA");
    QTest::newRow("comment character") << QStringLiteral("db1") << QStringLiteral("/tmp/a;b.pem") << QStringLiteral("CertificadoCA");
    QTest::newRow("two blanks") << QStringLiteral("db1") << QStringLiteral("/tmp/a  b.pem") << QStringLiteral("CertificadoCA");
    QTest::newRow("blank at the end") << QStringLiteral("db1") << QStringLiteral("/tmp/ca.pem ") << QStringLiteral("CertificadoCA");
    // A ']' in the host is refused, and the key is reported as Server.
    QTest::newRow("section bracket in the host") << QStringLiteral("db1]") << QStringLiteral("/tmp/ca.pem") << QStringLiteral("Server");
}

void TestSqlServerOdbc::trustSection()
{
    QFETCH(QString, host);
    QFETCH(QString, file);
    QFETCH(QString, refusedKey);
    // The FREETDSCONF variable must name the same file that FreeTdsConf() returns.
    QCOMPARE(QString::fromLocal8Bit(qgetenv("FREETDSCONF")), SqlServerOdbc::FreeTdsConf());
    if (!refusedKey.isEmpty()) {
        try {
            SqlServerOdbc::TrustSection(host, file);
            QFAIL("the value was written");
        } catch (const EFDDBEngineException &e) {
            QVERIFY2(e.Message().startsWith(QStringLiteral("The value of %1 cannot be passed").arg(refusedKey)),
                     qPrintable(e.Message()));
            // The message names the key but does not echo the refused value.
            QVERIFY(!e.Message().contains(file));
        }
        return;
    }
    const QString name = SqlServerOdbc::TrustSection(host, file);
    // The same host and file give the same section name on a second call.
    QCOMPARE(SqlServerOdbc::TrustSection(host, file), name);
    QFile conf(SqlServerOdbc::FreeTdsConf());
    QVERIFY(conf.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(conf.readAll());
    // The section is its name in brackets, followed by tab-indented host, ca file and "check
    // certificate hostname = yes" lines.
    QVERIFY2(text.contains(QStringLiteral("[%1]\n\thost = %2\n\tca file = %3\n\tcheck certificate hostname = yes\n")
                               .arg(name, host, file)),
             qPrintable(text));
    // The folder holding freetds.conf has mode 0700.
    QCOMPARE(TestSupport::FileMode(QFileInfo(conf).path()), 0700);
    // Taken away (a cleaner of old temporary files): written again.
    conf.close();
    QVERIFY(conf.remove());
    // After the file is removed, TrustSection writes it again under the same section name.
    QCOMPARE(SqlServerOdbc::TrustSection(host, file), name);
    QVERIFY(QFileInfo::exists(SqlServerOdbc::FreeTdsConf()));
}

void TestSqlServerOdbc::valueThatCannotBeSentIsRefusedWithoutShowingIt()
{
    TSqlServerSettings settings;
    TLoginServer server;
    TFDConnection connection;
    // "};" would end a braced value early, as in the FreeTDS rule above. The open is refused
    // before any connection is made (Connections stays 0), and the message names PWD without its
    // value or any part of it.
    const QString password = QStringLiteral("ab};Database=master");
    SetParams(connection, QStringLiteral("127.0.0.1,%1").arg(server.Port()), password);
    const QString message = OpenError(connection);
    QVERIFY2(message.contains(QStringLiteral("PWD")), qPrintable(message));
    QVERIFY(!message.contains(password));
    QVERIFY(!message.contains(QStringLiteral("ab}")));
    QCOMPARE(server.Connections(), 0);
}

void TestSqlServerOdbc::passwordReachesTheDriverAsOneValue_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("keys, braces, semicolons") << CPassword;
    // The password starts and ends with a brace and holds a DRIVER= key inside.
    QTest::newRow("ends with a brace") << QStringLiteral("{x;DRIVER=Bogus;y}");
    QTest::newRow("letters beyond ASCII") << QStringLiteral("Contraseña €1");
}

void TestSqlServerOdbc::passwordReachesTheDriverAsOneValue()
{
    QFETCH(QString, password);
    TSqlServerSettings settings;
    TLoginServer server;
    TFDConnection connection;
    SetParams(connection, QStringLiteral("127.0.0.1,%1").arg(server.Port()), password);
    const QString message = OpenError(connection);
    QVERIFY2(message.contains(QStringLiteral("[FreeTDS]")), qPrintable(message));
    QVERIFY(!message.contains(password));
    const QList<TRefusingServer::TLogin> logins = server.Logins();
    QCOMPARE(logins.size(), 1);
    QCOMPARE(logins.first().Password, password);
    QCOMPARE(logins.first().User, QStringLiteral("sa"));
    QCOMPARE(logins.first().Database, QStringLiteral("Corvana"));
}

void TestSqlServerOdbc::closedPortFailsWithTheDriverMessage_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("driverText");
    QTest::newRow("closed port") << QStringLiteral("127.0.0.1,%1").arg(ClosedPort())
                                 << QStringLiteral("[FreeTDS][SQL Server]Unable to connect");
    // An empty server name gets FreeTDS's own "Could not find Servername" error.
    QTest::newRow("empty server name") << QString() << QStringLiteral("[FreeTDS][SQL Server]Could not find Servername");
}

void TestSqlServerOdbc::closedPortFailsWithTheDriverMessage()
{
    QFETCH(QString, server);
    QFETCH(QString, driverText);
    TSqlServerSettings settings;
    TFDConnection connection;
    SetParams(connection, server);
    const QString message = OpenError(connection);
    QVERIFY2(message.contains(driverText), qPrintable(message));
    QVERIFY(!message.contains(CPassword));
    // A failed Open leaves the connection closed.
    QVERIFY(!connection.Connected());
}

void TestSqlServerOdbc::silentListenerFailsAtTheLoginLimit()
{
    TSqlServerSettings settings; // TiempoEspera=2
    TSilentListener server;
    TFDConnection connection;
    SetParams(connection, QStringLiteral("127.0.0.1,%1").arg(server.Port()));
    const QString message = OpenError(connection);
    // The driver itself gives up at the login limit; without the limit it
    // would wait for the answer for ever.
    QVERIFY2(message.contains(QStringLiteral("Timeout expired")), qPrintable(message));
    QVERIFY(!message.contains(CPassword));
    // One TCP connection, with no retry within the limit.
    QCOMPARE(server.Connections(), 1);
}

void TestSqlServerOdbc::browserAnswers_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("port");
    QTest::newRow("one instance")
        << TFakeBrowser::Answer(QStringLiteral("ServerName;H;InstanceName;SQLEXPRESS;IsClustered;No;Version;16.0.1000.6;tcp;49172;;"))
        << 49172;
    // The instance name is matched in any letter case. The OTRA record is skipped and the tcp
    // value after the np field is taken: 1501.
    QTest::newRow("name in other case, several instances")
        << TFakeBrowser::Answer(QStringLiteral("ServerName;H;InstanceName;OTRA;tcp;1500;;ServerName;H;InstanceName;sqlexpress;np;\\\\H\\pipe;tcp;1501;;"))
        << 1501;
    // 0 when the instance is known but offers no tcp port.
    QTest::newRow("no tcp") << TFakeBrowser::Answer(QStringLiteral("ServerName;H;InstanceName;SQLEXPRESS;np;x;;")) << 0;
    QTest::newRow("another instance") << TFakeBrowser::Answer(QStringLiteral("ServerName;H;InstanceName;OTRA;tcp;1500;;")) << 0;
    // These 11 bytes have the request's shape (0x04 and a name), not a reply, so the result is 0.
    QTest::newRow("not an answer") << QByteArray("\x04SQLEXPRESS", 11) << 0;
}

void TestSqlServerOdbc::browserAnswers()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, port);
    QCOMPARE(int(SqlServerOdbc::ParseResponse(datagram, QStringLiteral("SQLEXPRESS"))), port);
}

void TestSqlServerOdbc::instanceLookupIsBounded()
{
    // An answering browser: the request is 0x04, the name and a 0.
    {
        TFakeBrowser browser(0, TFakeBrowser::Answer(QStringLiteral("ServerName;H;InstanceName;DEMO;tcp;41234;;")));
        // The browser's Port() is passed as the port for the lookup.
        QCOMPARE(SqlServerOdbc::InstancePort(QStringLiteral("127.0.0.1"), QStringLiteral("DEMO"), 2000, browser.Port()),
                 quint16(41234));
        // For DEMO the request is six bytes: 0x04, the four letters, and a 0.
        QCOMPARE(browser.Requests().value(0), QByteArray("\x04" "DEMO\0", 6));
    }
    // A browser that knows the instance but not over TCP.
    {
        TFakeBrowser browser(0, TFakeBrowser::Answer(QStringLiteral("ServerName;H;InstanceName;DEMO;np;x;;")));
        try {
            SqlServerOdbc::InstancePort(QStringLiteral("127.0.0.1"), QStringLiteral("DEMO"), 2000, browser.Port());
            QFAIL("no exception");
        } catch (const EFDDBEngineException &e) {
            // The instance is found but offers no TCP port, and the message says TCP/IP.
            QVERIFY2(e.Message().contains(QStringLiteral("TCP/IP")), qPrintable(e.Message()));
        }
    }
    // A silent one: the lookup gives up at its limit, having asked again meanwhile.
    {
        TFakeBrowser browser(0, QByteArray());
        try {
            SqlServerOdbc::InstancePort(QStringLiteral("127.0.0.1"), QStringLiteral("DEMO"), 2500, browser.Port());
            QFAIL("no exception");
        } catch (const EFDDBEngineException &e) {
            QVERIFY2(e.Message().contains(QStringLiteral("no answer")), qPrintable(e.Message()));
        }
        // At least two requests show that the lookup sent its request again before the 2500 ms
        // limit ran out.
        QVERIFY(browser.Requests().size() >= 2);
    }
    // Nothing at all on the port: refused at once.
    {
        const quint16 port = TestSupport::ClosedUdpPort();
        try {
            // The 60000 ms limit would make this test wait a minute if the lookup did not give up
            // as soon as the port was found closed.
            SqlServerOdbc::InstancePort(QStringLiteral("127.0.0.1"), QStringLiteral("DEMO"), 60000, port);
            QFAIL("no exception");
        } catch (const EFDDBEngineException &e) {
            QVERIFY2(e.Message().contains(QStringLiteral("nothing answers")), qPrintable(e.Message()));
        }
    }
}

void TestSqlServerOdbc::namedInstanceWithNothingOnUdp1434_data()
{
    QTest::addColumn<bool>("silentListener");
    QTest::newRow("nothing listens") << false;
    QTest::newRow("a listener that never answers") << true;
}

void TestSqlServerOdbc::namedInstanceWithNothingOnUdp1434()
{
    QFETCH(bool, silentListener);
    // With no port in the server name, the lookup goes to UDP 1434, so the test needs that port
    // free on loopback.
    std::unique_ptr<TFakeBrowser> browser(new TFakeBrowser(1434, QByteArray()));
    if (!browser->Listening())
        QSKIP("something else holds UDP 1434 on loopback");
    // Destroying the browser leaves nothing listening on 1434.
    if (!silentListener)
        browser.reset();
    TSqlServerSettings settings; // the lookup ends within the 2 s login limit
    TFDConnection connection;
    SetParams(connection, QStringLiteral("127.0.0.1\\NOEXISTE"));
    const QString message = OpenError(connection);
    QVERIFY2(message.contains(QStringLiteral("[SQL Server Browser]")) && message.contains(QStringLiteral("NOEXISTE")),
             qPrintable(message));
    // The message tells the two cases apart: "no answer" for the silent listener, "nothing
    // answers" for the empty port.
    QVERIFY2(message.contains(silentListener ? QStringLiteral("no answer") : QStringLiteral("nothing answers")),
             qPrintable(message));
    QVERIFY(!message.contains(CPassword));
    // The silent listener must have received at least one request.
    if (browser)
        QVERIFY(!browser->Requests().isEmpty());
}

void TestSqlServerOdbc::namedInstanceConnectsByItsPort()
{
    TLoginServer server;
    // The browser answers for DEMO with the login server's port.
    TFakeBrowser browser(1434, TFakeBrowser::Answer(
                                   QStringLiteral("ServerName;H;InstanceName;DEMO;tcp;%1;;").arg(server.Port())));
    if (!browser.Listening())
        QSKIP("something else holds UDP 1434 on loopback");
    TSqlServerSettings settings;
    TFDConnection connection;
    // The lowercase "demo" matches DEMO, and one login record with database Corvana reaching the
    // server shows that the port from the browser was used.
    SetParams(connection, QStringLiteral("127.0.0.1\\demo"));
    const QString message = OpenError(connection);
    QVERIFY2(message.contains(QStringLiteral("[FreeTDS]")), qPrintable(message));
    QCOMPARE(server.Logins().size(), 1);
    QCOMPARE(server.Logins().first().Database, QStringLiteral("Corvana"));
}

QTEST_GUILESS_MAIN(TestSqlServerOdbc)
#include "tst_sqlserverodbc.moc"
