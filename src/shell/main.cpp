#include "AppStart.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    InitApplication(app, QStringLiteral("Configurar Conexión a Base de datos"));
    return 0;
}
