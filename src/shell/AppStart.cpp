#include "AppStart.h"

#include "messages/Xelta.Mensajes.h"
#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QThread>
#include <QTranslator>

void InitApplication(QApplication &AApp, const QString &ATitle)
{
    Application::SetTitle(ATitle);
    AApp.setApplicationDisplayName(ATitle);
    FormatSettings() = TFormatSettings::FromLocale(QLocale::system());
    // The windows are laid out for Segoe UI; where it is missing, fonts of
    // similar width take its place.
    QFont::insertSubstitutions(QStringLiteral("Segoe UI"),
                               {QStringLiteral("Selawik"), QStringLiteral("Noto Sans"),
                                QStringLiteral("DejaVu Sans Condensed")});

    auto *translator = new QTranslator(&AApp);
    if (translator->load(QLocale(QLocale::Spanish, QLocale::Mexico), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        AApp.installTranslator(translator);
    else
        delete translator;
}

namespace {
bool GTerminated = false;
}

void ApplicationShowException(const std::exception &AError)
{
    const auto *e = dynamic_cast<const Exception *>(&AError);
    XeltaMsg->ShowMsgError(e ? e->Message() : QString::fromUtf8(AError.what()));
}

void ApplicationTerminate()
{
    GTerminated = true;
    // Outside a running loop exit() would make the next loop (a dialog's)
    // return at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

bool ApplicationTerminated()
{
    return GTerminated;
}

void ApplicationResetTerminated()
{
    GTerminated = false;
}
