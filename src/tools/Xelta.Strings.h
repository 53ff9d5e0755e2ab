#pragma once

#include "platform/text/Currency.h"

#include <QString>
#include <QStringList>
#include <QUuid>

// The platform's GUID: one 32-bit, two 16-bit and eight 8-bit fields.
using TGUID = QUuid;

// Text helpers shared by the whole system. Stateless: callers use the shared
// instance XeltaStrings. Positions are 1-based where the texts say so; a
// "character" is one UTF-16 code unit.
class TXeltaStrings
{
public:
    QString Repetir(QChar ACadena, int ACantidad) const;
    QString Repetir(const QString &ACadena, int ACantidad) const;
    // Fill to ACantidad characters, at the end (AFinal) or at the start; a
    // longer text is never cut.
    QString Espacios(const QString &ACadena, int ACantidad, bool AFinal) const;
    QString Ceros(const QString &ACadena, int ACantidad, bool AFinal) const;
    // Non-overlapping occurrences; an empty Substring gives 0.
    int Ocurrencias(const QString &Substring, const QString &Text) const;
    // Removes AQuitar until it no longer occurs, also where a removal joins a
    // new occurrence.
    QString QuitarCaracter(const QString &ACadena, const QString &AQuitar) const;
    // First character upper case, the rest lower case; ASCII letters only.
    QString CapitalCase(const QString &ACadena) const;
    QString CheckHexForHash(const QString &col) const;
    // 0-based position; a missing element also gives 0.
    int PosicionArray(const QStringList &ALista, const QString &AElemento) const;
    bool IsEMail(const QString &EMail) const;
    // Spreadsheet column letters (bijective base 26) and back.
    QString AlphaBase(int Num) const;
    int AlphaBase(const QString &s) const;
    // Registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
    QString NewGUID(bool ARemoveBrackets) const;
    // Accepts only the registry form (hex digits of either case); GUID is
    // left untouched on false.
    bool TryStringToGUID(const QString &S, TGUID &GUID) const;

    // The standard amount line: "<words> pesos <cents>/100 M.N." in upper
    // case, cents rounded half to even.
    bool CantidadLetra(Currency ACantidad, QString &ACantidadLetra) const;
    // The same with the cents truncated; ADobleCero writes zero cents as "00".
    bool CantidadLetra(Currency ACantidad, QString &ACantidadLetra, bool ADobleCero) const;
    // "<words> <AMoneda1> <cents>/100 <AMoneda2>", cents truncated and always
    // at least two characters.
    bool CantidadLetra(Currency ACantidad, QString &ACantidadLetra, const QString &AMoneda1,
                       const QString &AMoneda2, bool ADobleCero) const;
};

// The shared instance: created by CreateXeltaStrings at program start and
// freed by FreeXeltaStrings at its end (main() and the tests call both).
extern TXeltaStrings *XeltaStrings;
void CreateXeltaStrings();
void FreeXeltaStrings();
