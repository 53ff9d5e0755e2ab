#include "PruebaConexion.h"

#include "config/Xelta.Config.DatosBase.h"
#include "platform/data/DataSet.h"
#include "platform/data/FDConnection.h"
#include "platform/data/Plazo.h"
#include "platform/text/Exceptions.h"
#include "service/DiagnosticoConexion.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// Any SQLite file would open; the suite's databases are told by their
// table config. Reading the schema also tells a file that is no database.
void RevisarTablaConfig(TFDConnection &AConexion)
{
    QSqlQuery query(AConexion.Database());
    if (!query.exec(QStringLiteral("select name from sqlite_master where type = 'table'")))
        AConexion.RaiseError(query.lastError());
    while (query.next())
        if (query.value(0).toString().compare(QStringLiteral("config"), Qt::CaseInsensitive) == 0)
            return;
    if (query.lastError().isValid())
        AConexion.RaiseError(query.lastError());
    AConexion.RaiseError(QStringLiteral("The SQLite database has no table config"));
}

// What the server says about this connection, in statements without
// parameters that every login may run. A server that does not answer one
// leaves its details empty: the login itself has been proven.
void LeerDetallesSqlServer(TFDConnection &AConexion, const TDBEngineSettings &AMotor, TDetallesConexion &ADetalles)
{
    QSqlQuery query(AConexion.Database());
    query.setForwardOnly(true);
    if (query.exec(QStringLiteral("select @@servername, @@version, db_name(), suser_sname()")) && query.next()) {
        ADetalles.Servidor = query.value(0).toString();
        // Its first line: product, release and build ("Microsoft SQL Server
        // 2022 (RTM) - 16.0.1000.6 (X64)"); the rest is dates and the OS.
        ADetalles.Version = query.value(1).toString().section(QLatin1Char('\n'), 0, 0).trimmed();
        ADetalles.Base = query.value(2).toString();
        ADetalles.Usuario = query.value(3).toString();
    }
    query.finish();
    if (query.exec(QStringLiteral("select cast(connectionproperty('encrypt_option') as nvarchar(10))"))
        && query.next()) {
        const QString cifrado = query.value(0).toString().trimmed();
        if (cifrado.compare(QStringLiteral("TRUE"), Qt::CaseInsensitive) == 0)
            ADetalles.Cifrada = true;
        else if (cifrado.compare(QStringLiteral("FALSE"), Qt::CaseInsensitive) == 0)
            ADetalles.Cifrada = false;
    }
    // Otherwise the settings tell: the driver refuses a server that cannot
    // encrypt when it is required, and never encrypts when it is off.
    if (!ADetalles.Cifrada && AMotor.Cifrado == TCifrado::Require)
        ADetalles.Cifrada = true;
    if (!ADetalles.Cifrada && AMotor.Cifrado == TCifrado::Off)
        ADetalles.Cifrada = false;
}

void LeerDetallesSQLite(TFDConnection &AConexion, const TDatosPrueba &ADatos, TDetallesConexion &ADetalles)
{
    ADetalles.Archivo = QFileInfo(ADatos.Motor.ArchivoSQLite(ADatos.Base)).absoluteFilePath();
    QSqlQuery query(AConexion.Database());
    if (query.exec(QStringLiteral("select sqlite_version()")) && query.next())
        ADetalles.Version = query.value(0).toString();
}

// The databases of the server that this login can open, by name.
void ListarBasesServidor(TFDConnection &AConexion, TResultadoPrueba &AResultado)
{
    QSqlQuery query(AConexion.Database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select name from sys.databases where has_dbaccess(name) = 1 order by name"))) {
        AResultado.ErrorBases = TFDConnection::ErrorText(query.lastError());
        return;
    }
    QStringList bases;
    while (query.next())
        bases << query.value(0).toString();
    if (query.lastError().isValid()) {
        AResultado.ErrorBases = query.lastError().text();
        return;
    }
    AResultado.BasesServidor = bases;
}

} // namespace

void AbrirConRegistro(TFDConnection &AConexion, const QString &AServidor, const QString &ABase,
                      const QString &AUsuario, const QString &AClave)
{
    AConexion.Close();
    TFDConnectionParams &params = AConexion.Params();
    params.SetServer(AServidor);
    params.SetDatabase(ABase);
    params.SetUser_Name(AUsuario);
    params.SetPassword(AClave);
    AConexion.Open();
}

TDatosPrueba DatosPrueba(TXeltaDatosBase *ADatosBase)
{
    TDatosPrueba datos;
    datos.Servidor = ADatosBase->Servidor();
    datos.Base = ADatosBase->Base();
    datos.Usuario = ADatosBase->Usuario();
    datos.Clave = ADatosBase->Clave();
    datos.Motor = TDBEngineSettings::Load();
    return datos;
}

TResultadoPrueba ProbarConexion(const TDatosPrueba &ADatos)
{
    TResultadoPrueba resultado;
    // Everything the attempt waits on, a cancel included, within
    // TiempoEspera; past it the attempt has failed, whatever it had read.
    const TPlazo plazo(ADatos.Motor.TiempoEsperaMs());
    TFDConnection conexion;
    conexion.SetEngineSettings(ADatos.Motor);
    conexion.SetReadOnly(true);
    resultado.Detalles.Motor = ADatos.Motor.Motor;
    QElapsedTimer reloj;
    reloj.start();
    try {
        // The file is what is tested: Base of section Conexion does not stand in.
        if (ADatos.Motor.Motor == TDBEngine::SQLite && ADatos.Base.trimmed().isEmpty())
            conexion.RaiseError(QStringLiteral("No SQLite database file given"));
        AbrirConRegistro(conexion, ADatos.Servidor, ADatos.Base, ADatos.Usuario, ADatos.Clave);
        if (conexion.IsSQLite()) {
            RevisarTablaConfig(conexion);
            LeerDetallesSQLite(conexion, ADatos, resultado.Detalles);
        } else {
            LeerDetallesSqlServer(conexion, ADatos.Motor, resultado.Detalles);
        }
        resultado.Conectada = conexion.Connected();
        resultado.Milisegundos = reloj.elapsed();
        if (resultado.Conectada && ADatos.ListarBases && !conexion.IsSQLite())
            ListarBasesServidor(conexion, resultado);
        if (plazo.Vencido())
            plazo.RaiseVencido();
    } catch (const Exception &e) {
        resultado.Conectada = false;
        resultado.Detalles = TDetallesConexion();
        resultado.Detalles.Motor = ADatos.Motor.Motor;
        resultado.BasesServidor.reset();
        resultado.ErrorBases.clear();
        resultado.Mensaje = DetalleFalloConexion(e, ADatos.Motor, ADatos.Servidor, ADatos.Base, ADatos.Usuario);
        resultado.Clase = e.ClassName();
    } catch (const std::exception &e) {
        resultado.Mensaje = QString::fromUtf8(e.what());
        resultado.Clase = QStringLiteral("Exception");
    }
    if (!resultado.Conectada)
        resultado.Milisegundos = reloj.elapsed();
    conexion.Close();
    return resultado;
}

namespace {
std::atomic<int> GEnCurso{0};
}

// Shared by the object and its thread; whichever ends last frees it.
struct TPruebaConexion::TEstado
{
    std::mutex Candado;
    // Null once the object is gone: the thread then tells nobody.
    TPruebaConexion *Dueno = nullptr;
    TResultadoPrueba Resultado;
    std::atomic<bool> Lista{false};
};

TPruebaConexion::TPruebaConexion(const TDatosPrueba &ADatos, QObject *AOwner)
    : QObject(AOwner)
    , FEstado(std::make_shared<TEstado>())
{
    FEstado->Dueno = this;
    ++GEnCurso;
    std::thread([estado = FEstado, ADatos] {
        TResultadoPrueba resultado = ProbarConexion(ADatos);
        const std::lock_guard candado(estado->Candado);
        estado->Resultado = std::move(resultado);
        estado->Lista.store(true);
        --GEnCurso;
        // Delivered on the owner's thread; the lock keeps the owner alive
        // until the call is queued, and a queued call dies with its object.
        if (estado->Dueno)
            QMetaObject::invokeMethod(estado->Dueno, &TPruebaConexion::Fin, Qt::QueuedConnection);
    }).detach();
}

TPruebaConexion::~TPruebaConexion()
{
    const std::lock_guard candado(FEstado->Candado);
    FEstado->Dueno = nullptr;
}

bool TPruebaConexion::Lista() const
{
    return FEstado->Lista.load();
}

const TResultadoPrueba &TPruebaConexion::Resultado() const
{
    return FEstado->Resultado;
}

int TPruebaConexion::EnCurso()
{
    return GEnCurso.load();
}

void TPruebaConexion::Abandonar()
{
    FAbandonada = true;
    if (Lista())
        deleteLater();
}

void TPruebaConexion::Fin()
{
    if (FAbandonada)
        deleteLater();
    else
        emit Terminada();
}
