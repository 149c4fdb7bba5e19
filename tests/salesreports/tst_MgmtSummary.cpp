/*
 * Runs the management summary on each test engine and compares its datasets with fixed totals,
 * with the balance modules' own figures and with a golden report. The usual path is a session on
 * the shared books, a dialog made for its connection, dates set in the dialog, PrepareQuery, then
 * RunQuery, after which the local data module holds the results. The cancel test goes to the
 * server module directly. The books and the aging clock are set up once for the whole class, and
 * the process-wide connection has to be withdrawn before the session behind it goes away.
 */
#include "support/GoldenFile.h"
#include "support/ReportFixture.h"
#include "SummaryBooks.h"

#include "controls/TDateEdit.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "salesreports/reports/TDMLocalMgmtSummary.h"
#include "salesreports/reports/TfmMgmtSumDlg.h"
#include "salesreports/reports/TrmMgmtSummary.h"
#include "salesreports/server/TdmServerMgmtSummary.h"
#include "statements/server/TBalanceAging.h"
#include "statements/server/TdmServerARCBSPBalances.h"
#include "statements/server/TdmServerClientBalances.h"
#include "statements/server/TdmServerVendorBalances.h"

#include <QtTest>

// The management summary through its dialog over the report books on each
// engine (today is 15 March 2024): activity by travel type by issue date and
// as an income statement, the ratios, and the balances, which must be the
// balance modules' own totals as of the To date (today without one). A
// cancel between the steps stops the run. The second agency never counts.
class tst_MgmtSummary : public QObject
{
    Q_OBJECT

    TReportFixture m_books;

    // Makes the dialog through the report registry under number 57, as a caller that knows only
    // the number would, and returns null if that number yields another class. The connection is
    // set first so that it is in place while the dialog is built; S has to outlive the dialog.
    std::unique_ptr<TfmMgmtSumDlg> Dialog(TSetupSession &S)
    {
        TDMAppServerClient::SetProcessConnection(S.Connection.get());
        std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(57, nullptr, false);
        auto *dlg = dynamic_cast<TfmMgmtSumDlg *>(created.get());
        if (!dlg)
            return {};
        // Ownership moves only after the cast has succeeded; on the early return above, created
        // still frees the dialog.
        created.release();
        return std::unique_ptr<TfmMgmtSumDlg>(dlg);
    }
    // "type total/comm/tax pref total/comm/tax" per travel type.
    static QString Activity(TClientDataSet &Rows)
    {
        // One row reads like "Hotel 14100/1410/0 0/0/0", in whole hundredths, so no rounding or
        // number format can hide a difference. The dataset is put back on its first row for
        // whoever reads it next.
        QStringList out;
        // Reads the row the dataset stands on at the moment of the call, so it follows Next in the
        // loop below.
        auto n = [&Rows](const char *F) { return QString::number(Rows.FieldByName(QString::fromLatin1(F))->AsLargeInt()); };
        for (Rows.First(); !Rows.Eof(); Rows.Next())
            out << Rows.FieldByName(QStringLiteral("TravelType"))->AsString() + u' ' + n("TotalFare") + u'/' +
                       n("CommAmt") + u'/' + n("TaxAmt") + u' ' + n("TotalFarePreferred") + u'/' + n("CommAmtPreferred") +
                       u'/' + n("TaxAmtPreferred");
        Rows.First();
        return out.join(QStringLiteral("; "));
    }
    // Gives "key=value" pairs in dataset order, such as "1=125000 2=0"; two datasets compare equal
    // only if they are sorted alike.
    static QString Rows(TClientDataSet &Rows, const char *Key, const char *Value)
    {
        QStringList out;
        for (Rows.First(); !Rows.Eof(); Rows.Next())
            out << Rows.FieldByName(QString::fromLatin1(Key))->AsString() + u'=' +
                       Rows.FieldByName(QString::fromLatin1(Value))->AsString();
        Rows.First();
        return out.join(u' ');
    }

private slots:
    void initTestCase()
    {
        // The format applies to the whole process; the report's "Balances As Of 03/15/2024"
        // depends on it.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        m_books.Create(QStringLiteral("mgmtsummary"));
        // The same books go into each engine's database, so one set of expected figures serves
        // them all.
        for (TSqlEngine e : TestDatabases::Engines())
            SummaryBooks::Fill([&](const QString &Sql, const QVariantMap &P) { m_books.Dbs.Exec(e, Sql, P); });
        // The aging code keeps a pointer to the fixture's clock, and a run without a To date takes
        // its today from there.
        TBalanceAging::SetClock(&m_books.Clock);
    }
    void cleanupTestCase()
    {
        // The clock belongs to m_books, so the pointer is taken back while the fixture still
        // exists.
        TBalanceAging::SetClock(nullptr);
        TDMAppServerClient::SetProcessConnection(nullptr);
        m_books.Dbs.Clear();
    }

    // An invalid QDate means that the date is left blank in the dialog. The two activity columns
    // differ only in the row with a From date: Air is 17300 by booking but 116300 in the income
    // statement, so swapping the two queries would show there.
    void summary_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("booking");
        QTest::addColumn<QString>("incStmt");
        QTest::addColumn<QString>("banks");
        QTest::addColumn<qint64>("payables");
        const QString march = QStringLiteral("Air 17300/1730/0 17300/1730/0; Hotel 14100/1410/0 0/0/0; Car 5000/0/5000 0/0/0");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " no dates: everything, balances of today")
                << e << QDate() << QDate()
                << "Air 150600/15060/0 150600/15060/0; Hotel 140700/14070/0 0/0/0; Car 5000/0/5000 0/0/0"
                << "Air 150600/15060/0 150600/15060/0; Hotel 140700/14070/0 0/0/0; Car 5000/0/5000 0/0/0"
                << "1=125000 2=0" << qint64(27000);
            QTest::newRow(n + " 1 to 15 March: a commission booking paid through two details counts once")
                << e << QDate(2024, 3, 1) << QDate(2024, 3, 15) << march
                << "Air 116300/11630/0 116300/11630/0; Hotel 14100/1410/0 0/0/0; Car 5000/0/5000 0/0/0"
                << "1=120000 2=0" << qint64(27000);
            // The earlier To date moves the balances too: bank 1 falls from 120000 on 15 March to
            // 95000 and the payables from 27000 to 23000.
            QTest::newRow(n + " up to 10 March")
                << e << QDate() << QDate(2024, 3, 10)
                << "Air 50600/5060/0 50600/5060/0; Hotel 140700/14070/0 0/0/0; Car 5000/0/5000 0/0/0"
                << "Air 50600/5060/0 50600/5060/0; Hotel 140700/14070/0 0/0/0; Car 5000/0/5000 0/0/0"
                << "1=95000 2=0" << qint64(23000);
        }
    }
    void summary()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, booking);
        QFETCH(QString, incStmt);
        QFETCH(QString, banks);
        QFETCH(qint64, payables);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        // A blank date is left untouched, not set to an invalid value, so the row tests the
        // dialog's own empty state.
        if (from.isValid())
            dlg->DateEdit1->SetValue(from);
        if (to.isValid())
            dlg->DateEdit2->SetValue(to);
        dlg->PrepareQuery();
        // PrepareQuery carries the dates into the parameters, so it has to come before RunQuery.
        // ToDate must be null exactly when no To date was given, since null is what asks for
        // today's balances.
        QCOMPARE(dlg->MgmtSummaryDM().GetParams().FindParam(QStringLiteral("ToDate"))->IsNull(), !to.isValid());
        TDMLocalMgmtSummary &dm = dlg->MgmtSummaryDM();
        dm.RunQuery();
        QCOMPARE(Activity(dm.BookingQuery), booking);
        QCOMPARE(Activity(dm.IncStmtQuery), incStmt);
        QCOMPARE(Rows(dm.BankBalQuery, "BankNo", "StartingBalance"), banks);
        QCOMPARE(dm.Amount(QStringLiteral("OperPayQuery_Balance")), payables);
        // The balances are the balance modules' own totals as of the To date.
        const QDateTime asOf = to.isValid() ? to.startOfDay() : QDateTime();
        // The two variables are filled again for the vendors. Starting at -1, an output left unset
        // cannot pass for a balance of zero.
        qint64 open = -1, unapplied = -1;
        TdmServerClientBalances clients;
        clients.SetDatabaseDM(session.Database.get());
        clients.GetClientBalanceTotals(asOf, open, unapplied);
        QCOMPARE(dm.Amount(QStringLiteral("CliBalQuery_TotalFareSum")), open);
        QCOMPARE(dm.Amount(QStringLiteral("CliBalQuery_UnappliedBalance")), unapplied);
        // Without this, two empty sets of client balances would compare equal and prove nothing.
        QVERIFY(open > 0);
        TdmServerVendorBalances vendors;
        vendors.SetDatabaseDM(session.Database.get());
        vendors.GetVendorBalanceTotals(asOf, open, unapplied);
        QCOMPARE(dm.Amount(QStringLiteral("VenBalQuery_RemitAmountSum")), open);
        QCOMPARE(dm.Amount(QStringLiteral("VenBalQuery_UnappliedBalance")), unapplied);
        TdmServerARCBSPBalances arc;
        arc.SetDatabaseDM(session.Database.get());
        // The caller supplies the result set: both fields must be defined and the dataset created
        // before the ARC module can add its rows.
        TClientDataSet branches;
        branches.FieldDefs().Add(QStringLiteral("BranchBalance"), ftLargeint);
        branches.FieldDefs().Add(QStringLiteral("Branch_LinkNo"), ftInteger);
        branches.CreateDataSet();
        arc.GetARCBSPBalanceTotalsByBranch(asOf, branches);
        // Sorted by branch, because Rows compares in dataset order.
        branches.SetIndexFieldNames(QStringLiteral("Branch_LinkNo"));
        QCOMPARE(Rows(dm.ARCBalQuery, "Branch_LinkNo", "BranchBalance"), Rows(branches, "Branch_LinkNo", "BranchBalance"));
        // Fixes one known figure, so that two empty results cannot pass as equal.
        QVERIFY(Rows(dm.ARCBalQuery, "Branch_LinkNo", "BranchBalance").contains(QStringLiteral("3=11070")));
        // The session ends with this function; the process-wide pointer must not outlast it.
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // The part is shown as a share of the whole with one decimal: 1 of 3 gives 33.3%. A whole of
    // zero gives empty text, so the division is not made.
    void ratios_data()
    {
        QTest::addColumn<qint64>("part");
        QTest::addColumn<qint64>("whole");
        QTest::addColumn<QString>("text");
        QTest::newRow("a tenth") << qint64(1730) << qint64(17300) << "10.0%";
        QTest::newRow("all") << qint64(5) << qint64(5) << "100.0%";
        QTest::newRow("a third") << qint64(1) << qint64(3) << "33.3%";
        QTest::newRow("nothing to divide by") << qint64(500) << qint64(0) << "";
    }
    void ratios()
    {
        QFETCH(qint64, part);
        QFETCH(qint64, whole);
        QFETCH(QString, text);
        QCOMPARE(TrmMgmtSummary::Percent(part, whole), text);
    }

    // March as printed: text against the golden file, the balance lines in the PDF.
    void report_data() { EngineRows(); }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Management Summary Report"));
        dlg->DateEdit1->SetValue(QDate(2024, 3, 1));
        dlg->DateEdit2->SetValue(QDate(2024, 3, 15));
        dlg->PrepareQuery();
        dlg->MgmtSummaryDM().RunQuery();
        // Builds a fresh report on each call, because both the golden check and the text run below
        // need one. The report only points at the dialog's data module, so dlg has to live until
        // the last report is done.
        auto make = [&] {
            auto r = std::make_unique<TrmMgmtSummary>();
            r->DMLocalMgmtSummary = &dlg->MgmtSummaryDM();
            r->ReportTitle = dlg->windowTitle();
            r->FromDate = QDate(2024, 3, 1).startOfDay();
            r->ToDate = QDate(2024, 3, 15).startOfDay();
            return r;
        };
        // The result is the description of what differed, empty when the report matches; the list
        // holds the lines looked for in the PDF.
        const QString failed = GoldenFile::CheckReport(
            QStringLiteral("salesreports"), QStringLiteral("MgmtSummary.txt"), make,
            {QStringLiteral("Booking Activity"), QStringLiteral("Income Statement Activity"),
             QStringLiteral("Balances As Of 03/15/2024"), QStringLiteral("Client Balances"),
             QStringLiteral("Vendor Balances"), QStringLiteral("ARC Branch 3 Balances"),
             QStringLiteral("Operating Payables"), QStringLiteral("Bank #1 Balances")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        // A second run, as text, is read back because the check needed is for something absent.
        // Bank 2 has the balance 0 in summary_data.
        std::unique_ptr<TrmBaseReport> r = make();
        r->SetOutputFormat(TReportOutputFormat::ofText);
        r->GenerateReport();
        const QString text = QString::fromUtf8(GoldenFile::Read(r->ReportFileName()));
        // A bank at 0 gets no line.
        QVERIFY(!text.contains(QStringLiteral("Bank #2")));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // A cancel asked for at the vendor balances ends the run there.
    void cancel_data() { EngineRows(); }
    // Works on the server module with a database session of its own, so neither a dialog nor the
    // process-wide connection takes part.
    void cancel()
    {
        QFETCH(TSqlEngine, engine);
        std::unique_ptr<TBaseDatabaseDataModule> db =
            m_books.Dbs(engine).NewSession(QStringLiteral("MGMTCANCEL%1").arg(int(engine)), TReportFixture::Agency);
        TdmServerMgmtSummary summary;
        summary.SetDatabaseDM(db.get());
        QStringList steps;
        // The callback gets the name of the step and may set Cancel. Recording the names first
        // shows afterwards how far the run came.
        summary.SetLocalQueryStatusCallback([&](const QString &Msg, int, bool &Cancel) {
            steps << Msg;
            Cancel = Msg == QLatin1String("Vendor Balances");
        });
        summary.ParamDefs().ResetValues(true);
        // The cancel reaches the caller as an exception, whose message is compared here.
        QCOMPARE(RaisedText([&] { summary.GetData(&summary.ParamDefs().Params); }),
                 QStringLiteral("Query Processing Cancelled"));
        // Client Balances must have been reported and Operating Payables must not, which places
        // the stop between them.
        QVERIFY2(steps.contains(QStringLiteral("Client Balances")), qPrintable(steps.join(u',')));
        QVERIFY2(!steps.contains(QStringLiteral("Operating Payables")), qPrintable(steps.join(u',')));
        // Leaving by the exception must still give back the database connection.
        QCOMPARE(summary.DatabaseConnectionCount(), 0);
    }
};

// The dialog and the reports need a full application object, so this is not the guiless main.
QTEST_MAIN(tst_MgmtSummary)
#include "tst_MgmtSummary.moc"
