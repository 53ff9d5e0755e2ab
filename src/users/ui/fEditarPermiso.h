#pragma once

#include "widgets/DialogSupport.h"

#include <memory>

class QLabel;
class QPushButton;
class TDBLookupComboBox;
class TDBText;
class TDBToggleSwitch;
class TValidacion;

// "Editar permiso": one permission row of the permissions data module (the
// current row of fdqPermisos, in edit or insert state): its category, the
// option chosen from the category's permission types (dtsListaPermisos) and
// whether it is granted. "Guardar" closes with mrOk only when an option is
// chosen; the caller posts or cancels the row. Needs dmUsuariosPermisos.
class TfrmEditarPermiso : public TXeltaDialog
{
    Q_OBJECT
public:
    explicit TfrmEditarPermiso(QWidget *AOwner = nullptr);
    ~TfrmEditarPermiso() override;

    // Validates (an empty option: the standard message with "Opcion o
    // permiso", focus on the chooser) and closes with mrOk when it passes.
    void btnGuardarClick();

    TDBText *dbtCategoria;
    QLabel *lblOpcionPermiso;
    TDBLookupComboBox *dlcOpcionPermiso;
    TDBToggleSwitch *dtsPermiso;
    QPushButton *btnGuardar;
    QPushButton *btnCancelar;

private:
    std::unique_ptr<TValidacion> FValidacion;
};
