#pragma once

#include "platform/text/Exceptions.h"

#include <QString>

class TIniFile;
class TXeltaConfigBase;

// The longest password the SQL Server driver passes on: FreeTDS cuts a longer
// one silently, so that it could never log in.
constexpr int LongitudMaximaClave = 128;

XELTA_DECLARE_EXCEPTION(EClaveMuyLarga, Exception)

// Refuses a password longer than LongitudMaximaClave before it is saved
// (window and command line alike), with a message that gives the limit and
// never the password. ADeQuien names whose password it is ("la base
// \"Norte\""); empty for the connection of section DB.
void RevisarLongitudClave(const QString &AClave, const QString &ADeQuien);

// A stored password that the crypt library refuses to decipher (another key,
// a damaged text): the message names the file, the section and the key and
// gives the library's reason, never the stored value.
XELTA_DECLARE_EXCEPTION(EClaveIlegible, Exception)

// Deciphers a password stored in AArchivo, section ASeccion, key AClave.
// Only the library's verdict on the text becomes EClaveIlegible; a missing
// library stays the error it is, since nothing could be saved without it.
QString DescifrarClaveGuardada(const QString &AGuardada, const QString &AArchivo, const QString &ASeccion,
                               const QString &AClave);

// Whether a stored password deciphers to AClave: a save that would store the
// same password keeps the stored cipher text. A text the library refuses is
// a different password; a missing library raises as above.
bool ClaveGuardadaIgual(const QString &AGuardada, const QString &AClave);

// One database connection. The password is held only in its stored form:
// enciphered through TXeltaCrypt while UsarHASH is on (the default).
class TXeltaDatosBaseCustom
{
public:
    TXeltaDatosBaseCustom();
    virtual ~TXeltaDatosBaseCustom();
    TXeltaDatosBaseCustom(const TXeltaDatosBaseCustom &) = delete;
    TXeltaDatosBaseCustom &operator=(const TXeltaDatosBaseCustom &) = delete;

    // Copies Servidor, Base and Usuario, then sets Clave from ADatos.Clave():
    // deciphered by the source's rule, enciphered again by this record's.
    virtual void Asignar(const TXeltaDatosBaseCustom &ADatos);

    const QString &Servidor() const { return FServidor; }
    void SetServidor(const QString &AValue) { FServidor = AValue; }
    const QString &Base() const { return FBase; }
    void SetBase(const QString &AValue) { FBase = AValue; }
    const QString &Usuario() const { return FUsuario; }
    void SetUsuario(const QString &AValue) { FUsuario = AValue; }

    // The plain password. Each read and each write calls the crypt library
    // once; a failed write leaves the stored form as it was.
    QString Clave() const { return GetClave(); }
    void SetClave(const QString &AValue);

    bool UsarHASH() const { return FUsarHASH; }
    void SetUsarHASH(bool AValue) { FUsarHASH = AValue; }

protected:
    QString GetClave() const;

    QString FServidor;
    QString FBase;
    QString FUsuario;
    QString FClave; // stored form
    bool FUsarHASH = true;
};

// A connection record kept in section DB of its owner's settings file.
class TXeltaDatosBase : public TXeltaDatosBaseCustom
{
public:
    // AOwner is not owned; it may be null for a record that is never loaded
    // or saved.
    explicit TXeltaDatosBase(TXeltaConfigBase *AOwner);
    ~TXeltaDatosBase() override;

    using TXeltaDatosBaseCustom::Asignar;
    // As the inherited Asignar, then copies Descripcion.
    void Asignar(const TXeltaDatosBase &ADatos);

    // Reads Clave (stored form, not deciphered), Servidor, Base and Usuario,
    // each empty when absent; Descripcion becomes Base.
    void CargarConfig();
    // Writes Clave (stored form), Servidor, Base and Usuario, in this order,
    // in one locked step of the file, so no other writer sees half a section.
    void GuardarConfig();
    // The plain password, deciphered from the stored form; EClaveIlegible
    // names the owner's file, section DB and key Clave when that fails.
    QString ClaveGuardada() const;

    const QString &Descripcion() const { return FDescripcion; }
    void SetDescripcion(const QString &AValue) { FDescripcion = AValue; }
    TXeltaConfigBase *Owner() const { return FOwner; }

private:
    TIniFile &Ini() const;

    TXeltaConfigBase *FOwner;
    QString FDescripcion;
};
