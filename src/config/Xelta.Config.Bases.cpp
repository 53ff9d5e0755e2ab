#include "Xelta.Config.Bases.h"

#include "Xelta.Config.Base.h"
#include "Xelta.Config.DatosBase.h"
#include "Xelta.Crypt.h"
#include "platform/data/DataSet.h"
#include "platform/data/FDMemTable.h"
#include "platform/ini/Application.h"
#include "platform/ini/IniFiles.h"
#include "platform/ini/IniTarget.h"
#include "platform/ini/RegularFile.h"
#include "platform/text/Windows1252.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <array>

#include <sys/stat.h>
#include <unistd.h>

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
// A card's picture: a logo of a few hundred KB is already large; past this
// the file is not read at all.
constexpr qint64 KMaxLogo = 16 * 1024 * 1024;
const QString FieldDescripcion = QStringLiteral("Descripcion");
const QString FieldSeccion = QStringLiteral("Seccion");

// Moves section AFrom to ATo in place, every line of it kept.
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
                                .arg(AArchivo, ASeccion, AField, QString::number(AValue.size()),
                                     QString::number(field->Size())));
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
    ATabla->AddFieldDef(FieldSeccion, TFieldType::ftString, 0);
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

QString TConfigBases::ArchivoBasesEn(const QString &ARutaBases)
{
    return ARutaBases + QStringLiteral("/bases.ini");
}

namespace {

// The rules of one card's description; its duplicates are looked for among
// the first AOtras cards, or, when AVistas is given (the cards before it,
// by folded name), there.
void RevisarUna(const QStringList &ADescripciones, qsizetype AIndice, qsizetype AOtras,
                const QHash<QString, qsizetype> *AVistas = nullptr)
{
    const QString &descripcion = ADescripciones.at(AIndice);
    const auto falla = [&](const QString &AQue) {
        throw EDescripcionBase(QStringLiteral("La base %1 (\"%2\"): %3").arg(AIndice + 1).arg(descripcion, AQue));
    };
    // The file trims these around a section name and ends the name at the
    // first ']', so such a name would never be found again.
    const auto blanco = [](QChar c) { return c.isSpace() || c == QChar(0x0B); };
    if (descripcion.isEmpty())
        falla(QStringLiteral("la descripción está vacía"));
    if (blanco(descripcion.front()) || blanco(descripcion.back()))
        falla(QStringLiteral("la descripción no puede empezar ni terminar con espacios"));
    if (descripcion.contains(QLatin1Char(']')))
        falla(QStringLiteral("la descripción no puede tener ']'"));
    if (descripcion.contains(QLatin1Char('\r')) || descripcion.contains(QLatin1Char('\n'))
        || descripcion.contains(QChar(0)))
        falla(QStringLiteral("la descripción no puede tener saltos de línea"));
    if (const qsizetype posicion = TConfigBases::PosicionControl(descripcion))
        falla(QStringLiteral("la descripción tiene un carácter de control en la posición %1").arg(posicion));
    // Section names compare without letter case: both would write one section.
    const auto repetida = [&](qsizetype i) {
        falla(QStringLiteral("la base %1 (\"%2\") ya tiene esa descripción (sin distinguir mayúsculas)")
                  .arg(i + 1)
                  .arg(ADescripciones.at(i)));
    };
    if (AVistas) {
        if (const auto it = AVistas->constFind(descripcion.toCaseFolded()); it != AVistas->cend())
            repetida(*it);
        return;
    }
    for (qsizetype i = 0; i < AOtras; ++i)
        if (i != AIndice && ADescripciones.at(i).compare(descripcion, Qt::CaseInsensitive) == 0)
            repetida(i);
}

} // namespace

void TConfigBases::RevisarDescripcion(const QStringList &ADescripciones, qsizetype AIndice)
{
    RevisarUna(ADescripciones, AIndice, ADescripciones.size());
}

void TConfigBases::RevisarDescripciones(const QStringList &ADescripciones)
{
    // A repeated description is the fault of the later card. The cards seen
    // are kept by folded name, so a long list is checked in one pass.
    QHash<QString, qsizetype> vistas;
    vistas.reserve(ADescripciones.size());
    for (qsizetype i = 0; i < ADescripciones.size(); ++i) {
        RevisarUna(ADescripciones, i, i, &vistas);
        vistas.insert(ADescripciones.at(i).toCaseFolded(), i);
    }
}

QStringList TConfigBases::Descripciones(const TDataSet &ADataSet)
{
    const int columna = ADataSet.FieldByName(FieldDescripcion)->Index();
    QStringList result;
    for (int r = 0; r < ADataSet.rowCount(); ++r)
        result << ADataSet.data(ADataSet.index(r, columna), TDataSet::FieldValueRole).toString();
    return result;
}

void TConfigBases::RevisarFilaActual(TDataSet &ADataSet)
{
    RevisarDescripcion(Descripciones(ADataSet), ADataSet.RecNo() - 1);
}

QByteArray TConfigBases::Huella(const QString &AArchivo)
{
    // Judged on the descriptor that is hashed, its size before any byte:
    // a file too large to be the list is never read.
    QString razon;
    struct stat st = {};
    RegularFile::TFailure falla;
    const int fd =
        RegularFile::Open(AArchivo, RegularFile::TLinks::Follow, IniTarget::KMaxFileSize, razon, &st, false, &falla);
    if (fd < 0) {
        if (falla == RegularFile::TFailure::Missing)
            return QByteArrayLiteral("ausente");
        if (falla == RegularFile::TFailure::TooLarge) {
            // Still a state to compare: a later change of it is noticed.
            return QByteArrayLiteral("demasiado grande:") + QByteArray::number(qint64(st.st_size)) + ':'
                   + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.'
                   + QByteArray::number(qint64(st.st_mtim.tv_nsec));
        }
        return falla == RegularFile::TFailure::NotRegular ? QByteArrayLiteral("no es un archivo")
                                                          : QByteArrayLiteral("ilegible");
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray contenido;
    const bool leido = RegularFile::ReadAll(fd, IniTarget::KMaxFileSize, contenido, razon);
    ::close(fd);
    if (!leido)
        return QByteArrayLiteral("ilegible");
    hash.addData(contenido);
    return hash.result();
}

void TConfigBases::SetDataSet(TDataSet *AValue)
{
    FCarga.reset();
    FClavesIlegibles.clear();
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
    if (!FDataSet)
        RaiseSinDataset();
    FCarga.reset();
    FClavesIlegibles.clear();
    // A load that stops at a bad row still remembers the rows before it:
    // only their sections can ever be removed.
    TCarga carga;
    try {
        Cargar(FDataSet.data(), &FClavesIlegibles, carga);
    } catch (...) {
        FCarga = std::move(carga);
        throw;
    }
    FCarga = std::move(carga);
}

void TConfigBases::ListarSinClaves(TDataSet *ATabla)
{
    TCarga carga;
    if (MultiBase())
        Cargar(ATabla, nullptr, carga);
}

void TConfigBases::Cargar(TDataSet *ADataSet, QStringList *AIlegibles, TCarga &ACarga)
{
    TDataSet *ds = ADataSet;
    ds->Close();
    ds->Open();
    // The table shows the file as it is, faults included; the editor's
    // checks are for what the user types.
    struct TSinRevision
    {
        TDataSet *DataSet;
        TDataSet::TDataSetNotifyEvent Antes;
        ~TSinRevision() { DataSet->SetBeforePost(std::move(Antes)); }
    } sinRevision{ds, ds->BeforePost()};
    ds->SetBeforePost({});

    const QString archivo = ArchivoBases();
    // Taken before reading: a change made meanwhile makes a later save
    // refuse rather than undo it.
    TCarga &carga = ACarga;
    carga = TCarga{archivo, Huella(archivo), {}, {}, {}};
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
            if (AIlegibles) {
                QString clave;
                try {
                    clave = DescifrarClaveGuardada(bases.ReadString(seccion, KeyClave, QString()), archivo, seccion,
                                                   KeyClave);
                } catch (const EClaveIlegible &e) {
                    // The administrator can still see the list and type
                    // the password again.
                    *AIlegibles << e.Message();
                    carga.SinClave.insert(seccion.toLower());
                }
                Asignar(ds, archivo, seccion, KeyClave, clave);
            } else {
                // Nothing deciphered: a save from this table keeps every
                // stored password that was not typed again.
                carga.SinClave.insert(seccion.toLower());
            }
            const QString logo = bases.ReadString(seccion, KeyLogo, logoPredeterminado);
            // A logo that cannot be a picture is left out as a missing one is.
            QByteArray imagen;
            QString razon;
            if (!logo.isEmpty() && RegularFile::Read(logo, KMaxLogo, imagen, razon))
                ds->FieldByName(KeyLogo)->SetAsBytes(imagen);
            ds->FieldByName(FieldSeccion)->SetAsString(seccion);
            ds->Post();
            carga.Secciones << seccion;
        } catch (...) {
            ds->Cancel();
            throw;
        }
    }
    ds->First();
    carga.Filas = Filas(*ds);
}

QList<TConfigBases::TFilaCargada> TConfigBases::Filas(const TDataSet &ADataSet)
{
    // Read through the model: the current row stays where it is.
    const int columnas[] = {ADataSet.FieldByName(FieldDescripcion)->Index(), ADataSet.FieldByName(KeyServidor)->Index(),
                            ADataSet.FieldByName(KeyBase)->Index(), ADataSet.FieldByName(KeyUsuario)->Index(),
                            ADataSet.FieldByName(KeyClave)->Index()};
    const auto texto = [&](int AFila, int AColumna) {
        return ADataSet.data(ADataSet.index(AFila, AColumna), TDataSet::FieldValueRole).toString();
    };
    QList<TFilaCargada> filas;
    filas.reserve(ADataSet.rowCount());
    for (int r = 0; r < ADataSet.rowCount(); ++r)
        filas.append({texto(r, columnas[0]), texto(r, columnas[1]), texto(r, columnas[2]), texto(r, columnas[3]),
                      texto(r, columnas[4])});
    return filas;
}

bool TConfigBases::Modificada() const
{
    const TDataSet *ds = FDataSet.data();
    if (!ds)
        return false;
    if (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert)
        return true;
    if (!FCarga)
        return ds->rowCount() > 0;
    return Filas(*ds) != FCarga->Filas;
}

qsizetype TConfigBases::PosicionControl(const QString &AValor)
{
    for (qsizetype i = 0; i < AValor.size(); ++i)
        if (AValor.at(i).category() == QChar::Other_Control)
            return i + 1;
    return 0;
}

void TConfigBases::RevisarValor(const QString &AValor, const QString &AQuien, const QString &ACampo, int ALargo)
{
    const auto falla = [&](const QString &AQue) {
        throw EValorBase(QStringLiteral("%1: el valor de %2 %3").arg(AQuien, ACampo, AQue));
    };
    if (const qsizetype posicion = PosicionControl(AValor))
        falla(QStringLiteral("tiene un carácter de control en la posición %1").arg(posicion));
    if (!Windows1252::Fits(AValor))
        falla(QStringLiteral("tiene caracteres fuera de Windows-1252, el juego de 8 bits de bases.ini"));
    // Every Windows-1252 character is one byte in the file and one unit here.
    if (AValor.size() > ALargo)
        falla(QStringLiteral("ocupa %1 bytes en bases.ini (uno por carácter de Windows-1252); caben %2")
                  .arg(AValor.size())
                  .arg(ALargo));
}

void TConfigBases::RevisarCambios(const QString &AArchivo) const
{
    if (FCarga && FCarga->Archivo == AArchivo && Huella(AArchivo) != FCarga->Huella)
        throw EBasesCambiadas(QStringLiteral("%1 cambió desde que se cargó la lista de bases (otro programa o "
                                             "administrador lo modificó); no se guardó nada. Cierre la ventana y "
                                             "ábrala de nuevo para ver la lista actual.")
                                  .arg(AArchivo));
}

void TConfigBases::RevisarGuardar(const QString &ARutaBases)
{
    TDataSet *ds = FDataSet.data();
    if (!ds)
        RaiseSinDataset();
    // Never the root folder's "/bases.ini" (nor a lock file beside it).
    if (ARutaBases.isEmpty())
        throw EArgumentException(QStringLiteral("No hay carpeta de bases.ini donde guardar la lista de bases"));
    if (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert)
        ds->Post();
    const QStringList descripciones = Descripciones(*ds);
    RevisarDescripciones(descripciones);
    const QList<TFilaCargada> filas = Filas(*ds);
    for (qsizetype r = 0; r < filas.size(); ++r) {
        const TFilaCargada &fila = filas.at(r);
        const QString quien = QStringLiteral("la base %1 (\"%2\")").arg(r + 1).arg(descripciones.at(r));
        RevisarValor(fila.Servidor, quien, KeyServidor);
        RevisarValor(fila.Base, quien, KeyBase);
        RevisarValor(fila.Usuario, quien, KeyUsuario);
        RevisarValor(fila.Clave, quien, KeyClave);
        RevisarLongitudClave(fila.Clave, quien);
    }
    RevisarCambios(ArchivoBasesEn(ARutaBases));
}

void TConfigBases::GuardarINI()
{
    GuardarINIEn(RutaBases());
}

QStringList TConfigBases::GuardarINIEn(const QString &ARutaBases)
{
    return GuardarTabla(ARutaBases, true);
}

QStringList TConfigBases::CambiosINIEn(const QString &ARutaBases)
{
    return GuardarTabla(ARutaBases, false);
}

QStringList TConfigBases::GuardarTabla(const QString &ARutaBases, bool AEscribir)
{
    TDataSet *ds = FDataSet.data();
    if (!ds)
        RaiseSinDataset();
    const QString archivo = ArchivoBasesEn(ARutaBases);
    RevisarGuardar(ARutaBases);

    // Everything is prepared before the file is touched.
    struct TFila
    {
        QString Origen, Seccion, Servidor, Base, Usuario;
        std::optional<QString> Clave; // plain; none: the stored one stays
    };
    const bool cargado = FCarga && FCarga->Archivo == archivo;
    // A name held more than once cannot be renamed in place: which copy
    // would move? Its copies are removed and it is written anew.
    QSet<QString> unicas, dobles;
    if (cargado) {
        for (const QString &seccion : FCarga->Secciones) {
            if (!unicas.contains(seccion.toLower()))
                unicas.insert(seccion.toLower());
            else
                dobles.insert(seccion.toLower());
        }
    }
    const int columnaSeccion = ds->FieldByName(FieldSeccion)->Index();
    const QList<TFilaCargada> valores = Filas(*ds);
    QList<TFila> filas;
    filas.reserve(valores.size());
    QSet<QString> origenes;
    for (qsizetype r = 0; r < valores.size(); ++r) {
        const TFilaCargada &v = valores.at(r);
        QString origen = cargado ? ds->data(ds->index(int(r), columnaSeccion), TDataSet::FieldValueRole).toString()
                                 : QString();
        if (!origen.isEmpty() && (dobles.contains(origen.toLower()) || origenes.contains(origen.toLower())))
            origen.clear();
        origenes.insert(origen.toLower());
        TFila fila{origen, v.Seccion, v.Servidor, v.Base, v.Usuario, std::nullopt};
        const bool sinClave = cargado && FCarga->SinClave.contains((origen.isEmpty() ? v.Seccion : origen).toLower());
        if (!(v.Clave.isEmpty() && sinClave))
            fila.Clave = v.Clave;
        filas << fila;
    }
    origenes.remove(QString());

    // Sections to remove: those loaded from this file whose card is gone,
    // and every copy of a name the file held more than once.
    QStringList quitar;
    QSet<QString> quitadas;
    if (cargado)
        for (const QString &seccion : FCarga->Secciones)
            if ((!origenes.contains(seccion.toLower()) || dobles.contains(seccion.toLower()))
                && !quitadas.contains(seccion.toLower())) {
                quitar << seccion;
                quitadas.insert(seccion.toLower());
            }

    // What the table changes in the file as ABases holds it: the keys each
    // card writes (Servidor, Base, Usuario, Clave) and the sections that
    // change. A value equal to the stored one, a password that deciphers to
    // the card's, is not written, so a list saved as it was loaded leaves
    // the file alone.
    struct TPlanTabla
    {
        QStringList Cambios;
        QList<std::array<bool, 4>> Llaves;
    };
    const auto planear = [&](const TIniFile &ABases) {
        TPlanTabla plan;
        QSet<QString> nombres;
        const auto cambia = [&](const QString &ASeccion) {
            if (!nombres.contains(ASeccion.toLower())) {
                nombres.insert(ASeccion.toLower());
                plan.Cambios << ASeccion;
            }
        };
        QSet<QString> enArchivo;
        for (const QString &seccion : ABases.ReadSections())
            enArchivo.insert(seccion.toLower());
        for (const QString &seccion : quitar)
            if (enArchivo.contains(seccion.toLower()))
                cambia(seccion);
        for (const TFila &fila : filas) {
            if (!fila.Origen.isEmpty() && fila.Origen != fila.Seccion) {
                cambia(fila.Origen);
                cambia(fila.Seccion);
            }
            const QString leida = fila.Origen.isEmpty() ? fila.Seccion : fila.Origen;
            const bool nueva = quitadas.contains(leida.toLower()) || !enArchivo.contains(leida.toLower());
            const auto distinto = [&](const QString &ALlave, const QString &AValor) {
                return nueva || !ABases.ValueExists(leida, ALlave)
                       || ABases.ReadString(leida, ALlave, QString()) != AValor;
            };
            const std::array<bool, 4> llaves{
                distinto(KeyServidor, fila.Servidor), distinto(KeyBase, fila.Base), distinto(KeyUsuario, fila.Usuario),
                fila.Clave
                    && (nueva || !ABases.ValueExists(leida, KeyClave)
                        || !ClaveGuardadaIgual(ABases.ReadString(leida, KeyClave, QString()), *fila.Clave))};
            if (std::find(llaves.cbegin(), llaves.cend(), true) != llaves.cend())
                cambia(fila.Seccion);
            plan.Llaves << llaves;
        }
        return plan;
    };

    TIniFile bases(archivo);
    TPlanTabla plan;
    {
        const TIniFile::TReadBatch lectura;
        plan = planear(bases);
    }
    if (!AEscribir)
        return plan.Cambios;

    if (!plan.Cambios.isEmpty()) {
        // Enciphered before the lock, so that a crypt failure writes nothing.
        QList<std::optional<QString>> cifradas(filas.size());
        for (qsizetype i = 0; i < filas.size(); ++i)
            if (plan.Llaves.at(i)[3])
                cifradas[i] = TXeltaCrypt::Encrypt(*filas.at(i).Clave);
        bases.Locked([&] {
            // Checked again under the lock: no other writer can come between
            // this check and the writes.
            RevisarCambios(archivo);
            plan = planear(bases);
            if (plan.Cambios.isEmpty())
                return;
            // A password kept as stored survives its section being written
            // anew (a name the file held twice): read before anything changes.
            QList<std::optional<QString>> claves;
            claves.reserve(filas.size());
            for (qsizetype i = 0; i < filas.size(); ++i) {
                const TFila &fila = filas.at(i);
                if (fila.Clave) {
                    if (plan.Llaves.at(i)[3] && !cifradas.at(i))
                        cifradas[i] = TXeltaCrypt::Encrypt(*fila.Clave);
                    claves << (plan.Llaves.at(i)[3] ? cifradas.at(i) : std::nullopt);
                } else {
                    claves << (fila.Origen.isEmpty() && quitadas.contains(fila.Seccion.toLower())
                                       && bases.ValueExists(fila.Seccion, KeyClave)
                                   ? std::optional<QString>(bases.ReadString(fila.Seccion, KeyClave, QString()))
                                   : std::nullopt);
                }
            }
            const QStringList enArchivo = bases.ReadSections();
            for (const QString &seccion : quitar) {
                // Erasing removes the first copy of the name; every copy goes.
                const auto copias = std::count_if(enArchivo.cbegin(), enArchivo.cend(), [&](const QString &AOtra) {
                    return AOtra.compare(seccion, Qt::CaseInsensitive) == 0;
                });
                for (qsizetype i = 0; i < copias; ++i)
                    bases.EraseSection(seccion);
            }
            // Renames go through names no card holds, so that two cards that
            // swap their names never meet in one section.
            QList<qsizetype> renombradas;
            for (qsizetype i = 0; i < filas.size(); ++i)
                if (!filas.at(i).Origen.isEmpty() && filas.at(i).Origen != filas.at(i).Seccion)
                    renombradas << i;
            const QString provisional =
                QStringLiteral("~renombrando %1 ") + QString::number(QDateTime::currentMSecsSinceEpoch());
            for (qsizetype i : renombradas)
                bases.RenameSection(filas.at(i).Origen, provisional.arg(i));
            for (qsizetype i : renombradas)
                bases.RenameSection(provisional.arg(i), filas.at(i).Seccion);
            for (qsizetype i = 0; i < filas.size(); ++i) {
                const TFila &fila = filas.at(i);
                const std::array<bool, 4> &llaves = plan.Llaves.at(i);
                if (llaves[0])
                    bases.WriteString(fila.Seccion, KeyServidor, fila.Servidor);
                if (llaves[1])
                    bases.WriteString(fila.Seccion, KeyBase, fila.Base);
                if (llaves[2])
                    bases.WriteString(fila.Seccion, KeyUsuario, fila.Usuario);
                if (claves.at(i))
                    bases.WriteString(fila.Seccion, KeyClave, *claves.at(i));
            }
        });
    }

    // The file now holds this list: a later save starts from it, each card
    // from its own section.
    QSet<QString> sinClave;
    if (cargado)
        for (const TFila &fila : filas)
            if (!fila.Clave && FCarga->SinClave.contains((fila.Origen.isEmpty() ? fila.Seccion : fila.Origen).toLower()))
                sinClave.insert(fila.Seccion.toLower());
    QStringList descripciones;
    for (const TFila &fila : filas)
        descripciones << fila.Seccion;
    for (qsizetype r = 0; r < filas.size(); ++r)
        ds->setData(ds->index(int(r), columnaSeccion), filas.at(r).Seccion, TDataSet::FieldValueRole);
    ds->First();
    FCarga = TCarga{archivo, Huella(archivo), descripciones, sinClave, Filas(*ds)};
    return plan.Cambios;
}

void TConfigBases::CargarDatos(const QString &ABase, TXeltaDatosBase *ADatosBase)
{
    const TIniFile bases(ArchivoCargarDatos());
    ADatosBase->SetServidor(bases.ReadString(ABase, KeyServidor, QString()));
    ADatosBase->SetBase(bases.ReadString(ABase, KeyBase, QString()));
    ADatosBase->SetUsuario(bases.ReadString(ABase, KeyUsuario, QString()));
    ADatosBase->SetClave(TXeltaCrypt::Decrypt(bases.ReadString(ABase, KeyClave, QString())));
}
