#pragma once

#include "platform/DBEngineSettings.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <thread>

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

// What a test found. When it failed: what failed, in an administrator's
// words, then the driver's own text (never the password), and the class of
// the error.
struct TResultadoPrueba
{
    bool Conectada = false;
    QString Mensaje;
    QString Clase;
};

// "Probar" for the window and the command line alike: a connection of its
// own with these values, opened and closed again. A SQLite file is opened
// read-only and must hold the table config; it is never created. Runs on
// any thread (the connection is made and dropped on the calling one).
TResultadoPrueba ProbarConexion(const TDatosPrueba &ADatos);

// One test on a thread of its own. Terminada is emitted on the owner's
// thread when the result is in. The destructor waits for the thread: an
// attempt ends by itself within the login limit, and nothing the thread
// uses belongs to anyone else.
class TPruebaConexion : public QObject
{
    Q_OBJECT

public:
    // Starts at once.
    explicit TPruebaConexion(const TDatosPrueba &ADatos, QObject *AOwner = nullptr);
    ~TPruebaConexion() override;

    bool Lista() const { return FLista.load(); }
    // Valid once Lista().
    const TResultadoPrueba &Resultado() const { return FResultado; }

    // Nobody waits for the result any more: it is dropped, and the object
    // frees itself when the attempt ends.
    void Abandonar();

signals:
    void Terminada();

private:
    void Fin();

    TResultadoPrueba FResultado;
    std::atomic<bool> FLista{false};
    bool FAbandonada = false;
    std::thread FHilo;
};
