/*
 * Writes the configurator's INI files for tests and for the demo. TSettingsFolder keeps an
 * absolute folder path, and each setter opens its own TIniFile on config.ini or bases.ini,
 * enciphering passwords with TXeltaCrypt::Encrypt. The two demo builders create a complete folder
 * from scratch and turn any thrown Exception into the returned error text. TShellSettings joins a
 * temporary folder to these writers and keeps the demo SQLite database in it.
 */
#include "ShellSettings.h"

#include "DemoDatabase.h"

#include "config/Xelta.Crypt.h"
#include "platform/ini/IniFiles.h"
#include "platform/text/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace TestSupport {

// ------------------------------------------------------------- TSettingsFolder

TSettingsFolder::TSettingsFolder(const QString &AFolder)
    : FFolder(QDir(AFolder).absolutePath())
{
    // mkpath creates the missing parents too, so the folder itself exists afterwards.
    QDir().mkpath(BasesDir());
}

void TSettingsFolder::SetConexion(const QString &AMotor, int ATiempoEspera)
{
    TIniFile ini(ConfigIni());
    ini.WriteString(QStringLiteral("Conexion"), QStringLiteral("Motor"), AMotor);
    ini.WriteInteger(QStringLiteral("Conexion"), QStringLiteral("TiempoEspera"), ATiempoEspera);
}

void TSettingsFolder::SetDB(const QString &AServidor, const QString &ABase, const QString &AUsuario,
                            const QString &AClave)
{
    TIniFile ini(ConfigIni());
    // An empty password is written empty rather than enciphered.
    ini.WriteString(QStringLiteral("DB"), QStringLiteral("Clave"),
                    AClave.isEmpty() ? QString() : TXeltaCrypt::Encrypt(AClave));
    ini.WriteString(QStringLiteral("DB"), QStringLiteral("Servidor"), AServidor);
    ini.WriteString(QStringLiteral("DB"), QStringLiteral("Base"), ABase);
    ini.WriteString(QStringLiteral("DB"), QStringLiteral("Usuario"), AUsuario);
}

void TSettingsFolder::SetBases(bool AMultibase, const QList<QStringList> &ABases)
{
    TIniFile ini(ConfigIni());
    ini.WriteBool(QStringLiteral("Bases"), QStringLiteral("Multibase"), AMultibase);
    // BaseINI records where the list file lives, here always BasesDir().
    ini.WriteString(QStringLiteral("Bases"), QStringLiteral("BaseINI"), BasesDir());
    // Removed first so that sections from an earlier call do not remain. Each list becomes a
    // section named by its first item, e.g. {"Matriz", server, base, user, password}; missing
    // items read as empty through value().
    QFile::remove(BasesIni());
    TIniFile bases(BasesIni());
    for (const QStringList &b : ABases) {
        bases.WriteString(b.value(0), QStringLiteral("Servidor"), b.value(1));
        bases.WriteString(b.value(0), QStringLiteral("Base"), b.value(2));
        bases.WriteString(b.value(0), QStringLiteral("Usuario"), b.value(3));
        // Unlike SetDB, an empty password is still passed to Encrypt.
        bases.WriteString(b.value(0), QStringLiteral("Clave"), TXeltaCrypt::Encrypt(b.value(4)));
    }
}

bool TSettingsFolder::CopyCxsp()
{
    const QString cxsp = FFolder + QStringLiteral("/cxsp.ini");
    // Removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(cxsp);
    return QFile::copy(SourceDir() + QStringLiteral("/src/dbconfig/cxsp.ini"), cxsp);
}

// ----------------------------------------------------------------- demo folder

QString MakeDemoFolder(const QString &AFolder, const QString &ADatabase)
{
    // Made absolute so that the path relative to the folder can be worked out below.
    const QString database = QFileInfo(ADatabase).absoluteFilePath();
    const QString error = MakeDemoDatabase(database);
    if (!error.isEmpty())
        return error;
    try {
        TSettingsFolder folder(AFolder);
        // No key of an earlier config.ini survives.
        QFile::remove(folder.ConfigIni());
        folder.SetConexion(QStringLiteral("SQLite"), 5);
        // A database inside the folder is kept relative: folder F with F/data/x.sqlite gives
        // "data/x.sqlite". One outside gives a path starting with "..", and the absolute path is
        // written instead.
        const QString relativa = QDir(AFolder).relativeFilePath(database);
        folder.SetDB(QString(), relativa.startsWith(QStringLiteral("..")) ? database : relativa, QString(), QString());
        folder.SetBases(true, {{QStringLiteral("Matriz"), QStringLiteral("srv-matriz\\SQLEXPRESS"),
                                QStringLiteral("Corvana"), QStringLiteral("corvana"), QStringLiteral("Matriz-01")},
                               {QStringLiteral("Sucursal Norte"), QStringLiteral("10.20.0.5,1433"),
                                QStringLiteral("CorvanaNorte"), QStringLiteral("norte"), QStringLiteral("Norte-02")},
                               {QStringLiteral("Pruebas"), QStringLiteral("localhost"), QStringLiteral("CorvanaPruebas"),
                                QStringLiteral("sa"), QStringLiteral("Pruebas-03")}});
        if (!folder.CopyCxsp())
            return QStringLiteral("cannot copy cxsp.ini into ") + AFolder;
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

QString MakeSqlServerDemoFolder(const QString &AFolder, const QString &AServer, const QString &AUser,
                                const QString &APassword)
{
    try {
        TSettingsFolder folder(AFolder);
        QFile::remove(folder.ConfigIni());
        folder.SetConexion(QStringLiteral("SQLServer"), 5);
        // Written into the same section after SetConexion, so the section holds the engine, the
        // limit and this flag.
        TIniFile(folder.ConfigIni())
            .WriteString(QStringLiteral("Conexion"), QStringLiteral("Cifrado"), QStringLiteral("off"));
        folder.SetDB(AServer, QStringLiteral("Corvana"), AUser, APassword);
        // All three entries use the same server and credentials; only the description and the base
        // differ.
        folder.SetBases(true,
                        {{QStringLiteral("Matriz"), AServer, QStringLiteral("Corvana"), AUser, APassword},
                         {QStringLiteral("Sucursal Norte"), AServer, QStringLiteral("CorvanaNorte"), AUser, APassword},
                         {QStringLiteral("Pruebas"), AServer, QStringLiteral("CorvanaPruebas"), AUser, APassword}});
        if (!folder.CopyCxsp())
            return QStringLiteral("cannot copy cxsp.ini into ") + AFolder;
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

// -------------------------------------------------------------- TShellSettings

TShellSettings::TShellSettings()
    : TSettingsFolder(Path())
{
}

QString TShellSettings::UseSQLite()
{
    // Copied only when missing, so changes a test made to the database stay.
    if (!QFile::exists(DemoDatabase())) {
        const QString error = CopyDemoDatabase(DemoDatabase());
        if (!error.isEmpty())
            return error;
    }
    TIniFile ini(ConfigIni());
    ini.WriteString(QStringLiteral("Conexion"), QStringLiteral("Motor"), QStringLiteral("SQLite"));
    // Only Motor and Base are written; a TiempoEspera already in the section stays as it was.
    ini.WriteString(QStringLiteral("Conexion"), QStringLiteral("Base"), DemoDatabase());
    return QString();
}

void TShellSettings::UseSqlServer(int ATiempoEspera)
{
    // Writes TiempoEspera too, but leaves alone the Base key that UseSQLite may have written.
    SetConexion(QStringLiteral("SQLServer"), ATiempoEspera);
}

QByteArray ReadAll(const QString &APath)
{
    QFile f(APath);
    // Also empty for an existing empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace TestSupport
