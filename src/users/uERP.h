#pragma once

#include "users/Xelta.Usuarios.FireDac.h"

// What the suite's ERP programs need about the logged-in person, on top of
// the database-backed user; the windows (CambiarClave(), EditarPerfil()) come
// from TERPUsuarioUI (users/ui/uERPUI.h), the user the base data module creates. The extra fields are
// loaded with the rest whenever IDUsuario is set (a successful Login too);
// a failed Login leaves them as they were. The two setters write the user's
// row and leave the loaded value until the next load.
class TERPUsuario : public TFDUsuario
{
    Q_OBJECT
public:
    explicit TERPUsuario(TFDConnection *AOwner);
    ~TERPUsuario() override;

    // Oficinas.Oficina of the user's office; empty without one.
    const QString &Oficina() const { return FOficina; }
    bool Vendedor() const { return FVendedor; }
    bool MostrarNotificaciones() const { return FMostrarNotificaciones; }
    void SetMostrarNotificaciones(bool AValue);
    bool VerTodosMensajes() const { return FVerTodosMensajes; }
    bool EditarPedidoAutorizado() const { return FEditarPedidoAutorizado; }
    void SetEditarPedidoAutorizado(bool AValue);
    const QString &Mail() const { return FMail; }

protected:
    void CargarUsuario() override;

private:
    // Runs "update Usuarios set <column> = :valor ..." for the loaded id.
    void EscribirFlag(const QString &ASql, bool AValue);

    QString FOficina;
    bool FVendedor = false;
    bool FMostrarNotificaciones = false;
    bool FVerTodosMensajes = false;
    bool FEditarPedidoAutorizado = false;
    QString FMail;
};
