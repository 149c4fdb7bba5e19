/*
 * Checks the thirty-minute lock of TFailedLogin with fixed UTC times, so neither a running clock
 * nor a database takes part. One test tries moments on both sides of the limit; the other compares
 * the message shown to a locked user, after setting the date format it depends on.
 */
#include "database/login/TFailedLogin.h"
#include "foundation/text/FormatSettings.h"

#include <QtTest>

class tst_FailedLogins : public QObject
{
    Q_OBJECT

private slots:
    void lockHoldsThirtyWholeMinutes_data();
    void lockHoldsThirtyWholeMinutes();
    void lockedUntilMessage();
};

void tst_FailedLogins::lockHoldsThirtyWholeMinutes_data()
{
    QTest::addColumn<qint64>("secondsAfterLock");
    QTest::addColumn<bool>("locked");
    QTest::newRow("at once") << qint64(0) << true;
    QTest::newRow("29 minutes 59 seconds") << qint64(29 * 60 + 59) << true;
    // The limit itself is already free: a lock lasts while fewer than 1800 seconds have passed.
    QTest::newRow("exactly 30 minutes") << qint64(30 * 60) << false;
    QTest::newRow("31 minutes") << qint64(31 * 60) << false;
}

void tst_FailedLogins::lockHoldsThirtyWholeMinutes()
{
    QFETCH(qint64, secondsAfterLock);
    QFETCH(bool, locked);
    const QDateTime lockedAt(QDate(2026, 3, 2), QTime(8, 15, 0), Qt::UTC);
    QCOMPARE(TFailedLogin::IsLocked(lockedAt, lockedAt.addSecs(secondsAfterLock)), locked);
    // A null lock time means the user is not locked.
    QVERIFY(!TFailedLogin::IsLocked(QDateTime(), lockedAt));
}

void tst_FailedLogins::lockedUntilMessage()
{
    TFormatSettings format = TFormatSettings::Current();
    format.ShortDateFormat = QStringLiteral("M/d/yyyy");
    TFormatSettings::SetCurrent(format);
    const QDateTime lockedAt(QDate(2026, 3, 2), QTime(8, 15, 0), Qt::UTC);
    // The lock is stamped in UTC and shown on the desk's clock.
    const QDateTime until = lockedAt.addSecs(30 * 60).toLocalTime();
    // Of the 30 minutes 5:10 have passed, which leaves the 00:24:50 in brackets.
    QCOMPARE(TFailedLogin::LockedUntilMessage("main/ANNA", lockedAt, lockedAt.addSecs(5 * 60 + 10)),
             QStringLiteral("User main/ANNA is locked until %1 (00:24:50)")
                 .arg(until.toString(QStringLiteral("M/d/yyyy h:mm:ss AP"))));
}

QTEST_GUILESS_MAIN(tst_FailedLogins)
#include "tst_FailedLogins.moc"
