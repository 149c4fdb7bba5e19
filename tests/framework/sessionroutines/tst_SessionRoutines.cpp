/*
 * Checks the session routines with no window and no database. They read their surroundings from
 * the one shared TSessionValues::Current(), so a test sets the country version, minimum, banks or
 * login there and then calls the routine. QtTest calls init before each test and each data row,
 * which clears those values and sets the login again. Stored settings go to a file in a temporary
 * directory and stay there for the whole run, so tests that write them should use names of their
 * own.
 */
#include "framework/client/SessionRoutines.h"
#include "framework/client/TSessionValues.h"
#include "foundation/text/FormatSettings.h"
#include "platform/Exception.h"
#include "platform/RegistryStore.h"

#include <QTemporaryDir>
#include <QtTest>

// The session's routines without windows: settings, taxes, dates, phone numbers.
class tst_SessionRoutines : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Points the current user's settings at a file in the temporary directory. This has to
        // happen before any routine reads or writes a setting, or the run would touch the real
        // user's values.
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath(QStringLiteral("user.ini")));
        // Month first, as the program's own default.
        TFormatSettings::SetCurrent(TFormatSettings());
    }
    void init()
    {
        // Clear comes first, because it would otherwise take the login name away again. The login
        // decides which per-login settings are found.
        TSessionValues::Current().Clear();
        TSessionValues::Current().LoginName = QStringLiteral("ANNA");
    }

    void calcQSTAmount_data()
    {
        QTest::addColumn<int>("country");
        QTest::addColumn<qint64>("minimum");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<qint64>("tax");
        // 9.975 % as thousandths of a percent.
        QTest::newRow("just below the minimum") << 2 << qint64(1000) << qint64(999) << qint64(0);
        // The minimum is compared with the size of the amount, ignoring its sign, so a refund of
        // 999 is treated like a sale of 999.
        QTest::newRow("negative just below the minimum") << 2 << qint64(1000) << qint64(-999) << qint64(0);
        // The minimum itself is taxed: 1000 * 9.975 % = 99.75, rounded to 100.
        QTest::newRow("at the minimum") << 2 << qint64(1000) << qint64(1000) << qint64(100);
        // The mirror image of the row above: -99.75 becomes -100, so a sale and its refund cancel
        // out.
        QTest::newRow("negative at the minimum") << 2 << qint64(1000) << qint64(-1000) << qint64(-100);
        // A minimum of 0 exempts nothing: 1002 * 9.975 % = 99.9495, rounded to 100.
        QTest::newRow("half a cent away from zero") << 2 << qint64(0) << qint64(1002) << qint64(100);
        // The amount is far above the minimum, so only the country version can explain the zero.
        QTest::newRow("country version 1 bears none") << 1 << qint64(0) << qint64(100000) << qint64(0);
        QTest::newRow("country version 9 bears none") << 9 << qint64(0) << qint64(100000) << qint64(0);
    }
    void calcQSTAmount()
    {
        QFETCH(int, country);
        QFETCH(qint64, minimum);
        QFETCH(qint64, amount);
        QFETCH(qint64, tax);
        TSessionValues::Current().CountryVersionNo = country;
        TSessionValues::Current().QSTMinimum = minimum;
        QCOMPARE(SessionRoutines::CalcQSTAmount(amount, 9975), tax);
    }

    void calcGSTAndConversion_data()
    {
        QTest::addColumn<int>("country");
        QTest::addColumn<qint64>("gst");
        QTest::newRow("Canada") << 2 << qint64(50);
        QTest::newRow("country version 1") << 1 << qint64(0);
    }
    void calcGSTAndConversion()
    {
        QFETCH(int, country);
        QFETCH(qint64, gst);
        TSessionValues::Current().CountryVersionNo = country;
        // The rate has a different scale from the QST rate: 500 is 5 % here, in hundredths of a
        // percent, so 1000 gives 50. Read in thousandths it would give only 5.
        QCOMPARE(SessionRoutines::CalcGSTAmount(1000, 500), gst);
        // The amount is divided by a rate scaled by 10000: 12500 stands for 1.25, and 12500 / 1.25
        // = 10000.
        QCOMPARE(SessionRoutines::ConvertByRate(12500, 12500), qint64(10000));
        // A rate of 0 gives 0 instead of a division by zero.
        QCOMPARE(SessionRoutines::ConvertByRate(12500, 0), qint64(0));
    }

    void defaultBanks()
    {
        TSessionValues::Current().SetDefaultBanks(-1, -1, 7);
        // -1 means that no bank is set. Kind 0 has none here and falls back to bank 1, kind 1
        // follows it, and kind 2 has its own bank 7.
        QCOMPARE(SessionRoutines::GetDefaultBankNo(0), 1);
        QCOMPARE(SessionRoutines::GetDefaultBankNo(1), 1);
        QCOMPARE(SessionRoutines::GetDefaultBankNo(2), 7);
        TSessionValues::Current().SetDefaultBanks(4, -1, -1);
        // Kinds 1 and 2 are not set now, so both take the bank of kind 0, which is 4.
        QCOMPARE(SessionRoutines::GetDefaultBankNo(1), 4);
        QCOMPARE(SessionRoutines::GetDefaultBankNo(2), 4);
    }

    void registryValues()
    {
        // Nothing has been stored yet, so this is the default.
        QVERIFY(SessionRoutines::GetPromptWhenExit());
        // The stored letter is compared with its case: a small y counts as no, and only the
        // capital Y turns the prompt on.
        SessionRoutines::SetPromptWhenExit(QStringLiteral("y"));
        QVERIFY(!SessionRoutines::GetPromptWhenExit());
        SessionRoutines::SetPromptWhenExit(QStringLiteral("Y"));
        QVERIFY(SessionRoutines::GetPromptWhenExit());
        // Here the value comes before the flag that selects where it is kept. The float routines
        // take the flag first and the value or default last, so the arguments are easily swapped.
        SessionRoutines::SetRegBool(QStringLiteral("Flag"), true, false);
        QVERIFY(SessionRoutines::GetRegBool(QStringLiteral("Flag"), false, false));
        // With the other flag a different place is searched, where nothing was stored, so the
        // default of false comes back.
        QVERIFY(SessionRoutines::GetRegBool(QStringLiteral("Flag"), false, true) == false);
        SessionRoutines::SetRegFloat(QStringLiteral("Zoom"), true, 1.25);
        QCOMPARE(SessionRoutines::GetRegFloat(QStringLiteral("Zoom"), true, 1.0), 1.25);
        QCOMPARE(SessionRoutines::GetRegString(QStringLiteral("Missing"), QStringLiteral("d"), true), QStringLiteral("d"));
        // Another login has its own values.
        TSessionValues::Current().LoginName = QStringLiteral("BOB");
        // Zoom was stored under ANNA. The same name and flag find nothing for BOB, and the default
        // of 1.0 is returned.
        QCOMPARE(SessionRoutines::GetRegFloat(QStringLiteral("Zoom"), true, 1.0), 1.0);
    }

    void dateTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        // Blank text is not an error and gives no null date: it stands for day 0 of a count whose
        // day 1 is 1 January 1980.
        QTest::newRow("blank is the day before day 1") << QStringLiteral("") << QDate(1979, 12, 31);
        // A two-digit year is read as 20xx here, and the month comes first because of the format
        // set in initTestCase.
        QTest::newRow("typed date") << QStringLiteral("03/15/24") << QDate(2024, 3, 15);
    }
    void dateTexts()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(SessionRoutines::DateTextToDate(text), date);
    }
    void invalidDateTextIsRefused()
    {
        // Once a date in 2159 came back instead.
        try {
            SessionRoutines::DateTextToDate(QStringLiteral("13/45/2024"));
            // Reached only when the call returns without throwing.
            QFAIL("an invalid date was accepted");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Invalid Date. Please enter again."));
        }
        QCOMPARE(SessionRoutines::DateToText(QDate()), QString());
    }

    void addTimeText()
    {
        const QDateTime day(QDate(2024, 3, 15), QTime(0, 0));
        // An edit mask with no digits typed counts as no time, so the day comes back unchanged.
        QCOMPARE(SessionRoutines::AddTimeText(QStringLiteral("  :  "), day), day);
        QCOMPARE(SessionRoutines::AddTimeText(QStringLiteral("14:05"), day), QDateTime(QDate(2024, 3, 15), QTime(14, 5)));
        QVERIFY_THROWS_EXCEPTION(Exception, SessionRoutines::AddTimeText(QStringLiteral("25:99"), day));
    }

    void eopDate()
    {
        int reads = 0;
        // Counts how often the date is really fetched, which is how the test sees the caching.
        TSessionValues::Current().EOPDateReader = [&] {
            ++reads;
            return QDate(2024, 1, 31);
        };
        // The closing date itself is not after the closing date; the first later day is 1
        // February.
        QVERIFY(!SessionRoutines::IsAfterEOPDate(QDate(2024, 1, 31)));
        QVERIFY(SessionRoutines::IsAfterEOPDate(QDate(2024, 2, 1)));
        // Two questions caused one read: the date is kept after the first.
        QCOMPARE(reads, 1);
        TSessionValues::Current().InvalidateEOPDate();
        // Only the read matters here. After InvalidateEOPDate the kept date may not be used, so
        // the reader runs a second time.
        SessionRoutines::GetEOPDate();
        QCOMPARE(reads, 2);
    }

    void itineraryCodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("codes");
        QTest::newRow("three cities") << QStringLiteral("YULYYZYVR") << QStringLiteral("YUL/YYZ/YVR");
        // Codes are cut in groups of three, and the incomplete group YY at the end is dropped.
        QTest::newRow("five letters keep the first three") << QStringLiteral("YULYY") << QStringLiteral("YUL");
        QTest::newRow("blanks") << QStringLiteral("   ") << QString();
    }
    void itineraryCodes()
    {
        QFETCH(QString, text);
        QFETCH(QString, codes);
        QCOMPARE(SessionRoutines::FormatItineraryCodes(text), codes);
    }

    void phoneNumbers_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("formatted");
        QTest::addColumn<QString>("rest");
        // A row has either a formatted number or an error text; an empty error means that the call
        // must succeed.
        QTest::addColumn<QString>("error");
        const QString ac = QStringLiteral("416");
        QTest::newRow("seven digits take the default area") << ac << "555-1234" << "+1 (416) 555-1234" << "" << "";
        QTest::newRow("area in parentheses and a suffix")
            << ac << "(905) 555-1234 ext 12" << "+1 (905) 555-1234 ext 12" << "" << "";
        QTest::newRow("long distance prefix") << ac << "1-905-555-1234" << "+1 (905) 555-1234" << "" << "";
        // The prefix 011 is removed and 44 becomes the country code. The default area is not used,
        // and the remaining groups are joined by a hyphen without parentheses.
        QTest::newRow("international dialling") << ac << "011 44 20 7946" << "+44 20-7946" << "" << "";
        QTest::newRow("suffix word") << ac << "555 1234 home" << "+1 (416) 555-1234 home" << "" << "";
        QTest::newRow("ten digits") << ac << "9055551234" << "+1 (905) 555-1234" << "" << "";
        QTest::newRow("eleven digits with 1") << ac << "19055551234" << "+1 (905) 555-1234" << "" << "";
        // Seven digits need an area code from outside, and here the default is empty too.
        QTest::newRow("no default area") << "" << "5551234" << "" << "" << "Area Code Not Specified";
        QTest::newRow("seven tokens") << ac << "1 2 3 4 5 6 7" << "" << "" << "Invalid Phone Format";
        QTest::newRow("one short token") << ac << "12345" << "" << "" << "Invalid Phone Format";
        // The last two groups, 12 and 34, are put together as 1234 before formatting.
        QTest::newRow("five digit groups") << ac << "1 905 555 12 34" << "+1 (905) 555-1234" << "" << "";
    }
    void phoneNumbers()
    {
        QFETCH(QString, area);
        QFETCH(QString, text);
        QFETCH(QString, formatted);
        QFETCH(QString, rest);
        QFETCH(QString, error);
        TSessionValues::Current().CountryVersionNo = 1;
        QString f, r;
        try {
            SessionRoutines::FormatPhoneNumber(QStringLiteral("1"), area, text, f, r);
            // If an expected error did not occur, this fails and shows the number that was
            // produced instead. An unexpected exception fails in the handler, where its message is
            // compared with an empty text.
            QVERIFY2(error.isEmpty(), qPrintable(f));
            QCOMPARE(f, formatted);
            QCOMPARE(r, rest);
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), error);
        }
    }
    void phoneNumbersUnchangedInCountryVersion4()
    {
        TSessionValues::Current().CountryVersionNo = 4;
        // The second output starts with a value so that the test can tell "not touched" from "set
        // to empty".
        QString f, r = QStringLiteral("kept");
        // The empty default area and the letters do no harm: in country version 4 the text is
        // handed through without being parsed.
        SessionRoutines::FormatPhoneNumber(QStringLiteral("1"), QString(), QStringLiteral("any text 12"), f, r);
        QCOMPARE(f, QStringLiteral("any text 12"));
        QCOMPARE(r, QStringLiteral("kept"));
    }
};

QTEST_GUILESS_MAIN(tst_SessionRoutines)
#include "tst_SessionRoutines.moc"
