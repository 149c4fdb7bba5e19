#include "database/login/TFailedLogin.h"
#include "foundation/text/FormatSettings.h"

#include <QtTest>
#include <thread>
#include <vector>

class tst_FailedLogins : public QObject
{
    Q_OBJECT

private slots:
    void countsPerAliasAndUserIgnoringCase();
    void removeForgetsTheUser();
    void countsFromManyThreads();
    void lockHoldsThirtyWholeMinutes_data();
    void lockHoldsThirtyWholeMinutes();
    void lockedUntilMessage();
};

void tst_FailedLogins::countsPerAliasAndUserIgnoringCase()
{
    TFailedLoginTable t;
    QCOMPARE(t.AddFailure("Main", "anna"), 1);
    QCOMPARE(t.AddFailure("MAIN", "ANNA"), 2);
    QCOMPARE(t.AddFailure("other", "anna"), 1);
    QCOMPARE(t.FailCount("main", "Anna"), 2);
    QCOMPARE(t.FailCount("main", "bert"), 0);
}

void tst_FailedLogins::removeForgetsTheUser()
{
    TFailedLoginTable t;
    t.AddFailure("main", "anna");
    t.AddFailure("main", "anna");
    t.Remove("MAIN", "ANNA");
    QCOMPARE(t.FailCount("main", "anna"), 0);
    QCOMPARE(t.AddFailure("main", "anna"), 1);
}

void tst_FailedLogins::countsFromManyThreads()
{
    TFailedLoginTable t;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&t] {
            for (int n = 0; n < 500; ++n)
                t.AddFailure("main", "anna");
        });
    for (auto &th : threads)
        th.join();
    QCOMPARE(t.FailCount("main", "anna"), 4000);
}

void tst_FailedLogins::lockHoldsThirtyWholeMinutes_data()
{
    QTest::addColumn<qint64>("secondsAfterLock");
    QTest::addColumn<bool>("locked");
    QTest::newRow("at once") << qint64(0) << true;
    QTest::newRow("29 minutes 59 seconds") << qint64(29 * 60 + 59) << true;
    QTest::newRow("exactly 30 minutes") << qint64(30 * 60) << false;
    QTest::newRow("31 minutes") << qint64(31 * 60) << false;
}

void tst_FailedLogins::lockHoldsThirtyWholeMinutes()
{
    QFETCH(qint64, secondsAfterLock);
    QFETCH(bool, locked);
    const QDateTime lockedAt(QDate(2026, 3, 2), QTime(8, 15, 0), Qt::UTC);
    QCOMPARE(TFailedLoginTable::IsLocked(lockedAt, lockedAt.addSecs(secondsAfterLock)), locked);
    QVERIFY(!TFailedLoginTable::IsLocked(QDateTime(), lockedAt));
}

void tst_FailedLogins::lockedUntilMessage()
{
    TFormatSettings format = TFormatSettings::Current();
    format.ShortDateFormat = QStringLiteral("M/d/yyyy");
    TFormatSettings::SetCurrent(format);
    const QDateTime lockedAt(QDate(2026, 3, 2), QTime(8, 15, 0), Qt::UTC);
    QCOMPARE(TFailedLoginTable::LockedUntilMessage("main/ANNA", lockedAt, lockedAt.addSecs(5 * 60 + 10)),
             QStringLiteral("User main/ANNA is locked until 3/2/2026 8:45:00 AM (00:24:50)"));
}

QTEST_GUILESS_MAIN(tst_FailedLogins)
#include "tst_FailedLogins.moc"
