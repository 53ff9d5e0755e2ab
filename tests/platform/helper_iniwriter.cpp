// Child program of the INI file tests: writes to one INI file from a separate
// process.
//   helper_iniwriter write <file> <prefix> <start> <count>
//     writes the keys <prefix><i> for i in [start, start + count), even i in
//     section "Shared", odd i in section <prefix>, each with the value
//     "v<i>-ñ"; prints i on its own line after each write returned.
//   helper_iniwriter increment <file> <count>
//     count times, inside Locked(): reads [Contador] Valor, writes it + 1.
#include "platform/Exceptions.h"
#include "platform/IniFiles.h"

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
        std::fprintf(stderr, "usage: helper_iniwriter write <file> <prefix> <start> <count>\n"
                             "       helper_iniwriter increment <file> <count>\n");
        return 2;
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(e.ClassName()), e.what());
        return 1;
    }
}
