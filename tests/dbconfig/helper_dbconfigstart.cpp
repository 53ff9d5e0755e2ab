// The configurator's start as main() runs it, with every box printed to
// stdout instead of shown ("box <flags> <caption>" then the text, then a
// line "--") and answered with its default button; the window, once shown,
// closes at once. Prints "window" when the window was shown and "exit=<code>"
// at the end. Tests copy it to folders with or without the crypt library.
// With CORVANA_HELPER_CLOSE_DURING_PROBAR=<ms> the window starts "Probar"
// instead and is closed that many milliseconds later ("closed").

#include "TestSupport.h"

#include "dbconfig/DBConfigApp.h"
#include "dbconfig/fDBConfig.h"
#include "messages/Xelta.Mensajes.h"
#include "shell/AppStart.h"
#include "tools/Xelta.Strings.h"
#include "tools/ui/Xelta.Tools.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

using TestSupport::Control;

class PrintingPresenter : public TMsgPresenter
{
public:
    int MessageBox(const QString &AText, const QString &ACaption, int AFlags) override
    {
        std::printf("box %d %s\n%s\n--\n", AFlags, ACaption.toUtf8().constData(), AText.toUtf8().constData());
        std::fflush(stdout);
        return TMessageBoxPresenter::DefaultResultOf(AFlags);
    }
    void MessageBeep(int) override {}
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    CreateXeltaMsg();
    CreateXeltaStrings();
    CreateXeltaTools();
    PrintingPresenter presenter;
    SetMsgPresenter(&presenter);
    InitApplication(app, QStringLiteral("Configurar Conexión a Base de datos"));
    const int closeAfter = qEnvironmentVariableIntValue("CORVANA_HELPER_CLOSE_DURING_PROBAR");
    const int result = EjecutarDBConfig(app, [closeAfter](TfrmDBConfig *AWindow) {
        QTimer::singleShot(0, AWindow, [AWindow, closeAfter] {
            std::printf("window\n");
            std::fflush(stdout);
            if (closeAfter <= 0) {
                AWindow->close();
                return;
            }
            QTimer::singleShot(closeAfter, AWindow, [AWindow] {
                std::printf("closed\n");
                std::fflush(stdout);
                AWindow->close();
            });
            Control<QPushButton>(AWindow, "btnProbar")->click();
        });
    });
    SetMsgPresenter(nullptr);
    FreeXeltaTools();
    FreeXeltaStrings();
    FreeXeltaMsg();
    std::printf("exit=%d\n", result);
    return FinPrograma(result);
}
