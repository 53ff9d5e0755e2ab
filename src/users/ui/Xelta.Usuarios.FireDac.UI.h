#pragma once

#include "users/Xelta.Usuarios.FireDac.h"
#include "widgets/DialogSupport.h"

// The database-backed user with its windows: changing one's own password,
// editing one's own profile, and managing every user's permissions. Each
// window is created for the call, centred on the active window, shown
// modally and freed, also when an exception passes.
class TFDUsuarioUI : public TFDUsuario
{
    Q_OBJECT
public:
    explicit TFDUsuarioUI(TFDConnection *AOwner);
    ~TFDUsuarioUI() override;

    using TFDUsuario::CambiarClave;
    // "Cambiar tu contraseña"; true when it closed positively.
    bool CambiarClave() override;
    // "Editar Mi Perfil de usuario" on the user's connection; true when it
    // closed positively.
    bool EditarPerfil() override;
    // "Permisos de usuarios" on the user's connection; its modal result.
    TModalResult EditarPermisos();
};

// The windows of a database-backed user, shared by every user class that has
// windows (TFDUsuarioUI, TERPUsuarioUI).
namespace VentanasUsuario {
bool CambiarClave(TFDUsuario &AUsuario);
// Shows "no user to edit" and answers false when the user has no profile.
bool EditarPerfil(TFDUsuario &AUsuario);
TModalResult EditarPermisos(TFDConnection *AConnection);
} // namespace VentanasUsuario
