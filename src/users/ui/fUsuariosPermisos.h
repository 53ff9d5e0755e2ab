#pragma once

#include "widgets/DialogSupport.h"

#include <QPointer>

class QFrame;
class QLabel;
class TCardView;
class TDBTileView;
class TFDConnection;
class TLookupComboBox;
class TdmUsuariosPermisos;

// The permission cards, one per permission, as wide as the view and one
// under the other: the option as a bold title on a blue band and the
// permission as a check box, picked and searched rather than typed into.
// The navigator shows Insert, Delete, Edit and the copy button, and counts
// "[RecordIndex] de [RecordCount]".
void ConfigurarTarjetasPermisos(TCardView *AView);

// "Permisos de usuarios": every user as a tile (searched by name as one
// types), the chosen user's permission categories with their counts, and the
// user's permissions of the chosen category as cards. The cards' navigator
// adds (NuevoPermiso), edits (ModificarPermiso, also a double click on a
// card), deletes after asking, and copies the permissions of another user
// (CopiarPermisos). Creates and frees the permissions data module
// (dmUsuariosPermisos); nothing opens until FDConnection is written.
//
// Database errors of these actions are shown in an error box and the window
// stays open.
class TfrmUsuariosPermisos : public TXeltaDialog
{
    Q_OBJECT
public:
    explicit TfrmUsuariosPermisos(QWidget *AOwner = nullptr);
    ~TfrmUsuariosPermisos() override;

    TFDConnection *FDConnection() const { return FFDConnection; }
    // Gives the connection to the data module, opens the lists and chooses
    // the first category.
    void SetFDConnection(TFDConnection *AValue);

    void grdPermisosDBCVDblClick();
    // ADone true suppresses the navigator's own action: every button but
    // Delete is done here.
    void grdPermisosDBCVNavigatorButtonsButtonClick(QObject *Sender, int AButtonIndex, bool &ADone);

    // The edit window on a new row (posted when it closes positively,
    // cancelled otherwise).
    void NuevoPermiso();
    // The same on the current row.
    void ModificarPermiso();
    // The copy dialog; adds the chosen user's permissions that the current
    // user lacks and reloads the cards.
    void CopiarPermisos();

    QFrame *pnlUsuarios;
    QLabel *lblUsuarios;
    QFrame *grdUsuarios;
    TDBTileView *grdUsuariosDBWEV;
    QLabel *lblCategorias;
    TLookupComboBox *lcbCategorias;
    QFrame *grdPermisos;
    TCardView *grdPermisosDBCV;

private:
    void EditarPermiso(bool ANuevo);

    TFDConnection *FFDConnection = nullptr; // not owned
    QPointer<TdmUsuariosPermisos> FDm; // owned (a Qt child)
};
