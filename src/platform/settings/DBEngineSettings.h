#pragma once

#include <QString>

enum class TDBEngine { SqlServer, SQLite };

// Encryption of a SQL Server connection: Request encrypts when the server
// can, Require refuses a server that cannot and checks its certificate, Off
// never encrypts.
enum class TCifrado { Request, Require, Off };

// Which engine the connections use and how: an installation setting, read
// from section Conexion of config.ini (never written by this system).
//   Motor        SQLServer (default) or SQLite
//   DriverODBC   ODBC driver name for SQL Server (default FreeTDS)
//   TiempoEspera login time limit in seconds, 1..3600 (default 15; 0 or
//                less, which ODBC would take as "no limit", also gives 15;
//                more than 3600 gives 3600). Also how long a writer waits
//                for a busy SQLite file and a counter step for its lock.
//   VersionTDS   TDS protocol version, pinned (default 7.4)
//   Base         SQLite database file for connections given no database,
//                relative to the folder of config.ini
//   Cifrado      request (default), require or off
//   CertificadoCA with require: a file of trusted certificate authorities
//                instead of the system's store (relative like Base)
struct TDBEngineSettings
{
    TDBEngine Motor = TDBEngine::SqlServer;
    QString DriverODBC = QStringLiteral("FreeTDS");
    int TiempoEspera = 15;
    QString VersionTDS = QStringLiteral("7.4");
    QString Base; // absolute path once loaded
    TCifrado Cifrado = TCifrado::Request;
    QString CertificadoCA; // absolute path once loaded; empty: the system's store
    QString Carpeta;       // the folder of config.ini, with its final "/"

    // The range of TiempoEspera. An unbounded wait is never wanted, and in
    // milliseconds the limit must still fit an int.
    static constexpr int TiempoEsperaPredeterminado = 15;
    static constexpr int TiempoEsperaMaximo = 3600;
    // ASegundos brought into that range as Load does.
    static int TiempoEsperaValido(int ASegundos);
    // TiempoEspera in milliseconds, brought into its range first.
    int TiempoEsperaMs() const;

    // The SQLite database file of a connection whose database is ADatabase:
    // that name, relative to the settings folder; without one, Base.
    QString ArchivoSQLite(const QString &ADatabase) const;

    // "SQLServer"/"SQLite" and "request"/"require"/"off", as written in
    // config.ini.
    QString NombreMotor() const;
    QString NombreCifrado() const;

    // The file of trusted certificate authorities that a required
    // encryption checks the server's certificate against: CertificadoCA, or
    // the system's store.
    QString ArchivoAutoridades() const;
    static QString AlmacenSistema();

    // Reads the file as it is now; a missing file or key gives the defaults.
    // An unknown Motor or Cifrado raises EDatabaseError.
    static TDBEngineSettings Load(const QString &AIniFile);
    // config.ini of the settings folder (Application::SettingsDir()).
    static TDBEngineSettings Load();
};
