/*
 * Follows one set of March sales on each engine through the data module, its totals, the printed
 * report, the pie charts and the dialog. The data tests open a session, let
 * TActivityFixture::Fetch build a data module from a parameter map and read its datasets; the
 * dialog tests publish the session's connection for the process and drive the controls instead.
 * Reports borrow the data module, which in turn needs its session, so they are declared in that
 * order. Country version and process connection are shared state that the tests put back after
 * use.
 */
#include "ActivityFixture.h"

#include "support/CancelFromProcessing.h"
#include "support/GoldenFile.h"

#include "controls/TDateEdit.h"
#include "controls/TVKComboCheckList.h"
#include "database/permissions/KDVUserPermissions.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSessionValues.h"
#include "platform/Exception.h"
#include "platform/dataset/Field.h"
#include "salesreports/reports/TDMLocalSalesActivity.h"
#include "salesreports/reports/TfmSalesActivityDlg.h"
#include "salesreports/reports/TfmVendorActivityCharts.h"
#include "reporting/preview/TfmRPPPreviewMultiPDF.h"
#include "salesreports/reports/TrmSalesActivity.h"

#include <QBarSeries>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPieSeries>
#include <QPieSlice>
#include <QToolButton>
#include <QtTest>

// The sales of a range by invoice as each invoice status and submit-to
// choice reaches them, the travel type and submit-to totals, the printed
// report with and without charts, the dialog's checks and a cancelled run.
class tst_SalesActivity : public QObject
{
    Q_OBJECT

    TActivityFixture m_sales;

    // "5001 A100000,S50000 | ..." by invoice number, booking lines sorted.
    static QString Invoices(TDMLocalSalesActivity &Dm)
    {
        // Walks master and detail together: the booking rows are read afresh for each invoice, so
        // BookingCDS has to follow the invoice the cursor is on. Sorting the lines as text frees
        // the result from the order the engine returns them in, and puts C1000 before C30000.
        QStringList out;
        if (Dm.GetMainQueryDataset()->RecordCount() == 0)
            return QString();
        for (Dm.InvoiceCDS.First(); !Dm.InvoiceCDS.Eof(); Dm.InvoiceCDS.Next()) {
            QStringList lines;
            for (Dm.BookingCDS.First(); !Dm.BookingCDS.Eof(); Dm.BookingCDS.Next())
                lines << Dm.BookingCDS.FieldByName(QStringLiteral("SubmitTo_LinkCode"))->AsString() +
                             QString::number(Dm.BookingCDS.FieldByName(QStringLiteral("TotalFare"))->AsLargeInt());
            lines.sort();
            out << Dm.InvoiceCDS.FieldByName(QStringLiteral("InvoiceNumber"))->AsString() + QLatin1Char(' ') +
                       lines.join(QLatin1Char(','));
        }
        return out.join(QStringLiteral(" | "));
    }
    static QVariantMap Only(bool Arc, bool Supplier, bool Quorvel, const QVariantMap &More = {})
    {
        // The three flags are written last and replace whatever March or More put under those
        // names. In the expected strings ARC lines show as A, Supplier lines as S and Quorvel
        // lines as C.
        QVariantMap p = TActivityFixture::March(More);
        p.insert(QStringLiteral("SubmitToARC"), Arc);
        p.insert(QStringLiteral("SubmitToSupplier"), Supplier);
        p.insert(QStringLiteral("SubmitToQuorvel"), Quorvel);
        return p;
    }
    std::unique_ptr<TSetupSession> Session(TSqlEngine E, int Agency = TActivityFixture::Agency,
                                           const QString &Allowed = QStringLiteral("*"))
    {
        // The caller has to keep the session alive as long as the data module fetched with it.
        // Allowed is the user's own branch list, "*" for no limit, and it narrows the query
        // independently of the BranchList parameter.
        auto s = std::make_unique<TSetupSession>(m_sales.Dbs(E), Agency);
        s->Database->SetAppType(1);
        s->Database->KDVUserPermissions().AllowBranchList = Allowed;
        return s;
    }

private slots:
    void initTestCase()
    {
        m_sales.Create(QStringLiteral("salesactivity"));
        // A singleton shared by the whole run, filled before a dialog opens. The order of the
        // tab-separated entries matters, since dialogChecks() unchecks index 1 and expects branch
        // 2 to be left out.
        TGlobalLookupLists &l = TGlobalLookupLists::Instance();
        l.BranchList = {QStringLiteral("1\t1\tMain\t\tY"), QStringLiteral("2\t2\tHarbour\t\tY"),
                        QStringLiteral("3\t3\tAirport\t\tY")};
        l.AllowedBranchList = QStringLiteral("*");
    }
    void cleanupTestCase() { m_sales.Dbs.Clear(); }

    void invoices_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("allowed");
        QTest::addColumn<QString>("expected");
        // Invoice 5004 lies before March, so it is missing here and shows up only in the row
        // without a from date.
        const QString all = QStringLiteral("5001 A100000,S50000 | 5002 C1000,C30000,S20000 | 5003 A8000,S4000");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "every status and kind, voided left out"))
                << e << TActivityFixture::March() << "*" << all;
            QTest::newRow(qPrintable(n + "closed, only Quorvel: paid to the vendor in the range"))
                << e << Only(false, false, true, {{"InvoiceStatus", 3}}) << "*" << "5002 C30000";
            // Status 1 mixes two rules: ARC lines come in by issue date, Quorvel lines only once
            // paid, so C30000 stays and C1000 goes. The dialog offers this choice as its item 1.
            QTest::newRow(qPrintable(n + "ARC by issue date, Quorvel by payment date"))
                << e << Only(true, false, true, {{"InvoiceStatus", 1}}) << "*" << "5001 A100000 | 5002 C30000 | 5003 A8000";
            // Against the full list C30000 and S20000 are gone, both of which the closed rows
            // return. A100000 is listed here and in a closed row too, so the two statuses don't
            // divide the bookings into separate halves.
            QTest::newRow(qPrintable(n + "open: client status for ARC and Supplier, vendor status for Quorvel"))
                << e << TActivityFixture::March({{"InvoiceStatus", 2}}) << "*"
                << "5001 A100000,S50000 | 5002 C1000 | 5003 A8000,S4000";
            // The fare is repeated for each payment and not divided, so two parts give A100000
            // twice and count as 200000 in sums over these rows.
            QTest::newRow(qPrintable(n + "closed: a booking paid in two parts is listed twice"))
                << e << Only(true, true, false, {{"InvoiceStatus", 3}}) << "*" << "5001 A100000,A100000 | 5002 S20000";
            QTest::newRow(qPrintable(n + "no submit-to kind")) << e << Only(false, false, false) << "*" << "";
            QTest::newRow(qPrintable(n + "one branch"))
                << e << TActivityFixture::March({{"BranchList", " In ('2')"}}) << "*" << "5002 C1000,C30000,S20000";
            // The dialog produces this form when a single branch is unchecked, so the query has to
            // take it as well as an In list.
            QTest::newRow(qPrintable(n + "all but one branch"))
                << e << TActivityFixture::March({{"BranchList", "<>'2'"}}) << "*" << "5001 A100000,S50000 | 5003 A8000,S4000";
            // Both limits apply together: the parameter asks for 1, 2 and 3, the user may see 1
            // and 3, so invoice 5002 of branch 2 is dropped.
            QTest::newRow(qPrintable(n + "the user's branches whatever the list asks"))
                << e << TActivityFixture::March({{"BranchList", " In ('1','2','3')"}}) << "1,3"
                << "5001 A100000,S50000 | 5003 A8000,S4000";
            // Both lines belong to invoice 5003: A8000 is type 60 and S4000 is type 77, the last
            // two rows that totals() expects.
            QTest::newRow(qPrintable(n + "travel types above 50 and without a name"))
                << e << TActivityFixture::March({{"TravelTypeList", " In ('60','77')"}}) << "*" << "5003 A8000,S4000";
            // SubmitToQuorvel is left out of the map, so the C lines of 5002 stay away. Without a
            // lower bound 5004 comes in, and the upper bound of 2 March removes 5003.
            QTest::newRow(qPrintable(n + "only a to date"))
                << e << QVariantMap{{"ToDate1", TActivityFixture::Day(3, 2)}, {"SubmitToARC", true}, {"SubmitToSupplier", true}}
                << "*" << "5001 A100000,S50000 | 5002 S20000 | 5004 A60000";
        }
    }
    void invoices()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QString, allowed);
        QFETCH(QString, expected);
        auto session = Session(engine, TActivityFixture::Agency, allowed);
        auto dm = TActivityFixture::Fetch<TDMLocalSalesActivity>(*session, params);
        QCOMPARE(Invoices(*dm), expected);
        QCOMPARE(dm->IsEmpty(), expected.isEmpty());
    }

    // A list condition carries numbers only; anything else is refused.
    void refusedList_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("value");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Each value opens with a bracketed list and goes on after it, so a check of the
            // beginning alone would let it pass. The error text has to name the parameter, as in
            // "Invalid BranchList".
            QTest::newRow(qPrintable(n + "branch")) << e << "BranchList" << " In (1) or 1=1";
            QTest::newRow(qPrintable(n + "travel type")) << e << "TravelTypeList" << "In ('1') --";
        }
    }
    void refusedList()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, param);
        QFETCH(QString, value);
        auto session = Session(engine);
        const QString raised = RaisedText([&] { TActivityFixture::Fetch<TDMLocalSalesActivity>(*session, TActivityFixture::March({{param, value}})); });
        QVERIFY2(raised.contains(QStringLiteral("Invalid ") + param), qPrintable(raised));
    }

    // Travel types by number, any number and a name or the number; the
    // submit-to kinds and the grand totals.
    void totals_data() { EngineRows(); }
    void totals()
    {
        QFETCH(TSqlEngine, engine);
        auto session = Session(engine);
        auto dm = TActivityFixture::Fetch<TDMLocalSalesActivity>(*session, TActivityFixture::March());
        QStringList types;
        TClientDataSet &t = dm->TravelTypeCDS;
        for (t.First(); !t.Eof(); t.Next()) {
            QStringList row;
            for (const char *f : {"TravelTypeNo", "TravelType", "TotalFare", "CommAmt", "NetFare", "TaxAmt"})
                row << t.FieldByName(QString::fromLatin1(f))->AsString();
            types << row.join(QLatin1Char(' '));
        }
        // Net fare is fare less commission: 100000 - 5000 = 95000 for Air. Type 77 has no name, so
        // its number stands in both columns. The five fares add up to the 213000 checked below,
        // the commissions to 15500.
        QCOMPARE(types.join(QStringLiteral(" | ")),
                 QStringLiteral("1 Air 100000 5000 95000 10000 | 2 Hotel 70000 7000 63000 2000 | 3 Car 31000 3100 27900 0 | "
                                "60 Cruise 8000 0 8000 8000 | 77 77 4000 400 3600 0"));
        QStringList kinds;
        // Kinds are numbered from 1, in the order ARC, Supplier, Quorvel; element 0 isn't read.
        // BaseFare is the fare without tax: ARC takes in Air and Cruise, so 108000 - 10000 - 8000
        // = 90000.
        for (int k = 1; k <= 3; ++k)
            kinds << QStringLiteral("%1 %2 %3")
                         .arg(dm->SubmitToTotals[size_t(k)].TotalFare)
                         .arg(dm->SubmitToTotals[size_t(k)].CommAmt)
                         .arg(dm->SubmitToTotals[size_t(k)].BaseFare);
        QCOMPARE(kinds.join(QStringLiteral(" | ")), QStringLiteral("108000 5000 90000 | 74000 7400 72000 | 31000 3100 31000"));
        QCOMPARE(dm->GrandTotalFare, qint64(213000));
        QCOMPARE(dm->GrandTotalComm, qint64(15500));
        TClientDataSet &s = dm->SubmitToCDS;
        QCOMPARE(s.RecordCount(), 3);
    }

    // The printed report: the invoices in the detail format (the tax on
    // commission only outside country version 1), the summary with an empty
    // yield where the fare is all tax, the submit-to lines and totals, and
    // the six charts with their titles unless "No Charts".
    void report_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("detail");
        QTest::addColumn<int>("country");
        QTest::addColumn<int>("charts");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QStringList>("inPdf");
        QTest::addColumn<QStringList>("notInPdf");
        // One list serves two ways: the titles must be in the PDF when ChartOptions is 0 and must
        // be absent when it is 1.
        const QStringList titles{"Gross Fare By Travel Type", "Commission By Travel Type", "Yield By Travel Type",
                                 "Gross Fare By Submit To", "Commission By Submit To", "Yield By Submit To"};
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "summary with charts"))
                << e << false << 1 << 0 << "SalesActivity.charts.txt" << titles << QStringList();
            QTest::newRow(qPrintable(n + "no charts")) << e << false << 1 << 1 << "SalesActivity.txt"
                                                      << QStringList{"% Yield", "Quorvel"} << titles;
            QTest::newRow(qPrintable(n + "detail, country 1"))
                << e << true << 1 << 1 << "SalesActivity.detail.txt" << QStringList{"Baker, Anna", "Net Fare"}
                << QStringList{"GST"};
            QTest::newRow(qPrintable(n + "detail, country 2"))
                << e << true << 2 << 1 << "SalesActivity.detail.gst.txt" << QStringList{"GST"} << QStringList();
        }
    }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, detail);
        QFETCH(int, country);
        QFETCH(int, charts);
        QFETCH(QString, golden);
        QFETCH(QStringList, inPdf);
        QFETCH(QStringList, notInPdf);
        auto session = Session(engine);
        // The detail choice goes in twice, as the Format parameter of the query here and as
        // DetailFormat of the report below; the two have to match.
        auto dm = TActivityFixture::Fetch<TDMLocalSalesActivity>(*session, TActivityFixture::March({{"Format", detail ? 1 : 0}}));
        // The country version is shared by the process and decides whether GST is printed, so it
        // is set before the first report is made and put back after the last.
        const int oldCountry = TSessionValues::Current().CountryVersionNo;
        TSessionValues::Current().CountryVersionNo = country;
        // A factory, because two reports are needed: one for the golden check, which also looks
        // for the texts that must appear, and one whose PDF is searched for those that must not.
        // Each borrows dm through a raw pointer, so dm has to outlive them.
        auto make = [&]() -> std::unique_ptr<TrmBaseReport> {
            auto r = std::make_unique<TrmSalesActivity>();
            r->LocalSalesActivityDM = dm.get();
            r->DetailFormat = detail;
            r->ChartOptions = charts;
            r->ReportTitle = QStringLiteral("Sales Activity Report");
            return r;
        };
        // The outcome is only stored here. QVERIFY2 returns from the method when it fails, which
        // would skip putting the country back and affect later rows.
        const QString failed = GoldenFile::CheckReport(QStringLiteral("salesreports"), golden, make, inPdf);
        std::unique_ptr<TrmBaseReport> r = make();
        r->SetOutputFormat(TReportOutputFormat::ofPDF);
        r->GenerateReport();
        const QString pdf = GoldenFile::PdfText(r->ReportFileName());
        TSessionValues::Current().CountryVersionNo = oldCountry;
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        for (const QString &t : notInPdf)
            QVERIFY2(!pdf.contains(t), qPrintable(t));
    }

    // Up to 12 travel types each get a slice; beyond, the 11 largest and
    // "Other".
    void chartSlices_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("travelTypes");
        QTest::addColumn<QString>("gross");
        QTest::addColumn<QString>("commission");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Twelve is the highest count without "Other". Fares rise by 20 per type number, from
            // 150 for Type 01 to 370 for Type 12, and commission is a tenth of the fare.
            QTest::newRow(qPrintable(n + "12 types"))
                << e << " In (1,2,3,4,5,6,7,8,9,10,11,12)"
                << "Type 12 370 | Type 11 350 | Type 10 330 | Type 09 310 | Type 08 290 | Type 07 270 | Type 06 250 | "
                   "Type 05 230 | Type 04 210 | Type 03 190 | Type 02 170 | Type 01 150"
                << "Type 12 37 | Type 11 35 | Type 10 33 | Type 09 31 | Type 08 29 | Type 07 27 | Type 06 25 | "
                   "Type 05 23 | Type 04 21 | Type 03 19 | Type 02 17 | Type 01 15";
            // An empty string leaves TravelTypeList out altogether, which brings in a thirteenth
            // type. Its fare of 130 and the 150 of Type 01 are the two smallest and make up
            // "Other": 150 + 130 = 280, and 15 + 13 = 28 in commission.
            QTest::newRow(qPrintable(n + "13 types"))
                << e << ""
                << "Type 12 370 | Type 11 350 | Type 10 330 | Type 09 310 | Type 08 290 | Type 07 270 | Type 06 250 | "
                   "Type 05 230 | Type 04 210 | Type 03 190 | Type 02 170 | Other 280"
                << "Type 12 37 | Type 11 35 | Type 10 33 | Type 09 31 | Type 08 29 | Type 07 27 | Type 06 25 | "
                   "Type 05 23 | Type 04 21 | Type 03 19 | Type 02 17 | Other 28";
        }
    }
    void chartSlices()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, travelTypes);
        QFETCH(QString, gross);
        QFETCH(QString, commission);
        auto session = Session(engine, TActivityFixture::ManyClients);
        QVariantMap params = TActivityFixture::March();
        if (!travelTypes.isEmpty())
            params.insert(QStringLiteral("TravelTypeList"), travelTypes);
        auto dm = TActivityFixture::Fetch<TDMLocalSalesActivity>(*session, params);
        TfmVendorActivityCharts charts;
        charts.FillTravelTypes(dm->TravelTypeCDS, true);
        auto slices = [](QPieSeries *S) {
            QStringList out;
            for (QPieSlice *s : S->slices())
                out << s->label() + QLatin1Char(' ') + QString::number(s->value());
            return out.join(QStringLiteral(" | "));
        };
        QCOMPARE(slices(charts.Series1), gross);
        QCOMPARE(slices(charts.PieSeries2), commission);
        QCOMPARE(charts.Series2->count(), 12);
        // The slices come largest first, yet the dataset has to be left indexed by type number,
        // the order in which totals() reads it.
        QCOMPARE(dm->TravelTypeCDS.IndexFieldNames(), QStringLiteral("TravelTypeNo"));
    }

    // No branch: refused before any query; no submit-to kind: nothing found
    // and no report.
    void dialogChecks_data() { EngineRows(); }
    void dialogChecks()
    {
        QFETCH(TSqlEngine, engine);
        auto session = Session(engine);
        // The dialog is given no session, so the process connection has to be in place before it
        // is built. The inner block ends the dialog before that connection is cleared and the
        // session destroyed.
        TDMAppServerClient::SetProcessConnection(session->Connection.get());
        {
            TfmSalesActivityDlg dlg;
            QCOMPARE(dlg.windowTitle(), QStringLiteral("Sales Activity Report"));
            QVERIFY(dlg.SubmitToList->AllChecked() && dlg.BranchList->AllChecked());
            QVERIFY(dlg.SelCritCheckBox->isChecked());
            QCOMPARE(dlg.ComboBoxInvStatus->itemText(1), QStringLiteral("All ARC/Supplier, Closed Quorvel"));
            dlg.BranchList->SetAllChecked(false);
            QCOMPARE(RaisedText([&] { dlg.PrepareQuery(); }), QStringLiteral("At least one branch needs to be specified"));
            dlg.BranchList->SetAllChecked(true);
            // One branch of three unchecked becomes an exclusion, <>'2', in place of a list of the
            // other two. Index 1 of SubmitToList is Supplier, hence the false flag below. The
            // travel types were left alone, and their null parameter means no condition.
            dlg.BranchList->SetChecked(1, false);
            dlg.SubmitToList->SetChecked(1, false);
            dlg.PrepareQuery();
            TParams &p = dlg.SalesActivityDM().GetParams();
            QCOMPARE(p.ParamByName(QStringLiteral("BranchList")).AsString(), QStringLiteral("<>'2'"));
            QVERIFY(p.ParamByName(QStringLiteral("TravelTypeList")).IsNull());
            QVERIFY(p.ParamByName(QStringLiteral("SubmitToARC")).AsBoolean());
            QVERIFY(!p.ParamByName(QStringLiteral("SubmitToSupplier")).AsBoolean());
            // March in detail with its criteria, to the preview.
            dlg.SubmitToList->SetAllChecked(true);
            dlg.BranchList->SetAllChecked(true);
            dlg.ComboBoxFormat->setCurrentIndex(1);
            dlg.DateEdit1->SetValue(QDate(2024, 3, 1));
            dlg.DateEdit2->SetValue(QDate(2024, 3, 31));
            // The test supplies the preview so that it can count the reports added to it. The
            // empty text from RaisedText shows that the click raised nothing.
            TfmRPPPreviewMultiPDF preview(nullptr, false);
            dlg.PreviewDlg = &preview;
            QCOMPARE(RaisedText([&] { dlg.btnPreview->click(); }), QString());
            QCOMPARE(preview.ReportComboBox->count(), 1);
            QCOMPARE(Invoices(dlg.SalesActivityDM()),
                     QStringLiteral("5001 A100000,S50000 | 5002 C1000,C30000,S20000 | 5003 A8000,S4000"));
            const QStringList criteria = dlg.Criteria();
            QCOMPARE(criteria.size(), 8);
            QVERIFY(criteria.contains(QStringLiteral("Submit To\t") + dlg.SubmitToList->text()));
            QVERIFY(criteria.contains(QStringLiteral("Format\tDetail")));
            dlg.SubmitToList->SetAllChecked(false);
            QCOMPARE(RaisedText([&] { dlg.btnPreview->click(); }), QStringLiteral("Record Not Found."));
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // Cancelled from the processing window while the fetch runs: "Query
    // Cancelled", and nothing is printed.
    void cancelled_data() { EngineRows(); }
    void cancelled()
    {
        QFETCH(TSqlEngine, engine);
        auto session = Session(engine);
        TDMAppServerClient::SetProcessConnection(session->Connection.get());
        // Starts at -1, so the check for 0 also proves that CancelledPreview set it.
        int reports = -1;
        const QString raised = CancelledPreview<TfmSalesActivityDlg>(reports);
        // Cleared ahead of the comparisons, which return from the method when they fail.
        TDMAppServerClient::SetProcessConnection(nullptr);
        QCOMPARE(raised, QStringLiteral("Query Cancelled"));
        QCOMPARE(reports, 0);
    }
};

QTEST_MAIN(tst_SalesActivity)
#include "tst_SalesActivity.moc"
