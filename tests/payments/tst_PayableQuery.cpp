/*
 * Runs the operating payable search against freshly seeded tables on each engine and compares the
 * payable numbers or the joined texts of the rows it returns. The databases are created once for
 * the whole class, while Seed empties and refills the tables before a test row, so no row depends
 * on the one before. A test opens a session for agency 1, sets the user's payment permission,
 * creates and prepares the query, fills its parameters and runs it, in that order. The last test
 * asks the server module for JSON instead and expects the same set of rows.
 */
#include "setup/SetupFixture.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "payments/client/TDMLocalPayableQuery.h"
#include "payments/server/TdmServerPayableQuery.h"
#include "support/SortedColumn.h"

// The operating payable search in-process on each engine: a number alone
// decides, the criteria one by one, vendor bookings added on request and
// recurring payables dated by their expressions as of today.
class tst_PayableQuery : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // Payee 400 and 401 (agency 1), vendor 200; payables 501 (to be paid,
    // RENT, 100.00), 502 (paid by payment 77 on 2026-05-20), 503 (recurring
    // "=" / "=+10"), 504 (to be paid, CLEANING, 50.00, ref C-9) and 509 of
    // agency 2; bookings 801 (open, resubmit 2026-06-01, client open), 802
    // (open, client closed), 803 (paid vendor side) of invoice 800.
    void Seed(TSqlEngine E)
    {
        // Rows that refer to others go first: payables name payments and profiles, bookings name
        // invoices and profiles. Without the wipe the fixed numbers inserted below would be there
        // already on the second test row.
        for (const char *t : {"Payable", "Payment", "Booking", "Invoice", "Profile"})
            m_dbs.Exec(E, QStringLiteral("delete from %1").arg(QLatin1String(t)));
        // Profiles, the payment and the invoice come before the payables and bookings that refer
        // to them by number.
        m_dbs.ExecAll(E, {
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) values (400, 1, 'Landlord', 'O')"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) values (401, 1, 'Cleaner', 'O')"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) values (200, 1, 'Airline', 'V')"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) values (900, 2, 'Other', 'O')"),
            QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, PayMethod_LinkNo, Profile_LinkNo, "
                           "Amount, EquivAmount, ConvRate, AppExCr, PaymentDate) values (77, 1, 2, 2, 400, -2000, -2000, "
                           "10000, 0, '2026-05-20')"),
            QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, InvoiceType_LinkCode, IssueDate) "
                           "values (800, 1, 8, 'S', '2026-04-01')"),
        });
        // The values follow the column list of the insert below. Payable 503 also has stored dates
        // of 2026-01-01, which differ from what its expressions give, so a test can tell which of
        // the two was used.
        const char *payables[] = {
            "(501, 1, 1, 'RENT', 400, null, 10000, 'June rent', 'OFFICE', '', '', '', '2026-06-01', '2026-06-10')",
            "(502, 1, 2, '', 400, 77, 2000, 'May rent', 'OFFICE', '', '', '', '2026-05-01', '2026-05-10')",
            "(503, 1, 3, 'MONTHLY', 401, null, 7500, 'Cleaning', 'SERVICES', '', '=', '=+10', '2026-01-01', '2026-01-01')",
            "(504, 1, 1, 'CLEANING', 401, null, 5000, 'Windows', 'SERVICES', 'C-9', '', '', '2026-06-05', '2026-06-20')",
            "(509, 2, 1, 'RENT', 900, null, 100, 'Other agency', 'OFFICE', '', '', '', '2026-06-01', '2026-06-10')"};
        for (const char *p : payables)
            m_dbs.Exec(E, QStringLiteral("insert into Payable (PayableNo, Agency_LinkNo, PayableStatus_LinkNo, Code, "
                                         "Profile_LinkNo, Payment_LinkNo, Amount, Remarks, PayableGroup, InvoiceRef, "
                                         "RecurCreationDate, RecurPayableDate, CreationDate, PayableDate) values %1")
                              .arg(QLatin1String(p)));
        // The two letters before the date are the vendor side and the client side of the booking,
        // O for open and C for closed. The amounts are positive here and come back negative from
        // the search.
        const char *bookings[] = {"(801, 1, 800, 200, 'S', 'O', 'O', '2026-06-01', 30000, 'Tickets')",
                                  "(802, 1, 800, 200, 'S', 'O', 'C', '2026-06-15', 12000, 'Hotel')",
                                  "(803, 1, 800, 200, 'S', 'C', 'C', '2026-06-15', 9000, 'Paid')"};
        for (const char *b : bookings)
            m_dbs.Exec(E, QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, "
                                         "SubmitTo_LinkCode, VendorPayStatus_LinkCode, ClientPayStatus_LinkCode, "
                                         "ResubmitDate, RemitAmount, VendorRemarks) values %1")
                              .arg(QLatin1String(b)));
    }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("payablequery")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    void criteria_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QList<qint64>>("expected");
        const QString allStatus = QStringLiteral("1,2,3");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Adds one row under the engine's name, so the same case stays distinct between
            // engines. A criterion missing from the map is not set at all and keeps what
            // PrepareQuery left in it. Expected numbers are written in ascending order because the
            // result is compared sorted.
            auto row = [&](const char *Name, QVariantMap P, QList<qint64> Expected) {
                QTest::newRow(qPrintable(n + QLatin1String(Name))) << e << P << Expected;
            };
            row("all of the agency", {{"payableStatus", allStatus}}, {501, 502, 503, 504});
            // Payable 502 is paid and has no code, so status 1 and code RENT would each rule it
            // out, and the vendor option would add bookings. The number alone has to switch all of
            // that off.
            row("a number overrides every criterion",
                {{"recNo", 502}, {"payableStatus", "1"}, {"payableCode", "RENT"}, {"vendorPayables", 1},
                 {"payableStatusToBePaid", true}},
                {502});
            // Payable 509 exists but belongs to agency 2, while the session is opened for agency
            // 1.
            row("another agency's number finds nothing", {{"recNo", 509}}, {});
            row("status list", {{"payableStatus", "1,3"}}, {501, 503, 504});
            // Finds CLEANING through lower case "cl". Payable 503 has "Cleaning" in its remarks
            // only, so it must not appear.
            row("code starting with, any case", {{"payableStatus", allStatus}, {"payableCode", "cl"}}, {504});
            row("group starting with", {{"payableStatus", allStatus}, {"payableGroup", "SERV"}}, {503, 504});
            row("payee", {{"payableStatus", allStatus}, {"profileNo", 400}}, {501, 502});
            row("payment", {{"payableStatus", allStatus}, {"paymentNo", 77}}, {502});
            // The date compared is that of payment 77, not a date of the payable. From and To on
            // the same day still find it, so both ends count.
            row("date paid", {{"payableStatus", allStatus}, {"datePaidFrom", QDate(2026, 5, 20)}, {"datePaidTo", QDate(2026, 5, 20)}},
                {502});
            row("invoice reference", {{"payableStatus", allStatus}, {"invoiceRef", "C-9"}}, {504});
            // Both ends count again: 502 was entered on the first day of the range and 501 on the
            // last.
            row("date entered", {{"payableStatus", allStatus}, {"createDateFrom", QDate(2026, 5, 1)},
                                 {"createDateTo", QDate(2026, 6, 1)}},
                {501, 502});
            // If the quote could end the text inside the SQL, the rest would be read as a
            // condition. Taken as part of the value, it matches no code.
            row("a quote in the code is text", {{"payableStatus", allStatus}, {"payableCode", "R' or 'A'"}}, {});
            row("a quote in the reference is text", {{"payableStatus", allStatus}, {"invoiceRef", "x' or 'a'='a"}}, {});
            // 504 lies exactly on the lower limit of 5000 and is found; 501 with 10000 and 502
            // with 2000 fall outside.
            row("amount range", {{"payableStatus", allStatus}, {"amountMin", 5000}, {"amountMax", 8000}}, {503, 504});
            // Choice 6 compares by "contains", so RENT is found at the end of "June rent" and "May
            // rent", whatever the case.
            row("remarks containing", {{"payableStatus", allStatus}, {"remarks", "RENT"}, {"remarksCombo", 6}}, {501, 502});
            row("payable date range", {{"payableStatus", allStatus}, {"payableDateFrom", QDate(2026, 6, 10)},
                                       {"payableDateTo", QDate(2026, 6, 30)}},
                {501, 504});
            // Booking 803 stays out because its vendor side is closed.
            row("all open vendor bookings added", {{"payableStatus", "1"}, {"vendorPayables", 1}, {"payableStatusToBePaid", true}},
                {501, 504, 801, 802});
            // Option 2 narrows the open bookings to those whose client side is closed, which
            // leaves 802.
            row("vendor bookings with the client side closed",
                {{"payableStatus", "1"}, {"vendorPayables", 2}, {"payableStatusToBePaid", true}}, {501, 504, 802});
            // For a booking the payable date range is held against its resubmit date: 802 on June
            // 15 is in, 801 on June 1 is out. Payable 501, due June 10, drops out as well.
            row("vendor bookings by resubmit date",
                {{"payableStatus", "1"}, {"vendorPayables", 1}, {"payableStatusToBePaid", true},
                 {"payableDateFrom", QDate(2026, 6, 15)}, {"payableDateTo", QDate(2026, 6, 30)}},
                {504, 802});
            // RowCount limits the payables only: one payable, 501, and on top of it both open
            // bookings.
            row("the first page brings the vendor bookings",
                {{"payableStatus", "1"}, {"vendorPayables", 1}, {"payableStatusToBePaid", true}, {"StartingRow", 1},
                 {"RowCount", 1}},
                {501, 801, 802});
            row("a later page does not repeat the vendor bookings",
                {{"payableStatus", "1"}, {"vendorPayables", 1}, {"payableStatusToBePaid", true}, {"StartingRow", 2},
                 {"RowCount", 1}},
                {504});
            // The vendor option is set, yet bookings count as still to be paid, so a search for
            // paid payables alone leaves them out.
            row("no vendor bookings without to be paid",
                {{"payableStatus", "2"}, {"vendorPayables", 1}, {"payableStatusToBePaid", false}}, {502});
        }
    }
    void criteria()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QList<qint64>, expected);
        Seed(engine);
        TSetupSession s(m_dbs(engine), 1);
        // Level 0, read only, is enough for searching.
        s.Database->KDVUserPermissions().PaymentPermissions = 0;
        auto q = TDMBaseLocalDatasnap::Create<TDMLocalPayableQuery>(s.Connection.get());
        // The parameters are looked up by name afterwards, so the query has to be prepared first.
        q->PrepareQuery();
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q->ParamByName(it.key()).SetValue(it.value());
        q->RunQuery();
        QCOMPARE(SortedColumn(*q->MainQueryDataset(), QStringLiteral("payableNo")), expected);
    }

    void refusedWithoutPaymentRights_data() { EngineRows(); }
    void refusedWithoutPaymentRights()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        TSetupSession s(m_dbs(engine), 1);
        // Level 3 grants no payment rights. Preparing the query still works; the refusal comes
        // from RunQuery.
        s.Database->KDVUserPermissions().PaymentPermissions = 3;
        auto q = TDMBaseLocalDatasnap::Create<TDMLocalPayableQuery>(s.Connection.get());
        q->PrepareQuery();
        QVERIFY(RaisedText([&] { q->RunQuery(); }).contains(QStringLiteral("You Do Not Have Permission To View Payments")));
    }

    void vendorRowsAndRecurringDates_data() { EngineRows(); }
    void vendorRowsAndRecurringDates()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        TSetupSession s(m_dbs(engine), 1);
        s.Database->KDVUserPermissions().PaymentPermissions = 0;
        auto q = TDMBaseLocalDatasnap::Create<TDMLocalPayableQuery>(s.Connection.get());
        q->PrepareQuery();
        // Statuses 1 and 3 give 501, 503 and 504, and option 2 adds booking 802: the four rows
        // counted at the end.
        q->ParamByName(QStringLiteral("payableStatus")).SetValue(QStringLiteral("1,3"));
        q->ParamByName(QStringLiteral("vendorPayables")).SetValue(2);
        q->ParamByName(QStringLiteral("payableStatusToBePaid")).SetValue(true);
        q->RunQuery();
        TClientDataSet &r = *q->MainQueryDataset();
        QMap<qint64, QString> rows;
        for (r.First(); !r.Eof(); r.Next()) {
            // Reads a field of the current record, so it has to be used before r moves on.
            auto t = [&](const char *N) { return r.FieldByName(QString::fromLatin1(N))->AsString(); };
            rows.insert(r.FieldByName(QStringLiteral("payableNo"))->AsLargeInt(),
                        QStringList{t("profileType_LinkCode"), t("payableStatus_LinkNo"), t("amount"), t("name"),
                                    t("invoiceNo"), t("bookingNo"), t("remarks")}
                            .join(u'/'));
            // The expressions "=" and "=+10" must give today and today plus ten days, in place of
            // the stored 2026-01-01.
            if (r.FieldByName(QStringLiteral("payableNo"))->AsLargeInt() == 503) {
                QCOMPARE(r.FieldByName(QStringLiteral("creationDate"))->AsDateTime().date(), QDate::currentDate());
                QCOMPARE(r.FieldByName(QStringLiteral("payableDate"))->AsDateTime().date(), QDate::currentDate().addDays(10));
            }
        }
        // A booking fills the payable's fields from its own: the vendor as payee, status 1, the
        // remitted amount with its sign turned, and the vendor remarks.
        QCOMPARE(rows.value(802), QStringLiteral("V/1/-12000/Airline/800/802/Hotel"));
        // An ordinary payable leaves the invoice and booking numbers empty, hence the three
        // slashes in a row.
        QCOMPARE(rows.value(501), QStringLiteral("O/1/10000/Landlord///June rent"));
        QCOMPARE(rows.size(), 4);
    }

    // A JSON client gets the same answer as the screen: vendor rows and the
    // recurring payable dated as of today.
    void jsonAnswer_data() { EngineRows(); }
    void jsonAnswer()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        TSetupSession s(m_dbs(engine), 1);
        s.Database->KDVUserPermissions().PaymentPermissions = 0;
        TdmServerPayableQuery m;
        // The module works on the session's database module, so that has to be set before data is
        // asked for.
        m.SetDatabaseDM(s.Database.get());
        TClientDataSet r;
        TDatasetJSONConverter::JSONToDataset(
            m.GetDataJSON(QStringLiteral(R"({"payableStatus":"1,3","vendorPayables":2,"payableStatusToBePaid":true})")), r);
        QMap<qint64, QString> rows;
        for (r.First(); !r.Eof(); r.Next()) {
            auto t = [&](const char *N) { return r.FieldByName(QString::fromLatin1(N))->AsString(); };
            // Dates are compared as ISO days, which leaves the time of day out of the comparison.
            auto day = [&](const char *N) { return r.FieldByName(QString::fromLatin1(N))->AsDateTime().date().toString(Qt::ISODate); };
            rows.insert(r.FieldByName(QStringLiteral("payableNo"))->AsLargeInt(),
                        QStringList{t("profileType_LinkCode"), t("amount"), t("bookingNo"), day("creationDate"),
                                    day("payableDate")}
                            .join(u'/'));
        }
        QCOMPARE(rows.size(), 4);
        // A booking's creation date is the issue date of its invoice, 2026-04-01, and its payable
        // date is the resubmit date.
        QCOMPARE(rows.value(802), QStringLiteral("V/-12000/802/2026-04-01/2026-06-15"));
        QCOMPARE(rows.value(503), QStringLiteral("O/7500//%1/%2")
                                      .arg(QDate::currentDate().toString(Qt::ISODate),
                                           QDate::currentDate().addDays(10).toString(Qt::ISODate)));
    }
};

QTEST_GUILESS_MAIN(tst_PayableQuery)
#include "tst_PayableQuery.moc"
