/*
 * Runs table-driven checks on the payment rule functions, handing them plain values and comparing
 * what they return, what they write back or the message they throw. A slot ending in _data
 * declares typed columns and fills rows; Qt Test calls it first, then runs the slot of the same
 * name once per row. That slot fetches the columns by name, calls the rule and compares with the
 * expected columns. Refusals arrive as exceptions, which the Failure helper turns into text so
 * that they can sit in a column like other results. The class has no data members, so rows share
 * nothing and can run alone or in any order.
 */
#include "payments/client/PaymentCardCheck.h"
#include "payments/client/PaymentDlgRules.h"
#include "payments/client/PaymentItemCriteria.h"
#include "payments/client/PaymentVoidRules.h"
#include "platform/Exception.h"

#include <QtTest>

// Qt needs this registration before the struct can be a test column: addColumn and QFETCH in the
// criteria test both go through QVariant.
Q_DECLARE_METATYPE(PaymentItemCriteria::TCriteria)

// The payment screens' rules that read plain values: the card check, the
// refusals before a void, the open-item criteria, the permissions, the
// currency of a loaded payment, the caption and the locks.
class tst_PaymentDlgRules : public QObject
{
    Q_OBJECT

    static QString Failure(const std::function<void()> &F)
    {
        // Runs F and hands back the message of the Exception it throws. Other exception types are
        // not caught here and go on to Qt Test, so they can't pass for an expected refusal.
        try {
            F();
        } catch (const Exception &E) {
            return E.Message();
        }
        // A null string stands for "no refusal". It compares equal to the empty message column of
        // the passing rows, because QString treats null and empty as equal.
        return QString();
    }

private slots:
    // Expiry is written MMYY after the number, so 0125 is January 2025. The rows move today around
    // that month and break one part of the text at a time; an empty message means the card is
    // accepted.
    void cardCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("message");
        const QDate jan15(2025, 1, 15);
        QTest::newRow("valid, in its month") << "4111 1111 1111 1111/0125" << jan15 << "";
        QTest::newRow("last day of the expiry month still valid") << "4111111111111111/0125" << QDate(2025, 1, 31) << "";
        // Together with the row before, this pins the boundary: 0125 passes on 31 January and is
        // refused one day later.
        QTest::newRow("expired from the first of the next month")
            << "4111111111111111/0125" << QDate(2025, 2, 1) << "Credit Card Is Expired.";
        // Both parts are wrong here: the digits sum to 31 under the mod-10 rule instead of the
        // valid number's 30, and month 13 doesn't exist. The expected message shows that the
        // number must be checked before the expiry.
        QTest::newRow("mod-10 failure wins over a bad expiry")
            << "4111111111111112/1325" << jan15 << "Invalid Credit Card Number.";
        // Only the leading 4 counts, and it is doubled to 8, which is not a multiple of 10, so the
        // padded number fails like other bad ones.
        QTest::newRow("zero-filled number is no exemption")
            << "4000000000000000/1230" << jan15 << "Invalid Credit Card Number.";
        QTest::newRow("no expiry") << "4111111111111111" << jan15
                                   << "Credit Card Exp Date Is Missing or Invalid; must be in /MMYY format.";
        // Two digits instead of four give the same message as no expiry at all. Four digits with
        // an impossible month, as in the next rows, get the other message.
        QTest::newRow("short expiry") << "4111111111111111/12" << jan15
                                      << "Credit Card Exp Date Is Missing or Invalid; must be in /MMYY format.";
        QTest::newRow("month 13") << "4111111111111111/1325" << jan15
                                  << "Credit Card Exp Date Is Invalid; must be in /MMYY format.";
        QTest::newRow("month 00") << "4111111111111111/0025" << jan15
                                  << "Credit Card Exp Date Is Invalid; must be in /MMYY format.";
        // The word EXP may replace the slash before the expiry, and a slash may then part month
        // and year.
        QTest::newRow("EXP form") << "4111111111111111 EXP 12/30" << jan15 << "";
    }
    void cardCheck()
    {
        QFETCH(QString, text);
        QFETCH(QDate, today);
        QFETCH(QString, message);
        QCOMPARE(Failure([&] { PaymentCardCheck::CheckCardNumber(text, today); }), message);
    }

    // Input is one entry per line, with the number and its display text parted by a tab. Expected
    // items are written as number=text, the form that the test slot builds from the result.
    void numberItems_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<bool>("validate");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("refused");
        QTest::newRow("full number with its text") << "4111111111111111/1230\tVI 41-XXXX-1111" << true
                                                   << QStringList{"4111111111111111/1230=VI 41-XXXX-1111"} << false;
        QTest::newRow("number alone is its own text") << "4111111111111111/1230" << true
                                                      << QStringList{"4111111111111111/1230=4111111111111111/1230"}
                                                      << false;
        QTest::newRow("empty text field falls back to the number")
            << "41-XXXX-1111\t" << true << QStringList{"41-XXXX-1111=41-XXXX-1111"} << false;
        // Against the fixed day 1 June 2025, 0124 is past and 1230 is not. One bad entry raises
        // the refused flag but must not cost the user the good ones. The CR LF pair also has to
        // split lines without leaving a stray character in the text.
        QTest::newRow("expired card left out, the rest kept")
            << "4111111111111111/0124\tOLD\r\n4111111111111111/1230\tNEW" << true
            << QStringList{"4111111111111111/1230=NEW"} << true;
        QTest::newRow("bad digits left out") << "4111111111111112/1230\tBAD" << true << QStringList{} << true;
        // Same entry as the row before, with validation off: the mod-10 failure is ignored and the
        // flag stays false.
        QTest::newRow("not validated: kept") << "4111111111111112/1230\tBAD" << false
                                             << QStringList{"4111111111111112/1230=BAD"} << false;
        // Account numbers use the same line format. The empty second field gives way to the
        // number, and the extra tab must not end up in either part.
        QTest::newRow("bank accounts with two tabs") << "123456789\t\t" << false << QStringList{"123456789=123456789"}
                                                     << false;
        // An empty text must give an empty list rather than one blank item, and nothing counts as
        // refused.
        QTest::newRow("nothing on file") << "" << true << QStringList{} << false;
    }
    void numberItems()
    {
        QFETCH(QString, lines);
        QFETCH(bool, validate);
        // Filled in by the call below, so it may be compared only after the loop has run.
        bool refused = false;
        QStringList got;
        for (const auto &item : PaymentCardCheck::NumberItems(lines, validate, QDate(2025, 6, 1), refused))
            got << item.Full + QLatin1Char('=') + item.Text;
        QTEST(got, "items");
        QTEST(refused, "refused");
    }

    // In these rows allowed is a bit mask in which payment method n uses bit n - 1: method 1 is 1,
    // method 2 is 2, and method 7 is 64. A mask of 3 thus covers methods 1 and 2 only.
    void voidRefusals_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("payType");
        QTest::addColumn<QString>("profileType");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("payMethod");
        QTest::addColumn<int>("allowed");
        QTest::addColumn<QString>("message");
        // Must stay equal to the period end passed in voidRefusals(), since the rows place their
        // dates relative to it. If one changes alone, the closed-period rows test the wrong side
        // of the boundary.
        const QDate eop(2026, 3, 31);
        const QString perm = QStringLiteral("You Do Not Have Permission To Void Payments.");
        const QString method = QStringLiteral("You Do Not Have Permission To Void Payments With This Payment Method.");
        const QString closed = QStringLiteral("Cannot void in a closed End-Of-Period.");
        // Date and method would both pass, so the level alone causes the refusal. Of the levels
        // used here only 2 may void.
        QTest::newRow("read/write user may not void") << 1 << 1 << "I" << eop.addDays(5) << 1 << 3 << perm;
        QTest::newRow("read only user may not void") << 0 << 1 << "I" << eop.addDays(5) << 1 << 3 << perm;
        QTest::newRow("cash allowed") << 2 << 1 << "I" << eop.addDays(5) << 1 << 3 << "";
        // Method 3 needs bit value 4, and 3 & 4 is 0, so the payment is refused although the level
        // and the date are fine.
        QTest::newRow("card refused with cash and check allowed") << 2 << 1 << "C" << eop.addDays(5) << 3 << 3 << method;
        // Zero has no bit of its own, so it has to skip the mask test; even an empty mask lets it
        // through.
        QTest::newRow("method 0 never refused for its method") << 2 << 2 << "V" << eop.addDays(5) << 0 << 0 << "";
        // The end date itself belongs to the closed period. The later row dated one day after it
        // is accepted, which fixes the comparison as "on or before".
        QTest::newRow("receipt on the period end date") << 2 << 1 << "I" << eop << 1 << 3 << closed;
        QTest::newRow("vendor payment before the period end") << 2 << 2 << "V" << eop.addDays(-1) << 2 << 3 << closed;
        // Fails on two counts, as the date is closed and the mask 3 lacks method 3. Expecting the
        // period message fixes the order of the two checks.
        QTest::newRow("closed period checked before the method") << 2 << 1 << "I" << eop << 3 << 3 << closed;
        // Differs from the refused vendor payment in its profile type: "A" is not held to the
        // closed period, even on the end date.
        QTest::newRow("agent payment in a closed period") << 2 << 2 << "A" << eop << 2 << 3 << "";
        QTest::newRow("deposit in a closed period") << 2 << 3 << "I" << eop << 2 << 3 << "";
        // Method 2 needs bit value 2 and the mask holds just 1, yet the void goes through: pay
        // types 3 and 4 are not tested for their method.
        QTest::newRow("deposit by check voided by a cash-only user") << 2 << 3 << "O" << eop.addDays(5) << 2 << 1 << "";
        QTest::newRow("withdrawal by card voided by a cash-only user") << 2 << 4 << "O" << eop.addDays(5) << 3 << 1 << "";
        QTest::newRow("day after the period end") << 2 << 1 << "I" << eop.addDays(1) << 2 << 3 << "";
        // Method 7 maps to 1 << 6, which is 64, the single bit set in this mask.
        QTest::newRow("ACH allowed by bit 6") << 2 << 1 << "I" << eop.addDays(1) << 7 << 64 << "";
    }
    void voidRefusals()
    {
        QFETCH(int, level);
        QFETCH(int, payType);
        QFETCH(QString, profileType);
        QFETCH(QDate, date);
        QFETCH(int, payMethod);
        QFETCH(int, allowed);
        QFETCH(QString, message);
        // Both checks run inside one guarded call, permission first. When the level is refused the
        // exception skips CheckPayment, so the message compared is that of the first rule broken.
        const QString got = Failure([&] {
            PaymentVoidRules::CheckPermission(level);
            PaymentVoidRules::CheckPayment({payType, profileType, date, payMethod}, QDate(2026, 3, 31), allowed);
        });
        QCOMPARE(got, message);
    }

    // Three inputs decide the box: whether it is offered, the stored last choice and whether it is
    // forced. Remember tells whether the user's choice is to be stored afterwards.
    void trackBox_data()
    {
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("remember");
        // Forcing overrides the stored "N". The choice isn't the user's, so it must not replace
        // the stored one.
        QTest::newRow("forced: checked, fixed, nothing stored") << true << "N" << true << false << true << false;
        // Not being offered outranks both a stored "Y" and the forced flag, so the box ends up
        // unchecked.
        QTest::newRow("not offered: off, fixed, nothing stored") << false << "Y" << true << false << false << false;
        QTest::newRow("last choice yes") << true << "Y" << false << true << true << true;
        QTest::newRow("last choice no") << true << "N" << false << true << false << true;
        // An empty stored value reads as no, but the box stays open to the user and the choice
        // will be remembered.
        QTest::newRow("nothing stored yet") << true << "" << false << true << false << true;
    }
    void trackBox()
    {
        QFETCH(bool, offered);
        QFETCH(QString, stored);
        QFETCH(bool, forced);
        const PaymentVoidRules::TTrackBox box = PaymentVoidRules::TrackBox(offered, stored, forced);
        QTEST(box.Enabled, "enabled");
        QTEST(box.Checked, "checked");
        QTEST(box.Remember, "remember");
    }

    void criteria_data()
    {
        using PaymentItemCriteria::TCriteria;
        QTest::addColumn<TCriteria>("criteria");
        QTest::addColumn<QVariantMap>("expected");
        QTest::addColumn<QStringList>("absent");
        // Dates are expected as date-times at midnight. The comparison is made on text, so a plain
        // date would yield a different string and fail.
        const auto day = [](int Y, int M, int D) { return QVariant(QDateTime(QDate(Y, M, D), QTime(0, 0))); };
        // Common starting point: payee 100, and four ticked branches matching BranchCount, which
        // means no branch filter. Rows copy it and change only what they test, so a setting from
        // an earlier row can't leak in unless c is deliberately carried on.
        TCriteria base;
        base.PaymentDate = QDate(2026, 3, 10);
        base.PayeeNo = 100;
        base.BranchCount = 4;
        base.CheckedBranches = {1, 2, 3, 5};

        TCriteria c = base;
        // The end date of 1 April is later than the payment date of 10 March, so it is cut back to
        // 10 March. With all four branches ticked, neither branch parameter may be sent.
        c.IssueTo = QDate(2026, 4, 1);
        QTest::newRow("issue-date to after the payment date becomes the payment date")
            << c << QVariantMap{{"ToDate", day(2026, 3, 10)}, {"ProfileNo", 100}} << QStringList{"BranchNo", "BranchList"};
        c = base;
        c.IssueFrom = QDate(2026, 1, 1);
        c.IssueTo = QDate(2026, 2, 1);
        QTest::newRow("issue-date to before the payment date kept")
            << c << QVariantMap{{"FromDate", day(2026, 1, 1)}, {"ToDate", day(2026, 2, 1)}} << QStringList{};
        c = base;
        c.CheckedBranches = {3};
        QTest::newRow("one branch sends its number") << c << QVariantMap{{"BranchNo", 3}} << QStringList{"BranchList"};
        c = base;
        c.CheckedBranches = {3, 5};
        QTest::newRow("two branches send a list without a trailing comma")
            << c << QVariantMap{{"BranchList", "3,5"}} << QStringList{"BranchNo"};
        // All four branches are still ticked, which would normally send no filter. A user limited
        // to 1 and 2 must still get that list, or the query would reach other branches.
        c = base;
        c.AllowBranchList = QStringLiteral("1,2");
        QTest::newRow("every branch ticked by a user kept to some")
            << c << QVariantMap{{"BranchList", "1,2"}} << QStringList{"BranchNo"};
        // A single ticked branch would send BranchNo by itself; the group must suppress it as well
        // as the list.
        c = base;
        c.BranchGroup = 9;
        c.CheckedBranches = {3};
        QTest::newRow("a branch group wins") << c << QVariantMap{{"BranchGroup", 9}} << QStringList{"BranchNo", "BranchList"};
        c = base;
        c.ByCard = true;
        QTest::newRow("client paid by card asks for card items") << c << QVariantMap{{"PaidByCC", "Y"}} << QStringList{};
        // Carries on from the row above with ByCard still true, so the change of profile type
        // alone turns PaidByCC from "Y" to "N".
        c.ProfileType = 1;
        QTest::newRow("vendor paid by card does not")
            << c << QVariantMap{{"PaidByCC", "N"}, {"VendorSubmitTo", 0}} << QStringList{};
        c = base;
        c.Traveler = QStringLiteral("smith");
        c.ConfirmNo = QStringLiteral("ab12");
        c.TicketNo = QStringLiteral("ab");
        QTest::newRow("traveler and confirmation upper-cased, ticket as typed")
            << c << QVariantMap{{"Passenger", "SMITH"}, {"ConfirmNo", "AB12"}, {"TicketNo", "ab"}} << QStringList{};
        // OtherProfileNo isn't set yet, so the payee's 100 is used. The next row keeps c and sets
        // 200, which then takes over.
        c = base;
        c.Whose = TCriteria::wDifferent;
        QTest::newRow("a different client not chosen is the payee") << c << QVariantMap{{"ProfileNo", 100}} << QStringList{};
        c.OtherProfileNo = 200;
        QTest::newRow("a different client") << c << QVariantMap{{"ProfileNo", 200}} << QStringList{};
        c = base;
        c.Whose = TCriteria::wAll;
        QTest::newRow("all clients: no profile") << c << QVariantMap{} << QStringList{"ProfileNo", "ProfileGroup"};
        // The payee number 100 is still set in base but must give way to the interface id. Only
        // the start of the payable range is given, so no end parameter may appear.
        c = base;
        c.ProfileType = 1;
        c.Whose = TCriteria::wInterfaceId;
        c.InterfaceId = QStringLiteral("HX");
        c.VendorSubmitTo = 2;
        c.PayableFrom = QDate(2026, 1, 5);
        QTest::newRow("vendors by interface id")
            << c << QVariantMap{{"ProfileId", "HX"}, {"VendorSubmitTo", 2}, {"FromDatePayable", day(2026, 1, 5)}}
            << QStringList{"ProfileNo", "ToDatePayable"};
        // IssueFrom is set to 2025 on purpose: the expected FromDate of 2 March 2026 shows that
        // the settlement period overwrites it. The payee number is dropped too.
        c = base;
        c.ProfileType = 4;
        c.IssueFrom = QDate(2025, 1, 1);
        c.ARCFrom = QDate(2026, 3, 2);
        c.ARCTo = QDate(2026, 3, 8);
        c.ARCIncItems = 1;
        QTest::newRow("settlement period replaces the issue dates")
            << c << QVariantMap{{"FromDate", day(2026, 3, 2)}, {"ToDate", day(2026, 3, 8)}, {"ARCIncItems", 1}}
            << QStringList{"ProfileNo", "VendorSubmitTo"};
    }
    void criteria()
    {
        QFETCH(PaymentItemCriteria::TCriteria, criteria);
        QFETCH(QVariantMap, expected);
        QFETCH(QStringList, absent);
        const QVariantMap got = PaymentItemCriteria::Params(criteria);
        // Checks a subset: parameters that are neither expected nor listed as absent are ignored.
        // A row with an empty expected map therefore tests absences alone.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            // Presence is tested first because value() on a missing key gives an invalid variant
            // whose text is empty, which would hide the real cause. The key is printed as the
            // failure text.
            QVERIFY2(got.contains(it.key()), qPrintable(it.key()));
            // Comparing as text lets an int in the table match a wider integer in the result, at
            // the price of not checking the stored type.
            QCOMPARE(got.value(it.key()).toString(), it.value().toString());
        }
        for (const QString &name : absent)
            QVERIFY2(!got.contains(name), qPrintable(name));
    }

    // The profile type picks the wording: 0 speaks of a client and 1 of a vendor.
    void criteriaRefusals_data()
    {
        QTest::addColumn<int>("profileType");
        QTest::addColumn<QString>("message");
        QTest::newRow("client group blank") << 0 << "Client Group Must Be Specified";
        QTest::newRow("vendor group blank") << 1 << "Vendor Group Must Be Specified";
    }
    void criteriaRefusals()
    {
        QFETCH(int, profileType);
        QFETCH(QString, message);
        PaymentItemCriteria::TCriteria c;
        c.ProfileType = profileType;
        c.Whose = PaymentItemCriteria::TCriteria::wGroup;
        // Two blanks rather than an empty string, so the rule has to trim before it decides that
        // the group is missing.
        c.Group = QStringLiteral("  ");
        QCOMPARE(Failure([&] { PaymentItemCriteria::Params(c); }), message);
    }

    void payee_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("profileNo");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty payee") << "" << qint64(0) << false << "Name Is Missing.";
        QTest::newRow("blanks only") << "   " << qint64(0) << false << "Name Is Missing.";
        // Text without a matched profile is a normal state while typing, so the answer is false
        // with no message. Only an empty or blank name is refused aloud.
        QTest::newRow("typed, not matched: quietly nothing") << "SMI" << qint64(0) << false << "";
        QTest::newRow("matched") << "SMITH" << qint64(100) << true << "";
    }
    void payee()
    {
        QFETCH(QString, text);
        QFETCH(qint64, profileNo);
        QFETCH(bool, ready);
        QFETCH(QString, message);
        // When HasPayee throws, the assignment never happens and this initial false is what gets
        // compared with the ready column.
        bool got = false;
        QCOMPARE(Failure([&] { got = PaymentItemCriteria::HasPayee(text, profileNo); }), message);
        QCOMPARE(got, ready);
    }

    // The levels are codes, not a rising scale: 3 means none and 4 create only, both numerically
    // above the full right 2. A rule written as "level at least 1" would let them modify payments.
    void loadPermission_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("canModify");
        const QString create = QStringLiteral("You Do Not Have Permission To Create Payments");
        const QString view = QStringLiteral("You Do Not Have Permission To View Payments");
        QTest::newRow("read only: no new payment") << 0 << true << create << false;
        QTest::newRow("read only views") << 0 << false << "" << false;
        QTest::newRow("none: no new payment") << 3 << true << create << false;
        QTest::newRow("none: no view") << 3 << false << view << false;
        // Creating and viewing are separate rights: level 4 opens a new payment but not an
        // existing one, and still can't modify.
        QTest::newRow("create only: new") << 4 << true << "" << false;
        QTest::newRow("create only: no view") << 4 << false << view << false;
        QTest::newRow("read/write") << 1 << false << "" << true;
        QTest::newRow("read/write/delete") << 2 << true << "" << true;
    }
    void loadPermission()
    {
        QFETCH(int, level);
        QFETCH(bool, isNew);
        QFETCH(QString, message);
        QCOMPARE(Failure([&] { PaymentDlgRules::CheckLoadPermission(level, isNew); }), message);
        // Tested for the refused rows too, since CanModify takes the level alone and doesn't
        // depend on the load having succeeded.
        QTEST(PaymentDlgRules::CanModify(level), "canModify");
    }

    // The call always gets "USD" as home currency and 10000 as its fourth argument. A correction
    // must bring both the rate and the equivalent to 10000, and corrected reports whether anything
    // was changed.
    void homeCurrency_data()
    {
        QTest::addColumn<QString>("bankCurrency");
        QTest::addColumn<int>("rate");
        QTest::addColumn<qint64>("equiv");
        QTest::addColumn<bool>("corrected");
        QTest::addColumn<int>("newRate");
        QTest::addColumn<qint64>("newEquiv");
        QTest::newRow("home currency, stored rate wrong") << "USD" << 12500 << qint64(8000) << true << 10000 << qint64(10000);
        QTest::newRow("blank currency counts as home") << "" << 9000 << qint64(10000) << true << 10000 << qint64(10000);
        // Lower case must match the home currency as well. Since both values are already right,
        // the result is false and nothing moves.
        QTest::newRow("home currency, stored values right") << "usd" << 10000 << qint64(10000) << false << 10000 << qint64(10000);
        // The rate is right and the equivalent is off by one, so checking the rate alone would
        // miss it.
        QTest::newRow("home currency, equivalent wrong only") << "USD" << 10000 << qint64(9999) << true << 10000 << qint64(10000);
        // The same stored numbers as the first row, but under another currency they are legitimate
        // and must come back untouched.
        QTest::newRow("foreign currency kept") << "CAD" << 12500 << qint64(8000) << false << 12500 << qint64(8000);
    }
    void homeCurrency()
    {
        QFETCH(QString, bankCurrency);
        QFETCH(int, rate);
        QFETCH(qint64, equiv);
        // The rule changes these in place, so it needs variables of its exact types. The call has
        // to stay ahead of the two comparisons that read them, and the cast gives QTEST the int
        // type of its column.
        qint32 r = rate;
        qint64 e = equiv;
        QTEST(PaymentDlgRules::CorrectHomeCurrency(bankCurrency, QStringLiteral("USD"), r, 10000, e), "corrected");
        QTEST(int(r), "newRate");
        QTEST(e, "newEquiv");
    }

    // In the templates %1 takes the payment kind, %2 the number and %3 the name; the number 42 and
    // the name are fixed in the test slot.
    void caption_data()
    {
        QTest::addColumn<QString>("templ");
        QTest::addColumn<int>("payType");
        QTest::addColumn<bool>("voided");
        QTest::addColumn<QString>("caption");
        QTest::newRow("new receipt") << "Create New %1" << 1 << false << "Create New Payment Received";
        QTest::newRow("existing deposit") << "Edit %1 #%2 %3" << 3 << false << "Edit Deposit #42 SMITH, JOHN";
        // The void mark goes in front of the finished caption, not into a placeholder, so
        // templates need no provision for it.
        QTest::newRow("voided payment made") << "Edit %1 #%2 %3" << 2 << true << "*VOID* Edit Payment Made #42 SMITH, JOHN";
    }
    void caption()
    {
        QFETCH(QString, templ);
        QFETCH(int, payType);
        QFETCH(bool, voided);
        QTEST(PaymentDlgRules::Caption(templ, payType, 42, QStringLiteral("SMITH, JOHN"), voided), "caption");
    }

    // The last two columns are results, and they are independent: a payee may be open to change
    // while the amount is fixed.
    void locks_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<bool>("isCopy");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<bool>("voided");
        QTest::addColumn<int>("payType");
        QTest::addColumn<QString>("payeeType");
        QTest::addColumn<bool>("allowOther");
        QTest::addColumn<bool>("payeeReadOnly");
        QTest::addColumn<bool>("amountEditable");
        // The agency setting is on, yet it doesn't unlock a client's payment.
        QTest::newRow("existing client receipt: payee, amount and date fixed")
            << false << false << false << false << 1 << "I" << true << true << false;
        QTest::newRow("existing corporate client payment fixed")
            << false << false << false << false << 2 << "C" << true << true << false;
        QTest::newRow("existing vendor payment: payee may change") << false << false << false << false << 2 << "V" << true
                                                                   << false << false;
        // Differs from the row above in the cleared flag alone, which is enough to fix the payee.
        // The voided flag does the same in the next row.
        QTest::newRow("cleared vendor payment: payee fixed") << false << false << true << false << 2 << "V" << true << true
                                                             << false;
        QTest::newRow("voided vendor payment: payee fixed") << false << false << false << true << 2 << "V" << true << true
                                                            << false;
        QTest::newRow("existing other payee with the agency setting") << false << false << false << false << 2 << "O" << true
                                                                      << false << true;
        // Without the setting the amount becomes fixed, while the payee stays changeable as in the
        // row above.
        QTest::newRow("existing other payee without it") << false << false << false << false << 2 << "O" << false << false
                                                         << false;
        QTest::newRow("existing withdrawal") << false << false << false << false << 4 << "O" << true << false << true;
        // A copy is also new, so the locks of an existing client payment don't apply, even with
        // the setting off.
        QTest::newRow("copy of a client payment") << true << true << false << false << 1 << "I" << false << false << true;
    }
    void locks()
    {
        PaymentDlgRules::TLoadedPayment p;
        QFETCH(bool, isNew);
        QFETCH(bool, isCopy);
        QFETCH(bool, cleared);
        QFETCH(bool, voided);
        QFETCH(int, payType);
        QFETCH(QString, payeeType);
        QFETCH(bool, allowOther);
        p.IsNew = isNew;
        p.IsCopy = isCopy;
        p.Cleared = cleared;
        p.Voided = voided;
        p.PayType = payType;
        p.PayeeType = payeeType;
        p.AllowModifyOther = allowOther;
        QTEST(PaymentDlgRules::PayeeReadOnly(p), "payeeReadOnly");
        QTEST(PaymentDlgRules::AmountEditable(p), "amountEditable");
    }

    // The rows use method 1 for cash, 2 for a check and 3 for a card. A cleared date is expected
    // just for the existing payment made, and the item panel just for new payments from clients.
    void visibility_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<int>("payType");
        QTest::addColumn<int>("payMethod");
        QTest::addColumn<int>("profileType");
        QTest::addColumn<bool>("number");
        QTest::addColumn<bool>("dateCleared");
        QTest::addColumn<bool>("itemPanel");
        QTest::addColumn<bool>("priorUnapplied");
        QTest::newRow("new check from a client") << true << 1 << 2 << 0 << true << false << true << true;
        QTest::newRow("new card payment from a client: no prior unapplied")
            << true << 1 << 3 << 0 << true << false << true << false;
        QTest::newRow("new cash payment: no number") << true << 1 << 1 << 0 << false << false << true << true;
        QTest::newRow("existing check made: cleared date") << false << 2 << 2 << 1 << true << true << false << false;
        QTest::newRow("existing check received: no cleared date") << false << 1 << 2 << 0 << true << false << false << false;
        // Method 2 would show the number on a client payment; for a deposit the pay type overrules
        // it.
        QTest::newRow("new deposit: no payee items, no number") << true << 3 << 2 << 0 << false << false << false << false;
        // Profile type 2 takes away the item panel, but the check number remains.
        QTest::newRow("new payment to an agent: no items") << true << 2 << 2 << 2 << true << false << false << false;
    }
    void visibility()
    {
        PaymentDlgRules::THeaderState s;
        QFETCH(bool, isNew);
        QFETCH(int, payType);
        QFETCH(int, payMethod);
        QFETCH(int, profileType);
        s.IsNew = isNew;
        s.PayType = payType;
        s.PayMethod = payMethod;
        s.ProfileType = profileType;
        // Kept on in all rows, so a hidden prior unapplied amount comes from the other header
        // values and not from this setting.
        s.AllowClientUnapplied = true;
        const PaymentDlgRules::TVisibility v = PaymentDlgRules::Visibility(s);
        QTEST(v.Number, "number");
        QTEST(v.DateCleared, "dateCleared");
        QTEST(v.ItemPanel, "itemPanel");
        QTEST(v.PriorUnapplied, "priorUnapplied");
        // These two need no columns because they follow from isNew: history belongs to an existing
        // payment and criteria to a new one, so exactly one of them shows.
        QCOMPARE(v.History, !isNew);
        QCOMPARE(v.Criteria, isNew);
    }
};

QTEST_GUILESS_MAIN(tst_PaymentDlgRules)
#include "tst_PaymentDlgRules.moc"
