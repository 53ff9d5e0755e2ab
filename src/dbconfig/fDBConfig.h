#pragma once

#include "service/ServicioConfiguracion.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QCompleter;
class QEventLoop;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TButtonEdit;
class TCardView;
class TPruebasBases;
class TToggleSwitch;
struct TDatosPrueba;
struct TResultadoPrueba;

// The cards of "Mult Base", one per database of bases.ini: the description
// as the title, then server, database, user and the masked password; the
// navigator adds, deletes, edits, posts and cancels, and counts
// "[RecordIndex] de [RecordCount]"; its own button, "Probar base", is the
// owner's to handle.
void ConfigurarTarjetasBases(TCardView *AView);

// The configurator's window: the stored default connection and the
// multi-database settings; "Probar" tests the connection on screen (and, on
// SQL Server, offers the server's databases in "Base"), "Probar base" and
// "Probar todas" test the cards of "Mult Base" without blocking the window,
// "Guardar" stores everything and ends the program; closing it stores
// nothing. Laid
// out by layouts: the designed size, grown (never shrunk) when the font or
// the texts need more; not resizable by the user.
class TfrmDBConfig : public QWidget
{
    Q_OBJECT

public:
    // The client identifier under which the folder dialog remembers its
    // last folder.
    static QString IdDialogoBases() { return QStringLiteral("{04E095FD-B2A5-4582-A12C-29AD77E37B72}"); }

    // Needs dmDBConfig. Errors (a missing crypt library among them)
    // propagate; stored passwords that cannot be deciphered (those of the
    // data module's start too) are shown once in one box and left empty.
    explicit TfrmDBConfig(QWidget *AOwner = nullptr);
    ~TfrmDBConfig() override;

    // Event handlers.
    void btnProbarClick();
    void btnGuardarClick();
    void swiMultibaseClick();
    void bedBasesINIPropertiesButtonClick();
    void txtClavePropertiesButtonClick();
    // With the embedded engine: picks the database file; on SQL Server,
    // after a "Probar" that listed them, drops down the server's databases.
    void txtBasePropertiesButtonClick();
    // Tests the current card, or every card, each on its own connection and
    // thread; the result shows on the card.
    void btnProbarBaseClick();
    void btnProbarTodasClick();

protected:
    // Closing during a test drops the test, as "Cancelar" does.
    void closeEvent(QCloseEvent *AEvent) override;
    bool event(QEvent *AEvent) override;

private:
    // Components; tests and tools reach them by their object names, a
    // screen reader by their accessible names.
    QWidget *pnlTop;
    TToggleSwitch *swiMultibase;
    QLabel *lblBasesINI;
    TButtonEdit *bedBasesINI;
    QTabWidget *pclConfiguracion;
    QWidget *tabBaseDefault;
    QLabel *lblServidor;
    QLabel *lblBase;
    QLabel *lblUsuario;
    QLabel *lblClave;
    QLineEdit *txtServidor;
    TButtonEdit *txtBase;
    QLineEdit *txtUsuario;
    TButtonEdit *txtClave;
    QPushButton *btnProbar;
    // With the embedded engine: says that server, user and password are not used.
    QLabel *lblNotaMotor;
    QWidget *tabBases;
    TCardView *grdBases;
    QPushButton *btnProbarTodas;
    QPushButton *btnGuardar;

    // Runs the test on a thread of its own while the wait window shows what
    // is tried and the seconds gone, with "Cancelar". No result when the
    // user cancelled or the window was closed or destroyed meanwhile (then
    // nothing of the window may be touched: ASelf tells).
    static std::optional<TResultadoPrueba> Probar(const QPointer<TfrmDBConfig> &ASelf, const TDatosPrueba &ADatos,
                                                  const QString &AObjetivo);
    void ActualizarBases();
    void AvisarClavesIlegibles(const QStringList &AMensajes);
    void CrearComponentes();
    // The window's fixed size: the designed one, or more when the texts and
    // the font need it.
    void AjustarTamano();
    // The text boxes as the engine of config.ini uses them.
    void MostrarMotor();
    // "Base" offers these databases (none: the drop-down goes).
    void OfrecerBasesServidor(const QStringList &ABases);
    // The connection of the card of model row ACard.
    TServicioConfiguracion::TConexion ConexionTarjeta(int ACard) const;

    bool FCreando = false;
    bool FSQLite = false;
    QPointer<QEventLoop> FEsperaPrueba;
    TPruebasBases *FPruebasBases;
    QCompleter *FBasesServidor;
    // Section DB's password could not be deciphered at start.
    bool FClaveIlegible = false;
};

// The program's window, set when the program creates it.
extern TfrmDBConfig *frmDBConfig;
