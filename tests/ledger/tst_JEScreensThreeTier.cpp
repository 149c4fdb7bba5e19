/*
 * A small ledger is built per engine, an application server is started over it, and each test logs
 * in as a client and runs query modules through that client's connection. The same module classes
 * serve local sessions, so two of the tests first make sure that the module is not working
 * locally. Server, databases and aliases are shared by all tests, which only read. The server
 * starts after the data is complete and is the first thing to be taken down.
 */
#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "setup/SetupFixture.h"

#include "database/pools/TDatabaseConnectionPool.h"
#include "ledger/client/TDMLocalJEDtlQuery.h"
#include "ledger/client/TDMLocalJEQuery.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "ledger/ui/reports/TDMLocalJournalEntryAnalysis.h"

#include <QTemporaryDir>
#include <QUuid>

// The journal-entry searches and the analysis's provider through the
// application server: the remote client classes of the catalogue carry the
// criteria and the rows, and a user without the view right is refused there.
class tst_JEScreensThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by the numeric value of the engine, like m_aliases. An engine that Engines() does
    // not return leaves its slot empty.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    // Joins the sorted values of a column, so the order in which rows arrive does not matter.
    // Repeated values are kept, which is how a doubled entry would show up.
    static QString Column(TClientDataSet &Rows, const char *Name)
    {
        QStringList values;
        for (Rows.First(); !Rows.Eof(); Rows.Next())
            values << Rows.FieldByName(QString::fromLatin1(Name))->AsString();
        values.sort();
        return values.join(QLatin1Char(','));
    }

private slots:
    void initTestCase()
    {
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("JES3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Ledger', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            // The user number is needed for the security row inserted next. Only this user gets
            // such a row here; NOLEDGER gets none, and refusedWithoutTheRight relies on that.
            const qint64 clerk = TThreeTierServer::AddUser(*f, QStringLiteral("GLADMIN"), kRight, 1);
            // Read/write/delete on the ledger.
            f->Exec("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, FieldIntValue, "
                    "Agency_LinkNo) values (:U, 5103, 0, 2, 1)",
                    {{"U", clerk}});
            TThreeTierServer::AddUser(*f, QStringLiteral("NOLEDGER"), kRight, 1, 1);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
            f->Exec("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, Balance) values (1000, 1, "
                    "'Cash', 'D', 'Y', 0)");
            f->Exec("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, Balance) values (4000, 1, "
                    "'Sales', 'D', 'Y', 0)");
            for (int je : {1, 2}) {
                f->Exec("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, Remarks, "
                        "PostedByBranch) values (:N, 1, 1, :D, 'Sale', 'N')",
                        {{"N", je}, {"D", QDate(2026, 1, je)}});
                f->Exec("insert into JEDtl (JEDtlNo, Agency_LinkNo, JERecord_LinkNo, GL_LinkNo, DebitAmount, IndexNo) "
                        "values (:N, 1, :J, 1000, 2500, 1)",
                        {{"N", je * 10 + 1}, {"J", je}});
                f->Exec("insert into JEDtl (JEDtlNo, Agency_LinkNo, JERecord_LinkNo, GL_LinkNo, CreditAmount, "
                        "IndexNo) values (:N, 1, :J, :G, 2500, 2)",
                        {{"N", je * 10 + 2}, {"J", je}, {"G", je == 1 ? 4000 : 1000}});
            }
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The order matters: the server stops using its connections first, then the pools give
        // them up, and only then are the databases behind them released.
        m_server.reset();
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        for (auto &f : m_engines)
            f.reset();
    }

    void searchesRemotely_data() { EngineRows(); }
    // Both searches use account 1000 on one login. The client is declared before the modules and
    // so outlives them, as they hold the address of its connection.
    void searchesRemotely()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("GLADMIN"), kRight);
        auto summary = TDMBaseLocalDatasnap::Create<TDMLocalJEQuery>(&client->Connection);
        // Without this check a module that worked locally could return the same rows and the test
        // would prove nothing about the server.
        QVERIFY(!summary->LocalAppServer());
        summary->PrepareQuery();
        summary->ParamByName(QStringLiteral("GLNo")).SetAsInteger(1000);
        summary->RunQuery();
        // Entry 2 has two lines on the account, and is listed once.
        QCOMPARE(Column(*summary->MainQueryDataset(), "JERecordNo"), QStringLiteral("1,2"));

        auto detail = TDMBaseLocalDatasnap::Create<TDMLocalJEDtlQuery>(&client->Connection);
        detail->PrepareQuery();
        detail->ParamByName(QStringLiteral("GLNo")).SetAsInteger(1000);
        detail->RunQuery();
        QCOMPARE(Column(*detail->MainQueryDataset(), "JEDetailNo"), QStringLiteral("11,21,22"));
    }

    void analysisRemotely_data() { EngineRows(); }
    void analysisRemotely()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("GLADMIN"), kRight);
        auto report = TDMBaseLocalDatasnap::Create<TDMLocalJournalEntryAnalysis>(&client->Connection);
        QVERIFY(!report->LocalAppServer());
        report->PrepareQuery();
        // The entries to analyse are passed as text. With "2", the main rows hold that entry
        // alone, and the separate detail set holds its two lines, both on account 1000, hence the
        // repeated number.
        report->GetParams().ParamByName(QStringLiteral("JERecNoList")).SetAsString(QStringLiteral("2"));
        report->RunQuery();
        QCOMPARE(Column(*report->GetMainQueryDataset(), "JERecordNo"), QStringLiteral("2"));
        QCOMPARE(Column(report->JEDtlCDS(), "GL_LinkNo"), QStringLiteral("1000,1000"));
    }

    void refusedWithoutTheRight_data() { EngineRows(); }
    void refusedWithoutTheRight()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("NOLEDGER"), kRight);
        auto summary = TDMBaseLocalDatasnap::Create<TDMLocalJEQuery>(&client->Connection);
        // Preparing stands outside RaisedText, so it has to succeed for this user too; the refusal
        // is expected from RunQuery, and its text must reach the client.
        summary->PrepareQuery();
        QVERIFY(RaisedText([&] { summary->RunQuery(); })
                    .contains(QStringLiteral("You Do Not Have Permission To View Journal Entries")));
    }
};

// No widgets are used, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(tst_JEScreensThreeTier)
#include "tst_JEScreensThreeTier.moc"
