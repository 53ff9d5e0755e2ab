/*
 * Starts the configurator window: the message, string and tool singletons are created before
 * InitApplication and freed in reverse order after EjecutarDBConfig returns the exit status.
 */
#include "AppStart.h"
#include "DBConfigApp.h"

#include "messages/Xelta.Mensajes.h"
#include "tools/Xelta.Strings.h"
#include "tools/Xelta.Tools.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    CreateXeltaMsg();
    CreateXeltaStrings();
    CreateXeltaTools();
    InitApplication(app, QStringLiteral("Configurar Conexión a Base de datos"));
    const int result = EjecutarDBConfig(app);
    FreeXeltaTools();
    FreeXeltaStrings();
    FreeXeltaMsg();
    return result;
}
