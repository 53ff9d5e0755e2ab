/*
 * Implements the connection record: the password lives in FClave in stored form, enciphered
 * through TXeltaCrypt only while FUsarHASH is set, so plain reads and writes go through GetClave
 * and SetClave. TXeltaDatosBase copies fields between records and moves them to and from section
 * DB of its owner's settings file. Free helpers decipher or compare a stored password and reject
 * overlong ones.
 */
#include "Xelta.Config.DatosBase.h"

#include "Xelta.Config.Base.h"
#include "Xelta.Crypt.h"
#include "platform/ini/IniFiles.h"
#include "platform/text/Exceptions.h"

namespace {
const QString kSeccion = QStringLiteral("DB");
}

QString DescifrarClaveGuardada(const QString &AGuardada, const QString &AArchivo, const QString &ASeccion,
                               const QString &AClave)
{
    try {
        // Only ECryptError is caught, so an EOSError for a missing library or export passes
        // through unchanged.
        return TXeltaCrypt::Decrypt(AGuardada);
    } catch (const ECryptError &e) {
        throw EClaveIlegible(QStringLiteral("%1, sección [%2], entrada %3: no se pudo descifrar la clave guardada (%4)")
                                 .arg(AArchivo, ASeccion, AClave, e.Message()));
    }
}

bool ClaveGuardadaIgual(const QString &AGuardada, const QString &AClave)
{
    try {
        return TXeltaCrypt::Decrypt(AGuardada) == AClave;
    } catch (const ECryptError &) {
        return false;
    }
}

TXeltaDatosBaseCustom::TXeltaDatosBaseCustom() = default;

TXeltaDatosBaseCustom::~TXeltaDatosBaseCustom() = default;

void TXeltaDatosBaseCustom::Asignar(const TXeltaDatosBaseCustom &ADatos)
{
    FServidor = ADatos.Servidor();
    FBase = ADatos.Base();
    FUsuario = ADatos.Usuario();
    // FUsarHASH itself is not copied: a plain "abc" from a source with hashing off is stored here
    // as Encrypt("abc") when this record hashes.
    SetClave(ADatos.Clave());
}

QString TXeltaDatosBaseCustom::GetClave() const
{
    // A refused cipher text surfaces here as a bare ECryptError, without the file and key that
    // ClaveGuardada adds.
    return FUsarHASH ? TXeltaCrypt::Decrypt(FClave) : FClave;
}

void TXeltaDatosBaseCustom::SetClave(const QString &AValue)
{
    FClave = FUsarHASH ? TXeltaCrypt::Encrypt(AValue) : AValue;
}

TXeltaDatosBase::TXeltaDatosBase(TXeltaConfigBase *AOwner)
    : FOwner(AOwner)
{
}

TXeltaDatosBase::~TXeltaDatosBase() = default;

void TXeltaDatosBase::Asignar(const TXeltaDatosBase &ADatos)
{
    TXeltaDatosBaseCustom::Asignar(ADatos);
    FDescripcion = ADatos.Descripcion();
}

TIniFile &TXeltaDatosBase::Ini() const
{
    if (!FOwner || !FOwner->INIConfig())
        throw Exception(QStringLiteral("The connection record has no settings file"));
    return *FOwner->INIConfig();
}

void TXeltaDatosBase::CargarConfig()
{
    const TIniFile &ini = Ini();
    // Assigned straight to the field, bypassing SetClave, so the file's text is kept as the stored
    // form rather than enciphered again.
    FClave = ini.ReadString(kSeccion, QStringLiteral("Clave"), QString());
    FServidor = ini.ReadString(kSeccion, QStringLiteral("Servidor"), QString());
    FBase = ini.ReadString(kSeccion, QStringLiteral("Base"), QString());
    FUsuario = ini.ReadString(kSeccion, QStringLiteral("Usuario"), QString());
    // Any Descripcion set earlier is replaced on every load.
    FDescripcion = FBase;
}

void TXeltaDatosBase::GuardarConfig()
{
    TIniFile &ini = Ini();
    ini.Locked([&] {
        ini.WriteString(kSeccion, QStringLiteral("Clave"), FClave);
        ini.WriteString(kSeccion, QStringLiteral("Servidor"), FServidor);
        ini.WriteString(kSeccion, QStringLiteral("Base"), FBase);
        ini.WriteString(kSeccion, QStringLiteral("Usuario"), FUsuario);
    });
}

QString TXeltaDatosBase::ClaveGuardada() const
{
    // With hashing off the stored form already is the plain password.
    if (!FUsarHASH)
        return FClave;
    return DescifrarClaveGuardada(FClave, Ini().FileName(), kSeccion, QStringLiteral("Clave"));
}

void RevisarLongitudClave(const QString &AClave, const QString &ADeQuien)
{
    // Counts UTF-16 units of the QString: 128 passes, 129 raises.
    if (AClave.size() <= LongitudMaximaClave)
        return;
    const QString clave = ADeQuien.isEmpty() ? QStringLiteral("La clave") : QStringLiteral("La clave de ") + ADeQuien;
    throw EClaveMuyLarga(QStringLiteral("%1 tiene %2 caracteres y el controlador de SQL Server pasa solo los primeros "
                                        "%3: escriba una clave de %3 caracteres o menos.")
                             .arg(clave, QString::number(AClave.size()), QString::number(LongitudMaximaClave)));
}
