/*
 * Runs the two statement data modules in process against the report books on each test engine and
 * checks row order and master-detail following. A test opens a session, creates the module on its
 * connection, calls PrepareQuery, sets parameters, calls RunQuery and then reads the client
 * datasets. The detail datasets show the rows of the current master row, so a test first moves the
 * master with Locate. The books are filled once and shared by the tests, which only read them.
 */
#include "support/ReportFixture.h"

#include "framework/client/TDMBaseLocalDatasnap.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "statements/ui/TDMLocalClientStatement.h"
#include "statements/ui/TDMLocalVendorStatement.h"

#include <QtTest>

// The statements' report data in process: the client order and the views of
// the current client's or vendor's rows, each in its fixed order.
class tst_ClientStatementData : public QObject
{
    Q_OBJECT

    TReportFixture m_books;

    // Walks the whole dataset and joins one column with commas, so a single string checks both the
    // rows and their order. The cursor is left at the end, so a caller that needs a certain row
    // afterwards has to Locate it again.
    static QString Column(TClientDataSet &D, const char *Name)
    {
        QStringList values;
        for (D.First(); !D.Eof(); D.Next())
            values << D.FieldByName(QString::fromLatin1(Name))->AsString();
        return values.join(QLatin1Char(','));
    }

private slots:
    // Qt Test runs this once before the first test, so the changes below are seen by the tests of
    // this class on both sides, client and vendor.
    void initTestCase()
    {
        m_books.Create(QStringLiteral("clstmtdata"));
        // Interface ids in another order than the names; Baker's bookings
        // depart in reverse booking order.
        for (TSqlEngine e : TestDatabases::Engines())
            for (const char *sql : {"update Profile set InterfaceID='A-DELTA' where ProfileNo=104",
                                    "update Profile set InterfaceID='Z-ACME' where ProfileNo=101",
                                    "insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, "
                                    "TotalFare, SubmitTo_LinkCode, ClientPayStatus_LinkCode, DepartDate) "
                                    "values (20012, 1, 2001, 202, 500, 'S', 'O', '2024-04-01')",
                                    "update Booking set DepartDate='2024-05-01' where BookingNo=20011",
                                    "insert into Segments (SegmentNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, "
                                    "IndexNo, DepartCity) values (1, 1, 2001, 20011, 2, 'LAX')",
                                    "insert into Segments (SegmentNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, "
                                    "IndexNo, DepartCity) values (2, 1, 2001, 20011, 1, 'JFK')"})
                m_books.Dbs.Exec(e, QString::fromLatin1(sql));
    }
    void cleanupTestCase() { m_books.Dbs.Clear(); }

    void order_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("sortBy");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "by name")) << e << 0 << "101,102,103,104";
            // With the ids set in initTestCase, 104 (A-DELTA) comes first and 101 (Z-ACME) last,
            // which differs from the name order at both ends. A sort that ignored SortBy would
            // fail here.
            QTest::newRow(qPrintable(n + "by client id")) << e << 1 << "104,102,103,101";
        }
    }
    void order()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, sortBy);
        QFETCH(QString, expected);
        // Declared before the module, so it is destroyed after it; the module works on a plain
        // pointer to this session's connection.
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalClientStatement>(session.Connection.get());
        dm->PrepareQuery();
        dm->GetParams().ParamByName(QStringLiteral("SortBy")).SetAsInteger(sortBy);
        dm->RunQuery();
        QStringList got;
        // There is no First() here: the loop starts where RunQuery leaves the cursor, and the four
        // expected clients require that to be the first row.
        for (TClientDataSet &c = *dm->GetMainQueryDataset(); !c.Eof(); c.Next())
            got << c.FieldByName(QStringLiteral("ProfileNo"))->AsString();
        QCOMPARE(got.join(QLatin1Char(',')), expected);
    }

    // The views follow the current client, invoice and booking.
    void views_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    void views()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalClientStatement>(session.Connection.get());
        dm->PrepareQuery();
        dm->RunQuery();
        TClientDataSet &clients = *dm->GetMainQueryDataset();
        QVERIFY(clients.Locate(QStringLiteral("ProfileNo"), qint64(102)));
        // Invoices by issue date.
        QCOMPARE(Column(dm->InvoiceCDS(), "InvoiceNumber"), QStringLiteral("6003,6002,6001"));
        // Number 6004 belongs to the same client but is expected among the vouchers only, not in
        // the invoice list above.
        QCOMPARE(Column(dm->VoucherCDS(), "InvoiceNumber"), QStringLiteral("6004"));
        // Column left the invoices at the end. The bookings follow the current invoice, so it has
        // to be chosen again before they are read.
        QVERIFY(dm->InvoiceCDS().Locate(QStringLiteral("InvoiceNumber"), 6001));
        // Bookings by departure, segments by index.
        QCOMPARE(Column(dm->BookingCDS(), "BookingNo"), QStringLiteral("20012,20011"));
        // Booking 20011 got its segments in reverse: LAX with index 2 was inserted before JFK with
        // index 1, so insertion order would give LAX,JFK.
        QVERIFY(dm->BookingCDS().Locate(QStringLiteral("BookingNo"), qint64(20011)));
        QCOMPARE(Column(dm->SegmentCDS(), "DepartCity"), QStringLiteral("JFK,LAX"));
        // Moving the master once more shows that the views drop the rows of client 102, including
        // its voucher.
        QVERIFY(clients.Locate(QStringLiteral("ProfileNo"), qint64(104)));
        QCOMPARE(Column(dm->InvoiceCDS(), "InvoiceNumber"), QStringLiteral("7002,7001"));
        QCOMPARE(dm->VoucherCDS().RecordCount(), 0);
        QCOMPARE(dm->PaymentCDS().RecordCount(), 0);
    }

    // Vendor views keep the statement's booking order (no departures here: by issue
    // date); payments for the summary.
    void vendorViews_data() { views_data(); }
    void vendorViews()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalVendorStatement>(session.Connection.get());
        dm->PrepareQuery();
        dm->GetParams().ParamByName(QStringLiteral("SortBy")).SetAsInteger(1);
        dm->GetParams().ParamByName(QStringLiteral("IssueDateTo")).SetValue(QDate(2024, 3, 15));
        dm->RunQuery();
        TClientDataSet &vendors = *dm->GetMainQueryDataset();
        // As with clients, the current vendor decides which rows InvoiceCDS shows; here those rows
        // are bookings.
        QVERIFY(vendors.Locate(QStringLiteral("ProfileNo"), qint64(202)));
        QCOMPARE(Column(dm->InvoiceCDS(), "BookingNo"), QStringLiteral("10041,10031,20041,20021,40021,40012"));
        QVERIFY(vendors.Locate(QStringLiteral("ProfileNo"), qint64(201)));
        QCOMPARE(Column(dm->InvoiceCDS(), "BookingNo"), QStringLiteral("10021,10011,40011"));
        // The same module is used for a second query, so preparation, parameters and run are
        // repeated in that order.
        dm->PrepareQuery();
        dm->GetParams().ParamByName(QStringLiteral("ReportType")).SetAsInteger(1);
        dm->GetParams().ParamByName(QStringLiteral("VendorNo")).SetAsLargeInt(202);
        dm->RunQuery();
        // Two rows joined by Column give one comma, so a count of 1 means two payments.
        QCOMPARE(Column(dm->PaymentCDS(), "PaymentDate").count(QLatin1Char(',')), 1);
    }
};

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(tst_ClientStatementData)
#include "tst_ClientStatementData.moc"
