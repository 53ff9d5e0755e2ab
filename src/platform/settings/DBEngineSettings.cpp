/*
 * Reads section Conexion of config.ini through the table of settings into a TDBEngineSettings. It
 * turns Motor and Cifrado into enums, brings the timeout into range, and makes file paths absolute
 * against the folder of config.ini. The other members derive values from the loaded settings: the
 * SQLite file of a connection, the file of authorities and the names written back to config.ini.
 * An unknown Motor or Cifrado stops the load with EDatabaseError.
 */
#include "DBEngineSettings.h"

#include "TablaAjustes.h"
#include "platform/ini/Application.h"
#include "platform/ini/IniFiles.h"
#include "platform/text/Exceptions.h"

#include <QDir>
#include <QFileInfo>

TDBEngineSettings TDBEngineSettings::Load(const QString &AIniFile)
{
    using namespace TablaAjustes;
    TIniFile ini(AIniFile);
    TDBEngineSettings result;

    const QString motor = Leer(ini, TIdAjuste::Motor).trimmed();
    // Both a missing key (the table's default is SQLServer) and an empty value give SQL Server.
    // Letter case is ignored, so "sqlite" selects SQLite.
    if (motor.isEmpty() || motor.compare(QStringLiteral("SQLServer"), Qt::CaseInsensitive) == 0)
        result.Motor = TDBEngine::SqlServer;
    else if (motor.compare(QStringLiteral("SQLite"), Qt::CaseInsensitive) == 0)
        result.Motor = TDBEngine::SQLite;
    else
        throw EDatabaseError(QStringLiteral("Unknown database engine '%1' in %2, section Conexion, key Motor "
                                            "(SQLServer or SQLite)").arg(motor, AIniFile));

    const QString driver = Leer(ini, TIdAjuste::DriverODBC);
    // An empty value keeps the struct's default; the same holds for VersionTDS below.
    if (!driver.isEmpty())
        result.DriverODBC = driver;
    // 0 or -5 give 15, 30 stays 30, and 9000 gives 3600.
    result.TiempoEspera = TiempoEsperaValido(LeerEntero(ini, TIdAjuste::TiempoEspera));
    const QString tds = Leer(ini, TIdAjuste::VersionTDS);
    if (!tds.isEmpty())
        result.VersionTDS = tds;
    const QDir carpeta = QFileInfo(AIniFile).absoluteDir();
    // Base and CertificadoCA are resolved against this folder, not the working folder. With
    // config.ini in /opt/app, Base=datos/a.db gives /opt/app/datos/a.db, while an absolute value
    // stays as written.
    result.Carpeta = carpeta.absolutePath() + QLatin1Char('/');
    const QString base = Leer(ini, TIdAjuste::BaseSQLite);
    if (!base.isEmpty())
        result.Base = QDir::cleanPath(carpeta.absoluteFilePath(base));

    const QString cifrado = Leer(ini, TIdAjuste::Cifrado).trimmed();
    if (cifrado.isEmpty() || cifrado.compare(QStringLiteral("request"), Qt::CaseInsensitive) == 0)
        result.Cifrado = TCifrado::Request;
    else if (cifrado.compare(QStringLiteral("require"), Qt::CaseInsensitive) == 0)
        result.Cifrado = TCifrado::Require;
    else if (cifrado.compare(QStringLiteral("off"), Qt::CaseInsensitive) == 0)
        result.Cifrado = TCifrado::Off;
    else
        throw EDatabaseError(QStringLiteral("Unknown encryption setting '%1' in %2, section Conexion, key Cifrado "
                                            "(request, require or off)").arg(cifrado, AIniFile));
    const QString ca = Leer(ini, TIdAjuste::CertificadoCA);
    if (!ca.isEmpty())
        result.CertificadoCA = QDir::cleanPath(carpeta.absoluteFilePath(ca));
    return result;
}

int TDBEngineSettings::TiempoEsperaValido(int ASegundos)
{
    if (ASegundos <= 0)
        return TiempoEsperaPredeterminado;
    return qMin(ASegundos, TiempoEsperaMaximo);
}

int TDBEngineSettings::TiempoEsperaMs() const
{
    // The maximum gives 3,600,000 ms, which fits an int.
    return TiempoEsperaValido(TiempoEspera) * 1000;
}

QString TDBEngineSettings::ArchivoSQLite(const QString &ADatabase) const
{
    // A blank name falls back to Base, which stays empty when config.ini sets none.
    if (ADatabase.trimmed().isEmpty())
        return Base;
    return QDir::cleanPath(QDir(Carpeta).absoluteFilePath(ADatabase.trimmed()));
}

QString TDBEngineSettings::ArchivoAutoridades() const
{
    return CertificadoCA.isEmpty() ? AlmacenSistema() : CertificadoCA;
}

QString TDBEngineSettings::AlmacenSistema()
{
    // Debian's bundle of the authorities in /etc/ssl/certs (update-ca-certificates).
    return QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
}

QString TDBEngineSettings::NombreMotor() const
{
    return Motor == TDBEngine::SQLite ? QStringLiteral("SQLite") : QStringLiteral("SQLServer");
}

QString TDBEngineSettings::NombreCifrado() const
{
    switch (Cifrado) {
    case TCifrado::Require:
        return QStringLiteral("require");
    case TCifrado::Off:
        return QStringLiteral("off");
    case TCifrado::Request:
        // Request leaves the switch for the common return, which also serves any value outside the
        // enum.
        break;
    }
    return QStringLiteral("request");
}

TDBEngineSettings TDBEngineSettings::Load()
{
    return Load(Application::SettingsDir() + QStringLiteral("config.ini"));
}
