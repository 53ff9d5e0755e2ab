/*
 * Prepares a database on either engine and describes how to reach it. On SQLite the file in the
 * folder is the database; on SQL Server a template file is built once per program and content by
 * running the scripts through a temporary TTdsServer, then each TBaseMotor copies it and serves
 * the copy with a server of its own. Preparar, EscribirConexion and Argumentos express that
 * database as connection parameters, an ini section or command-line arguments, and PrepararDesde
 * rebuilds the parameters from those arguments in another process. TTablaConfig binds the config
 * table on such a connection, and EnCadaMotor reruns one test object per engine.
 */
#include "DosMotores.h"

#include "DemoDatabase.h"
#include "SqliteConfig.h"
#include "TdsServer.h"
#include "platform/ini/IniFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <map>

namespace TestSupport {

namespace {

const QString kBase = QStringLiteral("Corvana");

QString ScriptSqlServer(const char *AName)
{
    return SourceDir() + QStringLiteral("/sql/sqlserver/") + QLatin1String(AName);
}

// The SQL Server database is built once per program by its scripts, through
// the stand-in; every test gets a copy of that file.
QString Plantilla(TBaseMotor::TContenido AContenido, QString &AError)
{
    struct TPlantilla
    {
        QString Path;
        QString Error;
    };
    static QTemporaryDir dir;
    // The map is keyed by content, so Vacia and Demo are each built at most once; a failed build's
    // error is kept and answered again on every later call.
    static std::map<int, TPlantilla> hechas;
    auto it = hechas.find(int(AContenido));
    if (it == hechas.end()) {
        TPlantilla plantilla;
        plantilla.Path = dir.filePath(AContenido == TBaseMotor::Demo ? QStringLiteral("demo-sqlserver.sqlite")
                                                                     : QStringLiteral("vacia-sqlserver.sqlite"));
        TTdsServer::TOptions options;
        options.Database = plantilla.Path;
        // Run twice, as an update of an installation runs it again.
        options.Scripts = {ScriptSqlServer("schema.sql"), ScriptSqlServer("schema.sql")};
        if (AContenido == TBaseMotor::Demo)
            options.Scripts << ScriptSqlServer("demo.sql");
        {
            TTdsServer server(options);
            plantilla.Error = server.StartError();
        }
        it = hechas.emplace(int(AContenido), plantilla).first;
    }
    AError = it->second.Error;
    return it->second.Path;
}

} // namespace

QString NombreMotor(TMotor AMotor)
{
    return AMotor == TMotor::SQLite ? QStringLiteral("SQLite") : QStringLiteral("SQL Server");
}

int EnCadaMotor(int argc, char **argv, const std::function<std::unique_ptr<QObject>(TMotor)> &AMake)
{
    const QByteArray only = qgetenv("CORVANA_MOTOR").toLower();
    int status = 0;
    for (TMotor motor : {TMotor::SQLite, TMotor::SqlServer}) {
        // The value is lowercased first; any value other than these two runs both engines.
        if ((only == "sqlite" && motor != TMotor::SQLite) || (only == "sqlserver" && motor != TMotor::SqlServer))
            continue;
        std::printf("********* Engine: %s *********\n", qPrintable(NombreMotor(motor)));
        std::fflush(stdout);
        const std::unique_ptr<QObject> test = AMake(motor);
        // Statuses are OR'd, so the result is non-zero if any engine's run fails.
        status |= QTest::qExec(test.get(), argc, argv);
    }
    return status;
}

TBaseMotor::TBaseMotor(TMotor AMotor, TContenido AContenido, const QString &AFolder)
    : FMotor(AMotor)
    , FArchivo(AFolder + QStringLiteral("/corvana.sqlite"))
{
    // SQLite has no server: FServidor stays null, so ServidorDB is empty and BaseDB is the file.
    if (AMotor == TMotor::SQLite) {
        if (AContenido == Demo) {
            FError = CopyDemoDatabase(FArchivo);
        } else {
            try {
                CreateSqliteDatabase(FArchivo);
            } catch (const Exception &e) {
                FError = e.Message();
            }
        }
        return;
    }
    const QString plantilla = Plantilla(AContenido, FError);
    if (!FError.isEmpty())
        return;
    // QFile::copy does not overwrite an existing file.
    QFile::remove(FArchivo);
    if (!QFile::copy(plantilla, FArchivo)) {
        FError = QStringLiteral("cannot copy %1 to %2").arg(plantilla, FArchivo);
        return;
    }
    TTdsServer::TOptions options;
    options.Database = FArchivo;
    // Any login: the programs under test log in with what their settings hold.
    FServidor = std::make_unique<TTdsServer>(options);
    // Changes made through this server land in the copy, never in the template.
    FError = FServidor->StartError();
}

TBaseMotor::~TBaseMotor() = default;

QString TBaseMotor::ServidorDB() const
{
    return FServidor ? QStringLiteral("127.0.0.1,%1").arg(FServidor->Port()) : QString();
}

QString TBaseMotor::BaseDB() const
{
    // On SQL Server the database is named by kBase, not by the file the server serves.
    return FServidor ? kBase : FArchivo;
}

TDBEngineSettings TBaseMotor::Ajustes(int ATiempoEspera) const
{
    TDBEngineSettings settings;
    settings.Motor = FServidor ? TDBEngine::SqlServer : TDBEngine::SQLite;
    settings.TiempoEspera = ATiempoEspera;
    settings.Cifrado = TCifrado::Off;
    // The file is set only for SQLite; a SQL Server connection takes its server and database from
    // the parameters Preparar sets.
    if (!FServidor)
        settings.Base = FArchivo;
    return settings;
}

void TBaseMotor::Preparar(TFDConnection &AConnection, int ATiempoEspera) const
{
    AConnection.SetEngineSettings(Ajustes(ATiempoEspera));
    AConnection.Params().SetServer(ServidorDB());
    AConnection.Params().SetDatabase(BaseDB());
    AConnection.Params().SetUser_Name(FServidor ? UsuarioDB() : QString());
    AConnection.Params().SetPassword(FServidor ? ClaveDB() : QString());
}

void TBaseMotor::EscribirConexion(const QString &AConfigIni, int ATiempoEspera) const
{
    TIniFile ini(AConfigIni);
    ini.WriteString(QStringLiteral("Conexion"), QStringLiteral("Motor"),
                    FServidor ? QStringLiteral("SQLServer") : QStringLiteral("SQLite"));
    ini.WriteString(QStringLiteral("Conexion"), QStringLiteral("TiempoEspera"), QString::number(ATiempoEspera));
    if (FServidor)
        ini.WriteString(QStringLiteral("Conexion"), QStringLiteral("Cifrado"), QStringLiteral("off"));
}

QStringList TBaseMotor::Argumentos() const
{
    if (FServidor)
        return {QStringLiteral("sqlserver"), ServidorDB()};
    return {QStringLiteral("sqlite"), FArchivo};
}

void TBaseMotor::PrepararDesde(const QStringList &AArgumentos, TFDConnection &AConnection, int ATiempoEspera)
{
    TDBEngineSettings settings;
    settings.TiempoEspera = ATiempoEspera;
    settings.Cifrado = TCifrado::Off;
    // Anything but "sqlserver" as the first item is taken as SQLite; value() answers empty for
    // missing items, so an empty list gives SQLite with an empty file.
    const bool server = AArgumentos.value(0) == QLatin1String("sqlserver");
    settings.Motor = server ? TDBEngine::SqlServer : TDBEngine::SQLite;
    if (!server)
        settings.Base = AArgumentos.value(1);
    AConnection.SetEngineSettings(settings);
    AConnection.Params().SetServer(server ? AArgumentos.value(1) : QString());
    AConnection.Params().SetDatabase(server ? kBase : AArgumentos.value(1));
    AConnection.Params().SetUser_Name(server ? UsuarioDB() : QString());
    AConnection.Params().SetPassword(server ? ClaveDB() : QString());
}

TTablaConfig::TTablaConfig(const TBaseMotor &ABase, int ATiempoEspera)
{
    ABase.Preparar(FConnection, ATiempoEspera);
    // The connection is prepared before the table is bound to it; nothing here opens it.
    Bind();
}

TTablaConfig::TTablaConfig(const QStringList &AArgumentos, int ATiempoEspera)
{
    TBaseMotor::PrepararDesde(AArgumentos, FConnection, ATiempoEspera);
    Bind();
}

void TTablaConfig::Bind()
{
    FTable.SetConnection(&FConnection);
    FTable.SetTableName(QStringLiteral("config"));
    FTable.SetIndexFieldNames(QStringLiteral("id_config"));
}

} // namespace TestSupport
