#pragma once

#include "platform/data/FDQuery.h"
#include "platform/text/DateTime.h"

#include <QPointer>
#include <QString>

// The audit log: who did what, when, from where, and whether it was an error.
// Recording is turned off in this system: every form of Agregar completes its
// arguments and returns without touching the database, and raises nothing.
class TBitacoraBase
{
public:
    // No audit query until the owner assigns one.
    TBitacoraBase();
    virtual ~TBitacoraBase();

    TBitacoraBase(const TBitacoraBase &) = delete;
    TBitacoraBase &operator=(const TBitacoraBase &) = delete;

    // The query the entries would be written through; the owner keeps it.
    TFDQuery *FDQuery() const { return FFDQuery.data(); }
    void SetFDQuery(TFDQuery *AValue) { FFDQuery = AValue; }

    // The full form; the short ones below complete their arguments and call it.
    virtual void Agregar(int AIDUsuario, TDateTime AFecha, const QString &AOrigen, const QString &AAccion, bool AError);
    // Not an error.
    void Agregar(int AIDUsuario, TDateTime AFecha, const QString &AOrigen, const QString &AAccion);
    // User 0.
    void Agregar(TDateTime AFecha, const QString &AOrigen, const QString &AAccion);
    // User 0, now.
    void Agregar(const QString &AOrigen, const QString &AAccion);
    // User 0, now, the text as origin and as action.
    void Agregar(const QString &AOrigen);
    // Now.
    void Agregar(int AIDUsuario, const QString &AOrigen, const QString &AAccion);

protected:
    // Would run on the user-interface thread once an entry is written; part of
    // the write path, which is turned off.
    virtual void EntradaEscrita();

private:
    QPointer<TFDQuery> FFDQuery;
};

// The log the base data module creates.
class TBitacora : public TBitacoraBase
{
};
