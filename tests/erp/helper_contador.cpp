// Steps the sales-order counter N times and prints each number it gets, one
// per line. Waits for a line on standard input before the first step, so
// that several copies start together.
// usage: helper_contador ini FILE N|retener
//        helper_contador sqlite FILE N|retener
//        helper_contador sqlserver HOST,PORT N|retener
//   ini:       FILE is the settings file, in INI mode
//   sqlite:    FILE is a SQLite database with the table config
//   sqlserver: the TDS stand-in serving the database (TBaseMotor::Argumentos)
//   retener: takes one step and, still inside it, prints its number and
//            waits until standard input ends (or the program is killed)
#include "DosMotores.h"
#include "erp/uGral.h"
#include "platform/text/Exceptions.h"
#include "tools/Xelta.Strings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: helper_contador ini|sqlite|sqlserver FILE|HOST,PORT N|retener\n");
        return 2;
    }
    const bool ini = args.at(1) == QLatin1String("ini");
    const QString file = args.at(2);
    const bool hold = args.at(3) == QLatin1String("retener");
    const int steps = args.at(3).toInt();
    CreateXeltaStrings();
    try {
        std::unique_ptr<TestSupport::TTablaConfig> table;
        std::unique_ptr<TConfig> config;
        // Table mode reads nothing from a settings file of its own: beside
        // the SQLite file, or in a folder of this run for the stand-in.
        std::unique_ptr<QTemporaryDir> folder;
        QString iniFile = QFileInfo(file).absolutePath() + QStringLiteral("/helper.ini");
        if (args.at(1) == QLatin1String("sqlserver")) {
            folder = std::make_unique<QTemporaryDir>();
            iniFile = folder->filePath(QStringLiteral("helper.ini"));
        }
        if (ini) {
            config = std::make_unique<TConfig>(file);
            config->SetUsarINI(true);
        } else {
            // A generous wait for the write lock: three others queue for it too.
            table = std::make_unique<TestSupport::TTablaConfig>(QStringList{args.at(1), file}, 120);
            config = std::make_unique<TConfig>(iniFile);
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
