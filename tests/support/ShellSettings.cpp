#include "ShellSettings.h"

#include "config/Xelta.Crypt.h"
#include "platform/IniFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace TestSupport {

TShellSettings::TShellSettings()
{
    QDir().mkpath(BasesDir());
}

void TShellSettings::UseSQLite()
{
    if (!QFile::exists(DemoDatabase())) {
        QProcess make;
        make.start(SourceDir() + QStringLiteral("/scripts/make-demo-db"), {DemoDatabase()});
        make.waitForFinished(120000);
    }
    TIniFile ini(ConfigIni());
    ini.WriteString(QStringLiteral("Conexion"), QStringLiteral("Motor"), QStringLiteral("SQLite"));
    ini.WriteString(QStringLiteral("Conexion"), QStringLiteral("Base"), DemoDatabase());
}

void TShellSettings::UseSqlServer(int ATiempoEspera)
{
    TIniFile ini(ConfigIni());
    ini.WriteString(QStringLiteral("Conexion"), QStringLiteral("Motor"), QStringLiteral("SQLServer"));
    ini.WriteInteger(QStringLiteral("Conexion"), QStringLiteral("TiempoEspera"), ATiempoEspera);
}

void TShellSettings::SetDB(const QString &AServidor, const QString &ABase, const QString &AUsuario,
                           const QString &AClave)
{
    TIniFile ini(ConfigIni());
    ini.WriteString(QStringLiteral("DB"), QStringLiteral("Clave"), TXeltaCrypt::Encrypt(AClave));
    ini.WriteString(QStringLiteral("DB"), QStringLiteral("Servidor"), AServidor);
    ini.WriteString(QStringLiteral("DB"), QStringLiteral("Base"), ABase);
    ini.WriteString(QStringLiteral("DB"), QStringLiteral("Usuario"), AUsuario);
}

void TShellSettings::SetBases(bool AMultibase, const QList<QStringList> &ABases)
{
    TIniFile ini(ConfigIni());
    ini.WriteBool(QStringLiteral("Bases"), QStringLiteral("Multibase"), AMultibase);
    ini.WriteString(QStringLiteral("Bases"), QStringLiteral("BaseINI"), BasesDir());
    QFile::remove(BasesIni());
    TIniFile bases(BasesIni());
    for (const QStringList &b : ABases) {
        bases.WriteString(b.value(0), QStringLiteral("Servidor"), b.value(1));
        bases.WriteString(b.value(0), QStringLiteral("Base"), b.value(2));
        bases.WriteString(b.value(0), QStringLiteral("Usuario"), b.value(3));
        bases.WriteString(b.value(0), QStringLiteral("Clave"), TXeltaCrypt::Encrypt(b.value(4)));
    }
}

void TShellSettings::CopyCxsp()
{
    QFile::remove(FilePath(QStringLiteral("cxsp.ini")));
    QFile::copy(SourceDir() + QStringLiteral("/src/shell/cxsp.ini"), FilePath(QStringLiteral("cxsp.ini")));
}

QByteArray ReadAll(const QString &APath)
{
    QFile f(APath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace TestSupport
