/*
 * Finds how to reach a SQL Server through the ODBC driver. It parses a server name into host, port
 * and instance, asks the SQL Server Browser over UDP for an instance's TCP port, and builds the
 * driver's connection string. For required encryption it keeps one FreeTDS configuration file per
 * process, with a section per host and CA file, and the connection string names that section
 * through Servername. Pre-login probes over TCP read the server's encryption answer and, in
 * CheckCertificate, run a TLS handshake inside TDS packets and judge the certificate against the
 * CA file. Each network step works against one deadline taken from the caller's timeout.
 */
#include "SqlServerOdbc.h"

#include "DBEngineSettings.h"
#include "DataSet.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace SqlServerOdbc {

namespace {

// Every Browser lookup failure goes through here, so its messages carry the "[SQL Server Browser]"
// prefix and the engine's exception type.
[[noreturn]] void Fail(const QString &AMessage)
{
    throw EFDDBEngineException(QStringLiteral("[SQL Server Browser] ") + AMessage);
}

// Result of reading one Browser datagram. Matched says the instance was listed. Port stays 0 when
// it was not listed, or when its tcp entry was missing or out of range, and InstancePort tells
// those two cases apart by Matched.
struct TAnswer
{
    bool Matched = false;
    quint16 Port = 0;
};

// A datagram shorter than 3 bytes, or with a first byte other than 0x05, gives the empty answer.
TAnswer Answer(const QByteArray &ADatagram, const QString &AInstance)
{
    TAnswer result;
    if (ADatagram.size() < 3 || quint8(ADatagram.at(0)) != 0x05)
        return result;
    // Bytes 1 and 2 are a little-endian text length: 05 20 00 means 32 bytes of text from offset
    // 3.
    const int length = quint8(ADatagram.at(1)) | (quint8(ADatagram.at(2)) << 8);
    // Latin-1 maps each byte to one character, and mid clips a length larger than what arrived.
    const QString text = QString::fromLatin1(ADatagram.mid(3, length));
    // Instances are separated by ";;"; each is name;value pairs.
    const QStringList records = text.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    for (const QString &record : records) {
        const QStringList items = record.split(QLatin1Char(';'));
        QString name;
        QString tcp;
        // Items are read two at a time as name and value, and an odd trailing item is ignored.
        // "ServerName;DB1;InstanceName;SQLEXPRESS;tcp;1433" gives name SQLEXPRESS and tcp 1433. A
        // repeated name overwrites the earlier value.
        for (int i = 0; i + 1 < items.size(); i += 2) {
            if (items.at(i).compare(QStringLiteral("InstanceName"), Qt::CaseInsensitive) == 0)
                name = items.at(i + 1);
            else if (items.at(i).compare(QStringLiteral("tcp"), Qt::CaseInsensitive) == 0)
                tcp = items.at(i + 1);
        }
        // Only the first record whose name matches (ignoring case) decides the answer; later
        // records with the same name are never read.
        if (name.compare(AInstance, Qt::CaseInsensitive) != 0)
            continue;
        result.Matched = true;
        bool ok = false;
        const uint port = tcp.toUInt(&ok);
        // A matching record whose tcp is missing, not a number, 0 or over 65535 keeps Port 0 with
        // Matched true, which InstancePort reports as an instance without TCP/IP.
        if (ok && port > 0 && port <= 65535)
            result.Port = quint16(port);
        return result;
    }
    return result;
}

using Clock = std::chrono::steady_clock;

// Never negative, so a passed deadline gives 0, which callers take as "time is up" instead of
// passing poll a negative, endless wait.
int LeftMs(Clock::time_point ADeadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(ADeadline - Clock::now());
    return int(qMax<qint64>(0, left.count()));
}

// A socket descriptor, closed when it goes.
class TSocket
{
public:
    TSocket() = default;
    explicit TSocket(int AFd) : FFd(AFd) {}
    TSocket(TSocket &&AOther) noexcept : FFd(std::exchange(AOther.FFd, -1)) {}
    // Move construction leaves -1 behind so only one object closes the descriptor. Move assignment
    // swaps, so the target's old descriptor is closed when the moved-from object goes.
    TSocket &operator=(TSocket &&AOther) noexcept
    {
        std::swap(FFd, AOther.FFd);
        return *this;
    }
    ~TSocket()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    int Fd() const { return FFd; }
    bool Valid() const { return FFd >= 0; }

private:
    int FFd = -1;
};

// Reads exactly ACount bytes more into AData before ADeadline.
bool ReadExactly(int AFd, qsizetype ACount, Clock::time_point ADeadline, QByteArray &AData)
{
    // The goal counts from the current size, so bytes are appended to what AData already holds, as
    // ReadTdsPacket does with the header and then the body.
    const qsizetype goal = AData.size() + ACount;
    while (AData.size() < goal) {
        pollfd r{AFd, POLLIN, 0};
        const int wait = LeftMs(ADeadline);
        // Every wait is bounded by the remaining time. A timeout or poll error returns false and
        // leaves the bytes read so far in AData.
        if (wait <= 0 || ::poll(&r, 1, wait) <= 0)
            return false;
        char buffer[4096];
        // Asks for no more than is still missing, so no bytes of a following packet are taken.
        const ssize_t got = ::recv(AFd, buffer, size_t(qMin<qsizetype>(sizeof buffer, goal - AData.size())), 0);
        if (got <= 0)
            return false;
        AData.append(buffer, int(got));
    }
    return true;
}

// One TDS packet, header included; empty when none came in time.
QByteArray ReadTdsPacket(int AFd, Clock::time_point ADeadline)
{
    QByteArray packet;
    if (!ReadExactly(AFd, 8, ADeadline, packet))
        return QByteArray();
    // Bytes 2 and 3 are the big-endian total length, header included: 00 2A means 42, so 34 more
    // bytes. A length under 8 is refused.
    const int length = (quint8(packet.at(2)) << 8) | quint8(packet.at(3));
    if (length < 8 || !ReadExactly(AFd, length - 8, ADeadline, packet))
        return QByteArray();
    return packet;
}

bool SendAll(int AFd, const QByteArray &AData)
{
    // One send call, and any count other than the full size is failure. MSG_NOSIGNAL turns a
    // closed peer into an error instead of a SIGPIPE.
    return ::send(AFd, AData.constData(), size_t(AData.size()), MSG_NOSIGNAL) == AData.size();
}

// Header: type, status 0x01, big-endian total length, then four zero bytes. A 26-byte payload
// gives length 34, written as 00 22.
QByteArray TdsPacket(quint8 AType, const QByteArray &APayload)
{
    const int length = 8 + int(APayload.size());
    QByteArray packet;
    packet.append(char(AType)).append(char(0x01)).append(char(length >> 8)).append(char(length & 0xff));
    return packet + QByteArray(4, char(0)) + APayload;
}

// Connects and sends a PRELOGIN with VERSION and ENCRYPTION = AEncryption
// (0 off, 1 on); gives the socket of the first address that answered with a
// reply packet, and that reply's options in ABody.
TSocket PreLogin(const QString &AHost, quint16 APort, Clock::time_point ADeadline, quint8 AEncryption,
                 QByteArray &ABody)
{
    // Resolves IPv4 and IPv6 alike, and the guard frees the list on every return.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(AHost.toUtf8().constData(), QByteArray::number(APort).constData(), &hints, &found) != 0)
        return TSocket();
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> guard(found, &freeaddrinfo);
    // AEncryption is appended as the payload's last byte, after the fixed option bytes.
    const QByteArray packet = TdsPacket(0x12, QByteArray::fromHex("00000b0006" "0100110001" "ff" "000000000000")
                                                  + char(AEncryption));
    // Addresses are tried in turn while time remains. Any failure moves on to the next one, and
    // each socket not returned is closed at the end of its turn.
    for (addrinfo *ai = found; ai && LeftMs(ADeadline) > 0; ai = ai->ai_next) {
        TSocket socket(::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol));
        if (!socket.Valid())
            continue;
        // The socket is non-blocking, so EINPROGRESS is expected. Completion is awaited as
        // writability, and an error or hangup skips the address.
        if (::connect(socket.Fd(), ai->ai_addr, ai->ai_addrlen) != 0 && errno != EINPROGRESS)
            continue;
        pollfd w{socket.Fd(), POLLOUT, 0};
        if (::poll(&w, 1, LeftMs(ADeadline)) <= 0 || (w.revents & (POLLERR | POLLHUP)))
            continue;
        if (!SendAll(socket.Fd(), packet))
            continue;
        const QByteArray reply = ReadTdsPacket(socket.Fd(), ADeadline);
        // Only a reply whose first byte is 0x04 is accepted. ABody gets what follows the 8-byte
        // header, and the socket is moved out to the caller.
        if (reply.isEmpty() || quint8(reply.at(0)) != 0x04)
            continue;
        ABody = reply.mid(8);
        return socket;
    }
    return TSocket();
}

// The ENCRYPTION option of a pre-login reply; -1 when it has none.
int EncryptionOption(const QByteArray &ABody)
{
    // Option tokens: type, 16-bit big-endian offset and length; 0xFF ends them.
    for (int i = 0; i + 5 <= ABody.size() && quint8(ABody.at(i)) != 0xff; i += 5) {
        // Only tokens of type 0x01 are looked at. The offset counts from the start of ABody: token
        // 01 00 0B 00 01 reads the value at ABody[11]. An offset past the end goes on to the next
        // token.
        if (quint8(ABody.at(i)) != 0x01)
            continue;
        const int offset = (quint8(ABody.at(i + 1)) << 8) | quint8(ABody.at(i + 2));
        if (offset < ABody.size())
            return quint8(ABody.at(offset));
    }
    return -1;
}

// One TLS record from the server during the handshake: the content of a
// TDS packet, or a bare record; empty when none came in time.
QByteArray ReadHandshake(int AFd, Clock::time_point ADeadline)
{
    // The first byte decides the framing. 0x12 or 0x04 means a TDS packet, whose 8-byte header is
    // dropped. Anything else is the start of a bare record with a 5-byte header, returned whole.
    QByteArray data;
    if (!ReadExactly(AFd, 1, ADeadline, data))
        return QByteArray();
    if (quint8(data.at(0)) == 0x12 || quint8(data.at(0)) == 0x04) {
        if (!ReadExactly(AFd, 7, ADeadline, data))
            return QByteArray();
        // This is the same big-endian total length as in ReadTdsPacket.
        const int length = (quint8(data.at(2)) << 8) | quint8(data.at(3));
        if (length < 8 || !ReadExactly(AFd, length - 8, ADeadline, data))
            return QByteArray();
        return data.mid(8);
    }
    if (!ReadExactly(AFd, 4, ADeadline, data))
        return QByteArray();
    // Bytes 3 and 4 of a bare record's header are its body length: 00 31 means 49 more bytes.
    const int length = (quint8(data.at(3)) << 8) | quint8(data.at(4));
    return ReadExactly(AFd, length, ADeadline, data) ? data : QByteArray();
}

// Runs a TLS client handshake on AFd after the pre-login, the records
// inside PRELOGIN packets as TDS 7 wants them, until it ends or fails or
// time is up. The certificate is not judged here (CheckCertificate tells
// its two faults apart). Gives the server's certificate, owned by ASsl;
// null when none came.
X509 *Handshake(int AFd, SSL *ASsl, const QByteArray &AServerName, Clock::time_point ADeadline)
{
    // Memory BIOs keep OpenSSL off the socket. Its output is taken from out and sent wrapped in
    // 0x12 packets, and the server's records are fed in through in. SSL_set_bio hands both to
    // ASsl, so they are freed here only when one could not be made.
    BIO *in = BIO_new(BIO_s_mem());
    BIO *out = BIO_new(BIO_s_mem());
    if (!in || !out) {
        BIO_free(in);
        BIO_free(out);
        return nullptr;
    }
    SSL_set_bio(ASsl, in, out);
    SSL_set_connect_state(ASsl);
    // SNI is sent only when a name is given; CheckCertificate passes none for an IP literal.
    if (!AServerName.isEmpty())
        SSL_set_tlsext_host_name(ASsl, AServerName.constData());
    // Verification is off so the handshake goes on past an untrusted certificate, which
    // CheckCertificate then judges with its own store.
    SSL_set_verify(ASsl, SSL_VERIFY_NONE, nullptr);
    while (LeftMs(ADeadline) > 0) {
        const int done = SSL_do_handshake(ASsl);
        char buffer[4000];
        int pending = 0;
        bool sent = true;
        // Everything OpenSSL produced is sent, at most 4000 bytes per packet, before the next
        // read.
        while (sent && (pending = BIO_read(out, buffer, sizeof buffer)) > 0)
            sent = SendAll(AFd, TdsPacket(0x12, QByteArray(buffer, pending)));
        // The loop stops on a send failure, on completion, or on any state other than waiting for
        // input. A certificate already received is still returned.
        if (!sent || done == 1 || SSL_get_error(ASsl, done) != SSL_ERROR_WANT_READ)
            break;
        const QByteArray record = ReadHandshake(AFd, ADeadline);
        if (record.isEmpty())
            break;
        BIO_write(in, record.constData(), int(record.size()));
    }
    // get0 adds no reference, so the pointer is valid only while ASsl lives.
    return SSL_get0_peer_certificate(ASsl);
}

// This process's freetds.conf. FREETDSCONF is set while the program loads,
// before any thread runs: setenv beside a getenv on another thread is not
// safe. The folder, of a name nobody can guess and readable by this user
// only, is made with the first section; every write replaces the whole file
// by a rename, so FreeTDS never reads half of one.
class TFreeTdsConf
{
public:
    // Runs during static initialisation. It only fixes the path; the folder is made by the first
    // Write. setenv overwrites any FREETDSCONF already set.
    TFreeTdsConf()
    {
        const char *tmp = std::getenv("TMPDIR");
        std::random_device random;
        char name[40];
        // Two random 32-bit values in hex give a 16-digit suffix after a fixed prefix.
        std::snprintf(name, sizeof name, "/corvana-freetds-%08x%08x", random(), random());
        FFolder = std::string(tmp && *tmp ? tmp : "/tmp") + name;
        FFile = FFolder + "/freetds.conf";
        ::setenv("FREETDSCONF", FFile.c_str(), 1);
        // A program that ends without waiting for a blocked login (quick_exit)
        // runs no destructors of statics.
        std::at_quick_exit(&TFreeTdsConf::QuitarAlSalir);
    }
    ~TFreeTdsConf() { Quitar(); }
    QString File() const { return QFile::decodeName(FFile.c_str()); }

    // Quitar removes the file and folder only when this object made the folder. FMade is reset, so
    // a second call, from the destructor after the quick_exit handler, does nothing.
    void Quitar()
    {
        if (!FMade)
            return;
        ::unlink(FFile.c_str());
        ::rmdir(FFolder.c_str());
        FMade = false;
    }
    static void QuitarAlSalir();
    // The section name is the first 16 hex digits of the SHA-256 of the section's text. The same
    // host and CA file therefore always give the same section, whatever the call order. The map
    // and the file are touched under the mutex, since connections may ask at the same time.
    QString Section(const QString &AHost, const QString &ACaFile)
    {
        const QByteArray text = "\thost = " + AHost.toUtf8() + "\n\tca file = " + QFile::encodeName(ACaFile)
            + "\n\tcheck certificate hostname = yes\n";
        const QString name = QStringLiteral("corvana-")
            + QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(16));
        const std::lock_guard lock(FMutex);
        // Written again when something (a cleaner of old temporary files)
        // took the file away.
        if (FSections.count(name) && ::access(FFile.c_str(), F_OK) == 0)
            return name;
        // emplace leaves a known name as it is. added says whether a failed write must take the
        // new entry back out.
        const bool added = FSections.emplace(name, text).second;
        if (!Write()) {
            if (added)
                FSections.erase(name);
            // errno is that of the call that failed in Write.
            throw EFDDBEngineException(QStringLiteral("Cannot write the FreeTDS configuration file %1: %2")
                                           .arg(File(), QString::fromLocal8Bit(std::strerror(errno))));
        }
        return name;
    }

private:
    // A folder that already exists is accepted only when this process made it earlier. If one was
    // already there under this name, every Write fails.
    bool Write()
    {
        // A folder of this name that this process did not make is not used.
        if (::mkdir(FFolder.c_str(), 0700) == 0)
            FMade = true;
        else if (errno != EEXIST || !FMade)
            return false;
        QByteArray content;
        // The map keeps sections sorted by name, and each becomes a "[name]" line followed by its
        // three indented lines.
        for (const auto &[name, text] : FSections)
            content += '[' + name.toUtf8() + "]\n" + text;
        const std::string temporary = FFile + ".new";
        // O_NOFOLLOW refuses a symbolic link at the temporary name, and O_TRUNC drops any earlier
        // content.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return false;
        const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
        const bool closed = ::close(fd) == 0;
        // The rename runs only after a complete write and a clean close, and it replaces the file
        // within the same folder, so FreeTDS reads the old or the new file whole.
        return written && closed && ::rename(temporary.c_str(), FFile.c_str()) == 0;
    }

    std::string FFolder;
    std::string FFile;
    bool FMade = false;
    std::mutex FMutex;
    std::map<QString, QByteArray> FSections;
};

// The only instance. Constructing it during program load is what sets FREETDSCONF before any
// thread runs.
TFreeTdsConf FreeTdsConfFile;

// Registered with at_quick_exit by the constructor.
void TFreeTdsConf::QuitarAlSalir()
{
    FreeTdsConfFile.Quitar();
}

// FreeTDS's configuration files end a value at ";" or "#", join blanks and
// know no quoting: a value that would be read otherwise is refused.
void CheckConfValue(const QString &AKey, const QString &AValue)
{
    // "db host" passes; "db  host" (two blanks), " db" (leading blank), "a;b" and any tab or
    // control character are refused.
    const bool refused = AValue.isEmpty() || AValue != AValue.trimmed() || AValue.contains(QStringLiteral("  "))
        || std::any_of(AValue.begin(), AValue.end(), [](QChar c) {
               return c.unicode() < 0x20 || c == QLatin1Char(';') || c == QLatin1Char('#') || c == QLatin1Char('[')
                   || c == QLatin1Char(']') || c.unicode() == 0x7f;
           });
    if (refused)
        throw EFDDBEngineException(
            QStringLiteral("The value of %1 cannot be passed to the ODBC driver: in its configuration file it must "
                           "not be empty nor hold a line break, two blanks in a row, blanks at either end or one of "
                           "the characters ;#[]").arg(AKey));
}

} // namespace

// "tcp:db1, 1444" gives Host db1 and Port 1444. "db1\SQLEXPRESS" gives Host db1 and Instance
// SQLEXPRESS. "." and "(local)" become localhost.
TServerAddress ParseServer(const QString &AServer)
{
    TServerAddress result;
    QString server = AServer.trimmed();
    if (server.startsWith(QStringLiteral("tcp:"), Qt::CaseInsensitive))
        server = server.mid(4).trimmed();
    const qsizetype comma = server.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        bool ok = false;
        const uint port = server.mid(comma + 1).trimmed().toUInt(&ok);
        // The text after the comma must be a number from 1 to 65535, so "db1," and "db1,0" throw.
        if (!ok || port == 0 || port > 65535)
            throw EFDDBEngineException(QStringLiteral("Invalid port in server name '%1'").arg(AServer));
        result.Port = quint16(port);
        server = server.left(comma).trimmed();
    }
    const qsizetype slash = server.indexOf(QLatin1Char('\\'));
    // When a port is given, a backslash is not split off: "db1\X,1500" keeps Host "db1\X" with
    // Port 1500.
    if (slash >= 0 && comma < 0) {
        result.Instance = server.mid(slash + 1).trimmed();
        server = server.left(slash).trimmed();
    }
    if (server == QStringLiteral(".") || server.compare(QStringLiteral("(local)"), Qt::CaseInsensitive) == 0)
        server = QStringLiteral("localhost");
    result.Host = server;
    return result;
}

QString QuoteValue(const QString &AKey, const QString &AValue)
{
    // The value is braced as it is, so "pa;ss" becomes {pa;ss}. A '}' not followed by ';' passes
    // unchanged.
    if (AValue.contains(QStringLiteral("};")) || AValue.contains(QChar(0)))
        throw EFDDBEngineException(
            QStringLiteral("The value of %1 cannot be passed to the ODBC driver: it holds the characters \"};\" "
                           "or a NUL character").arg(AKey));
    return QLatin1Char('{') + AValue + QLatin1Char('}');
}

// Every value is braced by QuoteValue, which may throw. With Require, Servername names a section
// of this process's FreeTDS file, holding host, CA file and the hostname check, instead of giving
// Server directly. The result looks like
// DRIVER={...};Server={db1};Port={1433};...;ClientCharset=UTF-8;
QString ConnectionString(const TDBEngineSettings &ASettings, const QString &AHost, quint16 APort,
                         const QString &ADatabase, const QString &AUser, const QString &APassword)
{
    const auto pair = [](const QString &AKey, const QString &AValue) -> QString {
        return AKey + QLatin1Char('=') + QuoteValue(AKey, AValue) + QLatin1Char(';');
    };
    // ClientCharset is a constant of ours: FreeTDS 1.3 fails ("Memory
    // allocation failure") on a braced ClientCharset.
    const QString server = ASettings.Cifrado == TCifrado::Require
        ? pair(QStringLiteral("Servername"), TrustSection(AHost, ASettings.ArchivoAutoridades()))
        : pair(QStringLiteral("Server"), AHost);
    return pair(QStringLiteral("DRIVER"), ASettings.DriverODBC) + server
        + pair(QStringLiteral("Port"), QString::number(APort)) + pair(QStringLiteral("Database"), ADatabase)
        + pair(QStringLiteral("UID"), AUser) + pair(QStringLiteral("PWD"), APassword)
        + pair(QStringLiteral("TDS_Version"), ASettings.VersionTDS)
        + pair(QStringLiteral("Encryption"), ASettings.NombreCifrado()) + QStringLiteral("ClientCharset=UTF-8;");
}

QByteArray InstanceRequest(const QString &AInstance)
{
    // The request is the byte 0x04, the instance name in Latin-1 and a closing zero, so
    // "SQLEXPRESS" takes 12 bytes.
    QByteArray request(1, char(0x04));
    request += AInstance.toLatin1();
    request += char(0);
    return request;
}

quint16 ParseResponse(const QByteArray &ADatagram, const QString &AInstance)
{
    // 0 when the instance is not listed and also when it is listed without a usable TCP port.
    return Answer(ADatagram, AInstance).Port;
}

quint16 InstancePort(const QString &AHost, const QString &AInstance, int ATimeoutMs, quint16 ABrowserPort)
{
    using Clock = std::chrono::steady_clock;
    // The deadline is at least 1 ms away, even for a zero or negative timeout.
    const auto deadline = Clock::now() + std::chrono::milliseconds(qMax(1, ATimeoutMs));

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    const int rc = getaddrinfo(AHost.toUtf8().constData(), QByteArray::number(ABrowserPort).constData(), &hints, &found);
    if (rc != 0)
        Fail(QStringLiteral("Unknown server '%1': %2").arg(AHost, QString::fromLocal8Bit(gai_strerror(rc))));
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> guard(found, &freeaddrinfo);

    const QByteArray request = InstanceRequest(AInstance);
    bool refused = false;
    bool withoutTcp = false;
    // Each address gets its own connected UDP socket and keeps it until an answer, a refusal or
    // the deadline.
    for (addrinfo *ai = found; ai && Clock::now() < deadline; ai = ai->ai_next) {
        const int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
        if (fd < 0)
            continue;
        // Closes the descriptor on every path out of the iteration, the return included.
        const std::unique_ptr<int, void (*)(int *)> closer(new int(fd), [](int *p) { ::close(*p); delete p; });
        // Connected, so that a refusal (ICMP port unreachable) comes back as ECONNREFUSED.
        if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0)
            continue;
        auto nextSend = Clock::now();
        bool next = false;
        while (!next) {
            const auto now = Clock::now();
            if (now >= deadline)
                break;
            // The request is sent again each second: with 2500 ms it goes out at 0, 1000 and 2000
            // ms.
            if (now >= nextSend) {
                if (::send(fd, request.constData(), size_t(request.size()), 0) < 0 && errno == ECONNREFUSED) {
                    refused = true;
                    break;
                }
                nextSend = now + std::chrono::seconds(1);
            }
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(deadline, nextSend) - now);
            pollfd p{fd, POLLIN, 0};
            // Waits until the earlier of the deadline and the next send, and at least 1 ms.
            const int ready = ::poll(&p, 1, int(qMax<qint64>(1, wait.count())));
            if (ready <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            // A refusal moves on to the next address; any other receive error just goes round the
            // loop again.
            if (got < 0) {
                if (errno == ECONNREFUSED) {
                    refused = true;
                    next = true;
                }
                continue;
            }
            const TAnswer answer = Answer(QByteArray(buffer, int(got)), AInstance);
            if (answer.Port != 0)
                return answer.Port;
            // A listed instance without TCP ends this address; this outcome, kept in withoutTcp,
            // outranks the other messages.
            if (answer.Matched) {
                withoutTcp = true;
                next = true;
            }
        }
    }
    if (withoutTcp)
        Fail(QStringLiteral("Instance '%1' on server '%2' does not accept TCP/IP connections").arg(AInstance, AHost));
    // A refusal is reported only while time remains; otherwise the timeout message is given.
    if (refused && Clock::now() < deadline)
        Fail(QStringLiteral("Cannot find instance '%1' on server '%2': nothing answers on UDP port %3 "
                            "(SQL Server Browser not running)").arg(AInstance, AHost).arg(ABrowserPort));
    Fail(QStringLiteral("Cannot find instance '%1' on server '%2': no answer on UDP port %3 within %4 ms "
                        "(unknown instance, or SQL Server Browser not running or not reachable)")
             .arg(AInstance, AHost).arg(ABrowserPort).arg(ATimeoutMs));
}

int PreLoginEncryption(const QString &AHost, quint16 APort, int ATimeoutMs)
{
    QByteArray body;
    const auto deadline = Clock::now() + std::chrono::milliseconds(qMax(1, ATimeoutMs));
    // Offers no encryption and gives the server's own option byte, or -1 when no address answered
    // or the reply lists none.
    const TSocket socket = PreLogin(AHost, APort, deadline, 0x00, body);
    return socket.Valid() ? EncryptionOption(body) : -1;
}

QString TrustSection(const QString &AHost, const QString &ACaFile)
{
    // Both values go into the FreeTDS file, so they must pass its syntax. The host is named
    // "Server" in the message.
    CheckConfValue(QStringLiteral("Server"), AHost);
    CheckConfValue(QStringLiteral("CertificadoCA"), ACaFile);
    return FreeTdsConfFile.Section(AHost, ACaFile);
}

QString FreeTdsConf()
{
    return FreeTdsConfFile.File();
}

// Gives Unknown when the CA file cannot be loaded, when the server does not answer, when its
// encryption option is not 1 or 3, or when no certificate arrives. An IP literal host is matched
// as an address and sent no SNI.
TCertificateCheck CheckCertificate(const QString &AHost, quint16 APort, const QString &ACaFile, int ATimeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(qMax(1, ATimeoutMs));
    const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free);
    const QByteArray caFile = QFile::encodeName(ACaFile);
    if (!context || SSL_CTX_load_verify_locations(context.get(), caFile.constData(), nullptr) != 1) {
        // Clears OpenSSL's error queue so a load failure does not show up in later calls on this
        // thread.
        ERR_clear_error();
        return TCertificateCheck::Unknown;
    }
    QByteArray body;
    const TSocket socket = PreLogin(AHost, APort, deadline, 0x01, body);
    const int encryption = socket.Valid() ? EncryptionOption(body) : -1;
    if (encryption != 1 && encryption != 3)
        return TCertificateCheck::Unknown;
    const std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(context.get()), &SSL_free);
    const QByteArray host = AHost.toUtf8();
    unsigned char binary[sizeof(in6_addr)];
    const bool isAddress =
        inet_pton(AF_INET, host.constData(), binary) == 1 || inet_pton(AF_INET6, host.constData(), binary) == 1;
    X509 *certificate = ssl ? Handshake(socket.Fd(), ssl.get(), isAddress ? QByteArray() : host, deadline) : nullptr;
    TCertificateCheck result = TCertificateCheck::Unknown;
    const std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> check(X509_STORE_CTX_new(),
                                                                                &X509_STORE_CTX_free);
    // The store is the CA file loaded into the context, and the chain the server sent supplies the
    // intermediates.
    if (certificate && check
        && X509_STORE_CTX_init(check.get(), SSL_CTX_get_cert_store(context.get()), certificate,
                               SSL_get_peer_cert_chain(ssl.get()))
               == 1) {
        X509_STORE_CTX_set_purpose(check.get(), X509_PURPOSE_SSL_SERVER);
        const bool named = isAddress ? X509_check_ip_asc(certificate, host.constData(), 0) == 1
                                     : X509_check_host(certificate, host.constData(), size_t(host.size()), 0, nullptr) == 1;
        // An untrusted certificate says nothing about the name: that comes first.
        if (X509_verify_cert(check.get()) != 1)
            result = TCertificateCheck::NotTrusted;
        else
            result = named ? TCertificateCheck::Trusted : TCertificateCheck::OtherName;
    }
    // Clears whatever errors the checks left in this thread's queue.
    ERR_clear_error();
    return result;
}

} // namespace SqlServerOdbc
