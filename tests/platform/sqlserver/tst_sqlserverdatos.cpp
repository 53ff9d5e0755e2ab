// The data layer on SQL Server as the wire shows it: the project's own
// connection (QODBC, unixODBC, FreeTDS) against the TDS stand-in on
// loopback, which records every request. Text parameters go as NVARCHAR of
// their length; inserts, updates and deletes run without server cursors; a
// lock wait and a counter step give up within TiempoEspera; a transaction
// the server rolled back leaves the connection usable; the main connection
// comes back after a dropped link; reads outside a transaction run read
// uncommitted.
#include "DosMotores.h"
#include "RecordingPresenter.h"
#include "ShellSettings.h"
#include "TdsServer.h"

#include "config/Xelta.Config.DatosBase.h"
#include "dbconfig/dBase.h"
#include "erp/uGral.h"
#include "messages/Xelta.Mensajes.h"
#include "platform/data/DataSet.h"
#include "platform/data/FDConnection.h"
#include "platform/data/FDQuery.h"
#include "platform/data/FDTable.h"
#include "platform/text/Exceptions.h"
#include "tools/Xelta.Strings.h"

#include <QApplication>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

using TRequest = TTdsServer::TRequest;

// The requests of one kind whose text or procedure holds AText.
QList<TRequest> Find(const QList<TRequest> &ARequests, TRequest::TKind AKind, const QString &AText = QString())
{
    QList<TRequest> found;
    for (const TRequest &r : ARequests)
        if (r.Kind == AKind
            && (AText.isEmpty() || r.Text.contains(AText, Qt::CaseInsensitive)
                || r.Procedure.contains(AText, Qt::CaseInsensitive)))
            found << r;
    return found;
}

QString Describe(const QList<TRequest> &ARequests)
{
    QStringList lines;
    for (const TRequest &r : ARequests) {
        QStringList params;
        for (const TTdsServer::TParam &p : r.Params)
            params << p.Name + QLatin1Char(' ') + p.Type;
        lines << QStringLiteral("%1 %2 %3 [%4]")
                     .arg(int(r.Kind))
                     .arg(r.Procedure, r.Text.left(120), params.join(QStringLiteral(", ")));
    }
    return lines.join(QLatin1Char('\n'));
}

int Count(TFDConnection &AConnection, const QString &ASql, const QVariantList &AValues = {})
{
    TFDQuery query;
    query.SetConnection(&AConnection);
    query.SetSQL(ASql);
    for (int i = 0; i < AValues.size(); ++i)
        query.Params()[i].SetValue(AValues.at(i));
    query.Open();
    return query.Fields(0)->AsInteger();
}

} // namespace

class TstSqlServerDatos : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempSettingsDir> FDir;
    std::unique_ptr<TBaseMotor> FBase;
    std::unique_ptr<TTablaConfig> FMine;
    std::unique_ptr<TConfig> FConfig;

    TTdsServer &Server() { return *FBase->Servidor(); }

private slots:
    void initTestCase()
    {
        CreateXeltaStrings();
        CreateXeltaMsg();
    }
    void cleanupTestCase()
    {
        FreeXeltaMsg();
        FreeXeltaStrings();
    }

    void init()
    {
        FDir = std::make_unique<TempSettingsDir>();
        FBase = std::make_unique<TBaseMotor>(TMotor::SqlServer, TBaseMotor::Demo, FDir->Path());
        QVERIFY2(FBase->Error().isEmpty(), qPrintable(FBase->Error()));
        FMine = std::make_unique<TTablaConfig>(*FBase, 1);
        FConfig = std::make_unique<TConfig>(FDir->FilePath(QStringLiteral("config.ini")));
        FConfig->SetDataset(&FMine->Table());
    }

    void cleanup()
    {
        FConfig.reset();
        FMine.reset();
        FBase.reset();
        FDir.reset();
    }

    // ---- Unicode

    void textParametersAreNVarCharOfTheirLength_data()
    {
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("valor");
        QTest::newRow("ASCII") << S("Folio") << S("42");
        QTest::newRow("Windows-1252 letters") << S("Año ñandú") << S("Peña €");
        QTest::newRow("outside Windows-1252") << S("Ελληνικά 漢字") << S("Łódź ✓ 😀");
        // 90 characters, 270 UTF-8 bytes: Qt would bind the key as a long
        // text, which "=" refuses when it arrives as TEXT.
        QTest::newRow("key over 254 UTF-8 bytes") << QString(90, QChar(0x20AC)) << S("largo");
        QTest::newRow("value of 4000 characters") << S("Largo") << QString(4000, QChar(0x0416));
    }

    // Through the settings store, as the suite writes and reads a setting:
    // what the server got, by type and value, and that it reads back.
    void textParametersAreNVarCharOfTheirLength()
    {
        QFETCH(QString, clave);
        QFETCH(QString, valor);
        Server().ClearRequests();
        FConfig->Escribir(S("Categoría"), clave, valor);
        // Qt 6.4 reads a text whose UTF-8 form FreeTDS cannot size in
        // advance (past about 4000 bytes) as Null; what the server holds is
        // compared by the server itself.
        if (valor.toUtf8().size() <= 4000)
            QCOMPARE(FConfig->Leer(S("Categoría"), clave).toString(), valor);
        QCOMPARE(Count(FMine->Connection(),
                       S("select count(*) from config where Categoria = :c and Clave = :k and Valor = :v"),
                       {S("Categoría"), clave, valor}),
                 1);

        const QList<TRequest> requests = Server().Requests();
        const QList<TRequest> inserts = Find(requests, TRequest::Rpc, S("insert into"));
        QVERIFY2(inserts.size() == 1, qPrintable(Describe(requests)));
        QStringList types;
        QVariantList values;
        for (const TTdsServer::TParam &p : inserts.first().Params) {
            types << p.Type.toLower();
            values << p.Value;
        }
        QCOMPARE(types, (QStringList{S("nvarchar(%1)").arg(S("Categoría").size()), S("nvarchar(%1)").arg(clave.size()),
                                     S("nvarchar(%1)").arg(valor.size())}));
        QCOMPARE(values, (QVariantList{S("Categoría"), clave, valor}));
        // The read compared the key with "=" and found the row.
        QVERIFY(!Find(requests, TRequest::Rpc, S("where Categoria = ")).isEmpty());
    }

    // Past 4000 characters a text goes as NVARCHAR(MAX), which "=" takes.
    void longTextComparedWithEquals()
    {
        const QString largo(5000, QChar(0x0416));
        Server().ClearRequests();
        QCOMPARE(Count(FMine->Connection(), S("select count(*) from config where Valor = :v"), {largo}), 0);
        const QList<TRequest> selects = Find(Server().Requests(), TRequest::Rpc, S("where Valor = "));
        QVERIFY2(selects.size() == 1, qPrintable(Describe(Server().Requests())));
        QCOMPARE(selects.first().Params.value(0).Type.toLower(), S("nvarchar(max)"));
        QCOMPARE(selects.first().Params.value(0).Value.toString(), largo);
    }

    // ---- what Qt's driver gives differently from one Qt version to the next

    void bitColumnsAreBooleanFields_data()
    {
        QTest::addColumn<int>("usuario");
        QTest::addColumn<bool>("acceso");
        QTest::addColumn<bool>("administrador");
        QTest::newRow("administrator") << 1 << true << true;
        QTest::newRow("salesperson") << 2 << true << false;
        QTest::newRow("no access") << 3 << false << false;
    }

    // A bit column is a Boolean field holding a Boolean, and an int column
    // beside it stays an integer field.
    void bitColumnsAreBooleanFields()
    {
        QFETCH(int, usuario);
        QFETCH(bool, acceso);
        QFETCH(bool, administrador);
        TFDQuery query;
        query.SetConnection(&FMine->Connection());
        query.SetSQL(S("select id_oficina, Acceso, Administrador from Usuarios where id_usuario = :id"));
        query.Params()[0].SetAsInteger(usuario);
        query.Open();
        QVERIFY(!query.IsEmpty());
        QCOMPARE(query.FieldByName(S("id_oficina"))->DataType(), TFieldType::ftInteger);
        const QList<QPair<QString, bool>> bits{{S("Acceso"), acceso}, {S("Administrador"), administrador}};
        for (const auto &[name, expected] : bits) {
            const TField *field = query.FieldByName(name);
            QCOMPARE(field->DataType(), TFieldType::ftBoolean);
            QCOMPARE(field->Value().typeId(), int(QMetaType::Bool));
            QCOMPARE(field->AsBoolean(), expected);
            QCOMPARE(field->AsString(), expected ? S("True") : S("False"));
        }
    }

    // The server's error is the first diagnostic record: the message and its
    // number; what the server said after it is the detail.
    void serverErrorIsTheFirstRecord()
    {
        TFDConnection &connection = FMine->Connection();
        QSqlQuery query;
        try {
            connection.Exec(query, S("insert into Oficinas (id_oficina, Oficina) values (?, ?)"), {1, S("Doble")});
            QFAIL("the duplicate key was accepted");
        } catch (const EFDDBEngineException &e) {
            QCOMPARE(e.Message(), S("[FreeTDS][SQL Server]Violation of PRIMARY KEY constraint 'PK_Oficinas'. Cannot "
                                    "insert duplicate key in object 'dbo.Oficinas'. The duplicate key value is (1)."));
            QCOMPARE(e.ErrorCode(), 2627);
            QCOMPARE(e.Detail(), S("[FreeTDS][SQL Server]The statement has been terminated."));
        }
        // The connection goes on.
        QCOMPARE(Count(connection, S("select count(*) from Oficinas where id_oficina = :id"), {1}), 1);
    }

    // ---- cursors

    // A dataset's insert, update and delete, with the key the server
    // generated read back (output inserted) and the zero-row check.
    void writesRunWithoutServerCursors()
    {
        TFDQuery query;
        query.SetConnection(&FMine->Connection());
        query.SetKeyFields(S("id_config"));
        query.Open(S("select * from config where Categoria = 'Nueva'"));
        Server().ClearRequests();
        query.Append();
        query.FieldByName(S("Categoria"))->SetAsString(S("Nueva"));
        query.FieldByName(S("Clave"))->SetAsString(S("K"));
        query.FieldByName(S("Valor"))->SetAsString(S("1"));
        query.Post();
        const QVariant id = query.FieldByName(S("id_config"))->Value();
        QVERIFY(id.isValid() && !id.isNull());
        QCOMPARE(Count(FMine->Connection(), S("select max(id_config) from config")), id.toInt());

        query.Edit();
        query.FieldByName(S("Valor"))->SetAsString(S("2"));
        query.Post();
        QCOMPARE(
            Count(FMine->Connection(), S("select count(*) from config where id_config = :id and Valor = '2'"), {id}),
            1);

        // Another program deletes the row: the update finds none and says so.
        TTablaConfig other(*FBase);
        TFDQuery remove;
        remove.SetConnection(&other.Connection());
        remove.SetSQL(S("delete from config where id_config = :id"));
        remove.ParamByName(S("id")).SetValue(id);
        QCOMPARE(remove.ExecSQL(), 1);
        query.Edit();
        query.FieldByName(S("Valor"))->SetAsString(S("3"));
        QCOMPARE(MessageOf<EDatabaseError>([&] { query.Post(); }),
                 S("The row to update is no longer in table 'config'"));
        query.Cancel();
        QCOMPARE(MessageOf<EDatabaseError>([&] { query.Delete(); }),
                 S("The row to delete is no longer in table 'config'"));

        // Qt's driver sends its own "SET QUOTED_IDENTIFIER ON" at every
        // login through a cursor; nothing of ours does.
        QList<TRequest> requests = Server().Requests();
        requests.removeIf([](const TRequest &r) { return r.Text == QLatin1String("SET QUOTED_IDENTIFIER ON"); });
        QVERIFY2(Find(requests, TRequest::Rpc, S("sp_cursor")).isEmpty(), qPrintable(Describe(requests)));
        QVERIFY2(!Find(requests, TRequest::Rpc, S("output inserted.")).isEmpty(), qPrintable(Describe(requests)));
        QVERIFY(!Find(requests, TRequest::Rpc, S("update ")).isEmpty());
        QVERIFY(!Find(requests, TRequest::Rpc, S("delete from ")).isEmpty());
    }

    // ---- time limits

    // Another program holds the write lock: a counter step gives up after
    // TiempoEspera (here 1 s) with the words of the SQLite step, and the
    // connection asked the server for that lock time limit.
    void counterStepGivesUpWithinTiempoEspera()
    {
        FMine->Connection().Open();
        QVERIFY2(!Find(Server().Requests(), TRequest::Batch, S("SET LOCK_TIMEOUT 1000")).isEmpty(),
                 qPrintable(Describe(Server().Requests())));
        TTablaConfig holder(*FBase);
        holder.Connection().StartWriteTransaction();
        TFDQuery write;
        write.SetConnection(&holder.Connection());
        write.ExecSQL(S("update config set Valor = '7' where Categoria = 'Pedidos' and Clave = 'Folio'"));

        QCOMPARE(MessageOf<EDatabaseError>([&] { FConfig->Ventas()->NuevoFolio(); }),
                 S("Another program kept Corvana on %1 locked for more than 1 s; the step was not made")
                     .arg(FBase->ServidorDB()));
        QVERIFY(!FMine->Connection().InTransaction());
        holder.Connection().Rollback();
        // Once the lock is gone the step goes through.
        QCOMPARE(FConfig->Ventas()->NuevoFolio(), 1);
    }

    // A statement of a write transaction that the server does not answer
    // in time is cancelled (attention) after TiempoEspera.
    void stepStatementHasATimeLimit()
    {
        TFDConnection &connection = FMine->Connection();
        connection.StartWriteTransaction();
        TFDQuery wait;
        wait.SetConnection(&connection);
        Server().ClearRequests();
        try {
            wait.ExecSQL(S("waitfor delay '00:00:30'"));
            QFAIL("the statement ran to its end");
        } catch (const EFDDBEngineException &e) {
            QCOMPARE(int(e.Kind()), int(TFDCommandExceptionKind::ekCmdAborted));
        }
        connection.Rollback();
        QVERIFY(!Find(Server().Requests(), TRequest::Attention).isEmpty());
        QCOMPARE(Count(connection, S("select count(*) from Usuarios")), 3);
    }

    // ---- a transaction the server rolled back

    void serverRollbackLeavesTheConnectionUsable()
    {
        TFDConnection &connection = FMine->Connection();
        FConfig->Ventas()->SetUltimoFolio(41);
        Server().FailNext(1205);
        int code = 0;
        TFDCommandExceptionKind kind = TFDCommandExceptionKind::ekOther;
        try {
            FConfig->Ventas()->NuevoFolio();
            QFAIL("the step went through");
        } catch (const EFDDBEngineException &e) {
            code = e.ErrorCode();
            kind = e.Kind();
            QVERIFY2(e.Message().contains(S("deadlock victim")), qPrintable(e.Message()));
        }
        QVERIFY(!connection.InTransaction());
        // Later writes commit: another program sees them, also after this
        // connection is gone.
        FConfig->Ventas()->SetUltimoFolio(50);
        TTablaConfig other(*FBase);
        TConfig otherConfig(FDir->FilePath(QStringLiteral("otro.ini")));
        otherConfig.SetDataset(&other.Table());
        QCOMPARE(otherConfig.Ventas()->UltimoFolio(), quint64(50));
        QCOMPARE(FConfig->Ventas()->NuevoFolio(), 51);
        connection.Close();
        QCOMPARE(otherConfig.Ventas()->UltimoFolio(), quint64(51));
        // The error says what happened.
        QCOMPARE(code, 1205);
        QCOMPARE(int(kind), int(TFDCommandExceptionKind::ekServerRollback));
    }

    // ---- the main connection

    // The base data module's connection comes back by itself when the link
    // drops; reads outside a transaction run read uncommitted, a
    // transaction's own read committed.
    void mainConnectionReconnectsAndReadsUncommitted()
    {
        TShellSettings settings;
        settings.CopyCxsp();
        FBase->EscribirConexion(settings.ConfigIni(), 5);
        RecordingPresenter boxes;
        TdmBase dm;
        TXeltaDatosBase datos(dm.Config());
        datos.SetServidor(FBase->ServidorDB());
        datos.SetBase(FBase->BaseDB());
        datos.SetUsuario(TBaseMotor::UsuarioDB());
        datos.SetClave(TBaseMotor::ClaveDB());
        Server().ClearRequests();
        QVERIFY(dm.AbrirDB(&datos));
        const QList<TRequest> opening = Server().Requests();

        const int logins = Server().Logins();
        Server().DropConnections();
        QCOMPARE(Count(*dm.fdcMain, S("select count(*) from Usuarios")), 3);
        QCOMPARE(Server().Logins(), logins + 1);
        QVERIFY(boxes.Boxes().isEmpty());

        QVERIFY2(!Find(opening, TRequest::Batch, S("SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED")).isEmpty(),
                 qPrintable(Describe(opening)));
        Server().ClearRequests();
        dm.fdcMain->StartTransaction();
        QCOMPARE(Count(*dm.fdcMain, S("select count(*) from Oficinas")), 2);
        dm.fdcMain->Commit();
        const QList<TRequest> transaction = Server().Requests();
        const QString all = Describe(transaction);
        const qsizetype committed = all.indexOf(S("READ COMMITTED"));
        const qsizetype uncommitted = all.lastIndexOf(S("READ UNCOMMITTED"));
        QVERIFY2(committed >= 0 && uncommitted > committed, qPrintable(all));

        // A write that met the dropped link is not run again (it may have
        // reached the server); the next statement finds the link again.
        Server().DropConnections();
        TFDQuery insert;
        insert.SetConnection(dm.fdcMain);
        QVERIFY_THROWS_EXCEPTION(EFDDBEngineException,
                                 insert.ExecSQL(S("insert into Oficinas (Oficina) values ('Nueva')")));
        QCOMPARE(Count(*dm.fdcMain, S("select count(*) from Oficinas")), 2);
        insert.ExecSQL(S("insert into Oficinas (Oficina) values ('Nueva')"));
        QCOMPARE(Count(*dm.fdcMain, S("select count(*) from Oficinas")), 3);
        dm.CerrarDB();
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstSqlServerDatos test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sqlserverdatos.moc"
