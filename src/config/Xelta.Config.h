#pragma once

#include "Xelta.Config.Base.h"
#include "platform/text/Currency.h"
#include "platform/text/Exceptions.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class TFDConnection;
class TFDTable;
class TXeltaDatosBase;

// A category and key that the table does not hold.
XELTA_DECLARE_EXCEPTION(EConfigNoExistente, Exception)

// Category/key settings store: rows (Categoria, Clave, Valor) of the table
// `config` (database mode, the default) or sections and keys of the settings
// file (UsarINI). Nothing is cached: every access reads or writes the table
// or the file as it is at that moment.
//
// Database mode works on the table that Dataset names, through its
// connection, one statement per access rather than by fetching the table: a
// read takes the first row of the category and key in id_config order (an
// indexed lookup); a write updates that row by id_config or inserts one.
// Categories and keys are compared as the database's collation compares
// texts (without letter case on the system's databases). Valor is a text
// column: a written value is stored as its text (a currency amount with the
// user's decimal separator, as the INI file holds it), and reads give that
// text back (Null for a Null column).
class TXeltaDBConfig : public TXeltaConfigBase
{
public:
    explicit TXeltaDBConfig(const QString &AArchivo);
    ~TXeltaDBConfig() override;

    // The connection record of section DB of the same file.
    TXeltaDatosBase *DatosBase() const { return FDatosBase.get(); }

    // 8-bit pass phrase that the application settings object sets; only held here.
    const QString &Pase() const { return FPase; }
    void SetPase(const QString &AValue) { FPase = AValue; }

    // The table of database mode (not owned); it must be assigned before
    // anything goes to the database.
    TFDTable *Dataset() const { return FDataset; }
    void SetDataset(TFDTable *AValue) { FDataset = AValue; }

    bool UsarINI() const { return FUsarINI; }
    void SetUsarINI(bool AValue) { FUsarINI = AValue; }

    // Field ACampo of the table's first row in id_config order (Null on an
    // empty table), in either mode.
    QVariant Leer(const QString &ACampo) const;
    // Database mode: the row's Valor, EConfigNoExistente when there is no
    // row. INI mode: the key's text, empty when absent.
    QVariant Leer(const QString &ACategoria, const QString &AClave) const;
    // As the two-argument Leer; AValor is left as it is.
    QVariant Leer(const QString &ACategoria, const QString &AClave, QString &AValor) const;
    // Always the settings file: the key's text, or ADefault as text.
    QVariant Leer(const QString &ACategoria, const QString &AClave, const QVariant &ADefault) const;

    // Sets Valor of the category and key in the table, adding the row when
    // there is none (in either mode).
    void EscribirVar(const QString &ACategoria, const QString &AClave, const QVariant &AValor);
    // Sets field ACampo of the table's first row, adding a row to an empty
    // table (in either mode).
    void EscribirCampo(const QString &ACampo, const QVariant &AValor);
    void Escribir(const QString &ACampo, const QString &AValor);
    void Escribir(const QString &ACampo, qint64 AValor);

    void Escribir(const QString &ACategoria, const QString &AClave, const QString &AValor);
    // Decimal text.
    void Escribir(const QString &ACategoria, const QString &AClave, quint64 AValor);
    // The amount with up to four decimals and the user's decimal separator.
    void Escribir(const QString &ACategoria, const QString &AClave, Currency AValor);
    // "-1"/"0" in the table, "1"/"0" in the settings file.
    void Escribir(const QString &ACategoria, const QString &AClave, bool AValor);
    // A character literal would otherwise become the Boolean overload.
    void Escribir(const QString &ACategoria, const QString &AClave, const char *AValor) = delete;

    // Runs AWork (reads and writes of this store) as one step that no other
    // program sharing the table or the file can interleave with: in database
    // mode inside a transaction that holds the write lock from its start, and
    // whose reads lock the row they find until the end (on SQLite taken in
    // turn through an OS lock on "<database>.lock", waiting at most the
    // connection's TiempoEspera, then EDatabaseError); in INI mode holding
    // the file's writer lock. A transaction the caller has already opened is
    // used as it is. An error rolls the step's own transaction back.
    void Bloqueado(const std::function<void()> &AWork);

private:
    TFDTable &RequireDataset() const;
    TFDConnection &Connection() const;
    QString TableName() const;

    std::unique_ptr<TXeltaDatosBase> FDatosBase;
    QString FPase;
    TFDTable *FDataset = nullptr;
    bool FUsarINI = false;
    // Inside Bloqueado in database mode: reads ask for the row's update lock.
    bool FBloqueando = false;
};
