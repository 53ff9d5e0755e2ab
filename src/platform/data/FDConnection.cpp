#include "FDConnection.h"

#include "DataSet.h"
#include "OdbcHandles.h"
#include "Plazo.h"
#include "SqlDialect.h"
#include "SqliteFile.h"
#include "platform/ini/RegularFile.h"
#include "platform/sqlserver/SqlServerOdbc.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>

#include <unistd.h>

// ---------------------------------------------------------------------------
// TFDConnectionParams

QString TFDConnectionParams::Value(const QString &AName) const
{
    for (const auto &item : FItems)
        if (item.first.compare(AName, Qt::CaseInsensitive) == 0)
            return item.second;
    return QString();
}

void TFDConnectionParams::SetValue(const QString &AName, const QString &AValue)
{
    for (auto &item : FItems) {
        if (item.first.compare(AName, Qt::CaseInsensitive) == 0) {
            item.second = AValue;
            return;
        }
    }
    FItems.append(qMakePair(AName, AValue));
}

// ---------------------------------------------------------------------------
// TFDConnection

TFDConnection::TFDConnection(QObject *AOwner)
    : QObject(AOwner)
{
    static QAtomicInteger<quint64> counter;
    FConnectionName = QStringLiteral("TFDConnection-%1").arg(++counter);
    FParams.SetDriverID(QStringLiteral("MSSQL"));
}

TFDConnection::~TFDConnection()
{
    Close();
    FDatabase = QSqlDatabase();
    if (QSqlDatabase::contains(FConnectionName))
        QSqlDatabase::removeDatabase(FConnectionName);
}

TDBEngine TFDConnection::Engine() const
{
    if (Connected())
        return FEngine;
    return FFixedSettings ? FFixedSettings->Motor : TDBEngineSettings::Load().Motor;
}

bool TFDConnection::Connected() const
{
    return FDatabase.isValid() && FDatabase.isOpen();
}

namespace {

// Whether the text holds the password as the driver would echo it: not run
// together with letters or digits. Masking each place instead would show
// where a short password stands in the driver's own words ("Un********le").
bool EchoesPassword(const QString &AText, const QString &APassword)
{
    if (APassword.isEmpty())
        return false;
    const auto joined = [](QChar AChar) { return AChar.isLetterOrNumber(); };
    for (qsizetype at = AText.indexOf(APassword); at >= 0; at = AText.indexOf(APassword, at + 1)) {
        const qsizetype end = at + APassword.size();
        const bool before = at > 0 && joined(AText.at(at - 1)) && joined(APassword.front());
        const bool after = end < AText.size() && joined(AText.at(end)) && joined(APassword.back());
        if (!before && !after)
            return true;
    }
    return false;
}

} // namespace

void TFDConnection::RaiseError(const QString &ADriverText) const
{
    RaiseError(ADriverText, QString(), TFDCommandExceptionKind::ekOther, 0);
}

void TFDConnection::RaiseError(const QString &ADriverText, const QString &ADetail, TFDCommandExceptionKind AKind,
                               int ACode) const
{
    QString text = ADriverText.trimmed();
    QString detail = ADetail.trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Unknown database error");
    if (EchoesPassword(text, FParams.Password()) || EchoesPassword(detail, FParams.Password())) {
        text = QStringLiteral("The driver's message is not shown because it contains the password");
        detail.clear();
    }
    throw EFDDBEngineException(text, AKind, ACode, detail);
}

QString TFDConnection::ErrorText(const QSqlError &AError)
{
    QString text = AError.databaseText().isEmpty() ? AError.driverText() : AError.databaseText();
    // Qt 6.8's ODBC driver ends the text with the records' SQLSTATEs.
    static const QRegularExpression states(QStringLiteral(",\\s*[0-9A-Z]{5}(?:;[0-9A-Z]{5})*$"));
    return text.remove(states).trimmed();
}

namespace {

// AStates: the SQLSTATEs of the diagnostic records, which tell a kind that
// has no server number (a time limit that ran out).
TFDCommandExceptionKind KindOf(const QList<int> &ACodes, const QStringList &AStates, bool ASQLite, int &ACode)
{
    ACode = 0;
    for (const int code : ACodes) {
        if (code != 0) {
            ACode = code;
            break;
        }
    }
    if (ASQLite)
        return ACode == 5 || ACode == 6 ? TFDCommandExceptionKind::ekRecordLocked : TFDCommandExceptionKind::ekOther;
    for (const int code : ACodes) {
        switch (code) {
        case 1222:
            ACode = 1222;
            return TFDCommandExceptionKind::ekRecordLocked;
        case 1205:
            ACode = 1205;
            return TFDCommandExceptionKind::ekServerRollback;
        default:
            break;
        }
    }
    // Qt's driver asks for ODBC 2, whose states for these begin with S1.
    if (AStates.contains(QLatin1String("HYT00")) || AStates.contains(QLatin1String("HY008"))
        || AStates.contains(QLatin1String("S1T00")) || AStates.contains(QLatin1String("S1008")))
        return TFDCommandExceptionKind::ekCmdAborted;
    if (AStates.contains(QLatin1String("08S01")) || AStates.contains(QLatin1String("08003")))
        return TFDCommandExceptionKind::ekServerGone;
    return TFDCommandExceptionKind::ekOther;
}

bool IsRead(const QString &ASql)
{
    return ASql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive);
}

} // namespace

void TFDConnection::RaiseError(const QSqlError &AError) const
{
    RaiseError(AError, QList<OdbcHandles::TDiagnostic>());
}

void TFDConnection::RaiseError(const QSqlError &AError, const QList<OdbcHandles::TDiagnostic> &ARecords) const
{
    QList<int> codes;
    QStringList states;
    QString text;
    QStringList detail;
    if (ARecords.isEmpty()) {
        // Qt 6.8's ODBC driver joins the records' codes with ";", Qt 6.4's
        // gives the last one; QSQLITE gives SQLite's result code.
        const QStringList numbers = AError.nativeErrorCode().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString &number : numbers)
            codes.append(number.trimmed().toInt());
        text = FEngine == TDBEngine::SQLite
                   ? (AError.databaseText().isEmpty() ? AError.driverText() : AError.databaseText())
                   : ErrorText(AError);
    } else {
        // The server's error is the first record; what follows it (3621 "The
        // statement has been terminated.") is detail.
        text = ARecords.first().Text;
        for (const OdbcHandles::TDiagnostic &record : ARecords) {
            codes.append(record.Native);
            states.append(record.State);
            if (&record != &ARecords.first())
                detail.append(record.Text);
        }
    }
    int code = 0;
    const TFDCommandExceptionKind kind = KindOf(codes, states, FEngine == TDBEngine::SQLite, code);
    RaiseError(text, detail.join(QLatin1Char(' ')), kind, code);
}

void TFDConnection::PrepareDatabase(const QString &ADriver)
{
    if (FDatabase.isValid() && FDatabase.driverName() != ADriver) {
        FDatabase = QSqlDatabase();
        QSqlDatabase::removeDatabase(FConnectionName);
    }
    if (!FDatabase.isValid()) {
        FDatabase = QSqlDatabase::addDatabase(ADriver, FConnectionName);
        if (!FDatabase.isValid())
            RaiseError(QStringLiteral("The Qt SQL driver %1 is not available").arg(ADriver));
    }
}

void TFDConnection::Open()
{
    if (Connected())
        return;
    TDBEngineSettings settings = FFixedSettings ? *FFixedSettings : TDBEngineSettings::Load();
    settings.TiempoEspera = TDBEngineSettings::TiempoEsperaValido(settings.TiempoEspera);
    FColumns.clear();
    FKeys.clear();
    FInTransaction = false;
    if (settings.Motor == TDBEngine::SQLite)
        OpenSQLite(settings);
    else
        OpenSqlServer(settings);
    FEngine = settings.Motor;
    FTiempoEspera = settings.TiempoEspera;
}

void TFDConnection::OpenSqlServer(const TDBEngineSettings &ASettings)
{
    // The whole login within TiempoEspera: lookups, connect, pre-login, TLS,
    // the login and the queries the driver and this class send after it
    // (within a connection test, the test's own deadline).
    const TPlazo plazo(ASettings.TiempoEsperaMs());
    PrepareDatabase(QStringLiteral("QODBC"));
    const SqlServerOdbc::TServerAddress address = SqlServerOdbc::ParseServer(FParams.Server());
    const bool exigido = ASettings.Cifrado == TCifrado::Require;
    // FreeTDS would only say that the connection failed, and would wait for
    // ever on a FIFO in place of the file. Its TLS library opens the file by
    // name: it gets the checked descriptor's, held until the login is over.
    RegularFile::THeld autoridades;
    TDBEngineSettings conAutoridades = ASettings;
    if (exigido) {
        QString razon;
        if (!autoridades.Open(ASettings.ArchivoAutoridades(), RegularFile::TLinks::Follow,
                              SqlServerOdbc::KMaxAuthoritiesBytes, razon))
            RaiseError(QStringLiteral("Cannot read the file of trusted certificate authorities %1: %2")
                           .arg(ASettings.ArchivoAutoridades(), razon));
        conAutoridades.CertificadoCA = autoridades.ProcName();
    }
    quint16 port = address.Port;
    // FreeTDS would spend 16 s looking the instance up, beyond the login limit.
    if (!address.Instance.isEmpty())
        port = SqlServerOdbc::InstancePort(address.Host, address.Instance, qMax(1, plazo.RestanteMs()));
    FDatabase.setDatabaseName(SqlServerOdbc::ConnectionString(conAutoridades, address.Host, port, FParams.Database(),
                                                              FParams.User_Name(), FParams.Password()));
    FDatabase.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(ASettings.TiempoEspera));
    FEngine = TDBEngine::SqlServer;
    const bool opened = FDatabase.open();
    // The string holds the password: keep it no longer than needed.
    FDatabase.setDatabaseName(QString());
    if (!opened) {
        const QSqlError error = FDatabase.lastError();
        FDatabase.close();
        if (plazo.Vencido())
            plazo.RaiseVencido();
        // FreeTDS only says the connection failed; ask the server whether it
        // can encrypt at all, and what its certificate is, so that each
        // refusal can be told apart.
        if (exigido) {
            const QString texto = ErrorText(error);
            const int limite = qMin(2000, plazo.RestanteMs());
            const int cifrado = SqlServerOdbc::PreLoginEncryption(address.Host, port, limite);
            if (cifrado == 2)
                RaiseError(QStringLiteral("The server does not support encryption, which section Conexion of "
                                          "config.ini requires (Cifrado=require). ")
                           + texto);
            if (cifrado != -1) {
                switch (
                    SqlServerOdbc::CheckCertificate(address.Host, port, conAutoridades.ArchivoAutoridades(), limite)) {
                case SqlServerOdbc::TCertificateCheck::NotTrusted:
                    RaiseError(QStringLiteral("The server's certificate is not trusted: no authority of %1 signed it. ")
                                   .arg(ASettings.ArchivoAutoridades())
                               + texto);
                case SqlServerOdbc::TCertificateCheck::OtherName:
                    RaiseError(QStringLiteral("The server's name %1 does not match its certificate. ").arg(address.Host)
                               + texto);
                case SqlServerOdbc::TCertificateCheck::Trusted:
                case SqlServerOdbc::TCertificateCheck::Unknown:
                    break;
                }
            }
        }
        RaiseError(error);
    }
    try {
        // A lock wait gives up as a busy SQLite file does.
        ExecuteBatch(QStringLiteral("SET LOCK_TIMEOUT %1").arg(ASettings.TiempoEsperaMs()));
        SetReadIsolation(false);
        // Qt's driver drops the errors of its own queries at connect.
        if (plazo.Vencido())
            plazo.RaiseVencido();
    } catch (...) {
        FDatabase.close();
        if (plazo.Vencido())
            plazo.RaiseVencido();
        throw;
    }
}

void TFDConnection::OpenSQLite(const TDBEngineSettings &ASettings)
{
    const QString archivo = ASettings.ArchivoSQLite(FParams.Database());
    if (archivo.isEmpty())
        RaiseError(QStringLiteral("No SQLite database file: set Base in section Conexion of config.ini"));
    PrepareDatabase(QStringLiteral("QSQLITE"));
    // Never created: a missing file is an error. Opened and checked once;
    // SQLite gets that file, whatever is put at its path meanwhile.
    SqliteFile::TOpening abierto;
    QString razon;
    if (!abierto.Begin(archivo, !FReadOnly, razon))
        RaiseError(razon == QStringLiteral("it does not exist")
                       ? QStringLiteral("SQLite database file not found: %1").arg(archivo)
                       : QStringLiteral("SQLite database file cannot be used: %1: %2").arg(archivo, razon));
    FDatabase.setDatabaseName(abierto.Name());
    // A writer waits for another one up to the login time limit.
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(ASettings.TiempoEsperaMs());
    if (FReadOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    FDatabase.setConnectOptions(options);
    if (!FDatabase.open()) {
        const QSqlError error = FDatabase.lastError();
        FDatabase.close();
        RaiseError(error);
    }
    if (!abierto.Used()) {
        FDatabase.close();
        RaiseError(
            QStringLiteral("SQLite database file cannot be used: %1: it changed while it was opened").arg(archivo));
    }
    FEngine = TDBEngine::SQLite;
    try {
        Execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    } catch (...) {
        FDatabase.close();
        throw;
    }
}

void TFDConnection::Close()
{
    if (!Connected())
        return;
    emit Disconnecting();
    if (FInTransaction) {
        try {
            Rollback();
        } catch (const Exception &) {
            // The link may be gone already; closing ends the transaction anyway.
        }
    }
    FInTransaction = false;
    FDatabase.close();
    FColumns.clear();
    FKeys.clear();
}

void TFDConnection::Execute(const QString &ASql)
{
    QSqlQuery query;
    Exec(query, ASql);
}

void TFDConnection::ExecuteBatch(const QString &ASql)
{
    QSqlQuery query(FDatabase);
    // Not through a server cursor: a SET inside sp_cursoropen would end with it.
    query.setForwardOnly(true);
    if (!query.exec(ASql))
        RaiseError(query.lastError(), OdbcHandles::Records(query));
}

void TFDConnection::Exec(QSqlQuery &AQuery, const QString &ASql, const QVariantList &AValues)
{
    Open();
    for (bool again = FAutoReconnect && !FInTransaction && IsRead(ASql);; again = false) {
        AQuery = QSqlQuery(FDatabase);
        // A query that may scroll goes through a server cursor (sp_cursoropen).
        AQuery.setForwardOnly(true);
        OdbcHandles::TOdbcParams params;
        if (!AQuery.prepare(ASql))
            RaiseError(AQuery.lastError());
        if (FEngine == TDBEngine::SQLite) {
            for (const QVariant &value : AValues)
                AQuery.addBindValue(value);
        } else {
            QString error = params.Bind(AQuery, AValues);
            if (error.isEmpty() && FInTransaction && FWriteTransaction)
                error = OdbcHandles::SetQueryTimeout(AQuery, FTiempoEspera);
            if (!error.isEmpty())
                RaiseError(error);
        }
        if (AQuery.exec())
            return;
        const QSqlError error = AQuery.lastError();
        if (FEngine == TDBEngine::SQLite)
            RaiseError(error);
        const QList<OdbcHandles::TDiagnostic> records = OdbcHandles::Records(AQuery);
        if (!OdbcHandles::ConnectionDead(FDatabase))
            RaiseError(error, records);
        AQuery = QSqlQuery();
        Drop();
        if (!again)
            RaiseError(error, records);
        try {
            Open();
        } catch (const Exception &) {
            RaiseError(error, records);
        }
    }
}

void TFDConnection::Drop()
{
    FInTransaction = false;
    FDatabase.close();
    FColumns.clear();
    FKeys.clear();
}

QString TFDConnection::Descripcion() const
{
    if (IsSQLite())
        return FDatabase.databaseName();
    return QStringLiteral("%1 on %2").arg(FParams.Database(), FParams.Server());
}

void TFDConnection::SetReadIsolation(bool AReadCommitted)
{
    // Reads outside a transaction allow dirty reads, as the read
    // transaction of the suite's connections does; a transaction's own
    // reads see committed rows only.
    ExecuteBatch(AReadCommitted ? QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED")
                                : QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED"));
}

void TFDConnection::ReadUncommittedAgain()
{
    // The transaction has ended: a link that fails now is only dropped.
    try {
        SetReadIsolation(false);
    } catch (const Exception &) {
        Drop();
    }
}

void TFDConnection::RestoreAutocommit()
{
    // Qt ends a transaction by turning autocommit on only after the driver
    // ended it; when the server had ended it already, the driver fails and
    // every later write would wait in a transaction nobody commits.
    if (!Connected())
        return;
    if (OdbcHandles::Autocommit(FDatabase) || OdbcHandles::SetAutocommitOn(FDatabase))
        ReadUncommittedAgain();
    else
        Drop();
}

void TFDConnection::Begin(bool AWrite)
{
    Open();
    if (FInTransaction)
        throw EDatabaseError(QStringLiteral("A transaction is already active"));
    if (FEngine == TDBEngine::SQLite) {
        Execute(AWrite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    } else {
        SetReadIsolation(true);
        if (!FDatabase.transaction()) {
            const QSqlError error = FDatabase.lastError();
            RestoreAutocommit();
            RaiseError(error);
        }
    }
    FInTransaction = true;
    FWriteTransaction = AWrite;
}

void TFDConnection::StartTransaction()
{
    Begin(false);
}

void TFDConnection::StartWriteTransaction()
{
    Begin(true);
}

void TFDConnection::Commit()
{
    if (!FInTransaction)
        return;
    if (FEngine == TDBEngine::SQLite) {
        Execute(QStringLiteral("COMMIT"));
    } else {
        FInTransaction = false;
        if (!FDatabase.commit()) {
            const QSqlError error = FDatabase.lastError();
            RestoreAutocommit();
            RaiseError(error);
        }
        ReadUncommittedAgain();
    }
    FInTransaction = false;
}

void TFDConnection::CommitRetaining()
{
    const bool write = FWriteTransaction;
    const bool active = FInTransaction;
    Commit();
    if (active)
        Begin(write);
}

void TFDConnection::Rollback()
{
    if (!FInTransaction)
        return;
    FInTransaction = false;
    if (FEngine == TDBEngine::SQLite) {
        QSqlQuery query(FDatabase);
        // SQLite may have rolled back by itself already (after some errors).
        if (!query.exec(QStringLiteral("ROLLBACK"))
            && !query.lastError().databaseText().contains(QStringLiteral("no transaction is active")))
            RaiseError(query.lastError());
    } else if (!FDatabase.rollback()) {
        const QSqlError error = FDatabase.lastError();
        RestoreAutocommit();
        RaiseError(error);
    } else {
        ReadUncommittedAgain();
    }
}

QString TFDConnection::AdaptSql(const QString &ATSql) const
{
    return IsSQLite() ? SqlDialect::ToSQLite(ATSql) : ATSql;
}

QString TFDConnection::QuoteName(const QString &AName) const
{
    return SqlDialect::QuoteName(AName, IsSQLite());
}

QSqlRecord TFDConnection::TableColumns(const QString &ATable)
{
    const QString key = ATable.toLower();
    auto it = FColumns.constFind(key);
    if (it != FColumns.constEnd())
        return *it;
    QString name = ATable;
    name.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('"'));
    const QSqlRecord record = FDatabase.record(name);
    FColumns.insert(key, record);
    return record;
}

QStringList TFDConnection::PrimaryKey(const QString &ATable)
{
    const QString key = ATable.toLower();
    auto it = FKeys.constFind(key);
    if (it != FKeys.constEnd())
        return *it;
    QString name = ATable;
    name.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('"'));
    const QSqlIndex index = FDatabase.primaryIndex(name);
    QStringList fields;
    for (int i = 0; i < index.count(); ++i)
        fields.append(index.fieldName(i));
    FKeys.insert(key, fields);
    return fields;
}
