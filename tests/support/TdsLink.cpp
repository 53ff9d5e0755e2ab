/*
 * Carries whole TDS packets over one socket, either bare or through an OpenSSL session that reads
 * and writes memory BIOs instead of the socket. Fill moves received bytes into FPlain, straight or
 * after SSL_read has decrypted them from FIn. Whole and ReadPacket then cut packets out of FPlain
 * by the big-endian length in header bytes 2-3. StartTls must run right after the pre-login reply:
 * from then on Send encrypts through FOut and Fill decrypts everything. During the handshake,
 * OpenSSL's output leaves wrapped in pre-login packets of type 0x12.
 */
#include "TdsLink.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestSupport {

namespace {

// Builds one packet from ACount bytes of APayload starting at AFrom. The 8-byte header holds type,
// status, total length big-endian with the header counted (8 + 500 = 508 gives 0x01 0xFC), two
// zero bytes, the packet number and a zero byte. The length is written in 16 bits only.
QByteArray Packet(quint8 AType, quint8 AStatus, const QByteArray &APayload, qsizetype AFrom, qsizetype ACount,
                  quint8 ANumber)
{
    const qsizetype length = 8 + ACount;
    QByteArray packet;
    packet.reserve(length);
    packet.append(char(AType)).append(char(AStatus)).append(char(length >> 8)).append(char(length & 0xff));
    packet.append(char(0)).append(char(0)).append(char(ANumber)).append(char(0));
    return packet.append(APayload.constData() + AFrom, ACount);
}

} // namespace

QByteArray Ucs2(const QString &AText)
{
    // Two bytes per UTF-16 code unit, taken directly from QString's own storage; no terminator is
    // added.
    return QByteArray(reinterpret_cast<const char *>(AText.utf16()), AText.size() * 2);
}

QString FromUcs2(const QByteArray &AData)
{
    // The division drops an odd trailing byte.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(AData.constData()), AData.size() / 2);
}

QString LoginText(const QByteArray &ABody, int AIndex, bool APassword)
{
    // The offset table starts 36 bytes into the LOGIN7 body with 4 bytes per entry: a 16-bit
    // little-endian offset, then a 16-bit length in characters. For example, AIndex 2 reads bytes
    // 44..47.
    const int at = 36 + 4 * AIndex;
    // A body too short to hold the entry gives an empty text, which Session treats like a missing
    // field.
    if (ABody.size() < at + 4)
        return QString();
    const int offset = quint8(ABody.at(at)) | (quint8(ABody.at(at + 1)) << 8);
    const int chars = quint8(ABody.at(at + 2)) | (quint8(ABody.at(at + 3)) << 8);
    QByteArray bytes = ABody.mid(offset, 2 * chars);
    if (APassword) {
        for (char &c : bytes) {
            const quint8 b = quint8(c) ^ 0xA5;
            c = char(quint8((b >> 4) | (b << 4)));
        }
    }
    return FromUcs2(bytes);
}

TTdsLink::TTdsLink(int AFd, TWait AWait)
    : FFd(AFd)
    , FWait(std::move(AWait))
{
}

TTdsLink::~TTdsLink()
{
    // SSL_free also frees the two memory BIOs handed over by SSL_set_bio, so they are not freed on
    // their own. The socket stays open because the link does not own it.
    if (FSsl)
        SSL_free(FSsl);
    // Empties this thread's OpenSSL error queue so a later TLS call on the same thread does not
    // see a stale error.
    ERR_clear_error();
}

bool TTdsLink::Write(const QByteArray &ABytes)
{
    // send may take fewer bytes than asked, so the loop continues until every byte is out.
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of SIGPIPE. A zero or
    // negative result gives false, possibly after part of the data was sent.
    qsizetype sent = 0;
    while (sent < ABytes.size()) {
        const ssize_t n = ::send(FFd, ABytes.constData() + sent, size_t(ABytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

bool TTdsLink::StartTls(SSL_CTX *AContext)
{
    // The handshake runs on memory BIOs. Whatever OpenSSL writes to FOut is sent by flush, and
    // every record read from the socket is pushed into FIn by hand.
    FSsl = SSL_new(AContext);
    FIn = BIO_new(BIO_s_mem());
    FOut = BIO_new(BIO_s_mem());
    SSL_set_bio(FSsl, FIn, FOut);
    SSL_set_accept_state(FSsl);
    // Drains all that OpenSSL queued. Each chunk of up to 4000 bytes goes in its own pre-login
    // packet with end-of-message status and packet number 1.
    const auto flush = [&] {
        char buffer[4000];
        int got = 0;
        bool ok = true;
        while ((got = BIO_read(FOut, buffer, sizeof buffer)) > 0)
            ok = ok && Write(Packet(0x12, 0x01, QByteArray(buffer, got), 0, got, 1));
        return ok;
    };
    for (;;) {
        const int done = SSL_do_handshake(FSsl);
        // Flushes even after the final step, so the server's last flight reaches the client before
        // true is returned.
        if (!flush())
            return false;
        if (done == 1)
            return true;
        // Only WANT_READ can be served here. Any other state, or FWait giving up, ends the
        // handshake as failed.
        if (SSL_get_error(FSsl, done) != SSL_ERROR_WANT_READ || (FWait && !FWait(FFd))) {
            ERR_clear_error();
            return false;
        }
        char first = 0;
        // Peeks one byte to tell a pre-login packet (0x12) from a bare TLS record; a client may
        // send its last flight either way.
        if (::recv(FFd, &first, 1, MSG_PEEK) != 1)
            return false;
        QByteArray record;
        // Wrapped record: the 8-byte TDS header is consumed and only the length - 8 payload bytes
        // reach OpenSSL.
        if (quint8(first) == 0x12) {
            char header[8];
            if (::recv(FFd, header, sizeof header, MSG_WAITALL) != sizeof header)
                return false;
            const int length = (quint8(header[2]) << 8) | quint8(header[3]);
            if (length < 8)
                return false;
            record.resize(length - 8);
        } else {
            char header[5];
            if (::recv(FFd, header, sizeof header, MSG_WAITALL) != sizeof header)
                return false;
            record = QByteArray(header, sizeof header);
            record.resize(5 + ((quint8(header[3]) << 8) | quint8(header[4])));
        }
        // from is where the still-unread part of record begins: 0 for a wrapped payload, 5 after a
        // kept record header.
        const qsizetype from = quint8(first) == 0x12 ? 0 : 5;
        if (record.size() > from
            && ::recv(FFd, record.data() + from, size_t(record.size() - from), MSG_WAITALL) != record.size() - from)
            return false;
        // Feeds the record to OpenSSL, then loops so SSL_do_handshake can take the next step.
        BIO_write(FIn, record.constData(), int(record.size()));
    }
}

bool TTdsLink::Fill(bool AWait)
{
    // Once the peer has gone, every later read fails at once without touching the socket.
    if (FClosed)
        return false;
    if (AWait) {
        // With AWait, blocks in FWait, or in recv when no FWait was given. Without AWait, a
        // zero-timeout poll returns true having read nothing when no data is pending.
        if (FWait && !FWait(FFd))
            return false;
    } else {
        pollfd p{FFd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            return true;
    }
    char buffer[16384];
    const ssize_t got = ::recv(FFd, buffer, sizeof buffer, 0);
    // Zero from recv is the peer's orderly close. Marking FClosed makes later calls fail without
    // reading.
    if (got <= 0) {
        FClosed = true;
        return false;
    }
    if (!FSsl) {
        FPlain.append(buffer, got);
        return true;
    }
    // Under TLS the raw bytes go to FIn, and all plaintext that SSL_read can produce so far is
    // appended to FPlain.
    BIO_write(FIn, buffer, int(got));
    int read = 0;
    while ((read = SSL_read(FSsl, buffer, sizeof buffer)) > 0)
        FPlain.append(buffer, read);
    const int error = SSL_get_error(FSsl, read);
    // WANT_READ means a record is still incomplete. A close_notify or a protocol error ends the
    // link; other errors are cleared and the link stays open.
    if (error != SSL_ERROR_WANT_READ) {
        ERR_clear_error();
        if (error == SSL_ERROR_ZERO_RETURN || error == SSL_ERROR_SSL) {
            FClosed = true;
            return false;
        }
    }
    return true;
}

bool TTdsLink::Whole() const
{
    // Less than a header means the length cannot be known yet.
    if (FPlain.size() < 8)
        return false;
    const int length = (quint8(FPlain.at(2)) << 8) | quint8(FPlain.at(3));
    // A declared length below 8 counts as whole so that ReadPacket can refuse it instead of
    // waiting for ever.
    return length < 8 || FPlain.size() >= length;
}

bool TTdsLink::ReadPacket(QByteArray &APacket)
{
    while (!Whole()) {
        if (!Fill(true))
            return false;
    }
    const int length = (quint8(FPlain.at(2)) << 8) | quint8(FPlain.at(3));
    if (length < 8) {
        FClosed = true;
        return false;
    }
    // Bytes beyond this packet stay in FPlain for the next call.
    APacket = FPlain.left(length);
    FPlain.remove(0, length);
    return true;
}

bool TTdsLink::PacketReady(bool &AClosed)
{
    // At most one non-blocking read, so the cancel check can call this while a statement runs.
    if (!Whole())
        Fill(false);
    AClosed = FClosed;
    return Whole();
}

quint8 TTdsLink::ReadyType() const
{
    // The first buffered byte is the packet type; 0 when nothing is buffered.
    return FPlain.isEmpty() ? 0 : quint8(FPlain.at(0));
}

bool TTdsLink::Send(quint8 AType, const QByteArray &APayload, int APacketSize)
{
    // Payload room per packet is max(512, APacketSize) - 8, so 4096 gives 4088-byte slices.
    // Packets are numbered from 1 and only the last carries status 0x01.
    const int room = qMax(512, APacketSize) - 8;
    QByteArray wire;
    quint8 number = 1;
    qsizetype at = 0;
    // The do-while runs once even for an empty payload, which is then sent as one header-only
    // packet.
    do {
        const qsizetype count = qMin<qsizetype>(room, APayload.size() - at);
        const bool last = at + count >= APayload.size();
        wire += Packet(AType, last ? 0x01 : 0x00, APayload, at, count, number++);
        at += count;
    } while (at < APayload.size());
    if (!FSsl)
        return Write(wire);
    // Under TLS the whole packet image is encrypted in slices of 16384 bytes. Each slice's
    // ciphertext is written bare to the socket, not wrapped in pre-login packets.
    for (qsizetype from = 0; from < wire.size(); from += 16384) {
        const int count = int(qMin<qsizetype>(16384, wire.size() - from));
        if (SSL_write(FSsl, wire.constData() + from, count) != count)
            return false;
        char buffer[16384];
        int got = 0;
        while ((got = BIO_read(FOut, buffer, sizeof buffer)) > 0)
            if (!Write(QByteArray(buffer, got)))
                return false;
    }
    return true;
}

} // namespace TestSupport
