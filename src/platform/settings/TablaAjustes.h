#pragma once

#include <QString>

#include <span>

class TIniFile;

// The settings of config.ini that the configurator edits or reads, in one
// table: section, key, type, default, command-line option, JSON name, help
// and the label of --mostrar. Reading and writing them, the command line's
// options, its help, the --mostrar text and --json all come from here, so a
// new setting is one row.
enum class TIdAjuste {
    DBClave,
    DBServidor,
    DBBase,
    DBUsuario,
    Multibase,
    BaseINI,
    Motor,
    DriverODBC,
    TiempoEspera,
    VersionTDS,
    BaseSQLite,
    Cifrado,
    CertificadoCA,
};

enum class TTipoAjuste {
    Texto,
    Clave,    // enciphered; never shown, only whether one is stored
    SiNo,     // written "1" or "0", read true when a whole number not 0
    Entero,   // StrToIntDef rules
    Carpeta,  // stored absolute
    Archivo,  // relative to the folder of config.ini
    Opciones, // one word of Valores, letter case ignored
};

struct TAjuste
{
    TIdAjuste Id;
    const char *Seccion;
    const char *Llave;
    TTipoAjuste Tipo;
    const char *Predeterminado;
    // Words accepted by a TTipoAjuste::Opciones setting, "|"-separated.
    const char *Valores;
    // The command-line option and the name of its value in the help (a
    // setting without a value takes none); null: no option.
    const char *Opcion;
    const char *NombreValor;
    // Lines of the option's help, "\n"-separated (%1: the longest password).
    const char *Ayuda;
    // The name in --mostrar --json and the label of the text; null: not shown.
    const char *Json;
    const char *Etiqueta;
    // Place in the --mostrar text (0: not in it).
    int OrdenMostrar;

    QString SeccionQ() const { return QString::fromUtf8(Seccion); }
    QString LlaveQ() const { return QString::fromUtf8(Llave); }
    QString PredeterminadoQ() const { return QString::fromUtf8(Predeterminado); }
};

namespace TablaAjustes {

// Every row, in the order of the files (within a section, the order in which
// its keys are written).
std::span<const TAjuste> Todos();
const TAjuste &Ajuste(TIdAjuste AId);
// The row of that command-line option; null when none.
const TAjuste *PorOpcion(const QString &AOpcion);

// The stored text, or the default when absent.
QString Leer(const TIniFile &AIni, TIdAjuste AId);
bool LeerSiNo(const TIniFile &AIni, TIdAjuste AId);
int LeerEntero(const TIniFile &AIni, TIdAjuste AId);
void Escribir(TIniFile &AIni, TIdAjuste AId, const QString &AValor);
void EscribirSiNo(TIniFile &AIni, TIdAjuste AId, bool AValor);

// An option's lines of the help: the option and its value's name, then the
// help from column 29 (on a line of its own when the name is longer).
QString LineasAyuda(const QString &AOpcion, const QString &AAyuda);

} // namespace TablaAjustes
