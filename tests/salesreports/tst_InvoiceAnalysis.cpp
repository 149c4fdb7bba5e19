/*
 * Runs the invoice analysis end to end on each database engine: fixed invoices are inserted once,
 * the dialog's controls are filled in, the query runs, and the printed text is read back as short
 * row strings. The data module inside the dialog carries the fetched rows from the query to the
 * report, so PrepareQuery, RunQuery and printing must follow in that order on the same dialog. The
 * expected strings and the golden total rest on the seeded invoices, so changing one invoice can
 * shift several data rows at once. Both tests drop the process connection while their session is
 * still in scope.
 */
#include "AgencyReportRows.h"
#include "support/GoldenFile.h"

#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TNumEdit.h"
#include "controls/TQLXComboBranch.h"
#include "database/permissions/KDVUserPermissions.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalLookupLists.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "salesreports/reports/TDMLocalInvoiceAnalysis.h"
#include "salesreports/reports/TfmInvoiceAnalysisDlg.h"
#include "salesreports/reports/TrmInvoiceAnalysis.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QtTest>

// The invoice analysis through its dialog on each engine: the numbering
// marks per branch and type, voided invoices, the amount and number ranges,
// the printed report against golden text and the PDF. The second agency's
// invoices never show.
class tst_InvoiceAnalysis : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    static constexpr int Agency = 721;
    // Its one invoice is number 102 in branch 1, exactly the number missing from the first
    // agency's branch 1. If the agencies were mixed, 101, 102 and 103 would run on without a gap
    // and the star on 103 would go, so a leak changes the marks as well as the rows.
    static constexpr int OtherAgency = 722;

    // Branch 1: sales 100, 101, 103. Branch 2: sale 101. Branch 3: sale 101, a
    // refund numbered 101 issued later, sale 102. Branch 4: sale 200 voided.
    // Branch 2 also sale 300. Fares: 100.00 less a cent on 101 of branch 1,
    // 100.00 on 103.
    void Fill(TSqlEngine E)
    {
        auto exec = [&](const QString &Sql, const QVariantMap &P = {}) { m_dbs.Exec(E, Sql, P); };
        AgencyReportRows::AddAgencies(m_dbs, E, {Agency, OtherAgency},
                                      {{7210, Agency, "Zeta Corp", "C"}, {7211, Agency, "Able, Ann", "I"},
                                       {7220, OtherAgency, "Elsewhere", "C"}});
        // Group North holds branches 2 and 3; a row of the second agency under its number holds branch 1.
        m_dbs.Exec(E, QStringLiteral("insert into Groups (GroupNo, Agency_LinkNo, Groups, GroupType_LinkNo) values "
                                     "(50, :A, 'North', 1)"),
                   {{"A", Agency}});
        // Branch 1 belongs to group 50 only under the second agency. A lookup by group number
        // alone would pull in 100, 101 and 103 of branch 1, and the branch group row in rows_data
        // would fail.
        for (auto [branch, agency] : {std::pair{2, Agency}, std::pair{3, Agency}, std::pair{1, OtherAgency}})
            m_dbs.Exec(E,
                       QStringLiteral("insert into BranchGroups (Groups_LinkNo, Branch_LinkNo, Agency_LinkNo) values "
                                      "(50, :B, :A)"),
                       {{"B", branch}, {"A", agency}});
        const struct
        {
            // Amounts are whole hundredths, so a Fare of 9999 is 99.99, one cent under the bound
            // used in rows_data. The refund carries negative amounts. Day is a day of March 2026.
            int No, Agency, Client, Number, Branch, Day;
            const char *Type, *Pay;
            qint64 Fare, Comm;
        } invoices[] = {
            {72101, Agency, 7210, 100, 1, 2, "S", "O", 25000, 2500},
            {72102, Agency, 7211, 101, 1, 3, "S", "O", 9999, 1000},
            {72103, Agency, 7210, 103, 1, 4, "S", "O", 10000, 0},
            {72104, Agency, 7210, 101, 2, 2, "S", "O", 30000, 3000},
            {72105, Agency, 7211, 300, 2, 8, "S", "O", 40000, 4000},
            {72106, Agency, 7210, 101, 3, 2, "S", "O", 50000, 5000},
            {72107, Agency, 7210, 101, 3, 5, "R", "O", -5000, -500},
            {72108, Agency, 7211, 102, 3, 6, "S", "O", 60000, 6000},
            {72109, Agency, 7211, 200, 4, 7, "S", "V", 70000, 7000},
            {72201, OtherAgency, 7220, 102, 1, 3, "S", "O", 99900, 9990},
        };
        for (const auto &i : invoices) {
            exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber, Branch_LinkNo, "
                                "IssueDate, InvoiceType_LinkCode, PayStatus_LinkCode) values (:N, :A, :C, :NUM, :B, :D, :T, :P)"),
                 {{"N", i.No}, {"A", i.Agency}, {"C", i.Client}, {"NUM", i.Number}, {"B", i.Branch},
                  {"D", QDate(2026, 3, i.Day)}, {"T", QString::fromLatin1(i.Type)}, {"P", QString::fromLatin1(i.Pay)}});
            // One settlement booking with the fare, one voided and one commission-track booking that never count.
            const struct
            {
                // The offset completes the booking key: invoice 72101 gets bookings 721011, 721012
                // and 721013. Only the first carries the invoice's own fare and commission. The
                // fares of the other two are so large that counting either would lift even the
                // refund's -50.00 above 1,000.00 and upset the amount ranges.
                int Offset;
                const char *SubmitTo, *ClientPay;
                qint64 Fare;
            } bookings[] = {{1, "A", "O", i.Fare}, {2, "S", "V", 123456}, {3, "C", "O", 654321}};
            for (const auto &b : bookings)
                exec(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, TotalFare, CommAmt, "
                                    "SubmitTo_LinkCode, ClientPayStatus_LinkCode) values (:N, :A, :I, :F, :C, :S, :P)"),
                     {{"N", i.No * 10 + b.Offset}, {"A", i.Agency}, {"I", i.No}, {"F", b.Fare},
                      {"C", b.Offset == 1 ? i.Comm : qint64(777)}, {"S", QString::fromLatin1(b.SubmitTo)},
                      {"P", QString::fromLatin1(b.ClientPay)}});
        }
    }

    // Returns null when the dialog could not be opened, so callers check the pointer before using
    // it. The preset range of 1 to 31 March covers every seeded invoice, which leaves a test to
    // narrow only the criterion it is about.
    std::unique_ptr<TfmInvoiceAnalysisDlg> Dialog(TSetupSession &S)
    {
        auto dlg = AgencyReportRows::OpenDialog<TfmInvoiceAnalysisDlg>(S, 61);
        if (!dlg)
            return dlg;
        dlg->DateEdit1->SetValue(QDate(2026, 3, 1));
        dlg->DateEdit2->SetValue(QDate(2026, 3, 31));
        return dlg;
    }
    // The report only points at the dialog's data module and prints the rows already fetched
    // there, so the dialog must outlive it and RunQuery must have run.
    static std::unique_ptr<TrmBaseReport> Report(TfmInvoiceAnalysisDlg &D)
    {
        auto r = std::make_unique<TrmInvoiceAnalysis>();
        r->DMLocalInvoiceAnalysis = &D.InvoiceAnalysisDM();
        r->ReportTitle = D.windowTitle();
        return r;
    }
    // The printed rows as "[*]number[type]/client", blank-separated.
    static QString PrintedRows(TfmInvoiceAnalysisDlg &D)
    {
        std::unique_ptr<TrmBaseReport> r = Report(D);
        r->SetOutputFormat(TReportOutputFormat::ofText);
        // The text file is written here, so its name is read and its content loaded only
        // afterwards.
        r->GenerateReport();
        const QString text = QString::fromUtf8(GoldenFile::Read(r->ReportFileName()));
        // The groups are the star, the invoice number, an optional R and the client. The client
        // ends at the first run of two blanks, which keeps the single blank in "Able, Ann".
        // Headings and totals lack the number, digits and date sequence and are skipped. A change
        // of column order or date format in the report would make every row vanish from the
        // result.
        static const QRegularExpression row(QStringLiteral("^\\s*(\\*?)\\s*(\\d+)\\s+(R\\s+)?\\d+\\s+\\d\\d/\\d\\d/\\d{4}\\s+(\\S.*?)\\s{2,}"));
        QStringList out;
        for (const QString &line : text.split(u'\n'))
            if (const QRegularExpressionMatch m = row.match(line); m.hasMatch())
                out << m.captured(1) + m.captured(2) + m.captured(3).trimmed() + u'/' + m.captured(4);
        return out.join(u' ');
    }

private slots:
    void initTestCase()
    {
        // The row pattern in PrintedRows and the golden text need dates such as 03/04/2026,
        // whatever the machine's own locale says.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        TGlobalLookupLists &l = TGlobalLookupLists::Instance();
        // The lookup lists are filled by hand and cover the four branches that the seeded invoices
        // use.
        l.BranchList = {QStringLiteral("1\t1\tMain\t\tY"), QStringLiteral("2\t2\tHarbour\t\tY"),
                        QStringLiteral("3\t3\tAirport\t\tY"), QStringLiteral("4\t4\tDowntown\t\tY")};
        l.AllowedBranchList = QStringLiteral("*");
        m_dbs.Create(QStringLiteral("invoiceanalysis"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase()
    {
        // A failed check leaves a test before its own reset, so the connection is dropped here as
        // well, ahead of the databases.
        TDMAppServerClient::SetProcessConnection(nullptr);
        m_dbs.Clear();
    }

    // Each criterion as the dialog sends it, and the marks the report prints.
    void rows_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("set");
        QTest::addColumn<QString>("rows");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The star stands on the row after the gap, not on the one before it.
            QTest::newRow(n + " a gap: 103 after 101") << e << QVariantMap{{"branch", 1}}
                                                       << "100/Zeta Corp 101/Able, Ann *103/Zeta Corp";
            // The number index refuses a repeat now; one of older books is added to the fetched rows.
            QTest::newRow(n + " a repeat: the second 300")
                << e << QVariantMap{{"numberMin", 300}, {"numberMax", 300}, {"repeat", true}}
                << "300/Able, Ann *300/Able, Ann";
            QTest::newRow(n + " a refund between sales marks neither")
                << e << QVariantMap{{"branch", 3}} << "101/Zeta Corp 101R/Zeta Corp 102/Able, Ann";
            // The marker takes the place of the client's name, here Able, Ann.
            QTest::newRow(n + " a voided invoice") << e << QVariantMap{{"branch", 4}} << "200/** VOID **";
            QTest::newRow(n + " valid only") << e << QVariantMap{{"branch", 4}, {"valid", 1}} << "";
            QTest::newRow(n + " voided only") << e << QVariantMap{{"valid", 2}} << "200/** VOID **";
            // The lower bound is inclusive: 103 sums to exactly 100.00 and stays, while 101 at
            // 99.99 drops out.
            QTest::newRow(n + " fare sums from 100.00")
                << e << QVariantMap{{"branch", 1}, {"totalMin", "100.00"}} << "100/Zeta Corp *103/Zeta Corp";
            QTest::newRow(n + " fare sums up to 99.99")
                << e << QVariantMap{{"branch", 1}, {"totalMax", "99.99"}} << "101/Able, Ann";
            // The commissions of 50.00, 60.00 and 70.00 pass, and the voided invoice is among
            // them. The 40.00 of invoice 300 does not.
            QTest::newRow(n + " commission from 50.00")
                << e << QVariantMap{{"commMin", "50.00"}} << "101/Zeta Corp 102/Able, Ann 200/** VOID **";
            // Rows come by number and then by issue date: the four 101s are of 2, 2, 3 and 5
            // March. No star appears, because neighbouring rows differ in branch or type.
            QTest::newRow(n + " invoice numbers 101 to 102")
                << e << QVariantMap{{"numberMin", 101}, {"numberMax", 102}}
                << "101/Zeta Corp 101/Zeta Corp 101/Able, Ann 101R/Zeta Corp 102/Able, Ann";
            QTest::newRow(n + " one record number") << e << QVariantMap{{"recordMin", 72108}, {"recordMax", 72108}}
                                                    << "102/Able, Ann";
            // Invoice 300 has no star although branch 2 has only 101 before it: the row printed
            // just above it is 102 of branch 3.
            QTest::newRow(n + " branch group North: branches 2 and 3")
                << e << QVariantMap{{"branchGroup", 50}}
                << "101/Zeta Corp 101/Zeta Corp 101R/Zeta Corp 102/Able, Ann 300/Able, Ann";
            // Invoice 200 opens branch 4, so the jump from 103 is no gap.
            QTest::newRow(n + " a clerk allowed branches 1 and 4 only")
                << e << QVariantMap{{"allowed", "1,4"}} << "100/Zeta Corp 101/Able, Ann *103/Zeta Corp 200/** VOID **";
            // The first day counts, so the refund issued on 5 March is in.
            QTest::newRow(n + " issued from 5 March")
                << e << QVariantMap{{"from", QDate(2026, 3, 5)}} << "101R/Zeta Corp 102/Able, Ann 200/** VOID ** 300/Able, Ann";
        }
    }
    void rows()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, set);
        QFETCH(QString, rows);
        TSetupSession session(m_dbs(engine), Agency);
        // The clerk's branch list is in place before the dialog is opened and the query prepared.
        if (set.contains("allowed")) {
            session.Database->SetAppType(1);
            session.Database->KDVUserPermissions().AllowBranchList = set.value("allowed").toString();
        }
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        if (set.contains("branch"))
            dlg->NumEditBranch->SetBranchNo(set.value("branch").toInt());
        if (set.contains("valid"))
            dlg->ComboBoxValidVoid->setCurrentIndex(set.value("valid").toInt());
        if (set.contains("from"))
            dlg->DateEdit1->SetValue(set.value("from").toDate());
        // A key absent from the set leaves its control untouched, so each data row tests its own
        // criteria alone.
        for (auto [key, edit] : {std::pair{"totalMin", dlg->DecimalEditInvoiceTotalMin},
                                 std::pair{"totalMax", dlg->DecimalEditInvoiceTotalMax},
                                 std::pair{"commMin", dlg->DecimalEditCommTotalMin}})
            if (set.contains(key))
                edit->setText(set.value(key).toString());
        for (auto [key, edit] : {std::pair{"numberMin", dlg->NumEditInvoiceNoMin},
                                 std::pair{"numberMax", dlg->NumEditInvoiceNoMax},
                                 std::pair{"recordMin", dlg->NumEditRecordNoMin},
                                 std::pair{"recordMax", dlg->NumEditRecordNoMax}})
            if (set.contains(key))
                edit->SetValue(set.value(key).toLongLong());
        dlg->PrepareQuery();
        // The group list comes from the session's lookups, which this test has not loaded.
        if (set.contains("branchGroup"))
            dlg->InvoiceAnalysisDM().GetParams().ParamByName(QStringLiteral("BranchGroup")).SetAsInteger(
                set.value("branchGroup").toInt());
        dlg->InvoiceAnalysisDM().RunQuery();
        if (set.contains("repeat")) {
            TClientDataSet *fetched = dlg->InvoiceAnalysisDM().GetMainQueryDataset();
            fetched->First();
            QVariantList values;
            // The values are copied out before Append, because Append moves the cursor to a new
            // blank record and the fields then belong to that one.
            for (int i = 0; i < fetched->FieldCount(); ++i)
                values << fetched->Fields(i)->Value();
            fetched->Append();
            for (int i = 0; i < fetched->FieldCount(); ++i)
                fetched->Fields(i)->SetValue(values.at(i));
            fetched->Post();
        }
        // With no rows there is no report to read, and the message raised by the dialog is
        // compared instead. This is the case of branch 4 with valid invoices only, as its single
        // invoice is voided.
        if (rows.isEmpty())
            QCOMPARE(RaisedText([&] { dlg->GenerateReport(true); }), QStringLiteral("Record Not Found."));
        else
            QCOMPARE(PrintedRows(*dlg), rows);
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // Every invoice of the month: text against the golden file, figures in the PDF.
    void report_data() { EngineRows(); }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Invoice Analysis Report"));
        QCOMPARE(dlg->GetHelpContext(), 114);
        dlg->PrepareQuery();
        dlg->InvoiceAnalysisDM().RunQuery();
        // Record and invoice numbers are 64-bit.
        QCOMPARE(dlg->InvoiceAnalysisDM().GetMainQueryDataset()->FieldByName(QStringLiteral("InvoiceNo"))->DataType(),
                 ftLargeint);
        // The fares of all nine invoices add up to 2,899.99, with the refund taking off 50.00 and
        // the voided invoice still adding its 700.00. The factory makes a fresh report over the
        // same fetched rows on each call, and an empty result means that everything matched.
        const QString failed = GoldenFile::CheckReport(
            QStringLiteral("salesreports"), QStringLiteral("InvoiceAnalysis.txt"), [&] { return Report(*dlg); },
            {QStringLiteral("** VOID **"), QStringLiteral("Able, Ann"), QStringLiteral("2,899.99"),
             QStringLiteral("Commission")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }
};

QTEST_MAIN(tst_InvoiceAnalysis)
#include "tst_InvoiceAnalysis.moc"
