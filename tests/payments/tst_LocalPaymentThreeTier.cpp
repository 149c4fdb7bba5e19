/*
 * Sends payments from two client modules through a running three-tier server and checks the
 * outcome with SQL run straight on the database. The setup builds a login fixture for each engine,
 * with one user per payment permission level, and starts the server last. A test then seeds its
 * engine, logs a clerk in, creates a module on that clerk's connection and compares the stored
 * rows with what the module reported. The databases are shared by the tests, so a test must call
 * Seed before it relies on any row count. Teardown runs the other way round: server, connection
 * pools, fixtures.
 */
#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "setup/SetupFixture.h"

#include "database/pools/TDatabaseConnectionPool.h"
#include "payments/client/TDMLocalNewPayment.h"
#include "payments/client/TDMLocalPayment.h"

#include <QTemporaryDir>

// server modules: the newer module saving a payment that closes a booking
// and voiding it again, what each payment permission level lets through
// with the server's text, and the batch of the first-generation module.
class tst_LocalPaymentThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by int(TSqlEngine). A slot is filled only for an engine that
    // TestDatabases::Engines() lists, so Db must not be called for another one: it dereferences
    // the pointer unchecked.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    // The level is part of the user name, so the setup and Clerk arrive at the same name without a
    // lookup: level 4 is PAYLEVEL4.
    static QString UserOf(int Level) { return QStringLiteral("PAYLEVEL%1").arg(Level); }
    // The client returned owns the connection that the modules are created on, so a test keeps it
    // in a variable declared before the module; locals are destroyed in reverse order and the
    // module goes first.
    std::unique_ptr<TThreeTierServer::TClient> Clerk(TSqlEngine E, int Level)
    {
        return m_server->LogIn(m_aliases[int(E)], UserOf(Level), kRight);
    }
    TLoginFixture &Db(TSqlEngine E) { return *m_engines[int(E)]; }
    QString Text(TSqlEngine E, const QString &Sql) { return Db(E).Value(Sql).toString(); }
    // Puts one client, one invoice and one open booking in place. Bank, agency and user rows are
    // not touched, because initTestCase inserts them once for the whole run.
    void Seed(TSqlEngine E)
    {
        // Detail tables come before the tables they link to, such as PayDtl before Payment and
        // Booking before Invoice, so no row is left pointing at a deleted one on the way.
        for (const char *t : {"PayDtl", "DepositDtl", "JEDtl", "JE", "Payment", "Booking", "Invoice", "Profile"})
            Db(E).Exec(QStringLiteral("delete from %1").arg(QLatin1String(t)));
        Db(E).Exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, UnappliedBalance) "
                                  "values (100, 1, 'C', 0)"));
        Db(E).Exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Client_LinkNo, "
                                  "PayStatus_LinkCode, InvoiceType_LinkCode, PartPayAmt) values (10, 1, 510, 100, 'O', "
                                  "'S', 0)"));
        // The fare of 15000 equals the amount SaveReceipt pays, and both pay statuses start as
        // 'O', so a change to 'C' can be put down to the payment.
        Db(E).Exec(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, TotalFare, "
                                  "ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, ClientPaidByCC) values (11, 1, "
                                  "10, 15000, 'O', 'O', 'N')"));
    }
    // A client receipt of 150.00 paying booking 11, through the newer module.
    static qint64 SaveReceipt(TDMLocalNewPayment &M)
    {
        // NewPayment leaves the new row open for editing, which is why the fields below are set
        // without an Append and a single Post ends the edit. The key is known before the save, so
        // it can be returned after ApplyUpdates.
        const qint64 key = M.NewPayment();
        TClientDataSet &pay = *M.MainQueryDataset();
        // Amounts are whole hundredths, 15000 for 150.00. appExCr is 0 because the one detail
        // below takes the full amount.
        const QVariantMap values{{"bank_LinkNo", 1},       {"profile_LinkNo", 100}, {"profileType_LinkCode", "C"},
                                 {"amount", 15000},       {"equivAmount", 15000},  {"convRate", 10000},
                                 {"appExCr", 0},          {"paymentDate", QDateTime(QDate(2026, 6, 1), QTime())}};
        // QVariantMap is sorted by key, so the fields are set in the order amount, appExCr,
        // bank_LinkNo and so on, not in the order written above.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            pay.FieldByName(it.key())->SetValue(it.value());
        pay.Post();
        // The header is posted before its detail is appended, and the detail row names the invoice
        // and the booking but not the payment.
        M.PayDtlCDS().Append();
        M.PayDtlCDS().FieldByName(QStringLiteral("invoice_LinkNo"))->SetAsLargeInt(10);
        M.PayDtlCDS().FieldByName(QStringLiteral("booking_LinkNo"))->SetAsLargeInt(11);
        M.PayDtlCDS().FieldByName(QStringLiteral("amount"))->SetAsLargeInt(15000);
        M.PayDtlCDS().Post();
        // Header and detail go to the server together here. A refusal leaves as an exception, so
        // the key is returned only after a successful save.
        M.ApplyUpdates(QStringLiteral("Payment"));
        return key;
    }

private slots:
    void initTestCase()
    {
        // The registry is redirected before any alias is added or the server is created. m_dir is
        // the first member, so its folder is removed after the other members are destroyed.
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("PAYLOC3"));
            TThreeTierServer::AddAgency(*f, 1);
            for (int level : {1, 2, 3, 4}) {
                const qint64 user = TThreeTierServer::AddUser(*f, UserOf(level), kRight, 1);
                // Item 5101 carries the level under test, while 5100 and 5103 are 2 for each user.
                // The four users therefore differ in one value: PAYLEVEL4 gets 5101=4, 5100=2,
                // 5103=2.
                for (auto [item, value] : {std::pair{5101, level}, std::pair{5100, 2}, std::pair{5103, 2}})
                    f->Exec(QStringLiteral("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, "
                                           "FieldIntValue, Agency_LinkNo) values (:U, :F, 0, :V, 1)"),
                            {{"U", user}, {"F", item}, {"V", value}});
            }
            // A second agency is needed as the owner of profile 900 in payeeOfAnotherAgency.
            TThreeTierServer::AddAgency(*f, 2);
            // Two banks, because firstGenerationBatch moves money from bank 1 to bank 2.
            f->Exec(QStringLiteral("insert into Bank (BankNo, Agency_LinkNo) values (1, 1)"));
            f->Exec(QStringLiteral("insert into Bank (BankNo, Agency_LinkNo) values (2, 1)"));
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The server must go before the pools are emptied and the fixtures dropped, or it could
        // still be using their connections.
        m_server.reset();
        // Count is read once as the bound of the loop, so releases that change it do not shorten
        // the run.
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        for (auto &f : m_engines)
            f.reset();
    }

    // The column left is the number of Payment rows after the void: 1 when the void is tracked and
    // the row stays, 0 when it is deleted.
    void newModuleSavesAndVoids_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("track");
        QTest::addColumn<QString>("left");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " tracked")) << e << true << QStringLiteral("1");
            QTest::newRow(qPrintable(n + " untracked")) << e << false << QStringLiteral("0");
        }
    }
    // Takes one receipt through save, reload, the two lookups and the void. Tracked or not, the
    // void must reopen the booking and remove the detail; the two cases differ in the payment row.
    void newModuleSavesAndVoids()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, track);
        QFETCH(QString, left);
        Seed(engine);
        auto clerk = Clerk(engine, 2);
        auto m = TDMBaseLocalDatasnap::Create<TDMLocalNewPayment>(&clerk->Connection);
        // Makes sure the module is not served inside this process, as otherwise the test would
        // pass without the server being involved.
        QVERIFY(!m->LocalAppServer());
        const qint64 key = SaveReceipt(*m);
        QVERIFY(key > 0);
        // No where clause is needed, since Seed leaves a single booking.
        QCOMPARE(Text(engine, QStringLiteral("select ClientPayStatus_LinkCode from Booking")), QStringLiteral("C"));
        QCOMPARE(m->LoadPayment(key, false), key);
        QCOMPARE(m->PayDtlCDS().RecordCount(), 1);
        QCOMPARE(m->FindCheckNo(1, 1001), false);
        // The text goes in filled so that the check can show two things: the answer is false, and
        // a false answer brings the caller's own text back unchanged.
        QString msg = QStringLiteral("as sent");
        QCOMPARE(m->CheckVoidPayment(key, msg), false);
        QCOMPARE(msg, QStringLiteral("as sent"));
        QVERIFY(m->VoidPayment(key, track));
        QCOMPARE(Text(engine, QStringLiteral("select ClientPayStatus_LinkCode from Booking")), QStringLiteral("O"));
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Payment")), left);
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from PayDtl")), QStringLiteral("0"));
        // The server's exception text has to reach the client exactly, with nothing added before
        // or after it.
        QCOMPARE(RaisedText([&] { m->VoidPayment(999999, true); }), QStringLiteral("Payment not found"));
    }

    // A deposit or withdrawal sent straight to the newer server module may
    // not name another agency's profile as its payee; the agency's own
    // profile, or none, is taken.
    void payeeOfAnotherAgency_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("payType");
        QTest::addColumn<qint64>("payee");
        QTest::addColumn<QString>("message");
        // An empty message in a row means the save must succeed; the same convention holds in
        // permissionLevels.
        const QString refused = QStringLiteral("The payee is not a profile of this agency.");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Type 3 is the deposit and type 4 the withdrawal. Payee 900 belongs to agency 2, 110
            // to the clerk's agency 1, and 0 stands for leaving the payee out.
            QTest::newRow(qPrintable(n + "deposit to another agency's profile")) << e << 3 << qint64(900) << refused;
            QTest::newRow(qPrintable(n + "withdrawal from another agency's profile")) << e << 4 << qint64(900) << refused;
            QTest::newRow(qPrintable(n + "deposit to the agency's own profile")) << e << 3 << qint64(110) << QString();
            QTest::newRow(qPrintable(n + "withdrawal without a payee")) << e << 4 << qint64(0) << QString();
        }
    }
    void payeeOfAnotherAgency()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, payType);
        QFETCH(qint64, payee);
        QFETCH(QString, message);
        Seed(engine);
        // Profiles 110 and 900 share name, type and balance and differ in number and agency, so a
        // refusal of 900 alone points to the agency.
        Db(engine).Exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode, "
                                       "UnappliedBalance) values (110, 1, 'Deposits and Withdrawals', 'O', 0)"));
        Db(engine).Exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode, "
                                       "UnappliedBalance) values (900, 2, 'Deposits and Withdrawals', 'O', 0)"));
        auto clerk = Clerk(engine, 2);
        auto m = TDMBaseLocalDatasnap::Create<TDMLocalNewPayment>(&clerk->Connection);
        QVERIFY(!m->LocalAppServer());
        m->NewPayment();
        TClientDataSet &pay = *m->MainQueryDataset();
        // The sign follows the direction of the money: 2500 into the bank for a deposit, -2500 for
        // a withdrawal.
        const qint64 amount = payType == 3 ? 2500 : -2500;
        const QVariantMap values{{"payType_LinkNo", payType}, {"payMethod_LinkNo", 0},   {"bank_LinkNo", 1},
                                 {"profileType_LinkCode", "O"}, {"amount", amount},     {"equivAmount", amount},
                                 {"convRate", 10000},          {"appExCr", 0},
                                 {"paymentDate", QDateTime(QDate(2026, 6, 10), QTime())}};
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            pay.FieldByName(it.key())->SetValue(it.value());
        // With payee 0 the field is never assigned, so the server sees a missing payee and not a
        // link to profile 0.
        if (payee != 0)
            pay.FieldByName(QStringLiteral("profile_LinkNo"))->SetAsLargeInt(payee);
        pay.Post();
        const QString raised = RaisedText([&] { m->ApplyUpdates(QStringLiteral("Payment")); });
        if (message.isEmpty())
            QCOMPARE(raised, QString());
        else
            QVERIFY2(raised.contains(message), qPrintable(raised));
        // Counting the stored rows shows that a refused save kept nothing. Seed emptied Payment,
        // so one row can only be this test's.
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Payment where PayType_LinkNo=%1").arg(payType)),
                 message.isEmpty() ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Payment where Profile_LinkNo=900")), QStringLiteral("0"));
    }

    void permissionLevels_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // The const char arguments are stored by QTestData as QString, which matches the
            // column types that QFETCH asks for.
            auto row = [&](const char *Name, int Level, const char *Action, const char *Message) {
                QTest::newRow(qPrintable(n + QLatin1Char(' ') + QLatin1String(Name))) << e << Level << Action << Message;
            };
            row("create saves", 4, "save", "");
            row("create cannot void", 4, "void tracked", "No permission to void payments.");
            row("read/write voids tracked", 1, "void tracked", "");
            row("read/write cannot delete", 1, "void untracked", "No permission to void payments.");
            // The server refuses the new record's read before any save.
            row("none cannot open a payment", 3, "save", "No permission to view payments.");
        }
    }
    // The receipt is saved by the level 2 user first, so there is something to void even for a
    // level that may not create one.
    void permissionLevels()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, level);
        QFETCH(QString, action);
        QFETCH(QString, message);
        Seed(engine);
        qint64 key = 0;
        {
            // The owner's login is confined to this block and ends before the clerk logs in. The
            // temporary module lives until SaveReceipt has returned.
            auto owner = Clerk(engine, 2);
            key = SaveReceipt(*TDMBaseLocalDatasnap::Create<TDMLocalNewPayment>(&owner->Connection));
        }
        auto clerk = Clerk(engine, level);
        auto m = TDMBaseLocalDatasnap::Create<TDMLocalNewPayment>(&clerk->Connection);
        const QString raised = RaisedText([&] {
            if (action == u"save") {
                // The owner's receipt has already closed booking 11, so it is set back to open for
                // the clerk's receipt to pay it again.
                Db(engine).Exec(QStringLiteral("update Booking set ClientPayStatus_LinkCode='O'"));
                SaveReceipt(*m);
            } else {
                m->VoidPayment(key, action == u"void tracked");
            }
        });
        if (message.isEmpty())
            QCOMPARE(raised, QString());
        else
            QVERIFY2(raised.contains(message), qPrintable(raised));
        // A tracked void keeps the row with a zero amount, so leaving zeros out makes both kinds
        // of void count as 0. A second receipt gives 2, and a refused action leaves the owner's 1.
        const QString payments = Text(engine, QStringLiteral("select count(*) from Payment where Amount<>0"));
        if (action == u"save")
            QCOMPARE(payments, message.isEmpty() ? QStringLiteral("2") : QStringLiteral("1"));
        else
            QCOMPARE(payments, message.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"));
    }

    // The first-generation module's batch over the wire.
    void firstGenerationBatch_data() { EngineRows(); }
    void firstGenerationBatch()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        auto clerk = Clerk(engine, 2);
        auto m = TDMBaseLocalDatasnap::Create<TDMLocalPayment>(&clerk->Connection);
        QVERIFY(!m->LocalAppServer());
        // New payments are numbered downwards from -2 within the module. The rollback below drops
        // these two, so they are not among the rows counted later.
        QCOMPARE(m->LoadPayment(-1, false), qint64(-2));
        QCOMPARE(m->LoadPayment(-1, false), qint64(-3));
        m->RollbackTransaction();
        const QDate day(2026, 6, 1);
        // One transfer is two payments in one transaction: transfer(25000, "") takes -25000 from
        // bank 1 as type 4 and puts 25000 into bank 2 as type 3. With a check number the first leg
        // becomes type 2 with method 2.
        auto transfer = [&](qint64 Amount, const QString &CheckNo) {
            m->StartTransaction();
            m->InsertPay(CheckNo.isEmpty() ? 4 : 2, -Amount, 1, day, CheckNo.isEmpty() ? 6 : 2, 0, QString(), CheckNo,
                         QString(), QString(), QString(), -1);
            m->InsertPay(3, Amount, 2, day, 6, 0, QString(), QString(), QString(), QString(), QString(), -1);
            m->CommitTransaction();
        };
        transfer(25000, QString());
        transfer(100, QStringLiteral("1001"));
        // Two transfers of two payments each.
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Payment")), QStringLiteral("4"));
        // The same check number again: refused, the batch over, nothing kept.
        const QString raised = RaisedText([&] { transfer(300, QStringLiteral("1001")); });
        QVERIFY2(raised.startsWith(QLatin1String("Error Saving Payment/JE: ")), qPrintable(raised));
        // After the failure the module must be out of its transaction with its dataset closed, and
        // the count of 4 shows that neither leg of the third transfer was stored.
        QVERIFY(!m->InTransaction());
        QVERIFY(!m->GetMainQueryDataset()->Active());
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Payment")), QStringLiteral("4"));
    }
};

// A guiless main is enough because nothing here needs widgets. The .moc include below is required
// since the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_LocalPaymentThreeTier)
#include "tst_LocalPaymentThreeTier.moc"
