/*
 * Runs the connection settings program from its command line instead of its window. HayOpciones
 * looks at argv to decide which of the two handles the run. Ejecutar answers --help and --version
 * at once; otherwise Analizar turns the arguments into a TOpciones, refusing unknown, repeated or
 * badly combined options. LeerClave then reads the password from standard input when it was asked
 * for, and Aplicar checks the files, tests, saves and shows through TServicioConfiguracion, in
 * that order. Fallo turns each failure into one escaped line on standard error, a JSON object when
 * --json was given, and an exit status. The help text is built from the action table and the
 * settings table, the same lists the parser accepts.
 */
#include "LineaComandos.h"

#include "config/Xelta.Config.Bases.h"
#include "config/Xelta.Config.DatosBase.h"
#include "erp/Xelta.VersionInfo.h"
#include "erp/uGral.h"
#include "platform/data/DataSet.h"
#include "platform/ini/Application.h"
#include "platform/ini/IniFiles.h"
#include "platform/paths/InstallPaths.h"
#include "platform/settings/TablaAjustes.h"
#include "platform/text/Exceptions.h"
#include "platform/text/RazonSistema.h"
#include "platform/text/TextoVisible.h"
#include "service/ServicioConfiguracion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace LineaComandos {

namespace {

// Wrong options: nothing has been written yet.
XELTA_DECLARE_EXCEPTION(EUsoIncorrecto, Exception)
// A settings file that exists but cannot be read.
XELTA_DECLARE_EXCEPTION(EArchivoIlegible, Exception)

struct TOpciones
{
    bool Mostrar = false;
    bool Json = false;
    bool Probar = false;
    bool ListarBasesServidor = false;
    bool Guardar = false;
    bool Comprobar = false;
    // The password never travels as an option value: this flag only tells Ejecutar to call
    // LeerClave after parsing.
    bool ClaveStdin = false;
    // Set only when the option was given; an unset connection value falls back to the stored one
    // when Aplicar builds the connection to test.
    std::optional<QString> Servidor;
    std::optional<QString> Base;
    std::optional<QString> Usuario;
    // Unset when --multibase was not given; otherwise true or false from "si", "sí" or "no".
    std::optional<bool> MultiBase;
    std::optional<QString> RutaBases;
    std::optional<QString> AgregarBase;
    std::optional<QString> QuitarBase;

    // Analizar accepts these options only next to an action that uses them: --probar,
    // --listar-bases-servidor, --guardar or --agregar-base.
    bool HayConexion() const { return Servidor || Base || Usuario || ClaveStdin; }
    // Leaves out ListarBasesServidor, Json and Comprobar. Analizar can then refuse a listing
    // combined with any other action while still allowing --json beside it; --json or --comprobar
    // alone still counts as no action.
    bool HayOtraAccion() const
    {
        return Mostrar || Probar || Guardar || MultiBase || RutaBases || AgregarBase || QuitarBase;
    }
    // An action that saves: it says what changed, and --comprobar checks it.
    bool HayGuardado() const { return Guardar || MultiBase || RutaBases || AgregarBase || QuitarBase; }
};

// The text is converted to UTF-8 and written as raw bytes. The flush after every write keeps lines
// on standard output and standard error in the order they were written when both streams share one
// terminal or pipe.
void Escribir(std::FILE *AArchivo, const QString &ATexto)
{
    const QByteArray utf8 = ATexto.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), AArchivo);
    std::fflush(AArchivo);
}

// Returns the executable's file name without its folder. The fixed name is used when ExeName gives
// nothing.
QString Programa()
{
    const QString nombre = QFileInfo(Application::ExeName()).fileName();
    return nombre.isEmpty() ? QStringLiteral("corvana-dbconfig") : nombre;
}

// Errors go to standard error as one line, whatever line breaks the
// message carries (driver texts have several), and with every other control
// character escaped: a server's or a file's text must not drive the terminal.
void Error(const QString &AMensaje)
{
    // Collapses each run of line breaks, together with the spaces around it, into one space. For
    // example, "fallo\r\n   detalle" becomes "fallo detalle".
    static const QRegularExpression saltos(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    QString linea = AMensaje;
    linea.replace(saltos, QStringLiteral(" "));
    Escribir(stderr, Programa() + QStringLiteral(": ") + TServicioConfiguracion::Visible(linea.trimmed())
                         + QLatin1Char('\n'));
}

template<typename TJson>
QString Json(const TJson &AValor)
{
    // Every JSON document is written indented and goes through TextoVisible::Json first, both
    // success documents and failure objects.
    return TextoVisible::Json(QJsonDocument(AValor).toJson(QJsonDocument::Indented));
}

// ------------------------------------------------------------------ options

// The options that are actions; those of the settings come from
// TablaAjustes.
struct TAccion
{
    // The option as it is typed, with both dashes.
    const char *Nombre;
    // Null for an action that takes no value. ConValor reads this to tell switches from options
    // with a value.
    const char *NombreValor;
    // Text that may span several lines, laid out by TablaAjustes::LineasAyuda in Ayuda.
    const char *Ayuda;
};

// The order here is the order of the help. --help and --version are listed so the help shows them
// and ConValor knows them. Analizar still refuses them, because Ejecutar handles the bare words
// before parsing.
constexpr TAccion Acciones[] = {
    {"--mostrar", nullptr,
     "muestra la conexión guardada (servidor, base, usuario y si hay una\n"
     "clave guardada, nunca la clave), el modo multibase, la carpeta de\n"
     "bases.ini y sus bases (sin claves; la lista, solo en modo multibase)"},
    {"--json", nullptr,
     "un solo objeto JSON en la salida estándar: lo de --mostrar, --probar\n"
     "o --listar-bases-servidor, y con una acción que guarda \"cambiado\"\n"
     "(true o false) y \"cambios\" (las llaves cambiadas); si algo falla,\n"
     "\"error\" y \"estado\" (el estado de salida)"},
    {"--probar", nullptr,
     "prueba la conexión guardada, o la de las opciones de conexión;\n"
     "escribe \"Conexión existora\" y lo que encontró (servidor, versión,\n"
     "base, usuario, si va cifrada, el tiempo; con SQLite la versión y el\n"
     "archivo), o el error de la ventana; dura a lo sumo el tiempo de\n"
     "espera de conexión (TiempoEspera)"},
    {"--listar-bases-servidor", nullptr,
     "inicia sesión como --probar y escribe las bases del servidor que\n"
     "ese usuario puede abrir, una por línea (no se aplica a SQLite)"},
    {"--guardar", nullptr, "guarda la conexión en la sección DB de config.ini, como \"Guardar\""},
    {"--comprobar", nullptr,
     "con una acción que guarda: hace todas sus revisiones y dice qué\n"
     "cambiaría, sin escribir nada (ni un candado ni una llave de cifrado);\n"
     "sale con 0 si la acción resultaría, o con el estado de su error"},
    {"--agregar-base", "DESCRIPCIÓN",
     "agrega a bases.ini la base con las opciones de conexión (los datos\n"
     "que falten quedan vacíos); si ya existe, la reemplaza"},
    {"--quitar-base", "DESCRIPCIÓN",
     "quita la base de bases.ini (la ventana nunca quita una); si no\n"
     "está, no hay nada que cambiar"},
    {"--help", nullptr, "muestra esta ayuda"},
    {"--version", nullptr, "muestra la versión del programa"},
};

// Whether an option takes a value; false for names that are no option.
std::optional<bool> ConValor(const QString &ANombre)
{
    // Actions are searched first, then the settings table. An empty optional means the name is
    // neither, and Analizar reports it as unknown.
    for (const TAccion &a : Acciones)
        if (ANombre == QString::fromUtf8(a.Nombre))
            return a.NombreValor != nullptr;
    if (const TAjuste *ajuste = TablaAjustes::PorOpcion(ANombre))
        return ajuste->NombreValor != nullptr;
    return std::nullopt;
}

// Qt's own options, which the window takes (Qt also accepts them with two
// dashes). The name without its dashes, or empty when it is none of them.
QString NombreOpcionDeQt(const QString &AArgumento);

// True for any listed name with one or two dashes, with or without "=value". For example,
// "--style=x" gives "style" and so counts.
bool EsOpcionDeQt(const QString &AArgumento)
{
    return !NombreOpcionDeQt(AArgumento).isEmpty();
}

// Whether a Qt option takes the next argument as its value (unless given
// with "=").
bool OpcionDeQtConValor(const QString &AArgumento)
{
    // The Qt names that are switches. Every other listed name consumes the following argument, so
    // "-platform offscreen" makes HayOpciones skip "offscreen".
    static const QStringList sinValor{QStringLiteral("reverse"),     QStringLiteral("widgetcount"),
                                      QStringLiteral("nograb"),      QStringLiteral("dograb"),
                                      QStringLiteral("testability"), QStringLiteral("sync"),
                                      QStringLiteral("cmap")};
    const QString nombre = NombreOpcionDeQt(AArgumento);
    return !nombre.isEmpty() && !sinValor.contains(nombre) && !AArgumento.contains(QLatin1Char('='));
}

// Only the part before the first "=" is looked at, and exactly two dashes or one dash are removed.
// An argument without a dash, such as a value, is never a Qt option. For example,
// "--geometry=800x600" gives "geometry", while "---style" leaves "-style", which is not in the
// list, so the result is empty.
QString NombreOpcionDeQt(const QString &AArgumento)
{
    static const QStringList nombres{
        QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),   QStringLiteral("qwindowgeometry"),    QStringLiteral("geometry"),
        QStringLiteral("qwindowtitle"), QStringLiteral("title"),          QStringLiteral("qwindowicon"),
        QStringLiteral("icon"),     QStringLiteral("reverse"),            QStringLiteral("session"),
        QStringLiteral("style"),    QStringLiteral("stylesheet"),         QStringLiteral("widgetcount"),
        QStringLiteral("display"),  QStringLiteral("name"),               QStringLiteral("qmljsdebugger"),
        QStringLiteral("nograb"),   QStringLiteral("dograb"),             QStringLiteral("testability"),
        QStringLiteral("sync"),     QStringLiteral("visual"),             QStringLiteral("ncols"),
        QStringLiteral("cmap")};
    QString nombre = AArgumento.section(QLatin1Char('='), 0, 0);
    if (nombre.startsWith(QLatin1String("--")))
        nombre.remove(0, 2);
    else if (nombre.startsWith(QLatin1Char('-')))
        nombre.remove(0, 1);
    else
        return QString();
    return nombres.contains(nombre) ? nombre : QString();
}

// An unknown option is named back only when it looks like a mistyped option
// name, and then only its start: it may be a password typed in the wrong
// place.
QString NombrarDesconocida(const QString &ANombre, qsizetype APosicion)
{
    // Matches only lowercase words joined by single hyphens after two dashes. "--servdor" matches
    // and is named back; "--Abc123" or a word with symbols does not, so only its position is
    // reported.
    static const QRegularExpression nombreDeOpcion(QStringLiteral("^--[a-z]+(-[a-z]+)*$"));
    // A matching name longer than 20 characters is cut to its first 20 and given an ellipsis, so a
    // long mistyped argument is never echoed in full.
    constexpr qsizetype Largo = 20;
    if (!nombreDeOpcion.match(ANombre).hasMatch())
        return QStringLiteral("opción desconocida (el argumento número %1; vea --help)").arg(APosicion);
    const QString nombre = ANombre.size() > Largo ? ANombre.left(Largo) + QString::fromUtf8("…") : ANombre;
    return QStringLiteral("opción desconocida: %1 (vea --help)").arg(nombre);
}

// Names under which someone may try to pass the password itself.
bool EsOpcionDeClave(const QString &ANombre)
{
    static const QStringList nombres{QStringLiteral("--clave"),      QStringLiteral("--password"),
                                     QStringLiteral("--passwd"),     QStringLiteral("--pass"),
                                     QStringLiteral("--pwd"),        QStringLiteral("--contrasena"),
                                     QString::fromUtf8("--contraseña")};
    // Compared without case, so "--CLAVE" or "--Password" also get the --clave-stdin explanation
    // instead of an "unknown option" error.
    return nombres.contains(ANombre, Qt::CaseInsensitive);
}

void RevisarDescripcion(const QString &AOpcion, const QString &AValor)
{
    // Reached with an empty value for "--agregar-base=" because the "=" form takes whatever
    // follows, even nothing.
    if (AValor.isEmpty())
        throw EUsoIncorrecto(QStringLiteral("%1 necesita la descripción de una base").arg(AOpcion));
}

// A folder is stored as the folder dialog gives it: absolute, without a
// final separator (bases.ini is joined to it as plain text).
QString Carpeta(const QString &AValor)
{
    if (AValor.isEmpty())
        throw EUsoIncorrecto(QStringLiteral("--ruta-bases necesita una carpeta"));
    // The raw value is returned untouched, without resolving it to an absolute path, so the
    // reported position refers to the text the user typed.
    if (TConfigBases::PosicionControl(AValor))
        return AValor; // refused with its position by the settings' checks
    // A relative folder is resolved against the working directory, and cleanPath drops a final
    // separator and "..". For example, "datos/" run from /home/u becomes "/home/u/datos".
    const QString carpeta = QDir::cleanPath(QFileInfo(AValor).absoluteFilePath());
    // The folder dialog offers only folders that exist; a typing error
    // here would leave every program of the suite without its list.
    const QFileInfo info(carpeta);
    if (!info.exists())
        throw EUsoIncorrecto(QStringLiteral("--ruta-bases: la carpeta %1 no existe").arg(carpeta));
    if (!info.isDir())
        throw EUsoIncorrecto(QStringLiteral("--ruta-bases: %1 no es una carpeta").arg(carpeta));
    return carpeta;
}

// Maps a setting to its field by Id. DBClave only raises the flag and ignores any value. Any other
// setting of the table falls to default and sets nothing in TOpciones.
void AsignarAjuste(TOpciones &AOpciones, const TAjuste &AAjuste, const QString &AValor)
{
    switch (AAjuste.Id) {
    case TIdAjuste::DBServidor: AOpciones.Servidor = AValor; break;
    case TIdAjuste::DBBase: AOpciones.Base = AValor; break;
    case TIdAjuste::DBUsuario: AOpciones.Usuario = AValor; break;
    case TIdAjuste::DBClave: AOpciones.ClaveStdin = true; break;
    case TIdAjuste::Multibase: {
        // Compared after lowering the case, so "SI", "Sí" and "NO" are accepted. Values such as
        // "yes" or "1" are refused, and the message names the option from the table.
        const QString v = AValor.toLower();
        if (v == QLatin1String("si") || v == QString::fromUtf8("sí"))
            AOpciones.MultiBase = true;
        else if (v == QLatin1String("no"))
            AOpciones.MultiBase = false;
        else
            throw EUsoIncorrecto(QStringLiteral("%1 acepta si o no").arg(QString::fromUtf8(AAjuste.Opcion)));
        break;
    }
    // Stored already resolved by Carpeta, so a missing folder or a plain file is refused during
    // parsing, before any file is read.
    case TIdAjuste::BaseINI: AOpciones.RutaBases = Carpeta(AValor); break;
    default: break;
    }
}

void Asignar(TOpciones &AOpciones, const QString &ANombre, const QString &AValor)
{
    // The settings table is searched before the action names. Names that are neither never reach
    // here, because Analizar has already refused them through ConValor.
    if (const TAjuste *ajuste = TablaAjustes::PorOpcion(ANombre))
        AsignarAjuste(AOpciones, *ajuste, AValor);
    else if (ANombre == QLatin1String("--mostrar"))
        AOpciones.Mostrar = true;
    else if (ANombre == QLatin1String("--json"))
        AOpciones.Json = true;
    else if (ANombre == QLatin1String("--probar"))
        AOpciones.Probar = true;
    else if (ANombre == QLatin1String("--listar-bases-servidor"))
        AOpciones.ListarBasesServidor = true;
    else if (ANombre == QLatin1String("--guardar"))
        AOpciones.Guardar = true;
    else if (ANombre == QLatin1String("--comprobar"))
        AOpciones.Comprobar = true;
    else if (ANombre == QLatin1String("--agregar-base")) {
        // Only emptiness is checked here; the description itself is judged later by
        // TServicioConfiguracion::Revisar.
        RevisarDescripcion(ANombre, AValor);
        AOpciones.AgregarBase = AValor;
    } else if (ANombre == QLatin1String("--quitar-base")) {
        RevisarDescripcion(ANombre, AValor);
        AOpciones.QuitarBase = AValor;
    }
}

// Works in one pass over the arguments and then checks the combinations. Any refusal throws
// EUsoIncorrecto before anything is read from standard input or from disk.
TOpciones Analizar(const QStringList &AArgumentos)
{
    TOpciones o;
    // Holds option names without their values, so "--base=a --base b" counts as a repeat.
    QSet<QString> vistas;
    for (qsizetype i = 0; i < AArgumentos.size(); ++i) {
        const QString &arg = AArgumentos.at(i);
        // The checks for each argument run in this order: Qt option, then one dash before a known
        // name, then the missing dashes. For example, "-base=x" tested as "--base" is known, so
        // the message suggests "--base" instead of a bare positional error.
        if (EsOpcionDeQt(arg))
            throw EUsoIncorrecto(QStringLiteral("%1 es una opción de la ventana: no se combina con las opciones de la "
                                                "línea de órdenes").arg(arg.section(QLatin1Char('='), 0, 0)));
        // One dash before one of this program's names is a typing error
        // worth naming; any other stray word may be a password typed on the
        // command line: it is never repeated back.
        if (arg.startsWith(QLatin1Char('-')) && !arg.startsWith(QLatin1String("--"))
            && ConValor(QLatin1Char('-') + arg.section(QLatin1Char('='), 0, 0)))
            throw EUsoIncorrecto(QStringLiteral("opción desconocida: %1 (las opciones llevan dos guiones: -%1)")
                                     .arg(arg.section(QLatin1Char('='), 0, 0)));
        // A bare "--", or any other word without two dashes, is refused by its position alone. A
        // password typed in third place therefore shows only "el número 3".
        if (!arg.startsWith(QLatin1String("--")) || arg.size() == 2)
            throw EUsoIncorrecto(QStringLiteral("argumento inesperado (el número %1); las opciones empiezan con --")
                                     .arg(i + 1));
        // The name ends at the first "=", so the value may itself contain "=": "--servidor=a=b"
        // gives the value "a=b".
        const qsizetype igual = arg.indexOf(QLatin1Char('='));
        const QString nombre = igual < 0 ? arg : arg.left(igual);
        // Checked before the unknown-name test and before any value is taken. Whatever follows
        // such a name is never read or repeated.
        if (EsOpcionDeClave(nombre))
            throw EUsoIncorrecto(QStringLiteral("la clave no se acepta en la línea de órdenes, donde otros usuarios "
                                                "pueden leerla: use --clave-stdin y désela por la entrada estándar"));
        const std::optional<bool> conValor = ConValor(nombre);
        // --help and --version get here only with something attached, such as "--help=x", since
        // Ejecutar catches the exact words first. They are then refused as unknown.
        if (!conValor || nombre == QLatin1String("--help") || nombre == QLatin1String("--version"))
            throw EUsoIncorrecto(NombrarDesconocida(nombre, i + 1));
        if (vistas.contains(nombre))
            throw EUsoIncorrecto(QStringLiteral("%1 se dio más de una vez").arg(nombre));
        vistas.insert(nombre);
        QString valor;
        // The "=" form takes everything after it, even an empty value. Otherwise the next argument
        // is taken unless it starts with "--", so "--servidor --probar" fails with "falta el
        // valor", while "--servidor -x" takes "-x".
        if (*conValor) {
            if (igual >= 0)
                valor = arg.mid(igual + 1);
            else if (i + 1 < AArgumentos.size() && !AArgumentos.at(i + 1).startsWith(QLatin1String("--")))
                valor = AArgumentos.at(++i);
            else
                throw EUsoIncorrecto(QStringLiteral("falta el valor de %1").arg(nombre));
        } else if (igual >= 0) {
            // A switch is refused even with an empty value, as in "--probar=".
            throw EUsoIncorrecto(QStringLiteral("%1 no lleva valor").arg(nombre));
        }
        // May throw as well, from the check for multibase, from Carpeta or from the check on the
        // description.
        Asignar(o, nombre, valor);
    }

    // The combination rules run only after every argument has been read, so the order of the
    // options on the command line never matters.
    if (!o.HayOtraAccion() && !o.ListarBasesServidor)
        throw EUsoIncorrecto(QStringLiteral("no se indicó qué hacer: --mostrar, --probar, --listar-bases-servidor, "
                                            "--guardar, --multibase, --ruta-bases, --agregar-base o --quitar-base "
                                            "(vea --help)"));
    // A listing may come only with --json and the connection options.
    if (o.ListarBasesServidor && o.HayOtraAccion())
        throw EUsoIncorrecto(QStringLiteral("--listar-bases-servidor no se combina con otras acciones"));
    if (o.Comprobar && !o.HayGuardado())
        throw EUsoIncorrecto(QStringLiteral("--comprobar se usa con una acción que guarda: --guardar, --multibase, "
                                            "--ruta-bases, --agregar-base o --quitar-base"));
    // --json together with a save and --mostrar is allowed: Aplicar merges both into one object.
    if (o.Json && o.Mostrar && o.Probar)
        throw EUsoIncorrecto(QStringLiteral("--json da un solo documento: úselo con --mostrar o con --probar, no con "
                                            "los dos"));
    // For example, "--servidor x --mostrar" is refused, because nothing would use the server that
    // was given.
    if (o.HayConexion() && !o.Probar && !o.Guardar && !o.AgregarBase && !o.ListarBasesServidor)
        throw EUsoIncorrecto(QStringLiteral("--servidor, --base, --usuario y --clave-stdin se usan con --probar, "
                                            "--listar-bases-servidor, --guardar o --agregar-base"));
    if (o.AgregarBase && (o.Probar || o.Guardar))
        throw EUsoIncorrecto(QStringLiteral("--agregar-base no se combina con --probar ni con --guardar: las opciones "
                                            "de conexión serían de los dos"));
    // Compared without case, so "--agregar-base Norte --quitar-base norte" is refused. Different
    // names may be added and removed in one run.
    if (o.AgregarBase && o.QuitarBase && o.AgregarBase->compare(*o.QuitarBase, Qt::CaseInsensitive) == 0)
        throw EUsoIncorrecto(QStringLiteral("--agregar-base y --quitar-base nombran la misma base"));
    return o;
}

// The first line of standard input, without its line end; not echoed when
// it comes from a terminal.
QString LeerClave()
{
    // Only a terminal gets the prompt and the hidden echo. A pipe is read as it comes.
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios antes{};
    bool sinEco = false;
    if (terminal) {
        // The prompt goes to standard error, so standard output stays free for --json.
        Escribir(stderr, QStringLiteral("Clave: "));
        // Echo is switched off only when the current settings could be read. sinEco records
        // whether the change took effect, so they are restored only in that case. TCSAFLUSH
        // discards input typed before the prompt.
        if (::tcgetattr(STDIN_FILENO, &antes) == 0) {
            termios oculto = antes;
            oculto.c_lflag &= ~tcflag_t(ECHO);
            sinEco = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &oculto) == 0;
        }
    }
    QByteArray bytes;
    bool finDeLinea = false;
    // Reads one byte at a time so nothing after the first line is taken from standard input. A
    // read interrupted by a signal is retried; end of input or an error ends the line.
    for (;;) {
        char c = 0;
        const ssize_t leidos = ::read(STDIN_FILENO, &c, 1);
        if (leidos < 0 && errno == EINTR)
            continue;
        if (leidos <= 0)
            break;
        if (c == '\n') {
            finDeLinea = true;
            break;
        }
        bytes.append(c);
    }
    // The echo is restored before any of the refusals below can throw.
    if (sinEco)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &antes);
    if (terminal)
        Escribir(stderr, QStringLiteral("\n"));
    // Only input that ends at once with nothing in it lands here. An empty first line sets
    // finDeLinea and gets the later message instead. Bytes that end without a newline still count
    // as the password.
    if (!finDeLinea && bytes.isEmpty())
        throw EUsoIncorrecto(QStringLiteral("--clave-stdin: no llegó ninguna clave por la entrada estándar"));
    // Removes the carriage return of a CRLF line end, and only one.
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString clave = utf8.decode(bytes);
    // The raw bytes are overwritten with zeros once they are decoded; the decoded QString is what
    // is kept.
    bytes.fill('\0');
    // An embedded NUL is refused along with invalid UTF-8.
    if (utf8.hasError() || clave.contains(QChar(0)))
        throw EUsoIncorrecto(QStringLiteral("--clave-stdin: la clave no es texto UTF-8 válido"));
    // Most often an unset variable in printf '%s\n' "$CLAVE".
    if (clave.isEmpty())
        throw EUsoIncorrecto(QStringLiteral("--clave-stdin: la primera línea de la entrada estándar está vacía; "
                                            "no se acepta una clave vacía"));
    return clave;
}

// ----------------------------------------------------------------- settings

// The INI files read a file that cannot be read as empty, as the platform's
// profile functions do; here that would show or overwrite settings that
// exist, so it is an error. Nothing is opened: a FIFO or a device in the
// file's place would block.
void RevisarLegible(const QString &AArchivo)
{
    // stat follows symbolic links, so a link is judged by the file it points to.
    const QByteArray nombre = QFile::encodeName(AArchivo);
    struct stat st;
    if (::stat(nombre.constData(), &st) != 0) {
        // Only a file that is not there counts as empty: one in a folder
        // this user may not enter (/etc/corvana outside the group) exists
        // for all we know.
        if (errno == ENOENT || errno == ENOTDIR)
            return;
        throw EArchivoIlegible(QStringLiteral("no se puede leer %1: %2").arg(AArchivo, RazonSistema(errno)));
    }
    if (S_ISDIR(st.st_mode))
        throw EArchivoIlegible(QStringLiteral("no se puede leer %1: es una carpeta").arg(AArchivo));
    if (!S_ISREG(st.st_mode))
        throw EArchivoIlegible(QStringLiteral("no se puede leer %1: no es un archivo común").arg(AArchivo));
    // access checks against the real user, so a file that exists but that this user may not read
    // is refused before the INI reader would take it as empty.
    if (::access(nombre.constData(), R_OK) != 0)
        throw EArchivoIlegible(QStringLiteral("no se puede leer %1: %2").arg(AArchivo, RazonSistema(errno)));
}

// A failure: its line on standard error and, with --json, an object on
// standard output holding "error" (when AObjeto has none) and "estado".
int Fallo(const QString &AMensaje, int AEstado, bool AJson, QJsonObject AObjeto = QJsonObject())
{
    // The line on standard error is written with or without --json. AObjeto is taken by value, so
    // the caller's object is not changed. An "error" already present, such as the one from
    // JsonPrueba, is kept.
    Error(AMensaje);
    if (AJson) {
        // Line breaks in the "error" field are collapsed the same way Error does, but the field is
        // not passed through Visible; the whole document goes through Json instead.
        static const QRegularExpression saltos(QStringLiteral("\\s*[\\r\\n]+\\s*"));
        if (!AObjeto.contains(QStringLiteral("error")))
            AObjeto.insert(QStringLiteral("error"), QString(AMensaje).replace(saltos, QStringLiteral(" ")).trimmed());
        AObjeto.insert(QStringLiteral("estado"), AEstado);
        Escribir(stdout, Json(AObjeto));
    }
    return AEstado;
}

// What a save changed, in one line: "sin cambios", or the keys (never a
// value); with --comprobar, what it would change.
QString LineaCambios(const QStringList &ACambios, bool AComprobar)
{
    // For example, {"DB/Servidor", "Bases/Multibase"} with --comprobar gives "cambiaría:
    // DB/Servidor, Bases/Multibase".
    if (ACambios.isEmpty())
        return QStringLiteral("sin cambios\n");
    return (AComprobar ? QString::fromUtf8("cambiaría: ") : QStringLiteral("cambiado: "))
           + TServicioConfiguracion::Visible(ACambios.join(QStringLiteral(", "))) + QLatin1Char('\n');
}

// The steps run in a fixed order: readability checks, then Revisar, then the test or the listing,
// then the save, then the display. Each step that fails returns or throws before the later ones,
// so a refused option or a failed test writes nothing.
int Aplicar(const TOpciones &AOpciones, const std::optional<QString> &AClave)
{
    const TOpciones &o = AOpciones;
    // SettingsDir is joined without a separator, so it is expected to end with one.
    const QString archivoConfig = Application::SettingsDir() + QStringLiteral("config.ini");
    // Checked before TConfig reads the file, because the reader would treat an unreadable file as
    // empty.
    RevisarLegible(archivoConfig);
    // Empty values would look like a stored connection that is empty.
    if (o.Mostrar && !o.Guardar && !o.MultiBase && !o.RutaBases && !QFileInfo::exists(archivoConfig))
        throw EArchivoIlegible(
            QStringLiteral("no hay ninguna conexión guardada: no existe %1").arg(archivoConfig));
    // guardado holds the stored values; options that were not given fall back to them below.
    TConfig config(archivoConfig);
    const TServicioConfiguracion::TGuardado guardado = TServicioConfiguracion::Guardado(config);

    // bases.ini is checked only when this run reads the list: when adding, when removing, or when
    // showing while multibase is on, whether set by this run or stored. With no folder, there is
    // nothing to check.
    const QString ruta = o.RutaBases.value_or(guardado.RutaBases);
    if ((o.AgregarBase || o.QuitarBase || (o.Mostrar && o.MultiBase.value_or(guardado.MultiBase))) && !ruta.isEmpty())
        RevisarLegible(TConfigBases::ArchivoBasesEn(ruta));

    // Multibase and the folder are passed as they are, unset meaning no change.
    TServicioConfiguracion::TCambios cambios;
    cambios.MultiBase = o.MultiBase;
    cambios.RutaBases = o.RutaBases;
    // The connection values go into the changes only with --guardar. Values given only for
    // --probar are tested but never saved.
    if (o.Guardar) {
        cambios.GuardarDB = true;
        cambios.Servidor = o.Servidor;
        cambios.Base = o.Base;
        cambios.Usuario = o.Usuario;
        cambios.Clave = AClave;
    }
    // The new base takes the connection options that were given. Any that are missing, the
    // password included, become empty strings rather than the stored values.
    if (o.AgregarBase)
        cambios.Agregar = TServicioConfiguracion::TBaseNueva{
            *o.AgregarBase,
            {o.Servidor.value_or(QString()), o.Base.value_or(QString()), o.Usuario.value_or(QString()),
             AClave.value_or(QString())}};
    cambios.Quitar = o.QuitarBase;
    // Everything that can refuse the options is checked before the test and
    // before the first write.
    TServicioConfiguracion::Revisar(config, cambios);

    // A failed test writes nothing. The connection tested is the stored one
    // with the options given in its place; only the test needs the stored
    // password in plain.
    const auto conexion = [&] {
        // Called only for a test or a listing, so ClaveDB, which gives the stored password in
        // plain, runs only then. A password from standard input takes its place.
        return TServicioConfiguracion::TConexion{o.Servidor.value_or(guardado.Servidor), o.Base.value_or(guardado.Base),
                                                 o.Usuario.value_or(guardado.Usuario),
                                                 AClave ? *AClave : TServicioConfiguracion::ClaveDB(config, guardado)};
    };
    // A failed test or listing leaves with FalloConexion. With --json, the object from JsonPrueba
    // carries the details of the test.
    const auto fallo = [&](const TResultadoPrueba &AResultado, const QString &AServidor) {
        return Fallo(QStringLiteral("Error al conectarse: ")
                         + TServicioConfiguracion::TextoFallo(AResultado, AServidor),
                     FalloConexion, o.Json, TServicioConfiguracion::JsonPrueba(AResultado, AServidor));
    };
    // A listing returns from inside this block: nothing is saved or shown after it.
    if (o.ListarBasesServidor) {
        const TServicioConfiguracion::TConexion datos = conexion();
        const TResultadoPrueba resultado = TServicioConfiguracion::ListarBasesServidor(config, datos);
        if (!resultado.Conectada)
            return fallo(resultado, datos.Servidor);
        // The connection worked, but the list did not come. That is still FalloConexion, with the
        // server's reason appended.
        if (!resultado.BasesServidor)
            return Fallo(QStringLiteral("el servidor no dio la lista de sus bases: ") + resultado.ErrorBases,
                         FalloConexion, o.Json);
        if (o.Json) {
            // With --json, the result is one array of names. As text, it is one name per line,
            // each escaped by Visible.
            Escribir(stdout, Json(QJsonArray::fromStringList(*resultado.BasesServidor)));
        } else {
            QString texto;
            for (const QString &base : *resultado.BasesServidor)
                texto += TServicioConfiguracion::Visible(base) + QLatin1Char('\n');
            Escribir(stdout, texto);
        }
        return Hecho;
    }
    // With --json everything goes into one object, written at the end.
    QJsonObject documento;
    // The test comes before any write. Returning on failure is what keeps a failed test from
    // saving anything.
    if (o.Probar) {
        const TServicioConfiguracion::TConexion datos = conexion();
        // A check writes nothing, not even the key file that enciphering
        // the password would create.
        const TResultadoPrueba resultado = o.Comprobar ? TServicioConfiguracion::ProbarSinCifrar(config, datos)
                                                       : TServicioConfiguracion::Probar(config, datos);
        if (!resultado.Conectada)
            return fallo(resultado, datos.Servidor);
        if (o.Json)
            documento = TServicioConfiguracion::JsonPrueba(resultado, datos.Servidor);
        else
            Escribir(stdout,
                     TServicioConfiguracion::LineasExito(resultado).join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }

    // With --comprobar, Comprobar reports the keys that would change and writes nothing; otherwise
    // Guardar writes and reports them.
    if (o.HayGuardado()) {
        const QStringList hechos = o.Comprobar ? TServicioConfiguracion::Comprobar(config, cambios)
                                               : TServicioConfiguracion::Guardar(config, cambios);
        if (o.Json) {
            // "cambiado" is true exactly when the list of changed keys is not empty.
            documento.insert(QStringLiteral("cambiado"), !hechos.isEmpty());
            documento.insert(QStringLiteral("cambios"), QJsonArray::fromStringList(hechos));
            documento.insert(QStringLiteral("comprobar"), o.Comprobar);
        } else {
            Escribir(stdout, LineaCambios(hechos, o.Comprobar));
        }
    }

    // The display comes after the save, so it shows the result. Its warnings go to standard error
    // with an "aviso: " prefix.
    if (o.Mostrar) {
        for (const QString &aviso : TServicioConfiguracion::Avisos(config))
            Error(QStringLiteral("aviso: ") + aviso);
        const QString mostrado = TServicioConfiguracion::Mostrar(config, o.Json);
        if (!o.Json) {
            Escribir(stdout, mostrado);
        } else {
            // With --json, Mostrar gives JSON text whose top-level keys are copied into documento.
            // A key that is already there is replaced.
            const QJsonObject estado = QJsonDocument::fromJson(mostrado.toUtf8()).object();
            for (auto it = estado.constBegin(); it != estado.constEnd(); ++it)
                documento.insert(it.key(), it.value());
        }
    }
    // Reached only on success; the failure paths have already had Fallo write their object.
    if (o.Json)
        Escribir(stdout, Json(documento));
    return Hecho;
}

} // namespace

// "prog -platform offscreen" opens the window, since the value is skipped. "prog -style fusion
// --mostrar" and "prog palabra" go to the command line, where Analizar refuses what it does not
// know.
bool HayOpciones(int argc, char *argv[])
{
    // Anything but Qt's options and their values is for the command line,
    // which refuses what it does not know: a mistyped word never opens the
    // window.
    for (int i = 1; i < argc; ++i) {
        const QString argumento = QString::fromLocal8Bit(argv[i]);
        if (!EsOpcionDeQt(argumento))
            return true;
        if (OpcionDeQtConValor(argumento))
            ++i;
    }
    return false;
}

// The settings folder without CORVANA_CONFIG_DIR, as the help names it.
static QString CarpetaPredeterminada()
{
    // The fixed folder's last character, its separator, is chopped off. With no fixed folder, the
    // help names the program's own folder instead.
    const QString fija = QFile::decodeName(QByteArray::fromStdString(InstallPaths::FixedSettingsDir()));
    return fija.isEmpty() ? QStringLiteral("la del programa") : fija.chopped(1);
}

// The settings of the Bases section are inserted just before --agregar-base, so the help lists
// them next to the list actions. Settings without an option name are skipped.
QList<TOpcionAyuda> AyudaAcciones()
{
    QList<TOpcionAyuda> lista;
    const auto agregar = [&lista](const char *AOpcion, const char *ANombreValor, const QString &AAyuda) {
        lista.append({QString::fromUtf8(AOpcion), QString::fromUtf8(ANombreValor), AAyuda});
    };
    for (const TAccion &a : Acciones) {
        // The list's settings go with the list's actions.
        if (QLatin1String(a.Nombre) == QLatin1String("--agregar-base"))
            for (const TAjuste &ajuste : TablaAjustes::Todos())
                if (ajuste.Opcion && ajuste.SeccionQ() == QLatin1String("Bases"))
                    agregar(ajuste.Opcion, ajuste.NombreValor, QString::fromUtf8(ajuste.Ayuda));
        agregar(a.Nombre, a.NombreValor, QString::fromUtf8(a.Ayuda));
    }
    return lista;
}

QList<TOpcionAyuda> AyudaConexion()
{
    // Every other option of the table, so that a new one cannot be left out
    // of the help: in the order of --mostrar, those not shown last.
    std::vector<const TAjuste *> conexion;
    // Settings without an option name are skipped here too, as are those of Bases, which
    // AyudaAcciones already lists.
    for (const TAjuste &ajuste : TablaAjustes::Todos())
        if (ajuste.Opcion && ajuste.SeccionQ() != QLatin1String("Bases"))
            conexion.push_back(&ajuste);
    // An OrdenMostrar of zero or less counts as INT_MAX, so such settings go last. stable_sort
    // keeps the table order among equal values: orders 2, 0, 1 come out as 1, 2, 0.
    const auto orden = [](const TAjuste *A) { return A->OrdenMostrar > 0 ? A->OrdenMostrar : INT_MAX; };
    std::stable_sort(conexion.begin(), conexion.end(),
                     [&orden](const TAjuste *A, const TAjuste *B) { return orden(A) < orden(B); });
    QList<TOpcionAyuda> lista;
    for (const TAjuste *ajuste : conexion) {
        QString ayuda = QString::fromUtf8(ajuste->Ayuda);
        // A help text that carries %1 gets the maximum password length filled in.
        if (ayuda.contains(QLatin1String("%1")))
            ayuda = ayuda.arg(LongitudMaximaClave);
        lista.append({QString::fromUtf8(ajuste->Opcion), QString::fromUtf8(ajuste->NombreValor), ayuda});
    }
    return lista;
}

QList<TEstadoAyuda> AyudaEstados()
{
    return {{Hecho, QStringLiteral("hecho, también cuando no había nada que cambiar (con --comprobar: la acción "
                                   "resultaría)")},
            {FalloConexion, QStringLiteral("la prueba de conexión falló (o el servidor no dio la lista de sus bases)")},
            {UsoIncorrecto,
             QStringLiteral("uso incorrecto (no se escribió nada); también --listar-bases-servidor con SQLite")},
            {ErrorConfiguracion, QStringLiteral("no se pudo leer o escribir la configuración")}};
}

QString Ayuda()
{
    // The option and the name of its value are joined into one label, such as "--agregar-base
    // DESCRIPCIÓN", for LineasAyuda.
    const auto lineas = [](const QList<TOpcionAyuda> &ALista) {
        QString texto;
        for (const TOpcionAyuda &o : ALista)
            texto += TablaAjustes::LineasAyuda(
                o.NombreValor.isEmpty() ? o.Opcion : o.Opcion + QLatin1Char(' ') + o.NombreValor, o.Ayuda);
        return texto;
    };
    const QString acciones = lineas(AyudaAcciones());
    const QString opciones = lineas(AyudaConexion());
    QString estados;
    for (const TEstadoAyuda &e : AyudaEstados())
        estados += QStringLiteral("  %1  %2\n").arg(QString::number(e.Estado), e.Significado);

    // The placeholders are replaced only after the fixed text is built, so the lists and the
    // statuses always come from the tables.
    return QString::fromUtf8(
               "Uso: corvana-dbconfig [OPCIÓN...]\n"
               "Configura la conexión a la base de datos que usan los programas de Corvana (config.ini de la\n"
               "carpeta de configuración). Sin opciones abre la ventana \"Configurar Conexión a Base de datos\";\n"
               "las opciones de Qt (-platform, -style, -geometry...) son para la ventana. Sin pantalla, ábrala con\n"
               "xvfb-run -a corvana-dbconfig.\n"
               "\n"
               "Acciones:\n"
               "@ACCIONES@"
               "\n"
               "Opciones de conexión (con --probar, --listar-bases-servidor, --guardar o --agregar-base):\n"
               "@OPCIONES@"
               "  Con --probar, --listar-bases-servidor y --guardar, lo que no se dé conserva el valor\n"
               "  guardado.\n"
               "\n"
               "Se revisan todas las opciones antes de escribir nada. --probar va primero y, si falla, no se\n"
               "escribe nada. Después se escribe en el orden de \"Guardar\": bases.ini, luego las secciones Bases\n"
               "y DB de config.ini juntas; si algo falla, cada archivo queda entero como estaba o como debía quedar.\n"
               "--mostrar muestra el resultado al final.\n"
               "\n"
               "Una acción que guarda escribe solo lo que difiere de lo guardado (una clave que se descifra igual\n"
               "conserva su texto cifrado): si nada cambia, no reemplaza ningún archivo. Dice lo que hizo en una\n"
               "línea, \"sin cambios\" o \"cambiado: \" y las llaves (DB/Servidor, Bases/Multibase,\n"
               "bases.ini/Norte...), nunca una clave; con --json, \"cambiado\" y \"cambios\".\n"
               "\n"
               "Estado de salida:\n"
               "@ESTADOS@"
               "\n"
               "Entorno: CORVANA_CONFIG_DIR (carpeta de config.ini; si no, @CARPETA@),\n"
               "CORVANA_CRYPT_KEY_FILE (archivo de la llave de cifrado de las claves; si no, crypt.key en la\n"
               "carpeta de config.ini).\n")
        .replace(QStringLiteral("@ACCIONES@"), acciones)
        .replace(QStringLiteral("@OPCIONES@"), opciones)
        .replace(QStringLiteral("@ESTADOS@"), estados)
        .replace(QStringLiteral("@CARPETA@"), CarpetaPredeterminada());
}

int Ejecutar(const QStringList &AArgumentos)
{
    // --help or -h anywhere wins over everything else, even over arguments that would be refused;
    // nothing is parsed.
    if (AArgumentos.contains(QStringLiteral("--help")) || AArgumentos.contains(QStringLiteral("-h"))) {
        Escribir(stdout, Ayuda());
        return Hecho;
    }
    // Also when the options themselves are wrong: a script that asked for
    // JSON reads the failure as JSON.
    const bool json = AArgumentos.contains(QStringLiteral("--json"));
    // --version is also answered before parsing. A version that cannot be read from the executable
    // exits with ErrorConfiguracion.
    if (AArgumentos.contains(QStringLiteral("--version"))) {
        try {
            const TXeltaFileVersion version(Application::ExeName());
            Escribir(stdout, Programa() + QLatin1Char(' ') + version.Version().trimmed() + QLatin1Char('\n'));
            return Hecho;
        } catch (const Exception &e) {
            return Fallo(e.Message(), ErrorConfiguracion, json);
        }
    }

    TOpciones opciones;
    std::optional<QString> clave;
    // Parsing and reading the password share the UsoIncorrecto status, and both happen before
    // Aplicar touches any file.
    try {
        opciones = Analizar(AArgumentos);
        if (opciones.ClaveStdin)
            clave = LeerClave();
    } catch (const EUsoIncorrecto &e) {
        return Fallo(e.Message(), UsoIncorrecto, json);
    }

    // The handlers go from the narrowest exception to the broadest, because EUsoIncorrecto and
    // EArchivoIlegible are declared above with Exception as their base.
    try {
        return Aplicar(opciones, clave);
    } catch (const EUsoIncorrecto &e) {
        return Fallo(e.Message(), UsoIncorrecto, json);
    } catch (const EAjusteInvalido &e) {
        // An invalid setting tied to an option is reported as "option: detail", with
        // UsoIncorrecto, since the value given was wrong.
        return Fallo(e.Opcion().isEmpty() ? e.Message() : e.Opcion() + QStringLiteral(": ") + e.Detalle(),
                     UsoIncorrecto, json);
    } catch (const EArchivoIlegible &e) {
        return Fallo(e.Message(), ErrorConfiguracion, json);
    } catch (const EIniFileException &e) {
        // The window shows the platform's text alone; here the reason
        // follows it.
        return Fallo(QStringLiteral("no se pudo leer o escribir la configuración: ") + e.Message()
                         + (e.Reason().isEmpty() ? QString() : QStringLiteral(": ") + e.Reason()),
                     ErrorConfiguracion, json);
    } catch (const Exception &e) {
        // Any other exception of the platform's type is taken as a failure to read or write the
        // configuration.
        return Fallo(QStringLiteral("no se pudo leer o escribir la configuración: ") + e.Message(), ErrorConfiguracion,
                     json);
    } catch (const std::exception &e) {
        // Standard library exceptions, such as a failed allocation, get the same status, with
        // their text read as UTF-8.
        return Fallo(QStringLiteral("no se pudo leer o escribir la configuración: ") + QString::fromUtf8(e.what()),
                     ErrorConfiguracion, json);
    }
}

} // namespace LineaComandos
