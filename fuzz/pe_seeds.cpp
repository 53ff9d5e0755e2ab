// Writes the fuzzer's seed corpus: PE32 and PE32+ images with and without
// resources and version information, and ELF files with the version note.
#include "ElfBuilder.h"
#include "PeBuilder.h"

#include <QDir>
#include <QFile>

#include <cstdio>

using namespace TestSupport;

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pe_seeds FOLDER\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    int n = 0;
    // Names files in call order with a two-digit number, seed01 to seed12 for the eight PE and
    // four ELF images. Fails if the file cannot be opened or fewer bytes are written than the
    // content holds.
    auto write = [&](const QByteArray &AContent) {
        QFile f(dir.filePath(QStringLiteral("seed%1").arg(++n, 2, 10, QLatin1Char('0'))));
        return f.open(QIODevice::WriteOnly) && f.write(AContent) == AContent.size();
    };
    bool ok = true;
    for (const bool plus : {false, true}) {
        for (const auto kind : {TPeOptions::NoResources, TPeOptions::IconOnly, TPeOptions::Version, TPeOptions::VersionNoFixed}) {
            TPeOptions opts;
            opts.Pe32Plus = plus;
            opts.Resources = kind;
            opts.TimeDateStamp = 1700000000;
            // ok comes last, so a failed write does not stop the remaining seeds from being
            // written.
            ok = write(BuildPe(opts)) && ok;
        }
    }
    for (const bool is64 : {false, true}) {
        for (const bool big : {false, true}) {
            TElfOptions opts;
            opts.Is64 = is64;
            opts.Big = big;
            // The section placement follows the byte order, so only two of its four pairings are
            // written for each class.
            opts.InSection = big;
            ok = write(BuildElf(opts)) && ok;
        }
    }
    return ok ? 0 : 1;
}
