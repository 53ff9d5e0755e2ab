/*
 * Keeps a single table that describes every setting: its section and key in the INI file, its type
 * and default, and, for those set from the command line, the option and its help. Reads and writes
 * look a row up by its TIdAjuste and pass its section, key and default to TIniFile. PorOpcion maps
 * a command-line option back to its row, and LineasAyuda lays out that option's help in two
 * columns.
 */
#include "TablaAjustes.h"

#include "platform/ini/IniFiles.h"

#include <QStringList>

namespace {

using T = TTipoAjuste;
using I = TIdAjuste;

// clang-format off
constexpr TAjuste CAjustes[] = {
    {I::DBClave, "DB", "Clave", T::Clave, "", nullptr, "--clave-stdin", nullptr,
     "lee la clave de la primera línea de la entrada estándar (no vacía,\n"
     "de %1 caracteres o menos; sin eco en una terminal); la clave nunca\n"
     "se da en la línea de órdenes, donde otros usuarios la leerían, y\n"
     "nunca se muestra, tampoco con --json",
     "claveGuardada", "Clave", 5},
    {I::DBServidor, "DB", "Servidor", T::Texto, "", nullptr, "--servidor", "SERVIDOR",
     "servidor de SQL Server (equipo, equipo\\instancia o equipo,puerto)", "servidor", "Servidor", 2},
    {I::DBBase, "DB", "Base", T::Texto, "", nullptr, "--base", "BASE", "base de datos", "base", "Base", 3},
    {I::DBUsuario, "DB", "Usuario", T::Texto, "", nullptr, "--usuario", "USUARIO", "usuario de SQL Server",
     "usuario", "Usuario", 4},
    {I::Multibase, "Bases", "Multibase", T::SiNo, "0", "si|no", "--multibase", "si|no",
     "enciende o apaga el modo multibase", "multibase", "Multibase", 7},
    {I::BaseINI, "Bases", "BaseINI", T::Carpeta, "", nullptr, "--ruta-bases", "CARPETA",
     "la carpeta de bases.ini (una carpeta que exista); se guarda como\n"
     "ruta absoluta", "rutaBases", "Carpeta de bases.ini", 8},
    {I::Motor, "Conexion", "Motor", T::Opciones, "SQLServer", "SQLServer|SQLite", nullptr, nullptr, nullptr,
     "motor", "Motor", 1},
    {I::DriverODBC, "Conexion", "DriverODBC", T::Texto, "FreeTDS", nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, 0},
    {I::TiempoEspera, "Conexion", "TiempoEspera", T::Entero, "15", nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, 0},
    {I::VersionTDS, "Conexion", "VersionTDS", T::Texto, "7.4", nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, 0},
    {I::BaseSQLite, "Conexion", "Base", T::Archivo, "", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {I::Cifrado, "Conexion", "Cifrado", T::Opciones, "request", "request|require|off", nullptr, nullptr, nullptr,
     "cifrado", "Cifrado", 6},
    {I::CertificadoCA, "Conexion", "CertificadoCA", T::Archivo, "", nullptr, nullptr, nullptr, nullptr,
     "certificadoCA", nullptr, 0},
};
// clang-format on

constexpr bool EnOrden()
{
    // Each row's Id must equal its index, because Ajuste looks a row up by that index.
    for (std::size_t i = 0; i < std::size(CAjustes); ++i)
        if (std::size_t(CAjustes[i].Id) != i)
            return false;
    return true;
}
// The check runs at compile time, so adding a TIdAjuste value without a row in the same place
// stops the build here.
static_assert(EnOrden(), "the rows follow TIdAjuste");

// Where the help's text starts.
constexpr int ColumnaAyuda = 28;

} // namespace

namespace TablaAjustes {

std::span<const TAjuste> Todos()
{
    return CAjustes;
}

const TAjuste &Ajuste(TIdAjuste AId)
{
    return CAjustes[std::size_t(AId)];
}

const TAjuste *PorOpcion(const QString &AOpcion)
{
    // The match is exact and case-sensitive. Rows without an option are skipped, so an option no
    // row carries gives null.
    for (const TAjuste &a : CAjustes)
        if (a.Opcion && AOpcion == QLatin1String(a.Opcion))
            return &a;
    return nullptr;
}

QString Leer(const TIniFile &AIni, TIdAjuste AId)
{
    const TAjuste &a = Ajuste(AId);
    // The table's default is passed on, so a missing key reads as "SQLServer" for Motor and as an
    // empty text for Servidor.
    return AIni.ReadString(a.SeccionQ(), a.LlaveQ(), a.PredeterminadoQ());
}

bool LeerSiNo(const TIniFile &AIni, TIdAjuste AId)
{
    // Any nonzero integer reads as true; Multibase's default "0" makes a missing key false.
    return LeerEntero(AIni, AId) != 0;
}

int LeerEntero(const TIniFile &AIni, TIdAjuste AId)
{
    const TAjuste &a = Ajuste(AId);
    // The default text goes through toInt, so "15" gives 15 and an empty default gives 0.
    return AIni.ReadInteger(a.SeccionQ(), a.LlaveQ(), a.PredeterminadoQ().toInt());
}

void Escribir(TIniFile &AIni, TIdAjuste AId, const QString &AValor)
{
    const TAjuste &a = Ajuste(AId);
    AIni.WriteString(a.SeccionQ(), a.LlaveQ(), AValor);
}

void EscribirSiNo(TIniFile &AIni, TIdAjuste AId, bool AValor)
{
    const TAjuste &a = Ajuste(AId);
    AIni.WriteBool(a.SeccionQ(), a.LlaveQ(), AValor);
}

QString LineasAyuda(const QString &AOpcion, const QString &AAyuda)
{
    const QString inicio = QStringLiteral("  ") + AOpcion;
    const QStringList lineas = AAyuda.split(QLatin1Char('\n'));
    QString resultado = inicio;
    // The help starts at column 28. "  --servidor SERVIDOR" has 21 characters and gets 7 spaces.
    // An opening of 28 characters or more puts the help on the next line, indented 28.
    if (inicio.size() < ColumnaAyuda)
        resultado += QString(ColumnaAyuda - inicio.size(), QLatin1Char(' '));
    else
        resultado += QLatin1Char('\n') + QString(ColumnaAyuda, QLatin1Char(' '));
    // Every further line of a multi-line help starts at the same column, and the result ends in a
    // newline.
    resultado += lineas.join(QLatin1Char('\n') + QString(ColumnaAyuda, QLatin1Char(' '))) + QLatin1Char('\n');
    return resultado;
}

} // namespace TablaAjustes
