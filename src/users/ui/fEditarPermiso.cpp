/*
 * Builds the permission edit window: the category as text, a chooser of the option and a granted
 * switch, all bound to the current row of the permissions module's dtsPermisos, with the chooser's
 * list taken from dtsListaPermisos. The bindings are made only when the global dmUsuariosPermisos
 * is set, so the window has to be created after that module exists. Guardar closes with mrOk only
 * when the validator passes and Cancelar closes with mrCancel. Neither posts; the caller does
 * that.
 */
#include "fEditarPermiso.h"

#include "users/ui/Xelta.Validacion.h"
#include "users/ui/dUsuariosPermisos.h"
#include "widgets/DBControls.h"
#include "widgets/Styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmEditarPermiso::TfrmEditarPermiso(QWidget *AOwner)
    : TXeltaDialog(AOwner, QStringLiteral("Editar permiso"), 423, 188)
{
    setObjectName(QStringLiteral("frmEditarPermiso"));

    dbtCategoria = new TDBText(this);
    dbtCategoria->setObjectName(QStringLiteral("dbtCategoria"));
    dbtCategoria->setFont(FuenteSegoe(13));
    dlcOpcionPermiso = new TDBLookupComboBox(this);
    dlcOpcionPermiso->setObjectName(QStringLiteral("dlcOpcionPermiso"));
    dtsPermiso = new TDBToggleSwitch(QStringLiteral("Tiene accceso"), this);
    dtsPermiso->setObjectName(QStringLiteral("dtsPermiso"));
    dtsPermiso->SetStateTexts(QStringLiteral("Si"), QStringLiteral("No"));
    // A screen reader names a combo box by its label.
    lblOpcionPermiso = new QLabel(QStringLiteral("Opción o permiso:"), this);
    lblOpcionPermiso->setBuddy(dlcOpcionPermiso);
    btnGuardar = new QPushButton(QStringLiteral("Guardar"), this);
    btnGuardar->setObjectName(QStringLiteral("btnGuardar"));
    btnGuardar->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addWidget(dbtCategoria);
    layout->addWidget(lblOpcionPermiso);
    layout->addWidget(dlcOpcionPermiso);
    layout->addWidget(dtsPermiso);
    layout->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnGuardar);
    buttons->addWidget(btnCancelar);
    layout->addLayout(buttons);

    // Reads the global module once; when it is null the controls stay unbound and show nothing.
    if (TdmUsuariosPermisos *dm = dmUsuariosPermisos) {
        dbtCategoria->SetDataSource(dm->dtsPermisos, QStringLiteral("Categoria"));
        // Key and list are the same field, so the chosen permission name itself is what gets
        // written into Opcion.
        dlcOpcionPermiso->SetKeyFieldNames(QStringLiteral("Permiso"));
        dlcOpcionPermiso->SetListFieldName(QStringLiteral("Permiso"));
        dlcOpcionPermiso->SetSyncMode(true);
        dlcOpcionPermiso->SetListSource(dm->dtsListaPermisos);
        dlcOpcionPermiso->SetDataSource(dm->dtsPermisos, QStringLiteral("Opcion"));
        dtsPermiso->SetDataSource(dm->dtsPermisos, QStringLiteral("Permiso"));
    }

    // The chooser is the only registered control, so Validar checks just that an option is set.
    FValidacion = std::make_unique<TValidacion>();
    FValidacion->Agregar(QStringLiteral("Opcion o permiso"), dlcOpcionPermiso);

    connect(btnGuardar, &QPushButton::clicked, this, [this] { EventoSeguro([this] { btnGuardarClick(); }); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TfrmEditarPermiso::~TfrmEditarPermiso()
{
    FValidacion.reset();
}

void TfrmEditarPermiso::btnGuardarClick()
{
    if (FValidacion->Validar())
        done(mrOk);
}
