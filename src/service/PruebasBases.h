#pragma once

#include "service/ServicioConfiguracion.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>

class TConfig;
class TPruebaConexion;

// The tests of the databases of the list: "Probar" on one card and "Probar
// todas". Each attempt runs as "Probar" does (TPruebaConexion: a connection
// and a thread of its own, bounded by the login limit TiempoEspera), several
// at once, and nothing here waits for one. A result belongs to the values it
// tested: a card changed since then shows none until it is tested again.
// Released while attempts run, it leaves them: each ends by itself within
// the login limit and its result is dropped. No widgets.
class TPruebasBases : public QObject
{
    Q_OBJECT

public:
    explicit TPruebasBases(QObject *AOwner = nullptr);
    ~TPruebasBases() override;

    // Starts the test of one database (its password in plain); one already
    // running for the same values goes on instead. A failure to take the
    // values (the crypt library) is a failed result at once.
    void Probar(TConfig &AConfig, const TServicioConfiguracion::TConexion &AConexion);

    // The line of a card with these values: "Probando…" while its test runs,
    // then TServicioConfiguracion::LineaResultado; empty when never tested.
    QString Linea(const TServicioConfiguracion::TConexion &AConexion) const;
    // The tests still running.
    int EnCurso() const { return int(FEnCurso.size()); }

signals:
    // A test started or ended: the lines changed.
    void Cambio();

private:
    // The values, digested: the password is kept in no table of results.
    static QByteArray Llave(const TServicioConfiguracion::TConexion &AConexion);
    void Terminada(const QByteArray &ALlave, TPruebaConexion *APrueba);

    QHash<QByteArray, QPointer<TPruebaConexion>> FEnCurso;
    QHash<QByteArray, QString> FLineas;
};
