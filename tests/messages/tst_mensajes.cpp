// The message service: what reaches the presenter for every overload, the
// exception display, the real QMessageBox mapping, the shared balloon hint
// and the balloon messages.

#include "RecordingPresenter.h"
#include "TestSupport.h"

#include "messages/Xelta.Mensajes.h"
#include "platform/ini/Application.h"
#include "platform/text/Exceptions.h"
#include "shell/AppStart.h"

#include <QApplication>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using Call = std::function<int()>;
// Registers std::function<int()> with the meta-type system so a QTest data column can hold a
// callable and QFETCH can return it.
Q_DECLARE_METATYPE(Call)
using BallonOp = void (TXeltaMsg::*)(TBalloonHint *, const QString &, const QString &, QWidget *, bool);
// Same for a TXeltaMsg member pointer, so balloonMessages can pick the operation per row.
Q_DECLARE_METATYPE(BallonOp)

namespace {

// The application title set in initTestCase; it is the expected caption for every overload called
// without ACaption.
const QString Title = QStringLiteral("Configurar Conexión a Base de datos");
// Expected "result" for operations that return nothing; their lambdas return this so the shared
// result check still passes.
constexpr int NoResult = -1;
// In the answer column, means nothing is queued, so the recorder answers as if Enter took the
// default button.
constexpr int NoAnswer = 0;

using TestSupport::S;

// Counts top-level TBalloonHint widgets that are visible. It finds the shared hint only because
// that hint has no parent; a balloon owned by a form is not top-level and is not counted.
int CountVisibleBalloons()
{
    int count = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TBalloonHint *>(w) && w->isVisible())
            ++count;
    return count;
}

} // namespace

class TstMensajes : public QObject
{
    Q_OBJECT

private slots:
    // InitApplication must run before CreateXeltaMsg: the rows expect Title as the caption
    // whenever the caller gives none. FreeXeltaMsg in cleanupTestCase pairs with this.
    void initTestCase()
    {
        InitApplication(*qApp, Title);
        CreateXeltaMsg();
    }
    void cleanupTestCase() { FreeXeltaMsg(); }
    // Each test and each data row gets a fresh RecordingPresenter, so Boxes() and Beeps() hold
    // only what that row produced; that is why the checks can expect exactly one box or none.
    void init() { FBoxes = std::make_unique<RecordingPresenter>(); }
    void cleanup()
    {
        // Hides the shared balloon before the recorder goes, so a hint left by one test is not
        // still visible, or still counted by CountVisibleBalloons, in the next.
        XeltaMsg->HideHint();
        FBoxes.reset();
    }

    void overloads_data();
    void overloads();
    void exceptionTextKeepsPercent_data();
    void exceptionTextKeepsPercent();
    void mismatchedPatternRaisesAndShowsNothing_data();
    void mismatchedPatternRaisesAndShowsNothing();
    void questionIsTrueOnlyForPositiveResults_data();
    void questionIsTrueOnlyForPositiveResults();
    void realBoxMapsFlags_data();
    void realBoxMapsFlags();
    void realBoxShowsPlainText();
    void sharedHintIsReusedUntilHidden();
    void hintDelayAndHideAfter();
    void hintKeepsItsImagesPastTheCall();
    void balloonMessages_data();
    void balloonMessages();

private:
    std::unique_ptr<RecordingPresenter> FBoxes;
};

void TstMensajes::overloads_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("answer"); // queued for the box; NoAnswer: its default button
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("result"); // passed back; NoResult for operations without one

    // 0x23 is the well-known MB_YESNOCANCEL (3) combined with MB_ICONQUESTION (0x20); the queued
    // IDCANCEL comes back unchanged as the result.
    QTest::newRow("ShowMsg(AMsg, ABotones)")
        << Call([] { return XeltaMsg->ShowMsg(S("¿Guardar los cambios?"), MB_YESNOCANCEL | MB_ICONQUESTION); })
        << IDCANCEL << S("¿Guardar los cambios?") << Title << 0x23 << IDCANCEL;
    // MB_CANCELTRYCONTINUE is 0x6 with no icon bits, so flags stay 0x6 and the caption is the
    // explicit one.
    QTest::newRow("ShowMsg(AMsg, ACaption, ABotones)")
        << Call([] { return XeltaMsg->ShowMsg(S("Sin red"), S("Red"), MB_CANCELTRYCONTINUE); })
        << IDTRYAGAIN << S("Sin red") << S("Red") << 0x6 << IDTRYAGAIN;
    // An explicitly empty caption stays empty and is not replaced by Title. With nothing queued,
    // the OK box answers IDOK.
    QTest::newRow("ShowMsg with empty caption")
        << Call([] { return XeltaMsg->ShowMsg(S("Listo"), QString(), MB_OK); })
        << NoAnswer << S("Listo") << QString() << 0x0 << IDOK;

    // Five call shapes of one message kind, so every row below repeats for Info, Warning and
    // Error; flags holds the icon bit that kind must pass (0x40, 0x30, 0x10).
    struct Family
    {
        const char *name;
        int flags;
        std::function<void(const QString &)> plain;
        std::function<void(const QString &, const QString &)> caption;
        std::function<void(const QString &, const QVariantList &)> values;
        std::function<void(const QString &, const QString &, const QVariantList &)> captionValues;
        // Takes a single QString and passes it as {v}, so the rows check that a braced one-item
        // list reaches the AValores overload.
        std::function<void(const QString &, const QString &)> bracedText;
    };
    const Family families[] = {
        {"ShowMsgInfo", 0x40, [](const QString &m) { XeltaMsg->ShowMsgInfo(m); },
         [](const QString &m, const QString &c) { XeltaMsg->ShowMsgInfo(m, c); },
         [](const QString &m, const QVariantList &v) { XeltaMsg->ShowMsgInfo(m, v); },
         [](const QString &m, const QString &c, const QVariantList &v) { XeltaMsg->ShowMsgInfo(m, c, v); },
         [](const QString &m, const QString &v) { XeltaMsg->ShowMsgInfo(m, {v}); }},
        {"ShowMsgWarning", 0x30, [](const QString &m) { XeltaMsg->ShowMsgWarning(m); },
         [](const QString &m, const QString &c) { XeltaMsg->ShowMsgWarning(m, c); },
         [](const QString &m, const QVariantList &v) { XeltaMsg->ShowMsgWarning(m, v); },
         [](const QString &m, const QString &c, const QVariantList &v) { XeltaMsg->ShowMsgWarning(m, c, v); },
         [](const QString &m, const QString &v) { XeltaMsg->ShowMsgWarning(m, {v}); }},
        {"ShowMsgError", 0x10, [](const QString &m) { XeltaMsg->ShowMsgError(m); },
         [](const QString &m, const QString &c) { XeltaMsg->ShowMsgError(m, c); },
         [](const QString &m, const QVariantList &v) { XeltaMsg->ShowMsgError(m, v); },
         [](const QString &m, const QString &c, const QVariantList &v) { XeltaMsg->ShowMsgError(m, c, v); },
         [](const QString &m, const QString &v) { XeltaMsg->ShowMsgError(m, {v}); }},
    };
    for (const Family &f : families) {
        const QString name = QLatin1String(f.name);
        // Without AValores the text is shown as it is, "%" included.
        QTest::newRow(qPrintable(name + QLatin1String("(AMsg)")))
            << Call([f] { f.plain(S("Avance 50% %s")); return NoResult; })
            << NoAnswer << S("Avance 50% %s") << Title << f.flags << NoResult;
        QTest::newRow(qPrintable(name + QLatin1String("(AMsg, ACaption)")))
            << Call([f] { f.caption(S("Hecho"), S("Copia")); return NoResult; })
            << NoAnswer << S("Hecho") << S("Copia") << f.flags << NoResult;
        // Values are formatted into the pattern: "%d de %d" with {3, 5} gives "3 de 5".
        QTest::newRow(qPrintable(name + QLatin1String("(AMsg, AValores)")))
            << Call([f] { f.values(S("Se copiaron %d de %d archivos"), {3, 5}); return NoResult; })
            << NoAnswer << S("Se copiaron 3 de 5 archivos") << Title << f.flags << NoResult;
        // Worked example of mixed specifiers: "Suma" fills %s, 1.5 with %.2f gives "1.50", and 255
        // with %x gives uppercase "FF".
        QTest::newRow(qPrintable(name + QLatin1String("(AMsg, ACaption, AValores)")))
            << Call([f] { f.captionValues(S("%s: %.2f (%x)"), S("Total"), {S("Suma"), 1.5, 255}); return NoResult; })
            << NoAnswer << S("Suma: 1.50 (FF)") << S("Total") << f.flags << NoResult;
        // {server} must format, not become the caption.
        QTest::newRow(qPrintable(name + QLatin1String("(AMsg, {one text})")))
            << Call([f] { f.bracedText(S("Servidor %s"), S("SRV01")); return NoResult; })
            << NoAnswer << S("Servidor SRV01") << Title << f.flags << NoResult;
    }

    // The error-only overload with caption plus one braced value: "Falta %s" with {"Nombre"} gives
    // "Falta Nombre" under the "Validación" caption.
    QTest::newRow("ShowMsgError(AMsg, ACaption, {one text})")
        << Call([] { XeltaMsg->ShowMsgError(S("Falta %s"), S("Validación"), {S("Nombre")}); return NoResult; })
        << NoAnswer << S("Falta Nombre") << S("Validación") << 0x10 << NoResult;
    // With an exception, its message fills %s and "\r\n" is appended to the result.
    QTest::newRow("ShowMsgError(AMsg, e) with %s")
        << Call([] { XeltaMsg->ShowMsgError(S("No se pudo leer: %s"), EConvertError(S("dato malo"))); return NoResult; })
        << NoAnswer << S("No se pudo leer: dato malo\r\n") << Title << 0x10 << NoResult;
    // Without a placeholder the exception message does not appear at all; only the trailing "\r\n"
    // is added.
    QTest::newRow("ShowMsgError(AMsg, e) without placeholder")
        << Call([] { XeltaMsg->ShowMsgError(S("No se pudo leer"), EConvertError(S("dato malo"))); return NoResult; })
        << NoAnswer << S("No se pudo leer\r\n") << Title << 0x10 << NoResult;
    // The OS error code 5 does not show in the text; only the message fills %s.
    QTest::newRow("ShowMsgError(AMsg, ACaption, e)")
        << Call([] { XeltaMsg->ShowMsgError(S("Falló: %s"), S("Lectura"), EOSError(S("Acceso denegado"), 5)); return NoResult; })
        << NoAnswer << S("Falló: Acceso denegado\r\n") << S("Lectura") << 0x10 << NoResult;

    // The text is built as sMensaje, a blank line, the quoted exception message after "Mensaje de
    // error (sistema): ", then a line with the exception class name.
    QTest::newRow("MostrarExcepcion(E, sMensaje)")
        << Call([] { XeltaMsg->MostrarExcepcion(EOSError(S("Acceso denegado"), 5), S("No se pudo abrir")); return NoResult; })
        << NoAnswer
        << S("No se pudo abrir\r\n\r\nMensaje de error (sistema): \"Acceso denegado\"\r\nClase: EOSError")
        << Title << 0x10 << NoResult;
    // The values are formatted into sMensaje first; the backslash in the server name passes
    // through unchanged.
    QTest::newRow("MostrarExcepcion(E, sMensaje, AValores)")
        << Call([] {
               XeltaMsg->MostrarExcepcion(EConvertError(S("Login failed")),
                                          S("Ocurrio un problema al conectarse a la base de datos (%s)"),
                                          {S("SRV01\\SQLEXPRESS")});
               return NoResult;
           })
        << NoAnswer
        << S("Ocurrio un problema al conectarse a la base de datos (SRV01\\SQLEXPRESS)\r\n\r\n"
             "Mensaje de error (sistema): \"Login failed\"\r\nClase: EConvertError")
        << Title << 0x10 << NoResult;

    // 0x134 is MB_YESNO (4) + MB_ICONWARNING (0x30) + MB_DEFBUTTON2 (0x100). The bool result is
    // compared as an int, so Yes gives 1.
    QTest::newRow("ShowMsgPregunta(AText) answered Yes")
        << Call([] { return int(XeltaMsg->ShowMsgPregunta(S("¿Borrar?"))); })
        << IDYES << S("¿Borrar?") << Title << 0x134 << 1;
    QTest::newRow("ShowMsgPregunta(AText, ACaption) answered No")
        << Call([] { return int(XeltaMsg->ShowMsgPregunta(S("¿Borrar?"), S("Borrar"))); })
        << IDNO << S("¿Borrar?") << S("Borrar") << 0x134 << 0;
    // Nothing queued means the default button answers, which MB_DEFBUTTON2 makes No, so the result
    // is 0.
    QTest::newRow("ShowMsgPregunta answered with Enter")
        << Call([] { return int(XeltaMsg->ShowMsgPregunta(S("¿Borrar?"))); })
        << NoAnswer << S("¿Borrar?") << Title << 0x134 << 0;
}

// Queues an answer only when the row has one. It then checks that the call showed exactly one box
// and that text, caption, flags and return value all match.
void TstMensajes::overloads()
{
    QFETCH(Call, call);
    QFETCH(int, answer);
    if (answer != NoAnswer)
        FBoxes->Answer(answer);

    const int result = call();

    QCOMPARE(FBoxes->Boxes().size(), 1);
    QTEST(FBoxes->Last().Text, "text");
    QTEST(FBoxes->Last().Caption, "caption");
    QTEST(FBoxes->Last().Flags, "flags");
    QTEST(result, "result");
}

// The exception message is inserted as it is and never run through formatting, whether or not the
// caller's message takes values.
void TstMensajes::exceptionTextKeepsPercent_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("text");

    const QString expected = S("Falló la copia\r\n\r\nMensaje de error (sistema): \"100% listo %s %d %%\"\r\n"
                               "Clase: EConvertError");
    QTest::newRow("without values")
        << Call([] { XeltaMsg->MostrarExcepcion(EConvertError(S("100% listo %s %d %%")), S("Falló la copia")); return 0; })
        << expected;
    // "Falló la %s" with {"copia"} formats to the same text as the first row, so both rows share
    // one expected string.
    QTest::newRow("with values")
        << Call([] {
               XeltaMsg->MostrarExcepcion(EConvertError(S("100% listo %s %d %%")), S("Falló la %s"), {S("copia")});
               return 0;
           })
        << expected;
    // Without values the caller's own message is not formatted either, so "50% %d" survives
    // literally.
    QTest::newRow("percent in the caller's message, without values")
        << Call([] { XeltaMsg->MostrarExcepcion(EConvertError(S("x")), S("Avance 50% %d")); return 0; })
        << S("Avance 50% %d\r\n\r\nMensaje de error (sistema): \"x\"\r\nClase: EConvertError");
}

void TstMensajes::exceptionTextKeepsPercent()
{
    QFETCH(Call, call);
    call();
    QCOMPARE(FBoxes->Boxes().size(), 1);
    QTEST(FBoxes->Last().Text, "text");
    QCOMPARE(FBoxes->Last().Caption, Title);
    // Only the error icon bit, with no button or default bits, so the box is a plain OK box.
    QCOMPARE(FBoxes->Last().Flags, MB_ICONERROR);
}

void TstMensajes::mismatchedPatternRaisesAndShowsNothing_data()
{
    QTest::addColumn<Call>("call");
    // The lambdas run after this data function returns, so they capture e by value; a reference
    // capture would dangle.
    const EConvertError e(S("mensaje"));
    QTest::newRow("MostrarExcepcion, text for %d")
        << Call([e] { XeltaMsg->MostrarExcepcion(e, S("Servidor %d"), {S("SRV01")}); return 0; });
    QTest::newRow("MostrarExcepcion, value missing")
        << Call([e] { XeltaMsg->MostrarExcepcion(e, S("%s en %s"), {S("SRV01")}); return 0; });
    QTest::newRow("ShowMsgInfo, number for %s")
        << Call([] { XeltaMsg->ShowMsgInfo(S("Nombre %s"), {7}); return 0; });
    QTest::newRow("ShowMsgWarning with caption, value missing")
        << Call([] { XeltaMsg->ShowMsgWarning(S("%d de %d"), S("Aviso"), {1}); return 0; });
    QTest::newRow("ShowMsgError(AMsg, e), %d for the message")
        << Call([e] { XeltaMsg->ShowMsgError(S("Falló: %d"), e); return 0; });
}

// A pattern that does not fit its values must raise EConvertError before anything is shown, so the
// recorder must stay empty.
void TstMensajes::mismatchedPatternRaisesAndShowsNothing()
{
    QFETCH(Call, call);
    QVERIFY_THROWS_EXCEPTION(EConvertError, call());
    QVERIFY(FBoxes->Boxes().isEmpty());
}

// Only OK, Yes, Continue, mrAll and mrYesToAll count as yes. Every other button, and 0 for a
// closed box, gives false.
void TstMensajes::questionIsTrueOnlyForPositiveResults_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("expected");
    QTest::newRow("OK") << IDOK << true;
    QTest::newRow("Cancel") << IDCANCEL << false;
    QTest::newRow("Abort") << IDABORT << false;
    QTest::newRow("Retry") << IDRETRY << false;
    QTest::newRow("Ignore") << IDIGNORE << false;
    QTest::newRow("Yes") << IDYES << true;
    QTest::newRow("No") << IDNO << false;
    QTest::newRow("Try again") << IDTRYAGAIN << false;
    QTest::newRow("Continue") << IDCONTINUE << true;
    QTest::newRow("All") << mrAll << true;
    QTest::newRow("Yes to all") << mrYesToAll << true;
    QTest::newRow("closed (0)") << 0 << false;
}

void TstMensajes::questionIsTrueOnlyForPositiveResults()
{
    QFETCH(int, answer);
    FBoxes->Answer(answer);
    QTEST(XeltaMsg->ShowMsgPregunta(S("¿Seguir?")), "expected");
}

// Checks the real box built from flags, without the recorder, in five parts: button ids, their
// texts, the icon, the default button, and the result of Enter and of clicks.
void TstMensajes::realBoxMapsFlags_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QList<int>>("ids");          // the buttons, in Windows order
    QTest::addColumn<QStringList>("texts");       // their texts, in Spanish
    QTest::addColumn<int>("icon");                // QMessageBox::Icon
    QTest::addColumn<int>("defaultId");

    // Only Yes, No and Continue carry an "&" mnemonic; the other labels have none.
    const QString ok = S("Aceptar"), cancel = S("Cancelar"), abort = S("Interrumpir"), retry = S("Reintentar"),
                  ignore = S("Ignorar"), yes = S("&Sí"), no = S("&No"), cont = S("&Continuar");
    QTest::newRow("MB_OK") << 0x0 << QList<int>{IDOK} << QStringList{ok} << int(QMessageBox::NoIcon) << IDOK;
    QTest::newRow("MB_OKCANCEL + information")
        << 0x41 << QList<int>{IDOK, IDCANCEL} << QStringList{ok, cancel} << int(QMessageBox::Information) << IDOK;
    // 0x212 is MB_ABORTRETRYIGNORE (2) + MB_ICONERROR (0x10) + MB_DEFBUTTON3 (0x200), so Ignore,
    // the third button, is the default.
    QTest::newRow("MB_ABORTRETRYIGNORE + error + MB_DEFBUTTON3")
        << 0x212 << QList<int>{IDABORT, IDRETRY, IDIGNORE} << QStringList{abort, retry, ignore}
        << int(QMessageBox::Critical) << IDIGNORE;
    QTest::newRow("MB_YESNOCANCEL + question + MB_DEFBUTTON2")
        << 0x123 << QList<int>{IDYES, IDNO, IDCANCEL} << QStringList{yes, no, cancel}
        << int(QMessageBox::Question) << IDNO;
    QTest::newRow("question box 0x134")
        << 0x134 << QList<int>{IDYES, IDNO} << QStringList{yes, no} << int(QMessageBox::Warning) << IDNO;
    QTest::newRow("MB_YESNO, first button default")
        << 0x4 << QList<int>{IDYES, IDNO} << QStringList{yes, no} << int(QMessageBox::NoIcon) << IDYES;
    // 0x305 asks for a fourth default button on a two-button box; the case shows it falls back to
    // the first button, Retry.
    QTest::newRow("MB_RETRYCANCEL + MB_DEFBUTTON4 beyond the buttons")
        << 0x305 << QList<int>{IDRETRY, IDCANCEL} << QStringList{retry, cancel} << int(QMessageBox::NoIcon) << IDRETRY;
    // IDTRYAGAIN is labelled like IDRETRY, "Reintentar".
    QTest::newRow("MB_CANCELTRYCONTINUE + MB_DEFBUTTON3")
        << 0x206 << QList<int>{IDCANCEL, IDTRYAGAIN, IDCONTINUE} << QStringList{cancel, retry, cont}
        << int(QMessageBox::NoIcon) << IDCONTINUE;
    // Button bits 0xF match no defined set, and the box falls back to a single OK.
    QTest::newRow("undefined buttons 0xF: OK")
        << 0xF << QList<int>{IDOK} << QStringList{ok} << int(QMessageBox::NoIcon) << IDOK;
}

void TstMensajes::realBoxMapsFlags()
{
    QFETCH(int, flags);
    QFETCH(QList<int>, ids);
    QFETCH(QStringList, texts);
    QFETCH(int, defaultId);

    // The static helpers are checked first, so a wrong mapping fails here before any widget is
    // built.
    QCOMPARE(TMessageBoxPresenter::ButtonsOf(flags), ids);
    QCOMPARE(TMessageBoxPresenter::DefaultResultOf(flags), defaultId);

    const auto box = TMessageBoxPresenter::CreateBox(S("Texto"), S("Título"), flags);
    QCOMPARE(box->windowTitle(), S("Título"));
    QTEST(int(box->icon()), "icon");

    // Buttons are found by their "XeltaResult" property rather than by position. QMap keys come
    // out sorted, so they are compared with a sorted copy of ids; texts are then checked in
    // Windows order through the map.
    QMap<int, QAbstractButton *> byId;
    for (QAbstractButton *button : box->buttons())
        byId.insert(button->property("XeltaResult").toInt(), button);
    QList<int> sortedIds = ids;
    std::sort(sortedIds.begin(), sortedIds.end());
    QCOMPARE(byId.keys(), sortedIds);
    for (int i = 0; i < ids.size(); ++i)
        QCOMPARE(byId.value(ids[i])->text(), texts[i]);
    QCOMPARE(box->defaultButton(), byId.value(defaultId));

    // Enter on the shown box answers the default button.
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QTest::keyClick(box.get(), Qt::Key_Return);
    QCOMPARE(TMessageBoxPresenter::ResultOf(*box), defaultId);

    // Clicking each button in turn must make ResultOf report that button's id. The box is never
    // exec'd, so each click only records its id.
    for (int id : ids) {
        byId.value(id)->click();
        QCOMPARE(TMessageBoxPresenter::ResultOf(*box), id);
    }
}

void TstMensajes::realBoxShowsPlainText()
{
    // Shows that the text is plain: the HTML tags stay literal, and both "\r\n" and a lone "\r"
    // become "\n".
    const auto box = TMessageBoxPresenter::CreateBox(S("<b>Línea 1</b>\r\nLínea 2\rLínea 3"), QString(), MB_OK);
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->text(), S("<b>Línea 1</b>\nLínea 2\nLínea 3"));
    QCOMPARE(box->windowTitle(), QString());
    // A box that was never clicked reports IDCANCEL.
    QCOMPARE(TMessageBoxPresenter::ResultOf(*box), IDCANCEL); // closed without a click
}

void TstMensajes::sharedHintIsReusedUntilHidden()
{
    QWidget form;
    auto *edtA = new QLineEdit(&form);
    auto *edtB = new QLineEdit(&form);
    auto *layout = new QVBoxLayout(&form);
    layout->addWidget(edtA);
    layout->addWidget(edtB);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // With no hint yet, HideHint must do nothing, and SharedBalloonHint stays null until the first
    // ShowHint.
    XeltaMsg->HideHint(); // nothing to hide: nothing happens
    QVERIFY(!SharedBalloonHint());

    // Here the two numbers are the delay and the hide-after time, as hintDelayAndHideAfter shows;
    // 0 shows at once and -1 never hides by itself.
    XeltaMsg->ShowHint(edtA, S("Primero"), 0, -1);
    const QPointer<TBalloonHint> first = SharedBalloonHint();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QVERIFY(first->ShowingHint());
    QCOMPARE(first->Title(), Title);
    QCOMPARE(first->Description(), S("Primero"));
    QCOMPARE(first->Control(), edtA);
    QCOMPARE(first->ImageIndex(), -1);
    QVERIFY(first->Images().isEmpty());
    // No owner makes the hint a top-level window, which is what CountVisibleBalloons relies on.
    QVERIFY(!first->parent()); // no owner

    // A second ShowHint must reuse the same object and move it to edtB with the new title and
    // text; one balloon stays visible, not two.
    XeltaMsg->ShowHint(edtB, S("Segundo"), S("Dato"), 0, -1);
    QCOMPARE(SharedBalloonHint(), first.data());
    QCOMPARE(first->Title(), S("Dato"));
    QCOMPARE(first->Description(), S("Segundo"));
    QCOMPARE(first->Control(), edtB);
    QCOMPARE(CountVisibleBalloons(), 1);

    // HideHint deletes the shared hint: the QPointer turns null and the next ShowHint builds a new
    // one.
    XeltaMsg->HideHint();
    QVERIFY(first.isNull());
    QVERIFY(!SharedBalloonHint());
    QCOMPARE(CountVisibleBalloons(), 0);

    const QList<QIcon> images{QApplication::style()->standardIcon(QStyle::SP_DirIcon), QApplication::style()->standardIcon(QStyle::SP_FileIcon)};
    // In this overload the arguments are image index, image list, delay and hide-after; index 1
    // picks the second icon.
    XeltaMsg->ShowHint(edtA, S("Tercero"), 1, &images, 0, 60000);
    const QPointer<TBalloonHint> second = SharedBalloonHint();
    QVERIFY(second);
    QVERIFY(second->isVisible());
    QCOMPARE(second->Title(), Title);
    QCOMPARE(second->ImageIndex(), 1);
    QCOMPARE(second->Images().size(), 2);
    // Equal cacheKey values show the hint kept the caller's icon data and did not build a new
    // icon.
    QCOMPARE(second->Images().at(1).cacheKey(), images.at(1).cacheKey());
    QCOMPARE(second->HideAfter(), 60000);

    // Reused again: the image index goes back to 0 and the title is the explicit "T".
    XeltaMsg->ShowHint(edtA, S("Cuarto"), S("T"), 0, &images, 0, -1);
    QCOMPARE(SharedBalloonHint(), second.data());
    QCOMPARE(second->ImageIndex(), 0);
    QCOMPARE(second->Title(), S("T"));
}

void TstMensajes::hintDelayAndHideAfter()
{
    QLineEdit edit;
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));

    // Delay: waiting to appear still counts as showing.
    XeltaMsg->ShowHint(&edit, S("Con demora"), 20, -1);
    TBalloonHint *hint = SharedBalloonHint();
    QCOMPARE(hint->Delay(), 20);
    QVERIFY(hint->ShowingHint());
    QVERIFY(!hint->isVisible());
    QVERIFY(QTest::qWaitFor([hint] { return hint->isVisible(); }));

    // HideAfter: it hides itself and lives on until HideHint.
    XeltaMsg->ShowHint(&edit, S("Se oculta"), 0, 20);
    QCOMPARE(SharedBalloonHint(), hint);
    QVERIFY(hint->isVisible());
    QVERIFY(QTest::qWaitFor([hint] { return !hint->isVisible(); }));
    QVERIFY(!hint->ShowingHint());
    QCOMPARE(SharedBalloonHint(), hint);
}

void TstMensajes::hintKeepsItsImagesPastTheCall()
{
    QLineEdit edit;
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));

    // The natural call: a list that lives only as long as the call. The
    // balloon reads its picture when the delay ends and on every repaint.
    qint64 key = 0;
    {
        const QList<QIcon> images{QApplication::style()->standardIcon(QStyle::SP_DirIcon),
                                  QApplication::style()->standardIcon(QStyle::SP_FileIcon)};
        key = images.at(1).cacheKey();
        XeltaMsg->ShowHint(&edit, S("Con imagen"), 1, &images, 20, -1);
    }
    TBalloonHint *hint = SharedBalloonHint();
    QVERIFY(!hint->isVisible());
    QVERIFY(QTest::qWaitFor([hint] { return hint->isVisible(); }));
    QCOMPARE(hint->Images().size(), 2);
    QCOMPARE(hint->Images().at(1).cacheKey(), key);
    // grab() forces a paint, which reads the stored images after the list has gone.
    QVERIFY(!hint->grab().isNull());
    XeltaMsg->HideHint();
}

void TstMensajes::balloonMessages_data()
{
    using Op = BallonOp;
    QTest::addColumn<Op>("op");
    QTest::addColumn<bool>("sound");
    QTest::addColumn<int>("iconKind");
    QTest::addColumn<QList<int>>("beeps");

    // Each kind has its own icon kind. A beep comes only with sound on, and it carries the
    // matching message-box icon flag (0x40, 0x30, 0x10).
    QTest::newRow("info, silent") << Op(&TXeltaMsg::ShowMsgBallonInfo) << false << 4 << QList<int>{};
    QTest::newRow("info, sound") << Op(&TXeltaMsg::ShowMsgBallonInfo) << true << 4 << QList<int>{0x40};
    QTest::newRow("warning, silent") << Op(&TXeltaMsg::ShowMsgBallonWarning) << false << 6 << QList<int>{};
    QTest::newRow("warning, sound") << Op(&TXeltaMsg::ShowMsgBallonWarning) << true << 6 << QList<int>{0x30};
    QTest::newRow("error, silent") << Op(&TXeltaMsg::ShowMsgBallonError) << false << 3 << QList<int>{};
    QTest::newRow("error, sound") << Op(&TXeltaMsg::ShowMsgBallonError) << true << 3 << QList<int>{0x10};
}

void TstMensajes::balloonMessages()
{
    QFETCH(BallonOp, op);
    QFETCH(bool, sound);

    QWidget form;
    auto *edit = new QLineEdit(&form);
    // A balloon owned by the form and passed in by the caller, so the shared hint must not be
    // used.
    auto *balloon = new TBalloonHint(&form); // the caller's component
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    bool queuedRan = false;
    // Posted before the call; if it has run by the time the call returns, the call processed
    // pending events.
    QMetaObject::invokeMethod(qApp, [&queuedRan] { queuedRan = true; }, Qt::QueuedConnection);

    (XeltaMsg->*op)(balloon, S("Cabecera"), S("El texto"), edit, sound);

    QVERIFY(queuedRan); // pending events ran before returning
    QVERIFY(balloon->isVisible());
    QCOMPARE(balloon->Title(), S("Cabecera"));
    QCOMPARE(balloon->Description(), S("El texto"));
    QCOMPARE(balloon->Control(), edit);
    QTEST(int(balloon->IconKind()), "iconKind");
    // Every balloon message shows for 3000 ms, whatever its kind.
    QCOMPARE(balloon->VisibleTime(), 3000);
    QTEST(FBoxes->Beeps(), "beeps");
    // Balloon messages never open a message box and never create the shared hint.
    QVERIFY(FBoxes->Boxes().isEmpty());
    QVERIFY(!SharedBalloonHint());
}

// Because QApplication is included, QTEST_MAIN creates a QApplication, which the widget tests
// need.
QTEST_MAIN(TstMensajes)
#include "tst_mensajes.moc"
