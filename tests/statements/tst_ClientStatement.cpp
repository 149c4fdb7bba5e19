/*
 * Statements are printed here by two routes. The direct one sets parameters with SetParams, runs
 * the data module and gives its dataset to a report from MakeReport. The dialog route installs the
 * session's connection as the process connection, works the controls, clicks a button and reads
 * what reached the preview, a folder or a mail sender; the connection is taken away again after
 * the dialog is gone. initTestCase fills books that the tests share and fixes the clock and the
 * date format for the whole run. Tests that replace a static hook put the old one back, because
 * later tests run in the same process.
 */
#include "controls/QueryThreadTestModules.h"
#include "support/BatchPrintRun.h"
#include "reporting/engines/TableReadBack.h"
#include "support/GoldenFile.h"
#include "support/PrintedValues.h"
#include "support/ReportFixture.h"
#include "support/SmtpTestServer.h"

#include "controls/TDateEdit.h"
#include "controls/TShellActions.h"
#include "controls/TDecimalEdit.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "controls/TfmReportProcessingDlg.h"
#include "foundation/net/BaseEmail.h"
#include "foundation/net/SMTPEmail.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TBatchRepFieldList.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "profiles/client/TDMLocalSelectProfile.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/dialogs/TReportSessionValues.h"
#include "reporting/layout/TSDText.h"
#include "reporting/layout/TSectionDesigner.h"
#include "reporting/preview/TfmRPPPreviewMultiPDF.h"
#include "statements/server/TBalanceAging.h"
#include "statements/ui/TDMLocalClientBalances.h"
#include "statements/ui/TDMLocalClientStatement.h"
#include "statements/ui/TfmClientStmtDlg.h"
#include "statements/ui/TrmClientStatement.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// Client statements over the report books: the printed kinds against golden
// files, the account balance against the client balance report, and report
// 72's dialog offscreen (criteria, messages, one output per client, batch,
// cancel, remarks prompt).
class tst_ClientStatement : public QObject
{
    Q_OBJECT

    TReportFixture m_books;

    // An aggregate, so a test can write {kind, client, from}. Client 0 and an empty From mean no
    // limit: SetParams then leaves those parameters unset.
    struct TCriteria
    {
        int Kind = 0;
        qint64 Client = 0;
        QString From;
    };
    // Maps the dialog's kind to the query's report type. Each wide kind shares the type of its
    // narrow one, as only the layout differs: 2 and 3 both give 1, and 4 gives 2. A kind outside
    // the list gives 0.
    static int ReportType(int Kind) { return QList<int>{0, 0, 1, 1, 2, 3}.value(Kind); }
    static void SetParams(TDMLocalClientStatement &Dm, const TCriteria &C)
    {
        // The parameters are filled after PrepareQuery and before RunQuery, which is left to the
        // caller.
        Dm.PrepareQuery();
        TParams &p = Dm.GetParams();
        p.ParamByName(QStringLiteral("ReportType")).SetAsInteger(ReportType(C.Kind));
        // The dialog's default submit-to codes.
        p.ParamByName(QStringLiteral("SubmitToList")).SetAsString(QStringLiteral("A,S"));
        if (C.Client > 0)
            p.ParamByName(QStringLiteral("ClientNo")).SetValue(C.Client);
        // The ISO text becomes midnight at the start of that day, so 2024-02-01 takes in the whole
        // of 1 February.
        if (!C.From.isEmpty())
            p.ParamByName(QStringLiteral("IssueDateFrom")).SetValue(QDateTime(QDate::fromString(C.From, Qt::ISODate), QTime(0, 0)));
    }
    // A statement as the dialog sets it up with its defaults for the kind.
    static std::unique_ptr<TrmClientStatement> MakeReport(TDMLocalClientStatement &Dm, int Kind, bool Group,
                                                          bool Segments = false)
    {
        auto r = std::make_unique<TrmClientStatement>();
        // The report keeps plain pointers to the module and its dataset, so the module has to
        // outlive it. The dataset is not rewound here: a caller that has already printed from it
        // goes back to the first record itself.
        r->LocalClientStatementDM = &Dm;
        r->ReportDMDataset = Dm.GetMainQueryDataset();
        r->StmtFormat = Kind;
        r->GroupFormat = Group;
        r->PrintSegments = Segments;
        r->PrintUnapplied = true;
        r->ColItinerary = true;
        // Fare savings gives up the remarks column for the high fare and the two savings columns.
        // The behaviour test checks that the dialog ticks its boxes in the same way, so a change
        // to the defaults there belongs here too.
        const bool savings = Kind == TrmClientStatement::kFareSavings;
        r->ColClientRemarks = !savings;
        r->ColHighFare = r->ColSavings = r->ColSavingsPct = savings;
        r->BaseStmtMsg = QStringLiteral("Please remit promptly.");
        r->ReportTitle = QStringLiteral("Client Statement");
        // The wide kinds and fare savings get the smaller type. The other kinds keep the size the
        // report starts with.
        if (Kind == TrmClientStatement::kStatementWide || Kind == TrmClientStatement::kSummaryWide ||
            Kind == TrmClientStatement::kFareSavings)
            r->FontSize = 8;
        return r;
    }
    static QString PrintText(TrmBaseReport &R)
    {
        R.SetOutputFormat(TReportOutputFormat::ofText);
        R.GenerateReport();
        // Latin-1 turns each byte into one character, so reading the file cannot fail on its
        // encoding.
        return QString::fromLatin1(GoldenFile::Read(R.ReportFileName()));
    }
    // The amount printed after Caption.
    static QString Amount(const QString &Text, const QString &Caption)
    {
        // Takes the first line holding the caption and everything after it, trimmed: "Account
        // Balance    275.00" gives "275.00". With no such line the result is a text that equals no
        // amount, so the comparison fails and shows why.
        for (const QString &line : Text.split(u'\n'))
            if (line.contains(Caption))
                return line.section(Caption, 1).trimmed();
        return QStringLiteral("<none>");
    }

private slots:
    void initTestCase()
    {
        m_books.Create(QStringLiteral("clstmtui"));
        // Each engine gets its own copy of the same books, which lets the data rows expect the
        // same golden file from both.
        for (TSqlEngine e : TestDatabases::Engines())
            TReportFixture::FillStatementBooks(
                [&](const QString &Sql, const QVariantMap &Params) { m_books.Dbs.Exec(e, Sql, Params); });
        TBalanceAging::SetClock(&m_books.Clock);
        // Set for the whole run, without a guard. The goldens and the dates typed into the dialog
        // are both in this format.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        TGlobalLookupLists::Instance().AllowedBranchList = QStringLiteral("*");
    }
    void cleanupTestCase()
    {
        // The clock belongs to m_books, so the aging code lets go of it before the fixture is torn
        // down.
        TBalanceAging::SetClock(nullptr);
        m_books.Dbs.Clear();
    }

    // The kinds printed as text against their golden files, and in the PDF.
    void report_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("client");
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("group");
        QTest::addColumn<QString>("golden");
        // The golden file holds the text output; these are the words looked for in the PDF of the
        // same report.
        QTest::addColumn<QStringList>("inPdf");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // The part payment under the fares and the sub-total it brings; credit left.
            QTest::newRow(qPrintable(n + "open items")) << e << 0 << qint64(104) << "" << false
                                                        << "ClientStatement.open.txt"
                                                        << QStringList{"Less Partial Payment", "-40.00",
                                                                       "Available Credit", "890.00"};
            // Sales, refund, a free booking, voucher and money on account.
            QTest::newRow(qPrintable(n + "open items with credits"))
                << e << 0 << qint64(105) << "" << false << "ClientStatement.credits.txt"
                << QStringList{"Total Vouchers", "Total Unapplied", "Account Balance", "275.00", "Credit voucher"};
            // Open items before the from date make the beginning balance; no credit line.
            QTest::newRow(qPrintable(n + "summary")) << e << 2 << qint64(101) << "2024-02-01" << false
                                                     << "ClientStatement.summary.txt"
                                                     << QStringList{"Beginning Balance", "1,200.00", "New York JFK"};
            // The period's payments by pay method; no credit line for a summary.
            QTest::newRow(qPrintable(n + "summary with payments")) << e << 3 << qint64(104) << "2024-03-01" << false
                                                                   << "ClientStatement.payments.txt"
                                                                   << QStringList{"Payment Date", "Cash", "30.00"};
            // Savings columns, no totals block, only the remarks.
            QTest::newRow(qPrintable(n + "fare savings")) << e << 4 << qint64(101) << "" << false
                                                          << "ClientStatement.savings.txt"
                                                          << QStringList{"Savings", "16.7%", "Please remit promptly."};
            // With no high fare to divide by, the percentage prints as 0.0%. SavingsFraction gives
            // 0 for a high fare of 0 as long as the fare itself is not 0.
            QTest::newRow(qPrintable(n + "fare savings without fares")) << e << 4 << qint64(105) << "" << false
                                                                        << "ClientStatement.savings.zero.txt"
                                                                        << QStringList{"High Fare", "-50.00", "0.0%"};
            // Here the part payment stands in a column of its own as 40.00, while the open items
            // statement of the same client deducts it as -40.00.
            QTest::newRow(qPrintable(n + "statement-summary")) << e << 5 << qint64(104) << "" << false
                                                               << "ClientStatement.stmtsummary.txt"
                                                               << QStringList{"Part Pay Amt", "40.00", "Total Open"};
            // Every client in one report; remarks once, after the group totals.
            QTest::newRow(qPrintable(n + "group")) << e << 0 << qint64(0) << "" << true << "ClientStatement.group.txt"
                                                   << QStringList{"Acme Travel", "Echo Corp", "Group Totals",
                                                                  "Group Account Balance"};
        }
    }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, kind);
        QFETCH(qint64, client);
        QFETCH(QString, from);
        QFETCH(bool, group);
        QFETCH(QString, golden);
        QFETCH(QStringList, inPdf);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalClientStatement>(session.Connection.get());
        SetParams(*dm, {kind, client, from});
        dm->RunQuery();
        // Stops the test before an empty result could be printed and compared.
        QVERIFY(dm->GetMainQueryDataset()->RecordCount() > 0);
        // CheckReport gets a way to make reports rather than a finished one. Each print then
        // starts with a fresh report and a dataset back on its first record; without First() a
        // second print would begin where the last one ended.
        const QString failed = GoldenFile::CheckReport(QStringLiteral("statements"), golden, [&]() -> std::unique_ptr<TrmBaseReport> {
            dm->GetMainQueryDataset()->First();
            // Segments are asked for with the narrow summary only, so the wide summary with
            // payments prints without them.
            return MakeReport(*dm, kind, group, kind == TrmClientStatement::kSummary);
        }, inPdf);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        if (kind == TrmClientStatement::kFareSavings) {
            QString text;
            {
                // The golden check has already run through the dataset, so it is rewound once more
                // for this extra print.
                dm->GetMainQueryDataset()->First();
                auto r = MakeReport(*dm, kind, group);
                text = PrintText(*r);
            }
            // A golden file shows what is printed; this loop names what must stay out of a savings
            // report, so an unwanted totals block is reported by its caption.
            for (const char *absent : {"Account Balance", "Total Open", "Voucher No", "Payment Date"})
                QVERIFY2(!text.contains(QLatin1String(absent)), absent);
        }
    }

    // The statement as a spreadsheet and an HTML page, read through their cells: the
    // invoice number under "Invoice No", each booking's values under their headings on
    // one row, the headings once, and each total on a row of its own with its label.
    void reportAsTables_data() { EngineRows(); }
    void reportAsTables()
    {
        using namespace TableReadBack;
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalClientStatement>(session.Connection.get());
        SetParams(*dm, {0, 104, QString()});
        dm->RunQuery();
        // Prints the same query result again in another format. The report object ends with the
        // call but its file stays on disk, so the caller reads it and then removes it.
        auto print = [&](TReportOutputFormat Format) {
            dm->GetMainQueryDataset()->First();
            auto r = MakeReport(*dm, 0, false);
            r->SetOutputFormat(Format);
            r->GenerateReport();
            return r->ReportFileName();
        };
        const QString xlsx = print(TReportOutputFormat::ofXLS);
        const TSheet sheet = ReadSheet(xlsx);
        QFile::remove(xlsx);
        QMap<QString, int> master, detail;
        // HeadingRows notes the column of each heading in the map, and the lookups below go by
        // those columns. Exactly one heading row is accepted, so headings repeated on a later page
        // would fail.
        QCOMPARE(HeadingRows(sheet, {QStringLiteral("Issue Dt"), QStringLiteral("Invoice No")}, master).size(), 1);
        const QStringList headings = {QStringLiteral("Ticket No"), QStringLiteral("Passenger"), QStringLiteral("Vendor"),
            QStringLiteral("Start Dt"), QStringLiteral("Itinerary"), QStringLiteral("Fare"), QStringLiteral("Remarks")};
        QCOMPARE(HeadingRows(sheet, headings, detail).size(), 1);
        for (const char *invoice : {"7001", "7002"}) {
            const int row = RowWith(sheet, master[QStringLiteral("Invoice No")], QLatin1String(invoice));
            QVERIFY2(row >= 0, invoice);
            // The issue date has to be a number in the sheet, as a date written as text could not
            // be sorted or calculated with.
            QVERIFY(sheet.value(row).value(master[QStringLiteral("Issue Dt")]).IsNumber);
        }
        // The booking's row is found by its passenger, and vendor and fare are then read from that
        // same row. A value that slipped to a neighbouring row or column is caught this way.
        const int three = RowWith(sheet, detail[QStringLiteral("Passenger")], QStringLiteral("DELTA/THREE"));
        QVERIFY(three >= 0);
        QCOMPARE(sheet.value(three).value(detail[QStringLiteral("Vendor")]).Text, QStringLiteral("Hotel Rex"));
        QCOMPARE(sheet.value(three).value(detail[QStringLiteral("Fare")]).Number, 100.0);
        // Each label must have exactly one number beside it, because the whole list is compared.
        // The part payment of 40 counts as -40, and what stays open, 110, is also the account
        // balance.
        QCOMPARE(NumbersBeside(sheet, QStringLiteral("Less Partial Payments")), QList<double>{-40});
        QCOMPARE(NumbersBeside(sheet, QStringLiteral("Total Open")), QList<double>{110});
        QCOMPARE(NumbersBeside(sheet, QStringLiteral("Account Balance")), QList<double>{110});
        QCOMPARE(NumbersBeside(sheet, QStringLiteral("Available Credit")), QList<double>{890});

        const QString htm = print(TReportOutputFormat::ofHTM);
        const QStringList rows = HtmlRows(ReadHtmlTables(htm));
        QFile::remove(htm);
        // HtmlRows joins the cells of a row with bars, so this finds the headings in one row,
        // complete and in order.
        QVERIFY2(rows.contains(headings.join(u'|')), qPrintable(rows.join(u'\n')));
        // value(0) gives an empty string when no row matches, so a missing booking fails the check
        // with all rows listed instead of reading past the end.
        QVERIFY2(rows.filter(QStringLiteral("|DELTA/THREE|Hotel Rex|")).value(0).contains(QLatin1String("|100.00|")),
            qPrintable(rows.join(u'\n')));
        QVERIFY2(rows.filter(QStringLiteral("|Total Open|110.00|")).size() == 1, qPrintable(rows.join(u'\n')));
    }

    // Every value the statement's rows print is in its PDF whole: the ticket number a client
    // reconciles with, names, dates, city names and amounts, in the standard, savings,
    // summary (segments) and group layouts.
    void valuesWholeInPdf_data()
    {
        // Client 0 with group set puts all clients in one report. Each row looks for the ticket
        // number, so a layout whose column is too narrow for it fails.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("client");
        QTest::addColumn<bool>("group");
        QTest::addColumn<QStringList>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "statement")) << e << 0 << qint64(101) << false
                                                       << QStringList{"0011234567", "SMITH/JOHN", "C10021"};
            QTest::newRow(qPrintable(n + "fare savings")) << e << 4 << qint64(101) << false
                                                          << QStringList{"0011234567", "16.7%"};
            QTest::newRow(qPrintable(n + "summary")) << e << 2 << qint64(101) << false
                                                     << QStringList{"0011234567", "New York JFK", "Los Angeles"};
            QTest::newRow(qPrintable(n + "group")) << e << 0 << qint64(0) << true
                                                   << QStringList{"0011234567", "ECHO/FREE"};
        }
    }
    void valuesWholeInPdf() { ValuesWhole(TReportOutputFormat::ofPDF); }
    // The same in the RTF a word processor opens.
    void valuesWholeInRtf_data() { valuesWholeInPdf_data(); }
    void valuesWholeInRtf() { ValuesWhole(TReportOutputFormat::ofRTF); }
    // Qt Test runs only slots without arguments, so this helper is not taken for a test although
    // it stands among the slots. QFETCH reads the row of the test that called it, which is why
    // both callers need the same columns. A failed check returns from here only, and the callers
    // have nothing left to do after it.
    void ValuesWhole(TReportOutputFormat Format)
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, kind);
        QFETCH(qint64, client);
        QFETCH(bool, group);
        QFETCH(QStringList, expected);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalClientStatement>(session.Connection.get());
        SetParams(*dm, {kind, client, QString()});
        dm->RunQuery();
        dm->GetMainQueryDataset()->First();
        // Segments follow the same rule as in report(): on for the narrow summary, off for the
        // rest.
        auto r = MakeReport(*dm, kind, group, kind == TrmClientStatement::kSummary);
        // Gives back what was not found, so an empty result means that each expected value is
        // there in full.
        const QString missing = PrintedValues::PrintAndCheck(*r, expected, nullptr, Format);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }

    // Through the dialog's preview: the group statement, standard and fare savings, shows
    // each ticket number whole.
    void ticketsWholeFromDialog_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("type");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "statement")) << e << 0;
            QTest::newRow(qPrintable(n + "fare savings")) << e << int(TrmClientStatement::kFareSavings);
        }
    }
    void ticketsWholeFromDialog()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, type);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        // The dialog finds its server through the process connection, so this comes before the
        // dialog is built. The inner block destroys the dialog before the connection is withdrawn.
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        QSet<QString> words;
        {
            TfmClientStmtDlg dlg;
            dlg.ComboBoxType->setCurrentIndex(type);
            dlg.ComboBoxFormat->setCurrentIndex(TfmClientStmtDlg::fmGroup);
            TfmRPPPreviewMultiPDF preview(nullptr, false);
            // The dialog is given the test's own preview, so the finished reports can be read from
            // it after the click.
            dlg.PreviewDlg = &preview;
            dlg.btnPreview->click();
            QCOMPARE(preview.ReportComboBox->count(), 1);
            // Field 1 of a preview entry is its PDF file; perClientPreview also reads field 4, the
            // e-mail address, and field 7, the name.
            words = PrintedValues::PdfWords(preview.ReportField(0, 1));
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
        // The words form a set, so contains() asks for a whole word: a ticket number cut to
        // 00112345 would not count as 0011234567.
        for (const char *ticket : {"C10021", "SMITH/JOHN", "ECHO/FREE"})
            QVERIFY2(words.contains(QLatin1String(ticket)), ticket);
        QVERIFY(words.contains(QStringLiteral("0011234567")));
    }

    // "Savings Pct": both fares 0 leave the cell blank.
    void savingsFraction_data()
    {
        QTest::addColumn<qint64>("high");
        QTest::addColumn<qint64>("fare");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<double>("fraction");
        // The fraction is the saving over the high fare: (12000 - 10000) / 12000 is 0.1667,
        // printed as 16.7%. With a high fare of 0 there is nothing to divide by and the fraction
        // is 0.
        QTest::newRow("high fare above") << qint64(12000) << qint64(10000) << true << 2000.0 / 12000.0;
        QTest::newRow("no high fare") << qint64(0) << qint64(10000) << true << 0.0;
        QTest::newRow("both fares 0") << qint64(0) << qint64(0) << false << 0.0;
        QTest::newRow("refund") << qint64(0) << qint64(-5000) << true << 0.0;
    }
    void savingsFraction()
    {
        QFETCH(qint64, high);
        QFETCH(qint64, fare);
        QFETCH(bool, shown);
        QFETCH(double, fraction);
        // Starts at a value no row expects. It is compared only when the function says the cell is
        // shown, so what it holds for a blank cell is left open.
        double got = -1;
        QCOMPARE(TrmClientStatement::SavingsFraction(high, fare, got), shown);
        if (shown)
            QCOMPARE(got, fraction);
    }

    // The statement of open items with the dialog's defaults ends with the
    // same account balance as the client balance report's balance due.
    void balanceAgreesWithBalances_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("client");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "sales, refund, voucher, part payment, credit")) << e << qint64(105) << "275.00";
            QTest::newRow(qPrintable(n + "part payment")) << e << qint64(104) << "110.00";
            // Money on account alone still has to bring one record for the client, and the balance
            // turns negative: the agency owes the client 50.00.
            QTest::newRow(qPrintable(n + "money on account only")) << e << qint64(103) << "-50.00";
        }
    }
    void balanceAgreesWithBalances()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, client);
        QFETCH(QString, expected);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalClientStatement>(session.Connection.get());
        SetParams(*dm, {0, client, QString()});
        dm->RunQuery();
        QCOMPARE(dm->GetMainQueryDataset()->RecordCount(), 1);
        // The report goes out of scope before the second module is opened on the same connection.
        QString statement;
        {
            auto r = MakeReport(*dm, 0, false);
            statement = Amount(PrintText(*r), QStringLiteral("Account Balance"));
        }
        auto balances = TDMBaseLocalDatasnap::Create<TDMLocalClientBalances>(session.Connection.get());
        balances->PrepareQuery();
        TParams &p = balances->GetParams();
        p.ParamByName(QStringLiteral("Format")).SetAsInteger(0);
        // Aging is off and the format is the plain one, so the single record's balance due is the
        // figure to compare.
        p.ParamByName(QStringLiteral("Aging")).SetAsInteger(0);
        p.ParamByName(QStringLiteral("SortBy")).SetAsInteger(0);
        p.ParamByName(QStringLiteral("ClientNo")).SetValue(client);
        balances->RunQuery();
        QCOMPARE(balances->GetMainQueryDataset()->RecordCount(), 1);
        // The balance due is in cents: 27500 becomes "275.00" in the comparison below.
        const qint64 due = balances->BalanceDue();
        QCOMPARE(statement, expected);
        // The English locale puts commas between thousands, so they are removed from both sides
        // before the texts are compared. The statement's own text is compared as printed.
        QCOMPARE(QLocale(QLocale::English).toString(double(due) / 100.0, 'f', 2).remove(u','),
                 QString(expected).remove(u','));
    }

    // Report 72's dialog: its criteria as request parameters.
    void criteria_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("clientTypes");
        QTest::addColumn<QString>("submitTo");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<QString>("sent");
        // Both client types checked means no restriction, so nothing is sent for them. The default
        // submit-to items 0 and 1 give list C with compare value 8, while item 2 alone, in the
        // last row, gives the same list with 7. The list therefore says nothing without its
        // compare value, and the test joins the two.
        QTest::newRow("defaults") << 0 << 0 << "0,1" << "0,1" << "" << ""
                                  << "type 0 client - submit C/8 group - min -";
        // With all three codes checked no submit-to list is sent. The minimum is typed as 12.50
        // and sent in cents, 1250.
        QTest::newRow("summary, individuals, all codes") << 2 << 0 << "0" << "0,1,2" << "" << "12.50"
                                                         << "type 1 client I submit - group - min 1250";
        // No code checked sends no list either, just like all of them. The group name typed in
        // small letters is sent in capitals.
        QTest::newRow("group of a batch, commercial, no code")
            << 4 << 2 << "1" << "" << "vip" << "" << "type 2 client C submit - group VIP min -";
        // A named group leaves the minimum off.
        QTest::newRow("statement-summary, group named") << 5 << 1 << "0,1" << "2" << "vip" << "5.00"
                                                        << "type 3 client - submit C/7 group VIP min -";
    }
    void criteria()
    {
        QFETCH(int, kind);
        QFETCH(int, format);
        QFETCH(QString, clientTypes);
        QFETCH(QString, submitTo);
        QFETCH(QString, group);
        QFETCH(QString, minimum);
        QFETCH(QString, sent);
        // One engine is enough, as the test reads the parameters and never runs the query.
        TSetupSession session(m_books.Dbs(TestDatabases::Engines().front()), TReportFixture::Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        {
            QVERIFY(TShellActions::HasReport(72));
            // Created by report number, as the application does it, so the registration of 72 is
            // tested along with the dialog.
            std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(72, nullptr, false);
            auto *dlg = dynamic_cast<TfmClientStmtDlg *>(created.get());
            QVERIFY(dlg);
            dlg->ComboBoxType->setCurrentIndex(kind);
            dlg->ComboBoxFormat->setCurrentIndex(format);
            // Clears the list first, because the dialog starts with defaults checked. Skipping
            // empty parts matters for "": it would otherwise become one empty item, read as 0, and
            // tick the first entry.
            auto tick = [](TVKComboCheckList *L, const QString &Items) {
                L->SetAllChecked(false);
                for (const QString &i : Items.split(u',', Qt::SkipEmptyParts))
                    L->SetChecked(i.toInt(), true);
            };
            tick(dlg->ComboBoxClientType, clientTypes);
            tick(dlg->ListBoxSubmitTo, submitTo);
            dlg->EditGroupBatch->setEditText(group);
            dlg->EditMinTotalOpen->setText(minimum);
            dlg->PrepareQuery();
            TParams &p = dlg->ClientStatementDM().GetParams();
            // A null parameter shows as "-", which keeps a value that is not sent apart from one
            // sent empty.
            auto v = [&p](const char *Name) {
                const TParam &x = p.ParamByName(QString::fromLatin1(Name));
                return x.IsNull() ? QStringLiteral("-") : x.AsString();
            };
            QString list = v("SubmitToList");
            if (list != QLatin1String("-"))
                list += u'/' + v("SubmitToListCompare");
            QCOMPARE(QStringLiteral("type %1 client %2 submit %3 group %4 min %5")
                         .arg(v("ReportType"), v("ClientType"), list, v("ClientGroupBatch"), v("MinTotalOpen")),
                     sent);
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // Statement and summary print portrait only; the wide kinds select landscape; fare
    // savings and the statement summary leave the choice to the user.
    void orientationByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("orientation");
        QTest::newRow("statement portrait only") << int(TrmClientStatement::kStatement) << false << 0;
        QTest::newRow("statement wide landscape") << int(TrmClientStatement::kStatementWide) << true << 1;
        QTest::newRow("summary portrait only") << int(TrmClientStatement::kSummary) << false << 0;
        QTest::newRow("summary wide landscape") << int(TrmClientStatement::kSummaryWide) << true << 1;
        QTest::newRow("fare savings may be landscape") << int(TrmClientStatement::kFareSavings) << true << 1;
        QTest::newRow("statement summary keeps the choice") << int(TrmClientStatement::kStatementSummary) << true << 1;
    }
    void orientationByKind()
    {
        QFETCH(int, kind);
        QFETCH(bool, enabled);
        QFETCH(int, orientation);
        TSetupSession session(m_books.Dbs(TestDatabases::Engines().front()), TReportFixture::Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        {
            TfmClientStmtDlg dlg;
            // From a wide kind, so that landscape is the choice in hand.
            dlg.ComboBoxType->setCurrentIndex(TrmClientStatement::kStatementWide);
            // For statement wide this changes nothing, and the result comes from the line before.
            // Fare savings and the statement summary show 1 because they keep the landscape in
            // hand, while the narrow kinds go back to 0 and lock the choice.
            dlg.ComboBoxType->setCurrentIndex(kind);
            QCOMPARE(dlg.cbOrientation->isEnabled(), enabled);
            QCOMPARE(dlg.cbOrientation->currentIndex(), orientation);
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // Kind and format changes, and the refusals.
    void behaviour()
    {
        TSetupSession session(m_books.Dbs(TestDatabases::Engines().front()), TReportFixture::Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        // The session's profile picker answers the client edit.
        auto picker = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(session.Connection.get());
        {
            // One dialog is used for all the steps below, and each step starts from the state the
            // one before it left. Moving a step changes what the later checks see.
            TfmClientStmtDlg dlg;
            QVERIFY(!dlg.cbOrientation->isEnabled());
            QVERIFY(dlg.CheckBoxItinerary->isChecked() && dlg.CheckBoxClientRemarks->isChecked());
            dlg.ComboBoxType->setCurrentIndex(TrmClientStatement::kSummaryWide);
            QVERIFY(dlg.cbOrientation->isEnabled());
            QCOMPARE(dlg.cbOrientation->currentIndex(), 1);
            dlg.ComboBoxType->setCurrentIndex(TrmClientStatement::kFareSavings);
            QVERIFY(dlg.cbOrientation->isEnabled());
            QVERIFY(!dlg.CheckBoxClientRemarks->isChecked());
            QVERIFY(dlg.CheckBoxHighFare->isChecked() && dlg.CheckBoxSavings->isChecked() &&
                    dlg.CheckBoxSavingsPct->isChecked());
            QCOMPARE(dlg.Title(), QStringLiteral("Client Fare Savings"));
            // Going back has to undo what fare savings changed: the remarks are on again and the
            // savings columns off.
            dlg.ComboBoxType->setCurrentIndex(TrmClientStatement::kStatement);
            QVERIFY(dlg.CheckBoxClientRemarks->isChecked() && !dlg.CheckBoxSavings->isChecked());

            // Single: a client, no group; the other formats the reverse.
            QVERIFY(dlg.EditClientName->isEnabled() && !dlg.EditGroupBatch->isEnabled());
            QVERIFY(dlg.EditMinTotalOpen->isEnabled());
            // Choosing one client makes a minimum for the open total pointless, so the field is
            // locked. Moving to the group format unlocks it again, although the client number
            // stays in the disabled edit and is still 104 when the criteria are saved further
            // down.
            dlg.EditClientName->SetProfileNo(104);
            QVERIFY(!dlg.EditMinTotalOpen->isEnabled());
            dlg.ComboBoxFormat->setCurrentIndex(TfmClientStmtDlg::fmGroup);
            QVERIFY(!dlg.EditClientName->isEnabled() && dlg.EditGroupBatch->isEnabled());
            QVERIFY(dlg.EditMinTotalOpen->isEnabled());
            QCOMPARE(dlg.Title(), QStringLiteral("Group Client Statement"));

            // Saved criteria reach the group name though Single keeps it disabled.
            dlg.ComboBoxFormat->setCurrentIndex(TfmClientStmtDlg::fmSingle);
            // Goes through the path for stored criteria rather than typing, which the disabled
            // control would not take from a user.
            dlg.SetControlValue(QStringLiteral("EditGroupBatch"), QStringLiteral("VIP"), 0);
            QCOMPARE(dlg.EditGroupBatch->currentText(), QStringLiteral("VIP"));
            QVERIFY(!dlg.EditGroupBatch->isEnabled());

            // Criteria saved and restored.
            dlg.ComboBoxType->setCurrentIndex(TrmClientStatement::kSummary);
            dlg.EditPassenger->setText(QStringLiteral("SMITH"));
            dlg.CheckBoxPrintSegments->setChecked(true);
            TBatchRepFieldList saved;
            dlg.GetControlValues(saved, false);
            // The reset proves the restore: without it the controls would still hold the values
            // just saved, and SetControlValues could do nothing and pass.
            dlg.Reset(false);
            QCOMPARE(dlg.ComboBoxType->currentIndex(), 0);
            dlg.SetControlValues(saved);
            QCOMPARE(dlg.ComboBoxType->currentIndex(), int(TrmClientStatement::kSummary));
            QCOMPARE(dlg.EditPassenger->text(), QStringLiteral("SMITH"));
            QVERIFY(dlg.CheckBoxPrintSegments->isChecked());
            QCOMPARE(dlg.EditClientName->ProfileNo(), qint64(104));

            // The client lookup takes only the checked client types.
            dlg.ComboBoxClientType->SetChecked(1, false);
            // Item 1 is the commercial type, so individuals are left.
            QCOMPARE(dlg.EditClientName->ProfileTypes, TProfileTypes(prIndividual));
            dlg.ComboBoxClientType->SetAllChecked(true);
            QCOMPARE(dlg.EditClientName->ProfileTypes, TProfileTypes(prIndividual | prCommercial));

            // The client picker gets the typed text.
            const auto savedPick = TfmClientStmtDlg::PickClient;
            QString typed;
            // The hook stands in for the picker window, which would wait for a user. It notes the
            // text it is given and answers with client 101.
            TfmClientStmtDlg::PickClient = [&](const QString &Name) {
                typed = Name;
                return qint64(101);
            };
            // Number 0 leaves a name that is typed but belongs to no client yet. After the click
            // the edit has to hold the number the picker returned.
            dlg.EditClientName->SetProfileNameAndNo(QStringLiteral("Acm"), 0);
            dlg.ClientButton->click();
            TfmClientStmtDlg::PickClient = savedPick;
            QCOMPARE(typed, QStringLiteral("Acm"));
            QCOMPARE(dlg.EditClientName->ProfileNo(), qint64(101));
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    void messages_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("prompt");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("batchRefused");
        // An empty text in the last two columns means the dialog raises no objection. The dates
        // are typed as month, day, year, so this range runs from 10 March back to 1 March.
        QTest::newRow("to before from") << "03/10/2024" << "03/01/2024" << false << "Invalid Date Range." << "";
        // The same day at both ends is a valid range of one day.
        QTest::newRow("one day") << "03/10/2024" << "03/10/2024" << false << "" << "";
        QTest::newRow("open end") << "" << "03/01/2024" << false << "" << "";
        // The prompt is fine with a user at the screen, so Validate accepts it. An unattended
        // batch has nobody to answer, and OkToBatch refuses with this message.
        QTest::newRow("prompt checked") << "" << "" << true << ""
                                        << "Cannot Submit Batch With \"Prompt For Stmt Remarks\" Checked";
    }
    void messages()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, prompt);
        QFETCH(QString, refused);
        QFETCH(QString, batchRefused);
        TSetupSession session(m_books.Dbs(TestDatabases::Engines().front()), TReportFixture::Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        {
            TfmClientStmtDlg dlg;
            dlg.EditDate1->setText(from);
            dlg.EditDate2->setText(to);
            dlg.CheckBoxPromptRemarks->setChecked(prompt);
            QCOMPARE(RaisedText([&] { dlg.Validate(); }), refused);
            QString msg;
            // OkToBatch has to agree with its message: true with the text left empty, or false
            // with the reason.
            QCOMPARE(dlg.OkToBatch(msg), batchRefused.isEmpty());
            QCOMPARE(msg, batchRefused);
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // One statement per client in the preview: named after the client or its
    // ID, to the client's e-mail or its agent's.
    void perClientPreview_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("order");
        QTest::addColumn<bool>("agentEmail");
        QTest::addColumn<QString>("names");
        QTest::addColumn<QString>("acmeEmail");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // The client is called "Baker, Anna", and the comma becomes a dash in the file name.
            // That also keeps it from being taken for a separator in this comma-joined list.
            QTest::newRow(qPrintable(n + "by name")) << e << 0 << false
                                                     << "Acme Travel,Baker- Anna,Credit Only,Delta Group,Echo Corp"
                                                     << "acme@example.com";
            QTest::newRow(qPrintable(n + "by client id, agent e-mail")) << e << 1 << true
                                                                        << "ACME,BAKER,CREDIT,DELTA,ECHO"
                                                                        << "smith@agency.example";
        }
    }
    void perClientPreview()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, order);
        QFETCH(bool, agentEmail);
        QFETCH(QString, names);
        QFETCH(QString, acmeEmail);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        {
            TfmClientStmtDlg dlg;
            dlg.ComboBoxFormat->setCurrentIndex(TfmClientStmtDlg::fmBatch);
            dlg.ComboBoxStmtPrintOrder->setCurrentIndex(order);
            dlg.CheckBoxAgentEmail->setChecked(agentEmail);
            TfmRPPPreviewMultiPDF preview(nullptr, false);
            dlg.PreviewDlg = &preview;
            dlg.btnPreview->click();
            QStringList got;
            for (int i = 0; i < preview.ReportComboBox->count(); ++i)
                got << TfmBaseRPPPreviewMulti::FixFileName(preview.ReportField(i, 7));
            QCOMPARE(got.join(u','), names);
            // The entries come in print order, and Acme is first by name as well as by client ID.
            QCOMPARE(preview.ReportField(0, 4), acmeEmail);
            // Each statement holds its own client's invoices only.
            const QString acme = GoldenFile::PdfText(preview.ReportField(0, 1), false);
            QVERIFY(acme.contains(QStringLiteral("5001")) && !acme.contains(QStringLiteral("7001")));
            // Entry 3 is Delta Group in both orders, the client whose invoices include 7001.
            QVERIFY(GoldenFile::PdfText(preview.ReportField(3, 1), false).contains(QStringLiteral("7001")));
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // The statement layout's merge fields: each client's own name in its
    // statement; a group statement leaves the profile fields empty while the
    // statement type still shows.
    void headerLayout_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("format");
        QTest::addColumn<QStringList>("headers");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "batch"))
                << e << int(TfmClientStmtDlg::fmBatch)
                << QStringList{"Client statement to [Acme Travel] ACME layout 2", "Client statement to [Baker, Anna] BAKER layout 2",
                               "Client statement to [Credit Only] CREDIT layout 2",
                               "Client statement to [Delta Group] DELTA layout 2",
                               "Client statement to [Echo Corp] ECHO layout 2"};
            // Without a single client the name and the ID are empty, but the statement type and
            // the layout number are still filled in.
            QTest::newRow(qPrintable(n + "group")) << e << int(TfmClientStmtDlg::fmGroup)
                                                   << QStringList{"Client statement to [] layout 2"};
        }
    }
    void headerLayout()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, format);
        QFETCH(QStringList, headers);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        TReportSessionValues &values = TReportSessionValues::Current();
        const auto savedLoad = values.LoadHeaderFooter;
        // Takes the place of the stored header and adds one line with merge fields between angle
        // quotes, which the report fills in for each statement. The layout number goes straight
        // into the caption, so the test also sees that a statement asks for header type 2.
        values.LoadHeaderFooter = [](TrmBaseReport &Report, int, int HeaderFooterType) {
            auto *text = static_cast<TSDText *>(
                Report.PageHeader().AddControl(TScaleType::stInches, TChildControl::ctText, 0, 0, 7.5, 0.3));
            text->SetCaption(QStringLiteral("\u00ABStatement Type\u00BB statement to [\u00ABProfile Name\u00BB] "
                                            "\u00ABProfile ID\u00BB layout %1")
                                 .arg(HeaderFooterType));
        };
        QStringList got;
        {
            TfmClientStmtDlg dlg;
            dlg.ComboBoxFormat->setCurrentIndex(format);
            TfmRPPPreviewMultiPDF preview(nullptr, false);
            dlg.PreviewDlg = &preview;
            dlg.btnPreview->click();
            for (int i = 0; i < preview.ReportComboBox->count(); ++i) {
                const QString pdf = GoldenFile::PdfText(preview.ReportField(i, 1), false);
                // The header is the first line of the page. simplified() joins runs of blanks into
                // one, so the gap left by an empty ID in the group statement does not show: "[]
                // layout 2" is compared as "[] layout 2".
                got << pdf.section(u'\n', 0, 0).simplified();
            }
        }
        // Put back before the comparison, so a mismatch does not leave the test header in place
        // for later reports.
        values.LoadHeaderFooter = savedLoad;
        TDMAppServerClient::SetProcessConnection(nullptr);
        QCOMPARE(got, headers);
    }

    // Exported, one PDF per client in the chosen folder, or e-mailed, one
    // attachment per client; named after the client ID with that print order.
    void perClientFiles_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("email");
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("files");
        const QString ids = "ACME.pdf,BAKER.pdf,CREDIT.pdf,DELTA.pdf,ECHO.pdf";
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "files by client id")) << e << false << 1 << ids;
            QTest::newRow(qPrintable(n + "files by name")) << e << false << 0
                                                           << "Acme Travel.pdf,Baker- Anna.pdf,Credit Only.pdf,"
                                                              "Delta Group.pdf,Echo Corp.pdf";
            QTest::newRow(qPrintable(n + "e-mail by client id")) << e << true << 1 << ids;
        }
    }
    void perClientFiles()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, email);
        QFETCH(int, order);
        QFETCH(QString, files);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        QTemporaryDir dir;
        const auto savedDialog = TfmBaseReportDlg::SaveReportsDialog;
        // Answers the export dialog without a window: PDF, into the temporary folder, without
        // opening the files. Returning true counts as the user's OK.
        TfmBaseReportDlg::SaveReportsDialog = [&](QWidget *, TReportOutputFormat &Format, QString &Folder, bool &Open) {
            Format = TReportOutputFormat::ofPDF;
            Folder = dir.path();
            Open = false;
            return true;
        };
        // Keeps the attachments where the test can read them.
        struct TKeptEmail : TBaseEmail
        {
            QStringList *Sent = nullptr;
            // Nothing is sent. Each message adds its attachments to the shared list, which has to
            // outlive the senders made by the factory.
            void Send() override { *Sent << Attachments; }
        };
        QStringList attached;
        const auto savedSender = TfmBaseRPPPreviewMulti::EmailSenderFactory;
        TfmBaseRPPPreviewMulti::EmailSenderFactory = [&attached]() -> std::unique_ptr<TBaseEmail> {
            auto mail = std::make_unique<TKeptEmail>();
            mail->Sent = &attached;
            return mail;
        };
        {
            TfmClientStmtDlg dlg;
            dlg.ComboBoxFormat->setCurrentIndex(TfmClientStmtDlg::fmBatch);
            dlg.ComboBoxStmtPrintOrder->setCurrentIndex(order);
            // Keeps the attachment files on disk after sending, so their content can be checked
            // below. The test removes them at its end.
            dlg.SaveAttachments = true;
            if (email)
                dlg.EmailAsPDF->trigger();
            else
                dlg.BtnExport->click();
        }
        TfmBaseReportDlg::SaveReportsDialog = savedDialog;
        TfmBaseRPPPreviewMulti::EmailSenderFactory = savedSender;
        TDMAppServerClient::SetProcessConnection(nullptr);
        QStringList names;
        for (const QString &f : std::as_const(attached))
            names << QFileInfo(f).fileName();
        // Each message carries one statement; together they carry all.
        const QString last = email ? attached.value(attached.size() - 1) : QDir(dir.path()).filePath(files.split(u',').last());
        // An export sends no mail, so its names come from the folder, sorted by name. For e-mail
        // the list keeps the order of sending, so the print order is checked as well.
        if (!email)
            names = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
        QCOMPARE(names.join(u','), files);
        // The last statement is Echo's: its balance of 275.00 is there and Acme's invoice 5001 is
        // not.
        const QString echo = GoldenFile::PdfText(last, false);
        QVERIFY(echo.contains(QStringLiteral("275.00")) && !echo.contains(QStringLiteral("5001")));
        for (const QString &f : std::as_const(attached))
            QFile::remove(f);
    }

    // E-mailed through the mail server: one message per client, each to the
    // client's own address and carrying only that client's statement.
    void emailedOnePerClient_data() { EngineRows(); }
    void emailedOnePerClient()
    {
        QFETCH(TSqlEngine, engine);
        // In the order of the client IDs. The loop below pairs entry n with profile 101 + n, so
        // Baker gets 102 and Echo 105, and numbers their rows 901 to 904.
        const QStringList addresses{"acme@example.com", "baker@example.com", "credit@example.com", "delta@example.com",
                                    "echo@example.com"};
        // Acme's address is the fixture's; the other clients get theirs here.
        for (int n = 1; n < addresses.size(); ++n)
            m_books.Dbs.Exec(engine, QStringLiteral("insert into Communication (CommunicationNo, Agency_LinkNo, "
                                                    "Profile_LinkNo, CommType_LinkNo, CommValue, IsPrimary) values "
                                                    "(:N, 1, :P, 3, :E, 'Y')"),
                             {{"N", 900 + n}, {"P", 101 + n}, {"E", addresses[n]}});
        // The books are shared with the other tests, so the added addresses are removed even when
        // a check below leaves early. The range covers exactly the rows inserted above.
        auto forget = qScopeGuard([&] {
            m_books.Dbs.Exec(engine, QStringLiteral("delete from Communication where CommunicationNo between 901 and 904"));
        });
        TSmtpTestServer server;
        const auto savedSender = TfmBaseRPPPreviewMulti::EmailSenderFactory;
        TfmBaseRPPPreviewMulti::EmailSenderFactory = [&server]() -> std::unique_ptr<TBaseEmail> {
            // The real mail class is used, pointed at the test's own server on this machine, so
            // the message is built and delivered in full.
            auto m = std::make_unique<TSMTPEmail>();
            m->SetHost(QStringLiteral("127.0.0.1"));
            m->SetPort(server.Port());
            m->SetSender(QStringLiteral("office@agency.test"));
            return m;
        };
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        {
            TfmClientStmtDlg dlg;
            dlg.ComboBoxFormat->setCurrentIndex(TfmClientStmtDlg::fmBatch);
            // Print order 1 is by client ID, the order of the address and file lists, so mail n
            // can be compared with entry n.
            dlg.ComboBoxStmtPrintOrder->setCurrentIndex(1);
            dlg.EmailAsPDF->trigger();
        }
        TfmBaseRPPPreviewMulti::EmailSenderFactory = savedSender;
        TDMAppServerClient::SetProcessConnection(nullptr);
        const QStringList files{"ACME.pdf", "BAKER.pdf", "CREDIT.pdf", "DELTA.pdf", "ECHO.pdf"};
        QCOMPARE(server.Mails().size(), files.size());
        for (int n = 0; n < files.size(); ++n) {
            const TSmtpTestServer::TMail mail = server.Mails().at(n);
            // Comparing the whole list demands a single recipient, not just that the right one is
            // among them.
            QCOMPARE(mail.rcptTo, (QList<QByteArray>{"<" + addresses[n].toLatin1() + ">"}));
            // Each mail is searched for all five file names. Only its own may occur, which catches
            // a statement attached to the wrong client's message as well as a missing one.
            for (int other = 0; other < files.size(); ++other)
                QCOMPARE(mail.data.contains(files[other].toLatin1()), other == n);
        }
    }

    // The prompt comes once per statement (once for a group) with the
    // defaults of that client; what is typed is printed, an emptied memo
    // falls back to the defaults.
    void remarksPrompt_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("prompts");
        QTest::addColumn<QString>("printed");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // %1 is replaced by the number of the prompt. The second statement is the one read in
            // a batch, so "Typed for 2" shows that each answer goes to its own statement and not
            // to the first or the last.
            QTest::newRow(qPrintable(n + "batch")) << e << int(TfmClientStmtDlg::fmBatch) << "Typed for %1" << 5
                                                   << "Typed for 2";
            QTest::newRow(qPrintable(n + "emptied")) << e << int(TfmClientStmtDlg::fmBatch) << "" << 5
                                                     << "Standing message";
            QTest::newRow(qPrintable(n + "group")) << e << int(TfmClientStmtDlg::fmGroup) << "Typed for %1" << 1
                                                   << "Typed for 1";
        }
    }
    void remarksPrompt()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, format);
        QFETCH(QString, typed);
        QFETCH(int, prompts);
        QFETCH(QString, printed);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        const auto savedPrompt = TfmClientStmtDlg::PromptRemarks;
        const QString savedMsg = TGlobalDefaults::Instance().ClientStmtMsg;
        TGlobalDefaults::Instance().ClientStmtMsg = QStringLiteral("Standing message");
        QStringList captions, defaults;
        // The caption is added before the count is taken, so the first prompt gets 1. An emptied
        // memo is answered without arg(), which warns when a text has no place for its argument.
        TfmClientStmtDlg::PromptRemarks = [&](const QString &Caption, const QString &DefaultText, QString &Remarks) {
            captions << Caption;
            defaults << DefaultText;
            Remarks = typed.isEmpty() ? QString() : typed.arg(captions.size());
        };
        QString pdf;
        {
            TfmClientStmtDlg dlg;
            dlg.ComboBoxFormat->setCurrentIndex(format);
            dlg.CheckBoxPromptRemarks->setChecked(true);
            TfmRPPPreviewMultiPDF preview(nullptr, false);
            dlg.PreviewDlg = &preview;
            dlg.btnPreview->click();
            QCOMPARE(preview.ReportComboBox->count(), format == TfmClientStmtDlg::fmGroup ? 1 : 5);
            // A group has a single report, at index 0. For a batch this is index 1, the second
            // client.
            pdf = GoldenFile::PdfText(preview.ReportField(format == TfmClientStmtDlg::fmGroup ? 0 : 1, 1), false);
        }
        // The hook refers to locals of this test, so the old one returns before they go.
        TfmClientStmtDlg::PromptRemarks = savedPrompt;
        TGlobalDefaults::Instance().ClientStmtMsg = savedMsg;
        TDMAppServerClient::SetProcessConnection(nullptr);
        // The expected list repeats the caption once per prompt, so this checks the number of
        // prompts together with their captions.
        QCOMPARE(captions, QStringList(prompts, QStringLiteral("Client")));
        // The prompt offers the standing message with two line ends after it. value(0) gives an
        // empty text if no prompt came, so the check fails without reading past the end.
        QCOMPARE(defaults.value(0), QStringLiteral("Standing message\r\n\r\n"));
        QVERIFY2(pdf.contains(printed), qPrintable(pdf));
    }

    // Cancelled from the processing window while the server holds the run:
    // "Query Cancelled", and nothing is printed.
    void cancelled_data() { EngineRows(); }
    void cancelled()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        // Slows the server's run down so that there is time to cancel it. Without the delay the
        // query could be over before the window is found.
        class TSlowDlg : public TfmClientStmtDlg
        {
        public:
            void PrepareQuery() override
            {
                // The base class has to go first, since it sets up the parameters that the delay
                // is added to.
                TfmClientStmtDlg::PrepareQuery();
                ClientStatementDM().GetParams().ParamByName(QStringLiteral("delay")).SetAsInteger(30);
            }
        };
        QString raised;
        // Not 0, so the final check can only pass with a count read from the preview.
        int reports = -1;
        {
            TSlowDlg dlg;
            TfmRPPPreviewMultiPDF preview(nullptr, false);
            dlg.PreviewDlg = &preview;
            // click() returns only when the run is over, so the cancel has to come from a timer
            // event while the processing window handles its events.
            QTimer watch;
            connect(&watch, &QTimer::timeout, [&] {
                // The dialog makes the window itself and gives the test no pointer to it, so it is
                // looked for among the open top-level windows. The timer stops after the first
                // click, so the button is pressed once.
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *d = qobject_cast<TfmReportProcessingDlg *>(w); d && d->isVisible()) {
                        d->Button1->click();
                        watch.stop();
                    }
            });
            watch.start(5);
            // The cancel leaves click() as an exception. Its text is kept and checked after the
            // connection has been withdrawn.
            try {
                dlg.btnPreview->click();
            } catch (const Exception &E) {
                raised = E.Message();
            }
            reports = preview.ReportComboBox->count();
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
        QCOMPARE(raised, QStringLiteral("Query Cancelled"));
        QCOMPARE(reports, 0);
    }

    // A batch with report 72 prints unattended; a batch finding nothing is
    // skipped without a word.
    void batch_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("inPrint");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // 275.00 is Echo's balance, the last client by name, so finding it shows that the
            // batch went on to the end.
            QTest::newRow(qPrintable(n + "all clients")) << e << "" << "275.00";
            QTest::newRow(qPrintable(n + "nobody")) << e << "NOBODY" << "";
        }
    }
    void batch()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, group);
        QFETCH(QString, inPrint);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        const auto savedPrompt = TfmClientStmtDlg::PromptRemarks;
        int prompted = 0;
        // Counts instead of answering. A batch that asked would otherwise wait for a user who is
        // not there.
        TfmClientStmtDlg::PromptRemarks = [&](const QString &, const QString &, QString &) { ++prompted; };
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("batch.pdf"));
        auto fields = std::make_unique<TBatchRepFieldList>();
        // The criteria are stored by control name, as the dialog saves them. What is not listed
        // keeps the dialog's default.
        fields->AddField(QStringLiteral("ComboBoxFormat"), 0, TfmClientStmtDlg::fmBatch, QString());
        // The group name travels as text. Left out when empty, so the batch takes in all clients.
        if (!group.isEmpty())
            fields->AddField(QStringLiteral("EditGroupBatch"), 0, 0, group);
        // Saved with the prompt on: a batch runs without it.
        fields->AddField(QStringLiteral("CheckBoxPromptRemarks"), 0, 1, QString());
        TBatchReports reports;
        // The number 72 chooses the dialog that the fields are restored to. The list takes over
        // the fields, so they cannot be changed after this.
        reports.emplace_back(72, std::move(fields));
        const TBatchPrintRun run = PrintBatchToFile(session.Connection.get(), std::move(reports), file);
        TfmClientStmtDlg::PromptRemarks = savedPrompt;
        TDMAppServerClient::SetProcessConnection(nullptr);
        // Unattended means no window, no failed report and no prompt, whether or not anything was
        // found.
        QCOMPARE(run.WindowsShown, QStringList());
        QCOMPARE(run.Failed, QStringList());
        QCOMPARE(prompted, 0);
        // When no client matches, either no file at all or one without a statement in it is
        // accepted. The caption of the balance line serves as the sign of a statement.
        if (inPrint.isEmpty())
            QVERIFY(!QFile::exists(file) || !GoldenFile::PdfText(file, false).contains(QStringLiteral("Account Balance")));
        else
            QVERIFY(GoldenFile::PdfText(file, false).contains(inPrint));
    }
};

// Gives the dialogs the application object they need. The moc output follows because the class
// with Q_OBJECT is defined in this .cpp.
QTEST_MAIN(tst_ClientStatement)
#include "tst_ClientStatement.moc"
