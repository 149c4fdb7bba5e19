/*
 * Feeds hand-built rows straight into the rule functions and compares results, so no window or
 * database takes part. The table-driven slots come in pairs: Qt Test runs the _data slot first,
 * and the slot of the same name fetches its columns by name and type, so both must change
 * together. Row builds the input and Raised turns a refusal into its text, with an empty text
 * standing for no refusal. Amounts are whole cents.
 */
#include "payments/client/PayableQueryRules.h"
#include "platform/Exception.h"

#include <QtTest>

using namespace PayableQueryRules;
// Lets a list of rows be a test column, since addColumn and QFETCH store values through their meta
// type. The macro has to stand at global scope, hence the qualified name.
Q_DECLARE_METATYPE(QList<PayableQueryRules::TRow>)

// The payable query's rules on selected rows: one check for payables of
// one payee, the refusals, generation only from recurring rows, the void
// of a paid payable and the numbers the printed report gets.
class tst_PayableQueryRules : public QObject
{
    Q_OBJECT

    static TRow Row(qint64 No, const char *Type, qint64 Profile, int Status, qint64 Amount, const char *Remarks = "")
    {
        TRow r;
        r.PayableNo = No;
        r.Type = QString::fromLatin1(Type);
        r.ProfileNo = Profile;
        r.Status = Status;
        r.Amount = Amount;
        r.Remarks = QString::fromLatin1(Remarks);
        // The remainder keeps the day between 1 and 28, so the date is valid for row numbers from
        // zero up. Rows 1 and 2 get 2 and 3 June, which lets a check tell whose date was taken.
        r.PayableDate = QDate(2026, 6, int(No % 28) + 1);
        return r;
    }
    // Catches Exception alone; another type passes through and fails the running test.
    static QString Raised(const std::function<void()> &F)
    {
        try {
            F();
        } catch (const Exception &E) {
            return E.Message();
        }
        return QString();
    }

private slots:
    void issueCheck_data()
    {
        // Where a message is expected, the columns after it are fillers, because issueCheck
        // returns before it compares them.
        QTest::addColumn<QList<TRow>>("rows");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("payables");
        QTest::addColumn<int>("payType");
        QTest::addColumn<qint64>("amount");
        // The second remark has blanks around it: the check expects the last row's remark, trimmed
        // to "Phone".
        QTest::newRow("two payables of one payee: one check of 150.00")
            << QList<TRow>{Row(1, "O", 400, 1, 10000, "Rent"), Row(2, "O", 400, 1, 5000, " Phone ")} << QString() << 1
            << QStringLiteral("1,2") << 2 << qint64(15000);
        QTest::newRow("two payees refused")
            << QList<TRow>{Row(1, "O", 400, 1, 10000), Row(2, "O", 401, 1, 5000)}
            << QStringLiteral("Cannot Issue One Payment To Multiple Profiles.") << 0 << QString() << 0 << qint64(0);
        QTest::newRow("a paid payable among them")
            << QList<TRow>{Row(1, "O", 400, 1, 10000), Row(2, "O", 400, 2, 5000)} << InvalidSelectionText() << 0
            << QString() << 0 << qint64(0);
        // Payee and status agree in both rows, so the mix of types is what gets refused.
        QTest::newRow("payable and vendor row mixed")
            << QList<TRow>{Row(1, "O", 400, 1, 10000), Row(801, "V", 400, 1, -3000)} << InvalidSelectionText() << 0
            << QString() << 0 << qint64(0);
        // -30000 and -12000 add up to -42000; the sign goes into pay type 1 and the amount is
        // stored as 42000.
        QTest::newRow("vendor rows owed: a payment received of the absolute total")
            << QList<TRow>{Row(801, "V", 200, 1, -30000), Row(802, "V", 200, 1, -12000)} << QString() << 2
            << QStringLiteral("801,802") << 1 << qint64(42000);
        QTest::newRow("nothing selected") << QList<TRow>{} << QStringLiteral("No \"To Be Paid\" Payable Selected.") << 0
                                          << QString() << 0 << qint64(0);
    }
    void issueCheck()
    {
        QFETCH(QList<TRow>, rows);
        QFETCH(QString, message);
        QFETCH(int, kind);
        QFETCH(QString, payables);
        QFETCH(int, payType);
        QFETCH(qint64, amount);
        TIssue issue;
        QCOMPARE(Raised([&] { issue = CollectPayablesToPay(rows); }), message);
        // After a refusal the assignment in the lambda did not happen, so issue holds nothing
        // worth comparing.
        if (!message.isEmpty())
            return;
        QCOMPARE(issue.Kind, kind);
        // Operating payables by number, vendor rows by booking: never both.
        QStringList nos;
        for (qint64 n : kind == 1 ? issue.PayableNos : issue.BookingNos)
            nos << QString::number(n);
        QCOMPARE(nos.join(u','), payables);
        QVERIFY((kind == 1 ? issue.BookingNos : issue.PayableNos).isEmpty());
        QCOMPARE(issue.PayType, payType);
        QCOMPARE(issue.Amount, amount);
        QCOMPARE(issue.ProfileNo, rows.first().ProfileNo);
        // The last row's date is taken, so the order of the selection matters: rows 1 and 2 give 3
        // June.
        QCOMPARE(issue.ResubmitDate, rows.last().PayableDate);
        if (kind == 1)
            QCOMPARE(issue.Remarks, QStringLiteral("Phone"));
    }

    // "NVCIGPW": New, Void, Copy, Issue check, Generate, Print, View payment.
    void buttonsByLevel_data()
    {
        // Levels are codes, not a rising scale: 3 gives the same buttons as 0, and 4 gives New and
        // Copy but not Void, Issue check or Generate.
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("enabled");
        QTest::newRow("read only, one row") << 0 << 1 << "-----PW";
        QTest::newRow("read/write, one row") << 1 << 1 << "N-CIGPW";
        QTest::newRow("read/write/delete, one row") << 2 << 1 << "NVCIGPW";
        // Void and Copy need exactly one row; the other buttons stay enabled for several.
        QTest::newRow("read/write/delete, two rows") << 2 << 2 << "N--IGPW";
        QTest::newRow("read/write/delete, none") << 2 << 0 << "N------";
        QTest::newRow("none") << 3 << 1 << "-----PW";
        QTest::newRow("create, one row") << 4 << 1 << "N-C--PW";
    }
    void buttonsByLevel()
    {
        QFETCH(int, level);
        QFETCH(int, selected);
        QFETCH(QString, enabled);
        const TButtons b = Buttons(level, selected);
        QString got;
        // The order must match the letters of "NVCIGPW", as both are read with the same index.
        const bool flags[] = {b.New, b.Void, b.Copy, b.IssueCheck, b.Generate, b.Print, b.ViewPayment};
        for (int i = 0; i < 7; ++i)
            got += flags[i] ? QStringLiteral("NVCIGPW").at(i) : QLatin1Char('-');
        QCOMPARE(got, enabled);
    }

    // The selection message names the check in the program's words.
    void invalidSelectionNamesTheCheck()
    {
        // Compared to the letter, including the capital in "Item(S)", which the Generate message
        // writes small.
        QCOMPARE(InvalidSelectionText(), QStringLiteral("Cannot Use The Item(S) You Selected To Issue Payable Check. "
                                                        "Please select A Payable Status Of [To Be Paid]."));
    }

    void generateOnlyFromRecurring()
    {
        // Two rows of status 3 pass; in the next call a single row of status 1 beside a recurring
        // one is enough for the refusal.
        QCOMPARE(Raised([] { CheckGenerate({Row(3, "O", 400, 3, 100), Row(4, "O", 400, 3, 100)}); }), QString());
        QCOMPARE(Raised([] { CheckGenerate({Row(3, "O", 400, 3, 100), Row(5, "O", 400, 1, 100)}); }),
                 QStringLiteral("Cannot Use The Item(s) You Selected To Generate Recurring Payable.  Please Select A "
                                "Payable Status Of [Recurring]."));
    }

    void voidAction()
    {
        // For type O the status decides: 2 is refused, 1 and 3 lead to the question. A type V row
        // is ignored even with status 1.
        QCOMPARE(VoidAction(Row(1, "O", 400, 2, 100)), TVoid::RefusePaid);
        QCOMPARE(VoidAction(Row(1, "O", 400, 1, 100)), TVoid::Ask);
        QCOMPARE(VoidAction(Row(1, "O", 400, 3, 100)), TVoid::Ask);
        QCOMPARE(VoidAction(Row(801, "V", 200, 1, -100)), TVoid::Ignore);
        QCOMPARE(VoidQuestion(17), QStringLiteral("Void payable number 17"));
    }

    void printListLeavesVendorRowsOut()
    {
        // Status does not filter here: payable 2 has status 2 and stays, in its original place.
        QCOMPARE(PrintList({Row(1, "O", 400, 1, 1), Row(801, "V", 200, 1, -1), Row(2, "O", 400, 2, 1)}),
                 (QList<qint64>{1, 2}));
    }
};

QTEST_GUILESS_MAIN(tst_PayableQueryRules)
#include "tst_PayableQueryRules.moc"
