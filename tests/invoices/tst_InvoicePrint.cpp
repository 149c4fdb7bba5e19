/*
 * Prints invoices from the fixture's databases and checks what comes out as text, PDF, HTML and
 * spreadsheet, first through the report itself and then through its dialog. In the direct tests a
 * session and a set of parameters give a data module, Configure sets the report's options, and the
 * file produced is read back. The dialog tests instead lend the session's connection to the whole
 * process and take it back at the end. The databases are created once for all tests, so a test
 * that changes a row has to restore it.
 */
#include "InvoicePrintFixture.h"
#include "reporting/engines/TableReadBack.h"
#include "support/PrintedValues.h"

#include "controls/TDateEdit.h"
#include "controls/TNumEdit.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/system/GlobalConsts.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSessionValues.h"
#include "invoices/ui/reports/TDMLocalKDVInvoicePrint.h"
#include "invoices/ui/reports/TfmInvoicePrintDlg.h"
#include "invoices/ui/reports/TrmKDVInvoice.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/dialogs/TReportSessionValues.h"
#include "reporting/engines/TPrintRenderEngine.h"
#include "reporting/layout/TSDText.h"
#include "reporting/layout/TSectionDesigner.h"
#include "reporting/preview/TfmRPPPreviewMultiPDF.h"
#include "reporting/reports/TReportClass.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QPrinter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <poppler-qt6.h>

namespace
{
// Joins the text of all pages, with a line break after each one; the empty rectangle asks Poppler
// for the whole page. A file that cannot be loaded gives an empty text, so a caller fails on the
// missing words and does not crash.
QString PdfText(const QString &File)
{
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(File);
    if (!doc)
        return QString();
    QString text;
    for (int i = 0; i < doc->numPages(); ++i)
        text += doc->page(i)->text(QRectF()) + u'\n';
    return text;
}

// A file that cannot be opened reads as empty, so a missing golden file shows up as a difference
// from the printed text.
QByteArray ReadAll(const QString &File)
{
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The report's options by name: "tracking", "itinerary", "noSegments",
// "noDiscount", "noRemarks", "cv3" (tax columns of a GST country), "cv2".
void Configure(TrmKDVInvoice &R, const QStringList &Options)
{
    // An empty list gives the default report. Names that begin with "no" switch off parts that are
    // otherwise printed, and the others switch parts on; "continuous" prints all invoices as one
    // job.
    R.IPQuorvelPricing = Options.contains(u"tracking");
    R.IPPrintItin = Options.contains(u"itinerary");
    R.IPAirSegments = !Options.contains(u"noSegments");
    R.PrintDiscount = !Options.contains(u"noDiscount");
    // One option governs both kinds of remarks, so the tests never set them apart from each other.
    R.IPInvoiceRemarks = R.IPClientRemarks = !Options.contains(u"noRemarks");
    R.PrintContinuous = Options.contains(u"continuous");
    // Equal to the currency of the fixture's payment, whose code is therefore not printed. A test
    // that wants to see the code must set another currency after calling Configure, since this
    // line would overwrite it.
    R.AgencyCurrencyCode = QStringLiteral("USD");
    if (Options.contains(u"cv3")) {
        R.CountryVersionNo = 3;
        R.GSTVATTaxCode = QStringLiteral("XG");
    }
    // Version 2 adds a second list of tax codes: a tax amount whose codes hold XQ is printed as
    // QST. The tests pass either cv2 or cv3; with both, this block would win because it runs last.
    if (Options.contains(u"cv2")) {
        R.CountryVersionNo = 2;
        R.GSTVATTaxCode = QStringLiteral("XG");
        R.Tax2Codes = QStringLiteral("XQ");
    }
}
} // namespace

// The printed invoice: its layout as text against golden files, the
// amounts that count and those that do not, voided bookings struck out,
// the merge fields of the header, and the printing dialog (criteria,
// options, one report per invoice or one job) on each engine.
class tst_InvoicePrint : public QObject
{
    Q_OBJECT

    TInvoicePrintFixture m_fx;

    // Makes a new report for each call, so one data module can be printed several times in
    // different formats. The file outlives the report, and the caller reads it and removes it.
    static QString Print(TDMLocalKDVInvoicePrint &Dm, const QStringList &Options, TReportOutputFormat Format)
    {
        TrmKDVInvoice r;
        r.InvoicePrintDM = &Dm;
        Configure(r, Options);
        r.SetOutputFormat(Format);
        r.GenerateReport();
        return r.ReportFileName();
    }

private slots:
    void initTestCase()
    {
        GlobalConsts::InitTranslatedConstants();
        TGlobalLookupLists::Instance().AllowedBranchList = QStringLiteral("*");
        TFormatSettings dates = TFormatSettings::Current();
        // Dates in the expected texts, such as 01/10/2026, are written month first. Fixing the
        // format here keeps them independent of the machine's regional settings.
        dates.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(dates);
        m_fx.Create(QStringLiteral("invprintrep"));
    }
    void cleanupTestCase() { m_fx.Dbs.Clear(); }

    void ticketConf_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("orig");
        QTest::addColumn<QString>("expected");
        // Nine characters are taken as a ticket number that lost its leading zero, so 141234567
        // becomes 0141234567. With eight characters or none, the confirmation number is printed in
        // its place.
        QTest::newRow("nine characters padded") << "141234567" << "" << "" << "0141234567";
        QTest::newRow("eight characters give the confirmation") << "12345678" << "" << "" << "CONF";
        QTest::newRow("none gives the confirmation") << "" << "" << "" << "CONF";
        // An ending number is shortened to its last three digits: 0141234567 to 0141234569 prints
        // as 0141234567-569.
        QTest::newRow("ending two above") << "0141234567" << "0141234569" << "" << "0141234567-569";
        // Eleven characters lose the first one, so the X goes and the ten digits stay.
        QTest::newRow("longer keeps the last ten") << "X0141234567" << "" << "" << "0141234567";
        QTest::newRow("exchange") << "0141234567" << "" << "0149999999" << "0141234567\r\nExch: 0149999999";
    }
    // Calls the static function directly, so the rules for ticket numbers are tested without a
    // database or a printed report.
    void ticketConf()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, orig);
        QFETCH(QString, expected);
        QCOMPARE(TrmKDVInvoice::TicketConfText(start, end, orig, QStringLiteral("CONF")), expected);
    }

    // The layout as text (VESKO_UPDATE_GOLDEN=1 writes the golden files)
    // and the same figures in the PDF.
    void report_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // 120.00 + 50.00 count; the voided 30.00 and the tracked 80.00 never.
            QTest::newRow(qPrintable(n + "defaults"))
                << e << QVariantMap{{"InvoiceNoList", "1001"}, {"UDIDList", "1"}} << QStringList{}
                << "InvoicePrint.txt"
                << QStringList{"Gross Fare Total", "200.00", "Discount Total", "-30.00", "Invoice Total", "170.00",
                               "Payment Total", "-60.00", "Balance Due", "110.00", "0141234567-569", "Montreal",
                               "Project: PROJECT X", "Charged To:", "XXXXXXXXXXXX1111", "Thank you for your business"}
                << QStringList{"80.00", "0147777777", "Cost Centre"};
            // With tracking on, the tracked 80.00 is printed with a star but still left out of the
            // 170.00 total. The voided ticket number appears while its 30.00 does not. That amount
            // can be listed as absent only because noDiscount also removes the discount of -30.00,
            // which contains the same characters.
            QTest::newRow(qPrintable(n + "tracking prices, voids, itinerary, GST country"))
                << e << QVariantMap{{"InvoiceNoList", "1001"}, {"PrintVoids", true}}
                << QStringList{"tracking", "itinerary", "cv3", "noDiscount"} << "InvoicePrint.options.txt"
                << QStringList{"80.00*", "8.00*", "0147777777", "YUL/YYZ/YUL", "Airline Taxes Total", "Invoice Total",
                               "170.00"}
                << QStringList{"Gross Fare Total", "Discount Total", "30.00"};
            // The combined GST/HST column with its HST part, and QST from the
            // tax amount whose codes hold XQ.
            QTest::newRow(qPrintable(n + "Canadian taxes"))
                << e << QVariantMap{{"InvoiceNoList", "1001"}} << QStringList{"cv2", "noSegments", "noRemarks"}
                << "InvoicePrint.canada.txt"
                << QStringList{"GST/HST Combined", "QST", "HST Amount", "2.50", "GST/HST Combined Total", "6.00",
                               "QST Total", "5.00", "Invoice Total", "170.00"}
                << QStringList{"Airline Taxes", "Thank you"};
            // Each invoice from a new page with totals of its own.
            QTest::newRow(qPrintable(n + "one job"))
                << e << QVariantMap{{"InvoiceNoList", "1001,1002"}} << QStringList{"continuous", "noSegments"}
                << "InvoicePrint.continuous.txt"
                << QStringList{"Balance Due", "110.00", "70.00", "XYZ", "0141234567-569"}
                << QStringList{"240.00", "180.00"};
            // Without a payment the balance equals the total, 70.00, and the payment headings
            // disappear. The eight-character 12345678 is not printed and the confirmation XYZ is,
            // as the rule in ticketConf has it.
            QTest::newRow(qPrintable(n + "no payment"))
                << e << QVariantMap{{"InvoiceNoList", "1002"}} << QStringList{"noSegments", "noRemarks"}
                << "InvoicePrint.nopayment.txt"
                << QStringList{"XYZ", "Invoice Total", "Balance Due", "70.00"}
                << QStringList{"Payment Total", "Payments Applied", "12345678"};
        }
    }
    // Prints the same data twice: as text, compared byte for byte with the golden file, and as
    // PDF, searched for words that must or must not be there. In the "one job" row the absent
    // 240.00 and 180.00 are the sums 170 + 70 and 110 + 70, which would appear if totals ran on
    // from one invoice to the next.
    void report()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QStringList, options);
        QFETCH(QString, golden);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        auto s = m_fx.Session(engine);
        auto dm = m_fx.Run(*s, params);
        const QString textFile = Print(*dm, options, TReportOutputFormat::ofText);
        const QByteArray actual = ReadAll(textFile);
        QFile::remove(textFile);
        // The golden files lie in the source tree, so VESKO_SOURCE_DIR must be set when the test
        // runs.
        const QString goldenPath =
            qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/tests/invoices/golden/") + golden;
        // In update mode the file is written first and then compared with itself, so this
        // comparison passes. Every engine's row writes the same golden file and the last one
        // stays; a normal run afterwards shows whether the engines agree.
        if (qEnvironmentVariableIntValue("VESKO_UPDATE_GOLDEN") == 1) {
            QFile g(goldenPath);
            QVERIFY(g.open(QIODevice::WriteOnly | QIODevice::Truncate));
            g.write(actual);
        }
        QCOMPARE(actual, ReadAll(goldenPath));

        const QString pdf = Print(*dm, options, TReportOutputFormat::ofPDF);
        const QString text = PdfText(pdf);
        QFile::remove(pdf);
        for (const QString &p : present)
            QVERIFY2(text.contains(p), qPrintable(p));
        for (const QString &a : absent)
            QVERIFY2(!text.contains(a), qPrintable(a));
        // One "Balance Due" per invoice printed.
        QCOMPARE(text.count(QStringLiteral("Balance Due")), params.value(QStringLiteral("InvoiceNoList")).toString().count(u',') + 1);
    }

    // The invoice as a spreadsheet and an HTML page, read through their cells: the
    // flight number under "Flight", departure as a date and time, the ticket number
    // whole as text, a vendor's address wrapped in its one cell, and the totals in
    // labelled rows.
    void reportAsTables_data() { EngineRows(); }
    // Reads the exported tables back by heading and not by fixed position, so a moved column does
    // not break the test. HeadingRows finds the row that holds all the given headings and fills a
    // map from heading to column; RowWith then looks for a text in one such column.
    void reportAsTables()
    {
        using namespace TableReadBack;
        QFETCH(TSqlEngine, engine);
        auto s = m_fx.Session(engine);
        auto dm = m_fx.Run(*s, {{"InvoiceNoList", "1001"}, {"UDIDList", "1"}});
        const QString xlsx = Print(*dm, {}, TReportOutputFormat::ofXLS);
        const TSheet sheet = ReadSheet(xlsx);
        QFile::remove(xlsx);
        // One map for each of the two tables on the sheet, flights and bookings. Each set of
        // headings must be found exactly once, so a heading row repeated further down would fail.
        QMap<QString, int> segment, booking;
        QCOMPARE(HeadingRows(sheet, {QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("Flight"),
                                        QStringLiteral("A/L"), QStringLiteral("Depart"), QStringLiteral("Arrive")},
                     segment).size(), 1);
        QCOMPARE(HeadingRows(sheet, {QStringLiteral("Type"), QStringLiteral("Ticket/Conf No"),
                                        QStringLiteral("Airline/Vendor"), QStringLiteral("Total Fare")},
                     booking).size(), 1);
        // A negative row means the text was not found, so the result is checked before it is used
        // as a key.
        const int flight = RowWith(sheet, segment[QStringLiteral("Flight")], QStringLiteral("100"));
        QVERIFY(flight >= 0);
        const auto cells = sheet.value(flight);
        // A flight number must stay text, or a spreadsheet would treat it as a quantity.
        QVERIFY(!cells.value(segment[QStringLiteral("Flight")]).IsNumber);
        QCOMPARE(cells.value(segment[QStringLiteral("A/L")]).Text, QStringLiteral("AC"));
        // A departure is stored as a date serial, days since 30 December 1899 with the time as a
        // fraction, so that it can be sorted and calculated with. For 1 February 2026 at 8:00 that
        // is 46054 plus 8/24.
        QVERIFY(cells.value(segment[QStringLiteral("Depart")]).IsNumber);
        // 8:00 AM on 02/01/2026.
        QCOMPARE(cells.value(segment[QStringLiteral("Depart")]).Number,
            double(QDate(1899, 12, 30).daysTo(QDate(2026, 2, 1))) + 8.0 / 24);
        const int air = RowWith(sheet, booking[QStringLiteral("Ticket/Conf No")], QStringLiteral("0141234567-569"));
        QVERIFY(air >= 0);
        QCOMPARE(sheet.value(air).value(booking[QStringLiteral("Total Fare")]).Number, 120.0);
        const int hotel = RowWith(sheet, booking[QStringLiteral("Ticket/Conf No")], QStringLiteral("H778"));
        QVERIFY(hotel >= 0);
        // Name and city must be found in the same cell; the loop below then makes sure that the
        // city line has no cell of its own.
        const QString vendor = sheet.value(hotel).value(booking[QStringLiteral("Airline/Vendor")]).Text;
        QVERIFY2(vendor.startsWith(QLatin1String("GRAND HOTEL")) && vendor.contains(QLatin1String("MIAMI FL 33101")),
            qPrintable(vendor));
        // No line of the address on a row of its own.
        for (const auto &r : sheet)
            for (const TSheetCell &c : r)
                QVERIFY(c.Text != QLatin1String("MIAMI FL 33101"));
        // Comparing with a list of one number also proves that the label stands in one place with
        // a single amount beside it.
        QCOMPARE(NumbersBeside(sheet, QStringLiteral("Invoice Total")), QList<double>{170});
        QCOMPARE(NumbersBeside(sheet, QStringLiteral("Balance Due")), QList<double>{110});

        // The same invoice as HTML, where each table row becomes one text with bars between its
        // cells. Exactly one row may match, so a flight or total printed twice is caught as well.
        const QString htm = Print(*dm, {}, TReportOutputFormat::ofHTM);
        const QStringList rows = HtmlRows(ReadHtmlTables(htm));
        QFile::remove(htm);
        QVERIFY2(rows.filter(QStringLiteral("|100|AC|02/01/2026 8:00 AM|")).size() == 1, qPrintable(rows.join(u'\n')));
        QVERIFY2(rows.filter(QStringLiteral("|Balance Due|110.00")).size() == 1, qPrintable(rows.join(u'\n')));
    }

    // Every value the invoice's rows print is in its PDF whole: tickets, cities, times,
    // card numbers, and the currency of a payment in other than the agency's currency.
    void valuesWholeInPdf_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("voids");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("expected");
        // The hotel booking's confirmation number, when not its own.
        QTest::addColumn<QString>("confirm");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + "defaults"))
                << e << false << QStringList{} << QStringList{"USD", "0141234567-569", "XXXXXXXXXXXX1111", "Montreal"}
                << QString();
            QTest::newRow(qPrintable(n + "voids, itinerary, tracking prices"))
                << e << true << QStringList{"tracking", "itinerary", "cv3"}
                << QStringList{"USD", "0147777777", "YUL/YYZ/YUL"} << QString();
            // Made into the second line's text as it prints, and sized from that text.
            QTest::newRow(qPrintable(n + "long confirmation number"))
                << e << false << QStringList{} << QStringList{"HTLCONF20260110778899"}
                << QStringLiteral("HTLCONF20260110778899");
        }
    }
    // Prints through PrintedValues, which returns a description of what is missing and collects
    // the printed texts; an empty answer means that everything was found.
    void valuesWholeInPdf()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, voids);
        QFETCH(QStringList, options);
        QFETCH(QStringList, expected);
        QFETCH(QString, confirm);
        // Booking 12 is the hotel booking of the shared data. Only the row with a long
        // confirmation number changes it, to make a text much longer than the usual H778.
        const QString setConfirm = QStringLiteral("update BOOKING set ConfirmNo=:C where BookingNo=12");
        if (!confirm.isEmpty())
            m_fx.Dbs.Exec(engine, setConfirm, {{"C", confirm}});
        // A failed check returns from the test at once, so the old value is put back by a guard
        // and not by a last statement. H778 has to match the fixture, because reportAsTables and
        // voidedStruckOut look for it.
        const auto restore = qScopeGuard([&] {
            if (!confirm.isEmpty())
                m_fx.Dbs.Exec(engine, setConfirm, {{"C", QStringLiteral("H778")}});
        });
        auto s = m_fx.Session(engine);
        auto dm = m_fx.Run(*s, {{"InvoiceNoList", "1001"}, {"UDIDList", "1"}, {"PrintVoids", voids}});
        TrmKDVInvoice r;
        r.InvoicePrintDM = dm.get();
        Configure(r, options);
        // The payment's bank is in US dollars: another home currency shows its code.
        r.AgencyCurrencyCode = QStringLiteral("CAD");
        // Receives the texts the report printed. The last check looks in it for USD in every row,
        // including the one whose expected list does not name the currency.
        QStringList printed;
        const QString missing = PrintedValues::PrintAndCheck(r, expected, &printed);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        QVERIFY(printed.contains(QStringLiteral("USD")));
    }

    // A voided booking prints struck out (its amounts left empty); the
    // others do not.
    void voidedStruckOut_data() { EngineRows(); }
    // Uses the HTML output because there the strike-out can be read as the style "line-through".
    void voidedStruckOut()
    {
        QFETCH(TSqlEngine, engine);
        auto s = m_fx.Session(engine);
        auto dm = m_fx.Run(*s, {{"InvoiceNoList", "1001"}, {"PrintVoids", true}});
        const QString file = Print(*dm, {}, TReportOutputFormat::ofHTM);
        const QString html = QString::fromUtf8(ReadAll(file));
        QFile::remove(file);
        // Looks at the first line where the text is the entire content of an element and tells
        // whether that line is struck out. A text that is not found also gives false, so the check
        // below first makes sure that the voided ticket is there at all.
        auto struck = [&html](const QString &Text) {
            for (const QString &line : html.split(u'\n'))
                if (line.contains(u'>' + Text + u'<'))
                    return line.contains(QStringLiteral("line-through"));
            return false;
        };
        QVERIFY(html.contains(QStringLiteral(">0147777777<")));
        QVERIFY(struck(QStringLiteral("0147777777")));
        // The traveler line, the ticket line and the flight of the voided booking.
        QVERIFY(html.count(QStringLiteral("line-through")) >= 6);
        QVERIFY(!struck(QStringLiteral("H778")));
        QVERIFY(!struck(QStringLiteral("120.00")));
        // The brackets matter: with the default options the discount prints as -30.00, and a
        // search for the bare digits would find it.
        QVERIFY(!html.contains(QStringLiteral(">30.00<")));
    }

    // A header layout's merge fields take each invoice's values, page by
    // page, when the invoices print as one job.
    void headerLayoutPerInvoice_data() { EngineRows(); }
    // Puts one caption with three merge fields into the page header and prints two invoices as one
    // job. Were the fields filled once per job, the second page would repeat the values of the
    // first.
    void headerLayoutPerInvoice()
    {
        QFETCH(TSqlEngine, engine);
        auto s = m_fx.Session(engine);
        // The voided booking of invoice 1003 has to be included: without it the invoice counts as
        // a client's voucher, as mergeFields shows, and the second page would not name SKY AIR.
        auto dm = m_fx.Run(*s, {{"InvoiceNoList", "1001,1003"}, {"PrintVoids", true}});
        TrmKDVInvoice r;
        r.InvoicePrintDM = dm.get();
        Configure(r, {QStringLiteral("continuous")});
        auto *title = static_cast<TSDText *>(
            r.PageHeader().AddControl(TScaleType::stInches, TChildControl::ctText, 0, 0, 7.5, 0.3));
        // The field names stand between double angle quotation marks, and the whole marked part is
        // replaced. They are the same names that mergeFields passes to ProcessField.
        title->SetCaption(
            QStringLiteral("No \u00ABInvoice Number\u00BB for \u00ABProfile Name\u00BB: \u00ABInvoice Type\u00BB"));
        r.SetOutputFormat(TReportOutputFormat::ofPDF);
        r.GenerateReport();
        std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(r.ReportFileName());
        QVERIFY(doc);
        QCOMPARE(doc->numPages(), 2);
        const QString first = doc->page(0)->text(QRectF()), second = doc->page(1)->text(QRectF());
        // Lets go of the document before its file is removed, since some systems do not delete a
        // file that is still open.
        doc.reset();
        QFile::remove(r.ReportFileName());
        QVERIFY2(first.contains(QStringLiteral("No 5001 for ACME CORP: Sale")), qPrintable(first));
        QVERIFY2(second.contains(QStringLiteral("No 5003 for SKY AIR: *VOID* Vendor Voucher")), qPrintable(second));
    }

    // The header's merge fields: the client (a company's contact, a
    // person's own name) or a vendor voucher's vendor, and the type text.
    void mergeFields_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("invoice");
        QTest::addColumn<bool>("printVoids");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // For a company the contact person and the company's name fill separate fields, and
            // the phone, fax and e-mail values carry their labels with them.
            QTest::newRow(qPrintable(n + "company"))
                << e << "1001" << false
                << "5001|0|01/10/2026|AGENT ONE|Sale|CORP|100|ACME01|MS JANE DOE|ACME CORP|1 MAIN ST|5B|SPRINGFIELD|"
                   "Phone:  555-0100|Fax:  555-0101|E-Mail:  jane@acme.test|VAT-77|VIP|ABC123|Main Office|"
                   "Springfield IL 62701|BR-VAT";
            // A person has no separate contact: that field stays empty and the person's own name,
            // with its title, goes into the profile name.
            QTest::newRow(qPrintable(n + "person"))
                << e << "1002" << false
                << "5002|1|02/01/2026||Sale||101|||MR JOHN SMITH||||||||VIP||Airport||";
            // The same invoice gives two results. With voids included its voided booking is there
            // and leads to vendor 301, SKY AIR; without them the booking is missing, and the next
            // row expects client 101 and the type "Client Voucher".
            QTest::newRow(qPrintable(n + "voided vendor voucher"))
                << e << "1003" << true
                << "5003|0|03/01/2026||*VOID* Vendor Voucher||301|||SKY AIR||||||||VIP||Main Office|Springfield IL 62701|"
                   "BR-VAT";
            QTest::newRow(qPrintable(n + "voided voucher without its voided booking"))
                << e << "1003" << false
                << "5003|0|03/01/2026||*VOID* Client Voucher||101|||MR JOHN SMITH||||||||VIP||Main Office|"
                   "Springfield IL 62701|BR-VAT";
        }
    }
    void mergeFields()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, invoice);
        QFETCH(bool, printVoids);
        QFETCH(QString, expected);
        auto s = m_fx.Session(engine);
        auto dm = m_fx.Run(*s, {{"InvoiceNoList", invoice}, {"PrintVoids", printVoids}});
        TrmKDVInvoice r;
        r.InvoicePrintDM = dm.get();
        r.IPClientGroup = QStringLiteral("VIP");
        // Loads the current invoice's values without generating a report, so the fields can be
        // asked for one at a time.
        r.ResetInvoice();
        QStringList values;
        // The expected texts list the values in this order, one for each name, with empty ones
        // kept as empty places between the bars. A name added here needs a place in every row.
        for (const char *f : {"Invoice Number", "Invoice Branch", "Issue Date", "Agent", "Invoice Type", "Invoice Group",
                              "Profile No", "Profile ID", "Profile Contact", "Profile Name", "Profile Address 1",
                              "Profile Suite/Apt", "Profile City", "Profile Phone", "Profile Fax", "Profile Email",
                              "Profile VAT/ABN No", "Profile Group", "Record Locator", "Branch Name",
                              "Branch City/St/Zip", "Branch VAT/ABN No"}) {
            // Starting from a marker separates two cases: a field that ProcessField does not fill
            // shows as a question mark, and one it fills with nothing shows as empty.
            QString v = QStringLiteral("unchanged");
            r.ProcessField(QString::fromLatin1(f), v);
            values << (v == u"unchanged" ? QStringLiteral("?") : v);
        }
        QCOMPARE(values.join(u'|'), expected);
    }

    // With several invoices and not one job, one report per invoice in one
    // preview, each named by its number and client and holding only its
    // invoice; as one job, one report. The criteria are not used and not
    // editable; every printed invoice is logged as reprinted.
    void dialogInvoiceList_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("continuous");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + "one report per invoice")) << e << false;
            QTest::newRow(qPrintable(n + "one job")) << e << true;
        }
    }
    // Drives the dialog as a caller with a ready list of invoices would: reset, set the list,
    // activate, choose the options, click. The preview is handed in from outside so that the
    // finished reports can be counted and read.
    void dialogInvoiceList()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, continuous);
        auto s = m_fx.Session(engine);
        // The dialog works over the process-wide connection, so it must be set before the dialog
        // is made. The inner block destroys dialog and preview before the connection is taken away
        // again.
        TDMAppServerClient::SetProcessConnection(s->Connection.get());
        // The log grows with each test that prints, so the check compares with the count from
        // before and not with a fixed number.
        const int before = m_fx.Reprints(engine, 1002);
        {
            TfmInvoicePrintDlg dlg;
            dlg.Reset(true);
            // The list has to be set before FormActivate, which is where the dialog switches its
            // criteria off.
            dlg.InvoiceList = {1001, 1002, 1004};
            dlg.FormActivate();
            QVERIFY(!dlg.EditIssueDateFrom->isEnabled());
            QVERIFY(!dlg.CheckListInvoiceType->isEnabled());
            QVERIFY(!dlg.EditClient->isEnabled());
            QVERIFY(dlg.CheckContinuous->isEnabled());
            // Criteria that would exclude them all are not used.
            dlg.ComboValidVoided->setCurrentIndex(2);
            dlg.CheckContinuous->setChecked(continuous);
            TfmRPPPreviewMultiPDF preview(nullptr, false);
            dlg.PreviewDlg = &preview;
            // The invoice layouts (type 1); a blank choice takes the agency's default one.
            QList<int> layouts;
            TReportSessionValues::Current().LoadHeaderFooter = [&](TrmBaseReport &, int No, int Type) {
                layouts << No << Type;
            };
            dlg.btnPreview->click();
            TReportSessionValues::Current().LoadHeaderFooter = nullptr;
            QCOMPARE(layouts.mid(0, 2), (QList<int>{-1, 1}));
            if (continuous) {
                // Field 1 of a preview entry is the path of its PDF file. As one job, the single
                // file has to hold the texts of the listed invoices together.
                QCOMPARE(preview.ReportComboBox->count(), 1);
                const QString text = PdfText(preview.ReportField(0, 1));
                for (const char *t : {"XYZ", "0141234567", "0141234570"})
                    QVERIFY2(text.contains(QLatin1String(t)), t);
            } else {
                QCOMPARE(preview.ReportComboBox->count(), 3);
                // The entries are named with the client's name as it is filed, "SMITH JOHN",
                // unlike the "MR JOHN SMITH" that the printed header shows.
                QCOMPARE(preview.ReportField(0, 7), QStringLiteral("5001 ACME CORP"));
                QCOMPARE(preview.ReportField(1, 7), QStringLiteral("5002 SMITH JOHN"));
                QCOMPARE(preview.ReportField(2, 7), QStringLiteral("5004 ACME CORP"));
                QCOMPARE(preview.ReportField(1, 5), QStringLiteral("5002 SMITH JOHN"));
                QCOMPARE(preview.ReportField(0, 4), QStringLiteral("jane@acme.test"));
                // The second report holds its own confirmation number but not the ticket of
                // invoice 1001, which shows that each report was cut down to its own invoice.
                const QString second = PdfText(preview.ReportField(1, 1));
                QVERIFY(second.contains(QStringLiteral("XYZ")));
                QVERIFY(!second.contains(QStringLiteral("0141234567")));
                QVERIFY(PdfText(preview.ReportField(2, 1)).contains(QStringLiteral("-40.00")));
            }
        }
        QCOMPARE(m_fx.Reprints(engine, 1002), before + 1);
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // Each printed invoice is logged as reprinted once, whatever the output
    // and however many invoices go out together.
    void reprintLoggedOncePerInvoice_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("print");
        QTest::addColumn<bool>("continuous");
        QTest::addColumn<QList<qint64>>("invoices");
        // What the last printed invoice shows (the printer file holds the last job).
        QTest::addColumn<QString>("lastPrinted");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // The rows cross preview with print, one invoice with three, and separate reports with
            // one job, since each way could log an invoice too often or not at all. The last
            // column is empty for a preview because no printer file is read then.
            QTest::newRow(qPrintable(n + "preview one")) << e << false << false << QList<qint64>{1002} << "";
            QTest::newRow(qPrintable(n + "print one")) << e << true << false << QList<qint64>{1002} << "XYZ";
            QTest::newRow(qPrintable(n + "print one as one job")) << e << true << true << QList<qint64>{1002} << "XYZ";
            QTest::newRow(qPrintable(n + "preview three")) << e << false << false << QList<qint64>{1001, 1002, 1004}
                                                    << "";
            QTest::newRow(qPrintable(n + "print three")) << e << true << false << QList<qint64>{1001, 1002, 1004}
                                                  << "-40.00";
            QTest::newRow(qPrintable(n + "print three as one job")) << e << true << true
                                                                    << QList<qint64>{1001, 1002, 1004} << "-40.00";
        }
    }
    void reprintLoggedOncePerInvoice()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, print);
        QFETCH(bool, continuous);
        QFETCH(QList<qint64>, invoices);
        QFETCH(QString, lastPrinted);
        auto s = m_fx.Session(engine);
        TDMAppServerClient::SetProcessConnection(s->Connection.get());
        // The dialog asks this replaceable function whether there is a printer. It is made to say
        // yes, so the test also runs on a machine without one, and the old function is kept for
        // the guard below.
        const auto savedPrinter = TfmBaseReportDlg::PrinterAvailable;
        TfmBaseReportDlg::PrinterAvailable = [] { return true; };
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("printed.pdf"));
        // The reference leads to the printer the render engine itself uses, so sending its output
        // to a PDF file also redirects what the dialog prints. The temporary directory must live
        // until that file has been read.
        QPrinter &printer = TPrintRenderEngine::CurrentPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        // Puts the printer check and the connection back even when a comparison fails and leaves
        // the test early.
        const auto restore = qScopeGuard([&] {
            TfmBaseReportDlg::PrinterAvailable = savedPrinter;
            TDMAppServerClient::SetProcessConnection(nullptr);
        });
        // Invoice 1003 is in none of the data rows. It is counted all the same, to show that
        // invoices which were not printed get no log entry.
        const QList<qint64> all{1001, 1002, 1003, 1004};
        QList<int> before;
        for (qint64 n : all)
            before << m_fx.Reprints(engine, n);
        {
            TfmInvoicePrintDlg dlg;
            dlg.Reset(true);
            dlg.InvoiceList = invoices;
            dlg.FormActivate();
            dlg.CheckContinuous->setChecked(continuous);
            TfmRPPPreviewMultiPDF preview(nullptr, false);
            dlg.PreviewDlg = &preview;
            if (print)
                dlg.btnPrint->click();
            else
                dlg.btnPreview->click();
            // Printing leaves the preview empty. A preview holds one report for a single job and
            // otherwise one for each invoice, so three for the longest list.
            QCOMPARE(preview.ReportComboBox->count(), print ? 0 : continuous ? 1 : int(invoices.size()));
        }
        // Compares the growth for each invoice: one for those in the list and zero for the rest,
        // whatever was logged by earlier tests.
        for (int i = 0; i < all.size(); ++i)
            QCOMPARE(m_fx.Reprints(engine, all[i]) - before[i], invoices.contains(all[i]) ? 1 : 0);
        if (print)
            QVERIFY(PdfText(file).contains(lastPrinted));
    }

    // The criteria become the parameters; the defaults of a reset.
    void dialogCriteria_data() { EngineRows(); }
    // Follows the dialog from its defaults through the rules between its fields to the query
    // parameters, and then runs the query to see that the criteria select the right invoice.
    void dialogCriteria()
    {
        QFETCH(TSqlEngine, engine);
        auto s = m_fx.Session(engine);
        TDMAppServerClient::SetProcessConnection(s->Connection.get());
        {
            TfmInvoicePrintDlg dlg;
            dlg.Reset(true);
            for (QCheckBox *b : {dlg.CheckClientRemarks, dlg.CheckInvoiceRemarks, dlg.CheckAirSegments,
                                 dlg.CheckHotelAddr, dlg.CheckDiscount})
                QVERIFY2(b->isChecked(), qPrintable(b->objectName()));
            for (QCheckBox *b : {dlg.CheckPrintVoids, dlg.CheckQuorvelPricing, dlg.CheckOpenOnly, dlg.CheckItinerary,
                                 dlg.CheckContinuous})
                QVERIFY2(!b->isChecked(), qPrintable(b->objectName()));
            QVERIFY(dlg.CheckListInvoiceType->AllChecked());
            // These items are shown only for country version 3, which printItemsForCountryVersion3
            // covers.
            QVERIFY(dlg.GroupPrintItems->isHidden());
            QCOMPARE(dlg.ComboValidVoided->currentText(), QStringLiteral("All"));

            // A minimum typed while the maximum is empty becomes the maximum too.
            dlg.NumEditRecordNoMin->SetValue(500);
            // Calling the handler directly keeps the check independent of whether SetValue reports
            // the change by itself.
            dlg.NumEditRecordNoMinValueChanged();
            QCOMPARE(dlg.NumEditRecordNoMax->Value(), qint64(500));
            dlg.NumEditInvoiceNoMin->SetValue(5002);
            dlg.NumEditInvoiceNoMinValueChanged();
            QCOMPARE(dlg.NumEditInvoiceNoMax->Value(), qint64(5002));
            // The maximum is no longer empty, so a new minimum of 5003 must leave it at 5004. This
            // range stays set and limits the query further down.
            dlg.NumEditInvoiceNoMax->SetValue(5004);
            dlg.NumEditInvoiceNoMin->SetValue(5003);
            dlg.NumEditInvoiceNoMinValueChanged();
            QCOMPARE(dlg.NumEditInvoiceNoMax->Value(), qint64(5004));

            // A client and a client group exclude each other.
            dlg.ComboClientGroup->setEditText(QStringLiteral("VIP"));
            QVERIFY(!dlg.EditClient->isEnabled());
            // Clearing the group frees the client field again; the lines below test the exclusion
            // from the other side.
            dlg.ComboClientGroup->setEditText(QString());
            QVERIFY(dlg.EditClient->isEnabled());
            dlg.EditClient->SetProfileNameAndNo(QStringLiteral("SMITH JOHN"), 101);
            dlg.EditClientValueChanged();
            QVERIFY(!dlg.ComboClientGroup->isEnabled());
            QCOMPARE(dlg.ComboClientGroup->currentText(), QString());

            // Takes back the record number 500 set earlier, which would otherwise limit the query.
            // The cleared minimum must reach the parameters as 0.
            dlg.NumEditRecordNoMin->setText(QString());
            dlg.NumEditRecordNoMax->setText(QString());
            dlg.CheckListInvoiceType->SetAllChecked(false);
            // Ticks the first and third types, which must arrive as the codes "S,V" in the order
            // of the list.
            dlg.CheckListInvoiceType->SetChecked(0, true);
            dlg.CheckListInvoiceType->SetChecked(2, true);
            dlg.PrepareQuery();
            TParams &p = dlg.InvoicePrintDM().GetParams();
            QCOMPARE(p.ParamByName(QStringLiteral("InvoiceTypeList")).AsString(), QStringLiteral("S,V"));
            QCOMPARE(p.ParamByName(QStringLiteral("ClientNo")).AsLargeInt(), qint64(101));
            // No branch was chosen, and that is passed on as -1.
            QCOMPARE(p.ParamByName(QStringLiteral("BranchNo")).AsLargeInt(), qint64(-1));
            QCOMPARE(p.ParamByName(QStringLiteral("InvoiceRecNoMin")).AsLargeInt(), qint64(0));
            // Without a list of invoices this parameter has to stay null, because the criteria are
            // what selects the invoices here.
            QVERIFY(p.ParamByName(QStringLiteral("InvoiceNoList")).IsNull());
            // Numbers 5003 to 5004 leave two candidates, and the client decides: 5004 belongs to
            // ACME CORP, so only 5003 remains for client 101.
            dlg.InvoicePrintDM().RunQuery();
            QCOMPARE(dlg.InvoicePrintDM().GetMainQueryDataset()->RecordCount(), 1);
            QCOMPARE(dlg.InvoicePrintDM().GetMainQueryDataset()->FieldByName(QStringLiteral("InvoiceNumber"))->AsString(),
                     QStringLiteral("5003"));

            // Voided only, through the dialog.
            dlg.Reset(false);
            // The third choice selects voided invoices, and the fixture has a single one that
            // matches.
            dlg.ComboValidVoided->setCurrentIndex(2);
            dlg.PrepareQuery();
            dlg.InvoicePrintDM().RunQuery();
            QCOMPARE(dlg.InvoicePrintDM().GetMainQueryDataset()->RecordCount(), 1);
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // The dialog reads the country version while it is being built, so the value is set before
    // each one is created. It is shared by the whole process and put back afterwards. Nothing here
    // depends on the engine, so the first one is enough.
    void printItemsForCountryVersion3()
    {
        auto s = m_fx.Session(TestDatabases::Engines().front());
        TDMAppServerClient::SetProcessConnection(s->Connection.get());
        const int saved = TSessionValues::Current().CountryVersionNo;
        for (int version : {1, 3}) {
            TSessionValues::Current().CountryVersionNo = version;
            TfmInvoicePrintDlg dlg;
            QCOMPARE(!dlg.GroupPrintItems->isHidden(), version == 3);
        }
        TSessionValues::Current().CountryVersionNo = saved;
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // Report 64 opens this dialog; a caller by id hands its invoices over as
    // numbers, and anything else is refused.
    void registered()
    {
        // Registration happens outside this test, so these two checks show that both the report
        // class and dialog 64 can be found by a caller that knows only the name or the number.
        QVERIFY(TReportClass::IsRegistered(QStringLiteral("TrmKDVInvoice")));
        QVERIFY(TReportDialogs::Has(64));
        auto s = m_fx.Session(TestDatabases::Engines().front());
        TDMAppServerClient::SetProcessConnection(s->Connection.get());
        {
            // The list mixes an int with a 64-bit number on purpose: both have to arrive in
            // InvoiceList as 64-bit keys, in the order given.
            std::unique_ptr<TfmBaseReportDlg> created =
                TReportDialogs::Create(64, nullptr, false, {{"InvoiceList", QVariantList{1002, qint64(1004)}}});
            // Create returns the base type, and the cast gives null if number 64 led to another
            // dialog.
            auto *dlg = dynamic_cast<TfmInvoicePrintDlg *>(created.get());
            QVERIFY(dlg);
            QCOMPARE(created->windowTitle(), QStringLiteral("Invoice Printing"));
            QCOMPARE(dlg->InvoiceList, (QList<qint64>{1002, 1004}));
            QVERIFY(dlg->GroupPrintItems->isHidden());
            // A list handed over at creation switches the criteria off just as one set by hand
            // does in dialogInvoiceList.
            QVERIFY(!dlg->EditClient->isEnabled());
            // Text that merely begins with a number must raise an error and not be cut down to
            // 1001. Any message will do, since its wording is not compared.
            QVERIFY(!RaisedText([&] { dlg->SetInvoiceListValues({QStringLiteral("1001) or (1=1")}); }).isEmpty());
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }
};

// The dialogs and the preview are widgets, so this test needs the full application object.
QTEST_MAIN(tst_InvoicePrint)
#include "tst_InvoicePrint.moc"
