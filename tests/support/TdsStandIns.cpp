#include "TdsStandIns.h"

#include "TdsLink.h"

#include <QFile>
#include <QList>
#include <QMutexLocker>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestSupport {

namespace {

// Returns a socket bound to loopback only, listening with a backlog of 8 for TCP, or -1 with
// nothing left open when socket, bind or listen fails; SO_REUSEADDR is set only for TCP.
int BoundSocket(int AType, quint16 APort)
{
    const int fd = ::socket(AF_INET, AType | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    if (AType == SOCK_STREAM)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(APort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || (AType == SOCK_STREAM && ::listen(fd, 8) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads back the port the kernel chose, which is how a bind to port 0 learns its number.
quint16 PortOf(int AFd)
{
    sockaddr_in addr{};
    socklen_t length = sizeof addr;
    ::getsockname(AFd, reinterpret_cast<sockaddr *>(&addr), &length);
    return ntohs(addr.sin_port);
}

// Reads the 8-byte header, then more until the length in bytes 2 and 3 is reached; that length
// counts the header, so 0x0010 means 8 more bytes. False on a closed or failing socket, a receive
// timeout, or a length under 8; on true the packet holds at least the header, so callers may read
// at(0).
bool ReadPacket(int AFd, QByteArray &APacket)
{
    APacket.clear();
    auto readSome = [&](qsizetype ACount) {
        while (APacket.size() < ACount) {
            char buffer[4096];
            const ssize_t got = ::recv(AFd, buffer, size_t(qMin<qsizetype>(sizeof buffer, ACount - APacket.size())), 0);
            if (got <= 0)
                return false;
            APacket.append(buffer, got);
        }
        return true;
    };
    if (!readSome(8))
        return false;
    const int length = (quint8(APacket.at(2)) << 8) | quint8(APacket.at(3));
    return length >= 8 && readSome(length);
}

// A whole TDS packet of AType (0x04 reply, 0x12 pre-login) around APayload.
QByteArray Packet(quint8 AType, const QByteArray &APayload)
{
    // A 3-byte payload gives length 11, sent big-endian as 0x00 0x0b.
    const int length = 8 + int(APayload.size());
    QByteArray packet;
    packet.append(char(AType)).append(char(0x01)).append(char(length >> 8)).append(char(length & 0xff));
    return packet.append(QByteArray::fromHex("00000100")).append(APayload);
}

void SendPacket(int AFd, const QByteArray &APayload)
{
    const QByteArray packet = Packet(0x04, APayload);
    // MSG_NOSIGNAL keeps a client that already hung up from raising SIGPIPE; a short or failed
    // send is ignored.
    [[maybe_unused]] const auto n = ::send(AFd, packet.constData(), size_t(packet.size()), MSG_NOSIGNAL);
}

// Little-endian, as TDS token fields are: 0x1234 becomes 0x34 0x12.
void PutU16(QByteArray &ABytes, int AValue)
{
    ABytes.append(char(AValue & 0xff)).append(char((AValue >> 8) & 0xff));
}

void PutU32(QByteArray &ABytes, qint64 AValue)
{
    for (int i = 0; i < 4; ++i)
        ABytes.append(char((AValue >> (8 * i)) & 0xff));
}

} // namespace

namespace {

// Binds to port 0 for a free number, then closes the socket, so nothing listens on the port it
// returns.
quint16 ClosedPort(int AType)
{
    const int fd = ::socket(AF_INET, AType | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    const quint16 port = PortOf(fd);
    ::close(fd);
    return port;
}

} // namespace

quint16 ClosedPort()
{
    return ClosedPort(SOCK_STREAM);
}

quint16 ClosedUdpPort()
{
    return ClosedPort(SOCK_DGRAM);
}

// ------------------------------------------------------------ TLoopbackStandIn

TLoopbackStandIn::~TLoopbackStandIn()
{
    Stop();
}

// unixODBC unloads the FreeTDS driver with its last connection, and GnuTLS
// with it; LeakSanitizer's scan at exit then now and then reads that
// library's thread-local block as if it were still there and its tracer
// crashes. A test that talks to a stand-in keeps the driver loaded to its end.
static void KeepFreeTdsLoaded()
{
    // A function-local static, so the driver is opened once per process; RTLD_NODELETE keeps it
    // mapped after unixODBC closes its own handle.
    static void *const driver = ::dlopen(CORVANA_FREETDS_DRIVER, RTLD_NOW | RTLD_NODELETE);
    (void)driver;
}

void TLoopbackStandIn::Start(int AType, quint16 APort)
{
    KeepFreeTdsLoaded();
    // On a failed bind no thread starts and FFd stays negative, which Listening() reports.
    FFd = BoundSocket(AType, APort);
    if (FFd < 0)
        return;
    FPort = PortOf(FFd);
    if (::pipe2(FStop, O_CLOEXEC) != 0)
        qFatal("pipe2 failed");
    FThread = std::thread([this] { Serve(); });
}

// Returns at once when no thread runs, so a second call, from the subclass destructor and then
// this base destructor, does nothing. Subclasses call it themselves because Serve is theirs and
// uses their members, which are gone by the time the base destructor runs.
void TLoopbackStandIn::Stop()
{
    if (!FThread.joinable())
        return;
    const char c = 0;
    // The byte is never read back, so every later WaitReadable also reports stopping.
    [[maybe_unused]] const auto n = ::write(FStop[1], &c, 1);
    FThread.join();
    ::close(FStop[0]);
    ::close(FStop[1]);
    ::close(FFd);
}

bool TLoopbackStandIn::WaitReadable(int AFd)
{
    pollfd p[2] = {{AFd, POLLIN, 0}, {FStop[0], POLLIN, 0}};
    // Waits with no timeout and retries whenever poll fails, e.g. on an interrupting signal.
    while (::poll(p, 2, -1) < 0) {
    }
    // The stop pipe wins: false whenever it is readable, even if AFd is readable too.
    return !(p[1].revents & POLLIN);
}

int TLoopbackStandIn::Accept()
{
    const int client = ::accept4(FFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0)
        ++FConnections;
    return client;
}

// ------------------------------------------------------------- TSilentListener

TSilentListener::TSilentListener()
{
    Start(SOCK_STREAM, 0);
}

TSilentListener::~TSilentListener()
{
    Stop();
}

void TSilentListener::Serve()
{
    QList<int> clients;
    while (WaitReadable(FFd)) {
        const int client = Accept();
        if (client >= 0)
            clients.append(client);
    }
    for (int client : std::as_const(clients))
        ::close(client);
}

// ------------------------------------------------------------- TRefusingServer

TRefusingServer::TRefusingServer(int ANumber, const QString &AMessage)
    : FNumber(ANumber)
    , FMessage(AMessage)
{
    Start(SOCK_STREAM, 0);
}

TRefusingServer::~TRefusingServer()
{
    Stop();
}

void TRefusingServer::Serve()
{
    while (WaitReadable(FFd)) {
        const int client = Accept();
        if (client < 0)
            continue;
        // A five-second receive timeout, so a client that connects and sends nothing holds this
        // one-client-at-a-time loop for at most that long.
        timeval timeout{5, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        QByteArray packet;
        // A failed read, or a first packet other than pre-login, closes the client with no answer;
        // the same goes for a second packet that is not a login (0x10).
        if (ReadPacket(client, packet) && quint8(packet.at(0)) == 0x12) {
            // VERSION, ENCRYPTION = not supported, terminator.
            SendPacket(client, QByteArray::fromHex("00000b0006" "0100110001" "ff" "0f0007d00000" "02"));
            if (ReadPacket(client, packet) && quint8(packet.at(0)) == 0x10) {
                const QByteArray login = packet.mid(8);
                {
                    QMutexLocker lock(&FMutex);
                    // The three texts fill User, Password and Database in that order.
                    FLogins.append(TLogin{LoginText(login, 1, false), LoginText(login, 2, true),
                                          LoginText(login, 8, false)});
                }
                // ERROR token, then DONE with the error bit.
                const QString server = QStringLiteral("STANDIN");
                QByteArray body;
                PutU32(body, FNumber);
                body.append(char(1)).append(char(14)); // state, class
                // The message length is in UTF-16 units, as QString::size counts them; the server
                // name gets a single length byte.
                PutU16(body, int(FMessage.size()));
                body.append(Ucs2(FMessage));
                body.append(char(server.size())).append(Ucs2(server));
                body.append(char(0)); // procedure
                PutU32(body, 1);      // line
                QByteArray tokens;
                tokens.append(char(0xAA));
                PutU16(tokens, int(body.size()));
                tokens.append(body);
                tokens.append(char(0xFD));
                PutU16(tokens, 0x0002);
                PutU16(tokens, 0);
                tokens.append(QByteArray(8, '\0'));
                SendPacket(client, tokens);
            }
        }
        ::close(client);
    }
}

QList<TRefusingServer::TLogin> TRefusingServer::Logins() const
{
    QMutexLocker lock(&FMutex);
    return FLogins;
}

// ------------------------------------------------------------------ TTlsServer

struct TTlsServer::TContext
{
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> Ssl{SSL_CTX_new(TLS_server_method()), &SSL_CTX_free};
};

TTlsServer::TTlsServer(const QString &ACertificado, const QString &AClave)
    : FContext(std::make_unique<TContext>())
{
    SSL_CTX *context = FContext->Ssl.get();
    // SQL Server speaks TLS 1.2 inside TDS 7.x.
    if (!context || SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION) != 1
        || SSL_CTX_use_certificate_file(context, QFile::encodeName(ACertificado).constData(), SSL_FILETYPE_PEM) != 1
        || SSL_CTX_use_PrivateKey_file(context, QFile::encodeName(AClave).constData(), SSL_FILETYPE_PEM) != 1)
        qFatal("TTlsServer: cannot load %s", qPrintable(ACertificado));
    Start(SOCK_STREAM, 0);
}

TTlsServer::~TTlsServer()
{
    Stop();
}

void TTlsServer::Serve()
{
    while (WaitReadable(FFd)) {
        const int client = ::accept4(FFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        timeval timeout{5, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        // Each client is served to its end before the next one is accepted.
        Session(client);
        ::close(client);
    }
}

void TTlsServer::Session(int AClient)
{
    QByteArray packet;
    if (!ReadPacket(AClient, packet) || quint8(packet.at(0)) != 0x12)
        return;
    // VERSION, ENCRYPTION = on, terminator.
    SendPacket(AClient, QByteArray::fromHex("00000b0006" "0100110001" "ff" "0f0007d00000" "01"));
    TTdsLink link(AClient, [this](int AFd) { return WaitReadable(AFd); });
    if (!link.StartTls(FContext->Ssl.get()))
        return;
    // After the handshake every packet, whatever its type, gets a DONE with no flags; a login
    // packet gets the LOGINACK ahead of it.
    while (link.ReadPacket(packet)) {
        QByteArray tokens;
        if (quint8(packet.at(0)) == 0x10) {
            // LOGINACK: interface, TDS 7.4, program name, its version.
            const QString program = QStringLiteral("STANDIN");
            QByteArray ack;
            ack.append(char(1)).append(QByteArray::fromHex("74000004"));
            ack.append(char(program.size())).append(Ucs2(program));
            ack.append(QByteArray::fromHex("10000000"));
            tokens.append(char(0xAD));
            PutU16(tokens, int(ack.size()));
            tokens.append(ack);
            ++FLogins;
        }
        tokens.append(char(0xFD));
        PutU16(tokens, 0);
        PutU16(tokens, 0);
        tokens.append(QByteArray(8, '\0'));
        link.Send(0x04, tokens);
    }
}

// ---------------------------------------------------------------- TFakeBrowser

TFakeBrowser::TFakeBrowser(quint16 APort, const QByteArray &AAnswer)
    : FAnswer(AAnswer)
{
    Start(SOCK_DGRAM, APort);
}

TFakeBrowser::~TFakeBrowser()
{
    Stop();
}

QByteArray TFakeBrowser::Answer(const QString &AText)
{
    const QByteArray text = AText.toLatin1();
    // Type byte 0x05, then a little-endian 16-bit length, then the Latin-1 text: "ab" gives 05 02
    // 00 followed by its two bytes.
    return QByteArray(1, char(0x05)) + char(text.size() & 0xff) + char(text.size() >> 8) + text;
}

QList<QByteArray> TFakeBrowser::Requests() const
{
    QMutexLocker lock(&FMutex);
    return FRequests;
}

void TFakeBrowser::Serve()
{
    while (WaitReadable(FFd)) {
        char buffer[2048];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        // A datagram longer than the 2048-byte buffer is cut to it. Every datagram received is
        // kept, answered or not, and the answer goes back to the sender's address.
        const ssize_t got = ::recvfrom(FFd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &length);
        if (got < 0)
            continue;
        {
            QMutexLocker lock(&FMutex);
            FRequests.append(QByteArray(buffer, got));
        }
        if (!FAnswer.isEmpty())
            ::sendto(FFd, FAnswer.constData(), size_t(FAnswer.size()), 0, reinterpret_cast<sockaddr *>(&from), length);
    }
}

} // namespace TestSupport
