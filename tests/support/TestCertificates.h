#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Throwaway certificates for the encrypted SQL Server stand-ins: an
// authority that the tests trust, another one that nobody trusts, and server
// certificates signed by either, written as PEM files into a folder of
// their own. Made at run time (EC P-256), so none ever expires in the tree.
namespace TestSupport {

class TTestCertificates
{
public:
    struct TServidor
    {
        QString Certificado; // PEM file of the certificate
        QString Clave; // PEM file of its private key
    };

    TTestCertificates();
    ~TTestCertificates();
    TTestCertificates(const TTestCertificates &) = delete;
    TTestCertificates &operator=(const TTestCertificates &) = delete;

    // The trusted authority's certificate: the file for CertificadoCA.
    QString Autoridad() const;
    // A server certificate for ANombres (DNS names, or IP addresses), signed
    // by the trusted authority, or by the other one with AOtraAutoridad.
    TServidor Servidor(const QStringList &ANombres, bool AOtraAutoridad = false);

private:
    struct TAutoridad;
    QTemporaryDir FDir;
    std::unique_ptr<TAutoridad> FConfiable;
    std::unique_ptr<TAutoridad> FAjena;
    int FSerie = 1;
};

} // namespace TestSupport
