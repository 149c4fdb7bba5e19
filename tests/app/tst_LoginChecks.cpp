/*
 * Runs the LoginChecks functions over tables of versions and dates, without a display. The two
 * checks that refuse do so by throwing an Exception, so their tests start from an empty message,
 * catch, and compare the text; a message still empty means the version was accepted. The other
 * functions return a value that is compared directly.
 */
#include "app/LoginChecks.h"
#include "platform/Exception.h"

#include <QtTest>

// Versions compared as numbers, and the age of the last backup.
class tst_LoginChecks : public QObject
{
    Q_OBJECT

private slots:
    void appServerVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("refusal");
        // arg() returns a new string and leaves the template as it is, so each refused row can
        // fill in its own version.
        const QString refused = "Wrong App Server Version (%1): Must Be 4.10.00.002 Or Higher";
        QTest::newRow("one build below") << "4.10.00.001" << refused.arg("4.10.00.001");
        // Compared as text this one would pass: "9" is above "1".
        QTest::newRow("older minor") << "4.9.00.001" << refused.arg("4.9.00.001");
        QTest::newRow("the lowest accepted") << "4.10.00.002" << QString();
        QTest::newRow("newer build") << "4.10.00.010" << QString();
        QTest::newRow("newer minor, no padding") << "4.11.0.0" << QString();
        QTest::newRow("newer major") << "5.0.00.000" << QString();
        // A missing version is refused like one that is too low, with nothing between the
        // brackets.
        QTest::newRow("empty") << "" << refused.arg("");
    }

    void appServerVersion()
    {
        QFETCH(QString, version);
        QFETCH(QString, refusal);
        QString message;
        try {
            LoginChecks::CheckAppServerVersion(version);
        } catch (const Exception &e) {
            message = e.Message();
        }
        QCOMPARE(message, refusal);
    }

    void compareVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("padding does not count") << "4.10.00.002" << "4.10.0.2" << 0;
        QTest::newRow("missing parts are zero") << "4.10" << "4.10.0.0" << 0;
        QTest::newRow("ten above nine") << "4.10.0.0" << "4.9.99.999" << 1;
        QTest::newRow("build decides") << "4.10.00.002" << "4.10.00.010" << -1;
    }

    void compareVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int c = LoginChecks::CompareVersions(a, b);
        // Only the sign of the result counts: the expression turns any positive number into 1 and
        // any negative one into -1, so the function is free to return a plain difference.
        QCOMPARE((c > 0) - (c < 0), sign);
        // Swapping the arguments must turn the sign round, and equal versions must stay at 0.
        const int r = LoginChecks::CompareVersions(b, a);
        QCOMPARE((r > 0) - (r < 0), -sign);
    }

    void programVersion_data()
    {
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<bool>("refused");
        QTest::newRow("none asked") << "" << false;
        QTest::newRow("same") << "4.10.00.002" << false;
        QTest::newRow("older as text but newer") << "4.10.00.010" << true;
        QTest::newRow("older") << "4.9.00.500" << false;
    }

    void programVersion()
    {
        QFETCH(QString, minimum);
        QFETCH(bool, refused);
        QString message;
        try {
            LoginChecks::CheckProgramVersion(minimum, "4.10.00.002");
        } catch (const Exception &e) {
            message = e.Message();
        }
        // The two blanks at the end belong to the expected message.
        QCOMPARE(message, refused ? QStringLiteral("You must upgrade your VESKOWIN program to version %1 before "
                                                   "connecting to this database.  ")
                                        .arg(minimum)
                                  : QString());
    }

    void backupAge_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<QString>("shown");
        // The text changes at two borders: up to 15 days there is none, from 16 to 30 it is the
        // number itself, and from 31 on a fixed phrase.
        QTest::newRow("15 days: no warning") << 15 << QString();
        QTest::newRow("16 days") << 16 << "16";
        QTest::newRow("20 days") << 20 << "20";
        QTest::newRow("30 days") << 30 << "30";
        QTest::newRow("31 days") << 31 << "more than 30";
        QTest::newRow("45 days") << 45 << "more than 30";
        QTest::newRow("today") << 0 << QString();
    }

    void backupAge()
    {
        QFETCH(int, daysAgo);
        QFETCH(QString, shown);
        const QDate today(2026, 3, 14);
        // The backup date is passed as a count of days from 30 December 1899. For 16 days ago that
        // is 26 February 2026, day 46079.
        const qint64 dayNo = QDate(1899, 12, 30).daysTo(today.addDays(-daysAgo));
        QCOMPARE(LoginChecks::BackupAgeText(dayNo, today), shown);
    }

    void noBackupDate()
    {
        // Day 0 stands for no recorded backup and gives no text; counted as a date it would come
        // out as more than 30 days.
        QCOMPARE(LoginChecks::BackupAgeText(0, QDate(2026, 3, 14)), QString());
        QCOMPARE(LoginChecks::BackupQuestion("20"),
                 QStringLiteral("Your Last Backup Was Done 20 days ago.  Would You Like To Perform A Backup Now?"));
    }
};

QTEST_GUILESS_MAIN(tst_LoginChecks)
#include "tst_LoginChecks.moc"
