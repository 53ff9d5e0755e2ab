/*
 * Escapes characters that could act on a terminal. Escapado is the one list both outputs share:
 * Texto rewrites each listed character of a plain string, and Json does the same for the listed
 * characters from 0x7F up in an already serialised document.
 */
#include "TextoVisible.h"

namespace TextoVisible {

namespace {

void Escape(QString &AResultado, char16_t AChar)
{
    AResultado += QStringLiteral("\\u%1").arg(uint(AChar), 4, 16, QLatin1Char('0'));
}

} // namespace

bool Escapado(char16_t AChar)
{
    // C0, DEL and C1 controls.
    if (AChar < 0x20 || (AChar >= 0x7F && AChar <= 0x9F))
        return true;
    // Marks that change the direction of the text around them.
    return AChar == 0x061C || AChar == 0x200E || AChar == 0x200F || (AChar >= 0x202A && AChar <= 0x202E)
           || (AChar >= 0x2066 && AChar <= 0x2069);
}

QString Texto(const QString &ATexto)
{
    QString resultado;
    resultado.reserve(ATexto.size());
    // Works one UTF-16 unit at a time; surrogate halves are not in the list and pass through
    // unchanged.
    for (const QChar c : ATexto) {
        const char16_t u = c.unicode();
        if (!Escapado(u)) {
            resultado += c;
            continue;
        }
        switch (u) {
        case u'\b':
            resultado += QStringLiteral("\\b");
            break;
        case u'\f':
            resultado += QStringLiteral("\\f");
            break;
        case u'\n':
            resultado += QStringLiteral("\\n");
            break;
        case u'\r':
            resultado += QStringLiteral("\\r");
            break;
        case u'\t':
            resultado += QStringLiteral("\\t");
            break;
        default:
            Escape(resultado, u);
            break;
        }
    }
    return resultado;
}

QString Json(const QByteArray &AJson)
{
    const QString texto = QString::fromUtf8(AJson);
    QString resultado;
    resultado.reserve(texto.size());
    // Below 0x7F nothing is touched, since QJsonDocument has already escaped C0 characters inside
    // strings.
    for (const QChar c : texto) {
        // The line breaks and indentation of the document itself stay.
        if (c.unicode() >= 0x7F && Escapado(c.unicode()))
            Escape(resultado, c.unicode());
        else
            resultado += c;
    }
    return resultado;
}

} // namespace TextoVisible
