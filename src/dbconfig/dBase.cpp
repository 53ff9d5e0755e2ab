/*
 * Data module behind the configurator's database work. CrearComponentes builds the connection, the
 * config table, the log query and the styles. The constructor then loads the translation and
 * attaches config.ini, the log, the user and the company to those components. AbrirDB opens
 * fdcMain with the stored server, database, user and password. A failure is shown as a diagnosis
 * through MostrarFalloConexion and answered as false. CerrarDB rolls back and closes.
 */
#include "dBase.h"

#include "config/Xelta.Config.Bases.h"
#include "config/Xelta.Config.DatosBase.h"
#include "config/Xelta.Crypt.h"
#include "erp/Xelta.VersionInfo.h"
#include "erp/uEmpresa.h"
#include "erp/uGral.h"
#include "messages/Xelta.Mensajes.h"
#include "platform/data/FDConnection.h"
#include "platform/data/FDQuery.h"
#include "platform/data/FDTable.h"
#include "platform/ini/Application.h"
#include "platform/ini/IniFiles.h"
#include "platform/ini/Localizer.h"
#include "platform/settings/DBEngineSettings.h"
#include "service/DiagnosticoConexion.h"
#include "service/PruebaConexion.h"
#include "users/uBitacora.h"
#include "users/ui/uERPUI.h"
#include "widgets/Styles.h"
#include "widgets/WaitCursor.h"

namespace {

// The connection error as shown to the user: what failed first, in an
// administrator's words, then the driver's own text; the class stays.
class EConexionDiagnosticada : public Exception
{
public:
    // Carries the diagnosed text as its message but answers the original exception's class name,
    // so the standard error display still names the driver's class.
    EConexionDiagnosticada(const QString &AMessage, const QString &AClassName)
        : Exception(AMessage)
        , FClassName(AClassName)
    {
    }
    QString ClassName() const override { return FClassName; }

private:
    QString FClassName;
};

} // namespace

TdmBase::TdmBase(QObject *AOwner)
    : QObject(AOwner)
{
    setObjectName(QStringLiteral("dmBase"));
    // CrearComponentes must run first: CargarTraduccion uses locMain, and the objects below are
    // given fdtConfig, fdqBitacora and fdcMain, which it creates.
    CrearComponentes();
    CargarTraduccion();
    FConfig = std::make_unique<TConfig>(Application::SettingsDir() + QStringLiteral("config.ini"));
    FConfig->SetDataset(fdtConfig);
    FDatosBase = std::make_unique<TXeltaDatosBase>(FConfig.get());

    FBitacora = std::make_unique<TBitacora>();
    FBitacora->SetFDQuery(fdqBitacora);
    FUsuario = new TERPUsuarioUI(fdcMain);
    FEmpresa = std::make_unique<TERPEmpresa>(fdcMain);
}

TdmBase::~TdmBase()
{
    // FDatosBase was built from FConfig's raw pointer, so it is released while that object still
    // exists.
    FDatosBase.reset();
    // FUsuario was created with new in the constructor and is deleted explicitly here; IDUsuario
    // tests it for null.
    delete FUsuario.data();
    FConfig.reset();
    FEmpresa.reset();
    FBitacora.reset();
}

void TdmBase::CrearComponentes()
{
    fdcMain = new TFDConnection(this);
    fdcMain->setObjectName(QStringLiteral("fdcMain"));
    // The main connection survives a link that drops.
    fdcMain->SetAutoReconnect(true);
    TFDConnectionParams &params = fdcMain->Params();
    params.SetDriverID(QStringLiteral("MSSQL"));
    params.SetValue(QStringLiteral("Encrypt"), QStringLiteral("No"));
    params.SetDatabase(QStringLiteral("Corvana"));
    params.SetUser_Name(QStringLiteral("sa"));
    params.SetServer(QStringLiteral("(local)\\SQLEXPRESS"));
    // The built-in password is an installation setting, kept enciphered;
    // AbrirDB always replaces it.
    const QString archivoConfig = Application::SettingsDir() + QStringLiteral("config.ini");
    // This runs before FConfig exists, so config.ini is read directly; an empty value leaves the
    // parameter's password unset.
    const QString predeterminada =
        TIniFile(archivoConfig).ReadString(QStringLiteral("Conexion"), QStringLiteral("ClavePredeterminada"), QString());
    if (!predeterminada.isEmpty()) {
        try {
            params.SetPassword(DescifrarClaveGuardada(predeterminada, archivoConfig, QStringLiteral("Conexion"),
                                                      QStringLiteral("ClavePredeterminada")));
        } catch (const EClaveIlegible &e) {
            FClavesIlegibles << e.Message();
        }
    }

    wait = new TWaitCursor(this);
    wait->setObjectName(QStringLiteral("wait"));

    locMain = new TcxLocalizer(this);
    locMain->setObjectName(QStringLiteral("locMain"));

    fdtConfig = new TFDTable(this);
    fdtConfig->setObjectName(QStringLiteral("fdtConfig"));
    fdtConfig->SetConnection(fdcMain);
    fdtConfig->SetTableName(QStringLiteral("config"));
    fdtConfig->SetIndexFieldNames(QStringLiteral("id_config"));
    fdtConfig->SetKeyFields(QStringLiteral("id_config"));

    strMain = new TcxStyleRepository(this);
    strMain->setObjectName(QStringLiteral("strMain"));
    styNegritas = strMain->CreateStyle(QStringLiteral("styNegritas"));
    styNegritas->Color = QColor(QRgb(0xFFFFFF));
    styNegritas->TextColor = QColor(QRgb(0x000000));
    styNegritas->SetFont(FuenteSegoe(13));
    styFondoAzulContenido = strMain->CreateStyle(QStringLiteral("styFondoAzulContenido"));
    styFondoAzulContenido->Color = QColor(StyleColors::FondoAzulContenido);
    styFondoAzulHeaders = strMain->CreateStyle(QStringLiteral("styFondoAzulHeaders"));
    styFondoAzulHeaders->Color = QColor(StyleColors::FondoAzulHeaders);
    styFondoVerdeContenido = strMain->CreateStyle(QStringLiteral("styFondoVerdeContenido"));
    styFondoVerdeContenido->Color = QColor(StyleColors::FondoVerdeContenido);
    styFondoVerdeHeaders = strMain->CreateStyle(QStringLiteral("styFondoVerdeHeaders"));
    styFondoVerdeHeaders->Color = QColor(StyleColors::FondoVerdeHeaders);
    styReadOnly = strMain->CreateStyle(QStringLiteral("styReadOnly"));
    styReadOnly->Color = QColor(StyleColors::ReadOnlyFondo);
    styReadOnly->TextColor = QColor(StyleColors::ReadOnlyTexto);
    styReadOnly->SetFont(FuenteSegoe(12));

    fdqBitacora = new TFDQuery(this);
    fdqBitacora->setObjectName(QStringLiteral("fdqBitacora"));
    fdqBitacora->SetConnection(fdcMain);
    // WITH (NOLOCK) reads the log without waiting for other transactions' locks, so rows not yet
    // committed may be seen.
    fdqBitacora->SetSQL(QStringLiteral("select * from Bitacora WITH (NOLOCK)"));
    fdqBitacora->SetKeyFields(QStringLiteral("id_bitacora"));
}

void TdmBase::CargarTraduccion()
{
    // A missing translation file is only reported; the module still finishes building.
    if (!locMain->CargarDelPrograma(ArchivoTraduccion(), IdiomaEspanolMexico))
        XeltaMsg->ShowMsgError(QStringLiteral("No se encontro el archivo de traducción."));
}

bool TdmBase::MultiBase() const
{
    return FConfig->Bases()->MultiBase();
}

TERPUsuario *TdmBase::Usuario() const
{
    return FUsuario.data();
}

int TdmBase::IDUsuario() const
{
    // 0 when there is no user object.
    return FUsuario ? FUsuario->IDUsuario() : 0;
}

QString TdmBase::Version() const
{
    // For example, a file version of 1.2.3 gives "v1.2.3".
    return QStringLiteral("v") + TXeltaFileVersion(Application::ExeName()).Version();
}

bool TdmBase::AbrirDB()
{
    return AbrirDB(FDatosBase.get());
}

bool TdmBase::AbrirDB(TXeltaDatosBase *ADatosBase)
{
    try {
        // The hourglass scope ends when this block is left, including when an exception is thrown.
        TWaitCursor::TScope hourglass(wait);
        AbrirConRegistro(*fdcMain, ADatosBase->Servidor(), ADatosBase->Base(), ADatosBase->Usuario(),
                         ADatosBase->Clave());
        // The answer is whether the connection is actually open after the attempt.
        return fdcMain->Connected();
    } catch (const Exception &e) {
        // Only Exception and its descendants are caught here; other exceptions reach the caller.
        // The diagnosis uses the server, database and user, never the password.
        MostrarFalloConexion(DetalleFalloConexion(e, ADatosBase->Servidor(), ADatosBase->Base(), ADatosBase->Usuario()),
                             e.ClassName(), ADatosBase->Servidor());
        return false;
    }
}

TPruebaConexion *TdmBase::IniciarPrueba(const TDatosPrueba &ADatos)
{
    // This module is passed as the test's owner; the caller receives the raw pointer.
    return new TPruebaConexion(ADatos, this);
}

void TdmBase::MostrarFalloConexion(const QString &AMensaje, const QString &AClase, const QString &AServidor)
{
    // The server is passed as an argument for the problem text shown with the diagnosis.
    XeltaMsg->MostrarExcepcion(EConexionDiagnosticada(AMensaje, AClase), TextoProblemaConexion(), {AServidor});
}

void TdmBase::CerrarDB()
{
    // A pending transaction is rolled back explicitly before closing.
    if (fdcMain->InTransaction())
        fdcMain->Rollback();
    fdcMain->Close();
}

void TdmBase::SetConnection(QObject *ADataModule)
{
    // Points another data module's components at this module's main connection.
    TDataModuleConnection::SetConnection(ADataModule, fdcMain);
}
