/*
 * Holds the logged-out reset and the id setter, which stores an id and reloads that user's data
 * through the descendant's CargarUsuario.
 */
#include "Xelta.Usuarios.h"

TUsuarioBase::TUsuarioBase(QObject *AOwner)
    : QObject(AOwner)
{
    Inicializar();
}

TUsuarioBase::~TUsuarioBase() = default;

void TUsuarioBase::SetIDUsuario(int AValue)
{
    FIDUsuario = AValue;
    CargarUsuario();
}

void TUsuarioBase::Inicializar()
{
    FAdministrador = false;
    FAcceso = false;
    FIDUsuario = 0;
    FNombre.clear();
    FUsuario.clear();
}
