#include "SqlServerOdbc.h"

#include "platform/ini/RegularFile.h"
#include "platform/settings/DBEngineSettings.h"
#include "platform/text/Exceptions.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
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
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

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

using Clock = std::chrono::steady_clock;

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
    const qsizetype goal = AData.size() + ACount;
    while (AData.size() < goal) {
        pollfd r{AFd, POLLIN, 0};
        const int wait = LeftMs(ADeadline);
        if (wait <= 0 || ::poll(&r, 1, wait) <= 0)
            return false;
        char buffer[4096];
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
    const int length = (quint8(packet.at(2)) << 8) | quint8(packet.at(3));
    if (length < 8 || !ReadExactly(AFd, length - 8, ADeadline, packet))
        return QByteArray();
    return packet;
}

bool SendAll(int AFd, const QByteArray &AData)
{
    return ::send(AFd, AData.constData(), size_t(AData.size()), MSG_NOSIGNAL) == AData.size();
}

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
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(AHost.toUtf8().constData(), QByteArray::number(APort).constData(), &hints, &found) != 0)
        return TSocket();
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> guard(found, &freeaddrinfo);
    const QByteArray packet = TdsPacket(0x12, QByteArray::fromHex("00000b0006" "0100110001" "ff" "000000000000")
                                                  + char(AEncryption));
    for (addrinfo *ai = found; ai && LeftMs(ADeadline) > 0; ai = ai->ai_next) {
        TSocket socket(::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol));
        if (!socket.Valid())
            continue;
        if (::connect(socket.Fd(), ai->ai_addr, ai->ai_addrlen) != 0 && errno != EINPROGRESS)
            continue;
        pollfd w{socket.Fd(), POLLOUT, 0};
        if (::poll(&w, 1, LeftMs(ADeadline)) <= 0 || (w.revents & (POLLERR | POLLHUP)))
            continue;
        if (!SendAll(socket.Fd(), packet))
            continue;
        const QByteArray reply = ReadTdsPacket(socket.Fd(), ADeadline);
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
    QByteArray data;
    if (!ReadExactly(AFd, 1, ADeadline, data))
        return QByteArray();
    if (quint8(data.at(0)) == 0x12 || quint8(data.at(0)) == 0x04) {
        if (!ReadExactly(AFd, 7, ADeadline, data))
            return QByteArray();
        const int length = (quint8(data.at(2)) << 8) | quint8(data.at(3));
        if (length < 8 || !ReadExactly(AFd, length - 8, ADeadline, data))
            return QByteArray();
        return data.mid(8);
    }
    if (!ReadExactly(AFd, 4, ADeadline, data))
        return QByteArray();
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
    BIO *in = BIO_new(BIO_s_mem());
    BIO *out = BIO_new(BIO_s_mem());
    if (!in || !out) {
        BIO_free(in);
        BIO_free(out);
        return nullptr;
    }
    SSL_set_bio(ASsl, in, out);
    SSL_set_connect_state(ASsl);
    if (!AServerName.isEmpty())
        SSL_set_tlsext_host_name(ASsl, AServerName.constData());
    SSL_set_verify(ASsl, SSL_VERIFY_NONE, nullptr);
    while (LeftMs(ADeadline) > 0) {
        const int done = SSL_do_handshake(ASsl);
        char buffer[4000];
        int pending = 0;
        bool sent = true;
        while (sent && (pending = BIO_read(out, buffer, sizeof buffer)) > 0)
            sent = SendAll(AFd, TdsPacket(0x12, QByteArray(buffer, pending)));
        if (!sent || done == 1 || SSL_get_error(ASsl, done) != SSL_ERROR_WANT_READ)
            break;
        const QByteArray record = ReadHandshake(AFd, ADeadline);
        if (record.isEmpty())
            break;
        BIO_write(in, record.constData(), int(record.size()));
    }
    return SSL_get0_peer_certificate(ASsl);
}

// The certificates of a PEM file of authorities, read through RegularFile
// (OpenSSL would open a FIFO and wait for ever). False when the file cannot
// be read or holds no certificate.
bool LoadAuthorities(X509_STORE *AStore, const QString &AFile)
{
    QByteArray pem;
    QString reason;
    if (!RegularFile::Read(AFile, KMaxAuthoritiesBytes, pem, reason))
        return false;
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), &BIO_free);
    if (!bio)
        return false;
    STACK_OF(X509_INFO) *infos = PEM_X509_INFO_read_bio(bio.get(), nullptr, nullptr, nullptr);
    if (!infos)
        return false;
    int added = 0;
    for (int i = 0; i < sk_X509_INFO_num(infos); ++i) {
        const X509_INFO *info = sk_X509_INFO_value(infos, i);
        if (info->x509 && X509_STORE_add_cert(AStore, info->x509) == 1)
            ++added;
    }
    sk_X509_INFO_pop_free(infos, X509_INFO_free);
    return added > 0;
}

// The lines of a section, as written.
QByteArray HostLine(const QString &AHost)
{
    return "\thost = " + AHost.toUtf8() + '\n';
}
QByteArray CaFileLine(const QString &ACaFile)
{
    return "\tca file = " + QFile::encodeName(ACaFile) + '\n';
}

// What the signal handlers remove: the folder's path (two buffers, so that
// a handler never sees one half written) and the descriptor that holds it.
// Plain data only, read with async-signal-safe calls.
constexpr size_t kFolderMax = 4096;
constexpr char kConfName[] = "freetds.conf";
constexpr char kTempName[] = "freetds.conf.new";
char FolderPaths[2][kFolderMax];
std::atomic<int> FolderSlot{-1}; // which of FolderPaths names the folder; -1 none
int FolderFd = -1;
struct sigaction PreviousActions[3];
constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

// Removes the folder if its path still names the folder held by ADirFd.
void RemoveFolder(int ADirFd, const char *APath)
{
    ::unlinkat(ADirFd, kTempName, 0);
    ::unlinkat(ADirFd, kConfName, 0);
    struct stat held{};
    struct stat named{};
    if (::fstat(ADirFd, &held) == 0 && ::fstatat(AT_FDCWD, APath, &named, AT_SYMLINK_NOFOLLOW) == 0
        && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        ::rmdir(APath);
}

// Ctrl-C, SIGTERM, SIGHUP: the folder goes, then what would have happened
// without us happens.
void OnSignal(int ASignal)
{
    const int saved = errno;
    const int slot = FolderSlot.exchange(-1);
    if (slot >= 0)
        RemoveFolder(FolderFd, FolderPaths[slot]);
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        if (kSignals[i] != ASignal)
            continue;
        const struct sigaction &previous = PreviousActions[i];
        if (previous.sa_handler == SIG_DFL || previous.sa_handler == SIG_IGN) {
            struct sigaction fallback{};
            fallback.sa_handler = SIG_DFL;
            ::sigemptyset(&fallback.sa_mask);
            ::sigaction(ASignal, &fallback, nullptr);
            // Delivered once this handler returns, the signal being blocked now.
            ::raise(ASignal);
        } else if (previous.sa_flags & SA_SIGINFO) {
            siginfo_t info{};
            info.si_signo = ASignal;
            previous.sa_sigaction(ASignal, &info, nullptr);
        } else {
            previous.sa_handler(ASignal);
        }
    }
    errno = saved;
}

void CatchSignals()
{
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction action{};
        action.sa_handler = OnSignal;
        ::sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(kSignals[i], nullptr, &PreviousActions[i]) != 0)
            continue;
        // A signal ignored on purpose (nohup) stays ignored.
        if (PreviousActions[i].sa_handler == SIG_IGN && !(PreviousActions[i].sa_flags & SA_SIGINFO))
            continue;
        ::sigaction(kSignals[i], &action, nullptr);
    }
}

// This process's freetds.conf. FREETDSCONF is set while the program loads,
// before any thread runs (setenv beside a getenv on another thread is not
// safe), to "/proc/self/fd/N/freetds.conf": N is a descriptor of this
// process that holds the private folder, so FreeTDS reads the file in the
// folder that was made and checked, whatever now stands at its path; and a
// new folder takes the place of the old one under the same N. Until the
// first section, N holds /dev/null and FreeTDS finds no file there.
// The folder, of a name nobody can guess and for this user only, is made
// with the first section and checked again (owner, mode, type, still at
// its path) before every use; a folder that fails is left and a new one
// made. The file is written anew at every use, through the folder's
// descriptor, and replaced by a rename, so FreeTDS never reads half of one.
class TFreeTdsConf
{
public:
    TFreeTdsConf()
    {
        FolderFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        FFile = "/proc/self/fd/" + std::to_string(FolderFd) + "/" + kConfName;
        ::setenv("FREETDSCONF", FFile.c_str(), 1);
        // A program that ends without waiting for a blocked login (quick_exit)
        // runs no destructors of statics.
        std::at_quick_exit(&TFreeTdsConf::QuitarAlSalir);
    }
    ~TFreeTdsConf() { Quitar(); }

    void Quitar()
    {
        const int slot = FolderSlot.exchange(-1);
        if (slot >= 0)
            RemoveFolder(FolderFd, FolderPaths[slot]);
    }
    static void QuitarAlSalir();
    QString File() const { return QFile::decodeName(FFile.c_str()); }
    QString Folder()
    {
        const std::lock_guard lock(FMutex);
        const int slot = FolderSlot.load();
        return slot >= 0 ? QFile::decodeName(FolderPaths[slot]) : QString();
    }

    QString Section(const QString &AHost, const QString &ACaFile)
    {
        const QByteArray text = HostLine(AHost) + CaFileLine(ACaFile) + "\tcheck certificate hostname = yes\n";
        const QString name = QStringLiteral("corvana-")
            + QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(16));
        const std::lock_guard lock(FMutex);
        const bool added = FSections.emplace(name, text).second;
        const int e = HoldSoundFolder() ? Write() : errno;
        if (e != 0) {
            if (added)
                FSections.erase(name);
            throw EFDDBEngineException(QStringLiteral("Cannot write the FreeTDS configuration file %1: %2")
                                           .arg(File(), QString::fromLocal8Bit(std::strerror(e))));
        }
        return name;
    }

private:
    // The folder held by FolderFd is this user's alone, and still where it
    // was made.
    static bool Sound(int ASlot)
    {
        struct stat held{};
        struct stat named{};
        return ASlot >= 0 && ::fstat(FolderFd, &held) == 0 && S_ISDIR(held.st_mode) && held.st_uid == ::geteuid()
            && (held.st_mode & 07777) == 0700 && held.st_nlink > 0
            && ::fstatat(AT_FDCWD, FolderPaths[ASlot], &named, AT_SYMLINK_NOFOLLOW) == 0
            && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
    }

    // A sound folder under FolderFd: the one there, or a new one. False with
    // errno set when none can be made.
    bool HoldSoundFolder()
    {
        const int current = FolderSlot.load();
        if (Sound(current))
            return true;
        if (FolderFd < 0) {
            errno = EBADF;
            return false;
        }
        const char *tmp = std::getenv("TMPDIR");
        const std::string base = tmp && *tmp ? tmp : "/tmp";
        std::random_device random;
        for (int attempt = 0; attempt < 16; ++attempt) {
            char name[48];
            std::snprintf(name, sizeof name, "/corvana-freetds-%08x%08x%08x", random(), random(), random());
            const std::string path = base + name;
            if (path.size() >= kFolderMax) {
                errno = ENAMETOOLONG;
                return false;
            }
            // Never a folder that exists: only one made here is ours.
            if (::mkdir(path.c_str(), 0700) != 0) {
                if (errno == EEXIST)
                    continue;
                return false;
            }
            const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            struct stat st{};
            if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || ::fchmod(fd, 0700) != 0) {
                const int e = fd < 0 ? errno : EPERM;
                if (fd >= 0)
                    ::close(fd);
                errno = e;
                return false;
            }
            // The old folder, ours or not, is left behind: removed only if
            // it is still ours and where it was.
            if (current >= 0 && FolderSlot.exchange(-1) >= 0)
                RemoveFolder(FolderFd, FolderPaths[current]);
            const int slot = current == 0 ? 1 : 0;
            std::memcpy(FolderPaths[slot], path.c_str(), path.size() + 1);
            const bool placed = ::dup3(fd, FolderFd, O_CLOEXEC) == FolderFd;
            const int e = errno;
            ::close(fd);
            if (!placed) {
                ::rmdir(path.c_str());
                errno = e;
                return false;
            }
            FolderSlot.store(slot);
            if (!FCatching) {
                CatchSignals();
                FCatching = true;
            }
            return true;
        }
        errno = EEXIST;
        return false;
    }

    // Returns 0 or the error.
    int Write()
    {
        QByteArray content;
        for (const auto &[name, text] : FSections)
            content += '[' + name.toUtf8() + "]\n" + text;
        ::unlinkat(FolderFd, kTempName, 0);
        const int fd = ::openat(FolderFd, kTempName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return errno;
        const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
        int e = written ? 0 : (errno ? errno : EIO);
        if (::close(fd) != 0 && e == 0)
            e = errno;
        if (e == 0 && ::renameat(FolderFd, kTempName, FolderFd, kConfName) != 0)
            e = errno;
        if (e != 0)
            ::unlinkat(FolderFd, kTempName, 0);
        return e;
    }

    std::string FFile;
    bool FCatching = false;
    std::mutex FMutex;
    std::map<QString, QByteArray> FSections;
};

TFreeTdsConf FreeTdsConfFile;

void TFreeTdsConf::QuitarAlSalir()
{
    FreeTdsConfFile.Quitar();
}

// FreeTDS reads its configuration file in pieces of 255 bytes and takes
// the rest of a longer line as a line of its own.
constexpr qsizetype kConfLineMax = 255;

// FreeTDS's configuration files end a value at ";" or "#", join blanks and
// know no quoting: a value that would be read otherwise is refused, and so
// is one whose line (ALine: the line as written, line end included) would
// be split.
void CheckConfValue(const QString &AKey, const QString &AValue, const QByteArray &ALine)
{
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
    if (ALine.size() > kConfLineMax)
        throw EFDDBEngineException(
            QStringLiteral("The value of %1 cannot be passed to the ODBC driver: its line in the driver's "
                           "configuration file would take %2 bytes, and the driver reads at most %3 bytes of a line "
                           "(shorten it by %4 bytes)")
                .arg(AKey, QString::number(ALine.size()), QString::number(kConfLineMax),
                     QString::number(ALine.size() - kConfLineMax)));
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
                            "(SQL Server Browser not running)").arg(AInstance, AHost, QString::number(ABrowserPort)));
    Fail(QStringLiteral("Cannot find instance '%1' on server '%2': no answer on UDP port %3 within %4 ms "
                        "(unknown instance, or SQL Server Browser not running or not reachable)")
             .arg(AInstance, AHost, QString::number(ABrowserPort), QString::number(ATimeoutMs)));
}

int PreLoginEncryption(const QString &AHost, quint16 APort, int ATimeoutMs)
{
    QByteArray body;
    const auto deadline = Clock::now() + std::chrono::milliseconds(qMax(1, ATimeoutMs));
    const TSocket socket = PreLogin(AHost, APort, deadline, 0x00, body);
    return socket.Valid() ? EncryptionOption(body) : -1;
}

QString TrustSection(const QString &AHost, const QString &ACaFile)
{
    CheckConfValue(QStringLiteral("Server"), AHost, HostLine(AHost));
    CheckConfValue(QStringLiteral("CertificadoCA"), ACaFile, CaFileLine(ACaFile));
    return FreeTdsConfFile.Section(AHost, ACaFile);
}

QString FreeTdsConf()
{
    return FreeTdsConfFile.File();
}

QString FreeTdsConfFolder()
{
    return FreeTdsConfFile.Folder();
}

TCertificateCheck CheckCertificate(const QString &AHost, quint16 APort, const QString &ACaFile, int ATimeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(qMax(1, ATimeoutMs));
    const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free);
    if (!context || !LoadAuthorities(SSL_CTX_get_cert_store(context.get()), ACaFile)) {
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
    ERR_clear_error();
    return result;
}

} // namespace SqlServerOdbc
