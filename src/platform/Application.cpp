/*
 * Keeps the application title in a function-local static and derives paths from /proc/self/exe:
 * ExeDir adds a trailing slash to the executable's folder, and SettingsDir prefers
 * CORVANA_CONFIG_DIR, made absolute, over that folder.
 */
#include "Application.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

namespace Application {

static QString &TitleStorage()
{
    static QString title;
    return title;
}

QString Title() { return TitleStorage(); }

void SetTitle(const QString &ATitle) { TitleStorage() = ATitle; }

QString ExeName()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

static QString WithSlash(QString APath)
{
    if (!APath.endsWith(QLatin1Char('/')))
        APath += QLatin1Char('/');
    return APath;
}

QString ExeDir()
{
    return WithSlash(QFileInfo(ExeName()).absolutePath());
}

QString SettingsDir()
{
    // An empty variable counts as unset.
    const QString env = qEnvironmentVariable("CORVANA_CONFIG_DIR");
    if (!env.isEmpty())
        return WithSlash(QDir(env).absolutePath());
    return ExeDir();
}

} // namespace Application
