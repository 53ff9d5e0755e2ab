#pragma once

#include <QIcon>

// Small pictures of the users windows and the navigator's Insert button,
// drawn at run time (no image files are shipped).
namespace Dibujos {
QIcon Agregar();
QIcon Eliminar();
QIcon Editar();
// Two overlapping sheets: the duplicate symbol of the copy button.
QIcon Duplicar();
// An eye: the show / hide button of the password boxes.
QIcon Ojo(bool ATachado);
} // namespace Dibujos
