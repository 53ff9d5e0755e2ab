#pragma once

#include <QIcon>

// The pictures of the windows' buttons, drawn at run time so that no image
// files have to be shipped.
namespace Pictures {

QIcon Folder();
// An eye, open (show the text) or struck through (hide it).
QIcon Eye(bool AOpen);
// A database cylinder with a check mark: testing a connection.
QIcon ProbarConexion();
QIcon Guardar();
// Navigator buttons.
QIcon Agregar();
QIcon Eliminar();
QIcon Editar();
QIcon Aceptar();
QIcon Cancelar();
// Two overlapping sheets: copying from another record.
QIcon Duplicar();

} // namespace Pictures
