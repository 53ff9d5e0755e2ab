/*
 * Loads the company row of table Empresa into text fields and composes the address from them.
 * Until Actualizar has run, every getter returns empty text.
 */
#include "uEmpresa.h"

#include "platform/data/FDConnection.h"
#include "platform/data/FDQuery.h"
#include "platform/ini/Application.h"

TERPEmpresa::TERPEmpresa(TFDConnection *AConnection)
    : FConnection(AConnection)
{
}

TERPEmpresa::~TERPEmpresa() = default;

void TERPEmpresa::Actualizar()
{
    TFDQuery query;
    query.SetConnection(FConnection.data());
    query.SetSQL(QStringLiteral("select * from Empresa [with nolock]"));
    query.Open();

    const auto text = [&query](const char *AColumn) {
        return query.FieldByName(QLatin1String(AColumn))->AsString();
    };
    // Columns are read by name, so their order in the table does not matter.
    FRazonComercial = text("Razon_Comercial");
    FRazonSocial = text("Razon_Social");
    FRFC = text("RFC");
    FCalle = text("Calle");
    FExterior = text("Exterior");
    FInterior = text("Interior");
    FColonia = text("Colonia");
    FMunicipio = text("Municipio");
    FEstado = text("Estado");
    FPais = text("Pais");
    FFax = text("Fax");
    FTelefonos = text("Telefonos");
    FWeb = text("Web");
    FLogo = text("Logo");
    if (FLogo.isEmpty())
        FLogo = Application::SettingsDir() + QStringLiteral("logo.jpg");
    query.Close();
}

QString TERPEmpresa::Componer(const QString &ASeparador) const
{
    const QString blank = QStringLiteral(" ");
    // Empty parts still leave their blanks and separators, so an empty Interior leaves two blanks
    // after Exterior. CP returns the country, so Pais appears twice.
    return Calle() + blank + Exterior() + blank + Interior() + ASeparador + Colonia() + ASeparador + CP() + blank
           + Municipio() + blank + Estado() + blank + Pais();
}

QString TERPEmpresa::Domicilio() const
{
    return Componer(QStringLiteral("\r\n"));
}

QString TERPEmpresa::DomicilioLineal() const
{
    return Componer(QStringLiteral(" "));
}
