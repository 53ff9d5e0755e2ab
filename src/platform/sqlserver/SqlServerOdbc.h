#pragma once

#include <QByteArray>
#include <QString>

struct TDBEngineSettings;

// The SQL Server path through unixODBC and FreeTDS: where to connect, the
// DSN-less connection string, and the lookup of a named instance's port.
namespace SqlServerOdbc {

// A server name as users write it: "host", "host\instance", "host,port",
// optionally prefixed "tcp:"; "." and "(local)" are this machine.
struct TServerAddress
{
    QString Host;
    QString Instance; // empty: connect to Port
    quint16 Port = 1433;
};
// Raises EFDDBEngineException for a port that is no number in 1..65535.
TServerAddress ParseServer(const QString &AServer);

// One value of the connection string, braced. FreeTDS (1.3) ends a braced
// value at the first "}" followed by ";" and takes everything before it
// literally (a doubled "}}" stays doubled), so a value is sent as "{" + value
// + "}" and a value holding "};" (or a NUL) cannot be sent at all: raises
// EFDDBEngineException naming AKey, never showing the value.
QString QuoteValue(const QString &AKey, const QString &AValue);

// "DRIVER={..};Server={..};Port={..};Database={..};UID={..};PWD={..};
// TDS_Version={..};Encryption={..};ClientCharset=UTF-8;" - every value from
// outside braced. Encryption is the one name FreeTDS 1.3 honours (off,
// request, require; "Encrypt" is ignored). With require, "Servername={..}"
// names the section of TrustSection in place of "Server={..}", so that
// FreeTDS checks the server's certificate.
QString ConnectionString(const TDBEngineSettings &ASettings, const QString &AHost, quint16 APort,
                         const QString &ADatabase, const QString &AUser, const QString &APassword);

// The SQL Server Resolution Protocol request for one instance (0x04, the
// name, a terminating 0) and the port in the answer (0x05, 16-bit
// little-endian length, "ServerName;H;InstanceName;I;...;tcp;49172;;").
// ParseResponse gives 0 when the datagram is no answer for AInstance or the
// instance has no TCP port.
QByteArray InstanceRequest(const QString &AInstance);
quint16 ParseResponse(const QByteArray &ADatagram, const QString &AInstance);

// Asks the SQL Server Browser service on AHost (UDP ABrowserPort) for the TCP
// port of AInstance, resending every second, for at most ATimeoutMs in all.
// Raises EFDDBEngineException when the host is unknown, nothing listens
// there, no answer comes in time or the instance has no TCP port.
quint16 InstancePort(const QString &AHost, const QString &AInstance, int ATimeoutMs,
                     quint16 ABrowserPort = 1434);

// What a server answers about encryption in its pre-login reply (TDS): 0
// off, 1 on, 2 not supported, 3 required; -1 when it could not be asked
// within ATimeoutMs (nothing listens, no answer, not TDS).
int PreLoginEncryption(const QString &AHost, quint16 APort, int ATimeoutMs);

// The largest file of authorities read: the system's whole store is about 200 KB.
constexpr qint64 KMaxAuthoritiesBytes = 16 * 1024 * 1024;

// FreeTDS 1.3 checks a server's certificate (chain and name) only when it
// is given a file of trusted authorities, and takes that file from a
// freetds.conf section alone: no connection-string attribute carries it.
// This process's own freetds.conf gets one section per host and authorities
// file: "host", "ca file" and "check certificate hostname = yes". Gives the
// section's name. Raises EFDDBEngineException naming the setting (Server,
// CertificadoCA), never the value, when a value cannot be written there (a
// line break, ";#[]", or a line longer than the 255 bytes FreeTDS reads at
// once), or the file cannot be written.
// The file lives in a private folder under $TMPDIR (0700, a name nobody can
// guess), checked before every use (owner, mode, type, still at its path)
// and replaced by a new folder when the check fails; it is removed at exit
// and on SIGINT, SIGTERM and SIGHUP, whose usual action then follows.
QString TrustSection(const QString &AHost, const QString &ACaFile);
// That freetds.conf as FreeTDS finds it: FREETDSCONF, set as the program
// loads to a path through a descriptor of this process that holds the
// folder, so that it always names the folder checked last.
QString FreeTdsConf();
// The folder's own path; empty before the first section.
QString FreeTdsConfFolder();

// What the server's certificate is, read from a TLS handshake of our own
// inside the pre-login exchange: FreeTDS only says that the connection
// failed. Trusted: signed by an authority of ACaFile and issued for AHost.
enum class TCertificateCheck { Unknown, Trusted, NotTrusted, OtherName };
// Unknown when nothing answers within ATimeoutMs, the server cannot
// encrypt, the handshake fails before the certificate, or ACaFile cannot be
// read.
TCertificateCheck CheckCertificate(const QString &AHost, quint16 APort, const QString &ACaFile, int ATimeoutMs);

} // namespace SqlServerOdbc
