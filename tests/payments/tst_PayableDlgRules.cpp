/*
 * Checks the payable dialog's rules as plain functions: an input goes in, and entry lines, a
 * failure, an exception text or a flag comes out, with no database or window involved. A slot with
 * a matching _data slot runs once for each row that slot adds. Amounts are whole hundredths and
 * rates are hundredths of a percent, so 11000 at rate 1000 means 110.00 at 10%. Rows share no
 * state at run time, but the validation rows are built by changing one input step by step, so
 * their order in the source matters.
 */
#include "payments/client/PayableDlgRules.h"
#include "platform/Exception.h"

#include <QtTest>

using namespace PayableDlgRules;
// QTest::addColumn and QFETCH identify a column's type by its metatype, so a struct or a list of
// structs used as a test column has to be declared here.
Q_DECLARE_METATYPE(QList<PayableDlgRules::TLine>)
Q_DECLARE_METATYPE(PayableDlgRules::TInput)

// The payable dialog's rules on plain values: the proposed entry's lines,
// the checks before a save in their order, the permissions and the offer
// of an entry.
class tst_PayableDlgRules : public QObject
{
    Q_OBJECT

    static constexpr qint32 kOpPayable = 2100, kTaxPayable = 2200, kTaxReceivable = 1300;

private slots:
    void proposedLines_data()
    {
        QTest::addColumn<qint32>("gl1");
        QTest::addColumn<qint32>("gl2");
        QTest::addColumn<qint32>("rate");
        QTest::addColumn<qint32>("country");
        QTest::addColumn<QList<TLine>>("expected");
        // The credit comes first in the expected rows: the full 11000 on the operating payable
        // account in default branch 9. The debits stand in the payee's branch 4 and, where there
        // are any, add up to 11000 again.
        const TLine credit{kOpPayable, 9, 0, 11000};
        // The amount already contains the tax, so it is divided by 1.10: 11000 gives 10000 and
        // leaves 1000. The row's own rate counts here; the agency's 5% would have left 524.
        QTest::newRow("tax included at 10% in country version 5")
            << 6000 << kTaxPayable << 1000 << 5 << QList<TLine>{credit, {6000, 4, 10000, 0}, {kTaxPayable, 4, 1000, 0}};
        // With the row's rate at 0, the 5% comes from AgencyTaxRate: 11000 / 1.05 is 10476.19,
        // booked as 10476. The tax line takes the remaining 524, so the two debits still balance
        // the credit.
        QTest::newRow("tax receivable account, agency rate 5%")
            << 6000 << kTaxReceivable << 0 << 2 << QList<TLine>{credit, {6000, 4, 10476, 0}, {kTaxReceivable, 4, 524, 0}};
        // An account that is not a tax account takes a plain share of the whole amount: 5% of
        // 11000 is 550, not the 524 that a tax included in the price would give.
        QTest::newRow("other account at 5% rounds half away")
            << 6000 << 6100 << 500 << 5 << QList<TLine>{credit, {6000, 4, 10450, 0}, {6100, 4, 550, 0}};
        // The same tax payable account as in the first row, but country version 1 makes it split
        // like any other account.
        QTest::newRow("tax account outside versions 2-8 splits by rate")
            << 6000 << kTaxPayable << 500 << 1 << QList<TLine>{credit, {6000, 4, 10450, 0}, {kTaxPayable, 4, 550, 0}};
        QTest::newRow("rate 0 leaves the second account at 0")
            << 6000 << 6100 << 0 << 5 << QList<TLine>{credit, {6000, 4, 11000, 0}, {6100, 4, 0, 0}};
        // Rate -1 drops the second line altogether, whereas rate 0 above keeps it with a debit of
        // 0.
        QTest::newRow("rate -1 puts all on the first account, balanced")
            << 6000 << 6100 << -1 << 5 << QList<TLine>{credit, {6000, 4, 11000, 0}};
        QTest::newRow("rate -1 without a first account") << 0 << 6100 << -1 << 5 << QList<TLine>{credit, {6100, 4, 11000, 0}};
        QTest::newRow("first account only") << 6000 << 0 << 0 << 5 << QList<TLine>{credit, {6000, 4, 11000, 0}};
        QTest::newRow("no accounts: the credit alone") << 0 << 0 << 0 << 5 << QList<TLine>{credit};
    }
    void proposedLines()
    {
        QFETCH(qint32, gl1);
        QFETCH(qint32, gl2);
        QFETCH(qint32, rate);
        QFETCH(qint32, country);
        QFETCH(QList<TLine>, expected);
        TProposalInput in;
        in.Amount = 11000;
        in.OperatingPayableGL = kOpPayable;
        in.DefaultGLBranch = 9;
        in.GL1 = gl1;
        in.GL2 = gl2;
        in.GL2Rate = rate;
        in.PayeeGLBranch = 4;
        in.TaxPayableGL = kTaxPayable;
        in.TaxReceivableGL = kTaxReceivable;
        in.CountryVersionNo = country;
        in.AgencyTaxRate = 500;
        const QList<TLine> lines = ProposeLines(in);
        // The sizes are compared first because a failed QCOMPARE leaves the slot, which keeps
        // expected.at(i) within its list in the loop below.
        QCOMPARE(lines.size(), expected.size());
        for (int i = 0; i < lines.size(); ++i) {
            QCOMPARE(lines.at(i).GLNo, expected.at(i).GLNo);
            QCOMPARE(lines.at(i).BranchNo, expected.at(i).BranchNo);
            QCOMPARE(lines.at(i).Debit, expected.at(i).Debit);
            QCOMPARE(lines.at(i).Credit, expected.at(i).Credit);
        }
    }

    void payeeBranchDefaults()
    {
        TProposalInput in;
        in.Amount = 500;
        in.OperatingPayableGL = kOpPayable;
        in.DefaultGLBranch = 9;
        in.GL1 = 6000;
        in.PayeeGLBranch = -1;
        QCOMPARE(ProposeLines(in).at(1).BranchNo, 9);
    }

    void validationOrder_data()
    {
        QTest::addColumn<TInput>("input");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        // A one-time payable that passes the checks. The rows below start from a copy and spoil
        // one or two fields, so the expected message shows which check speaks first.
        TInput ok;
        ok.Amount = 100;
        ok.PayeeNo = 400;
        ok.HasCreationDate = ok.HasPayableDate = true;
        QTest::newRow("all filled") << ok << QString() << int(TControl::None);
        TInput t = ok;
        // Two faults at once: the missing payee must stay unmentioned because the date order is
        // checked earlier.
        t.CreationAfterPayable = true;
        t.PayeeNo = 0;
        QTest::newRow("dates out of order come first")
            << t << QStringLiteral("Date Payable Cannot Be before Date Entered.") << int(TControl::PayableDate);
        t = ok;
        t.PayeeNo = 0;
        t.Amount = 0;
        QTest::newRow("no payee before no amount") << t << QStringLiteral("Name Is Missing.") << int(TControl::Payee);
        t = ok;
        t.Amount = 0;
        QTest::newRow("zero amount") << t << QStringLiteral("Amount Must Be Greater Than Zero.") << int(TControl::Amount);
        t = ok;
        t.HasCreationDate = false;
        QTest::newRow("no date entered") << t << QStringLiteral("Creation Date Is Missing.") << int(TControl::CreationDate);
        t = ok;
        t.HasPayableDate = false;
        QTest::newRow("no date payable") << t << QStringLiteral("Payable Date Is Missing.") << int(TControl::PayableDate);
        t = ok;
        // From here on t is not reset to ok: the next two rows keep Recurring set and repair one
        // expression at a time. Here both texts are set but only the creation date's is at fault.
        t.Recurring = true;
        t.CreationText = QStringLiteral("=");
        t.PayableText = QStringLiteral("=+10");
        QTest::newRow("recurring: '=' alone refused")
            << t << QStringLiteral("Creation Date - Please Specify A Date Expression.") << int(TControl::CreationDate);
        t.CreationText = QStringLiteral("=-1");
        t.PayableText = QStringLiteral("06/01/2026");
        QTest::newRow("recurring: a plain date refused")
            << t << QStringLiteral("Payable Date - Please Specify A Date Expression.") << int(TControl::PayableDate);
        t.PayableText = QStringLiteral("=+30");
        QTest::newRow("recurring: both expressions") << t << QString() << int(TControl::None);
    }
    void validationOrder()
    {
        QFETCH(TInput, input);
        QFETCH(QString, message);
        QFETCH(int, focus);
        const TFailure f = Validate(input);
        QCOMPARE(f.Message, message);
        QCOMPARE(int(f.Focus), focus);
    }

    void permissions_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("create");
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("saveNew");
        QTest::addColumn<bool>("saveExisting");
        const QString noCreate = QStringLiteral("You Do Not Have Permission To Create Payables.");
        const QString noView = QStringLiteral("You Do Not Have Permission To View Payables.");
        // The level numbers are not a rising scale: 3 grants nothing, while 4 may create and view
        // but not save an existing payable.
        QTest::newRow("read only") << 0 << noCreate << QString() << false << false;
        QTest::newRow("read/write") << 1 << QString() << QString() << true << true;
        QTest::newRow("read/write/delete") << 2 << QString() << QString() << true << true;
        QTest::newRow("none") << 3 << noCreate << noView << false << false;
        QTest::newRow("create only saves new ones") << 4 << QString() << QString() << true << false;
    }
    void permissions()
    {
        QFETCH(int, level);
        QFETCH(QString, create);
        QFETCH(QString, view);
        QFETCH(bool, saveNew);
        QFETCH(bool, saveExisting);
        // Turns a check that throws into a comparable text: the exception's message, or an empty
        // string when the check lets the user pass.
        auto raised = [](auto Work) {
            try {
                Work();
            } catch (const Exception &E) {
                return E.Message();
            }
            return QString();
        };
        QCOMPARE(raised([&] { CheckCreatePermission(level); }), create);
        QCOMPARE(raised([&] { CheckViewPermission(level); }), view);
        // The second argument tells whether the payable is new; level 4 is the one level here
        // where the two answers differ.
        QCOMPARE(CanSave(level, true), saveNew);
        QCOMPARE(CanSave(level, false), saveExisting);
    }

    void offerAndRemarks()
    {
        // The one-letter codes cover the three outcomes: ask the user, propose an entry at once,
        // or offer nothing.
        QCOMPARE(Offer(QStringLiteral("P")), TOffer::Ask);
        QCOMPARE(Offer(QStringLiteral("R")), TOffer::Propose);
        QCOMPARE(Offer(QStringLiteral("M")), TOffer::Propose);
        QCOMPARE(Offer(QStringLiteral("N")), TOffer::Nothing);
        QCOMPARE(EntryRemarks(QStringLiteral("June rent"), QStringLiteral("Landlord")),
                 QStringLiteral("June rent:Payable Landlord"));
        // Without remarks the colon is dropped too, so the text does not begin with a separator.
        QCOMPARE(EntryRemarks(QString(), QStringLiteral("Landlord")), QStringLiteral("Payable Landlord"));
    }
};

// The rules need no widgets, so a main without a GUI application is enough. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_PayableDlgRules)
#include "tst_PayableDlgRules.moc"
