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
    const std::unique_ptr<TfrmCambiarPassword> window(new TfrmCambiarPassword(this, VentanaActiva()));
    return IsPositiveResult(ShowModal(window.get()));
}

bool TFDUsuarioUI::EditarPerfil()
{
    const std::unique_ptr<TfrmEditarPerfil> window(new TfrmEditarPerfil(this, VentanaActiva()));
    window->SetFDConnection(FFDConnection);
    if (!window->TienePerfil()) {
        XeltaMsg->ShowMsgError(QCoreApplication::translate("TFDUsuarioUI", "no user to edit"));
        return false;
    }
    return IsPositiveResult(ShowModal(window.get()));
}

TModalResult TFDUsuarioUI::EditarPermisos()
{
    const std::unique_ptr<TfrmUsuariosPermisos> window(new TfrmUsuariosPermisos(VentanaActiva()));
    window->SetFDConnection(FFDConnection);
    return ShowModal(window.get());
}
