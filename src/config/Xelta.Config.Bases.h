#pragma once

#include "platform/Exceptions.h"

#include <QPointer>
#include <QString>

class TDataSet;
class TFDMemTable;
class TXeltaConfigBase;
class TXeltaDatosBase;

// A folder text that no path may hold.
XELTA_DECLARE_EXCEPTION(EArgumentException, Exception)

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
    // before it stay. With Multibase off nothing changes.
    void Actualizar();
    // Writes every row to bases.ini (Servidor, Base, Usuario, Clave
    // enciphered), whatever Multibase says. Sections of deleted rows and
    // Logo keys stay as they are.
    void GuardarINI();
    // Fills ADatosBase from section ABase of the list file (Descripcion is
    // not set); a missing section gives empty values.
    void CargarDatos(const QString &ABase, TXeltaDatosBase *ADatosBase);

    // Defines the fields of a table of databases (closed): Descripcion
    // (8-bit, 25), Servidor, Base, Usuario, Clave (8-bit, 255), Logo (bytes).
    static void DefinirCampos(TFDMemTable *ATabla);

    // RutaBases followed by "/bases.ini", joined as plain text: the file of
    // Actualizar and GuardarINI.
    QString ArchivoBases() const;
    // RutaBases joined with "bases.ini" by the path rules (no doubled
    // separator; empty RutaBases gives the bare name): the file of
    // CargarDatos.
    QString ArchivoCargarDatos() const;

private:
    TXeltaConfigBase *FOwner;
    QPointer<TDataSet> FDataSet;
};
