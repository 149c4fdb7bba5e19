/*
 * Fills invoices, bookings and vendor groups for two agencies on each engine, then drives the
 * service fee dialog and checks the rows it selects, its titles and the printed output. A booking
 * is picked when its vendor carries the chosen group, its invoice has the settlement number and
 * isn't voided, it was paid by card and its date lies in the range. PrepareQuery turns the
 * controls into parameters and RunQuery on the dialog's data module then fetches the rows. Date
 * format, settlement list and process connection are shared by the whole process.
 */
#include "AgencyReportRows.h"
#include "../payments/PreviewPdf.h"
#include "support/GoldenFile.h"

#include "controls/TDateEdit.h"
#include "controls/TQLXComboARCNo.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalLookupLists.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "salesreports/reports/TDMLocalTAFP.h"
#include "salesreports/reports/TfmTAFPDlg.h"
#include "salesreports/reports/TrmTAFP.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

// The TAFP service fee report through its dialog on each engine: the
// vendor group, the settlement number, issue and resubmit dates, the sort
// choice, the title and the printed report. The second agency's bookings
// and marketing rows never count.
class tst_TAFPReport : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    static constexpr int Agency = 731;
    static constexpr int OtherAgency = 732;

    // Vendors Sky Tours (TAFP), Alpha Cruises (TAFP twice) and Beta Rail
    // (OTHER; TAFP only among the second agency's marketing rows). Bookings
    // closed for the client and paid by card, settlement 1234567 unless said:
    //   D100 Sky Tours 25.00, invoice 5001 issued 10 Apr 2026
    //   D200 Alpha Cruises 40.00, invoice 5002 issued 20 Mar, resubmitted 15 Apr
    //   D300 Sky Tours 30.00, invoice 5003 issued 12 Apr, resubmitted 20 May
    //   D400 Beta Rail 10.00, invoice 5004 issued 5 Apr
    //   D500 Sky Tours, settlement 7654321; D600 not paid by card; D700 on a
    //   voided invoice; D800 Sky Tours 80.00 issued 1 Jan 2030.
    void Fill(TSqlEngine E)
    {
        auto exec = [&](const QString &Sql, const QVariantMap &P = {}) { m_dbs.Exec(E, Sql, P); };
        AgencyReportRows::AddAgencies(m_dbs, E, {Agency, OtherAgency},
                                      {{7300, Agency, "Card Client", "C"}, {7310, Agency, "Sky Tours", "V"},
                                       {7311, Agency, "Alpha Cruises", "V"}, {7312, Agency, "Beta Rail", "V"},
                                       {7320, OtherAgency, "Far Vendor", "V"}, {7321, OtherAgency, "Far Client", "C"}});
        // Alpha Cruises carries the group under two marketing types, so a plain join would list
        // its booking twice. Beta Rail has it only in a row of the other agency, so the agency has
        // to be matched on the marketing row itself and not just on the vendor.
        const struct
        {
            int No, Agency, Profile, Type;
            const char *Value;
        } marketing[] = {{7301, Agency, 7310, 2, "TAFP"}, {7302, Agency, 7311, 2, "TAFP"}, {7303, Agency, 7311, 3, "TAFP"},
                         {7304, Agency, 7312, 2, "OTHER"}, {7305, OtherAgency, 7312, 2, "TAFP"},
                         {7306, OtherAgency, 7320, 2, "TAFP"}};
        for (const auto &m : marketing)
            exec(QStringLiteral("insert into Marketing (MarketingNo, Agency_LinkNo, Profile_LinkNo, MarketingType_LinkNo, "
                                "MarketingValue) values (:N, :A, :P, :T, :V)"),
                 {{"N", m.No}, {"A", m.Agency}, {"P", m.Profile}, {"T", m.Type}, {"V", QString::fromLatin1(m.Value)}});
        // Fare is in hundredths, 2500 for 25.00. The rows from D400 to D800 each miss the default
        // April choice for one reason of their own: group, settlement number, card, voided invoice
        // and issue date. F100 repeats the invoice number and date of D100 in the other agency.
        const struct
        {
            int No, Agency, Client, Number, Vendor;
            QDate Issued;
            QVariant Resubmitted;
            int ARC;
            const char *Confirm, *ByCard, *Pay;
            qint64 Fare;
        } rows[] = {
            {73101, Agency, 7300, 5001, 7310, {2026, 4, 10}, {}, 1234567, "D100", "Y", "O", 2500},
            {73102, Agency, 7300, 5002, 7311, {2026, 3, 20}, QDate(2026, 4, 15), 1234567, "D200", "Y", "O", 4000},
            {73103, Agency, 7300, 5003, 7310, {2026, 4, 12}, QDate(2026, 5, 20), 1234567, "D300", "Y", "O", 3000},
            {73104, Agency, 7300, 5004, 7312, {2026, 4, 5}, {}, 1234567, "D400", "Y", "O", 1000},
            {73105, Agency, 7300, 5005, 7310, {2026, 4, 6}, {}, 7654321, "D500", "Y", "O", 5000},
            {73106, Agency, 7300, 5006, 7310, {2026, 4, 7}, {}, 1234567, "D600", "N", "O", 6000},
            {73107, Agency, 7300, 5007, 7310, {2026, 4, 8}, {}, 1234567, "D700", "Y", "V", 7000},
            {73108, Agency, 7300, 5008, 7310, {2030, 1, 1}, {}, 1234567, "D800", "Y", "O", 8000},
            {73201, OtherAgency, 7321, 5001, 7320, {2026, 4, 10}, {}, 1234567, "F100", "Y", "O", 9900},
        };
        for (const auto &r : rows) {
            exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber, Branch_LinkNo, "
                                "IssueDate, InvoiceType_LinkCode, PayStatus_LinkCode, ARC_LinkNo) values (:N, :A, :C, :NUM, 1, "
                                ":D, 'S', :P, :ARC)"),
                 {{"N", r.No}, {"A", r.Agency}, {"C", r.Client}, {"NUM", r.Number}, {"D", r.Issued},
                  {"P", QString::fromLatin1(r.Pay)}, {"ARC", r.ARC}});
            // The booking number is the invoice's key with a 1 put at the end, 73101 giving
            // 731011, so it stays unique. A missing resubmit date is bound as a null of type QDate
            // rather than as an untyped null.
            exec(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, ConfirmNo, "
                                "TotalFare, SubmitTo_LinkCode, ClientPayStatus_LinkCode, ClientPaidByCC, ResubmitDate) "
                                "values (:N, :A, :I, :V, :CN, :F, 'S', 'C', :CC, :R)"),
                 {{"N", r.No * 10 + 1}, {"A", r.Agency}, {"I", r.No}, {"V", r.Vendor},
                  {"CN", QString::fromLatin1(r.Confirm)}, {"F", r.Fare}, {"CC", QString::fromLatin1(r.ByCard)},
                  {"R", r.Resubmitted.isValid() ? r.Resubmitted : QVariant(QMetaType::fromType<QDate>())}});
        }
    }

    std::unique_ptr<TfmTAFPDlg> Dialog(TSetupSession &S)
    {
        auto dlg = AgencyReportRows::OpenDialog<TfmTAFPDlg>(S, 65);
        if (!dlg)
            return dlg;
        return dlg;
    }
    // "document/vendor/invoice" in report order.
    static QString Rows(TDMLocalTAFP &Dm)
    {
        QStringList out;
        TClientDataSet *rows = Dm.GetMainQueryDataset();
        for (rows->First(); !rows->Eof(); rows->Next())
            out << rows->FieldByName(QStringLiteral("ConfirmNo"))->AsString() + u'/' +
                       rows->FieldByName(QStringLiteral("VendorName"))->AsString() + u'/' +
                       rows->FieldByName(QStringLiteral("InvoiceNumber"))->AsString();
        // Leaves the cursor on the first row for whatever reads the dataset next.
        rows->First();
        return out.join(u' ');
    }

private slots:
    void initTestCase()
    {
        // Pins the short date format for the process, so that dates printed with it don't depend
        // on the machine's locale. The other settings are kept.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        // The number comes before the tab. Test rows that set no number expect the bookings of
        // 1234567, so the dialog has to open on this first entry.
        TGlobalLookupLists::Instance().ARCNoList = {QStringLiteral("1234567\tMain Plan"),
                                                    QStringLiteral("7654321\tSecond Plan")};
        m_dbs.Create(QStringLiteral("tafpreport"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase()
    {
        // Also covers a test that left early on a failed check, before its own call; the
        // connection must not outlast the databases.
        TDMAppServerClient::SetProcessConnection(nullptr);
        m_dbs.Clear();
    }

    void rows_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("set");
        QTest::addColumn<QString>("rows");
        const QVariantMap april{{"from", QDate(2026, 4, 1)}, {"to", QDate(2026, 4, 30)}};
        auto with = [&april](const QVariantMap &More) {
            QVariantMap m = april;
            m.insert(More);
            return m;
        };
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // D200 was issued in March but resubmitted on 15 April; D300 was issued in April but
            // resubmitted in May. Where there is a resubmit date it decides, so D200 is in and
            // D300 is out. D200 also comes once despite the two group rows of its vendor.
            QTest::newRow(n + " April by document; a resubmit listed once") << e << april
                                                                              << "D100/Sky Tours/5001 D200/Alpha Cruises/5002";
            QTest::newRow(n + " April by vendor name")
                << e << with({{"byVendor", true}}) << "D200/Alpha Cruises/5002 D100/Sky Tours/5001";
            // This row goes through key input, which the edit turns to upper case; the next one
            // sets the text from code. Both have to find the group.
            QTest::newRow(n + " group typed in lower case")
                << e << with({{"type", "tafp"}}) << "D100/Sky Tours/5001 D200/Alpha Cruises/5002";
            QTest::newRow(n + " group set in lower case")
                << e << with({{"group", "tafp"}}) << "D100/Sky Tours/5001 D200/Alpha Cruises/5002";
            QTest::newRow(n + " another group") << e << with({{"group", "OTHER"}}) << "D400/Beta Rail/5004";
            QTest::newRow(n + " another settlement number") << e << with({{"arc", 7654321}}) << "D500/Sky Tours/5005";
            // With no upper limit from the user, the May resubmit of D300 and the 2030 issue date
            // of D800 are in range.
            QTest::newRow(n + " no To date: up to 9999")
                << e << QVariantMap{{"from", QDate(2026, 4, 1)}}
                << "D100/Sky Tours/5001 D200/Alpha Cruises/5002 D300/Sky Tours/5003 D800/Sky Tours/5008";
            QTest::newRow(n + " a group nobody has") << e << with({{"group", "NONE"}}) << "";
        }
    }
    void rows()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, set);
        QFETCH(QString, rows);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        // Rows that don't touch these controls rely on the defaults: the TAFP group and sort index
        // 1, by document. Index 0 sorts by vendor name.
        QCOMPARE(dlg->EditVendorGroup->text(), QStringLiteral("TAFP"));
        QCOMPARE(dlg->ComboSortBy->currentIndex(), 1);
        if (set.contains("from"))
            dlg->DateEdit1->SetValue(set.value("from").toDate());
        if (set.contains("to"))
            dlg->DateEdit2->SetValue(set.value("to").toDate());
        if (set.contains("byVendor"))
            dlg->ComboSortBy->setCurrentIndex(0);
        if (set.contains("group"))
            dlg->EditVendorGroup->setText(set.value("group").toString());
        // Cleared first, since keyClicks adds to the text already there and the group is preset.
        if (set.contains("type")) {
            dlg->EditVendorGroup->clear();
            QTest::keyClicks(dlg->EditVendorGroup, set.value("type").toString());
            QCOMPARE(dlg->EditVendorGroup->text(), set.value("type").toString().toUpper());
        }
        if (set.contains("arc"))
            dlg->ComboARCNo->SetARCNo(set.value("arc").toLongLong());
        // Reads the controls, so it has to follow the changes above and come before RunQuery.
        dlg->PrepareQuery();
        const TParams &p = dlg->TAFPDM().GetParams();
        // An empty To date goes to the query as the last day of 9999, so the range still has an
        // upper bound.
        if (!set.contains("to"))
            QCOMPARE(p.FindParam(QStringLiteral("ToDate"))->AsDateTime().date(), QDate(9999, 12, 31));
        dlg->TAFPDM().RunQuery();
        QCOMPARE(Rows(dlg->TAFPDM()), rows);
        if (rows.isEmpty())
            QCOMPARE(RaisedText([&] { dlg->GenerateReport(true); }), QStringLiteral("Record Not Found."));
        // Taken back while the session is still alive; it is destroyed when the method returns.
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    void title_data()
    {
        QTest::addColumn<qint64>("arc");
        QTest::addColumn<QString>("title");
        // The number is padded to eight digits and cut into 2, 5 and 1: 1234567 becomes 01234567
        // and prints as 01 23456-7, while 12 becomes 00000012 and prints as 00 00001-2.
        QTest::newRow("seven digits") << qint64(1234567) << "TAFP Report ARC #01 23456-7";
        QTest::newRow("eight digits") << qint64(87654321) << "TAFP Report ARC #87 65432-1";
        QTest::newRow("two digits") << qint64(12) << "TAFP Report ARC #00 00001-2";
    }
    void title()
    {
        QFETCH(qint64, arc);
        QFETCH(QString, title);
        QCOMPARE(TfmTAFPDlg::Title(arc), title);
    }

    // April's fees: text against the golden file; the title and figures in the PDF.
    void report_data() { EngineRows(); }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("TAFP"));
        dlg->DateEdit1->SetValue(QDate(2026, 4, 1));
        dlg->DateEdit2->SetValue(QDate(2026, 4, 30));
        dlg->PrepareQuery();
        dlg->TAFPDM().RunQuery();
        // 65.00 is the total of the two April fees, 25.00 for D100 and 40.00 for D200. The report
        // is built by hand here and borrows the dialog's data module, so the dialog has to stay
        // alive meanwhile.
        const QString failed = GoldenFile::CheckReport(
            QStringLiteral("salesreports"), QStringLiteral("TAFP.txt"),
            [&] {
                auto r = std::make_unique<TrmTAFP>();
                r->DMLocalTAFP = &dlg->TAFPDM();
                r->ReportTitle = TfmTAFPDlg::Title(1234567);
                return r;
            },
            {QStringLiteral("Service Fee"), QStringLiteral("65.00"), QStringLiteral("Alpha Cruises")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        // The dialog's own run titles it by the settlement number.
        dlg->GenerateReport(true);
        // The dialog opens its own preview, which the test looks for among the top-level windows.
        // If there is none the title stays empty and the comparison fails.
        QString title;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *preview = qobject_cast<TfmRPPPreviewMultiPDF *>(w))
                title = preview->ReportField(0, 5);
        QCOMPARE(title, QStringLiteral("TAFP Report ARC #01 23456-7"));
        // D200 is the booking that belongs to April only through its resubmit date.
        QVERIFY(TakePreviewPdfText().contains(QStringLiteral("D200")));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }
};

QTEST_MAIN(tst_TAFPReport)
#include "tst_TAFPReport.moc"
