// Prepares a demo settings folder for the configurator: the demo SQLite
// database, config.ini with the embedded engine on it, multi-database mode
// with three databases in bases.ini, and cxsp.ini (see MakeDemoFolder). The
// crypt key is the one CORVANA_CRYPT_KEY_FILE names (scripts/demo points it
// into the folder).
// usage: demo-settings <folder> <demo database file>
//        demo-settings --sqlserver <folder> <server> <user>
// The second form prepares the folder in SQL Server mode on <server> (see
// MakeSqlServerDemoFolder), the password read from standard input's first
// line.

#include "ShellSettings.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && QByteArray(argv[1]) == "--sqlserver") {
        std::string password;
        std::getline(std::cin, password);
        const QString folder = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
        const QString error = TestSupport::MakeSqlServerDemoFolder(
            folder, QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]), QString::fromStdString(password));
        if (!error.isEmpty()) {
            std::fprintf(stderr, "demo-settings: %s\n", error.toLocal8Bit().constData());
            return 1;
        }
        std::printf("%s\n", folder.toLocal8Bit().constData());
        return 0;
    }
    if (argc != 3) {
        std::fputs("usage: demo-settings <folder> <demo database file>\n"
                   "       demo-settings --sqlserver <folder> <server> <user>\n",
                   stderr);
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
