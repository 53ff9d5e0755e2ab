// The users-and-permissions windows on the demo database (SQLite), opened
// through the user object with every dialog played by a script and every box
// answered by the test presenter: users as tiles with the find box, the
// category chooser, the permission cards and their navigator, "Editar
// permiso" (add, cancel, edit, empty option, generic types first) and
// "Duplicar permisos".
#include "DemoDatabase.h"
#include "ModalScript.h"
#include "RecordingPresenter.h"

#include "config/Xelta.Crypt.h"
#include "messages/Xelta.Mensajes.h"
#include "platform/data/DataSet.h"
#include "platform/data/FDQuery.h"
#include "shell/AppStart.h"
#include "users/ui/dUsuariosPermisos.h"
#include "users/ui/fDuplicarPermisos.h"
#include "users/ui/fEditarPermiso.h"
#include "users/ui/fUsuariosPermisos.h"
#include "users/ui/uERPUI.h"
#include "widgets/CardView.h"
#include "widgets/DBControls.h"
#include "widgets/DBNavigator.h"
#include "widgets/TileView.h"

#include <QAbstractProxyModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

using TestSupport::S;

// Rows come back as "Categoria|Opcion|Permiso" strings with the boolean spelled True or False.
// They are ordered by category and option, so the comparisons below do not depend on how the
// engine stores rows. The :id placeholder is bound from the list passed to FDb->Rows.
const QString Permisos2 =
    S("select Categoria, Opcion, Permiso from Usuarios_Permisos where id_usuario = :id order by Categoria, Opcion");

template <typename T>
T *Ventana(QDialog *ADialog)
{
    // The script hands over whatever modal dialog came up. A failed cast means a different window
    // opened. qFatal stops the whole run at that point, before the step can touch the wrong
    // window's widgets.
    auto *window = qobject_cast<T *>(ADialog);
    if (!window)
        qFatal("unexpected window: %s", qPrintable(ADialog->windowTitle()));
    return window;
}

QStringList Entradas(const QComboBox *ABox)
{
    // Returns the texts in item order, exactly as shown, including any count suffix such as
    // "Pedidos (3)".
    QStringList items;
    for (int i = 0; i < ABox->count(); ++i)
        items << ABox->itemText(i);
    return items;
}

// Chooses the entry whose text starts with APrefix, as the user does.
void Elegir(TLookupComboBox *ABox, const QString &APrefix)
{
    // Takes the first entry that matches, so a prefix must not also start an earlier entry. For
    // example, "Pedidos" picks "Pedidos (3)" because no earlier category starts with it.
    for (int i = 0; i < ABox->count(); ++i)
        if (ABox->itemText(i).startsWith(APrefix)) {
            ABox->Elegir(i);
            return;
        }
    // QFAIL records the failure and returns from this helper only; the calling step goes on.
    QFAIL(qPrintable(S("no entry ") + APrefix));
}

// The tiles as shown, top to bottom.
QStringList Tiles(const TDBTileView *AView)
{
    QStringList names;
    // This reads the model the tile list actually shows. After the find box filters, the list
    // shrinks here too, as findBoxFiltersByName expects.
    const QAbstractItemModel *model = AView->Tiles()->model();
    // The column is looked up by field name, so the order of the dataset's columns does not
    // matter.
    const int column = AView->Columna(S("Nombre"));
    for (int r = 0; r < model->rowCount(); ++r)
        names << model->index(r, column).data().toString();
    return names;
}

// Clicks the tile of that name.
void ElegirUsuario(TfrmUsuariosPermisos *AWindow, const QString &ANombre)
{
    const TDBTileView *view = AWindow->grdUsuariosDBWEV;
    // The position in Tiles is the model row, because Tiles walks the rows of that same model in
    // order.
    const int row = int(Tiles(view).indexOf(ANombre));
    QVERIFY2(row >= 0, qPrintable(ANombre));
    const QModelIndex index = view->Tiles()->model()->index(row, view->Columna(S("Nombre")));
    // The click lands in the middle of the tile, so the change of user goes through the view's own
    // mouse handling, as a real click would.
    QTest::mouseClick(view->Tiles()->viewport(), Qt::LeftButton, {}, view->Tiles()->visualRect(index).center());
}

// The cards as shown: "Opcion=checked".
QStringList Cards(const TCardView *AView)
{
    // The checked state comes from the check-state role of the Permiso cell, not from its display
    // text.
    QStringList cards;
    const QAbstractItemModel *model = AView->model();
    for (int r = 0; r < model->rowCount(); ++r)
        cards << model->index(r, AView->Columna(S("Opcion"))).data().toString() + S("=")
                     + (model->index(r, AView->Columna(S("Permiso"))).data(Qt::CheckStateRole).toInt() == Qt::Checked
                            ? S("1")
                            : S("0"));
    // The engine returns the rows in any order (here: by its index).
    cards.sort();
    return cards;
}

// The model row of the card of an option.
int CardRow(const TCardView *AView, const QString &AOpcion)
{
    // A linear scan over the card rows, comparing the option text exactly.
    const QAbstractItemModel *model = AView->model();
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, AView->Columna(S("Opcion"))).data().toString() == AOpcion)
            return r;
    // qFatal ends the run, so no value is needed after it.
    qFatal("no card %s", qPrintable(AOpcion));
}

QRect CardRect(const TCardView *AView, const QString &AOpcion)
{
    const QAbstractItemModel *model = AView->model();
    // The card is located through the column the card view is built on (modelColumn), whichever
    // column that is.
    return AView->visualRect(model->index(CardRow(AView, AOpcion), AView->modelColumn()));
}

// This is read through dmUsuariosPermisos. mainWindow checks it is set while the window is open,
// and cleanup checks it is gone afterwards.
TdmUsuariosPermisos *Dm() { return dmUsuariosPermisos.data(); }

// The id on the current row of the users list, which is the user whose categories and cards the
// window shows.
int UsuarioActual() { return Dm()->fdqListaUsuarios->FieldByName(S("id_usuario"))->AsInteger(); }

} // namespace

// Each slot opens the permissions window through the logged-in user object. Steps queued on a
// ModalScript drive every modal dialog, and the RecordingPresenter records and answers every
// message box. Results are checked both in the widgets and in the database rows.
class TstPermisosUI : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Runs once for the whole run, before any test. The message table created here is freed in
        // cleanupTestCase.
        InitApplication(*qApp, S("Usuarios"));
        CreateXeltaMsg();
    }
    void cleanupTestCase() { FreeXeltaMsg(); }
    void init();
    void cleanup();

    // Each slot below runs between init and cleanup, so each one starts from a fresh demo database
    // and a new login.
    void mainWindow();
    void noModelHoldsThePasswordDigest();
    void findBoxFiltersByName();
    void noCategories();
    void categoryNamesKeepTheirPercentSigns();
    void addAndSave();
    void addAndCancelWritesNothing();
    void emptyOptionKeepsTheWindowOpen();
    void editByDoubleClick();
    void checkBoxOnACardWritesAtOnce();
    void deleteAsksFirst();
    void postFailureIsShownAndTheWindowStays();
    void copyDialog();
    void copyCancelled();

private:
    // Opens "Permisos de usuarios" on vendedor's "Pedidos" (or the first
    // category when AInicio is false) and runs AStep in it; then closes it.
    void Abrir(ModalScript &AScript, const std::function<void(TfrmUsuariosPermisos *)> &AStep, bool AVendedor = true);

    // Created anew in init for every test, so rows written by one test never reach the next.
    std::unique_ptr<TestSupport::DemoDatabase> FDb;
    // Boxes() keeps every box shown so far in the test, and Answer sets the reply to the next one.
    std::unique_ptr<RecordingPresenter> FBoxes;
    // cleanup only drops this pointer.
    TERPUsuarioUI *FUser = nullptr;
};

void TstPermisosUI::init()
{
    FDb = std::make_unique<TestSupport::DemoDatabase>();
    // A database that failed to build stops the test here, with its error text as the message.
    QVERIFY2(FDb->Error().isEmpty(), qPrintable(FDb->Error()));
    FBoxes = std::make_unique<RecordingPresenter>();
    FUser = new TERPUsuarioUI(FDb->Connection());
    // The password is passed as its MD5 digest. Login must return lrCorrecto before EditarPermisos
    // is called.
    QCOMPARE(FUser->Login(S("admin"), TXeltaCrypt::Md5(S("admin123"))), lrCorrecto);
}

void TstPermisosUI::cleanup()
{
    // Order matters. The presenter and database go before the data module is checked. That check
    // passes only if closing the window already freed the module.
    FUser = nullptr;
    FBoxes.reset();
    FDb.reset();
    QVERIFY(!dmUsuariosPermisos);
}

void TstPermisosUI::Abrir(ModalScript &AScript, const std::function<void(TfrmUsuariosPermisos *)> &AStep,
                          bool AVendedor)
{
    // The step is queued before EditarPermisos, because that call shows the window modally and
    // returns only once it has closed. The lambda captures by reference and runs inside that call,
    // while AStep and AVendedor are still in scope.
    AScript.Then([&](QDialog *ADialog) {
        auto *window = Ventana<TfrmUsuariosPermisos>(ADialog);
        if (AVendedor) {
            ElegirUsuario(window, S("Vendedor de Prueba"));
            Elegir(window->lcbCategorias, S("Pedidos"));
        }
        // Any extra dialogs a step opens must be queued inside AStep, before the action that opens
        // them.
        AStep(window);
        // Rejecting the window is why EditarPermisos must return mrCancel.
        window->reject();
    });
    QCOMPARE(FUser->EditarPermisos(), mrCancel);
    // The script must end with no unexpected dialog and nothing left pending, so a step that never
    // ran also fails the test.
    QCOMPARE(AScript.Unexpected(), 0);
    QCOMPARE(AScript.Pending(), 0);
}

void TstPermisosUI::mainWindow()
{
    ModalScript script;
    Abrir(
        script,
        [](TfrmUsuariosPermisos *w) {
            QCOMPARE(w->windowTitle(), S("Permisos de usuarios"));
            // The window and panel sizes are fixed values.
            QCOMPARE(w->size(), QSize(824, 581));
            QCOMPARE(w->pnlUsuarios->width(), 233);
            QVERIFY(Dm());
            // The data module is a child of the window, so it is destroyed with it; cleanup's
            // final check relies on this.
            QCOMPARE(Dm()->parent(), w);
            // Tiles sorted by name; the first user by id is current.
            QCOMPARE(Tiles(w->grdUsuariosDBWEV),
                     (QStringList{S("Administrador del sistema"), S("Usuario sin Acceso"), S("Vendedor de Prueba")}));
            // The tiles are sorted by name, while the current user is id 1, the first by id. The
            // view order and the dataset order differ.
            QCOMPARE(UsuarioActual(), 1);
            QCOMPARE(w->grdUsuariosDBWEV->Tiles()->currentIndex().data().toString(), S("Administrador del sistema"));
            QCOMPARE(Entradas(w->lcbCategorias),
                     (QStringList{S("Almacen (0)"), S("Clientes (0)"), S("Compras (0)"), S("Pedidos (0)")}));
            QCOMPARE(w->lcbCategorias->currentText(), S("Almacen (0)"));
            QCOMPARE(w->lcbCategorias->EditValue().toLongLong(), 1);
            QVERIFY(Cards(w->grdPermisosDBCV).isEmpty());

            // Another user: the counts follow, the first category is chosen again.
            ElegirUsuario(w, S("Vendedor de Prueba"));
            // Clicking the tile moves the users list: the Vendedor is id 2.
            QCOMPARE(UsuarioActual(), 2);
            QCOMPARE(Entradas(w->lcbCategorias),
                     (QStringList{S("Almacen (0)"), S("Clientes (2)"), S("Compras (0)"), S("Pedidos (3)")}));
            QCOMPARE(w->lcbCategorias->currentText(), S("Almacen (0)"));

            // Choosing a category moves the categories list, which reloads the cards.
            Elegir(w->lcbCategorias, S("Pedidos"));
            // The category list itself follows the chooser; the cards are reloaded from its
            // current row.
            QCOMPARE(Dm()->fdqPermisosCategorias->FieldByName(S("Categoria"))->AsString(), S("Pedidos"));
            QCOMPARE(Cards(w->grdPermisosDBCV), (QStringList{S("Autorizar=0"), S("Consultar=1"), S("Imprimir=1")}));
            TDBNavigator *nav = w->grdPermisosDBCV->Navigator();
            // InfoText reads "record of total", here the first of the three cards.
            QCOMPARE(nav->InfoText(), S("1 de 3"));
            QCOMPARE(nav->Button(TNavigateBtn::nbCustom)->toolTip(), S("Copiar permiso de otro usuario"));
            QVERIFY(nav->Button(TNavigateBtn::nbInsert)->isEnabled());
            QVERIFY(nav->Button(TNavigateBtn::nbDelete)->isEnabled());
            QVERIFY(nav->Button(TNavigateBtn::nbEdit)->isEnabled());

            // Moving between cards follows the dataset and the info panel.
            QTest::mouseClick(w->grdPermisosDBCV->viewport(), Qt::LeftButton, {},
                              CardRect(w->grdPermisosDBCV, S("Imprimir")).topLeft() + QPoint(30, 14));
            QCOMPARE(Dm()->fdqPermisos->FieldByName(S("Opcion"))->AsString(), S("Imprimir"));
            // The card order need not be alphabetical, so the expected record number comes from
            // the card's model row plus one.
            QCOMPARE(nav->InfoText(), S("%1 de 3").arg(CardRow(w->grdPermisosDBCV, S("Imprimir")) + 1));
            // Tab and Enter move from cell to cell, across cards.
            TCardView *cards = w->grdPermisosDBCV;
            cards->setFocus();
            // These calls start at the first cell of the first card. Tab moves from cell 0 to cell
            // 1 of the same card (record 1). Return from the last cell moves to cell 0 of the next
            // card (record 2).
            cards->SetFocusedRow(0);
            Dm()->fdqPermisos->First();
            QTest::keyClick(cards, Qt::Key_Tab);
            QCOMPARE(cards->FocusedRow(), 1);
            QCOMPARE(Dm()->fdqPermisos->RecNo(), 1);
            QTest::keyClick(cards, Qt::Key_Return);
            QCOMPARE(cards->FocusedRow(), 0);
            QCOMPARE(Dm()->fdqPermisos->RecNo(), 2);
            // Incremental search in the option.
            QTest::keyClicks(cards, S("Au"));
            QCOMPARE(Dm()->fdqPermisos->FieldByName(S("Opcion"))->AsString(), S("Autorizar"));
        },
        false);
    // Only the main window was shown; no other dialog opened during the step.
    QCOMPARE(script.Shown(), QStringList{S("Permisos de usuarios")});
}

// Every model a widget of the window reads (views, combo boxes, proxies down
// to their sources) and every dataset behind a data source: none has a
// column or role named Clave, and no cell holds a stored digest.
void TstPermisosUI::noModelHoldsThePasswordDigest()
{
    // The stored digests are read directly from the table on the same connection. They are what
    // every model is searched for.
    TFDQuery digests;
    digests.SetConnection(FDb->Connection());
    digests.Open(S("select Clave from Usuarios"));
    QStringList stored;
    for (; !digests.Eof(); digests.Next())
        stored << digests.FieldByName(S("Clave"))->AsString();
    // The demo data holds three users.
    QCOMPARE(stored.size(), 3);

    // Three scans: role names, horizontal headers, and every cell under the display, edit and
    // field-value roles. The comparison ignores case.
    const auto check = [&](const QAbstractItemModel *AModel, const QString &AWhere) {
        for (const QByteArray &role : AModel->roleNames())
            QVERIFY2(!QString::fromLatin1(role).contains(S("clave"), Qt::CaseInsensitive), qPrintable(AWhere));
        for (int c = 0; c < AModel->columnCount(); ++c)
            QVERIFY2(AModel->headerData(c, Qt::Horizontal).toString().compare(S("Clave"), Qt::CaseInsensitive) != 0,
                     qPrintable(AWhere));
        for (int r = 0; r < AModel->rowCount(); ++r)
            for (int c = 0; c < AModel->columnCount(); ++c)
                for (int role : {int(Qt::DisplayRole), int(Qt::EditRole), TDataSet::FieldValueRole}) {
                    const QString value = AModel->index(r, c).data(role).toString();
                    // Empty cells are skipped, so a blank value is never compared with the stored
                    // list.
                    QVERIFY2(value.isEmpty() || !stored.contains(value, Qt::CaseInsensitive), qPrintable(AWhere));
                }
    };
    const auto models = [&](QWidget *AWindow) {
        QList<const QAbstractItemModel *> found;
        for (const QAbstractItemView *view : AWindow->findChildren<QAbstractItemView *>())
            found << view->model();
        for (const QComboBox *box : AWindow->findChildren<QComboBox *>())
            found << box->model();
        for (const TDataSource *source : Dm()->findChildren<TDataSource *>())
            found << source->DataSet();
        // The loop bound is re-read while the list grows, so a proxy's source that is itself a
        // proxy is also followed, down to the last model.
        for (int i = 0; i < found.size(); ++i)
            if (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(found.at(i)))
                found << proxy->sourceModel();
        // Views without a model and proxies without a source add nulls; they are removed before
        // scanning.
        found.removeAll(nullptr);
        return found;
    };

    ModalScript script;
    Abrir(script, [&](TfrmUsuariosPermisos *w) {
        // Opens the profile dataset for user 1, so that dataset also exists and is among those
        // scanned.
        Dm()->AbrirPerfil(1);
        QCOMPARE(Dm()->fdqPerfil->FieldByName(S("Usuario"))->AsString(), S("admin"));
        QVERIFY(!Dm()->fdqPerfil->FindField(S("Clave")));
        QVERIFY(!Dm()->fdqListaUsuarios->FindField(S("Clave")));
        const auto found = models(w);
        // This shows the scan really reached the users list behind the tiles.
        QVERIFY(found.contains(Dm()->fdqListaUsuarios));
        for (const QAbstractItemModel *model : found)
            check(model, model->objectName());
        // Queued before CopiarPermisos, which returns only once the copy dialog has closed.
        script.Then([&](QDialog *ADialog) {
            auto *dialog = Ventana<TfrmDuplicarPermisos>(ADialog);
            // All three users are offered in the copy dialog, and its models get the same scan.
            QCOMPARE(Entradas(dialog->lcbUsuario).size(), 3);
            for (const QAbstractItemModel *model : models(dialog))
                check(model, S("Duplicar permisos"));
            dialog->reject();
        });
        w->CopiarPermisos();
    });
}

void TstPermisosUI::findBoxFiltersByName()
{
    // A fourth user, id 7, whose name sorts between the administrator and the others.
    FDb->Exec(S("insert into Usuarios (id_usuario, Usuario, Nombre, Acceso) values (7, 'ana', 'Ana Prueba', 1)"));
    ModalScript script;
    Abrir(
        script,
        [](TfrmUsuariosPermisos *w) {
            TDBTileView *view = w->grdUsuariosDBWEV;
            QCOMPARE(Tiles(view), (QStringList{S("Administrador del sistema"), S("Ana Prueba"), S("Usuario sin Acceso"),
                                   S("Vendedor de Prueba")}));
            // "PRUE" matches regardless of case and anywhere in the name, leaving the two names
            // that contain "Prueba".
            QTest::keyClicks(view->FindBox(), S("PRUE"));
            QCOMPARE(Tiles(view), (QStringList{S("Ana Prueba"), S("Vendedor de Prueba")}));
            // The current user was filtered out: the first remaining tile is chosen.
            QCOMPARE(UsuarioActual(), 7);
            // The box now holds "PRUEba v", which matches no name. With no tile left, the current
            // user stays 7.
            QTest::keyClicks(view->FindBox(), S("ba v"));
            QCOMPARE(Tiles(view), QStringList());
            QCOMPARE(UsuarioActual(), 7);
            view->FindBox()->clear();
            // Clearing the box brings back all four tiles.
            QCOMPARE(Tiles(view).size(), 4);
            ElegirUsuario(w, S("Vendedor de Prueba"));
            // This time the current user matches the filter, so it stays 2 and the category
            // chooser goes back to its first entry.
            QTest::keyClicks(view->FindBox(), S("vend"));
            QCOMPARE(Tiles(view), QStringList{S("Vendedor de Prueba")});
            QCOMPARE(UsuarioActual(), 2);
            QCOMPARE(w->lcbCategorias->currentText(), S("Almacen (0)"));
        },
        false);
}

// A category name is data: "%1" or "%2" in it is shown as typed, and the
// cards of the chosen one are those stored under that very name.
void TstPermisosUI::categoryNamesKeepTheirPercentSigns()
{
    // Two categories whose names contain % sequences, with three permission rows for user 2.
    FDb->Exec(S("insert into Usuarios_Categorias (Categoria) values ('Descuento %1 especial'), ('Zona %2')"));
    FDb->Exec(S("insert into Usuarios_Permisos (id_usuario, Categoria, Opcion, Permiso) values "
                "(2, 'Zona %2', 'Norte', 1), (2, 'Zona %2', 'Sur', 0), (2, 'Descuento %1 especial', 'Aplicar', 1)"));
    ModalScript script;
    Abrir(
        script,
        [](TfrmUsuariosPermisos *w) {
            ElegirUsuario(w, S("Vendedor de Prueba"));
            // The new names sort in among the demo categories, each followed by this user's count.
            QCOMPARE(Entradas(w->lcbCategorias),
                     (QStringList{S("Almacen (0)"), S("Clientes (2)"), S("Compras (0)"), S("Descuento %1 especial (1)"),
                                  S("Pedidos (3)"), S("Zona %2 (2)")}));
            Elegir(w->lcbCategorias, S("Zona"));
            QCOMPARE(w->lcbCategorias->currentText(), S("Zona %2 (2)"));
            // The bound parameter holds the bare stored name without the count suffix. If the name
            // passed through formatting, it would not match the rows stored under "Zona %2".
            QCOMPARE(Dm()->fdqPermisos->ParamByName(S("Categoria")).Value().toString(), S("Zona %2"));
            QCOMPARE(Cards(w->grdPermisosDBCV), (QStringList{S("Norte=1"), S("Sur=0")}));
            Elegir(w->lcbCategorias, S("Descuento"));
            QCOMPARE(w->lcbCategorias->currentText(), S("Descuento %1 especial (1)"));
            QCOMPARE(Cards(w->grdPermisosDBCV), QStringList{S("Aplicar=1")});
        },
        false);
}

void TstPermisosUI::noCategories()
{
    // With the category table empty, the chooser has nothing to offer.
    FDb->Exec(S("delete from Usuarios_Categorias"));
    ModalScript script;
    Abrir(
        script,
        [](TfrmUsuariosPermisos *w) {
            QCOMPARE(w->lcbCategorias->count(), 0);
            QCOMPARE(w->lcbCategorias->currentText(), QString());
            QVERIFY(Cards(w->grdPermisosDBCV).isEmpty());
            // No category means no cards, so the navigator shows "0 de 0" and Edit and Delete are
            // off.
            QCOMPARE(w->grdPermisosDBCV->Navigator()->InfoText(), S("0 de 0"));
            QVERIFY(!w->grdPermisosDBCV->Navigator()->Button(TNavigateBtn::nbEdit)->isEnabled());
            QVERIFY(!w->grdPermisosDBCV->Navigator()->Button(TNavigateBtn::nbDelete)->isEnabled());
        },
        false);
}

void TstPermisosUI::addAndSave()
{
    ModalScript script;
    Abrir(script, [&](TfrmUsuariosPermisos *w) {
        // Queued before Insert is clicked, because the editor is modal and the click returns only
        // after it closes. w is captured by value for use inside the editor step.
        script.Then([w](QDialog *ADialog) {
            // The permission being added is counted while it is edited.
            QCOMPARE(Dm()->fdqPermisos->State(), TDataSetState::dsInsert);
            // The new row counts as record 4 of 4 while the dataset is still in insert state.
            QCOMPARE(w->grdPermisosDBCV->Navigator()->InfoText(), S("4 de 4"));
            auto *e = Ventana<TfrmEditarPermiso>(ADialog);
            QCOMPARE(e->windowTitle(), S("Editar permiso"));
            QCOMPARE(e->size(), QSize(423, 188));
            QCOMPARE(e->dbtCategoria->text(), S("Pedidos"));
            // Generic types (no category) first, then the category's own.
            const QStringList items = Entradas(e->dlcOpcionPermiso);
            // Five entries: three generic types and the two that belong to Pedidos. Each group is
            // sorted before comparing, since only the split between the groups is fixed.
            QCOMPARE(items.size(), 5);
            QStringList generic = items.mid(0, 3);
            generic.sort();
            QCOMPARE(generic, (QStringList{S("Consultar"), S("Exportar"), S("Imprimir")}));
            QStringList own = items.mid(3);
            own.sort();
            QCOMPARE(own, (QStringList{S("Autorizar"), S("Cancelar")}));
            // The new row starts with no option and no access.
            QCOMPARE(e->dlcOpcionPermiso->currentText(), QString());
            QVERIFY(!e->dtsPermiso->isChecked());
            QCOMPARE(e->dtsPermiso->StateText(), S("No"));
            QCOMPARE(e->dtsPermiso->text(), S("Tiene accceso"));

            Elegir(e->dlcOpcionPermiso, S("Cancelar"));
            // Choosing moves the list of types.
            QCOMPARE(Dm()->fdqListaPermisos->FieldByName(S("Permiso"))->AsString(), S("Cancelar"));
            // The switch writes straight into the inserted row, so the field is already true
            // before saving.
            e->dtsPermiso->click();
            QCOMPARE(e->dtsPermiso->StateText(), S("Si"));
            QCOMPARE(Dm()->fdqPermisos->FieldByName(S("Permiso"))->AsBoolean(), true);
            e->btnGuardar->click();
            QCOMPARE(e->result(), mrOk);
        });
        w->grdPermisosDBCV->Navigator()->Button(TNavigateBtn::nbInsert)->click();
        // Saving posted the row and returned the dataset to browse.
        QCOMPARE(Dm()->fdqPermisos->State(), TDataSetState::dsBrowse);
        QCOMPARE(Cards(w->grdPermisosDBCV),
                 (QStringList{S("Autorizar=0"), S("Cancelar=1"), S("Consultar=1"), S("Imprimir=1")}));
        QCOMPARE(w->grdPermisosDBCV->Navigator()->InfoText(), S("4 de 4"));
        // The counts are those of the last reload.
        QCOMPARE(w->lcbCategorias->currentText(), S("Pedidos (3)"));
    });
    // Read after the window closed: Pedidos gained Cancelar with True, and the Clientes rows are
    // untouched.
    QCOMPARE(FDb->Rows(Permisos2, {2}),
             (QStringList{S("Clientes|Consultar|True"), S("Clientes|Editar Credito|False"),
                          S("Pedidos|Autorizar|False"), S("Pedidos|Cancelar|True"), S("Pedidos|Consultar|True"),
                          S("Pedidos|Imprimir|True")}));
    QCOMPARE(script.Shown(), (QStringList{S("Permisos de usuarios"), S("Editar permiso")}));
    // No message box was raised during the add.
    QVERIFY(FBoxes->Boxes().isEmpty());
}

void TstPermisosUI::addAndCancelWritesNothing()
{
    // All rows, ordered by key, are taken before and after, so a write to any user or category
    // would show up.
    const QString all = S("select * from Usuarios_Permisos order by id_usuariopermiso");
    const QStringList before = FDb->Rows(all);
    ModalScript script;
    Abrir(script, [&](TfrmUsuariosPermisos *w) {
        // Cancelled right away, and after choosing.
        script.Then([](QDialog *ADialog) { Ventana<TfrmEditarPermiso>(ADialog)->btnCancelar->click(); });
        w->grdPermisosDBCV->Navigator()->Button(TNavigateBtn::nbInsert)->click();
        // Second insert: an option is chosen and the switch toggled, then Escape closes it. Those
        // changes must be discarded too.
        script.Then([](QDialog *ADialog) {
            auto *e = Ventana<TfrmEditarPermiso>(ADialog);
            Elegir(e->dlcOpcionPermiso, S("Exportar"));
            e->dtsPermiso->click();
            QTest::keyClick(e, Qt::Key_Escape);
            QCOMPARE(e->result(), mrCancel);
        });
        w->grdPermisosDBCV->Navigator()->Button(TNavigateBtn::nbInsert)->click();
        // After both cancellations the dataset is back in browse with the same three cards.
        QCOMPARE(Dm()->fdqPermisos->State(), TDataSetState::dsBrowse);
        QCOMPARE(Cards(w->grdPermisosDBCV), (QStringList{S("Autorizar=0"), S("Consultar=1"), S("Imprimir=1")}));
    });
    QCOMPARE(FDb->Rows(all), before);
}

void TstPermisosUI::emptyOptionKeepsTheWindowOpen()
{
    const QString all = S("select * from Usuarios_Permisos order by id_usuariopermiso");
    const QStringList before = FDb->Rows(all);
    ModalScript script;
    Abrir(script, [&](TfrmUsuariosPermisos *w) {
        script.Then([this](QDialog *ADialog) {
            auto *e = Ventana<TfrmEditarPermiso>(ADialog);
            // Focus is moved off the option box on purpose, so the focus check below shows that
            // the failed save put it back there.
            e->dtsPermiso->setFocus();
            e->btnGuardar->click();
            QCOMPARE(FBoxes->Boxes().size(), 1);
            QCOMPARE(FBoxes->Last().Text, S("Debe escribir o seleccionar Opcion o permiso para poder continuar"));
            // Masking with 0xF0 keeps only the icon bits of the Win32 message box flags, so any
            // button choice is accepted.
            QCOMPARE(FBoxes->Last().Flags & 0xF0, MB_ICONERROR);
            // The editor stays open after the error. Cancel then closes it, and no row is written.
            QVERIFY(e->isVisible());
            QCOMPARE(e->focusWidget(), e->dlcOpcionPermiso);
            e->btnCancelar->click();
        });
        w->grdPermisosDBCV->Navigator()->Button(TNavigateBtn::nbInsert)->click();
    });
    QCOMPARE(FDb->Rows(all), before);
}

void TstPermisosUI::editByDoubleClick()
{
    ModalScript script;
    Abrir(script, [&](TfrmUsuariosPermisos *w) {
        script.Then([](QDialog *ADialog) {
            auto *e = Ventana<TfrmEditarPermiso>(ADialog);
            // Double-clicking edits the current row in place instead of inserting.
            QCOMPARE(Dm()->fdqPermisos->State(), TDataSetState::dsEdit);
            QCOMPARE(e->dbtCategoria->text(), S("Pedidos"));
            QCOMPARE(e->dlcOpcionPermiso->currentText(), S("Autorizar"));
            QCOMPARE(e->dlcOpcionPermiso->count(), 5);
            QVERIFY(!e->dtsPermiso->isChecked());
            // Both the access and the option change before saving. The Autorizar row becomes
            // Cancelar with access, instead of adding a new row.
            e->dtsPermiso->click();
            Elegir(e->dlcOpcionPermiso, S("Cancelar"));
            e->btnGuardar->click();
        });
        TCardView *cards = w->grdPermisosDBCV;
        // Cell 0 of the card, the caption cell, is the point double-clicked.
        const QPoint caption = cards->CellRect(CardRect(w->grdPermisosDBCV, S("Autorizar")), 0).center();
        QTest::mouseDClick(cards->viewport(), Qt::LeftButton, {}, caption);
        QCOMPARE(Cards(w->grdPermisosDBCV), (QStringList{S("Cancelar=1"), S("Consultar=1"), S("Imprimir=1")}));
        // The navigator's Edit button does the same; this time cancelled.
        script.Then([](QDialog *ADialog) {
            auto *e = Ventana<TfrmEditarPermiso>(ADialog);
            QCOMPARE(e->dlcOpcionPermiso->currentText(), S("Cancelar"));
            // The toggle is dropped by Cancel, so Cancelar stays checked.
            e->dtsPermiso->click();
            e->btnCancelar->click();
        });
        w->grdPermisosDBCV->Navigator()->Button(TNavigateBtn::nbEdit)->click();
        QCOMPARE(Cards(w->grdPermisosDBCV), (QStringList{S("Cancelar=1"), S("Consultar=1"), S("Imprimir=1")}));
    });
    // The database confirms the edit replaced Autorizar rather than adding a row.
    QCOMPARE(FDb->Rows(Permisos2, {2}),
             (QStringList{S("Clientes|Consultar|True"), S("Clientes|Editar Credito|False"),
                          S("Pedidos|Cancelar|True"), S("Pedidos|Consultar|True"), S("Pedidos|Imprimir|True")}));
}

void TstPermisosUI::checkBoxOnACardWritesAtOnce()
{
    ModalScript script;
    Abrir(script, [&](TfrmUsuariosPermisos *w) {
        TCardView *cards = w->grdPermisosDBCV;
        // The click targets the check box in cell 1 of the Autorizar card.
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, {},
                          cards->CheckRect(CardRect(w->grdPermisosDBCV, S("Autorizar")), 1).center());
        QCOMPARE(Cards(w->grdPermisosDBCV), (QStringList{S("Autorizar=1"), S("Consultar=1"), S("Imprimir=1")}));
        // The click posts at once: the dataset is back in browse, and the database already holds
        // True while the window is still open.
        QCOMPARE(Dm()->fdqPermisos->State(), TDataSetState::dsBrowse);
        QCOMPARE(FDb->Rows(S("select Permiso from Usuarios_Permisos where Opcion = 'Autorizar'")),
                 QStringList{S("True")});
        // Space on the focused check cell.
        cards->setFocus();
        // Locate makes Consultar the current card, and focused row 1 is its check cell. Space then
        // toggles it from checked to unchecked.
        QVERIFY(Dm()->fdqPermisos->Locate(S("Opcion"), S("Consultar")));
        cards->SetFocusedRow(1);
        QTest::keyClick(cards, Qt::Key_Space);
        // The query pins user, category and option, since Consultar also exists under Clientes.
        QCOMPARE(FDb->Rows(S("select Permiso from Usuarios_Permisos where id_usuario = 2 and Opcion = 'Consultar' "
                             "and Categoria = 'Pedidos'")),
                 QStringList{S("False")});
    });
}

void TstPermisosUI::deleteAsksFirst()
{
    ModalScript script;
    Abrir(script, [&](TfrmUsuariosPermisos *w) {
        // Imprimir is made current so that Delete targets it.
        QVERIFY(Dm()->fdqPermisos->Locate(S("Opcion"), S("Imprimir")));
        // The answer is set before the click because the box appears inside the click. Cancel
        // keeps all three cards.
        FBoxes->Answer(IDCANCEL);
        w->grdPermisosDBCV->Navigator()->Button(TNavigateBtn::nbDelete)->click();
        QCOMPARE(FBoxes->Boxes().size(), 1);
        QCOMPARE(FBoxes->Last().Text, S("Delete record?"));
        QCOMPARE(FBoxes->Last().Flags, MB_OKCANCEL | MB_ICONQUESTION);
        QCOMPARE(Cards(w->grdPermisosDBCV).size(), 3);
        FBoxes->Answer(IDOK);
        w->grdPermisosDBCV->Navigator()->Button(TNavigateBtn::nbDelete)->click();
        // The box count keeps growing over the test, so the second question makes two.
        QCOMPARE(FBoxes->Boxes().size(), 2);
        QCOMPARE(Cards(w->grdPermisosDBCV), (QStringList{S("Autorizar=0"), S("Consultar=1")}));
    });
    // Only Imprimir is gone from Pedidos.
    QCOMPARE(FDb->Rows(S("select Opcion from Usuarios_Permisos where id_usuario = 2 and Categoria = 'Pedidos' "
                         "order by Opcion")),
             (QStringList{S("Autorizar"), S("Consultar")}));
    // The confirmation went through the presenter, not through a dialog the script sees.
    QCOMPARE(script.Shown(), QStringList{S("Permisos de usuarios")});
}

void TstPermisosUI::postFailureIsShownAndTheWindowStays()
{
    // An insert trigger that aborts every insert with its own message, so posting the new row
    // fails.
    FDb->Exec(S("create trigger NoInsert before insert on Usuarios_Permisos begin select raise(abort, 'sin "
                "escritura'); end"));
    ModalScript script;
    Abrir(script, [&](TfrmUsuariosPermisos *w) {
        script.Then([](QDialog *ADialog) {
            auto *e = Ventana<TfrmEditarPermiso>(ADialog);
            Elegir(e->dlcOpcionPermiso, S("Exportar"));
            e->btnGuardar->click();
        });
        TDBNavigator *navigator = w->grdPermisosDBCV->Navigator();
        navigator->Button(TNavigateBtn::nbInsert)->click();
        // The failure reaches the user as one error box whose text carries the trigger's message.
        QCOMPARE(FBoxes->Boxes().size(), 1);
        QVERIFY2(FBoxes->Last().Text.contains(S("sin escritura")), qPrintable(FBoxes->Last().Text));
        QCOMPARE(FBoxes->Last().Flags & 0xF0, MB_ICONERROR);
        // The main window stays open after the failed post.
        QVERIFY(w->isVisible());
        // The failed row is gone: nothing is posted again, and both buttons work.
        QCOMPARE(Dm()->fdqPermisos->State(), TDataSetState::dsBrowse);
        QCOMPARE(Cards(w->grdPermisosDBCV), (QStringList{S("Autorizar=0"), S("Consultar=1"), S("Imprimir=1")}));
        QVERIFY(navigator->Button(TNavigateBtn::nbEdit)->isEnabled());

        // A failed edit likewise.
        FDb->Exec(S("create trigger NoUpdate before update on Usuarios_Permisos begin select raise(abort, 'sin "
                    "cambios'); end"));
        QVERIFY(Dm()->fdqPermisos->Locate(S("Opcion"), S("Autorizar")));
        script.Then([](QDialog *ADialog) {
            auto *e = Ventana<TfrmEditarPermiso>(ADialog);
            e->dtsPermiso->click();
            e->btnGuardar->click();
        });
        navigator->Button(TNavigateBtn::nbEdit)->click();
        // The failed edit adds a second box, and Autorizar still shows unchecked, so the toggle
        // was dropped.
        QCOMPARE(FBoxes->Boxes().size(), 2);
        QVERIFY2(FBoxes->Last().Text.contains(S("sin cambios")), qPrintable(FBoxes->Last().Text));
        QCOMPARE(Dm()->fdqPermisos->State(), TDataSetState::dsBrowse);
        QCOMPARE(Cards(w->grdPermisosDBCV), (QStringList{S("Autorizar=0"), S("Consultar=1"), S("Imprimir=1")}));
        QVERIFY(navigator->Button(TNavigateBtn::nbEdit)->isEnabled());

        // Once the database takes writes again, the next Insert opens the window and saves.
        FDb->Exec(S("drop trigger NoInsert"));
        FDb->Exec(S("drop trigger NoUpdate"));
        script.Then([](QDialog *ADialog) {
            auto *e = Ventana<TfrmEditarPermiso>(ADialog);
            Elegir(e->dlcOpcionPermiso, S("Exportar"));
            e->btnGuardar->click();
        });
        navigator->Button(TNavigateBtn::nbInsert)->click();
        // No new box, and Exportar is added unchecked because the switch was not touched.
        QCOMPARE(FBoxes->Boxes().size(), 2);
        QCOMPARE(Cards(w->grdPermisosDBCV),
                 (QStringList{S("Autorizar=0"), S("Consultar=1"), S("Exportar=0"), S("Imprimir=1")}));
    });
    // Three editors opened in all, one for each Insert or Edit click.
    QCOMPARE(script.Shown(), (QStringList{S("Permisos de usuarios"), S("Editar permiso"), S("Editar permiso"),
                                          S("Editar permiso")}));
    // Exactly one Exportar row exists: the failed insert left nothing behind.
    QCOMPARE(FDb->Rows(S("select count(*) from Usuarios_Permisos where Opcion = 'Exportar'")), QStringList{S("1")});
    // Autorizar is still False after the failed update.
    QCOMPARE(FDb->Rows(S("select Permiso from Usuarios_Permisos where id_usuario = 2 and Opcion = 'Autorizar'")),
             QStringList{S("False")});
}

void TstPermisosUI::copyDialog()
{
    ModalScript script;
    Abrir(script, [&](TfrmUsuariosPermisos *w) {
        ElegirUsuario(w, S("Usuario sin Acceso"));
        Elegir(w->lcbCategorias, S("Pedidos"));
        // The user "Usuario sin Acceso" (id 3) has only Consultar under Pedidos.
        QCOMPARE(Cards(w->grdPermisosDBCV), QStringList{S("Consultar=1")});
        script.Then([](QDialog *ADialog) {
            auto *d = Ventana<TfrmDuplicarPermisos>(ADialog);
            // The global pointer is set while the dialog is open and null again once the click
            // returns.
            QCOMPARE(frmDuplicarPermisos.data(), d);
            QCOMPARE(d->windowTitle(), S("Duplicar permisos"));
            QCOMPARE(d->size(), QSize(624, 109));
            QCOMPARE(d->lblUsuario->text(), S("Seleccione el usuario para copiar los permisos:"));
            // The users are listed by id rather than by name, and the list includes the
            // destination user itself.
            QCOMPARE(Entradas(d->lcbUsuario),
                     (QStringList{S("Administrador del sistema"), S("Vendedor de Prueba"), S("Usuario sin Acceso")}));
            QVERIFY(!d->btnGuardar->isEnabled());
            // The save button stays off and IDUsuario is 0 until a user is chosen.
            QCOMPARE(d->IDUsuario(), 0);
            Elegir(d->lcbUsuario, S("Vendedor"));
            QVERIFY(d->btnGuardar->isEnabled());
            // Choosing the Vendedor gives id 2, the source of the copy.
            QCOMPARE(d->IDUsuario(), 2);
            // Choosing does not move the users list: its user is the destination.
            QCOMPARE(UsuarioActual(), 3);
            // Index -1 clears the choice, which turns the save button off again.
            d->lcbUsuario->Elegir(-1);
            QVERIFY(!d->btnGuardar->isEnabled());
            Elegir(d->lcbUsuario, S("Vendedor"));
            d->btnGuardar->click();
            QCOMPARE(d->result(), mrOk);
        });
        w->grdPermisosDBCV->Navigator()->Button(TNavigateBtn::nbCustom)->click();
        QVERIFY(!frmDuplicarPermisos);
        // Only what was missing was added; the cards are reloaded, the counts are not.
        QCOMPARE(Cards(w->grdPermisosDBCV), (QStringList{S("Autorizar=0"), S("Consultar=1"), S("Imprimir=1")}));
        // The count suffix still reads 1, because the counts were not reloaded.
        QCOMPARE(w->lcbCategorias->currentText(), S("Pedidos (1)"));
    });
    // The copy spans every category of the source: the Clientes rows arrived too.
    QCOMPARE(FDb->Rows(Permisos2, {3}),
             (QStringList{S("Clientes|Consultar|True"), S("Clientes|Editar Credito|False"),
                          S("Pedidos|Autorizar|False"), S("Pedidos|Consultar|True"), S("Pedidos|Imprimir|True")}));
    // The source user still has its five rows (two under Clientes, three under Pedidos), so
    // copying left it unchanged.
    QCOMPARE(FDb->Rows(S("select count(*) from Usuarios_Permisos where id_usuario = 2")), QStringList{S("5")});
    QCOMPARE(script.Shown(), (QStringList{S("Permisos de usuarios"), S("Duplicar permisos")}));
}

void TstPermisosUI::copyCancelled()
{
    const QString all = S("select * from Usuarios_Permisos order by id_usuariopermiso");
    const QStringList before = FDb->Rows(all);
    ModalScript script;
    Abrir(script, [&](TfrmUsuariosPermisos *w) {
        // The administrator becomes the destination. Cancel after choosing a source must write
        // nothing, which the before and after comparison shows.
        ElegirUsuario(w, S("Administrador del sistema"));
        script.Then([](QDialog *ADialog) {
            auto *d = Ventana<TfrmDuplicarPermisos>(ADialog);
            Elegir(d->lcbUsuario, S("Vendedor"));
            d->btnCancelar->click();
        });
        w->grdPermisosDBCV->Navigator()->Button(TNavigateBtn::nbCustom)->click();
    });
    QCOMPARE(FDb->Rows(all), before);
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstPermisosUI)
#include "tst_permisosui.moc"
