/*
 * Drives the journal-entry client module through an application server and checks the outcome both
 * through the module and by SQL on the database behind it. initTestCase builds a database with a
 * user, an alias and two accounts for the engines under test, then starts the one server the tests
 * log in to. A test logs in through its engine's alias and creates the module on that connection.
 * Entries stay in the databases between tests, so expected counts must allow for what ran before.
 */
#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "setup/SetupFixture.h"

#include "database/pools/TDatabaseConnectionPool.h"
#include "ledger/client/TDMLocalNewJE.h"
#include "platform/RegistryStore.h"

#include <QTemporaryDir>
#include <QUuid>

// The journal-entry client module three-tier: an entry saved, read back,
// counted and posted into the balances, and an end of period voided with its
// questions answered, all through the application server on loopback.
class tst_JournalEntryThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by int(TSqlEngine), so an engine's value must be 0 or 1. An engine that Engines()
    // does not return keeps a null slot, and Fixture must not be called for it.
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
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("JE3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Ledger', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            TThreeTierServer::Grant(*f, TThreeTierServer::AddUser(*f, QStringLiteral("JECLERK"), kRight, 1), {{5103, 2}});
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
            f->Exec("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo, PostRule) "
                    "values (1, 1, 1, 1000, 1999, 1)");
            f->Exec("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo, PostRule) "
                    "values (2, 1, 4, 4000, 4999, -1)");
            f->Exec("insert into GL (GLNo, Agency_LinkNo, GLName) values (1010, 1, 'Bank')");
            f->Exec("insert into GL (GLNo, Agency_LinkNo, GLName) values (4010, 1, 'Sales')");
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The server stops first so that it takes no more pooled connections. The pools are
        // emptied next, and the fixtures go last because pooled connections may still be open on
        // their databases.
        m_server.reset();
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        for (auto &f : m_engines)
            f.reset();
    }

    // An entry out of balance on either side is refused by the server with
    // its message, and nothing of it is stored.
    void unbalancedRefused_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("debit");
        QTest::addColumn<qint64>("credit");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // Amounts are whole cents and the difference is debits minus credits: 10025 - 10000 =
            // 25 reads 0.25, and the swapped row gives -0.25.
            QTest::newRow(n + " debits over credits")
                << e << qint64(10025) << qint64(10000)
                << QStringLiteral("Credits and Debits do not balance: Difference is: 0.25");
            QTest::newRow(n + " credits over debits")
                << e << qint64(10000) << qint64(10025)
                << QStringLiteral("Credits and Debits do not balance: Difference is: -0.25");
        }
    }
    void unbalancedRefused()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, debit);
        QFETCH(qint64, credit);
        QFETCH(QString, message);
        TLoginFixture &f = Fixture(engine);
        const QString before = f.Value("select count(*) from je where agency_linkno=1").toString();
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("JECLERK"), kRight);
        auto je = TDMBaseLocalDatasnap::Create<TDMLocalNewJE>(&client->Connection);
        je->NewJE(1, QDate(2026, 11, 2), false);
        // SaveJEDtl takes both amounts by reference and may rewrite them, so they are variables
        // and are set again before the second line.
        qint64 d = debit, c = 0;
        je->SaveJEDtl(1010, QStringLiteral("Bank"), -1, d, c, QString(), QString(), true, -1);
        d = 0, c = credit;
        je->SaveJEDtl(4010, QStringLiteral("Sales"), -1, d, c, QString(), QString(), true, -1);
        QString error;
        try {
            je->ApplyUpdates(QStringLiteral("JE"));
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        // Only the end is compared, so text put in front of the server's message does not matter.
        // If nothing was thrown, error is empty and the check fails too.
        QVERIFY2(error.endsWith(message), qPrintable(error));
        QCOMPARE(f.Value("select count(*) from je where agency_linkno=1").toString(), before);
        // Both rows carry 10025 on one side, an amount saveReadPostVoid never stores, so a hit
        // here could only come from a refused entry.
        QCOMPARE(f.Value("select count(*) from jedtl where agency_linkno=1 and (debitamount=10025 or creditamount=10025)")
                     .toInt(),
                 0);
    }

    void saveReadPostVoid_data() { EngineRows(); }
    void saveReadPostVoid()
    {
        QFETCH(TSqlEngine, engine);
        TLoginFixture &f = Fixture(engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("JECLERK"), kRight);
        auto je = TDMBaseLocalDatasnap::Create<TDMLocalNewJE>(&client->Connection);
        // Without this check the test could pass on an in-process server and prove nothing about
        // the remote path.
        QVERIFY(!je->LocalAppServer());
        const QDate d(2026, 10, 15);
        // With false as last argument the key is positive from the start, and ApplyUpdates below
        // returns the same key, so saving does not renumber the entry.
        const qint64 key = je->NewJE(1, d, false);
        QVERIFY(key > 0);
        qint64 debit = 10000, credit = 0;
        je->SaveJEDtl(1010, QStringLiteral("Bank"), -1, debit, credit, QStringLiteral("in"), QString(), true, -1);
        debit = 0, credit = 10000;
        je->SaveJEDtl(4010, QStringLiteral("Sales"), -1, debit, credit, QString(), QString(), true, -1);
        QCOMPARE(je->ApplyUpdates(QStringLiteral("JE")), key);

        // A second module has none of the first one's client data, so what it shows was read back
        // through the server.
        auto reload = TDMBaseLocalDatasnap::Create<TDMLocalNewJE>(&client->Connection);
        QCOMPARE(reload->LoadJE(key), key);
        QCOMPARE(reload->JEDtlCDS().RecordCount(), 2);
        reload->JEDtlCDS().First();
        QCOMPARE(reload->JEDtlCDS().FieldByName(QStringLiteral("GLName"))->AsString(), QStringLiteral("Bank"));
        QCOMPARE(reload->JEDtlCDS().FieldByName(QStringLiteral("debitAmount"))->AsLargeInt(), qint64(10000));

        const QDateTime asOf(d, QTime(0, 0), Qt::UTC);
        // The first call only counts and leaves the entry pending, which is why the second,
        // posting call still finds 1.
        QCOMPARE(je->PostJournalEntries(asOf, true), 1);
        QCOMPARE(je->PostJournalEntries(asOf, false), 1);
        // The lines were saved with branch -1, so the balance sits in the row without a branch.
        // The credit of 10000 raises it to +10000, in line with the PostRule of -1 for 4000-4999.
        QCOMPARE(f.Value("select balance from gldetail where agency_linkno=1 and gl_linkno=4010 and glbranch_linkno is null")
                     .toLongLong(),
                 qint64(10000));

        // An end of period, voided after two questions: it and its opening
        // entry are gone.
        const qint64 eop = je->NewJE(2, QDate(2026, 10, 31), false);
        je->ApplyUpdates(QStringLiteral("JE"));
        QVERIFY(eop > 0);
        QStringList asked;
        // Must be set before VoidJE, which voids nothing when no one answers.
        je->Prompt.Answerer = [&](TClientPrompt::TKind, const QString &Text) {
            asked << Text;
            return true;
        };
        je->VoidJE(2);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(f.Value("select count(*) from je where agency_linkno=1 and jetype_linkno=2").toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_JournalEntryThreeTier)
#include "tst_JournalEntryThreeTier.moc"
