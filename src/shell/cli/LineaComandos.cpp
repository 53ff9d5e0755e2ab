#include "LineaComandos.h"

#include "config/Xelta.Config.Bases.h"
#include "config/Xelta.Config.DatosBase.h"
#include "config/Xelta.Crypt.h"
#include "erp/Xelta.VersionInfo.h"
#include "erp/uGral.h"
#include "platform/Application.h"
#include "platform/DBEngineSettings.h"
#include "platform/DataSet.h"
#include "platform/Exceptions.h"
#include "platform/FDConnection.h"
#include "platform/FDMemTable.h"
#include "platform/Format.h"
#include "platform/IniFiles.h"
#include "platform/paths/InstallPaths.h"
#include "shell/cli/DiagnosticoConexion.h"
#include "shell/cli/PruebaConexion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <cerrno>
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
    bool Guardar = false;
    bool ClaveStdin = false;
    std::optional<QString> Servidor;
    std::optional<QString> Base;
    std::optional<QString> Usuario;
    std::optional<bool> MultiBase;
    std::optional<QString> RutaBases;
    std::optional<QString> AgregarBase;
    std::optional<QString> QuitarBase;

    bool HayConexion() const { return Servidor || Base || Usuario || ClaveStdin; }
};

// A connection as the window's text boxes hold it: the password in plain.
struct TConexion
{
    QString Servidor;
    QString Base;
    QString Usuario;
    QString Clave;
};

void Escribir(std::FILE *AArchivo, const QString &ATexto)
{
    const QByteArray utf8 = ATexto.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), AArchivo);
    std::fflush(AArchivo);
}

QString Programa()
{
    const QString nombre = QFileInfo(Application::ExeName()).fileName();
    return nombre.isEmpty() ? QStringLiteral("corvana-dbconfig") : nombre;
}

// Errors go to standard error as one line, whatever line breaks the
// message carries (driver texts have several).
void Error(const QString &AMensaje)
{
    static const QRegularExpression saltos(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    QString linea = AMensaje;
    linea.replace(saltos, QStringLiteral(" "));
    Escribir(stderr, Programa() + QStringLiteral(": ") + linea.trimmed() + QLatin1Char('\n'));
}

// ------------------------------------------------------------------ options

struct TDefinicion
{
    const char *Nombre;
    bool ConValor;
};

constexpr TDefinicion Definiciones[] = {
    {"--mostrar", false},    {"--json", false},       {"--probar", false},       {"--guardar", false},
    {"--clave-stdin", false}, {"--servidor", true},   {"--base", true},          {"--usuario", true},
    {"--multibase", true},   {"--ruta-bases", true},  {"--agregar-base", true},  {"--quitar-base", true},
};

// Qt's own options, which the window takes (Qt also accepts them with two
// dashes).
bool EsOpcionDeQt(const QString &AArgumento)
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
        return false;
    return nombres.contains(nombre);
}

// Whether an argument is one of this program's options (or a mistyped one):
// two dashes and a name that is not Qt's.
bool EsOpcionPropia(const QString &AArgumento)
{
    return AArgumento == QLatin1String("-h")
        || (AArgumento.startsWith(QLatin1String("--")) && !EsOpcionDeQt(AArgumento));
}

// An unknown option is named back only when it looks like a mistyped option
// name, and then only its start: it may be a password typed in the wrong
// place.
QString NombrarDesconocida(const QString &ANombre, qsizetype APosicion)
{
    static const QRegularExpression nombreDeOpcion(QStringLiteral("^--[a-z]+(-[a-z]+)*$"));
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
    return nombres.contains(ANombre, Qt::CaseInsensitive);
}

// A value goes into an INI line: a line break would add lines of its own.
void RevisarTexto(const QString &AOpcion, const QString &AValor)
{
    if (AValor.contains(QLatin1Char('\r')) || AValor.contains(QLatin1Char('\n')) || AValor.contains(QChar(0)))
        throw EUsoIncorrecto(QStringLiteral("el valor de %1 no puede tener saltos de línea").arg(AOpcion));
}

// The rules of the description itself are TConfigBases's, checked against
// the list in Aplicar; here only that one was given.
void RevisarDescripcion(const QString &AOpcion, const QString &AValor)
{
    RevisarTexto(AOpcion, AValor);
    if (AValor.isEmpty())
        throw EUsoIncorrecto(QStringLiteral("%1 necesita la descripción de una base").arg(AOpcion));
}

void Asignar(TOpciones &AOpciones, const QString &ANombre, const QString &AValor)
{
    if (ANombre == QLatin1String("--mostrar"))
        AOpciones.Mostrar = true;
    else if (ANombre == QLatin1String("--json"))
        AOpciones.Json = true;
    else if (ANombre == QLatin1String("--probar"))
        AOpciones.Probar = true;
    else if (ANombre == QLatin1String("--guardar"))
        AOpciones.Guardar = true;
    else if (ANombre == QLatin1String("--clave-stdin"))
        AOpciones.ClaveStdin = true;
    else if (ANombre == QLatin1String("--servidor")) {
        RevisarTexto(ANombre, AValor);
        AOpciones.Servidor = AValor;
    } else if (ANombre == QLatin1String("--base")) {
        RevisarTexto(ANombre, AValor);
        AOpciones.Base = AValor;
    } else if (ANombre == QLatin1String("--usuario")) {
        RevisarTexto(ANombre, AValor);
        AOpciones.Usuario = AValor;
    } else if (ANombre == QLatin1String("--multibase")) {
        const QString v = AValor.toLower();
        if (v == QLatin1String("si") || v == QString::fromUtf8("sí"))
            AOpciones.MultiBase = true;
        else if (v == QLatin1String("no"))
            AOpciones.MultiBase = false;
        else
            throw EUsoIncorrecto(QStringLiteral("--multibase acepta si o no"));
    } else if (ANombre == QLatin1String("--ruta-bases")) {
        RevisarTexto(ANombre, AValor);
        if (AValor.isEmpty())
            throw EUsoIncorrecto(QStringLiteral("--ruta-bases necesita una carpeta"));
        // Stored as the folder dialog gives it: absolute, without a final
        // separator (bases.ini is joined to it as plain text).
        const QString carpeta = QDir::cleanPath(QFileInfo(AValor).absoluteFilePath());
        // The folder dialog offers only folders that exist; a typing error
        // here would leave every program of the suite without its list.
        const QFileInfo info(carpeta);
        if (!info.exists())
            throw EUsoIncorrecto(QStringLiteral("--ruta-bases: la carpeta %1 no existe").arg(carpeta));
        if (!info.isDir())
            throw EUsoIncorrecto(QStringLiteral("--ruta-bases: %1 no es una carpeta").arg(carpeta));
        AOpciones.RutaBases = carpeta;
    } else if (ANombre == QLatin1String("--agregar-base")) {
        RevisarDescripcion(ANombre, AValor);
        AOpciones.AgregarBase = AValor;
    } else if (ANombre == QLatin1String("--quitar-base")) {
        RevisarDescripcion(ANombre, AValor);
        AOpciones.QuitarBase = AValor;
    }
}

TOpciones Analizar(const QStringList &AArgumentos)
{
    TOpciones o;
    QSet<QString> vistas;
    for (qsizetype i = 0; i < AArgumentos.size(); ++i) {
        const QString &arg = AArgumentos.at(i);
        if (EsOpcionDeQt(arg))
            throw EUsoIncorrecto(QStringLiteral("%1 es una opción de la ventana: no se combina con las opciones de la "
                                                "línea de órdenes").arg(arg.section(QLatin1Char('='), 0, 0)));
        // A stray word may be a password typed on the command line: it is
        // never repeated back.
        if (!arg.startsWith(QLatin1String("--")) || arg.size() == 2)
            throw EUsoIncorrecto(QStringLiteral("argumento inesperado (el número %1); las opciones empiezan con --")
                                     .arg(i + 1));
        const qsizetype igual = arg.indexOf(QLatin1Char('='));
        const QString nombre = igual < 0 ? arg : arg.left(igual);
        if (EsOpcionDeClave(nombre))
            throw EUsoIncorrecto(QStringLiteral("la clave no se acepta en la línea de órdenes, donde otros usuarios "
                                                "pueden leerla: use --clave-stdin y désela por la entrada estándar"));
        const TDefinicion *definicion = nullptr;
        for (const TDefinicion &d : Definiciones)
            if (nombre == QLatin1String(d.Nombre))
                definicion = &d;
        if (!definicion)
            throw EUsoIncorrecto(NombrarDesconocida(nombre, i + 1));
        if (vistas.contains(nombre))
            throw EUsoIncorrecto(QStringLiteral("%1 se dio más de una vez").arg(nombre));
        vistas.insert(nombre);
        QString valor;
        if (definicion->ConValor) {
            if (igual >= 0)
                valor = arg.mid(igual + 1);
            else if (i + 1 < AArgumentos.size() && !AArgumentos.at(i + 1).startsWith(QLatin1String("--")))
                valor = AArgumentos.at(++i);
            else
                throw EUsoIncorrecto(QStringLiteral("falta el valor de %1").arg(nombre));
        } else if (igual >= 0) {
            throw EUsoIncorrecto(QStringLiteral("%1 no lleva valor").arg(nombre));
        }
        Asignar(o, nombre, valor);
    }

    if (!o.Mostrar && !o.Probar && !o.Guardar && !o.MultiBase && !o.RutaBases && !o.AgregarBase && !o.QuitarBase)
        throw EUsoIncorrecto(QStringLiteral("no se indicó qué hacer: --mostrar, --probar, --guardar, --multibase, "
                                            "--ruta-bases, --agregar-base o --quitar-base (vea --help)"));
    if (o.Json && !o.Mostrar)
        throw EUsoIncorrecto(QStringLiteral("--json solo se usa con --mostrar"));
    if (o.HayConexion() && !o.Probar && !o.Guardar && !o.AgregarBase)
        throw EUsoIncorrecto(QStringLiteral("--servidor, --base, --usuario y --clave-stdin se usan con --probar, "
                                            "--guardar o --agregar-base"));
    if (o.AgregarBase && (o.Probar || o.Guardar))
        throw EUsoIncorrecto(QStringLiteral("--agregar-base no se combina con --probar ni con --guardar: las opciones "
                                            "de conexión serían de los dos"));
    if (o.AgregarBase && o.QuitarBase && o.AgregarBase->compare(*o.QuitarBase, Qt::CaseInsensitive) == 0)
        throw EUsoIncorrecto(QStringLiteral("--agregar-base y --quitar-base nombran la misma base"));
    return o;
}

// The first line of standard input, without its line end; not echoed when
// it comes from a terminal.
QString LeerClave()
{
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios antes{};
    bool sinEco = false;
    if (terminal) {
        Escribir(stderr, QStringLiteral("Clave: "));
        if (::tcgetattr(STDIN_FILENO, &antes) == 0) {
            termios oculto = antes;
            oculto.c_lflag &= ~tcflag_t(ECHO);
            sinEco = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &oculto) == 0;
        }
    }
    QByteArray bytes;
    bool finDeLinea = false;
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
    if (sinEco)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &antes);
    if (terminal)
        Escribir(stderr, QStringLiteral("\n"));
    if (!finDeLinea && bytes.isEmpty())
        throw EUsoIncorrecto(QStringLiteral("--clave-stdin: no llegó ninguna clave por la entrada estándar"));
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString clave = utf8.decode(bytes);
    bytes.fill('\0');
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
// exist, so it is an error.
void RevisarLegible(const QString &AArchivo)
{
    // Only a file that is not there counts as empty: one in a folder this
    // user may not enter (/etc/corvana outside the group) exists for all we
    // know.
    struct stat st;
    if (::stat(QFile::encodeName(AArchivo).constData(), &st) != 0 && errno != ENOENT && errno != ENOTDIR)
        throw EArchivoIlegible(
            QStringLiteral("no se puede leer %1: %2").arg(AArchivo, QString::fromLocal8Bit(std::strerror(errno))));
    const QFileInfo info(AArchivo);
    if (!info.exists())
        return;
    if (info.isDir())
        throw EArchivoIlegible(QStringLiteral("no se puede leer %1: es una carpeta").arg(AArchivo));
    QFile archivo(AArchivo);
    if (!archivo.open(QIODevice::ReadOnly))
        throw EArchivoIlegible(QStringLiteral("no se puede leer %1: %2").arg(AArchivo, archivo.errorString()));
}

// The base added among the sections of bases.ini: in place of the one of
// that description (compared as section names are, without letter case), or
// at the end. Refused by the list's own rules, as the window refuses a card.
void RevisarAgregada(const QStringList &ASecciones, const QString &ADescripcion)
{
    QStringList lista = ASecciones;
    qsizetype indice = -1;
    for (qsizetype i = 0; i < lista.size() && indice < 0; ++i)
        if (lista.at(i).compare(ADescripcion, Qt::CaseInsensitive) == 0)
            indice = i;
    if (indice < 0) {
        lista << ADescripcion;
        indice = lista.size() - 1;
    } else {
        lista[indice] = ADescripcion;
    }
    try {
        TConfigBases::RevisarDescripcion(lista, indice);
    } catch (const EDescripcionBase &e) {
        throw EUsoIncorrecto(QStringLiteral("--agregar-base: ") + e.Message());
    }
}

// The first section of that description, as the file spells it.
std::optional<QString> BuscarSeccion(const QStringList &ASecciones, const QString &ADescripcion)
{
    for (const QString &seccion : ASecciones)
        if (seccion.compare(ADescripcion, Qt::CaseInsensitive) == 0)
            return seccion;
    return std::nullopt;
}

// Fills the current row (in edit or insert state) of a table of databases;
// a value the table refuses (too long, outside Windows-1252) is a wrong
// option, named by the option that gave it.
void LlenarFila(TDataSet &ATabla, const QString &ADescripcion, const TConexion &AConexion)
{
    const std::pair<const char *, std::pair<const char *, QString>> campos[] = {
        {"Descripcion", {"--agregar-base", ADescripcion}},
        {"Servidor", {"--servidor", AConexion.Servidor}},
        {"Base", {"--base", AConexion.Base}},
        {"Usuario", {"--usuario", AConexion.Usuario}},
        {"Clave", {"--clave-stdin", AConexion.Clave}},
    };
    for (const auto &[campo, opcion] : campos) {
        try {
            ATabla.FieldByName(QLatin1String(campo))->SetAsString(opcion.second);
        } catch (const EDatabaseError &e) {
            throw EUsoIncorrecto(QStringLiteral("%1: el valor no cabe en bases.ini (%2)")
                                     .arg(QLatin1String(opcion.first), e.Message()));
        }
    }
}

// "Probar": a temporary record on the settings object with the values, then
// the window's test with its deciphered password. On failure AError holds
// what the window shows.
bool ProbarConexion(TConfig &AConfig, const TConexion &AConexion, QString &AError)
{
    TXeltaDatosBase datos(&AConfig);
    datos.SetServidor(AConexion.Servidor);
    datos.SetBase(AConexion.Base);
    datos.SetUsuario(AConexion.Usuario);
    datos.SetClave(AConexion.Clave);
    TResultadoPrueba resultado;
    try {
        resultado = ::ProbarConexion(DatosPrueba(&datos));
    } catch (const Exception &e) {
        resultado.Mensaje = DetalleFalloConexion(e, datos.Servidor(), datos.Base(), datos.Usuario());
    }
    if (!resultado.Conectada)
        AError = Format(TextoProblemaConexion(), {datos.Servidor()}) + QStringLiteral(": ") + resultado.Mensaje;
    return resultado.Conectada;
}

// A value of the settings files as text on a terminal: control characters
// (and the marks that reorder text) written as --json writes them, so that a
// file cannot move the cursor, recolour or hide what is shown.
QString Visible(const QString &ATexto)
{
    QString resultado;
    resultado.reserve(ATexto.size());
    for (const QChar c : ATexto) {
        const char16_t u = c.unicode();
        const bool reordena = (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
        if (c.category() != QChar::Other_Control && !reordena) {
            resultado += c;
            continue;
        }
        switch (u) {
        case u'\b': resultado += QStringLiteral("\\b"); break;
        case u'\f': resultado += QStringLiteral("\\f"); break;
        case u'\n': resultado += QStringLiteral("\\n"); break;
        case u'\r': resultado += QStringLiteral("\\r"); break;
        case u'\t': resultado += QStringLiteral("\\t"); break;
        default: resultado += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0')); break;
        }
    }
    return resultado;
}

void Mostrar(TConfig &AConfig, bool AJson)
{
    // Each file read once, and every value shown from that same read.
    const TIniFile::TReadBatch lectura;
    TXeltaDatosBase *datos = AConfig.DatosBase();
    datos->CargarConfig();
    // Whether a password is kept, told from its stored form: nothing here
    // is deciphered, so this works whatever the key.
    const bool conClave =
        !AConfig.INIConfig()->ReadString(QStringLiteral("DB"), QStringLiteral("Clave"), QString()).isEmpty();
    TConfigBases *bases = AConfig.Bases();
    const bool multiBase = bases->MultiBase();
    const QString ruta = bases->RutaBases();
    const TDBEngineSettings motor = TDBEngineSettings::Load(AConfig.Archivo());
    const bool sqlite = motor.Motor == TDBEngine::SQLite;
    // The list as the window shows it: loaded only in multi-database mode.
    TFDMemTable tabla;
    TConfigBases::DefinirCampos(&tabla);
    tabla.Open();
    bases->ListarSinClaves(&tabla);

    if (AJson) {
        QJsonArray lista;
        for (tabla.First(); !tabla.Eof(); tabla.Next())
            lista.append(QJsonObject{
                {QStringLiteral("descripcion"), tabla.FieldByName(QStringLiteral("Descripcion"))->AsString()},
                {QStringLiteral("servidor"), tabla.FieldByName(QStringLiteral("Servidor"))->AsString()},
                {QStringLiteral("base"), tabla.FieldByName(QStringLiteral("Base"))->AsString()},
                {QStringLiteral("usuario"), tabla.FieldByName(QStringLiteral("Usuario"))->AsString()},
            });
        const QJsonObject raiz{
            {QStringLiteral("archivo"), AConfig.Archivo()},
            {QStringLiteral("motor"), motor.NombreMotor()},
            {QStringLiteral("cifrado"), motor.NombreCifrado()},
            {QStringLiteral("certificadoCA"), motor.CertificadoCA},
            {QStringLiteral("servidor"), datos->Servidor()},
            {QStringLiteral("base"), datos->Base()},
            {QStringLiteral("usuario"), datos->Usuario()},
            {QStringLiteral("claveGuardada"), conClave},
            {QStringLiteral("multibase"), multiBase},
            {QStringLiteral("rutaBases"), ruta},
            {QStringLiteral("bases"), lista},
        };
        Escribir(stdout, QString::fromUtf8(QJsonDocument(raiz).toJson(QJsonDocument::Indented)));
        return;
    }
    QString texto;
    texto += QStringLiteral("Conexión guardada en %1\n").arg(Visible(AConfig.Archivo()));
    texto += sqlite ? QStringLiteral("Motor: SQLite (base de datos local; servidor, usuario y clave no se usan)\n")
                    : QStringLiteral("Motor: SQLServer\n");
    texto += QStringLiteral("Servidor: %1\n").arg(Visible(datos->Servidor()));
    texto += sqlite ? QStringLiteral("Base: %1 (archivo %2)\n").arg(Visible(datos->Base()), Visible(motor.ArchivoSQLite(datos->Base())))
                    : QStringLiteral("Base: %1\n").arg(Visible(datos->Base()));
    texto += QStringLiteral("Usuario: %1\n").arg(Visible(datos->Usuario()));
    texto += QStringLiteral("Clave: %1\n").arg(conClave ? QStringLiteral("guardada") : QStringLiteral("no guardada"));
    if (!sqlite)
        texto += motor.CertificadoCA.isEmpty()
            ? QStringLiteral("Cifrado: %1\n").arg(motor.NombreCifrado())
            : QStringLiteral("Cifrado: %1 (autoridades de %2)\n").arg(motor.NombreCifrado(), Visible(motor.CertificadoCA));
    texto += QStringLiteral("Multibase: %1\n").arg(multiBase ? QString::fromUtf8("sí") : QStringLiteral("no"));
    texto += QStringLiteral("Carpeta de bases.ini: %1\n").arg(Visible(ruta));
    if (!multiBase)
        texto += QStringLiteral("Bases: (no se usan: el modo multibase está apagado)\n");
    else if (tabla.IsEmpty())
        texto += QStringLiteral("Bases: (ninguna)\n");
    else
        texto += QStringLiteral("Bases:\n");
    if (multiBase)
        for (tabla.First(); !tabla.Eof(); tabla.Next())
            texto += QStringLiteral("  %1: servidor %2, base %3, usuario %4\n")
                         .arg(Visible(tabla.FieldByName(QStringLiteral("Descripcion"))->AsString()),
                              Visible(tabla.FieldByName(QStringLiteral("Servidor"))->AsString()),
                              Visible(tabla.FieldByName(QStringLiteral("Base"))->AsString()),
                              Visible(tabla.FieldByName(QStringLiteral("Usuario"))->AsString()));
    Escribir(stdout, texto);
}

int Aplicar(const TOpciones &AOpciones, const std::optional<QString> &AClave)
{
    const TOpciones &o = AOpciones;
    const QString archivoConfig = Application::SettingsDir() + QStringLiteral("config.ini");
    RevisarLegible(archivoConfig);
    // Empty values would look like a stored connection that is empty.
    if (o.Mostrar && !o.Guardar && !o.MultiBase && !o.RutaBases && !QFileInfo::exists(archivoConfig))
        throw EArchivoIlegible(
            QStringLiteral("no hay ninguna conexión guardada: no existe %1").arg(archivoConfig));
    TConfig config(archivoConfig);
    TConfigBases *bases = config.Bases();

    // Everything that can refuse the options is checked before the first
    // write. The list file after this run: the stored folder, or the one
    // given, joined as TConfigBases joins it.
    const QString ruta = o.RutaBases ? *o.RutaBases : bases->RutaBases();
    const QString archivoBases = o.RutaBases ? ruta + QStringLiteral("/bases.ini") : bases->ArchivoBases();
    if ((o.AgregarBase || o.QuitarBase) && ruta.isEmpty())
        throw EUsoIncorrecto(QStringLiteral("no hay carpeta de bases.ini guardada: dé también --ruta-bases CARPETA"));
    if (o.AgregarBase || o.QuitarBase || (o.Mostrar && o.MultiBase.value_or(bases->MultiBase())))
        RevisarLegible(archivoBases);
    if (o.QuitarBase && !BuscarSeccion(TIniFile(archivoBases).ReadSections(), *o.QuitarBase))
        throw EUsoIncorrecto(
            QStringLiteral("--quitar-base: no hay ninguna base \"%1\" en %2").arg(*o.QuitarBase, archivoBases));
    if (AClave) {
        try {
            RevisarLongitudClave(*AClave, o.AgregarBase ? QStringLiteral("la base \"%1\"").arg(*o.AgregarBase)
                                                        : QString());
        } catch (const EClaveMuyLarga &e) {
            throw EUsoIncorrecto(QStringLiteral("--clave-stdin: ") + e.Message());
        }
    }
    TConexion nueva;
    if (o.AgregarBase) {
        RevisarAgregada(TIniFile(archivoBases).ReadSections(), *o.AgregarBase);
        nueva = {o.Servidor.value_or(QString()), o.Base.value_or(QString()), o.Usuario.value_or(QString()),
                 AClave.value_or(QString())};
        TFDMemTable prueba;
        TConfigBases::DefinirCampos(&prueba);
        prueba.Open();
        prueba.Append();
        LlenarFila(prueba, *o.AgregarBase, nueva);
        prueba.Post();
    }

    // The connection to test, as the window's text boxes would hold it: the
    // stored values with the options given in their place. Only the test
    // needs the stored password in plain.
    TConexion conexion;
    if (o.Probar) {
        TXeltaDatosBase *guardada = config.DatosBase();
        guardada->CargarConfig();
        conexion.Servidor = o.Servidor.value_or(guardada->Servidor());
        conexion.Base = o.Base.value_or(guardada->Base());
        conexion.Usuario = o.Usuario.value_or(guardada->Usuario());
        conexion.Clave = AClave ? *AClave : guardada->ClaveGuardada();
    }

    // A failed test writes nothing.
    if (o.Probar) {
        QString error;
        if (!ProbarConexion(config, conexion, error)) {
            Error(QStringLiteral("Error al conectarse") + (error.isEmpty() ? QString() : QStringLiteral(": ") + error));
            return FalloConexion;
        }
        Escribir(stdout, QStringLiteral("Conexión existora\n"));
    }

    // In the order of "Guardar": section Bases, bases.ini, section DB.
    if (o.MultiBase)
        bases->SetMultiBase(*o.MultiBase);
    if (o.RutaBases)
        bases->SetRutaBases(*o.RutaBases);
    // Each list change is one locked step on its own section only, so that
    // concurrent writers never undo one another's bases.
    if (o.AgregarBase) {
        const QString clave = TXeltaCrypt::Encrypt(nueva.Clave);
        TIniFile lista(archivoBases);
        lista.Locked([&] {
            RevisarAgregada(lista.ReadSections(), *o.AgregarBase);
            lista.WriteString(*o.AgregarBase, QStringLiteral("Servidor"), nueva.Servidor);
            lista.WriteString(*o.AgregarBase, QStringLiteral("Base"), nueva.Base);
            lista.WriteString(*o.AgregarBase, QStringLiteral("Usuario"), nueva.Usuario);
            lista.WriteString(*o.AgregarBase, QStringLiteral("Clave"), clave);
        });
    }
    if (o.QuitarBase) {
        TIniFile lista(archivoBases);
        lista.Locked([&] {
            // Every copy of that name: the file may hold it more than once.
            const QStringList secciones = lista.ReadSections();
            for (qsizetype i = 0; i < secciones.size(); ++i) {
                const std::optional<QString> seccion = BuscarSeccion(lista.ReadSections(), *o.QuitarBase);
                if (!seccion)
                    break;
                lista.EraseSection(*seccion);
            }
        });
    }
    if (o.Guardar) {
        // Read and written in one locked step: what is not given keeps the
        // value stored at that moment, the password its stored form.
        TXeltaDatosBase *datos = config.DatosBase();
        config.INIConfig()->Locked([&] {
            datos->CargarConfig();
            datos->SetServidor(o.Servidor.value_or(datos->Servidor()));
            datos->SetBase(o.Base.value_or(datos->Base()));
            datos->SetUsuario(o.Usuario.value_or(datos->Usuario()));
            if (AClave)
                datos->SetClave(*AClave);
            datos->GuardarConfig();
        });
    }

    if (o.Mostrar)
        Mostrar(config, o.Json);
    return Hecho;
}

} // namespace

bool HayOpciones(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        if (EsOpcionPropia(QString::fromLocal8Bit(argv[i])))
            return true;
    return false;
}

// The settings folder without CORVANA_CONFIG_DIR, as the help names it.
static QString CarpetaPredeterminada()
{
    const QString fija = QFile::decodeName(QByteArray::fromStdString(InstallPaths::FixedSettingsDir()));
    return fija.isEmpty() ? QStringLiteral("la del programa") : fija.chopped(1);
}

QString Ayuda()
{
    return QString::fromUtf8(
        "Uso: corvana-dbconfig [OPCIÓN...]\n"
        "Configura la conexión a la base de datos que usan los programas de Corvana (config.ini de la\n"
        "carpeta de configuración). Sin opciones abre la ventana \"Configurar Conexión a Base de datos\";\n"
        "las opciones de Qt (-platform, -style, -geometry...) son para la ventana. Sin pantalla, ábrala con\n"
        "xvfb-run -a corvana-dbconfig.\n"
        "\n"
        "Acciones:\n"
        "  --mostrar                 muestra la conexión guardada (servidor, base, usuario y si hay una\n"
        "                            clave guardada, nunca la clave), el modo multibase, la carpeta de\n"
        "                            bases.ini y sus bases (sin claves)\n"
        "  --json                    con --mostrar: en formato JSON\n"
        "  --probar                  prueba la conexión guardada, o la de las opciones de conexión;\n"
        "                            escribe \"Conexión existora\" o el error de la ventana\n"
        "  --guardar                 guarda la conexión en la sección DB de config.ini, como \"Guardar\"\n"
        "  --multibase si|no         enciende o apaga el modo multibase\n"
        "  --ruta-bases CARPETA      la carpeta de bases.ini (una carpeta que exista)\n"
        "  --agregar-base DESCRIPCIÓN\n"
        "                            agrega a bases.ini la base con las opciones de conexión (los datos\n"
        "                            que falten quedan vacíos); si ya existe, la reemplaza\n"
        "  --quitar-base DESCRIPCIÓN quita la base de bases.ini\n"
        "  --help                    muestra esta ayuda\n"
        "  --version                 muestra la versión del programa\n"
        "\n"
        "Opciones de conexión (con --probar, --guardar o --agregar-base):\n"
        "  --servidor SERVIDOR       servidor de SQL Server (equipo, equipo\\instancia o equipo,puerto)\n"
        "  --base BASE               base de datos\n"
        "  --usuario USUARIO         usuario de SQL Server\n"
        "  --clave-stdin             lee la clave de la primera línea de la entrada estándar (no vacía,\n"
        "                            de %1 caracteres o menos); la clave nunca se da en la línea de\n"
        "                            órdenes, donde otros usuarios la leerían\n"
        "  Con --probar y --guardar, lo que no se dé conserva el valor guardado.\n"
        "\n"
        "Se revisan todas las opciones antes de escribir nada. --probar va primero y, si falla, no se\n"
        "escribe nada. Después se escribe en el orden de \"Guardar\": sección Bases, bases.ini, sección DB.\n"
        "--mostrar muestra el resultado al final.\n"
        "\n"
        "Estado de salida:\n"
        "  0  hecho\n"
        "  1  la prueba de conexión falló\n"
        "  2  uso incorrecto (no se escribió nada)\n"
        "  3  no se pudo leer o escribir la configuración\n"
        "\n"
        "Entorno: CORVANA_CONFIG_DIR (carpeta de config.ini; si no, @CARPETA@),\n"
        "CORVANA_CRYPT_KEY_FILE (archivo de la llave de cifrado de las claves; si no, crypt.key en la\n"
        "carpeta de config.ini).\n")
        .arg(LongitudMaximaClave)
        .replace(QStringLiteral("@CARPETA@"), CarpetaPredeterminada());
}

int Ejecutar(const QStringList &AArgumentos)
{
    if (AArgumentos.contains(QStringLiteral("--help")) || AArgumentos.contains(QStringLiteral("-h"))) {
        Escribir(stdout, Ayuda());
        return Hecho;
    }
    if (AArgumentos.contains(QStringLiteral("--version"))) {
        try {
            const TXeltaFileVersion version(Application::ExeName());
            Escribir(stdout, Programa() + QLatin1Char(' ') + version.Version().trimmed() + QLatin1Char('\n'));
            return Hecho;
        } catch (const Exception &e) {
            Error(e.Message());
            return ErrorConfiguracion;
        }
    }

    TOpciones opciones;
    std::optional<QString> clave;
    try {
        opciones = Analizar(AArgumentos);
        if (opciones.ClaveStdin)
            clave = LeerClave();
    } catch (const EUsoIncorrecto &e) {
        Error(e.Message());
        return UsoIncorrecto;
    }

    try {
        return Aplicar(opciones, clave);
    } catch (const EUsoIncorrecto &e) {
        Error(e.Message());
        return UsoIncorrecto;
    } catch (const EArchivoIlegible &e) {
        Error(e.Message());
        return ErrorConfiguracion;
    } catch (const EIniFileException &e) {
        // The window shows the platform's text alone; here the reason
        // follows it.
        Error(QStringLiteral("no se pudo leer o escribir la configuración: ") + e.Message()
              + (e.Reason().isEmpty() ? QString() : QStringLiteral(": ") + e.Reason()));
        return ErrorConfiguracion;
    } catch (const Exception &e) {
        Error(QStringLiteral("no se pudo leer o escribir la configuración: ") + e.Message());
        return ErrorConfiguracion;
    } catch (const std::exception &e) {
        Error(QStringLiteral("no se pudo leer o escribir la configuración: ") + QString::fromUtf8(e.what()));
        return ErrorConfiguracion;
    }
}

} // namespace LineaComandos
