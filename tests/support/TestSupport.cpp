/*
 * Small test helpers: build and source folders fixed at compile time, a scope that points the
 * config folder and key file variables at a temporary folder and restores them, and a file's
 * permission bits.
 */
#include "TestSupport.h"

#include <QFile>
#include <QtGlobal>

#include <sys/stat.h>

namespace TestSupport {

QString BinDir() { return QStringLiteral(CORVANA_BIN_DIR); }
QString SourceDir() { return QStringLiteral(CORVANA_SOURCE_DIR); }

TempSettingsDir::TempSettingsDir()
    : FOldConfigDir(qgetenv("CORVANA_CONFIG_DIR"))
    , FOldKeyFile(qgetenv("CORVANA_CRYPT_KEY_FILE"))
{
    qputenv("CORVANA_CONFIG_DIR", FDir.path().toUtf8());
    qputenv("CORVANA_CRYPT_KEY_FILE", FDir.filePath(QStringLiteral("crypt.key")).toUtf8());
}

TempSettingsDir::~TempSettingsDir()
{
    // isNull tells a variable that was unset from one set empty, so an unset one is unset again.
    if (FOldConfigDir.isNull())
        qunsetenv("CORVANA_CONFIG_DIR");
    else
        qputenv("CORVANA_CONFIG_DIR", FOldConfigDir);
    if (FOldKeyFile.isNull())
        qunsetenv("CORVANA_CRYPT_KEY_FILE");
    else
        qputenv("CORVANA_CRYPT_KEY_FILE", FOldKeyFile);
}

// lstat does not follow a symbolic link; the result keeps the permission and special bits (e.g.
// 0600), or -1 when the path cannot be read.
int FileMode(const QString &APath)
{
    struct stat st{};
    if (::lstat(QFile::encodeName(APath).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

} // namespace TestSupport
