#pragma once

#include "TestSupport.h"

#include <QString>
#include <QStringList>

namespace TestSupport {

// The configurator's settings written into a folder: config.ini, the
// bases.ini list in the folder's bases folder, and cxsp.ini.
class TSettingsFolder
{
public:
    // Creates the folder and its bases folder.
    explicit TSettingsFolder(const QString &AFolder);

    // Section Conexion: the engine and its login limit in seconds.
    void SetConexion(const QString &AMotor, int ATiempoEspera);
    // Section DB with the password enciphered (an empty one is kept empty).
    void SetDB(const QString &AServidor, const QString &ABase, const QString &AUsuario, const QString &AClave);
    // Section Bases and the list file in BasesDir() with these databases
    // ("Descripcion" -> server, base, user, password).
    void SetBases(bool AMultibase, const QList<QStringList> &ABases);
    // The cxsp.ini of the source tree, replacing the folder's; false when it
    // cannot be copied.
    bool CopyCxsp();

    QString ConfigIni() const { return FFolder + QStringLiteral("/config.ini"); }
    QString BasesDir() const { return FFolder + QStringLiteral("/bases"); }
    QString BasesIni() const { return BasesDir() + QStringLiteral("/bases.ini"); }

private:
    QString FFolder;
};

// The demo settings folder in AFolder, as scripts/demo opens it: the demo
// database built afresh at ADatabase, config.ini with the embedded engine on
// it (the path relative to the folder when it lies inside it; server, user
// and password stay empty, that engine does not use them), multi-database
// mode with three databases, and cxsp.ini. The passwords are enciphered with
// the key file CORVANA_CRYPT_KEY_FILE names. Answers why it failed; empty
// when ready.
QString MakeDemoFolder(const QString &AFolder, const QString &ADatabase);

// The same folder in SQL Server mode, as scripts/demo --sqlserver opens it
// on the TDS stand-in: config.ini with Motor=SQLServer (encryption off, the
// stand-in runs without a certificate) and section DB on AServer ("host,
// port"), database Corvana, AUser and APassword enciphered; bases.ini with
// three cards on the same server (the stand-in serves any database name).
QString MakeSqlServerDemoFolder(const QString &AFolder, const QString &AServer, const QString &AUser,
                                const QString &APassword);

// A temporary settings folder for the configurator's tests (see
// TempSettingsDir), with the demo SQLite database at hand.
class TShellSettings : public TempSettingsDir, public TSettingsFolder
{
public:
    TShellSettings();

    // Section Conexion: the embedded demo database (copied into the folder
    // when missing; answers why that failed, empty when ready), or SQL Server
    // with a login limit of ATiempoEspera seconds.
    QString UseSQLite();
    void UseSqlServer(int ATiempoEspera = 2);

    QString DemoDatabase() const { return FilePath(QStringLiteral("demo.sqlite")); }
};

// The file's bytes; empty when it cannot be read.
QByteArray ReadAll(const QString &APath);

} // namespace TestSupport
