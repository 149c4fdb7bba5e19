/*
 * Stores a small set of invoices in a test database, reads them back through TdmServerInvoice and
 * compares the header and its nested datasets with what was stored. The databases are created once
 * and shared by the test functions, so each test calls Seed first, then opens a session, hands it
 * to a module and reads. The data functions repeat the tests per database engine, with extra rows
 * for invoice type, record number or card options. The last test also saves an invoice through the
 * module before reading it back.
 */
#include "../setup/SetupFixture.h"

#include "database/permissions/KDVUserPermissions.h"
#include "invoices/server/TdmServerInvoice.h"
#include "support/NestedRows.h"

using NestedRows::Column;
using NestedRows::Nested;

// Reading one invoice through the first-generation server module: the
// header with its bookings and their segments, agent commissions,
// user-defined fields and tax details, the payments applied to it, its
// attachments, and the card number of a booking only as far as the user
// may see it.
class tst_InvoiceRead : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // Scans from the first row and leaves the cursor on the first match, which is what callers
    // need: nested datasets fetched afterwards are those of that booking. When nothing matches,
    // the cursor ends at Eof.
    static bool Locate(TClientDataSet &Ds, const char *Key, qint64 Value)
    {
        for (Ds.First(); !Ds.Eof(); Ds.Next())
            if (Ds.FieldByName(QString::fromLatin1(Key))->AsLargeInt() == Value)
                return true;
        return false;
    }
    // Fills the module's own provider parameters, runs the read and returns a copy owned by the
    // caller, standing on its first row. An unknown RecNo gives a dataset without rows, not a null
    // pointer.
    static std::unique_ptr<TClientDataSet> Read(TdmServerInvoice &M, qint64 RecNo, const QVariant &NoCCData = QVariant())
    {
        TParams params = M.GetProviderParams();
        params.ParamByName(QStringLiteral("RecNo")).SetAsLargeInt(RecNo);
        // An invalid QVariant is null, so the parameter keeps what GetProviderParams gave it.
        // QVariant(false) is not null and is passed on as an explicit false.
        if (!NoCCData.isNull())
            params.ParamByName(QStringLiteral("NoCCData")).SetAsBoolean(NoCCData.toBool());
        QVariant owner;
        auto record = std::make_unique<TClientDataSet>();
        record->CopyDataFrom(*M.GetRecords(params, owner));
        record->First();
        return record;
    }

    // Brings the tables back to one known state, whatever an earlier test left behind. The deletes
    // have no condition, so the invoice that cardNumber saves goes too, and its lookup by invoice
    // number stays unambiguous.
    void Seed(TSqlEngine E)
    {
        for (const char *t : {"CityPair", "TaxDetail", "UDIDS", "AgentBkg", "Segments", "PayDtl", "Payment", "Booking",
                              "Invoice", "AttachmentInvoice", "Attachment", "RESCARDRESERVATION", "ResCard", "Profile"})
            m_dbs.Exec(E, QStringLiteral("delete from %1").arg(QLatin1String(t)));
        // Invoice 10 carries the full case, with details split so that a row under the wrong
        // booking shows up: booking 20 has the segments, the agent and the booking payments,
        // booking 21 the user-defined field and the tax. Booking 20 leads through reservation 900
        // to card 501 and booking 21 through 901 to card 500, so the lowest card belongs to the
        // second booking. Invoice 11 repeats number 7 under agency 2.
        m_dbs.ExecAll(E, {
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name) values (100, 1, 'Client')"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name) values (200, 1, 'Air Vendor')"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name) values (300, 1, 'Inside Agent')"),
            QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, Branch_LinkNo, InvoiceNumber, "
                           "InvoiceType_LinkCode, PayStatus_LinkCode, PartPayAmt) values (10, 1, 100, 1, 7, 'S', 'O', 0)"),
            // Another agency's invoice and one without bookings.
            QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, Branch_LinkNo, InvoiceNumber, "
                           "InvoiceType_LinkCode, PayStatus_LinkCode, PartPayAmt) values (11, 2, 100, 1, 7, 'S', 'O', 0)"),
            QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, Branch_LinkNo, InvoiceNumber, "
                           "InvoiceType_LinkCode, PayStatus_LinkCode, PartPayAmt) values (12, 1, 100, 1, 8, 'S', 'O', 0)"),
            QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, IndexNo, "
                           "SubmitTo_LinkCode, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, TotalFare, "
                           "Reservation_LinkNo) values (20, 1, 10, 200, 1, 'A', 'O', 'O', 50000, 900)"),
            QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, IndexNo, "
                           "SubmitTo_LinkCode, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, TotalFare, "
                           "Reservation_LinkNo) values (21, 1, 10, 200, 2, 'S', 'O', 'O', 12000, 901)"),
            QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, IndexNo, "
                           "SubmitTo_LinkCode, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode) "
                           "values (22, 2, 11, 200, 1, 'A', 'O', 'O')"),
            QStringLiteral("insert into Segments (SegmentNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, IndexNo, "
                           "DepartCity, ArriveCity) values (30, 1, 10, 20, 2, 'CDG', 'YUL')"),
            QStringLiteral("insert into Segments (SegmentNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, IndexNo, "
                           "DepartCity, ArriveCity) values (31, 1, 10, 20, 1, 'YUL', 'CDG')"),
            QStringLiteral("insert into AgentBkg (AgentBkgNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, "
                           "Agent_LinkNo, AgentStatus_LinkCode, Amount) values (40, 1, 10, 20, 300, 'I', 500)"),
            QStringLiteral("insert into UDIDS (UDIDNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, UDID) "
                           "values (3, 1, 10, 21, 'DEPT')"),
            QStringLiteral("insert into TaxDetail (RecNo, Agency_LinkNo, Booking_LinkNo, Code, Amount) "
                           "values (50, 1, 21, 'XG', 700)"),
            QStringLiteral("insert into ResCard (ResCardNo, Agency_LinkNo) values (500, 1)"),
            QStringLiteral("insert into ResCard (ResCardNo, Agency_LinkNo) values (501, 1)"),
            QStringLiteral("insert into RESCARDRESERVATION (ReservationNo, Agency_LinkNo, ResCard_LinkNo) "
                           "values (900, 1, 501)"),
            QStringLiteral("insert into RESCARDRESERVATION (ReservationNo, Agency_LinkNo, ResCard_LinkNo) "
                           "values (901, 1, 500)"),
            // A payment for the whole invoice, a client and a vendor payment for booking 20.
            QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PaymentDate, Remarks, Branch_LinkNo) "
                           "values (60, 1, '2026-06-02', 'whole', 3)"),
            QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PaymentDate, Remarks, Branch_LinkNo) "
                           "values (61, 1, '2026-06-03', 'client', 4)"),
            QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PaymentDate, Remarks, Branch_LinkNo) "
                           "values (62, 1, '2026-06-04', 'vendor', 5)"),
            QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, "
                           "Booking_LinkNo, ProfileType_LinkCode, Amount) values (70, 1, 60, 10, null, 'C', 1000)"),
            QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, "
                           "Booking_LinkNo, ProfileType_LinkCode, Amount) values (71, 1, 61, 10, 20, 'C', 2000)"),
            QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, "
                           "Booking_LinkNo, ProfileType_LinkCode, Amount) values (72, 1, 62, 10, 20, 'V', 3000)"),
            // A second part payment of the same booking by a later payment.
            QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PaymentDate, Remarks, Branch_LinkNo) "
                           "values (63, 1, '2026-06-05', 'client again', 6)"),
            QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, "
                           "Booking_LinkNo, ProfileType_LinkCode, Amount) values (73, 1, 63, 10, 20, 'C', 500)"),
        });
        // The content is bound as a parameter because it is binary. It must not be empty, or the
        // check that a read leaves Data null would prove nothing.
        m_dbs.Exec(E,
                   QStringLiteral("insert into Attachment (AttachNo, Agency_LinkNo, AttachType, Filename, Data) values "
                                  "(80, 1, 1, 'ticket.pdf', :Data)"),
                   {{QStringLiteral("Data"), QByteArray("the stored file")}});
        // Only this link row ties the attachment to invoice 10; the Attachment row itself names no
        // invoice.
        m_dbs.Exec(E, QStringLiteral("insert into AttachmentInvoice (Attachment_LinkNo, Invoice_LinkNo, Agency_LinkNo) "
                                     "values (80, 10, 1)"));
    }

private slots:
    // Runs once before all test functions, so the databases outlive single tests and their content
    // carries over until the next Seed.
    void initTestCase() { m_dbs.Create(QStringLiteral("invoiceread")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    // Supplies the engine column that nestedRecord fetches.
    void nestedRecord_data() { EngineRows(); }
    void nestedRecord()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        // The engine number keeps session names apart between data rows. The 1 matches the
        // Agency_LinkNo of the seeded rows that are expected back.
        auto session = m_dbs(engine).NewSession(QStringLiteral("INVREAD%1").arg(int(engine)), 1);
        TdmServerInvoice m;
        m.SetDatabaseDM(session.get());
        auto inv = Read(m, 10);
        QCOMPARE(inv->RecordCount(), 1);
        QCOMPARE(inv->FieldByName(QStringLiteral("InvoiceNumber"))->AsInteger(), 7);
        QCOMPARE(inv->FieldByName(QStringLiteral("Client_LinkNo"))->AsLargeInt(), 100);
        // The lowest card over both bookings' reservations.
        QCOMPARE(inv->FieldByName(QStringLiteral("ResCardNo"))->AsLargeInt(), 500);

        TClientDataSet &bookings = Nested(*inv, "BookingQuery");
        QCOMPARE(bookings.RecordCount(), 2);
        // Row order is not part of the check, so the booking is looked up by key. The checks down
        // to the next Locate all read booking 20 and its nested rows.
        QVERIFY(Locate(bookings, "BookingNo", 20));
        QCOMPARE(bookings.FieldByName(QStringLiteral("Invoice_LinkNo"))->AsLargeInt(), 10);
        QCOMPARE(bookings.FieldByName(QStringLiteral("TotalFare"))->AsLargeInt(), 50000);
        // Booking stores only the vendor's number 200; the name has to come from that Profile row.
        QCOMPARE(bookings.FieldByName(QStringLiteral("VendorName"))->AsString(), QStringLiteral("Air Vendor"));
        // Paid in two parts: the first client payment is shown.
        QCOMPARE(bookings.FieldByName(QStringLiteral("ClientPaymentNo"))->AsLargeInt(), 61);
        // Branch 4 belongs to payment 61. The later client payment 63 has branch 6, so number and
        // branch taken from different payments would be noticed.
        QCOMPARE(bookings.FieldByName(QStringLiteral("ClientPayBranchNo"))->AsInteger(), 4);
        QCOMPARE(bookings.FieldByName(QStringLiteral("VendorPaymentNo"))->AsLargeInt(), 62);
        QCOMPARE(bookings.FieldByName(QStringLiteral("VendorPayBranchNo"))->AsInteger(), 5);
        // Counts the segments without fixing their order: two numbers joined by a comma split into
        // two parts.
        QCOMPARE(QStringList(Column(Nested(bookings, "SegmentQuery"), "SegmentNo").split(u',')).size(), 2);
        QCOMPARE(Column(Nested(bookings, "SegmentQuery"), "Booking_LinkNo"), QStringLiteral("20,20"));
        // The name comes from Profile 300, reached through the commission row's Agent_LinkNo.
        QCOMPARE(Column(Nested(bookings, "AgentBkgQuery"), "Name"), QStringLiteral("Inside Agent"));
        QCOMPARE(Column(Nested(bookings, "AgentBkgQuery"), "Amount"), QStringLiteral("500"));
        // The invoice does have one user-defined field and one tax row, but both belong to booking
        // 21 and must not appear here.
        QCOMPARE(Nested(bookings, "UDIDQuery").RecordCount(), 0);
        QCOMPARE(Nested(bookings, "TaxDetailQuery").RecordCount(), 0);

        // Moving the cursor changes what Nested returns for the same bookings reference, so the
        // following checks see the details of booking 21.
        QVERIFY(Locate(bookings, "BookingNo", 21));
        // Payment 60 covers the whole invoice and its detail names no booking, so it must not be
        // shown as a payment of booking 21.
        QCOMPARE(bookings.FieldByName(QStringLiteral("ClientPaymentNo"))->IsNull(), true);
        QCOMPARE(Nested(bookings, "SegmentQuery").RecordCount(), 0);
        QCOMPARE(Nested(bookings, "AgentBkgQuery").RecordCount(), 0);
        QCOMPARE(Column(Nested(bookings, "UDIDQuery"), "UDID"), QStringLiteral("DEPT"));
        TClientDataSet &tax = Nested(bookings, "TaxDetailQuery");
        QCOMPARE(tax.RecordCount(), 1);
        QCOMPARE(tax.FieldByName(QStringLiteral("Code"))->AsString(), QStringLiteral("XG"));
        QCOMPARE(tax.FieldByName(QStringLiteral("Amount"))->AsLargeInt(), 700);
        // The seeded tax row holds no invoice number, only booking 21; the 10 has to be found
        // through that booking.
        QCOMPARE(tax.FieldByName(QStringLiteral("InvoiceNo"))->AsLargeInt(), 10);
        QCOMPARE(tax.FieldByName(QStringLiteral("BookingNo"))->AsLargeInt(), 21);

        // Attachments come without their stored file; new payments are never read.
        TClientDataSet &attachments = Nested(*inv, "AttachmentQuery");
        QCOMPARE(attachments.RecordCount(), 1);
        QCOMPARE(attachments.FieldByName(QStringLiteral("AttachNo"))->AsLargeInt(), 80);
        QCOMPARE(attachments.FieldByName(QStringLiteral("Filename"))->AsString(), QStringLiteral("ticket.pdf"));
        // Taken from the link table, as the attachment row has no such column in the seeded data.
        QCOMPARE(attachments.FieldByName(QStringLiteral("Invoice_LinkNo"))->AsLargeInt(), 10);
        QVERIFY(attachments.FieldByName(QStringLiteral("Data"))->IsNull());
        // Empty although four payment details refer to invoice 10; those that are applied are read
        // through PartPayQuery, which partPayments checks.
        QCOMPARE(Nested(*inv, "PaymentQuery").RecordCount(), 0);
    }

    // Sale and refund expect only the payment detail without a booking, which is payment 60 with
    // 1000. A voucher expects all four details, including those tied to booking 20, in payment
    // order.
    void partPayments_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("payments");
        QTest::addColumn<QString>("amounts");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " sale")) << e << "S" << "60" << "1000";
            QTest::newRow(qPrintable(n + " refund")) << e << "R" << "60" << "1000";
            QTest::newRow(qPrintable(n + " voucher")) << e << "V" << "60,61,62,63" << "1000,2000,3000,500";
        }
    }
    void partPayments()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, type);
        QFETCH(QString, payments);
        QFETCH(QString, amounts);
        Seed(engine);
        // Has to follow Seed, which always inserts invoice 10 as type S. Payments and bookings
        // stay the same, so only the type can change the result.
        m_dbs.Exec(engine, QStringLiteral("update Invoice set InvoiceType_LinkCode=:T where InvoiceNo=10"),
                   {{QStringLiteral("T"), type}});
        // Engine and type together make the name distinct per data row, such as INVPART0R for
        // engine 0 and a refund.
        auto session = m_dbs(engine).NewSession(QStringLiteral("INVPART%1%2").arg(int(engine)).arg(type), 1);
        TdmServerInvoice m;
        m.SetDatabaseDM(session.get());
        auto inv = Read(m, 10);
        TClientDataSet &part = Nested(*inv, "PartPayQuery");
        // Column joins the values in row order, so this checks which payments are listed and also
        // their sequence.
        QCOMPARE(Column(part, "PaymentNo"), payments);
        QCOMPARE(Column(part, "Amount"), amounts);
        // These last checks read the current row only. For a voucher with four rows, that has to
        // be the first one, payment 60.
        QCOMPARE(part.FieldByName(QStringLiteral("Remarks"))->AsString(), QStringLiteral("whole"));
        QCOMPARE(part.FieldByName(QStringLiteral("PaymentDate"))->AsDateTime().date(), QDate(2026, 6, 2));
        QVERIFY(part.FieldByName(QStringLiteral("Booking_LinkNo"))->IsNull());
    }

    // The headers column is the expected number of invoice rows. Number 11 exists but belongs to
    // agency 2, 999 was never inserted, -1 is the key a new invoice carries before it is saved,
    // and 12 has a header but no details.
    void emptyReads_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("recNo");
        QTest::addColumn<int>("headers");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " another agency's")) << e << qint64(11) << 0;
            QTest::newRow(qPrintable(n + " missing")) << e << qint64(999) << 0;
            QTest::newRow(qPrintable(n + " new")) << e << qint64(-1) << 0;
            QTest::newRow(qPrintable(n + " without bookings")) << e << qint64(12) << 1;
        }
    }
    void emptyReads()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, recNo);
        QFETCH(int, headers);
        Seed(engine);
        auto session = m_dbs(engine).NewSession(QStringLiteral("INVEMPTY%1%2").arg(int(engine)).arg(recNo), 1);
        TdmServerInvoice m;
        m.SetDatabaseDM(session.get());
        auto inv = Read(m, recNo);
        QCOMPARE(inv->RecordCount(), headers);
        // Without a header row there is no record whose nested levels could be examined.
        if (headers == 0)
            return;
        // An invoice without details must still offer these levels as empty datasets. The levels
        // below a booking are left out, since there is no booking to hold them.
        for (const char *level : {"BookingQuery", "PartPayQuery", "AttachmentQuery", "PaymentQuery"})
            QCOMPARE(Nested(*inv, level).RecordCount(), 0);
    }

    // The plain number is expected only when the user has the permission and card data was not
    // declined. The enciphered one depends on NoCCData alone, so it is still delivered to a user
    // without the permission.
    void cardNumber_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        // A QVariant instead of a bool, so that a row can leave the parameter unset as well as set
        // it to false; both must give the same result.
        QTest::addColumn<QVariant>("noCCData");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("deciphered");
        QTest::addColumn<bool>("enciphered");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " allowed")) << e << QVariant() << true << true << true;
            QTest::newRow(qPrintable(n + " allowed, card data asked")) << e << QVariant(false) << true << true << true;
            QTest::newRow(qPrintable(n + " not allowed")) << e << QVariant() << false << false << true;
            // Declining card data outweighs the permission: neither the plain nor the enciphered
            // number comes back.
            QTest::newRow(qPrintable(n + " allowed, no card data")) << e << QVariant(true) << true << false << false;
            QTest::newRow(qPrintable(n + " not allowed, no card data")) << e << QVariant(true) << false << false << false;
        }
    }
    void cardNumber()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariant, noCCData);
        QFETCH(bool, allowed);
        QFETCH(bool, deciphered);
        QFETCH(bool, enciphered);
        Seed(engine);
        // The five rows per engine differ only in flags, so a running number keeps the session
        // names distinct.
        static int sessionNo = 0;
        auto session = m_dbs(engine).NewSession(QStringLiteral("INVCARD%1").arg(++sessionNo), 1);
        // Set before the first module uses the session. Writer and reader share it, so the save
        // also has to succeed for a user who may not see full numbers.
        session->KDVUserPermissions().EnableViewFullCCNo = allowed;
        const QString card = QStringLiteral("4111111111111111");
        {
            // Saved as the invoice dialog sends it: the plain number.
            TdmServerInvoice writer;
            writer.SetDatabaseDM(session.get());
            // No invoice has the number 20, so this returns an empty record that still has the
            // fields and nested levels needed to append a new invoice.
            auto inv = Read(writer, 20);
            inv->Append();
            // The negative numbers are provisional keys: the booking's Invoice_LinkNo of -1 points
            // at this header, and -2 is the booking's own key.
            for (auto [name, value] : std::initializer_list<std::pair<const char *, QVariant>>{
                     {"InvoiceNo", -1}, {"Client_LinkNo", 100}, {"Branch_LinkNo", 1}, {"InvoiceNumber", 90},
                     {"InvoiceType_LinkCode", "S"}, {"PayStatus_LinkCode", "O"}, {"PartPayAmt", 0}})
                inv->FieldByName(QString::fromLatin1(name))->SetValue(value);
            // The header row is posted before its booking level is opened, so the booking is
            // appended beneath an existing row.
            inv->Post();
            TClientDataSet &b = Nested(*inv, "BookingQuery");
            b.Append();
            for (auto [name, value] : std::initializer_list<std::pair<const char *, QVariant>>{
                     {"BookingNo", -2}, {"Invoice_LinkNo", -1}, {"Vendor_LinkNo", 200}, {"SubmitTo_LinkCode", "C"},
                     {"ClientPayStatus_LinkCode", "N"}, {"VendorPayStatus_LinkCode", "O"}, {"QuorvelCCNo", card}})
                b.FieldByName(QString::fromLatin1(name))->SetValue(value);
            b.Post();
            QVariant owner;
            // A result other than 0 ends the test function here, because QCOMPARE returns on
            // failure, and nothing is read back.
            QCOMPARE(writer.ApplyUpdates(*inv, owner), 0);
        }
        // The stored key is looked up instead of assuming the provisional -1. Seed inserts no
        // invoice numbered 90, so the one just saved is the only match.
        const qint64 invoiceNo = m_dbs.Value(engine, QStringLiteral("select InvoiceNo from Invoice where InvoiceNumber=90"))
                                     .toLongLong();
        // A second module does the reading, so the values come from the database and not from the
        // record that was saved.
        TdmServerInvoice m;
        m.SetDatabaseDM(session.get());
        auto inv = Read(m, invoiceNo, noCCData);
        TClientDataSet &b = Nested(*inv, "BookingQuery");
        QCOMPARE(b.RecordCount(), 1);
        const QString masked = b.FieldByName(QStringLiteral("QuorvelCCNo"))->AsString();
        // The field that took the plain number on saving returns the masked one on reading,
        // whatever the permission or NoCCData say. The next check makes sure the mask really
        // alters the number.
        QCOMPARE(masked, session->MaskNo(card, true));
        QVERIFY(masked != card);
        // When the number is withheld, only an empty text is required, so a null field and an
        // empty string are not told apart.
        QCOMPARE(b.FieldByName(QStringLiteral("QuorvelCCNoDecrypt"))->AsString(), deciphered ? card : QString());
        // Only the presence of the enciphered value is checked, not its content.
        QCOMPARE(!b.FieldByName(QStringLiteral("QuorvelCCNoEncrypt"))->IsNull(), enciphered);
    }
};

// Provides a main function without a GUI application. The moc include after it is needed because
// the Q_OBJECT class is defined in a source file instead of a header.
QTEST_GUILESS_MAIN(tst_InvoiceRead)
#include "tst_InvoiceRead.moc"
