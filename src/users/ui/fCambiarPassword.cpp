/*
 * Builds the change-password dialog in code: three hidden boxes, each with its own show / hide
 * action, and a validation that checks them before running an extra check. The change button runs
 * that validation, which calls ValidarCambio. Only when it passes is the MD5 digest of the new
 * password handed to the user object. The dialog closes on success, or stays open with a message
 * on failure. The current password is compared, and the new one stored, as the MD5 digest of the
 * typed text.
 */
#include "fCambiarPassword.h"

#include "config/Xelta.Crypt.h"
#include "messages/Xelta.Mensajes.h"
#include "users/ui/Xelta.Usuarios.FireDac.UI.h"
#include "users/ui/Xelta.Validacion.h"
#include "widgets/Pictures.h"
#include "widgets/Styles.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmCambiarPassword::TfrmCambiarPassword(TFDUsuario *AOwner, QWidget *AParent)
    : TXeltaDialog(AParent, QStringLiteral("Cambiar tu contraseña"), 404, 254)
    , FUsuario(AOwner)
{
    setObjectName(QStringLiteral("frmCambiarPassword"));

    lblClave = new QLabel(QStringLiteral("Contraseña actual"), this);
    txtClave = CajaClave(QStringLiteral("txtClave"), QStringLiteral("Contraseña actual"));
    lblNuevoPassword = new QLabel(QStringLiteral("Nueva contraseña"), this);
    txtNuevoPassword = CajaClave(QStringLiteral("txtNuevoPassword"), QStringLiteral("Nueva Contraseña"));
    lblConfirmar = new QLabel(QStringLiteral("Confirmar contraseña"), this);
    txtConfirmar = CajaClave(QStringLiteral("txtConfirmar"), QStringLiteral("Confirmar Contraseña"));
    lblClave->setBuddy(txtClave);
    lblNuevoPassword->setBuddy(txtNuevoPassword);
    lblConfirmar->setBuddy(txtConfirmar);

    // The default button, so Enter in any box runs the change.
    btnIniciar = new QPushButton(QStringLiteral("Cambiar contraseña"), this);
    btnIniciar->setObjectName(QStringLiteral("btnIniciar"));
    btnIniciar->setFont(FuenteSegoe(15));
    btnIniciar->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setFont(FuenteSegoe(15));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    for (auto [label, edit] : {std::pair{lblClave, txtClave}, std::pair{lblNuevoPassword, txtNuevoPassword},
                               std::pair{lblConfirmar, txtConfirmar}}) {
        layout->addWidget(label);
        layout->addWidget(edit);
        layout->addSpacing(4);
    }
    layout->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnIniciar);
    buttons->addWidget(btnCancelar);
    layout->addLayout(buttons);

    FValidacion = std::make_unique<TValidacion>();
    FValidacion->Agregar(QStringLiteral("contraseña"), txtClave);
    FValidacion->Agregar(QStringLiteral("Nueva contraseña"), txtNuevoPassword);
    FValidacion->Agregar(QStringLiteral("Confirmar contraseña"), txtConfirmar);
    // ValidarCambio is the extra check, reached only after the three boxes pass.
    FValidacion->SetOnValidarExtra([this](bool &ACorrecto) { ValidarCambio(ACorrecto); });

    connect(btnIniciar, &QPushButton::clicked, this, [this] { EventoSeguro([this] { btnIniciarClick(); }); });
    // Cancel closes with mrCancel and leaves the user untouched.
    connect(btnCancelar, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TfrmCambiarPassword::~TfrmCambiarPassword()
{
    // Released in the destructor body, while the boxes it was given still exist.
    FValidacion.reset();
}

// Builds one password box with a trailing eye action that toggles it. AHint is both the
// placeholder and, in lower case, the end of the action's spoken name.
QLineEdit *TfrmCambiarPassword::CajaClave(const QString &AName, const QString &AHint)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(AName);
    edit->setPlaceholderText(AHint);
    edit->setFont(FuenteSegoe(16));
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    QAction *button = edit->addAction(Pictures::Eye(true), QLineEdit::TrailingPosition);
    button->setObjectName(AName + QStringLiteral("Boton"));
    button->setToolTip(QStringLiteral("Mostrar u ocultar"));
    // The icon shows no text: a screen reader says which box it reveals.
    const QString name = QStringLiteral("Mostrar u ocultar ") + AHint.toLower();
    button->setText(name);
    // Qt shows the action through a button widget it creates inside the edit. Those widgets get
    // the spoken name, and the edit keeps its own.
    for (QObject *associated : button->associatedObjects())
        if (auto *widget = qobject_cast<QWidget *>(associated); widget && widget != edit)
            widget->setAccessibleName(name);
    connect(button, &QAction::triggered, this, [this, edit] { txtClavePropertiesButtonClick(edit); });
    return edit;
}

void TfrmCambiarPassword::txtClavePropertiesButtonClick(QLineEdit *ASender)
{
    // Switches between hidden and shown, and gives every action of the box the matching eye:
    // Eye(true) while hidden and Eye(false) while shown. CajaClave starts each box hidden with
    // Eye(true).
    const bool mostrar = ASender->echoMode() == QLineEdit::Password;
    ASender->setEchoMode(mostrar ? QLineEdit::Normal : QLineEdit::Password);
    const QList<QAction *> actions = ASender->actions();
    for (QAction *action : actions)
        action->setIcon(Pictures::Eye(!mostrar));
}

bool TfrmCambiarPassword::ClaveCorrecta(const TFDUsuario *AUsuario, const QString &AClave)
{
    // By the user's id, not a login by name: the user's Login would log it
    // out first, and the name may have changed in the profile since login.
    return AUsuario->EsClaveActual(AClave);
}

void TfrmCambiarPassword::ValidarCambio(bool &ACorrecto)
{
    // The typed current password is digested before the comparison. The first failing check sets
    // ACorrecto false and shows only its own message.
    ACorrecto = ClaveCorrecta(FUsuario, TXeltaCrypt::Md5(txtClave->text()));
    if (!ACorrecto) {
        XeltaMsg->ShowMsgError(QStringLiteral("Contraseña actual incorrecta"));
        return;
    }
    // Compared as typed text, so "Clave1" against "clave1" fails.
    ACorrecto = txtNuevoPassword->text() == txtConfirmar->text();
    if (!ACorrecto)
        XeltaMsg->ShowMsgError(QStringLiteral("La contraseña nueva y la comprobación no son iguales"));
}

void TfrmCambiarPassword::btnIniciarClick()
{
    // Validar checks that the boxes are filled, then runs ValidarCambio. Any failure leaves the
    // dialog open.
    if (!FValidacion->Validar())
        return;
    // A false result keeps the dialog open with a message, so the user can try again.
    if (FUsuario->CambiarClave(TXeltaCrypt::Md5(txtNuevoPassword->text())))
        done(mrOk);
    else
        XeltaMsg->ShowMsgError(QStringLiteral("La contraseña no pudo ser actualizada"));
}
