/*
 * Turns an errno value into a short Spanish reason: a fixed phrase for the common file and network
 * errors, otherwise the C library's own text.
 */
#include "RazonSistema.h"

#include <cerrno>
#include <cstring>

QString RazonSistema(int AErrno)
{
    switch (AErrno) {
    case ENOENT:
        return QStringLiteral("no existe");
    case EACCES:
        return QStringLiteral("permiso denegado");
    case EPERM:
        return QStringLiteral("operación no permitida");
    case EROFS:
        return QStringLiteral("el sistema de archivos es de solo lectura");
    case ENOSPC:
        return QStringLiteral("no queda espacio en el disco");
    case EEXIST:
        return QStringLiteral("ya existe");
    case ENOTDIR:
        return QStringLiteral("una parte de la ruta no es una carpeta");
    case EISDIR:
        return QStringLiteral("es una carpeta");
    case ELOOP:
        return QStringLiteral("demasiados enlaces simbólicos en la ruta");
    case ETIMEDOUT:
        return QStringLiteral("se agotó el tiempo de espera");
    case ECONNREFUSED:
        return QStringLiteral("conexión rechazada");
    case EHOSTUNREACH:
        return QStringLiteral("no hay ruta hasta el servidor");
    default:
        // The strerror text is decoded from the local 8-bit encoding and follows the system
        // language, so it need not be Spanish.
        return QString::fromLocal8Bit(std::strerror(AErrno));
    }
}
