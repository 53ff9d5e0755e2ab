#pragma once

#include <QString>

class Exception;
struct TDBEngineSettings;

// What failed when a connection could not be opened, in words an
// administrator can act on (unknown server, nothing listening on the port,
// instance not found, login refused, database missing or not accessible, no
// answer within the login limit...), read from the driver's text. AServidor,
// ABase and AUsuario are the values of the attempt; the password is never
// needed nor shown. Empty when the text says nothing recognisable.
QString DiagnosticoConexion(const QString &ATextoDriver, const TDBEngineSettings &AMotor, const QString &AServidor,
                            const QString &ABase, const QString &AUsuario);

// The heading of a failed connection, to be formatted with the server:
// "Ocurrio un problema al conectarse a la base de datos (%s)".
QString TextoProblemaConexion();

// The error of a failed attempt as "Probar" shows it: what failed, in the
// words of DiagnosticoConexion (with the engine settings of config.ini), when
// AError is the driver's and its text says something recognisable; then
// AError's own message.
QString DetalleFalloConexion(const Exception &AError, const QString &AServidor, const QString &ABase,
                             const QString &AUsuario);
// The same with the engine settings given (off the user-interface thread).
QString DetalleFalloConexion(const Exception &AError, const TDBEngineSettings &AMotor, const QString &AServidor,
                             const QString &ABase, const QString &AUsuario);
