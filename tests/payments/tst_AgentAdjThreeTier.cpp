/*
 * Drives agent adjustments through a three-tier server, one row per database engine, and reads the
 * outcome straight from the database through that engine's login fixture. The fixtures, aliases
 * and server are made once in initTestCase and shared, so a row empties the adjustment table
 * before seeding its own paid record 900. The client module, the search and the generated client
 * then work over one clerk connection.
 */
#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "setup/SetupFixture.h"

#include "payments/client/TDMLocalAgentAdj.h"
#include "payments/client/TDMLocalAgentAdjQuery.h"
#include "proxy/TdmServerAgentAdjClient.h"
#include "support/SortedColumn.h"

#include <QTemporaryDir>

// server number, found by the search (the number alone deciding), and the
// delete of a paid one refused with the server's text through both the
// client module and the generated server client.
class tst_AgentAdjThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by the engine's integer value. Only engines listed by TestDatabases::Engines() get a
    // fixture, and Db() dereferences without a check, so call it for those alone.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    TLoginFixture &Db(TSqlEngine E) { return *m_engines[int(E)]; }
    QString Text(TSqlEngine E, const QString &Sql) { return Db(E).Value(Sql).toString(); }

private slots:
    void initTestCase()
    {
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("AGENTADJ3"));
            TThreeTierServer::AddAgency(*f, 1);
            TThreeTierServer::AddClerk(*f, QStringLiteral("ADJCLERK"), kRight, 1);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // Taken down in the reverse of set-up: the server first, then the pools, and the databases
        // they used last.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void saveFindAndVoid_data() { EngineRows(); }
    void saveFindAndVoid()
    {
        QFETCH(TSqlEngine, engine);
        Db(engine).Exec(QStringLiteral("delete from AgentAdjustment"));
        Db(engine).Exec(QStringLiteral("insert into AgentAdjustment (AgentAdjNo, Agency_LinkNo, AdjustmentDate, "
                                       "Profile_LinkNo, Amount, Payment_LinkNo, DatePaid, AgentAdjGroup) values (900, "
                                       "1, '2026-04-01', 501, 2500, 77, '2026-04-20', 'ADVANCE')"));
        auto clerk = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("ADJCLERK"), kRight);
        auto m = TDMBaseLocalDatasnap::Create<TDMLocalAgentAdj>(&clerk->Connection);
        // With no local app server the module has to go through the clerk's connection, so the
        // test cannot pass in process.
        QVERIFY(!m->LocalAppServer());

        const qint64 no = m->NewAgentAdj();
        QVERIFY(no > 0);
        TClientDataSet &adj = *m->MainQueryDataset();
        adj.FieldByName(QStringLiteral("Profile_LinkNo"))->SetAsLargeInt(501);
        adj.FieldByName(QStringLiteral("Amount"))->SetAsLargeInt(-1250);
        adj.FieldByName(QStringLiteral("AgentAdjGroup"))->SetAsString(QStringLiteral("FIX"));
        adj.Post();
        m->ApplyUpdates(QStringLiteral("Agent Adjustment"));
        QCOMPARE(Text(engine, QStringLiteral("select Amount from AgentAdjustment where AgentAdjNo=%1").arg(no)),
                 QStringLiteral("-1250"));

        auto q = TDMBaseLocalDatasnap::Create<TDMLocalAgentAdjQuery>(&clerk->Connection);
        // The group given here does not match record 900, whose group is ADVANCE, yet 900 is found
        // because the number decides.
        q->PrepareQuery();
        q->ParamByName(QStringLiteral("recNo")).SetValue(900);
        q->ParamByName(QStringLiteral("AgentAdjGroup")).SetValue(QStringLiteral("fix"));
        q->RunQuery();
        QCOMPARE(SortedColumn(*q->MainQueryDataset(), QStringLiteral("AgentAdjNo")), QList<qint64>{900});
        // Preparing again drops the earlier number. The group now decides, and "fix" finds the
        // stored "FIX" whatever its case.
        q->PrepareQuery();
        q->ParamByName(QStringLiteral("AgentAdjGroup")).SetValue(QStringLiteral("fix"));
        q->RunQuery();
        QCOMPARE(SortedColumn(*q->MainQueryDataset(), QStringLiteral("AgentAdjNo")), QList<qint64>{no});

        const QString refused = QStringLiteral("Agent Adjustment #900 Has Been Paid And Cannot Be Voided");
        QVERIFY2(RaisedText([&] { m->DeleteRecord(900); }).contains(refused), "client module");
        // Shares the clerk's transport but bypasses the module, so the refusal is seen to come
        // from the server.
        TdmServerAgentAdjClient direct(clerk->Connection.TransportClient(), false);
        QVERIFY2(RaisedText([&] { direct.DeleteRecord(900); }).contains(refused), "server client");
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from AgentAdjustment where AgentAdjNo=900")),
                 QStringLiteral("1"));
        // The unpaid one goes.
        m->DeleteRecord(no);
        // The one row left is the paid 900.
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from AgentAdjustment")), QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(tst_AgentAdjThreeTier)
#include "tst_AgentAdjThreeTier.moc"
