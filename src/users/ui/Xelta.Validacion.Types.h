#pragma once

#include "platform/text/Exceptions.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QMetaProperty;

// Any widget can be registered; what decides whether it takes part is its
// meta-object (see TienePropiedad).
using TControl = QWidget;

XELTA_DECLARE_EXCEPTION(ExcepcionValidacion, Exception)
XELTA_DECLARE_EXCEPTION(EControlNoEncontrado, ExcepcionValidacion)
XELTA_DECLARE_EXCEPTION(EControlExistente, ExcepcionValidacion)

class TCustomValidacion;

// The window's own check of one control: set AError to true to fail it.
using TValidarEvent = std::function<void(TControl *Sender, const QString &Nombre, bool &AError)>;
// The window's own check of the whole input: set ACorrecto to false to fail.
using TValidarExtraEvent = std::function<void(bool &ACorrecto)>;
// A control failed.
using TValidarError = std::function<void(TControl *Sender, const QString &Nombre)>;
// The validation passed; Sender is the validation object.
using TValidacionNotifyEvent = std::function<void(TCustomValidacion *Sender)>;

// A list of named, required input controls of one window (not owned), checked
// on request by Validar. Names compare without letter case.
//
// Properties are looked up through Qt's meta-object system. "Text" is the
// control's USER property, the value the user edits (QLineEdit::text,
// QComboBox::currentText, QSpinBox::value...), so input controls take part
// and display-only widgets such as QLabel, whose text is no USER property, do
// not. Other names match a property of the same name in any letter case
// ("Value" finds QSpinBox::value).
class TCustomValidacion
{
public:
    TCustomValidacion();
    virtual ~TCustomValidacion();
    TCustomValidacion(const TCustomValidacion &) = delete;
    TCustomValidacion &operator=(const TCustomValidacion &) = delete;

    virtual bool TienePropiedad(const TControl *AControl, const QString &APropiedad) const;
    virtual bool TieneText(const TControl *AControl) const;
    virtual bool TieneValue(const TControl *AControl) const;
    virtual bool TieneNumber(const TControl *AControl) const;
    virtual bool TieneItemIndex(const TControl *AControl) const;
    // True without a Text; otherwise whether its value, as text, is empty
    // (blanks are content).
    virtual bool EstaVacio(const TControl *AControl) const;

    // Checks the controls in registration order: an empty one fails (and,
    // with UsarMensajeDefault, gets the standard message and the focus); a
    // filled one goes to OnValidar. Then OnValidarExtra and OnSuccess run
    // while the answer is still true.
    virtual bool Validar();

    // Position of the new entry (from 0). EControlExistente when the name
    // or the control is already registered.
    int Agregar(const QString &ANombre, TControl *AControl);
    // Position, or -1.
    int Existe(const QString &ANombre) const;
    int Existe(const TControl *AControl) const;
    // Nothing when absent.
    void Remover(const QString &ANombre);
    void Remover(const TControl *AControl);
    // Nothing for a negative position; EListError at or beyond the end.
    void Remover(int AIndex);
    // Errores is kept until the next Validar.
    void Limpiar();
    // EControlNoEncontrado when the name is not registered.
    TControl *Controles(const QString &ANombre) const;

    const QStringList &Errores() const { return FErrores; }
    int ErrorCount() const { return int(FErrores.size()); }
    bool Correcto() const { return FErrores.isEmpty(); }

    bool UsarMensajeDefault() const { return FUsarMensajeDefault; }
    void SetUsarMensajeDefault(bool AValue) { FUsarMensajeDefault = AValue; }
    // A Format pattern; %s receives the control's name.
    const QString &MensajeDefault() const { return FMensajeDefault; }
    void SetMensajeDefault(const QString &AValue) { FMensajeDefault = AValue; }
    bool DetenerPrimerError() const { return FDetenerPrimerError; }
    void SetDetenerPrimerError(bool AValue) { FDetenerPrimerError = AValue; }

    const TValidarEvent &OnValidar() const { return FOnValidar; }
    void SetOnValidar(TValidarEvent AHandler) { FOnValidar = std::move(AHandler); }
    const TValidarExtraEvent &OnValidarExtra() const { return FOnValidarExtra; }
    void SetOnValidarExtra(TValidarExtraEvent AHandler) { FOnValidarExtra = std::move(AHandler); }
    const TValidarError &OnError() const { return FOnError; }
    void SetOnError(TValidarError AHandler) { FOnError = std::move(AHandler); }
    const TValidacionNotifyEvent &OnSuccess() const { return FOnSuccess; }
    void SetOnSuccess(TValidacionNotifyEvent AHandler) { FOnSuccess = std::move(AHandler); }

protected:
    // The property a name stands for (see the class comment); invalid when
    // the control has none.
    static QMetaProperty Propiedad(const TControl *AControl, const QString &APropiedad);

private:
    struct TEntrada
    {
        QString Nombre;
        // A control destroyed while registered reads as nullptr and is skipped.
        QPointer<TControl> Control;
    };

    void Fallo(TControl *AControl, const QString &ANombre);

    QList<TEntrada> FControles;
    QStringList FErrores;
    TValidarEvent FOnValidar;
    TValidacionNotifyEvent FOnSuccess;
    bool FUsarMensajeDefault = true;
    QString FMensajeDefault;
    TValidarError FOnError;
    TValidarExtraEvent FOnValidarExtra;
    bool FDetenerPrimerError = true;
};
