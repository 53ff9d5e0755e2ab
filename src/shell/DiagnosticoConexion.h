#pragma once

#include <QString>

struct TDBEngineSettings;

// What failed when a connection could not be opened, in words an
// administrator can act on (unknown server, nothing listening on the port,
// instance not found, login refused, database missing or not accessible, no
// answer within the login limit...), read from the driver's text. AServidor,
// ABase and AUsuario are the values of the attempt; the password is never
// needed nor shown. Empty when the text says nothing recognisable.
QString DiagnosticoConexion(const QString &ATextoDriver, const TDBEngineSettings &AMotor, const QString &AServidor,
                            const QString &ABase, const QString &AUsuario);
