/*
 * Drives an item provider module against a real database of each engine: rows are put into the
 * module's MainCDS between StartTransaction and CommitTransaction, and separate SQL then checks
 * what was stored. The databases are created once and shared by the tests, so both database tests
 * first empty the line table and then the item table. A module needs its session through
 * SetDatabaseDM before a transaction or a read. After success and after failure alike, the module
 * must hold no connection.
 */
#include "ServerTestModules.h"
#include "database/pools/TDatabaseConnectionPool.h"
#include "platform/sql/TSqlResult.h"
#include <QtTest>
#include <map>


// Provider modules: a record request reads the master rows and merges the
// nested child rows; an apply through the provider writes master and
// children in one transaction and hands back the new record number.
class tst_ServerProviders : public QObject
{
    Q_OBJECT
    std::map<int, std::unique_ptr<TTestDatabase>> m_dbs;
    // at() throws for an engine that initTestCase did not set up, where operator[] would insert an
    // empty pointer.
    TTestDatabase &Db(TSqlEngine e) { return *m_dbs.at(int(e)); }
    void Exec(TSqlEngine e, const QString &Sql) { ServerTestTables::Exec(Db(e), Sql); }
    // Reads through a connection and transaction of its own, so it sees what the module has
    // committed and not work still pending there.
    qint64 Value(TSqlEngine e, const QString &Sql)
    {
        auto c = Db(e).Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        return t->SelectValue(Sql).toLongLong();
    }
    // The nested dataset shows the lines of the current item, so Items must stand on the wanted
    // record when this is called.
    static void AddLine(TClientDataSet &Items, qint64 Key, qint64 ItemNo, const QString &Descr)
    {
        TClientDataSet *lines = static_cast<TDataSetField *>(Items.FieldByName("LINES"))->NestedDataSet();
        lines->Append();
        lines->FieldByName("LINENO")->SetAsLargeInt(Key);
        lines->FieldByName("ITEMNO")->SetAsLargeInt(ItemNo);
        lines->FieldByName("DESCR")->SetAsString(Descr);
        lines->Post();
    }

private slots:
    void initTestCase()
    {
        for (TSqlEngine e : TestDatabases::Engines()) {
            m_dbs[int(e)] = TestDatabases::CreateWithSchema(e, QStringLiteral("srvprov"));
            ServerTestTables::Create(*m_dbs[int(e)]);
        }
    }
    void cleanupTestCase()
    {
        m_dbs.clear();
    }

    void parametersOfTheProvider()
    {
        TdmServerSfwItemProvider m;
        const TParams p = m.GetProviderParams();
        QStringList names;
        for (int i = 0; i < p.Count(); ++i)
            names << p.Items(i).Name;
        // Joining the names checks their order as well as their presence.
        QCOMPARE(names.join(','), QStringLiteral("includeCols,excludeCols,forceRefresh,logView,suppressNulls,RecNo"));
    }

    void editApplyAndRead_data() { ServerTestTables::EngineRows(); }
    void editApplyAndRead()
    {
        QFETCH(TSqlEngine, engine);
        Exec(engine, "delete from SFW_ITEMLINE");
        Exec(engine, "delete from SFW_ITEM");
        auto session = ServerTestTables::Session(Db(engine));
        TdmServerSfwItemProvider m;
        m.SetDatabaseDM(session.get());

        m.StartTransaction(QStringLiteral("RecNo"));
        QVERIFY(m.MainCDS.IsEmpty());
        m.MainCDS.Append();
        // A temporary key. The two lines carry the same -2 as their ITEMNO and have the temporary
        // keys -3 and -4 themselves.
        m.MainCDS.FieldByName("ITEMNO")->SetAsLargeInt(-2);
        m.MainCDS.FieldByName("CODE")->SetAsString("P1");
        m.MainCDS.FieldByName("NAME")->SetAsString("Provided");
        m.MainCDS.Post();
        AddLine(m.MainCDS, -3, -2, "first");
        AddLine(m.MainCDS, -4, -2, "second");
        m.CommitTransaction();
        const qint64 key = m.ProviderRecNo();
        QVERIFY(key > 0);
        QCOMPARE(Value(engine, "select ITEMNO from SFW_ITEM where CODE='P1'"), key);
        // Two rows under the new key show that -2 was replaced in both lines. The test never set
        // AGENCY_LINKNO on them, so the 1 comes from the apply.
        QCOMPARE(Value(engine, QStringLiteral("select count(*) from SFW_ITEMLINE where ITEMNO=%1 and AGENCY_LINKNO=1").arg(key)),
                 qint64(2));

        // Read back: the master and its nested lines.
        Exec(engine, "insert into SFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME) values (900000001, 1, 'P2', 'No lines')");
        TParams p = m.GetProviderParams();
        QVariant ownerData;
        // RecNo has no value yet, so both items are returned.
        auto packet = m.GetRecords(p, ownerData);
        QCOMPARE(packet->RecordCount(), 2);
        QVERIFY(packet->Locate("ITEMNO", key));
        TClientDataSet *lines = static_cast<TDataSetField *>(packet->FieldByName("LINES"))->NestedDataSet();
        QCOMPARE(lines->RecordCount(), 2);
        QVERIFY(packet->Locate("ITEMNO", qint64(900000001)));
        // The same nested dataset follows the packet's position: two lines at the first item, none
        // after moving to the second.
        QCOMPARE(lines->RecordCount(), 0);

        // One record by key.
        p.ParamByName("RecNo").SetAsLargeInt(key);
        packet = m.GetRecords(p, ownerData);
        QCOMPARE(packet->RecordCount(), 1);
        QCOMPARE(packet->FieldByName("CODE")->AsString(), QStringLiteral("P1"));
        QCOMPARE(m.DatabaseConnectionCount(), 0);
    }

    void failingRowRollsBack_data() { ServerTestTables::EngineRows(); }
    void failingRowRollsBack()
    {
        QFETCH(TSqlEngine, engine);
        Exec(engine, "delete from SFW_ITEMLINE");
        Exec(engine, "delete from SFW_ITEM");
        // This stored code is the one the second appended row repeats.
        Exec(engine, "insert into SFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME) values (900000001, 1, 'DUP', 'x')");
        auto session = ServerTestTables::Session(Db(engine));
        TdmServerSfwItemProvider m;
        m.SetDatabaseDM(session.get());
        m.StartTransaction(QStringLiteral("RecNo"));
        for (const char *code : {"OK", "DUP"}) {
            m.MainCDS.Append();
            m.MainCDS.FieldByName("ITEMNO")->SetAsLargeInt(-2);
            m.MainCDS.FieldByName("CODE")->SetAsString(code);
            m.MainCDS.Post();
        }
        QVERIFY_THROWS_EXCEPTION(Exception, m.CommitTransaction());
        QVERIFY(!m.GetExceptionMsg().isEmpty());
        // Only the row inserted beforehand remains: "OK", which had no conflict of its own, was
        // undone together with "DUP".
        QCOMPARE(Value(engine, "select count(*) from SFW_ITEM"), qint64(1));
        QCOMPARE(m.DatabaseConnectionCount(), 0);
        if (engine == TSqlEngine::Firebird)
            QVERIFY(m.GetExceptionSQLCode() != 0);
    }
};

QTEST_GUILESS_MAIN(tst_ServerProviders)
#include "tst_ServerProviders.moc"
