// Measures the configurator as its users meet it, for scripts/bench-dbconfig:
//   dbconfig-probe firstpaint
//       runs the program's start and prints "firstpaint_ms=<ms>" from the
//       moment in CORVANA_T0_NS (nanoseconds of CLOCK_REALTIME, set by the
//       caller just before starting the process) to the window's first paint;
//   dbconfig-probe probar <server> [silent-listener|silent-browser]
//       opens the window, puts <server> in "Servidor" and clicks "Probar";
//       prints "probar_ms=<ms>". silent-listener replaces "PORT" in <server>
//       by a loopback TCP port that accepts and never answers;
//       silent-browser holds UDP 127.0.0.1:1434 and never answers;
//   dbconfig-probe cancelar <server> silent-listener
//       as probar, then clicks "Cancelar" in the wait window after 500 ms;
//       prints "cancelar_ms=<ms>": from that click until the window's event
//       loop runs the next event (a zero timer posted by the click).
// Boxes are printed, not shown, and answered with their default button.

#include "dbconfig/DBConfigApp.h"
#include "dbconfig/fDBConfig.h"
#include "messages/Xelta.Mensajes.h"
#include "shell/AppStart.h"
#include "tools/Xelta.Strings.h"
#include "tools/ui/Xelta.Tools.h"

#include <QApplication>
#include <QPointer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

class PrintingPresenter : public TMsgPresenter
{
public:
    int MessageBox(const QString &AText, const QString &, int AFlags) override
    {
        std::fprintf(stderr, "box: %s\n", AText.left(200).toUtf8().constData());
        return TMessageBoxPresenter::DefaultResultOf(AFlags);
    }
    void MessageBeep(int) override {}
};

double NowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

// A loopback socket of AType on APort (0: any); its port, or 0.
int Bind(int AType, quint16 APort, quint16 *AActual)
{
    const int fd = ::socket(AF_INET, AType, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(APort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        return -1;
    if (AType == SOCK_STREAM && ::listen(fd, 8) != 0)
        return -1;
    socklen_t length = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length);
    *AActual = ntohs(addr.sin_port);
    return fd;
}

class PaintWatch : public QObject
{
public:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::Paint && !FDone) {
            FDone = true;
            const double t0 = qEnvironmentVariable("CORVANA_T0_NS").toDouble();
            std::printf("firstpaint_ms=%.1f\n", (NowNs() - t0) / 1e6);
            std::fflush(stdout);
            auto *window = static_cast<QWidget *>(AWatched);
            QTimer::singleShot(0, window, [window] { window->close(); });
        }
        return false;
    }

private:
    bool FDone = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: dbconfig-probe firstpaint | probar|cancelar <server> [silent-listener|silent-browser]\n",
                   stderr);
        return 2;
    }
    CreateXeltaMsg();
    CreateXeltaStrings();
    CreateXeltaTools();
    PrintingPresenter presenter;
    SetMsgPresenter(&presenter);
    InitApplication(app, QStringLiteral("Configurar Conexión a Base de datos"));

    int result = 0;
    PaintWatch watch;
    if (std::strcmp(argv[1], "firstpaint") == 0) {
        result = EjecutarDBConfig(app, [&watch](TfrmDBConfig *AWindow) { AWindow->installEventFilter(&watch); });
    } else if ((std::strcmp(argv[1], "probar") == 0 || std::strcmp(argv[1], "cancelar") == 0) && argc >= 3) {
        const bool cancelar = std::strcmp(argv[1], "cancelar") == 0;
        QString server = QString::fromLocal8Bit(argv[2]);
        const QByteArray standIn = argc >= 4 ? QByteArray(argv[3]) : QByteArray();
        quint16 port = 0;
        if (standIn == "silent-listener") {
            if (Bind(SOCK_STREAM, 0, &port) < 0)
                return 3;
            server.replace(QStringLiteral("PORT"), QString::number(port));
        } else if (standIn == "silent-browser") {
            if (Bind(SOCK_DGRAM, 1434, &port) < 0)
                return 3;
        }
        result = EjecutarDBConfig(app, [server, cancelar](TfrmDBConfig *AWindow) {
            QTimer::singleShot(0, AWindow, [AWindow, server, cancelar] {
                AWindow->findChild<QLineEdit *>(QStringLiteral("txtServidor"))->setText(server);
                static QElapsedTimer cancelClick; // read after this handler returns
                if (cancelar)
                    QTimer::singleShot(500, AWindow, [AWindow] {
                        auto *button = AWindow->findChild<QPushButton *>(QStringLiteral("btnCancelar"));
                        if (!button)
                            return;
                        cancelClick.start();
                        QTimer::singleShot(0, [] {
                            std::printf("cancelar_ms=%.3f\n", double(cancelClick.nsecsElapsed()) / 1e6);
                            std::fflush(stdout);
                        });
                        button->click();
                    });
                QElapsedTimer timer;
                timer.start();
                AWindow->findChild<QPushButton *>(QStringLiteral("btnProbar"))->click();
                if (!cancelar)
                    std::printf("probar_ms=%lld\n", timer.elapsed());
                std::fflush(stdout);
                // Let the zero timer of the cancel run before the window closes.
                QTimer::singleShot(0, AWindow, [AWindow] { AWindow->close(); });
            });
        });
    } else {
        result = 2;
    }
    SetMsgPresenter(nullptr);
    FreeXeltaTools();
    FreeXeltaStrings();
    FreeXeltaMsg();
    return result;
}
