// The command line on a large bases.ini, run as a process as an administrator
// would: "--mostrar" (reads config.ini and the whole list) and
// "--agregar-base" (replaces one database of the list) with 10, 1 000 and
// 10 000 databases; "--quitar-base" of a name the file holds 4 000 times;
// and "Guardar" of the whole list (one card changed) through the settings
// service that the window uses, in this process. Wall-clock time; the
// counter sec_per_section is the time of one run divided by the number of
// databases, which stays flat when the cost grows linearly with the file.
#include "config/Xelta.Config.Bases.h"
#include "erp/uGral.h"
#include "platform/data/FDMemTable.h"
#include "service/ServicioConfiguracion.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

QString Program()
{
    // Built into the same folder as this benchmark.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/corvana-dbconfig");
}

void WriteFile(const QString &APath, const QByteArray &ABytes)
{
    QFile file(APath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(ABytes) != ABytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(APath));
        std::exit(1);
    }
}

// A settings folder in multi-database mode whose bases.ini lists ASections
// databases, as Windows programs write it (Windows-1252, CR LF).
struct TFolder
{
    QTemporaryDir Dir;
    QByteArray Bases;

    explicit TFolder(int ASections)
    {
        const QString dir = Dir.path();
        WriteFile(dir + QStringLiteral("/config.ini"),
                  "[DB]\r\nServidor=sql01\r\nBase=Corvana\r\nUsuario=corvana\r\nClave=\r\n[Bases]\r\nMultibase=1\r\n"
                  "BaseINI="
                      + QFile::encodeName(dir) + "\r\n");
        for (int i = 0; i < ASections; ++i) {
            const QByteArray n = QByteArray::number(i);
            Bases += "[Sucursal " + n + "]\r\nServidor=10.0.0." + QByteArray::number(i % 250) + ",1433\r\nBase=Base"
                     + n + "\r\nUsuario=usuario" + n + "\r\nClave=\r\n";
        }
        WriteFile(dir + QStringLiteral("/bases.ini"), Bases);
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANA_CONFIG_DIR"), Dir.path());
        env.insert(QStringLiteral("CORVANA_CRYPT_KEY_FILE"), Dir.filePath(QStringLiteral("crypt.key")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
};

TFolder &Folder(int ASections)
{
    static std::map<int, std::unique_ptr<TFolder>> folders;
    auto &folder = folders[ASections];
    if (!folder)
        folder = std::make_unique<TFolder>(ASections);
    return *folder;
}

void Run(const TFolder &AFolder, const QStringList &AArguments)
{
    QProcess process;
    process.setProcessEnvironment(AFolder.Environment());
    process.start(Program(), AArguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s %s failed: %s\n", qPrintable(Program()), qPrintable(AArguments.join(u' ')),
                     process.readAllStandardError().constData());
        std::exit(1);
    }
}

void SetCounters(benchmark::State &AState, int ASections)
{
    AState.counters["sections"] = ASections;
    AState.counters["sec_per_section"] =
        benchmark::Counter(ASections, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Mostrar(benchmark::State &AState)
{
    const int sections = int(AState.range(0));
    const TFolder &folder = Folder(sections);
    for (auto _ : AState)
        Run(folder, {QStringLiteral("--mostrar")});
    SetCounters(AState, sections);
}

void BM_AgregarBase(benchmark::State &AState)
{
    const int sections = int(AState.range(0));
    TFolder &folder = Folder(sections);
    // Replaces a database in the middle of the list, so the list keeps its size.
    const QString descripcion = QStringLiteral("Sucursal %1").arg(sections / 2);
    int n = 0;
    for (auto _ : AState)
        Run(folder, {QStringLiteral("--agregar-base"), descripcion, QStringLiteral("--servidor"),
                     QStringLiteral("srv%1").arg(n++), QStringLiteral("--base"), QStringLiteral("Base")});
    SetCounters(AState, sections);
}

// A file holding one name ACopies times among others.
void BM_QuitarBaseRepetida(benchmark::State &AState)
{
    const int copies = int(AState.range(0));
    TFolder &folder = Folder(10);
    QByteArray repeated = folder.Bases;
    for (int i = 0; i < copies; ++i)
        repeated += "[Repetida]\r\nServidor=s" + QByteArray::number(i) + "\r\n";
    for (auto _ : AState) {
        AState.PauseTiming();
        WriteFile(folder.Dir.filePath(QStringLiteral("bases.ini")), repeated);
        AState.ResumeTiming();
        Run(folder, {QStringLiteral("--quitar-base"), QStringLiteral("Repetida")});
    }
    AState.counters["copies"] = copies;
}

// "Guardar" of the window: the list loaded into the data module's kind of
// table, one card changed, then the service's save (bases.ini, then
// sections Bases and DB of config.ini).
void BM_Guardar(benchmark::State &AState)
{
    const int sections = int(AState.range(0));
    TFolder &folder = Folder(sections);
    qputenv("CORVANA_CONFIG_DIR", QFile::encodeName(folder.Dir.path()));
    qputenv("CORVANA_CRYPT_KEY_FILE", QFile::encodeName(folder.Dir.filePath(QStringLiteral("crypt.key"))));
    TConfig config(folder.Dir.filePath(QStringLiteral("config.ini")));
    TFDMemTable table;
    TConfigBases::DefinirCampos(&table);
    table.Open();
    config.Bases()->SetDataSet(&table);
    TServicioConfiguracion::TCambios changes;
    changes.GuardarDB = true;
    changes.MultiBase = true;
    changes.RutaBases = folder.Dir.path();
    changes.Lista = true;
    changes.Servidor = QStringLiteral("sql01");
    int n = 0;
    for (auto _ : AState) {
        table.SetRecNo(sections / 2 + 1);
        table.Edit();
        table.FieldByName(QStringLiteral("Servidor"))->SetAsString(QStringLiteral("srv%1").arg(n++));
        table.Post();
        TServicioConfiguracion::Guardar(config, changes);
    }
    SetCounters(AState, sections);
}

} // namespace

BENCHMARK(BM_Guardar)->Arg(10)->Arg(1000)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuitarBaseRepetida)->Arg(4000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mostrar)->Arg(10)->Arg(1000)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AgregarBase)->Arg(10)->Arg(1000)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
