/*
 * Starts an application server in the test process and calls it through the check writer's client
 * classes, then reads the result straight from the database of the engine under test. Setup has a
 * fixed order: the registry folder, then a database, agency, clerk and alias for each engine, and
 * last the server. The test logs in through the alias of its engine, and both client objects share
 * that one connection. Teardown goes the other way, from the server over the pools to the
 * databases.
 */
#include "../setup/SetupFixture.h"
#include "support/TestPasswords.h"
#include "framework/ThreeTierServer.h"

#include "platform/RegistryStore.h"
#include "proxy/TdmServerCheckWriterChecksClient.h"
#include "proxy/TdmServerCheckWriterClient.h"

#include <QTemporaryDir>

// A printed check's number written back into its payment, and the item
// kinds of the check layouts, as server-method calls of the check writer's
// clients over the application server on loopback.
class tst_CheckWriterThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by the engine's enum value, as m_aliases is, so those values have to be 0 and 1.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    TLoginFixture &Fixture(TSqlEngine e) { return *m_engines[int(e)]; }
    // Reads a single value past the server, so a check does not depend on the calls it is testing.
    QString Text(TSqlEngine e, const char *Sql) { return Fixture(e).Value(QString::fromLatin1(Sql)).toString(); }

private slots:
    void initTestCase()
    {
        // Has to come before the aliases are added and the server is made, so that both use the
        // temporary folder and not the machine's own settings.
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("CHECKS3"));
            TThreeTierServer::AddAgency(*f, 1);
            TThreeTierServer::AddClerk(*f, QStringLiteral("CHECKCLERK"), kRight, 1);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The server goes first, while the databases it works on still exist.
        m_server.reset();
        // Pooled connections are let go before the fixtures, which own the databases. Count is
        // read once at the start of the loop, so ReleaseTag runs as many times as there were
        // entries then.
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        for (auto &f : m_engines)
            f.reset();
    }

    void updateCheckNo_data() { EngineRows(); }
    void updateCheckNo()
    {
        QFETCH(TSqlEngine, engine);
        TLoginFixture &f = Fixture(engine);
        // Profile and bank go in before the payment that refers to them. The fixed numbers do not
        // clash between the data rows, since each engine has its own database.
        f.Exec("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) values (200, 1, 'Vendor', 'V')");
        f.Exec("insert into Bank (BankNo, Agency_LinkNo) values (1, 1)");
        f.Exec("insert into Payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, PayMethod_LinkNo, Profile_LinkNo, Amount, "
               "AppExCr, PaymentDate, Bank_LinkNo, CheckNo) values (50, 1, 2, 2, 200, -500, 0, '2026-06-01', 1, null)");

        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("CHECKCLERK"), kRight);
        TdmServerCheckWriterChecksClient checks(client->Connection.TransportClient(), false);
        checks.UpdateCheckNo(50, 9001);
        // Joining with a null gives null in SQL, so this text comes out only when both CheckNo and
        // CKCCNo were written.
        QCOMPARE(Text(engine, "select CheckNo || '/' || CKCCNo from Payment where PaymentNo=50"),
                 QStringLiteral("9001/9001"));
        // A payment that is not there is left alone.
        checks.UpdateCheckNo(987654, 9002);
        QCOMPARE(Text(engine, "select count(*) from Payment where CheckNo=9002"), QStringLiteral("0"));
        // A payment number beyond 32 bits reaches its own payment, not the
        // one its lower half would name.
        for (const char *no : {"6000000050", "1705032754"})
            f.Exec(QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, PayMethod_LinkNo, "
                                  "Profile_LinkNo, Amount, AppExCr, PaymentDate, Bank_LinkNo, CheckNo) values (%1, 1, 2, "
                                  "2, 200, -700, 0, '2026-06-02', 1, null)")
                       .arg(QLatin1String(no)));
        // 6000000050 less 4294967296 (2 to the power of 32) is 1705032754. Both payments exist, so
        // a number cut to 32 bits anywhere on the way would mark the second one and be noticed,
        // instead of finding nothing.
        checks.UpdateCheckNo(qint64(6000000050), 9003);
        QCOMPARE(Text(engine, "select cast(PaymentNo as varchar(20)) from Payment where CheckNo=9003"),
                 QStringLiteral("6000000050"));

        // The item kinds of the layouts: a line each, a carriage return alone.
        TdmServerCheckWriterClient layouts(client->Connection.TransportClient(), false);
        const QString kinds = layouts.GetCWItemList();
        // 48 carriage returns for 48 kinds: the last line is ended too.
        QCOMPARE(kinds.count(QLatin1Char('\r')), 48);
        QVERIFY(!kinds.contains(QLatin1Char('\n')));
        QVERIFY(kinds.startsWith(QStringLiteral("Amount In Words [1]\rAmount [2]\r")));
    }
};

// No window is opened, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(tst_CheckWriterThreeTier)
#include "tst_CheckWriterThreeTier.moc"
