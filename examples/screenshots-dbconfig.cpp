// Renders the configurator's window, both tabs, to PNG files for review and
// for the README. Run under an X server on a prepared settings folder
// (scripts/screenshots-dbconfig does both).
// usage: screenshots-dbconfig <output folder>

#include "Screenshots.h"

#include "dbconfig/DBConfigApp.h"
#include "dbconfig/fDBConfig.h"
#include "messages/Xelta.Mensajes.h"
#include "shell/AppStart.h"
#include "tools/Xelta.Strings.h"
#include "tools/ui/Xelta.Tools.h"
#include "widgets/CardView.h"

#include <QApplication>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: screenshots-dbconfig <output folder>\n", stderr);
        return 2;
    }
    TScreenshots shots(QString::fromLocal8Bit(argv[1]), 28);
    shots.MakeOutDir();
    CreateXeltaMsg();
    CreateXeltaStrings();
    CreateXeltaTools();
    InitApplication(app, QStringLiteral("Configurar Conexión a Base de datos"));
    const int run = EjecutarDBConfig(app, [&shots](TfrmDBConfig *AWindow) {
        QTimer::singleShot(0, AWindow, [AWindow, &shots] {
            shots.Save(AWindow, QStringLiteral("dbconfig-base-por-defecto"));
            auto *paginas = AWindow->findChild<QTabWidget *>(QStringLiteral("pclConfiguracion"));
            paginas->setCurrentWidget(AWindow->findChild<QWidget *>(QStringLiteral("tabBases")));
            AWindow->findChild<TCardView *>(QStringLiteral("grdBases"))->setFocus();
            shots.Save(AWindow, QStringLiteral("dbconfig-mult-base"));
            AWindow->close();
        });
    });
    FreeXeltaTools();
    FreeXeltaStrings();
    FreeXeltaMsg();
    return run != 0 ? run : (shots.Failures() == 0 ? 0 : 1);
}
