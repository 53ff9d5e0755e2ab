/*
 * String helpers of the program's XeltaStrings object: padding, counting and removing, casing,
 * GUID text, e-mail shape and column letters, and CantidadLetra, which writes an amount in
 * upper-case words with its cents over 100. CreateXeltaStrings must run before XeltaStrings is
 * used and FreeXeltaStrings after its last use. Amounts are Currency values read as
 * ten-thousandths through Raw. The cents are worked out from those integers, and TLetras spells
 * the integer part.
 */
#include "Xelta.Strings.h"

#include "ATexto.h"

#include "platform/text/Format.h"

TXeltaStrings *XeltaStrings = nullptr;

void CreateXeltaStrings()
{
    // A second call keeps the first object.
    if (!XeltaStrings)
        XeltaStrings = new TXeltaStrings;
}

void FreeXeltaStrings()
{
    delete XeltaStrings;
    // Setting it back to null lets a later Create build a new object and makes a second Free
    // harmless.
    XeltaStrings = nullptr;
}

namespace {

QChar AsciiUpper(QChar c)
{
    // Only the ASCII letters change case; any other character is left as it is.
    return c >= QLatin1Char('a') && c <= QLatin1Char('z') ? QChar(c.unicode() - 32) : c;
}

QChar AsciiLower(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z') ? QChar(c.unicode() + 32) : c;
}

QString Rellenar(const QString &ACadena, int ACantidad, bool AFinal, QChar AFill)
{
    // A text already at or past ACantidad gets no fill and is never cut, because qMax keeps the
    // count at zero or above.
    const QString fill(qMax<qsizetype>(0, ACantidad - ACadena.size()), AFill);
    return AFinal ? ACadena + fill : fill + ACadena;
}

bool IsHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Cents of an amount from its ten-thousandths, exactly: the fraction keeps
// the amount's sign.
qint64 CentavosRedondeados(Currency ACantidad)
{
    // Raw 123456 (12.3456) gives frac 3456, cents 34 and rest 56, which is above 50, so the result
    // is 35. Raw -12550 gives frac -2550, cents -25 and half 50, and the odd cents make it -26, so
    // ties go to the even cent.
    const qint64 frac = ACantidad.Raw() % 10000;
    qint64 cents = frac / 100;
    const qint64 rest = frac % 100;
    const qint64 sign = frac < 0 ? -1 : 1;
    const qint64 half = rest * sign;
    if (half > 50 || (half == 50 && cents % 2 != 0))
        cents += sign;
    return cents;
}

qint64 CentavosTruncados(Currency ACantidad)
{
    // Digits past the cents are dropped and the sign is kept, so Raw -12599 gives -25.
    return ACantidad.Raw() % 10000 / 100;
}

QString LetrasEnteras(Currency ACantidad)
{
    TLetras letras(nullptr);
    // Integer division drops the fraction before TLetras writes the absolute value, so the sign is
    // lost and a zero integer part gives the empty text.
    letras.SetNumero(double(ACantidad.Raw() / 10000));
    return letras.AsString();
}

} // namespace

QString TXeltaStrings::Repetir(QChar ACadena, int ACantidad) const
{
    // A zero or negative count gives the empty text.
    return ACantidad > 0 ? QString(ACantidad, ACadena) : QString();
}

QString TXeltaStrings::Repetir(const QString &ACadena, int ACantidad) const
{
    return ACantidad > 0 ? ACadena.repeated(ACantidad) : QString();
}

QString TXeltaStrings::Espacios(const QString &ACadena, int ACantidad, bool AFinal) const
{
    return Rellenar(ACadena, ACantidad, AFinal, QLatin1Char(' '));
}

QString TXeltaStrings::Ceros(const QString &ACadena, int ACantidad, bool AFinal) const
{
    return Rellenar(ACadena, ACantidad, AFinal, QLatin1Char('0'));
}

int TXeltaStrings::Ocurrencias(const QString &Substring, const QString &Text) const
{
    if (Substring.isEmpty())
        return 0;
    int count = 0;
    // The search resumes after each match, so matches do not overlap: "aa" occurs once in "aaa".
    for (qsizetype i = Text.indexOf(Substring); i >= 0; i = Text.indexOf(Substring, i + Substring.size()))
        ++count;
    return count;
}

QString TXeltaStrings::QuitarCaracter(const QString &ACadena, const QString &AQuitar) const
{
    if (AQuitar.isEmpty())
        return ACadena;
    QString s = ACadena;
    // The search starts over after each removal, so pieces that join into AQuitar are removed too:
    // removing "ab" from "aabb" leaves the empty text.
    for (qsizetype i = s.indexOf(AQuitar); i >= 0; i = s.indexOf(AQuitar))
        s.remove(i, AQuitar.size());
    return s;
}

QString TXeltaStrings::CapitalCase(const QString &ACadena) const
{
    QString s = ACadena;
    for (qsizetype i = 0; i < s.size(); ++i)
        s[i] = i == 0 ? AsciiUpper(s.at(i)) : AsciiLower(s.at(i));
    return s;
}

QString TXeltaStrings::CheckHexForHash(const QString &col) const
{
    if (col.startsWith(QLatin1Char('#')))
        return QString(col).remove(QLatin1Char('#'));
    return col;
}

int TXeltaStrings::PosicionArray(const QStringList &ALista, const QString &AElemento) const
{
    for (qsizetype i = 0; i < ALista.size(); ++i)
        if (ALista.at(i) == AElemento)
            return int(i);
    // A missing element answers 0, the same as an element found first.
    return 0;
}

bool TXeltaStrings::IsEMail(const QString &EMail) const
{
    const qsizetype at = EMail.indexOf(QLatin1Char('@'));
    // at < 1 rejects both a text with no @ and one starting with @. The domain needs a dot after
    // at least one character and before its last character.
    if (at < 1)
        return false;
    const QString domain = EMail.mid(at + 1);
    const qsizetype dot = domain.indexOf(QLatin1Char('.'));
    if (dot < 1 || dot == domain.size() - 1)
        return false;
    if (Ocurrencias(QStringLiteral("@"), EMail) != 1)
        return false;
    return !EMail.contains(QLatin1Char(' '));
}

QString TXeltaStrings::AlphaBase(int Num) const
{
    if (Num <= 0)
        return QString();
    // The letters count in bijective base 26: 1 is A, 26 is Z, and 27 is AA, because (27-1)%26
    // gives A and (27-1)/26 = 1 gives the leading A.
    const QChar last(char16_t((Num - 1) % 26 + 65));
    return Num > 26 ? AlphaBase((Num - 1) / 26) + last : QString(last);
}

int TXeltaStrings::AlphaBase(const QString &s) const
{
    // Unsigned arithmetic wraps like the platform's 32-bit Integer on texts
    // too long for it, instead of overflowing.
    quint32 value = 0;
    for (QChar c : s)
        value = value * 26u + (quint32(c.unicode()) - 64u);
    return qint32(value);
}

QString TXeltaStrings::NewGUID(bool ARemoveBrackets) const
{
    const QString text = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    // mid drops the first and last characters, which are the braces.
    return ARemoveBrackets ? text.mid(1, text.size() - 2) : text;
}

bool TXeltaStrings::TryStringToGUID(const QString &S, TGUID &GUID) const
{
    // Only the braced 38-character form passes, with hyphens at 9, 14, 19 and 24 and hex digits
    // everywhere else; GUID is left as it was when the check fails.
    if (S.size() != 38 || S.at(0) != QLatin1Char('{') || S.at(37) != QLatin1Char('}'))
        return false;
    for (qsizetype i = 1; i < 37; ++i) {
        const bool hyphen = i == 9 || i == 14 || i == 19 || i == 24;
        if (hyphen ? S.at(i) != QLatin1Char('-') : !IsHexDigit(S.at(i)))
            return false;
    }
    GUID = QUuid::fromString(S);
    return true;
}

bool TXeltaStrings::CantidadLetra(Currency ACantidad, QString &ACantidadLetra) const
{
    QString cents = QString::number(CentavosRedondeados(ACantidad));
    // Only zero is padded, giving "00/100"; a count of 5 stays "5".
    if (cents == QLatin1String("0"))
        cents = QStringLiteral("00");
    // The whole text is upper-cased, and the method answers true for any amount.
    ACantidadLetra = Format(QStringLiteral("%s pesos %s/100 M.N."), {LetrasEnteras(ACantidad), cents}).toUpper();
    return true;
}

bool TXeltaStrings::CantidadLetra(Currency ACantidad, QString &ACantidadLetra, bool ADobleCero) const
{
    QString cents = QString::number(CentavosTruncados(ACantidad));
    // Zero is padded only when ADobleCero is set; because of truncation, 12.3499 gives 34.
    if (ADobleCero && cents == QLatin1String("0"))
        cents = QStringLiteral("00");
    ACantidadLetra = Format(QStringLiteral("%s pesos %s/100 M.N."), {LetrasEnteras(ACantidad), cents}).toUpper();
    return true;
}

bool TXeltaStrings::CantidadLetra(Currency ACantidad, QString &ACantidadLetra, const QString &AMoneda1,
                                  const QString &AMoneda2, bool ADobleCero) const
{
    QString cents = QString::number(CentavosTruncados(ACantidad));
    if (ADobleCero && cents == QLatin1String("0"))
        cents = QStringLiteral("00");
    else if (cents.size() == 1)
        cents.prepend(QLatin1Char('0'));
    ACantidadLetra = Format(QStringLiteral("%s %s %s/100 %s"),
                            {LetrasEnteras(ACantidad), AMoneda1, cents, AMoneda2})
                         .toUpper();
    return true;
}
