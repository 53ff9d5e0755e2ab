// The settings store on a SQLite file: one read and one write of a setting
// with the table config holding 10, 1 000 and 100 000 rows, beside the
// whole-table close, open and locate that a table component would do; and
// one counter step, on the SQLite table and in INI mode, alone and while
// three other programs step the same counter (this program started again
// with --stepper), non-stop or pausing between steps. Each step is timed on
// its own: the median and the slowest step are shown, and at the end their
// ratios to the step alone, all from this one run.
#include "config/Xelta.Config.h"
#include "erp/uGral.h"
#include "platform/data/DataSet.h"
#include "platform/data/FDConnection.h"
#include "platform/data/FDTable.h"
#include "platform/ini/IniFiles.h"
#include "platform/settings/DBEngineSettings.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/prctl.h>

namespace {

const QString kCategoria = QStringLiteral("Pedidos");
const QString kClave = QStringLiteral("Ruta de Documentos");

QTemporaryDir &Dir()
{
    static QTemporaryDir dir;
    return dir;
}

void Exec(QSqlQuery &AQuery, const QString &ASql)
{
    if (!AQuery.exec(ASql)) {
        std::fprintf(stderr, "%s\n", qPrintable(AQuery.lastError().text()));
        std::exit(1);
    }
}

// A database with the system's schema and ARows rows in config; the setting
// measured sits in the middle, among rows of the same category.
QString Database(int ARows)
{
    static std::map<int, QString> made;
    auto found = made.find(ARows);
    if (found != made.end())
        return found->second;
    const QString file = Dir().filePath(QStringLiteral("config-%1.sqlite").arg(ARows));
    QFile schemaFile(QStringLiteral(CORVANA_SOURCE_DIR "/sql/sqlite/schema.sql"));
    if (!schemaFile.open(QIODevice::ReadOnly))
        std::exit(1);
    QString schema = QString::fromUtf8(schemaFile.readAll());
    schema.remove(QRegularExpression(QStringLiteral("--[^\n]*")));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), file);
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        const QStringList statements = schema.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString &statement : statements)
            if (!statement.trimmed().isEmpty())
                Exec(q, statement);
        Exec(q, QStringLiteral("begin"));
        q.prepare(QStringLiteral("insert into config (Categoria, Clave, Valor) values (?, ?, ?)"));
        for (int i = 0; i < ARows; ++i) {
            const bool target = i == ARows / 2;
            q.addBindValue(i % 10 == 0 || target ? kCategoria : QStringLiteral("Categoria %1").arg(i % 97));
            q.addBindValue(target ? kClave : QStringLiteral("Clave %1").arg(i));
            q.addBindValue(QStringLiteral("/srv/corvana/valor/%1").arg(i));
            if (!q.exec())
                std::exit(1);
        }
        q.clear();
        Exec(q, QStringLiteral("insert into config (Categoria, Clave, Valor) values ('Pedidos', 'Folio', '0')"));
        Exec(q, QStringLiteral("commit"));
        db.close();
    }
    QSqlDatabase::removeDatabase(file);
    made[ARows] = file;
    return file;
}

struct TFixture
{
    explicit TFixture(const QString &AFile)
        : Config(Dir().filePath(QStringLiteral("config.ini")))
    {
        TDBEngineSettings settings;
        settings.Motor = TDBEngine::SQLite;
        settings.Base = AFile;
        settings.TiempoEspera = 120;
        Connection.SetEngineSettings(settings);
        Table.SetConnection(&Connection);
        Table.SetTableName(QStringLiteral("config"));
        Table.SetIndexFieldNames(QStringLiteral("id_config"));
        Config.SetDataset(&Table);
        Connection.Open();
    }
    TFDConnection Connection;
    TFDTable Table;
    TConfig Config;
};

void BM_Leer(benchmark::State &AState)
{
    TFixture f(Database(int(AState.range(0))));
    for (auto _ : AState)
        benchmark::DoNotOptimize(f.Config.Leer(kCategoria, kClave));
}

void BM_Escribir(benchmark::State &AState)
{
    TFixture f(Database(int(AState.range(0))));
    int i = 0;
    for (auto _ : AState)
        f.Config.Escribir(kCategoria, kClave, (++i & 1) ? QStringLiteral("/uno") : QStringLiteral("/dos"));
}

// What the store would cost done by the table component: close, open (every
// row fetched), locate, read.
void BM_LeerReabriendoTabla(benchmark::State &AState)
{
    TFixture f(Database(int(AState.range(0))));
    for (auto _ : AState) {
        f.Table.Close();
        f.Table.Open();
        if (!f.Table.Locate(QStringLiteral("Categoria;Clave"), {kCategoria, kClave}))
            AState.SkipWithError("not found");
        benchmark::DoNotOptimize(f.Table.FieldByName(QStringLiteral("Valor"))->Value());
    }
}

void BM_EscribirReabriendoTabla(benchmark::State &AState)
{
    TFixture f(Database(int(AState.range(0))));
    int i = 0;
    for (auto _ : AState) {
        f.Table.Close();
        f.Table.Open();
        if (!f.Table.Locate(QStringLiteral("Categoria;Clave"), {kCategoria, kClave}))
            AState.SkipWithError("not found");
        f.Table.Edit();
        f.Table.FieldByName(QStringLiteral("Valor"))->SetValue((++i & 1) ? QStringLiteral("/uno") : QStringLiteral("/dos"));
        f.Table.Post();
    }
}

// The settings file for the counter in INI mode.
QString IniFile()
{
    return Dir().filePath(QStringLiteral("contador.ini"));
}

// A store for the counter: a database, or a settings file in INI mode.
struct TCounterStore
{
    TCounterStore(bool AINI, const QString &AFile)
    {
        if (AINI) {
            Config = std::make_unique<TConfig>(AFile);
            Config->SetUsarINI(true);
        } else {
            Fixture = std::make_unique<TFixture>(AFile);
        }
    }
    TConfig &Store() { return Fixture ? Fixture->Config : *Config; }
    std::unique_ptr<TFixture> Fixture;
    std::unique_ptr<TConfig> Config;
};

// One counter step; with range(0) other programs stepping the same counter
// all along, each pausing range(1) ms between its steps.
void PasoContador(benchmark::State &AState, bool AINI)
{
    const QString file = AINI ? IniFile() : Database(10);
    std::vector<std::unique_ptr<QProcess>> others;
    for (int i = 0; i < AState.range(0); ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--stepper"), AINI ? QStringLiteral("ini") : QStringLiteral("tabla"), file,
                  QString::number(AState.range(1))});
        p->waitForStarted();
        others.push_back(std::move(p));
    }
    // Let them get going.
    for (auto &p : others)
        p->waitForReadyRead(10000);
    TCounterStore store(AINI, file);
    std::vector<double> steps;
    for (auto _ : AState) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(store.Store().Ventas()->NuevoFolio());
        steps.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    for (auto &p : others) {
        p->kill();
        p->waitForFinished();
    }
    std::sort(steps.begin(), steps.end());
    if (!steps.empty()) {
        AState.counters["mediana_us"] = steps[steps.size() / 2];
        AState.counters["max_us"] = steps.back();
    }
}

void BM_PasoContador(benchmark::State &AState)
{
    PasoContador(AState, false);
}

void BM_PasoContadorINI(benchmark::State &AState)
{
    PasoContador(AState, true);
}

int Stepper(bool AINI, const QString &AFile, int APausa)
{
    // Gone with the benchmark, however it ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    TCounterStore store(AINI, AFile);
    store.Store().Ventas()->NuevoFolio();
    std::printf("started\n");
    std::fflush(stdout);
    for (;;) {
        store.Store().Ventas()->NuevoFolio();
        if (APausa > 0)
            QThread::msleep(ulong(APausa));
    }
}

// Keeps each counter run's median and slowest step, to show the ratios.
class TRatioReporter : public benchmark::ConsoleReporter
{
public:
    struct TSteps
    {
        double Median = 0;
        double Max = 0;
    };
    void ReportRuns(const std::vector<Run> &ARuns) override
    {
        for (const Run &run : ARuns) {
            const auto median = run.counters.find("mediana_us");
            const auto max = run.counters.find("max_us");
            if (run.run_type == Run::RT_Iteration && median != run.counters.end() && max != run.counters.end())
                Steps[run.run_name.function_name + "/" + run.run_name.args] = {median->second.value, max->second.value};
        }
        ConsoleReporter::ReportRuns(ARuns);
    }
    std::map<std::string, TSteps> Steps;
};

void PrintRatios(const TRatioReporter &AReporter, const std::string &AName)
{
    const std::string alone = AName + "/otros:0/pausa_ms:0";
    const auto base = AReporter.Steps.find(alone);
    if (base == AReporter.Steps.end() || base->second.Median <= 0)
        return;
    for (const auto &[name, steps] : AReporter.Steps) {
        if (name.rfind(AName + "/", 0) != 0)
            continue;
        std::printf("%-45s median %9.0f us = %6.1fx alone   slowest %9.0f us = %6.1fx alone's median\n", name.c_str(),
                    steps.Median, steps.Median / base->second.Median, steps.Max, steps.Max / base->second.Median);
    }
}

} // namespace

BENCHMARK(BM_Leer)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Escribir)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LeerReabriendoTabla)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EscribirReabriendoTabla)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
// The same runs for both stores: alone, with three others non-stop, and with
// three others pausing 10 ms between steps.
static void ContadorArgs(benchmark::internal::Benchmark *ABenchmark)
{
    ABenchmark->ArgNames({"otros", "pausa_ms"})
        ->Args({0, 0})
        ->Args({3, 0})
        ->Args({3, 10})
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
}
BENCHMARK(BM_PasoContador)->Apply(ContadorArgs);
BENCHMARK(BM_PasoContadorINI)->Apply(ContadorArgs);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "--stepper") == 0)
        return Stepper(std::strcmp(argv[2], "ini") == 0, QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nCounter steps, ratios (this run):\n");
    PrintRatios(reporter, "BM_PasoContador");
    PrintRatios(reporter, "BM_PasoContadorINI");
    benchmark::Shutdown();
    return 0;
}
