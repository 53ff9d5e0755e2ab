/*
 * Reads the stored connection of config.ini, checks and saves changes to it and to the database
 * list in bases.ini, tests connections, and formats results and settings as lines or JSON. A save
 * goes through Revisar, which raises EAjusteInvalido naming the option at fault. Planear then
 * decides which files are touched, and the differences are compared outside any lock. Passwords
 * are enciphered next, and bases.ini is written before config.ini, each under its own lock after a
 * fresh comparison. Comprobar runs the same checks and comparisons and only names what would
 * change. Tests go through ProbarCon, which turns any failure into a failed result.
 */
#include "ServicioConfiguracion.h"

#include "config/Xelta.Config.Bases.h"
#include "config/Xelta.Config.DatosBase.h"
#include "config/Xelta.Crypt.h"
#include "erp/uGral.h"
#include "platform/data/DataSet.h"
#include "platform/data/FDMemTable.h"
#include "platform/ini/IniFiles.h"
#include "platform/settings/DBEngineSettings.h"
#include "platform/settings/TablaAjustes.h"
#include "platform/text/Format.h"
#include "platform/text/TextoVisible.h"
#include "service/DiagnosticoConexion.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace TablaAjustes;

// The longest description: the table's field.
constexpr int LargoDescripcion = 25;

// The first section of that description, as the file spells it.
std::optional<QString> BuscarSeccion(const QStringList &ASecciones, const QString &ADescripcion)
{
    // Case-insensitive, first match wins: with sections "Central" and "CENTRAL", looking for
    // "central" gives "Central".
    for (const QString &seccion : ASecciones)
        if (seccion.compare(ADescripcion, Qt::CaseInsensitive) == 0)
            return seccion;
    return std::nullopt;
}

// The base added among the sections of bases.ini: in place of the one of
// that description, or at the end; refused by the list's own rules.
void RevisarAgregada(const QStringList &ASecciones, const QString &ADescripcion)
{
    // Works on a copy so the check sees the list as it will be after the add. For example, with
    // "Norte","Sur" and "SUR" added, the list becomes "Norte","SUR" at index 1, while "Este" would
    // be appended at index 2.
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
        // The list's own error is rethrown as an option error tied to --agregar-base.
        throw EAjusteInvalido(e.Message(), QStringLiteral("--agregar-base"));
    }
}

void RevisarSinControl(const std::optional<QString> &AValor, TIdAjuste AId)
{
    // A value not given is not checked.
    if (!AValor)
        return;
    // A nonzero position means a control character was found; zero means none, so zero never
    // raises.
    if (const qsizetype posicion = TConfigBases::PosicionControl(*AValor)) {
        const TAjuste &a = Ajuste(AId);
        throw EAjusteInvalido(QStringLiteral("el valor tiene un carácter de control en la posición %1").arg(posicion),
                              QString::fromUtf8(a.Opcion), a.LlaveQ());
    }
}

// ADeQuien names whose password it is: empty for the connection of config.ini, "la base \"X\"" for
// an added base.
void RevisarClave(const QString &AClave, const QString &ADeQuien)
{
    try {
        RevisarLongitudClave(AClave, ADeQuien);
    } catch (const EClaveMuyLarga &e) {
        // Reported against --clave-stdin, the option that supplies passwords.
        throw EAjusteInvalido(e.Message(), QStringLiteral("--clave-stdin"));
    }
}

// A value of a base for bases.ini, named by the option that gives it.
void RevisarValorBase(const QString &AValor, const QString &ADescripcion, const QString &ACampo,
                      const QString &AOpcion, int ALargo = 255)
{
    try {
        // ALargo defaults to 255; only the description passes LargoDescripcion (25).
        TConfigBases::RevisarValor(AValor, QStringLiteral("la base \"%1\"").arg(ADescripcion), ACampo, ALargo);
    } catch (const EValorBase &e) {
        throw EAjusteInvalido(QStringLiteral("el valor no cabe en bases.ini (%1)").arg(e.Message()), AOpcion);
    }
}

// What a save touches, decided once for the checks and the writes.
struct TPlan
{
    // MultiBase and Ruta: the values in effect after the save, the change when given, else what
    // config.ini holds.
    bool MultiBase = false;
    QString Ruta;
    QString ArchivoBases;
    // True when the mode or the folder was given at all, equal or not, so config.ini takes part.
    bool SeccionBases = false;
    // The window's table of bases is written.
    bool ListaTabla = false;
    // --agregar-base or --quitar-base was given.
    bool ListaOpciones = false;
};

TPlan Planear(const TServicioConfiguracion::TCambios &ACambios, const TServicioConfiguracion::TGuardado &AGuardado,
              TConfigBases *ABases)
{
    TPlan plan;
    // With no MultiBase in the changes and "yes" stored, plan.MultiBase is true.
    plan.MultiBase = ACambios.MultiBase.value_or(AGuardado.MultiBase);
    plan.Ruta = ACambios.RutaBases.value_or(AGuardado.RutaBases);
    plan.ArchivoBases = TConfigBases::ArchivoBasesEn(plan.Ruta);
    plan.SeccionBases = ACambios.MultiBase || ACambios.RutaBases;
    // With the mode off a list left as it was loaded is not written, so an
    // unusable folder never blocks saving the connection.
    plan.ListaTabla = ACambios.Lista && ABases->DataSet() && (plan.MultiBase || ABases->Modificada());
    plan.ListaOpciones = ACambios.Agregar || ACambios.Quitar;
    return plan;
}

} // namespace

namespace {

// The keys of config.ini whose stored value differs from the wanted one, as
// AIni holds them (the file now, or the text of the step under its lock). A
// key missing from the file differs; a value not given never does.
struct TDiferenciasConfig
{
    // Each flag: that key must be written to reach the wanted value.
    bool MultiBase = false, RutaBases = false, Servidor = false, Base = false, Usuario = false, Clave = false;
};

TDiferenciasConfig DiferenciasConfig(const TIniFile &AIni, const TServicioConfiguracion::TCambios &ACambios)
{
    const TServicioConfiguracion::TCambios &c = ACambios;
    const auto falta = [&](TIdAjuste AId) {
        const TAjuste &a = Ajuste(AId);
        // Presence is checked apart from the value, so an absent key counts as different even when
        // the wanted value is empty.
        return !AIni.ValueExists(a.SeccionQ(), a.LlaveQ());
    };
    const auto distinto = [&](TIdAjuste AId, const std::optional<QString> &AValor) {
        return AValor && (falta(AId) || Leer(AIni, AId) != *AValor);
    };
    TDiferenciasConfig d;
    // The mode is compared as yes/no, not as text.
    d.MultiBase = c.MultiBase && (falta(TIdAjuste::Multibase) || LeerSiNo(AIni, TIdAjuste::Multibase) != *c.MultiBase);
    d.RutaBases = distinto(TIdAjuste::BaseINI, c.RutaBases);
    // The connection's keys count only with GuardarDB; without it they never differ.
    if (c.GuardarDB) {
        d.Servidor = distinto(TIdAjuste::DBServidor, c.Servidor);
        d.Base = distinto(TIdAjuste::DBBase, c.Base);
        d.Usuario = distinto(TIdAjuste::DBUsuario, c.Usuario);
        // The stored password is enciphered (Guardar writes TXeltaCrypt::Encrypt of it), so it is
        // compared through ClaveGuardadaIgual and not by text.
        d.Clave =
            c.Clave && (falta(TIdAjuste::DBClave) || !ClaveGuardadaIgual(Leer(AIni, TIdAjuste::DBClave), *c.Clave));
    }
    return d;
}

QStringList NombresConfig(const TDiferenciasConfig &ADiferencias)
{
    // Names as "section/key", in this order, with the password third. An empty list means
    // config.ini needs no write, and Guardar returns early on that.
    QStringList nombres;
    const auto agregar = [&](bool ACambia, TIdAjuste AId) {
        if (ACambia)
            nombres << Ajuste(AId).SeccionQ() + QLatin1Char('/') + Ajuste(AId).LlaveQ();
    };
    agregar(ADiferencias.MultiBase, TIdAjuste::Multibase);
    agregar(ADiferencias.RutaBases, TIdAjuste::BaseINI);
    agregar(ADiferencias.Clave, TIdAjuste::DBClave);
    agregar(ADiferencias.Servidor, TIdAjuste::DBServidor);
    agregar(ADiferencias.Base, TIdAjuste::DBBase);
    agregar(ADiferencias.Usuario, TIdAjuste::DBUsuario);
    return nombres;
}

// What --agregar-base and --quitar-base change in bases.ini as ALista holds
// it: the sections (as the file names them, or the new description), and
// the keys of the added base that differ (Servidor, Base, Usuario, Clave).
struct TDiferenciasLista
{
    QStringList Secciones;
    // Servidor, Base, Usuario, Clave in that order; index 3 is the password.
    std::array<bool, 4> Llaves{};
    QString Quitar; // the file's name of the base removed; empty: none
};

TDiferenciasLista DiferenciasLista(const TIniFile &ALista, const TServicioConfiguracion::TCambios &ACambios)
{
    const TServicioConfiguracion::TCambios &c = ACambios;
    TDiferenciasLista d;
    const QStringList secciones = ALista.ReadSections();
    // A base to remove that matches no section adds nothing: the file is already as wanted.
    if (c.Quitar)
        if (const std::optional<QString> seccion = BuscarSeccion(secciones, *c.Quitar)) {
            d.Quitar = *seccion;
            d.Secciones << *seccion;
        }
    if (c.Agregar) {
        const TServicioConfiguracion::TConexion &nueva = c.Agregar->Conexion;
        const std::optional<QString> seccion = BuscarSeccion(secciones, c.Agregar->Descripcion);
        const auto distinto = [&](const char *ALlave, const QString &AValor) {
            const QString llave = QString::fromUtf8(ALlave);
            // A key differs when the base has no section yet, when the key is missing, or when its
            // text differs.
            return !seccion || !ALista.ValueExists(*seccion, llave)
                   || ALista.ReadString(*seccion, llave, QString()) != AValor;
        };
        d.Llaves = {
            distinto("Servidor", nueva.Servidor), distinto("Base", nueva.Base), distinto("Usuario", nueva.Usuario),
            !seccion || !ALista.ValueExists(*seccion, QStringLiteral("Clave"))
                || !ClaveGuardadaIgual(ALista.ReadString(*seccion, QStringLiteral("Clave"), QString()), nueva.Clave)};
        // The section is listed only when some key differs. An existing base is named by the
        // file's spelling, a new one by its description.
        if (std::find(d.Llaves.cbegin(), d.Llaves.cend(), true) != d.Llaves.cend())
            d.Secciones << seccion.value_or(c.Agregar->Descripcion);
    }
    return d;
}

} // namespace

// With ANombre "X" and detail "d" the message is "X: d"; the bare detail and the option stay apart
// for callers.
EAjusteInvalido::EAjusteInvalido(const QString &ADetalle, const QString &AOpcion, const QString &ANombre)
    : Exception(ANombre.isEmpty() ? ADetalle : ANombre + QStringLiteral(": ") + ADetalle)
    , FOpcion(AOpcion)
    , FDetalle(ADetalle)
{
}

const QString &TServicioConfiguracion::ArchivoConfig(const TConfig &AConfig)
{
    return AConfig.Archivo();
}

TServicioConfiguracion::TGuardado TServicioConfiguracion::Guardado(const TConfig &AConfig)
{
    // The reads share one batch, so all six values come from the same reading of the file.
    const TIniFile::TReadBatch lectura;
    const TIniFile &ini = *AConfig.INIConfig();
    TGuardado g;
    g.ClaveCifrada = Leer(ini, TIdAjuste::DBClave);
    g.Servidor = Leer(ini, TIdAjuste::DBServidor);
    g.Base = Leer(ini, TIdAjuste::DBBase);
    g.Usuario = Leer(ini, TIdAjuste::DBUsuario);
    g.MultiBase = LeerSiNo(ini, TIdAjuste::Multibase);
    g.RutaBases = Leer(ini, TIdAjuste::BaseINI);
    return g;
}

QString TServicioConfiguracion::ClaveDB(const TConfig &AConfig, const TGuardado &AGuardado)
{
    const TAjuste &a = Ajuste(TIdAjuste::DBClave);
    // The file, section and key go along with the stored text.
    return DescifrarClaveGuardada(AGuardado.ClaveCifrada, ArchivoConfig(AConfig), a.SeccionQ(), a.LlaveQ());
}

QString TServicioConfiguracion::TextoSinCarpeta()
{
    return QStringLiteral("falta la carpeta de bases.ini: el modo multibase y la lista de bases la necesitan; no se "
                          "guardó nada");
}

// Raises on the first problem and writes nothing. Comprobar and Guardar call it first, so any
// write follows the same plan that passed the checks.
void TServicioConfiguracion::Revisar(TConfig &AConfig, const TCambios &ACambios)
{
    const TCambios &c = ACambios;
    TConfigBases *bases = AConfig.Bases();
    const TPlan plan = Planear(c, Guardado(AConfig), bases);

    RevisarSinControl(c.Servidor, TIdAjuste::DBServidor);
    RevisarSinControl(c.Base, TIdAjuste::DBBase);
    RevisarSinControl(c.Usuario, TIdAjuste::DBUsuario);
    RevisarSinControl(c.Clave, TIdAjuste::DBClave);
    RevisarSinControl(c.RutaBases, TIdAjuste::BaseINI);
    // The length of the connection's password is checked only when it is to be saved.
    if (c.GuardarDB && c.Clave)
        RevisarClave(*c.Clave, QString());

    // Without a folder, adding or removing needs one given explicitly, and turning the mode on or
    // writing the table is refused. Turning the mode off with no folder still saves.
    if (plan.Ruta.isEmpty()) {
        if (plan.ListaOpciones)
            throw EAjusteInvalido(
                QStringLiteral("no hay carpeta de bases.ini guardada: dé también --ruta-bases CARPETA"));
        if ((plan.SeccionBases && plan.MultiBase) || plan.ListaTabla)
            throw EAjusteInvalido(TextoSinCarpeta());
    }

    if (plan.ListaTabla)
        bases->RevisarGuardar(plan.Ruta);
    if (plan.ListaOpciones) {
        // Judged against the file as it is now; Guardar checks again under the lock.
        const QStringList secciones = TIniFile(plan.ArchivoBases).ReadSections();
        // A base to remove that is not there is already as wanted.
        if (c.Agregar)
            RevisarAgregada(secciones, c.Agregar->Descripcion);
    }
    // Each value of the new base is checked against bases.ini's limits under the option that
    // supplies it.
    if (c.Agregar) {
        const TBaseNueva &nueva = *c.Agregar;
        RevisarSinControl(nueva.Conexion.Clave, TIdAjuste::DBClave);
        RevisarValorBase(nueva.Descripcion, nueva.Descripcion, QStringLiteral("Descripcion"),
                         QStringLiteral("--agregar-base"), LargoDescripcion);
        RevisarValorBase(nueva.Conexion.Servidor, nueva.Descripcion, QStringLiteral("Servidor"),
                         QStringLiteral("--servidor"));
        RevisarValorBase(nueva.Conexion.Base, nueva.Descripcion, QStringLiteral("Base"), QStringLiteral("--base"));
        RevisarValorBase(nueva.Conexion.Usuario, nueva.Descripcion, QStringLiteral("Usuario"),
                         QStringLiteral("--usuario"));
        RevisarValorBase(nueva.Conexion.Clave, nueva.Descripcion, QStringLiteral("Clave"),
                         QStringLiteral("--clave-stdin"));
        RevisarClave(nueva.Conexion.Clave, QStringLiteral("la base \"%1\"").arg(nueva.Descripcion));
    }
    // Writability comes last, once every value passed, and only for files that will be written.
    if (plan.ListaTabla || plan.ListaOpciones) {
        TIniFile lista(plan.ArchivoBases);
        lista.CheckWritable();
    }
    if (plan.SeccionBases || c.GuardarDB)
        AConfig.INIConfig()->CheckWritable();
}

namespace {

// Sections of bases.ini named as changes.
QStringList DeLista(const QStringList &ASecciones)
{
    QStringList nombres;
    for (const QString &seccion : ASecciones)
        nombres << QStringLiteral("bases.ini/") + seccion;
    return nombres;
}

} // namespace

// A dry run: the same checks and plan as Guardar. It names entries as "bases.ini/Section" and
// "Section/Key" and writes nothing.
QStringList TServicioConfiguracion::Comprobar(TConfig &AConfig, const TCambios &ACambios)
{
    const TCambios &c = ACambios;
    Revisar(AConfig, c);
    TConfigBases *bases = AConfig.Bases();
    const TPlan plan = Planear(c, Guardado(AConfig), bases);
    // One batch for all the comparisons, so each file is read once.
    const TIniFile::TReadBatch lectura;
    QStringList cambios;
    if (plan.ListaTabla)
        cambios << DeLista(bases->CambiosINIEn(plan.Ruta));
    if (plan.ListaOpciones)
        cambios << DeLista(DiferenciasLista(TIniFile(plan.ArchivoBases), c).Secciones);
    if (plan.SeccionBases || c.GuardarDB)
        cambios << NombresConfig(DiferenciasConfig(*AConfig.INIConfig(), c));
    return cambios;
}

QStringList TServicioConfiguracion::Guardar(TConfig &AConfig, const TCambios &ACambios)
{
    const TCambios &c = ACambios;
    Revisar(AConfig, c);
    TConfigBases *bases = AConfig.Bases();
    const TPlan plan = Planear(c, Guardado(AConfig), bases);
    TIniFile &ini = *AConfig.INIConfig();
    TIniFile lista(plan.ArchivoBases);

    // Compared before any lock: a save that changes nothing takes none.
    TDiferenciasConfig config;
    // Both stay empty when their file is not touched, so the steps below skip that file.
    TDiferenciasLista opciones;
    {
        const TIniFile::TReadBatch lectura;
        if (plan.SeccionBases || c.GuardarDB)
            config = DiferenciasConfig(ini, c);
        if (plan.ListaOpciones)
            opciones = DiferenciasLista(lista, c);
    }

    // Enciphered before the first write, so that a crypt failure writes
    // nothing; under the lock only when another writer changed the stored
    // password meanwhile.
    std::optional<QString> claveDB, claveNueva;
    // Each lambda enciphers at most once and caches. It is called ahead when a difference is
    // already known; under the lock it then only returns the cached text.
    const auto cifradaDB = [&] {
        if (!claveDB)
            claveDB = TXeltaCrypt::Encrypt(*c.Clave);
        return *claveDB;
    };
    const auto cifradaNueva = [&] {
        if (!claveNueva)
            claveNueva = TXeltaCrypt::Encrypt(c.Agregar->Conexion.Clave);
        return *claveNueva;
    };
    if (config.Clave)
        cifradaDB();
    // Llaves[3]: the new base's password differs from the stored one.
    if (c.Agregar && opciones.Llaves[3])
        cifradaNueva();

    QStringList cambios;
    // bases.ini first: config.ini never names a list that was not written.
    if (plan.ListaTabla)
        cambios << DeLista(bases->GuardarINIEn(plan.Ruta));
    if (!opciones.Secciones.isEmpty()) {
        // Each option changes only its own section, in one step, so that
        // writers at once never undo one another's bases.
        lista.Locked([&] {
            // Compared again under the lock, since another writer may have changed bases.ini after
            // the first comparison.
            opciones = DiferenciasLista(lista, c);
            // Read before any erase, so the check below sees the sections as found under the lock.
            const QStringList secciones = lista.ReadSections();
            if (!opciones.Quitar.isEmpty()) {
                // Every copy of that name: the file may hold it more than once.
                const auto copias = std::count_if(secciones.cbegin(), secciones.cend(), [&](const QString &AOtra) {
                    return AOtra.compare(opciones.Quitar, Qt::CaseInsensitive) == 0;
                });
                // One erase for each matching copy: two sections equal but for case give two
                // calls.
                for (qsizetype i = 0; i < copias; ++i)
                    lista.EraseSection(opciones.Quitar);
            }
            if (c.Agregar) {
                // Checked again against the sections found under the lock, not those read by
                // Revisar.
                RevisarAgregada(secciones, c.Agregar->Descripcion);
                // The section is addressed by the description as given.
                const QString &seccion = c.Agregar->Descripcion;
                const TConexion &nueva = c.Agregar->Conexion;
                if (opciones.Llaves[0])
                    lista.WriteString(seccion, QStringLiteral("Servidor"), nueva.Servidor);
                if (opciones.Llaves[1])
                    lista.WriteString(seccion, QStringLiteral("Base"), nueva.Base);
                if (opciones.Llaves[2])
                    lista.WriteString(seccion, QStringLiteral("Usuario"), nueva.Usuario);
                if (opciones.Llaves[3])
                    lista.WriteString(seccion, QStringLiteral("Clave"), cifradaNueva());
            }
        });
        // The sections reported are those of the comparison made under the lock.
        cambios << DeLista(opciones.Secciones);
    }
    // Nothing differed in config.ini before the lock, so it is neither locked nor written.
    if (NombresConfig(config).isEmpty())
        return cambios;
    ini.Locked([&] {
        // Under the lock: compared again with what is stored now.
        config = DiferenciasConfig(ini, c);
        // Only keys still different are written, so a value another writer already set is left
        // alone.
        if (config.MultiBase)
            EscribirSiNo(ini, TIdAjuste::Multibase, *c.MultiBase);
        if (config.RutaBases)
            Escribir(ini, TIdAjuste::BaseINI, *c.RutaBases);
        if (config.Clave)
            Escribir(ini, TIdAjuste::DBClave, cifradaDB());
        if (config.Servidor)
            Escribir(ini, TIdAjuste::DBServidor, *c.Servidor);
        if (config.Base)
            Escribir(ini, TIdAjuste::DBBase, *c.Base);
        if (config.Usuario)
            Escribir(ini, TIdAjuste::DBUsuario, *c.Usuario);
    });
    // The names come from the comparison under the lock, so a key that no longer needed writing is
    // not reported.
    return cambios << NombresConfig(config);
}

TDatosPrueba TServicioConfiguracion::DatosPrueba(TConfig &AConfig, const TConexion &AConexion)
{
    // AConfig's data object, given the card's values with the password in plain; ::DatosPrueba
    // adds the engine settings, and its errors propagate.
    TXeltaDatosBase datos(&AConfig);
    datos.SetServidor(AConexion.Servidor);
    datos.SetBase(AConexion.Base);
    datos.SetUsuario(AConexion.Usuario);
    datos.SetClave(AConexion.Clave);
    return ::DatosPrueba(&datos);
}

TResultadoPrueba TServicioConfiguracion::Probar(TConfig &AConfig, const TConexion &AConexion)
{
    return Probar(AConfig, AConexion, false);
}

TResultadoPrueba TServicioConfiguracion::Probar(TConfig &AConfig, const TConexion &AConexion, bool AListarBases)
{
    // The values are taken inside ProbarCon, so a failure to take them is a failed result rather
    // than an exception.
    return ProbarCon(AConfig, AConexion, [&] {
        TDatosPrueba datos = DatosPrueba(AConfig, AConexion);
        datos.ListarBases = AListarBases;
        return datos;
    });
}

TResultadoPrueba TServicioConfiguracion::ProbarSinCifrar(TConfig &AConfig, const TConexion &AConexion)
{
    // The password goes into the test exactly as given, with no data object; only the engine
    // settings are read from config.ini.
    return ProbarCon(AConfig, AConexion, [&] {
        TDatosPrueba datos;
        datos.Servidor = AConexion.Servidor;
        datos.Base = AConexion.Base;
        datos.Usuario = AConexion.Usuario;
        datos.Clave = AConexion.Clave;
        datos.Motor = TDBEngineSettings::Load(ArchivoConfig(AConfig));
        return datos;
    });
}

TResultadoPrueba TServicioConfiguracion::ProbarCon(TConfig &AConfig, const TConexion &AConexion,
                                                   const std::function<TDatosPrueba()> &ADatos)
{
    // Any Exception, from taking the values or from the test, becomes a failed result carrying the
    // administrator's text and the exception's class.
    try {
        return ::ProbarConexion(ADatos());
    } catch (const Exception &e) {
        TResultadoPrueba resultado;
        resultado.Mensaje = DetalleFalloConexion(e, AConexion.Servidor, AConexion.Base, AConexion.Usuario);
        resultado.Clase = e.ClassName();
        try {
            // Fills the engine so that even a failure names it. When config.ini names an unknown
            // engine, Motor keeps its default, SqlServer.
            resultado.Detalles.Motor = TDBEngineSettings::Load(ArchivoConfig(AConfig)).Motor;
        } catch (const Exception &) {
            // An unknown engine is the failure itself.
        }
        return resultado;
    }
}

TResultadoPrueba TServicioConfiguracion::ListarBasesServidor(TConfig &AConfig, const TConexion &AConexion)
{
    // Refused before any connection with SQLite: only SQL Server has other databases to list.
    if (TDBEngineSettings::Load(ArchivoConfig(AConfig)).Motor == TDBEngine::SQLite)
        throw EAjusteInvalido(
            QStringLiteral("no se aplica con el motor SQLite (sección Conexion de config.ini): la base "
                           "de datos es un archivo, no hay un servidor con otras bases"),
            QStringLiteral("--listar-bases-servidor"));
    return Probar(AConfig, AConexion, true);
}

QStringList TServicioConfiguracion::LineasExito(const TResultadoPrueba &AResultado)
{
    const TDetallesConexion &d = AResultado.Detalles;
    // Lines with an empty value are left out, and Cifrada appears only when known. A SQLite
    // version "3.40.1" gives "Motor: SQLite 3.40.1". Tiempo is never empty, so that line is always
    // there.
    QStringList lineas{QStringLiteral("Conexión existora")};
    const auto agregar = [&](const char *AEtiqueta, const QString &AValor) {
        if (!AValor.isEmpty())
            lineas << QString::fromUtf8(AEtiqueta) + QStringLiteral(": ") + Visible(AValor);
    };
    if (d.Motor == TDBEngine::SQLite) {
        agregar("Motor", QStringLiteral("SQLite ") + d.Version);
        agregar("Archivo", d.Archivo);
    } else {
        agregar("Servidor", d.Servidor);
        agregar("Motor", d.Version);
        agregar("Base", d.Base);
        agregar("Usuario", d.Usuario);
        if (d.Cifrada)
            agregar("Cifrada", *d.Cifrada ? QString::fromUtf8("sí") : QStringLiteral("no"));
    }
    agregar("Tiempo", QStringLiteral("%1 ms").arg(AResultado.Milisegundos));
    return lineas;
}

QJsonObject TServicioConfiguracion::JsonPrueba(const TResultadoPrueba &AResultado, const QString &AServidor)
{
    const TDetallesConexion &d = AResultado.Detalles;
    // A failure carries only conectada, motor, milisegundos and error. On success, empty strings
    // are left out, and cifrada is left out when unknown.
    QJsonObject json{{QStringLiteral("conectada"), AResultado.Conectada},
                     {QStringLiteral("motor"),
                      d.Motor == TDBEngine::SQLite ? QStringLiteral("SQLite") : QStringLiteral("SQLServer")},
                     {QStringLiteral("milisegundos"), AResultado.Milisegundos}};
    if (!AResultado.Conectada) {
        json.insert(QStringLiteral("error"), TextoFallo(AResultado, AServidor));
        return json;
    }
    json.insert(QStringLiteral("mensaje"), QStringLiteral("Conexión existora"));
    const auto agregar = [&](const char *ANombre, const QString &AValor) {
        if (!AValor.isEmpty())
            json.insert(QString::fromUtf8(ANombre), AValor);
    };
    agregar("version", d.Version);
    if (d.Motor == TDBEngine::SQLite) {
        agregar("archivo", d.Archivo);
    } else {
        agregar("servidor", d.Servidor);
        agregar("base", d.Base);
        agregar("usuario", d.Usuario);
        if (d.Cifrada)
            json.insert(QStringLiteral("cifrada"), *d.Cifrada);
    }
    return json;
}

QString TServicioConfiguracion::LineaResultado(const TResultadoPrueba &AResultado)
{
    if (AResultado.Conectada)
        return QStringLiteral("Conexión existora");
    // Only the first non-empty line of the message, trimmed: "\r\nLogin failed\r\nmore" gives
    // "Login failed". SectionSkipEmpty keeps leading breaks from giving an empty line.
    return Visible(
        AResultado.Mensaje.section(QRegularExpression(QStringLiteral("[\\r\\n]+")), 0, 0, QString::SectionSkipEmpty)
            .trimmed());
}

QString TServicioConfiguracion::TextoFallo(const TResultadoPrueba &AResultado, const QString &AServidor)
{
    // The problem text with the server filled in, then the message.
    return Format(TextoProblemaConexion(), {AServidor}) + QStringLiteral(": ") + AResultado.Mensaje;
}

QString TServicioConfiguracion::Visible(const QString &ATexto)
{
    return TextoVisible::Texto(ATexto);
}

QStringList TServicioConfiguracion::Avisos(TConfig &AConfig)
{
    QStringList avisos;
    // Warnings that are empty are dropped. bases.ini is looked at only when the mode is on and a
    // folder is set.
    const auto avisar = [&](const QString &AArchivo) {
        if (const QString aviso = TIniFile::TrustWarning(AArchivo); !aviso.isEmpty())
            avisos << aviso;
    };
    avisar(ArchivoConfig(AConfig));
    TConfigBases *bases = AConfig.Bases();
    if (bases->MultiBase() && !bases->RutaBases().isEmpty())
        avisar(bases->ArchivoBases());
    return avisos;
}

QString TServicioConfiguracion::Mostrar(TConfig &AConfig, bool AJson)
{
    // Each file read once, and every value shown from that same read.
    const TIniFile::TReadBatch lectura;
    const TGuardado g = Guardado(AConfig);
    const TDBEngineSettings motor = TDBEngineSettings::Load(ArchivoConfig(AConfig));
    const bool sqlite = motor.Motor == TDBEngine::SQLite;
    // The list as the window shows it: loaded only in multi-database mode.
    TFDMemTable tabla;
    // Filled without passwords; as the existing note says, in multi-database mode only.
    TConfigBases::DefinirCampos(&tabla);
    tabla.Open();
    AConfig.Bases()->ListarSinClaves(&tabla);
    const auto campo = [&](const char *ANombre) { return tabla.FieldByName(QLatin1String(ANombre))->AsString(); };

    // A setting's value: as JSON, and as a line of the text (null: no line).
    const auto valor = [&](const TAjuste &AAjuste) -> std::pair<QJsonValue, QString> {
        switch (AAjuste.Id) {
        case TIdAjuste::DBClave: {
            // Told from the stored form: nothing here is deciphered, so
            // this works whatever the key.
            const bool guardada = !g.ClaveCifrada.isEmpty();
            return {guardada, guardada ? QStringLiteral("guardada") : QStringLiteral("no guardada")};
        }
        case TIdAjuste::DBServidor: return {g.Servidor, Visible(g.Servidor)};
        case TIdAjuste::DBUsuario: return {g.Usuario, Visible(g.Usuario)};
        case TIdAjuste::DBBase:
            // With SQLite the base also shows the file it maps to.
            return {g.Base, sqlite ? QStringLiteral("%1 (archivo %2)").arg(Visible(g.Base),
                                                                          Visible(motor.ArchivoSQLite(g.Base)))
                                   : Visible(g.Base)};
        case TIdAjuste::Multibase: return {g.MultiBase, g.MultiBase ? QString::fromUtf8("sí") : QStringLiteral("no")};
        case TIdAjuste::BaseINI: return {g.RutaBases, Visible(g.RutaBases)};
        case TIdAjuste::Motor:
            return {motor.NombreMotor(),
                    sqlite ? QStringLiteral("SQLite (base de datos local; servidor, usuario y clave no se usan)")
                           : motor.NombreMotor()};
        case TIdAjuste::Cifrado:
            // Encryption is SQL Server's.
            return {motor.NombreCifrado(),
                    sqlite ? QString()
                    : motor.CertificadoCA.isEmpty()
                        ? motor.NombreCifrado()
                        : QStringLiteral("%1 (autoridades de %2)").arg(motor.NombreCifrado(), Visible(motor.CertificadoCA))};
        case TIdAjuste::CertificadoCA: return {motor.CertificadoCA, QString()};
        // Other settings give a null JSON value and no line.
        default: return {QJsonValue(), QString()};
        }
    };

    if (AJson) {
        QJsonArray lista;
        for (tabla.First(); !tabla.Eof(); tabla.Next())
            lista.append(QJsonObject{{QStringLiteral("descripcion"), campo("Descripcion")},
                                     {QStringLiteral("servidor"), campo("Servidor")},
                                     {QStringLiteral("base"), campo("Base")},
                                     {QStringLiteral("usuario"), campo("Usuario")}});
        QJsonObject raiz{{QStringLiteral("archivo"), ArchivoConfig(AConfig)}, {QStringLiteral("bases"), lista}};
        // Only settings with a JSON name go into the object; each base carries no password.
        for (const TAjuste &a : Todos())
            if (a.Json)
                raiz.insert(QString::fromUtf8(a.Json), valor(a).first);
        return TextoVisible::Json(QJsonDocument(raiz).toJson(QJsonDocument::Indented));
    }

    std::vector<const TAjuste *> mostrados;
    // Settings with a label and a positive OrdenMostrar, shown in that order; OrdenMostrar 0 hides
    // a setting from the text.
    for (const TAjuste &a : Todos())
        if (a.Etiqueta && a.OrdenMostrar > 0)
            mostrados.push_back(&a);
    std::sort(mostrados.begin(), mostrados.end(),
              [](const TAjuste *A, const TAjuste *B) { return A->OrdenMostrar < B->OrdenMostrar; });
    QString texto = QStringLiteral("Conexión guardada en %1\n").arg(Visible(ArchivoConfig(AConfig)));
    for (const TAjuste *a : mostrados) {
        const QString linea = valor(*a).second;
        // Only a null line is skipped; an empty, non-null one still prints its label.
        if (!linea.isNull())
            texto += QString::fromUtf8(a->Etiqueta) + QStringLiteral(": ") + linea + QLatin1Char('\n');
    }
    // With the mode off the table was not filled, so the list is not shown whatever bases.ini
    // holds.
    if (!g.MultiBase)
        return texto + QStringLiteral("Bases: (no se usan: el modo multibase está apagado)\n");
    if (tabla.IsEmpty())
        return texto + QStringLiteral("Bases: (ninguna)\n");
    texto += QStringLiteral("Bases:\n");
    for (tabla.First(); !tabla.Eof(); tabla.Next())
        texto += QStringLiteral("  %1: servidor %2, base %3, usuario %4\n")
                     .arg(Visible(campo("Descripcion")), Visible(campo("Servidor")), Visible(campo("Base")),
                          Visible(campo("Usuario")));
    return texto;
}
