/*
 * Runs the setup scenarios through an application server that is started once and shared by the
 * tests. Start-up redirects the registry, builds a database fixture per engine with an agency, two
 * users and their rights, publishes an alias for each, and only then creates the server. A test
 * logs in as one of the users and gives the scenario the client's connection, while its raw SQL
 * goes straight to the fixture and bypasses the server. Shutdown runs in the opposite direction:
 * server, pooled connections, then databases.
 */
#include "framework/ThreeTierServer.h"
#include "support/SqlEngineMetaType.h"
#include "NewSetupChecks.h"

#include "database/pools/TDatabaseConnectionPool.h"
#include "payments/client/TdmLocalNewCheckWriter.h"
#include "platform/RegistryStore.h"
#include "support/TestDatabases.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace NewSetupChecks;

namespace
{
// Both users are created with this password, and Login() relies on that.
const QString kNewSetupPassword = QStringLiteral("Right#Pass7");
} // namespace

// The newer setup modules three-tier: the program's application server on
// loopback and the same scenarios as two-tier, as server-method calls. The
// manager sees card data and banks 1 to 3; the clerk may see banks 1 and 3 only and has no
// right to card data in clear.
class tst_NewSetupThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by the engine's integer value, as the aliases are, so the engines must have the
    // values 0 and 1. A further engine would need both arrays enlarged.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    TLoginFixture &Fixture(TSqlEngine e) { return *m_engines[int(e)]; }
    TDb Db(TSqlEngine e)
    {
        // The functions keep a plain pointer to the fixture, which stays valid until
        // cleanupTestCase() frees it.
        TLoginFixture *f = &Fixture(e);
        return {[f](const QString &Sql, const QVariantMap &P) { f->Exec(Sql, P); },
                [f](const QString &Sql, const QVariantMap &P) { return f->Value(Sql, P); }};
    }
    // The returned client owns its connection. Modules created on that connection must go first,
    // which holds in the tests because they are declared after the client.
    std::unique_ptr<TThreeTierServer::TClient> Login(TSqlEngine e, const QString &User)
    {
        return m_server->LogIn(m_aliases[int(e)], User, kNewSetupPassword);
    }
    static void EngineRows()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }

private slots:
    void initTestCase()
    {
        // Redirected before anything else is set up, so that settings written from here on land in
        // the temporary directory and not in the real registry.
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("NEWSETUP3"));
            // The users and their rights below refer to agency 1, so its row is written first.
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Setup', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            const qint64 manager = TThreeTierServer::AddUser(*f, QStringLiteral("MANAGER33"), kNewSetupPassword, 1, 2);
            // Card data in clear, and every bank, branch and G/L branch.
            const QList<QPair<int, int>> rights = {{5400, 0}, {5200, 1}, {5200, 2}, {5200, 3}};
            // An entry of 5200 carries a bank number in its second field, so the manager gets
            // banks 1, 2 and 3 through three rows.
            for (const auto &[item, number] : rights)
                f->Exec("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, FieldIntValue, Agency_LinkNo) "
                        "values (:U, :I, :N, 1, 1)",
                        {{"U", manager}, {"I", item}, {"N", number}});
            // Keeps the G/L set-up and reconciles banks: the ledger's and the payments' full level.
            TThreeTierServer::Grant(*f, manager, {{5103, 2}, {5101, 2}});
            // A manager: the set-up windows' saves are a manager's.
            const qint64 clerk = TThreeTierServer::AddUser(*f, QStringLiteral("CLERK33"), kNewSetupPassword, 1, 0);
            // Leaving out bank 2 is what separates the two users in groups(), where the clerk must
            // get 1 and 3 only.
            for (int bank : {1, 3})
                f->Exec("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, FieldIntValue, Agency_LinkNo) "
                        "values (:U, 5200, :B, 1, 1)",
                        {{"U", clerk}, {"B", bank}});
            // Login() reaches the database by this alias, so it is kept under the same index as
            // the fixture.
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The server goes first so that it no longer uses the pools while they are emptied.
        m_server.reset();
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        // The databases go last, after the connections to them have been released.
        for (auto &f : m_engines)
            f.reset();
    }

    void bankReconciliation_data() { EngineRows(); }
    void bankReconciliation()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Login(engine, QStringLiteral("MANAGER33"));
        BankRec(Db(engine), c->Connection);
    }

    void savedSettingsAndBatches_data() { EngineRows(); }
    void savedSettingsAndBatches()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Login(engine, QStringLiteral("MANAGER33"));
        SavedDialogs(Db(engine), c->Connection);
    }

    void branches_data() { EngineRows(); }
    void branches()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Login(engine, QStringLiteral("MANAGER33"));
        // The first call must give 3 and the second 0. The second result is only possible if the
        // new list of branches replaces the first one, because 0 was taken there.
        int no = -1;
        NewBranch(Db(engine), c->Connection, {0, 1, 2, 4}, no);
        QCOMPARE(no, 3);
        NewBranch(Db(engine), c->Connection, {1, 2}, no);
        QCOMPARE(no, 0);
        LinkedBranches(Db(engine), c->Connection);
    }

    void cardProcessors_data() { EngineRows(); }
    void cardProcessors()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Login(engine, QStringLiteral("MANAGER33"));
        CardProcessors(Db(engine), c->Connection);
        // The clerk logs in while the manager's client is still open, so the refusal also shows
        // that the server keeps the two users' rights apart.
        auto clerk = Login(engine, QStringLiteral("CLERK33"));
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalNewCCProcessor>(&clerk->Connection);
        QString user, pwd;
        // Only part of the message is compared, which leaves room for text added around it on its
        // way back from the server.
        QVERIFY(Raised([&] { dm->GetDecyrptedUserNamePassword(1, 2, -1, user, pwd); })
                    .contains(QStringLiteral("No Permission To View Card Processor Credentials")));
        // A refused call must hand back neither value, not merely raise the error.
        QVERIFY(user.isEmpty() && pwd.isEmpty());
    }

    void glAccountsAndSetup_data() { EngineRows(); }
    void glAccountsAndSetup()
    {
        QFETCH(TSqlEngine, engine);
        // Written directly to the database before logging in; the searches below then read the
        // accounts through the server.
        WriteGLRows(Db(engine));
        auto c = Login(engine, QStringLiteral("MANAGER33"));
        const QVariant none;
        QCOMPARE(GLAccounts(c->Connection, {1200, none, none, QStringLiteral("I"), none, none, true}), QList<qint64>{1200});
        // The expected list stands in its own parentheses because QCOMPARE is a macro and would
        // otherwise split it at the comma.
        QCOMPARE(GLAccounts(c->Connection, {none, QStringLiteral("12"), QStringLiteral("Sales"), none, none, none, none}),
                 (QList<qint64>{1200, 1210}));
        GLSetup(Db(engine), c->Connection);
    }

    void groups_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QList<qint64>>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " manager: banks 1 to 3") << e << QStringLiteral("MANAGER33") << QList<qint64>{1, 2, 3};
            QTest::newRow(n + " clerk: banks 1 and 3") << e << QStringLiteral("CLERK33") << QList<qint64>{1, 3};
        }
    }
    // The bank list is not set on a session here. It has to come from the rights stored for the
    // user who logs in, so the same scenario gives two results.
    void groups()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, user);
        QFETCH(QList<qint64>, expected);
        auto c = Login(engine, user);
        Groups(Db(engine), c->Connection, expected);
    }

    void checkItemKinds_data() { EngineRows(); }
    void checkItemKinds()
    {
        QFETCH(TSqlEngine, engine);
        // Cleared first, because the whole list is compared and any other row would show up in it.
        Fixture(engine).Exec("delete from CheckWriterItem");
        Fixture(engine).Exec("insert into CheckWriterItem (CWItemNo, CWItem) values (1, 'Amount In Words')");
        Fixture(engine).Exec("insert into CheckWriterItem (CWItemNo, CWItem) values (2, 'Amount')");
        auto c = Login(engine, QStringLiteral("MANAGER33"));
        auto dm = TDMBaseLocalDatasnap::Create<TdmLocalNewCheckWriter>(&c->Connection);
        // Each entry is the name, a space and the number in brackets, with a carriage return after
        // the last one too. The order is not alphabetical, since Amount would then come first.
        QCOMPARE(dm->GetCWItemList(), QStringLiteral("Amount In Words [1]\rAmount [2]\r"));
    }
};

QTEST_GUILESS_MAIN(tst_NewSetupThreeTier)
#include "tst_NewSetupThreeTier.moc"
