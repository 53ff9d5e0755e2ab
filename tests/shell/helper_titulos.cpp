// Opens, one at a time and on the platform it is given (xcb under the test's
// X server), the windows and boxes whose captions the test reads from the
// server: for each it prints "<name>\t<window id>" once the window is up and
// its state has reached the server, then waits for a line on stdin before
// closing it. Prints "done" at the end. The application's title is
// "Probe App Title".

#include "DemoDatabase.h"

#include "messages/Xelta.Mensajes.h"
#include "shell/AppStart.h"
#include "users/ui/uERPUI.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

namespace {

void Informar(const char *ANombre, QWidget *AVentana)
{
    // One round trip: the server has applied every request sent before it.
    QGuiApplication::sync();
    std::printf("%s\t%llu\n", ANombre, static_cast<unsigned long long>(AVentana->winId()));
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
}

// Reports the modal window that AAbrir shows, then closes it.
void Modal(const char *ANombre, const std::function<void()> &AAbrir)
{
    std::function<void()> revisar;
    revisar = [ANombre, &revisar] {
        QWidget *ventana = QApplication::activeModalWidget();
        if (!ventana || !ventana->isVisible()) {
            // Still being built (its construction may run pending events).
            QTimer::singleShot(10, revisar);
            return;
        }
        Informar(ANombre, ventana);
        if (auto *dialog = qobject_cast<QDialog *>(ventana))
            dialog->reject();
        else
            ventana->close();
    };
    QTimer::singleShot(0, revisar);
    AAbrir();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    CreateXeltaMsg();
    InitApplication(app, QStringLiteral("Probe App Title"));

    Modal("caja con titulo", [] { XeltaMsg->ShowMsg(QStringLiteral("Texto"), QStringLiteral("Mi titulo"), MB_OK); });
    Modal("caja sin titulo", [] { XeltaMsg->ShowMsg(QStringLiteral("Texto"), QString(), MB_OK); });
    Modal("caja con el titulo de la aplicacion", [] { XeltaMsg->ShowMsgInfo(QStringLiteral("Texto")); });
    Modal("pregunta", [] { XeltaMsg->ShowMsgPregunta(QStringLiteral("¿Seguro?"), QStringLiteral("Confirmar")); });

    TfrmWait *espera = XeltaMsg->ShowWait(QStringLiteral("Probando"), QString(), pbstMarquee, pbsNormal, nullptr);
    Informar("espera", espera);
    XeltaMsg->HideWait(espera);
    espera =
        XeltaMsg->ShowWait(QStringLiteral("Probando"), QStringLiteral("Conectando"), pbstNormal, pbsNormal, nullptr);
    Informar("espera con titulo", espera);
    espera->setWindowTitle(QString());
    Informar("espera con el titulo vaciado", espera);
    XeltaMsg->HideWait(espera);

    {
        TestSupport::DemoDatabase db;
        if (!db.Error().isEmpty()) {
            std::printf("error %s\n", qPrintable(db.Error()));
            return 1;
        }
        auto *usuario = new TERPUsuarioUI(db.Connection());
        Modal("permisos", [usuario] { usuario->EditarPermisos(); });
        Modal("clave", [usuario] { usuario->CambiarClave(); });
    }

    FreeXeltaMsg();
    std::printf("done\n");
    return 0;
}
