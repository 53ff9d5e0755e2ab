// Prepares a demo settings folder for the configurator: the demo SQLite
// database, config.ini with the embedded engine on it, multi-database mode
// with three databases in bases.ini, and cxsp.ini (see MakeDemoFolder). The
// crypt key is the one CORVANA_CRYPT_KEY_FILE names (scripts/demo points it
// into the folder).
// usage: demo-settings <folder> <demo database file>

#include "ShellSettings.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: demo-settings <folder> <demo database file>\n", stderr);
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString error = TestSupport::MakeDemoFolder(folder, QString::fromLocal8Bit(argv[2]));
    if (!error.isEmpty()) {
        std::fprintf(stderr, "demo-settings: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    std::printf("%s\n", folder.toLocal8Bit().constData());
    return 0;
}
