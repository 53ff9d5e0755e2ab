#include "AppStart.h"

#include "messages/Xelta.Mensajes.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    CreateXeltaMsg();
    InitApplication(app, QStringLiteral("Configurar Conexión a Base de datos"));
    FreeXeltaMsg();
    return 0;
}
