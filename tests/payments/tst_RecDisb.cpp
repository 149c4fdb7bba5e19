/*
 * Drives the receipts and disbursements report dialogs against filled databases and checks the
 * rows, summaries, printed report and mail merge they produce. A test opens a session, lets
 * Dialog() create the dialog on that session's connection, sets the controls and then runs the
 * query or the whole report. The connection is process-wide, so each test clears it at its end
 * before the session goes away. The data is filled once in initTestCase() and shared by all the
 * tests, as are the format settings and lookup lists.
 */
#include "../setup/SetupFixture.h"
#include "RecDisbData.h"

#include "controls/TDateEdit.h"
#include "controls/TQLXComboBank.h"
#include "controls/TVKComboCheckList.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSessionValues.h"
#include "payments/reports/TDMLocalRecDisb.h"
#include "payments/reports/TfmRecDisbDlg.h"
#include "payments/reports/TrmReceiptsDisbursements.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "support/GoldenFile.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

// The receipts (report 84) and disbursements (report 85) of a bank account
// over two agencies on each engine: who paid or was paid through the
// received-from list (ARC settlements left out when unticked), pay methods,
// voided payments listed, the pay-method and G/L summaries, the printed
// report against its golden text and the PDF, and the mail merge byte for byte.
class tst_RecDisb : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    static constexpr int Agency = kRecDisbAgency;
    static constexpr int OtherAgency = kRecDisbOtherAgency;

    // The data filler only supplies statements and parameters; the callback decides which engine
    // they run on, so both engines get the same rows.
    void Fill(TSqlEngine E)
    {
        for (int a : {Agency, OtherAgency})
            m_dbs.Exec(E, QStringLiteral("insert into Agency (AgencyNo, Name) values (:A, 'Receipts')"), {{"A", a}});
        FillRecDisbData([&](const QString &Sql, const QVariantMap &P) { m_dbs.Exec(E, Sql, P); });
    }
    // Gives the payments in dataset order, so it checks sorting as well as selection. The numbers
    // start after 6500: payment 6503 is listed as 3. The dataset is put back on its first row for
    // whoever reads it next.
    static QString Listed(TDMLocalRecDisb &Dm)
    {
        QStringList out;
        TClientDataSet &main = *Dm.GetMainQueryDataset();
        for (main.First(); !main.Eof(); main.Next())
            out << QString::number(main.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt() - 6500);
        main.First();
        return out.join(u',');
    }
    // Gives each pay method as name|amount, joined by semicolons in dataset order, and rewinds the
    // dataset afterwards.
    static QString Methods(TDMLocalRecDisb &Dm)
    {
        QStringList out;
        TClientDataSet &s = Dm.PayMethodSummaryCDS();
        for (s.First(); !s.Eof(); s.Next())
            out << s.FieldByName(QStringLiteral("PayMethod"))->AsString() + QLatin1Char('|') +
                       s.FieldByName(QStringLiteral("Amount"))->AsString();
        s.First();
        return out.join(u';');
    }
    // Creates the dialog registered for a report number, or returns null if it is of another
    // class, which the callers check with QVERIFY. The session must outlive the dialog, so callers
    // declare it first.
    std::unique_ptr<TfmRecDisbDlg> Dialog(TSetupSession &S, int Report)
    {
        // Set before the dialog is created, so that the connection is already there for anything
        // the dialog loads while it is being built.
        TDMAppServerClient::SetProcessConnection(S.Connection.get());
        std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(Report, nullptr, false);
        auto *dlg = dynamic_cast<TfmRecDisbDlg *>(created.get());
        if (!dlg)
            return {};
        // Ownership moves only after the cast has succeeded. On the early return above, the first
        // pointer still owns the dialog and deletes it.
        created.release();
        return std::unique_ptr<TfmRecDisbDlg>(dlg);
    }
    // Prepares the query from the dialog's controls and runs it, so the controls must be set
    // before this call. An error is logged with its text and thrown on, which puts the reason into
    // the test output.
    static void Run(TfmRecDisbDlg &D)
    {
        try {
            D.PrepareQuery();
            D.RecDisbDM().RunQuery();
        } catch (const std::exception &e) {
            qWarning() << "run failed:" << e.what();
            throw;
        }
    }
    // One row per engine, for the tests that need no other column.
    void EngineRows()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }

private slots:
    void initTestCase()
    {
        // Fixes the short date format, so dates in the reports do not depend on the settings of
        // the machine.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        TGlobalLookupLists::Instance().AllowedBankList = QStringLiteral("*");
        TGlobalLookupLists::Instance().AllowedBranchList = QStringLiteral("*");
        TGlobalLookupLists::Instance().AllowedGLBranchList = QStringLiteral("*");
        TSessionValues::Current().SetDefaultBanks(1, 1, 1);
        // Each bank is one tab-separated line. The empty fields keep the later ones in position,
        // so the tabs must stay.
        TGlobalLookupLists::Instance().BankList = {QStringLiteral("1\tBank 1\tUSD\t1\t\tY\tFirst\t\t"),
                                                   QStringLiteral("2\tBank 2\tUSD\t1\t\tY\tSecond\t\t")};
        m_dbs.Create(QStringLiteral("recdisb"));
        // No init() refills the data, so a test that changed rows would show up in the tests after
        // it.
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase()
    {
        // Also needed when a test failed: QVERIFY and QCOMPARE return at once, before the test
        // reaches its own reset.
        TDMAppServerClient::SetProcessConnection(nullptr);
        TSessionValues::Current().Clear();
        m_dbs.Clear();
    }

    // Each row unticks or ticks entries; the payments listed by date.
    void selection_data()
    {
        // The set column maps a control to its value, and a missing key leaves the dialog's
        // default. The numbers for "untick" and "only" are positions in the received-from list: 0
        // gives payments 1 and 2, 1 gives the ARC payment 3, and 2 gives payment 4.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("report");
        QTest::addColumn<QVariantMap>("set");
        QTest::addColumn<QString>("listed");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " receipts: cash and check of the receipts bank, voided too")
                << e << 84 << QVariantMap{} << "1,2,3,4,5,6";
            QTest::newRow(n + " all but ARC") << e << 84 << QVariantMap{{"untick", 1}} << "1,2,4,5,6";
            QTest::newRow(n + " clients only") << e << 84 << QVariantMap{{"only", 0}} << "1,2";
            QTest::newRow(n + " ARC only") << e << 84 << QVariantMap{{"only", 1}} << "3";
            QTest::newRow(n + " supplier only") << e << 84 << QVariantMap{{"only", 2}} << "4";
            // Ticking every pay method adds 7 and 9 to the default six. Payment 8 appears in none
            // of the receipts rows, and 10 only under disbursements.
            QTest::newRow(n + " every method") << e << 84 << QVariantMap{{"allMethods", true}} << "1,2,3,4,5,6,7,9";
            QTest::newRow(n + " remarks") << e << 84 << QVariantMap{{"remarks", "payment 4"}} << "4";
            QTest::newRow(n + " dates") << e << 84 << QVariantMap{{"from", QDate(2026, 6, 2)}, {"to", QDate(2026, 6, 4)}}
                                        << "2,3,4";
            // The same six payments as in the default row, only in another order.
            QTest::newRow(n + " sorted by profile ID") << e << 84 << QVariantMap{{"sort", 1}} << "2,5,6,3,4,1";
            QTest::newRow(n + " disbursements") << e << 85 << QVariantMap{} << "10";
        }
    }
    void selection()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, report);
        QFETCH(QVariantMap, set);
        QFETCH(QString, listed);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session, report);
        QVERIFY(dlg);
        if (set.contains("untick"))
            dlg->CheckListReceivedFrom->SetChecked(set.value("untick").toInt(), false);
        // Everything is unticked first, so exactly one entry remains.
        if (set.contains("only")) {
            dlg->CheckListReceivedFrom->SetAllChecked(false);
            dlg->CheckListReceivedFrom->SetChecked(set.value("only").toInt(), true);
        }
        if (set.contains("allMethods"))
            dlg->CheckListPayMethod->SetAllChecked(true);
        if (set.contains("remarks"))
            dlg->EditRemarks->setText(set.value("remarks").toString());
        if (set.contains("from"))
            dlg->EditFromDate->SetValue(set.value("from").toDate());
        if (set.contains("to"))
            dlg->EditToDate->SetValue(set.value("to").toDate());
        if (set.contains("sort"))
            dlg->ComboSortBy->setCurrentIndex(set.value("sort").toInt());
        Run(*dlg);
        // Compares numbers and order in one text, so a wrong sort fails just like a missing
        // payment.
        QCOMPARE(Listed(dlg->RecDisbDM()), listed);
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    void captionsAndChecks_data() { EngineRows(); }
    void captionsAndChecks()
    {
        QFETCH(TSqlEngine, engine);
        // The printed report is looked up by its class name, so the class must have registered
        // itself under exactly this text.
        QVERIFY(TReportClass::IsRegistered(QStringLiteral("TrmReceiptsDisbursements")));
        TSetupSession session(m_dbs(engine), Agency);
        auto receipts = Dialog(session, 84);
        QVERIFY(receipts);
        QCOMPARE(receipts->windowTitle(), QStringLiteral("Receipts Report"));
        QCOMPARE(receipts->LabelReceivedFrom->text(), QStringLiteral("&Received From"));
        // Two pay methods are ticked from the start, which is why the default selection leaves out
        // payments 7 and 9.
        QCOMPARE(receipts->CheckListPayMethod->CheckedCount(), 2);
        auto disbursements = Dialog(session, 85);
        QVERIFY(disbursements);
        QCOMPARE(disbursements->windowTitle(), QStringLiteral("Disbursements Report"));
        QCOMPARE(disbursements->LabelReceivedFrom->text(), QStringLiteral("Paid To"));
        receipts->CheckListReceivedFrom->SetAllChecked(false);
        QCOMPARE(RaisedText([&] { receipts->Validate(); }), QStringLiteral("You Must Select At Least One Entry."));
        receipts->CheckListPayMethod->SetAllChecked(false);
        QCOMPARE(RaisedText([&] { receipts->Validate(); }), QStringLiteral("You Must Select At Least One Entry."));
        // The lists reach the server as values.
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalRecDisb>(session.Connection.get());
        dm->PrepareQuery();
        dm->GetParams().ParamByName(QStringLiteral("PayType")).SetAsInteger(1);
        // The parameter is set directly, past the dialog, to a text that is no list of profile
        // types. The query must refuse it with an error instead of running it as part of the
        // statement.
        dm->GetParams().ParamByName(QStringLiteral("ProfileTypeList")).SetAsString(QStringLiteral(" In ('I') or 1=1 --')"));
        QVERIFY(RaisedText([&] { dm->RunQuery(); }).contains(QStringLiteral("Invalid Profile Type")));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // The amounts per pay method in code order (N/A first, blank) and the G/L summary.
    void summaries_data() { EngineRows(); }
    void summaries()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session, 84);
        QVERIFY(dlg);
        // All methods are needed here, because the blank one and C/C are not among the methods
        // ticked by default.
        dlg->CheckListPayMethod->SetAllChecked(true);
        Run(*dlg);
        // The first entry has an empty name, hence the text starting with a bar: 700 without a pay
        // method, then cash, check and card.
        QCOMPARE(Methods(dlg->RecDisbDM()), QStringLiteral("|700;Cash|10500;Check|11000;C/C|900"));
        QStringList gl;
        TClientDataSet &s = dlg->RecDisbDM().GLSummaryCDS();
        for (s.First(); !s.Eof(); s.Next())
            gl << QStringLiteral("%1/%2 %3-%4")
                      .arg(s.FieldByName(QStringLiteral("GLNo"))->AsString(),
                           s.FieldByName(QStringLiteral("Branch_LinkNo"))->AsString(),
                           s.FieldByName(QStringLiteral("DebitAmount"))->AsString(),
                           s.FieldByName(QStringLiteral("CreditAmount"))->AsString());
        // Each part reads account/branch debit-credit: 1000/2 5000-0 is account 1000 in branch 2
        // with 5000 debit and no credit.
        QCOMPARE(gl.join(u' '), QStringLiteral("1000/1 11000-0 1000/2 5000-0 4000/1 0-15000"));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    void report_data() { RecDisbReportRows(); }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, sort);
        QFETCH(QString, golden);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session, 84);
        QVERIFY(dlg);
        // The result is a description of the difference, empty when the report matches, and is
        // shown as the failure message.
        const QString failed = RecDisbReportDiff(*dlg, sort, golden);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // One line per journal entry line, payment by payment.
    void mailmerge_data() { EngineRows(); }
    void mailmerge()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session, 84);
        QVERIFY(dlg);
        // Format 1 makes GenerateReport write the mail merge file instead of the printed report.
        dlg->ComboFormat->setCurrentIndex(1);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("recdisb.txt"));
        // The save dialog is a static hook shared by the whole process, so it is kept here and put
        // back after the run. The replacement returns a path in the temporary folder, and no
        // window waits for an answer.
        const auto saved = TfmBaseReportDlg::MailmergeSaveDialog;
        TfmBaseReportDlg::MailmergeSaveDialog = [&](QWidget *, const QString &, const QString &) { return file; };
        // The delimiter is part of the text compared below, so it is fixed rather than left to a
        // default.
        TDMLocalRecDisb::MailmergeDelimiter = QStringLiteral("\t");
        dlg->GenerateReport(false);
        TfmBaseReportDlg::MailmergeSaveDialog = saved;
        const QString diff =
            GoldenFile::Compare(QStringLiteral("payments"), QStringLiteral("Receipts.mailmerge.txt"), GoldenFile::Read(file));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }
};

// The dialogs are widgets and need a full application object, so the main function without GUI
// would not do here.
QTEST_MAIN(tst_RecDisb)
#include "tst_RecDisb.moc"
