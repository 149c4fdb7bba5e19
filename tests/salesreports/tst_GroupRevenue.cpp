/*
 * Runs the group revenue report from its dialog down to the printed pages and checks the rows, the
 * required date and the totals. Fill writes one fixed set of invoices, bookings and payments into
 * the database of each engine before the first test, and the tests only read it, so they share it
 * and can run in any order. Each test opens its own session, takes a filled-in dialog from Dialog,
 * changes the criteria it is about, and then calls PrepareQuery and RunQuery in that order. The
 * result is read from the dialog's data module, either as text through Rows or by handing the
 * module to the printed report.
 */
#include "AgencyReportRows.h"
#include "support/GoldenFile.h"

#include "controls/TDateEdit.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "salesreports/reports/TDMLocalGroupProfit.h"
#include "salesreports/reports/TfmGroupProfitDlg.h"
#include "salesreports/reports/TrmGroupProfit.h"

#include <QComboBox>
#include <QtTest>

// The group revenue report through its dialog on each engine: client card
// and other payments, vendor payment details and payee payments of one
// group, the current profit and the To date the dialog insists on. The
// second agency's invoices and payments never show.
class tst_GroupRevenue : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Each row the tests add carries one of these two agency numbers. Sessions are opened for
    // Agency only, so a row of OtherAgency in a result means the agency filter has failed.
    static constexpr int Agency = 741;
    static constexpr int OtherAgency = 742;

    // Group SUMMER: invoice 6001 (10 May) paid by card 500.00 on 11 May, its
    // booking's vendor Sea Cruises paid 900.00 on 25 May; invoice 6002 (20
    // May, group stored as "summer") paid 1,200.00 by check on 21 May; the
    // payee Tour Guide paid 200.00 on 1 June. Outside it: invoice 6003 of
    // July, invoice 6004 and a payee payment of 2 June of group WINTER, a
    // payee payment of July, the second agency's invoice and payment.
    void Fill(TSqlEngine E)
    {
        // Binds the engine once, so that the inserts below differ only in their SQL and
        // parameters.
        auto exec = [&](const QString &Sql, const QVariantMap &P = {}) { m_dbs.Exec(E, Sql, P); };
        AgencyReportRows::AddAgencies(m_dbs, E, {Agency, OtherAgency},
                                      {{7400, Agency, "Group Client", "C"}, {7401, Agency, "Sea Cruises", "V"},
                                       {7402, Agency, "Tour Guide", "O"}, {7420, OtherAgency, "Far Client", "C"},
                                       {7421, OtherAgency, "Far Guide", "O"}});
        // The first number is the key that bookings and payment details link to, and Number is
        // what the report shows. The last row repeats number 6001, group and date in the other
        // agency, so only the agency can tell it from the first row.
        const struct
        {
            int No, Agency, Client, Number;
            QDate Issued;
            const char *Group;
        } invoices[] = {{74001, Agency, 7400, 6001, {2026, 5, 10}, "SUMMER"},
                        {74002, Agency, 7400, 6002, {2026, 5, 20}, "summer"},
                        {74003, Agency, 7400, 6003, {2026, 7, 1}, "SUMMER"},
                        {74004, Agency, 7400, 6004, {2026, 5, 15}, "WINTER"},
                        {74201, OtherAgency, 7420, 6001, {2026, 5, 10}, "SUMMER"}};
        // Each invoice gets one booking whose key is the invoice key times ten plus one, for
        // example 74001 gives 740011. The payment details below work out the same key again, so
        // both places must change together.
        for (const auto &i : invoices) {
            exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber, Branch_LinkNo, "
                                "IssueDate, InvoiceType_LinkCode, PayStatus_LinkCode, InvoiceGroup) values (:N, :A, :C, :NUM, "
                                "1, :D, 'S', 'O', :G)"),
                 {{"N", i.No}, {"A", i.Agency}, {"C", i.Client}, {"NUM", i.Number}, {"D", i.Issued},
                  {"G", QString::fromLatin1(i.Group)}});
            exec(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, TotalFare, "
                                "SubmitTo_LinkCode, ClientPayStatus_LinkCode) values (:N, :A, :I, 7401, 170000, 'S', 'O')"),
                 {{"N", i.No * 10 + 1}, {"A", i.Agency}, {"I", i.No}});
        }
        // Amounts are whole hundredths, so 50000 is 500.00. Money received is positive and money
        // paid out is negative; the report shows the latter as a positive expense, as -90000
        // becomes 90000. A payment reaches its group in one of two ways: through the invoice it is
        // linked to, or through its own Group when Invoice is 0.
        const struct
        {
            int No, Agency, Profile, Method;
            QDate Date;
            qint64 Amount;
            const char *Remarks, *Group;
            int Invoice;
            const char *DetailType;
        } payments[] = {
            {7401, Agency, 7400, 3, {2026, 5, 11}, 50000, "Card deposit", "", 74001, "C"},
            {7402, Agency, 7400, 1, {2026, 5, 21}, 120000, "Balance", "", 74002, "C"},
            {7403, Agency, 7401, 2, {2026, 5, 25}, -90000, "Cruise", "", 74001, "V"},
            {7404, Agency, 7402, 2, {2026, 6, 1}, -20000, "Guide fee", "SUMMER", 0, ""},
            {7405, Agency, 7402, 2, {2026, 6, 2}, -5000, "Ski guide", "WINTER", 0, ""},
            {7406, Agency, 7402, 2, {2026, 7, 5}, -7000, "Late guide", "SUMMER", 0, ""},
            {7407, Agency, 7400, 1, {2026, 7, 2}, 33300, "July", "", 74003, "C"},
            {7408, Agency, 7400, 1, {2026, 5, 16}, 44400, "Winter trip", "", 74004, "C"},
            {7420, OtherAgency, 7420, 3, {2026, 5, 11}, 99900, "Far card", "", 74201, "C"},
            {7421, OtherAgency, 7421, 2, {2026, 6, 1}, -88800, "Far guide", "SUMMER", 0, ""},
        };
        for (const auto &p : payments) {
            exec(QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PaymentDate, Profile_LinkNo, Amount, "
                                "PayType_LinkNo, PayMethod_LinkNo, Remarks, PaymentGroup) values (:N, :A, :D, :P, :AM, 1, "
                                ":M, :R, :G)"),
                 {{"N", p.No}, {"A", p.Agency}, {"D", p.Date.startOfDay()}, {"P", p.Profile}, {"AM", p.Amount},
                  {"M", p.Method}, {"R", QString::fromLatin1(p.Remarks)}, {"G", QString::fromLatin1(p.Group)}});
            // Invoice 0 means no detail row, which leaves PaymentGroup as the only link to a
            // group. The detail reuses the payment's number as its own key, which works because a
            // payment has at most one detail here.
            if (p.Invoice)
                exec(QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, "
                                    "Booking_LinkNo, ProfileType_LinkCode, Amount) values (:N, :A, :P, :I, :B, :T, :AM)"),
                     {{"N", p.No}, {"A", p.Agency}, {"P", p.No}, {"I", p.Invoice}, {"B", p.Invoice * 10 + 1},
                      {"T", QString::fromLatin1(p.DetailType)}, {"AM", p.Amount}});
        }
    }

    // Opens the dialog and fills in the criteria the tests start from: 1 May to 30 June 2026 and
    // the group in lower case, although most rows store it in capitals. The result is null when
    // the dialog could not be opened, so callers check it before use.
    std::unique_ptr<TfmGroupProfitDlg> Dialog(TSetupSession &S)
    {
        auto dlg = AgencyReportRows::OpenDialog<TfmGroupProfitDlg>(S, 141);
        if (!dlg)
            return dlg;
        dlg->DateEdit1->SetValue(QDate(2026, 5, 1));
        dlg->DateEdit2->SetValue(QDate(2026, 6, 30));
        dlg->ComboBox1->setEditText(QStringLiteral("summer"));
        return dlg;
    }
    // "invoice/name/payment/revenue/expense" in report order.
    static QString Rows(TDMLocalGroupProfit &Dm)
    {
        // Walks the dataset with its own cursor and puts it back on the first row afterwards, so a
        // later reader starts at the top. Amounts come out as stored, in hundredths, and an empty
        // dataset gives an empty string.
        QStringList out;
        TClientDataSet *rows = Dm.GetMainQueryDataset();
        for (rows->First(); !rows->Eof(); rows->Next()) {
            auto text = [rows](const char *Name) { return rows->FieldByName(QString::fromLatin1(Name))->AsString(); };
            out << QStringList{text("InvoiceNumber"), text("Name"), text("PaymentNo"), text("RevAmount"), text("ExpAmount")}
                       .join(u'/');
        }
        rows->First();
        return out.join(u' ');
    }

private slots:
    void initTestCase()
    {
        // Fixes the short date format for the whole process before any dialog exists, so that date
        // texts do not depend on the machine the test runs on.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        m_dbs.Create(QStringLiteral("grouprevenue"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase()
    {
        // The process-wide connection is dropped before the databases go, also after a test that
        // stopped at a failed check and did not reach its own last line.
        TDMAppServerClient::SetProcessConnection(nullptr);
        m_dbs.Clear();
    }

    void rows_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("set");
        QTest::addColumn<QString>("rows");
        // The card payment 7401 shows 50000 as revenue and 50000 as expense, while the check 7402
        // shows revenue only. Vendor payment 7403 follows under the same invoice number because
        // its detail links it to invoice 6001.
        const QString invoices = QStringLiteral(
            "6001/Group Client/7401/50000/50000 6001/Sea Cruises/7403/0/90000 6002/Group Client/7402/120000/0");
        // Rows without an invoice start with a slash, since their invoice number is empty, and
        // they come after the invoices.
        const QString summer = invoices + QStringLiteral(" /Tour Guide/7404/0/20000");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " May and June, group typed in lower case") << e << QVariantMap{} << summer;
            QTest::newRow(n + " no From date: everything up to the To date")
                << e << QVariantMap{{"from", QString()}} << summer;
            // Moving the To date to 31 July lets in invoice 6003 with its payment of 2 July and
            // the guide's payment of 5 July. The new invoice row goes before the rows without an
            // invoice, so the expected text is put together again and not just extended.
            QTest::newRow(n + " up to July")
                << e << QVariantMap{{"to", QDate(2026, 7, 31)}}
                << invoices + QStringLiteral(" 6003/Group Client/7407/33300/0 /Tour Guide/7404/0/20000 "
                                             "/Tour Guide/7406/0/7000");
            QTest::newRow(n + " another group")
                << e << QVariantMap{{"group", "WINTER"}} << "6004/Group Client/7408/44400/0 /Tour Guide/7405/0/5000";
            QTest::newRow(n + " a group nobody has") << e << QVariantMap{{"group", "AUTUMN"}} << "";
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
        // Only the presence of the key counts here: the From field is emptied whatever value the
        // map holds.
        if (set.contains("from"))
            dlg->DateEdit1->setText(QString());
        if (set.contains("to"))
            dlg->DateEdit2->SetValue(set.value("to").toDate());
        if (set.contains("group"))
            dlg->ComboBox1->setEditText(set.value("group").toString());
        // The dialog must accept its criteria before PrepareQuery takes them over; RunQuery then
        // fills the dataset that Rows reads.
        QVERIFY(dlg->Validate());
        dlg->PrepareQuery();
        dlg->GroupProfitDM().RunQuery();
        QCOMPARE(Rows(dlg->GroupProfitDM()), rows);
        // Payment numbers are 64-bit.
        QCOMPARE(dlg->GroupProfitDM().GetMainQueryDataset()->FieldByName(QStringLiteral("PaymentNo"))->DataType(), ftLargeint);
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    void toDateRequired_data() { EngineRows(); }
    void toDateRequired()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Group Revenue Report"));
        dlg->DateEdit2->setText(QString());
        QCOMPARE(RaisedText([&] { dlg->Validate(); }), QStringLiteral("Please Specify The To Date."));
        // Generating the report refuses in the same words as Validate, so the check cannot be
        // passed by by going straight to the report.
        QCOMPARE(RaisedText([&] { dlg->GenerateReport(true); }), QStringLiteral("Please Specify The To Date."));
        // Reset brings today back.
        dlg->Reset(false);
        QCOMPARE(dlg->DateEdit2->Value(), QDate::currentDate());
        // Reset leaves the From date empty, which stands for no lower limit, as the row without a
        // From date shows.
        QVERIFY(dlg->DateEdit1->text().trimmed().isEmpty());
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // The card payment in both columns leaves the profit of the other rows:
    // 1,700.00 - 1,600.00 = 1,200.00 - 1,100.00.
    void report_data() { EngineRows(); }
    // The revenue is 50000 + 120000 = 170000 and the expense 50000 + 90000 + 20000 = 160000, which
    // leaves the printed profit of 100.00.
    void report()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        dlg->PrepareQuery();
        dlg->GroupProfitDM().RunQuery();
        // The report is built by a callback and compared with its golden text; the listed strings
        // are the title of the profit line, the three totals and one remark. The report only
        // points to the dialog's data module, so the dialog has to stay alive until the check
        // returns.
        const QString failed = GoldenFile::CheckReport(
            QStringLiteral("salesreports"), QStringLiteral("GroupRevenue.txt"),
            [&] {
                auto r = std::make_unique<TrmGroupProfit>();
                r->DMLocalGroupProfit = &dlg->GroupProfitDM();
                r->ReportTitle = QStringLiteral("Group Revenue Report (SUMMER)");
                return r;
            },
            {QStringLiteral("Current Group Profit"), QStringLiteral("100.00"), QStringLiteral("1,700.00"),
             QStringLiteral("1,600.00"), QStringLiteral("Guide fee")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }
};

// The dialog is made of widgets, so the test needs the full application object this macro creates.
QTEST_MAIN(tst_GroupRevenue)
#include "tst_GroupRevenue.moc"
