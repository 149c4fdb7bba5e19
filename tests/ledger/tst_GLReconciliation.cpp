/*
 * Runs the reconciliation over one prepared book per engine and checks it at three levels: the
 * rows in the client module's views, the printed text and PDF, and the dialog that feeds the
 * parameters. Views condenses the module's datasets into one line, so that a whole result can be
 * compared as a string. Text prints a report from a module that has already been run. At each
 * level the order is the same: prepare the query, set or check the parameters, run it, then read
 * or print.
 */
#include "GLReconciliationFixture.h"

#include "controls/TDateEdit.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TDMAppServerClient.h"
#include "ledger/ui/reports/TDMLocalGLReconciliation.h"
#include "ledger/ui/reports/TfmGLRecDlg.h"
#include "ledger/ui/reports/TrmGLReconciliation.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "support/GoldenFile.h"

#include <QCheckBox>
#include <QTemporaryDir>
#include <QtTest>

// The reconciliation as the user gets it, over the March book of the server
// module's test: the client module's nested views, the printed report (its
// reasons and payment types as words, the banks that differ, by day when
// asked, the deposits after the period) and dialog 97.
class tst_GLReconciliation : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    static constexpr int Agency = GLReconciliationFixture::Agency;

    // Parameters are set between PrepareQuery and RunQuery. Both dates are sent as midnight at the
    // start of their day, the last day of the period included.
    static void Run(TDMLocalGLReconciliation &Dm, const QDate &From, const QDate &To, bool DiffByDay = false)
    {
        Dm.PrepareQuery();
        TParams &p = Dm.GetParams();
        p.ParamByName(QStringLiteral("FromDate")).SetValue(From.startOfDay());
        p.ParamByName(QStringLiteral("ToDate")).SetValue(To.startOfDay());
        p.ParamByName(QStringLiteral("DiffByDay")).SetAsBoolean(DiffByDay);
        Dm.RunQuery();
    }
    // "errors | bank:total[day:difference ...] ... | bank/deposit:amount ..."
    // read through the module's own views.
    static QString Views(TDMLocalGLReconciliation &Dm)
    {
        QStringList errors, banks, deposits;
        TClientDataSet &e = Dm.ErrorCDS();
        // Only the number of rows reaches the result, so 34 error rows become "34 errors" whatever
        // they contain.
        for (e.First(); !e.Eof(); e.Next())
            errors << QStringLiteral("%1/%2/%3/%4")
                          .arg(e.FieldByName(QStringLiteral("PayTypeNo"))->AsInteger())
                          .arg(e.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt())
                          .arg(e.FieldByName(QStringLiteral("RecNo"))->AsLargeInt())
                          .arg(e.FieldByName(QStringLiteral("ErrCode"))->AsInteger());
        TClientDataSet &b = Dm.BankBalCDS();
        // This view holds the days of the bank that b currently stands on, so moving b changes its
        // rows.
        TClientDataSet &d = Dm.BalanceDiffByDayCDS();
        for (b.First(); !b.Eof(); b.Next()) {
            QStringList days;
            // First() is needed for each bank, because the loop for the previous bank left the
            // view at its end. Bank 1 in March gives 03-08:700 and 03-09:-700, which add up to its
            // total of 0.
            for (d.First(); !d.Eof(); d.Next())
                days << d.FieldByName(QStringLiteral("PaymentDate"))->AsDateTime().toString(QStringLiteral("MM-dd")) +
                            QLatin1Char(':') + QString::number(d.FieldByName(QStringLiteral("Difference"))->AsLargeInt());
            banks << QStringLiteral("%1:%2[%3]")
                         .arg(b.FieldByName(QStringLiteral("BankNo"))->AsInteger())
                         .arg(b.FieldByName(QStringLiteral("Difference"))->AsLargeInt())
                         .arg(days.join(QLatin1Char(' ')));
        }
        TClientDataSet &o = Dm.DepOutPeriodCDS();
        // Amounts are whole hundredths: -2500 for deposit 303 here is the -25.00 that the report
        // prints.
        for (o.First(); !o.Eof(); o.Next())
            deposits << QStringLiteral("%1/%2:%3")
                            .arg(o.FieldByName(QStringLiteral("BankNo"))->AsInteger())
                            .arg(o.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt())
                            .arg(o.FieldByName(QStringLiteral("Amount"))->AsLargeInt());
        // Banks and deposits are filled in by one arg() call, so text inserted for the first is
        // not searched for place markers again. With no rows both are empty, which leaves the two
        // spaces in "0 errors |  | ".
        return QStringLiteral("%1 errors | %2 | %3")
            .arg(errors.size())
            .arg(banks.join(QLatin1Char(' ')), deposits.join(QLatin1Char(' ')));
    }
    // Prints straight from the module without running the query, so Run must have come first. The
    // report only borrows the module through a pointer, and its file is read while the report
    // object still exists.
    static QString Text(TDMLocalGLReconciliation &Dm, bool DiffByDay)
    {
        TrmGLReconciliation r;
        r.GLRecDM = &Dm;
        r.DiffByDay = DiffByDay;
        r.SetOutputFormat(TReportOutputFormat::ofText);
        r.GenerateReport();
        return QString::fromUtf8(GoldenFile::Read(r.ReportFileName()));
    }

private slots:
    void initTestCase()
    {
        // Fixes the date and number formats for the process, so that 4/3/2024 and 100.00 come out
        // alike on a machine with other regional settings. This has to happen before anything is
        // printed.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("M/d/yyyy");
        us.DecimalSeparator = u'.';
        us.ThousandSeparator = u',';
        TFormatSettings::SetCurrent(us);
        m_dbs.Create(QStringLiteral("glrecreport"));
        // The book is filled once per engine; the tests below only read it, so their rows can run
        // in any order.
        for (TSqlEngine e : TestDatabases::Engines())
            GLReconciliationFixture::Fill(m_dbs, e);
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    // The nested views follow the one master row, the days follow their
    // bank, and a second run on the same module shows the new rows only.
    void views_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Bank 2's total of 10000 comes from one day, 5 March, while bank 1 is listed with a
            // total of 0 because its two days differ.
            QTest::newRow(qPrintable(n + "March")) << e << QDate(2024, 3, 1) << QDate(2024, 3, 31)
                                                   << "34 errors | 1:0[03-08:700 03-09:-700] 2:10000[03-05:10000] | "
                                                      "1/303:-2500";
            // The shorter period leaves out 5 March and with it bank 2. Deposit 301 now counts as
            // outside the period, and 303 is no longer listed.
            QTest::newRow(qPrintable(n + "6 to 9 March")) << e << QDate(2024, 3, 6) << QDate(2024, 3, 9)
                                                          << "4 errors | 1:0[03-08:700 03-09:-700] | 1/301:-23500";
            QTest::newRow(qPrintable(n + "a year without records"))
                << e << QDate(2023, 1, 1) << QDate(2023, 12, 31) << "0 errors |  | ";
        }
    }
    void views()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, expected);
        TSetupSession s(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalGLReconciliation>(s.Connection.get());
        // The first run fills the module with March on purpose. Rows left over from it would show
        // in the second result, for instance 38 errors instead of 4, or 68 instead of 34 when the
        // row's own period is March again.
        Run(*dm, QDate(2024, 3, 1), QDate(2024, 3, 31));
        Run(*dm, from, to);
        QCOMPARE(Views(*dm), expected);
    }

    // The printed report as text (golden file, VESKO_UPDATE_GOLDEN=1 writes
    // it) and the same words and figures in the PDF. Bank 1's days cancel
    // over March: only bank 2 prints under the differences.
    void report_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<bool>("byDay");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QStringList>("inPdf");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // The texts listed are looked for in the PDF, while the golden file covers the whole
            // text output. The 100.00 is bank 2's total of 10000 hundredths.
            QTest::newRow(qPrintable(n + "March, bank totals"))
                << e << QDate(2024, 3, 1) << QDate(2024, 3, 31) << false << "GLReconciliation.txt"
                << QStringList{"Payment Type", "Pymt No", "Rec No", "Reason", "Payment is Journalized and should not be",
                               "Journal Entry", "Payable", "Invoice", "Withdrawal",
                               "Branch Missing On JE Posting That Affects Income Statement",
                               "Difference Between Receipts and Deposits", "Bank #2", "100.00",
                               "Item(s) not deposited in the same period as the receipt", "Deposit #303", "-25.00",
                               "4/3/2024"};
            // The same period as the row above; by day, bank 2's difference must also appear with
            // its date, 3/5/2024.
            QTest::newRow(qPrintable(n + "March, by day"))
                << e << QDate(2024, 3, 1) << QDate(2024, 3, 31) << true << "GLReconciliation.byday.txt"
                << QStringList{"Bank #2", "3/5/2024", "100.00", "Deposit #303"};
            // Without records the headings must still be there, so only headings are looked for.
            QTest::newRow(qPrintable(n + "nothing found"))
                << e << QDate(2023, 1, 1) << QDate(2023, 12, 31) << false << "GLReconciliation.empty.txt"
                << QStringList{"Payment Type", "Difference Between Receipts and Deposits",
                               "Item(s) not deposited in the same period as the receipt"};
        }
    }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(bool, byDay);
        QFETCH(QString, golden);
        QFETCH(QStringList, inPdf);
        TSetupSession s(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalGLReconciliation>(s.Connection.get());
        Run(*dm, from, to, byDay);
        // CheckReport is handed a function that builds the report, not a finished one, so it can
        // make a fresh report whenever it needs one. Each takes its data from the module run
        // above, which outlives the call. The result is a description of what differs, and empty
        // when all matches.
        const QString failed = GoldenFile::CheckReport(
            QStringLiteral("ledger"), golden,
            [&]() -> std::unique_ptr<TrmBaseReport> {
                auto r = std::make_unique<TrmGLReconciliation>();
                r->GLRecDM = dm.get();
                r->DiffByDay = byDay;
                r->ReportTitle = QStringLiteral("G/L Reconciliation");
                return r;
            },
            inPdf);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        // The bank section lists bank 2 alone, its total or its one day.
        const QString text = Text(*dm, byDay);
        // The two headings mark where the bank section starts and ends; bank numbers elsewhere in
        // the report do not count.
        const qsizetype banks = text.indexOf(QLatin1String("Difference Between Receipts and Deposits"));
        const qsizetype deposits = text.indexOf(QLatin1String("Item(s) not deposited"));
        // indexOf gives -1 for a missing heading, so this stops the test before a meaningless
        // section is cut out.
        QVERIFY(banks > 0 && deposits > banks);
        const QString bankSection = text.mid(banks, deposits - banks);
        QVERIFY(!bankSection.contains(QLatin1String("Bank #1")));
        // Only the 2023 row has no records, so the year of the start date tells whether bank 2 is
        // expected.
        QCOMPARE(bankSection.contains(QLatin1String("Bank #2")), from.year() == 2024);
        // The date belongs to the daily lines, so with bank totals only it must be absent even
        // though bank 2 is printed.
        QCOMPARE(bankSection.contains(QLatin1String("3/5/2024")), byDay && from.year() == 2024);
    }

    // Every reason and payment type has its words; codes outside print blank.
    void words_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("payType");
        QTest::addColumn<QString>("reason");
        QTest::newRow("1") << 1 << "Payment Received" << "Payment is Journalized and should not be";
        QTest::newRow("3") << 3 << "Deposit" << "Payment Is Out Of Balance";
        QTest::newRow("6") << 6 << "Payable" << "Payment Invalid for JE that affects ARC Balances";
        QTest::newRow("7") << 7 << "Journal Entry" << "Payment Invalid for JE that affects Vendor Balances";
        // Codes 15 and 20 lie past the payment types but still have a reason, so only the payment
        // type is blank; 21 is past both lists.
        QTest::newRow("15") << 15 << "" << "JE Bank G/L Account Doesn't Match Payment Bank Account";
        QTest::newRow("20") << 20 << "" << "Payment JE Does Not Reference Operating Payable G/L";
        QTest::newRow("21") << 21 << "" << "";
    }
    void words()
    {
        QFETCH(int, code);
        QFETCH(QString, payType);
        QFETCH(QString, reason);
        // Codes start at 1 and the lists at 0. value() gives an empty string for an index outside
        // the list: with 20 reasons, code 21 asks for index 20 and comes back blank.
        QCOMPARE(TrmGLReconciliation::PayTypeNames().value(code - 1), payType);
        QCOMPARE(TrmGLReconciliation::ReasonTexts().value(code - 1), reason);
        QCOMPARE(TrmGLReconciliation::ReasonTexts().size(), 20);
    }

    // Report 97: the defaults, the criteria as parameters (an empty From
    // sends day 0), a reversed range finding nothing, a date that is no date
    // refused with the edit's message, and a period without records still
    // printed, headings only.
    void dialog_data() { EngineRows(); }
    void dialog()
    {
        QFETCH(TSqlEngine, engine);
        QVERIFY(TReportClass::IsRegistered(QStringLiteral("TrmGLReconciliation")));
        TSetupSession s(m_dbs(engine), Agency);
        // The dialog is created by its number alone, with no connection passed in, so the
        // process-wide one has to be set beforehand.
        TDMAppServerClient::SetProcessConnection(s.Connection.get());
        QTemporaryDir dir;
        // The save dialog is a static hook shared by all report dialogs; the old one is kept here
        // to be put back at the end.
        const auto savedDialog = TfmBaseReportDlg::ReportSaveDialog;
        {
            std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(97, nullptr, false);
            // Gives null if number 97 is tied to another dialog class, which the next check
            // catches.
            auto *dlg = dynamic_cast<TfmGLRecDlg *>(created.get());
            QVERIFY(dlg);
            QCOMPARE(dlg->windowTitle(), QStringLiteral(" G/L Reconciliation"));
            QVERIFY(dlg->DateEdit1->text().isEmpty());
            QCOMPARE(dlg->DateEdit2->Value(), QDate::currentDate());
            QVERIFY(!dlg->CheckBoxDiffByDay->isChecked());
            QVERIFY(!dlg->TestEmptyReport());

            dlg->DateEdit1->SetValue(QDate(2024, 3, 6));
            dlg->DateEdit2->SetValue(QDate(2024, 3, 9));
            dlg->CheckBoxDiffByDay->setChecked(true);
            dlg->PrepareQuery();
            // A reference to the module's own parameters, not a copy, so the later checks through
            // p see what each new PrepareQuery has set.
            TParams &p = dlg->GLRecDM().GetParams();
            QCOMPARE(p.ParamByName(QStringLiteral("FromDate")).AsDateTime(), QDate(2024, 3, 6).startOfDay());
            QCOMPARE(p.ParamByName(QStringLiteral("ToDate")).AsDateTime(), QDate(2024, 3, 9).startOfDay());
            QVERIFY(p.ParamByName(QStringLiteral("DiffByDay")).AsBoolean());
            // Called separately because PrepareQuery only carries the dialog's criteria into the
            // parameters; the views change when the query runs.
            dlg->GLRecDM().RunQuery();
            QCOMPARE(Views(dlg->GLRecDM()), QStringLiteral("4 errors | 1:0[03-08:700 03-09:-700] | 1/301:-23500"));

            // No From date: day 0, so everything up to 9 March.
            dlg->DateEdit1->setText(QString());
            dlg->DateEdit2->SetValue(QDate(2024, 3, 9));
            dlg->PrepareQuery();
            // Day 0 of the date type is 30 December 1899.
            QCOMPARE(p.ParamByName(QStringLiteral("FromDate")).AsDateTime(), QDate(1899, 12, 30).startOfDay());
            // Opening the start brings in what lies before 6 March: four more errors, making 8,
            // and bank 2 with its difference on 5 March.
            dlg->GLRecDM().RunQuery();
            QCOMPARE(Views(dlg->GLRecDM()),
                     QStringLiteral("8 errors | 1:0[03-08:700 03-09:-700] 2:10000[03-05:10000] | 1/301:-23500"));

            // A From after the To finds nothing and is no failure.
            dlg->DateEdit1->SetValue(QDate(2024, 3, 31));
            dlg->DateEdit2->SetValue(QDate(2024, 3, 1));
            dlg->PrepareQuery();
            dlg->GLRecDM().RunQuery();
            QCOMPARE(Views(dlg->GLRecDM()), QStringLiteral("0 errors |  | "));

            // Entered as text, not through SetValue, since month 13 and day 45 cannot be held in a
            // QDate; the edit has to reject it when the report is generated.
            dlg->DateEdit2->setText(QStringLiteral("13/45/2024"));
            QCOMPARE(RaisedText([&] { dlg->GenerateReport(false); }), QStringLiteral("Invalid Date. Please enter a date such as 12/20/%1.").arg(QDate::currentDate().year()));

            // Nothing in 2023: printed all the same.
            dlg->DateEdit1->SetValue(QDate(2023, 1, 1));
            // Also replaces the bad date from the step before, which would otherwise be refused
            // again.
            dlg->DateEdit2->SetValue(QDate(2023, 12, 31));
            dlg->CheckBoxDiffByDay->setChecked(false);
            const QString file = dir.filePath(QStringLiteral("glrec.txt"));
            QString proposed;
            // Answers in place of the user: it notes the proposed name, picks the text format and
            // returns the path. The format index counts from 1, hence the + 1 on the enum value.
            TfmBaseReportDlg::ReportSaveDialog = [&](QWidget *, const QString &Name, int &Index) {
                proposed = Name;
                Index = int(TReportOutputFormat::ofText) + 1;
                return file;
            };
            // Makes GenerateReport write to a file, which is what leads it to the hook above.
            dlg->OutputAction = TOutputAction::oaExportToFile;
            // RaisedText gives the message of an error raised by the call, so an empty string
            // means that none was.
            QCOMPARE(RaisedText([&] { dlg->GenerateReport(false); }), QString());
            // The same golden file as the "nothing found" row of report(), so the dialog's route
            // and a report built by hand must give the same text.
            const QString diff =
                GoldenFile::Compare(QStringLiteral("ledger"), QStringLiteral("GLReconciliation.empty.txt"),
                                    GoldenFile::Read(file));
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
            // The file is named after the title, the caption without its lead space.
            QVERIFY2(proposed.startsWith(QLatin1Char('G')) && proposed.endsWith(QLatin1String("Reconciliation")),
                     qPrintable(proposed));

            // All three criteria differ from their defaults or were changed on the way, so this
            // shows that Reset brings back an empty From, today as To and an unchecked box.
            dlg->Reset(false);
            QVERIFY(dlg->DateEdit1->text().isEmpty());
            QCOMPARE(dlg->DateEdit2->Value(), QDate::currentDate());
            QVERIFY(!dlg->CheckBoxDiffByDay->isChecked());
        }
        // The replacement hook refers to file and proposed, which ended with the block above, so
        // it must not stay in place.
        TfmBaseReportDlg::ReportSaveDialog = savedDialog;
        // The connection belongs to the session s, which ends with this function; the process must
        // not go on pointing to it.
        TDMAppServerClient::SetProcessConnection(nullptr);
    }
};

QTEST_MAIN(tst_GLReconciliation)
#include "tst_GLReconciliation.moc"
