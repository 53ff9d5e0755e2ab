#include "PaginaManual.h"

#include "platform/Exceptions.h"
#include "shell/cli/LineaComandos.h"

#include <QStringList>

namespace PaginaManual {

namespace {

QString Parrafos(const QList<LineaComandos::TOpcionAyuda> &AOpciones)
{
    QString texto;
    for (const LineaComandos::TOpcionAyuda &o : AOpciones) {
        texto += QStringLiteral(".TP\n");
        if (o.NombreValor.isEmpty())
            texto += QStringLiteral(".B ") + Troff(o.Opcion) + QLatin1Char('\n');
        else
            texto += QStringLiteral(".BI ") + Troff(o.Opcion) + QStringLiteral(" \" ") + Troff(o.NombreValor)
                     + QStringLiteral("\"\n");
        // The help's lines are one sentence here; troff fills them.
        QString frase = o.Ayuda.simplified();
        if (!frase.isEmpty()) {
            frase[0] = frase[0].toUpper();
            if (!frase.endsWith(QLatin1Char('.')))
                frase += QLatin1Char('.');
        }
        texto += Troff(frase) + QLatin1Char('\n');
    }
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
            resultado += comillaAbierta ? QStringLiteral("\\(rq") : QStringLiteral("\\(lq");
            comillaAbierta = !comillaAbierta;
        } else
            resultado += c;
    }
    if (resultado.startsWith(QLatin1Char('.')) || resultado.startsWith(QLatin1Char('\'')))
        resultado.prepend(QStringLiteral("\\&"));
    return resultado;
}

QString Generar(const QString &APlantilla)
{
    QStringList lineas = APlantilla.split(QLatin1Char('\n'));
    const struct
    {
        const char *Marca;
        QList<LineaComandos::TOpcionAyuda> Opciones;
    } partes[] = {{MarcaAcciones, LineaComandos::AyudaAcciones()}, {MarcaConexion, LineaComandos::AyudaConexion()}};
    for (const auto &parte : partes) {
        const qsizetype i = lineas.indexOf(QString::fromUtf8(parte.Marca));
        if (i < 0)
            throw Exception(QStringLiteral("The template has no line \"%1\"").arg(QString::fromUtf8(parte.Marca)));
        QString texto = Parrafos(parte.Opciones);
        texto.chop(1);
        lineas[i] = texto;
    }
    return lineas.join(QLatin1Char('\n'));
}

} // namespace PaginaManual
