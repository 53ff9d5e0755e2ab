#include "AppStart.h"

#include "config/Xelta.Config.Base.h"
#include "config/Xelta.Config.DatosBase.h"
#include "messages/Xelta.Mensajes.h"
#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "platform/IniFiles.h"
#include "tools/Xelta.Strings.h"
#include "tools/Xelta.Tools.h"

#include <QApplication>

#include <cstdio>

namespace {

// The shared utility instances live from before the application object until
// after it is gone, whichever way main() is left.
struct TSharedInstances
{
    TSharedInstances()
    {
        CreateXeltaStrings();
        CreateXeltaTools();
    }
    ~TSharedInstances()
    {
        FreeXeltaTools();
        FreeXeltaStrings();
    }
};

void Print(std::FILE *AStream, const QString &AText)
{
    const QByteArray utf8 = (AText + QLatin1Char('\n')).toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), AStream);
}

// Until the main window exists, the program shows the stored connection of
// the settings folder. The password is never shown, only whether one is kept.
void MostrarConexionGuardada()
{
    TXeltaConfigBase config(Application::SettingsDir() + QStringLiteral("config.ini"));
    TXeltaDatosBase datos(&config);
    datos.CargarConfig();
    const bool conClave = !config.INIConfig()->ReadString(QStringLiteral("DB"), QStringLiteral("Clave"), QString()).isEmpty();
    Print(stdout, QStringLiteral("Conexión guardada en %1").arg(config.Archivo()));
    Print(stdout, QStringLiteral("Servidor: ") + datos.Servidor());
    Print(stdout, QStringLiteral("Base: ") + datos.Base());
    Print(stdout, QStringLiteral("Usuario: ") + datos.Usuario());
    Print(stdout, QStringLiteral("Clave: ") + (conClave ? QStringLiteral("guardada") : QStringLiteral("no guardada")));
}

} // namespace

int main(int argc, char *argv[])
{
    TSharedInstances shared;
    QApplication app(argc, argv);
    CreateXeltaMsg();
    InitApplication(app, QStringLiteral("Configurar Conexión a Base de datos"));
    int result = 0;
    try {
        MostrarConexionGuardada();
    } catch (const Exception &e) {
        Print(stderr, e.ClassName() + QStringLiteral(": ") + e.Message());
        result = 1;
    }
    FreeXeltaMsg();
    return result;
}
