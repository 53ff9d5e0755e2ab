/*
 * Keeps a list of named input controls of one window and checks them on request, finding each
 * control's value through Qt's meta-object system. Validar walks a copy of the list in
 * registration order, fails empty controls and hands filled ones to OnValidar. Each failure is
 * recorded in Errores through Fallo, and success is reported through OnValidarExtra and OnSuccess.
 * Registration rejects a name or a control that is already listed.
 */
#include "Xelta.Validacion.Types.h"

#include "messages/Xelta.Mensajes.h"
#include "platform/text/Format.h"

#include <QMetaObject>
#include <QMetaProperty>

TCustomValidacion::TCustomValidacion()
    : FMensajeDefault(QStringLiteral("Debe escribir o seleccionar %s para poder continuar"))
{
}

TCustomValidacion::~TCustomValidacion()
{
    FControles.clear();
    FErrores.clear();
}

QMetaProperty TCustomValidacion::Propiedad(const TControl *AControl, const QString &APropiedad)
{
    if (AControl == nullptr)
        return {};
    const QMetaObject *meta = AControl->metaObject();
    // Text maps to the USER property rather than a property literally named Text, so a line edit
    // answers with text and a spin box with value.
    if (APropiedad.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0) {
        const QMetaProperty user = meta->userProperty();
        // A rich text editor's input is HTML, which is never empty, not even
        // for an empty editor; what the user typed is its plain text.
        if (user.isValid() && qstrcmp(user.name(), "html") == 0) {
            // Without a plainText property, the html property is kept as it is.
            const int plain = meta->indexOfProperty("plainText");
            if (plain >= 0)
                return meta->property(plain);
        }
        return user;
    }
    // Other names take the first property whose name matches in any letter case, inherited
    // properties included.
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (APropiedad.compare(QLatin1String(property.name()), Qt::CaseInsensitive) == 0)
            return property;
    }
    return {};
}

bool TCustomValidacion::TienePropiedad(const TControl *AControl, const QString &APropiedad) const
{
    const QMetaProperty property = Propiedad(AControl, APropiedad);
    return property.isValid() && property.isReadable();
}

bool TCustomValidacion::TieneText(const TControl *AControl) const
{
    return TienePropiedad(AControl, QStringLiteral("Text"));
}

bool TCustomValidacion::TieneValue(const TControl *AControl) const
{
    return TienePropiedad(AControl, QStringLiteral("Value"));
}

bool TCustomValidacion::TieneNumber(const TControl *AControl) const
{
    return TienePropiedad(AControl, QStringLiteral("Number"));
}

bool TCustomValidacion::TieneItemIndex(const TControl *AControl) const
{
    return TienePropiedad(AControl, QStringLiteral("ItemIndex"));
}

bool TCustomValidacion::EstaVacio(const TControl *AControl) const
{
    if (!TieneText(AControl))
        return true;
    // The value is converted to text, so a spin box holding 0 reads as "0" and is not empty.
    return Propiedad(AControl, QStringLiteral("Text")).read(AControl).toString().isEmpty();
}

void TCustomValidacion::Fallo(TControl *AControl, const QString &ANombre)
{
    // The name is recorded before OnError runs, so a handler already finds it in Errores.
    FErrores.append(ANombre);
    if (FOnError)
        FOnError(AControl, ANombre);
}

bool TCustomValidacion::Validar()
{
    FErrores.clear();
    bool correcto = true;
    // A copy: handlers may register or remove controls while the run goes on.
    const QList<TEntrada> entradas = FControles;
    for (const TEntrada &entrada : entradas) {
        TControl *control = entrada.Control.data();
        // A destroyed control gives nullptr, which has no Text, so it is skipped like a
        // display-only widget.
        if (!TieneText(control))
            continue;
        bool fallo = false;
        // An empty control fails even when UsarMensajeDefault is off, and it is never passed to
        // OnValidar.
        if (EstaVacio(control)) {
            fallo = true;
            Fallo(control, entrada.Nombre);
            if (FUsarMensajeDefault) {
                XeltaMsg->ShowMsgError(FMensajeDefault, QVariantList{entrada.Nombre});
                // The box or a handler may have destroyed the control.
                if (entrada.Control)
                    entrada.Control->setFocus(Qt::OtherFocusReason);
            }
        } else if (FOnValidar) {
            FOnValidar(control, entrada.Nombre, fallo);
            if (fallo)
                Fallo(control, entrada.Nombre);
        }
        // Example: A is filled, B and C are empty. With DetenerPrimerError, Errores ends as [B]
        // and the loop stops; without it, Errores ends as [B, C]. Both runs return false.
        if (fallo) {
            correcto = false;
            if (FDetenerPrimerError)
                break;
        }
    }
    // OnValidarExtra may still turn the answer false, which also keeps OnSuccess from running.
    if (correcto && FOnValidarExtra)
        FOnValidarExtra(correcto);
    if (correcto && FOnSuccess)
        FOnSuccess(this);
    return correcto;
}

int TCustomValidacion::Agregar(const QString &ANombre, TControl *AControl)
{
    // Names compare without letter case, so "Nombre" and "NOMBRE" clash.
    if (Existe(ANombre) >= 0 || Existe(AControl) >= 0)
        throw EControlExistente(
            Format(QStringLiteral("El control %s ya esta en la lista de validacion"), {ANombre}));
    FControles.append(TEntrada{ANombre, AControl});
    // The new entry is always appended last, so its position is the size minus one.
    return int(FControles.size()) - 1;
}

int TCustomValidacion::Existe(const QString &ANombre) const
{
    for (int i = 0; i < FControles.size(); ++i)
        if (FControles.at(i).Nombre.compare(ANombre, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TCustomValidacion::Existe(const TControl *AControl) const
{
    for (int i = 0; i < FControles.size(); ++i)
        if (FControles.at(i).Control.data() == AControl)
            return i;
    return -1;
}

void TCustomValidacion::Remover(const QString &ANombre)
{
    const int index = Existe(ANombre);
    if (index >= 0)
        FControles.removeAt(index);
}

void TCustomValidacion::Remover(const TControl *AControl)
{
    const int index = Existe(AControl);
    if (index >= 0)
        FControles.removeAt(index);
}

void TCustomValidacion::Remover(int AIndex)
{
    if (AIndex < 0)
        return;
    if (AIndex >= FControles.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    FControles.removeAt(AIndex);
}

void TCustomValidacion::Limpiar()
{
    FControles.clear();
}

TControl *TCustomValidacion::Controles(const QString &ANombre) const
{
    const int index = Existe(ANombre);
    if (index < 0)
        throw EControlNoEncontrado(Format(QStringLiteral("El control %s no se encontro"), {ANombre}));
    // The registered control may have been destroyed, in which case this gives nullptr rather than
    // raising.
    return FControles.at(index).Control.data();
}
