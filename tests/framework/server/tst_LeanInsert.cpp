/*
 * Stores rows through TModuleQuery on each test engine and reads them back to compare
 * BindLeanInsert with the whole insert. BindLeanInsert hands back a statement when it could leave
 * out NULL columns and null otherwise, in which case the tests go on with Bind on the same query
 * and transaction. One table, LI, is shared by the tests, so a test that reads rows back first
 * deletes what an earlier one left. The tests cover which columns may be dropped, one query used
 * over several transactions, and texts or values that must be refused or sent whole.
 */
#include "framework/server/TModuleQuery.h"
#include "platform/sql/ESqlError.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"
#include "support/TestDatabases.h"

#include <QtTest>
#include <map>

// An insert sent without its NULL columns stores the very row the whole
// insert stores: a column with a default of its own or of its domain is
// always sent, so an explicit NULL never turns into the default.
class tst_LeanInsert : public QObject
{
    Q_OBJECT
    std::map<TSqlEngine, std::unique_ptr<TTestDatabase>> m_db;

private slots:
    // The domain has to exist before the table that uses it as the type of C. Both go in through
    // one transaction, and the commit makes them visible to the connections the tests open later.
    void initTestCase()
    {
        for (TSqlEngine e : TestDatabases::Engines()) {
            m_db[e] = TestDatabases::CreateEmpty(e, QStringLiteral("leaninsert"));
            auto c = m_db[e]->Connect();
            auto t = c->StartTransaction();
            t->ExecuteDirect(e == TSqlEngine::Firebird ? QStringLiteral("create domain DFIVE integer default 5")
                                                        : QStringLiteral("create domain DFIVE as integer default 5"));
            // The columns cover the kinds that matter: A and E may be NULL and have no default, B
            // has a default of its own, C takes 5 from its domain, and D is required without a
            // default.
            t->ExecuteDirect(QStringLiteral("create table LI (ID bigint not null primary key, A varchar(10), "
                                            "B varchar(10) default 'dflt', C DFIVE, D integer not null, E integer)"));
            t->Commit();
        }
    }
    void cleanupTestCase() { m_db.clear(); }

    void storesTheWholeInsertsRow_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantList>("values"); // A, B, C, D, E
        QTest::addColumn<bool>("lean");            // sent without some columns
        QTest::addColumn<QString>("stored");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " all set") << e << QVariantList{"a", "b", 3, 4, 6} << false << "a|b|3|4|6";
            QTest::newRow(n + " null without default") << e << QVariantList{{}, "b", 3, 4, {}} << true << "-|b|3|4|-";
            // B and C are the NULL columns here and both have a default. Leaving them out would
            // store dflt and 5 instead of two NULLs, so nothing can be dropped and no lean
            // statement is expected.
            QTest::newRow(n + " null with a default") << e << QVariantList{"a", {}, {}, 4, 6} << false << "a|-|-|4|6";
            // A and E are dropped while B and C are still sent as explicit NULLs, so one row needs
            // both treatments at once.
            QTest::newRow(n + " nulls of both kinds") << e << QVariantList{{}, {}, {}, 4, {}} << true << "-|-|-|4|-";
        }
    }
    void storesTheWholeInsertsRow()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantList, values);
        QFETCH(bool, lean);
        QFETCH(QString, stored);
        auto c = m_db[engine]->Connect();
        auto t = c->StartTransaction();
        t->Execute(QStringLiteral("delete from LI"));
        TModuleQuery q(QStringLiteral("InsertLI"), true);
        // The capitals and the uneven blanks are part of the test: the rows marked lean expect a
        // statement from this very text.
        q.SetSQL(QStringLiteral("Insert Into LI (ID, A,B, C, D, E) values (:ID, :A, :B, :C, :D, :E)"));
        q.SetParam(QStringLiteral("ID"), 1);
        const char *names[] = {"A", "B", "C", "D", "E"};
        for (int i = 0; i < 5; ++i)
            q.SetParam(QString::fromLatin1(names[i]), values[i]);
        // The expected null result matters as much as the statement: it tells the caller that
        // every column is needed and the whole insert must be bound instead.
        std::shared_ptr<TSqlStatement> st = q.BindLeanInsert(*t);
        QCOMPARE(st != nullptr, lean);
        QCOMPARE(st ? st->Execute() : q.Bind(*t).Execute(), qint64(1));
        const QVariantList row =
            t->SelectRows(QStringLiteral("select A, B, C, D, E from LI where ID = 1")).value(0);
        // A dash stands for NULL, so a NULL can't pass for an empty text in the joined result.
        QStringList got;
        for (const QVariant &v : row)
            got << (v.isNull() ? QStringLiteral("-") : v.toString());
        QCOMPARE(got.join(QLatin1Char('|')), stored);
        // Undoes the delete as well as the insert, so the table is as it was before this data row.
        t->Rollback();
    }

    // One query serves several transactions, one after the other, as a
    // module's query does save after save: each pattern's statement is made
    // again on the transaction in use, with each value in its own column.
    void oneQueryOverTransactions_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(TestDatabases::EngineName(e).toLatin1()) << e;
    }
    void oneQueryOverTransactions()
    {
        QFETCH(TSqlEngine, engine);
        auto c = m_db[engine]->Connect();
        {
            auto t = c->StartTransaction();
            t->Execute(QStringLiteral("delete from LI"));
            t->Commit();
        }
        // The query lives outside the loop on purpose: it outlasts each transaction it was bound
        // to.
        TModuleQuery q(QStringLiteral("InsertLI"), true);
        q.SetSQL(QStringLiteral("insert into LI (ID, A, B, C, D, E) values (:ID, :A, :B, :C, :D, :E)"));
        // A, E; pattern: A left out, E left out, neither.
        const QList<QVariantList> rows = {{{}, 7}, {"x", {}}, {{}, {}}, {"y", 8}};
        int id = 0;
        for (int round = 0; round < 3; ++round) {
            auto t = c->StartTransaction();
            for (const QVariantList &r : rows) {
                // Without this the values of the row before would remain. C gets no value in any
                // row, so its NULL has to be sent each time or the domain would put 5 there.
                q.ClearParams();
                q.SetParam(QStringLiteral("ID"), ++id);
                q.SetParam(QStringLiteral("A"), r[0]);
                q.SetParam(QStringLiteral("B"), QStringLiteral("b%1").arg(id));
                q.SetParam(QStringLiteral("D"), id * 10);
                q.SetParam(QStringLiteral("E"), r[1]);
                std::shared_ptr<TSqlStatement> st = q.BindLeanInsert(*t);
                QCOMPARE(st ? st->Execute() : q.Bind(*t).Execute(), qint64(1));
            }
            t->Commit();
            // The third round has to work from a query that was unprepared, the second from one
            // that still has what the first round left.
            if (round == 1)
                q.Unprepare();
        }
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        const QList<QVariantList> stored = t->SelectRows(QStringLiteral("select ID, A, B, C, D, E from LI order by ID"));
        QCOMPARE(stored.size(), 12);
        for (const QVariantList &row : stored) {
            const int n = row[0].toInt();
            // IDs run from 1 to 12 over three rounds of four rows, so the source row follows from
            // the ID: 6 gives (6 - 1) % 4 = 1, the row with x and no E.
            const QVariantList &r = rows[(n - 1) % rows.size()];
            // A NULL read from the database may carry a type, and a typed null differs from an
            // empty QVariant, so NULLs on either side are reduced to the same empty value first.
            QCOMPARE(row[1].isNull() ? QVariant() : row[1].toString(), r[0].isNull() ? QVariant() : r[0]);
            QCOMPARE(row[2].toString(), QStringLiteral("b%1").arg(n));
            QVERIFY(row[3].isNull());
            QCOMPARE(row[4].toInt(), n * 10);
            QCOMPARE(row[5].isNull() ? QVariant() : QVariant(row[5].toInt()), r[1]);
        }
    }

    // A missing value for a column that must have one fails as the whole
    // insert does; a text not of the plain form is sent as it is.
    void refusalsAndOtherForms_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(TestDatabases::EngineName(e).toLatin1()) << e;
    }
    void refusalsAndOtherForms()
    {
        QFETCH(TSqlEngine, engine);
        auto c = m_db[engine]->Connect();
        auto t = c->StartTransaction();
        TModuleQuery q(QStringLiteral("InsertLI"), true);
        q.SetSQL(QStringLiteral("insert into LI (ID, A, D) values (:ID, :A, :D)"));
        q.SetParam(QStringLiteral("ID"), 2);
        // Neither A nor D has a value or a default, so a lean statement is made. It must still run
        // into the required D.
        std::shared_ptr<TSqlStatement> st = q.BindLeanInsert(*t);
        QVERIFY(st);
        try {
            st->Execute();
            QFAIL("a row without D went in");
        } catch (const ESqlError &e) {
            QCOMPARE(e.Kind(), TSqlErrorKind::NotNullViolation);
        }
        // PostgreSQL accepts no further statement in a transaction after an error, so the loop
        // below needs a new start.
        t->Rollback();
        t->Start();
        // Dropping a column would change what such texts mean: with A NULL, coalesce stores z,
        // while a row without A would store NULL. The texts are bound but not executed, which is
        // why a Firebird table name can stand here for each engine.
        for (const char *sql : {"insert into LI (ID, A, D) values (:ID, coalesce(:A, 'z'), 1)",
                                "insert into LI (ID, D) select :ID, 1 from RDB$DATABASE",
                                "insert into LI (ID, A, D) values (:ID, :A, :D) returning ID"}) {
            q.SetSQL(QString::fromLatin1(sql));
            q.SetParam(QStringLiteral("ID"), 3);
            QVERIFY2(!q.BindLeanInsert(*t), sql);
        }
        t->Rollback();
    }
};

QTEST_GUILESS_MAIN(tst_LeanInsert)
#include "tst_LeanInsert.moc"
