/*
 * Tests TStrings, a list of strings that each carry an integer object. editing checks that Add and
 * AddObject return the new index, that inserts shift later items, that an unset object reads 0,
 * that IndexOf is case-sensitive, and that Delete, SetObjects and Clear work. indexOutOfRange
 * checks that Strings, Objects, Insert and Delete throw EListError naming the bad index, and that
 * the list is left unchanged.
 */
#include "platform/text/Exceptions.h"
#include "platform/text/StringList.h"

#include <QTest>

class TestStringList : public QObject
{
    Q_OBJECT

private slots:
    void editing();
    void indexOutOfRange_data();
    void indexOutOfRange();
};

void TestStringList::editing()
{
    TStrings list;
    // Add returns the index of the new item, which is 0 on an empty list.
    QCOMPARE(list.Add(QStringLiteral("b")), 0);
    QCOMPARE(list.AddObject(QStringLiteral("c"), 42), 1);
    // Inserting at 0 moves "b" and "c" to indexes 1 and 2.
    list.Insert(0, QStringLiteral("a"));
    // Index 3 equals Count here, so InsertObject appends "d" at the end.
    list.InsertObject(3, QStringLiteral("d"), -7);
    QCOMPARE(list.ToStringList(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                               QStringLiteral("d")}));
    // "a" was inserted without an object, so its object reads 0.
    QCOMPARE(list.Objects(0), qintptr(0));
    QCOMPARE(list.Objects(2), qintptr(42));
    QCOMPARE(list.Objects(3), qintptr(-7));
    QCOMPARE(list.IndexOf(QStringLiteral("c")), 2);
    // IndexOf matches case exactly: "C" is not found and gives -1.
    QCOMPARE(list.IndexOf(QStringLiteral("C")), -1);
    // Removing "b" shifts "c" and its object 42 down to index 1, which SetObjects then overwrites
    // with 5.
    list.Delete(1);
    QCOMPARE(list.Strings(1), QStringLiteral("c"));
    list.SetObjects(1, 5);
    QCOMPARE(list.Objects(1), qintptr(5));
    list.Clear();
    QCOMPARE(list.Count(), 0);
}

void TestStringList::indexOutOfRange_data()
{
    // op picks the call: 0 Strings, 1 Objects, 2 Insert, and any other value Delete.
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("index");
    QTest::newRow("read past the end") << 0 << 2;
    QTest::newRow("read negative") << 0 << -1;
    QTest::newRow("object past the end") << 1 << 2;
    // Insert accepts index == Count (2), so 3 is its first bad index. Reads and Delete already
    // fail at 2.
    QTest::newRow("insert beyond count") << 2 << 3;
    QTest::newRow("delete past the end") << 3 << 2;
}

void TestStringList::indexOutOfRange()
{
    QFETCH(int, op);
    QFETCH(int, index);
    TStrings list;
    list.Add(QStringLiteral("a"));
    list.Add(QStringLiteral("b"));
    try {
        switch (op) {
        case 0: list.Strings(index); break;
        case 1: list.Objects(index); break;
        case 2: list.Insert(index, QStringLiteral("x")); break;
        default: list.Delete(index); break;
        }
        // Reached only when the call did not throw.
        QFAIL("no error");
    } catch (const EListError &e) {
        QCOMPARE(e.Message(), QStringLiteral("List index out of bounds (%1)").arg(index));
    }
    // A refused call must leave both items in place.
    QCOMPARE(list.Count(), 2);
}

QTEST_GUILESS_MAIN(TestStringList)
#include "tst_stringlist.moc"
