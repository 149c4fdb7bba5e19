/*
 * Runs four report modules over a connection to an application server and compares their rows, as
 * text, with fixed expectations. The books are filled once, before the first test: the base books,
 * then the summary's additions, then one TAFP booking with its payment. Each engine then gets its
 * own login, and each module goes through the same steps of preparing, setting parameters and
 * running. The clock for balance aging is shared by the whole process, so it is set before the
 * books start and taken away after they stop.
 */
#include "SummaryBooks.h"
#include "support/TestPasswords.h"
#include "framework/ThreeTierBooks.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "salesreports/reports/TDMLocalGroupProfit.h"
#include "salesreports/reports/TDMLocalInvoiceAnalysis.h"
#include "salesreports/reports/TDMLocalMgmtSummary.h"
#include "salesreports/reports/TDMLocalTAFP.h"
#include "statements/server/TBalanceAging.h"

#include <QtTest>

namespace
{

// "a/b/c" of the named fields per row, rows by blanks.
QString Rows(TClientDataSet &Ds, const QStringList &Fields)
{
    QStringList out;
    // Moves the dataset's own cursor, so a caller loses its place in it.
    for (Ds.First(); !Ds.Eof(); Ds.Next()) {
        QStringList row;
        for (const QString &f : Fields)
            row << Ds.FieldByName(f)->AsString();
        // Values are not quoted: a name with a blank in it, such as Hotel Rex, looks like the
        // start of another row in the expected text.
        out << row.join(u'/');
    }
    // Leaves the dataset on its first row again, not at the end where the loop stopped.
    Ds.First();
    return out.join(u' ');
}
} // namespace

// The management summary, TAFP, invoice analysis and group revenue reports
// through the application server: the modules made by name there, the
// balances of the summary's own balance modules, the same rows as in
// process.
class tst_AgencyReportsThreeTier : public QObject
{
    Q_OBJECT

    TThreeTierBooks m_books;
    // Holds the day of the fixture, at ten o'clock, so balances don't depend on the day the test
    // runs.
    TTestClock m_clock{QDateTime(TReportFixture::Today, QTime(10, 0))};

private slots:
    void initTestCase()
    {
        TBalanceAging::SetClock(&m_clock);
        m_books.Start(QStringLiteral("AGENCYREPORTS3"), QStringLiteral("REPORTCLERK"), kRight,
                      [](const TThreeTierBooks::TExec &Exec) {
                          // Comes first because SummaryBooks::Fill updates vendors and bookings
                          // that these books insert.
                          TReportFixture::FillBooks(Exec);
                          SummaryBooks::Fill(Exec);
                          // A TAFP fee of Hotel Rex on invoice 5090 of group TOUR, paid by card.
                          Exec("insert into Marketing (MarketingNo, Agency_LinkNo, Profile_LinkNo, MarketingType_LinkNo, "
                               "MarketingValue) values (77, 1, 202, 2, 'TAFP')",
                               {});
                          // The ARC number 1234567 and the group TOUR are what the TAFP and the
                          // group report are later asked for.
                          Exec("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber, Branch_LinkNo, "
                               "IssueDate, InvoiceType_LinkCode, PayStatus_LinkCode, ARC_LinkNo, InvoiceGroup) values "
                               "(7790, 1, 101, 5090, 1, :D, 'S', 'O', 1234567, 'TOUR')",
                               {{"D", QDate(2024, 3, 3)}});
                          // Remit is again fare less commission: 2500 - 250 = 2250.
                          Exec("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, "
                               "TravelType_LinkNo, ConfirmNo, TotalFare, CommAmt, RemitAmount, SubmitTo_LinkCode, "
                               "ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, ClientPaidByCC) values (77901, 1, "
                               "7790, 202, 2, 'T1', 2500, 250, 2250, 'S', 'C', 'O', 'Y')",
                               {});
                          Exec("insert into Payment (PaymentNo, Agency_LinkNo, PaymentDate, Profile_LinkNo, Amount, "
                               "AppExCr, PayType_LinkNo, PayMethod_LinkNo, Remarks) values (8810, 1, :D, 101, 2500, 0, 1, "
                               "3, 'Card')",
                               {{"D", QDateTime(QDate(2024, 3, 4), QTime(0, 0))}});
                          // Ties the whole 2500 of payment 8810 to the booking; through this row
                          // the group report can name the payment beside the invoice.
                          Exec("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, "
                               "Booking_LinkNo, ProfileType_LinkCode, Amount) values (8810, 1, 8810, 7790, 77901, 'C', "
                               "2500)",
                               {});
                      });
    }
    void cleanupTestCase()
    {
        m_books.Stop();
        // The clock is a member of this object, so the pointer to it must be gone before the
        // object is.
        TBalanceAging::SetClock(nullptr);
    }

    void remote_data() { EngineRows(); }
    void remote()
    {
        QFETCH(TSqlEngine, engine);
        // Declared ahead of the modules, so it is destroyed after them: they work on its
        // connection until they go.
        auto login = m_books.Server().LogIn(m_books.Alias(engine), QStringLiteral("REPORTCLERK"), kRight);
        auto run = [&](TDMBaseLocalDatasnap &Dm, const QVariantMap &Params) {
            // Makes sure the module works through the connection; with a local server the test
            // would prove nothing about the remote path.
            QVERIFY(!Dm.LocalAppServer());
            Dm.PrepareQuery();
            // Parameters are set by name between PrepareQuery and RunQuery, so these values are
            // the ones the query runs with.
            for (auto it = Params.cbegin(); it != Params.cend(); ++it)
                Dm.GetParams().ParamByName(it.key()).SetValue(it.value());
            Dm.RunQuery();
        };
        const QDateTime first(QDate(2024, 3, 1), QTime(0, 0)), last(QDate(2024, 3, 15), QTime(0, 0));

        auto summary = TDMBaseLocalDatasnap::Create<TDMLocalMgmtSummary>(&login->Connection);
        run(*summary, {{"FromDate", first}, {"ToDate", last}});
        // Only vendor 201 is preferred, so Hotel and Car, both of vendor 202, show 0 in the last
        // column. The settlement booking brings 12300 of the 17300 for Air.
        QCOMPARE(Rows(summary->BookingQuery, {"TravelType", "TotalFare", "CommAmt", "TotalFarePreferred"}),
                 QStringLiteral("Air/17300/1730/17300 Hotel/16600/1660/0 Car/5000/0/0"));
        // The figure for bank 1 is 100000 + 25000 uncleared - 5000 for the deposit dated after the
        // period = 120000.
        QCOMPARE(Rows(summary->BankBalQuery, {"BankNo", "StartingBalance"}), QStringLiteral("1/120000 2/0"));
        QCOMPARE(Rows(summary->ARCBalQuery, {"Branch_LinkNo", "BranchBalance"}), QStringLiteral("1/9000 3/11070 1000/4500"));
        // The two open payables, 20000 + 7000; the paid 3000 and the 99999 of agency 2 stay out.
        QCOMPARE(summary->Amount(QStringLiteral("OperPayQuery_Balance")), qint64(27000));
        QVERIFY(summary->Amount(QStringLiteral("CliBalQuery_TotalFareSum")) > 0);
        QCOMPARE(summary->Amount(QStringLiteral("CliBalQuery_UnappliedBalance")), qint64(5000));
        QCOMPARE(summary->Amount(QStringLiteral("VenBalQuery_UnappliedBalance")), qint64(2500));

        auto tafp = TDMBaseLocalDatasnap::Create<TDMLocalTAFP>(&login->Connection);
        run(*tafp, {{"FromDate", first}, {"ToDate", last}, {"VendorGroup", QStringLiteral("TAFP")}, {"ARCNo", 1234567},
                    {"SortBy", 1}});
        QCOMPARE(Rows(*tafp->GetMainQueryDataset(), {"ConfirmNo", "InvoiceNumber", "TotalFare", "VendorName"}),
                 QStringLiteral("T1/5090/2500/Hotel Rex"));

        auto analysis = TDMBaseLocalDatasnap::Create<TDMLocalInvoiceAnalysis>(&login->Connection);
        run(*analysis, {{"FromDate", first}, {"ToDate", last}, {"BranchNo", 1}});
        // Invoice 7778 lies in the same period but belongs to branch 3, so it is missing here.
        QCOMPARE(Rows(*analysis->GetMainQueryDataset(), {"InvoiceNumber", "InvoiceNo", "ClientName", "TotalFare"}),
                 QStringLiteral("5077/7777/Acme Travel/5000 5090/7790/Acme Travel/2500"));

        auto group = TDMBaseLocalDatasnap::Create<TDMLocalGroupProfit>(&login->Connection);
        run(*group, {{"FromDate", first}, {"ToDate", last}, {"Group", QStringLiteral("TOUR")}});
        QCOMPARE(Rows(*group->GetMainQueryDataset(), {"InvoiceNumber", "Name", "PaymentNo", "RevAmount", "ExpAmount"}),
                 QStringLiteral("5090/Acme Travel/8810/2500/2500"));
    }
};

// The test class is declared in this source file, so its moc output has to be included after it.
QTEST_MAIN(tst_AgencyReportsThreeTier)
#include "tst_AgencyReportsThreeTier.moc"
