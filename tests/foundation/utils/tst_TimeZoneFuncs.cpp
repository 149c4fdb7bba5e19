// Local time to UTC and back, north and south of the equator.
#include <QtTest>

#include "foundation/text/TimeZoneFuncs.h"

using namespace TimeZoneFuncs;

namespace
{
// Five hours behind UTC, daylight from the second Sunday of March to the first Sunday of November.
TTimeZoneInformation eastern()
{
    TTimeZoneInformation i;
    // Minutes to add to local time to reach UTC: 300 is five hours. In daylight time the daylight
    // bias is added, 300 - 60 = 240, or four hours.
    i.Bias = 300;
    i.DaylightBias = -60;
    // Year 0 marks a yearly rule: month 3, weekday 0 for Sunday, its second occurrence, at 2
    // o'clock.
    i.DaylightDate = TSystemTime{0, 3, 0, 2, 2, 0, 0, 0};
    i.StandardDate = TSystemTime{0, 11, 0, 1, 2, 0, 0, 0};
    return i;
}
// Ten hours ahead, daylight from the first Sunday of October to the first Sunday of April.
TTimeZoneInformation sydney()
{
    TTimeZoneInformation i;
    i.Bias = -600;
    i.DaylightBias = -60;
    i.DaylightDate = TSystemTime{0, 10, 0, 1, 2, 0, 0, 0};
    // April comes before October, so daylight time runs across the new year and cannot be tested
    // as a span inside one calendar year.
    i.StandardDate = TSystemTime{0, 4, 0, 1, 3, 0, 0, 0};
    return i;
}
QDateTime local(int y, int m, int d, int h, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}
} // namespace

// Checks both ways to convert: by a bias and rule record as Windows keeps them, and by a
// QTimeZone. Each test turns a wall-clock time into UTC, compares it with a reading worked out
// beforehand or turns it back, and the rows cover both hemispheres because daylight time there
// falls in opposite halves of the year. The hours around a clock change have tests of their own,
// as local time is then missing or ambiguous.
class TestTimeZoneFuncs : public QObject
{
    Q_OBJECT
private slots:
    void transitionDates()
    {
        // wDay 5 in a month with four such weekdays falls on the fourth: Feb 2023 has four Sundays.
        QCOMPARE(GetTransitionDate(TSystemTime{0, 2, 0, 5, 1, 30, 0, 0}, local(2023, 6, 1, 0)), local(2023, 2, 26, 1, 30));
        // The Sundays of March 2024 begin on the 3rd, so the second is the 10th.
        QCOMPARE(GetTransitionDate(TSystemTime{0, 3, 0, 2, 2, 0, 0, 0}, local(2024, 1, 1, 0)), local(2024, 3, 10, 2));
        // With a year given the record is a fixed date: 7 is the day of the month, and neither the
        // weekday field nor the year of the reference date counts.
        QCOMPARE(GetTransitionDate(TSystemTime{2025, 6, 0, 7, 4, 0, 0, 0}, local(2024, 1, 1, 0)), local(2025, 6, 7, 4));
    }

    void rules_data()
    {
        QTest::addColumn<bool>("south");
        QTest::addColumn<QDateTime>("localTime");
        QTest::addColumn<QDateTime>("utc");
        QTest::newRow("north july adds 4 hours") << false << local(2024, 7, 1, 12) << local(2024, 7, 1, 16);
        QTest::newRow("north january adds 5 hours") << false << local(2024, 1, 15, 12) << local(2024, 1, 15, 17);
        // The bias is -600 - 60 = -660 minutes, so 12:00 less eleven hours is 1:00 UTC.
        QTest::newRow("south january is daylight") << true << local(2024, 1, 15, 12) << local(2024, 1, 15, 1);
        QTest::newRow("south december is daylight") << true << local(2024, 12, 31, 23) << local(2024, 12, 31, 12);
        QTest::newRow("south july is standard") << true << local(2024, 7, 1, 12) << local(2024, 7, 1, 2);
    }
    void rules()
    {
        QFETCH(bool, south);
        QFETCH(QDateTime, localTime);
        QFETCH(QDateTime, utc);
        const TTimeZoneInformation info = south ? sydney() : eastern();
        const QDateTime got = LocalToUTC(localTime, info);
        // Rebuilding from date and time drops the time spec, so clock readings are compared and
        // not instants.
        QCOMPARE(QDateTime(got.date(), got.time()), utc);
        QCOMPARE(UTCToLocal(got, info), localTime);
    }

    void zones_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("localTime");
        QTest::addColumn<int>("offsetHours");
        QTest::newRow("new york july") << QByteArray("America/New_York") << local(2024, 7, 1, 12) << -4;
        QTest::newRow("new york january") << QByteArray("America/New_York") << local(2024, 1, 15, 12) << -5;
        QTest::newRow("sydney january daylight") << QByteArray("Australia/Sydney") << local(2024, 1, 15, 12) << 11;
        QTest::newRow("sydney new year's eve") << QByteArray("Australia/Sydney") << local(2024, 12, 31, 23) << 11;
        QTest::newRow("sydney july standard") << QByteArray("Australia/Sydney") << local(2024, 7, 1, 12) << 10;
        QTest::newRow("santiago january daylight") << QByteArray("America/Santiago") << local(2024, 1, 15, 12) << -3;
        QTest::newRow("auckland january daylight") << QByteArray("Pacific/Auckland") << local(2024, 1, 15, 12) << 13;
    }
    void zones()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, localTime);
        QFETCH(int, offsetHours);
        const QTimeZone tz(zone);
        // Zone data comes from outside the program; this names the zone if it cannot be found.
        QVERIFY2(tz.isValid(), zone.constData());
        const QDateTime utc = LocalToUTC(localTime, tz);
        QCOMPARE(utc.timeSpec(), Qt::UTC);
        // The offset is local minus UTC, hence the minus: 12:00 at -4 is 16:00 UTC.
        QCOMPARE(QDateTime(utc.date(), utc.time()), localTime.addSecs(-offsetHours * 3600));
        const QDateTime back = UTCToLocal(utc, tz);
        QCOMPARE(QDateTime(back.date(), back.time()), localTime);
    }

    void clockChanges_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("localTime");
        QTest::addColumn<QDateTime>("utc");
        // 2:30 does not exist that night. Taken with the standard offset of five hours it is 7:30
        // UTC, which clocks there show as 3:30.
        QTest::newRow("skipped hour goes forward") << QByteArray("America/New_York") << local(2024, 3, 10, 2, 30) << local(2024, 3, 10, 7, 30);
        // 1:30 comes twice, at 5:30 UTC in daylight time and at 6:30 UTC in standard time; the
        // later one is chosen.
        QTest::newRow("repeated hour is standard") << QByteArray("America/New_York") << local(2024, 11, 3, 1, 30) << local(2024, 11, 3, 6, 30);
        QTest::newRow("sydney skipped hour") << QByteArray("Australia/Sydney") << local(2024, 10, 6, 2, 30) << local(2024, 10, 5, 16, 30);
    }
    void clockChanges()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, localTime);
        QFETCH(QDateTime, utc);
        const QDateTime got = LocalToUTC(localTime, QTimeZone(zone));
        QVERIFY(got.isValid());
        QCOMPARE(QDateTime(got.date(), got.time()), utc);
    }

    void roundTripEveryHourOfAYear()
    {
        for (const char *name : {"Australia/Sydney", "America/New_York", "Europe/London"}) {
            const QTimeZone tz(name);
            for (QDateTime t = local(2024, 1, 1, 0, 30); t < local(2025, 1, 1, 0); t = t.addSecs(3600)) {
                if (!QDateTime(t.date(), t.time(), tz).isValid())
                    continue; // the skipped hour has no local twin
                const QDateTime back = UTCToLocal(LocalToUTC(t, tz), tz);
                // Holds for the repeated hour too: whichever of the two instants is chosen, it
                // reads as the same local time.
                QCOMPARE(QDateTime(back.date(), back.time()), t);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestTimeZoneFuncs)
#include "tst_TimeZoneFuncs.moc"
