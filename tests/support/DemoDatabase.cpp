#include "DemoDatabase.h"

#include "platform/DBEngineSettings.h"
#include "platform/DataSet.h"
#include "platform/FDConnection.h"
#include "platform/FDQuery.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace TestSupport {

namespace {

// The script runs once per test program; every DemoDatabase copies its file.
QString Template(QString &AError)
{
    static QTemporaryDir dir;
    static QString error;
    static bool built = false;
    const QString path = dir.filePath(QStringLiteral("demo.sqlite"));
    if (!built) {
        built = true;
        QProcess make;
        make.start(QStringLiteral("bash"), {SourceDir() + QStringLiteral("/scripts/make-demo-db"), path});
        if (!make.waitForFinished(120000) || make.exitStatus() != QProcess::NormalExit || make.exitCode() != 0)
            error = QStringLiteral("make-demo-db failed: ") + QString::fromLocal8Bit(make.readAllStandardError());
    }
    AError = error;
    return path;
}

void Fill(TFDQuery &AQuery, const QVariantList &AParams)
{
    for (int i = 0; i < AParams.size(); ++i)
        AQuery.Params()[i].SetValue(AParams.at(i));
}

} // namespace

DemoDatabase::DemoDatabase()
{
    const QString source = Template(FError);
    if (!FError.isEmpty())
        return;
    if (!QFile::copy(source, Path())) {
        FError = QStringLiteral("cannot copy the demo database to ") + Path();
        return;
    }
    TDBEngineSettings settings;
    settings.Motor = TDBEngine::SQLite;
    settings.Base = Path();
    FConnection = std::make_unique<TFDConnection>();
    FConnection->SetEngineSettings(settings);
    FConnection->Open();
}

DemoDatabase::~DemoDatabase() = default;

QString DemoDatabase::Path() const
{
    return FDir.FilePath(QStringLiteral("demo.sqlite"));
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
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace TestSupport
