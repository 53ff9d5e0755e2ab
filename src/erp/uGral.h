#pragma once

#include "config/Xelta.Config.h"
#include "platform/text/Currency.h"

#include <QString>
#include <QVariant>

#include <memory>

class TConfig;
class TConfigBases;

// How a module setting turns the value the store returns into its type.
// Every setting property reads through exactly one of these. The rules that
// work on text take the value as Texto does: Null is the empty text, a number
// its decimal text with the user's decimal separator. The converting rules
// raise EVariantTypeCastError.
namespace ReglasLectura {

// Null gives the empty text.
QString Texto(const QVariant &AValor);
// Null raises the conversion error.
QString TextoEstricto(const QVariant &AValor);
// A number in the user's locale (blanks around it, a sign, decimals with the
// user's separator and an exponent allowed; a fraction rounds to the nearest
// whole number, halves to even), within the type's range. An empty or
// non-numeric text, or Null, raises the conversion error.
int Entero(const QVariant &AValor);
qint64 Entero64(const QVariant &AValor);
quint64 EnteroSinSigno64(const QVariant &AValor);
double Real(const QVariant &AValor);
// The text as a currency amount in the user's locale; 16 when it is none.
Currency Porcentaje(const QVariant &AValor);
// The leading unsigned number of the text: blanks skipped, an optional "+",
// decimal digits or hexadecimal ones after "$", "x" or "0x". Stops at the
// first other character (or at a digit that would pass 64 bits); 0 when there
// are no digits. Never raises.
quint64 Contador(const QVariant &AValor);
// Exactly "Si".
bool BanderaSi(const QVariant &AValor);
// Exactly "1".
bool BanderaUno(const QVariant &AValor);
// "1" or "si", letters A to Z in any case.
bool BanderaUnoSi(const QVariant &AValor);
// "true", letters A to Z in any case.
bool BanderaTrue(const QVariant &AValor);
// The platform's variant-to-Boolean conversion: "False" (any case) and zero
// are false, "True" (any case) and any other number true; any other text,
// and Null, raise the conversion error.
bool BanderaBoolean(const QVariant &AValor);

} // namespace ReglasLectura

// The sections of the application settings. Each holds nothing but its
// owner; every property reads or writes the owner's store when it is used.

class TConfigClientes
{
public:
    explicit TConfigClientes(TConfig *AOwner) : FOwner(AOwner) {}
    virtual ~TConfigClientes() = default;

    int TipoId() const;
    int StatusDefault() const;
    QString RutaDocumentos() const;
    void SetRutaDocumentos(const QString &AValue);
    quint64 UltimoCodigo() const;
    void SetUltimoCodigo(quint64 AValue);
    // The next customer code: a number, or with ACerosAntes its decimal text
    // padded with zeros to five characters.
    QVariant NuevoCodigo(bool ACerosAntes);

private:
    TConfig *FOwner;
};

class TConfigProveedores
{
public:
    explicit TConfigProveedores(TConfig *AOwner) : FOwner(AOwner) {}
    virtual ~TConfigProveedores() = default;

    int StatusDefault() const;
    quint64 UltimoCodigo() const;
    void SetUltimoCodigo(quint64 AValue);
    QVariant NuevoCodigo(bool ACerosAntes);

private:
    TConfig *FOwner;
};

class TConfigCompras
{
public:
    explicit TConfigCompras(TConfig *AOwner) : FOwner(AOwner) {}
    virtual ~TConfigCompras() = default;

    int IdentificadorRequisicion() const;
    int IdentificadorRequisicionAutorizada() const;
    int IdentificadorOrdenCompra() const;
    int IdentificadorOrdenCerrada() const;
    int IdentificadorCancelada() const;
    quint64 UltimoFolioReq() const;
    void SetUltimoFolioReq(quint64 AValue);
    quint64 UltimoFolioOC() const;
    void SetUltimoFolioOC(quint64 AValue);
    quint64 IDUnidadMedidaDefault() const;
    void SetIDUnidadMedidaDefault(quint64 AValue);
    bool AutorizarRequisicionOC() const;
    void SetAutorizarRequisicionOC(bool AValue);
    bool ModificarReqsExistentes() const;
    void SetModificarReqsExistentes(bool AValue);
    bool ModificarOCsExistentes() const;
    void SetModificarOCsExistentes(bool AValue);
    int NuevoFolioReq();
    int NuevoFolioOC();

private:
    TConfig *FOwner;
};

class TConfigVentas
{
public:
    explicit TConfigVentas(TConfig *AOwner) : FOwner(AOwner) {}
    virtual ~TConfigVentas() = default;

    quint64 UltimoFolio() const;
    void SetUltimoFolio(quint64 AValue);
    quint64 UltimoFolioEntrega() const;
    void SetUltimoFolioEntrega(quint64 AValue);
    bool ElementosDefault() const;
    void SetElementosDefault(bool AValue);
    int NuevoFolio();
    int NuevoFolioEntrega();

private:
    TConfig *FOwner;
};

class TConfigProduccion
{
public:
    explicit TConfigProduccion(TConfig *AOwner) : FOwner(AOwner) {}
    virtual ~TConfigProduccion() = default;

    quint64 UltimoFolio() const;
    void SetUltimoFolio(quint64 AValue);
    QString RutaDocumentos() const;
    void SetRutaDocumentos(const QString &AValue);
    // Kept under the category "Plantillas".
    QString RutaPlantillasDocumentos() const;
    void SetRutaPlantillasDocumentos(const QString &AValue);
    // Stored as a currency amount: four decimals, halves to even.
    double PorecentajeGanancia() const;
    void SetPorecentajeGanancia(double AValue);
    int NuevoFolio();

private:
    TConfig *FOwner;
};

class TConfigMP
{
public:
    explicit TConfigMP(TConfig *AOwner) : FOwner(AOwner) {}
    virtual ~TConfigMP() = default;

    QString RutaDocumentos() const;
    void SetRutaDocumentos(const QString &AValue);

private:
    TConfig *FOwner;
};

class TConfigReportes
{
public:
    explicit TConfigReportes(TConfig *AOwner) : FOwner(AOwner) {}
    virtual ~TConfigReportes() = default;

    QString RutaReportes() const;
    void SetRutaReportes(const QString &AValue);

private:
    TConfig *FOwner;
};

// One warehouse; its settings live under its own category.
class TConfigCustomAlmacen
{
public:
    TConfigCustomAlmacen(TConfig *AOwner, const QString &ACategoria)
        : FOwner(AOwner)
        , FCategoria(ACategoria)
    {
    }
    virtual ~TConfigCustomAlmacen() = default;

    const QString &Categoria() const { return FCategoria; }

protected:
    TConfig *FOwner;
    QString FCategoria;
};

class TConfigAlmacenMP : public TConfigCustomAlmacen
{
public:
    using TConfigCustomAlmacen::TConfigCustomAlmacen;

    // Identifiers are stored as currency amounts: within +-922,337,203,685,477.
    qint64 IDMovimientoEntradas() const;
    void SetIDMovimientoEntradas(qint64 AValue);
    qint64 IDMovimientoSalidas() const;
    void SetIDMovimientoSalidas(qint64 AValue);
    bool PermitirSalidasNegativo() const;
    void SetPermitirSalidasNegativo(bool AValue);
};

class TConfigCuentas
{
public:
    explicit TConfigCuentas(TConfig *AOwner) : FOwner(AOwner) {}
    virtual ~TConfigCuentas() = default;

    qint64 IDMovimientoAbono() const;
    void SetIDMovimientoAbono(qint64 AValue);
    qint64 IDMovimientoCargo() const;
    void SetIDMovimientoCargo(qint64 AValue);
    bool PermitirSaldoNegativo() const;
    void SetPermitirSaldoNegativo(bool AValue);
    qint64 IDPagoCuentaCobrar() const;
    void SetIDPagoCuentaCobrar(qint64 AValue);
    qint64 IDPagoCuentaPagar() const;
    void SetIDPagoCuentaPagar(qint64 AValue);
    qint64 IDDepositoViaticos() const;
    void SetIDDepositoViaticos(qint64 AValue);

private:
    TConfig *FOwner;
};

class TConfigViaticos
{
public:
    explicit TConfigViaticos(TConfig *AOwner) : FOwner(AOwner) {}
    virtual ~TConfigViaticos() = default;

    quint64 UltimoFolio() const;
    void SetUltimoFolio(quint64 AValue);
    int NuevoFolio();

private:
    TConfig *FOwner;
};

class TConfigServicios;

class TConfigServiciosVersion
{
public:
    explicit TConfigServiciosVersion(TConfigServicios *AOwner) : FOwner(AOwner) {}
    virtual ~TConfigServiciosVersion() = default;

    // Stored through the unsigned write, widened with the sign.
    int Movil32() const;
    void SetMovil32(int AValue);
    int Movil64() const;
    void SetMovil64(int AValue);

private:
    TConfig *Config() const;

    TConfigServicios *FOwner;
};

class TConfigServicios
{
public:
    explicit TConfigServicios(TConfig *AOwner);
    virtual ~TConfigServicios();

    TConfig *Owner() const { return FOwner; }
    TConfigServiciosVersion *Versiones() const { return FVersiones.get(); }

    quint64 UltimoFolio() const;
    void SetUltimoFolio(quint64 AValue);
    QString RutaImagenes() const;
    void SetRutaImagenes(const QString &AValue);
    int NuevoFolio();

private:
    TConfig *FOwner;
    std::unique_ptr<TConfigServiciosVersion> FVersiones;
};

class TConfigCx
{
public:
    virtual ~TConfigCx() = default;
};

class TConfigCxC : public TConfigCx
{
public:
    explicit TConfigCxC(TConfig *AOwner) : FOwner(AOwner) {}

    QString RutaFacturas() const;
    void SetRutaFacturas(const QString &AValue);

private:
    TConfig *FOwner;
};

class TConfigSalidas
{
public:
    explicit TConfigSalidas(TConfig *AOwner) : FOwner(AOwner) {}
    virtual ~TConfigSalidas() = default;

    quint64 UltimoFolio() const;
    void SetUltimoFolio(quint64 AValue);
    int NuevoFolio();

private:
    TConfig *FOwner;
};

// The application settings object: the store of config.ini and the table
// config, with one section object per module and the multi-database list.
// Construction reads nothing but the pass phrase (config.ini, section
// Conexion, key Pase: an installation setting, empty when absent).
class TConfig : public TXeltaDBConfig
{
public:
    explicit TConfig(const QString &AArchivo);
    ~TConfig() override;

    TConfigClientes *Clientes() const { return FClientes.get(); }
    TConfigProveedores *Proveedores() const { return FProveedores.get(); }
    TConfigCompras *Compras() const { return FCompras.get(); }
    TConfigVentas *Ventas() const { return FVentas.get(); }
    TConfigProduccion *Produccion() const { return FProduccion.get(); }
    TConfigMP *MP() const { return FMP.get(); }
    TConfigReportes *Reportes() const { return FReportes.get(); }
    TConfigAlmacenMP *AlmacenMP() const { return FAlmacenMP.get(); }
    TConfigAlmacenMP *AlmacenPT() const { return FAlmacenPT.get(); }
    TConfigCuentas *Cuentas() const { return FCuentas.get(); }
    TConfigViaticos *Viaticos() const { return FViaticos.get(); }
    TConfigServicios *Servicios() const { return FServicios.get(); }
    TConfigBases *Bases() const { return FBases.get(); }
    TConfigCxC *CxC() const { return FCxC.get(); }
    TConfigSalidas *Salidas() const { return FSalidas.get(); }

    // Section Login, key Usuario of the settings file, whatever the mode.
    QString UltimoUsuario() const;
    void SetUltimoUsuario(const QString &AValue);
    // The user's documents folder followed by "/Corvana/", created when
    // missing (a failure to create it is not reported).
    QString RutaPersonal() const;

    bool MostrarStock() const;
    void SetMostrarStock(bool AValue);
    Currency PorcentajeIVA() const;
    void SetPorcentajeIVA(Currency AValue);
    QString RutaServer() const;
    void SetRutaServer(const QString &AValue);

    // One counter step: reads the counter, stores it plus one and returns
    // that, as one step that no other program can interleave with.
    quint64 SiguienteContador(const QString &ACategoria, const QString &AClave);

private:
    std::unique_ptr<TConfigClientes> FClientes;
    std::unique_ptr<TConfigProveedores> FProveedores;
    std::unique_ptr<TConfigCompras> FCompras;
    std::unique_ptr<TConfigVentas> FVentas;
    std::unique_ptr<TConfigProduccion> FProduccion;
    std::unique_ptr<TConfigMP> FMP;
    std::unique_ptr<TConfigReportes> FReportes;
    std::unique_ptr<TConfigAlmacenMP> FAlmacenMP;
    std::unique_ptr<TConfigAlmacenMP> FAlmacenPT;
    std::unique_ptr<TConfigCuentas> FCuentas;
    std::unique_ptr<TConfigViaticos> FViaticos;
    std::unique_ptr<TConfigServicios> FServicios;
    std::unique_ptr<TConfigBases> FBases;
    std::unique_ptr<TConfigCxC> FCxC;
    std::unique_ptr<TConfigSalidas> FSalidas;
};
