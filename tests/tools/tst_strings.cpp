/*
 * Tests the text helpers of the shared XeltaStrings object, created once by initTestCase and freed
 * by cleanupTestCase. Each data-driven slot feeds its rows to one helper and compares the answer.
 * The helpers cover repeating and padding text, counting and removing substrings, casing, colour
 * and e-mail checks, list lookup, letter numbering and GUID text. Rows cover the edges each helper
 * keeps: empty text, zero and negative counts, case sensitivity and duplicates.
 */
#include "tools/Xelta.Strings.h"

#include <QRegularExpression>
#include <QTest>

class TestStrings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CreateXeltaStrings(); }
    void cleanupTestCase()
    {
        FreeXeltaStrings();
        // FreeXeltaStrings is expected to set the global back to null, not only to delete the
        // object.
        QCOMPARE(XeltaStrings, nullptr);
    }

    void repetir_data();
    void repetir();
    void rellenar_data();
    void rellenar();
    void ocurrencias_data();
    void ocurrencias();
    void quitarCaracter_data();
    void quitarCaracter();
    void capitalCase_data();
    void capitalCase();
    void checkHexForHash_data();
    void checkHexForHash();
    void posicionArray_data();
    void posicionArray();
    void isEMail_data();
    void isEMail();
    void alphaBase_data();
    void alphaBase();
    void alphaBaseRoundTrip();
    void newGuid();
    void tryStringToGuid_data();
    void tryStringToGuid();
};

void TestStrings::repetir_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("cantidad");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("char x3") << QStringLiteral("x") << 3 << QStringLiteral("xxx");
    // A count of zero or less gives an empty text, and an empty text gives empty for any count.
    QTest::newRow("char x0") << QStringLiteral("x") << 0 << QString();
    QTest::newRow("char x-1") << QStringLiteral("x") << -1 << QString();
    QTest::newRow("two chars x3") << QStringLiteral("ab") << 3 << QStringLiteral("ababab");
    QTest::newRow("two chars x-1") << QStringLiteral("ab") << -1 << QString();
    QTest::newRow("empty x5") << QString() << 5 << QString();
}

void TestStrings::repetir()
{
    QFETCH(QString, texto);
    QFETCH(int, cantidad);
    QFETCH(QString, esperado);
    QCOMPARE(XeltaStrings->Repetir(texto, cantidad), esperado);
    // For a one-character text, the QChar overload must answer the same as the QString one.
    if (texto.size() == 1)
        QCOMPARE(XeltaStrings->Repetir(texto.at(0), cantidad), esperado);
}

void TestStrings::rellenar_data()
{
    QTest::addColumn<bool>("ceros");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("cantidad");
    QTest::addColumn<bool>("final");
    QTest::addColumn<QString>("esperado");
    // final true pads at the end and false at the start; Espacios pads with spaces and Ceros with
    // '0'.
    QTest::newRow("spaces at end") << false << QStringLiteral("abc") << 6 << true << QStringLiteral("abc   ");
    QTest::newRow("spaces at start") << false << QStringLiteral("abc") << 6 << false << QStringLiteral("   abc");
    QTest::newRow("spaces exact width") << false << QStringLiteral("abc") << 3 << false << QStringLiteral("abc");
    QTest::newRow("spaces of empty") << false << QString() << 2 << true << QStringLiteral("  ");
    // A width at or below the text's length, negative included, leaves the text unchanged, and
    // padding never cuts a longer text ("123456" stays whole at width 5).
    QTest::newRow("spaces negative width") << false << QStringLiteral("abc") << -4 << true << QStringLiteral("abc");
    QTest::newRow("counter code") << true << QStringLiteral("42") << 5 << false << QStringLiteral("00042");
    QTest::newRow("zeros at end") << true << QStringLiteral("42") << 5 << true << QStringLiteral("42000");
    QTest::newRow("zeros never cut") << true << QStringLiteral("123456") << 5 << false << QStringLiteral("123456");
}

void TestStrings::rellenar()
{
    QFETCH(bool, ceros);
    QFETCH(QString, texto);
    QFETCH(int, cantidad);
    QFETCH(bool, final);
    QFETCH(QString, esperado);
    const QString r = ceros ? XeltaStrings->Ceros(texto, cantidad, final)
                            : XeltaStrings->Espacios(texto, cantidad, final);
    QCOMPARE(r, esperado);
}

void TestStrings::ocurrencias_data()
{
    QTest::addColumn<QString>("sub");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("esperado");
    // Matches do not overlap: "aa" in "aaaa" counts 2, not 3, and "aba" in "ababa" counts 1.
    QTest::newRow("no overlap") << QStringLiteral("aa") << QStringLiteral("aaaa") << 2;
    QTest::newRow("odd length overlap") << QStringLiteral("aba") << QStringLiteral("ababa") << 1;
    QTest::newRow("spread") << QStringLiteral("ab") << QStringLiteral("xabyabzab") << 3;
    QTest::newRow("case sensitive") << QStringLiteral("A") << QStringLiteral("aaa") << 0;
    // An empty substring counts 0 rather than one match at each position.
    QTest::newRow("empty substring") << QString() << QStringLiteral("abc") << 0;
    QTest::newRow("empty text") << QStringLiteral("a") << QString() << 0;
}

void TestStrings::ocurrencias()
{
    QFETCH(QString, sub);
    QFETCH(QString, texto);
    QFETCH(int, esperado);
    QCOMPARE(XeltaStrings->Ocurrencias(sub, texto), esperado);
}

void TestStrings::quitarCaracter_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("quitar");
    QTest::addColumn<QString>("esperado");
    // Matches that form after a removal go too: "aabb" without its middle "ab" becomes "ab", which
    // is then removed.
    QTest::newRow("joined occurrences") << QStringLiteral("aabb") << QStringLiteral("ab") << QString();
    QTest::newRow("single char") << QStringLiteral("a-b-c") << QStringLiteral("-") << QStringLiteral("abc");
    QTest::newRow("empty to remove") << QStringLiteral("abc") << QString() << QStringLiteral("abc");
    QTest::newRow("absent") << QStringLiteral("hola") << QStringLiteral("xyz") << QStringLiteral("hola");
    // A text shorter than the one to remove holds no match and comes back whole; its characters
    // are not removed one by one.
    QTest::newRow("longer than text") << QStringLiteral("ab") << QStringLiteral("abc") << QStringLiteral("ab");
}

void TestStrings::quitarCaracter()
{
    QFETCH(QString, texto);
    QFETCH(QString, quitar);
    QFETCH(QString, esperado);
    QCOMPARE(XeltaStrings->QuitarCaracter(texto, quitar), esperado);
}

void TestStrings::capitalCase_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    // Only the first character is raised and the rest, words after spaces included, are lowered.
    QTest::newRow("mixed case") << QStringLiteral("hOLA mUNDO") << QStringLiteral("Hola mundo");
    // Only ASCII letters change case: é is not raised, and in "ÁRBOL ÑANDÚ" the Á, Ñ and Ú stay
    // upper while the plain letters are lowered.
    QTest::newRow("accented first stays lower") << QStringLiteral("éXITO") << QStringLiteral("éxito");
    QTest::newRow("accented upper stays upper") << QStringLiteral("ÁRBOL ÑANDÚ") << QStringLiteral("Árbol ÑandÚ");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("one letter") << QStringLiteral("z") << QStringLiteral("Z");
}

void TestStrings::capitalCase()
{
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    QCOMPARE(XeltaStrings->CapitalCase(texto), esperado);
}

void TestStrings::checkHexForHash_data()
{
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("esperado");
    // Every '#' is removed, but only when the text starts with one; a '#' further in, with none in
    // front, stays.
    QTest::newRow("hash in front and middle") << QStringLiteral("#FF#00AA") << QStringLiteral("FF00AA");
    QTest::newRow("hash only later") << QStringLiteral("FF#00AA") << QStringLiteral("FF#00AA");
    QTest::newRow("no hash") << QStringLiteral("FF00AA") << QStringLiteral("FF00AA");
    QTest::newRow("only hashes") << QStringLiteral("##") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestStrings::checkHexForHash()
{
    QFETCH(QString, color);
    QFETCH(QString, esperado);
    QCOMPARE(XeltaStrings->CheckHexForHash(color), esperado);
}

void TestStrings::posicionArray_data()
{
    QTest::addColumn<QStringList>("lista");
    QTest::addColumn<QString>("elemento");
    QTest::addColumn<int>("esperado");
    const QStringList two{QStringLiteral("uno"), QStringLiteral("dos")};
    // A missing element answers 0, as the first element does. Matching is case sensitive, and
    // duplicates give their first index.
    QTest::newRow("missing") << two << QStringLiteral("tres") << 0;
    QTest::newRow("first") << two << QStringLiteral("uno") << 0;
    QTest::newRow("second") << two << QStringLiteral("dos") << 1;
    QTest::newRow("case sensitive") << two << QStringLiteral("DOS") << 0;
    QTest::newRow("first of duplicates")
        << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("b")} << QStringLiteral("b") << 1;
    QTest::newRow("empty list") << QStringList() << QStringLiteral("uno") << 0;
}

void TestStrings::posicionArray()
{
    QFETCH(QStringList, lista);
    QFETCH(QString, elemento);
    QFETCH(int, esperado);
    QCOMPARE(XeltaStrings->PosicionArray(lista, elemento), esperado);
}

void TestStrings::isEMail_data()
{
    QTest::addColumn<QString>("correo");
    QTest::addColumn<bool>("esperado");
    // The rows check these rules: exactly one '@', not first; a dot in the domain, not right after
    // the '@' and not as its last character; and no spaces anywhere. Only the domain's first dot
    // is checked, so "a@b..c" passes.
    QTest::newRow("shortest valid") << QStringLiteral("a@b.c") << true;
    QTest::newRow("usual") << QStringLiteral("ventas@corvana.com.mx") << true;
    QTest::newRow("second dot not checked") << QStringLiteral("a@b..c") << true;
    QTest::newRow("starts with at") << QStringLiteral("@b.c") << false;
    QTest::newRow("domain without dot") << QStringLiteral("a@b") << false;
    QTest::newRow("domain starts with dot") << QStringLiteral("a@.bc") << false;
    QTest::newRow("domain ends with its first dot") << QStringLiteral("a@bc.") << false;
    QTest::newRow("two at signs") << QStringLiteral("a@b@c.d") << false;
    QTest::newRow("space") << QStringLiteral("a b@c.d") << false;
    QTest::newRow("trailing space") << QStringLiteral("a@c.d ") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestStrings::isEMail()
{
    QFETCH(QString, correo);
    QFETCH(bool, esperado);
    QCOMPARE(XeltaStrings->IsEMail(correo), esperado);
}

void TestStrings::alphaBase_data()
{
    QTest::addColumn<int>("numero");
    QTest::addColumn<QString>("letras");
    // Letters count in base 26 with no zero digit: 27 = 1*26 + 1 is AA, 52 = 1*26 + 26 is AZ, and
    // 16384 = 24*676 + 6*26 + 4 is XFD.
    QTest::newRow("1") << 1 << QStringLiteral("A");
    QTest::newRow("26") << 26 << QStringLiteral("Z");
    QTest::newRow("27") << 27 << QStringLiteral("AA");
    QTest::newRow("52") << 52 << QStringLiteral("AZ");
    QTest::newRow("53") << 53 << QStringLiteral("BA");
    QTest::newRow("702") << 702 << QStringLiteral("ZZ");
    QTest::newRow("703") << 703 << QStringLiteral("AAA");
    QTest::newRow("16384") << 16384 << QStringLiteral("XFD");
}

void TestStrings::alphaBase()
{
    QFETCH(int, numero);
    QFETCH(QString, letras);
    QCOMPARE(XeltaStrings->AlphaBase(numero), letras);
    // Each row is checked both ways: number to letters, then letters back to the number.
    QCOMPARE(XeltaStrings->AlphaBase(letras), numero);
}

void TestStrings::alphaBaseRoundTrip()
{
    // Zero and negative numbers give no letters, and no letters give 0.
    QCOMPARE(XeltaStrings->AlphaBase(0), QString());
    QCOMPARE(XeltaStrings->AlphaBase(-5), QString());
    QCOMPARE(XeltaStrings->AlphaBase(QString()), 0);
    // Letters are not validated: each counts its code minus 64.
    QCOMPARE(XeltaStrings->AlphaBase(QStringLiteral("a")), 33);
    // Up to 20000 the loop crosses from two to three letters at 703 and from three to four after
    // ZZZ, which is 18278.
    for (int n = 1; n <= 20000; ++n)
        if (XeltaStrings->AlphaBase(XeltaStrings->AlphaBase(n)) != n)
            QFAIL(qPrintable(QStringLiteral("round trip fails at %1").arg(n)));
}

void TestStrings::newGuid()
{
    static const QRegularExpression registry(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    // NewGUID(false) keeps the braces and writes upper-case hex; NewGUID(true) drops the braces,
    // leaving 36 characters.
    const QString withBraces = XeltaStrings->NewGUID(false);
    QVERIFY2(registry.match(withBraces).hasMatch(), qPrintable(withBraces));
    const QString bare = XeltaStrings->NewGUID(true);
    QCOMPARE(bare.size(), 36);
    QVERIFY2(registry.match(QLatin1Char('{') + bare + QLatin1Char('}')).hasMatch(), qPrintable(bare));
    // Two calls must give different values; the bare one is compared with the inner part of the
    // braced one.
    QVERIFY(bare != withBraces.mid(1, 36));

    TGUID guid;
    // The braced text parses back to a GUID that prints the same, while the bare form is refused.
    QVERIFY(XeltaStrings->TryStringToGUID(withBraces, guid));
    QCOMPARE(guid.toString(QUuid::WithBraces).toUpper(), withBraces);
    QVERIFY(!XeltaStrings->TryStringToGUID(bare, guid));
}

void TestStrings::tryStringToGuid_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("esperado");
    // TryStringToGUID takes either letter case, but it needs the braces and the 8-4-4-4-12 hex
    // layout exactly.
    QTest::newRow("upper case") << QStringLiteral("{0123ABCD-4567-89EF-0123-456789ABCDEF}") << true;
    QTest::newRow("lower case") << QStringLiteral("{0123abcd-4567-89ef-0123-456789abcdef}") << true;
    QTest::newRow("no braces") << QStringLiteral("0123ABCD-4567-89EF-0123-456789ABCDEF") << false;
    QTest::newRow("hyphen moved") << QStringLiteral("{0123ABC-D4567-89EF-0123-456789ABCDEF}") << false;
    QTest::newRow("not hex") << QStringLiteral("{0123ABCG-4567-89EF-0123-456789ABCDEF}") << false;
    QTest::newRow("one short") << QStringLiteral("{0123ABCD-4567-89EF-0123-456789ABCDE}") << false;
    QTest::newRow("one long") << QStringLiteral("{0123ABCD-4567-89EF-0123-456789ABCDEF0}") << false;
    QTest::newRow("parentheses") << QStringLiteral("(0123ABCD-4567-89EF-0123-456789ABCDEF)") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestStrings::tryStringToGuid()
{
    QFETCH(QString, texto);
    QFETCH(bool, esperado);
    // The sentinel shows that a refused text leaves guid untouched, while an accepted one
    // overwrites it with the parsed value.
    const TGUID sentinel = QUuid::fromString(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
    TGUID guid = sentinel;
    QCOMPARE(XeltaStrings->TryStringToGUID(texto, guid), esperado);
    if (esperado)
        QCOMPARE(guid, QUuid::fromString(texto));
    else
        QCOMPARE(guid, sentinel);
}

QTEST_GUILESS_MAIN(TestStrings)
#include "tst_strings.moc"
