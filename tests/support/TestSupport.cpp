#include "TestSupport.h"

#include <QFile>
#include <QtGlobal>

#include <sys/stat.h>

namespace TestSupport {

QString BinDir() { return QStringLiteral(CORVANA_BIN_DIR); }
QString SourceDir() { return QStringLiteral(CORVANA_SOURCE_DIR); }

EnvScope::EnvScope(const char *AName, const QByteArray &AValue)
    : FName(AName)
    , FOld(qgetenv(AName))
{
    qputenv(FName.constData(), AValue);
}

EnvScope::~EnvScope()
{
    if (FOld.isNull())
        qunsetenv(FName.constData());
    else
        qputenv(FName.constData(), FOld);
}

KeyFileScope::KeyFileScope(const QString &APath)
    : FKeyFile("CORVANA_CRYPT_KEY_FILE", QFile::encodeName(APath))
{
}

TempSettingsDir::TempSettingsDir()
    : FConfigDir("CORVANA_CONFIG_DIR", QFile::encodeName(FDir.path()))
    , FKeyFile(FDir.filePath(QStringLiteral("crypt.key")))
{
}

int FileMode(const QString &APath)
{
    struct stat st{};
    if (::lstat(QFile::encodeName(APath).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

} // namespace TestSupport
