#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>

// Helpers shared by the test programs.
namespace TestSupport {

// A text written in UTF-8 in the source ("Contraseña") as a QString.
inline QString S(const char *AText)
{
    return QString::fromUtf8(AText);
}

// The message of the E that AWork raises; "<no exception>" when it raises
// none (another exception goes on to the test).
template <typename E, typename F>
QString MessageOf(F AWork)
{
    try {
        AWork();
    } catch (const E &e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}

// A window's control of type T by its object name, as tools outside the
// window find it; a missing one ends the test program (the window's
// structure is broken, nothing after it can be trusted).
template <typename T>
T *Control(const QObject *AWindow, const char *AName)
{
    T *control = AWindow->findChild<T *>(QString::fromLatin1(AName));
    if (!control)
        qFatal("no control %s of type %s", AName, T::staticMetaObject.className());
    return control;
}

// The folder where the program, the tests and the crypt library are built.
QString BinDir();
// The source tree (schemas, demo data, fixtures).
QString SourceDir();
// The permission bits (with setuid, setgid, sticky) of APath itself, a link
// not followed; -1 when there is no such entry.
int FileMode(const QString &APath);

// Sets an environment variable for its lifetime, then puts back what it
// was (unset when it was not set).
class EnvScope
{
public:
    EnvScope(const char *AName, const QByteArray &AValue);
    ~EnvScope();
    EnvScope(const EnvScope &) = delete;
    EnvScope &operator=(const EnvScope &) = delete;

private:
    QByteArray FName;
    QByteArray FOld;
};

// Points the crypt library at another key file for the lifetime of the object.
class KeyFileScope
{
public:
    explicit KeyFileScope(const QString &APath);

private:
    EnvScope FKeyFile;
};

// A temporary settings folder set as CORVANA_CONFIG_DIR for its lifetime,
// with its own crypt key file.
class TempSettingsDir
{
public:
    TempSettingsDir();
    QString Path() const { return FDir.path(); }
    QString FilePath(const QString &AName) const { return FDir.filePath(AName); }

private:
    QTemporaryDir FDir;
    EnvScope FConfigDir;
    KeyFileScope FKeyFile;
};

} // namespace TestSupport
