/*
 * Checks that a session can take a transaction begun directly on its connection as its outermost
 * one, and that it turns the loan down in two wrong states. Each row starts a transaction on the
 * borrowed connection, hands it to StartDBTransactionOn and then nests, commits or rolls back
 * through the session's usual calls. The outcome is read back over a separate connection, so it
 * shows what was really committed. The LentRows table is shared by the rows, which is why
 * endsWithOutermost empties it first.
 */
#include "database/session/BaseDatabaseDM.h"
#include "support/SqlEngineMetaType.h"
#include "database/pools/TDatabaseConnectionPool.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"
#include "support/TestDatabases.h"

#include <QtTest>

// A transaction begun beside the session's own (one holding a row lock)
// made the session's outermost transaction: work nests in it, the last
// commit or rollback ends it, and the session's own transaction serves after.
class tst_LentTransaction : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> m_dbs[2];
    // Counted up before use, so the aliases run LENT1, LENT2 and so on. Keep the prefix in step
    // with the LENT* tag used in cleanupTestCase.
    int m_aliasNo = 0;

    TTestDatabase &Db(TSqlEngine E) { return *m_dbs[int(E)]; }

    std::unique_ptr<TBaseDatabaseDataModule> Session(TSqlEngine E)
    {
        auto s = Db(E).NewSession(QStringLiteral("LENT%1").arg(++m_aliasNo), 1, true);
        s->SetAppUserName(QStringLiteral("bob"));
        return s;
    }

    // Returns the committed names in alphabetical order, joined by commas. It reads through a
    // connection of its own, so work still open in a session does not show, and an empty table
    // gives an empty string.
    QString Stored(TSqlEngine E)
    {
        auto c = Db(E).Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        QStringList names;
        for (const QVariantList &r : t->SelectRows(QStringLiteral("select Name from LentRows order by Name")))
            names << r.at(0).toString();
        return names.join(u',');
    }

    static void Insert(TSqlTransaction &T, const char *Name)
    {
        T.Execute(QStringLiteral("insert into LentRows (Name) values (:N)"), {{QStringLiteral("N"), QLatin1String(Name)}});
    }

private slots:
    void initTestCase()
    {
        for (TSqlEngine e : TestDatabases::Engines()) {
            m_dbs[int(e)] = TestDatabases::CreateWithSchema(e, QStringLiteral("lenttrans"));
            auto c = m_dbs[int(e)]->Connect();
            auto t = c->StartTransaction();
            t->ExecuteDirect(QStringLiteral("create table LentRows (Name varchar(20))"));
            t->Commit();
        }
    }

    void cleanupTestCase()
    {
        // Idle pool members may still be attached to the test databases, so they go before the
        // databases do. The loop repeats while a call still shrinks the pool and breaks on one
        // that does not, so members that stay cannot keep it running for ever.
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int before = pool->Count(); before > 0; before = pool->Count()) {
                pool->ReleaseTag(QStringLiteral("LENT*"));
                if (pool->Count() == before)
                    break;
            }
        for (auto &db : m_dbs)
            db.reset();
    }

    void endsWithOutermost_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("inner");
        QTest::addColumn<QString>("stored");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " inner commit") << e << QStringLiteral("commit") << QStringLiteral("held,inner");
            // A rollback inside turns the outermost commit into a rollback,
            // which also undoes what the transaction did before it was lent.
            QTest::newRow(n + " inner rollback") << e << QStringLiteral("rollback") << QString();
        }
    }
    void endsWithOutermost()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, inner);
        QFETCH(QString, stored);
        {
            auto c = Db(engine).Connect();
            auto t = c->StartTransaction();
            t->Execute(QStringLiteral("delete from LentRows"));
            t->Commit();
        }
        auto s = Session(engine);
        s->SetAgencyNo(42);
        s->GrabDatabaseConnection(QStringLiteral("Lent"));
        // Begun on the connection itself, not through StartDBTransaction, so the session does not
        // count it until StartDBTransactionOn takes it over below.
        std::unique_ptr<TSqlTransaction> held = s->DBConnection()->StartTransaction();
        Insert(*held, "held");
        s->StartDBTransactionOn(*held, QStringLiteral("Lent"));
        QVERIFY(s->InTransaction());
        QCOMPARE(s->ReadWriteTransaction(), held.get());
        // The agency context is set in it as in any outermost transaction.
        QCOMPARE(held->SelectValue(QStringLiteral("select Agency_LinkNo from TMP_AGENCYCONNECTION")).toLongLong(), 42);

        s->StartDBTransaction(true, QStringLiteral("Inner"));
        QCOMPARE(s->ReadWriteTransaction(), held.get());
        Insert(*s->ReadWriteTransaction(), "inner");
        if (inner == QLatin1String("commit"))
            s->CommitDBTransaction();
        else
            s->RollbackDBTransaction();
        // Two levels were open, the lent one and Inner. Ending Inner leaves the lent transaction
        // active even after a rollback; only the next commit, the outermost, ends it one way or
        // the other.
        QVERIFY(held->IsActive());
        s->CommitDBTransaction();
        QVERIFY(!held->IsActive());
        QVERIFY(!s->InTransaction());
        QCOMPARE(Stored(engine), stored);

        // The session's own transaction serves the next start.
        s->StartDBTransaction(true, QStringLiteral("After"));
        // The ended transaction object is still owned by held, so its address cannot have been
        // reused and comparing pointers does prove that another transaction serves.
        QVERIFY(s->ReadWriteTransaction() != held.get());
        Insert(*s->ReadWriteTransaction(), "next");
        s->CommitDBTransaction();
        QCOMPARE(Stored(engine), stored.isEmpty() ? QStringLiteral("next") : stored + QStringLiteral(",next"));
        s->ReleaseDatabaseConnection();
    }

    void refused_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " session transaction open") << e << QStringLiteral("open")
                                                           << QStringLiteral("DB transaction already started");
            QTest::newRow(n + " lent transaction ended") << e << QStringLiteral("ended")
                                                         << QStringLiteral("DB transaction not started");
        }
    }
    void refused()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, state);
        QFETCH(QString, message);
        auto s = Session(engine);
        s->GrabDatabaseConnection(QStringLiteral("Lent"));
        std::unique_ptr<TSqlTransaction> other = s->DBConnection()->StartTransaction();
        // In the "open" row the session already has an outermost transaction, so the lent one has
        // no place. In the "ended" row the session is free, but the transaction offered has been
        // committed already.
        if (state == QLatin1String("open"))
            s->StartDBTransaction(true, QStringLiteral("Open"));
        else
            other->Commit();
        try {
            s->StartDBTransactionOn(*other);
            QFAIL("lent");
        } catch (const EVeskoDatabaseException &e) {
            QCOMPARE(e.Message(), message);
        }
        // Nothing changed: the session's own transaction is as it was.
        QCOMPARE(s->InTransaction(), state == QLatin1String("open"));
        if (s->InTransaction()) {
            QVERIFY(s->ReadWriteTransaction() != other.get());
            s->CommitDBTransaction();
        }
        s->ReleaseDatabaseConnection();
    }
};

// The Q_OBJECT class is defined in this source file, so its moc output has to be included below
// the class for the slots to be found.
QTEST_GUILESS_MAIN(tst_LentTransaction)
#include "tst_LentTransaction.moc"
