// Child program of the INI file tests: writes to one INI file from a separate
// process.
//   helper_iniwriter write <file> <prefix> <start> <count>
//     writes the keys <prefix><i> for i in [start, start + count), even i in
//     section "Shared", odd i in section <prefix>, each with the value
//     "v<i>-ñ"; prints i on its own line after each write returned.
//   helper_iniwriter increment <file> <count>
//     count times, inside Locked(): reads [Contador] Valor, writes it + 1.
//   helper_iniwriter step <file> <count>
//     one Locked() step: writes the keys K<i>=<40 x's> in section S<i / 4>
//     for i in [0, count), erases section Old, renames section Nombre to
//     Renombrado.
//   helper_iniwriter save <bases> <config> <cards>
//     as a save of the settings: one step on <bases> writing sections
//     Base<i> (four keys each) and erasing section Vieja, then one step on
//     <config> writing [DB] Servidor=nuevo and [Bases] Cantidad=<cards>.
#include "platform/ini/IniFiles.h"
#include "platform/text/Exceptions.h"

#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    try {
        if (argc == 6 && std::strcmp(argv[1], "write") == 0) {
            TIniFile ini(QString::fromLocal8Bit(argv[2]));
            const QString prefix = QString::fromLocal8Bit(argv[3]);
            const int start = std::atoi(argv[4]);
            const int count = std::atoi(argv[5]);
            for (int i = start; i < start + count; ++i) {
                ini.WriteString(i % 2 == 0 ? QStringLiteral("Shared") : prefix, prefix + QString::number(i),
                                QStringLiteral("v%1-ñ").arg(i));
                std::printf("%d\n", i);
                std::fflush(stdout);
            }
            return 0;
        }
        if (argc == 4 && std::strcmp(argv[1], "increment") == 0) {
            TIniFile ini(QString::fromLocal8Bit(argv[2]));
            const int count = std::atoi(argv[3]);
            for (int i = 0; i < count; ++i) {
                ini.Locked([&] {
                    const int value = ini.ReadInteger(QStringLiteral("Contador"), QStringLiteral("Valor"), 0);
                    ini.WriteInteger(QStringLiteral("Contador"), QStringLiteral("Valor"), value + 1);
                });
            }
            return 0;
        }
        if (argc == 4 && std::strcmp(argv[1], "step") == 0) {
            TIniFile ini(QString::fromLocal8Bit(argv[2]));
            const int count = std::atoi(argv[3]);
            ini.Locked([&] {
                for (int i = 0; i < count; ++i)
                    ini.WriteString(QStringLiteral("S%1").arg(i / 4), QStringLiteral("K%1").arg(i), QString(40, u'x'));
                ini.EraseSection(QStringLiteral("Old"));
                ini.RenameSection(QStringLiteral("Nombre"), QStringLiteral("Renombrado"));
            });
            return 0;
        }
        if (argc == 5 && std::strcmp(argv[1], "save") == 0) {
            TIniFile bases(QString::fromLocal8Bit(argv[2]));
            TIniFile config(QString::fromLocal8Bit(argv[3]));
            const int cards = std::atoi(argv[4]);
            bases.CheckWritable();
            config.CheckWritable();
            bases.Locked([&] {
                for (int i = 0; i < cards; ++i) {
                    const QString section = QStringLiteral("Base%1").arg(i);
                    bases.WriteString(section, QStringLiteral("Servidor"), QStringLiteral("srv%1").arg(i));
                    bases.WriteString(section, QStringLiteral("Base"), QStringLiteral("db%1").arg(i));
                    bases.WriteString(section, QStringLiteral("Usuario"), QStringLiteral("sa"));
                    bases.WriteString(section, QStringLiteral("Clave"), QStringLiteral("c%1").arg(i));
                }
                bases.EraseSection(QStringLiteral("Vieja"));
            });
            config.Locked([&] {
                config.WriteString(QStringLiteral("DB"), QStringLiteral("Servidor"), QStringLiteral("nuevo"));
                config.WriteInteger(QStringLiteral("Bases"), QStringLiteral("Cantidad"), cards);
            });
            return 0;
        }
        std::fprintf(stderr, "usage: helper_iniwriter write <file> <prefix> <start> <count>\n"
                             "       helper_iniwriter increment <file> <count>\n"
                             "       helper_iniwriter step <file> <count>\n"
                             "       helper_iniwriter save <bases> <config> <cards>\n");
        return 2;
    } catch (const Exception &e) {
        const auto *ini = dynamic_cast<const EIniFileException *>(&e);
        std::fprintf(stderr, "%s: %s: %s\n", qPrintable(e.ClassName()), e.what(),
                     ini ? qPrintable(ini->Reason()) : "");
        return 1;
    }
}
