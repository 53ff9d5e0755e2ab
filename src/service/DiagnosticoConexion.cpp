/*
 * Turns the text of a failed connection into a Spanish sentence an administrator can act on.
 * DiagnosticoConexion looks for known English phrases in the driver's text, ignoring case, and the
 * first match in a fixed order decides the message. SQLite settings take their own branch, which
 * always answers. The SQL Server branch parses the server name first and answers empty when
 * nothing matches. DetalleFalloConexion puts that sentence before the exception's own message, and
 * its shorter overload loads the engine settings first.
 */
#include "DiagnosticoConexion.h"

#include "platform/data/DataSet.h"
#include "platform/settings/DBEngineSettings.h"
#include "platform/sqlserver/SqlServerOdbc.h"
#include "platform/text/Exceptions.h"

namespace {

// Each check below depends on the exact English wording of the driver or connection layer; a
// phrase that changes there stops matching, and the text falls to a later check or to the empty
// result.
bool Has(const QString &AText, const char *APart)
{
    return AText.contains(QLatin1String(APart), Qt::CaseInsensitive);
}

// Quotes a value for the messages; an empty server or base shows as two quotes, so the blank is
// visible.
QString Q(const QString &AText)
{
    return QStringLiteral("\"") + AText + QStringLiteral("\"");
}

} // namespace

QString DiagnosticoConexion(const QString &ATextoDriver, const TDBEngineSettings &AMotor, const QString &AServidor,
                            const QString &ABase, const QString &AUsuario)
{
    const QString &t = ATextoDriver;
    // Every SQLite answer names the file that ArchivoSQLite derives from ABase, and the last line
    // is a general one, so this branch never returns empty.
    if (AMotor.Motor == TDBEngine::SQLite) {
        const QString archivo = Q(AMotor.ArchivoSQLite(ABase));
        if (Has(t, "No SQLite database file"))
            return QStringLiteral("No se indicó el archivo de la base de datos SQLite (Base).");
        if (Has(t, "SQLite database file not found"))
            return QStringLiteral("No existe el archivo de la base de datos SQLite %1.").arg(archivo);
        if (Has(t, "SQLite database file cannot be used"))
            return QStringLiteral("No se puede usar el archivo de la base de datos SQLite %1: no es un archivo "
                                  "regular o cambió mientras se abría.")
                .arg(archivo);
        if (Has(t, "Qt SQL driver"))
            return QStringLiteral("Falta el controlador de Qt para SQLite (paquete libqt6sql6-sqlite).");
        if (Has(t, "file is not a database"))
            return QStringLiteral("El archivo %1 no es una base de datos SQLite.").arg(archivo);
        if (Has(t, "has no table config"))
            return QStringLiteral("El archivo %1 es una base de datos SQLite sin la tabla config: no es una base de "
                                  "datos de Corvana.")
                .arg(archivo);
        return QStringLiteral("No se pudo abrir la base de datos SQLite %1.").arg(archivo);
    }

    SqlServerOdbc::TServerAddress address;
    try {
        address = SqlServerOdbc::ParseServer(AServidor);
    } catch (const Exception &) {
        // Any Exception from ParseServer is reported as a bad port, before the driver's text is
        // read at all.
        return QStringLiteral("El nombre del servidor %1 tiene un puerto no válido.").arg(Q(AServidor));
    }
    const QString host = Q(address.Host);
    // The figure, in seconds, that the timeout and instance messages below quote.
    const int limite = TDBEngineSettings::TiempoEsperaValido(AMotor.TiempoEspera);

    if (Has(t, "Qt SQL driver"))
        return QStringLiteral("Falta el controlador de Qt para ODBC (paquete libqt6sql6-odbc).");
    // Either phrase means the ODBC driver named in the settings could not be loaded.
    if (Has(t, "Can't open lib") || Has(t, "Data source name not found"))
        return QStringLiteral("No está instalado el controlador ODBC %1 (paquete tdsodbc; clave DriverODBC de "
                              "la sección Conexion de config.ini).")
            .arg(Q(AMotor.DriverODBC));
    if (Has(t, "does not support encryption"))
        return QStringLiteral("El servidor %1 no admite conexiones cifradas, y la configuración las exige (clave "
                              "Cifrado=require de la sección Conexion de config.ini).")
            .arg(host);
    if (Has(t, "Cannot read the file of trusted certificate authorities"))
        return QStringLiteral("No se puede leer el archivo de autoridades de certificación %1, con el que la "
                              "configuración exige comprobar el certificado del servidor (claves Cifrado=require y "
                              "CertificadoCA de la sección Conexion de config.ini).")
            .arg(Q(AMotor.ArchivoAutoridades()));
    // Which authority list was used depends on CertificadoCA: empty means the system store,
    // otherwise the given file; both messages name ArchivoAutoridades().
    if (Has(t, "certificate is not trusted"))
        return AMotor.CertificadoCA.isEmpty()
            ? QStringLiteral("El certificado del servidor %1 no es de confianza: no lo firma ninguna autoridad del "
                             "almacén del sistema (%2). Indique el archivo de la autoridad que lo firmó en la clave "
                             "CertificadoCA de la sección Conexion de config.ini.")
                  .arg(host, Q(AMotor.ArchivoAutoridades()))
            : QStringLiteral("El certificado del servidor %1 no es de confianza: no lo firma ninguna autoridad del "
                             "archivo %2 (clave CertificadoCA de la sección Conexion de config.ini).")
                  .arg(host, Q(AMotor.ArchivoAutoridades()));
    if (Has(t, "does not match its certificate"))
        return QStringLiteral("El nombre del servidor %1 no coincide con el de su certificado: escriba el servidor con "
                              "el nombre para el que se emitió el certificado (la configuración exige cifrado: clave "
                              "Cifrado=require de la sección Conexion de config.ini).")
            .arg(host);
    // Must come before the next check, which matches the same phrase without the length part; a
    // text that names CertificadoCA picks that key, and any other picks Servidor.
    if (Has(t, "cannot be passed to the ODBC driver") && Has(t, "reads at most"))
        return QStringLiteral("El dato %1 de la conexión es demasiado largo para el archivo de configuración del "
                              "controlador ODBC, que lee a lo sumo 255 bytes por línea.")
            .arg(Has(t, "The value of CertificadoCA") ? QStringLiteral("CertificadoCA (sección Conexion de config.ini)")
                                                       : QStringLiteral("Servidor"));
    if (Has(t, "cannot be passed to the ODBC driver"))
        return QStringLiteral("Un dato de la conexión tiene caracteres que el controlador ODBC no admite.");
    // An empty host gives this sentence whatever the text says, but only after the driver,
    // encryption and certificate checks above.
    if (address.Host.isEmpty() || Has(t, "Could not find Servername"))
        return QStringLiteral("Falta el nombre del servidor.");
    // Unknown server counts only inside a SQL Server Browser reply.
    if (Has(t, "Unknown host machine name") || (Has(t, "[SQL Server Browser]") && Has(t, "Unknown server")))
        return QStringLiteral("No se encontró el servidor %1: su nombre no corresponde a ninguna dirección de la red.")
            .arg(host);
    if (Has(t, "does not accept TCP/IP"))
        return QStringLiteral("La instancia %1 del servidor %2 no acepta conexiones TCP/IP.")
            .arg(Q(address.Instance), host);
    // The narrower instance case goes first; the next check catches every other Cannot find
    // instance text and quotes the time limit.
    if (Has(t, "Cannot find instance") && Has(t, "nothing answers"))
        return QStringLiteral("No se encontró la instancia %1 del servidor %2: nada responde en el puerto UDP 1434 "
                              "(el servicio SQL Server Browser no está en marcha).")
            .arg(Q(address.Instance), host);
    if (Has(t, "Cannot find instance"))
        return QStringLiteral("No se encontró la instancia %1 del servidor %2: no hubo respuesta en %3 s por el "
                              "puerto UDP 1434 (la instancia no existe, o el servicio SQL Server Browser no está "
                              "en marcha o un cortafuegos lo bloquea).")
            .arg(Q(address.Instance), host, QString::number(limite));
    // "Cannot open database ..." also says "The login failed": it goes first.
    if (Has(t, "Cannot open database") || Has(t, "is not able to access the database")
        || Has(t, "does not exist. Make sure that the name is entered correctly"))
        return QStringLiteral("La base de datos %1 no existe en el servidor %2 o el usuario %3 no tiene acceso a ella.")
            .arg(Q(ABase), host, Q(AUsuario));
    // The message names the user of the attempt, never the password.
    if (Has(t, "Login failed"))
        return QStringLiteral("El servidor %1 rechazó el inicio de sesión de %2: revise el usuario y la clave, y "
                              "que el servidor admita inicios de sesión de SQL Server.")
            .arg(host, Q(AUsuario));
    if (Has(t, "Timeout expired") || Has(t, "Login timeout"))
        return QStringLiteral("El servidor %1 no respondió en %2 s.").arg(host, QString::number(limite));
    // With no instance the fixed port is named; with an instance no port is named. The chained arg
    // fills %1 with the port and then %2 with the host.
    if (Has(t, "Adaptive Server is unavailable") || Has(t, "Connection refused"))
        return address.Instance.isEmpty()
            ? QStringLiteral("Nada escucha en el puerto %1 del servidor %2: revise que SQL Server esté en marcha, "
                             "acepte conexiones TCP/IP en ese puerto y que un cortafuegos no lo bloquee.")
                  .arg(address.Port)
                  .arg(host)
            : QStringLiteral("Nada escucha en el puerto de la instancia %1 del servidor %2: revise que SQL Server "
                             "esté en marcha y que un cortafuegos no lo bloquee.")
                  .arg(Q(address.Instance), host);
    // Empty means the text was not recognised; DetalleFalloConexion then shows the driver's text
    // alone.
    return QString();
}

QString TextoProblemaConexion()
{
    // A pattern for Format with one %s for the server; it is not filled here.
    return QStringLiteral("Ocurrio un problema al conectarse a la base de datos (%s)");
}

QString DetalleFalloConexion(const Exception &AError, const TDBEngineSettings &AMotor, const QString &AServidor,
                             const QString &ABase, const QString &AUsuario)
{
    QString diagnostico;
    // Only the driver's exceptions are searched for phrases; any other Exception keeps its message
    // as it is.
    if (dynamic_cast<const EFDDBEngineException *>(&AError))
        diagnostico = DiagnosticoConexion(AError.Message(), AMotor, AServidor, ABase, AUsuario);
    // Both parts are kept, the diagnosis first and the driver's text after a CRLF, so the driver's
    // wording is still there for support.
    return diagnostico.isEmpty() ? AError.Message() : diagnostico + QStringLiteral("\r\n") + AError.Message();
}

QString DetalleFalloConexion(const Exception &AError, const QString &AServidor, const QString &ABase,
                             const QString &AUsuario)
{
    TDBEngineSettings motor;
    try {
        // Load runs on each call of this overload.
        motor = TDBEngineSettings::Load();
    } catch (const Exception &) {
        // Without the engine settings the driver's text stands alone.
        return AError.Message();
    }
    return DetalleFalloConexion(AError, motor, AServidor, ABase, AUsuario);
}
