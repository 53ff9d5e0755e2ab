#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <thread>

// Stand-ins for a SQL Server on loopback, for the connection's failures
// through the real unixODBC and FreeTDS: each serves its socket on a thread
// of its own until it goes away.
namespace TestSupport {

// A TCP port on 127.0.0.1 where nothing listens.
quint16 ClosedPort();
// The same for UDP.
quint16 ClosedUdpPort();

class TLoopbackStandIn
{
public:
    virtual ~TLoopbackStandIn();
    TLoopbackStandIn(const TLoopbackStandIn &) = delete;
    TLoopbackStandIn &operator=(const TLoopbackStandIn &) = delete;
    quint16 Port() const { return FPort; }
    bool Listening() const { return FFd >= 0; }
    // The TCP connections accepted so far.
    int Connections() const { return FConnections; }

protected:
    TLoopbackStandIn() = default;
    // AType SOCK_STREAM or SOCK_DGRAM; APort 0 for any free port.
    void Start(int AType, quint16 APort);
    void Stop();
    // Waits until AFd is readable; false when the stand-in is stopping.
    bool WaitReadable(int AFd);
    // Accepts the next TCP connection (counted); -1 when none came.
    int Accept();
    virtual void Serve() = 0;
    int FFd = -1;

private:
    quint16 FPort = 0;
    int FStop[2] = {-1, -1};
    std::thread FThread;
    std::atomic<int> FConnections{0};
};

// A TCP listener that accepts connections and never answers.
class TSilentListener : public TLoopbackStandIn
{
public:
    TSilentListener();
    ~TSilentListener() override;

protected:
    void Serve() override;
};

// Speaks just enough TDS to refuse a login: answers the pre-login packet
// (no encryption) and the login with one error message, as SQL Server does
// for a wrong password (18456) or a database it cannot open (4060). Keeps
// what each login record carried.
class TRefusingServer : public TLoopbackStandIn
{
public:
    struct TLogin
    {
        QString User, Password, Database;
    };

    TRefusingServer(int ANumber, const QString &AMessage);
    ~TRefusingServer() override;
    QList<TLogin> Logins() const;

protected:
    void Serve() override;

private:
    int FNumber;
    QString FMessage;
    mutable QMutex FMutex;
    QList<TLogin> FLogins;
};

// Speaks TDS with encryption, as SQL Server does: answers the pre-login
// with encryption on, runs the TLS handshake (TLS 1.2, with ACertificado and
// AClave, PEM files) inside pre-login packets, then answers the login with a
// LOGINACK and DONE, and every later request with DONE. A client that
// refuses the certificate breaks off the handshake: Logins() counts only
// the logins answered.
class TTlsServer : public TLoopbackStandIn
{
public:
    TTlsServer(const QString &ACertificado, const QString &AClave);
    ~TTlsServer() override;
    int Logins() const { return FLogins; }

protected:
    void Serve() override;

private:
    void Session(int AClient);
    struct TContext;
    std::unique_ptr<TContext> FContext;
    std::atomic<int> FLogins{0};
};

// A SQL Server Browser on UDP 127.0.0.1:APort answering every request with
// AAnswer, or never when it is empty. Keeps the requests.
class TFakeBrowser : public TLoopbackStandIn
{
public:
    TFakeBrowser(quint16 APort, const QByteArray &AAnswer);
    ~TFakeBrowser() override;
    QList<QByteArray> Requests() const;
    // A browser's answer datagram around the text.
    static QByteArray Answer(const QString &AText);

protected:
    void Serve() override;

private:
    QByteArray FAnswer;
    mutable QMutex FMutex;
    QList<QByteArray> FRequests;
};

} // namespace TestSupport
