/*
 * Logs a clerk in to a running application server and calls the payment check and void through the
 * client proxy, once per engine. Each engine has its own login fixture and alias, while one server
 * serves both. The setup builds users and aliases before it starts the server; the cleanup goes
 * the other way, with the server first and the databases last. The test writes its records by SQL
 * and reads them back by SQL, so only the payment calls cross the connection.
 */
#include "../setup/SetupFixture.h"
#include "support/TestPasswords.h"
#include "framework/ThreeTierServer.h"

#include "platform/RegistryStore.h"
#include "proxy/TdmServerPaymentClient.h"

#include <QTemporaryDir>

// The payment checks and void as server-method calls of the payment client
// over the application server on loopback.
class tst_PaymentVoidThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // This array and the aliases are indexed by the engine's integer value, which therefore has to
    // be 0 or 1.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    TLoginFixture &Fixture(TSqlEngine e) { return *m_engines[int(e)]; }
    QString Text(TSqlEngine e, const char *Sql) { return Fixture(e).Value(QString::fromLatin1(Sql)).toString(); }

private slots:
    void initTestCase()
    {
        // The registry is moved to the temporary folder before any alias is added or the server is
        // created.
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("PAYVOID3"));
            TThreeTierServer::AddAgency(*f, 1);
            // A clerk who may change payments: voiding is a change.
            TThreeTierServer::Grant(*f, TThreeTierServer::AddUser(*f, QStringLiteral("PAYCLERK"), kRight, 1), {{5101, 1}});
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        m_server.reset();
        // The pools are emptied after the server has gone and before the fixtures are. The count
        // is read once, so the loop ends even if a call releases nothing.
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        for (auto &f : m_engines)
            f.reset();
    }

    void checkAndVoid_data() { EngineRows(); }
    void checkAndVoid()
    {
        QFETCH(TSqlEngine, engine);
        TLoginFixture &f = Fixture(engine);
        // The numbers fit together: a payment of 14000 is 4000 on invoice 10 and 10000 unapplied,
        // matching the invoice's PartPayAmt and the client's balance. The void must bring both to
        // 0.
        f.Exec("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode, UnappliedBalance) values "
               "(100, 1, 'Client', 'C', 10000)");
        f.Exec("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber, InvoiceType_LinkCode, "
               "PayStatus_LinkCode, PartPayAmt, IssueDate) values (10, 1, 100, 5, 'S', 'O', 4000, '2026-06-01')");
        f.Exec("insert into Payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, PayMethod_LinkNo, Profile_LinkNo, Amount, "
               "AppExCr, PaymentDate, Bank_LinkNo, CheckNo) values (50, 1, 1, 2, 100, 14000, 10000, '2026-06-01', 1, null)");
        f.Exec("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, ProfileType_LinkCode, Amount) "
               "values (1, 1, 50, 10, 'C', 4000)");

        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("PAYCLERK"), kRight);
        TdmServerPaymentClient payments(client->Connection.TransportClient(), false);

        QString msg;
        QVERIFY(payments.CheckVoidPayment(50, msg));
        QCOMPARE(msg, QStringLiteral("This Payment Represents A Partial Payment For One Or More Invoices.  Are You Sure You "
                                     "Want To Void?"));
        // The text is looked for inside the error rather than compared whole, so wording added
        // around it on the way does not matter.
        QVERIFY(RaisedText([&] { payments.CheckVoidPayment(987654, msg); }).contains(QLatin1String("Payment not found")));
        // The only payment has a null CheckNo, so no check can be found.
        QVERIFY(!payments.FindCheckNo(1, 7));
        // The tracked void keeps the payment row, which then reads 0Y, but deletes its detail.
        QVERIFY(payments.VoidPayment(50, true));
        QCOMPARE(Text(engine, "select Amount || Voided from Payment where PaymentNo=50"), QStringLiteral("0Y"));
        QCOMPARE(Text(engine, "select count(*) from PayDtl"), QStringLiteral("0"));
        QCOMPARE(Text(engine, "select PartPayAmt from Invoice where InvoiceNo=10"), QStringLiteral("0"));
        QCOMPARE(Text(engine, "select UnappliedBalance from Profile where ProfileNo=100"), QStringLiteral("0"));
    }
};

QTEST_GUILESS_MAIN(tst_PaymentVoidThreeTier)
#include "tst_PaymentVoidThreeTier.moc"
