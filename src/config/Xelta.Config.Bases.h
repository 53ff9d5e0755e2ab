#pragma once

#include "platform/text/Exceptions.h"

#include <QByteArray>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class TDataSet;
class TFDMemTable;
class TXeltaConfigBase;
class TXeltaDatosBase;

// A folder text that no path may hold.
XELTA_DECLARE_EXCEPTION(EArgumentException, Exception)
// A database description that cannot name its own section of bases.ini.
XELTA_DECLARE_EXCEPTION(EDescripcionBase, Exception)
// bases.ini changed on disk since the list was loaded: saving would undo
// what someone else wrote.
XELTA_DECLARE_EXCEPTION(EBasesCambiadas, Exception)
// A value that bases.ini cannot hold.
XELTA_DECLARE_EXCEPTION(EValorBase, Exception)

// The multi-database settings: section Bases of the owner's config.ini
// (Multibase, BaseINI, Actual), and the list file bases.ini in the folder
// BaseINI names, one section per database (Servidor, Base, Usuario, Clave
// enciphered, Logo), loaded into and written from a table of databases with
// the fields Descripcion, Servidor, Base, Usuario, Clave (plain) and Logo.
// Every property reads or writes the file at that moment.
class TConfigBases
{
public:
    // AOwner (not owned) supplies config.ini.
    explicit TConfigBases(TXeltaConfigBase *AOwner);
    virtual ~TConfigBases();
    TConfigBases(const TConfigBases &) = delete;
    TConfigBases &operator=(const TConfigBases &) = delete;

    // Read as a whole number, true when not 0; written "1" or "0".
    bool MultiBase() const;
    void SetMultiBase(bool AValue);
    QString RutaBases() const;
    void SetRutaBases(const QString &AValue);
    QString BaseActual() const;
    void SetBaseActual(const QString &AValue);

    TDataSet *DataSet() const { return FDataSet.data(); }
    // Stores the table (not owned); closes and opens it when given, which
    // empties it; then Actualizar.
    void SetDataSet(TDataSet *AValue);

    // With Multibase on, reloads the table from bases.ini: one row per
    // section in file order, the password deciphered, the logo file's bytes.
    // A text that does not fit its field (longer than the field, or with
    // characters outside Windows-1252) raises an error naming the section
    // and the field, never the value; nothing is cut, and the rows loaded
    // before it stay. A password that cannot be deciphered loads empty and
    // is listed in ClavesIlegibles. The loaded sections and the file's state
    // are remembered for GuardarINI. With Multibase off nothing changes.
    void Actualizar();
    // Loads the list into ATabla (not bound, not remembered) as Actualizar
    // would, but with Clave empty and nothing deciphered: for showing the
    // list whatever the key. With Multibase off ATabla stays as it is.
    void ListarSinClaves(TDataSet *ATabla);
    // What the last load could not decipher, one message per password
    // (file, section, key and reason; never the stored value).
    const QStringList &ClavesIlegibles() const { return FClavesIlegibles; }

    // Checks that the table can be written to the list file in folder
    // ARutaBases, writing nothing: a folder is given (EArgumentException
    // otherwise), a pending edit is posted, every
    // description follows RevisarDescripciones, every value RevisarValor,
    // every password RevisarLongitudClave, and a file loaded from that same
    // place has not changed on disk since (EBasesCambiadas).
    void RevisarGuardar(const QString &ARutaBases);
    // Writes the table to bases.ini, whatever Multibase says, after the
    // checks of RevisarGuardar, in one locked step of the file. A card
    // loaded from this file keeps its section: a new description renames
    // it in place with every key it holds (Logo and unknown ones too), and
    // the sections of deleted cards are removed; then each row's Servidor,
    // Base, Usuario and Clave (enciphered) are written. Sections never
    // loaded stay. A password box left empty on a card whose stored password
    // was not deciphered keeps the stored one. A name the file held more
    // than once is written anew as one section.
    void GuardarINI();
    // GuardarINI into the list file of folder ARutaBases (not yet stored in
    // config.ini). Only what differs is written: a value equal to the
    // stored one, or a password that deciphers to the card's, is left as
    // it is, and a list equal to the file takes no lock and replaces
    // nothing. Answers the sections that changed (added, changed, renamed
    // or removed), as the file names them.
    QStringList GuardarINIEn(const QString &ARutaBases);
    // The sections GuardarINIEn would change, after its checks; writes and
    // enciphers nothing.
    QStringList CambiosINIEn(const QString &ARutaBases);
    // Whether the table differs from what the last load put into it (a list
    // never loaded: whether it holds any card).
    bool Modificada() const;

    // A value for a file line: no control character. Answers the 1-based
    // position of the first one, 0 when there is none.
    static qsizetype PosicionControl(const QString &AValor);
    // The rules of a value of bases.ini (8-bit): no control character,
    // Windows-1252 only, at most ALargo of its bytes. Raises EValorBase with
    // AQuien and ACampo named, never the value.
    static void RevisarValor(const QString &AValor, const QString &AQuien, const QString &ACampo, int ALargo = 255);

    // The rules of a database's description, the name of its section: not
    // empty, no blanks at either end, no ']' or line break, and no other
    // card with the same one ignoring letter case. ADescripciones are all
    // the cards in order; AIndice (0-based) the one checked. Raises
    // EDescripcionBase naming the card (number and description) and the
    // fault. Used by the card editor, GuardarINI and the command line.
    static void RevisarDescripcion(const QStringList &ADescripciones, qsizetype AIndice);
    static void RevisarDescripciones(const QStringList &ADescripciones);
    // The Descripcion of every row of a table of databases, in order, read
    // without moving the current row.
    static QStringList Descripciones(const TDataSet &ADataSet);
    // RevisarDescripcion for the current row of a table being edited (its
    // BeforePost).
    static void RevisarFilaActual(TDataSet &ADataSet);
    // Fills ADatosBase from section ABase of the list file (Descripcion is
    // not set); a missing section gives empty values.
    void CargarDatos(const QString &ABase, TXeltaDatosBase *ADatosBase);

    // Defines the fields of a table of databases (closed): Descripcion
    // (8-bit, 25), Servidor, Base, Usuario, Clave (8-bit, 255), Logo (bytes),
    // and Seccion, the section a loaded card came from (not shown).
    static void DefinirCampos(TFDMemTable *ATabla);

    // RutaBases followed by "/bases.ini", joined as plain text: the file of
    // Actualizar and GuardarINI.
    QString ArchivoBases() const;
    static QString ArchivoBasesEn(const QString &ARutaBases);
    // RutaBases joined with "bases.ini" by the path rules (no doubled
    // separator; empty RutaBases gives the bare name): the file of
    // CargarDatos.
    QString ArchivoCargarDatos() const;

private:
    // What a load saw: the file, its state then, its sections in order, and
    // the sections whose password could not be deciphered (lower case).
    struct TFilaCargada
    {
        QString Seccion, Servidor, Base, Usuario, Clave;
        bool operator==(const TFilaCargada &) const = default;
    };
    struct TCarga
    {
        QString Archivo;
        QByteArray Huella;
        QStringList Secciones;
        QSet<QString> SinClave;
        QList<TFilaCargada> Filas;
    };

    static QList<TFilaCargada> Filas(const TDataSet &ADataSet);

    // Loads ADataSet, filling ACarga as rows are posted; AIlegibles (when
    // given) receives what could not be deciphered, else nothing is
    // deciphered.
    void Cargar(TDataSet *ADataSet, QStringList *AIlegibles, TCarga &ACarga);
    // The file's state: its content's digest, or a mark for a missing file.
    static QByteArray Huella(const QString &AArchivo);
    void RevisarCambios(const QString &AArchivo) const;
    QStringList GuardarTabla(const QString &ARutaBases, bool AEscribir);

    TXeltaConfigBase *FOwner;
    QPointer<TDataSet> FDataSet;
    std::optional<TCarga> FCarga;
    QStringList FClavesIlegibles;
};
