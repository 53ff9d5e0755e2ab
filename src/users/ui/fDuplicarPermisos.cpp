/*
 * Builds the user-picker dialog in code and binds its lookup combo to the users list of the data
 * module, keyed by id_usuario and showing Nombre. lcbUsuarioPropertiesEditValueChanged enables or
 * disables Guardar as the combo's value changes. IDUsuario turns that value into the id the caller
 * reads.
 */
#include "fDuplicarPermisos.h"

#include "platform/data/DataSet.h"
#include "users/ui/dUsuariosPermisos.h"
#include "widgets/DBControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<TfrmDuplicarPermisos> frmDuplicarPermisos;

TfrmDuplicarPermisos::TfrmDuplicarPermisos(QWidget *AOwner)
    : TXeltaDialog(AOwner, QStringLiteral("Duplicar permisos"), 624, 109)
{
    setObjectName(QStringLiteral("frmDuplicarPermisos"));

    lblUsuario = new QLabel(QStringLiteral("Seleccione el usuario para copiar los permisos:"), this);
    lcbUsuario = new TLookupComboBox(this);
    lcbUsuario->setObjectName(QStringLiteral("lcbUsuario"));
    lblUsuario->setBuddy(lcbUsuario);
    btnGuardar = new QPushButton(QStringLiteral("Guardar"), this);
    btnGuardar->setObjectName(QStringLiteral("btnGuardar"));
    btnGuardar->setDefault(true);
    // Starts disabled because nothing is chosen yet.
    btnGuardar->setEnabled(false);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);
    layout->addWidget(lblUsuario);
    layout->addWidget(lcbUsuario);
    layout->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnGuardar);
    buttons->addWidget(btnCancelar);
    layout->addLayout(buttons);

    lcbUsuario->SetKeyFieldNames(QStringLiteral("id_usuario"));
    lcbUsuario->SetListFieldName(QStringLiteral("Nombre"));
    // Without a module the combo has no list, so Guardar stays disabled.
    if (TdmUsuariosPermisos *dm = dmUsuariosPermisos)
        lcbUsuario->SetListSource(dm->dtsListaUsuarios);

    connect(lcbUsuario, &TLookupComboBox::EditValueChanged, this,
            &TfrmDuplicarPermisos::lcbUsuarioPropertiesEditValueChanged);
    connect(btnGuardar, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // Published in the form variable. Being a QPointer, it reads null once the dialog is
    // destroyed.
    frmDuplicarPermisos = this;
}

qint64 TfrmDuplicarPermisos::IDUsuario() const
{
    return TField::VariantToLargeInt(lcbUsuario->EditValue());
}

void TfrmDuplicarPermisos::lcbUsuarioPropertiesEditValueChanged()
{
    const QVariant value = lcbUsuario->EditValue();
    bool numeric = false;
    // Enabled only for a non-null value whose text parses as a 64-bit integer. For example, 17 or
    // "17" enables it, while Null or "abc" disables it.
    if (value.isValid() && !value.isNull())
        value.toString().toLongLong(&numeric);
    btnGuardar->setEnabled(numeric);
}
