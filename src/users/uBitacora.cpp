#include "uBitacora.h"

TBitacoraBase::TBitacoraBase() = default;

TBitacoraBase::~TBitacoraBase() = default;

void TBitacoraBase::Agregar(int AIDUsuario, TDateTime AFecha, const QString &AOrigen, const QString &AAccion,
                            bool AError)
{
    // Recording is off. Should it be turned on, the entry must not be written
    // on another thread through FDQuery: its connection serves the
    // user-interface thread.
    Q_UNUSED(AIDUsuario)
    Q_UNUSED(AFecha)
    Q_UNUSED(AOrigen)
    Q_UNUSED(AAccion)
    Q_UNUSED(AError)
}

void TBitacoraBase::Agregar(int AIDUsuario, TDateTime AFecha, const QString &AOrigen, const QString &AAccion)
{
    Agregar(AIDUsuario, AFecha, AOrigen, AAccion, false);
}

void TBitacoraBase::Agregar(TDateTime AFecha, const QString &AOrigen, const QString &AAccion)
{
    Agregar(0, AFecha, AOrigen, AAccion, false);
}

void TBitacoraBase::Agregar(const QString &AOrigen, const QString &AAccion)
{
    Agregar(0, DateTimeUtil::Now(), AOrigen, AAccion, false);
}

void TBitacoraBase::Agregar(const QString &AOrigen)
{
    Agregar(0, DateTimeUtil::Now(), AOrigen, AOrigen, false);
}

void TBitacoraBase::Agregar(int AIDUsuario, const QString &AOrigen, const QString &AAccion)
{
    Agregar(AIDUsuario, DateTimeUtil::Now(), AOrigen, AAccion, false);
}

void TBitacoraBase::EntradaEscrita()
{
}
