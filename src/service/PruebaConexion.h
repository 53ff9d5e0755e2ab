#pragma once

#include "platform/settings/DBEngineSettings.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The values of one connection test, taken on the user-interface thread
// (the password deciphered there: the crypt library is not asked from
// another thread), and the engine settings of config.ini at that moment.
struct TDatosPrueba
{
    QString Servidor;
    QString Base;
    QString Usuario;
    QString Clave;
    TDBEngineSettings Motor;
    // After the login, the databases of the server that the login can open
    // are read too (SQL Server only).
    bool ListarBases = false;
};

class TFDConnection;
class TXeltaDatosBase;

// Opens AConexion on a connection record: closes it, gives it the record's
// server, database, user and password, and opens it with its engine
// settings. Raises what the driver raises. The one way both "Probar" and
// the data modules connect.
void AbrirConRegistro(TFDConnection &AConexion, const QString &AServidor, const QString &ABase,
                      const QString &AUsuario, const QString &AClave);

// The values of a test with ADatosBase: its password deciphered, the engine
// settings as they are now; errors (the crypt library's) propagate.
TDatosPrueba DatosPrueba(TXeltaDatosBase *ADatosBase);

// What the engine told about the connection once it was open. On SQL
// Server: its name (@@servername), its version (the first line of
// @@version: "Microsoft SQL Server 2022 (RTM) - 16.0.1000.6 (X64)"), the
// database and the login as the server names them, and whether the
// connection is encrypted (the server's connectionproperty, else what
// Cifrado require or off implies; unknown with request when the server does
// not say). On SQLite: the library's version ("3.40.1") and the database
// file. What is not known stays empty.
struct TDetallesConexion
{
    TDBEngine Motor = TDBEngine::SqlServer;
    QString Servidor;
    QString Version;
    QString Base;
    QString Usuario;
    std::optional<bool> Cifrada;
    QString Archivo;
};

// What a test found. When it failed: what failed, in an administrator's
// words, then the driver's own text (never the password), and the class of
// the error. When it connected: the details, and with ListarBases the
// server's databases (or, when the server would not list them, why not in
// ErrorBases). Milisegundos: the login and the details, the listing left
// out.
struct TResultadoPrueba
{
    bool Conectada = false;
    QString Mensaje;
    QString Clase;
    TDetallesConexion Detalles;
    qint64 Milisegundos = 0;
    std::optional<QStringList> BasesServidor;
    QString ErrorBases;
};

// "Probar" for the window and the command line alike: a connection of its
// own with these values, opened and closed again. A SQLite file is opened
// read-only and must hold the table config; it is never created. Runs on
// any thread (the connection is made and dropped on the calling one).
// Everything it waits on shares one deadline of TiempoEspera (TPlazo): the
// lookup, the connect, the pre-login and TLS, the login, the queries of the
// driver and ours, a cancel; past it the link is cut and the test fails
// with the time limit's error.
TResultadoPrueba ProbarConexion(const TDatosPrueba &ADatos);

// One test on a thread of its own. Terminada is emitted on the owner's
// thread when the result is in. The thread owns what it uses (a copy of the
// values, its own connection, the shared result), so nothing waits for it:
// released before the attempt ends, the object lets the attempt run out by
// itself within TiempoEspera, and its result is dropped.
class TPruebaConexion : public QObject
{
    Q_OBJECT

public:
    // Starts at once.
    explicit TPruebaConexion(const TDatosPrueba &ADatos, QObject *AOwner = nullptr);
    ~TPruebaConexion() override;

    bool Lista() const;
    // Valid once Lista().
    const TResultadoPrueba &Resultado() const;

    // Nobody waits for the result any more: it is dropped, and the object
    // frees itself when the attempt ends.
    void Abandonar();

    // Attempts of this process still blocked in their connection, released
    // or not: at the program's end they are left to the operating system.
    static int EnCurso();

signals:
    void Terminada();

private:
    struct TEstado;

    void Fin();

    std::shared_ptr<TEstado> FEstado;
    bool FAbandonada = false;
};
