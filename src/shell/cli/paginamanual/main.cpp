// Writes the manual page from its template at build time (packaging/):
// corvana-pagina-manual TEMPLATE OUTPUT. See PaginaManual.h.
#include "platform/text/Exceptions.h"
#include "shell/cli/PaginaManual.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exits with 2 on wrong usage, 1 when reading the template, generating the page or writing the
    // output fails, and 0 on success.
    if (args.size() != 3) {
        std::fputs("usage: corvana-pagina-manual TEMPLATE OUTPUT\n", stderr);
        return 2;
    }
    QFile plantilla(args[1]);
    if (!plantilla.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "corvana-pagina-manual: %s: %s\n", qPrintable(args[1]),
                     qPrintable(plantilla.errorString()));
        return 1;
    }
    try {
        // The template is read and the page written as UTF-8; a missing mark makes Generar throw
        // Exception, which is reported against the template's path.
        const QByteArray pagina = PaginaManual::Generar(QString::fromUtf8(plantilla.readAll())).toUtf8();
        // QSaveFile writes to a temporary file and replaces OUTPUT only on commit, so a failed or
        // short write leaves any earlier page as it was.
        QSaveFile salida(args[2]);
        if (!salida.open(QIODevice::WriteOnly) || salida.write(pagina) != pagina.size() || !salida.commit()) {
            std::fprintf(stderr, "corvana-pagina-manual: %s: %s\n", qPrintable(args[2]),
                         qPrintable(salida.errorString()));
            return 1;
        }
    } catch (const Exception &e) {
        std::fprintf(stderr, "corvana-pagina-manual: %s: %s\n", qPrintable(args[1]), e.what());
        return 1;
    }
    return 0;
}
