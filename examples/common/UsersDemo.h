#pragma once

#include <QString>

class QApplication;
class TERPUsuarioUI;
class TFDConnection;

// The start of the users demo programs: the message service, the
// application set up under ACaption, and the grid and editor texts in
// Spanish from cxsp.ini, as the programs of the suite load them.
void IniciarDemoUsuarios(QApplication &AApp, const QString &ACaption);

// Opens the SQLite database at ABase on AConnection and logs AUsuario in.
// The user belongs to the connection; null when that fails (the reason said
// on standard error).
TERPUsuarioUI *EntrarDemoUsuarios(TFDConnection &AConnection, const QString &ABase, const QString &AUsuario,
                                  const QString &AClave);
