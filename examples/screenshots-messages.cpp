// Renders the message service's windows to PNG files for review: an error
// box (an exception display), a question, the wait window (normal and
// marquee) and a balloon message. Run under an X server (scripts/screenshots-messages uses Xvfb).
// usage: screenshots-messages <output folder>

#include "Screenshots.h"

#include "messages/Xelta.Mensajes.h"
#include "platform/text/Exceptions.h"
#include "shell/AppStart.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>

#include <cstdio>

namespace {

// Shows each box as the program would, saves it as NextName and answers its
// default; the other windows are saved through Shots.
class TGrabbingPresenter : public TMsgPresenter
{
public:
    explicit TGrabbingPresenter(const QString &AOutDir) : Shots(AOutDir, 26) {}
    int MessageBox(const QString &AText, const QString &ACaption, int AFlags) override
    {
        const auto box = TMessageBoxPresenter::CreateBox(AText, ACaption, AFlags);
        box->show();
        Shots.Save(box.get(), NextName);
        return TMessageBoxPresenter::DefaultResultOf(AFlags);
    }
    void MessageBeep(int) override {}

    TScreenshots Shots;
    QString NextName;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    CreateXeltaMsg();
    InitApplication(app, QStringLiteral("Configurar Conexión a Base de datos"));
    TGrabbingPresenter presenter(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("build/screenshots"));
    TScreenshots &shots = presenter.Shots;
    if (!shots.MakeOutDir())
        return 1;
    SetMsgPresenter(&presenter);

    presenter.NextName = QStringLiteral("error-box");
    XeltaMsg->MostrarExcepcion(
        EOSError::FromCode(53, QStringLiteral("No se ha encontrado la ruta de acceso de la red.")),
        QStringLiteral("Ocurrio un problema al conectarse a la base de datos (%s)"),
        {QStringLiteral("SRV01\\SQLEXPRESS")});

    presenter.NextName = QStringLiteral("question");
    XeltaMsg->ShowMsgPregunta(QStringLiteral("¿Desea guardar la conexión y salir?"));

    TfrmWait *frm = XeltaMsg->ShowWait(QStringLiteral("Copiando la base de datos, espere un momento..."),
                                       QString(), pbstNormal, pbsNormal, nullptr);
    frm->WaitProgress()->SetMax(200);
    frm->WaitProgress()->SetPosition(90);
    shots.Save(frm, QStringLiteral("wait-window"));
    XeltaMsg->HideWait(frm);

    frm = XeltaMsg->ShowWait(QStringLiteral("Conectando con el servidor"), QStringLiteral("Probar conexión"),
                             pbstMarquee, pbsNormal, nullptr);
    shots.Save(frm, QStringLiteral("wait-window-marquee"));
    XeltaMsg->HideWait(frm);

    QWidget form;
    form.setWindowTitle(QStringLiteral("Configurar Conexión a Base de datos"));
    auto *edit = new QLineEdit(&form);
    edit->setGeometry(20, 20, 240, 24);
    form.setGeometry(100, 100, 300, 200);
    form.show();
    TScreenshots::Settle(&form);
    TBalloonHint balloon(&form);
    XeltaMsg->ShowMsgBallonWarning(&balloon, QStringLiteral("Servidor"),
                                   QStringLiteral("Escriba el nombre del servidor de SQL Server."), edit, false);
    shots.Save(&balloon, QStringLiteral("balloon-warning"), false);

    SetMsgPresenter(nullptr);
    FreeXeltaMsg();
    return shots.Failures() == 0 ? 0 : 1;
}
