#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/LocalTimeMemo.h"

#include <QtTest>
#include <ctime>

// Conversions between the local wall clock and UTC give what Qt gives, in a
// zone with summer time, whether asked once or again and again.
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

    void toUtc_data()
    {
        QTest::addColumn<QDateTime>("local");
        QTest::addColumn<QDateTime>("utc");
        QTest::addColumn<QDateTime>("stored");
        QTest::newRow("winter") << QDateTime(QDate(2026, 1, 15), QTime(12, 0)) << Utc(2026, 1, 15, 17, 0)
                                << Utc(2026, 1, 15, 17, 0);
        QTest::newRow("summer") << QDateTime(QDate(2026, 7, 1), QTime(9, 0)) << Utc(2026, 7, 1, 13, 0)
                                << Utc(2026, 7, 1, 13, 0);
        QTest::newRow("repeated hour, summer time")
            << QDateTime::fromMSecsSinceEpoch(Utc(2026, 11, 1, 5, 30).toMSecsSinceEpoch(), Qt::LocalTime)
            << Utc(2026, 11, 1, 5, 30) << Utc(2026, 11, 1, 5, 30);
        QTest::newRow("repeated hour, winter time")
            << QDateTime::fromMSecsSinceEpoch(Utc(2026, 11, 1, 6, 30).toMSecsSinceEpoch(), Qt::LocalTime)
            << Utc(2026, 11, 1, 6, 30) << Utc(2026, 11, 1, 6, 30);
        // Not a time of the zone: a field keeps no value.
        QTest::newRow("skipped hour") << QDateTime(QDate(2026, 3, 8), QTime(2, 30))
                                      << QDateTime(QDate(2026, 3, 8), QTime(2, 30)).toUTC() << QDateTime();
        QTest::newRow("utc already") << Utc(2026, 2, 2, 2, 2) << Utc(2026, 2, 2, 2, 2) << Utc(2026, 2, 2, 2, 2);
    }
    void toUtc()
    {
        QFETCH(QDateTime, local);
        QFETCH(QDateTime, utc);
        QFETCH(QDateTime, stored);
        TClientDataSet ds;
        ds.FieldDefs().Add(QStringLiteral("At"), ftDateTime);
        ds.CreateDataSet();
        const QDateTime other = QDateTime::fromMSecsSinceEpoch(utc.toMSecsSinceEpoch() + 3600000, Qt::LocalTime);
        for (int round = 0; round < 3; ++round) {
            QCOMPARE(LocalTimeMemo::ToUtc(local), utc);
            QCOMPARE(LocalTimeMemo::ToUtc(local).timeSpec(), Qt::UTC);
            QCOMPARE(LocalTimeMemo::ToUtc(other), other.toUTC());
            ds.Append();
            ds.FieldByName(QStringLiteral("At"))->SetAsDateTime(local);
            ds.Post();
            QCOMPARE(ds.FieldByName(QStringLiteral("At"))->AsDateTime(), stored);
        }
    }

    void local_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::newRow("winter") << QDate(2026, 1, 15) << QTime(12, 0, 1, 2);
        QTest::newRow("summer") << QDate(2026, 7, 1) << QTime(9, 0);
        QTest::newRow("repeated hour") << QDate(2026, 11, 1) << QTime(1, 30);
        QTest::newRow("skipped hour") << QDate(2026, 3, 8) << QTime(2, 30);
        QTest::newRow("no time") << QDate(2026, 3, 8) << QTime();
    }
    void local()
    {
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        const QDateTime expected(date, time);
        for (int round = 0; round < 3; ++round) {
            const QDateTime got = LocalTimeMemo::Local(date, time);
            QCOMPARE(got, expected);
            QCOMPARE(got.timeSpec(), Qt::LocalTime);
            QCOMPARE(got.date(), expected.date());
            QCOMPARE(got.time(), expected.time());
            QCOMPARE(got.toString(Qt::ISODateWithMs), expected.toString(Qt::ISODateWithMs));
            QCOMPARE(QVariant(got).toString(), QVariant(expected).toString());
        }
    }
};

QTEST_GUILESS_MAIN(TestLocalTimeMemo)
#include "tst_LocalTimeMemo.moc"
