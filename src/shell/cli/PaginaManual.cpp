/*
 * Turns the help's option and exit-status lists into troff tagged paragraphs and splices them into
 * a manual-page template. Generar builds all three lists first, then replaces each mark's line
 * with its list. Parrafos writes one .TP paragraph per entry, Frase turns a help text into one
 * capitalised sentence ending in a stop, and Troff escapes each piece of text so that a backslash,
 * hyphen, quote or leading dot from the help is not read by troff as markup.
 */
#include "PaginaManual.h"

#include "platform/text/Exceptions.h"
#include "shell/cli/LineaComandos.h"

#include <QStringList>

#include <utility>

namespace PaginaManual {

namespace {

// The help's lines as one sentence; troff fills it.
QString Frase(const QString &AAyuda)
{
    // simplified() joins the help's "\n"-separated lines with single spaces and trims both ends,
    // so "abre\n la base" becomes "abre la base".
    QString frase = AAyuda.simplified();
    // An empty help stays empty, because frase[0] would be out of range on an empty text.
    if (!frase.isEmpty()) {
        frase[0] = frase[0].toUpper();
        if (!frase.endsWith(QLatin1Char('.')))
            frase += QLatin1Char('.');
    }
    return Troff(frase);
}

QString Parrafos(const QList<LineaComandos::TOpcionAyuda> &AOpciones)
{
    QString texto;
    for (const LineaComandos::TOpcionAyuda &o : AOpciones) {
        texto += QStringLiteral(".TP\n");
        // .BI alternates bold and italic arguments and runs them together, so the quoted italic
        // argument starts with a space that keeps the value's name apart from the option.
        if (o.NombreValor.isEmpty())
            texto += QStringLiteral(".B ") + Troff(o.Opcion) + QLatin1Char('\n');
        else
            texto += QStringLiteral(".BI ") + Troff(o.Opcion) + QStringLiteral(" \" ") + Troff(o.NombreValor)
                     + QStringLiteral("\"\n");
        texto += Frase(o.Ayuda) + QLatin1Char('\n');
    }
    return texto;
}

QString Parrafos(const QList<LineaComandos::TEstadoAyuda> &AEstados)
{
    QString texto;
    for (const LineaComandos::TEstadoAyuda &e : AEstados)
        texto += QStringLiteral(".TP\n.B %1\n").arg(e.Estado) + Frase(e.Significado) + QLatin1Char('\n');
    return texto;
}

} // namespace

QString Troff(const QString &ATexto)
{
    QString resultado;
    bool comillaAbierta = false;
    for (const QChar c : ATexto) {
        if (c == QLatin1Char('\\'))
            resultado += QStringLiteral("\\e");
        else if (c == QLatin1Char('-'))
            resultado += QStringLiteral("\\-");
        else if (c == QLatin1Char('"')) {
            // Straight quotes alternate between left and right curly quotes, starting over with a
            // left one on each call, so an odd count leaves the last quote as a left one.
            resultado += comillaAbierta ? QStringLiteral("\\(rq") : QStringLiteral("\\(lq");
            comillaAbierta = !comillaAbierta;
        } else
            resultado += c;
    }
    // A line starting with a dot or an apostrophe would be read by troff as a request; the
    // zero-width \& in front stops that.
    if (resultado.startsWith(QLatin1Char('.')) || resultado.startsWith(QLatin1Char('\'')))
        resultado.prepend(QStringLiteral("\\&"));
    return resultado;
}

QString Generar(const QString &APlantilla)
{
    QStringList lineas = APlantilla.split(QLatin1Char('\n'));
    const std::pair<const char *, QString> partes[] = {{MarcaAcciones, Parrafos(LineaComandos::AyudaAcciones())},
                                                       {MarcaConexion, Parrafos(LineaComandos::AyudaConexion())},
                                                       {MarcaEstados, Parrafos(LineaComandos::AyudaEstados())}};
    for (const auto &[marca, parrafos] : partes) {
        const qsizetype i = lineas.indexOf(QString::fromUtf8(marca));
        if (i < 0)
            throw Exception(QStringLiteral("The template has no line \"%1\"").arg(QString::fromUtf8(marca)));
        // Each paragraph ends with a newline, and chopping it keeps join from leaving a blank line
        // after the list; an empty list leaves the mark's line empty. Only the first line equal to
        // the mark is replaced.
        lineas[i] = parrafos.isEmpty() ? parrafos : parrafos.chopped(1);
    }
    return lineas.join(QLatin1Char('\n'));
}

} // namespace PaginaManual
