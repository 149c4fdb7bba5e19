/*
 * Runs the invoice client module against an application server hosted in the test process, once
 * for each SQL engine, and checks the outcome by querying the tables directly. The setup builds a
 * login fixture, a user and an alias for each engine and then starts one server that serves them
 * all; a login picks its engine by alias. A test first empties the invoice tables, then logs a
 * clerk in, creates a client module on that clerk's connection and lets it work. What was stored
 * is read over a separate database connection, so uncommitted work does not show.
 */
#include "../setup/SetupFixture.h"
#include "support/TestPasswords.h"
#include "framework/ThreeTierServer.h"

#include "invoices/client/TDMLocalInvoice.h"
#include "platform/transport/TTransportCallContext.h"
#include "platform/transport/TTransportSession.h"

#include <QTemporaryDir>
#include <QThread>

#include <atomic>

// a batch saved as one record or not at all, and writes whose answer is
// lost with the connection run once.
class tst_LocalInvoiceThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by the integer value of TSqlEngine, as is m_aliases, so both arrays hold the
    // enumerator values 0 and 1; another engine needs larger arrays.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    // Dereferences without a check, so it may be called just for engines that initTestCase has set
    // up.
    TLoginFixture &Fixture(TSqlEngine e) { return *m_engines[int(e)]; }
    // Joins the first column of the rows with commas, so a single row comes back as the bare value
    // and no rows as an empty string.
    QString Texts(TSqlEngine e, const QString &Sql)
    {
        auto c = Fixture(e).Db().Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        QStringList texts;
        for (const QVariantList &r : t->SelectRows(Sql))
            texts << r.value(0).toString();
        return texts.join(QLatin1Char(','));
    }
    // Deletes child tables before the tables they refer to, with Invoice and Branch last. The
    // Branch row is inserted anew without its number counters, which puts them back to their
    // defaults; the tests rely on the first number drawn being 1.
    void Reset(TSqlEngine e)
    {
        for (const char *t : {"CityPair", "TaxDetail", "UDIDS", "AgentBkg", "Segments", "PayDtl", "Payment", "Booking",
                              "Invoice", "Branch"})
            Fixture(e).Exec(QStringLiteral("delete from %1").arg(QLatin1String(t)));
        Fixture(e).Exec("insert into Branch (BranchNo, Agency_LinkNo, Name) values (1, 1, 'Main')");
    }
    // A clerk's session that logs in again after a lost connection.
    std::unique_ptr<TThreeTierServer::TClient> LogIn(TSqlEngine e, int *Reconnects = nullptr)
    {
        auto client = m_server->LogIn(m_aliases[int(e)], QStringLiteral("INVCLERK"), kRight);
        // The reconnect handler is stored inside the client it works on, so it holds a plain
        // pointer; the alias is copied because the handler outlives this call.
        TThreeTierServer::TClient *c = client.get();
        const QString alias = m_aliases[int(e)];
        c->Connection.OnReconnect = [c, alias, Reconnects] {
            // The counter belongs to the caller and has to outlive the client, since the handler
            // writes to it through the pointer.
            if (Reconnects)
                ++*Reconnects;
            // Read before Disconnect, so that Connect is given the same address whatever the
            // disconnect does to the connection's state.
            const QString server = c->Connection.ServerName();
            c->Connection.Disconnect();
            c->Connection.Connect(server);
            QString sid, msg;
            c->Methods->Login(alias, {}, {}, {}, QStringLiteral("INVCLERK"), kRight, 1, QStringLiteral("ThreeTierTest"),
                              0, 0, 0, {}, {}, sid, msg, {}, false, {}, {});
        };
        return client;
    }
    // Fills a transaction with one invoice and leaves the commit to the caller, so that a test can
    // examine success or failure of the commit itself. A Number of -1 has one drawn for the
    // invoice, while a positive Number is used as given.
    static void BuildInvoice(TDMLocalInvoice &Inv, qint64 Number, int Bookings)
    {
        Inv.StartTransaction();
        qint64 recNo = 0;
        Inv.InsertInvoice(recNo, 100, QDateTime(QDate(2026, 6, 1), QTime()), 1, QStringLiteral("ABC123"), QString(),
                          QString(), -1, QStringLiteral("O"), QStringLiteral("S"), Number, QDateTime(), QString(), -1,
                          QString());
        // The booking keys are kept until the payment exists, because each payment detail links a
        // booking to that payment.
        QList<qint64> keys;
        for (int i = 1; i <= Bookings; ++i) {
            qint64 booking = -1;
            Inv.InsertBookingBasic(booking, i, -1, 200, 50000, 0, 0, 5000, 1000, 1, 1, QStringLiteral("02%1").arg(i),
                                   QString(), QStringLiteral("A"), QStringLiteral("O"), QStringLiteral("O"));
            keys << booking;
            // The second segment begins where the first one ends, so the two connect; the city
            // pair count in batchSavesOneRecord depends on it.
            for (int s = 1; s <= 2; ++s)
                Inv.InsertSegment(s, -1, booking, QStringLiteral("AC"), s == 1 ? QStringLiteral("CDG") : QStringLiteral("YUL"),
                                  QDateTime(), QStringLiteral("X"), s == 1 ? QStringLiteral("YUL") : QStringLiteral("CDG"),
                                  QDateTime(), QString(), QStringLiteral("87%1").arg(s), 25000, QStringLiteral("Y"),
                                  QString(), 3400, QString(), QString());
            Inv.InsertAgentBkg(-1, booking, 1, 300, QDateTime(), QString(), 500, 1000, QStringLiteral("I"), QString());
            Inv.InsertUDID(-1, booking, 1, QStringLiteral("DEPT"));
            Inv.InsertTaxDetail(booking, QStringLiteral("XG"), 700);
        }
        // The payment equals the sum of its details: three bookings give 150000, covered by three
        // details of 50000.
        const qint64 pay = Inv.InsertPay(0, 50000 * Bookings, 1, QDateTime(QDate(2026, 6, 1), QTime()), 3, 100,
                                         QString(), QString(), QString(), QStringLiteral("C"), QString(), 1);
        for (qint64 booking : keys)
            Inv.InsertPayDtl(pay, -1, booking, 50000, QStringLiteral("C"));
    }

private slots:
    void initTestCase()
    {
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("LOCINV3"));
            TThreeTierServer::AddAgency(*f, 1);
            // The clerk gets these two grants and no more; loadCopyAndCardNumber needs a user who
            // may not view a full card number.
            TThreeTierServer::Grant(*f, TThreeTierServer::AddUser(*f, QStringLiteral("INVCLERK"), kRight, 1), {{5100, 2}, {5101, 2}});
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The server goes down first, then the pools, and the fixtures last, so that no connection
        // is still in use when the databases behind it are torn down.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void batchSavesOneRecord_data() { EngineRows(); }
    void batchSavesOneRecord()
    {
        QFETCH(TSqlEngine, engine);
        Reset(engine);
        auto client = LogIn(engine);
        auto inv = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(&client->Connection);
        // Guards the premise of the test: the module has to work over the connection and not with
        // a server inside the client.
        QVERIFY(!inv->LocalAppServer());
        BuildInvoice(*inv, -1, 3);
        inv->CommitTransaction();
        QVERIFY(!inv->InTransaction());
        // There is one invoice after Reset, so this is its bare key and can be placed straight
        // into the count queries.
        const QString invoice = Texts(engine, QStringLiteral("select InvoiceNo from Invoice"));
        QCOMPARE(Texts(engine, QStringLiteral("select InvoiceNumber || '/' || RecordLocator from Invoice")),
                 QStringLiteral("1/ABC123"));
        // Three bookings with two segments each make six segments; the other tables have one row
        // per booking. Counting by Invoice_LinkNo also shows that the children carry the key of
        // the saved invoice.
        for (const auto &[table, count] : {std::pair{"Booking", "3"}, {"Segments", "6"}, {"AgentBkg", "3"},
                                          {"UDIDS", "3"}, {"PayDtl", "3"}})
            QCOMPARE(Texts(engine, QStringLiteral("select count(*) from %1 where Invoice_LinkNo=%2")
                                       .arg(QLatin1String(table), invoice)),
                     QLatin1String(count));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from PayDtl d join Booking b on "
                                              "b.BookingNo=d.Booking_LinkNo join TaxDetail t on "
                                              "t.Booking_LinkNo=b.BookingNo")),
                 QStringLiteral("3"));
        // Connected segments make one city pair per booking.
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from CityPair")), QStringLiteral("3"));

        // A number taken: nothing kept, the record closed.
        auto again = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(&client->Connection);
        // Number 1 went to the invoice saved above, so this commit has to fail. Had its rows
        // stayed, the counts below would be 5 bookings and 2 payments instead of 3 and 1.
        BuildInvoice(*again, 1, 2);
        QCOMPARE(RaisedText([&] { again->CommitTransaction(); }),
                 QStringLiteral("Error Saving Invoice: Invoice Number Already Exists."));
        QVERIFY(!again->InTransaction());
        QVERIFY(!again->MainQueryDataset()->Active());
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Booking")), QStringLiteral("3"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Payment")), QStringLiteral("1"));
    }

    void loadCopyAndCardNumber_data() { EngineRows(); }
    void loadCopyAndCardNumber()
    {
        QFETCH(TSqlEngine, engine);
        Reset(engine);
        auto client = LogIn(engine);
        auto inv = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(&client->Connection);
        inv->StartTransaction();
        qint64 recNo = 0, number = 4;
        inv->InsertInvoice(recNo, 100, QDateTime(QDate(2026, 6, 1), QTime()), 1, QString(), QString(), QString(), -1,
                           QStringLiteral("O"), QStringLiteral("S"), number, QDateTime(), QString(), -1, QString());
        // The gap between 3 and 7 tells the highest index plus one, which is 8, from the row count
        // plus one, which would be 3.
        for (int index : {3, 7}) {
            TNewBookingValues v;
            v.IndexNo = index;
            v.SubmitTo = QStringLiteral("A");
            v.StartTicketNo = QStringLiteral("07%1").arg(index);
            v.ClientPayStatus = QStringLiteral("O");
            v.VendorPayStatus = QStringLiteral("O");
            v.TotalFare = 1000 * index;
            v.QuorvelCC = QStringLiteral("4111111111111111");
            qint64 booking = -1;
            inv->InsertBookingFull(booking, -1, v);
        }
        inv->CommitTransaction();
        const qint64 key = inv->RecNo();
        QVERIFY(key > 0);

        // Read back over the server: the next booking follows the highest.
        inv->LoadInvoice(key, false);
        TClientDataSet &b = inv->BookingCDS();
        QCOMPARE(b.RecordCount(), 2);
        b.Append();
        b.Post();
        QCOMPARE(b.FieldByName(QStringLiteral("IndexNo"))->AsInteger(), 8);
        // The card number stays masked on the client; the server refuses it
        // to a clerk without the right and logs nothing.
        b.First();
        QVERIFY(!b.FieldByName(QStringLiteral("QuorvelCCNo"))->AsString().contains(QStringLiteral("4111111111111111")));
        QCOMPARE(RaisedText([&] { inv->DecryptCCNo(0, 0); }), QStringLiteral("No Permission To View Full CC Number"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from ChangeLog where LogAction='View Encrypted Field'")),
                 QStringLiteral("0"));

        // Copied into a refund through the server's copy.
        auto refund = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(&client->Connection);
        refund->NewInvoice(QStringLiteral("R"), false);
        // Starts as true so that the check below proves the copy cleared it; the bookings above
        // never set ClientPaidByCC. The -1 passed as booking key copies all the bookings.
        bool paidByCC = true;
        refund->CopyInvoice(key, -1, QStringLiteral("R"), paidByCC);
        QVERIFY(!paidByCC);
        QStringList fares;
        TClientDataSet &rb = refund->BookingCDS();
        for (rb.First(); !rb.Eof(); rb.Next())
            fares << rb.FieldByName(QStringLiteral("TotalFare"))->AsString();
        QCOMPARE(fares.join(u' '), QStringLiteral("-3000 -7000"));
    }

    void writeWhoseAnswerIsLostRunsOnce_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("statusSql");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " void of an invoice"))
                << e << "VoidInvoice" << "select PayStatus_LinkCode from Invoice where InvoiceNo=11";
            // Run twice, the void of a booking would restore it.
            QTest::newRow(qPrintable(n + " void of a booking"))
                << e << "VoidBooking" << "select ClientPayStatus_LinkCode from Booking where BookingNo=21";
            // Run twice, the number would move on by two.
            QTest::newRow(qPrintable(n + " number draw"))
                << e << "GetNextInvoiceNumber" << "select SalesInvoiceNextNo from Branch";
        }
    }
    void writeWhoseAnswerIsLostRunsOnce()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, method);
        QFETCH(QString, statusSql);
        Reset(engine);
        TLoginFixture &f = Fixture(engine);
        // Inserted by SQL with status O, so that a void shows as V. The keys 11 and 21 are the
        // ones the status queries in the data rows ask for.
        f.Exec("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceNumber, InvoiceType_LinkCode, "
               "PayStatus_LinkCode, IssueDate, PartPayAmt) values (11, 1, 1, 6, 'S', 'O', '2026-06-01', 0)");
        f.Exec("insert into Booking (BookingNo, Invoice_LinkNo, StartingTicketNo, Agency_LinkNo, SubmitTo_LinkCode, "
               "ClientPayStatus_LinkCode, VendorPayStatus_LinkCode) values (21, 11, '0142', 1, 'A', 'O', 'O')");
        // Declared before the client, whose reconnect handler counts into it.
        int reconnects = 0;
        auto client = LogIn(engine, &reconnects);
        auto inv = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(&client->Connection);

        // With drops at 1, the first hooked call closes the session; a further call would find 0
        // and answer normally. The hook runs on the server's side, hence the atomics.
        std::atomic<int> drops{1}, runs{0};
        auto &store = m_server->Server().Store();
        const QString hooked = QStringLiteral("TdmServerInvoice.") + method;
        // Called once the server method has run, so closing the session here loses the answer and
        // not the write.
        store.SetAfterCall(hooked, [&](TTransportCallContext &c, void *, const TTransportValue &,
                                       const TTransportValues &) {
            ++runs;
            if (drops.fetch_sub(1) > 0) {
                c.Session().Close();
                // Waits up to 1000 times 5 ms, about five seconds, so that the hook does not
                // return while the answer could still go out.
                for (int i = 0; i < 1000 && c.Session().IsOpen(); ++i)
                    QThread::msleep(5);
            }
        });
        qint64 drawn = 0;
        const QString failure = RaisedText([&] {
            if (method == u"VoidInvoice")
                inv->VoidInvoice(11, 1);
            else if (method == u"VoidBooking")
                inv->VoidBooking(21);
            else
                drawn = inv->GetNextInvoiceNumber(QStringLiteral("S"), 1);
        });
        // The hook refers to locals of this test, so it is removed before the checks, any of which
        // may leave the function early.
        store.SetAfterCall(hooked, {});
        QCOMPARE(failure, QString());
        // One reconnect proves that the connection was lost and restored; one run proves that the
        // write was not carried out again afterwards.
        QCOMPARE(reconnects, 1);
        QCOMPARE(runs.load(), 1);
        // The counter starts at 1, so one draw returns 1 and leaves 2, while a second draw would
        // leave 3.
        QCOMPARE(Texts(engine, statusSql), method == u"GetNextInvoiceNumber" ? QStringLiteral("2") : QStringLiteral("V"));
        if (method == u"GetNextInvoiceNumber")
            QCOMPARE(drawn, qint64(1));
    }
};

QTEST_GUILESS_MAIN(tst_LocalInvoiceThreeTier)
#include "tst_LocalInvoiceThreeTier.moc"
