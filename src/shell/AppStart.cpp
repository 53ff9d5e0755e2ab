#include "AppStart.h"

#include "platform/Application.h"
#include "platform/FormatSettings.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void InitApplication(QApplication &AApp, const QString &ATitle)
{
    Application::SetTitle(ATitle);
    AApp.setApplicationDisplayName(ATitle);
    FormatSettings() = TFormatSettings::FromLocale(QLocale::system());

    auto *translator = new QTranslator(&AApp);
    if (translator->load(QLocale(QLocale::Spanish, QLocale::Mexico), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        AApp.installTranslator(translator);
    else
        delete translator;
}
