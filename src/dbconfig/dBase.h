#pragma once

#include "shell/Xelta.DataModule.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class TBitacora;
class TConfig;
class TERPEmpresa;
class TERPUsuario;
class TFDConnection;
class TFDQuery;
class TFDTable;
class TPruebaConexion;
struct TDatosPrueba;
class TWaitCursor;
class TXeltaDatosBase;
class TcxLocalizer;
class TcxStyle;
class TcxStyleRepository;

// The base data module: the database connection, the settings object on
// config.ini (its store bound to the table config), the module's connection
// record, the localizer of cxsp.ini, the shared styles, and the objects every
// program of the suite reaches through it: the audit log (on fdqBitacora),
// the user (on fdcMain) and the company record. Data modules of
// the suite's programs derive from it and borrow its connection through
// IDataModuleConnection.
class TdmBase : public QObject, public IDataModuleConnection
{
    Q_OBJECT
    Q_INTERFACES(IDataModuleConnection)

public:
    // The resource text of the localisation file's name.
    static QString ArchivoTraduccion() { return QStringLiteral("cxsp.ini"); }
    static constexpr int IdiomaEspanolMexico = 2058;

    explicit TdmBase(QObject *AOwner = nullptr);
    ~TdmBase() override;

    TConfig *Config() const { return FConfig.get(); }
    // Stored passwords that could not be deciphered while starting, one
    // message each (file, section, key, reason; never a value): they are
    // left empty so that the program still opens, and shown once.
    QStringList &ClavesIlegibles() { return FClavesIlegibles; }
    TXeltaDatosBase *DatosBase() const { return FDatosBase.get(); }
    bool MultiBase() const;
    // The user of the program; logged out until its Login.
    TERPUsuario *Usuario() const;
    // The id of the user who logged in; 0 before.
    int IDUsuario() const;
    TBitacora *Bitacora() const { return FBitacora.get(); }
    // Empty until its Actualizar runs; the module never calls it.
    TERPEmpresa *Empresa() const { return FEmpresa.get(); }
    // "v" and the version text of the running executable (its four numbers
    // and one blank), read from the file at each call; raises EOSError when
    // the file carries no version.
    QString Version() const;

    // Opens the connection with the module's own record (the caller loads it
    // first).
    virtual bool AbrirDB();
    // Closes the connection, sets server, database, user and the deciphered
    // password from ADatosBase and opens it; true when connected. Any error
    // is shown (with what failed first, then the driver's text) and gives
    // false.
    virtual bool AbrirDB(TXeltaDatosBase *ADatosBase);
    // Rolls back an open transaction, then closes the connection.
    virtual void CerrarDB();

    // Starts the test on a thread of its own; the module owns it, so that an
    // abandoned attempt ends with the module at the latest.
    TPruebaConexion *IniciarPrueba(const TDatosPrueba &ADatos);
    // Shows a failed attempt as AbrirDB does: AMensaje (what failed, then the
    // driver's text) under "Ocurrio un problema al conectarse a la base de
    // datos (AServidor)", with the error's class AClase.
    void MostrarFalloConexion(const QString &AMensaje, const QString &AClase, const QString &AServidor);

    void SetConnection(QObject *ADataModule) override;

    // Components.
    TFDConnection *fdcMain;
    TWaitCursor *wait;
    TcxLocalizer *locMain;
    TFDTable *fdtConfig;
    TcxStyleRepository *strMain;
    TcxStyle *styNegritas;
    TcxStyle *styFondoAzulContenido;
    TcxStyle *styFondoAzulHeaders;
    TcxStyle *styFondoVerdeContenido;
    TcxStyle *styFondoVerdeHeaders;
    TcxStyle *styReadOnly;
    TFDQuery *fdqBitacora;

private:
    void CrearComponentes();
    void CargarTraduccion();

    std::unique_ptr<TConfig> FConfig;
    // A Qt child of fdcMain, as a user on a connection is; released by the
    // module before the connection.
    QPointer<TERPUsuario> FUsuario;
    std::unique_ptr<TBitacora> FBitacora;
    std::unique_ptr<TXeltaDatosBase> FDatosBase;
    std::unique_ptr<TERPEmpresa> FEmpresa;
    QStringList FClavesIlegibles;
};
