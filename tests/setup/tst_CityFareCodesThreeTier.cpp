/*
 * Runs the city and fare code data modules against a TThreeTierServer that the test starts itself.
 * Setup points both registry roots into a temporary directory, builds for each engine a login
 * fixture with one agency and one user, registers an alias for it and then starts the server. The
 * test seeds rows through the fixture, logs in through the alias, works over the client's
 * connection and reads the outcome back through the fixture. Teardown goes the other way: server,
 * pooled connections, fixtures.
 */
#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "SetupFixture.h"

#include "database/pools/TDatabaseConnectionPool.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/ClientDataSet.h"
#include "setup/client/TDMLocalCityCode.h"
#include "setup/client/TDMLocalFareCode.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

// City and fare codes through the program's application server on loopback:
// the look-ups as server-method calls and a renamed fare code saved.
class tst_CityFareCodesThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by the engine's integer value, as m_aliases is, so that value must be 0 or 1.
    // Fixture() dereferences the slot unchecked and relies on initTestCase having filled it.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    TLoginFixture &Fixture(TSqlEngine e) { return *m_engines[int(e)]; }

private slots:
    void initTestCase()
    {
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("CITY3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Codes', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            TThreeTierServer::AddUser(*f, QStringLiteral("CODECLERK"), kRight, 1, 0);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        m_server.reset();
        // Count() is read once per pool, before the first release, so the number of passes does
        // not depend on how the releases change the count.
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        for (auto &f : m_engines)
            f.reset();
    }

    void codes_data() { EngineRows(); }
    void codes()
    {
        QFETCH(TSqlEngine, engine);
        TLoginFixture &f = Fixture(engine);
        f.Exec("insert into city (cityNo, city, cityName, stateCountry, countryCode, codeType, Agency_LinkNo) values "
               "(1000, 'BOS', 'Boston', 'MA', 'US', 'A', 1)");
        f.Exec("insert into city (cityNo, city, cityName, stateCountry, countryCode, codeType, Agency_LinkNo) values "
               "(1001, 'YUL', 'Montreal', 'QC', 'CA', 'A', 1)");
        f.Exec("insert into FareCode (FareCode, FareDesc, Agency_LinkNo) values ('BU', 'Business', 1)");
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("CODECLERK"), kRight);
        auto cities = TDMBaseLocalDatasnap::Create<TDMLocalCityCode>(&client->Connection);
        QVERIFY(!cities->LocalAppServer());
        // Boston's row has state MA but country US and yields no province, while Montreal under CA
        // yields QC. The lower-case arguments show that the look-ups ignore case.
        QCOMPARE(cities->GetCityProvince(QStringLiteral("BOS")), QString());
        QCOMPARE(cities->GetCityProvince(QStringLiteral("yul")), QStringLiteral("QC"));
        QCOMPARE(cities->GetCityName(QStringLiteral("bos"), QStringLiteral("A")), QStringLiteral("Boston"));

        auto fares = TDMBaseLocalDatasnap::Create<TDMLocalFareCode>(&client->Connection);
        fares->RunQuery();
        TClientDataSet &ds = *fares->MainQueryDataset();
        QVERIFY(ds.Locate(QStringLiteral("FareCode"), QStringLiteral("BU")));
        ds.Edit();
        ds.FieldByName(QStringLiteral("FareCode"))->SetAsString(QStringLiteral("BX"));
        ds.Post();
        fares->ApplyUpdates(QStringLiteral("Add/Modify Fare Codes"));
        QCOMPARE(f.Value("select FareCode || ':' || FareDesc from FareCode where Agency_LinkNo=1").toString(),
                 QStringLiteral("BX:Business"));
        // A count of 1 shows that the rename changed the BU row instead of adding a second one
        // beside it.
        QCOMPARE(f.Value("select count(*) from FareCode").toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_CityFareCodesThreeTier)
#include "tst_CityFareCodesThreeTier.moc"
