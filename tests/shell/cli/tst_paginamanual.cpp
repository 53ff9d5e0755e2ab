// The manual page as the build writes it (corvana-pagina-manual over the
// template in packaging/), read as man renders it, against the program's own
// --help run as a process: the same options, each with the same words, and
// every option of the settings table in both.
#include "TestSupport.h"

#include "platform/settings/TablaAjustes.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;

namespace {

struct TOpcion
{
    QString Nombre;
    QString Texto; // the option, its value's name and its help, on one line
};

// The help's words as the page says them: one line, a capital, a stop.
QString Normal(QString ATexto)
{
    ATexto = ATexto.simplified();
    ATexto.replace(QChar(0x201C), QLatin1Char('"')).replace(QChar(0x201D), QLatin1Char('"'));
    if (ATexto.endsWith(QLatin1Char('.')))
        ATexto.chop(1);
    return ATexto.toLower();
}

// The options of --help: "  --name VALUE   help", continued at column 29.
QList<TOpcion> OpcionesDeAyuda(const QString &AAyuda)
{
    static const QRegularExpression opcion(S("^  (--[a-z-]+)(?: (\\S+))?(?:\\s+(.*))?$"));
    QList<TOpcion> lista;
    for (const QString &linea : AAyuda.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = opcion.match(linea);
        if (m.hasMatch())
            lista.append({m.captured(1), linea});
        else if (!lista.isEmpty() && linea.startsWith(QString(28, QLatin1Char(' '))))
            lista.last().Texto += QLatin1Char(' ') + linea;
        else if (!linea.startsWith(QLatin1String("  ")) || linea.trimmed().isEmpty())
            lista.append({QString(), QString()}); // ends the option before
    }
    lista.removeIf([](const TOpcion &o) { return o.Nombre.isEmpty(); });
    for (TOpcion &o : lista)
        o.Texto = Normal(o.Texto);
    return lista;
}

QString Ejecutar(const QString &APrograma, const QStringList &AArgs, const QProcessEnvironment &AEnv = {})
{
    QProcess p;
    if (!AEnv.isEmpty())
        p.setProcessEnvironment(AEnv);
    p.start(APrograma, AArgs);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("%s %s failed: %s", qPrintable(APrograma), qPrintable(AArgs.join(QLatin1Char(' '))),
               p.readAllStandardError().constData());
    const QByteArray errores = p.readAllStandardError();
    if (!errores.isEmpty())
        qFatal("%s wrote on standard error: %s", qPrintable(APrograma), errores.constData());
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestPaginaManual : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;
    QString FAyuda;
    QString FPagina; // as man shows it, no line wrapped

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        const QString pagina = FDir.filePath(S("corvana-dbconfig.1"));
        Ejecutar(BinDir() + S("/corvana-pagina-manual"), {SourceDir() + S("/packaging/corvana-dbconfig.1.in"), pagina});
        FAyuda = Ejecutar(BinDir() + S("/corvana-dbconfig"), {S("--help")});
        // man's warnings (troff's) make Ejecutar fail.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(S("LC_ALL"), S("C.UTF-8"));
        env.insert(S("MANWIDTH"), S("2000"));
        env.remove(S("MAN_KEEP_FORMATTING"));
        FPagina = Ejecutar(S("man"), {S("--warnings"), S("-l"), pagina}, env);
        // (groff may draw \- as a minus sign.)
        FPagina.replace(QChar(0x2212), QLatin1Char('-'));
        QVERIFY(FPagina.contains(S("ACCIONES")));
    }

    // Every option of --help is on the page with the help's words, and the
    // page's option lists hold no option that --help lacks.
    void pageSaysWhatTheHelpSays()
    {
        const QList<TOpcion> ayuda = OpcionesDeAyuda(FAyuda);
        QVERIFY(ayuda.size() > 10);
        QStringList nombresAyuda;
        const QString pagina = Normal(FPagina);
        for (const TOpcion &o : ayuda) {
            nombresAyuda << o.Nombre;
            QVERIFY2(pagina.contains(o.Texto), qPrintable(S("not on the page: ") + o.Texto));
        }

        // The option paragraphs: a tag at column 8 that starts with "--".
        static const QRegularExpression etiqueta(S("^ {7}(--[a-z-]+)"), QRegularExpression::MultilineOption);
        QStringList nombresPagina;
        for (auto it = etiqueta.globalMatch(FPagina); it.hasNext();)
            nombresPagina << it.next().captured(1);
        QCOMPARE(nombresPagina, nombresAyuda);
    }

    // The exit statuses of --help, and no other, under the page's heading.
    void pageHasTheExitStatusesOfTheHelp()
    {
        const qsizetype inicio = FAyuda.indexOf(S("\nEstado de salida:\n"));
        QVERIFY(inicio >= 0);
        static const QRegularExpression estado(S("^  (\\d+)  (.+)$"));
        QStringList estados;
        for (const QString &linea : FAyuda.mid(inicio).split(QLatin1Char('\n')).mid(2)) {
            const QRegularExpressionMatch m = estado.match(linea);
            if (!m.hasMatch())
                break;
            estados << m.captured(1) + S(" ") + m.captured(2) + S(".");
        }
        QCOMPARE(estados.size(), 4);
        const QString esperado = Normal(S("ESTADO DE SALIDA ") + estados.join(S(" ")) + S(" ENTORNO"));
        QVERIFY2(Normal(FPagina).contains(esperado), qPrintable(esperado));
    }

    // A setting given an option in the table is in the help (and so on the
    // page), whatever its section.
    void everyOptionOfTheTableIsListed()
    {
        QStringList nombres;
        for (const TOpcion &o : OpcionesDeAyuda(FAyuda))
            nombres << o.Nombre;
        for (const TAjuste &ajuste : TablaAjustes::Todos())
            if (ajuste.Opcion)
                QVERIFY2(nombres.contains(QString::fromUtf8(ajuste.Opcion)), ajuste.Opcion);
    }
};

QTEST_GUILESS_MAIN(TestPaginaManual)
#include "tst_paginamanual.moc"
