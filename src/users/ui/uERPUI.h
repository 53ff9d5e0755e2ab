#pragma once

#include "users/uERP.h"
#include "widgets/DialogSupport.h"

// The ERP user with the users windows: the user the base data module creates.
// The windows are those of TFDUsuarioUI (VentanasUsuario), on this user.
class TERPUsuarioUI : public TERPUsuario
{
    Q_OBJECT
public:
    explicit TERPUsuarioUI(TFDConnection *AOwner);
    ~TERPUsuarioUI() override;

    using TFDUsuario::CambiarClave;
    // "Cambiar tu contraseña"; true when it closed positively.
    bool CambiarClave() override;
    // "Editar Mi Perfil de usuario" on the user's connection; true when it
    // closed positively.
    bool EditarPerfil() override;
    // "Permisos de usuarios" on the user's connection; its modal result.
    TModalResult EditarPermisos();
};
