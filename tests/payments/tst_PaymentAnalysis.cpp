/*
 * Runs the payment analysis dialog, its queries and its outputs against a database for each engine
 * and compares the results with fixed texts. The databases are created and filled once, before the
 * first test, and the tests then open their own sessions on them. Most tests make that session's
 * connection the process-wide one, build the dialog on it, set controls as a user would, and let
 * the dialog turn them into query parameters before the query runs. The resulting datasets are
 * flattened into short strings, so one comparison covers selection, order and detail lines. The
 * process-wide connection is cleared again before the session goes out of scope.
 */
#include "../setup/SetupFixture.h"
#include "PaymentAnalysisData.h"

#include "controls/TDateEdit.h"
#include "controls/TVKComboCheckList.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalLookupLists.h"
#include "payments/reports/TDMLocalPaymentAnalysis.h"
#include "payments/reports/TfmPaymentAnalysisDlg.h"
#include "payments/reports/TrmPaymentAnalysis.h"
#include "platform/dataset/ClientDataSet.h"
#include "profiles/client/TDMLocalSelectProfile.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "support/GoldenFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// The payment analysis over the payments of two agencies on each engine: the
// criteria through the dialog (a caller's list, then a payment number, win
// over the rest; the tick lists and the card number bound), the invoice
// lines with their voucher, partial and unapplied texts, the G/L summary by
// account and branch, the printed report against its golden text and the
// same figures in the PDF, and the mail-merge file byte for byte.
class tst_PaymentAnalysis : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    static constexpr int Agency = kPaymentAnalysisAgency;
    // Sessions are opened for the first agency only. The second one's rows sit in the same tables,
    // so they would turn up in the results if a query stopped filtering by agency.
    static constexpr int OtherAgency = kPaymentAnalysisOtherAgency;
    static constexpr const char *kCard = kPaymentAnalysisCard;

    // Writes the test data for one engine. The data routine gets a callback that executes each
    // statement on that engine, so the same rows serve them all.
    void Fill(TSqlEngine E)
    {
        for (int a : {Agency, OtherAgency})
            m_dbs.Exec(E, QStringLiteral("insert into Agency (AgencyNo, Name) values (:A, 'Payments')"), {{"A", a}});
        // The card number is stored encrypted by the session's own database object, so the card
        // row in selection_data can find it by its plain digits. The temporary session lives until
        // the end of this whole statement.
        FillPaymentAnalysisData([&](const QString &Sql, const QVariantMap &P) { m_dbs.Exec(E, Sql, P); },
                                TSetupSession(m_dbs(E), Agency).Database->EncryptParam(QString::fromLatin1(kCard)));
    }

    // "payment:invoice lines" in report order, numbers less 6400.
    static QString Payments(TDMLocalPaymentAnalysis &Dm)
    {
        QStringList out;
        TClientDataSet &main = *Dm.GetMainQueryDataset();
        // Walks the report's main dataset in its own order, so the text also checks sorting. It
        // goes back to the first record afterwards, leaving the data module positioned for further
        // use.
        for (main.First(); !main.Eof(); main.Next()) {
            QStringList lines;
            // The invoice dataset is read again for each payment and is expected to hold the lines
            // of the main dataset's current record, so main may move on only after this loop ends.
            for (Dm.InvoiceCDS().First(); !Dm.InvoiceCDS().Eof(); Dm.InvoiceCDS().Next())
                lines << Dm.InvoiceCDS().FieldByName(QStringLiteral("InvoiceNumber"))->AsString();
            // Payment 6401 with invoice 10 becomes "1:10". Payment 6405 has no lines and becomes
            // plain "5", without a colon.
            out << QString::number(main.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt() - 6400) +
                       (lines.isEmpty() ? QString() : QLatin1Char(':') + lines.join(u','));
        }
        main.First();
        return out.join(u' ');
    }
    // Renders each summary row as account/branch debit-credit, in dataset order: "1000/2 5000-0"
    // is account 1000, branch 2, debit 5000, credit 0.
    static QString Summary(TDMLocalPaymentAnalysis &Dm)
    {
        QStringList out;
        TClientDataSet &s = Dm.GLSummaryCDS();
        for (s.First(); !s.Eof(); s.Next())
            out << QStringLiteral("%1/%2 %3-%4")
                       .arg(s.FieldByName(QStringLiteral("GLNo"))->AsString(),
                            s.FieldByName(QStringLiteral("Branch_LinkNo"))->AsString(),
                            s.FieldByName(QStringLiteral("DebitAmount"))->AsString(),
                            s.FieldByName(QStringLiteral("CreditAmount"))->AsString());
        s.First();
        return out.join(u' ');
    }
    // Creates the dialog through the report factory, as the application would, and returns null if
    // the factory yields another type, which the callers check. The session must outlive the
    // dialog, so callers declare it first.
    std::unique_ptr<TfmPaymentAnalysisDlg> Dialog(TSetupSession &S)
    {
        TDMAppServerClient::SetProcessConnection(S.Connection.get());
        std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(86, nullptr, false);
        auto *dlg = dynamic_cast<TfmPaymentAnalysisDlg *>(created.get());
        if (!dlg)
            return {};
        // Ownership is let go only after the cast has succeeded. On a failed cast the early return
        // leaves the object with its first owner, which deletes it.
        created.release();
        return std::unique_ptr<TfmPaymentAnalysisDlg>(dlg);
    }
    // PrepareQuery must come first: it carries the dialog's controls into the parameters that
    // RunQuery uses. The error text is logged before the exception goes on, so a failed run shows
    // its cause in the test output.
    static void Run(TfmPaymentAnalysisDlg &D)
    {
        try {
            D.PrepareQuery();
            D.AnalysisDM().RunQuery();
        } catch (const std::exception &e) {
            qWarning() << "run failed:" << e.what();
            throw;
        }
    }
    // One row per engine, for the tests in which nothing else varies.
    void EngineRows()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }

private slots:
    void initTestCase()
    {
        // The date format is fixed before anything else so that dates in texts and golden files
        // don't depend on the machine's locale.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        TGlobalLookupLists::Instance().AllowedBankList = QStringLiteral("*");
        TGlobalLookupLists::Instance().AllowedBranchList = QStringLiteral("*");
        TGlobalLookupLists::Instance().AllowedGLBranchList = QStringLiteral("*");
        m_dbs.Create(QStringLiteral("paymentanalysis"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase()
    {
        // The process-wide pointer is dropped before the databases behind it are cleared.
        TDMAppServerClient::SetProcessConnection(nullptr);
        m_dbs.Clear();
    }

    // Each row sets some criteria; the payments listed with their invoice lines.
    void selection_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        // Holds only the criteria a row changes; a missing key leaves that control at the dialog's
        // default.
        QTest::addColumn<QVariantMap>("set");
        QTest::addColumn<QString>("payments");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // Payment 5 is the voided one, so the default status setting lets valid and voided
            // payments through. Payment 4 is missing because of the default profile type, as the
            // next row shows.
            QTest::newRow(n + " defaults: clients' received and made") << e << QVariantMap{} << "1:10 2:20 3:10 5";
            QTest::newRow(n + " all profile types") << e << QVariantMap{{"type", 1}} << "1:10 2:20 3:10 4:10 5";
            // The list "4,2" comes back as 2 then 4, in report order and not in list order.
            // Payment 4 appears despite the default profile type, and neither the payment number
            // 6401 nor the voided status has any effect.
            QTest::newRow(n + " caller's list wins over every other")
                << e << QVariantMap{{"list", "4,2"}, {"recNo", 6401}, {"status", 2}} << "2:20 4:10";
            // Status 2 alone would give payment 5, and the default profile type would hide payment
            // 4, so getting exactly 4 proves that both are ignored.
            QTest::newRow(n + " payment number wins") << e << QVariantMap{{"recNo", 6404}, {"status", 2}} << "4:10";
            QTest::newRow(n + " all but cash") << e << QVariantMap{{"notCash", true}} << "2:20 3:10";
            QTest::newRow(n + " voided") << e << QVariantMap{{"status", 2}} << "5";
            QTest::newRow(n + " valid") << e << QVariantMap{{"status", 1}} << "1:10 2:20 3:10";
            QTest::newRow(n + " only unapplied") << e << QVariantMap{{"unapplied", true}} << "1:10 5";
            QTest::newRow(n + " card number deciphered")
                << e << QVariantMap{{"card", "4111-1111-1111-1111"}} << "3:10";
            QTest::newRow(n + " masked text is no match") << e << QVariantMap{{"card", "41-XXXX-1111"}} << "";
            QTest::newRow(n + " invoice record number") << e << QVariantMap{{"invoice", 6410}, {"type", 1}} << "1:10 3:10 4:10";
            QTest::newRow(n + " remarks starting with, any case") << e << QVariantMap{{"remarks", "vOUCHER"}} << "2:20";
            // Used as an unescaped pattern, the percent sign would match any remark; the empty
            // result shows it is compared literally.
            QTest::newRow(n + " remarks wildcard is plain text") << e << QVariantMap{{"remarks", "%"}} << "";
            QTest::newRow(n + " dates") << e << QVariantMap{{"from", QDate(2026, 6, 2)}, {"to", QDate(2026, 6, 3)}}
                                        << "2:20 3:10";
            QTest::newRow(n + " sorted by name") << e << QVariantMap{{"sort", 1}} << "1:10 2:20 5 3:10";
        }
    }
    void selection()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, set);
        QFETCH(QString, payments);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        if (set.contains("type"))
            dlg->ComboProfileType->setCurrentIndex(set.value("type").toInt());
        // The keys are short numbers, so "4,2" appends 6404 and 6402 to the dialog's list.
        if (set.contains("list"))
            for (const QString &p : set.value("list").toString().split(u','))
                dlg->PaymentList << 6400 + p.toInt();
        if (set.contains("recNo"))
            dlg->EditPaymentRecNo->setText(set.value("recNo").toString());
        if (set.contains("status"))
            dlg->ComboPayStatus->setCurrentIndex(set.value("status").toInt());
        if (set.contains("notCash"))
            dlg->CheckListPayMethod->SetChecked(0, false);
        if (set.contains("unapplied"))
            dlg->CheckUnapplied->setChecked(true);
        if (set.contains("card"))
            dlg->EditCheckCCNo->setText(set.value("card").toString());
        if (set.contains("invoice"))
            dlg->EditInvoiceRecNo->setText(set.value("invoice").toString());
        if (set.contains("remarks"))
            dlg->EditRemarks->setText(set.value("remarks").toString());
        if (set.contains("from"))
            dlg->EditFromDate->SetValue(set.value("from").toDate());
        if (set.contains("to"))
            dlg->EditToDate->SetValue(set.value("to").toDate());
        if (set.contains("sort"))
            dlg->ComboSortBy->setCurrentIndex(set.value("sort").toInt());
        Run(*dlg);
        QCOMPARE(Payments(dlg->AnalysisDM()), payments);
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // The tick lists' texts reach the server as values: anything but codes is refused.
    void listsBound_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " pay types") << e << "PayTypeList" << " In ('1') or (1=1)"
                                            << "Invalid Payment Type: '1') or (1=1";
            QTest::newRow(n + " pay methods") << e << "PayMethodList" << "<>'1' or 1=1"
                                              << "Invalid Payment Method: '1' or 1=1";
            QTest::newRow(n + " payment numbers") << e << "PaymentNoList" << "6401) or (1=1"
                                                  << "Invalid Payment Number: 6401) or (1=1";
        }
    }
    // Bypasses the dialog and works on the data module directly. The parameter is overwritten
    // after PrepareQuery, so RunQuery meets the altered text. The expected messages quote the
    // value without its operator: " In ('1') or (1=1)" loses " In (" and the last bracket, leaving
    // "'1') or (1=1".
    void listsBound()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, param);
        QFETCH(QString, value);
        QFETCH(QString, message);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPaymentAnalysis>(session.Connection.get());
        dm->PrepareQuery();
        dm->GetParams().ParamByName(param).SetAsString(value);
        QCOMPARE(RaisedText([&] { dm->RunQuery(); }), message);
    }

    // The journal entry lines of the same payments as the body, summed per account and branch.
    void glSummary_data() { EngineRows(); }
    void glSummary()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        dlg->CheckPrintJE->setChecked(true);
        Run(*dlg);
        // Debits of 13000 and 5000 on account 1000 equal the single credit of 18000 on account
        // 4000, so the entries balance across the two branches.
        QCOMPARE(Summary(dlg->AnalysisDM()), QStringLiteral("1000/1 13000-0 1000/2 5000-0 4000/1 0-18000"));
        // With an invoice record number: only the payments with a line on it, in the body and the summary.
        dlg->EditInvoiceRecNo->setText(QStringLiteral("6420"));
        // The same dialog runs again, so the new criterion must replace the earlier result in both
        // datasets. Only payment 2 remains, and the summary shrinks to its 5000 on each side.
        Run(*dlg);
        QCOMPARE(Payments(dlg->AnalysisDM()), QStringLiteral("2:20"));
        QCOMPARE(Summary(dlg->AnalysisDM()), QStringLiteral("1000/2 5000-0 4000/1 0-5000"));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // The printed report as text (golden file) and the same figures in the PDF.
    void report_data() { PaymentAnalysisReportRows(); }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, sort);
        QFETCH(bool, printJE);
        QFETCH(QString, golden);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        // The helper sets the sort order and journal entry option, produces the outputs and
        // returns a description of the first mismatch, or an empty text when everything agrees.
        const QString failed = PaymentAnalysisReportDiff(*dlg, sort, printJE, golden);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // One line per invoice line, byte for byte; a payment without lines writes none.
    void mailmerge_data() { EngineRows(); }
    void mailmerge()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        dlg->ComboFormat->setCurrentIndex(1);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("pay.txt"));
        const auto saved = TfmBaseReportDlg::MailmergeSaveDialog;
        // The save dialog is a static hook, replaced here so that no window opens and the file
        // goes to the temporary folder.
        TfmBaseReportDlg::MailmergeSaveDialog = [&](QWidget *, const QString &, const QString &) { return file; };
        TDMLocalPaymentAnalysis::MailmergeDelimiter = QStringLiteral("\t");
        dlg->GenerateReport(false);
        // Put back before the check below, which leaves the method on failure. The replacement
        // refers to a local variable, so it must not outlive this test.
        TfmBaseReportDlg::MailmergeSaveDialog = saved;
        const QString diff = GoldenFile::Compare(QStringLiteral("payments"), QStringLiteral("PaymentAnalysis.mailmerge.txt"),
                                                 GoldenFile::Read(file));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    void dialogDefaults_data() { EngineRows(); }
    void dialogDefaults()
    {
        QFETCH(TSqlEngine, engine);
        QVERIFY(TReportClass::IsRegistered(QStringLiteral("TrmPaymentAnalysis")));
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Payment Analysis"));
        QCOMPARE(dlg->ComboProfileType->currentText(), QStringLiteral("All Clients"));
        QCOMPARE(dlg->CheckListPayType->CheckedCount(), 2);
        QVERIFY(dlg->CheckListPayMethod->AllChecked());
        dlg->PrepareQuery();
        TParams &p = dlg->AnalysisDM().GetParams();
        QCOMPARE(p.ParamByName(QStringLiteral("PayTypeList")).AsString(), QStringLiteral(" In ('1','2')"));
        // With every method ticked the parameter stays null, meaning no restriction, while the two
        // ticked types above give an explicit list.
        QVERIFY(p.ParamByName(QStringLiteral("PayMethodList")).IsNull());
        dlg->CheckListPayMethod->SetChecked(7, false);
        dlg->PrepareQuery();
        // One unticked method is sent as an exclusion. The item at position 7 carries code 0, so a
        // position in the list is not the code itself.
        QCOMPARE(p.ParamByName(QStringLiteral("PayMethodList")).AsString(), QStringLiteral("<>'0'"));
        QCOMPARE(dlg->SubTitle().left(16), QStringLiteral("(Payment Method:"));
        // The picker's profile limits the payments to that payee.
        auto lookup = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(session.Connection.get());
        // Stands in for the profile picker, so the click returns payee 6402 without opening a
        // window.
        dlg->PickProfile = [](const QString &) { return qint64(6402); };
        dlg->BtnProfileName->click();
        Run(*dlg);
        QCOMPARE(Payments(dlg->AnalysisDM()), QStringLiteral("3:10"));
        // Nothing found says so.
        dlg->EditPaymentRecNo->setText(QStringLiteral("99"));
        QCOMPARE(RaisedText([&] { dlg->GenerateReport(true); }), QStringLiteral("Record Not Found."));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }
};

QTEST_MAIN(tst_PaymentAnalysis)
#include "tst_PaymentAnalysis.moc"
