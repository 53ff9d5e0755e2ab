/*
 * Routes the user's password, profile and permissions windows to VentanasUsuario, passing this
 * user, or its connection for permissions.
 */
#include "uERPUI.h"

#include "users/ui/Xelta.Usuarios.FireDac.UI.h"

TERPUsuarioUI::TERPUsuarioUI(TFDConnection *AOwner)
    : TERPUsuario(AOwner)
{
}

TERPUsuarioUI::~TERPUsuarioUI() = default;

bool TERPUsuarioUI::CambiarClave()
{
    return VentanasUsuario::CambiarClave(*this);
}

bool TERPUsuarioUI::EditarPerfil()
{
    return VentanasUsuario::EditarPerfil(*this);
}

TModalResult TERPUsuarioUI::EditarPermisos()
{
    return VentanasUsuario::EditarPermisos(FFDConnection);
}
