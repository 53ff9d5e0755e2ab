// The user's own windows, on the demo database (SQLite), with every dialog
// played by a script and every box answered by the test presenter:
// "Cambiar tu contraseña" (emptiness, the current password, the
// confirmation, the change, the show / hide buttons) and "Editar Mi Perfil de
// usuario" (save, cancel, required fields, commit of a running transaction).
#include "DemoDatabase.h"
#include "ModalScript.h"
#include "RecordingPresenter.h"

#include "config/Xelta.Crypt.h"
#include "messages/Xelta.Mensajes.h"
#include "platform/data/DataSet.h"
#include "platform/data/FDConnection.h"
#include "platform/data/FDQuery.h"
#include "platform/settings/DBEngineSettings.h"
#include "shell/AppStart.h"
#include "users/ui/fCambiarPassword.h"
#include "users/ui/fEditarPerfil.h"
#include "users/ui/uERPUI.h"
#include "widgets/DBControls.h"
#include "widgets/Pictures.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

using TestSupport::S;
QString Md5(const QString &APassword) { return TXeltaCrypt::Md5(APassword); }

const QString Title = S("Usuarios");

// The user's row as the tests compare it.
const QString FilaPerfil =
    S("select Nombre, Iniciales, Usuario, EMail, Celular, Clave from Usuarios where id_usuario = 2");

} // namespace

class TstPerfilUsuario : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        InitApplication(*qApp, Title);
        CreateXeltaMsg();
    }
    void cleanupTestCase() { FreeXeltaMsg(); }
    // init and cleanup run around every test function, so each test starts from a fresh demo
    // database and a freshly logged-in user; initTestCase and cleanupTestCase run once for the
    // whole run.
    void init();
    void cleanup();

    void passwordWindowLayout();
    void showHideButtons();
    void allEmptyStopsAtTheCurrentPassword();
    void wrongCurrentPasswordKeepsTheUserLoggedIn();
    void currentPasswordOfAnotherRowWithTheSameName();
    void confirmationDiffersInLetterCase();
    void passwordAfterRenamingOneself();
    void changeStoresTheDigest();
    void cancelPassword();

    void profileShowsTheUsersRow();
    void profileSaveWrites();
    void profileCancelWritesNothing();
    void profileRequiredFields_data();
    void profileRequiredFields();
    void profileSaveCommitsARunningTransaction();
    void profileWithoutTheUsersRow_data();
    void profileWithoutTheUsersRow();

private:
    // Recreated in init, so rows written by one test never reach the next.
    std::unique_ptr<TestSupport::DemoDatabase> FDb;
    // Answers and records every message box the windows raise: Boxes() lists them in order and
    // Last() gives the newest one's Text and Flags. The tests count boxes to tell a silent success
    // from a rejected attempt.
    std::unique_ptr<RecordingPresenter> FBoxes;
    // The user logged in by init as "vendedor", whose row has id_usuario 2; every test acts as
    // this user unless it builds another.
    TERPUsuarioUI *FUser = nullptr;
};

void TstPerfilUsuario::init()
{
    // A new demo database per test; if its Error() text is not empty, the test stops here with
    // that text as the message.
    FDb = std::make_unique<TestSupport::DemoDatabase>();
    QVERIFY2(FDb->Error().isEmpty(), qPrintable(FDb->Error()));
    FBoxes = std::make_unique<RecordingPresenter>();
    FUser = new TERPUsuarioUI(FDb->Connection());
    // Login takes the MD5 digest, not the plain password, which matches how the Clave column
    // stores it.
    QCOMPARE(FUser->Login(S("vendedor"), Md5(S("ventas123"))), lrCorrecto);
}

void TstPerfilUsuario::cleanup()
{
    FUser = nullptr;
    // The presenter is released before the database, the reverse of the order init builds them in.
    FBoxes.reset();
    FDb.reset();
}

namespace {

TfrmCambiarPassword *Clave(QDialog *ADialog)
{
    // qFatal ends the run instead of returning null, so the scripted steps can use the result
    // without a check. A QVERIFY inside a lambda would only leave the lambda.
    auto *window = qobject_cast<TfrmCambiarPassword *>(ADialog);
    if (!window)
        qFatal("not the password window: %s", qPrintable(ADialog->windowTitle()));
    return window;
}

TfrmEditarPerfil *Perfil(QDialog *ADialog)
{
    auto *window = qobject_cast<TfrmEditarPerfil *>(ADialog);
    if (!window)
        qFatal("not the profile window: %s", qPrintable(ADialog->windowTitle()));
    return window;
}

// The next widget that Tab reaches.
QWidget *SiguienteParada(QWidget *AWidget)
{
    // Walks the focus chain and skips widgets whose policy lacks the Tab bit, such as the show /
    // hide buttons. If no other widget takes Tab, the walk wraps around and returns AWidget
    // itself.
    QWidget *next = AWidget->nextInFocusChain();
    while (next != AWidget && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

void Llenar(TfrmCambiarPassword *AWindow, const QString &AActual, const QString &ANueva, const QString &AConfirmar)
{
    // Only sets the texts; nothing is submitted until the caller clicks a button.
    AWindow->txtClave->setText(AActual);
    AWindow->txtNuevoPassword->setText(ANueva);
    AWindow->txtConfirmar->setText(AConfirmar);
}

} // namespace

void TstPerfilUsuario::passwordWindowLayout()
{
    // Each Then step runs against the next modal dialog opened, and Shown() lists the titles of
    // the dialogs that appeared.
    ModalScript script;
    script.Then([](QDialog *ADialog) {
        TfrmCambiarPassword *w = Clave(ADialog);
        QCOMPARE(w->windowTitle(), S("Cambiar tu contraseña"));
        // The window has a fixed size, checked exactly.
        QCOMPARE(w->size(), QSize(404, 254));
        QCOMPARE(w->lblClave->text(), S("Contraseña actual"));
        QCOMPARE(w->lblNuevoPassword->text(), S("Nueva contraseña"));
        QCOMPARE(w->lblConfirmar->text(), S("Confirmar contraseña"));
        QCOMPARE(w->txtClave->placeholderText(), S("Contraseña actual"));
        QCOMPARE(w->txtNuevoPassword->placeholderText(), S("Nueva Contraseña"));
        QCOMPARE(w->txtConfirmar->placeholderText(), S("Confirmar Contraseña"));
        QCOMPARE(w->btnIniciar->text(), S("Cambiar contraseña"));
        QVERIFY(w->btnIniciar->isDefault());
        QCOMPARE(w->btnCancelar->text(), S("Cancelar"));
        for (QLineEdit *edit : {w->txtClave, w->txtNuevoPassword, w->txtConfirmar}) {
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
            // Each edit carries exactly one action, the show / hide eye that the next test
            // triggers.
            QCOMPARE(edit->actions().size(), 1);
            QCOMPARE(edit->font().pixelSize(), 16);
        }
        // The tab order runs down the window; the show / hide buttons are no stops.
        QCOMPARE(SiguienteParada(w->txtClave), w->txtNuevoPassword);
        QCOMPARE(SiguienteParada(w->txtNuevoPassword), w->txtConfirmar);
        QCOMPARE(SiguienteParada(w->txtConfirmar), w->btnIniciar);
        w->btnCancelar->click();
    });
    // Cancelling makes CambiarClave return false.
    QVERIFY(!FUser->CambiarClave());
    QCOMPARE(script.Shown(), QStringList{S("Cambiar tu contraseña")});
}

void TstPerfilUsuario::showHideButtons()
{
    TfrmCambiarPassword window(FUser);
    Llenar(&window, S("uno"), S("dos"), S("tres"));
    // The edit's single action, its eye. constFirst needs the list to be non-empty, which
    // passwordWindowLayout checks.
    QAction *middle = window.txtNuevoPassword->actions().constFirst();
    // The configurator's eye: open while the text is hidden, struck through
    // while it is shown.
    const auto image = [](const QIcon &AIcon) { return AIcon.pixmap(16).toImage(); };
    QCOMPARE(image(middle->icon()), image(Pictures::Eye(true)));
    middle->trigger();
    QCOMPARE(window.txtNuevoPassword->echoMode(), QLineEdit::Normal);
    QCOMPARE(image(middle->icon()), image(Pictures::Eye(false)));
    // Each eye toggles only its own edit: the other two stay hidden.
    QCOMPARE(window.txtClave->echoMode(), QLineEdit::Password);
    QCOMPARE(window.txtConfirmar->echoMode(), QLineEdit::Password);
    window.txtConfirmar->actions().constFirst()->trigger();
    QCOMPARE(window.txtConfirmar->echoMode(), QLineEdit::Normal);
    // A second trigger hides the text again and restores the open eye, while the confirmation edit
    // keeps its own shown state. The typed text survives every toggle.
    middle->trigger();
    QCOMPARE(window.txtNuevoPassword->echoMode(), QLineEdit::Password);
    QCOMPARE(image(middle->icon()), image(Pictures::Eye(true)));
    QCOMPARE(window.txtConfirmar->echoMode(), QLineEdit::Normal);
    QCOMPARE(window.txtNuevoPassword->text(), S("dos"));
}

void TstPerfilUsuario::allEmptyStopsAtTheCurrentPassword()
{
    const QStringList before = FDb->Rows(FilaPerfil);
    ModalScript script;
    script.Then([this](QDialog *ADialog) {
        TfrmCambiarPassword *w = Clave(ADialog);
        // Focus starts on the confirmation edit, so the check below proves the error moves focus
        // to the first empty field, the current password.
        w->txtConfirmar->setFocus();
        w->btnIniciar->click();
        QCOMPARE(FBoxes->Boxes().size(), 1);
        QCOMPARE(FBoxes->Last().Text, S("Debe escribir o seleccionar contraseña para poder continuar"));
        // 0xF0 masks the icon bits of the box flags, so only the error icon is compared and the
        // button bits are ignored.
        QCOMPARE(FBoxes->Last().Flags & 0xF0, MB_ICONERROR);
        QCOMPARE(w->focusWidget(), w->txtClave);
        // A validation error leaves the dialog open, so the user can correct the input.
        QVERIFY(w->isVisible());
        w->btnCancelar->click();
    });
    QVERIFY(!FUser->CambiarClave());
    QCOMPARE(FDb->Rows(FilaPerfil), before);
}

void TstPerfilUsuario::wrongCurrentPasswordKeepsTheUserLoggedIn()
{
    ModalScript script;
    script.Then([this](QDialog *ADialog) {
        TfrmCambiarPassword *w = Clave(ADialog);
        Llenar(w, S("ventas124"), S("nueva"), S("nueva"));
        w->btnIniciar->click();
        QCOMPARE(FBoxes->Boxes().size(), 1);
        QCOMPARE(FBoxes->Last().Text, S("Contraseña actual incorrecta"));
        QVERIFY(w->isVisible());
        // A wrong current password must leave the session as it was: same id, name and access. The
        // stored digest also stays the old one.
        QCOMPARE(FUser->IDUsuario(), 2);
        QCOMPARE(FUser->Usuario(), S("vendedor"));
        QCOMPARE(FUser->Nombre(), S("Vendedor de Prueba"));
        QVERIFY(FUser->Acceso());
        QCOMPARE(FDb->Rows(S("select Clave from Usuarios where id_usuario = 2")), QStringList{Md5(S("ventas123"))});
        // The window can be retried with the right password.
        w->txtClave->setText(S("ventas123"));
        w->btnIniciar->click();
        // Still one box: the successful retry raises no message and closes the window.
        QCOMPARE(FBoxes->Boxes().size(), 1);
        QVERIFY(!w->isVisible());
    });
    QVERIFY(FUser->CambiarClave());
    QCOMPARE(FDb->Rows(S("select Clave from Usuarios where id_usuario = 2")), QStringList{Md5(S("nueva"))});
    QCOMPARE(FUser->IDUsuario(), 2);
    QVERIFY(FUser->Acceso());
}

void TstPerfilUsuario::currentPasswordOfAnotherRowWithTheSameName()
{
    // A second row with the same user name: its password is not this user's.
    FDb->Exec(S("insert into Usuarios (id_usuario, Usuario, Clave, Nombre, Acceso) values (7, 'vendedor', :c, "
                "'Otro', 1)"),
              {Md5(S("otra"))});
    const QString claves = S("select id_usuario, Clave from Usuarios order by id_usuario");
    const QStringList before = FDb->Rows(claves);
    ModalScript script;
    script.Then([this](QDialog *ADialog) {
        TfrmCambiarPassword *w = Clave(ADialog);
        Llenar(w, S("otra"), S("nueva"), S("nueva"));
        w->btnIniciar->click();
        QCOMPARE(FBoxes->Last().Text, S("Contraseña actual incorrecta"));
        QVERIFY(w->isVisible());
        w->btnCancelar->click();
    });
    QVERIFY(!FUser->CambiarClave());
    // Neither row's password changed.
    QCOMPARE(FDb->Rows(claves), before);
    QCOMPARE(FUser->IDUsuario(), 2);
    QCOMPARE(FUser->Nombre(), S("Vendedor de Prueba"));
}

void TstPerfilUsuario::confirmationDiffersInLetterCase()
{
    const QStringList before = FDb->Rows(FilaPerfil);
    ModalScript script;
    script.Then([this](QDialog *ADialog) {
        TfrmCambiarPassword *w = Clave(ADialog);
        // The two new passwords differ only in letter case, and the comparison must reject them.
        Llenar(w, S("ventas123"), S("Nueva1"), S("nueva1"));
        w->btnIniciar->click();
        QCOMPARE(FBoxes->Boxes().size(), 1);
        QCOMPARE(FBoxes->Last().Text, S("La contraseña nueva y la comprobación no son iguales"));
        QCOMPARE(FBoxes->Last().Flags & 0xF0, MB_ICONERROR);
        QVERIFY(w->isVisible());
        w->btnCancelar->click();
    });
    QVERIFY(!FUser->CambiarClave());
    QCOMPARE(FDb->Rows(FilaPerfil), before);
    QVERIFY(FUser->Acceso());
}

void TstPerfilUsuario::passwordAfterRenamingOneself()
{
    ModalScript script;
    script.Then([](QDialog *ADialog) {
        // First step: renames the logged-in user to "vendedora" and saves.
        TfrmEditarPerfil *w = Perfil(ADialog);
        w->dbtUsuario->setText(S("vendedora"));
        w->btnGuardar->click();
    });
    QVERIFY(FUser->EditarPerfil());
    QCOMPARE(FDb->Rows(S("select Usuario from Usuarios where id_usuario = 2")), QStringList{S("vendedora")});
    // Usuario() keeps the name used at login after the row is renamed.
    QCOMPARE(FUser->Usuario(), S("vendedor")); // as logged in

    // The right current password is taken before the next login.
    script.Then([this](QDialog *ADialog) {
        TfrmCambiarPassword *w = Clave(ADialog);
        Llenar(w, S("ventas124"), S("nueva"), S("nueva"));
        w->btnIniciar->click();
        QCOMPARE(FBoxes->Boxes().size(), 1);
        QCOMPARE(FBoxes->Last().Text, S("Contraseña actual incorrecta"));
        w->txtClave->setText(S("ventas123"));
        w->btnIniciar->click();
        QCOMPARE(w->result(), mrOk);
    });
    QVERIFY(FUser->CambiarClave());
    // Only the box from the wrong attempt was raised; the success added none.
    QCOMPARE(FBoxes->Boxes().size(), 1);
    QCOMPARE(FDb->Rows(S("select Clave from Usuarios where id_usuario = 2")), QStringList{Md5(S("nueva"))});
    // Unexpected() must stay 0 across both dialogs.
    QCOMPARE(script.Unexpected(), 0);
}

void TstPerfilUsuario::changeStoresTheDigest()
{
    // A non-ASCII password with a space, so the digest is taken of the full Unicode text.
    const QString nueva = S("Ñandú 2024");
    ModalScript script;
    script.Then([&](QDialog *ADialog) {
        TfrmCambiarPassword *w = Clave(ADialog);
        Llenar(w, S("ventas123"), nueva, nueva);
        w->btnIniciar->click();
        QCOMPARE(w->result(), mrOk);
    });
    QVERIFY(FUser->CambiarClave());
    QVERIFY(FBoxes->Boxes().isEmpty());
    QCOMPARE(FDb->Rows(S("select Clave from Usuarios where id_usuario = 2")), QStringList{Md5(nueva)});
    // Only this user's row changed.
    QCOMPARE(FDb->Rows(S("select count(*) from Usuarios where Clave = :c"), {Md5(nueva)}), QStringList{S("1")});
    TERPUsuarioUI *other = new TERPUsuarioUI(FDb->Connection());
    // A second user object logs in with the new digest, which proves the stored value is what
    // Login checks.
    QCOMPARE(other->Login(S("vendedor"), Md5(nueva)), lrCorrecto);
    QCOMPARE(script.Unexpected(), 0);
}

void TstPerfilUsuario::cancelPassword()
{
    const QStringList before = FDb->Rows(FilaPerfil);
    ModalScript script;
    script.Then([](QDialog *ADialog) {
        TfrmCambiarPassword *w = Clave(ADialog);
        Llenar(w, S("ventas123"), S("x"), S("x"));
        // Escape closes the dialog with mrCancel, and the filled-in fields are not written.
        QTest::keyClick(w, Qt::Key_Escape);
        QCOMPARE(w->result(), mrCancel);
    });
    QVERIFY(!FUser->CambiarClave());
    QCOMPARE(FDb->Rows(FilaPerfil), before);
}

void TstPerfilUsuario::profileShowsTheUsersRow()
{
    ModalScript script;
    script.Then([](QDialog *ADialog) {
        TfrmEditarPerfil *w = Perfil(ADialog);
        QCOMPARE(w->windowTitle(), S("Editar Mi Perfil de usuario"));
        QCOMPARE(w->size(), QSize(469, 260));
        QCOMPARE(w->dbtNombre->text(), S("Vendedor de Prueba"));
        QCOMPARE(w->dntIniciales->text(), S("VDP"));
        QCOMPARE(w->dbtUsuario->text(), S("vendedor"));
        QCOMPARE(w->dbtMail->text(), S("ventas@corvana.example"));
        QCOMPARE(w->dbtCelular->text(), S("55 5555 0102"));
        QCOMPARE(w->lblAviso->text(), S("Si cambia su nombre de usuario puede que tenga problemas al acceder. \n"
                                        "No olvide el nuevo nombre de usuario."));
        QCOMPARE(w->lblAviso->font().pixelSize(), 11);
        QVERIFY(w->btnGuardar->isDefault());
        // Closing through reject() makes EditarPerfil return false.
        w->reject();
    });
    QVERIFY(!FUser->EditarPerfil());
}

void TstPerfilUsuario::profileSaveWrites()
{
    ModalScript script;
    script.Then([](QDialog *ADialog) {
        TfrmEditarPerfil *w = Perfil(ADialog);
        w->dbtNombre->setText(S("Vendedora Nueva"));
        w->dbtMail->clear();
        w->dbtCelular->setText(S("55 0000 0000"));
        w->btnGuardar->click();
        QCOMPARE(w->result(), mrOk);
    });
    QVERIFY(FUser->EditarPerfil());
    QVERIFY(FBoxes->Boxes().isEmpty());
    // Rows joins a row's columns with '|'. Clearing the mail leaves an empty column between two
    // bars, for example "Vendedora Nueva|VDP|vendedor||55 0000 0000|" followed by the unchanged
    // password digest.
    QCOMPARE(FDb->Rows(FilaPerfil),
             QStringList{S("Vendedora Nueva|VDP|vendedor||55 0000 0000|") + Md5(S("ventas123"))});
    // The loaded values change only at the next load.
    QCOMPARE(FUser->Nombre(), S("Vendedor de Prueba"));
    // Setting the id loads the row again, which brings in the saved name.
    FUser->SetIDUsuario(2);
    QCOMPARE(FUser->Nombre(), S("Vendedora Nueva"));
}

void TstPerfilUsuario::profileCancelWritesNothing()
{
    const QStringList before = FDb->Rows(FilaPerfil);
    ModalScript script;
    script.Then([](QDialog *ADialog) {
        TfrmEditarPerfil *w = Perfil(ADialog);
        w->dbtNombre->setText(S("Otro nombre"));
        w->dbtUsuario->setText(S("otro"));
        w->btnCancelar->click();
        QCOMPARE(w->result(), mrCancel);
    });
    QVERIFY(!FUser->EditarPerfil());
    QCOMPARE(FDb->Rows(FilaPerfil), before);
}

void TstPerfilUsuario::profileRequiredFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("name");
    // Each row gives the edit's objectName and the field name shown in the error message.
    QTest::newRow("display name") << S("dbtNombre") << S("Nombre a mostrar");
    QTest::newRow("user name") << S("dbtUsuario") << S("Nombre de usuarior");
}

void TstPerfilUsuario::profileRequiredFields()
{
    QFETCH(QString, field);
    QFETCH(QString, name);
    const QStringList before = FDb->Rows(FilaPerfil);
    ModalScript script;
    script.Then([&](QDialog *ADialog) {
        TfrmEditarPerfil *w = Perfil(ADialog);
        // Finds the edit by objectName. A QVERIFY failure here only leaves the lambda.
        auto *box = w->findChild<TDBEdit *>(field);
        QVERIFY(box);
        w->dbtMail->setText(S("cambiado@corvana.example"));
        box->clear();
        // Focus is moved to the mail edit so the check below proves the error sends focus back to
        // the emptied box.
        w->dbtMail->setFocus();
        w->btnGuardar->click();
        QCOMPARE(FBoxes->Boxes().size(), 1);
        QCOMPARE(FBoxes->Last().Text, S("Debe escribir o seleccionar %1 para poder continuar").arg(name));
        QCOMPARE(w->focusWidget(), box);
        QVERIFY(w->isVisible());
        // While the dialog is still open after the failed save, the database is unchanged,
        // including the edited mail.
        QCOMPARE(FDb->Rows(FilaPerfil), before);
        w->btnCancelar->click();
    });
    QVERIFY(!FUser->EditarPerfil());
    QCOMPARE(FDb->Rows(FilaPerfil), before);
}

void TstPerfilUsuario::profileSaveCommitsARunningTransaction()
{
    // A transaction is already open on the shared connection before the profile is edited.
    FDb->Connection()->StartTransaction();
    ModalScript script;
    script.Then([](QDialog *ADialog) {
        TfrmEditarPerfil *w = Perfil(ADialog);
        w->dntIniciales->setText(S("XYZ"));
        w->btnGuardar->click();
    });
    QVERIFY(FUser->EditarPerfil());
    // After the save, the connection is still in a transaction.
    QVERIFY(FDb->Connection()->InTransaction());
    // Another connection sees the committed row.
    TDBEngineSettings settings;
    // A second connection on the same SQLite file can only read data that has been committed.
    settings.Motor = TDBEngine::SQLite;
    settings.Base = FDb->Path();
    TFDConnection other;
    other.SetEngineSettings(settings);
    TFDQuery query;
    query.SetConnection(&other);
    query.SetSQL(S("select Iniciales from Usuarios where id_usuario = 2"));
    query.Open();
    QCOMPARE(query.FieldByName(S("Iniciales"))->AsString(), S("XYZ"));
    query.Close();
    // The rollback after the save leaves XYZ in place, so the save's write was committed and is
    // not part of the open transaction.
    FDb->Connection()->Rollback();
    QCOMPARE(FDb->Rows(S("select Iniciales from Usuarios where id_usuario = 2")), QStringList{S("XYZ")});
}

void TstPerfilUsuario::profileWithoutTheUsersRow_data()
{
    // true: a user object that never logged in; false: the logged-in user whose row is deleted
    // afterwards.
    QTest::addColumn<bool>("loggedOut"); // else: the row deleted after the login
    QTest::newRow("logged out, id 0") << true;
    QTest::newRow("row deleted") << false;
}

void TstPerfilUsuario::profileWithoutTheUsersRow()
{
    QFETCH(bool, loggedOut);
    TERPUsuarioUI *user = FUser;
    if (loggedOut) {
        // A user that has not logged in reports id 0.
        user = new TERPUsuarioUI(FDb->Connection());
        QCOMPARE(user->IDUsuario(), 0);
    } else {
        // The user's permission rows are deleted before the user row, so none refers to a user
        // that no longer exists.
        FDb->Exec(S("delete from Usuarios_Permisos where id_usuario = 2"));
        FDb->Exec(S("delete from Usuarios where id_usuario = 2"));
    }
    const QString todos = S("select * from Usuarios order by id_usuario");
    // A snapshot of every user row, to prove nothing is inserted or changed.
    const QStringList before = FDb->Rows(todos);

    // Typing into an empty profile must never add a user.
    ModalScript script;
    script.Then([](QDialog *ADialog) {
        TfrmEditarPerfil *w = Perfil(ADialog);
        w->dbtNombre->setText(S("Intruso"));
        w->dbtUsuario->setText(S("intruso"));
        w->btnGuardar->click();
    });
    QVERIFY(!user->EditarPerfil());
    // No window appears at all; EditarPerfil reports a single error box instead and returns false.
    QCOMPARE(script.Shown(), QStringList());
    QCOMPARE(FBoxes->Boxes().size(), 1);
    QCOMPARE(FBoxes->Last().Text, S("no user to edit"));
    QCOMPARE(FBoxes->Last().Flags & 0xF0, MB_ICONERROR);
    QCOMPARE(FDb->Rows(todos), before);

    // The window itself, opened without the row, only shows.
    TfrmEditarPerfil window(user);
    window.SetFDConnection(FDb->Connection());
    QVERIFY(!window.TienePerfil());
    QVERIFY(!window.btnGuardar->isEnabled());
    QVERIFY(window.dbtNombre->isReadOnly());
    window.show();
    window.dbtNombre->setFocus();
    // Every path to saving is tried: typing into the read-only edit, clicking the disabled button,
    // calling the click handler directly, then rejecting. The rows must still match the snapshot.
    QTest::keyClicks(window.dbtNombre, S("Intruso"));
    window.btnGuardar->click();
    window.btnGuardarClick();
    window.reject();
    QCOMPARE(FDb->Rows(todos), before);
}

// Creates the application object that the tests need and runs every private slot.
QTEST_MAIN(TstPerfilUsuario)
#include "tst_perfilusuario.moc"
