#pragma once

#include "platform/text/Exceptions.h"
#include "service/PruebaConexion.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TConfig;

// A value or a choice that cannot be saved (a description, a control
// character, a missing folder...). The message starts with ANombre, the
// setting's name, when given; Detalle() is the message without it, for the
// command line to name the option (Opcion(), when one gave the value).
class EAjusteInvalido : public Exception
{
public:
    explicit EAjusteInvalido(const QString &ADetalle, const QString &AOpcion = QString(),
                             const QString &ANombre = QString());
    QString ClassName() const override { return QStringLiteral("EAjusteInvalido"); }
    const QString &Opcion() const noexcept { return FOpcion; }
    const QString &Detalle() const noexcept { return FDetalle; }

private:
    QString FOpcion;
    QString FDetalle;
};

// The settings of the configurator for the window and the command line
// alike: what is stored (section DB, Conexion and Bases of config.ini, read
// through TablaAjustes), the checks of a save, the save itself, the data of
// a connection test and the text of --mostrar. Each call works on the
// TConfig it is given, and on the list of databases that its TConfigBases
// holds; nothing is kept between calls. No widgets.
//
// A save writes bases.ini first, in one locked step, then sections Bases
// and DB of config.ini together in one locked step; every check runs before
// the first write, so a refused save writes nothing. Only what differs from
// the stored values is written.
class TServicioConfiguracion
{
public:
    // What is stored, as read now.
    struct TGuardado
    {
        QString Servidor, Base, Usuario;
        QString ClaveCifrada; // as stored; deciphered only by ClaveDB
        bool MultiBase = false;
        QString RutaBases;
    };

    // One connection as a user types it: the password in plain.
    struct TConexion
    {
        QString Servidor, Base, Usuario, Clave;
    };

    // A database for --agregar-base: the card of that description, in place
    // of the one of that name (letter case ignored) or at the end.
    struct TBaseNueva
    {
        QString Descripcion;
        TConexion Conexion;
    };

    // What a save changes; what is not given keeps the value stored when
    // the save takes the file's lock.
    struct TCambios
    {
        // Section DB is written (the four keys, the values given in place of
        // the stored ones).
        bool GuardarDB = false;
        std::optional<QString> Servidor, Base, Usuario;
        std::optional<QString> Clave; // plain
        std::optional<bool> MultiBase;
        std::optional<QString> RutaBases;
        // The table of databases bound to the list is saved: with the
        // multi-database mode on, or when it changed since it was loaded.
        bool Lista = false;
        std::optional<TBaseNueva> Agregar;
        std::optional<QString> Quitar;
    };

    static const QString &ArchivoConfig(const TConfig &AConfig);

    // Sections DB and Bases as stored, in one read of the file.
    static TGuardado Guardado(const TConfig &AConfig);
    // The stored password of section DB in plain; EClaveIlegible names the
    // file, section and key when it cannot be deciphered.
    static QString ClaveDB(const TConfig &AConfig, const TGuardado &AGuardado);

    // Every check of Guardar, writing nothing: values (no control character;
    // bases.ini's 8-bit limits), passwords the driver would cut, the
    // descriptions, the folder of bases.ini (given when the list is used,
    // existing and writable), config.ini writable, and bases.ini unchanged
    // on disk since it was loaded. Raises EAjusteInvalido, EBasesCambiadas
    // or EIniFileException.
    static void Revisar(TConfig &AConfig, const TCambios &ACambios);
    // Revisar, then the writes of what differs from what is stored, and
    // nothing else: a value equal to the stored one (as read, a password
    // deciphered) is not written, a password that deciphers to the one
    // given keeps its cipher text, and a save that changes nothing takes no
    // lock and replaces no file. Answers the keys that changed, in the order
    // of the writes: "bases.ini/<section>" (a base added, changed, renamed
    // or removed), "Bases/Multibase", "Bases/BaseINI", "DB/Clave",
    // "DB/Servidor", "DB/Base", "DB/Usuario". A key missing from the file
    // counts as changed when a value is given for it.
    static QStringList Guardar(TConfig &AConfig, const TCambios &ACambios);
    // Revisar, then what Guardar would change, in the same form; writes,
    // locks and enciphers nothing (so no key file is created either).
    static QStringList Comprobar(TConfig &AConfig, const TCambios &ACambios);

    // The data of a test with these values: the password goes through a
    // connection record (enciphered, then deciphered) as every connection
    // does; the engine as config.ini sets it now. Errors propagate.
    static TDatosPrueba DatosPrueba(TConfig &AConfig, const TConexion &AConexion);
    // A test on the calling thread; a failure of DatosPrueba is a failed
    // test with its diagnosis. With AListarBases, a login to SQL Server also
    // reads the server's databases that the login can open.
    static TResultadoPrueba Probar(TConfig &AConfig, const TConexion &AConexion);
    static TResultadoPrueba Probar(TConfig &AConfig, const TConexion &AConexion, bool AListarBases);
    // Probar for a check that writes nothing: the password reaches the test
    // as given, without the trip through the crypt library, which would
    // create a missing key file.
    static TResultadoPrueba ProbarSinCifrar(TConfig &AConfig, const TConexion &AConexion);
    // Probar with the list of the server's databases. On the embedded
    // engine there is no server to ask: EAjusteInvalido, naming
    // --listar-bases-servidor, before anything is tried.
    static TResultadoPrueba ListarBasesServidor(TConfig &AConfig, const TConexion &AConexion);
    // The words of a failed test: what failed with the server, then why.
    static QString TextoFallo(const TResultadoPrueba &AResultado, const QString &AServidor);
    // The words of a test that connected: "Conexión existora", then one line
    // for each detail that applies to the engine and is known ("Servidor: …",
    // "Motor: Microsoft SQL Server 2022 …", "Base: …", "Usuario: …",
    // "Cifrada: sí", or "Motor: SQLite 3.40.1", "Archivo: …"; then
    // "Tiempo: 12 ms"), control characters escaped.
    static QStringList LineasExito(const TResultadoPrueba &AResultado);
    // A test as JSON: "conectada", then "mensaje" (success) or "error" (the
    // words of TextoFallo), "motor", the known details ("servidor",
    // "version", "base", "usuario", "cifrada", "archivo") and "milisegundos".
    static QJsonObject JsonPrueba(const TResultadoPrueba &AResultado, const QString &AServidor);
    // A test in one line, for a card: "Conexión existora", or the first line
    // of what failed.
    static QString LineaResultado(const TResultadoPrueba &AResultado);

    // The stored settings and the list (multi-database mode only, without
    // passwords; nothing deciphered), as text with control characters
    // escaped, or as JSON.
    static QString Mostrar(TConfig &AConfig, bool AJson);
    // Warnings about settings files that others could change; shown by the
    // window at start and by --mostrar.
    static QStringList Avisos(TConfig &AConfig);

    // The words of a save refused for a missing folder of bases.ini.
    static QString TextoSinCarpeta();
    // A text for a terminal: control characters and the marks that reorder
    // text written as JSON escapes them.
    static QString Visible(const QString &ATexto);

private:
    // A test with the data ADatos gives; its failure is a failed test.
    static TResultadoPrueba ProbarCon(TConfig &AConfig, const TConexion &AConexion,
                                      const std::function<TDatosPrueba()> &ADatos);
};
