/*
 * Reads section Conexion of an ini file over the struct's defaults, replacing each default only
 * when its key gives a usable value; the argument-free Load reads config.ini of the settings
 * folder.
 */
#include "DBEngineSettings.h"

#include "Application.h"
#include "DataSet.h"
#include "IniFiles.h"

#include <QDir>
#include <QFileInfo>

TDBEngineSettings TDBEngineSettings::Load(const QString &AIniFile)
{
    static const QString section = QStringLiteral("Conexion");
    TIniFile ini(AIniFile);
    TDBEngineSettings result;

    const QString motor = ini.ReadString(section, QStringLiteral("Motor"), QString()).trimmed();
    // Matching is case-blind after trimming, so " sqlite " selects SQLite, and an empty or missing
    // Motor means SQL Server.
    if (motor.isEmpty() || motor.compare(QStringLiteral("SQLServer"), Qt::CaseInsensitive) == 0)
        result.Motor = TDBEngine::SqlServer;
    else if (motor.compare(QStringLiteral("SQLite"), Qt::CaseInsensitive) == 0)
        result.Motor = TDBEngine::SQLite;
    else
        throw EDatabaseError(QStringLiteral("Unknown database engine '%1' in %2, section Conexion, key Motor "
                                            "(SQLServer or SQLite)").arg(motor, AIniFile));

    const QString driver = ini.ReadString(section, QStringLiteral("DriverODBC"), QString());
    if (!driver.isEmpty())
        result.DriverODBC = driver;
    // A missing or non-numeric value comes back as the current 15, and a value of 0 or less is
    // ignored as well.
    const int timeout = ini.ReadInteger(section, QStringLiteral("TiempoEspera"), result.TiempoEspera);
    if (timeout > 0)
        result.TiempoEspera = timeout;
    const QString tds = ini.ReadString(section, QStringLiteral("VersionTDS"), QString());
    if (!tds.isEmpty())
        result.VersionTDS = tds;
    const QString base = ini.ReadString(section, QStringLiteral("Base"), QString());
    // A relative Base resolves against the ini file's folder, so Base=data/x.db in
    // /opt/c/config.ini gives /opt/c/data/x.db.
    if (!base.isEmpty())
        result.Base = QDir::cleanPath(QFileInfo(AIniFile).absoluteDir().absoluteFilePath(base));
    return result;
}

TDBEngineSettings TDBEngineSettings::Load()
{
    return Load(Application::SettingsDir() + QStringLiteral("config.ini"));
}
