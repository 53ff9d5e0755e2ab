#pragma once

#include <QPointer>
#include <QString>

class TFDConnection;

// The data of the company that uses the ERP, from the table Empresa, loaded
// on request, and its address composed for printing and display.
class TERPEmpresa
{
public:
    // AConnection is the base data module's main connection, which stays its
    // owner's; nothing is loaded yet and every text is empty.
    explicit TERPEmpresa(TFDConnection *AConnection);
    virtual ~TERPEmpresa();

    TERPEmpresa(const TERPEmpresa &) = delete;
    TERPEmpresa &operator=(const TERPEmpresa &) = delete;

    // Reloads every field from the first row of Empresa. Database errors reach
    // the caller; a missing column stops the load there, so the fields read
    // before it already hold their new values.
    void Actualizar();

    QString RazonComercial() const { return FRazonComercial; }
    QString RazonSocial() const { return FRazonSocial; }
    QString RFC() const { return FRFC; }
    QString Calle() const { return FCalle; }
    QString Exterior() const { return FExterior; }
    QString Interior() const { return FInterior; }
    QString Colonia() const { return FColonia; }
    QString Municipio() const { return FMunicipio; }
    QString Estado() const { return FEstado; }
    QString Pais() const { return FPais; }
    // The record keeps no postal code: CP has always answered the country.
    QString CP() const { return FPais; }
    QString Fax() const { return FFax; }
    QString Telefonos() const { return FTelefonos; }
    QString Web() const { return FWeb; }
    // Path of the logo file; logo.jpg of the settings folder when the row has none.
    QString Logo() const { return FLogo; }

    // Two lines joined by CR LF, nothing trimmed nor skipped.
    QString Domicilio() const;
    // The same on one line.
    QString DomicilioLineal() const;

private:
    QString Componer(const QString &ASeparador) const;

    QPointer<TFDConnection> FConnection;
    QString FPais;
    QString FColonia;
    QString FInterior;
    QString FRazonSocial;
    QString FRazonComercial;
    QString FCalle;
    QString FRFC;
    QString FMunicipio;
    QString FLogo;
    QString FEstado;
    QString FExterior;
    QString FFax;
    QString FTelefonos;
    QString FWeb;
};
