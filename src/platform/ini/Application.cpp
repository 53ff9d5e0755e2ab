#include "Application.h"

#include "platform/paths/InstallPaths.h"

#include <QByteArray>
#include <QFile>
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
    // The kernel's link already holds the resolved path. Resolving it again
    // (canonicalFilePath) fails where the program may not enter a folder
    // above its own, as when root starts it as another user from /root.
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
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

static QString FromPath(const std::string &APath)
{
    return QFile::decodeName(QByteArray::fromStdString(APath));
}

QString SettingsDir()
{
    return FromPath(InstallPaths::SettingsDir(QFile::encodeName(ExeDir()).toStdString()));
}

QString LibraryDir()
{
    const std::string fixed = InstallPaths::FixedLibraryDir();
    return fixed.empty() ? ExeDir() : FromPath(fixed);
}

QString ShippedDataDir()
{
    return FromPath(InstallPaths::FixedDataDir());
}

} // namespace Application
