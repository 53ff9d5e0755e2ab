#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TButtonEdit;
class TCardView;
class TToggleSwitch;

// The configurator's window: the stored default connection and the
// multi-database settings; "Probar" tests the connection on screen, "Guardar"
// stores everything and ends the program; closing it stores nothing.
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

    // Components.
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
    QLineEdit *txtBase;
    QLineEdit *txtUsuario;
    TButtonEdit *txtClave;
    QPushButton *btnProbar;
    QWidget *tabBases;
    TCardView *grdBases;
    QPushButton *btnGuardar;

private:
    void ActualizarBases();
    void AvisarClavesIlegibles(const QStringList &AMensajes);
    void CrearComponentes();
    // Runs an event handler: an error reaches the application's error box.
    void Manejar(void (TfrmDBConfig::*AHandler)());

    bool FCreando = false;
    // Section DB's password could not be deciphered at start.
    bool FClaveIlegible = false;
};

// The program's window, set when the program creates it.
extern TfrmDBConfig *frmDBConfig;
