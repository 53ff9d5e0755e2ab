/*
 * Makes the demo SQLite file by running scripts/make-demo-db, builds it only once per program as a
 * template in a temporary directory, and hands out copies of it. DemoDatabase puts a TBaseMotor in
 * its own settings folder, opens a connection on it, and runs statements through short-lived
 * queries on that connection.
 */
#include "DemoDatabase.h"

#include "platform/data/DataSet.h"
#include "platform/data/FDConnection.h"
#include "platform/data/FDQuery.h"
#include "platform/settings/DBEngineSettings.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace TestSupport {

namespace {

// The script runs once per program; every copy is taken from its file.
QString Template(QString &AError)
{
    // These are function-local statics, so the script runs on the first call only, and its result,
    // even a failure, is answered to every later call.
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("demo.sqlite"));
    static const QString error = MakeDemoDatabase(path);
    AError = error;
    return path;
}

// Values go to parameters by index, so the first value fills the first parameter.
void Fill(TFDQuery &AQuery, const QVariantList &AParams)
{
    for (int i = 0; i < AParams.size(); ++i)
        AQuery.Params()[i].SetValue(AParams.at(i));
}

} // namespace

QString MakeDemoDatabase(const QString &APath)
{
    QProcess make;
    make.start(QStringLiteral("bash"), {SourceDir() + QStringLiteral("/scripts/make-demo-db"), APath});
    // A timeout, a crash or a non-zero exit all count as failure, and the message carries the
    // script's stderr.
    if (!make.waitForFinished(120000) || make.exitStatus() != QProcess::NormalExit || make.exitCode() != 0)
        return QStringLiteral("make-demo-db failed: ") + QString::fromLocal8Bit(make.readAllStandardError());
    return QString();
}

QString CopyDemoDatabase(const QString &APath)
{
    QString error;
    const QString source = Template(error);
    if (!error.isEmpty())
        return error;
    // QFile::copy does not overwrite, so an existing file is removed first.
    QFile::remove(APath);
    if (!QFile::copy(source, APath))
        return QStringLiteral("cannot copy the demo database to ") + APath;
    return QString();
}

DemoDatabase::DemoDatabase(TMotor AMotor)
{
    FBase = std::make_unique<TBaseMotor>(AMotor, TBaseMotor::Demo, FDir.Path());
    FError = FBase->Error();
    // On failure no connection is made, and Connection() answers null.
    if (!FError.isEmpty())
        return;
    FConnection = std::make_unique<TFDConnection>();
    FBase->Preparar(*FConnection);
    FConnection->Open();
}

DemoDatabase::~DemoDatabase()
{
    // The connection ends before the stand-in serving it.
    FConnection.reset();
    FBase.reset();
}

QString DemoDatabase::Path() const
{
    return FBase->Archivo();
}

int DemoDatabase::Exec(const QString &ASql, const QVariantList &AParams) const
{
    TFDQuery query;
    query.SetConnection(FConnection.get());
    query.SetSQL(ASql);
    Fill(query, AParams);
    return query.ExecSQL();
}

QStringList DemoDatabase::Rows(const QString &ASql, const QVariantList &AParams) const
{
    TFDQuery query;
    query.SetConnection(FConnection.get());
    query.SetSQL(ASql);
    Fill(query, AParams);
    query.Open();
    QStringList rows;
    for (query.First(); !query.Eof(); query.Next()) {
        QStringList fields;
        for (int i = 0; i < query.FieldCount(); ++i)
            fields << query.Fields(i)->AsString();
        // For example, a row holding 1 and "x" gives "1|x".
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace TestSupport
