// Renders the configurator's window, both tabs, to PNG files for review and
// for the README. Run under an X server on a prepared settings folder
// (scripts/screenshots-dbconfig does both). --carpeta-bases shows that folder
// in the Bases.ini folder box, as an installation's config.ini would name it,
// in place of the prepared folder's own (a temporary path). After each shot
// the texts of its visible text boxes (passwords left out) are printed,
// "<shot> <box>: <text>", so that what a picture shows can be checked.
// usage: screenshots-dbconfig [--carpeta-bases CARPETA] <output folder>

#include "Screenshots.h"

#include "dbconfig/DBConfigApp.h"
#include "dbconfig/fDBConfig.h"
#include "messages/Xelta.Mensajes.h"
#include "shell/AppStart.h"
#include "tools/Xelta.Strings.h"
#include "tools/ui/Xelta.Tools.h"
#include "widgets/ButtonEdit.h"
#include "widgets/CardView.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

namespace {

void Mostrar(TScreenshots &AShots, QWidget *AWindow, const QString &AName)
{
    AShots.Save(AWindow, AName);
    for (const QLineEdit *box : AWindow->findChildren<QLineEdit *>())
        if (box->isVisible() && box->echoMode() == QLineEdit::Normal && !box->objectName().isEmpty())
            std::printf("%s %s: %s\n", qPrintable(AName), qPrintable(box->objectName()), qPrintable(box->text()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString carpetaBases;
    if (args.size() == 3 && args[0] == QLatin1String("--carpeta-bases")) {
        carpetaBases = args[1];
        args = args.mid(2);
    }
    if (args.size() != 1) {
        std::fputs("usage: screenshots-dbconfig [--carpeta-bases CARPETA] <output folder>\n", stderr);
        return 2;
    }
    TScreenshots shots(args[0], 28);
    shots.MakeOutDir();
    CreateXeltaMsg();
    CreateXeltaStrings();
    CreateXeltaTools();
    InitApplication(app, QStringLiteral("Configurar Conexión a Base de datos"));
    const int run = EjecutarDBConfig(app, [&shots, carpetaBases](TfrmDBConfig *AWindow) {
        QTimer::singleShot(0, AWindow, [AWindow, &shots, carpetaBases] {
            if (!carpetaBases.isEmpty())
                AWindow->findChild<TButtonEdit *>(QStringLiteral("bedBasesINI"))->setText(carpetaBases);
            Mostrar(shots, AWindow, QStringLiteral("dbconfig-base-por-defecto"));
            auto *paginas = AWindow->findChild<QTabWidget *>(QStringLiteral("pclConfiguracion"));
            paginas->setCurrentWidget(AWindow->findChild<QWidget *>(QStringLiteral("tabBases")));
            AWindow->findChild<TCardView *>(QStringLiteral("grdBases"))->setFocus();
            Mostrar(shots, AWindow, QStringLiteral("dbconfig-mult-base"));
            AWindow->close();
        });
    });
    FreeXeltaTools();
    FreeXeltaStrings();
    FreeXeltaMsg();
    return run != 0 ? run : (shots.Failures() == 0 ? 0 : 1);
}
