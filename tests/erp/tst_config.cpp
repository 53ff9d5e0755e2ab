// The application settings object: the read rules as tables of awkward
// texts; every setting written and read back, read from an awkward stored
// text and read while missing, in both storage modes (the table config, on
// SQLite and on SQL Server through the TDS stand-in, and the INI file); the
// document counters, also with four
// programs or four threads stepping one counter at once and with a program
// killed in the middle of a step; the object itself (construction,
// last user, personal folder, pass phrase).
#include "DosMotores.h"
#include "TestSupport.h"
#include "config/Xelta.Config.DatosBase.h"
#include "erp/uGral.h"
#include "platform/data/DataSet.h"
#include "platform/data/FDQuery.h"
#include "platform/ini/IniFiles.h"
#include "platform/text/FormatSettings.h"
#include "tools/Xelta.Strings.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The marker every text helper gives when a read throws EVariantTypeCastError, so a table row can
// expect an error in the same column where other rows expect a value.
const QString kError = QStringLiteral("<error>");

// A text given as a UTF-8 literal or a QString, for the tables below.
struct TTexto
{
    // Both constructors are implicit, so a brace-initialized table can mix UTF-8 literals and
    // QStrings freely. A literal is decoded as UTF-8, so a text such as "/srv/ñ" keeps its
    // accented letter.
    TTexto(const char *AText) : V(QString::fromUtf8(AText)) {}
    TTexto(const QString &AText) : V(AText) {}
    // Lets a TTexto be passed wherever a const QString& is taken, as in the Store and Stored calls
    // that receive p.Categoria or p.Clave directly.
    operator const QString &() const { return V; }
    QString V;
};


// The invariant settings with the separators swapped. Rows run under it check the rules that
// follow the current decimal separator, where "16,5" is a number and "16.5" is not.
TFormatSettings Coma()
{
    TFormatSettings s = TFormatSettings::Invariant();
    s.DecimalSeparator = QLatin1Char(',');
    s.ThousandSeparator = QLatin1Char('.');
    return s;
}

// Maps the boolean comma column of the data tables to the settings a test runs under.
TFormatSettings Locale(bool AComa)
{
    return AComa ? Coma() : TFormatSettings::Invariant();
}

// A result as text, the same for every type; "<error>" for the variant
// conversion error.
QString AsText(bool AValue)
{
    // Gives lower-case words, the same yes and no texts the tables build for flag settings.
    return AValue ? QStringLiteral("true") : QStringLiteral("false");
}
QString AsText(int AValue)
{
    return QString::number(AValue);
}
QString AsText(qint64 AValue)
{
    return QString::number(AValue);
}
QString AsText(quint64 AValue)
{
    return QString::number(AValue);
}
QString AsText(double AValue)
{
    // Uses 17 significant digits, so a double prints with everything it holds. A value parsed from
    // "12.3458" shows as 12.345800000000001, which lets a row tell a double apart from a rounded
    // decimal.
    return QString::number(AValue, 'g', 17);
}
QString AsText(Currency AValue)
{
    // Prints with a point under any locale. That is why PorcentajeIVA reads back as "16.5" even in
    // the comma rows of writeThenRead, where only the stored text changes.
    return AValue.ToInvariantString();
}
QString AsText(const QString &AValue)
{
    // Quotes the text, so an empty text ("\"\"") differs from kError and from a number, and
    // leading or trailing blanks stay visible, as in " abc ".
    return QLatin1Char('"') + AValue + QLatin1Char('"');
}
QString AsText(const QVariant &AValue)
{
    // A UInt64 variant is tagged, so codeStep can tell a numeric code from a padded text. Any
    // other variant goes through toString and is quoted; a text "00008" becomes "\"00008\"".
    if (AValue.typeId() == QMetaType::ULongLong)
        return QStringLiteral("UInt64 ") + QString::number(AValue.toULongLong());
    return AsText(AValue.toString());
}

template <typename F>
QString Result(F AWork)
{
    // Only the variant cast error turns into kError. Any other exception leaves the helper and
    // fails the running test.
    try {
        return AsText(AWork());
    } catch (const EVariantTypeCastError &) {
        return kError;
    }
}

using TestSupport::MessageOf;

// The Null value the read rules get for a Null column.
QVariant Nulo()
{
    return QVariant();
}
// A text variant, decoded from UTF-8 so accented rows such as "sí" reach the rule intact.
QVariant T(const char *AText)
{
    return QVariant(QString::fromUtf8(AText));
}

using TRegla = std::function<QString(const QVariant &)>;

// Looks up a read rule by the name in the first column of rules_data and wraps it so every rule
// returns the same kind of text.
TRegla Regla(const QString &ANombre)
{
    using namespace ReglasLectura;
    // Built once, on the first call; each entry runs one ReglasLectura function through Result.
    static const QHash<QString, TRegla> reglas = {
        {QStringLiteral("text"), [](const QVariant &v) { return Result([&] { return Texto(v); }); }},
        {QStringLiteral("strict"), [](const QVariant &v) { return Result([&] { return TextoEstricto(v); }); }},
        {QStringLiteral("integer"), [](const QVariant &v) { return Result([&] { return Entero(v); }); }},
        {QStringLiteral("int64"), [](const QVariant &v) { return Result([&] { return Entero64(v); }); }},
        {QStringLiteral("uint64"), [](const QVariant &v) { return Result([&] { return EnteroSinSigno64(v); }); }},
        {QStringLiteral("real"), [](const QVariant &v) { return Result([&] { return Real(v); }); }},
        {QStringLiteral("percentage"), [](const QVariant &v) { return Result([&] { return Porcentaje(v); }); }},
        {QStringLiteral("counter"), [](const QVariant &v) { return Result([&] { return Contador(v); }); }},
        {QStringLiteral("Si"), [](const QVariant &v) { return Result([&] { return BanderaSi(v); }); }},
        {QStringLiteral("1"), [](const QVariant &v) { return Result([&] { return BanderaUno(v); }); }},
        {QStringLiteral("1/si"), [](const QVariant &v) { return Result([&] { return BanderaUnoSi(v); }); }},
        {QStringLiteral("true"), [](const QVariant &v) { return Result([&] { return BanderaTrue(v); }); }},
        {QStringLiteral("Boolean"), [](const QVariant &v) { return Result([&] { return BanderaBoolean(v); }); }},
    };
    // An unknown name yields an empty std::function, which rules() rejects with QVERIFY(apply)
    // before calling it.
    return reglas.value(ANombre);
}

} // namespace

// ---------------------------------------------------------------------------

class TestReadRules : public QObject
{
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void conversionErrorText();
};

// Each row gives a rule name, an input variant, whether the comma locale applies, and the expected
// text from Result.
void TestReadRules::rules_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("comma");
    QTest::addColumn<QString>("expected");
    // Row names are "rule: name", which keeps them unique even where two rules share a case name
    // such as "Null".
    const auto row = [](const char *ARule, const char *AName, const QVariant &AValue, bool AComma, const TTexto &AExpected) {
        QTest::addRow("%s: %s", ARule, AName) << QString::fromLatin1(ARule) << AValue << AComma << AExpected.V;
    };
    // Builds an expected text in the same quoted form AsText gives a QString.
    const auto s = [](const char *AText) -> QString { return QLatin1Char('"') + QString::fromUtf8(AText) + QLatin1Char('"'); };
    const QString yes = QStringLiteral("true");
    const QString no = QStringLiteral("false");

    row("text", "Null", Nulo(), false, s(""));
    row("text", "letters", T(" abc "), false, s(" abc "));
    row("text", "fraction, point", QVariant(16.5), false, s("16.5"));
    // Text of a double follows the current decimal separator, so 16.5 gives "16,5" under the comma
    // locale.
    row("text", "fraction, comma", QVariant(16.5), true, s("16,5"));
    // A raw currency of 1600 is 0.16, since the raw unit is one ten-thousandth; under the comma
    // locale it prints as "0,16".
    row("text", "currency, comma", QVariant::fromValue(Currency::FromRaw(1600)), true, s("0,16"));
    row("text", "whole number", QVariant(qlonglong(-7)), true, s("-7"));
    // Unlike the "text" rule, which gives "" for Null, the strict rule throws on Null but accepts
    // an empty text.
    row("strict", "Null", Nulo(), false, kError);
    row("strict", "empty", T(""), false, s(""));
    row("strict", "text", T("C:\\ruta"), false, s("C:\\ruta"));

    // The integer rule trims surrounding blanks and takes a sign. It rejects trailing letters and
    // both hexadecimal prefixes, "0x" and "$".
    row("integer", "7", T("7"), false, "7");
    row("integer", "blank 7", T(" 7"), false, "7");
    row("integer", "7 blank", T("7 "), false, "7");
    row("integer", "signs", T("-12"), false, "-12");
    row("integer", "plus", T("+3"), false, "3");
    row("integer", "12A", T("12A"), false, kError);
    row("integer", "0x1F", T("0x1F"), false, kError);
    row("integer", "$1F", T("$1F"), false, kError);
    row("integer", "empty", T(""), false, kError);
    row("integer", "Null", Nulo(), false, kError);
    row("integer", "Si", T("Si"), false, kError);
    // A fraction is rounded half to even: 12.5 gives 12 and 13.5 gives 14.
    row("integer", "12.5 point, half to even", T("12.5"), false, "12");
    row("integer", "13.5 point, half to even", T("13.5"), false, "14");
    // Under the comma locale a point is not a decimal separator, so "12.5" fails there, while
    // "12,7" rounds to 13.
    row("integer", "12.5 comma", T("12.5"), true, kError);
    row("integer", "12,7 comma", T("12,7"), true, "13");
    row("integer", "exponent", T("1e3"), false, "1000");
    row("integer", "largest", T("2147483647"), false, "2147483647");
    row("integer", "smallest", T("-2147483648"), false, "-2147483648");
    row("integer", "too large", T("2147483648"), false, kError);
    // Twenty digits are far past the Integer range, so the text fails rather than wrapping round
    // to -1.
    row("integer", "-1 widened and stored unsigned", T("18446744073709551615"), false, kError);
    row("integer", "number value", QVariant(qlonglong(42)), false, "42");
    row("int64", "largest", T("9223372036854775807"), false, "9223372036854775807");
    row("int64", "smallest", T("-9223372036854775808"), false, "-9223372036854775808");
    row("int64", "too large", T("9223372036854775808"), false, kError);
    // 922337203685477 is also the largest identifier the ID setters accept;
    // identifiersOutsideTheCurrencyRange shows that one more throws.
    row("int64", "largest identifier", T("922337203685477"), false, "922337203685477");
    // A currency value of 5 reads as the whole number 5.
    row("int64", "currency value", QVariant::fromValue(Currency::FromInt(5)), false, "5");
    row("int64", "12A", T("12A"), false, kError);
    row("uint64", "largest", T("18446744073709551615"), false, "18446744073709551615");
    row("uint64", "too large", T("18446744073709551616"), false, kError);
    row("uint64", "negative", T("-1"), false, kError);
    row("uint64", "empty", T(""), false, kError);
    row("real", "point", T("16.5"), false, "16.5");
    // A point in the text fails the real rule under the comma locale, as it does for the integer
    // rule.
    row("real", "point text, comma locale", T("16.5"), true, kError);
    row("real", "comma", T("16,5"), true, "16.5");
    row("real", "exponent with blanks", T(" 1e-3 "), false, "0.001");
    // The real rule keeps the double as parsed, so the 17-digit print shows its binary tail.
    row("real", "12.3458", T("12.3458"), false, "12.345800000000001");
    row("real", "letters", T("abc"), false, kError);
    row("real", "Null", Nulo(), false, kError);

    // The percentage rule never reports an error: empty, Null, letters and trailing letters all
    // give 16.
    row("percentage", "empty", T(""), false, "16");
    row("percentage", "Null", Nulo(), false, "16");
    row("percentage", "letters", T("abc"), false, "16");
    row("percentage", "16.5 point", T("16.5"), false, "16.5");
    // "16.5" under the comma locale gives 16, the same result as letters, while "16,5" gives 16.5.
    row("percentage", "16.5 comma", T("16.5"), true, "16");
    row("percentage", "16,5 comma", T("16,5"), true, "16.5");
    row("percentage", "blanks", T(" 8 "), false, "8");
    row("percentage", "sign and exponent", T("-1.5e1"), false, "-15");
    row("percentage", "zero", T("0"), false, "0");
    row("percentage", "12A", T("12A"), false, "16");
    // A double value is taken as a number, not reparsed as text, so the comma locale does not
    // change 0.16.
    row("percentage", "fraction value, comma", QVariant(0.16), true, "0.16");

    // The counter rule reads leading digits and stops at the first other character: "12A" gives
    // 12.
    row("counter", "12A", T("12A"), false, "12");
    row("counter", "blank 7", T(" 7"), false, "7");
    row("counter", "empty", T(""), false, "0");
    row("counter", "Null", Nulo(), false, "0");
    // Hexadecimal is read after the prefixes "0x", "0X", "x" or "$", in either letter case: "1F"
    // gives 31.
    row("counter", "0x1F", T("0x1F"), false, "31");
    row("counter", "$1F", T("$1F"), false, "31");
    row("counter", "x1f", T("x1f"), false, "31");
    row("counter", "0X1f", T("0X1f"), false, "31");
    row("counter", "plus", T("+5"), false, "5");
    // A minus sign gives 0, while a plus sign is accepted.
    row("counter", "minus", T("-5"), false, "0");
    // Traced: blanks are skipped, "+" is taken, "0x10" reads as 16, and the trailing "z" ends the
    // number.
    row("counter", "blanks, plus, hex, rest", T("  +0x10z"), false, "16");
    // The point ends the number, so "1.5" gives 1, not a rounded value.
    row("counter", "fraction", T("1.5"), false, "1");
    row("counter", "letters", T("abc"), false, "0");
    // A prefix with no hexadecimal digit after it, as in "0x" or "$G", gives 0.
    row("counter", "bare 0x", T("0x"), false, "0");
    row("counter", "$G", T("$G"), false, "0");
    row("counter", "largest", T("18446744073709551615"), false, "18446744073709551615");
    // One past the UInt64 maximum keeps only its first 19 digits: 18446744073709551616 reads as
    // 1844674407370955161.
    row("counter", "one digit too many", T("18446744073709551616"), false, "1844674407370955161");
    row("counter", "number value", QVariant(qulonglong(9)), false, "9");

    // Only the exact text "Si" is true; other cases, "1" and a trailing blank all give false.
    row("Si", "Si", T("Si"), false, yes);
    row("Si", "si", T("si"), false, no);
    row("Si", "SI", T("SI"), false, no);
    row("Si", "1", T("1"), false, no);
    row("Si", "Si blank", T("Si "), false, no);
    row("Si", "Null", Nulo(), false, no);
    // Only the exact text "1" is true: a blank, a sign or a leading zero makes it false.
    row("1", "1", T("1"), false, yes);
    row("1", "blank 1", T(" 1"), false, no);
    row("1", "-1", T("-1"), false, no);
    row("1", "si", T("si"), false, no);
    row("1", "true", T("true"), false, no);
    row("1", "01", T("01"), false, no);
    // "1" or "si" in any mix of case is true; only A to Z are lowered, so an accented "í" in
    // either case gives false.
    row("1/si", "1", T("1"), false, yes);
    row("1/si", "si", T("si"), false, yes);
    row("1/si", "Si", T("Si"), false, yes);
    row("1/si", "SI", T("SI"), false, yes);
    row("1/si", "-1", T("-1"), false, no);
    row("1/si", "0", T("0"), false, no);
    row("1/si", "No", T("No"), false, no);
    row("1/si", "true", T("true"), false, no);
    row("1/si", "sí with an accent", T("sí"), false, no);
    row("1/si", "SÍ, only A to Z lowered", T("SÍ"), false, no);
    row("1/si", "empty", T(""), false, no);
    // The word "true" in any case is true; numbers, including "-1", give false.
    row("true", "true", T("true"), false, yes);
    row("true", "True", T("True"), false, yes);
    row("true", "TRUE", T("TRUE"), false, yes);
    row("true", "1", T("1"), false, no);
    row("true", "-1", T("-1"), false, no);
    row("true", "Null", Nulo(), false, no);
    // Any nonzero number is true, including "0.5" and text with a leading blank. The words True
    // and False are read in any case, and any other text, empty text or Null throws.
    row("Boolean", "-1", T("-1"), false, yes);
    row("Boolean", "1", T("1"), false, yes);
    row("Boolean", "2", T("2"), false, yes);
    row("Boolean", "blank 1", T(" 1"), false, yes);
    row("Boolean", "0.5 point", T("0.5"), false, yes);
    // Under the comma locale "0,0" parses as zero, so it gives false.
    row("Boolean", "0,0 comma", T("0,0"), true, no);
    row("Boolean", "True", T("True"), false, yes);
    row("Boolean", "TRUE", T("TRUE"), false, yes);
    row("Boolean", "0", T("0"), false, no);
    row("Boolean", "False", T("False"), false, no);
    row("Boolean", "false", T("false"), false, no);
    row("Boolean", "abc", T("abc"), false, kError);
    row("Boolean", "Si", T("Si"), false, kError);
    row("Boolean", "empty", T(""), false, kError);
    row("Boolean", "Null", Nulo(), false, kError);
    row("Boolean", "Boolean value", QVariant(true), false, yes);
}

void TestReadRules::rules()
{
    QFETCH(QString, rule);
    QFETCH(QVariant, value);
    QFETCH(bool, comma);
    QFETCH(QString, expected);
    // The locale scope is set before the rule runs and lasts until the function returns, so a
    // comma row parses under the comma settings.
    TFormatSettingsScope locale(Locale(comma));
    const TRegla apply = Regla(rule);
    QVERIFY(apply);
    QCOMPARE(apply(value), expected);
}

void TestReadRules::conversionErrorText()
{
    // The message names the source variant type and the target type in parentheses.
    QCOMPARE(MessageOf<EVariantTypeCastError>([] { ReglasLectura::Entero(T("12A")); }),
             QStringLiteral("Could not convert variant of type (UnicodeString) into type (Integer)"));
    QCOMPARE(MessageOf<EVariantTypeCastError>([] { ReglasLectura::TextoEstricto(Nulo()); }),
             QStringLiteral("Could not convert variant of type (Null) into type (UnicodeString)"));
    QCOMPARE(MessageOf<EVariantTypeCastError>([] { ReglasLectura::BanderaBoolean(T("abc")); }),
             QStringLiteral("Could not convert variant of type (UnicodeString) into type (Boolean)"));
    // Built with an empty message only to check the class name and that it derives from
    // EVariantError.
    EVariantTypeCastError e(QString{});
    QCOMPARE(e.ClassName(), QStringLiteral("EVariantTypeCastError"));
    QVERIFY(dynamic_cast<EVariantError *>(&e));
}

// ---------------------------------------------------------------------------

namespace {

// One setting property: how to write a value through it, how to read it as
// text, and where it lives.
struct TPropiedad
{
    // The data-row name; a "false" or "negative" suffix marks a second row for the same key that
    // writes another value.
    const char *Nombre;
    // The INI section in the file, or the Categoria column in the table.
    TTexto Categoria;
    // The INI key, or the Clave column.
    TTexto Clave;
    std::function<void(TConfig &)> Escribir; // empty for a read-only property
    std::function<QString(TConfig &)> Leer;
    // Differs from GuardadoINI only for some flags: writing true to PermitirSalidasNegativo stores
    // "-1" in the table but "1" in the file.
    TTexto GuardadoTabla; // what the write stores
    TTexto GuardadoINI;
    TTexto Leido;         // what reading it back gives
    // Chosen so that a wrong read rule would read it differently: "SI" reads false under the exact
    // "Si" rule but true under "1/si".
    TTexto Truco;         // a stored text that tells its read rule apart...
    TTexto TrucoLeido;    // ...and what it reads as
    TTexto FaltaINI;      // the read of a missing key in INI mode
};

using TestSupport::S;

const std::vector<TPropiedad> &Propiedades()
{
    // Formats a flag exactly as Read's result does, so Leido and TrucoLeido compare as text.
    const auto b = [](bool v) { return AsText(v); };
    // Gives the quoted form AsText makes for text properties, so path settings compare with Read's
    // output.
    const auto q = [](const char *v) { return AsText(S(v)); };
    // In the FaltaINI column this marks settings whose missing INI key makes the read throw
    // instead of giving a default such as false, 0 or "".
    const QString e = kError;
    // Traced: PorcentajeIVA writes raw 165000 and stores "16.5", a stored "letras" reads 16.
    // PorecentajeGanancia 12.34575 stores "12.3458" and 0.00005 stores "0", half to even. A
    // read-only row has no Escribir and empty written columns; the stored "$1F" of a supplier code
    // reads 31.
    static const std::vector<TPropiedad> lista = {
        {"MostrarStock", "General", "Mostrar Stock u Outlet", [](TConfig &c) { c.SetMostrarStock(true); },
         [](TConfig &c) { return AsText(c.MostrarStock()); }, "Si", "Si", b(true), "SI", b(false), b(false)},
        {"MostrarStock false", "General", "Mostrar Stock u Outlet", [](TConfig &c) { c.SetMostrarStock(false); },
         [](TConfig &c) { return AsText(c.MostrarStock()); }, "No", "No", b(false), "si", b(false), b(false)},
        {"PorcentajeIVA", "General", "Porcentaje IVA", [](TConfig &c) { c.SetPorcentajeIVA(Currency::FromRaw(165000)); },
         [](TConfig &c) { return AsText(c.PorcentajeIVA()); }, "16.5", "16.5", "16.5", "letras", "16", "16"},
        {"RutaServer", "General", "Ruta Server", [](TConfig &c) { c.SetRutaServer(S("/srv/ñ")); },
         [](TConfig &c) { return AsText(c.RutaServer()); }, "/srv/ñ", "/srv/ñ", q("/srv/ñ"), "12A", q("12A"), q("")},
        {"Clientes.TipoId", "Clientes", "Tipo Cliente id", {}, [](TConfig &c) { return AsText(c.Clientes()->TipoId()); },
         "", "", "", " 7", "7", e},
        {"Clientes.StatusDefault", "Clientes", "Status Default", {},
         [](TConfig &c) { return AsText(c.Clientes()->StatusDefault()); }, "", "", "", "12A", e, e},
        {"Clientes.RutaDocumentos", "Clientes", "Ruta de Documentos",
         [](TConfig &c) { c.Clientes()->SetRutaDocumentos(S("/clientes")); },
         [](TConfig &c) { return AsText(c.Clientes()->RutaDocumentos()); }, "/clientes", "/clientes", q("/clientes"),
         "x", q("x"), q("")},
        {"Clientes.UltimoCodigo", "Clientes", "Codigo", [](TConfig &c) { c.Clientes()->SetUltimoCodigo(123); },
         [](TConfig &c) { return AsText(c.Clientes()->UltimoCodigo()); }, "123", "123", "123", "12A", "12", "0"},
        {"Proveedores.StatusDefault", "Proveedores", "Status Default", {},
         [](TConfig &c) { return AsText(c.Proveedores()->StatusDefault()); }, "", "", "", "-3", "-3", e},
        {"Proveedores.UltimoCodigo", "Proveedores", "Codigo", [](TConfig &c) { c.Proveedores()->SetUltimoCodigo(0); },
         [](TConfig &c) { return AsText(c.Proveedores()->UltimoCodigo()); }, "0", "0", "0", "$1F", "31", "0"},
        {"Compras.IdentificadorRequisicion", "Compras", "Identificador Requisicion", {},
         [](TConfig &c) { return AsText(c.Compras()->IdentificadorRequisicion()); }, "", "", "", "1", "1", e},
        {"Compras.IdentificadorRequisicionAutorizada", "Compras", "Identificador Requisicion Autorizada", {},
         [](TConfig &c) { return AsText(c.Compras()->IdentificadorRequisicionAutorizada()); }, "", "", "", "2", "2", e},
        {"Compras.IdentificadorOrdenCompra", "Compras", "Identificador Orden Compra", {},
         [](TConfig &c) { return AsText(c.Compras()->IdentificadorOrdenCompra()); }, "", "", "", "3", "3", e},
        {"Compras.IdentificadorOrdenCerrada", "Compras", "Identificador Orden Cerrada", {},
         [](TConfig &c) { return AsText(c.Compras()->IdentificadorOrdenCerrada()); }, "", "", "", "4", "4", e},
        {"Compras.IdentificadorCancelada", "Compras", "Identificador Cancelada", {},
         [](TConfig &c) { return AsText(c.Compras()->IdentificadorCancelada()); }, "", "", "", "5", "5", e},
        {"Compras.UltimoFolioReq", "Compras", "Folio Req", [](TConfig &c) { c.Compras()->SetUltimoFolioReq(77); },
         [](TConfig &c) { return AsText(c.Compras()->UltimoFolioReq()); }, "77", "77", "77", " 7", "7", "0"},
        {"Compras.UltimoFolioOC", "Compras", "Folio OC", [](TConfig &c) { c.Compras()->SetUltimoFolioOC(78); },
         [](TConfig &c) { return AsText(c.Compras()->UltimoFolioOC()); }, "78", "78", "78", "x10", "16", "0"},
        {"Compras.IDUnidadMedidaDefault", "Compras", "Unidad de medida default",
         [](TConfig &c) { c.Compras()->SetIDUnidadMedidaDefault(std::numeric_limits<quint64>::max()); },
         [](TConfig &c) { return AsText(c.Compras()->IDUnidadMedidaDefault()); }, "18446744073709551615",
         "18446744073709551615", "18446744073709551615", "12A", e, e},
        {"Compras.AutorizarRequisicionOC", "Compras", "Autorizar Req a OC",
         [](TConfig &c) { c.Compras()->SetAutorizarRequisicionOC(true); },
         [](TConfig &c) { return AsText(c.Compras()->AutorizarRequisicionOC()); }, "1", "1", b(true), "si", b(false),
         b(false)},
        {"Compras.AutorizarRequisicionOC false", "Compras", "Autorizar Req a OC",
         [](TConfig &c) { c.Compras()->SetAutorizarRequisicionOC(false); },
         [](TConfig &c) { return AsText(c.Compras()->AutorizarRequisicionOC()); }, "0", "0", b(false), "true", b(false),
         b(false)},
        {"Compras.ModificarReqsExistentes", "Compras", "Modificar Requisiciones Existentes",
         [](TConfig &c) { c.Compras()->SetModificarReqsExistentes(true); },
         [](TConfig &c) { return AsText(c.Compras()->ModificarReqsExistentes()); }, "1", "1", b(true), "SI", b(true),
         b(false)},
        {"Compras.ModificarOCsExistentes", "Compras", "Modificar O. C. Existentes",
         [](TConfig &c) { c.Compras()->SetModificarOCsExistentes(false); },
         [](TConfig &c) { return AsText(c.Compras()->ModificarOCsExistentes()); }, "0", "0", b(false), "si", b(true),
         b(false)},
        {"Ventas.UltimoFolio", "Pedidos", "Folio", [](TConfig &c) { c.Ventas()->SetUltimoFolio(41); },
         [](TConfig &c) { return AsText(c.Ventas()->UltimoFolio()); }, "41", "41", "41", "0x1F", "31", "0"},
        {"Ventas.UltimoFolioEntrega", "Pedidos", "Folio Entregas", [](TConfig &c) { c.Ventas()->SetUltimoFolioEntrega(42); },
         [](TConfig &c) { return AsText(c.Ventas()->UltimoFolioEntrega()); }, "42", "42", "42", "", "0", "0"},
        {"Ventas.ElementosDefault", "Pedidos", "Elemento Default", [](TConfig &c) { c.Ventas()->SetElementosDefault(true); },
         [](TConfig &c) { return AsText(c.Ventas()->ElementosDefault()); }, "True", "True", b(true), "TRUE", b(true),
         b(false)},
        {"Ventas.ElementosDefault false", "Pedidos", "Elemento Default",
         [](TConfig &c) { c.Ventas()->SetElementosDefault(false); },
         [](TConfig &c) { return AsText(c.Ventas()->ElementosDefault()); }, "False", "False", b(false), "-1", b(false),
         b(false)},
        {"Produccion.UltimoFolio", "Produccion", "Folio", [](TConfig &c) { c.Produccion()->SetUltimoFolio(5); },
         [](TConfig &c) { return AsText(c.Produccion()->UltimoFolio()); }, "5", "5", "5", "-5", "0", "0"},
        {"Produccion.RutaDocumentos", "Produccion", "Ruta de Documentos",
         [](TConfig &c) { c.Produccion()->SetRutaDocumentos(S("/produccion")); },
         [](TConfig &c) { return AsText(c.Produccion()->RutaDocumentos()); }, "/produccion", "/produccion",
         q("/produccion"), "", q(""), q("")},
        {"Produccion.RutaPlantillasDocumentos", "Plantillas", "Ruta de Plantillas Documentos",
         [](TConfig &c) { c.Produccion()->SetRutaPlantillasDocumentos(S("/plantillas")); },
         [](TConfig &c) { return AsText(c.Produccion()->RutaPlantillasDocumentos()); }, "/plantillas", "/plantillas",
         q("/plantillas"), "y", q("y"), q("")},
        {"Produccion.PorecentajeGanancia", "Produccion", "Ganancia Partida Default",
         [](TConfig &c) { c.Produccion()->SetPorecentajeGanancia(12.34575); },
         [](TConfig &c) { return AsText(c.Produccion()->PorecentajeGanancia()); }, "12.3458", "12.3458",
         "12.345800000000001", "1e2", "100", e},
        {"Produccion.PorecentajeGanancia, half to even down", "Produccion", "Ganancia Partida Default",
         [](TConfig &c) { c.Produccion()->SetPorecentajeGanancia(0.00005); },
         [](TConfig &c) { return AsText(c.Produccion()->PorecentajeGanancia()); }, "0", "0", "0", "abc", e, e},
        {"MP.RutaDocumentos", "Materia Prima", "Ruta de Documentos",
         [](TConfig &c) { c.MP()->SetRutaDocumentos(S("/mp")); },
         [](TConfig &c) { return AsText(c.MP()->RutaDocumentos()); }, "/mp", "/mp", q("/mp"), "z", q("z"), q("")},
        {"Reportes.RutaReportes", "Reportes", "Ruta de Reportes",
         [](TConfig &c) { c.Reportes()->SetRutaReportes(S("/reportes")); },
         [](TConfig &c) { return AsText(c.Reportes()->RutaReportes()); }, "/reportes", "/reportes", q("/reportes"), "w",
         q("w"), q("")},
        {"AlmacenMP.IDMovimientoEntradas", "Almacen MP", "Movimiento Almacen Entradas",
         [](TConfig &c) { c.AlmacenMP()->SetIDMovimientoEntradas(5); },
         [](TConfig &c) { return AsText(c.AlmacenMP()->IDMovimientoEntradas()); }, "5", "5", "5", "12.5", "12", e},
        {"AlmacenMP.IDMovimientoSalidas", "Almacen MP", "Movimiento Almacen Salidas",
         [](TConfig &c) { c.AlmacenMP()->SetIDMovimientoSalidas(922337203685477); },
         [](TConfig &c) { return AsText(c.AlmacenMP()->IDMovimientoSalidas()); }, "922337203685477", "922337203685477",
         "922337203685477", "-922337203685477", "-922337203685477", e},
        {"AlmacenMP.PermitirSalidasNegativo", "Almacen MP", "Permitir Salidas Negativo",
         [](TConfig &c) { c.AlmacenMP()->SetPermitirSalidasNegativo(true); },
         [](TConfig &c) { return AsText(c.AlmacenMP()->PermitirSalidasNegativo()); }, "-1", "1", b(true), "True",
         b(true), e},
        {"AlmacenPT.IDMovimientoEntradas", "Almacen PT", "Movimiento Almacen Entradas",
         [](TConfig &c) { c.AlmacenPT()->SetIDMovimientoEntradas(-6); },
         [](TConfig &c) { return AsText(c.AlmacenPT()->IDMovimientoEntradas()); }, "-6", "-6", "-6", "abc", e, e},
        {"AlmacenPT.IDMovimientoSalidas", "Almacen PT", "Movimiento Almacen Salidas",
         [](TConfig &c) { c.AlmacenPT()->SetIDMovimientoSalidas(8); },
         [](TConfig &c) { return AsText(c.AlmacenPT()->IDMovimientoSalidas()); }, "8", "8", "8", " 9 ", "9", e},
        {"AlmacenPT.PermitirSalidasNegativo", "Almacen PT", "Permitir Salidas Negativo",
         [](TConfig &c) { c.AlmacenPT()->SetPermitirSalidasNegativo(false); },
         [](TConfig &c) { return AsText(c.AlmacenPT()->PermitirSalidasNegativo()); }, "0", "0", b(false), "false",
         b(false), e},
        {"Cuentas.IDMovimientoAbono", "Cuentas bancarias", "Movimiento Abono",
         [](TConfig &c) { c.Cuentas()->SetIDMovimientoAbono(11); },
         [](TConfig &c) { return AsText(c.Cuentas()->IDMovimientoAbono()); }, "11", "11", "11", "0x1F", e, e},
        {"Cuentas.IDMovimientoCargo", "Cuentas bancarias", "Movimiento Cargo",
         [](TConfig &c) { c.Cuentas()->SetIDMovimientoCargo(12); },
         [](TConfig &c) { return AsText(c.Cuentas()->IDMovimientoCargo()); }, "12", "12", "12", "+4", "4", e},
        {"Cuentas.PermitirSaldoNegativo", "Cuentas bancarias", "Permitir Saldo Negativo",
         [](TConfig &c) { c.Cuentas()->SetPermitirSaldoNegativo(true); },
         [](TConfig &c) { return AsText(c.Cuentas()->PermitirSaldoNegativo()); }, "-1", "1", b(true), "abc", e, e},
        {"Cuentas.IDPagoCuentaCobrar", "Cuentas bancarias", "Pago de cliente por proyecto",
         [](TConfig &c) { c.Cuentas()->SetIDPagoCuentaCobrar(13); },
         [](TConfig &c) { return AsText(c.Cuentas()->IDPagoCuentaCobrar()); }, "13", "13", "13", "7", "7", e},
        {"Cuentas.IDPagoCuentaPagar", "Cuentas bancarias", "Pago a orden de compra a proveedor",
         [](TConfig &c) { c.Cuentas()->SetIDPagoCuentaPagar(14); },
         [](TConfig &c) { return AsText(c.Cuentas()->IDPagoCuentaPagar()); }, "14", "14", "14", "8", "8", e},
        {"Cuentas.IDDepositoViaticos", "Cuentas bancarias", "Movimiento Deposito Viatico",
         [](TConfig &c) { c.Cuentas()->SetIDDepositoViaticos(15); },
         [](TConfig &c) { return AsText(c.Cuentas()->IDDepositoViaticos()); }, "15", "15", "15", "9", "9", e},
        {"Viaticos.UltimoFolio", "Viaticos", "Folio", [](TConfig &c) { c.Viaticos()->SetUltimoFolio(16); },
         [](TConfig &c) { return AsText(c.Viaticos()->UltimoFolio()); }, "16", "16", "16", "3 y 4", "3", "0"},
        {"Servicios.UltimoFolio", "Servicios", "Folio", [](TConfig &c) { c.Servicios()->SetUltimoFolio(17); },
         [](TConfig &c) { return AsText(c.Servicios()->UltimoFolio()); }, "17", "17", "17", "$ff", "255", "0"},
        {"Servicios.RutaImagenes", "Servicios", "Ruta Imagenes",
         [](TConfig &c) { c.Servicios()->SetRutaImagenes(S("/imagenes")); },
         [](TConfig &c) { return AsText(c.Servicios()->RutaImagenes()); }, "/imagenes", "/imagenes", q("/imagenes"),
         "", q(""), q("")},
        {"Servicios.Versiones.Movil32", "Servicios", "Version Movil 32",
         [](TConfig &c) { c.Servicios()->Versiones()->SetMovil32(3); },
         [](TConfig &c) { return AsText(c.Servicios()->Versiones()->Movil32()); }, "3", "3", "3", "4.5", "4", e},
        {"Servicios.Versiones.Movil64", "Servicios", "Version Movil 64",
         [](TConfig &c) { c.Servicios()->Versiones()->SetMovil64(2147483647); },
         [](TConfig &c) { return AsText(c.Servicios()->Versiones()->Movil64()); }, "2147483647", "2147483647",
         "2147483647", "2147483648", e, e},
        {"Servicios.Versiones.Movil32, negative", "Servicios", "Version Movil 32",
         [](TConfig &c) { c.Servicios()->Versiones()->SetMovil32(-1); },
         [](TConfig &c) { return AsText(c.Servicios()->Versiones()->Movil32()); }, "-1", "-1", "-1", "-7", "-7", e},
        {"Servicios.Versiones.Movil64, lowest", "Servicios", "Version Movil 64",
         [](TConfig &c) { c.Servicios()->Versiones()->SetMovil64(-2147483647 - 1); },
         [](TConfig &c) { return AsText(c.Servicios()->Versiones()->Movil64()); }, "-2147483648", "-2147483648",
         "-2147483648", "-2147483649", e, e},
        {"CxC.RutaFacturas", "CxC", "Ruta Facturas", [](TConfig &c) { c.CxC()->SetRutaFacturas(S("/facturas")); },
         [](TConfig &c) { return AsText(c.CxC()->RutaFacturas()); }, "/facturas", "/facturas", q("/facturas"), "0",
         q("0"), q("")},
        {"Salidas.UltimoFolio", "Salidas Internas", "Folio", [](TConfig &c) { c.Salidas()->SetUltimoFolio(18); },
         [](TConfig &c) { return AsText(c.Salidas()->UltimoFolio()); }, "18", "18", "18", "+", "0", "0"},
    };
    // A static list, so a row index taken in a _data function names the same property in the test
    // function that reads it.
    return lista;
}

// One counter step and the counter it takes its number from.
struct TPaso
{
    // The data-row name.
    const char *Nombre;
    // With Clave, the stored counter this step reads and writes.
    TTexto Categoria;
    TTexto Clave;
    // Takes one step and returns its number as a variant, so the code steps (UInt64) and folio
    // steps (Int) can share one table.
    std::function<QVariant(TConfig &)> Dar;
};

const std::vector<TPaso> &Pasos()
{
    // Several steps share the key "Codigo" or "Folio" and differ only by category, and two share
    // the category "Pedidos". everyStepTakesItsOwnCounter checks that each step moves only its own
    // pair.
    static const std::vector<TPaso> lista = {
        {"Clientes.NuevoCodigo", "Clientes", "Codigo", [](TConfig &c) { return c.Clientes()->NuevoCodigo(false); }},
        {"Proveedores.NuevoCodigo", "Proveedores", "Codigo",
         [](TConfig &c) { return c.Proveedores()->NuevoCodigo(false); }},
        {"Compras.NuevoFolioReq", "Compras", "Folio Req", [](TConfig &c) { return QVariant(c.Compras()->NuevoFolioReq()); }},
        {"Compras.NuevoFolioOC", "Compras", "Folio OC", [](TConfig &c) { return QVariant(c.Compras()->NuevoFolioOC()); }},
        {"Ventas.NuevoFolio", "Pedidos", "Folio", [](TConfig &c) { return QVariant(c.Ventas()->NuevoFolio()); }},
        {"Ventas.NuevoFolioEntrega", "Pedidos", "Folio Entregas",
         [](TConfig &c) { return QVariant(c.Ventas()->NuevoFolioEntrega()); }},
        {"Produccion.NuevoFolio", "Produccion", "Folio", [](TConfig &c) { return QVariant(c.Produccion()->NuevoFolio()); }},
        {"Viaticos.NuevoFolio", "Viaticos", "Folio", [](TConfig &c) { return QVariant(c.Viaticos()->NuevoFolio()); }},
        {"Servicios.NuevoFolio", "Servicios", "Folio", [](TConfig &c) { return QVariant(c.Servicios()->NuevoFolio()); }},
        {"Salidas.NuevoFolio", "Salidas Internas", "Folio", [](TConfig &c) { return QVariant(c.Salidas()->NuevoFolio()); }},
    };
    // Returns the same static list on every call, as Propiedades does.
    return lista;
}

} // namespace

// Runs the same slots once per database engine in table mode and once more in INI mode (see main).
// Each slot gets a fresh folder, database and TConfig from init and loses them in cleanup.
class TestConfig : public QObject
{
    Q_OBJECT

public:
    // AMotor picks the database engine init creates; AIni switches TConfig to the settings file
    // instead of the table.
    TestConfig(TestSupport::TMotor AMotor, bool AIni)
        : FMotor(AMotor)
        , FIni(AIni)
    {
    }

protected:
    // True when TConfig reads and writes the settings file instead of the config table.
    bool INI() const { return FIni; }
    // Used only to pick the wording of the lock-timeout message.
    bool SqlServer() const { return FMotor == TestSupport::TMotor::SqlServer; }
    // What a helper program is given to reach the store.
    QStringList Store() const { return INI() ? QStringList{QStringLiteral("ini"), FIniFile} : FBase->Argumentos(); }

    // The stored text as another program sees it; "<absent>" when there is
    // no value, "<null>" for a Null column.
    QString Stored(const QString &ACategoria, const QString &AClave)
    {
        // Opens its own TIniFile on the path, so it sees the file on disk rather than anything
        // TConfig holds; ValueExists separates an absent key from an empty value.
        if (INI()) {
            TIniFile other(FIniFile);
            return other.ValueExists(ACategoria, AClave) ? other.ReadString(ACategoria, AClave, QString())
                                                         : QStringLiteral("<absent>");
        }
        // Reads through FOther's connection, not the one TConfig was given.
        TFDQuery query;
        query.SetConnection(&FOther->Connection());
        // If a key had several rows, the one inserted first would be returned.
        query.SetSQL(QStringLiteral("select Valor from config where Categoria = :c and Clave = :k order by id_config"));
        query.ParamByName(QStringLiteral("c")).SetAsString(ACategoria);
        query.ParamByName(QStringLiteral("k")).SetAsString(AClave);
        query.Open();
        // No row for the pair gives "<absent>".
        if (query.IsEmpty())
            return QStringLiteral("<absent>");
        // A Null column gives "<null>", so nullValueInTheTable can tell it from an empty text.
        return query.Fields(0)->IsNull() ? QStringLiteral("<null>") : query.Fields(0)->AsString();
    }

    // Another program stores a text (Null when AValue is null).
    void Store(const QString &ACategoria, const QString &AClave, const QString &AValue)
    {
        if (INI()) {
            // A temporary TIniFile writes the value and is destroyed at the end of the statement.
            TIniFile(FIniFile).WriteString(ACategoria, AClave, AValue);
            return;
        }
        TFDQuery query;
        query.SetConnection(&FOther->Connection());
        // Always inserts, never updates, so each test stores a key once on the empty table init
        // gives it.
        query.SetSQL(QStringLiteral("insert into config (Categoria, Clave, Valor) values (:c, :k, :v)"));
        query.ParamByName(QStringLiteral("c")).SetAsString(ACategoria);
        query.ParamByName(QStringLiteral("k")).SetAsString(AClave);
        // A null QString is stored as Null, as nullValueInTheTable checks through Stored.
        query.ParamByName(QStringLiteral("v")).SetAsString(AValue);
        query.ExecSQL();
    }

    // The property's value as text; "<error>" for the variant conversion error.
    QString Read(const TPropiedad &AProperty)
    {
        // Only the cast error becomes kError; EConfigNoExistente leaves, which is why readMissing
        // calls Leer directly in table mode.
        try {
            return AProperty.Leer(*FConfig);
        } catch (const EVariantTypeCastError &) {
            return kError;
        }
    }

    // Counts every row of the table. It checks that a second write updates the one row, and that a
    // value kept only in the file adds no row.
    int Rows()
    {
        TFDQuery query;
        query.SetConnection(&FOther->Connection());
        query.Open(QStringLiteral("select count(*) from config"));
        // count(*) returns one row, so Fields(0) holds the total.
        return query.Fields(0)->AsInteger();
    }

    TestSupport::TMotor FMotor;
    bool FIni;
    // The folder that holds both the settings file and, on SQLite, the database file; it is
    // removed in cleanup.
    std::unique_ptr<TestSupport::TempSettingsDir> FDir;
    QString FIniFile;
    // Built empty in FDir for each test, on the engine FMotor names.
    std::unique_ptr<TestSupport::TBaseMotor> FBase;
    // The table TConfig is given through SetDataset; TConfig keeps a pointer to it.
    std::unique_ptr<TestSupport::TTablaConfig> FMine;
    // A second TTablaConfig on the same database, used by Stored, Store and Rows.
    std::unique_ptr<TestSupport::TTablaConfig> FOther;
    std::unique_ptr<TConfig> FConfig;
    // Keeps the invariant locale for a whole test, unless a test opens its own scope inside it.
    std::unique_ptr<TFormatSettingsScope> FLocale;

private slots:
    // Called once before any slot and paired with FreeXeltaStrings, as in the helper program.
    void initTestCase() { CreateXeltaStrings(); }
    void cleanupTestCase() { FreeXeltaStrings(); }

    void init()
    {
        // Set first, so everything built below runs under the invariant separators.
        FLocale = std::make_unique<TFormatSettingsScope>(TFormatSettings::Invariant());
        FDir = std::make_unique<TestSupport::TempSettingsDir>();
        FIniFile = FDir->FilePath(QStringLiteral("config.ini"));
        // Vacia builds the database with an empty config table.
        FBase = std::make_unique<TestSupport::TBaseMotor>(FMotor, TestSupport::TBaseMotor::Vacia, FDir->Path());
        // A failure here ends init, and QTest then skips the test function.
        QVERIFY2(FBase->Error().isEmpty(), qPrintable(FBase->Error()));
        FMine = std::make_unique<TestSupport::TTablaConfig>(*FBase);
        FOther = std::make_unique<TestSupport::TTablaConfig>(*FBase);
        // TConfig gets both the settings-file path and the table, whatever the mode; SetUsarINI
        // then picks which one the settings use.
        FConfig = std::make_unique<TConfig>(FIniFile);
        FConfig->SetDataset(&FMine->Table());
        FConfig->SetUsarINI(INI());
    }

    void cleanup()
    {
        // Torn down in reverse order: TConfig before the table it points to, tables before the
        // database, and the database before its folder.
        FConfig.reset();
        FOther.reset();
        FMine.reset();
        FBase.reset();
        FDir.reset();
        FLocale.reset();
    }

    void writeThenRead_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("comma");
        // One row per property; General settings and the Ganancia keys, whose texts carry a
        // decimal separator, get a second row under the comma locale.
        for (size_t i = 0; i < Propiedades().size(); ++i) {
            QTest::newRow(Propiedades()[i].Nombre) << int(i) << false;
            if (Propiedades()[i].Categoria.V == QLatin1String("General")
                || Propiedades()[i].Clave.V.startsWith(QLatin1String("Ganancia")))
                QTest::addRow("%s, comma", Propiedades()[i].Nombre) << int(i) << true;
        }
    }

    void writeThenRead()
    {
        QFETCH(int, index);
        QFETCH(bool, comma);
        const TPropiedad &p = Propiedades()[size_t(index)];
        // Read-only properties have no Escribir, so there is nothing to write.
        if (!p.Escribir)
            QSKIP("read-only");
        TFormatSettingsScope locale(Locale(comma));
        p.Escribir(*FConfig);
        // Table mode and INI mode can store different texts for the same flag.
        QString stored = INI() ? p.GuardadoINI.V : p.GuardadoTabla.V;
        // Under the comma locale, every point in the stored text becomes a comma: "16.5" becomes
        // "16,5", while "/srv/ñ" and "Si" stay as they are.
        if (comma)
            stored.replace(QLatin1Char('.'), QLatin1Char(','));
        QCOMPARE(Stored(p.Categoria, p.Clave), stored);
        // Leido needs no change in comma rows, since AsText prints doubles and currency with a
        // point under any locale.
        QCOMPARE(Read(p), p.Leido.V);
        // A second write changes the one stored value.
        p.Escribir(*FConfig);
        // The same text after a second write shows that the write replaces the value.
        QCOMPARE(Stored(p.Categoria, p.Clave), stored);
        // In table mode the second write updates the existing row, so the count stays 1.
        if (!INI())
            QCOMPARE(Rows(), 1);
    }

    // Reuses the same rows; comma rows run under the invariant locale here, since this test never
    // reads that column.
    void readStoredText_data() { writeThenRead_data(); }

    void readStoredText()
    {
        QFETCH(int, index);
        const TPropiedad &p = Propiedades()[size_t(index)];
        // Stores a text as another program would. For example, "0x1F" under Pedidos/Folio reads as
        // 31 through the counter rule.
        Store(p.Categoria, p.Clave, p.Truco);
        QCOMPARE(Read(p), p.TrucoLeido.V);
    }

    void readMissing_data() { writeThenRead_data(); }

    void readMissing()
    {
        QFETCH(int, index);
        const TPropiedad &p = Propiedades()[size_t(index)];
        // Another setting of the same category is there; this one is not.
        Store(p.Categoria, QStringLiteral("Otra"), QStringLiteral("1"));
        if (INI()) {
            // A missing key in the file reads as the FaltaINI value: false for flags, 0 for
            // counters, "" for paths, or the cast error.
            QCOMPARE(Read(p), p.FaltaINI.V);
            return;
        }
        // No read rule runs: not even the 16 of the percentage.
        QCOMPARE(MessageOf<EConfigNoExistente>([&] { p.Leer(*FConfig); }),
                 QStringLiteral("Valor de configuracion (%1: %2) no encontrado").arg(p.Categoria.V, p.Clave.V));
    }

    void nullValueInTheTable()
    {
        if (INI())
            QSKIP("the file holds no Null");
        // These four rows are Null; they hit the text, strict, percentage and counter rules.
        Store(QStringLiteral("General"), QStringLiteral("Ruta Server"), QString());
        Store(QStringLiteral("Reportes"), QStringLiteral("Ruta de Reportes"), QString());
        Store(QStringLiteral("General"), QStringLiteral("Porcentaje IVA"), QString());
        Store(QStringLiteral("Pedidos"), QStringLiteral("Folio"), QString());
        QCOMPARE(Stored(QStringLiteral("General"), QStringLiteral("Ruta Server")), QStringLiteral("<null>"));
        // The text rule gives an empty text for Null.
        QCOMPARE(FConfig->RutaServer(), QString());
        // The strict rule throws on Null.
        QVERIFY_THROWS_EXCEPTION(EVariantTypeCastError, FConfig->Reportes()->RutaReportes());
        // The percentage rule falls back to 16 for Null.
        QCOMPARE(FConfig->PorcentajeIVA(), Currency::FromInt(16));
        // The counter rule reads Null as 0, so the step gives 1.
        QCOMPARE(FConfig->Ventas()->NuevoFolio(), 1);
        // An empty text is stored as such, not as Null.
        FConfig->Reportes()->SetRutaReportes(QString());
        // An empty string from Stored, not "<null>", shows the write stored an empty text.
        QCOMPARE(Stored(QStringLiteral("Reportes"), QStringLiteral("Ruta de Reportes")), QString());
        QCOMPARE(FConfig->Reportes()->RutaReportes(), QString());
    }

    // The two warehouses share every key and differ only by category.
    void warehousesKeptApart()
    {
        FConfig->AlmacenMP()->SetIDMovimientoEntradas(5);
        QCOMPARE(Stored(QStringLiteral("Almacen MP"), QStringLiteral("Movimiento Almacen Entradas")), QStringLiteral("5"));
        QCOMPARE(FConfig->AlmacenMP()->IDMovimientoEntradas(), qint64(5));
        // Before AlmacenPT is written, its read throws: in the file mode the cast error, in the
        // table EConfigNoExistente.
        if (INI())
            QVERIFY_THROWS_EXCEPTION(EVariantTypeCastError, FConfig->AlmacenPT()->IDMovimientoEntradas());
        else
            QVERIFY_THROWS_EXCEPTION(EConfigNoExistente, FConfig->AlmacenPT()->IDMovimientoEntradas());
        FConfig->AlmacenPT()->SetIDMovimientoEntradas(7);
        FConfig->AlmacenPT()->SetPermitirSalidasNegativo(true);
        // Writing the finished-goods warehouse leaves the raw-material one at 5.
        QCOMPARE(FConfig->AlmacenMP()->IDMovimientoEntradas(), qint64(5));
        QCOMPARE(FConfig->AlmacenPT()->IDMovimientoEntradas(), qint64(7));
        // Writing AlmacenPT's flag creates no AlmacenMP row.
        QCOMPARE(Stored(QStringLiteral("Almacen MP"), QStringLiteral("Permitir Salidas Negativo")),
                 QStringLiteral("<absent>"));
        QCOMPARE(FConfig->AlmacenMP()->Categoria(), QStringLiteral("Almacen MP"));
        QCOMPARE(FConfig->AlmacenPT()->Categoria(), QStringLiteral("Almacen PT"));
    }

    void identifiersOutsideTheCurrencyRange()
    {
        // 922337203685478 is one past the largest identifier accepted, so the setter throws
        // EConvertError.
        QVERIFY_THROWS_EXCEPTION(EConvertError, FConfig->Cuentas()->SetIDMovimientoAbono(922337203685478));
        // The smallest Int64 is far below the negative bound and throws as well.
        QVERIFY_THROWS_EXCEPTION(EConvertError, FConfig->AlmacenMP()->SetIDMovimientoSalidas(std::numeric_limits<qint64>::min()));
        // A write that throws stores nothing.
        QCOMPARE(Stored(QStringLiteral("Cuentas bancarias"), QStringLiteral("Movimiento Abono")), QStringLiteral("<absent>"));
        // The negative bound, -922337203685477, is accepted and read back whole.
        FConfig->Cuentas()->SetIDMovimientoAbono(-922337203685477);
        QCOMPARE(FConfig->Cuentas()->IDMovimientoAbono(), qint64(-922337203685477));
    }

    void percentageKeepsFourDecimals()
    {
        // Raw 160001 keeps its fourth decimal through the write and read.
        FConfig->SetPorcentajeIVA(Currency::FromRaw(160001));
        QCOMPARE(FConfig->PorcentajeIVA(), Currency::FromRaw(160001));
        TFormatSettingsScope comma(Coma());
        // Raw -5 is stored as "-0,0005", with the comma as decimal separator, and reads back as
        // the same raw value.
        FConfig->SetPorcentajeIVA(Currency::FromRaw(-5));
        QCOMPARE(Stored(QStringLiteral("General"), QStringLiteral("Porcentaje IVA")), QStringLiteral("-0,0005"));
        QCOMPARE(FConfig->PorcentajeIVA(), Currency::FromRaw(-5));
    }

    // ---- counters

    void everyStepTakesItsOwnCounter_data()
    {
        // One row per step in Pasos.
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < Pasos().size(); ++i)
            QTest::newRow(Pasos()[i].Nombre) << int(i);
    }

    void everyStepTakesItsOwnCounter()
    {
        // Every other counter is set to 100 and this one to 41, so a step that touched the wrong
        // row would show.
        QFETCH(int, index);
        const TPaso &paso = Pasos()[size_t(index)];
        // Every counter has its row; only this one is at 41.
        for (const TPaso &otro : Pasos())
            if (otro.Categoria.V != paso.Categoria.V || otro.Clave.V != paso.Clave.V)
                Store(otro.Categoria, otro.Clave, QStringLiteral("100"));
        // The counter under test starts at 41.
        Store(paso.Categoria, paso.Clave, QStringLiteral("41"));
        // Two steps in a row give 42 and then 43.
        const QVariant first = paso.Dar(*FConfig);
        const QVariant second = paso.Dar(*FConfig);
        // Code steps return a UInt64 variant and folio steps an Int variant.
        if (paso.Clave.V == QLatin1String("Codigo")) {
            QCOMPARE(first.typeId(), QMetaType::ULongLong);
            QCOMPARE(first.toULongLong(), 42u);
            QCOMPARE(second.toULongLong(), 43u);
        } else {
            QCOMPARE(first.typeId(), QMetaType::Int);
            QCOMPARE(first.toInt(), 42);
            QCOMPARE(second.toInt(), 43);
        }
        // The stored text follows the last number given.
        QCOMPARE(Stored(paso.Categoria, paso.Clave), QStringLiteral("43"));
        // No other counter moved from 100.
        for (const TPaso &otro : Pasos())
            if (otro.Categoria.V != paso.Categoria.V || otro.Clave.V != paso.Clave.V)
                QCOMPARE(Stored(otro.Categoria, otro.Clave), QStringLiteral("100"));
    }

    void folioStep_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("after");
        // Traced: "12A" reads 12 and gives 13; "0x10" reads 16 and gives 17; "abc" reads 0 and
        // gives 1. The stored text is always the clean number.
        QTest::newRow("41") << "41" << 42 << "42";
        QTest::newRow("0") << "0" << 1 << "1";
        QTest::newRow("blank 12") << " 12" << 13 << "13";
        QTest::newRow("12A") << "12A" << 13 << "13";
        QTest::newRow("hexadecimal") << "0x10" << 17 << "17";
        QTest::newRow("letters") << "abc" << 1 << "1";
        // The stored counter grows past the Integer range to "2147483648", while the returned int
        // wraps to -2147483648.
        QTest::newRow("largest Integer") << "2147483647" << int(-2147483647 - 1) << "2147483648";
        // 4294967295 plus 1 is stored as 4294967296, while the returned int keeps its low 32 bits,
        // which are 0.
        QTest::newRow("largest 32 bits") << "4294967295" << 0 << "4294967296";
        QTest::newRow("beyond 32 bits") << "4294967296" << 1 << "4294967297";
        // The UInt64 maximum plus 1 wraps to 0, both stored and returned.
        QTest::newRow("largest UInt64 wraps") << "18446744073709551615" << 0 << "0";
    }

    void folioStep()
    {
        QFETCH(QString, stored);
        QFETCH(int, result);
        QFETCH(QString, after);
        Store(QStringLiteral("Pedidos"), QStringLiteral("Folio"), stored);
        QCOMPARE(FConfig->Ventas()->NuevoFolio(), result);
        QCOMPARE(Stored(QStringLiteral("Pedidos"), QStringLiteral("Folio")), after);
        // UltimoFolio reads the stored text as unsigned 64-bit, so it matches after.toULongLong().
        QCOMPARE(FConfig->Ventas()->UltimoFolio(), after.toULongLong());
    }

    void codeStep_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("zeros");
        QTest::addColumn<QString>("result");
        // Padded codes are five digits with leading zeros: 7 steps to 8 and gives "00008".
        QTest::newRow("7, padded") << "7" << true << AsText(S("00008"));
        QTest::newRow("7, number") << "7" << false << "UInt64 8";
        // A code longer than five digits is not cut: 123456 gives "123457".
        QTest::newRow("123456, padded, nothing cut") << "123456" << true << AsText(S("123457"));
        QTest::newRow("99998, padded") << "99998" << true << AsText(S("99999"));
        // The step from the largest Int64 is printed as signed when padded, giving
        // -9223372036854775808, but as UInt64 9223372036854775808 when unpadded.
        QTest::newRow("largest Int64, padded as signed") << "9223372036854775807" << true
                                                         << AsText(S("-9223372036854775808"));
        QTest::newRow("largest Int64, number") << "9223372036854775807" << false << "UInt64 9223372036854775808";
    }

    void codeStep()
    {
        QFETCH(QString, stored);
        QFETCH(bool, zeros);
        QFETCH(QString, result);
        // A supplier code of 500 is stored beside the client code to show that the two do not
        // share a counter.
        Store(QStringLiteral("Clientes"), QStringLiteral("Codigo"), stored);
        Store(QStringLiteral("Proveedores"), QStringLiteral("Codigo"), QStringLiteral("500"));
        const QVariant code = FConfig->Clientes()->NuevoCodigo(zeros);
        QCOMPARE(AsText(code), result);
        // The stored text is the old value plus 1, counted in unsigned 64-bit.
        QCOMPARE(Stored(QStringLiteral("Clientes"), QStringLiteral("Codigo")),
                 QString::number(stored.toULongLong() + 1));
        // The supplier code does not move.
        QCOMPARE(Stored(QStringLiteral("Proveedores"), QStringLiteral("Codigo")), QStringLiteral("500"));
        // The supplier's own step from 500 gives "00501".
        QCOMPARE(FConfig->Proveedores()->NuevoCodigo(true).toString(), QStringLiteral("00501"));
    }

    void stepOnAMissingCounter()
    {
        // In the file a missing counter counts as 0; the step gives 1 and stores "1".
        if (INI()) {
            QCOMPARE(FConfig->Compras()->NuevoFolioOC(), 1);
            QCOMPARE(Stored(QStringLiteral("Compras"), QStringLiteral("Folio OC")), QStringLiteral("1"));
            return;
        }
        // In the table the step throws when the row is missing.
        QCOMPARE(MessageOf<EConfigNoExistente>([&] { FConfig->Compras()->NuevoFolioOC(); }),
                 QStringLiteral("Valor de configuracion (Compras: Folio OC) no encontrado"));
        // The failed step creates no row.
        QCOMPARE(Rows(), 0);
        // The failed step leaves no transaction open on TConfig's connection.
        QVERIFY(!FMine->Connection().InTransaction());
        // Writing the counter creates it; then the step works.
        FConfig->Compras()->SetUltimoFolioOC(0);
        QCOMPARE(FConfig->Compras()->NuevoFolioOC(), 1);
    }

    void fourProgramsStepOneCounter()
    {
        // Each program takes 250 numbers from the same counter at the same time.
        FConfig->Ventas()->SetUltimoFolio(0);
        std::vector<std::unique_ptr<QProcess>> programs;
        for (int i = 0; i < 4; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProgram(TestSupport::BinDir() + QStringLiteral("/helper_contador"));
            // Store() gives the mode and the file or server, and "250" is N, the number of steps
            // each program takes.
            p->setArguments(Store() << QStringLiteral("250"));
            // Errors on standard error stay apart from the numbers read from standard output.
            p->setProcessChannelMode(QProcess::SeparateChannels);
            p->start();
            QVERIFY2(p->waitForStarted(), qPrintable(p->errorString()));
            programs.push_back(std::move(p));
        }
        // All start stepping together.
        for (auto &p : programs)
            p->write("\n");
        for (auto &p : programs)
            QVERIFY(p->waitForBytesWritten());
        QList<qint64> numbers;
        for (auto &p : programs) {
            // Each program gets up to 300000 ms, five minutes, to finish its 250 steps.
            QVERIFY(p->waitForFinished(300000));
            const QByteArray err = p->readAllStandardError();
            // On failure, the message shows whatever the program wrote to standard error.
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, err.constData());
            // The last newline leaves an empty piece, which the loop skips.
            const QList<QByteArray> lines = p->readAllStandardOutput().split('\n');
            int count = 0;
            for (const QByteArray &line : lines) {
                if (line.isEmpty())
                    continue;
                numbers << line.toLongLong();
                ++count;
            }
            QCOMPARE(count, 250);
        }
        // 1000 distinct numbers, each from 1 to 1000, mean that no number was given twice and none
        // was skipped.
        const QSet<qint64> distinct(numbers.cbegin(), numbers.cend());
        QCOMPARE(distinct.size(), 1000);
        for (qint64 n = 1; n <= 1000; ++n)
            QVERIFY2(distinct.contains(n), qPrintable(QString::number(n)));
        // The counter ends at the last number given.
        QCOMPARE(Stored(QStringLiteral("Pedidos"), QStringLiteral("Folio")), QStringLiteral("1000"));
        QCOMPARE(FConfig->Ventas()->UltimoFolio(), 1000u);
    }

    void fourThreadsStepOneCounter()
    {
        // Threads of one program, each with its own connection or file object.
        FConfig->Ventas()->SetUltimoFolio(0);
        constexpr int kThreads = 4;
        constexpr int kSteps = 50;
        // Each thread writes only its own entry of numbers and errors; they are read after every
        // thread has been joined.
        std::vector<QList<qint64>> numbers(kThreads);
        std::vector<QString> errors(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([this, t, &numbers, &errors] {
                try {
                    std::unique_ptr<TestSupport::TTablaConfig> table;
                    // Each thread builds its own TConfig, and in table mode its own TTablaConfig,
                    // so no object is shared between threads.
                    TConfig config(FIniFile);
                    if (INI()) {
                        config.SetUsarINI(true);
                    } else {
                        // The same lock wait of 120 that the helper program uses.
                        table = std::make_unique<TestSupport::TTablaConfig>(*FBase, 120);
                        config.SetDataset(&table->Table());
                    }
                    for (int i = 0; i < kSteps; ++i)
                        numbers[t] << config.Ventas()->NuevoFolio();
                } catch (const Exception &e) {
                    // The error is recorded instead of thrown, since an exception leaving a
                    // std::thread function calls std::terminate.
                    errors[t] = e.ClassName() + QStringLiteral(": ") + e.Message();
                }
            });
        }
        for (auto &thread : threads)
            thread.join();
        QSet<qint64> distinct;
        for (int t = 0; t < kThreads; ++t) {
            QVERIFY2(errors[t].isEmpty(), qPrintable(errors[t]));
            QCOMPARE(numbers[t].size(), kSteps);
            distinct.unite(QSet<qint64>(numbers[t].cbegin(), numbers[t].cend()));
        }
        // 4 threads times 50 steps gives 200 numbers, all of them different.
        QCOMPARE(distinct.size(), kThreads * kSteps);
        // The counter ends at 200, the number of steps taken.
        QCOMPARE(FConfig->Ventas()->UltimoFolio(), quint64(kThreads * kSteps));
    }

    // A program that dies in the middle of a step leaves no lock behind.
    // While it still holds the step, a step of another program waits at most
    // its time limit and then fails with a clear error (database mode; the
    // settings file's lock has no limit).
    void killedStepBlocksNoOne()
    {
        // The counter is at 41, so the holding program's step gives 42.
        FConfig->Ventas()->SetUltimoFolio(41);
        QProcess holder;
        holder.setProgram(TestSupport::BinDir() + QStringLiteral("/helper_contador"));
        // "retener" makes the helper take one step and stay inside it until its standard input
        // ends or it is killed.
        holder.setArguments(Store() << QStringLiteral("retener"));
        holder.start();
        QVERIFY2(holder.waitForStarted(), qPrintable(holder.errorString()));
        // The newline starts the step.
        holder.write("\n");
        // Waits up to 60 s for each piece of output, until a whole line has arrived.
        while (!holder.canReadLine())
            QVERIFY2(holder.waitForReadyRead(60000), holder.readAllStandardError().constData());
        // The holder is now inside its step, having given 42.
        QCOMPARE(holder.readLine().trimmed(), QByteArray("42"));
        if (!INI()) {
            // The same words on either engine: SQL Server's lock wait ends
            // at TiempoEspera as the step lock beside a SQLite file does.
            TestSupport::TTablaConfig impatient(*FBase, 1);
            TConfig other(FIniFile);
            other.SetDataset(&impatient.Table());
            // The message names the SQL Server by a fixed prefix and its server name, or the
            // SQLite database by its file path.
            const QString held = SqlServer() ? QStringLiteral("Corvana on ") + FBase->ServidorDB() : FBase->Archivo();
            QCOMPARE(
                MessageOf<EDatabaseError>([&] { other.Ventas()->NuevoFolio(); }),
                QStringLiteral("Another program kept %1 locked for more than 1 s; the step was not made").arg(held));
            // The failed step leaves no transaction open on its own connection.
            QVERIFY(!impatient.Connection().InTransaction());
        }
        // Killed while still inside the step, so the step never ends.
        holder.kill();
        QVERIFY(holder.waitForFinished(60000));
        // The killed step never ended, so its number is given again: its
        // transaction never committed, and the settings file is replaced
        // only when a step ends.
        QCOMPARE(FConfig->Ventas()->NuevoFolio(), 42);
        // The counter moved only once, for the step after the kill.
        QCOMPARE(Stored(QStringLiteral("Pedidos"), QStringLiteral("Folio")), QStringLiteral("42"));
    }

    // ---- the object's own values

    void lastUserLivesInTheFile()
    {
        // Empty before anything is written.
        QCOMPARE(FConfig->UltimoUsuario(), QString());
        FConfig->SetUltimoUsuario(QStringLiteral("María"));
        QCOMPARE(FConfig->UltimoUsuario(), QStringLiteral("María"));
        // The last user is kept in the settings file under Login/Usuario, even in table mode.
        QCOMPARE(TIniFile(FIniFile).ReadString(QStringLiteral("Login"), QStringLiteral("Usuario"), QString()),
                 QStringLiteral("María"));
        // It adds no row to the table.
        QCOMPARE(Rows(), 0);
        // Another program's change is seen at once.
        TIniFile(FIniFile).WriteString(QStringLiteral("Login"), QStringLiteral("Usuario"), QStringLiteral("luis"));
        // Each read takes the value from the file, so another program's write shows at once.
        QCOMPARE(FConfig->UltimoUsuario(), QStringLiteral("luis"));
    }

    void constructionTouchesNothing()
    {
        {
            TConfig config(FIniFile);
            config.SetDataset(&FMine->Table());
            // A TConfig reads from the table unless SetUsarINI(true) is called.
            QVERIFY(!config.UsarINI());
            QCOMPARE(config.Dataset(), &FMine->Table());
            QVERIFY(config.Clientes() && config.Proveedores() && config.Compras() && config.Ventas()
                    && config.Produccion() && config.MP() && config.Reportes() && config.AlmacenMP()
                    && config.AlmacenPT() && config.Cuentas() && config.Viaticos() && config.Servicios()
                    && config.Servicios()->Versiones() && config.CxC() && config.Salidas());
            // All the nested objects exist right after construction, before any read or write.
            QVERIFY(config.Bases());
            // The nested objects report the TConfig as their Owner.
            QCOMPARE(config.Servicios()->Owner(), &config);
            QCOMPARE(config.DatosBase()->Owner(), &config);
        }
        // Construction and destruction create no settings file.
        QVERIFY(!QFile::exists(FIniFile));
        // They open no database connection.
        QVERIFY(!FMine->Connection().Connected());
        // They add no row to the table.
        QCOMPARE(Rows(), 0);
    }

    void passPhraseIsASetting()
    {
        // The file had no Conexion/Pase when FConfig was built in init.
        QCOMPARE(FConfig->Pase(), QString());
        TIniFile(FIniFile).WriteString(QStringLiteral("Conexion"), QStringLiteral("Pase"), QStringLiteral("frase-de-paso"));
        // A TConfig built after the write sees the pass phrase.
        QCOMPARE(TConfig(FIniFile).Pase(), QStringLiteral("frase-de-paso"));
        // Only construction reads it.
        QCOMPARE(FConfig->Pase(), QString());
    }

    void personalFolder()
    {
        // The documents folder of the XDG user directories, as the desktop names it.
        const QString home = FDir->FilePath(QStringLiteral("casa"));
        const QString configHome = FDir->FilePath(QStringLiteral("xdg"));
        QVERIFY(QDir().mkpath(configHome));
        const QString docs = home + QStringLiteral("/Mis Documentos");
        QFile dirs(configHome + QStringLiteral("/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        // Names the documents folder relative to $HOME, with a blank in its name.
        dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Mis Documentos\"\n");
        dirs.close();
        QVERIFY(QDir().mkpath(docs));
        // The old values are kept so that both variables can be restored.
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));
        // Called twice, to check that a second call gives the same path.
        const QString first = FConfig->RutaPersonal();
        const QString second = FConfig->RutaPersonal();
        // The environment is restored before any QCOMPARE, since a failing compare returns from
        // the function and would leave it changed.
        qputenv("HOME", oldHome);
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
        // The result is the documents folder plus an application subfolder, ending in a slash.
        QCOMPARE(first, docs + QStringLiteral("/Corvana/"));
        QCOMPARE(second, first);
        // The call creates the folder it returns.
        QVERIFY(QFileInfo(first).isDir());
    }
};

int main(int argc, char **argv)
{
    // No test here is about durability (the settings file's own tests check
    // the flush): the files live on a memory file system where there is one,
    // and settings writes skip the flush, whose cost on a busy disk made most
    // of this program's time.
    TIniFile::SetSyncBeforeReplace(false);
    // Set before any temporary folder is made, so QTemporaryDir and the test folders go on the
    // memory file system when /dev/shm exists and is writable.
    if (QFileInfo(QStringLiteral("/dev/shm")).isDir() && QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        qputenv("TMPDIR", "/dev/shm");
    QCoreApplication app(argc, argv);
    // Each run's result is OR-ed in, so the program exits with a nonzero status if any run had a
    // failure.
    int status = 0;
    {
        TestReadRules rules;
        // The read-rule tests run once; they use no storage.
        status |= QTest::qExec(&rules, argc, argv);
    }
    // Table-mode TestConfig objects, built by the factory once per engine that EnCadaMotor runs.
    status |= TestSupport::EnCadaMotor(
        argc, argv, [](TestSupport::TMotor AMotor) { return std::make_unique<TestConfig>(AMotor, false); });
    {
        std::printf("********* Settings file *********\n");
        // The file-mode run still builds a SQLite database in init, since Rows and some checks use
        // the table.
        TestConfig ini(TestSupport::TMotor::SQLite, true);
        status |= QTest::qExec(&ini, argc, argv);
    }
    // Zero only when every run passed.
    return status;
}

#include "tst_config.moc"
