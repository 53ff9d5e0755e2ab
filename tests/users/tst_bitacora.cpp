// The audit log with recording off: what each form of Agregar hands to the
// full form, and that nothing reaches the table or the audit query, on both
// engines (SQL Server through the TDS stand-in).
#include "DosMotores.h"
#include "ShellSettings.h"

#include "platform/data/FDConnection.h"
#include "platform/data/FDQuery.h"
#include "users/uBitacora.h"

#include <QTest>

#include <functional>
#include <memory>

namespace {

// One call as it reached the full form of Agregar. A test compares each argument with what the
// shorter form was given.
struct TEntrada
{
    int IDUsuario;
    TDateTime Fecha;
    QString Origen;
    QString Accion;
    bool Error;
};

// Records what reaches the full form.
class TBitacoraGrabada : public TBitacora
{
public:
    using TBitacoraBase::Agregar;
    // Stores the arguments and then lets the base run its normal path, so a test sees exactly what
    // each shorter form forwarded. The using declaration above keeps the inherited overloads
    // callable, since declaring this override would otherwise hide them.
    void Agregar(int AIDUsuario, TDateTime AFecha, const QString &AOrigen, const QString &AAccion, bool AError) override
    {
        Entradas.append({AIDUsuario, AFecha, AOrigen, AAccion, AError});
        TBitacora::Agregar(AIDUsuario, AFecha, AOrigen, AAccion, AError);
    }
    // Entries are kept in call order. A single call of any form must add exactly one entry.
    QList<TEntrada> Entradas;
};

using TLlamada = std::function<void(TBitacoraBase &)>;

// Compared with exact equality, so a form that takes a date-time must forward this value without
// any conversion.
const TDateTime Fecha = 45292.5; // 2024-01-01 12:00
const QString Origen = QStringLiteral("Clientes");
const QString Accion = QStringLiteral("Alta del cliente 15");

// Every form once.
void TodasLasFormas(TBitacoraBase &ALog)
{
    // Calls each of the six overloads once, from the full form down to the form with a user id but
    // no date-time.
    ALog.Agregar(7, Fecha, Origen, Accion, true);
    ALog.Agregar(7, Fecha, Origen, Accion);
    ALog.Agregar(Fecha, Origen, Accion);
    ALog.Agregar(Origen, Accion);
    ALog.Agregar(Origen);
    ALog.Agregar(7, Origen, Accion);
}

} // namespace

// Lets a QTest data column hold one call per row.
Q_DECLARE_METATYPE(TLlamada)

class TstBitacora : public QObject
{
    Q_OBJECT

public:
    // Each instance covers one engine, and main builds one instance per engine.
    explicit TstBitacora(TestSupport::TMotor AMotor)
        : FMotor(AMotor)
    {
    }

private:
    TestSupport::TMotor FMotor;
    // The settings directory lives for the whole test case and is released last, after the
    // database and connection that use it.
    std::unique_ptr<TestSupport::TShellSettings> FDir;
    std::unique_ptr<TestSupport::TBaseMotor> FBase;
    // Shared by every test function; one row of tableAndQueryUntouched closes it.
    std::unique_ptr<TFDConnection> FConnection;

    // Counts rows straight from the table with a query of its own, so a row written by the log
    // would show even if the log bypassed the query it was given.
    int StoredEntries()
    {
        TFDQuery count;
        count.SetConnection(FConnection.get());
        count.Open(QStringLiteral("select count(*) as n from Bitacora"));
        return count.Fields(0)->AsInteger();
    }

private slots:
    // Builds directory, database and connection in that order, each needing the one before. A
    // database error stops the whole case. The insert then seeds exactly two rows, the second with
    // origin 'Pedidos'; tableAndQueryUntouched relies on both facts.
    void initTestCase()
    {
        FDir.reset(new TestSupport::TShellSettings);
        FBase.reset(new TestSupport::TBaseMotor(FMotor, TestSupport::TBaseMotor::Demo, FDir->Path()));
        QVERIFY2(FBase->Error().isEmpty(), qPrintable(FBase->Error()));
        FConnection.reset(new TFDConnection);
        // Must run before any query uses the connection.
        FBase->Preparar(*FConnection);
        TFDQuery insert;
        insert.SetConnection(FConnection.get());
        insert.ExecSQL(QStringLiteral("insert into Bitacora (id_usuario, Fecha, Origen, Accion, Error) values "
                                      "(1, '2024-01-01 10:00:00', 'Inicio', 'Entrada', 0), "
                                      "(2, '2024-01-01 11:00:00', 'Pedidos', 'Alta', 1)"));
    }

    // Releases the objects in reverse order of creation.
    void cleanupTestCase()
    {
        FConnection.reset();
        FBase.reset();
        FDir.reset();
    }

    // Each row holds one call and what the full form should receive. When the ahora column is
    // true, the test accepts any date-time between the moments just before and just after the
    // call, instead of comparing with Fecha.
    void formsCallTheFullForm_data()
    {
        QTest::addColumn<TLlamada>("llamada");
        QTest::addColumn<int>("idUsuario");
        QTest::addColumn<bool>("ahora"); // the date-time of the call instead of Fecha
        QTest::addColumn<QString>("origen");
        QTest::addColumn<QString>("accion");
        QTest::addColumn<bool>("error");
        QTest::newRow("full, an error")
            << TLlamada([](TBitacoraBase &b) { b.Agregar(7, Fecha, Origen, Accion, true); }) << 7 << false << Origen
            << Accion << true;
        // A negative user id is forwarded unchanged.
        QTest::newRow("full, no error")
            << TLlamada([](TBitacoraBase &b) { b.Agregar(-3, Fecha, Origen, Accion, false); }) << -3 << false
            << Origen << Accion << false;
        QTest::newRow("user and date-time")
            << TLlamada([](TBitacoraBase &b) { b.Agregar(7, Fecha, Origen, Accion); }) << 7 << false << Origen << Accion
            << false;
        // The forms without a user id forward 0.
        QTest::newRow("date-time") << TLlamada([](TBitacoraBase &b) { b.Agregar(Fecha, Origen, Accion); }) << 0
                                   << false << Origen << Accion << false;
        QTest::newRow("origin and action") << TLlamada([](TBitacoraBase &b) { b.Agregar(Origen, Accion); }) << 0
                                           << true << Origen << Accion << false;
        // A single text is forwarded as both the origin and the action.
        QTest::newRow("one text is origin and action")
            << TLlamada([](TBitacoraBase &b) { b.Agregar(Origen); }) << 0 << true << Origen << Origen << false;
        // A null text forwards null strings for both, not some substitute.
        QTest::newRow("one empty text") << TLlamada([](TBitacoraBase &b) { b.Agregar(QString()); }) << 0 << true
                                        << QString() << QString() << false;
        // Has a user id but no date-time, so the time of the call is used.
        QTest::newRow("user, origin and action")
            << TLlamada([](TBitacoraBase &b) { b.Agregar(7, Origen, Accion); }) << 7 << true << Origen << Accion
            << false;
    }

    // Runs one row's call on a recording log and checks the single entry field by field. The
    // readings taken just before and just after the call give the window an ahora row must fall
    // in.
    void formsCallTheFullForm()
    {
        QFETCH(TLlamada, llamada);
        QFETCH(int, idUsuario);
        QFETCH(bool, ahora);
        QFETCH(QString, origen);
        QFETCH(QString, accion);
        QFETCH(bool, error);
        TBitacoraGrabada log;
        const TDateTime before = DateTimeUtil::Now();
        llamada(log);
        const TDateTime after = DateTimeUtil::Now();

        QCOMPARE(log.Entradas.size(), 1);
        const TEntrada &e = log.Entradas.first();
        QCOMPARE(e.IDUsuario, idUsuario);
        if (ahora)
            QVERIFY2(before <= e.Fecha && e.Fecha <= after, qPrintable(QString::number(e.Fecha, 'f', 9)));
        else
            QCOMPARE(e.Fecha, Fecha);
        QCOMPARE(e.Origen, origen);
        QCOMPARE(e.Accion, accion);
        QCOMPARE(e.Error, error);
    }

    // The three situations the log must leave alone: a query open on its second row, a query
    // assigned while it and the connection are closed, and no query at all.
    void tableAndQueryUntouched_data()
    {
        QTest::addColumn<bool>("assigned");
        QTest::addColumn<bool>("open");
        QTest::newRow("open query on its second row") << true << true;
        QTest::newRow("closed query, closed connection") << true << false;
        QTest::newRow("no query") << false << false;
    }

    // Needs the two seeded rows. When open, the query is moved to its second row, so any reload,
    // move or edit by the log would show in its state, position, count or current field. After
    // every form runs, the activity of both the query and the connection must be as before, and
    // the table count must be unchanged.
    void tableAndQueryUntouched()
    {
        QFETCH(bool, assigned);
        QFETCH(bool, open);
        const int stored = StoredEntries();
        QCOMPARE(stored, 2);

        TFDQuery fdqBitacora;
        fdqBitacora.setObjectName(QStringLiteral("fdqBitacora"));
        fdqBitacora.SetConnection(FConnection.get());
        fdqBitacora.SetSQL(QStringLiteral("select * from Bitacora WITH (NOLOCK)"));
        fdqBitacora.SetKeyFields(QStringLiteral("id_bitacora"));
        if (open) {
            fdqBitacora.Open();
            fdqBitacora.Next();
            QCOMPARE(fdqBitacora.RecNo(), 2);
        } else {
            // This covers the case where writing would mean reopening the connection. Connected
            // must still be false afterwards.
            FConnection->Close();
        }

        TBitacora log;
        // A new log starts without a query.
        QCOMPARE(log.FDQuery(), nullptr);
        if (assigned)
            log.SetFDQuery(&fdqBitacora);
        QCOMPARE(log.FDQuery(), assigned ? &fdqBitacora : nullptr);
        TodasLasFormas(log);

        QCOMPARE(fdqBitacora.Active(), open);
        QCOMPARE(FConnection->Connected(), open);
        if (open) {
            QCOMPARE(fdqBitacora.State(), TDataSetState::dsBrowse);
            QCOMPARE(fdqBitacora.RecNo(), 2);
            QCOMPARE(fdqBitacora.RecordCount(), stored);
            // 'Pedidos' is the origin of the second seeded row, so the cursor is still on it.
            QCOMPARE(fdqBitacora.FieldByName(QStringLiteral("Origen"))->AsString(), QStringLiteral("Pedidos"));
        }
        QCOMPARE(StoredEntries(), stored);
    }

    // The log only points at its query. Destroying the log leaves the query usable. Destroying the
    // query clears the log's pointer, and after that every form runs without touching the freed
    // object.
    void queryIsNotOwned()
    {
        auto query = std::make_unique<TFDQuery>();
        {
            TBitacora log;
            log.SetFDQuery(query.get());
        }
        query->SetConnection(FConnection.get()); // still alive after the log
        TBitacora log;
        log.SetFDQuery(query.get());
        // After this the log must report no query.
        query.reset();
        QCOMPARE(log.FDQuery(), nullptr);
        TodasLasFormas(log);
    }
};

// The factory gives EnCadaMotor a fresh test object for each engine it runs; its result is the
// exit code.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return TestSupport::EnCadaMotor(argc, argv,
                                    [](TestSupport::TMotor AMotor) { return std::make_unique<TstBitacora>(AMotor); });
}
#include "tst_bitacora.moc"
