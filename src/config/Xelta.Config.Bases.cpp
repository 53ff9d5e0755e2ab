#include "Xelta.Config.Bases.h"

#include "Xelta.Config.Base.h"
#include "Xelta.Config.DatosBase.h"
#include "Xelta.Crypt.h"
#include "platform/Application.h"
#include "platform/DataSet.h"
#include "platform/FDMemTable.h"
#include "platform/IniFiles.h"
#include "platform/Windows1252.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString SectionBases = QStringLiteral("Bases");
const QString KeyMultibase = QStringLiteral("Multibase");
const QString KeyBaseINI = QStringLiteral("BaseINI");
const QString KeyActual = QStringLiteral("Actual");

const QString KeyServidor = QStringLiteral("Servidor");
const QString KeyBase = QStringLiteral("Base");
const QString KeyUsuario = QStringLiteral("Usuario");
const QString KeyClave = QStringLiteral("Clave");
const QString KeyLogo = QStringLiteral("Logo");
const QString FieldDescripcion = QStringLiteral("Descripcion");

void RaiseSinDataset()
{
    throw Exception(QStringLiteral("Asigne primero el dataset"));
}

// The table keeps 8-bit texts of a fixed size. A text that does not fit is
// refused with the section and the field named, and never its value (it may
// be a password).
void Asignar(TDataSet *ADataSet, const QString &AArchivo, const QString &ASeccion, const QString &AField,
             const QString &AValue)
{
    TField *field = ADataSet->FieldByName(AField);
    if (field->DataType() == TFieldType::ftString) {
        if (!Windows1252::Fits(AValue))
            throw Exception(QStringLiteral("%1, sección \"%2\": el valor de %3 tiene caracteres fuera de Windows-1252")
                                .arg(AArchivo, ASeccion, AField));
        if (field->Size() > 0 && AValue.size() > field->Size())
            throw Exception(QStringLiteral("%1, sección \"%2\": el valor de %3 tiene %4 caracteres; caben %5")
                                .arg(AArchivo, ASeccion, AField)
                                .arg(AValue.size())
                                .arg(field->Size()));
    }
    field->SetAsString(AValue);
}

} // namespace

TConfigBases::TConfigBases(TXeltaConfigBase *AOwner)
    : FOwner(AOwner)
{
}

TConfigBases::~TConfigBases() = default;

bool TConfigBases::MultiBase() const
{
    return FOwner->INIConfig()->ReadInteger(SectionBases, KeyMultibase, 0) != 0;
}

void TConfigBases::SetMultiBase(bool AValue)
{
    FOwner->INIConfig()->WriteBool(SectionBases, KeyMultibase, AValue);
}

QString TConfigBases::RutaBases() const
{
    return FOwner->INIConfig()->ReadString(SectionBases, KeyBaseINI, QString());
}

void TConfigBases::SetRutaBases(const QString &AValue)
{
    FOwner->INIConfig()->WriteString(SectionBases, KeyBaseINI, AValue);
}

QString TConfigBases::BaseActual() const
{
    return FOwner->INIConfig()->ReadString(SectionBases, KeyActual, QString());
}

void TConfigBases::SetBaseActual(const QString &AValue)
{
    FOwner->INIConfig()->WriteString(SectionBases, KeyActual, AValue);
}

void TConfigBases::DefinirCampos(TFDMemTable *ATabla)
{
    ATabla->ClearFieldDefs();
    ATabla->AddFieldDef(FieldDescripcion, TFieldType::ftString, 25);
    ATabla->AddFieldDef(KeyServidor, TFieldType::ftString, 255);
    ATabla->AddFieldDef(KeyBase, TFieldType::ftString, 255);
    ATabla->AddFieldDef(KeyUsuario, TFieldType::ftString, 255);
    ATabla->AddFieldDef(KeyClave, TFieldType::ftString, 255);
    ATabla->AddFieldDef(KeyLogo, TFieldType::ftBlob);
}

QString TConfigBases::ArchivoBases() const
{
    return RutaBases() + QStringLiteral("/bases.ini");
}

QString TConfigBases::ArchivoCargarDatos() const
{
    const QString ruta = RutaBases();
    if (ruta.contains(QChar(0)))
        throw EArgumentException(QStringLiteral("Invalid characters in path"));
    if (ruta.isEmpty())
        return QStringLiteral("bases.ini");
    return ruta.endsWith(QLatin1Char('/')) ? ruta + QStringLiteral("bases.ini") : ruta + QStringLiteral("/bases.ini");
}

void TConfigBases::SetDataSet(TDataSet *AValue)
{
    FDataSet = AValue;
    if (AValue) {
        AValue->Close();
        AValue->Open();
    }
    Actualizar();
}

void TConfigBases::Actualizar()
{
    if (!MultiBase())
        return;
    TDataSet *ds = FDataSet.data();
    if (!ds)
        RaiseSinDataset();
    ds->Close();
    ds->Open();

    const QString archivo = ArchivoBases();
    const TIniFile bases(archivo);
    // One read of the file for the whole list, as it is at the start.
    const TIniFile::TReadBatch lectura;
    const QString logoPredeterminado = Application::SettingsDir() + QStringLiteral("Logo.jpg");
    for (const QString &seccion : bases.ReadSections()) {
        ds->Append();
        try {
            Asignar(ds, archivo, seccion, FieldDescripcion, seccion);
            Asignar(ds, archivo, seccion, KeyServidor, bases.ReadString(seccion, KeyServidor, QString()));
            Asignar(ds, archivo, seccion, KeyBase, bases.ReadString(seccion, KeyBase, QString()));
            Asignar(ds, archivo, seccion, KeyUsuario, bases.ReadString(seccion, KeyUsuario, QString()));
            Asignar(ds, archivo, seccion, KeyClave,
                    TXeltaCrypt::Decrypt(bases.ReadString(seccion, KeyClave, QString())));
            const QString logo = bases.ReadString(seccion, KeyLogo, logoPredeterminado);
            QFile file(logo);
            if (!logo.isEmpty() && QFileInfo(logo).isFile() && file.open(QIODevice::ReadOnly))
                ds->FieldByName(KeyLogo)->SetAsBytes(file.readAll());
            ds->Post();
        } catch (...) {
            ds->Cancel();
            throw;
        }
    }
    ds->First();
}

void TConfigBases::GuardarINI()
{
    TDataSet *ds = FDataSet.data();
    if (!ds)
        RaiseSinDataset();
    TIniFile bases(ArchivoBases());
    ds->First();
    while (!ds->Eof()) {
        const QString seccion = ds->FieldByName(FieldDescripcion)->AsString();
        bases.WriteString(seccion, KeyServidor, ds->FieldByName(KeyServidor)->AsString());
        bases.WriteString(seccion, KeyBase, ds->FieldByName(KeyBase)->AsString());
        bases.WriteString(seccion, KeyUsuario, ds->FieldByName(KeyUsuario)->AsString());
        bases.WriteString(seccion, KeyClave, TXeltaCrypt::Encrypt(ds->FieldByName(KeyClave)->AsString()));
        ds->Next();
    }
    ds->First();
}

void TConfigBases::CargarDatos(const QString &ABase, TXeltaDatosBase *ADatosBase)
{
    const TIniFile bases(ArchivoCargarDatos());
    ADatosBase->SetServidor(bases.ReadString(ABase, KeyServidor, QString()));
    ADatosBase->SetBase(bases.ReadString(ABase, KeyBase, QString()));
    ADatosBase->SetUsuario(bases.ReadString(ABase, KeyUsuario, QString()));
    ADatosBase->SetClave(TXeltaCrypt::Decrypt(bases.ReadString(ABase, KeyClave, QString())));
}
