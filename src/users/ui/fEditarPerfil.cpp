/*
 * Builds the profile dialog in code around a data module of its own, published in
 * dmUsuariosPermisos, with boxes bound to the fields of the profile query. The owner constructs it
 * and then calls SetFDConnection, which opens the user's row and makes the boxes editable only if
 * that row exists. Guardar posts the row and commits before closing. Every close goes through
 * done, which runs FormClose to cancel unposted edits and commit any open transaction.
 */
#include "fEditarPerfil.h"

#include "platform/data/DataSet.h"
#include "platform/data/FDConnection.h"
#include "platform/data/FDQuery.h"
#include "users/Xelta.Usuarios.h"
#include "users/ui/Xelta.Validacion.h"
#include "users/ui/dUsuariosPermisos.h"
#include "widgets/DBControls.h"
#include "widgets/Styles.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmEditarPerfil::TfrmEditarPerfil(TUsuarioBase *AOwner, QWidget *AParent)
    : TXeltaDialog(AParent, QStringLiteral("Editar Mi Perfil de usuario"), 469, 260)
    , FOwner(AOwner)
{
    setObjectName(QStringLiteral("frmEditarPerfil"));
    // Parented to the dialog, and it replaces whatever dmUsuariosPermisos pointed to.
    FDm = new TdmUsuariosPermisos(this);
    dmUsuariosPermisos = FDm;

    // Each box is bound to one field of dtsPerfil, so it shows and edits the current profile row.
    const auto edit = [this](const char *AName, const char *AField) {
        auto *box = new TDBEdit(this);
        box->setObjectName(QLatin1String(AName));
        box->SetDataSource(FDm->dtsPerfil, QLatin1String(AField));
        return box;
    };
    lblNombre = new QLabel(QStringLiteral("Nombre:"), this);
    dbtNombre = edit("dbtNombre", "Nombre");
    lblIniciales = new QLabel(QStringLiteral("Iniciales:"), this);
    dntIniciales = edit("dntIniciales", "Iniciales");
    lblUsuario = new QLabel(QStringLiteral("Usuario:"), this);
    dbtUsuario = edit("dbtUsuario", "Usuario");
    lblAviso = new QLabel(QStringLiteral("Si cambia su nombre de usuario puede que tenga problemas al acceder. \n"
                                         "No olvide el nuevo nombre de usuario."),
                          this);
    lblAviso->setFont(FuenteSegoe(11));
    lblAviso->setStyleSheet(QStringLiteral("color: grey;"));
    lblAviso->setWordWrap(true);
    lblMail = new QLabel(QStringLiteral("Mail:"), this);
    dbtMail = edit("dbtMail", "EMail");
    lblCelular = new QLabel(QStringLiteral("Celular:"), this);
    dbtCelular = edit("dbtCelular", "Celular");
    for (auto [label, box] : {std::pair{lblNombre, dbtNombre}, std::pair{lblIniciales, dntIniciales},
                              std::pair{lblUsuario, dbtUsuario}, std::pair{lblMail, dbtMail},
                              std::pair{lblCelular, dbtCelular}})
        label->setBuddy(box);
    dntIniciales->setFixedWidth(90);
    dbtUsuario->setFixedWidth(200);
    dbtCelular->setFixedWidth(200);

    btnGuardar = new QPushButton(QStringLiteral("Guardar"), this);
    btnGuardar->setObjectName(QStringLiteral("btnGuardar"));
    btnGuardar->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    grid->addWidget(lblNombre, 0, 0);
    grid->addWidget(dbtNombre, 0, 1);
    grid->addWidget(lblIniciales, 1, 0);
    grid->addWidget(dntIniciales, 1, 1, Qt::AlignLeft);
    grid->addWidget(lblUsuario, 2, 0);
    grid->addWidget(dbtUsuario, 2, 1, Qt::AlignLeft);
    // Across both columns: with fonts wider than Segoe UI the first line would not fit beside the labels.
    grid->addWidget(lblAviso, 3, 0, 1, 2);
    grid->addWidget(lblMail, 4, 0);
    grid->addWidget(dbtMail, 4, 1);
    grid->addWidget(lblCelular, 5, 0);
    grid->addWidget(dbtCelular, 5, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnGuardar);
    buttons->addWidget(btnCancelar);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 10);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // Only the display name and the login name must be filled in. Initials, mail and phone may
    // stay empty.
    FValidacion = std::make_unique<TValidacion>();
    FValidacion->Agregar(QStringLiteral("Nombre a mostrar"), dbtNombre);
    FValidacion->Agregar(QStringLiteral("Nombre de usuarior"), dbtUsuario);

    connect(btnGuardar, &QPushButton::clicked, this, [this] { EventoSeguro([this] { btnGuardarClick(); }); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TfrmEditarPerfil::~TfrmEditarPerfil()
{
    FValidacion.reset();
    // Deleted here rather than with the Qt children. data() is null if the module is already gone,
    // and deleting null does nothing.
    delete FDm.data();
}

void TfrmEditarPerfil::SetFDConnection(TFDConnection *AValue)
{
    FFDConnection = AValue;
    FDm->SetFDConnection(AValue);
    // Opens the row of the owner's user id. Nothing is shown before this call.
    FDm->AbrirPerfil(FOwner->IDUsuario());
    // Without the user's row (logged out, or the row deleted) typing would
    // insert a new user: the window only shows, and saves nothing.
    const bool editable = TienePerfil();
    FDm->dtsPerfil->SetAutoEdit(editable);
    for (TDBEdit *box : {dbtNombre, dntIniciales, dbtUsuario, dbtMail, dbtCelular})
        box->setReadOnly(!editable);
    btnGuardar->setEnabled(editable);
}

bool TfrmEditarPerfil::TienePerfil() const
{
    // False when there is no module, the query is closed or the query has no row.
    return FDm && FDm->fdqPerfil->Active() && !FDm->fdqPerfil->IsEmpty();
}

void TfrmEditarPerfil::btnGuardarClick()
{
    if (!FValidacion->Validar())
        return;
    // With no row, nothing is saved and the dialog stays open.
    if (!TienePerfil())
        return;
    TFDQuery *perfil = FDm->fdqPerfil;
    // Posts only pending changes; in browse state there is nothing to write.
    if (perfil->State() == TDataSetState::dsEdit || perfil->State() == TDataSetState::dsInsert)
        perfil->Post();
    // CommitRetaining commits the work and keeps the transaction context for the connection's
    // later use.
    if (FFDConnection && FFDConnection->InTransaction())
        FFDConnection->CommitRetaining();
    done(mrOk);
}

void TfrmEditarPerfil::FormClose()
{
    // Drops edits that were not posted. After Guardar the row is already posted, so this changes
    // nothing there.
    if (FDm)
        FDm->fdqPerfil->Cancel();
    if (FFDConnection && FFDConnection->InTransaction())
        FFDConnection->CommitRetaining();
}

// QDialog sends accept, reject and Esc through done, so FormClose runs on every close before the
// base class closes the dialog.
void TfrmEditarPerfil::done(int AResult)
{
    EventoSeguro([this] { FormClose(); });
    TXeltaDialog::done(AResult);
}
