/*
 * Sets up the process around the window: the application title, accessibility roles, exact window
 * titles, locale formats and Spanish Qt texts (InitApplication), a flag for an asked end of the
 * main loop, a guard that turns Qt's abort for a missing display into a one-line message and exit
 * status 1, and the end of the program that does not wait for a connection test still blocked.
 * TSinPantalla works through one global pointer and Qt's process-wide message handler, so only one
 * guard may be alive at a time.
 */
#include "AppStart.h"

#include "TitulosExactos.h"
#include "messages/Xelta.Mensajes.h"
#include "platform/ini/Application.h"
#include "platform/text/Exceptions.h"
#include "platform/text/FormatSettings.h"
#include "service/PruebaConexion.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QThread>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

namespace {

// Texts of Qt's file dialogs that its Spanish translation lacks (the type
// column says "Folder" otherwise).
class TTextosQtFaltantes : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char *AContext, const char *ASourceText, const char *, int) const override
    {
        // Any other context answers an empty string, which makes Qt look in the translators
        // installed before this one (qtbase), since the last installed is asked first.
        if (AContext == nullptr || ASourceText == nullptr
            || qstrcmp(AContext, "QAbstractFileIconProvider") != 0)
            return QString();
        // Keys are Qt's English source texts; a text not listed gives an empty QString from
        // value() and falls through as above.
        static const QHash<QByteArray, QString> textos{
            {"Folder", QStringLiteral("Carpeta")},
            {"File Folder", QStringLiteral("Carpeta de archivos")},
            {"File", QStringLiteral("Archivo")},
            {"%1 File", QStringLiteral("Archivo %1")},
            {"Drive", QStringLiteral("Unidad")},
            {"Shortcut", QStringLiteral("Acceso directo")},
            {"Alias", QStringLiteral("Alias")},
            {"Unknown", QStringLiteral("Desconocido")},
        };
        return textos.value(QByteArray(ASourceText));
    }
    // Nothing is loaded into this translator, so it reports itself as holding texts.
    bool isEmpty() const override { return false; }
};

} // namespace

namespace {

// A window made of a plain widget is a frame to a screen reader, as a main
// window is; Qt would call it a filler. Dialogs keep their own role.
QAccessibleInterface *VentanaAccesible(const QString &AClassName, QObject *AObject)
{
    // A null answer leaves the object to Qt's default accessible interfaces.
    if (AClassName != QLatin1String("QWidget") || !AObject || !AObject->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(AObject);
    return widget->isWindow() ? new QAccessibleWidget(widget, QAccessible::Window) : nullptr;
}

} // namespace

void InitApplication(QApplication &AApp, const QString &ATitle)
{
    Application::SetTitle(ATitle);
    QAccessible::installFactory(&VentanaAccesible);
    InstalarTitulosExactos(AApp);
    FormatSettings() = TFormatSettings::FromLocale(QLocale::system());

    // Owned by AApp; when the es_MX qtbase file is not found it is freed and Qt keeps its English
    // texts.
    auto *translator = new QTranslator(&AApp);
    if (translator->load(QLocale(QLocale::Spanish, QLocale::Mexico), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        AApp.installTranslator(translator);
    else
        delete translator;
    // Installed last so it is asked before qtbase, and only for the texts qtbase lacks.
    AApp.installTranslator(new TTextosQtFaltantes(&AApp));
}

namespace {
bool GTerminated = false;
}

void ApplicationTerminate()
{
    GTerminated = true;
    // Outside a running loop exit() would make the next loop (a dialog's)
    // return at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

bool ApplicationTerminated()
{
    return GTerminated;
}

void ApplicationResetTerminated()
{
    GTerminated = false;
}

namespace {
TSinPantalla *GSinPantalla = nullptr;
}

TSinPantalla::TSinPantalla(int AArgc, char **AArgv)
    : FAviso(Aviso(AArgc, AArgv).toUtf8() + '\n')
{
    // Manejador is a plain function, so it reaches this guard through this pointer; a second live
    // guard would replace it.
    GSinPantalla = this;
    FAnterior = qInstallMessageHandler(&TSinPantalla::Manejador);
}

TSinPantalla::~TSinPantalla()
{
    // The previous handler is restored before replaying, so the held messages do not come back
    // into Manejador.
    qInstallMessageHandler(FAnterior);
    GSinPantalla = nullptr;
    for (const TMensaje &m : FRetenidos) {
        // A null QByteArray stands for a pointer that was null in the original context, kept as
        // nullptr rather than an empty string.
        const QMessageLogContext context(m.Archivo.isNull() ? nullptr : m.Archivo.constData(), m.Linea,
                                         m.Funcion.isNull() ? nullptr : m.Funcion.constData(),
                                         m.Categoria.isNull() ? nullptr : m.Categoria.constData());
        if (FAnterior)
            FAnterior(m.Tipo, context, m.Texto);
        else
            std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(m.Tipo, context, m.Texto)));
    }
}

void TSinPantalla::Manejador(QtMsgType AType, const QMessageLogContext &AContext, const QString &AMessage)
{
    TSinPantalla *self = GSinPantalla;
    // With no guard alive, the message is dropped.
    if (!self)
        return;
    if (AType == QtFatalMsg) {
        // Qt aborts after a fatal message; the missing display is an
        // ordinary failure of this program, not a crash.
        std::fwrite(self->FAviso.constData(), 1, size_t(self->FAviso.size()), stderr);
        std::fflush(stderr);
        // _Exit skips atexit handlers and static destructors.
        std::_Exit(1);
    }
    // The context's pointers are copied, as they need not outlive this call.
    self->FRetenidos.append({AType, QByteArray(AContext.file), AContext.line, QByteArray(AContext.function),
                             QByteArray(AContext.category), AMessage});
}

QString TSinPantalla::Aviso(int AArgc, char **AArgv)
{
    QString programa = QFileInfo(QString::fromLocal8Bit(AArgc > 0 ? AArgv[0] : "")).fileName();
    if (programa.isEmpty())
        programa = QStringLiteral("corvana-dbconfig");
    // The platform as Qt chooses it: the option first, then the environment.
    QString plataforma = qEnvironmentVariable("QT_QPA_PLATFORM");
    // The option needs a value after it, so i+1 must be in range; a later -platform replaces an
    // earlier one.
    for (int i = 1; i + 1 < AArgc; ++i) {
        const QByteArray arg(AArgv[i]);
        if (arg == "-platform" || arg == "--platform")
            plataforma = QString::fromLocal8Bit(AArgv[i + 1]);
    }
    // Only the first platform and no parameters count: "wayland;xcb" gives "wayland", "xcb:foo=1"
    // gives "xcb".
    plataforma = plataforma.section(QLatin1Char(';'), 0, 0).section(QLatin1Char(':'), 0, 0).trimmed();
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    QString falta;
    // Another named platform is blamed by name; with xcb, wayland or none, the display variables
    // decide.
    if (!plataforma.isEmpty() && plataforma != QLatin1String("xcb") && plataforma != QLatin1String("wayland"))
        falta = QStringLiteral("no se pudo iniciar la plataforma gráfica \"%1\"").arg(plataforma);
    else if (display.isEmpty() && wayland.isEmpty())
        falta = QStringLiteral("no hay pantalla (las variables DISPLAY y WAYLAND_DISPLAY no están definidas)");
    else
        falta = QStringLiteral("no se pudo conectar con la pantalla \"%1\"").arg(display.isEmpty() ? wayland : display);
    return QStringLiteral("%1: no se puede abrir la ventana: %2. Sin pantalla, ejecútelo con xvfb-run -a %1, o use "
                          "las opciones de la línea de órdenes, que no la necesitan (vea %1 --help).")
        .arg(programa, falta);
}

int FinPrograma(int AResultado)
{
    if (TPruebaConexion::EnCurso() == 0)
        return AResultado;
    // A null stream flushes every output stream, since quick_exit does not.
    std::fflush(nullptr);
    std::quick_exit(AResultado);
}
