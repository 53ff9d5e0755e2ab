#include "SqlServerOdbc.h"

#include "DBEngineSettings.h"
#include "DataSet.h"

#include <QStringList>

#include <cerrno>
#include <chrono>
#include <memory>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace SqlServerOdbc {

namespace {

[[noreturn]] void Fail(const QString &AMessage)
{
    throw EFDDBEngineException(QStringLiteral("[SQL Server Browser] ") + AMessage);
}

struct TAnswer
{
    bool Matched = false;
    quint16 Port = 0;
};

TAnswer Answer(const QByteArray &ADatagram, const QString &AInstance)
{
    TAnswer result;
    if (ADatagram.size() < 3 || quint8(ADatagram.at(0)) != 0x05)
        return result;
    const int length = quint8(ADatagram.at(1)) | (quint8(ADatagram.at(2)) << 8);
    const QString text = QString::fromLatin1(ADatagram.mid(3, length));
    // Instances are separated by ";;"; each is name;value pairs.
    const QStringList records = text.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    for (const QString &record : records) {
        const QStringList items = record.split(QLatin1Char(';'));
        QString name;
        QString tcp;
        for (int i = 0; i + 1 < items.size(); i += 2) {
            if (items.at(i).compare(QStringLiteral("InstanceName"), Qt::CaseInsensitive) == 0)
                name = items.at(i + 1);
            else if (items.at(i).compare(QStringLiteral("tcp"), Qt::CaseInsensitive) == 0)
                tcp = items.at(i + 1);
        }
        if (name.compare(AInstance, Qt::CaseInsensitive) != 0)
            continue;
        result.Matched = true;
        bool ok = false;
        const uint port = tcp.toUInt(&ok);
        if (ok && port > 0 && port <= 65535)
            result.Port = quint16(port);
        return result;
    }
    return result;
}

} // namespace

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
        if (!ok || port == 0 || port > 65535)
            throw EFDDBEngineException(QStringLiteral("Invalid port in server name '%1'").arg(AServer));
        result.Port = quint16(port);
        server = server.left(comma).trimmed();
    }
    const qsizetype slash = server.indexOf(QLatin1Char('\\'));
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
    if (AValue.contains(QStringLiteral("};")) || AValue.contains(QChar(0)))
        throw EFDDBEngineException(
            QStringLiteral("The value of %1 cannot be passed to the ODBC driver: it holds the characters \"};\" "
                           "or a NUL character").arg(AKey));
    return QLatin1Char('{') + AValue + QLatin1Char('}');
}

QString ConnectionString(const TDBEngineSettings &ASettings, const QString &AHost, quint16 APort,
                         const QString &ADatabase, const QString &AUser, const QString &APassword)
{
    const auto pair = [](const QString &AKey, const QString &AValue) -> QString {
        return AKey + QLatin1Char('=') + QuoteValue(AKey, AValue) + QLatin1Char(';');
    };
    // ClientCharset is a constant of ours: FreeTDS 1.3 fails ("Memory
    // allocation failure") on a braced ClientCharset.
    return pair(QStringLiteral("DRIVER"), ASettings.DriverODBC) + pair(QStringLiteral("Server"), AHost)
        + pair(QStringLiteral("Port"), QString::number(APort)) + pair(QStringLiteral("Database"), ADatabase)
        + pair(QStringLiteral("UID"), AUser) + pair(QStringLiteral("PWD"), APassword)
        + pair(QStringLiteral("TDS_Version"), ASettings.VersionTDS)
        + pair(QStringLiteral("Encryption"), ASettings.NombreCifrado()) + QStringLiteral("ClientCharset=UTF-8;");
}

QByteArray InstanceRequest(const QString &AInstance)
{
    QByteArray request(1, char(0x04));
    request += AInstance.toLatin1();
    request += char(0);
    return request;
}

quint16 ParseResponse(const QByteArray &ADatagram, const QString &AInstance)
{
    return Answer(ADatagram, AInstance).Port;
}

quint16 InstancePort(const QString &AHost, const QString &AInstance, int ATimeoutMs, quint16 ABrowserPort)
{
    using Clock = std::chrono::steady_clock;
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
    for (addrinfo *ai = found; ai && Clock::now() < deadline; ai = ai->ai_next) {
        const int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
        if (fd < 0)
            continue;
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
            if (now >= nextSend) {
                if (::send(fd, request.constData(), size_t(request.size()), 0) < 0 && errno == ECONNREFUSED) {
                    refused = true;
                    break;
                }
                nextSend = now + std::chrono::seconds(1);
            }
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(deadline, nextSend) - now);
            pollfd p{fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, int(qMax<qint64>(1, wait.count())));
            if (ready <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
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
            if (answer.Matched) {
                withoutTcp = true;
                next = true;
            }
        }
    }
    if (withoutTcp)
        Fail(QStringLiteral("Instance '%1' on server '%2' does not accept TCP/IP connections").arg(AInstance, AHost));
    if (refused && Clock::now() < deadline)
        Fail(QStringLiteral("Cannot find instance '%1' on server '%2': nothing answers on UDP port %3 "
                            "(SQL Server Browser not running)").arg(AInstance, AHost).arg(ABrowserPort));
    Fail(QStringLiteral("Cannot find instance '%1' on server '%2': no answer on UDP port %3 within %4 ms "
                        "(unknown instance, or SQL Server Browser not running or not reachable)")
             .arg(AInstance, AHost).arg(ABrowserPort).arg(ATimeoutMs));
}

int PreLoginEncryption(const QString &AHost, quint16 APort, int ATimeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(qMax(1, ATimeoutMs));
    const auto left = [&] {
        return int(qMax<qint64>(0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
    };
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(AHost.toUtf8().constData(), QByteArray::number(APort).constData(), &hints, &found) != 0)
        return -1;
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> guard(found, &freeaddrinfo);
    // PRELOGIN: VERSION and ENCRYPTION (off) options, then the terminator.
    const QByteArray payload = QByteArray::fromHex("00000b0006" "0100110001" "ff" "000000000000" "00");
    QByteArray packet = QByteArray::fromHex("1201") + char(0) + char(8 + payload.size()) + QByteArray::fromHex("00000000");
    packet += payload;
    for (addrinfo *ai = found; ai && left() > 0; ai = ai->ai_next) {
        const int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
        if (fd < 0)
            continue;
        const std::unique_ptr<int, void (*)(int *)> closer(new int(fd), [](int *p) { ::close(*p); delete p; });
        if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0 && errno != EINPROGRESS)
            continue;
        pollfd w{fd, POLLOUT, 0};
        if (::poll(&w, 1, left()) <= 0 || (w.revents & (POLLERR | POLLHUP)))
            continue;
        if (::send(fd, packet.constData(), size_t(packet.size()), MSG_NOSIGNAL) != packet.size())
            continue;
        QByteArray reply;
        while (left() > 0) {
            pollfd r{fd, POLLIN, 0};
            if (::poll(&r, 1, left()) <= 0)
                break;
            char buffer[512];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            reply.append(buffer, int(got));
            if (reply.size() >= 8 && reply.size() >= ((quint8(reply.at(2)) << 8) | quint8(reply.at(3))))
                break;
        }
        if (reply.size() < 8 || quint8(reply.at(0)) != 0x04)
            continue;
        const QByteArray body = reply.mid(8);
        // Option tokens: type, 16-bit big-endian offset and length; 0xFF ends them.
        for (int i = 0; i + 5 <= body.size() && quint8(body.at(i)) != 0xff; i += 5) {
            if (quint8(body.at(i)) != 0x01)
                continue;
            const int offset = (quint8(body.at(i + 1)) << 8) | quint8(body.at(i + 2));
            if (offset < body.size())
                return quint8(body.at(offset));
        }
    }
    return -1;
}

} // namespace SqlServerOdbc
