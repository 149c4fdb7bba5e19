/*
 * Runs the profile search against a real application server, started in this process, for the
 * database engines the test setup offers. initTestCase builds one database per engine, adds a
 * clerk and an alias to each, and starts the server last. A test then logs in through an alias,
 * creates the client module on that connection, calls PrepareQuery, fills parameters, calls
 * RunQuery and reads the main dataset. The tests share the same few rows and change none of them,
 * so they do not depend on each other's order.
 */
#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "setup/SetupFixture.h"

#include "database/pools/TDatabaseConnectionPool.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/Params.h"
#include "profiles/client/TDMLocalQMProfileQuery.h"
#include "support/SortedColumn.h"

#include <QTemporaryDir>
#include <QUuid>

// The profile search through the application server: the client module
// reached by class name, a communication criterion's union and the change
// status answered as in process.
class tst_QMProfileQueryThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Both arrays are indexed by the engine's integer value, which must therefore be 0 or 1. An
    // engine that is not offered leaves its slot null.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

private slots:
    void initTestCase()
    {
        // Both registry roots are redirected into the temporary directory before anything else
        // runs, so that the aliases and settings of this test stay away from the machine's own.
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("PROF3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Trips', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            // The same kRight is passed to LogIn in the tests; the two must agree for the login to
            // succeed.
            TThreeTierServer::AddClerk(*f, QStringLiteral("TRIPCLERK"), kRight, 1);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
            f->Exec("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, NameUpper) "
                    "values (1, 1, 'I', 'Anna Smith', 'ANNA SMITH')");
            f->Exec("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, NameUpper) "
                    "values (2, 1, 'C', 'Blue Company', 'BLUE COMPANY')");
            // Passenger 100 is tied to profile 1 and gets the same number as the profile itself.
            // Profile 1 can thus be reached by two routes, directly and through its passenger, and
            // the tests expect it once.
            f->Exec("insert into Passenger (PassengerNo, Agency_LinkNo, Name) values (100, 1, 'Anna Smith')");
            f->Exec("insert into ProfilePassenger (ProfilePassengerNo, Agency_LinkNo, Profile_LinkNo, Passenger_LinkNo) "
                    "values (1, 1, 1, 100)");
            f->Exec("insert into Communication (CommunicationNo, Agency_LinkNo, Profile_LinkNo, CommType_LinkNo, CommValue, "
                    "CommValueUpper) values (1, 1, 1, 2, '+1 (555) 1234567', '+1 (555) 1234567')");
            f->Exec("insert into Communication (CommunicationNo, Agency_LinkNo, Passenger_LinkNo, CommType_LinkNo, "
                    "CommValue, CommValueUpper) values (2, 1, 100, 2, '+1 (555) 1234567', '+1 (555) 1234567')");
            f->Exec("insert into Communication (CommunicationNo, Agency_LinkNo, Profile_LinkNo, CommType_LinkNo, CommValue, "
                    "CommValueUpper) values (3, 1, 2, 2, '+1 (556) 7654321', '+1 (556) 7654321')");
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The server goes first, while the databases it serves still exist; then the pooled
        // connections are released, and last the fixtures. The loop count is taken from the pool
        // before releasing starts, so the loop ends whatever each call releases.
        m_server.reset();
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        for (auto &f : m_engines)
            f.reset();
    }

    void phone_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    void phone()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("TRIPCLERK"), kRight);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalQMProfileQuery>(&client->Connection);
        // Without this check the test could pass in process and prove nothing about the server.
        QVERIFY(!dm->LocalAppServer());
        dm->PrepareQuery();
        dm->ParamByName(QStringLiteral("includeCols")).SetValue(QStringLiteral("profileNo,pr_name"));
        // The bare digits must match the stored '+1 (555) 1234567'. Profile 2 ends in 7654321, so
        // it stays out.
        dm->ParamByName(QStringLiteral("phoneNumber")).SetValue(QStringLiteral("1234567"));
        dm->RunQuery();
        QCOMPARE(SortedColumn(*dm->MainQueryDataset(), QStringLiteral("profileNo")), QList<qint64>{1});
    }

    // The communications union sorted and paged through the application server.
    void sortedUnion_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("sortBy");
        QTest::addColumn<int>("startingRow");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<QList<qint64>>("profiles");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // Communication type 2 is on all three rows, yet the result is Blue Company, then Anna
            // Smith, with profile 1 listed once.
            QTest::newRow(qPrintable(n + "by name, descending")) << e << QStringLiteral("pr_name DESC") << 0 << 0
                                                                   << QList<qint64>{2, 1};
            // Rows count from 1: start 2 with one row skips profile 2 and leaves profile 1.
            QTest::newRow(qPrintable(n + "the second page")) << e << QStringLiteral("pr_name DESC") << 2 << 1
                                                               << QList<qint64>{1};
            // Descending type puts 'I' (profile 1) before 'C' (profile 2), although includeCols
            // does not ask for that column.
            QTest::newRow(qPrintable(n + "by a column not selected"))
                << e << QStringLiteral("pr_profileType_LinkCode DESC") << 0 << 0 << QList<qint64>{1, 2};
        }
    }
    void sortedUnion()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, sortBy);
        QFETCH(int, startingRow);
        QFETCH(int, rowCount);
        QFETCH(QList<qint64>, profiles);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("TRIPCLERK"), kRight);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalQMProfileQuery>(&client->Connection);
        dm->PrepareQuery();
        dm->ParamByName(QStringLiteral("includeCols")).SetValue(QStringLiteral("profileNo,pr_name"));
        dm->ParamByName(QStringLiteral("commType")).SetValue(QStringLiteral("2"));
        dm->ParamByName(QStringLiteral("SortBy")).SetValue(sortBy);
        // A row count of 0 means the case does not page, so both paging parameters stay unset.
        if (rowCount > 0) {
            dm->ParamByName(QStringLiteral("StartingRow")).SetValue(startingRow);
            dm->ParamByName(QStringLiteral("RowCount")).SetValue(rowCount);
        }
        dm->RunQuery();
        // Read in dataset order, not through SortedColumn as in phone, because the order itself is
        // under test.
        QList<qint64> found;
        TClientDataSet &ds = *dm->MainQueryDataset();
        for (ds.First(); !ds.Eof(); ds.Next())
            found << ds.FieldByName(QStringLiteral("profileNo"))->AsLargeInt();
        QCOMPARE(found, profiles);
    }
};

// No widgets are involved, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(tst_QMProfileQueryThreeTier)
#include "tst_QMProfileQueryThreeTier.moc"
