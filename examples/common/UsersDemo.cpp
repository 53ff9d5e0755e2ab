/*
 * Starts and enters the users demo. IniciarDemoUsuarios creates the message object, initialises
 * the application with its caption and loads the translations from cxsp.ini, showing an error if
 * they are missing. EntrarDemoUsuarios opens a SQLite connection on the given file and logs the
 * user in. It returns the user object, or nullptr after printing why on standard error.
 */
#include "UsersDemo.h"

#include "config/Xelta.Crypt.h"
#include "messages/Xelta.Mensajes.h"
#include "platform/data/FDConnection.h"
#include "platform/ini/Localizer.h"
#include "platform/settings/DBEngineSettings.h"
#include "platform/text/Exceptions.h"
#include "shell/AppStart.h"
#include "users/ui/uERPUI.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

void IniciarDemoUsuarios(QApplication &AApp, const QString &ACaption)
{
    CreateXeltaMsg();
    InitApplication(AApp, ACaption);
    auto *localizer = new TcxLocalizer(&AApp);
    if (!localizer->CargarDelPrograma(QStringLiteral("cxsp.ini"), 2058))
        XeltaMsg->ShowMsgError(QStringLiteral("No se encontro el archivo de traducción."));
}

TERPUsuarioUI *EntrarDemoUsuarios(TFDConnection &AConnection, const QString &ABase, const QString &AUsuario,
                                  const QString &AClave)
{
    TDBEngineSettings settings;
    settings.Motor = TDBEngine::SQLite;
    // The path is made absolute against the current folder at call time, before the engine sees
    // it.
    settings.Base = QFileInfo(ABase).absoluteFilePath();
    AConnection.SetEngineSettings(settings);
    try {
        AConnection.Open();
        auto *user = new TERPUsuarioUI(&AConnection); // freed with the connection
        // Login receives the MD5 of the clear password, not the password itself.
        const TLoginResult result = user->Login(AUsuario, TXeltaCrypt::Md5(AClave));
        if (result != lrCorrecto) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(AUsuario),
                         result == lrNoAcceso ? "no access" : "wrong user name or password");
            return nullptr;
        }
        return user;
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return nullptr;
    }
}
