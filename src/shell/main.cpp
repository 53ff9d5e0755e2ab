#include "AppStart.h"

#include "tools/Xelta.Strings.h"
#include "tools/Xelta.Tools.h"

#include <QApplication>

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

} // namespace

int main(int argc, char *argv[])
{
    TSharedInstances shared;
    QApplication app(argc, argv);
    InitApplication(app, QStringLiteral("Configurar Conexión a Base de datos"));
    return 0;
}
