#pragma once

#include <QStringList>

// The configurator's job without its window, for scripts on machines without
// a display: show, test and save the connection of section DB and the
// multi-database settings and list, through the same settings objects and
// connection as the window. Needs a QCoreApplication only.
namespace LineaComandos {

// Exit statuses.
constexpr int Hecho = 0;
constexpr int FalloConexion = 1;
constexpr int UsoIncorrecto = 2;
constexpr int ErrorConfiguracion = 3;

// Whether the program runs the command line instead of the window: an
// argument is one of its own "--" options (or looks like one). Qt's options
// (-platform, -style, -geometry...) and other words open the window.
bool HayOpciones(int argc, char *argv[]);

// Runs the options (AArgumentos: the arguments after the program's name).
// Every option is checked before anything is read or written; results go to
// standard output, an error to standard error in one line; the password is
// read from standard input (--clave-stdin) and never printed. Answers the
// exit status.
int Ejecutar(const QStringList &AArgumentos);

// One option as the help and the manual page describe it.
struct TOpcionAyuda
{
    QString Opcion; // "--servidor"
    QString NombreValor; // "SERVIDOR"; empty: the option takes no value
    QString Ayuda; // its help, lines "\n"-separated, without a final stop
};

// Every option the command line takes, in the order of the help: the actions
// (the multi-database settings before --agregar-base), then the connection
// options. The help and the manual page are both written from these.
QList<TOpcionAyuda> AyudaAcciones();
QList<TOpcionAyuda> AyudaConexion();

// The exit statuses and what each means, for the help and the manual page.
struct TEstadoAyuda
{
    int Estado;
    QString Significado; // without a capital or a final stop
};
QList<TEstadoAyuda> AyudaEstados();

// The help text (Spanish).
QString Ayuda();

} // namespace LineaComandos
