/*
 * Tests the number-to-words writer TLetras and the amount-in-words routine CantidadLetra of the
 * shared XeltaStrings object, which initTestCase creates and cleanupTestCase frees. Most rows run
 * twice: once under a settings scope with a dot decimal separator and once with a comma, so each
 * expected text must hold whichever settings are current. TLetras is checked for its words in both
 * genders, for currency and cents words, for how it rounds cents, and for what AsString and
 * Centimos leave in Numero. CantidadLetra is checked in its three forms over raw Currency values.
 */
#include "tools/ATexto.h"
#include "tools/Xelta.Strings.h"

#include "platform/text/Exceptions.h"
#include "platform/text/FormatSettings.h"

#include <QTest>

namespace {

// Starts from the invariant settings, so only the two separators differ between the settings used
// here.
TFormatSettings Settings(QChar ADecimal, QChar AThousand)
{
    TFormatSettings s = TFormatSettings::Invariant();
    s.DecimalSeparator = ADecimal;
    s.ThousandSeparator = AThousand;
    return s;
}

// Punto and Coma swap the two separators; the loops over both show that a result does not depend
// on which one is current.
const TFormatSettings Punto = Settings(QLatin1Char('.'), QLatin1Char(','));
const TFormatSettings Coma = Settings(QLatin1Char(','), QLatin1Char('.'));

} // namespace

class TestLetras : public QObject
{
    Q_OBJECT

private slots:
    // CantidadLetra is called through the global XeltaStrings, which must exist before any test
    // slot runs.
    void initTestCase() { CreateXeltaStrings(); }
    void cleanupTestCase() { FreeXeltaStrings(); }

    void defaults();
    void palabras_data();
    void palabras();
    void monedaCentavos_data();
    void monedaCentavos();
    void negativo();
    void centimos_data();
    void centimos();
    void centimosSinSeparador();
    void cantidadLetra_data();
    void cantidadLetra();
};

void TestLetras::defaults()
{
    {
        // TLetras takes its Separador from the settings current when it is built: ',' under Coma
        // here and '.' under Punto below.
        TFormatSettingsScope scope(Coma);
        TLetras l;
        QCOMPARE(l.Separador(), QLatin1Char(','));
        QCOMPARE(l.Numero(), 0.0);
        QVERIFY(l.Masculino());
        QVERIFY(l.Moneda().isEmpty());
        QVERIFY(l.Centavos().isEmpty());
        // A fresh object with Numero 0 writes an empty text, not a word for zero.
        QCOMPARE(l.AsString(), QString());
    }
    TFormatSettingsScope scope(Punto);
    QObject owner;
    auto *l = new TLetras(&owner);
    QCOMPARE(l->Separador(), QLatin1Char('.'));
    // Built with a parent, the object belongs to owner and is deleted with it.
    QCOMPARE(l->parent(), &owner);
    // The design-time properties answer by name.
    QVERIFY(l->setProperty("Numero", 21.0));
    QVERIFY(l->setProperty("Masculino", false));
    // With Masculino false, 21 takes the feminine "veintiuna" and keeps the trailing space that
    // every word list here ends with.
    QCOMPARE(l->AsString(), QStringLiteral("veintiuna "));
}

void TestLetras::palabras_data()
{
    QTest::addColumn<double>("numero");
    QTest::addColumn<QString>("masculino");
    QTest::addColumn<QString>("femenino");
    auto row = [](const char *AName, double ANumero, const QString &AMasc, const QString &AFem) {
        QTest::newRow(AName) << ANumero << AMasc << AFem;
    };
    // The text expected in place of words for any number from 10^19 on, in either gender.
    const QString mask = QStringLiteral("# # # # # # # # # ");
    row("0", 0, QString(), QString());
    // Each row gives the masculine and then the feminine text. A one that ends the number shortens
    // to "un" or "una", and hundreds take "-cientas" in the feminine. From a million up the words
    // stay masculine: 21e6 reads "veintiun millones" in both columns, while 21000 reads "veintiuna
    // mil".
    row("1", 1, QStringLiteral("un "), QStringLiteral("una "));
    row("16", 16, QStringLiteral("dieciséis "), QStringLiteral("dieciséis "));
    row("21", 21, QStringLiteral("veintiun "), QStringLiteral("veintiuna "));
    row("22", 22, QStringLiteral("veintidós "), QStringLiteral("veintidós "));
    row("31", 31, QStringLiteral("treinta y un "), QStringLiteral("treinta y una "));
    row("100", 100, QStringLiteral("cien "), QStringLiteral("cien "));
    row("101", 101, QStringLiteral("ciento un "), QStringLiteral("ciento una "));
    row("115", 115, QStringLiteral("ciento quince "), QStringLiteral("ciento quince "));
    row("200", 200, QStringLiteral("doscientos "), QStringLiteral("doscientas "));
    row("501", 501, QStringLiteral("quinientos un "), QStringLiteral("quinientas una "));
    row("700", 700, QStringLiteral("setecientos "), QStringLiteral("setecientas "));
    row("999", 999, QStringLiteral("novecientos noventa y nueve "), QStringLiteral("novecientas noventa y nueve "));
    row("1000", 1000, QStringLiteral("mil "), QStringLiteral("mil "));
    row("1001", 1001, QStringLiteral("mil un "), QStringLiteral("mil una "));
    row("2021", 2021, QStringLiteral("dos mil veintiun "), QStringLiteral("dos mil veintiuna "));
    row("10000", 10000, QStringLiteral("diez mil "), QStringLiteral("diez mil "));
    row("21000", 21000, QStringLiteral("veintiun mil "), QStringLiteral("veintiuna mil "));
    row("500000", 500000, QStringLiteral("quinientos mil "), QStringLiteral("quinientas mil "));
    row("999999", 999999, QStringLiteral("novecientos noventa y nueve mil novecientos noventa y nueve "),
        QStringLiteral("novecientas noventa y nueve mil novecientas noventa y nueve "));
    row("1000000", 1e6, QStringLiteral("un millón "), QStringLiteral("un millón "));
    row("1000001", 1000001, QStringLiteral("un millón un "), QStringLiteral("un millón una "));
    row("1500000", 1.5e6, QStringLiteral("un millón quinientos mil "), QStringLiteral("un millón quinientas mil "));
    row("21000000", 21e6, QStringLiteral("veintiun millones "), QStringLiteral("veintiun millones "));
    row("201000000", 201e6, QStringLiteral("doscientos un millones "), QStringLiteral("doscientos un millones "));
    row("500000000", 500e6, QStringLiteral("quinientos millones "), QStringLiteral("quinientos millones "));
    row("10^9", 1e9, QStringLiteral("mil millones "), QStringLiteral("mil millones "));
    row("2000000000", 2e9, QStringLiteral("dos mil millones "), QStringLiteral("dos mil millones "));
    row("10^12", 1e12, QStringLiteral("un billón "), QStringLiteral("un billón "));
    row("21 x 10^12", 21e12, QStringLiteral("veintiun billones "), QStringLiteral("veintiun billones "));
    // Cents are not written from 10^15 on.
    row("10^15 and a half", 1e15 + 0.5, QStringLiteral("mil billones "), QStringLiteral("mil billones "));
    row("10^18", 1e18, QStringLiteral("un trillón "), QStringLiteral("un trillón "));
    // Numero is a double: 10^18 + 1 is not representable and reads as 10^18.
    row("10^18 + 1", 1e18 + 1, QStringLiteral("un trillón "), QStringLiteral("un trillón "));
    // At 10^18 doubles are 128 apart, so 10^18 + 1024 (eight steps) is stored exactly and its last
    // digits are written.
    row("10^18 + 1024", 1e18 + 1024, QStringLiteral("un trillón mil veinticuatro "),
        QStringLiteral("un trillón mil veinticuatro "));
    row("5 x 10^18", 5e18, QStringLiteral("cinco trillones "), QStringLiteral("cinco trillones "));
    row("10^19", 1e19, mask, mask);
    row("10^25", 1e25, mask, mask);
    // The integer part is truncated and the cents do not carry into it: 1.999 reads "un", not
    // "dos", and its 99.9 cents add nothing to the text.
    row("1.999 truncated, cents rounded away", 1.999, QStringLiteral("un "), QStringLiteral("una "));
    // With no currency set, the cents of a number under one are written alone, with no "con" and
    // no word for the zero integer part.
    row("0.45 cents alone", 0.45, QStringLiteral("cuarenta y cinco "), QStringLiteral("cuarenta y cinco "));
    row("0.21 cents keep gender", 0.21, QStringLiteral("veintiun "), QStringLiteral("veintiuna "));
}

void TestLetras::palabras()
{
    QFETCH(double, numero);
    QFETCH(QString, masculino);
    QFETCH(QString, femenino);
    // The same object is read twice: first in the default masculine, then after
    // SetMasculino(false).
    for (const TFormatSettings &fs : {Punto, Coma}) {
        TFormatSettingsScope scope(fs);
        TLetras l;
        l.SetNumero(numero);
        QCOMPARE(l.AsString(), masculino);
        l.SetMasculino(false);
        QCOMPARE(l.AsString(), femenino);
    }
}

void TestLetras::monedaCentavos_data()
{
    QTest::addColumn<double>("numero");
    QTest::addColumn<QString>("moneda");
    QTest::addColumn<QString>("centavos");
    QTest::addColumn<QString>("esperado");
    const QString pesos = QStringLiteral("pesos");
    const QString centavos = QStringLiteral("centavos");
    // With Moneda and Centavos set, the text reads: integer words, currency word, "con", cents
    // words, cents word.
    QTest::newRow("integer and cents") << 123.45 << pesos << centavos
                                       << QStringLiteral("ciento veintitrés pesos con cuarenta y cinco centavos");
    QTest::newRow("cents only") << 0.45 << pesos << centavos << QStringLiteral("cuarenta y cinco centavos");
    QTest::newRow("no cents") << 16.0 << pesos << centavos << QStringLiteral("dieciséis pesos");
    // 2.125 is exact in binary, so its 12.5 cents are a true tie, and the tie rounds up to
    // "trece".
    QTest::newRow("rounded cents") << 2.125 << pesos << centavos << QStringLiteral("dos pesos con trece centavos");
    // Both words are lower-cased but not changed in number, so 1.01 gives "un dólar con un
    // centavo".
    QTest::newRow("words lower-cased") << 1.01 << QStringLiteral("Dólar") << QStringLiteral("CENTAVO")
                                       << QStringLiteral("un dólar con un centavo");
    // With an empty Centavos, the cents words keep their trailing space.
    QTest::newRow("empty cents word") << 5.5 << pesos << QString() << QStringLiteral("cinco pesos con cincuenta ");
    // Above 10^11 the cents need more than 15 significant digits.
    QTest::newRow("cents of 10^13") << 10000000000000.25 << pesos << centavos
                                    << QStringLiteral("diez billones pesos con veinticinco centavos");
    // Rounded once, at the cents: not 0.005 first and then a cent.
    QTest::newRow("cents of 10^11, rounded once") << 100000000000.0049 << pesos << centavos
                                                  << QStringLiteral("cien mil millones pesos");
    // From the mask on, no cents are written; only the currency word follows the mask.
    QTest::newRow("mask with currency") << 2e19 << pesos << centavos << QStringLiteral("# # # # # # # # # pesos");
}

void TestLetras::monedaCentavos()
{
    QFETCH(double, numero);
    QFETCH(QString, moneda);
    QFETCH(QString, centavos);
    QFETCH(QString, esperado);
    for (const TFormatSettings &fs : {Punto, Coma}) {
        TFormatSettingsScope scope(fs);
        TLetras l;
        l.SetNumero(numero);
        l.SetMoneda(moneda);
        l.SetCentavos(centavos);
        QCOMPARE(l.AsString(), esperado);
    }
}

void TestLetras::negativo()
{
    TLetras l;
    l.SetNumero(-5);
    // AsString writes the magnitude and leaves Numero made positive: -5 becomes 5.
    QCOMPARE(l.AsString(), QStringLiteral("cinco "));
    QCOMPARE(l.Numero(), 5.0);

    l.SetNumero(-123.45);
    l.SetMoneda(QStringLiteral("pesos"));
    l.SetCentavos(QStringLiteral("centavos"));
    // Centimos ends with the Moneda word, not the Centavos word, and unlike AsString it leaves the
    // sign in Numero.
    QCOMPARE(l.Centimos(), QStringLiteral("cuarenta y cinco pesos"));
    QCOMPARE(l.Numero(), -123.45);
    QCOMPARE(l.AsString(), QStringLiteral("ciento veintitrés pesos con cuarenta y cinco centavos"));
    // AsString on -123.45 writes the same text as for 123.45, and Numero is positive afterwards.
    QCOMPARE(l.Numero(), 123.45);
}

void TestLetras::centimos_data()
{
    QTest::addColumn<double>("numero");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("45 cents with the currency word") << 123.45 << QStringLiteral("cuarenta y cinco pesos");
    // 0.999 has 99.9 cents; they round to a whole and leave Centimos empty, just as a whole number
    // does.
    QTest::newRow("rounded up") << 0.999 << QString();
    // 7.125 holds exactly 12.5 cents in binary, and the tie goes away from zero, to 13.
    QTest::newRow("rounded half away") << 7.125 << QStringLiteral("trece pesos");
    QTest::newRow("whole number") << 8.0 << QString();
    // A negative number's cents are read by their magnitude, with the masculine short form
    // "veintiun".
    QTest::newRow("negative") << -0.21 << QStringLiteral("veintiun pesos");
    // Up to 10^14 the cents are still read correctly, although the integer part takes 14 or 15
    // digits.
    QTest::newRow("cents of 2.1 x 10^13") << 21000000000000.46 << QStringLiteral("cuarenta y seis pesos");
    QTest::newRow("cents of 10^14") << 100000000000000.75 << QStringLiteral("setenta y cinco pesos");
}

void TestLetras::centimos()
{
    QFETCH(double, numero);
    QFETCH(QString, esperado);
    for (const TFormatSettings &fs : {Punto, Coma}) {
        TFormatSettingsScope scope(fs);
        TLetras l;
        l.SetNumero(numero);
        l.SetMoneda(QStringLiteral("pesos"));
        l.SetCentavos(QStringLiteral("centavos"));
        QCOMPARE(l.Centimos(), esperado);
        // Centimos must leave Numero exactly as it was set.
        QCOMPARE(l.Numero(), numero);
    }
}

void TestLetras::centimosSinSeparador()
{
    // Separador taken under one setting, the number formatted under another:
    // the first two characters are read instead of the decimals.
    TLetras l;
    // Separador is set before the Coma scope begins, so it stays '.' while numbers are formatted
    // with ','.
    l.SetSeparador(QLatin1Char('.'));
    l.SetMoneda(QStringLiteral("pesos"));
    TFormatSettingsScope scope(Coma);
    // 12.75 is formatted as "12,75", which has no '.', so "12" is read as the cents and gives
    // "doce pesos".
    l.SetNumero(12.75);
    QCOMPARE(l.Centimos(), QStringLiteral("doce pesos"));
    // 1.5 is formatted as "1,5". Its first two characters, "1,", are no integer, so Centimos
    // raises EConvertError and Numero stays 1.5.
    l.SetNumero(1.5);
    try {
        l.Centimos();
        QFAIL("no error for a text that is not a number");
    } catch (const EConvertError &e) {
        QCOMPARE(e.Message(), QStringLiteral("'1,' is not a valid integer value"));
    }
    QCOMPARE(l.Numero(), 1.5);
}

void TestLetras::cantidadLetra_data()
{
    // raw is the Currency value at four decimals, as the row names show: 16 is 160000 and 1.05 is
    // 10500.
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<QString>("redondeado");
    QTest::addColumn<QString>("dobleCero");
    QTest::addColumn<QString>("sinDobleCero");
    QTest::addColumn<QString>("monedas");
    auto row = [](const char *AName, qint64 ARaw, const char16_t *A1, const char16_t *A2, const char16_t *A3,
                  const char16_t *A4) {
        QTest::newRow(AName) << ARaw << QString::fromUtf16(A1) << QString::fromUtf16(A2) << QString::fromUtf16(A3)
                             << QString::fromUtf16(A4);
    };
    // Columns: first form; second form with and without ADobleCero; third
    // form with PESOS / M.N. (the same with either ADobleCero).
    row("0", 0, u" PESOS 00/100 M.N.", u" PESOS 00/100 M.N.", u" PESOS 0/100 M.N.", u" PESOS 00/100 M.N.");
    // Zero cents are written "00" in the first form and with ADobleCero true, and "0" with it
    // false. The PESOS form always writes two digits: 1.05 gives 05 there and 5 in the other
    // forms.
    row("16", 160000, u"DIECISÉIS  PESOS 00/100 M.N.", u"DIECISÉIS  PESOS 00/100 M.N.",
        u"DIECISÉIS  PESOS 0/100 M.N.", u"DIECISÉIS  PESOS 00/100 M.N.");
    row("1.05", 10500, u"UN  PESOS 5/100 M.N.", u"UN  PESOS 5/100 M.N.", u"UN  PESOS 5/100 M.N.",
        u"UN  PESOS 05/100 M.N.");
    // The first form rounds the cents and the other three truncate them: 10.4599 gives 46 in the
    // first column and 45 in the rest.
    row("10.4599", 104599, u"DIEZ  PESOS 46/100 M.N.", u"DIEZ  PESOS 45/100 M.N.", u"DIEZ  PESOS 45/100 M.N.",
        u"DIEZ  PESOS 45/100 M.N.");
    // A negative amount carries its sign on the cents only; the integer words are written by
    // magnitude. An integer part of zero leaves no words, so the text starts with the space before
    // PESOS.
    row("-0.45", -4500, u" PESOS -45/100 M.N.", u" PESOS -45/100 M.N.", u" PESOS -45/100 M.N.",
        u" PESOS -45/100 M.N.");
    row("0.995", 9950, u" PESOS 100/100 M.N.", u" PESOS 99/100 M.N.", u" PESOS 99/100 M.N.",
        u" PESOS 99/100 M.N.");
    row("123.45", 1234500, u"CIENTO VEINTITRÉS  PESOS 45/100 M.N.", u"CIENTO VEINTITRÉS  PESOS 45/100 M.N.",
        u"CIENTO VEINTITRÉS  PESOS 45/100 M.N.", u"CIENTO VEINTITRÉS  PESOS 45/100 M.N.");
    row("-16.505", -165050, u"DIECISÉIS  PESOS -50/100 M.N.", u"DIECISÉIS  PESOS -50/100 M.N.",
        u"DIECISÉIS  PESOS -50/100 M.N.", u"DIECISÉIS  PESOS -50/100 M.N.");
    // Ties go to the even cent: 12.5 -> 12, 13.5 -> 14, 15.5 -> 16.
    row("0.125", 1250, u" PESOS 12/100 M.N.", u" PESOS 12/100 M.N.", u" PESOS 12/100 M.N.",
        u" PESOS 12/100 M.N.");
    // The tie-to-even rule belongs to the first form only; the other columns truncate 13.5 to 13.
    row("0.135", 1350, u" PESOS 14/100 M.N.", u" PESOS 13/100 M.N.", u" PESOS 13/100 M.N.",
        u" PESOS 13/100 M.N.");
    row("0.155", 1550, u" PESOS 16/100 M.N.", u" PESOS 15/100 M.N.", u" PESOS 15/100 M.N.",
        u" PESOS 15/100 M.N.");
    // 0.29 * 100 is 28.999... in binary floating point; the cents are exact.
    row("0.29", 2900, u" PESOS 29/100 M.N.", u" PESOS 29/100 M.N.", u" PESOS 29/100 M.N.",
        u" PESOS 29/100 M.N.");
    row("largest amount", std::numeric_limits<qint64>::max(),
        u"NOVECIENTOS VEINTIDÓS BILLONES TRESCIENTOS TREINTA Y SIETE MIL DOSCIENTOS TRES MILLONES "
        u"SEISCIENTOS OCHENTA Y CINCO MIL CUATROCIENTOS SETENTA Y SIETE  PESOS 58/100 M.N.",
        u"NOVECIENTOS VEINTIDÓS BILLONES TRESCIENTOS TREINTA Y SIETE MIL DOSCIENTOS TRES MILLONES "
        u"SEISCIENTOS OCHENTA Y CINCO MIL CUATROCIENTOS SETENTA Y SIETE  PESOS 58/100 M.N.",
        u"NOVECIENTOS VEINTIDÓS BILLONES TRESCIENTOS TREINTA Y SIETE MIL DOSCIENTOS TRES MILLONES "
        u"SEISCIENTOS OCHENTA Y CINCO MIL CUATROCIENTOS SETENTA Y SIETE  PESOS 58/100 M.N.",
        u"NOVECIENTOS VEINTIDÓS BILLONES TRESCIENTOS TREINTA Y SIETE MIL DOSCIENTOS TRES MILLONES "
        u"SEISCIENTOS OCHENTA Y CINCO MIL CUATROCIENTOS SETENTA Y SIETE  PESOS 58/100 M.N.");
    // The qint64 minimum has a magnitude one raw unit above the maximum, which does not fit a
    // positive qint64. It still gives the same words as the maximum, with only the cents signed.
    row("smallest amount", std::numeric_limits<qint64>::min(),
        u"NOVECIENTOS VEINTIDÓS BILLONES TRESCIENTOS TREINTA Y SIETE MIL DOSCIENTOS TRES MILLONES "
        u"SEISCIENTOS OCHENTA Y CINCO MIL CUATROCIENTOS SETENTA Y SIETE  PESOS -58/100 M.N.",
        u"NOVECIENTOS VEINTIDÓS BILLONES TRESCIENTOS TREINTA Y SIETE MIL DOSCIENTOS TRES MILLONES "
        u"SEISCIENTOS OCHENTA Y CINCO MIL CUATROCIENTOS SETENTA Y SIETE  PESOS -58/100 M.N.",
        u"NOVECIENTOS VEINTIDÓS BILLONES TRESCIENTOS TREINTA Y SIETE MIL DOSCIENTOS TRES MILLONES "
        u"SEISCIENTOS OCHENTA Y CINCO MIL CUATROCIENTOS SETENTA Y SIETE  PESOS -58/100 M.N.",
        u"NOVECIENTOS VEINTIDÓS BILLONES TRESCIENTOS TREINTA Y SIETE MIL DOSCIENTOS TRES MILLONES "
        u"SEISCIENTOS OCHENTA Y CINCO MIL CUATROCIENTOS SETENTA Y SIETE  PESOS -58/100 M.N.");
}

void TestLetras::cantidadLetra()
{
    QFETCH(qint64, raw);
    QFETCH(QString, redondeado);
    QFETCH(QString, dobleCero);
    QFETCH(QString, sinDobleCero);
    QFETCH(QString, monedas);
    // The same Currency is written in every form under both separators; each call must return true
    // and replace text entirely.
    const Currency amount = Currency::FromRaw(raw);
    for (const TFormatSettings &fs : {Punto, Coma}) {
        TFormatSettingsScope scope(fs);
        QString text;
        QVERIFY(XeltaStrings->CantidadLetra(amount, text));
        QCOMPARE(text, redondeado);
        QVERIFY(XeltaStrings->CantidadLetra(amount, text, true));
        QCOMPARE(text, dobleCero);
        QVERIFY(XeltaStrings->CantidadLetra(amount, text, false));
        QCOMPARE(text, sinDobleCero);
        // The PESOS form is expected to give the same text with either ADobleCero.
        for (bool doble : {true, false}) {
            QVERIFY(XeltaStrings->CantidadLetra(amount, text, QStringLiteral("PESOS"), QStringLiteral("M.N."), doble));
            QCOMPARE(text, monedas);
        }
    }
    // The currency words are upper-cased too, accented letters included.
    QString text;
    // 210700 is 21.07: the words use "VEINTIUN", and the cents keep their leading zero although
    // ADobleCero is false.
    XeltaStrings->CantidadLetra(Currency::FromRaw(210700), text, QStringLiteral("dólares"), QStringLiteral("usd"), false);
    QCOMPARE(text, QStringLiteral("VEINTIUN  DÓLARES 07/100 USD"));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no widgets are needed.
QTEST_GUILESS_MAIN(TestLetras)
#include "tst_letras.moc"
