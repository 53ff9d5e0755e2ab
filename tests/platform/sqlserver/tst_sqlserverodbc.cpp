// The SQL Server path with the real unixODBC driver manager and FreeTDS
// driver, against stand-ins on loopback (no SQL Server runs here): a closed
// port, a listener that never answers, a listener that speaks just enough
// TDS to receive the login record, and a SQL Server Browser stand-in on UDP.
#include "ShellSettings.h"
#include "TdsStandIns.h"
#include "TestCertificates.h"
#include "TestSupport.h"

#include "platform/data/DataSet.h"
#include "platform/data/FDConnection.h"
#include "platform/data/FDQuery.h"
#include "platform/ini/IniFiles.h"
#include "platform/sqlserver/SqlServerOdbc.h"

#include "platform/settings/DBEngineSettings.h"
#include "platform/text/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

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
    explicit TSqlServerSettings(const QByteArray &AMore = QByteArray(), const QByteArray &ATiempoEspera = "2")
    {
        // The folder is fresh for each object and is removed with it, so each test writes its own
        // config.ini. Keep the object alive until the connection has been opened, since the engine
        // settings are read from this file. loginLimitRange calls TDBEngineSettings::Load()
        // without a path and gets these values back.
        QFile file(FDir.FilePath(QStringLiteral("config.ini")));
        // qFatal ends the whole test run, not only the current test, when the file cannot be
        // created.
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write config.ini");
        // With the defaults the section reads "Motor=SQLServer", "DriverODBC=FreeTDS",
        // "TiempoEspera=2" and "VersionTDS=7.4", with CRLF line ends. AMore is appended as it
        // stands, so each of its lines must end in "\r\n" itself. ATiempoEspera also goes in as
        // raw bytes, which lets loginLimitRange write "-5" or "99999999999".
        file.write("[Conexion]\r\nMotor=SQLServer\r\nDriverODBC=FreeTDS\r\nTiempoEspera=" + ATiempoEspera
                   + "\r\nVersionTDS=7.4\r\n" + AMore);
    }

private:
    // Owns the temporary settings folder for as long as this object lives.
    TestSupport::TempSettingsDir FDir;
};

// Holds ";", "=", "}" and "{", so it splits if a connection string joins values naively. Several
// tests check that no error message repeats it.
const QString CPassword = QStringLiteral("Pw;Database=master}{x");

// A server that takes the login record and refuses it.
class TLoginServer : public TRefusingServer
{
public:
    TLoginServer() : TRefusingServer(18456, QStringLiteral("Login failed for user 'sa'.")) {}
};

// Sets only server, database, user and password. Engine, driver, time limit and encryption come
// from the config.ini that a TSqlServerSettings created earlier in each test has written.
void SetParams(TFDConnection &AConnection, const QString &AServer, const QString &APassword = CPassword)
{
    AConnection.Params().SetServer(AServer);
    AConnection.Params().SetDatabase(QStringLiteral("Corvana"));
    AConnection.Params().SetUser_Name(QStringLiteral("sa"));
    AConnection.Params().SetPassword(APassword);
}

// Returns the engine error's message, or "<opened>" when Open succeeds. Exceptions of any other
// type propagate and fail the test.
QString OpenError(TFDConnection &AConnection)
{
    try {
        AConnection.Open();
    } catch (const EFDDBEngineException &e) {
        return e.Message();
    }
    return QStringLiteral("<opened>");
}

// Whether AHost resolves to 127.0.0.1, where the stand-ins listen.
bool ResolvesToLoopback(const QString &AHost)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    // Any name that cannot be resolved counts as not loopback.
    if (getaddrinfo(AHost.toUtf8().constData(), nullptr, &hints, &found) != 0)
        return false;
    bool loopback = false;
    // Stops at the first loopback entry. s_addr is in network order, so it is compared with
    // htonl(INADDR_LOOPBACK), which is 127.0.0.1.
    for (const addrinfo *ai = found; ai && !loopback; ai = ai->ai_next)
        loopback = reinterpret_cast<const sockaddr_in *>(ai->ai_addr)->sin_addr.s_addr == htonl(INADDR_LOOPBACK);
    // found was filled only when getaddrinfo returned 0, which the early return above guarantees.
    freeaddrinfo(found);
    return loopback;
}

} // namespace

// QtTest runs these private slots in order. It calls initTestCase first, and runs each slot with a
// _data partner once per row added there, fetching the columns by name.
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
    void privateFolderThatChangedIsLeft_data();
    void privateFolderThatChangedIsLeft();
    void authoritiesFileThatIsNoRegularFile_data();
    void authoritiesFileThatIsNoRegularFile();
    void privateFolderRemovedOnSignal_data();
    void privateFolderRemovedOnSignal();
    void overlongServerRefusedByProbar();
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
    void loginLimitRange_data();
    void loginLimitRange();
    void hugeLoginLimitDoesNotTimeOutAtOnce();
};

void TestSqlServerOdbc::initTestCase()
{
    // Fails the run up front when the QODBC plugin cannot be loaded, instead of letting every
    // connection test fail on its own.
    QVERIFY2(QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")), "Qt ODBC driver missing (scripts/setup)");
}

void TestSqlServerOdbc::parseServer_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("instance");
    QTest::addColumn<int>("port");
    // Rows: a bare host keeps the default port 1433. ".\\" and "(local)" become localhost. The
    // "tcp:" prefix is dropped, and the port after the comma is read despite the blank. An empty
    // name leaves host and instance empty with port 1433. A named instance also keeps 1433 here;
    // its real port is asked of the browser later, as namedInstanceConnectsByItsPort shows.
    QTest::newRow("host") << QStringLiteral("db1") << QStringLiteral("db1") << QString() << 1433;
    QTest::newRow("named instance") << QStringLiteral("db1\\SQLEXPRESS") << QStringLiteral("db1") << QStringLiteral("SQLEXPRESS") << 1433;
    QTest::newRow("local named instance") << QStringLiteral(".\\SQLEXPRESS") << QStringLiteral("localhost") << QStringLiteral("SQLEXPRESS") << 1433;
    QTest::newRow("(local)") << QStringLiteral("(local)") << QStringLiteral("localhost") << QString() << 1433;
    QTest::newRow("port") << QStringLiteral("tcp:10.0.0.5, 1500") << QStringLiteral("10.0.0.5") << QString() << 1500;
    QTest::newRow("empty") << QString() << QString() << QString() << 1433;
}

void TestSqlServerOdbc::parseServer()
{
    QFETCH(QString, server);
    QFETCH(QString, host);
    QFETCH(QString, instance);
    QFETCH(int, port);
    // ParseServer only splits the text; nothing is resolved or connected.
    const SqlServerOdbc::TServerAddress address = SqlServerOdbc::ParseServer(server);
    QCOMPARE(address.Host, host);
    QCOMPARE(address.Instance, instance);
    QCOMPARE(int(address.Port), port);
}

void TestSqlServerOdbc::connectionString_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    // With default TDBEngineSettings every value is braced, TDS_Version is 7.4, Encryption is
    // request and ClientCharset=UTF-8 is unbraced. The password is the only part that differs
    // between rows.
    const QString head = QStringLiteral("DRIVER={FreeTDS};Server={db1};Port={1433};Database={Corvana};UID={sa};PWD=");
    const QString tail = QStringLiteral(";TDS_Version={7.4};Encryption={request};ClientCharset=UTF-8;");
    QTest::newRow("plain") << QStringLiteral("secreto") << head + QStringLiteral("{secreto}") + tail;
    // FreeTDS reads a braced value literally up to the first "};".
    QTest::newRow("keys and braces inside") << CPassword << head + QStringLiteral("{Pw;Database=master}{x}") + tail;
    // By the rule above, "{abc}}" followed by the ";" of tail ends at its second brace, so FreeTDS
    // reads "abc}". Likewise, in the previous row "}{" is not "};", so the whole password stays
    // one value.
    QTest::newRow("brace last") << QStringLiteral("abc}") << head + QStringLiteral("{abc}}") + tail;
    // An empty password is still sent, as "{}".
    QTest::newRow("empty") << QString() << head + QStringLiteral("{}") + tail;
}

void TestSqlServerOdbc::connectionString()
{
    QFETCH(QString, password);
    QFETCH(QString, expected);
    // Built only from the arguments; no driver is loaded and nothing connects.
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
    // An absent Cifrado maps to request, and letter case is folded. An unknown value such as
    // "strict" is marked by an empty attribute, meaning Load must refuse the file.
    QTest::newRow("nothing set") << QString() << QStringLiteral("Encryption={request};");
    QTest::newRow("require") << QStringLiteral("require") << QStringLiteral("Encryption={require};");
    QTest::newRow("off, any letter case") << QStringLiteral("OFF") << QStringLiteral("Encryption={off};");
    QTest::newRow("unknown value") << QStringLiteral("strict") << QString();
}

void TestSqlServerOdbc::encryptionSetting()
{
    QFETCH(QString, cifrado);
    QFETCH(QString, attribute);
    TestSupport::TempSettingsDir dir;
    QFile ini(dir.FilePath(QStringLiteral("config.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // Only Cifrado is written; every other key keeps its default.
    ini.write("[Conexion]\r\nCifrado=" + cifrado.toUtf8() + "\r\n");
    ini.close();
    if (attribute.isEmpty()) {
        // A value Load does not know ends in EDatabaseError; it is never passed on to the driver.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, TDBEngineSettings::Load(ini.fileName()));
        return;
    }
    const QString built = SqlServerOdbc::ConnectionString(TDBEngineSettings::Load(ini.fileName()), QStringLiteral("db1"),
                                                          1433, QStringLiteral("Corvana"), QStringLiteral("sa"),
                                                          QStringLiteral("x"));
    QVERIFY2(built.contains(attribute), qPrintable(built));
    // Exactly one Encryption attribute, so the setting replaces the default instead of adding a
    // second one.
    QCOMPARE(built.count(QStringLiteral("Encryption=")), 1);
}

// The server's own answer about encryption, asked when FreeTDS only says
// that a required encryption failed.
void TestSqlServerOdbc::preLoginEncryption_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("expected");
    // A server that cannot encrypt answers 2, the byte for off. -1 stands for no answer, whether
    // nothing listens or the listener stays silent past the limit.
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
    // The 1000 ms limit bounds the silent row, which would otherwise wait for ever.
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
    // Rows: the test authority's certificate, reached by address and by name, is trusted. One
    // whose row says another authority is not trusted. One naming only otro.example fails the name
    // check. A server without TLS, and a closed port, both give Unknown.
    QTest::newRow("trusted authority, address") << QStringLiteral("trusted") << QStringLiteral("127.0.0.1") << int(C::Trusted);
    QTest::newRow("trusted authority, name") << QStringLiteral("trusted") << QStringLiteral("localhost") << int(C::Trusted);
    QTest::newRow("another authority") << QStringLiteral("foreign") << QStringLiteral("127.0.0.1") << int(C::NotTrusted);
    QTest::newRow("issued for another name") << QStringLiteral("othername") << QStringLiteral("localhost")
                                             << int(C::OtherName);
    QTest::newRow("server that cannot encrypt") << QStringLiteral("refusing") << QStringLiteral("127.0.0.1")
                                                << int(C::Unknown);
    QTest::newRow("nothing listens") << QStringLiteral("closed") << QStringLiteral("127.0.0.1") << int(C::Unknown);
}

void TestSqlServerOdbc::checkCertificate()
{
    QFETCH(QString, kind);
    QFETCH(QString, host);
    QFETCH(int, expected);
    // Every installed system names localhost in /etc/hosts; without it these
    // rows could not tell a wrong name check from a server never reached.
    if (host == QStringLiteral("localhost") && !ResolvesToLoopback(host))
        QFAIL("localhost does not resolve (to 127.0.0.1): /etc/hosts does not name it");
    TestSupport::TTestCertificates certificates;
    std::unique_ptr<TestSupport::TLoopbackStandIn> standIn;
    if (kind == QStringLiteral("refusing")) {
        standIn = std::make_unique<TestSupport::TRefusingServer>(18456, QStringLiteral("Login failed for user 'sa'."));
    } else if (kind != QStringLiteral("closed")) {
        const auto server = kind == QStringLiteral("othername")
            ? certificates.Servidor({QStringLiteral("otro.example")})
            : certificates.Servidor({QStringLiteral("localhost"), QStringLiteral("127.0.0.1")},
                                    kind == QStringLiteral("foreign"));
        standIn = std::make_unique<TestSupport::TTlsServer>(server.Certificado, server.Clave);
    }
    const quint16 port = standIn ? standIn->Port() : TestSupport::ClosedPort();
    // The check waits up to 2000 ms. The enum is cast to int to compare it with the data column.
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
    // Cifrado comes from the row, and the authority path goes in as local file-name bytes. Both
    // are appended after VersionTDS in section Conexion.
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
    // The password never shows, whichever way Open ended.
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
    // One blank inside the path is accepted. A line break, the ";" comment character, two blanks
    // and a trailing blank are refused for CertificadoCA. A "]" in the host is refused for Server,
    // since it would close the section name.
    QTest::newRow("one blank inside") << QStringLiteral("db1") << QStringLiteral("/etc/mis certificados/ca.pem") << QString();
    QTest::newRow("line break") << QStringLiteral("db1") << QStringLiteral("/tmp/ca.pem\n\thost = otro") << QStringLiteral("CertificadoCA");
    QTest::newRow("comment character") << QStringLiteral("db1") << QStringLiteral("/tmp/a;b.pem") << QStringLiteral("CertificadoCA");
    QTest::newRow("two blanks") << QStringLiteral("db1") << QStringLiteral("/tmp/a  b.pem") << QStringLiteral("CertificadoCA");
    QTest::newRow("blank at the end") << QStringLiteral("db1") << QStringLiteral("/tmp/ca.pem ") << QStringLiteral("CertificadoCA");
    QTest::newRow("section bracket in the host") << QStringLiteral("db1]") << QStringLiteral("/tmp/ca.pem") << QStringLiteral("Server");
    // FreeTDS reads 255 bytes of a line at once: "\thost = " + host + "\n".
    QTest::newRow("host line of 255 bytes") << QString(246, QLatin1Char('h')) << QStringLiteral("/tmp/ca.pem") << QString();
    // 8 bytes of "\thost = " plus 246 host bytes plus "\n" make 255, accepted. With 247 the line
    // reaches 256 and is refused.
    QTest::newRow("host line of 256 bytes") << QString(247, QLatin1Char('h')) << QStringLiteral("/tmp/ca.pem")
                                            << QStringLiteral("Server");
    QTest::newRow("host with a second line past 255 bytes")
        << QString(247, QLatin1Char('h')) + QStringLiteral("host = 127.0.0.1,14341") << QStringLiteral("/tmp/ca.pem")
        << QStringLiteral("Server");
    // Bytes count, not characters. ñ takes 2 UTF-8 bytes, so 124 of them make 248, and with the 9
    // bytes around them the line is 257 bytes.
    QTest::newRow("host of 124 characters in 248 bytes")
        << QString(124, QChar(0x00f1)) << QStringLiteral("/tmp/ca.pem") << QStringLiteral("Server");
    // "\tca file = " + path + "\n".
    QTest::newRow("authorities line of 255 bytes")
        << QStringLiteral("db1") << QStringLiteral("/") + QString(242, QLatin1Char('c')) << QString();
    // 11 bytes of "\tca file = ", plus "/" and 242 letters, plus "\n" make 255. One more letter
    // gives 256, which is refused.
    QTest::newRow("authorities line of 256 bytes")
        << QStringLiteral("db1") << QStringLiteral("/") + QString(243, QLatin1Char('c')) << QStringLiteral("CertificadoCA");
}

void TestSqlServerOdbc::trustSection()
{
    QFETCH(QString, host);
    QFETCH(QString, file);
    QFETCH(QString, refusedKey);
    // The process's FREETDSCONF must name the file this code writes, or FreeTDS would never read
    // the section.
    QCOMPARE(QString::fromLocal8Bit(qgetenv("FREETDSCONF")), SqlServerOdbc::FreeTdsConf());
    // Refused rows: the message starts by naming the key, and repeats neither the file nor the
    // host, which may hold anything.
    if (!refusedKey.isEmpty()) {
        try {
            SqlServerOdbc::TrustSection(host, file);
            QFAIL("the value was written");
        } catch (const EFDDBEngineException &e) {
            QVERIFY2(e.Message().startsWith(QStringLiteral("The value of %1 cannot be passed").arg(refusedKey)),
                     qPrintable(e.Message()));
            QVERIFY(!e.Message().contains(file));
            QVERIFY(!e.Message().contains(host));
        }
        return;
    }
    const QString name = SqlServerOdbc::TrustSection(host, file);
    // Writing the same host and file again gives the same section name, so repeated connections
    // reuse one section.
    QCOMPARE(SqlServerOdbc::TrustSection(host, file), name);
    QFile conf(SqlServerOdbc::FreeTdsConf());
    QVERIFY(conf.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(conf.readAll());
    // The section is written with tab-indented lines for host, ca file and a hostname check that
    // is always yes.
    QVERIFY2(text.contains(QStringLiteral("[%1]\n\thost = %2\n\tca file = %3\n\tcheck certificate hostname = yes\n")
                               .arg(name, host, file)),
             qPrintable(text));
    // Mode 0700 keeps the file from other users, since it decides which host FreeTDS trusts.
    QCOMPARE(TestSupport::FileMode(SqlServerOdbc::FreeTdsConfFolder()), 0700);
    // Taken away (a cleaner of old temporary files): written again.
    conf.close();
    QVERIFY(conf.remove());
    // After the file is deleted, the next call writes it again under the same name instead of
    // failing.
    QCOMPARE(SqlServerOdbc::TrustSection(host, file), name);
    QVERIFY(QFileInfo::exists(SqlServerOdbc::FreeTdsConf()));
}

// The private folder is checked before every use: once it is gone, or
// someone else's stands at its path, or its mode changed, a new folder is
// made and what stands there is neither used nor touched.
void TestSqlServerOdbc::privateFolderThatChangedIsLeft_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("removed, and another user's folder made in its place") << QStringLiteral("replaced");
    QTest::newRow("removed, and a link to another folder in its place") << QStringLiteral("link");
    QTest::newRow("opened to others") << QStringLiteral("mode");
    QTest::newRow("removed") << QStringLiteral("removed");
}

void TestSqlServerOdbc::privateFolderThatChangedIsLeft()
{
    QFETCH(QString, change);
    // Gives each row its own host from its tag's length; the "removed" row, for example, gets
    // "db-7".
    const QString host = QStringLiteral("db-%1").arg(QString::fromLatin1(QTest::currentDataTag()).size());
    const QString name = SqlServerOdbc::TrustSection(host, QStringLiteral("/tmp/ca.pem"));
    const QString first = SqlServerOdbc::FreeTdsConfFolder();
    QVERIFY(!first.isEmpty());
    // A look-alike section with the same name but port 14341. If FreeTDS were pointed at it,
    // "14341" would appear in the file checked below.
    const QByteArray planted = "[" + name.toUtf8() + "]\n\thost = 127.0.0.1\n\tport = 14341\n";
    QTemporaryDir elsewhere;
    // The mode row opens the folder to others (0755). The other rows delete it and then put an
    // empty folder there, or a link to another folder, or leave nothing.
    if (change == QLatin1String("mode")) {
        QCOMPARE(::chmod(QFile::encodeName(first).constData(), 0755), 0);
    } else {
        QVERIFY(QDir(first).removeRecursively());
        QString plantedFolder;
        if (change == QLatin1String("replaced")) {
            QVERIFY(QDir().mkdir(first));
            plantedFolder = first;
        } else if (change == QLatin1String("link")) {
            plantedFolder = elsewhere.path();
            QVERIFY(QFile::link(plantedFolder, first));
        }
        if (!plantedFolder.isEmpty()) {
            QFile conf(plantedFolder + QStringLiteral("/freetds.conf"));
            QVERIFY(conf.open(QIODevice::WriteOnly));
            conf.write(planted);
            conf.close();
            // As root, the replacement folder and its file are given to "nobody" and set to 0700.
            // They then look private and differ from ours only by owner.
            if (change == QLatin1String("replaced") && ::geteuid() == 0) {
                const passwd *nobody = ::getpwnam("nobody");
                QVERIFY(nobody);
                QCOMPARE(::chown(QFile::encodeName(first).constData(), nobody->pw_uid, nobody->pw_gid), 0);
                QCOMPARE(::chown(QFile::encodeName(conf.fileName()).constData(), nobody->pw_uid, nobody->pw_gid), 0);
                QCOMPARE(::chmod(QFile::encodeName(first).constData(), 0700), 0);
            }
        }
    }

    // The same section name comes back although the folder behind it has changed.
    QCOMPARE(SqlServerOdbc::TrustSection(host, QStringLiteral("/tmp/ca.pem")), name);
    const QString second = SqlServerOdbc::FreeTdsConfFolder();
    // A new folder, private to the effective user, has replaced the one that changed.
    QVERIFY(second != first);
    QCOMPARE(TestSupport::FileMode(second), 0700);
    QCOMPARE(QFileInfo(second).ownerId(), ::geteuid());
    // What FreeTDS reads is ours.
    QFile conf(SqlServerOdbc::FreeTdsConf());
    QVERIFY(conf.open(QIODevice::ReadOnly));
    const QByteArray text = conf.readAll();
    const QByteArray section = "[" + name.toUtf8() + "]\n\thost = " + host.toUtf8() + "\n";
    QVERIFY2(text.contains(section), text.constData());
    QVERIFY(!text.contains("14341"));
    // Canonical paths match, so the file FreeTDS is told to read lies inside the new folder and
    // not behind a link.
    QCOMPARE(QFileInfo(conf).canonicalFilePath(), QFileInfo(second + QStringLiteral("/freetds.conf")).canonicalFilePath());
    // Nothing of the others' was touched.
    if (change == QLatin1String("replaced") || change == QLatin1String("link")) {
        QFile theirs((change == QLatin1String("link") ? elsewhere.path() : first) + QStringLiteral("/freetds.conf"));
        QVERIFY(theirs.open(QIODevice::ReadOnly));
        QCOMPARE(theirs.readAll(), planted);
    }
    // The link itself is removed and its target is left to QTemporaryDir. Any other leftover
    // folder is removed with its contents.
    if (change == QLatin1String("link"))
        QVERIFY(QFile::remove(first));
    else if (QFileInfo::exists(first))
        QVERIFY(QDir(first).removeRecursively());
}

// A FIFO (or a folder) named as the authorities file is refused at once
// with its reason: reading it would wait for a writer for ever, past the
// login limit. The program is run as it is used.
void TestSqlServerOdbc::authoritiesFileThatIsNoRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // A FIFO and a folder share one reason; a missing path has its own.
    QTest::newRow("FIFO") << QStringLiteral("fifo") << QStringLiteral("it is not a regular file");
    QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("it is not a regular file");
    QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("it does not exist");
}

void TestSqlServerOdbc::authoritiesFileThatIsNoRegularFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TestSupport::TShellSettings settings;
    // UseSqlServer(2) sets the 2 s login limit that the 60 s wait below is measured against.
    settings.UseSqlServer(2);
    const QString ca = settings.FilePath(QStringLiteral("ca.pem"));
    // The FIFO is made with mode 0600 and has no writer. The missing row creates nothing at that
    // path.
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(ca).constData(), 0600), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(ca));
    {
        // Scoped, so the TIniFile is destroyed before the program that reads the file is started.
        TIniFile ini(settings.ConfigIni());
        ini.WriteString(QStringLiteral("Conexion"), QStringLiteral("Cifrado"), QStringLiteral("require"));
        ini.WriteString(QStringLiteral("Conexion"), QStringLiteral("CertificadoCA"), ca);
    }
    TSilentListener server;
    // An empty password is enough; the run must fail before any login.
    settings.SetDB(QStringLiteral("127.0.0.1,%1").arg(server.Port()), QStringLiteral("Corvana"), QStringLiteral("sa"),
                   QString());
    QProcess program;
    program.setProcessChannelMode(QProcess::SeparateChannels);
    // Runs the built corvana-dbconfig with --probar, the way the connection is tested in use.
    program.start(TestSupport::BinDir() + QStringLiteral("/corvana-dbconfig"), {QStringLiteral("--probar")});
    QVERIFY(program.waitForStarted());
    // Closes the program's input, so it cannot wait on it.
    program.closeWriteChannel();
    // Bounds a hang: the login limit is 2 s.
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished();
        QFAIL("--probar hung on the authorities file");
    }
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    // Exit code 1 and a Spanish message naming the file. With no TCP connection on the listener,
    // the file was checked before connecting.
    QCOMPARE(program.exitCode(), 1);
    QVERIFY2(errors.contains(QStringLiteral("No se puede leer el archivo de autoridades de certificación \"%1\"").arg(ca)),
             qPrintable(errors));
    QCOMPARE(server.Connections(), 0);
    // In-process, the driver's own text gives the reason.
    TSqlServerSettings inProcess("Cifrado=require\r\nCertificadoCA=" + QFile::encodeName(ca) + "\r\n");
    TFDConnection connection;
    SetParams(connection, QStringLiteral("127.0.0.1,%1").arg(server.Port()));
    // The reason comes from the row: "it is not a regular file" or "it does not exist".
    QCOMPARE(OpenError(connection),
             QStringLiteral("Cannot read the file of trusted certificate authorities %1: %2").arg(ca, reason));
    // CheckCertificate cannot read this path either, and answers Unknown.
    QCOMPARE(SqlServerOdbc::CheckCertificate(QStringLiteral("127.0.0.1"), server.Port(), ca, 2000),
             SqlServerOdbc::TCertificateCheck::Unknown);
}

// Ctrl-C, SIGTERM or SIGHUP during --probar take the private folder away
// with the program, which then ends by that signal as usual; so does an
// ordinary end.
void TestSqlServerOdbc::privateFolderRemovedOnSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("no signal: the attempt ends") << 0;
}

void TestSqlServerOdbc::privateFolderRemovedOnSignal()
{
    QFETCH(int, signal);
    struct sigaction current{};
    // The row without a signal checks SIGTERM. A disposition of SIG_IGN survives exec into the
    // child, so such a signal could not end the program.
    QCOMPARE(::sigaction(signal ? signal : SIGTERM, nullptr, &current), 0);
    if (current.sa_handler == SIG_IGN)
        QSKIP("the signal is ignored in this session, and so in the program");
    TestSupport::TShellSettings settings;
    // With a signal, a 300 s limit keeps the program waiting at login until it is killed. Without
    // one, 1 s lets the attempt end on its own.
    settings.UseSqlServer(signal ? 300 : 1);
    TestSupport::TTestCertificates certificates;
    {
        TIniFile ini(settings.ConfigIni());
        ini.WriteString(QStringLiteral("Conexion"), QStringLiteral("Cifrado"), QStringLiteral("require"));
        ini.WriteString(QStringLiteral("Conexion"), QStringLiteral("CertificadoCA"), certificates.Autoridad());
    }
    TSilentListener server;
    settings.SetDB(QStringLiteral("127.0.0.1,%1").arg(server.Port()), QStringLiteral("Corvana"), QStringLiteral("sa"),
                   QString());
    QTemporaryDir tmp;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A fresh TMPDIR, so only this program's private folder can appear in it.
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    program.setProcessEnvironment(env);
    program.start(TestSupport::BinDir() + QStringLiteral("/corvana-dbconfig"), {QStringLiteral("--probar")});
    QVERIFY(program.waitForStarted());
    program.closeWriteChannel();
    const auto folders = [&] {
        // The corvana-freetds-* pattern with QDir::Hidden also lists folders whose names start
        // with a dot.
        return QDir(tmp.path()).entryList({QStringLiteral("corvana-freetds-*")}, QDir::Dirs | QDir::Hidden);
    };
    if (signal) {
        // The folder is made before the driver connects; the login waits.
        QTRY_VERIFY_WITH_TIMEOUT(server.Connections() > 0, 60000);
        QCOMPARE(folders().size(), 1);
        // The signal is sent to the child's own process id.
        QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
    }
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished();
        QFAIL("the program did not end");
    }
    if (signal) {
        // CrashExit with the signal as exit code: after removing its folder the program ended by
        // that signal, not by an ordinary exit.
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        // QProcess gives the signal as the exit code of a crash.
        QCOMPARE(program.exitCode(), signal);
    } else {
        // The 1 s limit against the silent listener ends the attempt with exit code 1.
        QCOMPARE(program.exitCode(), 1);
    }
    // In every row, no private folder is left behind in TMPDIR.
    QCOMPARE(folders(), QStringList());
}

// A server name that would spill into a second line of freetds.conf (and
// there name another host and port) is refused by --probar, naming the
// setting, never showing the value; nothing is connected to.
void TestSqlServerOdbc::overlongServerRefusedByProbar()
{
    TestSupport::TShellSettings settings;
    settings.UseSqlServer(2);
    TestSupport::TTestCertificates certificates;
    {
        TIniFile ini(settings.ConfigIni());
        ini.WriteString(QStringLiteral("Conexion"), QStringLiteral("Cifrado"), QStringLiteral("require"));
        ini.WriteString(QStringLiteral("Conexion"), QStringLiteral("CertificadoCA"), certificates.Autoridad());
    }
    TSilentListener hidden;
    const QString server = QString(247, QLatin1Char('s')) + QStringLiteral("host = 127.0.0.1,%1").arg(hidden.Port());
    settings.SetDB(server, QStringLiteral("Corvana"), QStringLiteral("sa"), QString());
    QProcess program;
    program.start(TestSupport::BinDir() + QStringLiteral("/corvana-dbconfig"), {QStringLiteral("--probar")});
    QVERIFY(program.waitForStarted());
    program.closeWriteChannel();
    QVERIFY(program.waitForFinished(60000));
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(program.exitCode(), 1);
    QVERIFY2(errors.contains(QStringLiteral("El dato Servidor de la conexión es demasiado largo")), qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("The value of Server cannot be passed")), qPrintable(errors));
    // The heading names the server, as for every failed test; the reason does not.
    const QString reason = errors.mid(errors.indexOf(QStringLiteral("): El dato")));
    QVERIFY2(!reason.contains(QString(20, QLatin1Char('s'))), qPrintable(errors));
    QCOMPARE(hidden.Connections(), 0);
}

void TestSqlServerOdbc::valueThatCannotBeSentIsRefusedWithoutShowingIt()
{
    TSqlServerSettings settings;
    TLoginServer server;
    TFDConnection connection;
    // Its "};" would end a braced value early, so the password cannot travel in the connection
    // string. Open is refused before any connection, naming PWD.
    const QString password = QStringLiteral("ab};Database=master");
    SetParams(connection, QStringLiteral("127.0.0.1,%1").arg(server.Port()), password);
    const QString message = OpenError(connection);
    QVERIFY2(message.contains(QStringLiteral("PWD")), qPrintable(message));
    QVERIFY(!message.contains(password));
    // "ab}", the part before "};", is checked too, so a partial echo is caught.
    QVERIFY(!message.contains(QStringLiteral("ab}")));
    QCOMPARE(server.Connections(), 0);
}

void TestSqlServerOdbc::passwordReachesTheDriverAsOneValue_data()
{
    QTest::addColumn<QString>("password");
    // None of these holds "};", so each can travel braced. The second one also carries braces and
    // a DRIVER key of its own.
    QTest::newRow("keys, braces, semicolons") << CPassword;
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
    // A port where nothing listens gives "Unable to connect"; an empty server name gives "Could
    // not find Servername".
    QTest::newRow("closed port") << QStringLiteral("127.0.0.1,%1").arg(ClosedPort())
                                 << QStringLiteral("[FreeTDS][SQL Server]Unable to connect");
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
    // The listener saw exactly one TCP connection: the driver timed out without trying again.
    QCOMPARE(server.Connections(), 1);
}

void TestSqlServerOdbc::browserAnswers_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("port");
    // 49172 comes from the tcp field of the only instance.
    QTest::newRow("one instance")
        << TFakeBrowser::Answer(QStringLiteral("ServerName;H;InstanceName;SQLEXPRESS;IsClustered;No;Version;16.0.1000.6;tcp;49172;;"))
        << 49172;
    // The requested name matches "sqlexpress" regardless of letter case, so the second instance's
    // 1501 is chosen over OTRA's 1500.
    QTest::newRow("name in other case, several instances")
        << TFakeBrowser::Answer(QStringLiteral("ServerName;H;InstanceName;OTRA;tcp;1500;;ServerName;H;InstanceName;sqlexpress;np;\\\\H\\pipe;tcp;1501;;"))
        << 1501;
    // Without a tcp entry, with another instance only, or with a datagram that is not a browser
    // answer, the result is 0.
    QTest::newRow("no tcp") << TFakeBrowser::Answer(QStringLiteral("ServerName;H;InstanceName;SQLEXPRESS;np;x;;")) << 0;
    QTest::newRow("another instance") << TFakeBrowser::Answer(QStringLiteral("ServerName;H;InstanceName;OTRA;tcp;1500;;")) << 0;
    QTest::newRow("not an answer") << QByteArray("\x04SQLEXPRESS", 11) << 0;
}

void TestSqlServerOdbc::browserAnswers()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, port);
    // ParseResponse only reads the datagram; 0 means no TCP port was found for that instance.
    QCOMPARE(int(SqlServerOdbc::ParseResponse(datagram, QStringLiteral("SQLEXPRESS"))), port);
}

void TestSqlServerOdbc::instanceLookupIsBounded()
{
    // An answering browser: the request is 0x04, the name and a 0.
    {
        // Port 0 lets the fake browser take a free UDP port. Its Port() is passed as
        // InstancePort's last argument.
        TFakeBrowser browser(0, TFakeBrowser::Answer(QStringLiteral("ServerName;H;InstanceName;DEMO;tcp;41234;;")));
        QCOMPARE(SqlServerOdbc::InstancePort(QStringLiteral("127.0.0.1"), QStringLiteral("DEMO"), 2000, browser.Port()),
                 quint16(41234));
        // value(0) gives an empty array when no request arrived, so the comparison fails instead
        // of reading past the list.
        QCOMPARE(browser.Requests().value(0), QByteArray("\x04" "DEMO\0", 6));
    }
    // A browser that knows the instance but not over TCP.
    {
        TFakeBrowser browser(0, TFakeBrowser::Answer(QStringLiteral("ServerName;H;InstanceName;DEMO;np;x;;")));
        try {
            SqlServerOdbc::InstancePort(QStringLiteral("127.0.0.1"), QStringLiteral("DEMO"), 2000, browser.Port());
            QFAIL("no exception");
        } catch (const EFDDBEngineException &e) {
            QVERIFY2(e.Message().contains(QStringLiteral("TCP/IP")), qPrintable(e.Message()));
        }
    }
    // A silent one: the lookup gives up at its limit, having asked again meanwhile.
    {
        // An empty answer makes the browser silent. Its limit is 2500 ms, and two or more requests
        // show it asked again before giving up.
        TFakeBrowser browser(0, QByteArray());
        try {
            SqlServerOdbc::InstancePort(QStringLiteral("127.0.0.1"), QStringLiteral("DEMO"), 2500, browser.Port());
            QFAIL("no exception");
        } catch (const EFDDBEngineException &e) {
            QVERIFY2(e.Message().contains(QStringLiteral("no answer")), qPrintable(e.Message()));
        }
        QVERIFY(browser.Requests().size() >= 2);
    }
    // Nothing at all on the port: refused at once.
    {
        const quint16 port = TestSupport::ClosedUdpPort();
        try {
            // Even with a 60 s limit, a port with nothing on it ends with "nothing answers", the
            // wording distinct from the silent case.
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
    // Binding 1434 first shows whether the port is free, since the connection path asks that port
    // and no other. The nothing-listens row then releases it again.
    std::unique_ptr<TFakeBrowser> browser(new TFakeBrowser(1434, QByteArray()));
    if (!browser->Listening())
        QSKIP("something else holds UDP 1434 on loopback");
    if (!silentListener)
        browser.reset();
    TSqlServerSettings settings; // the lookup ends within the 2 s login limit
    TFDConnection connection;
    // The instance NOEXISTE forces a browser lookup. The message is tagged [SQL Server Browser],
    // names the instance and tells which way the lookup failed.
    SetParams(connection, QStringLiteral("127.0.0.1\\NOEXISTE"));
    const QString message = OpenError(connection);
    QVERIFY2(message.contains(QStringLiteral("[SQL Server Browser]")) && message.contains(QStringLiteral("NOEXISTE")),
             qPrintable(message));
    QVERIFY2(message.contains(silentListener ? QStringLiteral("no answer") : QStringLiteral("nothing answers")),
             qPrintable(message));
    QVERIFY(!message.contains(CPassword));
    // With a silent listener, the lookup must at least have reached it.
    if (browser)
        QVERIFY(!browser->Requests().isEmpty());
}

void TestSqlServerOdbc::namedInstanceConnectsByItsPort()
{
    TLoginServer server;
    TFakeBrowser browser(1434, TFakeBrowser::Answer(
                                   QStringLiteral("ServerName;H;InstanceName;DEMO;tcp;%1;;").arg(server.Port())));
    if (!browser.Listening())
        QSKIP("something else holds UDP 1434 on loopback");
    TSqlServerSettings settings;
    TFDConnection connection;
    SetParams(connection, QStringLiteral("127.0.0.1\\demo"));
    const QString message = OpenError(connection);
    QVERIFY2(message.contains(QStringLiteral("[FreeTDS]")), qPrintable(message));
    QCOMPARE(server.Logins().size(), 1);
    QCOMPARE(server.Logins().first().Database, QStringLiteral("Corvana"));
}

// TiempoEspera becomes milliseconds in an int: a value read from the file
// is brought into 1..3600 s, never into "no limit" nor an overflow.
void TestSqlServerOdbc::loginLimitRange_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<int>("seconds");
    // 2147484 s is 2147484000 ms, just past the int maximum 2147483647, so like 3601 it is capped
    // at 3600. Zero and negative values fall back to 15, and so does a number too big for an int.
    QTest::newRow("in range") << QByteArray("30") << 30;
    QTest::newRow("lowest") << QByteArray("1") << 1;
    QTest::newRow("highest") << QByteArray("3600") << 3600;
    QTest::newRow("zero") << QByteArray("0") << 15;
    QTest::newRow("negative") << QByteArray("-5") << 15;
    QTest::newRow("just past the range") << QByteArray("3601") << 3600;
    QTest::newRow("first to overflow in ms") << QByteArray("2147484") << 3600;
    QTest::newRow("largest int") << QByteArray("2147483647") << 3600;
    QTest::newRow("beyond int") << QByteArray("99999999999") << 15;
}

void TestSqlServerOdbc::loginLimitRange()
{
    QFETCH(QByteArray, written);
    QFETCH(int, seconds);
    TSqlServerSettings settings(QByteArray(), written);
    const TDBEngineSettings loaded = TDBEngineSettings::Load();
    QCOMPARE(loaded.TiempoEspera, seconds);
    // The milliseconds are the seconds times 1000, at most 3600000, well inside an int.
    QCOMPARE(loaded.TiempoEsperaMs(), seconds * 1000);
}

// A writer waits for a busy SQLite file up to the limit: with a huge
// TiempoEspera it waits for the holder instead of failing at once.
void TestSqlServerOdbc::hugeLoginLimitDoesNotTimeOutAtOnce()
{
    TestSupport::TempSettingsDir settings;
    {
        QFile ini(settings.FilePath(QStringLiteral("config.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // SQLite with the first TiempoEspera whose milliseconds would overflow an int.
        ini.write("[Conexion]\r\nMotor=SQLite\r\nBase=huge.sqlite\r\nTiempoEspera=2147484\r\n");
    }
    const QString file = settings.FilePath(QStringLiteral("huge.sqlite"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery(db).exec(QStringLiteral("create table t (x integer)"));
        // A separate Qt connection named "holder" takes the exclusive lock, so the insert below
        // finds the file busy.
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("begin exclusive")));
        TFDConnection connection;
        connection.Open();
        // The connection already reports the capped 3600 s.
        QCOMPARE(connection.TiempoEspera(), 3600);
        // Commits after 500 ms. The insert must wait for that commit; if it failed at once, the
        // error would be recorded and the check would fail.
        std::thread releaser([&db] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            QSqlQuery(db).exec(QStringLiteral("commit"));
        });
        QString error;
        try {
            TFDQuery insert;
            insert.SetConnection(&connection);
            insert.ExecSQL(QStringLiteral("insert into t values (1)"));
        } catch (const Exception &e) {
            error = e.Message();
        }
        // Joined before the check, so the thread never outlives db.
        releaser.join();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        connection.Close();
        db.close();
    }
    // Called after the block, when no QSqlDatabase object for "holder" remains, so the connection
    // is no longer in use when it is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
}

// Runs the slots with a QCoreApplication; no widget is needed.
QTEST_GUILESS_MAIN(TestSqlServerOdbc)
#include "tst_sqlserverodbc.moc"
