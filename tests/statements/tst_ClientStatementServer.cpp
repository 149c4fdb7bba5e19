/*
 * Calls the server's client statement module directly on a database session and compares the
 * nested data it returns with fixed expectations. For a test, TRun opens the session and wires up
 * the module, Get turns a map into parameters and fetches, and Lines flattens clients, invoices,
 * bookings, vouchers and payments into one string. Most cases are data rows that differ only in
 * parameters, run on each engine. The books are filled once in initTestCase and then only read, so
 * the sums in the expected strings depend on one another.
 */
#include "support/ReportFixture.h"

#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "statements/server/TdmServerClientStatement.h"

#include <QtTest>

// The client statement's data over the report books: which clients, invoices,
// bookings, vouchers and payments each kind lists, and the beginning balance
// and total open of every client.
class tst_ClientStatementServer : public QObject
{
    Q_OBJECT

    TReportFixture m_books;

    // Gives the dataset held in a field of the parent's current row, so callers fetch it after
    // positioning the parent. The cast is unchecked: the name must be that of a dataset field.
    static TClientDataSet &Nested(TDataSet &D, const char *Name)
    {
        return *static_cast<TDataSetField *>(D.FieldByName(QString::fromLatin1(Name)))->NestedDataSet();
    }
    // Amounts are compared as whole cents, so 100.00 reads as 10000 and no rounding enters the
    // comparison.
    static qint64 Cents(TDataSet &D, const char *Name) { return D.FieldByName(QString::fromLatin1(Name))->AsCurrency(); }

    // "<client> <beginning>/<open> I<number>=<fare>(<bookings>) V<number> P<amount>" per client, by client.
    static QString Lines(TClientDataSet &Ds)
    {
        QStringList lines;
        // Sorting here and on the invoices and bookings below makes the text independent of the
        // order in which the server delivers the rows.
        Ds.SetIndexFieldNames(QStringLiteral("ProfileNo"));
        for (Ds.First(); !Ds.Eof(); Ds.Next()) {
            QString line = QStringLiteral("%1 %2/%3")
                               .arg(Ds.FieldByName(QStringLiteral("ProfileNo"))->AsLargeInt())
                               .arg(Cents(Ds, "BeginningBalance"))
                               .arg(Cents(Ds, "TotalOpen"));
            // Fetched inside the loop because each client row has its own nested invoices; the
            // bookings are fetched per invoice in the same way.
            TClientDataSet &invoices = Nested(Ds, "InvoiceCDS");
            invoices.SetIndexFieldNames(QStringLiteral("InvoiceNumber"));
            for (invoices.First(); !invoices.Eof(); invoices.Next()) {
                QStringList bookings;
                TClientDataSet &b = Nested(invoices, "BookingCDS");
                b.SetIndexFieldNames(QStringLiteral("BookingNo"));
                for (b.First(); !b.Eof(); b.Next())
                    bookings << QString::number(b.FieldByName(QStringLiteral("BookingNo"))->AsLargeInt());
                line += QStringLiteral(" I%1=%2(%3)")
                            .arg(invoices.FieldByName(QStringLiteral("InvoiceNumber"))->AsInteger())
                            .arg(Cents(invoices, "TotalFare"))
                            .arg(bookings.join(QLatin1Char(',')));
            }
            // Vouchers are read in the order delivered; the expected strings have at most one per
            // client.
            TClientDataSet &vouchers = Nested(Ds, "VoucherCDS");
            for (vouchers.First(); !vouchers.Eof(); vouchers.Next())
                line += QStringLiteral(" V%1").arg(vouchers.FieldByName(QStringLiteral("InvoiceNumber"))->AsInteger());
            TClientDataSet &payments = Nested(Ds, "PaymentCDS");
            // Date order decides how payments appear: Delta's summary line expects P4000 before
            // P3000.
            payments.SetIndexFieldNames(QStringLiteral("PaymentDate"));
            for (payments.First(); !payments.Eof(); payments.Next())
                line += QStringLiteral(" P%1").arg(Cents(payments, "EquivAmount"));
            lines << line;
        }
        // No clients at all gives an empty string, which is what the row with the invoice payment
        // group expects.
        return lines.join(QStringLiteral("; "));
    }

    // Holds a session and the server module working on it. Db is declared before M, so M is
    // destroyed first and does not outlive the database module whose raw pointer it was given.
    struct TRun
    {
        std::unique_ptr<TBaseDatabaseDataModule> Db;
        TdmServerClientStatement M;
        TRun(TReportFixture &Books, TSqlEngine E)
        {
            // The counter lives as long as the process, so sessions get the aliases CLSTMT1,
            // CLSTMT2 and so on, and two runs do not share one.
            static int aliasNo = 0;
            Db = Books.Dbs(E).NewSession(QStringLiteral("CLSTMT%1").arg(++aliasNo), TReportFixture::Agency);
            M.SetDatabaseDM(Db.get());
            // The dataset is created only after the module has been given its database.
            M.CreateMainDataset();
        }
        // Fetches with exactly the given parameters; names missing from the map keep their reset
        // values.
        TClientDataSet &Get(const QVariantMap &Params)
        {
            // Without the reset, values of an earlier call on the same run would stay in force.
            // The details test depends on this: its second call leaves out PrintUDIDNo and expects
            // an empty UDID.
            M.ParamDefs().ResetValues(true);
            for (auto it = Params.cbegin(); it != Params.cend(); ++it)
                M.ParamDefs().Params.ParamByName(it.key()).SetValue(it.value());
            return M.GetData(&M.ParamDefs().Params);
        }
    };

    // What only the statements read: Acme's address, contact, branch,
    // flight segment, UDID and fares; equivalent amounts of the payments.
    void FillStatementRows(TSqlEngine E)
    {
        // These rows are made to be told apart in the details test. The Branch setting holds '7',
        // the number of the branch inserted before it. JFK exists twice, with code type A and with
        // R, while LAX has only an A row, so a mix-up of air and rail names would show.
        // EquivAmount is copied from Amount, so the P figures equal the amounts booked.
        const QStringList sqls = {
            "update Profile set FirstName='Ann', LastName='Lee', CourtesyTitle='Ms.', StmtRemarks='Net 30' "
            "where ProfileNo=101",
            "insert into Address (AddressNo, Agency_LinkNo, Address1, City, State, Zip, AptSuite) "
            "values (1, 1, '1 Main St', 'Springfield', 'IL', '62701', 'Suite 5')",
            "insert into AddrInstance (AddrInstanceNo, Agency_LinkNo, Profile_LinkNo, Address_LinkNo, AddrType_LinkNo) "
            "values (1, 1, 101, 1, 1)",
            "insert into Branch (BranchNo, Agency_LinkNo, Name, Address, CityStZip, Misc1) "
            "values (7, 1, 'Downtown', '9 Branch Rd', 'Springfield IL', 'BVAT')",
            "insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue) values (38, 1, 'Branch', '7')",
            "insert into Segments (SegmentNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, FlightNo, IndexNo, "
            "DepartCity, ArriveCity) values (1, 1, 1001, 10011, 123, 1, 'JFK', 'LAX')",
            "insert into Segments (SegmentNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, FlightNo, IndexNo, "
            "DepartCity, ArriveCity) values (2, 1, 1001, 10011, 124, 2, 'LAX', 'JFK')",
            "insert into City (CityNo, City, CityName, CodeType, Agency_LinkNo) values (1, 'JFK', 'New York JFK', 'A', 1)",
            "insert into City (CityNo, City, CityName, CodeType, Agency_LinkNo) values (2, 'LAX', 'Los Angeles', 'A', 1)",
            "insert into City (CityNo, City, CityName, CodeType, Agency_LinkNo) values (3, 'JFK', 'Jamaica Rail', 'R', 1)",
            "insert into UDIDS (UDIDSNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, UDIDNo, UDID) "
            "values (1, 1, 1001, 10011, 2, 'COST-42')",
            "update Booking set HighFare=12000, LowFare=9000, PassengerDept='SALES', PassengerDeptUpper='SALES', "
            "PassengerNameUpper=PassengerName where Agency_LinkNo=1",
            "update Payment set EquivAmount=Amount",
        };
        for (const QString &s : sqls)
            m_books.Dbs.Exec(E, s);
    }

private slots:
    // The statement rows go in after Create because they update and refer to profiles, invoices
    // and bookings that it makes.
    void initTestCase()
    {
        m_books.Create(QStringLiteral("clstmt"));
        for (TSqlEngine e : TestDatabases::Engines())
            FillStatementRows(e);
    }
    void cleanupTestCase() { m_books.Dbs.Clear(); }

    // The expected strings use the format of Lines. Where a row names no dates, the whole books
    // are searched; the sums can be checked by hand from the invoice figures.
    void clients_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("expected");
        // Acme's invoice 5005 is of 20 March, so neither date reaches it as an upper bound.
        const QVariant march1 = QDate(2024, 3, 1), march15 = QDate(2024, 3, 15);
        // Acme's 20 March invoice holds a commission-tracking booking: open, not in the printed total.
        const QString acmeOpen = "101 0/250000 I5001=10000(10011) I5002=20000(10021) I5003=40000(10031) "
                                 "I5004=80000(10041) I5005=1000(10051,10052)";
        // 1100 + 2200 + 3300 = 6600: voucher 6004 is listed but adds nothing to the total open.
        const QString bakerOpen = "102 0/6600 I6001=1100(20011) I6002=2200(20021) I6003=3300(20031) V6004";
        // Delta's 1 March invoice: 100.00 open less the 40.00 part payment.
        const QString deltaOpen = "104 0/11000 I7001=5000(40011) I7002=10000(40021)";
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Acme's invoices 5001 to 5004 make 150000, and 5005 adds 100000 to the total open
            // although only 1000 is printed as its fare. Client 103 has nothing open and still
            // appears, as 0/0.
            QTest::newRow(qPrintable(n + "open items"))
                << e << QVariantMap{} << QStringList{acmeOpen, bakerOpen, "103 0/0", deltaOpen}.join("; ");
            // Acme loses 5005 and falls from 250000 to 150000. Delta loses 7001 and keeps 10000 -
            // 4000 = 6000. Baker is unchanged.
            QTest::newRow(qPrintable(n + "open items to 1 March"))
                << e << QVariantMap{{"IssueDateTo", march1}}
                << "101 0/150000 I5001=10000(10011) I5002=20000(10021) I5003=40000(10031) I5004=80000(10041); "
                   "102 0/6600 I6001=1100(20011) I6002=2200(20021) I6003=3300(20031) V6004; 103 0/0; "
                   "104 0/6000 I7002=10000(40021)";
            // The group empties the whole result, clients without open items included.
            QTest::newRow(qPrintable(n + "money on account left out with a group"))
                << e << QVariantMap{{"InvoicePaymentGroup", "NONE"}} << "";
            // The total has to exceed the minimum: Delta has exactly 11000 and is left out, as are
            // Baker with 6600 and client 103 with 0.
            QTest::newRow(qPrintable(n + "minimum equal to the total drops"))
                << e << QVariantMap{{"MinTotalOpen", 11000}} << acmeOpen;
            // One cent lower and Delta's 11000 is above the limit, which pins the comparison from
            // the other side.
            QTest::newRow(qPrintable(n + "minimum below the total keeps"))
                << e << QVariantMap{{"MinTotalOpen", 10999}} << QStringList{acmeOpen, deltaOpen}.join("; ");
            QTest::newRow(qPrintable(n + "one client")) << e << QVariantMap{{"ClientNo", 104}} << deltaOpen;
            QTest::newRow(qPrintable(n + "client group")) << e << QVariantMap{{"ClientGroupBatch", "VIP"}} << deltaOpen;
            QTest::newRow(qPrintable(n + "individuals")) << e << QVariantMap{{"ClientType", "I"}} << bakerOpen;
            // Compare value 7 keeps bookings whose code is in the list. Acme: 10000 + 80000 + 1000
            // = 91000. Delta's invoice 7002 has no matching booking but stays, as 0(), and its
            // part payment still counts: 5000 - 4000 = 1000.
            QTest::newRow(qPrintable(n + "submitted to the settlement plan"))
                << e << QVariantMap{{"SubmitToList", "A"}, {"SubmitToListCompare", 7}}
                << "101 0/91000 I5001=10000(10011) I5004=80000(10041) I5005=1000(10051); "
                   "102 0/3300 I6003=3300(20031) V6004; 103 0/0; 104 0/1000 I7001=5000(40011) I7002=0()";
            // Compare value 8 is the complement. Acme has 20000 + 40000 + 99000 = 159000, where
            // the 99000 is booking 10052, open but printed as 0. Together with the 91000 of the
            // row above this gives the full 250000.
            QTest::newRow(qPrintable(n + "not submitted to the settlement plan"))
                << e << QVariantMap{{"SubmitToList", "A"}, {"SubmitToListCompare", 8}, {"ClientNo", 101}}
                << "101 0/159000 I5002=20000(10021) I5003=40000(10031) I5005=0(10052)";
            // Delta's other invoice, 7001, disappears and the total follows the remaining booking:
            // 10000 - 4000 = 6000. Clients without a match are not listed.
            QTest::newRow(qPrintable(n + "passenger name: matching bookings only"))
                << e << QVariantMap{{"PassengerName", "DELTA/T"}} << "104 0/6000 I7002=10000(40021)";
            // FillStatementRows gave SALES to the agency's bookings, so Baker's three invoices all
            // match. Voucher 6004 is no longer listed, and the total stays 6600.
            QTest::newRow(qPrintable(n + "department")) << e << QVariantMap{{"Department", "SALES"}, {"ClientNo", 102}}
                                                        << "102 0/6600 I6001=1100(20011) I6002=2200(20021) I6003=3300(20031)";
            // Before 1 March: open bookings less part payments make the beginning balance.
            QTest::newRow(qPrintable(n + "summary"))
                << e << QVariantMap{{"ReportType", 1}, {"IssueDateFrom", march1}, {"IssueDateTo", march15}}
                << "101 150000/0; 102 5500/1100 I6001=1100(20011); 103 0/0 P0; "
                   "104 0/11000 I7001=8000(40011,40012) I7002=10000(40021) P4000 P3000";
            // The period starts after Baker's invoice 6001, so its 1100 moves into the beginning
            // balance: 5500 + 1100 = 6600. Acme's 20 March invoice is the only one inside the
            // range. Client 103 is gone, whereas in the summary row before a payment of 0 kept it
            // listed.
            QTest::newRow(qPrintable(n + "summary: beginning balance alone stays, nothing at all drops"))
                << e << QVariantMap{{"ReportType", 1}, {"IssueDateFrom", QDate(2024, 3, 16)}, {"IssueDateTo", QDate(2024, 3, 31)}}
                << "101 150000/100000 I5005=1000(10051,10052); 102 6600/0; 104 11000/0";
            // No beginning balance is worked out for this kind, so Acme, with no invoice in the
            // period, is missing altogether. Delta's invoice 7001 shows 8000 because booking 40012
            // is included here, though the open items leave it out.
            QTest::newRow(qPrintable(n + "fare savings: every invoice of the period"))
                << e << QVariantMap{{"ReportType", 2}, {"IssueDateFrom", march1}, {"IssueDateTo", march15}}
                << "102 0/1100 I6001=1100(20011); 104 0/11000 I7001=8000(40011,40012) I7002=10000(40021)";
            // Open invoices before the from date make the beginning balance; Baker's
            // voucher of 31 December lies outside the range.
            QTest::newRow(qPrintable(n + "open items with totals: vouchers of the range"))
                << e << QVariantMap{{"ReportType", 3}, {"IssueDateFrom", QDate(2024, 1, 1)}, {"IssueDateTo", march15}}
                << "101 120000/30000 I5001=10000(10011) I5002=20000(10021); "
                   "102 0/6600 I6001=1100(20011) I6002=2200(20021) I6003=3300(20031); "
                   "104 0/11000 I7001=5000(40011) I7002=10000(40021)";
        }
    }
    // Fetching and flattening run inside RaisedText, so an exception from the server fails the row
    // with its message instead of being lost in a long string comparison.
    void clients()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QString, expected);
        TRun run(m_books, engine);
        QString lines;
        const QString error = RaisedText([&] { lines = Lines(run.Get(params)); });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(lines, expected);
    }

    // The master row's address, branch and contact; segments with city names; the UDID asked for.
    void details_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    void details()
    {
        QFETCH(TSqlEngine, engine);
        TRun run(m_books, engine);
        // Number 2 is the UDIDNo of the row inserted for booking 10011, so exactly that value
        // should come back in the UDID column.
        TClientDataSet &ds = run.Get({{"ClientNo", 101}, {"PrintUDIDNo", 2}});
        QCOMPARE(ds.RecordCount(), 1);
        // Captures the dataset by reference and reads its current row; the row count checked just
        // before makes that the one client asked for.
        auto text = [&ds](const char *Name) { return ds.FieldByName(QString::fromLatin1(Name))->AsString(); };
        QCOMPARE(text("Name"), QStringLiteral("Acme Travel"));
        QCOMPARE(text("FirstName") + '|' + text("LastName") + '|' + text("CourtesyTitle"), QStringLiteral("Ann|Lee|Ms."));
        QCOMPARE(text("Address1") + '|' + text("AptSuite") + '|' + text("City") + '|' + text("State") + '|' + text("Zip"),
                 QStringLiteral("1 Main St|Suite 5|Springfield|IL|62701"));
        // These values come from branch 7, reached through the Branch setting and not through a
        // column of the profile.
        QCOMPARE(text("BranchName") + '|' + text("BranchAddr") + '|' + text("BranchCityStZip") + '|' + text("BranchMisc1"),
                 QStringLiteral("Downtown|9 Branch Rd|Springfield IL|BVAT"));
        QCOMPARE(text("Phone"), QStringLiteral("555-0101"));
        QCOMPARE(text("StmtRemarks"), QStringLiteral("Net 30"));
        QCOMPARE(text("InterfaceID"), QStringLiteral("ACME"));
        QCOMPARE(Cents(ds, "CreditLimit"), qint64(500000));
        TClientDataSet &invoices = Nested(ds, "InvoiceCDS");
        // The nested bookings belong to the current invoice, so 5001 has to be current before they
        // are taken.
        QVERIFY(invoices.Locate(QStringLiteral("InvoiceNumber"), 5001));
        TClientDataSet &bookings = Nested(invoices, "BookingCDS");
        QCOMPARE(bookings.RecordCount(), 1);
        QCOMPARE(bookings.FieldByName(QStringLiteral("UDID"))->AsString(), QStringLiteral("COST-42"));
        QCOMPARE(bookings.FieldByName(QStringLiteral("VendorName"))->AsString(), QStringLiteral("Sky Air"));
        QCOMPARE(Cents(bookings, "HighFare"), qint64(12000));
        TClientDataSet &segments = Nested(bookings, "SegmentCDS");
        // Sorted so that the legs are compared in travel order, whatever order the rows arrive in.
        segments.SetIndexFieldNames(QStringLiteral("IndexNo"));
        QStringList legs;
        // Each leg is written as flight, air name/rail name of the departure city, then the air
        // name of the arrival city, so one string per segment checks four lookups.
        for (segments.First(); !segments.Eof(); segments.Next())
            legs << segments.FieldByName(QStringLiteral("FlightNo"))->AsString() + ' ' +
                        segments.FieldByName(QStringLiteral("DepartCityNameAir"))->AsString() + '/' +
                        segments.FieldByName(QStringLiteral("DepartCityNameRail"))->AsString() + '-' +
                        segments.FieldByName(QStringLiteral("ArriveCityNameAir"))->AsString();
        // JFK has both names, hence "New York JFK/Jamaica Rail". LAX has no rail row, so nothing
        // follows the slash in the second leg, and the segment is still returned.
        QCOMPARE(legs, (QStringList{"123 New York JFK/Jamaica Rail-Los Angeles", "124 Los Angeles/-New York JFK"}));
        // Without a UDID number the column stays empty.
        TClientDataSet &plain = run.Get({{"ClientNo", 101}});
        // Taken from the new result and positioned again, since the earlier position belongs to
        // the first fetch.
        TClientDataSet &plainInvoices = Nested(plain, "InvoiceCDS");
        QVERIFY(plainInvoices.Locate(QStringLiteral("InvoiceNumber"), 5001));
        QCOMPARE(Nested(plainInvoices, "BookingCDS").FieldByName(QStringLiteral("UDID"))->AsString(), QString());
    }

    // The list parameter takes bare codes such as A. These rows give it SQL text and ready-quoted
    // codes, and both must be refused.
    void listRefused_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "condition tail")) << e << QVariantMap{{"SubmitToList", "In ('A') or 1=1"}};
            QTest::newRow(qPrintable(n + "quoted")) << e << QVariantMap{{"SubmitToList", "'A','S'"}};
        }
    }
    void listRefused()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        TRun run(m_books, engine);
        // The fetch has to raise, and the message has to name the parameter; an empty text would
        // mean that the list was accepted.
        QCOMPARE(RaisedText([&] { run.Get(params); }), QStringLiteral("Invalid List Parameter: SubmitToList"));
    }
};

// The guiless variant creates only a QCoreApplication, which is enough because the tests build no
// widgets or reports.
QTEST_GUILESS_MAIN(tst_ClientStatementServer)
#include "tst_ClientStatementServer.moc"
