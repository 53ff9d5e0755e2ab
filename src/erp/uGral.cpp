/*
 * Turns stored setting values into typed results under fixed read rules, and ties each setting of
 * the ERP's configuration sections to its category and key. The ReglasLectura functions cover
 * text, whole numbers of three widths, doubles, a percentage, counters and several flag spellings.
 * The strict ones raise EVariantTypeCastError, naming the value's type and the type wanted, while
 * the lenient ones fall back to a default or to false. TConfig builds the section objects, and
 * they read and write through their owner's Leer and Escribir. New folios and codes come from
 * SiguienteContador, which reads, increments and writes a counter inside Bloqueado.
 */
#include "uGral.h"

#include "config/Xelta.Config.Bases.h"
#include "platform/data/DataSet.h"
#include "platform/ini/IniFiles.h"
#include "platform/text/Format.h"
#include "platform/text/FormatSettings.h"
#include "tools/Xelta.Strings.h"

#include <QDir>
#include <QStandardPaths>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

// ---------------------------------------------------------------------------
// Read rules

namespace {

// A missing variant and a null of any type both count as null, and the strict readers reject both.
bool EsNulo(const QVariant &AValor)
{
    return !AValor.isValid() || AValor.isNull();
}

// Gives the type names that the conversion error shows: a QString reads "UnicodeString", a
// Currency "Currency", and any other unlisted type Qt's own type name.
QString NombreTipo(const QVariant &AValor)
{
    if (EsNulo(AValor))
        return QStringLiteral("Null");
    switch (AValor.typeId()) {
    case QMetaType::QString:
        return QStringLiteral("UnicodeString");
    case QMetaType::Bool:
        return QStringLiteral("Boolean");
    case QMetaType::Int:
        return QStringLiteral("Integer");
    case QMetaType::LongLong:
        return QStringLiteral("Int64");
    case QMetaType::ULongLong:
        return QStringLiteral("UInt64");
    case QMetaType::Double:
        return QStringLiteral("Double");
    default:
        return AValor.metaType() == QMetaType::fromType<Currency>() ? QStringLiteral("Currency")
                                                                     : QString::fromLatin1(AValor.typeName());
    }
}

// For example, a null read as Integer gives "Could not convert variant of type (Null) into type
// (Integer)".
[[noreturn]] void ErrorConversion(const QVariant &AValor, const QString &ATipo)
{
    throw EVariantTypeCastError(
        Format(QStringLiteral("Could not convert variant of type (%s) into type (%s)"), {NombreTipo(AValor), ATipo}));
}

// Only space and tab are trimmed; a newline or other whitespace leaves the text unreadable as a
// number.
bool EsBlanco(QChar AChar)
{
    return AChar == QLatin1Char(' ') || AChar == QLatin1Char('\t');
}

// A number written in the user's locale: blanks around it, a sign, digits
// with at most one decimal separator, an optional exponent. A plain whole
// number that fits 64 bits also comes as its exact magnitude and sign.
struct TNumero
{
    double Valor = 0;
    bool Entero = false;
    bool Negativo = false;
    std::optional<quint64> Magnitud;
};

// Walks the trimmed text once, copying the sign, digits, decimal point and exponent into normal
// and rejecting anything else. With a comma separator, " -12,5e1 " becomes "-12.5e1", which is
// value -125 with Entero false.
std::optional<TNumero> LeerNumero(const QString &ATexto)
{
    // The separator comes from the current format settings, so a point is not accepted when the
    // separator is a comma.
    const QChar separador = FormatSettings().DecimalSeparator;
    qsizetype i = 0;
    qsizetype fin = ATexto.size();
    while (i < fin && EsBlanco(ATexto.at(i)))
        ++i;
    while (fin > i && EsBlanco(ATexto.at(fin - 1)))
        --fin;
    TNumero numero;
    QString normal; // the number with a point, for the C conversion
    if (i < fin && (ATexto.at(i) == QLatin1Char('+') || ATexto.at(i) == QLatin1Char('-'))) {
        numero.Negativo = ATexto.at(i) == QLatin1Char('-');
        normal += ATexto.at(i);
        ++i;
    }
    int digitos = 0;
    quint64 magnitud = 0;
    bool cabe = true;
    while (i < fin && ATexto.at(i) >= QLatin1Char('0') && ATexto.at(i) <= QLatin1Char('9')) {
        const quint64 d = quint64(ATexto.at(i).unicode() - '0');
        // Past the largest 64-bit value the magnitude stops growing and cabe turns false. Twenty
        // nines still read, but only as a double without Magnitud.
        if (magnitud > (std::numeric_limits<quint64>::max() - d) / 10)
            cabe = false;
        else
            magnitud = magnitud * 10 + d;
        normal += ATexto.at(i);
        ++digitos;
        ++i;
    }
    // Entero holds until a separator or exponent appears, even a separator with no digits after
    // it, so "5," counts as a fraction.
    numero.Entero = true;
    if (i < fin && ATexto.at(i) == separador) {
        numero.Entero = false;
        normal += QLatin1Char('.');
        ++i;
        while (i < fin && ATexto.at(i) >= QLatin1Char('0') && ATexto.at(i) <= QLatin1Char('9')) {
            normal += ATexto.at(i);
            ++digitos;
            ++i;
        }
    }
    // Digits on either side of the separator count, so ",5" and "5," pass while a lone sign or
    // separator does not.
    if (digitos == 0)
        return std::nullopt;
    if (i < fin && (ATexto.at(i) == QLatin1Char('e') || ATexto.at(i) == QLatin1Char('E'))) {
        numero.Entero = false;
        normal += QLatin1Char('e');
        ++i;
        if (i < fin && (ATexto.at(i) == QLatin1Char('+') || ATexto.at(i) == QLatin1Char('-')))
            normal += ATexto.at(i++);
        int exponente = 0;
        while (i < fin && ATexto.at(i) >= QLatin1Char('0') && ATexto.at(i) <= QLatin1Char('9')) {
            normal += ATexto.at(i);
            ++exponente;
            ++i;
        }
        // An exponent mark needs at least one digit, so "1e" and "1e+" fail.
        if (exponente == 0)
            return std::nullopt;
    }
    // Anything left after the number, such as "12abc" or inner blanks, rejects the whole text.
    if (i != fin)
        return std::nullopt;
    bool ok = false;
    numero.Valor = normal.toDouble(&ok);
    // Too large a value such as "1e400" is rejected here, whether the conversion reports failure
    // or returns infinity.
    if (!ok || !std::isfinite(numero.Valor))
        return std::nullopt;
    // Only a plain whole number that fit keeps its exact magnitude; "1e3" is whole in value but
    // goes through the double.
    if (numero.Entero && cabe)
        numero.Magnitud = magnitud;
    return numero;
}

// Booleans and Currency count as numbers, so they take the numeric paths instead of being parsed
// as text.
bool EsNumerico(const QVariant &AValor)
{
    switch (AValor.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return true;
    default:
        return AValor.metaType() == QMetaType::fromType<Currency>();
    }
}

// A whole number of type T from a numeric value or a text in the user's
// locale; a fraction rounds to the nearest, halves to even; out of T's range
// is a conversion error.
template <typename T>
T LeerEntero(const QVariant &AValor, const QString &ATipo)
{
    // std::in_range compares across signedness, so a negative value never slips into an unsigned
    // T.
    const auto enRango = [&](auto AEntero) -> T {
        if (!std::in_range<T>(AEntero))
            ErrorConversion(AValor, ATipo);
        return T(AEntero);
    };
    const auto desdeDoble = [&](double ADoble) -> T {
        // In the default rounding mode, nearbyint rounds halves to even: 2.5 gives 2 and 3.5 gives
        // 4.
        const double r = std::nearbyint(ADoble);
        // 2^63 and 2^64 are exact doubles: the first values outside.
        if (!(r >= -9223372036854775808.0 && r < 18446744073709551616.0))
            ErrorConversion(AValor, ATipo);
        // The bounds checked above make both casts defined, and the unsigned one keeps the values
        // from 2^63 upward for UInt64.
        return r < 0 ? enRango(qint64(r)) : enRango(quint64(r));
    };
    if (EsNulo(AValor))
        ErrorConversion(AValor, ATipo);
    switch (AValor.typeId()) {
    case QMetaType::Bool:
        // True reads as -1, so EnteroSinSigno64 raises on true while Entero and Entero64 give -1.
        return enRango(AValor.toBool() ? -1 : 0);
    case QMetaType::Int:
    case QMetaType::LongLong:
        return enRango(AValor.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return enRango(AValor.toULongLong());
    case QMetaType::Double:
        return desdeDoble(AValor.toDouble());
    default:
        break;
    }
    if (AValor.metaType() == QMetaType::fromType<Currency>()) {
        // Raw is the amount scaled by 10000. Integer division truncates toward zero, so the
        // remainder takes raw's sign: raw 25000 gives 2, 35000 gives 4 and -25000 gives -2.
        const qint64 raw = AValor.value<Currency>().Raw();
        // Halves to even, as the platform's currency to integer conversion.
        qint64 q = raw / 10000;
        const qint64 r = raw % 10000;
        if (r > 5000 || (r == 5000 && (q & 1)))
            ++q;
        else if (r < -5000 || (r == -5000 && (q & 1)))
            --q;
        return enRango(q);
    }
    // Any other type, text included, is turned into text and parsed in the user's locale.
    const std::optional<TNumero> numero = LeerNumero(ReglasLectura::Texto(AValor));
    if (!numero)
        ErrorConversion(AValor, ATipo);
    if (!numero->Magnitud)
        return desdeDoble(numero->Valor);
    // Whole numbers stay exact: doubles would lose the last digits of 64-bit values.
    const quint64 m = *numero->Magnitud;
    // "-0" also lands here and reads as 0.
    if (!numero->Negativo || m == 0)
        return enRango(m);
    // A negative magnitude may reach 2^63, the size of qint64's minimum; beyond that no signed
    // 64-bit value holds it.
    if (m > quint64(std::numeric_limits<qint64>::max()) + 1)
        ErrorConversion(AValor, ATipo);
    // 2^63 is handled apart because negating it as a qint64 would overflow.
    return enRango(m == quint64(std::numeric_limits<qint64>::max()) + 1 ? std::numeric_limits<qint64>::min()
                                                                         : -qint64(m));
}

// Folds only ASCII capitals, so flag words compare without regard to case while accented letters
// stay as they are.
QString MinusculasAZ(const QString &ATexto)
{
    QString s = ATexto;
    for (QChar &c : s)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return s;
}

// Returns -1 for any other character, which ends Contador's digit loop.
int HexDigito(QChar AChar)
{
    const ushort c = AChar.unicode();
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

namespace ReglasLectura {

QString Texto(const QVariant &AValor)
{
    return TField::VariantToText(AValor);
}

// Unlike Texto, a null raises instead of reaching the text conversion.
QString TextoEstricto(const QVariant &AValor)
{
    if (EsNulo(AValor))
        ErrorConversion(AValor, QStringLiteral("UnicodeString"));
    return Texto(AValor);
}

// The Integer range applies: "3000000000" raises here but reads under Entero64.
int Entero(const QVariant &AValor)
{
    return LeerEntero<qint32>(AValor, QStringLiteral("Integer"));
}

qint64 Entero64(const QVariant &AValor)
{
    return LeerEntero<qint64>(AValor, QStringLiteral("Int64"));
}

quint64 EnteroSinSigno64(const QVariant &AValor)
{
    return LeerEntero<quint64>(AValor, QStringLiteral("UInt64"));
}

// True becomes -1.0, as in the whole-number reads, and text follows LeerNumero's rules.
double Real(const QVariant &AValor)
{
    if (EsNulo(AValor))
        ErrorConversion(AValor, QStringLiteral("Double"));
    if (EsNumerico(AValor)) {
        if (AValor.typeId() == QMetaType::Bool)
            return AValor.toBool() ? -1.0 : 0.0;
        if (AValor.metaType() == QMetaType::fromType<Currency>())
            return AValor.value<Currency>().ToDouble();
        return AValor.toDouble();
    }
    const std::optional<TNumero> numero = LeerNumero(Texto(AValor));
    if (!numero)
        ErrorConversion(AValor, QStringLiteral("Double"));
    return numero->Valor;
}

Currency Porcentaje(const QVariant &AValor)
{
    // Any text that TryFromString rejects leaves the default of 16.
    Currency valor = Currency::FromInt(16);
    Currency leido;
    if (Currency::TryFromString(Texto(AValor), leido))
        valor = leido;
    return valor;
}

// Reads leniently and never raises a conversion error. It skips leading blanks and a plus sign,
// takes hex after "$", "x" or "0x", and stops at the first character that is not a digit of the
// base, keeping what was read. For example, "$1F" gives 31, "12ab" gives 12 and "-5" gives 0.
quint64 Contador(const QVariant &AValor)
{
    const QString s = Texto(AValor);
    qsizetype i = 0;
    while (i < s.size() && EsBlanco(s.at(i)))
        ++i;
    if (i < s.size() && s.at(i) == QLatin1Char('+'))
        ++i;
    int base = 10;
    if (i < s.size() && (s.at(i) == QLatin1Char('$') || s.at(i) == QLatin1Char('x') || s.at(i) == QLatin1Char('X'))) {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s.at(i) == QLatin1Char('0')
               && (s.at(i + 1) == QLatin1Char('x') || s.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    quint64 valor = 0;
    for (; i < s.size(); ++i) {
        const int d = HexDigito(s.at(i));
        if (d < 0 || d >= base)
            break;
        // Stopping before overflow keeps the first digits, so "18446744073709551616" reads as
        // 1844674407370955161.
        if (valor > (std::numeric_limits<quint64>::max() - quint64(d)) / quint64(base))
            break;
        valor = valor * quint64(base) + quint64(d);
    }
    return valor;
}

// The match is exact and case-sensitive, so "si" or "SI" read false.
bool BanderaSi(const QVariant &AValor)
{
    return Texto(AValor) == QLatin1String("Si");
}

bool BanderaUno(const QVariant &AValor)
{
    // The match is exact, so " 1" or "01" read false.
    return Texto(AValor) == QLatin1String("1");
}

bool BanderaUnoSi(const QVariant &AValor)
{
    // Accepts "1" or "si" in any ASCII case, so "Si" and "SI" read true.
    const QString s = MinusculasAZ(Texto(AValor));
    return s == QLatin1String("1") || s == QLatin1String("si");
}

bool BanderaTrue(const QVariant &AValor)
{
    return MinusculasAZ(Texto(AValor)) == QLatin1String("true");
}

bool BanderaBoolean(const QVariant &AValor)
{
    // The strict flag: null and unreadable text raise, and numbers read true when not zero. Text
    // is "true" or "false" in any case, or else a number in the user's locale, so "0,0" with a
    // comma separator reads false and "yes" raises.
    if (EsNulo(AValor))
        ErrorConversion(AValor, QStringLiteral("Boolean"));
    if (AValor.typeId() == QMetaType::Bool)
        return AValor.toBool();
    if (EsNumerico(AValor))
        return Real(AValor) != 0;
    const QString s = Texto(AValor);
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    const std::optional<TNumero> numero = LeerNumero(s);
    if (!numero)
        ErrorConversion(AValor, QStringLiteral("Boolean"));
    return numero->Valor != 0;
}

} // namespace ReglasLectura

// ---------------------------------------------------------------------------
// Where each setting lives

namespace {

using namespace ReglasLectura;

// These section names are shared by several settings; the other sections spell their names where
// they are used.
const QString kGeneral = QStringLiteral("General");
const QString kClientes = QStringLiteral("Clientes");
const QString kProveedores = QStringLiteral("Proveedores");
const QString kCompras = QStringLiteral("Compras");
const QString kPedidos = QStringLiteral("Pedidos");
const QString kProduccion = QStringLiteral("Produccion");
const QString kCuentas = QStringLiteral("Cuentas bancarias");
const QString kServicios = QStringLiteral("Servicios");
const QString kFolio = QStringLiteral("Folio");
const QString kCodigo = QStringLiteral("Codigo");

// The write side of the text flags. Each setter picks the pair its reader accepts: "Si"/"No",
// "1"/"0" or "True"/"False".
QString SiNo(bool AValor, const char *ASi, const char *ANo)
{
    return QString::fromLatin1(AValor ? ASi : ANo);
}

// Identifiers go through the currency write, so they must fit its range.
Currency IdComoMoneda(qint64 AId)
{
    // The currency write scales by 10000, so the largest identifier is the 64-bit maximum divided
    // by 10000, 922337203685477. Anything beyond raises EConvertError before writing.
    constexpr qint64 limite = std::numeric_limits<qint64>::max() / 10000;
    if (AId > limite || AId < -limite)
        throw EConvertError(Format(QStringLiteral("Identifier %d is outside the range of a currency amount"), {AId}));
    return Currency::FromInt(AId);
}

// The folio steps hand out the low 32 bits of the new value, read as signed.
int Folio(quint64 AValor)
{
    // Keeps the low 32 bits as a signed value: 4294967297 gives 1 and 2147483648 gives
    // -2147483648, while the stored counter keeps its full value.
    return int(qint32(quint32(AValor)));
}

QVariant Codigo(quint64 AValor, bool ACerosAntes)
{
    // Without leading zeros, the code is the counter itself as an unsigned 64-bit variant.
    if (!ACerosAntes)
        return QVariant(qulonglong(AValor));
    // With them, the counter's signed decimal text goes to Ceros with 5 and false.
    return XeltaStrings->Ceros(QString::number(qint64(AValor)), 5, false);
}

} // namespace

// ---------------------------------------------------------------------------
// TConfig

TConfig::TConfig(const QString &AArchivo)
    : TXeltaDBConfig(AArchivo)
{
    // Pase comes from key Pase of section Conexion in INIConfig, and is empty when the key is
    // missing.
    SetPase(INIConfig()->ReadString(QStringLiteral("Conexion"), QStringLiteral("Pase"), QString()));
    // Every section gets this TConfig as its owner and reads and writes through it.
    FBases = std::make_unique<TConfigBases>(this);
    FReportes = std::make_unique<TConfigReportes>(this);
    FMP = std::make_unique<TConfigMP>(this);
    FClientes = std::make_unique<TConfigClientes>(this);
    FProveedores = std::make_unique<TConfigProveedores>(this);
    FCompras = std::make_unique<TConfigCompras>(this);
    FVentas = std::make_unique<TConfigVentas>(this);
    FProduccion = std::make_unique<TConfigProduccion>(this);
    // Both warehouses share one class and are told apart by the category name passed here.
    FAlmacenMP = std::make_unique<TConfigAlmacenMP>(this, QStringLiteral("Almacen MP"));
    FAlmacenPT = std::make_unique<TConfigAlmacenMP>(this, QStringLiteral("Almacen PT"));
    FCuentas = std::make_unique<TConfigCuentas>(this);
    FViaticos = std::make_unique<TConfigViaticos>(this);
    FServicios = std::make_unique<TConfigServicios>(this);
    FCxC = std::make_unique<TConfigCxC>(this);
    FSalidas = std::make_unique<TConfigSalidas>(this);
}

TConfig::~TConfig() = default;

QString TConfig::UltimoUsuario() const
{
    // Kept in INIConfig, not read and written through Leer and Escribir like the section settings.
    return INIConfig()->ReadString(QStringLiteral("Login"), QStringLiteral("Usuario"), QString());
}

void TConfig::SetUltimoUsuario(const QString &AValue)
{
    INIConfig()->WriteString(QStringLiteral("Login"), QStringLiteral("Usuario"), AValue);
}

QString TConfig::RutaPersonal() const
{
    // A fixed subfolder of the user's documents folder, created on each call; the path is returned
    // even when mkpath fails.
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString ruta = documentos + QStringLiteral("/Corvana/");
    QDir().mkpath(ruta);
    return ruta;
}

bool TConfig::MostrarStock() const
{
    return BanderaSi(Leer(kGeneral, QStringLiteral("Mostrar Stock u Outlet")));
}

void TConfig::SetMostrarStock(bool AValue)
{
    Escribir(kGeneral, QStringLiteral("Mostrar Stock u Outlet"), SiNo(AValue, "Si", "No"));
}

Currency TConfig::PorcentajeIVA() const
{
    // Gives 16 when the stored text is not a currency amount.
    return Porcentaje(Leer(kGeneral, QStringLiteral("Porcentaje IVA")));
}

void TConfig::SetPorcentajeIVA(Currency AValue)
{
    Escribir(kGeneral, QStringLiteral("Porcentaje IVA"), AValue);
}

QString TConfig::RutaServer() const
{
    return Texto(Leer(kGeneral, QStringLiteral("Ruta Server")));
}

void TConfig::SetRutaServer(const QString &AValue)
{
    Escribir(kGeneral, QStringLiteral("Ruta Server"), AValue);
}

quint64 TConfig::SiguienteContador(const QString &ACategoria, const QString &AClave)
{
    quint64 n = 0;
    // The read and the write run inside Bloqueado as one step. A stored "41" is written back as 42
    // and 42 is returned, an unreadable text counts as 0 and gives 1, and the largest 64-bit value
    // wraps to 0.
    Bloqueado([&] {
        n = Contador(Leer(ACategoria, AClave)) + 1;
        Escribir(ACategoria, AClave, n);
    });
    return n;
}

// ---------------------------------------------------------------------------
// Sections

int TConfigClientes::TipoId() const
{
    // Entero is strict, so a null or non-numeric value raises rather than defaulting.
    return Entero(FOwner->Leer(kClientes, QStringLiteral("Tipo Cliente id")));
}

int TConfigClientes::StatusDefault() const
{
    return Entero(FOwner->Leer(kClientes, QStringLiteral("Status Default")));
}

QString TConfigClientes::RutaDocumentos() const
{
    // TextoEstricto raises on a null value.
    return TextoEstricto(FOwner->Leer(kClientes, QStringLiteral("Ruta de Documentos")));
}

void TConfigClientes::SetRutaDocumentos(const QString &AValue)
{
    FOwner->Escribir(kClientes, QStringLiteral("Ruta de Documentos"), AValue);
}

quint64 TConfigClientes::UltimoCodigo() const
{
    // The last code handed out, read leniently by Contador.
    return Contador(FOwner->Leer(kClientes, kCodigo));
}

void TConfigClientes::SetUltimoCodigo(quint64 AValue)
{
    FOwner->Escribir(kClientes, kCodigo, AValue);
}

QVariant TConfigClientes::NuevoCodigo(bool ACerosAntes)
{
    // Advances the same Codigo counter that UltimoCodigo reads, so SetUltimoCodigo sets where the
    // next code starts.
    return Codigo(FOwner->SiguienteContador(kClientes, kCodigo), ACerosAntes);
}

int TConfigProveedores::StatusDefault() const
{
    return Entero(FOwner->Leer(kProveedores, QStringLiteral("Status Default")));
}

quint64 TConfigProveedores::UltimoCodigo() const
{
    return Contador(FOwner->Leer(kProveedores, kCodigo));
}

void TConfigProveedores::SetUltimoCodigo(quint64 AValue)
{
    FOwner->Escribir(kProveedores, kCodigo, AValue);
}

QVariant TConfigProveedores::NuevoCodigo(bool ACerosAntes)
{
    return Codigo(FOwner->SiguienteContador(kProveedores, kCodigo), ACerosAntes);
}

int TConfigCompras::IdentificadorRequisicion() const
{
    return Entero(FOwner->Leer(kCompras, QStringLiteral("Identificador Requisicion")));
}

int TConfigCompras::IdentificadorRequisicionAutorizada() const
{
    return Entero(FOwner->Leer(kCompras, QStringLiteral("Identificador Requisicion Autorizada")));
}

int TConfigCompras::IdentificadorOrdenCompra() const
{
    return Entero(FOwner->Leer(kCompras, QStringLiteral("Identificador Orden Compra")));
}

int TConfigCompras::IdentificadorOrdenCerrada() const
{
    return Entero(FOwner->Leer(kCompras, QStringLiteral("Identificador Orden Cerrada")));
}

int TConfigCompras::IdentificadorCancelada() const
{
    return Entero(FOwner->Leer(kCompras, QStringLiteral("Identificador Cancelada")));
}

quint64 TConfigCompras::UltimoFolioReq() const
{
    return Contador(FOwner->Leer(kCompras, QStringLiteral("Folio Req")));
}

void TConfigCompras::SetUltimoFolioReq(quint64 AValue)
{
    FOwner->Escribir(kCompras, QStringLiteral("Folio Req"), AValue);
}

quint64 TConfigCompras::UltimoFolioOC() const
{
    return Contador(FOwner->Leer(kCompras, QStringLiteral("Folio OC")));
}

void TConfigCompras::SetUltimoFolioOC(quint64 AValue)
{
    FOwner->Escribir(kCompras, QStringLiteral("Folio OC"), AValue);
}

quint64 TConfigCompras::IDUnidadMedidaDefault() const
{
    // EnteroSinSigno64 rejects negative values and true.
    return EnteroSinSigno64(FOwner->Leer(kCompras, QStringLiteral("Unidad de medida default")));
}

void TConfigCompras::SetIDUnidadMedidaDefault(quint64 AValue)
{
    FOwner->Escribir(kCompras, QStringLiteral("Unidad de medida default"), AValue);
}

bool TConfigCompras::AutorizarRequisicionOC() const
{
    // The read compares the text with "1", and the write stores the number 1 or 0.
    return BanderaUno(FOwner->Leer(kCompras, QStringLiteral("Autorizar Req a OC")));
}

void TConfigCompras::SetAutorizarRequisicionOC(bool AValue)
{
    FOwner->Escribir(kCompras, QStringLiteral("Autorizar Req a OC"), quint64(AValue ? 1 : 0));
}

bool TConfigCompras::ModificarReqsExistentes() const
{
    // BanderaUnoSi also accepts "si", though the write stores "1" or "0".
    return BanderaUnoSi(FOwner->Leer(kCompras, QStringLiteral("Modificar Requisiciones Existentes")));
}

void TConfigCompras::SetModificarReqsExistentes(bool AValue)
{
    FOwner->Escribir(kCompras, QStringLiteral("Modificar Requisiciones Existentes"), SiNo(AValue, "1", "0"));
}

bool TConfigCompras::ModificarOCsExistentes() const
{
    return BanderaUnoSi(FOwner->Leer(kCompras, QStringLiteral("Modificar O. C. Existentes")));
}

void TConfigCompras::SetModificarOCsExistentes(bool AValue)
{
    FOwner->Escribir(kCompras, QStringLiteral("Modificar O. C. Existentes"), SiNo(AValue, "1", "0"));
}

int TConfigCompras::NuevoFolioReq()
{
    // Shares the Folio Req counter with UltimoFolioReq, and only the low 32 bits come back.
    return Folio(FOwner->SiguienteContador(kCompras, QStringLiteral("Folio Req")));
}

int TConfigCompras::NuevoFolioOC()
{
    return Folio(FOwner->SiguienteContador(kCompras, QStringLiteral("Folio OC")));
}

quint64 TConfigVentas::UltimoFolio() const
{
    return Contador(FOwner->Leer(kPedidos, kFolio));
}

void TConfigVentas::SetUltimoFolio(quint64 AValue)
{
    FOwner->Escribir(kPedidos, kFolio, AValue);
}

quint64 TConfigVentas::UltimoFolioEntrega() const
{
    return Contador(FOwner->Leer(kPedidos, QStringLiteral("Folio Entregas")));
}

void TConfigVentas::SetUltimoFolioEntrega(quint64 AValue)
{
    FOwner->Escribir(kPedidos, QStringLiteral("Folio Entregas"), AValue);
}

bool TConfigVentas::ElementosDefault() const
{
    // "true" in any case reads true, and the write stores "True" or "False".
    return BanderaTrue(FOwner->Leer(kPedidos, QStringLiteral("Elemento Default")));
}

void TConfigVentas::SetElementosDefault(bool AValue)
{
    FOwner->Escribir(kPedidos, QStringLiteral("Elemento Default"), SiNo(AValue, "True", "False"));
}

int TConfigVentas::NuevoFolio()
{
    return Folio(FOwner->SiguienteContador(kPedidos, kFolio));
}

int TConfigVentas::NuevoFolioEntrega()
{
    return Folio(FOwner->SiguienteContador(kPedidos, QStringLiteral("Folio Entregas")));
}

quint64 TConfigProduccion::UltimoFolio() const
{
    return Contador(FOwner->Leer(kProduccion, kFolio));
}

void TConfigProduccion::SetUltimoFolio(quint64 AValue)
{
    FOwner->Escribir(kProduccion, kFolio, AValue);
}

QString TConfigProduccion::RutaDocumentos() const
{
    return TextoEstricto(FOwner->Leer(kProduccion, QStringLiteral("Ruta de Documentos")));
}

void TConfigProduccion::SetRutaDocumentos(const QString &AValue)
{
    FOwner->Escribir(kProduccion, QStringLiteral("Ruta de Documentos"), AValue);
}

QString TConfigProduccion::RutaPlantillasDocumentos() const
{
    return TextoEstricto(FOwner->Leer(QStringLiteral("Plantillas"), QStringLiteral("Ruta de Plantillas Documentos")));
}

void TConfigProduccion::SetRutaPlantillasDocumentos(const QString &AValue)
{
    FOwner->Escribir(QStringLiteral("Plantillas"), QStringLiteral("Ruta de Plantillas Documentos"), AValue);
}

double TConfigProduccion::PorecentajeGanancia() const
{
    // Written as a currency amount and read back as a double through Real.
    return Real(FOwner->Leer(kProduccion, QStringLiteral("Ganancia Partida Default")));
}

void TConfigProduccion::SetPorecentajeGanancia(double AValue)
{
    FOwner->Escribir(kProduccion, QStringLiteral("Ganancia Partida Default"), Currency::FromDouble(AValue));
}

int TConfigProduccion::NuevoFolio()
{
    return Folio(FOwner->SiguienteContador(kProduccion, kFolio));
}

QString TConfigMP::RutaDocumentos() const
{
    return TextoEstricto(FOwner->Leer(QStringLiteral("Materia Prima"), QStringLiteral("Ruta de Documentos")));
}

void TConfigMP::SetRutaDocumentos(const QString &AValue)
{
    FOwner->Escribir(QStringLiteral("Materia Prima"), QStringLiteral("Ruta de Documentos"), AValue);
}

QString TConfigReportes::RutaReportes() const
{
    return TextoEstricto(FOwner->Leer(QStringLiteral("Reportes"), QStringLiteral("Ruta de Reportes")));
}

void TConfigReportes::SetRutaReportes(const QString &AValue)
{
    FOwner->Escribir(QStringLiteral("Reportes"), QStringLiteral("Ruta de Reportes"), AValue);
}

qint64 TConfigAlmacenMP::IDMovimientoEntradas() const
{
    // Entero64 rounds a fraction to the nearest, halves to even; values outside the 64-bit range
    // raise.
    return Entero64(FOwner->Leer(FCategoria, QStringLiteral("Movimiento Almacen Entradas")));
}

void TConfigAlmacenMP::SetIDMovimientoEntradas(qint64 AValue)
{
    // IdComoMoneda raises before anything is written when the identifier is outside the currency
    // range.
    FOwner->Escribir(FCategoria, QStringLiteral("Movimiento Almacen Entradas"), IdComoMoneda(AValue));
}

qint64 TConfigAlmacenMP::IDMovimientoSalidas() const
{
    return Entero64(FOwner->Leer(FCategoria, QStringLiteral("Movimiento Almacen Salidas")));
}

void TConfigAlmacenMP::SetIDMovimientoSalidas(qint64 AValue)
{
    FOwner->Escribir(FCategoria, QStringLiteral("Movimiento Almacen Salidas"), IdComoMoneda(AValue));
}

bool TConfigAlmacenMP::PermitirSalidasNegativo() const
{
    // BanderaBoolean is strict, so a null or unreadable value raises.
    return BanderaBoolean(FOwner->Leer(FCategoria, QStringLiteral("Permitir Salidas Negativo")));
}

void TConfigAlmacenMP::SetPermitirSalidasNegativo(bool AValue)
{
    FOwner->Escribir(FCategoria, QStringLiteral("Permitir Salidas Negativo"), AValue);
}

qint64 TConfigCuentas::IDMovimientoAbono() const
{
    return Entero64(FOwner->Leer(kCuentas, QStringLiteral("Movimiento Abono")));
}

void TConfigCuentas::SetIDMovimientoAbono(qint64 AValue)
{
    FOwner->Escribir(kCuentas, QStringLiteral("Movimiento Abono"), IdComoMoneda(AValue));
}

qint64 TConfigCuentas::IDMovimientoCargo() const
{
    return Entero64(FOwner->Leer(kCuentas, QStringLiteral("Movimiento Cargo")));
}

void TConfigCuentas::SetIDMovimientoCargo(qint64 AValue)
{
    FOwner->Escribir(kCuentas, QStringLiteral("Movimiento Cargo"), IdComoMoneda(AValue));
}

bool TConfigCuentas::PermitirSaldoNegativo() const
{
    return BanderaBoolean(FOwner->Leer(kCuentas, QStringLiteral("Permitir Saldo Negativo")));
}

void TConfigCuentas::SetPermitirSaldoNegativo(bool AValue)
{
    FOwner->Escribir(kCuentas, QStringLiteral("Permitir Saldo Negativo"), AValue);
}

qint64 TConfigCuentas::IDPagoCuentaCobrar() const
{
    return Entero64(FOwner->Leer(kCuentas, QStringLiteral("Pago de cliente por proyecto")));
}

void TConfigCuentas::SetIDPagoCuentaCobrar(qint64 AValue)
{
    FOwner->Escribir(kCuentas, QStringLiteral("Pago de cliente por proyecto"), IdComoMoneda(AValue));
}

qint64 TConfigCuentas::IDPagoCuentaPagar() const
{
    return Entero64(FOwner->Leer(kCuentas, QStringLiteral("Pago a orden de compra a proveedor")));
}

void TConfigCuentas::SetIDPagoCuentaPagar(qint64 AValue)
{
    FOwner->Escribir(kCuentas, QStringLiteral("Pago a orden de compra a proveedor"), IdComoMoneda(AValue));
}

qint64 TConfigCuentas::IDDepositoViaticos() const
{
    return Entero64(FOwner->Leer(kCuentas, QStringLiteral("Movimiento Deposito Viatico")));
}

void TConfigCuentas::SetIDDepositoViaticos(qint64 AValue)
{
    FOwner->Escribir(kCuentas, QStringLiteral("Movimiento Deposito Viatico"), IdComoMoneda(AValue));
}

quint64 TConfigViaticos::UltimoFolio() const
{
    return Contador(FOwner->Leer(QStringLiteral("Viaticos"), kFolio));
}

void TConfigViaticos::SetUltimoFolio(quint64 AValue)
{
    FOwner->Escribir(QStringLiteral("Viaticos"), kFolio, AValue);
}

int TConfigViaticos::NuevoFolio()
{
    return Folio(FOwner->SiguienteContador(QStringLiteral("Viaticos"), kFolio));
}

TConfig *TConfigServiciosVersion::Config() const
{
    // The version settings reach TConfig through the Servicios section that owns them.
    return FOwner->Owner();
}

int TConfigServiciosVersion::Movil32() const
{
    return Entero(Config()->Leer(kServicios, QStringLiteral("Version Movil 32")));
}

void TConfigServiciosVersion::SetMovil32(int AValue)
{
    // The signed decimal text, which the read takes back (also below zero).
    Config()->Escribir(kServicios, QStringLiteral("Version Movil 32"), QString::number(AValue));
}

int TConfigServiciosVersion::Movil64() const
{
    return Entero(Config()->Leer(kServicios, QStringLiteral("Version Movil 64")));
}

void TConfigServiciosVersion::SetMovil64(int AValue)
{
    // The signed decimal text, which the read takes back (also below zero).
    Config()->Escribir(kServicios, QStringLiteral("Version Movil 64"), QString::number(AValue));
}

// The version settings get this section, through which they later reach TConfig.
TConfigServicios::TConfigServicios(TConfig *AOwner)
    : FOwner(AOwner)
    , FVersiones(std::make_unique<TConfigServiciosVersion>(this))
{
}

TConfigServicios::~TConfigServicios() = default;

quint64 TConfigServicios::UltimoFolio() const
{
    return Contador(FOwner->Leer(kServicios, kFolio));
}

void TConfigServicios::SetUltimoFolio(quint64 AValue)
{
    FOwner->Escribir(kServicios, kFolio, AValue);
}

QString TConfigServicios::RutaImagenes() const
{
    // Plain Texto here, unlike the strict document paths of other sections.
    return Texto(FOwner->Leer(kServicios, QStringLiteral("Ruta Imagenes")));
}

void TConfigServicios::SetRutaImagenes(const QString &AValue)
{
    FOwner->Escribir(kServicios, QStringLiteral("Ruta Imagenes"), AValue);
}

int TConfigServicios::NuevoFolio()
{
    return Folio(FOwner->SiguienteContador(kServicios, kFolio));
}

QString TConfigCxC::RutaFacturas() const
{
    return Texto(FOwner->Leer(QStringLiteral("CxC"), QStringLiteral("Ruta Facturas")));
}

void TConfigCxC::SetRutaFacturas(const QString &AValue)
{
    FOwner->Escribir(QStringLiteral("CxC"), QStringLiteral("Ruta Facturas"), AValue);
}

quint64 TConfigSalidas::UltimoFolio() const
{
    // Each Folio key sits under its own section, so the folio counters of different sections
    // advance separately.
    return Contador(FOwner->Leer(QStringLiteral("Salidas Internas"), kFolio));
}

void TConfigSalidas::SetUltimoFolio(quint64 AValue)
{
    FOwner->Escribir(QStringLiteral("Salidas Internas"), kFolio, AValue);
}

int TConfigSalidas::NuevoFolio()
{
    return Folio(FOwner->SiguienteContador(QStringLiteral("Salidas Internas"), kFolio));
}
