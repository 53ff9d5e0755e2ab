#include "PruebaConexion.h"

#include "config/Xelta.Config.DatosBase.h"
#include "platform/data/DataSet.h"
#include "platform/data/FDConnection.h"
#include "platform/text/Exceptions.h"
#include "service/DiagnosticoConexion.h"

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
    TFDConnection conexion;
    conexion.SetEngineSettings(ADatos.Motor);
    conexion.SetReadOnly(true);
    try {
        // The file is what is tested: Base of section Conexion does not stand in.
        if (ADatos.Motor.Motor == TDBEngine::SQLite && ADatos.Base.trimmed().isEmpty())
            conexion.RaiseError(QStringLiteral("No SQLite database file given"));
        AbrirConRegistro(conexion, ADatos.Servidor, ADatos.Base, ADatos.Usuario, ADatos.Clave);
        if (conexion.IsSQLite())
            RevisarTablaConfig(conexion);
        resultado.Conectada = conexion.Connected();
    } catch (const Exception &e) {
        resultado.Mensaje = DetalleFalloConexion(e, ADatos.Motor, ADatos.Servidor, ADatos.Base, ADatos.Usuario);
        resultado.Clase = e.ClassName();
    } catch (const std::exception &e) {
        resultado.Mensaje = QString::fromUtf8(e.what());
        resultado.Clase = QStringLiteral("Exception");
    }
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
