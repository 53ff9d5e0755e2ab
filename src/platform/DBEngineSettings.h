#pragma once

#include <QString>

enum class TDBEngine { SqlServer, SQLite };

// Which engine the connections use and how: an installation setting, read
// from section Conexion of config.ini (never written by this system).
//   Motor        SQLServer (default) or SQLite
//   DriverODBC   ODBC driver name for SQL Server (default FreeTDS)
//   TiempoEspera login time limit in seconds (default 15; 0 or less, which
//                ODBC would take as "no limit", also gives 15)
//   VersionTDS   TDS protocol version, pinned (default 7.4)
//   Base         SQLite database file, relative to the folder of config.ini
struct TDBEngineSettings
{
    TDBEngine Motor = TDBEngine::SqlServer;
    QString DriverODBC = QStringLiteral("FreeTDS");
    int TiempoEspera = 15;
    QString VersionTDS = QStringLiteral("7.4");
    QString Base; // absolute path once loaded

    // Reads the file as it is now; a missing file or key gives the defaults.
    // An unknown Motor raises EDatabaseError.
    static TDBEngineSettings Load(const QString &AIniFile);
    // config.ini of the settings folder (Application::SettingsDir()).
    static TDBEngineSettings Load();
};
