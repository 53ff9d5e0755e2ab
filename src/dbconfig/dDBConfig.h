#pragma once

#include "dBase.h"
#include "platform/text/DateTime.h"

#include <QVariantList>

#include <memory>

class TDataSource;
class TFDMemTable;
class TNotification;
class TNotificationCenter;

// The configurator's data module: the base module plus the table of
// databases that the multi-database list loads and saves, and the
// notifications with which it announces results.
class TdmDBConfig : public TdmBase
{
    Q_OBJECT

public:
    // Resource texts of the notifications.
    static QString AccionNotificacion() { return QStringLiteral("Corvana Notification Action"); }
    static QString CanalNotificacion() { return QStringLiteral("Corvana"); }

    // Builds the base module, then binds memBases to the multi-database list
    // (loading bases.ini when Multibase is on); an error there is shown with
    // "Ocurrio un problema al cargar bases.ini" and the module is built all
    // the same; a password it cannot decipher loads empty and joins
    // ClavesIlegibles. memBases refuses a card whose description breaks
    // TConfigBases::RevisarDescripcion.
    explicit TdmDBConfig(QObject *AOwner = nullptr);
    ~TdmDBConfig() override;

    std::unique_ptr<TNotification> ObtenerNotification(const QString &AName, const QString &ATitle,
                                                       const QString &ABody, TDateTime AFecha);
    std::unique_ptr<TNotification> ObtenerNotification(const QString &AName, const QString &ATitle,
                                                       const QString &ABody, TDateTime AFecha,
                                                       const QVariantList &Args);

    // Presents the notification when the desktop has a notification service
    // (never waiting for it), then shows ABody under ATitle in a box with an
    // OK button and waits for it. With Args, ABody is formatted first; without
    // AFecha, the fire date is FechaPredeterminada().
    void MostrarNotificacion(const QString &AName, const QString &ATitle, const QString &ABody, TDateTime AFecha);
    void MostrarNotificacion(const QString &AName, const QString &ATitle, const QString &ABody, TDateTime AFecha,
                             const QVariantList &Args);
    void MostrarNotificacion(const QString &AName, const QString &ATitle, const QString &ABody,
                             const QVariantList &Args);
    void MostrarNotificacion(const QString &AName, const QString &ATitle, const QString &ABody);

    // 00:00:01 of today (local time).
    static TDateTime FechaPredeterminada();

    // Components.
    TNotificationCenter *notMain;
    TFDMemTable *memBases;
    TDataSource *dtsBases;
};

// The program's data module, set when the program creates it.
extern TdmDBConfig *dmDBConfig;
