#pragma once

#include "TestSupport.h"

#include <QString>
#include <QStringList>

// A temporary settings folder for the configurator's tests: config.ini with
// the engine of section Conexion, the demo SQLite database, cxsp.ini, and a
// bases.ini folder.
namespace TestSupport {

class TShellSettings : public TempSettingsDir
{
public:
    TShellSettings();

    // Section Conexion: the embedded demo database, or SQL Server with a
    // login limit of ATiempoEspera seconds.
    void UseSQLite();
    void UseSqlServer(int ATiempoEspera = 2);
    // Section DB with the password enciphered.
    void SetDB(const QString &AServidor, const QString &ABase, const QString &AUsuario, const QString &AClave);
    // Section Bases and the list file in BasesDir() with these databases
    // ("Descripcion" -> server, base, user, password).
    void SetBases(bool AMultibase, const QList<QStringList> &ABases);
    void CopyCxsp();

    QString ConfigIni() const { return FilePath(QStringLiteral("config.ini")); }
    QString BasesDir() const { return FilePath(QStringLiteral("bases")); }
    QString BasesIni() const { return BasesDir() + QStringLiteral("/bases.ini"); }
    QString DemoDatabase() const { return FilePath(QStringLiteral("demo.sqlite")); }
};

// The file's bytes; empty when it cannot be read.
QByteArray ReadAll(const QString &APath);

} // namespace TestSupport
