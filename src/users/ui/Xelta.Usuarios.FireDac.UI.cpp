/*
 * Gives the database user its windows by delegating to shared helpers. Each helper creates its
 * window over the active window, shows it modally and frees it through a unique_ptr, also when an
 * exception passes.
 */
#include "Xelta.Usuarios.FireDac.UI.h"

#include "messages/Xelta.Mensajes.h"
#include "users/ui/fCambiarPassword.h"
#include "users/ui/fEditarPerfil.h"
#include "users/ui/fUsuariosPermisos.h"

#include <QCoreApplication>

#include <memory>

TFDUsuarioUI::TFDUsuarioUI(TFDConnection *AOwner)
    : TFDUsuario(AOwner)
{
}

TFDUsuarioUI::~TFDUsuarioUI() = default;

bool TFDUsuarioUI::CambiarClave()
{
    return VentanasUsuario::CambiarClave(*this);
}

bool TFDUsuarioUI::EditarPerfil()
{
    return VentanasUsuario::EditarPerfil(*this);
}

TModalResult TFDUsuarioUI::EditarPermisos()
{
    // The permissions window receives only the connection, not this user.
    return VentanasUsuario::EditarPermisos(FFDConnection);
}

bool VentanasUsuario::CambiarClave(TFDUsuario &AUsuario)
{
    const std::unique_ptr<TfrmCambiarPassword> window(new TfrmCambiarPassword(&AUsuario, VentanaActiva()));
    return IsPositiveResult(ShowModal(window.get()));
}

bool VentanasUsuario::EditarPerfil(TFDUsuario &AUsuario)
{
    const std::unique_ptr<TfrmEditarPerfil> window(new TfrmEditarPerfil(&AUsuario, VentanaActiva()));
    window->SetFDConnection(AUsuario.FDConnection());
    // The profile check runs after the connection is assigned and before anything is shown, so a
    // user without a profile sees only the error box and gets false.
    if (!window->TienePerfil()) {
        XeltaMsg->ShowMsgError(QCoreApplication::translate("TFDUsuarioUI", "no user to edit"));
        return false;
    }
    return IsPositiveResult(ShowModal(window.get()));
}

TModalResult VentanasUsuario::EditarPermisos(TFDConnection *AConnection)
{
    const std::unique_ptr<TfrmUsuariosPermisos> window(new TfrmUsuariosPermisos(VentanaActiva()));
    window->SetFDConnection(AConnection);
    return ShowModal(window.get());
}
