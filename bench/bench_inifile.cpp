// TIniFile on a 2 KB file: one write (lock, read, atomic replace) with and
// without flushing the new content before the rename, and one key read.
// And a save of N cards as one step: every card's section listed and
// rewritten (four keys), a tenth of them erased; the time per card should
// not grow with N.
#include "platform/ini/IniFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// About 2 KB: 8 sections of 7 keys.
QString MakeFile(const QTemporaryDir &ADir)
{
    // Every value is "valor de prueba numero" plus 10 + s * 7 + k, which runs from 10 (section 0,
    // key 0) to 65 (section 7, key 6). Every number has two digits, so all 56 key lines are the
    // same length.
    QByteArray content;
    for (int s = 0; s < 8; ++s) {
        content += "[Seccion" + QByteArray::number(s) + "]\r\n";
        for (int k = 0; k < 7; ++k)
            content += "Clave" + QByteArray::number(k) + "=valor de prueba numero " + QByteArray::number(10 + s * 7 + k)
                       + "\r\n";
    }
    const QString path = ADir.filePath(QStringLiteral("config.ini"));
    QFile file(path);
    // A failed create or short write aborts the whole run, since every benchmark here needs this
    // file.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        std::abort();
    return path;
}

void Write(benchmark::State &AState, bool ASync)
{
    QTemporaryDir dir;
    TIniFile ini(MakeFile(dir));
    TIniFile::SetSyncBeforeReplace(ASync);
    // Taken once, before any write, from the file as MakeFile made it.
    const qint64 size = QFile(ini.FileName()).size();
    int n = 0;
    for (auto _ : AState)
        ini.WriteString(QStringLiteral("Seccion4"), QStringLiteral("Clave3"), QString::number(n++ % 10));
    TIniFile::SetSyncBeforeReplace(true);
    AState.counters["file_bytes"] = double(size);
}

void BM_WriteWithSync(benchmark::State &AState)
{
    Write(AState, true);
}

void BM_WriteWithoutSync(benchmark::State &AState)
{
    Write(AState, false);
}

void BM_ReadKey(benchmark::State &AState)
{
    QTemporaryDir dir;
    TIniFile ini(MakeFile(dir));
    for (auto _ : AState)
        benchmark::DoNotOptimize(ini.ReadString(QStringLiteral("Seccion7"), QStringLiteral("Clave6"), QString()));
}

void BM_StepSave(benchmark::State &AState)
{
    const int cards = int(AState.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bases.ini"));
    TIniFile ini(path);
    // The cards are made in one Locked call, each with only a Servidor key.
    ini.Locked([&] {
        for (int i = 0; i < cards; ++i)
            ini.WriteString(QStringLiteral("Base%1").arg(i), QStringLiteral("Servidor"), QStringLiteral("srv"));
    });
    int round = 0;
    for (auto _ : AState) {
        ++round;
        ini.Locked([&] {
            const QStringList sections = ini.ReadSections();
            for (int i = 0; i < cards; ++i) {
                const QString section = QStringLiteral("Base%1").arg(i);
                benchmark::DoNotOptimize(ini.ReadSection(section));
                ini.WriteString(section, QStringLiteral("Servidor"), QStringLiteral("srv%1").arg(round));
                ini.WriteString(section, QStringLiteral("Base"), QStringLiteral("db%1").arg(i));
                ini.WriteString(section, QStringLiteral("Usuario"), QStringLiteral("sa"));
                ini.WriteString(section, QStringLiteral("Clave"), QStringLiteral("clave enciphered %1").arg(i));
                // Cards 9, 19, 29 and so on, one in ten, are erased and made again with Servidor
                // alone. The next round gives them their four keys back, so each round repeats the
                // same work.
                if (i % 10 == 9) {
                    ini.EraseSection(section);
                    ini.WriteString(section, QStringLiteral("Servidor"), QStringLiteral("srv"));
                }
            }
        });
    }
    // Items count cards, so the reported rate is per card. Three iterations at 10 000 cards count
    // 30 000 items.
    AState.SetItemsProcessed(AState.iterations() * cards);
}

} // namespace

BENCHMARK(BM_StepSave)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
// Nine repetitions with aggregates only, so the mean, median and spread of the nine are shown
// instead of each single run.
BENCHMARK(BM_WriteWithSync)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_WriteWithoutSync)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadKey)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
