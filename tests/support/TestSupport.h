#pragma once

#include <QString>
#include <QTemporaryDir>

// Helpers shared by the test programs.
namespace TestSupport {

// The folder where the program, the tests and the crypt library are built.
QString BinDir();
// The source tree (schemas, demo data, fixtures).
QString SourceDir();
// The permission bits (with setuid, setgid, sticky) of APath itself, a link
// not followed; -1 when there is no such entry.
int FileMode(const QString &APath);

// A temporary settings folder set as CORVANA_CONFIG_DIR for its lifetime,
// with its own crypt key file.
class TempSettingsDir
{
public:
    TempSettingsDir();
    ~TempSettingsDir();
    QString Path() const { return FDir.path(); }
    QString FilePath(const QString &AName) const { return FDir.filePath(AName); }

private:
    QTemporaryDir FDir;
    QByteArray FOldConfigDir;
    QByteArray FOldKeyFile;
};

} // namespace TestSupport
