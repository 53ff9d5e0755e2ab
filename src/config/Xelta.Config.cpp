#include "Xelta.Config.h"

#include "Xelta.Config.DatosBase.h"
#include "platform/data/FDConnection.h"
#include "platform/data/FDQuery.h"
#include "platform/data/FDTable.h"
#include "platform/data/StepLock.h"
#include "platform/ini/IniFiles.h"
#include "platform/text/Format.h"

#include <optional>

namespace {

const QString kSinDataset = QStringLiteral("Asigne primero el dataset");

QVariant Texto(const QString &AValor)
{
    // A missing key reads as the empty text, not as Null.
    return QVariant(AValor.isNull() ? QString(QLatin1String("")) : AValor);
}

// Restores a flag on every way out of a scope.
class TFlagScope
{
public:
    TFlagScope(bool &AFlag, bool AValue)
        : FFlag(AFlag)
        , FSaved(AFlag)
    {
        FFlag = AValue;
    }
    ~TFlagScope() { FFlag = FSaved; }
    TFlagScope(const TFlagScope &) = delete;
    TFlagScope &operator=(const TFlagScope &) = delete;

private:
    bool &FFlag;
    bool FSaved;
};

} // namespace

TXeltaDBConfig::TXeltaDBConfig(const QString &AArchivo)
    : TXeltaConfigBase(AArchivo)
    , FDatosBase(std::make_unique<TXeltaDatosBase>(this))
{
}

TXeltaDBConfig::~TXeltaDBConfig() = default;

TFDTable &TXeltaDBConfig::RequireDataset() const
{
    if (!FDataset)
        throw Exception(kSinDataset);
    return *FDataset;
}

TFDConnection &TXeltaDBConfig::Connection() const
{
    TFDTable &table = RequireDataset();
    if (!table.Connection())
        table.DatabaseError(QStringLiteral("No connection assigned"));
    return *table.Connection();
}

QString TXeltaDBConfig::TableName() const
{
    return Connection().QuoteName(RequireDataset().TableName());
}

QVariant TXeltaDBConfig::Leer(const QString &ACampo) const
{
    TFDQuery query;
    query.SetConnection(&Connection());
    query.Open(QStringLiteral("select top 1 * from ") + TableName() + QStringLiteral(" order by id_config"));
    return query.FieldByName(ACampo)->Value();
}

QVariant TXeltaDBConfig::Leer(const QString &ACategoria, const QString &AClave) const
{
    if (FUsarINI)
        return Texto(INIConfig()->ReadString(ACategoria, AClave, QString()));

    TFDQuery query;
    query.SetConnection(&Connection());
    // Inside a step the row stays locked against other writers until the
    // transaction ends (SQL Server; SQLite's write transaction locks anyway).
    const QString hint = FBloqueando ? QStringLiteral(" with (updlock, holdlock)") : QString();
    query.SetSQL(QStringLiteral("select top 1 Valor from ") + TableName() + hint
                 + QStringLiteral(" where Categoria = :Categoria and Clave = :Clave order by id_config"));
    query.ParamByName(QStringLiteral("Categoria")).SetAsString(ACategoria);
    query.ParamByName(QStringLiteral("Clave")).SetAsString(AClave);
    query.Open();
    if (query.IsEmpty())
        throw EConfigNoExistente(
            Format(QStringLiteral("Valor de configuracion (%s: %s) no encontrado"), {ACategoria, AClave}));
    return query.FieldByName(QStringLiteral("Valor"))->Value();
}

QVariant TXeltaDBConfig::Leer(const QString &ACategoria, const QString &AClave, QString &AValor) const
{
    Q_UNUSED(AValor);
    return Leer(ACategoria, AClave);
}

QVariant TXeltaDBConfig::Leer(const QString &ACategoria, const QString &AClave, const QVariant &ADefault) const
{
    return Texto(INIConfig()->ReadString(ACategoria, AClave, TField::VariantToText(ADefault)));
}

void TXeltaDBConfig::EscribirVar(const QString &ACategoria, const QString &AClave, const QVariant &AValor)
{
    TFDConnection &connection = Connection();
    const QString table = TableName();
    // An empty text stays an empty text: a null QString would be bound as Null.
    QVariant valor;
    if (AValor.isValid() && !AValor.isNull())
        valor = Texto(TField::VariantToText(AValor));

    // Whether a row exists is asked, never taken from the update's count: a
    // SQL Server connection with NOCOUNT on reports no count, and trusting it
    // would add a duplicate on every write. The first row is the one changed.
    const QString hint = FBloqueando ? QStringLiteral(" with (updlock, holdlock)") : QString();
    TFDQuery find;
    find.SetConnection(&connection);
    find.SetSQL(QStringLiteral("select top 1 id_config from ") + table + hint
                + QStringLiteral(" where Categoria = :Categoria and Clave = :Clave order by id_config"));
    find.ParamByName(QStringLiteral("Categoria")).SetAsString(ACategoria);
    find.ParamByName(QStringLiteral("Clave")).SetAsString(AClave);
    find.Open();
    const QVariant id = find.IsEmpty() ? QVariant() : find.FieldByName(QStringLiteral("id_config"))->Value();
    find.Close();

    TFDQuery query;
    query.SetConnection(&connection);
    if (id.isValid()) {
        query.SetSQL(QStringLiteral("update ") + table + QStringLiteral(" set Valor = :Valor where id_config = :id"));
        query.ParamByName(QStringLiteral("id")).SetValue(id);
    } else {
        query.SetSQL(QStringLiteral("insert into ") + table
                     + QStringLiteral(" (Categoria, Clave, Valor) values (:Categoria, :Clave, :Valor)"));
        query.ParamByName(QStringLiteral("Categoria")).SetAsString(ACategoria);
        query.ParamByName(QStringLiteral("Clave")).SetAsString(AClave);
    }
    query.ParamByName(QStringLiteral("Valor")).SetValue(valor);
    query.ParamByName(QStringLiteral("Valor")).SetDataType(TFieldType::ftWideString);
    query.ExecSQL();
}

void TXeltaDBConfig::EscribirCampo(const QString &ACampo, const QVariant &AValor)
{
    TFDQuery query;
    query.SetConnection(&Connection());
    query.SetUpdateTableName(RequireDataset().TableName());
    query.SetKeyFields(QStringLiteral("id_config"));
    query.Open(QStringLiteral("select top 1 * from ") + TableName() + QStringLiteral(" order by id_config"));
    query.Edit();
    query.FieldByName(ACampo)->SetValue(AValor);
    query.Post();
}

void TXeltaDBConfig::Escribir(const QString &ACampo, const QString &AValor)
{
    EscribirCampo(ACampo, QVariant(AValor));
}

void TXeltaDBConfig::Escribir(const QString &ACampo, qint64 AValor)
{
    EscribirCampo(ACampo, QVariant(qlonglong(AValor)));
}

void TXeltaDBConfig::Escribir(const QString &ACategoria, const QString &AClave, const QString &AValor)
{
    if (FUsarINI)
        INIConfig()->WriteString(ACategoria, AClave, AValor);
    else
        EscribirVar(ACategoria, AClave, QVariant(AValor));
}

void TXeltaDBConfig::Escribir(const QString &ACategoria, const QString &AClave, quint64 AValor)
{
    if (FUsarINI)
        INIConfig()->WriteString(ACategoria, AClave, QString::number(AValor));
    else
        EscribirVar(ACategoria, AClave, QVariant(qulonglong(AValor)));
}

void TXeltaDBConfig::Escribir(const QString &ACategoria, const QString &AClave, Currency AValor)
{
    if (FUsarINI)
        INIConfig()->WriteString(ACategoria, AClave, FormatFloatGeneral(AValor.ToDouble(), 15));
    else
        EscribirVar(ACategoria, AClave, QVariant::fromValue(AValor));
}

void TXeltaDBConfig::Escribir(const QString &ACategoria, const QString &AClave, bool AValor)
{
    if (FUsarINI)
        INIConfig()->WriteString(ACategoria, AClave, AValor ? QStringLiteral("1") : QStringLiteral("0"));
    else
        EscribirVar(ACategoria, AClave, AValor ? QStringLiteral("-1") : QStringLiteral("0"));
}

void TXeltaDBConfig::Bloqueado(const std::function<void()> &AWork)
{
    if (FUsarINI) {
        INIConfig()->Locked(AWork);
        return;
    }
    TFDConnection &connection = Connection();
    TFlagScope lock(FBloqueando, true);
    if (connection.InTransaction()) {
        AWork();
        return;
    }
    // On SQLite the writers of a step queue on an OS lock beside the
    // database before asking for its write lock: the OS wakes the next one at
    // once, where SQLite's own wait polls with growing sleeps and can starve
    // a waiter for seconds. The lock goes with the process, however it ends.
    connection.Open();
    std::optional<TStepLock> stepLock;
    if (connection.IsSQLite()) {
        const QString database = connection.Database().databaseName();
        stepLock.emplace(database + QStringLiteral(".lock"), database, connection.TiempoEspera() * 1000);
    }
    connection.StartWriteTransaction();
    try {
        AWork();
    } catch (const EFDDBEngineException &e) {
        try {
            connection.Rollback();
        } catch (...) {
            // The step's own error is the one to report.
        }
        // SQL Server gave up waiting for another program's lock: said as the
        // SQLite step says it.
        if (!connection.IsSQLite()
            && (e.Kind() == TFDCommandExceptionKind::ekRecordLocked
                || e.Kind() == TFDCommandExceptionKind::ekCmdAborted))
            throw EDatabaseError(TStepLock::TimeoutMessage(connection.Descripcion(), connection.TiempoEspera() * 1000));
        throw;
    } catch (...) {
        try {
            connection.Rollback();
        } catch (...) {
        }
        throw;
    }
    connection.Commit();
}
