#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/FieldValue.h"
#include "platform/dataset/LocalTimeMemo.h"

#include <QtTest>
#include <ctime>

// Local wall clocks give what Qt gives, and a field keeps a wall clock as it
// was typed, in a zone with summer time, whether asked once or again and
// again.
class TestLocalTimeMemo : public QObject
{
    Q_OBJECT
    QByteArray m_tz;
    bool m_hadTz = false;

    static QDateTime Utc(int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC); }

private slots:
    void initTestCase()
    {
        m_hadTz = qEnvironmentVariableIsSet("TZ");
        m_tz = qgetenv("TZ");
        qputenv("TZ", "America/Toronto");
        tzset();
        QCOMPARE(QDateTime(QDate(2026, 1, 15), QTime(12, 0)).offsetFromUtc(), -5 * 3600);
    }
    void cleanupTestCase()
    {
        if (m_hadTz)
            qputenv("TZ", m_tz);
        else
            qunsetenv("TZ");
        tzset();
    }

    // A field keeps the wall clock of a local value, whatever the zone's
    // offset that day, and hands the same wall clock back as local time.
    void wallClockKept_data()
    {
        QTest::addColumn<QDateTime>("typed");
        QTest::addColumn<QDateTime>("held"); // the wall clock as UTC; invalid: no value
        QTest::newRow("winter") << QDateTime(QDate(2026, 1, 15), QTime(12, 0)) << Utc(2026, 1, 15, 12, 0);
        QTest::newRow("summer") << QDateTime(QDate(2026, 7, 1), QTime(9, 0)) << Utc(2026, 7, 1, 9, 0);
        QTest::newRow("repeated hour, summer time")
            << QDateTime::fromMSecsSinceEpoch(Utc(2026, 11, 1, 5, 30).toMSecsSinceEpoch(), Qt::LocalTime)
            << Utc(2026, 11, 1, 1, 30);
        QTest::newRow("repeated hour, winter time")
            << QDateTime::fromMSecsSinceEpoch(Utc(2026, 11, 1, 6, 30).toMSecsSinceEpoch(), Qt::LocalTime)
            << Utc(2026, 11, 1, 1, 30);
        // Not a time of the zone: a field keeps no value.
        QTest::newRow("skipped hour") << QDateTime(QDate(2026, 3, 8), QTime(2, 30)) << QDateTime();
        QTest::newRow("utc already") << Utc(2026, 2, 2, 2, 2) << Utc(2026, 2, 2, 2, 2);
        QTest::newRow("own offset") << QDateTime(QDate(2026, 2, 3), QTime(10, 0), Qt::OffsetFromUTC, 3600)
                                    << Utc(2026, 2, 3, 9, 0);
    }
    void wallClockKept()
    {
        QFETCH(QDateTime, typed);
        QFETCH(QDateTime, held);
        TClientDataSet ds;
        ds.FieldDefs().Add(QStringLiteral("At"), ftDateTime);
        ds.CreateDataSet();
        for (int round = 0; round < 3; ++round) {
            QCOMPARE(FieldValue::WallClock(typed), held);
            ds.Append();
            ds.FieldByName(QStringLiteral("At"))->SetAsDateTime(typed);
            ds.Post();
            const QDateTime back = ds.FieldByName(QStringLiteral("At"))->AsDateTime();
            QCOMPARE(back.isValid(), held.isValid());
            if (!held.isValid())
                continue;
            QCOMPARE(back.timeSpec(), Qt::LocalTime);
            QCOMPARE(back.date(), held.date());
            QCOMPARE(back.time(), held.time());
            QCOMPARE(FieldValue::WallClock(back), held);
        }
    }

    void local_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<bool>("oneInstant"); // false: either of two instants will do
        QTest::newRow("winter") << QDate(2026, 1, 15) << QTime(12, 0, 1, 2) << true;
        QTest::newRow("summer") << QDate(2026, 7, 1) << QTime(9, 0) << true;
        QTest::newRow("repeated hour") << QDate(2026, 11, 1) << QTime(1, 30) << false;
        QTest::newRow("skipped hour") << QDate(2026, 3, 8) << QTime(2, 30) << true;
        QTest::newRow("no time") << QDate(2026, 3, 8) << QTime() << true;
    }
    void local()
    {
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(bool, oneInstant);
        const QDateTime expected(date, time);
        for (int round = 0; round < 3; ++round) {
            const QDateTime got = LocalTimeMemo::Local(date, time);
            QCOMPARE(got.timeSpec(), Qt::LocalTime);
            QCOMPARE(got.date(), expected.date());
            QCOMPARE(got.time(), expected.time());
            if (!oneInstant)
                continue;
            QCOMPARE(got, expected);
            QCOMPARE(got.toString(Qt::ISODateWithMs), expected.toString(Qt::ISODateWithMs));
            QCOMPARE(QVariant(got).toString(), QVariant(expected).toString());
        }
    }
};

QTEST_GUILESS_MAIN(TestLocalTimeMemo)
#include "tst_LocalTimeMemo.moc"
