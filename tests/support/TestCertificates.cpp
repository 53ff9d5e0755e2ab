/*
 * Makes throwaway X.509 v3 certificates on EC P-256 keys. The constructor creates two self-signed
 * authorities and writes only the trusted one to autoridad.pem; the other stays in memory, so no
 * test can trust it. Servidor issues a server certificate from either authority, with subject
 * alternative names built from the given names. It writes the certificate and its unencrypted key
 * into the temporary folder under names numbered by serial. One counter hands out serials to
 * authorities and servers alike, so every file name is distinct.
 */
#include "TestCertificates.h"

#include <QFile>
#include <QtGlobal>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace TestSupport {

namespace {

using TKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using TCert = std::unique_ptr<X509, decltype(&X509_free)>;

TKey NewKey()
{
    TKey key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    if (!key)
        qFatal("cannot make a test key");
    return key;
}

// The context names the issuer and the subject, so that "hash" and "keyid" are computed from the
// right certificates' keys; a failure ends the process through qFatal.
void AddExtension(X509 *ACert, X509 *AIssuer, int ANid, const QByteArray &AValue)
{
    X509V3_CTX context;
    X509V3_set_ctx(&context, AIssuer, ACert, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, ANid, AValue.constData());
    if (!extension || X509_add_ext(ACert, extension, -1) != 1)
        qFatal("cannot add a test certificate extension");
    X509_EXTENSION_free(extension);
}

// A certificate for ACommonName with AKey, signed by AIssuerKey as
// AIssuer (itself when null: a self-signed authority); a server's names in
// ASubjectAltName ("DNS:localhost,IP:127.0.0.1").
TCert NewCert(int ASerial, const QString &ACommonName, EVP_PKEY *AKey, X509 *AIssuer, EVP_PKEY *AIssuerKey,
              const QByteArray &ASubjectAltName = QByteArray())
{
    TCert cert(X509_new(), &X509_free);
    // Version field 2 is X.509 v3, needed for the extensions added below.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), ASerial);
    // Valid from an hour ago, so small clock differences do not reject it, until seven days from
    // now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
    X509_set_pubkey(cert.get(), AKey);
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>(ACommonName.toUtf8().constData()), -1, -1, 0);
    // For an authority the issuer is the certificate itself, so its issuer name equals the subject
    // just set.
    X509 *issuer = AIssuer ? AIssuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer));
    AddExtension(cert.get(), issuer, NID_subject_key_identifier, "hash");
    if (!AIssuer) {
        AddExtension(cert.get(), issuer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert.get(), issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        // The authority key identifier points at the issuer's subject key identifier, which every
        // authority here carries.
        AddExtension(cert.get(), issuer, NID_authority_key_identifier, "keyid");
        AddExtension(cert.get(), issuer, NID_basic_constraints, "CA:FALSE");
        AddExtension(cert.get(), issuer, NID_ext_key_usage, "serverAuth");
        AddExtension(cert.get(), issuer, NID_subject_alt_name, ASubjectAltName);
    }
    // Signed last, because the signature covers every field and extension set above; self-signed
    // certificates use their own key.
    if (X509_sign(cert.get(), AIssuerKey ? AIssuerKey : AKey, EVP_sha256()) == 0)
        qFatal("cannot sign a test certificate");
    return cert;
}

// Writes the certificate when ACert is given, otherwise the private key without encryption; any
// failure to open or write ends the process.
void WritePem(const QString &APath, X509 *ACert, EVP_PKEY *AKey)
{
    BIO *file = BIO_new_file(QFile::encodeName(APath).constData(), "w");
    const bool written = file
                         && (ACert ? PEM_write_bio_X509(file, ACert)
                                   : PEM_write_bio_PrivateKey(file, AKey, nullptr, nullptr, 0, nullptr, nullptr));
    BIO_free(file);
    if (!written)
        qFatal("cannot write %s", qPrintable(APath));
}

} // namespace

struct TTestCertificates::TAutoridad
{
    TKey Key = NewKey();
    TCert Cert{nullptr, &X509_free};
};

TTestCertificates::TTestCertificates()
    : FConfiable(std::make_unique<TAutoridad>())
    , FAjena(std::make_unique<TAutoridad>())
{
    // The authorities take serials 1 and 2, so the first server certificate gets 3.
    FConfiable->Cert =
        NewCert(FSerie++, QStringLiteral("Autoridad de prueba"), FConfiable->Key.get(), nullptr, nullptr);
    FAjena->Cert = NewCert(FSerie++, QStringLiteral("Autoridad ajena"), FAjena->Key.get(), nullptr, nullptr);
    WritePem(Autoridad(), FConfiable->Cert.get(), nullptr);
}

TTestCertificates::~TTestCertificates() = default;

QString TTestCertificates::Autoridad() const
{
    return FDir.filePath(QStringLiteral("autoridad.pem"));
}

TTestCertificates::TServidor TTestCertificates::Servidor(const QStringList &ANombres, bool AOtraAutoridad)
{
    const TAutoridad &autoridad = AOtraAutoridad ? *FAjena : *FConfiable;
    const TKey key = NewKey();
    const int serie = FSerie++;
    QStringList nombres;
    for (const QString &nombre : ANombres)
        nombres << (nombre.front().isDigit() || nombre.contains(QLatin1Char(':')) ? QStringLiteral("IP:")
                                                                                  : QStringLiteral("DNS:"))
                       + nombre;
    const TCert cert = NewCert(serie, ANombres.value(0), key.get(), autoridad.Cert.get(), autoridad.Key.get(),
                               nombres.join(QLatin1Char(',')).toUtf8());
    // With serial 3 the files are servidor-3.pem and servidor-3.key.
    TServidor servidor{FDir.filePath(QStringLiteral("servidor-%1.pem").arg(serie)),
                       FDir.filePath(QStringLiteral("servidor-%1.key").arg(serie))};
    WritePem(servidor.Certificado, cert.get(), nullptr);
    WritePem(servidor.Clave, nullptr, key.get());
    return servidor;
}

} // namespace TestSupport
