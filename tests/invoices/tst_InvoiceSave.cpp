/*
 * Runs TdmServerInvoice against real tables on the engines under test and judges each save by the
 * rows it leaves, the count ApplyUpdates returns and the exception message. The databases are made
 * once for the whole run and shared, so each test empties the invoice tables before it seeds its
 * own rows. It then opens a session, attaches the module to it, takes an empty record from the
 * module, fills or edits that record and applies it. The checks read the tables through m_dbs, not
 * through the module that wrote them.
 */
#include "../setup/SetupFixture.h"

#include "invoices/server/TdmServerInvoice.h"
#include "support/NestedRows.h"

using NestedRows::Nested;

// Saving a whole invoice through the first-generation server module: one
// apply writes the header, bookings with their children and a new payment,
// hands the generated keys down and over to the payment's applications, and
// keeps nothing at all when any row fails.
class tst_InvoiceSave : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // QVariantMap is sorted by key, so fields are set in alphabetical order and not in the order a
    // caller lists them. A caller can't rely on one field being assigned before another.
    static void Set(TClientDataSet &Ds, const QVariantMap &Values)
    {
        for (auto it = Values.cbegin(); it != Values.cend(); ++it)
            Ds.FieldByName(it.key())->SetValue(it.value());
    }
    // Leaves the dataset on the row it just posted. FillNewInvoice depends on that: the Nested
    // calls that follow reach the children of this row, so a parent has to be added before its
    // children and the children before the next parent.
    static void AddRow(TClientDataSet &Ds, const QVariantMap &Values)
    {
        Ds.Append();
        Set(Ds, Values);
        Ds.Post();
    }
    void Clear(TSqlEngine E)
    {
        // Rows that hang on a booking go before Booking, PayDtl before Payment, Booking before
        // Invoice and the link table before Attachment. A new table written by the save belongs
        // here too, or its rows leak into the next test's counts.
        for (const char *t : {"CityPair", "TaxDetail", "UDIDS", "AgentBkg", "Segments", "PayDtl", "Payment", "Booking",
                              "Invoice", "AttachmentInvoice", "Attachment"})
            m_dbs.Exec(E, QStringLiteral("delete from %1").arg(QLatin1String(t)));
    }
    // The count comes back as text, so callers compare it with strings such as "1" and not with
    // numbers.
    QString Count(TSqlEngine E, const char *Table)
    {
        return m_dbs.Texts(E, QStringLiteral("select count(*) from %1").arg(QLatin1String(Table)));
    }
    // An empty record in the module's shape.
    static std::unique_ptr<TClientDataSet> EmptyRecord(TdmServerInvoice &M)
    {
        // Asks the module for a record key of -1, which no stored invoice has, since stored keys
        // are positive. What comes back is the full field layout with its nested datasets and no
        // rows.
        TParams params = M.GetProviderParams();
        params.ParamByName(QStringLiteral("RecNo")).SetAsLargeInt(-1);
        QVariant owner;
        auto record = std::make_unique<TClientDataSet>();
        record->CopyDataFrom(*M.GetRecords(params, owner));
        return record;
    }
    // A new sale with bookings -2 and -3, a segment each, and a client
    // payment applied to both bookings. Fault names the row made to fail.
    static void FillNewInvoice(TClientDataSet &Inv, int Number, const QString &Fault = QString())
    {
        // Negative keys are placeholders that tie the rows together until the save replaces them:
        // the header is -1 and its children name it in Invoice_LinkNo. The tests later check that
        // the stored keys are above zero.
        AddRow(Inv, {{"InvoiceNo", -1}, {"Client_LinkNo", 100}, {"IssueDate", QDateTime(QDate(2026, 6, 1), QTime())},
                     {"Branch_LinkNo", 1}, {"PayStatus_LinkCode", "O"}, {"InvoiceType_LinkCode", "S"},
                     {"InvoiceNumber", Number}, {"PartPayAmt", 0}});
        TClientDataSet &bookings = Nested(Inv, "BookingQuery");
        // IndexNo is the negated key, so -2 gives 2 and -3 gives 3. Ordering by it lists YUL-CDG
        // before CDG-YUL, which the city pair check counts on.
        const struct { int Key; const char *From; const char *To; } trips[] = {{-2, "YUL", "CDG"}, {-3, "CDG", "YUL"}};
        for (const auto &t : trips) {
            AddRow(bookings, {{"BookingNo", t.Key}, {"Invoice_LinkNo", -1}, {"Vendor_LinkNo", 200},
                              {"SubmitTo_LinkCode", "A"}, {"ClientPayStatus_LinkCode", "O"},
                              {"VendorPayStatus_LinkCode", "O"}, {"TotalFare", 50000}, {"IndexNo", -t.Key}});
            // Both segments use the placeholder -1 for their own key. They are told apart by
            // Booking_LinkNo and by the booking row they are nested under.
            AddRow(Nested(bookings, "SegmentQuery"), {{"SegmentNo", -1}, {"Invoice_LinkNo", -1}, {"Booking_LinkNo", t.Key},
                                                      {"IndexNo", 1}, {"DepartCity", t.From}, {"ArriveCity", t.To},
                                                      {"Airline", "AC"}, {"Fare", 25000}});
            AddRow(Nested(bookings, "AgentBkgQuery"), {{"AgentBkgNo", -1}, {"Invoice_LinkNo", -1}, {"Booking_LinkNo", t.Key},
                                                       {"Agent_LinkNo", 300}, {"AgentStatus_LinkCode", "I"}, {"Amount", 100}});
            AddRow(Nested(bookings, "UDIDQuery"), {{"UDIDNo", 1}, {"Invoice_LinkNo", -1}, {"Booking_LinkNo", t.Key},
                                                   {"UDID", "DEPT"}});
            // Two faults repeat UDIDNo 1 within a booking. Plain "udid" does it in booking -3,
            // after a complete booking -2. The longer one does it in booking -2 and then adds a
            // 500-character text, so two rows are bad and the test can tell which of them was
            // reported.
            const bool twice = Fault == QLatin1String("udid, then a long one") && t.Key == -2;
            if ((Fault == QLatin1String("udid") && t.Key == -3) || twice)
                AddRow(Nested(bookings, "UDIDQuery"), {{"UDIDNo", 1}, {"Invoice_LinkNo", -1}, {"Booking_LinkNo", t.Key},
                                                       {"UDID", "AGAIN"}});
            if (twice)
                AddRow(Nested(bookings, "UDIDQuery"), {{"UDIDNo", 2}, {"Invoice_LinkNo", -1}, {"Booking_LinkNo", t.Key},
                                                       {"UDID", QString(500, u'x')}});
            // The tax fault swaps the code "XG" for "XXXX" in booking -3 only, so booking -2 with
            // all its children is good and must still be undone.
            AddRow(Nested(bookings, "TaxDetailQuery"),
                   {{"RecNo", -1}, {"Booking_LinkNo", t.Key},
                    {"Code", Fault == QLatin1String("tax") && t.Key == -3 ? "XXXX" : "XG"}, {"Amount", 700}});
        }
        // The attachment fault is a 200-character file name; the other columns stay the same as in
        // a good save.
        AddRow(Nested(Inv, "AttachmentQuery"),
               {{"AttachNo", -1}, {"Invoice_LinkNo", -1}, {"AttachType", 1}, {"IsCompressed", "N"},
                {"Filename", Fault == QLatin1String("attachment") ? QString(200, u'x') : QStringLiteral("ticket.pdf")},
                {"Data", QByteArray("the stored file")}});
        TClientDataSet &payments = Nested(Inv, "PaymentQuery");
        // The amount of 100000 is the sum of the two 50000 applications below, which in turn equal
        // each booking's TotalFare.
        AddRow(payments, {{"PaymentNo", -1}, {"PayMethod_LinkNo", 3}, {"Profile_LinkNo", 100}, {"Amount", 100000},
                          {"PaymentDate", QDateTime(QDate(2026, 6, 1), QTime())}});
        // These rows are nested under the payment, not under the bookings, yet name the bookings
        // by their placeholders -2 and -3. The save therefore has to carry the generated booking
        // keys across to another branch of the record. The payment fault changes the second
        // application's type from "C" to "CC".
        for (int booking : {-2, -3})
            AddRow(Nested(payments, "PayDtlQuery"),
                   {{"PayDtlNo", -1}, {"Payment_LinkNo", -1}, {"Invoice_LinkNo", -1}, {"Booking_LinkNo", booking},
                    {"Amount", 50000},
                    {"ProfileType_LinkCode", Fault == QLatin1String("payment") && booking == -3 ? "CC" : "C"}});
    }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("invoicesave")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    void newInvoiceInOneApply_data() { EngineRows(); }
    void newInvoiceInOneApply()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        auto session = m_dbs(engine).NewSession(QStringLiteral("INVSAVE%1").arg(int(engine)), 1);
        TdmServerInvoice m;
        // The module is given a plain pointer while the local variable keeps ownership. The
        // session is declared before the module, so it is destroyed after it; keep that order.
        m.SetDatabaseDM(session.get());
        auto inv = EmptyRecord(m);
        FillNewInvoice(*inv, 5);
        QVariant owner;
        QCOMPARE(m.ApplyUpdates(*inv, owner), 0);
        // No filter is needed because the tables were emptied and one invoice was saved. With more
        // than one row, Texts joins the values with commas, and the conversion to a number below
        // would then fail.
        const QString invoice = m_dbs.Texts(engine, QStringLiteral("select InvoiceNo from Invoice"));
        QVERIFY(invoice.toLongLong() > 0);
        // ApplyUpdates hands the new header's key back through owner. The second half of the test
        // uses it to link and re-read the invoice.
        QCOMPARE(owner.toString(), invoice);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from Booking where Invoice_LinkNo=%1 and "
                                                    "BookingNo>0").arg(invoice)),
                 QStringLiteral("2"));
        // Children carry their parents' generated keys.
        for (const char *t : {"Segments", "AgentBkg", "UDIDS"})
            QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from %1 c join Booking b on "
                                                        "b.BookingNo=c.Booking_LinkNo and b.Invoice_LinkNo=c.Invoice_LinkNo")
                                             .arg(QLatin1String(t))),
                     QStringLiteral("2"));
        // Tax rows are checked apart from the other children because they are filled with a
        // booking link only and have no invoice link to compare.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from TaxDetail c join Booking b on "
                                                    "b.BookingNo=c.Booking_LinkNo")),
                 QStringLiteral("2"));
        // The payment's applications point at the generated bookings.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from PayDtl d join Booking b on "
                                                    "b.BookingNo=d.Booking_LinkNo join Payment p on "
                                                    "p.PaymentNo=d.Payment_LinkNo where d.Invoice_LinkNo=%1")
                                         .arg(invoice)),
                 QStringLiteral("2"));
        // The record held no city pairs; the save wrote these itself, here one for each booking
        // with its segment's two cities.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select c.DepartCity || '-' || c.ArriveCity from CityPair c join "
                                                    "Booking b on b.BookingNo=c.Booking_LinkNo order by b.IndexNo")),
                 QStringLiteral("YUL-CDG,CDG-YUL"));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select PayStatus_LinkCode from Invoice")), QStringLiteral("O"));
        // The attachment is stored with its file and linked to the new invoice.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select a.Filename from Attachment a join AttachmentInvoice ai on "
                                                    "ai.Attachment_LinkNo=a.AttachNo where a.AttachNo>0 and "
                                                    "ai.Invoice_LinkNo=%1 and ai.Agency_LinkNo=1")
                                         .arg(invoice)),
                 QStringLiteral("ticket.pdf"));
        // The content is read as a raw value and compared byte for byte, where the file name above
        // is compared as text.
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select Data from Attachment")).toByteArray(),
                 QByteArray("the stored file"));

        // Removed from the invoice: the attachment and its link go, a second attachment stays.
        m_dbs.Exec(engine, QStringLiteral("insert into Attachment (AttachNo, Agency_LinkNo, Filename) values "
                                          "(999999, 1, 'other.pdf')"));
        m_dbs.Exec(engine, QStringLiteral("insert into AttachmentInvoice (Attachment_LinkNo, Invoice_LinkNo, "
                                          "Agency_LinkNo) values (999999, %1, 1)")
                               .arg(owner.toLongLong()));
        // The deletion has to be made on a record read back from the database, where the rows
        // carry their stored keys. The record used for the insert was filled with placeholders.
        TParams params = m.GetProviderParams();
        params.ParamByName(QStringLiteral("RecNo")).SetAsLargeInt(owner.toLongLong());
        QVariant none;
        TClientDataSet read;
        read.CopyDataFrom(*m.GetRecords(params, none));
        read.First();
        TClientDataSet &attachments = Nested(read, "AttachmentQuery");
        QCOMPARE(attachments.RecordCount(), 2);
        attachments.First();
        // The row order isn't assumed, so the name is searched for. The loop has no end check of
        // its own and relies on the checks above having shown that ticket.pdf is stored and both
        // attachments were read.
        while (attachments.FieldByName(QStringLiteral("Filename"))->AsString() != QLatin1String("ticket.pdf"))
            attachments.Next();
        attachments.Delete();
        QCOMPARE(m.ApplyUpdates(read, none), 0);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Filename from Attachment")), QStringLiteral("other.pdf"));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Attachment_LinkNo from AttachmentInvoice")),
                 QStringLiteral("999999"));
    }

    // Number 5 is already taken by the seeded invoice and 6 is free, so the first four rows fail
    // through their fault alone and the last through its number alone. An empty message means that
    // only the presence of some text is checked.
    void failingRowKeepsNothing_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " tax detail")) << e << "tax" << 6 << QString();
            QTest::newRow(qPrintable(n + " user-defined field")) << e << "udid" << 6 << QString();
            QTest::newRow(qPrintable(n + " payment")) << e << "payment" << 6 << QString();
            QTest::newRow(qPrintable(n + " attachment")) << e << "attachment" << 6 << QString();
            QTest::newRow(qPrintable(n + " existing number")) << e << QString() << 5 << "Invoice Number Already Exists.";
        }
    }
    void failingRowKeepsNothing()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, fault);
        QFETCH(int, number);
        QFETCH(QString, message);
        Clear(engine);
        // This row serves twice: it holds number 5 for the duplicate case, and it must be the one
        // invoice left after the failure, hence the count of 1 below.
        m_dbs.Exec(engine, QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceNumber, "
                                          "InvoiceType_LinkCode, PayStatus_LinkCode) values (1, 1, 1, 5, 'S', 'O')"));
        auto session = m_dbs(engine).NewSession(QStringLiteral("INVFAIL%1%2").arg(int(engine)).arg(fault), 1);
        TdmServerInvoice m;
        m.SetDatabaseDM(session.get());
        auto inv = EmptyRecord(m);
        FillNewInvoice(*inv, number, fault);
        QVariant owner;
        QCOMPARE(m.ApplyUpdates(*inv, owner), 1);
        QVERIFY(!m.GetExceptionMsg().isEmpty());
        if (!message.isEmpty())
            QCOMPARE(m.GetExceptionMsg(), message);
        QCOMPARE(Count(engine, "Invoice"), QStringLiteral("1"));
        for (const char *t : {"Booking", "Segments", "AgentBkg", "UDIDS", "TaxDetail", "Payment", "PayDtl", "CityPair",
                              "Attachment", "AttachmentInvoice"})
            QCOMPARE(Count(engine, t), QStringLiteral("0"));
        // Every level the failed save opened is closed: the next save on the
        // same session is committed, payments included.
        auto good = EmptyRecord(m);
        // Number 7 is neither the seeded 5 nor the 6 of the failed save, so nothing but leftovers
        // of that save could stop this one. Afterwards there are two invoices, the seeded and the
        // new, and two applications.
        FillNewInvoice(*good, 7);
        QCOMPARE(m.ApplyUpdates(*good, owner), 0);
        QCOMPARE(Count(engine, "Invoice"), QStringLiteral("2"));
        QCOMPARE(Count(engine, "PayDtl"), QStringLiteral("2"));
    }

    // The save's inserts reach the engine together at the end of the walk:
    // a failing one still ends the save with the message it gives when the
    // rows run one by one (as they do with the statement log on), before
    // any later row's own refusal.
    void heldRowsFailAsRowByRow_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("number");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            for (const char *fault : {"tax", "udid", "payment", "attachment", "udid, then a long one"})
                QTest::newRow(qPrintable(n + " " + fault)) << e << QString::fromLatin1(fault) << 6;
            QTest::newRow(qPrintable(n + " existing number")) << e << QString() << 5;
        }
    }
    void heldRowsFailAsRowByRow()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, fault);
        QFETCH(int, number);
        QString messages[2];
        // Pass 0 saves with the statement log off and pass 1 with it on. Each pass starts from
        // emptied tables, a new session and a new module, so the log setting is the difference
        // that matters between the two messages.
        for (int rowByRow : {0, 1}) {
            Clear(engine);
            // Out of the way of the keys the saves draw.
            m_dbs.Exec(engine, QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, "
                                              "InvoiceNumber, InvoiceType_LinkCode, PayStatus_LinkCode) values (999001, "
                                              "1, 1, 5, 'S', 'O')"));
            auto session =
                m_dbs(engine).NewSession(QStringLiteral("INVHELD%1%2%3").arg(int(engine)).arg(fault).arg(rowByRow), 1);
            TdmServerInvoice m;
            m.SetDatabaseDM(session.get());
            auto inv = EmptyRecord(m);
            FillNewInvoice(*inv, number, fault);
            // Held for the whole apply, so the save runs on this connection.
            session->GrabDatabaseConnection(QStringLiteral("test"));
            // The setting belongs to the connection, so it can be made only once the connection is
            // grabbed and is switched off again before the release.
            session->DBConnection()->SetLogStatements(rowByRow == 1);
            QVariant owner;
            const int failed = m.ApplyUpdates(*inv, owner);
            session->DBConnection()->SetLogStatements(false);
            session->ReleaseDatabaseConnection();
            // Checked only now because a failing QCOMPARE returns from the function at once, which
            // would skip switching the log off and releasing the connection.
            QCOMPARE(failed, 1);
            messages[rowByRow] = m.GetExceptionMsg();
            QCOMPARE(Count(engine, "Invoice"), QStringLiteral("1"));
            for (const char *t : {"Booking", "Segments", "AgentBkg", "UDIDS", "TaxDetail", "Payment", "PayDtl",
                                  "CityPair", "Attachment", "AttachmentInvoice"})
                QCOMPARE(Count(engine, t), QStringLiteral("0"));
        }
        // Two empty messages would compare as equal and prove nothing.
        QVERIFY(!messages[0].isEmpty());
        // The same message but for the keys each save drew.
        static const QRegularExpression digits(QStringLiteral("\\d+"));
        // Each run of digits becomes one "#", so keys of different lengths still match: "12" and
        // "1307" both turn into "#". The copies are needed because replace changes the string in
        // place.
        QCOMPARE(QString(messages[0]).replace(digits, QStringLiteral("#")),
                 QString(messages[1]).replace(digits, QStringLiteral("#")));
        // The first failing row is the booking's repeated field, not the
        // next one, whose text is too long.
        if (fault == QLatin1String("udid, then a long one"))
            QVERIFY2(messages[0].contains(QLatin1String("UX_UDIDS_BOOKING"), Qt::CaseInsensitive), qPrintable(messages[0]));
        qDebug().noquote() << messages[0];
    }

    // The stored column is the booking's status and remarks joined by a slash. "C/old" shows that
    // a refused change loses the new remarks too, while "C/new" shows that a closed booking still
    // takes other edits if its status stays closed.
    void closedStatusKept_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " reopened"))
                << e << "O" << "Error updating booking: Client Pay Status Cannot be changed once closed." << "C/old";
            QTest::newRow(qPrintable(n + " closed again")) << e << "C" << QString() << "C/new";
        }
    }
    void closedStatusKept()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, client);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        Clear(engine);
        m_dbs.Exec(engine, QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceNumber, "
                                          "InvoiceType_LinkCode, PayStatus_LinkCode, PartPayAmt) values (1, 1, 1, 5, 'S', "
                                          "'C', 0)"));
        m_dbs.Exec(engine, QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, "
                                          "ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, SubmitTo_LinkCode, "
                                          "ClientRemarks) values (2, 1, 1, 'C', 'O', 'A', 'old')"));
        auto session = m_dbs(engine).NewSession(QStringLiteral("INVCLOSED%1%2").arg(int(engine)).arg(client), 1);
        TdmServerInvoice m;
        m.SetDatabaseDM(session.get());
        auto inv = EmptyRecord(m);
        // The record as read: the header and its booking.
        AddRow(*inv, {{"InvoiceNo", 1}, {"Branch_LinkNo", 1}, {"InvoiceNumber", 5}, {"InvoiceType_LinkCode", "S"},
                      {"PayStatus_LinkCode", "C"}, {"PartPayAmt", 0}});
        TClientDataSet &bookings = Nested(*inv, "BookingQuery");
        AddRow(bookings, {{"BookingNo", 2}, {"Invoice_LinkNo", 1}, {"ClientPayStatus_LinkCode", "C"},
                          {"VendorPayStatus_LinkCode", "O"}, {"SubmitTo_LinkCode", "A"}, {"ClientRemarks", "old"}});
        // Makes the added rows count as already stored, so the edit that follows is the one
        // pending change. Without it they would still be pending inserts, and the apply would try
        // to add invoice 1 and booking 2 a second time.
        inv->MergeChangeLog();
        bookings.Edit();
        Set(bookings, {{"ClientPayStatus_LinkCode", client}, {"ClientRemarks", "new"}});
        bookings.Post();
        QVariant owner;
        const int failed = m.ApplyUpdates(*inv, owner);
        // The message is compared before the count so that an unexpected failure prints its text
        // in the test output.
        QCOMPARE(m.GetExceptionMsg(), message);
        QCOMPARE(failed, message.isEmpty() ? 0 : 1);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select ClientPayStatus_LinkCode || '/' || ClientRemarks from Booking")),
                 stored);
    }

    void changedMeanwhileSkipped_data() { EngineRows(); }
    void changedMeanwhileSkipped()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        // The header is stored as open although its booking is closed, so the last check can tell
        // a header that was derived again from one left alone.
        m_dbs.Exec(engine, QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceNumber, "
                                          "InvoiceType_LinkCode, PayStatus_LinkCode, PartPayAmt) values (1, 1, 1, 5, 'S', "
                                          "'O', 0)"));
        // Another user closed the booking after it was read as open.
        m_dbs.Exec(engine, QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, "
                                          "ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, SubmitTo_LinkCode, "
                                          "ClientRemarks) values (2, 1, 1, 'C', 'O', 'A', 'old')"));
        auto session = m_dbs(engine).NewSession(QStringLiteral("INVMEAN%1").arg(int(engine)), 1);
        TdmServerInvoice m;
        m.SetDatabaseDM(session.get());
        auto inv = EmptyRecord(m);
        AddRow(*inv, {{"InvoiceNo", 1}, {"Branch_LinkNo", 1}, {"InvoiceNumber", 5}, {"InvoiceType_LinkCode", "S"},
                      {"PayStatus_LinkCode", "O"}, {"PartPayAmt", 0}});
        TClientDataSet &bookings = Nested(*inv, "BookingQuery");
        // The record claims status "O" while the table holds "C". Only the remarks are edited, so
        // the mismatch lies in the value as read and not in a status change asked for by the user.
        AddRow(bookings, {{"BookingNo", 2}, {"Invoice_LinkNo", 1}, {"ClientPayStatus_LinkCode", "O"},
                          {"VendorPayStatus_LinkCode", "O"}, {"SubmitTo_LinkCode", "A"}, {"ClientRemarks", "old"}});
        inv->MergeChangeLog();
        bookings.Edit();
        Set(bookings, {{"ClientRemarks", "new"}});
        bookings.Post();
        QVariant owner;
        const int failed = m.ApplyUpdates(*inv, owner);
        // Unlike reopening a closed booking, this is no error: no message and no failed row, but
        // the new remarks aren't written either.
        QCOMPARE(m.GetExceptionMsg(), QString());
        QCOMPARE(failed, 0);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select ClientPayStatus_LinkCode || '/' || ClientRemarks from Booking")),
                 QStringLiteral("C/old"));
        // The no-op update derived the header from its closed booking.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select PayStatus_LinkCode from Invoice")), QStringLiteral("C"));
    }
};

// Supplies a main function without a GUI application. The include below it is needed because the
// class with Q_OBJECT is declared in a source file, so its generated code has to be compiled in
// here.
QTEST_GUILESS_MAIN(tst_InvoiceSave)
#include "tst_InvoiceSave.moc"
