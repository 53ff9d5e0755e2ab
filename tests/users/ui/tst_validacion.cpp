// Input validation: which widgets take part, the run of Validar with its
// events, message and focus, and the list of registered controls.
#include "RecordingPresenter.h"
#include "TestSupport.h"

#include "messages/Xelta.Mensajes.h"
#include "platform/text/Exceptions.h"
#include "shell/AppStart.h"
#include "users/ui/Xelta.Validacion.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

// Lets a shared pointer to a widget be a column of QTest data; the widgets have no parent, so
// these pointers are what frees them.
Q_DECLARE_METATYPE(std::shared_ptr<QWidget>)

namespace {

// Given to the application at start-up; every box the validation shows must carry it as its
// caption.
const QString Title = QStringLiteral("Validación");

using TestSupport::S;

// Records the boxes in the same log as the validation's events, so a test
// sees their order.
class LoggingPresenter : public RecordingPresenter
{
public:
    explicit LoggingPresenter(QStringList &ALog) : FLog(ALog) {}
    // Logs the text with a "box:" prefix, then passes the call on, so Boxes() still records
    // caption and flags.
    int MessageBox(const QString &AText, const QString &ACaption, int AFlags) override
    {
        FLog << QStringLiteral("box:") + AText;
        return RecordingPresenter::MessageBox(AText, ACaption, AFlags);
    }

private:
    // A reference to the test's log, which must outlive the presenter.
    QStringList &FLog;
};

// A shown, active window with an unregistered edit holding the focus and the
// controls of a test, each given as "Name|kind|text" (kinds: edit, label,
// combo: an editable combo box with that text, spin).
class Window
{
public:
    explicit Window(const QStringList &AControles)
    {
        auto *layout = new QVBoxLayout(&FWindow);
        // "otro" is never registered and holds the focus at the start, so a test can tell whether
        // validation moved the focus.
        FOtro = new QLineEdit(&FWindow);
        FOtro->setObjectName(QStringLiteral("otro"));
        layout->addWidget(FOtro);
        for (const QString &entrada : AControles) {
            const QStringList parts = entrada.split(QLatin1Char('|'));
            // value() yields an empty string for a missing part, so "Nombre|edit|" gives an empty
            // edit; an unknown kind becomes an edit as well.
            QWidget *w = Make(parts.value(1), parts.value(2));
            w->setObjectName(parts.value(0));
            layout->addWidget(w);
            // Kept in layout order, which is the order the test registers them and the validation
            // visits them.
            FControles << qMakePair(parts.value(0), w);
        }
        // Focus only moves inside the active window; a failed QVERIFY here returns from the
        // constructor only, which is why validar checks currentTestFailed afterwards.
        FWindow.show();
        FWindow.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&FWindow));
        FOtro->setFocus();
        QCOMPARE(QApplication::focusWidget(), FOtro);
    }
    const QList<QPair<QString, QWidget *>> &Controles() const { return FControles; }
    QString Focused() const
    {
        // No focused widget reads as an empty name.
        QWidget *w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }

private:
    // Anything other than label, combo or spin becomes a line edit holding the text.
    QWidget *Make(const QString &AKind, const QString &AText)
    {
        if (AKind == QLatin1String("label"))
            return new QLabel(AText, &FWindow);
        if (AKind == QLatin1String("combo")) {
            auto *combo = new QComboBox(&FWindow);
            // setEditText only shows text on an editable combo box; the text is typed, not chosen
            // from items.
            combo->setEditable(true);
            combo->setEditText(AText);
            return combo;
        }
        if (AKind == QLatin1String("spin"))
            return new QSpinBox(&FWindow);
        return new QLineEdit(AText, &FWindow);
    }

    // Every widget made here is a child of this member and is deleted with it; FOtro and
    // FControles only point at them.
    QWidget FWindow;
    QLineEdit *FOtro = nullptr;
    QList<QPair<QString, QWidget *>> FControles;
};

} // namespace

class TstValidacion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The application gets the title once for all slots, and the message service is created
        // here and freed after the last slot.
        InitApplication(*qApp, Title);
        CreateXeltaMsg();
    }
    void cleanupTestCase() { FreeXeltaMsg(); }

    void properties_data();
    void properties();
    void validar_data();
    void validar();
    void destroyedControlIsSkipped();
    void handlerExceptionKeepsErrors();
    void registration();
};

void TstValidacion::properties_data()
{
    QTest::addColumn<std::shared_ptr<QWidget>>("control");
    QTest::addColumn<bool>("text");
    QTest::addColumn<bool>("value");
    QTest::addColumn<bool>("itemIndex");
    QTest::addColumn<bool>("empty");

    using W = std::shared_ptr<QWidget>;
    // An empty line edit has text and is empty.
    QTest::newRow("empty edit") << W(new QLineEdit) << true << false << false << true;
    // Blanks count as content.
    QTest::newRow("edit with blanks") << W(new QLineEdit(S("  "))) << true << false << false << false;
    // A label has a "text" property, but it is nothing the user enters.
    QTest::newRow("label with text") << W(new QLabel(S("Nombre"))) << false << false << false << true;
    // A combo box with no items is empty; one with items has a current item and is not.
    QTest::newRow("combo without choice") << W(new QComboBox) << true << false << false << true;
    {
        auto *combo = new QComboBox;
        combo->addItems({S("Consultar"), S("Imprimir")});
        QTest::newRow("combo with choice") << W(combo) << true << false << false << false;
    }
    QTest::newRow("plain text edit, empty") << W(new QPlainTextEdit) << true << false << false << true;
    QTest::newRow("plain text edit, filled") << W(new QPlainTextEdit(S("x"))) << true << false << false << false;
    QTest::newRow("rich text edit, empty") << W(new QTextEdit) << true << false << false << true;
    QTest::newRow("rich text edit, filled") << W(new QTextEdit(S("x"))) << true << false << false << false;
    // A spin box has a value as well as text and is never empty.
    QTest::newRow("spin box") << W(new QSpinBox) << true << true << false << false;
    // A check box is not counted as empty, though its text is empty.
    QTest::newRow("check box") << W(new QCheckBox) << true << false << false << false;
    // A widget with no text property counts as empty.
    QTest::newRow("plain widget") << W(new QWidget) << false << false << false << true;
}

void TstValidacion::properties()
{
    QFETCH(std::shared_ptr<QWidget>, control);
    QFETCH(bool, text);
    QFETCH(bool, value);
    QFETCH(bool, itemIndex);
    QFETCH(bool, empty);

    TValidacion v;
    QCOMPARE(v.TieneText(control.get()), text);
    QCOMPARE(v.TieneValue(control.get()), value);
    QCOMPARE(v.TieneItemIndex(control.get()), itemIndex);
    // No widget in these rows reports a number.
    QCOMPARE(v.TieneNumber(control.get()), false);
    QCOMPARE(v.EstaVacio(control.get()), empty);
    // Property names are matched without letter case, as the platform does.
    QCOMPARE(v.TienePropiedad(control.get(), S("ENABLED")), true);
    QCOMPARE(v.TienePropiedad(control.get(), S("NoSuchProperty")), false);
}

void TstValidacion::validar_data()
{
    QTest::addColumn<QStringList>("controles");
    QTest::addColumn<bool>("detener");
    QTest::addColumn<bool>("usarMensaje");
    QTest::addColumn<QString>("mensaje");   // empty: keep the standard one
    QTest::addColumn<QString>("fallaValidar"); // OnValidar fails this name
    QTest::addColumn<bool>("fallaExtra");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("errores");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("focus");

    const QString none;
    // Builds the expected box from the standard pattern with the control's name in place of %s.
    const auto msg = [](const char *AName) {
        return S("box:Debe escribir o seleccionar %1 para poder continuar").arg(S(AName));
    };

    // With no controls the whole-input check and the success event still run, and the focus stays
    // put.
    QTest::newRow("empty list runs the whole-input check and success")
        << QStringList() << true << true << none << none << false << true << QStringList()
        << QStringList{S("extra"), S("success")} << S("otro");
    QTest::newRow("all filled")
        << QStringList{S("Nombre|edit|Ana"), S("Usuario|combo|ana")} << true << true << none << none << false
        << true << QStringList()
        << QStringList{S("validar:Nombre"), S("validar:Usuario"), S("extra"), S("success")} << S("otro");
    // An empty control fails without reaching OnValidar; OnError comes before its box, and the
    // focus moves to it.
    QTest::newRow("stop at first: both empty, one message for the first")
        << QStringList{S("Nombre|edit|"), S("Usuario|edit|")} << true << true << none << none << false << false
        << QStringList{S("Nombre")} << QStringList{S("error:Nombre"), msg("Nombre")} << S("Nombre");
    QTest::newRow("stop at first: second empty")
        << QStringList{S("Nombre|edit|Ana"), S("Usuario|edit|")} << true << true << none << none << false << false
        << QStringList{S("Usuario")} << QStringList{S("validar:Nombre"), S("error:Usuario"), msg("Usuario")}
        << S("Usuario");
    // When the run goes on past an error, later controls are still checked, but the whole-input
    // check and success are skipped.
    QTest::newRow("go on: first empty, second filled")
        << QStringList{S("Nombre|edit|"), S("Usuario|edit|ana")} << false << true << none << none << false
        << false << QStringList{S("Nombre")}
        << QStringList{S("error:Nombre"), msg("Nombre"), S("validar:Usuario")} << S("Nombre");
    // Each failure moves the focus, so it ends on the last one.
    QTest::newRow("go on: both empty, a message each, focus on the last")
        << QStringList{S("Nombre|edit|"), S("Usuario|edit|")} << false << true << none << none << false << false
        << QStringList{S("Nombre"), S("Usuario")}
        << QStringList{S("error:Nombre"), msg("Nombre"), S("error:Usuario"), msg("Usuario")} << S("Usuario");
    QTest::newRow("blanks are content")
        << QStringList{S("Nombre|edit|   ")} << true << true << none << none << false << true << QStringList()
        << QStringList{S("validar:Nombre"), S("extra"), S("success")} << S("otro");
    // The label does not appear in the log at all.
    QTest::newRow("a label never fails and is never checked")
        << QStringList{S("Titulo|label|"), S("Nombre|edit|Ana")} << true << true << none << none << false << true
        << QStringList() << QStringList{S("validar:Nombre"), S("extra"), S("success")} << S("otro");
    QTest::newRow("spin box is never empty")
        << QStringList{S("Cantidad|spin|")} << true << true << none << none << false << true << QStringList()
        << QStringList{S("validar:Cantidad"), S("extra"), S("success")} << S("otro");
    // Without the standard message no box is shown and the focus is not moved either.
    QTest::newRow("no standard message: reported by OnError only, focus stays")
        << QStringList{S("Nombre|edit|"), S("Usuario|edit|")} << true << false << none << none << false << false
        << QStringList{S("Nombre")} << QStringList{S("error:Nombre")} << S("otro");
    // A pattern of one's own gets the name in place of %s.
    QTest::newRow("own message pattern")
        << QStringList{S("Opcion o permiso|combo|")} << true << true << S("Falta «%s».") << none << false << false
        << QStringList{S("Opcion o permiso")}
        << QStringList{S("error:Opcion o permiso"), S("box:Falta «Opcion o permiso».")} << S("Opcion o permiso");
    // A control failed by OnValidar gets OnError but no box and no focus move, and stopping at
    // first leaves Mail unchecked.
    QTest::newRow("own check fails: no message, focus stays")
        << QStringList{S("Nombre|edit|Ana"), S("Usuario|edit|ana"), S("Mail|edit|")} << true << true << none
        << S("Usuario") << false << false << QStringList{S("Usuario")}
        << QStringList{S("validar:Nombre"), S("validar:Usuario"), S("error:Usuario")} << S("otro");
    // Nombre fails its own check and Mail fails as empty; only Mail gets a box and the focus.
    QTest::newRow("own check fails, go on")
        << QStringList{S("Nombre|edit|Ana"), S("Usuario|edit|ana"), S("Mail|edit|")} << false << true << none
        << S("Nombre") << false << false << QStringList{S("Nombre"), S("Mail")}
        << QStringList{S("validar:Nombre"), S("error:Nombre"), S("validar:Usuario"), S("error:Mail"), msg("Mail")}
        << S("Mail");
    // A failing whole-input check makes the result false while Errores stays empty.
    QTest::newRow("whole-input check fails: no errors recorded, no success")
        << QStringList{S("Nombre|edit|Ana")} << true << true << none << none << true << false << QStringList()
        << QStringList{S("validar:Nombre"), S("extra")} << S("otro");
}

void TstValidacion::validar()
{
    QFETCH(QStringList, controles);
    QFETCH(bool, detener);
    QFETCH(bool, usarMensaje);
    QFETCH(QString, mensaje);
    QFETCH(QString, fallaValidar);
    QFETCH(bool, fallaExtra);
    QFETCH(bool, result);
    QFETCH(QStringList, errores);
    QFETCH(QStringList, log);
    QFETCH(QString, focus);

    QStringList actual;
    LoggingPresenter boxes(actual);
    Window window(controles);
    // Leaves if the window could not be shown and focused.
    if (QTest::currentTestFailed())
        return;

    TValidacion v;
    // Defaults before any setting: stop at the first error, use the standard message with %s for
    // the name.
    QCOMPARE(v.DetenerPrimerError(), true);
    QCOMPARE(v.UsarMensajeDefault(), true);
    QCOMPARE(v.MensajeDefault(), S("Debe escribir o seleccionar %s para poder continuar"));
    for (const auto &[name, control] : window.Controles())
        v.Agregar(name, control);
    v.SetDetenerPrimerError(detener);
    v.SetUsarMensajeDefault(usarMensaje);
    if (!mensaje.isEmpty())
        v.SetMensajeDefault(mensaje);
    v.SetOnError([&](TControl *ASender, const QString &ANombre) {
        // The sender is the control registered under that name.
        QCOMPARE(ASender, v.Controles(ANombre));
        actual << QStringLiteral("error:") + ANombre;
    });
    v.SetOnValidar([&](TControl *ASender, const QString &ANombre, bool &AError) {
        QCOMPARE(ASender, v.Controles(ANombre));
        // AError starts false for each control, so only the named control fails.
        QCOMPARE(AError, false);
        actual << QStringLiteral("validar:") + ANombre;
        AError = ANombre == fallaValidar;
    });
    v.SetOnValidarExtra([&](bool &ACorrecto) {
        // ACorrecto starts true; the handler turns it false only when the row asks.
        QCOMPARE(ACorrecto, true);
        actual << QStringLiteral("extra");
        if (fallaExtra)
            ACorrecto = false;
    });
    v.SetOnSuccess([&](TCustomValidacion *ASender) {
        QCOMPARE(ASender, &v);
        actual << QStringLiteral("success");
    });

    QCOMPARE(v.Validar(), result);
    QCOMPARE(actual, log);
    QCOMPARE(v.Errores(), errores);
    QCOMPARE(v.ErrorCount(), errores.size());
    QCOMPARE(v.Correcto(), errores.isEmpty());
    QCOMPARE(window.Focused(), focus);
    // Every box carries the application's title and the error icon.
    for (const RecordingPresenter::Box &box : boxes.Boxes()) {
        QCOMPARE(box.Caption, Title);
        QCOMPARE(box.Flags, MB_ICONERROR);
    }

    // A second run starts afresh.
    actual.clear();
    // Limpiar alone keeps the old errors (see registration), so this empty run returning true with
    // no errors shows Validar clears them when it starts.
    v.SetOnValidarExtra({});
    v.SetOnSuccess({});
    v.SetOnValidar({});
    v.SetOnError({});
    v.Limpiar();
    QVERIFY(v.Validar());
    QVERIFY(v.Errores().isEmpty());
}

void TstValidacion::destroyedControlIsSkipped()
{
    RecordingPresenter boxes;
    TValidacion v;
    auto *edit = new QLineEdit;
    v.Agregar(S("Nombre"), edit);
    // The control is deleted while still registered: the lookup then yields null, and Validar
    // skips it without failing or showing a box.
    delete edit;
    QCOMPARE(v.Controles(S("Nombre")), nullptr);
    QVERIFY(v.Validar());
    QVERIFY(boxes.Boxes().isEmpty());
}

void TstValidacion::handlerExceptionKeepsErrors()
{
    RecordingPresenter boxes;
    QLineEdit nombre, usuario;
    TValidacion v;
    v.Agregar(S("Nombre"), &nombre);
    v.Agregar(S("Usuario"), &usuario);
    // A throwing OnError stops Validar; Nombre was recorded before the handler ran, Usuario is
    // never reached, and no box is shown.
    v.SetOnError([](TControl *, const QString &) { throw EConvertError(S("fallo del manejador")); });
    QVERIFY_THROWS_EXCEPTION(EConvertError, v.Validar());
    QCOMPARE(v.Errores(), QStringList{S("Nombre")});
    QVERIFY(boxes.Boxes().isEmpty());

    // A pattern the name does not fit raises from the message service.
    v.SetOnError({});
    // A %d pattern cannot take the name, so building the message throws EConvertError; the errors
    // again hold only Nombre, since each run starts afresh and stops at the first.
    v.SetMensajeDefault(S("Falta %d"));
    QVERIFY_THROWS_EXCEPTION(EConvertError, v.Validar());
    QCOMPARE(v.Errores(), QStringList{S("Nombre")});
}

void TstValidacion::registration()
{
    QLineEdit clave, nuevo, confirmar;
    TValidacion v;
    // Agregar returns the position of the new entry.
    QCOMPARE(v.Agregar(S("contraseña"), &clave), 0);
    QCOMPARE(v.Agregar(S("Nueva contraseña"), &nuevo), 1);
    QCOMPARE(v.Agregar(S("Confirmar contraseña"), &confirmar), 2);

    // Lookup by name ignores letter case, lookup by control compares the pointer; an absent one
    // gives -1.
    QCOMPARE(v.Existe(S("CONTRASEÑA")), 0);
    QCOMPARE(v.Existe(&confirmar), 2);
    QCOMPARE(v.Existe(S("otra")), -1);
    QCOMPARE(v.Controles(S("nueva CONTRASEÑA")), &nuevo);

    // The name is tested first; either way the message names the new entry.
    QLineEdit otro;
    try {
        // Rejected although the control itself is new.
        v.Agregar(S("CONTRASEÑA"), &otro);
        QFAIL("a name that differs only in letter case was accepted");
    } catch (const EControlExistente &e) {
        QCOMPARE(e.Message(), S("El control CONTRASEÑA ya esta en la lista de validacion"));
        QCOMPARE(e.ClassName(), S("EControlExistente"));
    }
    try {
        // A known control under a new name is rejected too; the handler catches the base class
        // while ClassName still reports the derived one.
        v.Agregar(S("Clave"), &clave);
        QFAIL("a control was registered twice");
    } catch (const ExcepcionValidacion &e) {
        QCOMPARE(e.Message(), S("El control Clave ya esta en la lista de validacion"));
        QCOMPARE(e.ClassName(), S("EControlExistente"));
    }
    // A rejected registration leaves nothing behind.
    QCOMPARE(v.Existe(&otro), -1);
    QCOMPARE(v.Existe(S("Clave")), -1);

    try {
        // An unknown name throws, unlike a destroyed control, which gives null.
        v.Controles(S("Celular"));
        QFAIL("an unknown name was found");
    } catch (const ExcepcionValidacion &e) {
        QCOMPARE(e.Message(), S("El control Celular no se encontro"));
        QCOMPARE(e.ClassName(), S("EControlNoEncontrado"));
    }

    // Removing an unknown name, an unregistered control or position -1 does nothing.
    v.Remover(S("nada"));
    v.Remover(&otro);
    v.Remover(-1);
    QCOMPARE(v.Existe(&confirmar), 2);
    try {
        // With three entries position 3 is past the end and raises EListError naming the index.
        v.Remover(3);
        QFAIL("a position beyond the end was removed");
    } catch (const EListError &e) {
        QCOMPARE(e.Message(), S("List index out of bounds (3)"));
    }

    // Each removal shifts the later positions down by one.
    v.Remover(S("NUEVA contraseña"));
    QCOMPARE(v.Existe(&confirmar), 1);
    v.Remover(&clave);
    QCOMPARE(v.Existe(&confirmar), 0);
    v.Remover(0);
    QCOMPARE(v.Existe(&confirmar), -1);
    // Once the list is empty, a new entry starts again at position 0.
    QCOMPARE(v.Agregar(S("contraseña"), &clave), 0);

    // Limpiar empties the list; the errors of the last run stay.
    RecordingPresenter boxes;
    // The empty edit fails; the presenter takes the box the failure shows.
    QVERIFY(!v.Validar());
    v.Limpiar();
    QCOMPARE(v.Existe(&clave), -1);
    // The list is empty again, yet the failed run's error is still reported.
    QCOMPARE(v.Errores(), QStringList{S("contraseña")});
    QVERIFY(!v.Correcto());
}

QTEST_MAIN(TstValidacion)
#include "tst_validacion.moc"
