// Renders the configurator's window, both tabs, to PNG files for review and
// for the README. Run under an X server on a prepared settings folder
// (scripts/screenshots-dbconfig does both).
// usage: screenshots-dbconfig <output folder>

#include "shell/fDBConfig.h"
#include "messages/Xelta.Mensajes.h"
#include "shell/AppStart.h"
#include "widgets/CardView.h"
#include "shell/DBConfigApp.h"
#include "tools/Xelta.Strings.h"
#include "tools/ui/Xelta.Tools.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

QString GOutDir;
int GResult = 0;

void Settle(QWidget *AWindow)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 2000 && !(AWindow->windowHandle() && AWindow->windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The window's contents under a plain title strip with its caption: without
// a window manager the X server draws no title bar of its own.
void Save(QWidget *AWindow, const QString &AName)
{
    Settle(AWindow);
    const QPixmap contents = AWindow->grab();
    const int strip = 28;
    QPixmap image(contents.width(), contents.height() + strip);
    image.fill(QColor(0x3C, 0x3C, 0x3C));
    QPainter painter(&image);
    QFont font = AWindow->font();
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(10, 0, contents.width() - 20, strip), Qt::AlignVCenter | Qt::AlignLeft,
                     AWindow->windowTitle());
    painter.drawPixmap(0, strip, contents);
    painter.end();
    const QString path = QDir(GOutDir).filePath(AName + QLatin1String(".png"));
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        GResult = 1;
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: screenshots-dbconfig <output folder>\n", stderr);
        return 2;
    }
    GOutDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(GOutDir);
    CreateXeltaMsg();
    CreateXeltaStrings();
    CreateXeltaTools();
    InitApplication(app, QStringLiteral("Configurar Conexión a Base de datos"));
    const int run = EjecutarDBConfig(app, [](TfrmDBConfig *AWindow) {
        QTimer::singleShot(0, AWindow, [AWindow] {
            Save(AWindow, QStringLiteral("dbconfig-base-por-defecto"));
            AWindow->pclConfiguracion->setCurrentWidget(AWindow->tabBases);
            AWindow->grdBases->setFocus();
            Save(AWindow, QStringLiteral("dbconfig-mult-base"));
            AWindow->close();
        });
    });
    FreeXeltaTools();
    FreeXeltaStrings();
    FreeXeltaMsg();
    return run != 0 ? run : GResult;
}
