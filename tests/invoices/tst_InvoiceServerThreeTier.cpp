/*
 * Runs the invoice module's calls through an in-process application server, once for each
 * configured database engine. Rows are seeded or checked with plain SQL on the engine's fixture,
 * while the work under test goes through a logged-in client, either by the typed invoice proxy or
 * by a provider channel filling nested client datasets. One server and one fixture per engine are
 * shared by the tests, so database rows outlive the test that wrote them. The tests on the
 * provider path clear the invoice tables first; the two proxy tests do not, and depend on running
 * in declaration order.
 */
#include "../setup/SetupFixture.h"
#include "support/TestPasswords.h"
#include "framework/ThreeTierServer.h"

#include "platform/RegistryStore.h"
#include "framework/client/TRemoteServerModuleChannel.h"
#include "proxy/TdmServerInvoiceClient.h"
#include "support/NestedRows.h"

#include <QTemporaryDir>

using NestedRows::Column;
using NestedRows::Nested;

// by a logged-in clerk: numbers, checks, voids and the inserts of other
// modules with their results, in-out arguments and refusals as in process;
// the whole record read with its nested levels and saved in one apply
// through the module's provider (the payment module found on the server by
// its class name), a refused save keeping nothing.
class tst_InvoiceServerThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by int(TSqlEngine), like m_aliases. A slot stays null when its engine is not in
    // TestDatabases::Engines().
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    // Dereferences without a check, so it may be called only after initTestCase and only for an
    // engine that was set up there.
    TLoginFixture &Fixture(TSqlEngine e) { return *m_engines[int(e)]; }
    // Joins the first column of each row with commas: two rows 50 and 51 give "50,51", no rows
    // give an empty string. Checks can therefore compare both the values and the number of rows in
    // one go.
    QString Texts(TSqlEngine e, const QString &Sql)
    {
        // A connection and a read-only committed transaction of its own, so that the checks see
        // what the server has committed and not what a client dataset holds.
        auto c = Fixture(e).Db().Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        QStringList texts;
        for (const QVariantList &r : t->SelectRows(Sql))
            texts << r.value(0).toString();
        return texts.join(QLatin1Char(','));
    }

    // Empties the tables from the dependent rows up: payment details before payments, bookings
    // before invoices. Branch is not in the list, so a branch added by an earlier test stays.
    void Reset(TSqlEngine e)
    {
        for (const char *t : {"CityPair", "TaxDetail", "UDIDS", "AgentBkg", "Segments", "PayDtl", "Payment", "Booking",
                              "Invoice", "AttachmentInvoice", "Attachment"})
            Fixture(e).Exec(QStringLiteral("delete from %1").arg(QLatin1String(t)));
    }
    // The dataset must already be in edit or append state. QVariantMap iterates by key, so fields
    // are set in alphabetical order and not in the order written at the call.
    static void Set(TClientDataSet &Ds, const QVariantMap &Values)
    {
        for (auto it = Values.cbegin(); it != Values.cend(); ++it)
            Ds.FieldByName(it.key())->SetValue(it.value());
    }
    // The posted row stays current, which the callers rely on when they next take a nested dataset
    // to add its children.
    static void AddRow(TClientDataSet &Ds, const QVariantMap &Values)
    {
        Ds.Append();
        Set(Ds, Values);
        Ds.Post();
    }
    // The parameters have to be fetched before RecNo can be found by name, and RecNo set before
    // the open that uses it. A RecNo of -1 matches no invoice and yields an empty dataset ready
    // for appending.
    static void Open(TRemoteServerModuleChannel &Channel, TClientDataSet &Ds, qint64 RecNo)
    {
        Ds.Close();
        Channel.ProviderFetchParams(Ds);
        Ds.Params().ParamByName(QStringLiteral("RecNo")).SetAsLargeInt(RecNo);
        Channel.ProviderOpen(Ds);
    }

private slots:
    void initTestCase()
    {
        // The registry is redirected to the temporary directory before any alias is added or the
        // server is created, so the setup stays inside that directory.
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("INVSRV3"));
            // The user and the alias both belong to agency 1, so the agency is added first.
            TThreeTierServer::AddAgency(*f, 1);
            TThreeTierServer::Grant(*f, TThreeTierServer::AddUser(*f, QStringLiteral("INVCLERK"), kRight, 1), {{5100, 2}, {5101, 2}});
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // Teardown runs from the user of the databases down: the server, then the pooled
        // connections, then the fixtures that own the databases.
        m_server.reset();
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        for (auto &f : m_engines)
            f.reset();
    }

    // Qt Test calls the _data partner first and then the test once per row; its rows supply the
    // engine that QFETCH reads.
    void numbersChecksAndVoids_data() { EngineRows(); }
    // Inserts fixed keys without a Reset, so it needs tables where these keys are still free.
    void numbersChecksAndVoids()
    {
        QFETCH(TSqlEngine, engine);
        TLoginFixture &f = Fixture(engine);
        // The null invoice counter and the highest ten-digit ticket number are the two edge cases
        // checked below.
        f.Exec("insert into Branch (BranchNo, Agency_LinkNo, Name, SalesInvoiceNextNo, TicketNo) values (1, 1, 'Main', "
               "null, '9999999999')");
        f.Exec("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceNumber, InvoiceType_LinkCode, "
               "PayStatus_LinkCode, IssueDate, PartPayAmt) values (10, 1, 1, 5, 'S', 'O', '2026-06-01', 0)");
        f.Exec("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceNumber, InvoiceType_LinkCode, "
               "PayStatus_LinkCode, IssueDate, PartPayAmt) values (11, 1, 1, 6, 'S', 'O', '2026-06-01', 0)");
        // Each short row gets the shared columns by replacing its closing quote and bracket: (20,
        // 10, '0141') becomes (20, 10, '0141', 1, 'A', 'O', 'O'). The pattern occurs only once in
        // the statement, so nothing else changes.
        for (const char *row : {"(20, 10, '0141')", "(21, 11, '0142')"})
            f.Exec(QStringLiteral("insert into Booking (BookingNo, Invoice_LinkNo, StartingTicketNo, Agency_LinkNo, "
                                  "SubmitTo_LinkCode, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode) values %1")
                       .arg(QLatin1String(row))
                       .replace(QLatin1String("')"), QLatin1String("', 1, 'A', 'O', 'O')")));
        // Each invoice gets one payment of 100, differing in pay method: 50 with method 2 for
        // invoice 10, 51 with method 3 for invoice 11.
        f.Exec("insert into Payment (PaymentNo, Agency_LinkNo, PayMethod_LinkNo, Amount) values (50, 1, 2, 100)");
        f.Exec("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, ProfileType_LinkCode, "
               "Amount) values (1, 1, 50, 10, 'C', 100)");
        f.Exec("insert into Payment (PaymentNo, Agency_LinkNo, PayMethod_LinkNo, Amount) values (51, 1, 3, 100)");
        f.Exec("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, ProfileType_LinkCode, "
               "Amount) values (2, 1, 51, 11, 'C', 100)");

        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("INVCLERK"), kRight);
        // The proxy uses the transport of the client's connection. Declared after the client, it
        // is destroyed before it.
        TdmServerInvoiceClient invoices(client->Connection.TransportClient(), false);

        // A null counter hands out 1 and stores 2 for the next caller.
        QCOMPARE(invoices.GetNextInvoiceNumber(QStringLiteral("S"), 1), 1);
        QCOMPARE(Texts(engine, QStringLiteral("select SalesInvoiceNextNo from Branch")), QStringLiteral("2"));
        // After 9999999999 the number wraps to 1000000000, the smallest with ten digits.
        QCOMPARE(invoices.GetNextTicketNo(1), qint64(1000000000));
        invoices.SetNextTicketNo(1, 1234567890);
        QCOMPARE(invoices.GetNextTicketNo(1), qint64(1234567890));
        // Invoice 11 already holds number 6 with type S in branch 1.
        QVERIFY(invoices.CheckDupeInvoice(QStringLiteral("S"), 1, 6));
        QVERIFY(invoices.GetNewBookingNo(5) > 0);

        qint64 invoice = 0, booking = 0;
        // Both results come back through reference arguments; ticket 0142 belongs to booking 21 of
        // invoice 11.
        invoices.FindOriginalBooking(QStringLiteral("0142"), invoice, booking);
        QCOMPARE(invoice, qint64(11));
        QCOMPARE(booking, qint64(21));

        // The server's refusal reaches the client as an exception with the same text, and the
        // status check after it shows the invoice is still open.
        QCOMPARE(RaisedText([&] { invoices.VoidInvoice(10, 1, true); }),
                 QStringLiteral("Invoice Has Been Paid -- Void Payment(s) First."));
        QCOMPARE(Texts(engine, QStringLiteral("select PayStatus_LinkCode from Invoice where InvoiceNo=10")),
                 QStringLiteral("O"));
        invoices.VoidInvoice(11, 1, false);
        // Reads the invoice status, a slash, then the booking's client and vendor statuses, so
        // V/VV means the void reached all three.
        QCOMPARE(Texts(engine, QStringLiteral("select PayStatus_LinkCode || '/' || (select ClientPayStatus_LinkCode || "
                                              "VendorPayStatus_LinkCode from Booking where BookingNo=21) from Invoice "
                                              "where InvoiceNo=11")),
                 QStringLiteral("V/VV"));
        // Voiding invoice 11 also removed its payment 51; payment 50 of the refused invoice
        // remains.
        QCOMPARE(Texts(engine, QStringLiteral("select PaymentNo from Payment")), QStringLiteral("50"));
        invoices.UnvoidInvoice(11, QStringLiteral("S"));
        QCOMPARE(Texts(engine, QStringLiteral("select ClientPayStatus_LinkCode || VendorPayStatus_LinkCode from Booking "
                                              "where BookingNo=21")),
                 QStringLiteral("OO"));
        // The first call has already lifted the void, so repeating it is refused.
        QCOMPARE(RaisedText([&] { invoices.UnvoidInvoice(11, QStringLiteral("S")); }),
                 QStringLiteral("Invoice Is Not Voided."));
    }

    // Nothing calls these over the application server in the program; the
    // numbers still come back through their in-out positions.
    void insertNumbersComeBack_data() { EngineRows(); }
    void insertNumbersComeBack()
    {
        QFETCH(TSqlEngine, engine);
        TLoginFixture &f = Fixture(engine);
        // The preceding test leaves a branch with the same key; replacing it makes the counter
        // start at a known 70.
        f.Exec("delete from Branch");
        f.Exec("insert into Branch (BranchNo, Agency_LinkNo, Name, SalesInvoiceNextNo) values (1, 1, 'Main', 70)");
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("INVCLERK"), kRight);
        TdmServerInvoiceClient invoices(client->Connection.TransportClient(), false);
        qint64 recNo = 0;
        // Neither starting value can satisfy the checks below, so a lost in-out result is noticed.
        qint64 number = -1;
        invoices.InsertInvoice(recNo, 100, QDateTime(QDate(2026, 6, 1), QTime()), 1, QString(), QString(), QString(), -1,
                               QStringLiteral("O"), QStringLiteral("S"), number, QDateTime(), QString(), -1, QString());
        QVERIFY(recNo > 0);
        QCOMPARE(number, qint64(70));
        qint64 booking = 0;
        // Takes the invoice key returned just above. Many neighbouring arguments are plain zeros
        // that the compiler cannot tell apart, so keep their positions when the signature changes.
        invoices.InsertBookingFull(booking, 1, recNo, 200, QString(), QString(), QString(), QString(), QString(),
                                   QDateTime(), QDateTime(), QDateTime(), QDateTime(), 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, QStringLiteral("S"), QStringLiteral("O"),
                                   QStringLiteral("O"), QString(), QString(), QString(), QString(), QString(), QString(),
                                   QString(), QString(), QString(), QString(), QString(), QStringLiteral("D"), false,
                                   false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, QString(), 0, 0, QString(), -1,
                                   QStringLiteral("LAST"));
        QVERIFY(booking > 0);
        invoices.InsertAgentBooking(1, 300, QDateTime(), QString(), 10, 100, QStringLiteral("I"), QString());
        // The counter moved by one, from 70 to 71: only the invoice took a number, not the two
        // bookings.
        QCOMPARE(Texts(engine, QStringLiteral("select SalesInvoiceNextNo from Branch where BranchNo=1")),
                 QStringLiteral("71"));
    }

    void newInvoiceSavedAndRead_data() { EngineRows(); }
    void newInvoiceSavedAndRead()
    {
        QFETCH(TSqlEngine, engine);
        Reset(engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("INVCLERK"), kRight);
        TRemoteServerModuleChannel channel(*client->Connection.TransportClient(), QStringLiteral("TdmServerInvoice"));
        TClientDataSet inv;
        // The empty open still brings the fields and nested datasets that the new rows are built
        // in.
        Open(channel, inv, -1);
        QCOMPARE(inv.RecordCount(), 0);
        // Negative keys are placeholders until the save. Children repeat them in their link
        // fields, and the server puts generated keys in their place.
        AddRow(inv, {{"InvoiceNo", -1}, {"Client_LinkNo", 100}, {"IssueDate", QDateTime(QDate(2026, 6, 1), QTime())},
                     {"Branch_LinkNo", 1}, {"PayStatus_LinkCode", "O"}, {"InvoiceType_LinkCode", "S"},
                     {"InvoiceNumber", 5}, {"PartPayAmt", 0}});
        TClientDataSet &bookings = Nested(inv, "BookingQuery");
        // The bookings need distinct placeholders because the payment details refer to them. The
        // key also gives the index: -2 becomes IndexNo 2, -3 becomes 3.
        const struct { int Key; const char *From; const char *To; } trips[] = {{-2, "YUL", "CDG"}, {-3, "CDG", "YUL"}};
        for (const auto &t : trips) {
            AddRow(bookings, {{"BookingNo", t.Key}, {"Invoice_LinkNo", -1}, {"Vendor_LinkNo", 200},
                              {"SubmitTo_LinkCode", "C"}, {"ClientPayStatus_LinkCode", "O"},
                              {"VendorPayStatus_LinkCode", "O"}, {"TotalFare", 50000}, {"IndexNo", -t.Key},
                              {"QuorvelCCNo", "4111111111111111"}});
            // Goes under the booking just posted, so it must follow that AddRow. Both segments can
            // use -1 because no other row here refers to a segment.
            AddRow(Nested(bookings, "SegmentQuery"), {{"SegmentNo", -1}, {"Invoice_LinkNo", -1}, {"Booking_LinkNo", t.Key},
                                                      {"IndexNo", 1}, {"DepartCity", t.From}, {"ArriveCity", t.To}});
        }
        AddRow(Nested(inv, "AttachmentQuery"), {{"AttachNo", -1}, {"Invoice_LinkNo", -1}, {"Filename", "ticket.pdf"},
                                                {"Data", QByteArray("the stored file")}});
        TClientDataSet &payments = Nested(inv, "PaymentQuery");
        AddRow(payments, {{"PaymentNo", -1}, {"PayMethod_LinkNo", 3}, {"Profile_LinkNo", 100}, {"Amount", 100000},
                          {"PaymentDate", QDateTime(QDate(2026, 6, 1), QTime())}});
        // Splits the payment across both bookings: 2 x 50000 makes the 100000 paid.
        for (int booking : {-2, -3})
            AddRow(Nested(payments, "PayDtlQuery"), {{"PayDtlNo", -1}, {"Payment_LinkNo", -1}, {"Invoice_LinkNo", -1},
                                                     {"Booking_LinkNo", booking}, {"Amount", 50000},
                                                     {"ProfileType_LinkCode", "C"}});
        const qint64 recNo = channel.ProviderApplyUpdates(inv, QStringLiteral("save-%1").arg(int(engine)));
        // Reset left no invoices, so the unfiltered select must return just the new key; a second
        // invoice would add a comma and fail the comparison.
        QCOMPARE(QString::number(recNo), Texts(engine, QStringLiteral("select InvoiceNo from Invoice")));
        // The applications point at the generated bookings, each with its city pair.
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from PayDtl d join Booking b on "
                                              "b.BookingNo=d.Booking_LinkNo and b.Invoice_LinkNo=d.Invoice_LinkNo "
                                              "join CityPair c on c.Booking_LinkNo=b.BookingNo where b.Invoice_LinkNo=%1")
                                   .arg(recNo)),
                 QStringLiteral("2"));

        // Read back: every level arrives nested; the clerk may not see full card numbers.
        Open(channel, inv, recNo);
        QCOMPARE(inv.RecordCount(), 1);
        QCOMPARE(inv.FieldByName(QStringLiteral("InvoiceNumber"))->AsInteger(), 5);
        TClientDataSet &read = Nested(inv, "BookingQuery");
        QCOMPARE(read.RecordCount(), 2);
        // The nested segments follow the current booking, so each pass sees only that booking's
        // single segment.
        for (read.First(); !read.Eof(); read.Next()) {
            QVERIFY(read.FieldByName(QStringLiteral("BookingNo"))->AsLargeInt() > 0);
            QCOMPARE(Nested(read, "SegmentQuery").RecordCount(), 1);
            // The client never filled this field; a positive value shows that the saved payment
            // was tied to the booking.
            QVERIFY(read.FieldByName(QStringLiteral("ClientPaymentNo"))->AsLargeInt() > 0);
            QVERIFY(read.FieldByName(QStringLiteral("QuorvelCCNo"))->AsString() != QLatin1String("4111111111111111"));
            QCOMPARE(read.FieldByName(QStringLiteral("QuorvelCCNoDecrypt"))->AsString(), QString());
        }
        QCOMPARE(Column(Nested(inv, "AttachmentQuery"), "Filename"), QStringLiteral("ticket.pdf"));
        // The payment was saved, yet it is not sent back as an editable row when the invoice is
        // read.
        QCOMPARE(Nested(inv, "PaymentQuery").RecordCount(), 0);
    }

    void refusedSaveKeepsNothing_data() { EngineRows(); }
    void refusedSaveKeepsNothing()
    {
        QFETCH(TSqlEngine, engine);
        Reset(engine);
        TLoginFixture &f = Fixture(engine);
        // The invoice and its booking start with remarks of 'old', and the booking's client status
        // is closed, which sets up the refusal.
        f.Exec("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceNumber, InvoiceType_LinkCode, "
               "PayStatus_LinkCode, IssueDate, PartPayAmt, Remarks) values (10, 1, 1, 5, 'S', 'C', '2026-06-01', 0, 'old')");
        f.Exec("insert into Booking (BookingNo, Invoice_LinkNo, Agency_LinkNo, SubmitTo_LinkCode, "
               "ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, ClientRemarks) values (20, 10, 1, 'A', 'C', 'O', "
               "'old')");
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("INVCLERK"), kRight);
        TRemoteServerModuleChannel channel(*client->Connection.TransportClient(), QStringLiteral("TdmServerInvoice"));
        TClientDataSet inv;
        Open(channel, inv, 10);
        inv.Edit();
        Set(inv, {{"Remarks", "new"}});
        inv.Post();
        TClientDataSet &bookings = Nested(inv, "BookingQuery");
        bookings.Edit();
        // Reopening the status from C to O is the refused change; the remarks on both levels
        // travel in the same apply.
        Set(bookings, {{"ClientPayStatus_LinkCode", "O"}, {"ClientRemarks", "new"}});
        bookings.Post();
        QCOMPARE(RaisedText([&] { channel.ProviderApplyUpdates(inv, QStringLiteral("refused-%1").arg(int(engine))); }),
                 QStringLiteral("Error updating booking: Client Pay Status Cannot be changed once closed."));
        // The invoice edit was acceptable by itself, so finding 'old' here shows that the refused
        // booking undid the whole save and not just its own row.
        QCOMPARE(Texts(engine, QStringLiteral("select Remarks from Invoice")), QStringLiteral("old"));
        QCOMPARE(Texts(engine, QStringLiteral("select ClientPayStatus_LinkCode || '/' || ClientRemarks from Booking")),
                 QStringLiteral("C/old"));
    }
};

// Needs only a core application, without a GUI. The moc include below is required because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_InvoiceServerThreeTier)
#include "tst_InvoiceServerThreeTier.moc"
