#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct bio_st BIO;

// The server's end of one TDS connection for the loopback stand-ins: whole
// TDS packets in and out, bare or inside TLS. TLS starts as SQL Server does
// it: the handshake travels inside pre-login packets (a client may send its
// last flight as bare records), then the TLS records travel bare with the
// TDS packets inside them. Does not own the socket.
namespace TestSupport {

// Texts as TDS carries them: UTF-16 little-endian, without a terminator.
QByteArray Ucs2(const QString &AText);
QString FromUcs2(const QByteArray &AData);
// Text AIndex of a LOGIN7 record's offset table (1 user, 2 password, 8
// database); a password travels with its nibbles swapped and XOR 0xA5.
QString LoginText(const QByteArray &ABody, int AIndex, bool APassword);

class TTdsLink
{
public:
    // AWait waits until the socket is readable; false gives up (the
    // stand-in is stopping). Without one, reads block.
    using TWait = std::function<bool(int AFd)>;
    explicit TTdsLink(int AFd, TWait AWait = TWait());
    ~TTdsLink();
    TTdsLink(const TTdsLink &) = delete;
    TTdsLink &operator=(const TTdsLink &) = delete;

    int Fd() const { return FFd; }
    bool Encrypted() const { return FSsl != nullptr; }

    // Runs the server side of the handshake with AContext; false when the
    // client broke it off.
    bool StartTls(SSL_CTX *AContext);

    // The next whole packet, header included; false at the end of the
    // connection or when AWait gave up.
    bool ReadPacket(QByteArray &APacket);
    // Reads what has come without waiting; true when a whole packet is
    // buffered (ReadPacket then gives it at once). AClosed: the client went.
    bool PacketReady(bool &AClosed);
    // The type of the buffered packet (PacketReady true).
    quint8 ReadyType() const;

    // APayload as packets of AType of at most APacketSize bytes each, the
    // last one marked end of message.
    bool Send(quint8 AType, const QByteArray &APayload, int APacketSize = 4096);

private:
    bool Fill(bool AWait);
    bool Write(const QByteArray &ABytes);
    bool Whole() const;

    int FFd;
    TWait FWait;
    SSL *FSsl = nullptr;
    BIO *FIn = nullptr;
    BIO *FOut = nullptr;
    QByteArray FPlain;
    bool FClosed = false;
};

} // namespace TestSupport
