/*
 * Prints vendor statements from the fixture's books and checks them as text, PDF, RTF, spreadsheet
 * and HTML, then drives report 77's dialog through preview, e-mail, batch and cancelling. The
 * report tests call Fetch, which runs the query and makes one vendor current, and Statement, which
 * builds the report on that row. The dialog tests set controls and read back the request
 * parameters, the query's rows or the finished PDFs. Global defaults, the printer check and the
 * mail sender are replaced once in initTestCase; the remarks prompt, the message handler and the
 * process connection are set where needed and put back afterwards.
 */
#include "support/BatchPrintRun.h"
#include "support/CancelFromProcessing.h"
#include "support/GoldenFile.h"
#include "reporting/engines/TableReadBack.h"
#include "support/PrintedValues.h"
#include "support/ReportFixture.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/net/BaseEmail.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSessionValues.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "profiles/client/TDMLocalSelectProfile.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/preview/TfmRPPPreviewMultiPDF.h"
#include "statements/ui/TDMLocalVendorStatement.h"
#include "statements/ui/TfmVendorStmtDlg.h"
#include "statements/ui/TrmVendorStatement.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace
{
// Keeps the files it was asked to send, as their PDF text.
class TKeptEmail : public TBaseEmail
{
public:
    // Static because the senders are made through a factory, out of the test's reach. The lists go
    // on growing until a test clears them.
    static inline QStringList Recipients, Files, Texts;
    static inline int Sent = 0;
    // The PDF text is taken at the moment of sending, so a test can check the contents without
    // opening the file again. Files and Texts get one entry per attachment, at matching positions,
    // while Sent counts messages.
    void Send() override
    {
        ++Sent;
        Recipients << ToRecipients;
        for (const QString &f : Attachments) {
            Files << f;
            Texts << GoldenFile::PdfText(f, false);
        }
    }
};

// The two printed lines that explain the signs. Joined with line breaks, they also end the default
// text that the remarks prompt offers.
const QStringList kSigns{"*Positive amounts are those that vendor owes agency",
                         "Negative amounts are those collected by agency and due to vendor"};
} // namespace

// The vendor statement over the report books: each kind printed for one
// vendor against golden files (text, and the PDF holding the key lines), the
// foreign-currency line against the home currency, and report 77's dialog.
class tst_VendorStatement : public QObject
{
    Q_OBJECT

    TReportFixture m_books;

    // One request to the server. An invalid date or a Udid of 0 leaves that parameter alone in
    // Fetch, while Kind and InvoiceType are sent even when they are 0. The tests fill the struct
    // by position, so the order of its fields matters.
    struct TRun
    {
        int Kind = 0;
        qint64 Vendor = 0;
        QDate From, To;
        int Udid = 0;
        int InvoiceType = 0;
    };

    static void Fetch(TDMLocalVendorStatement &Dm, const TRun &R)
    {
        // The values below are laid over what PrepareQuery leaves in the parameters, so it has to
        // come first; RunQuery follows once the last of them is set.
        Dm.PrepareQuery();
        TParams &p = Dm.GetParams();
        p.ParamByName(QStringLiteral("ReportType")).SetAsInteger(R.Kind);
        if (R.From.isValid())
            p.ParamByName(QStringLiteral("IssueDateFrom")).SetValue(R.From);
        if (R.To.isValid())
            p.ParamByName(QStringLiteral("IssueDateTo")).SetValue(R.To);
        if (R.Udid > 0)
            p.ParamByName(QStringLiteral("PrintUDIDNo")).SetAsInteger(R.Udid);
        p.ParamByName(QStringLiteral("InvoiceType")).SetAsInteger(R.InvoiceType);
        Dm.RunQuery();
        // The vendor is not sent as a parameter here. The run brings back the vendors that match,
        // and this moves the cursor to the wanted one, whose row the report then prints.
        QVERIFY(Dm.GetMainQueryDataset()->Locate(QStringLiteral("ProfileNo"), R.Vendor));
    }

    // The statement of the current vendor; Options sets the column choices.
    static std::unique_ptr<TrmVendorStatement> Statement(TDMLocalVendorStatement &Dm, int Kind,
                                                         const std::function<void(TrmVendorStatement &)> &Options = {})
    {
        auto r = std::make_unique<TrmVendorStatement>();
        // The report is given plain pointers to the module and its dataset, so the module must
        // outlive it. The callers declare the module first for that reason.
        r->LocalVendorStatementDM = &Dm;
        r->ReportDMDataset = Dm.GetMainQueryDataset();
        r->StmtFormat = Kind;
        // Kinds 1 and 3 are the summaries, 0 and 2 the statements; 2 and 3 are the wide forms.
        r->ReportTitle = Kind == 1 || Kind == 3 ? QStringLiteral("Vendor Summary") : QStringLiteral("Vendor Statement");
        r->BaseStmtMsg = QStringLiteral("Please check your remittances.");
        // Applied last, so a test can override anything set above.
        if (Options)
            Options(*r);
        return r;
    }

    // Report 77's dialog on the session, with three branches to choose from.
    struct TDialog
    {
        // Declared first and so destroyed last, after the picker and the dialog that work over its
        // connection.
        TSetupSession Session;
        std::unique_ptr<TDMLocalSelectProfile> Picker;
        std::unique_ptr<TfmBaseReportDlg> Created;
        TfmVendorStmtDlg *Dlg = nullptr;
        TDialog(TReportFixture &Books, TSqlEngine E) : Session(Books.Dbs(E), TReportFixture::Agency)
        {
            // Set before the dialog is made, since report 77 is created by its number and is
            // handed no connection in that call.
            TDMAppServerClient::SetProcessConnection(Session.Connection.get());
            Picker = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(Session.Connection.get());
            Created = TReportDialogs::Create(77, nullptr, false);
            // The factory returns the base dialog. The cast gives access to this dialog's own
            // controls, while Created stays the owner.
            Dlg = dynamic_cast<TfmVendorStmtDlg *>(Created.get());
            // Names and codes are paired by position: index 1 is North with code 2, so a test that
            // unticks index 1 leaves out branch 2.
            Dlg->neBranch->SetItems({QStringLiteral("1 Main"), QStringLiteral("2 North"), QStringLiteral("1000 Airport")});
            Dlg->neBranch->SetLookup({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1000")});
            Dlg->neBranch->IsSubset = false;
            // Run once the branches are in place, so each test starts from the dialog's defaults
            // over these three.
            Dlg->Reset(false);
        }
        // Undoes the constructor backwards: the dialog, the picker, then the process connection,
        // all before Session itself goes.
        ~TDialog()
        {
            Created.reset();
            Picker.reset();
            TDMAppServerClient::SetProcessConnection(nullptr);
        }
        // The parameters of the dialog's own module, so they show what the latest PrepareQuery put
        // there.
        TParams &Params() { return Dlg->VendorStatementDM().GetParams(); }
    };

    // The request parameters the dialog set, "Name=value" joined by "; ".
    static QString Sent(TParams &P)
    {
        QStringList sent;
        // The order of this list is the order of the expected texts, whatever the order of the
        // parameters themselves.
        for (const char *name : {"IssueDateFrom", "IssueDateTo", "ReportType", "VendorNo", "VendorGroupBatch",
                                 "InvoicePaymentGroup", "BranchList", "BranchListCompare", "TravelTypeList",
                                 "TravelTypeListCompare", "SubmitToList", "SubmitToListCompare", "SortBy",
                                 "LatestDepartDate", "InvoiceType", "PrintUDIDNo", "MinTotalOpen"}) {
            const TParam &p = P.ParamByName(QString::fromLatin1(name));
            // Only an unset parameter is left out. One set to 0 is listed, so "MinTotalOpen=0" can
            // be told apart from no minimum at all.
            if (p.IsNull())
                continue;
            // A value may be a date or a date with a time. Both are reduced to the day, in a form
            // that does not follow the short date format set in initTestCase.
            const QVariant v = p.Value();
            const QString text = v.metaType().id() == QMetaType::QDate || v.metaType().id() == QMetaType::QDateTime
                                     ? v.toDate().toString(QStringLiteral("yyyy-MM-dd"))
                                     : p.AsString();
            sent << QString::fromLatin1(name) + QLatin1Char('=') + text;
        }
        return sent.join(QStringLiteral("; "));
    }

    static QString TextOf(TrmBaseReport &R)
    {
        // The format has to be chosen before the report is generated. The output goes to a file,
        // which is then read back whole.
        R.SetOutputFormat(TReportOutputFormat::ofText);
        R.GenerateReport();
        return QString::fromLatin1(GoldenFile::Read(R.ReportFileName()));
    }

private slots:
    void initTestCase()
    {
        m_books.Create(QStringLiteral("vnstmtui"));
        // The golden files are compared as text, so the date format is fixed here and not left to
        // the machine's settings.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        TGlobalDefaults::Instance().DefaultCurrencyCode = QStringLiteral("USD");
        TGlobalDefaults::Instance().VendorStmtMsg = QStringLiteral("Please check your remittances.");
        // Answers no on every machine, so the dialogs behave the same with or without a printer
        // installed.
        TfmBaseReportDlg::PrinterAvailable = [] { return false; };
        // Each message sent from a preview gets a new TKeptEmail, so nothing leaves the test.
        TfmBaseRPPPreviewMulti::EmailSenderFactory = [] { return std::make_unique<TKeptEmail>(); };
        // A user who may see every branch.
        TGlobalLookupLists::Instance().AllowedBranchList = QStringLiteral("*");
        TGlobalDefaults &g = TGlobalDefaults::Instance();
        // Names and numbers are paired by position: ticking the first entry, Air, sends travel
        // type 1.
        g.SortedTravelTypeList = QStringList{"Air", "Hotel", "Car"};
        g.SortedTravelTypeNoList = QList<int>{1, 2, 3};
        // The dialog offers Project as UDID number 3. The record inserted below gives booking
        // 40021 a UDID with that number, and choosing the entry sends PrintUDIDNo=3.
        g.ActiveUDIDDescNoList = {{QStringLiteral("Project"), 3}};
        // Hotel Rex's contact has a last name only; Baker's hotel voucher is
        // a vendor voucher; Acme's 15 December booking is refunded through
        // the vendor (negative remit); Sky Air's 14 February booking was
        // billed in the home currency, its 13 February one in euros;
        // payments to Hotel Rex by check.
        for (TSqlEngine e : TestDatabases::Engines())
            for (const char *sql :
                 {"update Profile set LastName='Rex' where ProfileNo=202",
                  "update Booking set CommAmt=TotalFare-RemitAmount, GSTAmt=TotalFare/20, "
                  "ConfirmNo='C'||cast(100000-BookingNo as varchar(10)), Itinerary='JFK/LAX', "
                  "DepartDate=(select I.IssueDate from Invoice I where I.InvoiceNo=Booking.Invoice_LinkNo) "
                  "where Agency_LinkNo=1",
                  "update Booking set SubmitTo_LinkCode='V' where BookingNo=20041",
                  "update Booking set RemitAmount=-5000, CommAmt=0 where BookingNo=10041",
                  "update Booking set ReturnDate='2024-03-20', VendorRemarks='Late check-out billed' where BookingNo=40021",
                  "update Booking set ConvCurrCode='EUR', ConvTotalFare=18300, ConvCommAmt=1800 where BookingNo=10021",
                  "update Booking set ConvCurrCode='USD ', ConvTotalFare=10000, ConvRemitAmt=9000 where BookingNo=10011",
                  "update Invoice set ARC_LinkNo=1234567 where InvoiceNo=4002",
                  "insert into UDIDS (UDIDSNo, Agency_LinkNo, Booking_LinkNo, UDIDNo, UDID) "
                  "values (1, 1, 40021, 3, 'PROJECT 7')",
                  "update Payment set EquivAmount=Amount, PayMethod_LinkNo=2, CKCCNo='1001', Remarks='March run' "
                  "where PaymentNo in (8004, 8005)"})
                m_books.Dbs.Exec(e, QString::fromLatin1(sql));
    }
    void cleanupTestCase() { m_books.Dbs.Clear(); }

    // Each row holds the report's options, its golden text file and the words its PDF must
    // contain. In the foreign row 165.00 is the euro fare of 183.00 less the commission of 18.00,
    // both set in initTestCase.
    void report_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("vendor");
        QTest::addColumn<bool>("foreign");
        QTest::addColumn<bool>("allColumns");
        QTest::addColumn<int>("invoiceType");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QStringList>("inPdf");
        const QStringList signs{"*Positive amounts are those that vendor owes agency",
                                "Negative amounts are those collected by agency and due to vendor"};
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Bookings less a refund, a voucher, the balance.
            QTest::newRow(qPrintable(n + "statement")) << e << 0 << qint64(202) << false << false << 0
                                                       << "VendorStatement.statement.txt"
                                                       << (signs + QStringList{"Total Vouchers", "-50.00", "Account Balance"});
            // Money on account; only the euro booking gets a foreign line.
            QTest::newRow(qPrintable(n + "foreign amounts")) << e << 0 << qint64(201) << true << false << 0
                                                             << "VendorStatement.foreign.txt"
                                                             << (signs + QStringList{"EUR", "165.00", "Total Unapplied"});
            // Payments of the period instead of vouchers, no balance block.
            QTest::newRow(qPrintable(n + "summary")) << e << 1 << qint64(202) << false << false << 0
                                                     << "VendorStatement.summary.txt"
                                                     << (signs + QStringList{"Payment Date", "March run"});
            // "PROJECT" and "Late check-out" come from the UDID and the remark that initTestCase
            // gives booking 40021.
            QTest::newRow(qPrintable(n + "wide, every column")) << e << 2 << qint64(202) << true << true << 0
                                                                << "VendorStatement.columns.txt"
                                                                << QStringList{"ARC No", "PROJECT", "Late check-out"};
            // Outgoing: only what the agency collected for the vendor, no voucher.
            QTest::newRow(qPrintable(n + "outgoing")) << e << 0 << qint64(202) << false << false << 2
                                                      << "VendorStatement.outgoing.txt"
                                                      << (signs + QStringList{"-50.00", "Account Balance"});
        }
    }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, kind);
        QFETCH(qint64, vendor);
        QFETCH(bool, foreign);
        QFETCH(bool, allColumns);
        QFETCH(int, invoiceType);
        QFETCH(QString, golden);
        QFETCH(QStringList, inPdf);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalVendorStatement>(session.Connection.get());
        // The UDID is asked for in two places: its number in the request here, its column and
        // title in the report's options below.
        TRun run{kind, vendor, {}, {}, allColumns ? 3 : 0, invoiceType};
        // The summary lists the payments of a period, so this kind alone is given one.
        if (kind == 1)
            run.From = QDate(2024, 3, 1), run.To = QDate(2024, 3, 15);
        Fetch(*dm, run);
        // CheckReport takes a builder and not a report: every call makes a new one over the rows
        // fetched once above. An empty answer means that everything agreed.
        const QString failed = GoldenFile::CheckReport(QStringLiteral("statements"), golden, [&] {
            auto r = Statement(*dm, kind, [&](TrmVendorStatement &S) {
                S.PrintForeignCurrency = foreign;
                if (allColumns) {
                    S.Orientation = TPrinterOrientation::poLandscape;
                    S.ColARCNo = S.ColGSTAmt = S.ColReturnDate = S.ColVendorRemarks = S.ColUDID = true;
                    // The invoice number and the itinerary make way for the extra columns;
                    // ValuesWhole drops the itinerary alone.
                    S.ColInvoiceNumber = S.ColItinerary = false;
                    S.UDIDTitle = QStringLiteral("Project");
                }
            });
            // The builder has to return the base type, so ownership is moved into a base pointer.
            return std::unique_ptr<TrmBaseReport>(std::move(r));
        }, inPdf);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // The statement as a spreadsheet and an HTML page, read through their cells: the
    // bookings and the vouchers each a table under their headings, values whole (the
    // itinerary as it is, not cut to its column), the sub-totals and the balance in
    // labelled rows of their own.
    void reportAsTables_data() { EngineRows(); }
    void reportAsTables()
    {
        using namespace TableReadBack;
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalVendorStatement>(session.Connection.get());
        Fetch(*dm, TRun{0, 202, {}, {}, 0, 0});
        // Prints a new report for each format from the same fetched rows, with no option changed,
        // and returns the name of its file.
        auto print = [&](TReportOutputFormat Format) {
            auto r = Statement(*dm, 0, [](TrmVendorStatement &) {});
            r->SetOutputFormat(Format);
            r->GenerateReport();
            return r->ReportFileName();
        };
        const QString xlsx = print(TReportOutputFormat::ofXLS);
        const TSheet sheet = ReadSheet(xlsx);
        // Removed right after reading, before a failed check can end the test and leave the file
        // behind.
        QFile::remove(xlsx);
        QMap<QString, int> col, vouchers;
        const QStringList headings = {QStringLiteral("Invoice No"), QStringLiteral("Confirm No"), QStringLiteral("Name"),
            QStringLiteral("Itin"), QStringLiteral("From"), QStringLiteral("Total Fare"), QStringLiteral("Commission"),
            QStringLiteral("*Remit")};
        // Fills col with the position of each heading, which the checks below use in place of
        // fixed columns. A size of 1 also means that the headings are not repeated further down.
        QCOMPARE(HeadingRows(sheet, headings, col).size(), 1);
        QCOMPARE(HeadingRows(sheet, {QStringLiteral("Voucher No"), QStringLiteral("Issue Date"), QStringLiteral("Remit")},
                     vouchers).size(), 1);
        const int row = RowWith(sheet, col[QStringLiteral("Invoice No")], QStringLiteral("7002"));
        QVERIFY(row >= 0);
        const auto cells = sheet.value(row);
        // initTestCase forms the confirmation number from 100000 less the booking number: 100000 -
        // 40021 = 59979.
        QCOMPARE(cells.value(col[QStringLiteral("Confirm No")]).Text, QStringLiteral("C59979"));
        QCOMPARE(cells.value(col[QStringLiteral("Name")]).Text, QStringLiteral("DELTA/THREE"));
        const QString itinerary = cells.value(col[QStringLiteral("Itin")]).Text;
        // More than five characters and no ellipsis show that the text was not shortened. The text
        // found here must turn up again, unchanged, in the HTML page.
        QVERIFY2(itinerary.startsWith(QLatin1String("JFK/L")) && itinerary.size() > 5 && !itinerary.contains(u'\u2026'),
            qPrintable(itinerary));
        // The date has to arrive as a number that a spreadsheet can sort and calculate with, not
        // as text.
        QVERIFY(cells.value(col[QStringLiteral("From")]).IsNumber);
        QCOMPARE(cells.value(col[QStringLiteral("Total Fare")]).Number, 100.0);
        QCOMPARE(cells.value(col[QStringLiteral("Commission")]).Number, 10.0);
        QCOMPARE(cells.value(col[QStringLiteral("*Remit")]).Number, 90.0);
        const int voucher = RowWith(sheet, vouchers[QStringLiteral("Voucher No")], QStringLiteral("6004"));
        QVERIFY(voucher >= 0);
        QCOMPARE(sheet.value(voucher).value(vouchers[QStringLiteral("Remit")]).Number, 39.6);
        QCOMPARE(NumbersBeside(sheet, QStringLiteral("Sub Total")), QList<double>({1352, 55.2, 446.8}));
        QCOMPARE(NumbersBeside(sheet, QStringLiteral("Total Vouchers")), QList<double>{39.6});
        // The sub-total of the remits plus the vouchers makes the balance: 446.80 + 39.60 =
        // 486.40.
        QCOMPARE(NumbersBeside(sheet, QStringLiteral("Account Balance")), QList<double>{486.4});

        const QString htm = print(TReportOutputFormat::ofHTM);
        const QStringList rows = HtmlRows(ReadHtmlTables(htm));
        QFile::remove(htm);
        // HtmlRows joins the cells of a row with a bar, so the headings are matched together and
        // in their order.
        QVERIFY2(rows.contains(headings.join(u'|')), qPrintable(rows.join(u'\n')));
        // The bar after the itinerary closes its cell, so a text that runs on or stops short would
        // not match.
        QVERIFY2(rows.filter(QStringLiteral("7002|C59979|DELTA/THREE|") + itinerary + u'|').size() == 1,
            qPrintable(rows.join(u'\n')));
        QVERIFY2(rows.filter(QStringLiteral("|Account Balance|486.40")).size() == 1, qPrintable(rows.join(u'\n')));
    }

    // Every value the statement's rows print is in its PDF whole: confirmation numbers,
    // passengers, itineraries, dates and amounts, portrait and landscape with every column.
    void valuesWholeInPdf_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("vendor");
        QTest::addColumn<bool>("allColumns");
        QTest::addColumn<QStringList>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "statement")) << e << 0 << qint64(202) << false
                                                       << QStringList{"DELTA/THREE", "C59979"};
            // C89948 belongs to booking 10052, as 100000 - 10052 = 89948.
            QTest::newRow(qPrintable(n + "itinerary")) << e << 0 << qint64(201) << false
                                                       << QStringList{"JFK/LAX", "SMITH/JOHN", "TRACKED/ONLY", "C89948"};
            QTest::newRow(qPrintable(n + "summary")) << e << 1 << qint64(202) << false << QStringList{"March run"};
            // 1234567 is the ARC number that initTestCase sets on invoice 4002.
            QTest::newRow(qPrintable(n + "wide, every column")) << e << 2 << qint64(202) << true
                                                                << QStringList{"DELTA/THREE", "check-out", "1234567"};
        }
    }
    // The PDF and RTF tests share their rows and their body and differ in the format alone.
    void valuesWholeInPdf() { ValuesWhole(TReportOutputFormat::ofPDF); }
    // The same in the RTF a word processor opens.
    void valuesWholeInRtf_data() { valuesWholeInPdf_data(); }
    void valuesWholeInRtf() { ValuesWhole(TReportOutputFormat::ofRTF); }
    // Stands among the slots, but Qt Test does not run a slot that takes arguments, so it is
    // reached through the two tests above. QFETCH still works here, as it looks values up by name
    // in the current row of the running test.
    void ValuesWhole(TReportOutputFormat Format)
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, kind);
        QFETCH(qint64, vendor);
        QFETCH(bool, allColumns);
        QFETCH(QStringList, expected);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalVendorStatement>(session.Connection.get());
        TRun run{kind, vendor, {}, {}, allColumns ? 3 : 0, 0};
        if (kind == 1)
            run.From = QDate(2024, 3, 1), run.To = QDate(2024, 3, 15);
        Fetch(*dm, run);
        auto r = Statement(*dm, kind, [&](TrmVendorStatement &S) {
            // Foreign lines are on for every row, so the values have to stay whole with those
            // lines printed among them.
            S.PrintForeignCurrency = true;
            S.ColItinerary = !allColumns;
            if (allColumns) {
                S.Orientation = TPrinterOrientation::poLandscape;
                S.ColARCNo = S.ColGSTAmt = S.ColReturnDate = S.ColVendorRemarks = S.ColUDID = true;
                S.UDIDTitle = QStringLiteral("Project");
            }
        });
        // Prints in the given format and returns what could not be found in the output; an empty
        // text is a pass.
        const QString missing = PrintedValues::PrintAndCheck(*r, expected, nullptr, Format);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }

    // A foreign line only for a trimmed code that is set and not the home currency.
    void foreignLine_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("home");
        QTest::addColumn<bool>("print");
        QTest::addColumn<QStringList>("codes");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Two bookings had a currency set in initTestCase: 10021 in "EUR" and 10011 in "USD ",
            // with a trailing blank. With USD at home only the first may print, and the blank has
            // to go before the comparison or the second would count as foreign.
            QTest::newRow(qPrintable(n + "home USD")) << e << "USD" << true << QStringList{"EUR"};
            // The reverse case: the euro booking is now the domestic one and the dollar booking
            // gets the line.
            QTest::newRow(qPrintable(n + "home EUR")) << e << "EUR" << true << QStringList{"USD"};
            QTest::newRow(qPrintable(n + "no home currency")) << e << "" << true << QStringList{"EUR", "USD"};
            QTest::newRow(qPrintable(n + "not asked for")) << e << "USD" << false << QStringList{};
        }
    }
    void foreignLine()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, home);
        QFETCH(bool, print);
        QFETCH(QStringList, codes);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalVendorStatement>(session.Connection.get());
        Fetch(*dm, {0, 201, {}, {}, 0, 0});
        auto r = Statement(*dm, 0, [&](TrmVendorStatement &S) {
            S.PrintForeignCurrency = print;
            S.HomeCurrencyCode = home;
        });
        QStringList printed;
        for (const QString &line : TextOf(*r).split(QLatin1Char('\n'))) {
            // A foreign line is known by its first word, the code; a code further along a line is
            // not counted. The list keeps the printed order, so a repeated or swapped line fails
            // as well.
            const QString code = line.trimmed().section(QLatin1Char(' '), 0, 0);
            if (code == QLatin1String("EUR") || code == QLatin1String("USD"))
                printed << code;
        }
        QCOMPARE(printed, codes);
    }

    // What the dialog sends: its defaults, then one choice at a time.
    void dialogParams_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("minimumEnabled");
        QTest::addColumn<int>("orientation");
        // The dialog's "To" date starts as the current day, so the expected text is built from
        // that day.
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // Filled in two steps: the first arg replaces %1 with the report type, the second replaces
        // %2 with the middle part. That part brings its own closing "; ", so an empty one leaves
        // no gap.
        const QString base = "IssueDateFrom=1899-12-30; IssueDateTo=" + today + "; ReportType=%1; %2SortBy=0; InvoiceType=0";
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // ARC off, Supplier and Quorvel on; every branch and travel type.
            QTest::newRow(qPrintable(n + "defaults")) << e << "" << base.arg(0).arg("SubmitToList=S,C; ") << true << 0;
            // With every entry ticked the list is not sent at all, just as the defaults send no
            // branch or travel type list.
            QTest::newRow(qPrintable(n + "every submit-to")) << e << "all submit-to" << base.arg(0).arg("") << true << 0;
            QTest::newRow(qPrintable(n + "settlement plan only"))
                << e << "ARC only" << base.arg(0).arg("SubmitToList=A; ") << true << 0;
            // Leaving out one branch of three sends the code of that branch, 2, with a compare
            // value of 8. The next row ticks one travel type of three and sends the ticked one
            // with 7. Both lists name the single entry that differs from the rest.
            QTest::newRow(qPrintable(n + "branches but one"))
                << e << "not North"
                << base.arg(0).arg("BranchList=2; BranchListCompare=8; SubmitToList=S,C; ") << true << 0;
            QTest::newRow(qPrintable(n + "one travel type")) << e << "air only"
                << base.arg(0).arg("TravelTypeList=1; TravelTypeListCompare=7; SubmitToList=S,C; ") << true << 0;
            QTest::newRow(qPrintable(n + "minimum of zero")) << e << "minimum 0"
                << base.arg(0).arg("SubmitToList=S,C; ") + "; MinTotalOpen=0" << true << 0;
            // Choosing a single vendor disables the minimum, and its value is not sent although it
            // was filled in before.
            QTest::newRow(qPrintable(n + "minimum with a vendor")) << e << "vendor, minimum"
                << base.arg(0).arg("VendorNo=202; SubmitToList=S,C; ") << false << 0;
            // The group names are typed in small letters and sent in capitals. The minimum typed
            // first is dropped, and the wide form moves the orientation to index 1.
            QTest::newRow(qPrintable(n + "summary-wide with groups")) << e << "summary-wide, groups, minimum"
                << base.arg(3).arg("VendorGroupBatch=VIP; InvoicePaymentGroup=TOUR; SubmitToList=S,C; ") << false << 1;
            // Written out in full, because both dates of the base text change here.
            QTest::newRow(qPrintable(n + "statement-wide, outgoing by departure")) << e << "statement-wide"
                << "IssueDateFrom=2024-03-01; IssueDateTo=2024-03-15; ReportType=2; SubmitToList=S,C; SortBy=1; "
                   "LatestDepartDate=2024-04-30; InvoiceType=2; PrintUDIDNo=3"
                << true << 1;
        }
    }
    void dialogParams()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, change);
        QFETCH(QString, expected);
        QFETCH(bool, minimumEnabled);
        QFETCH(int, orientation);
        TDialog d(m_books, engine);
        TfmVendorStmtDlg &dlg = *d.Dlg;
        // The dialog opens on type 0, where the orientation cannot be chosen.
        QVERIFY(!dlg.cbOrientation->isEnabled());
        QVERIFY(dlg.CheckBoxItinerary->isChecked() && dlg.CheckBoxInvoiceNumber->isChecked());
        QVERIFY(!dlg.CheckBoxForeign->isChecked() && !dlg.CheckBoxReturnDate->isChecked());
        if (change == "all submit-to")
            dlg.ListBoxSubmitTo->SetAllChecked(true);
        else if (change == "ARC only") {
            // The defaults tick two other entries, so all are cleared before the first one, ARC,
            // is ticked and sent as A.
            dlg.ListBoxSubmitTo->SetAllChecked(false);
            dlg.ListBoxSubmitTo->SetChecked(0, true);
        } else if (change == "not North")
            dlg.neBranch->SetChecked(1, false);
        else if (change == "air only") {
            dlg.neTravelType->SetAllChecked(false);
            dlg.neTravelType->SetChecked(0, true);
        } else if (change == "minimum 0")
            dlg.EditMinTotalOpen->setText(QStringLiteral("0"));
        else if (change == "vendor, minimum") {
            // The minimum goes in before the vendor, so the row also covers a value left standing
            // in a field that is disabled afterwards.
            dlg.EditMinTotalOpen->SetValue(5000);
            dlg.EditVendorName->SetProfileNo(202);
        } else if (change == "summary-wide, groups, minimum") {
            dlg.EditMinTotalOpen->SetValue(5000);
            dlg.ComboBoxType->setCurrentIndex(3);
            dlg.EditGroupBatch->setEditText(QStringLiteral("vip"));
            dlg.EditInvoiceGroup->setEditText(QStringLiteral("tour"));
        } else if (change == "statement-wide") {
            dlg.ComboBoxType->setCurrentIndex(2);
            dlg.EditDate1->SetValue(QDate(2024, 3, 1));
            dlg.EditDate2->SetValue(QDate(2024, 3, 15));
            dlg.EditLatestDepartDate->SetValue(QDate(2024, 4, 30));
            dlg.ComboBoxInvoiceType->setCurrentIndex(2);
            dlg.ComboBoxSortBy->setCurrentIndex(1);
            // Index 1 is Project, which is sent as its UDID number 3 and not as its position.
            dlg.ComboBoxUDID->setCurrentIndex(1);
        }
        QCOMPARE(dlg.EditMinTotalOpen->isEnabled(), minimumEnabled);
        QCOMPARE(dlg.cbOrientation->currentIndex(), orientation);
        // The wide kinds, 2 and 3, are the ones that let the user choose the orientation.
        QCOMPARE(dlg.cbOrientation->isEnabled(), dlg.ComboBoxType->currentIndex() >= 2);
        // Carries the state of the controls into the parameters that Sent reads next.
        dlg.PrepareQuery();
        QCOMPARE(Sent(d.Params()), expected);
        // What it sends, the server runs.
        d.Dlg->VendorStatementDM().RunQuery();
    }

    // The dialog's refusals and the information box on leaving the "To" date.
    void dialogMessages_data() { EngineRows(); }
    void dialogMessages()
    {
        QFETCH(TSqlEngine, engine);
        TDialog d(m_books, engine);
        TfmVendorStmtDlg &dlg = *d.Dlg;
        QStringList shown;
        // Collects the dialog's messages in place of an information box. The handler refers to a
        // list local to this test, so the previous one is put back further down.
        const auto previous = ControlErrors::SetHandler([&](QWidget *, const QString &M) { shown << M; });
        dlg.EditDate1->SetValue(QDate(2024, 3, 15));
        dlg.EditDate2->SetValue(QDate(2024, 3, 1));
        // Called directly, in place of moving the focus out of the field. It shows the message and
        // the dialog's result stays 0, whereas Validate raises the same text as an error.
        dlg.EditDate2Exit();
        QCOMPARE(shown, QStringList{"Invalid Date Range."});
        QCOMPARE(dlg.result(), 0);
        QCOMPARE(RaisedText([&] { dlg.Validate(); }), QStringLiteral("Invalid Date Range."));
        dlg.EditDate2->SetValue(QDate(2024, 3, 15));
        dlg.EditDate2Exit();
        // Still one message, as a valid range adds none.
        QCOMPARE(shown.size(), 1);
        QVERIFY(dlg.Validate());
        ControlErrors::SetHandler(previous);

        dlg.neBranch->SetAllChecked(false);
        QCOMPARE(RaisedText([&] { dlg.PrepareQuery(); }), QStringLiteral("At least one branch needs to be specified"));
        // Ticked again, or the runs further down would stop at the branch check.
        dlg.neBranch->SetAllChecked(true);

        QString msg;
        // Returns false and puts the reason in msg when the criteria cannot go into a batch. The
        // defaults pass; the remarks prompt, which needs a user, does not.
        QVERIFY(dlg.OkToBatch(msg));
        dlg.CheckBoxPromptRemarks->setChecked(true);
        QVERIFY(!dlg.OkToBatch(msg));
        QCOMPARE(msg, QStringLiteral("Cannot Submit Batch With \"Prompt For Stmt Remarks\" Checked"));

        // Nothing to print: refused in use, silent in a batch.
        dlg.EditGroupBatch->setEditText(QStringLiteral("NOBODY"));
        TfmRPPPreviewMultiPDF preview(nullptr, false);
        dlg.PreviewDlg = &preview;
        QCOMPARE(RaisedText([&] { dlg.GenerateReport(true); }), QStringLiteral("Record Not Found."));
        // The same criteria, now as a batch: the run ends without an error, and the preview has
        // received no report from either attempt.
        dlg.BatchPrint = true;
        QCOMPARE(RaisedText([&] { dlg.GenerateReport(true); }), QString());
        QCOMPARE(preview.ReportComboBox->count(), 0);
    }

    // One statement per vendor, each to the vendor's own name, with its own
    // lines and the sign explanation.
    void onePerVendor_data() { EngineRows(); }
    void onePerVendor()
    {
        QFETCH(TSqlEngine, engine);
        TDialog d(m_books, engine);
        TfmVendorStmtDlg &dlg = *d.Dlg;
        // The field starts with the current day. Emptied, it keeps the criteria from depending on
        // when the test runs.
        dlg.EditDate2->setText(QString());
        TfmRPPPreviewMultiPDF preview(nullptr, false);
        dlg.PreviewDlg = &preview;
        dlg.btnPreview->click();
        QCOMPARE(preview.ReportComboBox->count(), 2);
        // Field 1 of a preview entry is the name of the report's file, read back here as text.
        const QString sky = GoldenFile::PdfText(preview.ReportField(0, 1), false);
        const QString rex = GoldenFile::PdfText(preview.ReportField(1, 1), false);
        QCOMPARE(preview.ReportField(0, 7), QStringLiteral("Sky Air"));
        QCOMPARE(preview.ReportField(1, 7), QStringLiteral("Hotel Rex"));
        // Each total must be in its own statement and missing from the other, which shows that no
        // lines slipped from one vendor to the next.
        QVERIFY(sky.contains(QStringLiteral("1,046.00")) && !sky.contains(QStringLiteral("536.40")));
        QVERIFY(rex.contains(QStringLiteral("536.40")) && !rex.contains(QStringLiteral("1,046.00")));
        for (int i : {0, 1}) {
            QCOMPARE(preview.ReportField(i, 5), QStringLiteral("Vendor Statement"));
            // Field 7 has just been checked to be the vendor's name, so this holds field 3 to the
            // same name.
            QCOMPARE(preview.ReportField(i, 3), preview.ReportField(i, 7));
        }
        for (const QString &text : {sky, rex}) {
            QVERIFY(text.contains(QStringLiteral("Please check your remittances.")));
            for (const QString &line : kSigns)
                QVERIFY(text.contains(line));
        }

        // By e-mail: one message per vendor, with its own file named after it.
        TKeptEmail::Sent = 0;
        // The lists are shared by all senders, so anything left from earlier messages goes before
        // the new ones are counted.
        TKeptEmail::Files.clear();
        TKeptEmail::Texts.clear();
        dlg.EmailAsPDF->trigger();
        QCOMPARE(TKeptEmail::Sent, 2);
        QCOMPARE(TKeptEmail::Files.size(), 2);
        QCOMPARE(QFileInfo(TKeptEmail::Files[0]).fileName(), QStringLiteral("Sky Air.pdf"));
        QCOMPARE(QFileInfo(TKeptEmail::Files[1]).fileName(), QStringLiteral("Hotel Rex.pdf"));
        QVERIFY(TKeptEmail::Texts[0].contains(QStringLiteral("1,046.00")));
        QVERIFY(TKeptEmail::Texts[1].contains(QStringLiteral("536.40")));
        for (const QString &f : TKeptEmail::Files)
            QFile::remove(f);
    }

    // The prompt once per vendor with that vendor's defaults; typed text
    // replaces them, an emptied memo falls back; never in a batch.
    void remarksPrompt_data() { EngineRows(); }
    void remarksPrompt()
    {
        QFETCH(TSqlEngine, engine);
        TDialog d(m_books, engine);
        TfmVendorStmtDlg &dlg = *d.Dlg;
        dlg.EditDate2->setText(QString());
        dlg.CheckBoxPromptRemarks->setChecked(true);
        QStringList captions, defaults;
        // Sky Air, the first vendor, gets a typed text; Hotel Rex, the second, gets an emptied
        // memo.
        const QStringList answers{"Our new address is on the back.", ""};
        const auto saved = TfmVendorStmtDlg::PromptRemarks;
        TfmVendorStmtDlg::PromptRemarks = [&](const QString &Caption, const QString &Default, QString &Remarks) {
            // The number of captions so far is the index of this call, so the answer has to be
            // picked before the caption is added.
            Remarks = answers.value(int(captions.size()));
            captions << Caption;
            defaults << Default;
        };
        TfmRPPPreviewMultiPDF preview(nullptr, false);
        dlg.PreviewDlg = &preview;
        dlg.btnPreview->click();
        QCOMPARE(captions, (QStringList{"Vendor", "Vendor"}));
        // The default is the message from the global defaults, a blank line and then the two sign
        // lines.
        QCOMPARE(defaults[0], QStringLiteral("Please check your remittances.\r\n\r\n") + kSigns.join(QStringLiteral("\r\n")));
        const QString sky = GoldenFile::PdfText(preview.ReportField(0, 1), false);
        const QString rex = GoldenFile::PdfText(preview.ReportField(1, 1), false);
        // Typed text takes the place of the whole default, sign lines included. The emptied memo
        // brings them back for the other vendor, and the typed text does not carry over.
        QVERIFY(sky.contains(answers[0]) && !sky.contains(kSigns[0]));
        QVERIFY(!rex.contains(answers[0]) && rex.contains(kSigns[0]) && rex.contains(kSigns[1]));

        captions.clear();
        // The prompt box is still ticked, yet a batch may not wait for an answer: no caption is
        // recorded and both statements are made.
        dlg.BatchPrint = true;
        TfmRPPPreviewMultiPDF batchPreview(nullptr, false);
        dlg.PreviewDlg = &batchPreview;
        dlg.GenerateReport(true);
        // The prompt is a static that other tests use too, and its replacement refers to locals of
        // this test.
        TfmVendorStmtDlg::PromptRemarks = saved;
        QVERIFY(captions.isEmpty());
        QCOMPARE(batchPreview.ReportComboBox->count(), 2);
    }

    // Saved criteria put back give the same run.
    void savedCriteria_data() { EngineRows(); }
    void savedCriteria()
    {
        QFETCH(TSqlEngine, engine);
        TDialog d(m_books, engine);
        TfmVendorStmtDlg &dlg = *d.Dlg;
        dlg.ComboBoxType->setCurrentIndex(2);
        dlg.ListBoxSubmitTo->SetAllChecked(false);
        dlg.ListBoxSubmitTo->SetChecked(0, true);
        dlg.neBranch->SetChecked(1, false);
        dlg.EditInvoiceGroup->setEditText(QStringLiteral("TOUR"));
        dlg.EditDate1->SetValue(QDate(2024, 3, 1));
        dlg.EditMinTotalOpen->setText(QStringLiteral("12.50"));
        dlg.ComboBoxInvoiceType->setCurrentIndex(1);
        dlg.ComboBoxSortBy->setCurrentIndex(1);
        dlg.ComboBoxUDID->setCurrentIndex(1);
        dlg.CheckBoxForeign->setChecked(true);
        dlg.CheckBoxARCNo->setChecked(true);
        dlg.CheckBoxItinerary->setChecked(false);
        dlg.PrepareQuery();
        const QString before = Sent(d.Params());
        // The minimum travels in hundredths: 12.50 is sent as 1250. Unlike a chosen vendor, the
        // invoice group leaves it in force.
        QVERIFY(before.contains(QStringLiteral("MinTotalOpen=1250")));
        TBatchRepFieldList saved;
        // Taken before Reset, which puts the controls back to their defaults.
        dlg.GetControlValues(saved, false);
        dlg.Reset(false);
        dlg.PrepareQuery();
        // Shows that Reset really changed the request; otherwise the comparison after
        // SetControlValues could pass with nothing restored.
        QVERIFY(Sent(d.Params()) != before);
        dlg.SetControlValues(saved);
        dlg.PrepareQuery();
        QCOMPARE(Sent(d.Params()), before);
        // The column choices are not among the parameters that Sent lists, so the boxes themselves
        // are looked at.
        QVERIFY(dlg.CheckBoxForeign->isChecked() && dlg.CheckBoxARCNo->isChecked() && !dlg.CheckBoxItinerary->isChecked());
    }

    // Cancelled from the processing window while the server holds the run:
    // "Query Cancelled", and nothing is printed.
    void cancelled_data() { EngineRows(); }
    void cancelled()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        // Starts at -1, so the 0 expected below has to come from the cancelled run.
        int reports = -1;
        const QString raised = CancelledPreview<TfmVendorStmtDlg>(reports);
        // Cleared before the checks, since a failed check returns at once and the session is local
        // to this test.
        TDMAppServerClient::SetProcessConnection(nullptr);
        QCOMPARE(raised, QStringLiteral("Query Cancelled"));
        QCOMPARE(reports, 0);
    }

    // A batch of the client and the vendor statements prints unattended,
    // saved with the prompt on; one finding no vendor is skipped silently.
    void batch_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("group");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "every vendor")) << e << "";
            // No vendor belongs to this group, so report 77 prints nothing and the client
            // statement is the last one in the file.
            QTest::newRow(qPrintable(n + "no vendor")) << e << "NOBODY";
        }
    }
    void batch()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, group);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        auto picker = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(session.Connection.get());
        const auto savedPrompt = TfmVendorStmtDlg::PromptRemarks;
        int prompted = 0;
        // Counts the calls and answers nothing. The count has to stay 0 although the saved
        // criteria have the prompt ticked.
        TfmVendorStmtDlg::PromptRemarks = [&](const QString &, const QString &, QString &) { ++prompted; };
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("batch.pdf"));
        auto vendor = std::make_unique<TBatchRepFieldList>();
        vendor->AddField(QStringLiteral("CheckBoxPromptRemarks"), 0, 1, QString());
        if (!group.isEmpty())
            vendor->AddField(QStringLiteral("EditGroupBatch"), 0, 0, group);
        TBatchReports reports;
        // The order matters to the checks at the end: the file keeps the last statement printed,
        // so 77 has to follow 72.
        reports.emplace_back(72, std::make_unique<TBatchRepFieldList>());
        reports.emplace_back(77, std::move(vendor));
        const TBatchPrintRun run = PrintBatchToFile(session.Connection.get(), std::move(reports), file);
        TfmVendorStmtDlg::PromptRemarks = savedPrompt;
        // Released in the same order as in TDialog: the picker, then the process connection, and
        // the session when the test ends.
        picker.reset();
        TDMAppServerClient::SetProcessConnection(nullptr);
        QCOMPARE(run.WindowsShown, QStringList());
        QCOMPARE(run.Failed, QStringList());
        QCOMPARE(prompted, 0);
        // The printer's file holds the last statement printed: Hotel Rex.
        const QString printed = GoldenFile::PdfText(file, false);
        // With vendors the file must show the sign line and Hotel Rex's total. With none it must
        // show "Total Open", from the client statement printed before.
        QCOMPARE(printed.contains(kSigns[1]), group.isEmpty());
        QCOMPARE(printed.contains(QStringLiteral("536.40")), group.isEmpty());
        QCOMPARE(printed.contains(QStringLiteral("Total Open")), !group.isEmpty());
    }

    // A minimum equal to a vendor's total (remits less money on account) keeps it.
    void minimumTotal_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<QString>("vendors");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "blank")) << e << "" << "Sky Air,Hotel Rex";
            QTest::newRow(qPrintable(n + "equal to Hotel Rex")) << e << "536.40" << "Sky Air,Hotel Rex";
            // One hundredth above the total drops the vendor that the row before keeps, so the
            // test is "at least" and not "more than".
            QTest::newRow(qPrintable(n + "above Hotel Rex")) << e << "536.41" << "Sky Air";
            // The thousands separator is part of the case: the field has to read "1,046.00" as the
            // same amount as 1046.00.
            QTest::newRow(qPrintable(n + "equal to Sky Air")) << e << "1,046.00" << "Sky Air";
            QTest::newRow(qPrintable(n + "above both")) << e << "1046.01" << "";
        }
    }
    void minimumTotal()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, minimum);
        QFETCH(QString, vendors);
        TDialog d(m_books, engine);
        d.Dlg->EditDate2->setText(QString());
        d.Dlg->EditMinTotalOpen->setText(minimum);
        d.Dlg->PrepareQuery();
        d.Dlg->VendorStatementDM().RunQuery();
        TClientDataSet &rows = *d.Dlg->VendorStatementDM().GetMainQueryDataset();
        QStringList names;
        // The names are read from the query's rows without making a report. With no rows the
        // joined text is empty, as the last case expects.
        for (rows.First(); !rows.Eof(); rows.Next())
            names << rows.FieldByName(QStringLiteral("Name"))->AsString();
        QCOMPARE(names.join(QLatin1Char(',')), vendors);
    }

    // The statement layouts' fields come from the current vendor.
    void mergeFields_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("vendor");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "name")) << e << qint64(202) << "Profile Name" << "Hotel Rex";
            QTest::newRow(qPrintable(n + "id")) << e << qint64(201) << "Profile ID" << "SKY";
            QTest::newRow(qPrintable(n + "contact is the last name")) << e << qint64(202) << "Profile Contact" << "Rex";
            QTest::newRow(qPrintable(n + "statement type")) << e << qint64(201) << "Statement Type" << "Vendor";
        }
    }
    void mergeFields()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, vendor);
        QFETCH(QString, field);
        QFETCH(QString, value);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalVendorStatement>(session.Connection.get());
        // Makes the wanted vendor current; the report reads its merge fields from that row.
        Fetch(*dm, {0, vendor, {}, {}, 0, 0});
        auto r = Statement(*dm, 0);
        QString text;
        r->ProcessField(field, text);
        QCOMPARE(text, value);
    }

    // The tax column is offered, on and landscape only where the country has the tax.
    void taxCountry_data()
    {
        QTest::addColumn<int>("country");
        QTest::addColumn<bool>("tax");
        QTest::newRow("US") << 1 << false;
        QTest::newRow("Canada") << 2 << true;
        QTest::newRow("AMEA") << 8 << true;
    }
    void taxCountry()
    {
        QFETCH(int, country);
        QFETCH(bool, tax);
        const int saved = TSessionValues::Current().CountryVersionNo;
        // Set before the dialog is built and reset. The inner block then ends the dialog before
        // the old country returns.
        TSessionValues::Current().CountryVersionNo = country;
        {
            // One engine is enough, as the rows vary the country and not the database.
            TDialog d(m_books, TestDatabases::Engines().front());
            // The dialog is never shown, so isVisible would be false for every control in it.
            // isHidden tells whether this box itself was hidden.
            QCOMPARE(!d.Dlg->CheckBoxGSTAmt->isHidden(), tax);
            QCOMPARE(d.Dlg->CheckBoxGSTAmt->isChecked(), tax);
            QCOMPARE(d.Dlg->cbOrientation->currentIndex(), tax ? 1 : 0);
        }
        TSessionValues::Current().CountryVersionNo = saved;
    }
};

// The dialogs and previews are widgets, so the tests need a full QApplication.
QTEST_MAIN(tst_VendorStatement)
#include "tst_VendorStatement.moc"
