/*
 * Starts an application server over a prepared database per engine and lets logged-in clients run
 * the traveler, inventory and card searches through it. Setup redirects the registry store, builds
 * fixtures, clerks and aliases, and starts the server last; teardown begins with the server. Each
 * test logs in anew, creates a client module on that connection, calls PrepareQuery, sets
 * parameters by name, calls RunQuery and compares the key column of the main dataset. The tests
 * share the rows inserted in setup, so a row added for one search can change the answer of
 * another.
 */
#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "setup/SetupFixture.h"

#include "database/pools/TDatabaseConnectionPool.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/Params.h"
#include "profiles/client/TDMLocalTravelerQuery.h"
#include "reservation/client/TDMLocalInventoryQuery.h"
#include "reservation/client/TDMLocalResCardQuery.h"
#include "support/SortedColumn.h"

#include <QTemporaryDir>
#include <QUuid>

// The traveler and inventory searches three-tier: the application server on
// loopback, a logged-in connection, the client modules reached by class name
// and answering as they do in process.
class tst_CustomerSearchThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // This array and m_aliases are indexed by the engine's integer value, which must therefore be
    // 0 or 1. The server is declared after the fixtures, so it is destroyed before them even if
    // cleanupTestCase has not run.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    // The name and kRight must be the ones given to AddClerk in initTestCase. The caller owns the
    // client and has to keep it for as long as a module uses its Connection.
    std::unique_ptr<TThreeTierServer::TClient> Login(TSqlEngine e)
    {
        return m_server->LogIn(m_aliases[int(e)], QStringLiteral("TRIPCLERK"), kRight);
    }

private slots:
    void initTestCase()
    {
        // Both roots are pointed at files in the temporary directory before anything else is set
        // up, so that what is stored from here on lands there and not in the settings of the
        // machine or the user.
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("CUST3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Trips', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            TThreeTierServer::AddClerk(*f, QStringLiteral("TRIPCLERK"), kRight, 1);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
            f->Exec("insert into Passenger (PassengerNo, Agency_LinkNo, Name, FirstName, FirstNameUpper, LastName, "
                    "LastNameUpper) values (1, 1, 'Anna Smith', 'Anna', 'ANNA', 'Smith', 'SMITH')");
            f->Exec("insert into Passenger (PassengerNo, Agency_LinkNo, Name, FirstName, FirstNameUpper, LastName, "
                    "LastNameUpper) values (2, 1, 'Ben Jones', 'Ben', 'BEN', 'Jones', 'JONES')");
            // Links Anna to profile 40, the number that travelers expects in AssociatedProfileNo.
            // No Profile row is inserted here, so the number has to come from the link. Ben gets
            // no link.
            f->Exec("insert into ProfilePassenger (ProfilePassengerNo, Agency_LinkNo, Profile_LinkNo, Passenger_LinkNo) "
                    "values (1, 1, 40, 1)");
            f->Exec("insert into Inventory (InventoryNo, Agency_LinkNo, InventoryID) values (10, 1, 'ALPHA')");
            f->Exec("insert into Inventory (InventoryNo, Agency_LinkNo, InventoryID) values (11, 1, 'BETA')");
            // Both detail lines belong to inventory 10 and none to 11. A search that joined the
            // lines without need would show 10 twice and, with an inner join, lose 11.
            f->Exec("insert into InventoryDetail (InventoryDetailNo, Agency_LinkNo, Inventory_LinkNo, Description, "
                    "Quantity) values (100, 1, 10, 'Inside cabin', 5)");
            f->Exec("insert into InventoryDetail (InventoryDetailNo, Agency_LinkNo, Inventory_LinkNo, Description, "
                    "Quantity) values (101, 1, 10, 'Ocean view', 2)");
            f->Exec("insert into ResCard (ResCardNo, Agency_LinkNo, TripTitle) values (1, 1, 'Cruise')");
            f->Exec("insert into ResCard (ResCardNo, Agency_LinkNo, TripTitle) values (2, 1, 'Safari')");
            // Only card 2 gets a destination and only card 1 gets a log row below, so each of the
            // two criteria has one card to find and one to leave out.
            f->Exec("insert into ResCardDestination (ResCardDestinationNo, Agency_LinkNo, ResCard_LinkNo, Destination) "
                    "values (1, 1, 2, 'Nairobi')");
            f->Exec("insert into ChangeLog (ChangeLogNo, TableName, Time_Stamp, LogAction, RecNo, Agency_LinkNo, LoginName) "
                    "values (90001, 'RESCARD', :T, 'Update', 1, 1, 'TRIPCLERK')",
                    {{"T", QDateTime(QDate(2026, 3, 3), QTime(9, 0))}});
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The server works on the fixtures' databases, so it goes first, then the pooled
        // connections, and the fixtures last.
        m_server.reset();
        // Count is read once per pool and n runs down from it, so the loop ends after that many
        // calls whatever ReleaseTag does to the pool.
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        for (auto &f : m_engines)
            f.reset();
    }

    void travelers_data() { EngineRows(); }
    void travelers()
    {
        QFETCH(TSqlEngine, engine);
        // Declared before dm, which is given a pointer to its Connection, so that the client is
        // destroyed after the module.
        auto client = Login(engine);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalTravelerQuery>(&client->Connection);
        // Were the module to answer in process, the test could pass without the server taking
        // part.
        QVERIFY(!dm->LocalAppServer());
        dm->PrepareQuery();
        // In lower case and cut short, the value must still find Smith, and it must leave out
        // Jones.
        dm->ParamByName(QStringLiteral("LastName")).SetValue(QStringLiteral("smi"));
        dm->RunQuery();
        TClientDataSet &ds = *dm->MainQueryDataset();
        QCOMPARE(SortedColumn(ds, QStringLiteral("PassengerNo")), QList<qint64>{1});
        // SortedColumn has read through the dataset, so its position is set back to the first row
        // before a field is read.
        ds.First();
        QCOMPARE(ds.FieldByName(QStringLiteral("AssociatedProfileNo"))->AsLargeInt(), qint64(40));
    }

    // A detail criterion alone joins the detail lines; without one, a row per inventory.
    void inventory_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QList<qint64>>("rows");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " no detail criterion")) << e << QString() << QList<qint64>{10, 11};
            QTest::newRow(qPrintable(n + " detail description")) << e << QStringLiteral("ocean VIEW") << QList<qint64>{10};
        }
    }
    void inventory()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, detail);
        QFETCH(QList<qint64>, rows);
        auto client = Login(engine);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalInventoryQuery>(&client->Connection);
        QVERIFY(!dm->LocalAppServer());
        dm->PrepareQuery();
        dm->ParamByName(QStringLiteral("includeCols")).SetValue(QStringLiteral("InventoryNo,i_InventoryID"));
        // Without a detail the parameter is not touched, not even with an empty string, and stays
        // as PrepareQuery left it.
        if (!detail.isEmpty())
            dm->ParamByName(QStringLiteral("DetailDescription")).SetValue(detail);
        dm->RunQuery();
        QCOMPARE(SortedColumn(*dm->MainQueryDataset(), QStringLiteral("InventoryNo")), rows);
    }

    // A destination criterion over the application server.
    void resCards_data() { EngineRows(); }
    void resCards()
    {
        QFETCH(TSqlEngine, engine);
        auto client = Login(engine);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalResCardQuery>(&client->Connection);
        QVERIFY(!dm->LocalAppServer());
        dm->PrepareQuery();
        dm->ParamByName(QStringLiteral("includeCols")).SetValue(QStringLiteral("resCardNo,rc_tripTitle"));
        // The stored value is 'Nairobi', so the match has to ignore case. Card 1 has no
        // destination and must stay out.
        dm->ParamByName(QStringLiteral("destination")).SetValue(QStringLiteral("nairobi"));
        dm->RunQuery();
        QCOMPARE(SortedColumn(*dm->MainQueryDataset(), QStringLiteral("resCardNo")), QList<qint64>{2});
    }

    // The change-history child narrows the cards over the application server.
    void changedCards_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QList<qint64>>("cards");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // The log row of card 1 is stamped 3 March at 9:00: a range from midnight on 2 March
            // includes it, one from midnight on 4 March does not. Card 2 has no log row and
            // appears in neither.
            QTest::newRow(qPrintable(n + " changed since")) << e << QDateTime(QDate(2026, 3, 2), QTime(0, 0))
                                                            << QList<qint64>{1};
            QTest::newRow(qPrintable(n + " nothing changed since")) << e << QDateTime(QDate(2026, 3, 4), QTime(0, 0))
                                                                    << QList<qint64>{};
        }
    }
    void changedCards()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QDateTime, from);
        QFETCH(QList<qint64>, cards);
        auto client = Login(engine);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalResCardQuery>(&client->Connection);
        dm->PrepareQuery();
        dm->ParamByName(QStringLiteral("includeCols")).SetValue(QStringLiteral("resCardNo,rc_tripTitle"));
        // Set on the card search itself and not on a child, so the narrowing depends on the value
        // reaching the history search.
        dm->ParamByName(QStringLiteral("modifyDateFrom")).SetValue(from);
        dm->RunQuery();
        TClientDataSet &ds = *dm->MainQueryDataset();
        // An inactive dataset counts as no cards, which covers the row where nothing has changed.
        QCOMPARE(ds.Active() ? SortedColumn(ds, QStringLiteral("resCardNo")) : QList<qint64>{}, cards);
    }
};

QTEST_GUILESS_MAIN(tst_CustomerSearchThreeTier)
#include "tst_CustomerSearchThreeTier.moc"
