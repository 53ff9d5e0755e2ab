// Steps the sales-order counter N times and prints each number it gets, one
// per line. Waits for a line on standard input before the first step, so
// that several copies start together.
// usage: helper_contador tabla|ini FILE N|retener
//   tabla: FILE is a SQLite database with the table config
//   ini:   FILE is the settings file, in INI mode
//   retener: takes one step and, still inside it, prints its number and
//            waits until standard input ends (or the program is killed)
#include "SqliteConfig.h"
#include "erp/uGral.h"
#include "platform/text/Exceptions.h"
#include "tools/Xelta.Strings.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: helper_contador tabla|ini FILE N|retener\n");
        return 2;
    }
    const bool ini = args.at(1) == QLatin1String("ini");
    const QString file = args.at(2);
    const bool hold = args.at(3) == QLatin1String("retener");
    const int steps = args.at(3).toInt();
    CreateXeltaStrings();
    try {
        std::unique_ptr<TestSupport::TSqliteConfig> table;
        std::unique_ptr<TConfig> config;
        if (ini) {
            config = std::make_unique<TConfig>(file);
            config->SetUsarINI(true);
        } else {
            // A generous wait for the write lock: three others queue for it too.
            table = std::make_unique<TestSupport::TSqliteConfig>(file, 120);
            config = std::make_unique<TConfig>(QFileInfo(file).absolutePath() + QStringLiteral("/helper.ini"));
            config->SetDataset(&table->Table());
        }
        std::string go;
        std::getline(std::cin, go);
        if (hold) {
            config->Bloqueado([&] {
                std::printf("%d\n", config->Ventas()->NuevoFolio());
                std::fflush(stdout);
                while (std::getline(std::cin, go)) {
                }
            });
        }
        for (int i = 0; i < steps; ++i)
            std::printf("%d\n", config->Ventas()->NuevoFolio());
        std::fflush(stdout);
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(e.ClassName()), e.what());
        FreeXeltaStrings();
        return 1;
    }
    FreeXeltaStrings();
    return 0;
}
