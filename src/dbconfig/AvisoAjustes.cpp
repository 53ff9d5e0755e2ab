/*
 * Turns a failure to read or write config.ini into a Spanish message that names the file, the
 * reason and what the user can do. AvisoAjustesIlegibles checks the folder, then the file, with
 * stat and access, and stops at the first problem it finds. ConsejoEscritura recognises a reason
 * only by comparing it with RazonSistema's text for EACCES, EPERM and ENOENT, so it matches only
 * reasons written by that same function.
 */
#include "AvisoAjustes.h"

#include "platform/text/RazonSistema.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString CRemedioPermiso = QStringLiteral(
    "Qué hacer: pida ser miembro del grupo corvana (sudo adduser SU_USUARIO corvana, y vuelva a iniciar la sesión) "
    "o abra esta ventana con sudo.");

QString Aviso(const QString &AArchivo, const QString &ARazon, const QString &ARemedio)
{
    return QStringLiteral("No se puede leer la configuración %1: %2.\r\n\r\nLa ventana muestra los valores vacíos, no "
                          "los guardados.\r\n\r\n%3")
        .arg(AArchivo, ARazon, ARemedio);
}

} // namespace

QString AvisoAjustesIlegibles(const QString &ACarpeta)
{
    const QString carpeta = QDir::cleanPath(ACarpeta);
    const QString archivo = QDir(carpeta).filePath(QStringLiteral("config.ini"));
    struct stat st;
    // The folder is checked first because a missing folder needs its own remedy; the file's ENOENT
    // would wrongly suggest that «Guardar» can create it there.
    if (::stat(QFile::encodeName(carpeta).constData(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return Aviso(archivo, QStringLiteral("la carpeta %1 %2").arg(carpeta, RazonSistema(error)),
                         QStringLiteral("Qué hacer: cree la carpeta (sudo mkdir -p %1) o instale Corvana en este "
                                        "equipo; «Guardar» escribe allí config.ini.")
                             .arg(carpeta));
        return Aviso(archivo, QStringLiteral("la carpeta %1: %2").arg(carpeta, RazonSistema(error)), CRemedioPermiso);
    }
    const QByteArray nombre = QFile::encodeName(archivo);
    if (::stat(nombre.constData(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT)
            return Aviso(archivo, RazonSistema(error),
                         QStringLiteral("Qué hacer: escriba los valores y pulse «Guardar» para crearla."));
        // Errors other than EACCES, such as ELOOP, get no remedy, and the message then ends with
        // an empty third part.
        return Aviso(archivo, RazonSistema(error), error == EACCES ? CRemedioPermiso : QString());
    }
    if (S_ISDIR(st.st_mode))
        return Aviso(archivo, RazonSistema(EISDIR), QStringLiteral("Qué hacer: quite esa carpeta."));
    // A successful stat only shows that the file exists; access with R_OK also checks that this
    // process may read it. For example, a 0640 file of a group the user is not in gives EACCES
    // here.
    if (::access(nombre.constData(), R_OK) != 0) {
        const int error = errno;
        return Aviso(archivo, RazonSistema(error), error == EACCES ? CRemedioPermiso : QString());
    }
    return QString();
}

QString ConsejoEscritura(const QString &ARazon)
{
    if (ARazon.isEmpty())
        return QString();
    QString texto = QStringLiteral("Motivo: %1.").arg(ARazon);
    if (ARazon == RazonSistema(EACCES) || ARazon == RazonSistema(EPERM))
        texto += QStringLiteral("\r\n\r\n") + CRemedioPermiso;
    else if (ARazon == RazonSistema(ENOENT))
        texto += QStringLiteral("\r\n\r\nQué hacer: cree la carpeta de configuración o instale Corvana en este "
                                "equipo.");
    return texto;
}
