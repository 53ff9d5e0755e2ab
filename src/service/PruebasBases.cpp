/*
 * Runs connection tests for the cards of the database list and keeps one result line for each set
 * of tested values. Probar digests the card's values into a key and does nothing while a test for
 * that key still runs. Otherwise it takes the test values and starts a TPruebaConexion owned by
 * this object. Terminada stores the result line, drops the running entry and schedules deletion of
 * the attempt. Linea looks a card up by the same digest, so a card edited since its test finds no
 * line. Cambio follows each start and each end.
 */
#include "PruebasBases.h"

#include "service/DiagnosticoConexion.h"
#include "service/PruebaConexion.h"

#include <QCryptographicHash>

TPruebasBases::TPruebasBases(QObject *AOwner)
    : QObject(AOwner)
{
}

// The attempts are children: released with this object, each runs out by
// itself within the login limit and its result is dropped.
TPruebasBases::~TPruebasBases() = default;

QByteArray TPruebasBases::Llave(const TServicioConfiguracion::TConexion &AConexion)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString *valor : {&AConexion.Servidor, &AConexion.Base, &AConexion.Usuario, &AConexion.Clave}) {
        const QByteArray utf8 = valor->toUtf8();
        const qint64 largo = utf8.size();
        // Each value's byte length goes in before its bytes, so values split differently never
        // feed the same stream: "ab","c" hashes lengths 2,1 and "a","bc" hashes 1,2.
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(&largo), sizeof largo));
        hash.addData(utf8);
    }
    return hash.result();
}

void TPruebasBases::Probar(TConfig &AConfig, const TServicioConfiguracion::TConexion &AConexion)
{
    const QByteArray llave = Llave(AConexion);
    // value() gives a null QPointer both for an absent key and for an attempt already deleted;
    // either case starts a new test.
    if (FEnCurso.value(llave))
        return;
    TDatosPrueba datos;
    try {
        datos = TServicioConfiguracion::DatosPrueba(AConfig, AConexion);
    } catch (const Exception &e) {
        // A failure to take the values becomes a failed line at once, with no thread started.
        TResultadoPrueba fallo;
        fallo.Mensaje = DetalleFalloConexion(e, AConexion.Servidor, AConexion.Base, AConexion.Usuario);
        FLineas.insert(llave, TServicioConfiguracion::LineaResultado(fallo));
        emit Cambio();
        return;
    }
    auto *prueba = new TPruebaConexion(datos, this);
    FEnCurso.insert(llave, prueba);
    // The key is captured by value, so the result lands under the values that were tested even if
    // the card changed meanwhile.
    connect(prueba, &TPruebaConexion::Terminada, this, [this, llave, prueba] { Terminada(llave, prueba); });
    FLineas.insert(llave, QString::fromUtf8("Probando…"));
    emit Cambio();
}

void TPruebasBases::Terminada(const QByteArray &ALlave, TPruebaConexion *APrueba)
{
    FLineas.insert(ALlave, TServicioConfiguracion::LineaResultado(APrueba->Resultado()));
    FEnCurso.remove(ALlave);
    // deleteLater, not delete: this runs from the attempt's own Terminada signal.
    APrueba->deleteLater();
    emit Cambio();
}

QString TPruebasBases::Linea(const TServicioConfiguracion::TConexion &AConexion) const
{
    return FLineas.value(Llave(AConexion));
}
