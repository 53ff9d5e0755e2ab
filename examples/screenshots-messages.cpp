// Renders the message service's windows to PNG files for review: an error
// box (an exception display), a question, the wait window (normal and
// marquee) and a balloon message. Run under an X server (scripts/screenshots-messages uses Xvfb).
// usage: screenshots-messages <output folder>

#include "messages/Xelta.Mensajes.h"
#include "platform/Exceptions.h"
#include "shell/AppStart.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QWindow>

#include <cstdio>

namespace {

QString GOutDir;
QString GNextName;

void Settle(QWidget *AWindow)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 2000 && !(AWindow->windowHandle() && AWindow->windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
}

// The window's contents under a plain title strip with its caption: without
// a window manager the X server draws no title bar of its own.
void Save(QWidget *AWindow, const QString &AName, bool ATitleStrip = true)
{
    Settle(AWindow);
    const QPixmap contents = AWindow->grab();
    const int strip = ATitleStrip ? 26 : 0;
    QPixmap image(contents.width(), contents.height() + strip);
    image.fill(QColor(0x3C, 0x3C, 0x3C));
    QPainter painter(&image);
    QFont font = AWindow->font();
    font.setPointSize(9);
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
        std::exit(1);
    }
    std::printf("%s\n", qPrintable(path));
}

// Shows each box as the program would, saves it and answers its default.
class TGrabbingPresenter : public TMsgPresenter
{
public:
    int MessageBox(const QString &AText, const QString &ACaption, int AFlags) override
    {
        const auto box = TMessageBoxPresenter::CreateBox(AText, ACaption, AFlags);
        box->show();
        Save(box.get(), GNextName);
        return TMessageBoxPresenter::DefaultResultOf(AFlags);
    }
    void MessageBeep(int) override {}
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    CreateXeltaMsg();
    InitApplication(app, QStringLiteral("Configurar Conexión a Base de datos"));
    GOutDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("build/screenshots");
    if (!QDir().mkpath(GOutDir)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(GOutDir));
        return 1;
    }

    TGrabbingPresenter presenter;
    SetMsgPresenter(&presenter);

    GNextName = QStringLiteral("error-box");
    XeltaMsg->MostrarExcepcion(
        EOSError::FromCode(53, QStringLiteral("No se ha encontrado la ruta de acceso de la red.")),
        QStringLiteral("Ocurrio un problema al conectarse a la base de datos (%s)"),
        {QStringLiteral("SRV01\\SQLEXPRESS")});

    GNextName = QStringLiteral("question");
    XeltaMsg->ShowMsgPregunta(QStringLiteral("¿Desea guardar la conexión y salir?"));

    TfrmWait *frm = XeltaMsg->ShowWait(QStringLiteral("Copiando la base de datos, espere un momento..."),
                                       QString(), pbstNormal, pbsNormal, nullptr);
    frm->WaitProgress()->SetMax(200);
    frm->WaitProgress()->SetPosition(90);
    Save(frm, QStringLiteral("wait-window"));
    XeltaMsg->HideWait(frm);

    frm = XeltaMsg->ShowWait(QStringLiteral("Conectando con el servidor"), QStringLiteral("Probar conexión"),
                             pbstMarquee, pbsNormal, nullptr);
    Save(frm, QStringLiteral("wait-window-marquee"));
    XeltaMsg->HideWait(frm);

    QWidget form;
    form.setWindowTitle(QStringLiteral("Configurar Conexión a Base de datos"));
    auto *edit = new QLineEdit(&form);
    edit->setGeometry(20, 20, 240, 24);
    form.setGeometry(100, 100, 300, 200);
    form.show();
    Settle(&form);
    TBalloonHint balloon(&form);
    XeltaMsg->ShowMsgBallonWarning(&balloon, QStringLiteral("Servidor"),
                                   QStringLiteral("Escriba el nombre del servidor de SQL Server."), edit, false);
    Save(&balloon, QStringLiteral("balloon-warning"), false);

    SetMsgPresenter(nullptr);
    FreeXeltaMsg();
    return 0;
}
