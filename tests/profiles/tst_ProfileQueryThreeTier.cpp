/*
 * Runs queries from client data modules through a server the test starts itself, against one
 * prepared database per engine. The setup fills the databases and registers an alias for each
 * before the server is created, and the tests share all of that. A test logs in through the alias
 * of its engine, creates a client module on that connection, sets parameters between PrepareQuery
 * and RunQuery, and reads the answer from MainQueryDataset. The cleanup takes things down in the
 * opposite order, server first and databases last.
 */
#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "setup/SetupFixture.h"

#include "database/pools/TDatabaseConnectionPool.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/Params.h"
#include "profiles/ProfileSearchFixture.h"
#include "profiles/client/TDMLocalProfileQuery.h"
#include "profiles/client/TDMLocalSelectProfile.h"
#include "profiles/client/TdmLocalAirlineProfile.h"

#include <QTemporaryDir>
#include <QUuid>

// The profile search and the airline list through the application server:
// the picker's phone search (Adams Leisure matches by its own and its
// traveler's phone) sorted by name, not selected, and paged, each profile once.
class tst_ProfileQueryThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by int(TSqlEngine), as is m_aliases, so the engines in use must have the values 0
    // and 1; another engine needs larger arrays.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

private slots:
    void initTestCase()
    {
        // Both registry roots move to files in the temporary directory first, so that what the
        // later steps keep there stays out of the machine's own settings.
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("PROFS3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Trips', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            TThreeTierServer::AddClerk(*f, QStringLiteral("TRIPCLERK"), kRight, 1);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
            // The fill takes a callback instead of a fixture, so the same rows go into whichever
            // engine this turn of the loop has prepared.
            ProfileSearchFixture::Fill([&](const QString &Sql, const QVariantMap &P) { f->Exec(Sql, P); });
            f->Exec("insert into Profile_Airline (Profile_AirlineNo, Name, AirlineNo, InterfaceID) "
                    "values (1, 'Oceanic Airlines', 815, 'OA')");
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The server must go before the pools are emptied and the fixtures are reset, since it
        // works on those databases.
        m_server.reset();
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        for (auto &f : m_engines)
            f.reset();
    }

    void phoneSearch_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("startingRow");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<QStringList>("phones");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // A row count of 0 means that no paging parameters are sent, so the whole answer is
            // expected.
            QTest::newRow(qPrintable(n + "all, by name"))
                << e << 0 << 0 << QStringList{QStringLiteral("+1 (555) 212-1000"), QStringLiteral("+44 (555) 212-3000")};
            // StartingRow counts from 1: with one row to a page, the second page starts at row 2
            // and holds just the second phone of the full list.
            QTest::newRow(qPrintable(n + "the second page")) << e << 2 << 1 << QStringList{QStringLiteral("+44 (555) 212-3000")};
        }
    }
    void phoneSearch()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, startingRow);
        QFETCH(int, rowCount);
        QFETCH(QStringList, phones);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("TRIPCLERK"), kRight);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(&client->Connection);
        // Makes sure the module does not answer from a local application server, which would let
        // the test pass without the connection being used.
        QVERIFY(!dm->LocalAppServer());
        dm->PrepareQuery();
        dm->ParamByName(QStringLiteral("includeCols")).SetValue(QStringLiteral("ProfileNo,Phone"));
        dm->ParamByName(QStringLiteral("AreaCode")).SetValue(QStringLiteral("555"));
        dm->ParamByName(QStringLiteral("Phone")).SetValue(QStringLiteral("212"));
        dm->ParamByName(QStringLiteral("SortBy")).SetValue(QStringLiteral("Name"));
        if (rowCount > 0) {
            dm->ParamByName(QStringLiteral("StartingRow")).SetValue(startingRow);
            dm->ParamByName(QStringLiteral("RowCount")).SetValue(rowCount);
        }
        dm->RunQuery();
        QStringList found;
        TClientDataSet &ds = *dm->MainQueryDataset();
        for (ds.First(); !ds.Eof(); ds.Next())
            found << ds.FieldByName(QStringLiteral("Phone"))->AsString();
        // Comparing whole lists checks the order too, and a profile returned twice would show as
        // an extra entry.
        QCOMPARE(found, phones);
    }

    // Pages asked through the application server one after another, then
    // back, hold the rows of the whole list at their places; the type code
    // repeats, so the key decides between equal rows.
    void pagesInTurn_data() { EngineRows(); }
    void pagesInTurn()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("TRIPCLERK"), kRight);
        // Runs one request on the given module, which may have served others before; a StartingRow
        // of 0 asks for the whole list.
        auto search = [&](TDMLocalProfileQuery &Dm, int StartingRow) {
            Dm.PrepareQuery();
            Dm.ParamByName(QStringLiteral("SortBy")).SetValue(QStringLiteral("ProfileType_LinkCode DESC"));
            if (StartingRow > 0) {
                Dm.ParamByName(QStringLiteral("StartingRow")).SetValue(StartingRow);
                Dm.ParamByName(QStringLiteral("RowCount")).SetValue(2);
            }
            Dm.RunQuery();
            QList<qint64> numbers;
            TClientDataSet &ds = *Dm.MainQueryDataset();
            for (ds.First(); !ds.Eof(); ds.Next())
                numbers << ds.FieldByName(QStringLiteral("ProfileNo"))->AsLargeInt();
            return numbers;
        };
        auto whole = TDMBaseLocalDatasnap::Create<TDMLocalProfileQuery>(&client->Connection);
        QVERIFY(!whole->LocalAppServer());
        const QList<qint64> all = search(*whole, 0);
        // Five rows at two to a page make three pages, so there is at least one page between the
        // first and the last.
        QVERIFY(all.size() >= 5);
        // A second module does the paging, so the request for the whole list is not part of its
        // sequence.
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalProfileQuery>(&client->Connection);
        // Rounds up to count a last page that is half full: 5 rows give 3 pages, and the last
        // starts at row 5 and is compared with the single row at index 4.
        const int pages = int((all.size() + 1) / 2);
        for (int p = 0; p < pages; ++p)
            QCOMPARE(search(*dm, p * 2 + 1), all.mid(p * 2, 2));
        // Going back starts with the last page again, so the same page is also asked for twice in
        // a row.
        for (int p = pages - 1; p >= 0; --p)
            QCOMPARE(search(*dm, p * 2 + 1), all.mid(p * 2, 2));
    }

    void airline_data() { EngineRows(); }
    void airline()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("TRIPCLERK"), kRight);
        auto dm = TDMBaseLocalDatasnap::Create<TdmLocalAirlineProfile>(&client->Connection);
        dm->PrepareQuery();
        dm->ParamByName(QStringLiteral("InterfaceID")).SetValue(QStringLiteral("OA"));
        dm->RunQuery();
        // The count comes first: QCOMPARE leaves the test on a mismatch, so the field is read only
        // when there is exactly one row.
        QCOMPARE(dm->MainQueryDataset()->RecordCount(), 1);
        QCOMPARE(dm->MainQueryDataset()->FieldByName(QStringLiteral("AirlineNo"))->AsInteger(), 815);
    }
};

QTEST_GUILESS_MAIN(tst_ProfileQueryThreeTier)
#include "tst_ProfileQueryThreeTier.moc"
