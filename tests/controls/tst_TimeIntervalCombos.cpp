/*
 * Tests two combo boxes that turn text into a number and back: one for a time of day, kept as a
 * fraction of a day, and one for an interval, kept in minutes. Both accept typed text as well as
 * list entries, and a value the list lacks is added to it. Unreadable text is handled differently:
 * the time box returns a negative value, while the interval box throws.
 */
#include "controls/TIntervalComboBox.h"
#include "controls/TTimeEdit.h"
#include "platform/Exception.h"

#include <QtTest/QtTest>

// The start-time and snooze-interval combo boxes of the reminders.
class tst_TimeIntervalCombos : public QObject
{
    Q_OBJECT

    static QStringList Texts(const QComboBox& C)
    {
        QStringList L;
        for (int I = 0; I < C.count(); ++I)
            L << C.itemText(I);
        return L;
    }

private slots:
    void quarterHourList()
    {
        TTimeEdit edit;
        edit.SetMinuteIntervals(15);
        const QStringList items = Texts(edit);
        // A day of 1440 minutes in steps of 15 gives 96 entries, and entry 48 is 48 * 15 = 720
        // minutes, which is noon.
        QCOMPARE(items.size(), 96);
        QCOMPARE(items.first(), QStringLiteral("12:00 AM"));
        QCOMPARE(items.at(1), QStringLiteral("12:15 AM"));
        QCOMPARE(items.at(48), QStringLiteral("12:00 PM"));
        QCOMPARE(items.last(), QStringLiteral("11:45 PM"));
    }

    void typedTimeJoinsTheListInOrder()
    {
        TTimeEdit edit;
        edit.SetMinuteIntervals(15);
        edit.setEditText(QStringLiteral("10:10 AM"));
        const QStringList items = Texts(edit);
        // Setting the text alone adds the entry; it is placed by time, between 10:00 and 10:15,
        // and not at the end.
        QCOMPARE(items.size(), 97);
        const int at = items.indexOf(QStringLiteral("10:10 AM"));
        QCOMPARE(items.at(at - 1), QStringLiteral("10:00 AM"));
        QCOMPARE(items.at(at + 1), QStringLiteral("10:15 AM"));
        // Inserting into the list must not disturb what was typed.
        QCOMPARE(edit.currentText(), QStringLiteral("10:10 AM"));
        // 10:10 AM is 610 minutes of 1440. The fraction is not exact in a double, so it is rounded
        // before comparing.
        QCOMPARE(qRound(edit.Value() * 1440), 610);
        // A time already listed is not added twice.
        edit.setEditText(QStringLiteral("10:15 AM"));
        QCOMPARE(edit.count(), 97);
    }

    void badStepLeavesTheList_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("zero") << 0;
        QTest::newRow("more than an hour") << 90;
        QTest::newRow("negative") << -15;
    }

    void badStepLeavesTheList()
    {
        QFETCH(int, step);
        TTimeEdit edit;
        edit.SetMinuteIntervals(15);
        // A step outside the accepted range is ignored, so the step of 15 set just before and its
        // 96 entries remain.
        edit.SetMinuteIntervals(step);
        QCOMPARE(edit.MinuteIntervals(), 15);
        QCOMPARE(edit.count(), 96);
    }

    void value_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minutes");
        // Midnight is a real time with value 0, so having no time needs a negative value.
        QTest::newRow("empty is none") << QString() << -1;
        QTest::newRow("unreadable is none") << QStringLiteral("later") << -1;
        // 13 * 60 + 30 = 810 minutes; the 24-hour text 17:45 below gives 17 * 60 + 45 = 1065.
        QTest::newRow("afternoon") << QStringLiteral("1:30 PM") << 810;
        QTest::newRow("lower-case marker") << QStringLiteral("9:05 am") << 545;
        QTest::newRow("24-hour text") << QStringLiteral("17:45") << 1065;
        QTest::newRow("midnight") << QStringLiteral("12:00 AM") << 0;
    }

    void value()
    {
        QFETCH(QString, text);
        QFETCH(int, minutes);
        TTimeEdit edit;
        edit.setEditText(text);
        const double v = edit.Value();
        // Any negative value means no time, so all of them are compared as -1.
        QCOMPARE(v < 0 ? -1 : qRound(v * 1440), minutes);
    }

    void setValueShowsTimeOnly()
    {
        TTimeEdit edit;
        // The whole part is the date and is dropped; .75 of a day is 18 hours, shown as 6:00 PM.
        edit.SetValue(45000.75);
        QCOMPARE(edit.currentText(), QStringLiteral("6:00 PM"));
        // A negative value empties the text, matching what Value returns for an empty box.
        edit.SetValue(-1);
        QCOMPARE(edit.currentText(), QString());
        edit.SetMilitary(true);
        edit.SetValue(0.75);
        QCOMPARE(edit.currentText(), QStringLiteral("18:00"));
    }

    void gotoClosestTime()
    {
        TTimeEdit edit;
        edit.SetMinuteIntervals(15);
        // 10:07 is 7 minutes from 10:00 and 8 from 10:15, so it goes down; one minute later it
        // goes up.
        edit.GotoClosestTime(45000 + (10 * 60 + 7) / 1440.0);
        QCOMPARE(edit.currentText(), QStringLiteral("10:00 AM"));
        edit.GotoClosestTime(45000 + (10 * 60 + 8) / 1440.0);
        QCOMPARE(edit.currentText(), QStringLiteral("10:15 AM"));
        // 23:55 is nearer to midnight than to 11:45 PM, so it wraps round to the first entry of
        // the list.
        edit.GotoClosestTime((23 * 60 + 55) / 1440.0);
        QCOMPARE(edit.currentText(), QStringLiteral("12:00 AM"));
    }

    void defaultIntervalList()
    {
        TIntervalComboBox combo;
        const QStringList items = Texts(combo);
        QCOMPARE(items.first(), QStringLiteral("0 minutes"));
        QCOMPARE(items.at(6), QStringLiteral("30 minutes"));
        QCOMPARE(items.at(7), QStringLiteral("1 hour"));
        QCOMPARE(items.at(16), QStringLiteral("10 hours"));
        QCOMPARE(items.last(), QStringLiteral("2 days"));
        // A new box starts on 5 minutes, not on its first entry.
        QCOMPARE(combo.currentText(), QStringLiteral("5 minutes"));
        QCOMPARE(combo.AsMinutes(), 5.0);
    }

    void formatInterval_data()
    {
        QTest::addColumn<double>("minutes");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << 0.0 << QStringLiteral("0 minutes");
        QTest::newRow("one minute") << 1.0 << QStringLiteral("1 minute");
        // The largest unit that divides the value exactly is used. 90 minutes is not a whole
        // number of hours and stays in minutes; 2160 is 36 hours but one and a half days, so it is
        // shown in hours.
        QTest::newRow("ninety minutes stay minutes") << 90.0 << QStringLiteral("90 minutes");
        QTest::newRow("two hours") << 120.0 << QStringLiteral("2 hours");
        QTest::newRow("one hour") << 60.0 << QStringLiteral("1 hour");
        QTest::newRow("a day and a half in hours") << 2160.0 << QStringLiteral("36 hours");
        QTest::newRow("one day") << 1440.0 << QStringLiteral("1 day");
        QTest::newRow("three days") << 4320.0 << QStringLiteral("3 days");
    }

    void formatInterval()
    {
        QFETCH(double, minutes);
        QFETCH(QString, text);
        TIntervalComboBox combo;
        combo.SetAsMinutes(minutes);
        QCOMPARE(combo.currentText(), text);
        // A value outside the default list, such as 90 minutes, is added so that it can be picked.
        QVERIFY(Texts(combo).contains(text));
        QCOMPARE(combo.AsMinutes(), minutes);
    }

    void readInterval_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("minutes");
        QTest::addColumn<bool>("refused");
        QTest::newRow("capital unit word") << QStringLiteral("2 Hours") << 120.0 << false;
        QTest::newRow("days") << QStringLiteral("3 days") << 4320.0 << false;
        QTest::newRow("singular") << QStringLiteral("1 minute") << 1.0 << false;
        // Empty text counts as zero and is not an error, unlike text that cannot be read.
        QTest::newRow("empty") << QString() << 0.0 << false;
        // The whole text has to be understood; a valid beginning such as 2 hours is not enough.
        QTest::newRow("words left over") << QStringLiteral("2 hours ago") << 0.0 << true;
        QTest::newRow("no number, no unit") << QStringLiteral("abc") << 0.0 << true;
        QTest::newRow("negative") << QStringLiteral("-5 minutes") << 0.0 << true;
        QTest::newRow("unknown unit") << QStringLiteral("5 weeks") << 0.0 << true;
    }

    void readInterval()
    {
        QFETCH(QString, text);
        QFETCH(double, minutes);
        QFETCH(bool, refused);
        TIntervalComboBox combo;
        combo.setEditText(text);
        // A case that should be refused fails at QVERIFY(!refused) if AsMinutes returns, and one
        // that should be read fails in the handler if it throws.
        try {
            const double m = combo.AsMinutes();
            QVERIFY(!refused);
            QCOMPARE(m, minutes);
            // The same text read in hours: 120 minutes gives 2.
            QCOMPARE(combo.AsHours(), minutes / 60);
        } catch (const Exception& E) {
            QVERIFY(refused);
            // The message quotes the text exactly as it was typed.
            QCOMPARE(E.Message(), QStringLiteral("Invalid time interval \"%1\"").arg(text));
        }
    }
};

QTEST_MAIN(tst_TimeIntervalCombos)
#include "tst_TimeIntervalCombos.moc"
