#pragma once

#include "TestSupport.h"
#include "platform/data/FDConnection.h"
#include "platform/data/FDTable.h"
#include "platform/settings/DBEngineSettings.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// One suite over both engines: the data-layer tests run the same test
// functions on SQLite and on SQL Server, the latter through the TDS
// stand-in (TTdsServer) on loopback, reached by the project's own
// connection (QODBC, unixODBC, FreeTDS), never by a shortcut.
namespace TestSupport {

class TTdsServer;

enum class TMotor { SQLite, SqlServer };
// "SQLite", "SQL Server".
QString NombreMotor(TMotor AMotor);

// Runs the test object that AMake builds for each engine, one after the
// other, each run headed by the engine's name. The environment variable
// CORVANA_MOTOR=sqlite|sqlserver keeps one. Answers the runs' status, 0
// when all passed.
int EnCadaMotor(int argc, char **argv, const std::function<std::unique_ptr<QObject>(TMotor)> &AMake);

// A database of the system's tables on one engine, in AFolder:
//  - SQLite: the file itself (sql/sqlite: schema, and the demo data);
//  - SQL Server: the stand-in serving a file of its own, built by the SQL
//    Server scripts as an installation runs them (sql/sqlserver/schema.sql
//    twice, as an update would run it again, then demo.sql), so that the
//    tables have SQL Server's column types and lengths.
// Check Error() after construction: empty when ready.
class TBaseMotor
{
public:
    enum TContenido { Vacia, Demo };
    TBaseMotor(TMotor AMotor, TContenido AContenido, const QString &AFolder);
    ~TBaseMotor();
    TBaseMotor(const TBaseMotor &) = delete;
    TBaseMotor &operator=(const TBaseMotor &) = delete;

    const QString &Error() const { return FError; }
    TMotor Motor() const { return FMotor; }
    bool SqlServer() const { return FMotor == TMotor::SqlServer; }
    // The SQLite file (on SQL Server, the one the stand-in serves).
    const QString &Archivo() const { return FArchivo; }
    // The stand-in; null on SQLite.
    TTdsServer *Servidor() const { return FServidor.get(); }
    // The connection record as a program stores it (section DB): server
    // "127.0.0.1,port" and database on SQL Server; on SQLite the file as
    // the database, no server.
    QString ServidorDB() const;
    QString BaseDB() const;
    static QString UsuarioDB() { return QStringLiteral("corvana"); }
    static QString ClaveDB() { return QStringLiteral("Clave-de-prueba"); }

    // The engine settings of section Conexion for a connection to it.
    TDBEngineSettings Ajustes(int ATiempoEspera = 15) const;
    // Sets a connection's engine settings and parameters for it; not opened.
    void Preparar(TFDConnection &AConnection, int ATiempoEspera = 15) const;
    // Section Conexion of AConfigIni as an installation sets it for this
    // engine (Motor, TiempoEspera; Cifrado off for the stand-in).
    void EscribirConexion(const QString &AConfigIni, int ATiempoEspera = 15) const;

    // What a helper program is given to reach the same database, and how it
    // prepares its connection from that.
    QStringList Argumentos() const;
    static void PrepararDesde(const QStringList &AArgumentos, TFDConnection &AConnection, int ATiempoEspera);

private:
    TMotor FMotor;
    QString FError;
    QString FArchivo;
    std::unique_ptr<TTdsServer> FServidor;
};

// A connection to a database of either engine and the table config on it,
// ordered by id_config, as the base data module binds them for the
// settings store.
class TTablaConfig
{
public:
    TTablaConfig(const TBaseMotor &ABase, int ATiempoEspera = 15);
    // For helper programs: from TBaseMotor::Argumentos.
    TTablaConfig(const QStringList &AArgumentos, int ATiempoEspera);
    TFDConnection &Connection() { return FConnection; }
    TFDTable &Table() { return FTable; }

private:
    void Bind();
    TFDConnection FConnection;
    TFDTable FTable;
};

} // namespace TestSupport

Q_DECLARE_METATYPE(TestSupport::TMotor)
