#include "DBConfigApp.h"
#include "shell/AppStart.h"
#include "shell/cli/LineaComandos.h"

#include "messages/Xelta.Mensajes.h"
#include "platform/ini/Application.h"
#include "tools/Xelta.Strings.h"
#include "tools/ui/Xelta.Tools.h"

#include <QApplication>
#include <QCoreApplication>

#include <optional>

int main(int argc, char *argv[])
{
    // With its own options the program runs for scripts, on machines
    // without a display: no widgets, no windowing system. Qt's options
    // (-platform, -style...) are for the window.
    if (LineaComandos::HayOpciones(argc, argv)) {
        QCoreApplication app(argc, argv);
        CreateXeltaStrings();
        Application::SetTitle(QStringLiteral("Configurar Conexión a Base de datos"));
        const int result = LineaComandos::Ejecutar(QCoreApplication::arguments().mid(1));
        FreeXeltaStrings();
        return result;
    }

    std::optional<TSinPantalla> sinPantalla(std::in_place, argc, argv);
    QApplication app(argc, argv);
    sinPantalla.reset();
    CreateXeltaMsg();
    CreateXeltaStrings();
    CreateXeltaTools();
    InitApplication(app, QStringLiteral("Configurar Conexión a Base de datos"));
    const int result = EjecutarDBConfig(app);
    FreeXeltaTools();
    FreeXeltaStrings();
    FreeXeltaMsg();
    // A "Probar" left behind by closing the window is not waited for.
    return FinPrograma(result);
}
