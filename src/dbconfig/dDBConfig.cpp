/*
 * Builds the configurator's data module and its notification helpers. The constructor makes an
 * in-memory table with the fields TConfigBases defines, opens it, exposes it through dtsBases and
 * hands it to the multi-database list of the settings, then copies the list's unreadable-password
 * messages into ClavesIlegibles. Every MostrarNotificacion and ObtenerNotification overload ends
 * in the four-argument form: the ones with Args format the body first, and the ones without a date
 * use FechaPredeterminada.
 */
#include "dDBConfig.h"

#include "config/Xelta.Config.Bases.h"
#include "erp/uGral.h"
#include "messages/Xelta.Mensajes.h"
#include "platform/data/DataSet.h"
#include "platform/data/FDMemTable.h"
#include "platform/desktop/Notifications.h"
#include "platform/text/Format.h"

#include <QDateTime>

// Null until the program assigns it; the configuration window reads it while being built, so the
// module must be created first.
TdmDBConfig *dmDBConfig = nullptr;

TdmDBConfig::TdmDBConfig(QObject *AOwner)
    : TdmBase(AOwner)
{
    setObjectName(QStringLiteral("dmDBConfig"));
    notMain = new TNotificationCenter(this);
    notMain->setObjectName(QStringLiteral("notMain"));

    memBases = new TFDMemTable(this);
    memBases->setObjectName(QStringLiteral("memBases"));
    // The fields must be defined before Open, since a memory table opens with the fields it has at
    // that moment.
    TConfigBases::DefinirCampos(memBases);
    memBases->Open();

    dtsBases = new TDataSource(this);
    dtsBases->setObjectName(QStringLiteral("dtsBases"));
    dtsBases->SetDataSet(memBases);

    // A card typed in the window must be able to name its own section.
    memBases->SetBeforePost([](TDataSet *ADataSet) { TConfigBases::RevisarFilaActual(*ADataSet); });

    // Binding may load bases.ini and raise; catching here shows the error and still lets the
    // module be built.
    try {
        Config()->Bases()->SetDataSet(memBases);
    } catch (const Exception &e) {
        XeltaMsg->MostrarExcepcion(e, QStringLiteral("Ocurrio un problema al cargar bases.ini"));
    }
    // Runs whether or not the binding above failed. The window reports these messages once and
    // then clears the list.
    ClavesIlegibles() << Config()->Bases()->ClavesIlegibles();
}

TdmDBConfig::~TdmDBConfig() = default;

TDateTime TdmDBConfig::FechaPredeterminada()
{
    // TDateTime counts days, so 1000 ms divided by the 86400000 ms of a day is one second: today
    // at midnight plus 0.0000116 gives 00:00:01.
    return DateTimeUtil::FromQDateTime(QDateTime(QDate::currentDate(), QTime(0, 0))) + 1000.0 / 86400000.0;
}

std::unique_ptr<TNotification> TdmDBConfig::ObtenerNotification(const QString &AName, const QString &ATitle,
                                                                const QString &ABody, TDateTime AFecha)
{
    std::unique_ptr<TNotification> result = notMain->CreateNotification();
    result->Name = AName;
    result->Title = ATitle;
    result->AlertBody = ABody;
    result->AlertAction = AccionNotificacion();
    result->FireDate = AFecha;
    result->EnableSound = true;
    result->HasAction = true;
    // Fires once, with sound and an action named by AccionNotificacion.
    result->RepeatInterval = TRepeatInterval::None;
    result->ChannelId = CanalNotificacion();
    return result;
}

std::unique_ptr<TNotification> TdmDBConfig::ObtenerNotification(const QString &AName, const QString &ATitle,
                                                                const QString &ABody, TDateTime AFecha,
                                                                const QVariantList &Args)
{
    return ObtenerNotification(AName, ATitle, Format(ABody, Args), AFecha);
}

void TdmDBConfig::MostrarNotificacion(const QString &AName, const QString &ATitle, const QString &ABody,
                                      TDateTime AFecha)
{
    // Without a notification service only the message box below appears; it is shown in both
    // cases.
    if (notMain->Supported())
        notMain->PresentNotification(*ObtenerNotification(AName, ATitle, ABody, AFecha));
    XeltaMsg->ShowMsg(ABody, ATitle, MB_OK);
}

void TdmDBConfig::MostrarNotificacion(const QString &AName, const QString &ATitle, const QString &ABody,
                                      TDateTime AFecha, const QVariantList &Args)
{
    MostrarNotificacion(AName, ATitle, Format(ABody, Args), AFecha);
}

void TdmDBConfig::MostrarNotificacion(const QString &AName, const QString &ATitle, const QString &ABody,
                                      const QVariantList &Args)
{
    MostrarNotificacion(AName, ATitle, Format(ABody, Args), FechaPredeterminada());
}

void TdmDBConfig::MostrarNotificacion(const QString &AName, const QString &ATitle, const QString &ABody)
{
    MostrarNotificacion(AName, ATitle, ABody, FechaPredeterminada());
}
