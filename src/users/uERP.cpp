/*
 * Extends the database user's load with office, salesperson, mail and message flags, and writes
 * two of those flags back to the user's row. CargarUsuario runs the base load first, then reads
 * the extra columns, then looks the office name up with a second statement on the same query
 * object.
 */
#include "uERP.h"

#include "platform/data/DataSet.h"
#include "platform/data/FDQuery.h"

TERPUsuario::TERPUsuario(TFDConnection *AOwner)
    : TFDUsuario(AOwner)
{
}

TERPUsuario::~TERPUsuario() = default;

void TERPUsuario::CargarUsuario()
{
    TFDUsuario::CargarUsuario();
    TFDQuery query;
    query.SetConnection(FFDConnection);
    query.SetSQL(QStringLiteral("select id_oficina, Vendedor, EMail, MostrarNotificaciones, Ver_TodosMensajes, "
                                "Editar_Pedidos_Autorizados from Usuarios where (id_usuario = :id)"));
    query.Params()[0].SetAsInteger(FIDUsuario);
    query.Open();
    // The office id is kept in a local because the second statement reuses this query, and its
    // fields are gone after Close.
    const int oficina = query.FieldByName(QStringLiteral("id_oficina"))->AsInteger();
    FMail = query.FieldByName(QStringLiteral("EMail"))->AsString();
    FVendedor = query.FieldByName(QStringLiteral("Vendedor"))->AsBoolean();
    FVerTodosMensajes = query.FieldByName(QStringLiteral("Ver_TodosMensajes"))->AsBoolean();
    FMostrarNotificaciones = query.FieldByName(QStringLiteral("MostrarNotificaciones"))->AsBoolean();
    FEditarPedidoAutorizado = query.FieldByName(QStringLiteral("Editar_Pedidos_Autorizados"))->AsBoolean();
    query.Close();

    query.SetSQL(QStringLiteral("select Oficina from Oficinas where (id_oficina = :id)"));
    query.Params()[0].SetAsInteger(oficina);
    query.Open();
    FOficina = query.FieldByName(QStringLiteral("Oficina"))->AsString();
    query.Close();
}

void TERPUsuario::EscribirFlag(const QString &ASql, bool AValue)
{
    TFDQuery query;
    query.SetConnection(FFDConnection);
    query.SetSQL(ASql);
    // Parameters go by position, so each statement passed in must name the flag before the id; the
    // flag is written as 1 or 0.
    query.Params()[0].SetAsInteger(AValue ? 1 : 0);
    query.Params()[1].SetAsInteger(FIDUsuario);
    query.ExecSQL();
}

void TERPUsuario::SetMostrarNotificaciones(bool AValue)
{
    EscribirFlag(QStringLiteral("update Usuarios set MostrarNotificaciones = :mostrar where (id_usuario = :id)"),
                 AValue);
}

void TERPUsuario::SetEditarPedidoAutorizado(bool AValue)
{
    EscribirFlag(
        QStringLiteral("update Usuarios set Editar_Pedidos_Autorizados = :editar where (id_usuario = :id)"), AValue);
}
