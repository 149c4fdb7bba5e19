/*
 * Drives TdmServerInvoice against real databases, repeating each case per engine and checking the
 * outcome with plain SQL. The _data methods list engine, input and expected result; a test then
 * empties the tables with Clear, inserts rows with the Add helpers, hands a fresh session to the
 * module through SetDatabaseDM and compares the returned value, the raised text and the rows left
 * behind. These tests share the databases in m_dbs, so each clears before it inserts. The two
 * upgrade tests instead create an empty database, stop the schema at an earlier step, fill it and
 * apply the rest.
 */
#include "../setup/SetupFixture.h"

#include "database/schema/SchemaUpdater.h"
#include "invoices/server/TdmServerInvoice.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"

#include <QThread>

#include <set>

// The first-generation invoice server module on a real database: number
// draws per branch and type (also two sessions at once), ticket numbers,
// the checks before a save and the void and unvoid of invoices and bookings.
class tst_InvoiceServer : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // Opens a session under an alias of its own (INVS1, INVS2 and so on), so that two sessions can
    // be open side by side. The counter has no lock, so sessions are to be opened from the main
    // thread, as twoSessionsDrawAtOnce does before it starts its threads.
    std::unique_ptr<TBaseDatabaseDataModule> Session(TSqlEngine E, int AppType = 1, int AgencyNo = 1)
    {
        static int aliasNo = 0;
        auto s = m_dbs(E).NewSession(QStringLiteral("INVS%1").arg(++aliasNo), AgencyNo);
        s->SetAppType(AppType);
        return s;
    }
    // Deletes from the dependent tables towards the ones they refer to: payment details, payments,
    // bookings, invoices, branches. The rows of all agencies go, but Vesko_Global is left alone,
    // which is why voidBooking tidies that table itself.
    void Clear(TSqlEngine E)
    {
        m_dbs.ExecAll(E, {QStringLiteral("delete from PayDtl"), QStringLiteral("delete from Payment"),
                          QStringLiteral("delete from Booking"), QStringLiteral("delete from Invoice"),
                          QStringLiteral("delete from Branch")});
    }
    // A null SalesNext stores no counter at all, which the module treats differently from a number
    // depending on the application type. The refund and voucher counters are not in the insert and
    // so are not set here.
    void AddBranch(TSqlEngine E, int BranchNo, const QVariant &SalesNext, const QVariant &TicketNo = QVariant(),
                   int AgencyNo = 1)
    {
        m_dbs.Exec(E,
                   QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name, SalesInvoiceNextNo, TicketNo) "
                                  "values (:B, :A, 'Main', :N, :T)"),
                   {{QStringLiteral("B"), BranchNo}, {QStringLiteral("A"), AgencyNo}, {QStringLiteral("N"), SalesNext},
                    {QStringLiteral("T"), TicketNo}});
    }
    // Inserts directly, past the module, so the branch counter does not move. That lets a test
    // place numbers ahead of or behind the counter. The branch is fixed at 1, and the default
    // issue date is the one voidBooking uses as its period end.
    void AddInvoice(TSqlEngine E, qint64 InvoiceNo, qint64 Number, const QString &Type = QStringLiteral("S"),
                    const QString &Status = QStringLiteral("O"), const QDate &Issued = QDate(2026, 6, 1),
                    int AgencyNo = 1)
    {
        m_dbs.Exec(E,
                   QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceNumber, "
                                  "InvoiceType_LinkCode, PayStatus_LinkCode, IssueDate, PartPayAmt) values "
                                  "(:I, :A, 1, :N, :T, :S, :D, 0)"),
                   {{QStringLiteral("I"), InvoiceNo}, {QStringLiteral("A"), AgencyNo}, {QStringLiteral("N"), Number},
                    {QStringLiteral("T"), Type}, {QStringLiteral("S"), Status}, {QStringLiteral("D"), Issued}});
    }
    // Client and Vendor are the two one-letter pay statuses that Statuses later prints side by
    // side. The agency is fixed at 1, so the invoice given should be one of that agency.
    void AddBooking(TSqlEngine E, qint64 BookingNo, qint64 InvoiceNo, const QString &SubmitTo,
                    const QString &Client = QStringLiteral("O"), const QString &Vendor = QStringLiteral("O"))
    {
        m_dbs.Exec(E,
                   QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, SubmitTo_LinkCode, "
                                  "ClientPayStatus_LinkCode, VendorPayStatus_LinkCode) values (:B, 1, :I, :S, :C, :V)"),
                   {{QStringLiteral("B"), BookingNo}, {QStringLiteral("I"), InvoiceNo}, {QStringLiteral("S"), SubmitTo},
                    {QStringLiteral("C"), Client}, {QStringLiteral("V"), Vendor}});
    }
    // Each detail is a pair of invoice and booking keys; a null booking makes the detail apply to
    // the invoice without naming a booking. The amounts are fixed, 1000 for the payment and 500
    // per detail, as the tests look at which rows exist and not at sums.
    void AddPayment(TSqlEngine E, qint64 PaymentNo, int PayMethod, const QList<QPair<qint64, QVariant>> &Details)
    {
        m_dbs.Exec(E, QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PayMethod_LinkNo, Amount) values "
                                     "(:P, 1, :M, 1000)"),
                   {{QStringLiteral("P"), PaymentNo}, {QStringLiteral("M"), PayMethod}});
        // Counts on across calls and tests, so detail keys do not repeat even though Clear empties
        // the table in between.
        static qint64 detailNo = 0;
        for (const auto &d : Details)
            m_dbs.Exec(E,
                       QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, "
                                      "Booking_LinkNo, ProfileType_LinkCode, Amount) values (:D, 1, :P, :I, :B, 'C', 500)"),
                       {{QStringLiteral("D"), ++detailNo}, {QStringLiteral("P"), PaymentNo},
                        {QStringLiteral("I"), d.first}, {QStringLiteral("B"), d.second}});
    }
    // Packs an invoice and its bookings into one text: the invoice status, a bar, then per booking
    // the client and vendor letters in key order. An open invoice with bookings O/O and N/O reads
    // "O|OO,NO", and a deleted one with no bookings left reads "|".
    QString Statuses(TSqlEngine E, qint64 InvoiceNo)
    {
        return m_dbs.Texts(E, QStringLiteral("select PayStatus_LinkCode from Invoice where InvoiceNo=:I"),
                           {{QStringLiteral("I"), InvoiceNo}}) +
               QLatin1Char('|') +
               m_dbs.Texts(E,
                           QStringLiteral("select ClientPayStatus_LinkCode || VendorPayStatus_LinkCode from Booking "
                                          "where Invoice_LinkNo=:I order by BookingNo"),
                           {{QStringLiteral("I"), InvoiceNo}});
    }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("invoiceserver")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    void nextInvoiceNumber_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariant>("counter");
        QTest::addColumn<QList<qint64>>("existing");
        QTest::addColumn<qint64>("drawn");
        QTest::addColumn<qint64>("left");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // With this application type a missing counter counts as 1, just like a zero one: 1 is
            // drawn and 2 is stored. drawFailures shows that application type 2000 refuses the
            // missing counter instead.
            QTest::newRow(qPrintable(n + " null counter")) << e << QVariant() << QList<qint64>{} << qint64(1) << qint64(2);
            QTest::newRow(qPrintable(n + " zero counter")) << e << QVariant(0) << QList<qint64>{} << qint64(1) << qint64(2);
            // The counter says 5, but 5 and 6 are on invoices already, so the draw moves on to 7
            // and leaves 8.
            QTest::newRow(qPrintable(n + " taken numbers skipped"))
                << e << QVariant(5) << QList<qint64>{5, 6} << qint64(7) << qint64(8);
            // The counter ends one past the number drawn, without looking ahead: 42 is stored
            // although an invoice already has it. The next draw would have to skip it.
            QTest::newRow(qPrintable(n + " free number"))
                << e << QVariant(41) << QList<qint64>{40, 42} << qint64(41) << qint64(42);
            // The counter stands at the largest signed 32-bit value and that number is taken, so
            // both the draw and the stored counter must pass that limit.
            QTest::newRow(qPrintable(n + " past 32 bits"))
                << e << QVariant(qint64(2147483647)) << QList<qint64>{2147483647} << Q_INT64_C(2147483648)
                << Q_INT64_C(2147483649);
            // The draw itself still has ten digits, while the counter left behind has eleven, so
            // the column has to hold more than the largest drawn number.
            QTest::newRow(qPrintable(n + " last ten-digit number"))
                << e << QVariant(Q_INT64_C(9999999999)) << QList<qint64>{} << Q_INT64_C(9999999999)
                << Q_INT64_C(10000000000);
        }
    }
    void nextInvoiceNumber()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariant, counter);
        QFETCH(QList<qint64>, existing);
        QFETCH(qint64, drawn);
        QFETCH(qint64, left);
        Clear(engine);
        AddBranch(engine, 1, counter);
        AddBranch(engine, 1, 500, QVariant(), 2); // another agency's branch of the same number
        // Invoice keys start at 101 and have nothing to do with the invoice numbers, so a mix-up
        // of the two columns would show.
        qint64 key = 100;
        for (qint64 number : existing)
            AddInvoice(engine, ++key, number);
        auto session = Session(engine);
        TdmServerInvoice m;
        m.SetDatabaseDM(session.get());
        QCOMPARE(m.GetNextInvoiceNumber(QStringLiteral("S"), 1), drawn);
        // Ordered by agency, the second value is the other agency's counter. It must still be 500,
        // which proves that the update is limited by agency and not just by branch number.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select SalesInvoiceNextNo from Branch order by Agency_LinkNo")),
                 QStringLiteral("%1,500").arg(left));
    }

    void drawFailures_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("appType");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("branch");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Type and branch are valid here, so the application type of 7 alone causes the error.
            QTest::newRow(qPrintable(n + " unknown application")) << e << 7 << "S" << 1 << "AppType Must Be Specified";
            // Only branch 1 is inserted, so there is no counter row for branch 9 to read or
            // update.
            QTest::newRow(qPrintable(n + " no such branch")) << e << 1 << "S" << 9 << "Unable To Retrieve Next Invoice Number";
            // Under application type 2000 a null counter means that the branch was not set up, and
            // the user is told where to do it. The wording differs between refund and sale, so
            // both are listed.
            QTest::newRow(qPrintable(n + " refund without counter"))
                << e << 2000 << "R" << 1
                << "There are no Refund Invoice numbers setup for this Branch.  Please set your Next Refund Invoice "
                   "Number under Utilities/Branch.";
            QTest::newRow(qPrintable(n + " sale without counter"))
                << e << 2000 << "S" << 1
                << "There are no Invoice numbers setup for this Branch.  Please set your Next Invoice Number under "
                   "Utilities/Branch.";
        }
    }
    void drawFailures()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, appType);
        QFETCH(QString, type);
        QFETCH(int, branch);
        QFETCH(QString, message);
        Clear(engine);
        AddBranch(engine, 1, QVariant());
        auto session = Session(engine, appType);
        TdmServerInvoice m;
        m.SetDatabaseDM(session.get());
        QCOMPARE(RaisedText([&] { m.GetNextInvoiceNumber(type, branch); }), message);
    }

    void voucherOfCustomerApplication_data() { EngineRows(); }
    // Vouchers are the exception to the refusals in drawFailures: with the same application type
    // and an equally empty branch, the draw starts at 1 and stores 2 in the voucher counter.
    void voucherOfCustomerApplication()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        AddBranch(engine, 1, QVariant());
        auto session = Session(engine, 2000);
        TdmServerInvoice m;
        m.SetDatabaseDM(session.get());
        QCOMPARE(m.GetNextInvoiceNumber(QStringLiteral("V"), 1), 1);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select VoucherInvoiceNextNo from Branch")), QStringLiteral("2"));
    }

    void allTakenFails_data() { EngineRows(); }
    // A single draw tries a limited number of candidates. With the counter at 1 and the numbers 1
    // to 99 taken, it gives up with an error. The second draw returns 100, so the failed one must
    // leave its progress in the counter; were the counter put back to 1, the second draw would
    // meet the same 99 numbers and fail again.
    void allTakenFails()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        AddBranch(engine, 1, 1);
        // Keys 1001 to 1099 carry the numbers 1 to 99, leaving no gap for the draw to find.
        for (int n = 1; n <= 99; ++n)
            AddInvoice(engine, 1000 + n, n);
        auto session = Session(engine);
        TdmServerInvoice m;
        m.SetDatabaseDM(session.get());
        QCOMPARE(RaisedText([&] { m.GetNextInvoiceNumber(QStringLiteral("S"), 1); }),
                 QStringLiteral("Unable To Retrieve Next Invoice Number"));
        // One more free number after them is found by the next draw.
        QCOMPARE(m.GetNextInvoiceNumber(QStringLiteral("S"), 1), 100);
    }

    void twoSessionsDrawAtOnce_data() { EngineRows(); }
    // Two threads draw 200 numbers each from the same branch and save an invoice for every number.
    // A number handed out twice would show as a smaller set at the end, or as a refused insert in
    // one of the threads.
    void twoSessionsDrawAtOnce()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        AddBranch(engine, 1, QVariant());
        constexpr int perSession = 200;
        std::vector<int> numbers[2];
        QString failures[2];
        // Opened here and declared before the threads, so the sessions outlive them. Each thread
        // uses the one at its own index.
        std::vector<std::unique_ptr<TBaseDatabaseDataModule>> sessions;
        sessions.push_back(Session(engine));
        sessions.push_back(Session(engine));
        std::vector<std::unique_ptr<QThread>> threads;
        // The index is captured by value because the loop changes it before the threads run.
        // Everything else is captured by reference, and each thread writes only its own elements
        // of numbers and failures, so no lock is needed.
        for (int t = 0; t < 2; ++t)
            threads.emplace_back(QThread::create([&, t] {
                try {
                    TdmServerInvoice m;
                    m.SetDatabaseDM(sessions[t].get());
                    // Invoices are saved over a separate connection, so their commits are
                    // independent of the session that draws the numbers.
                    auto c = m_dbs(engine).Connect();
                    for (int i = 0; i < perSession; ++i) {
                        const int n = m.GetNextInvoiceNumber(QStringLiteral("S"), 1);
                        numbers[t].push_back(n);
                        // The invoice is committed before this thread draws again, so from then on
                        // its number counts as taken for both sessions.
                        auto tr = c->StartTransaction();
                        // Thread 0 uses the keys 1 to 200 and thread 1 the keys 100001 to 100200,
                        // so an insert cannot fail on the key, only on something else such as the
                        // number.
                        tr->Execute(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, "
                                                   "InvoiceNumber, InvoiceType_LinkCode) values (:K, 1, 1, :N, 'S')"),
                                    {{QStringLiteral("K"), qint64(t * 100000 + i + 1)}, {QStringLiteral("N"), n}});
                        tr->Commit();
                    }
                } catch (const std::exception &e) {
                    // An exception must not leave the thread function, so its text is kept and
                    // compared in the main thread after the wait.
                    failures[t] = QString::fromUtf8(e.what());
                }
            }));
        // Both threads are created before either starts, so that their draws overlap as much as
        // possible.
        for (auto &t : threads)
            t->start();
        for (auto &t : threads)
            t->wait();
        // Failures are compared first: a thread that stopped early would also make the counts
        // below too small, and its message says why.
        QCOMPARE(failures[0], QString());
        QCOMPARE(failures[1], QString());
        // The set drops repeated numbers, so its size is 400 only if all draws were different.
        // Gaps between the numbers would be accepted.
        std::set<int> all(numbers[0].begin(), numbers[0].end());
        all.insert(numbers[1].begin(), numbers[1].end());
        QCOMPARE(int(all.size()), 2 * perSession);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from Invoice")), QString::number(2 * perSession));
    }

    void setNextInvoiceNumber_data() { EngineRows(); }
    void setNextInvoiceNumber()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        // Both agencies have a branch 1 with the counter at 3, so an update that forgot the agency
        // would change both values.
        AddBranch(engine, 1, 3);
        AddBranch(engine, 1, 3, QVariant(), 2);
        auto session = Session(engine);
        TdmServerInvoice m;
        m.SetDatabaseDM(session.get());
        // First a number beyond 32 bits, then a lower one: the counter takes what it is given and
        // may go back.
        m.SetNextInvoiceNumber(QStringLiteral("S"), 1, Q_INT64_C(9999999999));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select SalesInvoiceNextNo from Branch order by Agency_LinkNo")),
                 QStringLiteral("9999999999,3"));
        m.SetNextInvoiceNumber(QStringLiteral("S"), 1, 70);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select SalesInvoiceNextNo from Branch order by Agency_LinkNo")),
                 QStringLiteral("70,3"));
        // Setting a counter on a branch that does not exist must raise an error and not pass as an
        // update of no rows. The ticket counter follows the same rule.
        QCOMPARE(RaisedText([&] { m.SetNextInvoiceNumber(QStringLiteral("S"), 8, 70); }),
                 QStringLiteral("Unable To Set Next Invoice Number"));
        QCOMPARE(RaisedText([&] { m.SetNextTicketNo(8, 1234567890); }), QStringLiteral("Unable To Set Next Ticket Number"));
        // This value is above 2147483647, so it would not survive a signed 32-bit parameter. The
        // dash in the result stands for the other agency's ticket number, which is still null.
        m.SetNextTicketNo(1, 2345678901);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select coalesce(TicketNo, '-') from Branch order by Agency_LinkNo")),
                 QStringLiteral("2345678901,-"));
    }

    void nextTicketNo_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<qint64>("next");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Ticket numbers have ten digits. After 9999999999 there is no further one, so the
            // sequence starts over at 1000000000, the smallest number with ten digits. A stored
            // zero or null starts there too.
            QTest::newRow(qPrintable(n + " nines")) << e << QVariant("9999999999") << qint64(1000000000);
            QTest::newRow(qPrintable(n + " zero")) << e << QVariant("0") << qint64(1000000000);
            QTest::newRow(qPrintable(n + " empty")) << e << QVariant("") << qint64(1000000000);
            QTest::newRow(qPrintable(n + " null")) << e << QVariant() << qint64(1000000000);
            // A usable stored number is returned as it is: 1234567890 gives 1234567890, not the
            // number after it.
            QTest::newRow(qPrintable(n + " stored")) << e << QVariant("1234567890") << qint64(1234567890);
        }
    }
    void nextTicketNo()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariant, stored);
        QFETCH(qint64, next);
        Clear(engine);
        AddBranch(engine, 1, QVariant(), stored);
        auto session = Session(engine);
        TdmServerInvoice m;
        m.SetDatabaseDM(session.get());
        QCOMPARE(m.GetNextTicketNo(1), next);
    }

    void checksBeforeSave_data() { EngineRows(); }
    void checksBeforeSave()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        AddInvoice(engine, 10, 5);
        // Number 6 exists under agency 2 alone, so a check made from an agency 1 session must not
        // find it.
        AddInvoice(engine, 11, 6, QStringLiteral("S"), QStringLiteral("O"), QDate(2026, 6, 1), 2);
        AddBooking(engine, 20, 10, QStringLiteral("A"));
        // No where clause is needed, as there is just the one booking. The vendor is set because
        // the confirmation check compares it.
        m_dbs.Exec(engine, QStringLiteral("update Booking set StartingTicketNo='0141', ConfirmNo='AB', Vendor_LinkNo=7"));
        auto session = Session(engine);
        TdmServerInvoice m;
        m.SetDatabaseDM(session.get());
        // An invoice number is taken per agency, branch and type: 5 is a duplicate as a sale but
        // free as a refund.
        QVERIFY(m.CheckDupeInvoice(QStringLiteral("S"), 1, 5));
        QVERIFY(!m.CheckDupeInvoice(QStringLiteral("R"), 1, 5));
        QVERIFY(!m.CheckDupeInvoice(QStringLiteral("S"), 1, 6)); // another agency's
        // Ten digits are found as they are, not cut to 32 bits (1410065407).
        AddInvoice(engine, 13, Q_INT64_C(9999999999));
        QVERIFY(m.CheckDupeInvoice(QStringLiteral("S"), 1, Q_INT64_C(9999999999)));
        // 9999999999 less twice 4294967296 is 1410065407, the value that would remain if the
        // number were cut to its low 32 bits. No invoice has it, so finding one here would mean
        // the stored or searched number was cut.
        QVERIFY(!m.CheckDupeInvoice(QStringLiteral("S"), 1, 1410065407));
        // The last two arguments name the invoice and booking being saved. Seen from invoice 99
        // the ticket is a duplicate, while the booking that holds it, 20 on invoice 10, does not
        // clash with itself.
        QVERIFY(m.CheckDupeTicket(QStringLiteral("0141"), QStringLiteral("S"), 99, 0));
        QVERIFY(!m.CheckDupeTicket(QStringLiteral("0141"), QStringLiteral("S"), 10, 20));
        // Confirmation numbers are compared per vendor: the same "AB" is a duplicate for vendor 7
        // and free for vendor 8.
        QVERIFY(m.CheckDupeConfirmNo(QStringLiteral("AB"), 7, QStringLiteral("A"), 99, 0));
        QVERIFY(!m.CheckDupeConfirmNo(QStringLiteral("AB"), 8, QStringLiteral("A"), 99, 0));
        qint64 invoice = 0, booking = 0;
        m.FindOriginalBooking(QStringLiteral("0141"), invoice, booking);
        QCOMPARE(invoice, qint64(10));
        QCOMPARE(booking, qint64(20));
        // The variables still hold 10 and 20 from the call before, so this also shows that a
        // search without result overwrites them with -1 and does not leave old keys standing.
        m.FindOriginalBooking(QStringLiteral("0999"), invoice, booking);
        QCOMPARE(invoice, qint64(-1));
        QCOMPARE(booking, qint64(-1));
        // A duplicate number is refused by the database too.
        QVERIFY(!RaisedText([&] { AddInvoice(engine, 12, 5); }).isEmpty());
    }

    // The checks read without a transaction of their own, but inside an
    // open save they see its rows not yet committed.
    void checksInsideOpenSave_data() { EngineRows(); }
    void checksInsideOpenSave()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        auto session = Session(engine);
        TdmServerInvoice m;
        m.SetDatabaseDM(session.get());
        // Run before the save begins: nothing is found, and the checks must not leave a
        // transaction open in the session.
        QVERIFY(!m.CheckDupeInvoice(QStringLiteral("S"), 1, 7));
        QVERIFY(!m.CheckDupeTicket(QStringLiteral("0777"), QStringLiteral("S"), 99, 0));
        QVERIFY(!session->InTransaction());
        m.StartDBTransaction(QStringLiteral("Save"));
        // The rows are written through the session's own transaction, the one StartDBTransaction
        // opened. Another connection would not see them before a commit.
        TSqlTransaction *t = session->ReadWriteTransaction();
        QVERIFY(t);
        t->Execute(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceNumber, "
                                  "InvoiceType_LinkCode, PayStatus_LinkCode, IssueDate, PartPayAmt) values "
                                  "(30, 1, 1, 7, 'S', 'O', :D, 0)"),
                   {{QStringLiteral("D"), QDate(2026, 6, 1)}});
        t->Execute(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, SubmitTo_LinkCode, "
                                  "StartingTicketNo) values (31, 1, 30, 'A', '0777')"));
        // The same calls that answered no before now answer yes, so they read inside the open
        // transaction.
        QVERIFY(m.CheckDupeInvoice(QStringLiteral("S"), 1, 7));
        QVERIFY(m.CheckDupeTicket(QStringLiteral("0777"), QStringLiteral("S"), 99, 0));
        // The checks must not commit or end the transaction they joined, or the save around them
        // would lose its chance to roll back.
        QVERIFY(session->InTransaction());
        // After the rollback the rows are gone, the answers return to no and the session is again
        // without a transaction.
        m.RollbackDBTransaction(QStringLiteral("Save"));
        QVERIFY(!m.CheckDupeInvoice(QStringLiteral("S"), 1, 7));
        QVERIFY(!m.CheckDupeTicket(QStringLiteral("0777"), QStringLiteral("S"), 99, 0));
        QVERIFY(!session->InTransaction());
    }

    // A ticket is a duplicate on an ARC booking of another invoice of the
    // same type, or on another booking of the same invoice unless that is
    // an adjustment.
    void duplicateTickets_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("ticket");
        QTest::addColumn<QString>("type");
        QTest::addColumn<qint64>("invoice");
        QTest::addColumn<qint64>("booking");
        QTest::addColumn<bool>("duplicate");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Returns the new row with the engine already filled in, so each line below only
            // streams the remaining columns.
            auto row = [&](const char *Name) -> QTestData & {
                return QTest::newRow(qPrintable(n + QLatin1Char(' ') + QLatin1String(Name))) << e;
            };
            row("another invoice") << "0141" << "S" << qint64(99) << qint64(0) << true;
            // The keys of -1 belong to no stored row, so a new invoice is treated like any other
            // foreign invoice.
            row("a new invoice") << "0141" << "S" << qint64(-1) << qint64(-1) << true;
            row("its own booking") << "0141" << "S" << qint64(10) << qint64(20) << false;
            // Booking 20 of invoice 10 holds the ticket, so another booking key on that same
            // invoice is a clash. For the adjustment 14 the same situation is allowed.
            row("another booking of the invoice") << "0141" << "S" << qint64(10) << qint64(99) << true;
            row("a refund") << "0141" << "R" << qint64(99) << qint64(0) << false;
            // Ticket 0142 is on booking 21 alone, which has submit code S and not A, so it does
            // not count as used.
            row("on a supplier booking only") << "0142" << "S" << qint64(99) << qint64(0) << false;
            row("another booking of an adjustment") << "0150" << "A" << qint64(14) << qint64(99) << false;
            row("an adjustment's on another invoice") << "0150" << "A" << qint64(99) << qint64(0) << true;
            row("unknown") << "0999" << "S" << qint64(99) << qint64(0) << false;
        }
    }
    void duplicateTickets()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, ticket);
        QFETCH(QString, type);
        QFETCH(qint64, invoice);
        QFETCH(qint64, booking);
        QFETCH(bool, duplicate);
        Clear(engine);
        // Invoice 10 is a sale with bookings 20 and 21, and invoice 14 an adjustment with booking
        // 22. Each booking gets a ticket of its own, so the ticket in a data row decides which
        // booking can be found.
        AddInvoice(engine, 10, 5);
        AddInvoice(engine, 14, 7, QStringLiteral("A"));
        AddBooking(engine, 20, 10, QStringLiteral("A"));
        AddBooking(engine, 21, 10, QStringLiteral("S"));
        AddBooking(engine, 22, 14, QStringLiteral("A"));
        m_dbs.ExecAll(engine, {QStringLiteral("update Booking set StartingTicketNo='0141' where BookingNo=20"),
                               QStringLiteral("update Booking set StartingTicketNo='0142' where BookingNo=21"),
                               QStringLiteral("update Booking set StartingTicketNo='0150' where BookingNo=22")});
        auto session = Session(engine);
        TdmServerInvoice m;
        m.SetDatabaseDM(session.get());
        QCOMPARE(m.CheckDupeTicket(ticket, type, invoice, booking), duplicate);
    }

    void voidInvoice_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("payMethod");
        QTest::addColumn<bool>("paysOtherInvoice");
        QTest::addColumn<int>("trackVoid");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("statuses");
        QTest::addColumn<QString>("payments");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Option 1 keeps the invoice and marks it and both bookings V. Option 2, in the next
            // row, deletes them, which leaves just the bar. In both cases the card payment (method
            // 3) disappears, so the payments column is empty.
            QTest::newRow(qPrintable(n + " card for it alone, kept"))
                << e << 3 << false << 1 << QString() << "V|VV,VV" << "";
            QTest::newRow(qPrintable(n + " card for it alone, deleted"))
                << e << 3 << false << 2 << QString() << "|" << "";
            // Payment method 2 blocks the void, and everything stays as inserted, including
            // payment 50. The second booking starts as N/O, hence "NO".
            QTest::newRow(qPrintable(n + " check"))
                << e << 2 << false << 1 << "Invoice Has Been Paid -- Void Payment(s) First." << "O|OO,NO" << "50";
            // The card payment also covers invoice 11. Removing it would undo the payment of an
            // invoice that is not being voided, so the void is refused.
            QTest::newRow(qPrintable(n + " card for two invoices"))
                << e << 3 << true << 1 << "Invoice Has Been Paid -- Void Payment(s) First." << "O|OO,NO" << "50";
            // Option 3 is refused although the payment alone would allow the void, and neither the
            // payment nor the statuses may have changed by then.
            QTest::newRow(qPrintable(n + " unknown option"))
                << e << 3 << false << 3 << "Invalid Void Option" << "O|OO,NO" << "50";
        }
    }
    void voidInvoice()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, payMethod);
        QFETCH(bool, paysOtherInvoice);
        QFETCH(int, trackVoid);
        QFETCH(QString, message);
        QFETCH(QString, statuses);
        QFETCH(QString, payments);
        Clear(engine);
        AddInvoice(engine, 10, 5);
        AddInvoice(engine, 11, 6);
        AddBooking(engine, 20, 10, QStringLiteral("A"));
        AddBooking(engine, 21, 10, QStringLiteral("C"), QStringLiteral("N"));
        QList<QPair<qint64, QVariant>> details{{10, QVariant()}};
        if (paysOtherInvoice)
            details << QPair<qint64, QVariant>{11, QVariant()};
        AddPayment(engine, 50, payMethod, details);
        auto session = Session(engine);
        TdmServerInvoice m;
        m.SetDatabaseDM(session.get());
        // Check_VoidInvoice looks at payments and is not given the void option. So the row with
        // option 3 expects no message here, and the error comes from VoidInvoice below.
        QCOMPARE(RaisedText([&] { m.Check_VoidInvoice(10); }),
                 message.startsWith(QLatin1String("Invoice Has")) ? message : QString());
        // The void runs twice on the same invoice, and the expected text equals message both
        // times. A refusal is therefore not lifted by the last argument being true, and voiding an
        // invoice already voided or deleted raises nothing.
        for (bool ignore : {false, true})
            QCOMPARE(RaisedText([&] { m.VoidInvoice(10, trackVoid, ignore); }), message.isEmpty() && ignore
                                                                                   ? QString()
                                                                                   : message);
        QCOMPARE(Statuses(engine, 10), statuses);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select PaymentNo from Payment")), payments);
        // The payment's detail for invoice 10 must go or stay together with the payment. In the
        // row with two invoices the detail for invoice 11 is not counted, so the expected number
        // is still 1.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from PayDtl where Invoice_LinkNo=10")),
                 payments.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"));
    }

    void unvoidInvoice_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("statuses");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // The client side of a booking does not simply return to O. For a sale, booking 20
            // with submit code A becomes OO and booking 21 with code C becomes NO; for an
            // adjustment both become NO.
            QTest::newRow(qPrintable(n + " sale")) << e << "S" << "V" << QString() << "O|OO,NO";
            QTest::newRow(qPrintable(n + " adjustment")) << e << "A" << "V" << QString() << "O|NO,NO";
            // The invoice is open while its bookings are voided. The refusal must come before the
            // bookings are touched, so they remain VV.
            QTest::newRow(qPrintable(n + " not voided"))
                << e << "S" << "O" << "Invoice Is Not Voided." << "O|VV,VV";
        }
    }
    void unvoidInvoice()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, type);
        QFETCH(QString, status);
        QFETCH(QString, message);
        QFETCH(QString, statuses);
        Clear(engine);
        AddInvoice(engine, 10, 5, type, status);
        // Both bookings start as VV and differ only in the submit code, so a difference in the
        // result comes from that code.
        AddBooking(engine, 20, 10, QStringLiteral("A"), QStringLiteral("V"), QStringLiteral("V"));
        AddBooking(engine, 21, 10, QStringLiteral("C"), QStringLiteral("V"), QStringLiteral("V"));
        auto session = Session(engine);
        TdmServerInvoice m;
        m.SetDatabaseDM(session.get());
        QCOMPARE(RaisedText([&] { m.UnvoidInvoice(10, type); }), message);
        QCOMPARE(Statuses(engine, 10), statuses);
    }

    void voidBooking_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("invoiceStatus");
        QTest::addColumn<QString>("submitTo");
        QTest::addColumn<QString>("booking");
        QTest::addColumn<int>("payMethod");
        QTest::addColumn<bool>("closedPeriod");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("after");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // VoidBooking works as a switch: an open booking becomes VV, and in the next row a
            // voided one becomes open again. The booking and after columns hold client and vendor
            // letter in that order.
            QTest::newRow(qPrintable(n + " open voided")) << e << "S" << "O" << "A" << "OO" << 0 << false << "" << "VV";
            QTest::newRow(qPrintable(n + " restored")) << e << "S" << "O" << "A" << "VV" << 0 << false << "" << "OO";
            // Restoring follows the rule seen in unvoidInvoice: submit code C, or an invoice of
            // type A, gets N on the client side and not O.
            QTest::newRow(qPrintable(n + " commission restored")) << e << "S" << "O" << "C" << "VV" << 0 << false << "" << "NO";
            QTest::newRow(qPrintable(n + " adjustment restored")) << e << "A" << "O" << "A" << "VV" << 0 << false << "" << "NO";
            QTest::newRow(qPrintable(n + " vendor voucher"))
                << e << "S" << "O" << "V" << "OO" << 0 << false << "Cannot Void A Vendor Voucher" << "OO";
            // The vendor side is C here with no payment row present, so the status letter alone is
            // enough to refuse the void.
            QTest::newRow(qPrintable(n + " vendor paid"))
                << e << "S" << "O" << "A" << "OC" << 0 << false << "Invoice Has Been Paid -- Void Payment(s) First." << "OC";
            QTest::newRow(qPrintable(n + " closed period"))
                << e << "S" << "O" << "A" << "OO" << 0 << true << "Cannot void an invoice from a closed period." << "OO";
            // The closed period stops a booking with submit code A but not one with code C, which
            // is voided as usual.
            QTest::newRow(qPrintable(n + " commission in closed period")) << e << "S" << "O" << "C" << "OO" << 0 << true << "" << "VV";
            // The booking is voided and the call would restore it, but it may not become open
            // while its invoice is still voided.
            QTest::newRow(qPrintable(n + " voided invoice"))
                << e << "S" << "V" << "A" << "VV" << 0 << false << "Invoice Must Be Unvoided Before Unvoiding Booking." << "VV";
            // A card payment for this booking is removed and the booking voided, while the same
            // situation paid by method 2 is refused. The payment count at the end of the test
            // tells the two apart.
            QTest::newRow(qPrintable(n + " paid by card")) << e << "S" << "O" << "A" << "CO" << 3 << false << "" << "VV";
            QTest::newRow(qPrintable(n + " paid by check"))
                << e << "S" << "O" << "A" << "CO" << 2 << false << "Invoice Has Been Paid -- Void Payment(s) First." << "CO";
        }
    }
    void voidBooking()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, type);
        QFETCH(QString, invoiceStatus);
        QFETCH(QString, submitTo);
        QFETCH(QString, booking);
        QFETCH(int, payMethod);
        QFETCH(bool, closedPeriod);
        QFETCH(QString, message);
        QFETCH(QString, after);
        Clear(engine);
        // Clear does not cover this table, and a failed comparison in an earlier row returns
        // before the delete at the end, so a period end could still be there.
        m_dbs.Exec(engine, QStringLiteral("delete from Vesko_Global where Agency_LinkNo=1"));
        // The period end is the very day the invoice was issued, 1 June 2026, so an issue date
        // equal to the period end already counts as closed.
        if (closedPeriod)
            m_dbs.Exec(engine, QStringLiteral("insert into Vesko_Global (Agency_LinkNo, EOPDate) values (1, :D)"),
                       {{QStringLiteral("D"), QDateTime(QDate(2026, 6, 1), QTime(0, 0))}});
        AddInvoice(engine, 10, 5, type, invoiceStatus);
        // Splits the two-letter text: "OC" gives O for the client and C for the vendor.
        AddBooking(engine, 20, 10, submitTo, booking.left(1), booking.mid(1));
        // Method 0 stands for no payment. Otherwise the detail names booking 20 itself, not just
        // its invoice.
        if (payMethod)
            AddPayment(engine, 50, payMethod, {{10, 20}});
        auto session = Session(engine);
        TdmServerInvoice m;
        m.SetDatabaseDM(session.get());
        QCOMPARE(RaisedText([&] { m.VoidBooking(20); }), message);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select ClientPayStatus_LinkCode || VendorPayStatus_LinkCode from "
                                                    "Booking where BookingNo=20")),
                 after);
        // One payment remains only if there was one and the void was refused. A card payment (3)
        // with no message gives 0, and method 2 with its message gives 1.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from Payment")),
                 payMethod && !message.isEmpty() ? QStringLiteral("1") : QStringLiteral("0"));
        // Removes the period end so that it does not close the period for the tests that follow.
        m_dbs.Exec(engine, QStringLiteral("delete from Vesko_Global where Agency_LinkNo=1"));
    }

    // A database made while invoice numbers were 32-bit, its settlement
    // procedure reading them, takes ten-digit numbers once upgraded and
    // keeps the numbers and counters it held.
    void olderDatabaseTakesTenDigitNumbers_data() { EngineRows(); }
    void olderDatabaseTakesTenDigitNumbers()
    {
        QFETCH(TSqlEngine, engine);
        auto db = TestDatabases::CreateEmpty(engine, QStringLiteral("invoicenumber32"));
        auto c = db->Connect();
        QList<SchemaUpdater::TStep> before;
        // Keeps the steps below 117.27, so the first Apply stops just short of the one that widens
        // the numbers.
        for (const SchemaUpdater::TStep &step : SchemaUpdater::ProgramSteps())
            if (step.Version < SchemaUpdater::TVersion{117, 27})
                before << step;
        SchemaUpdater::Apply(*c, before);
        auto t = c->StartTransaction();
        // The procedure is created with a 32-bit result on purpose, because an upgrade has to deal
        // with it while changing the column it reads. Each engine needs its own syntax, but both
        // forms can be queried with the same select further down. Its body filters by agency and
        // ignores the other arguments.
        t->ExecuteDirect(engine == TSqlEngine::Firebird
                             ? QStringLiteral("create procedure ARCSettlement (ARCNo integer, FromDate timestamp, "
                                              "ToDate timestamp, IncItems integer, IncVoids integer, AgencyNo bigint) "
                                              "returns (InvoiceNumber integer) as begin for select InvoiceNumber from "
                                              "Invoice where Agency_LinkNo = :AgencyNo into :InvoiceNumber do suspend; "
                                              "end")
                             : QStringLiteral("create function ARCSettlement(ARCNo integer, FromDate timestamp, ToDate "
                                              "timestamp, IncItems integer, IncVoids integer, AgencyNo bigint) returns "
                                              "table (InvoiceNumber integer) language sql stable as $$ select "
                                              "InvoiceNumber from Invoice where Agency_LinkNo = $6 $$"));
        t->Commit();
        // The same transaction object is started again after its commit. The rows are committed
        // before the upgrade, as they would be in a database already in use.
        t->Start();
        t->Execute(QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name, SalesInvoiceNextNo) values "
                                  "(1, 1, 'Main', 41)"));
        t->Execute(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceNumber, "
                                  "InvoiceType_LinkCode) values (1, 1, 1, 40, 'S')"));
        t->Commit();

        // Called without a list, Apply carries out the steps still missing and returns their
        // names, so the test can confirm that the widening really ran here.
        const QStringList done = SchemaUpdater::Apply(*c);
        QVERIFY2(done.contains(QStringLiteral("invoices/117.027_invoicenumber64")), qPrintable(done.join(u',')));
        t->Start();
        QCOMPARE(t->SelectValue(QStringLiteral("select SalesInvoiceNextNo from Branch")).toLongLong(), qint64(41));
        t->Execute(QStringLiteral("update Branch set SalesInvoiceNextNo = 10000000000"));
        t->Execute(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceNumber, "
                                  "InvoiceType_LinkCode) values (2, 1, 1, 9999999999, 'S')"));
        QStringList numbers;
        // Reads the number next to CalcInvoiceNumber, which must agree for the row from before the
        // upgrade (40) as well as for the new ten-digit one.
        for (const QVariantList &r : t->SelectRows(QStringLiteral("select CalcInvoiceNumber, InvoiceNumber from "
                                                                  "Invoice order by InvoiceNo")))
            numbers << r[0].toString() + QLatin1Char('=') + QString::number(r[1].toLongLong());
        QCOMPARE(numbers.join(u','), QStringLiteral("40=40,9999999999=9999999999"));
        QCOMPARE(t->SelectValue(QStringLiteral("select SalesInvoiceNextNo from Branch")).toLongLong(),
                 Q_INT64_C(10000000000));
        // The old body would return both invoices of agency 1. An empty answer therefore shows
        // that the upgrade put another body in place, and that it can be called with the same six
        // arguments.
        QCOMPARE(t->SelectRows(QStringLiteral("select InvoiceNumber from ARCSettlement(1, :F, :T, 0, 2, 1)"),
                               {{QStringLiteral("F"), QDateTime(QDate(2026, 1, 1), QTime())},
                                {QStringLiteral("T"), QDateTime(QDate(2026, 12, 31), QTime())}})
                     .size(),
                 0);
        t->Commit();
    }

    // A database made while flight numbers were whole numbers, agent rates
    // doubles and remarks and traveller names narrower keeps what it held,
    // then takes text flight numbers (none, leading zeros, letters), exact
    // rates and the full widths.
    void olderDatabaseTakesInvoiceWidths_data() { EngineRows(); }
    void olderDatabaseTakesInvoiceWidths()
    {
        QFETCH(TSqlEngine, engine);
        auto db = TestDatabases::CreateEmpty(engine, QStringLiteral("invoicewidths"));
        auto c = db->Connect();
        QList<SchemaUpdater::TStep> before;
        // Keeps the steps below 117.31, so the rows that follow are stored in the old column
        // types.
        for (const SchemaUpdater::TStep &step : SchemaUpdater::ProgramSteps())
            if (step.Version < SchemaUpdater::TVersion{117, 31})
                before << step;
        SchemaUpdater::Apply(*c, before);
        auto t = c->StartTransaction();
        t->Execute(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, AccountingRemarks) "
                                  "values (1, 1, 40, 'PAID BY CARD')"));
        t->Execute(QStringLiteral("insert into BOOKING (BookingNo, Agency_LinkNo, Invoice_LinkNo, PassengerName, "
                                  "PassengerNameUpper) values (2, 1, 1, 'Smith/John', 'SMITH/JOHN')"));
        t->Execute(QStringLiteral("insert into Segments (SegmentNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, "
                                  "FlightNo) values (3, 1, 1, 2, 870)"));
        t->Execute(QStringLiteral("insert into AgentBkg (AgentBkgNo, Agency_LinkNo, Booking_LinkNo, Invoice_LinkNo, "
                                  "Rate) values (4, 1, 2, 1, 1250)"));
        // A second agent row without a rate, to see that a missing rate is still null after the
        // conversion and has not become zero.
        t->Execute(QStringLiteral("insert into AgentBkg (AgentBkgNo, Agency_LinkNo, Booking_LinkNo, Invoice_LinkNo) "
                                  "values (5, 1, 2, 1)"));
        t->Commit();

        const QStringList done = SchemaUpdater::Apply(*c);
        QVERIFY2(done.contains(QStringLiteral("invoices/117.031_invoicewidths")), qPrintable(done.join(u',')));
        t->Start();
        // Compares the variant and not just its text, so the value must come back as a string; a
        // number 870 would not be equal.
        QCOMPARE(t->SelectValue(QStringLiteral("select FlightNo from Segments where SegmentNo=3")), QVariant(QStringLiteral("870")));
        const QVariant rate = t->SelectValue(QStringLiteral("select Rate from AgentBkg where AgentBkgNo=4"));
        // The type is checked apart from the value, because a double of 1250 would also convert to
        // the right integer.
        QCOMPARE(rate.typeId(), int(QMetaType::LongLong));
        QCOMPARE(rate.toLongLong(), qint64(1250));
        QVERIFY(t->SelectValue(QStringLiteral("select Rate from AgentBkg where AgentBkgNo=5")).isNull());
        QCOMPARE(t->SelectValue(QStringLiteral("select AccountingRemarks from Invoice")).toString(), QStringLiteral("PAID BY CARD"));
        QCOMPARE(t->SelectValue(QStringLiteral("select PassengerName from BOOKING")).toString(), QStringLiteral("Smith/John"));

        // Texts of exactly 1024 and 255 characters fill the widened columns to the end. They are
        // read back whole below, so a shortened value would be noticed as well as a refused one.
        const QString remarks = QString(1024, QLatin1Char('R'));
        const QString name = QString(255, QLatin1Char('N'));
        t->Execute(QStringLiteral("update Invoice set AccountingRemarks=:R"), {{QStringLiteral("R"), remarks}});
        t->Execute(QStringLiteral("update BOOKING set PassengerName=:N, PassengerNameUpper=:N"), {{QStringLiteral("N"), name}});
        const QString segment = QStringLiteral("insert into Segments (SegmentNo, Agency_LinkNo, Invoice_LinkNo, "
                                               "Booking_LinkNo, FlightNo) values (:S, 1, 1, 2, :F)");
        t->Execute(segment, {{QStringLiteral("S"), 6}, {QStringLiteral("F"), QString()}});
        // As a whole number 0012 would come back as 12, and AB1 could not be stored at all.
        t->Execute(segment, {{QStringLiteral("S"), 7}, {QStringLiteral("F"), QStringLiteral("0012")}});
        t->Execute(segment, {{QStringLiteral("S"), 8}, {QStringLiteral("F"), QStringLiteral("AB1")}});
        QStringList flights;
        for (const QVariantList &r : t->SelectRows(QStringLiteral("select FlightNo from Segments order by SegmentNo")))
            flights << r[0].toString();
        // The gap between the first two commas is the segment without a flight number. A null
        // would read the same in this list, so the test leaves open which of the two is stored.
        QCOMPARE(flights.join(u','), QStringLiteral("870,,0012,AB1"));
        // Also filters by a flight number with letters, so that the column works as text in a
        // condition and not just in a result.
        QCOMPARE(t->SelectValue(QStringLiteral("select SegmentNo from Segments where FlightNo=:F"),
                                {{QStringLiteral("F"), QStringLiteral("AB1")}})
                     .toLongLong(),
                 qint64(8));
        QCOMPARE(t->SelectValue(QStringLiteral("select AccountingRemarks from Invoice")).toString(), remarks);
        QCOMPARE(t->SelectValue(QStringLiteral("select PassengerNameUpper from BOOKING")).toString(), name);
        t->Commit();
    }

    void otherAgencyUntouched_data() { EngineRows(); }
    // The session belongs to agency 1 and the invoice to agency 2. Neither void option may reach
    // it: option 1 would leave V and option 2 no row at all, while the expected text is O. The
    // calls raise nothing, so an invoice of another agency is treated like one that is not there.
    void otherAgencyUntouched()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        AddInvoice(engine, 10, 5, QStringLiteral("S"), QStringLiteral("O"), QDate(2026, 6, 1), 2);
        auto session = Session(engine);
        TdmServerInvoice m;
        m.SetDatabaseDM(session.get());
        m.VoidInvoice(10, 1, false);
        m.VoidInvoice(10, 2, false);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select PayStatus_LinkCode from Invoice")), QStringLiteral("O"));
    }
};

QTEST_GUILESS_MAIN(tst_InvoiceServer)
#include "tst_InvoiceServer.moc"
