#pragma once

#include <QString>

// The manual page of corvana-dbconfig, written at build time from the options
// the help lists (LineaComandos::AyudaAcciones, AyudaConexion): a new setting
// of TablaAjustes reaches --help and the page with no second edit.
namespace PaginaManual {

// The template's lines that the option lists replace (troff comments, so the
// template stays a valid page and configure_file leaves them alone).
inline constexpr char MarcaAcciones[] = ".\\\" opciones: acciones";
inline constexpr char MarcaConexion[] = ".\\\" opciones: conexion";
inline constexpr char MarcaEstados[] = ".\\\" estados de salida";

// The page: APlantilla with each mark's line replaced by its options (or the
// exit statuses), one tagged paragraph each (the option in bold, its value's
// name in italics, the help as a sentence). Throws Exception when a mark is
// missing.
QString Generar(const QString &APlantilla);

// The text as troff: backslashes, minus signs, quotes and a leading dot or
// apostrophe escaped.
QString Troff(const QString &ATexto);

} // namespace PaginaManual
