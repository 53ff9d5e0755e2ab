#pragma once

#include "widgets/DialogSupport.h"

#include <QPointer>

class QLabel;
class QPushButton;
class TLookupComboBox;

// "Duplicar permisos": chooses the user whose permissions are copied, from
// the users list of the permissions data module (choosing does not move that
// list: its current user is the destination). "Guardar" is enabled exactly
// while a user is chosen and closes with mrOk. Needs dmUsuariosPermisos.
class TfrmDuplicarPermisos : public TXeltaDialog
{
    Q_OBJECT
public:
    explicit TfrmDuplicarPermisos(QWidget *AOwner = nullptr);

    // The chosen user's id; 0 when none is chosen.
    qint64 IDUsuario() const;

    void lcbUsuarioPropertiesEditValueChanged();

    QLabel *lblUsuario;
    TLookupComboBox *lcbUsuario;
    QPushButton *btnGuardar;
    QPushButton *btnCancelar;
};

// The form variable of the unit: the dialog while it lives.
extern QPointer<TfrmDuplicarPermisos> frmDuplicarPermisos;
