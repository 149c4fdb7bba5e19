/*
 * Checks through a three-tier server that purge counting and purging of Interface_Text are refused
 * to one login and work for a manager. One server serves the aliases of the engines, while each
 * engine keeps its own login fixture, which also counts rows directly so that a result is not
 * judged by the server's own answer. The refused calls run first, because the manager's purge
 * removes a row they must leave alone.
 */
#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "setup/SetupFixture.h"

#include "ledger/client/TDMLocalPurgePNRHistory.h"

#include <QTemporaryDir>

// Manager at the count, and counts and purges for a manager.
class tst_PurgesThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    int Left(TSqlEngine e)
    {
        return m_engines[int(e)]->Value(QStringLiteral("select count(*) from Interface_Text")).toInt();
    }

private slots:
    void initTestCase()
    {
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("PURGE3"));
            TThreeTierServer::AddAgency(*f, 1);
            TThreeTierServer::AddUser(*f, QStringLiteral("PURGEUSER"), kRight, 1, 1);
            TThreeTierServer::AddUser(*f, QStringLiteral("PURGEMANAGER"), kRight, 1, 0);
            // Record 1 is stamped 2025-06-29 08:00 and record 2 2025-06-30 08:00, so a cut-off of
            // midnight on the 30th falls between them.
            for (int no : {1, 2})
                f->Exec(QStringLiteral("insert into Interface_Text (RecNo, IF_Type, Time_Stamp, Agency_LinkNo) values "
                                       "(:N, 0, :S, 1)"),
                        {{"N", no}, {"S", QDateTime(QDate(2025, 6, 30).addDays(no - 2), QTime(8, 0))}});
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The server goes first, then the pools, then the fixtures both were working over.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void purgeRemotely_data() { EngineRows(); }
    void purgeRemotely()
    {
        QFETCH(TSqlEngine, engine);
        const QDateTime asOf(QDate(2025, 6, 30), QTime(0, 0));
        {
            auto user = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("PURGEUSER"), kRight);
            auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPurgePNRHistory>(&user->Connection);
            const QString refused = QStringLiteral("You must be a Manager or Admin user to complete this function.");
            QCOMPARE(RaisedText([&] { dm->GetPurgeCount(asOf); }), refused);
            QCOMPARE(RaisedText([&] { dm->Purge(asOf); }), refused);
        }
        // Both rows must survive the refused Purge, so the refusal has to come before any delete.
        QCOMPARE(Left(engine), 2);
        auto manager = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("PURGEMANAGER"), kRight);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPurgePNRHistory>(&manager->Connection);
        QCOMPARE(dm->GetPurgeCount(asOf), 1);
        dm->Purge(asOf);
        QCOMPARE(Left(engine), 1);
        // A second count of 0 shows that count and purge pick the same rows.
        QCOMPARE(dm->GetPurgeCount(asOf), 0);
    }
};

QTEST_GUILESS_MAIN(tst_PurgesThreeTier)
#include "tst_PurgesThreeTier.moc"
