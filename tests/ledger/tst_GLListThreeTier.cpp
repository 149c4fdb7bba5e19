/*
 * Reads the category list as a logged-in client of the application server and compares it with the
 * table read directly from the same database. Set-up builds one login fixture per engine, each
 * with an agency, a user and an alias, and then starts a single server for all of them. The test
 * picks fixture and alias by engine, logs in through the server and asks the client module for its
 * dataset.
 */
#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "setup/SetupFixture.h"

#include "database/pools/TDatabaseConnectionPool.h"
#include "ledger/client/TDMLocalGLList.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/ClientDataSet.h"

#include <QTemporaryDir>
#include <QUuid>

// The chart of accounts' category list through the application server: the
// accounts dialog reads it on opening, so a client that cannot reach it
// cannot open the dialog at all.
class tst_GLListThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by int(engine), as is m_aliases.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

private slots:
    void initTestCase()
    {
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("GLL3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Ledger', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            TThreeTierServer::Grant(*f, TThreeTierServer::AddUser(*f, QStringLiteral("GLCLERK"), kRight, 1), {{5103, 2}});
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The server goes first, then the pooled connections, and the fixtures with their
        // databases last, so that nothing still holds a database when its fixture is reset.
        m_server.reset();
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        for (auto &f : m_engines)
            f.reset();
    }

    void categoriesReadRemotely_data() { EngineRows(); }
    void categoriesReadRemotely()
    {
        QFETCH(TSqlEngine, engine);
        TLoginFixture &f = *m_engines[int(engine)];
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("GLCLERK"), kRight);
        auto list = TDMBaseLocalDatasnap::Create<TDMLocalGLList>(&client->Connection);
        // Guards the point of the test: with a local server module the remaining checks could pass
        // without a remote call.
        QVERIFY(!list->LocalAppServer());
        TClientDataSet *categories = list->GetGLCategoryDataset();
        QVERIFY(categories && categories->Active());
        QCOMPARE(qint64(categories->RecordCount()), f.Value("select count(*) from FinModCategory").toLongLong());
        QVERIFY(categories->RecordCount() > 20);
        // The dataset is read where it stands after opening, so the lowest CategoryNo has to come
        // first.
        QCOMPARE(categories->FieldByName(QStringLiteral("CategoryNo"))->AsInteger(),
                 f.Value("select min(CategoryNo) from FinModCategory").toInt());
        QVERIFY(!categories->FieldByName(QStringLiteral("Name"))->AsString().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_GLListThreeTier)
#include "tst_GLListThreeTier.moc"
