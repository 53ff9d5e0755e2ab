// TDateTime: days since 1899-12-30 with the time as the fraction, counting
// forward also before the epoch; conversions to and from Qt's types.
#include "platform/text/DateTime.h"
#include "platform/text/Exceptions.h"

#include <QTest>

class TestDateTime : public QObject
{
    Q_OBJECT

private slots:
    // The value counts days from 1899-12-30. 1900-01-01 is 2 and 1900-03-01 is 61 (2 + 31 + 28),
    // so 1900 is treated as a common year. Year 1 and year 9999 are the ends of the accepted
    // range.
    void encodeDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<double>("value");
        QTest::newRow("epoch") << QDate(1899, 12, 30) << 0.0;
        QTest::newRow("day before the epoch") << QDate(1899, 12, 29) << -1.0;
        QTest::newRow("1900-01-01") << QDate(1900, 1, 1) << 2.0;
        QTest::newRow("1900-03-01") << QDate(1900, 3, 1) << 61.0;
        QTest::newRow("2000-01-01") << QDate(2000, 1, 1) << 36526.0;
        QTest::newRow("leap day") << QDate(2024, 2, 29) << 45351.0;
        QTest::newRow("year 1") << QDate(1, 1, 1) << -693593.0;
        QTest::newRow("year 9999") << QDate(9999, 12, 31) << 2958465.0;
    }
    void encodeDate()
    {
        QFETCH(QDate, date);
        QFETCH(double, value);
        QCOMPARE(DateTimeUtil::EncodeDate(date.year(), date.month(), date.day()), value);
        // ToQDate must reverse EncodeDate. The next check adds 18:00 as 0.75, subtracting it below
        // the epoch: -1 becomes -1.75, which is still 1899-12-29.
        QCOMPARE(DateTimeUtil::ToQDate(value), date);
        // The time of day never changes the date, before the epoch too.
        QCOMPARE(DateTimeUtil::ToQDate(value < 0 ? value - 0.75 : value + 0.75), date);
    }

    // Each row lies outside the calendar or outside the years 1 to 9999. 2023 is not a leap year,
    // so February 29 is invalid.
    void encodeInvalidDate_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::newRow("February 30") << 2023 << 2 << 30;
        QTest::newRow("February 29 of a common year") << 2023 << 2 << 29;
        QTest::newRow("month 13") << 2023 << 13 << 1;
        QTest::newRow("day 0") << 2023 << 1 << 0;
        QTest::newRow("year 0") << 0 << 1 << 1;
        QTest::newRow("year 10000") << 10000 << 1 << 1;
    }
    void encodeInvalidDate()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        // EncodeDate must raise EConvertError with a fixed message instead of returning a value.
        try {
            DateTimeUtil::EncodeDate(year, month, day);
            QFAIL("no error raised");
        } catch (const EConvertError &e) {
            QCOMPARE(e.Message(), QStringLiteral("Invalid argument to date encode"));
        }
    }

    // The time is the fraction of a day: 12:00 is 0.5 and 18:00 is 0.75. Below the epoch the
    // fraction is subtracted, so 1899-12-29 06:00 is -1 - 0.25 = -1.25, and 1899-12-28 18:00 is -2
    // - 0.75 = -2.75.
    void dateTime_data()
    {
        QTest::addColumn<QDateTime>("dateTime");
        QTest::addColumn<double>("value");
        QTest::newRow("noon") << QDateTime(QDate(2000, 1, 1), QTime(12, 0)) << 36526.5;
        QTest::newRow("18:00") << QDateTime(QDate(2000, 1, 1), QTime(18, 0)) << 36526.75;
        QTest::newRow("epoch 06:00") << QDateTime(QDate(1899, 12, 30), QTime(6, 0)) << 0.25;
        QTest::newRow("before the epoch, time counts forward")
            << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
        QTest::newRow("two days before, 18:00") << QDateTime(QDate(1899, 12, 28), QTime(18, 0)) << -2.75;
    }
    void dateTime()
    {
        QFETCH(QDateTime, dateTime);
        QFETCH(double, value);
        QCOMPARE(DateTimeUtil::FromQDateTime(dateTime), value);
        // The reverse conversion must give back exactly the QDateTime the row started from.
        QCOMPARE(DateTimeUtil::ToQDateTime(value), dateTime);
    }

    // Milliseconds must survive the trip through a double at both ends of a day and before the
    // epoch.
    void millisecondsRoundTrip_data()
    {
        QTest::addColumn<QDateTime>("dateTime");
        QTest::newRow("last millisecond of a leap day") << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999));
        QTest::newRow("first millisecond") << QDateTime(QDate(2024, 3, 1), QTime(0, 0, 0, 1));
        QTest::newRow("before the epoch") << QDateTime(QDate(1850, 7, 4), QTime(13, 14, 15, 678));
    }
    void millisecondsRoundTrip()
    {
        QFETCH(QDateTime, dateTime);
        QCOMPARE(DateTimeUtil::ToQDateTime(DateTimeUtil::FromQDateTime(dateTime)), dateTime);
    }

    // A time that rounds up to midnight belongs to the next day.
    void roundsToNextDay()
    {
        // almost is 0.1 ms short of 2000-01-02 00:00. Rounding to whole milliseconds gives
        // 86400000 ms, which has to carry into the date rather than produce a 24:00 time.
        const double almost = 36526.0 + (86400000.0 - 0.1) / 86400000.0;
        QCOMPARE(DateTimeUtil::ToQDateTime(almost), QDateTime(QDate(2000, 1, 2), QTime(0, 0)));
    }

    void unixTime()
    {
        // Unix seconds count from 1970-01-01, which is day 25569. 86400 + 43200 seconds is 1.5
        // days, giving 25570.5, and -86400 is one day earlier, 25568.
        QCOMPARE(DateTimeUtil::FromUnix(0), 25569.0);
        QCOMPARE(DateTimeUtil::FromUnix(86400 + 43200), 25570.5);
        QCOMPARE(DateTimeUtil::FromUnix(-86400), 25568.0);
        // The expected wall time is the UTC reading of 1700000000, so FromUnix applies no zone
        // offset.
        QCOMPARE(DateTimeUtil::ToQDateTime(DateTimeUtil::FromUnix(1700000000)),
                 QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20)));
    }

    void nowIsTheWallClock()
    {
        // Now is sampled between two readings of the local clock. One millisecond of slack on each
        // side allows for rounding to whole milliseconds.
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime now = DateTimeUtil::ToQDateTime(DateTimeUtil::Now());
        const QDateTime after = QDateTime::currentDateTime();
        QVERIFY(before.addMSecs(-1) <= now && now <= after.addMSecs(1));
    }
};

QTEST_GUILESS_MAIN(TestDateTime)
#include "tst_datetime.moc"
