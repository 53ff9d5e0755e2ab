// Prepares a demo settings folder for the configurator: config.ini with the
// embedded SQLite engine, section DB naming the demo database file (relative
// to the folder when it lies inside it; server, user and password are not
// used by that engine and stay empty), multi-database mode on, and a
// bases.ini with three databases (passwords enciphered by the crypt
// library); cxsp.ini beside them. The crypt key is the
// one CORVANA_CRYPT_KEY_FILE names (scripts/demo points it into the folder).
// usage: demo-settings <folder> <demo database file>

#include "config/Xelta.Crypt.h"
#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "platform/IniFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: demo-settings <folder> <demo database file>\n", stderr);
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString database = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    try {
        QDir().mkpath(folder + QStringLiteral("/bases"));
        const QString configIni = folder + QStringLiteral("/config.ini");
        QFile::remove(configIni);
        TIniFile config(configIni);
        config.WriteString(QStringLiteral("Conexion"), QStringLiteral("Motor"), QStringLiteral("SQLite"));
        config.WriteString(QStringLiteral("Conexion"), QStringLiteral("TiempoEspera"), QStringLiteral("5"));
        const QString relativa = QDir(folder).relativeFilePath(database);
        config.WriteString(QStringLiteral("DB"), QStringLiteral("Clave"), QString());
        config.WriteString(QStringLiteral("DB"), QStringLiteral("Servidor"), QString());
        config.WriteString(QStringLiteral("DB"), QStringLiteral("Base"),
                           relativa.startsWith(QStringLiteral("..")) ? database : relativa);
        config.WriteString(QStringLiteral("DB"), QStringLiteral("Usuario"), QString());
        config.WriteString(QStringLiteral("Bases"), QStringLiteral("Multibase"), QStringLiteral("1"));
        config.WriteString(QStringLiteral("Bases"), QStringLiteral("BaseINI"), folder + QStringLiteral("/bases"));

        const QString basesIni = folder + QStringLiteral("/bases/bases.ini");
        QFile::remove(basesIni);
        TIniFile bases(basesIni);
        struct TBase
        {
            const char *Descripcion, *Servidor, *Base, *Usuario, *Clave;
        };
        for (const TBase &b : {TBase{"Matriz", "srv-matriz\\SQLEXPRESS", "Corvana", "corvana", "Matriz-01"},
                               TBase{"Sucursal Norte", "10.20.0.5,1433", "CorvanaNorte", "norte", "Norte-02"},
                               TBase{"Pruebas", "localhost", "CorvanaPruebas", "sa", "Pruebas-03"}}) {
            const QString seccion = QString::fromUtf8(b.Descripcion);
            bases.WriteString(seccion, QStringLiteral("Servidor"), QString::fromUtf8(b.Servidor));
            bases.WriteString(seccion, QStringLiteral("Base"), QString::fromUtf8(b.Base));
            bases.WriteString(seccion, QStringLiteral("Usuario"), QString::fromUtf8(b.Usuario));
            bases.WriteString(seccion, QStringLiteral("Clave"), TXeltaCrypt::Encrypt(QString::fromUtf8(b.Clave)));
        }

        const QString cxsp = folder + QStringLiteral("/cxsp.ini");
        QFile::remove(cxsp);
        if (!QFile::copy(Application::ExeDir() + QStringLiteral("cxsp.ini"), cxsp))
            throw Exception(QStringLiteral("cannot copy cxsp.ini into ") + folder);
    } catch (const Exception &e) {
        std::fprintf(stderr, "demo-settings: %s\n", e.Message().toLocal8Bit().constData());
        return 1;
    }
    std::printf("%s\n", folder.toLocal8Bit().constData());
    return 0;
}
