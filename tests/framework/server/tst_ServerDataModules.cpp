#include "ServerTestModules.h"
#include "database/permissions/KDVUserPermissions.h"
#include "database/pools/TAgencySettingsPool.h"
#include "database/pools/TDatabaseConnectionPool.h"
#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "platform/TClock.h"
#include "platform/sql/TSqlResult.h"
#include <QElapsedTimer>
#include <QtTest>
#include <map>


using namespace ServerTestTables;

// Server modules over small test tables, on every engine: reads with the
// per-agency cache, row windows, sorted and distinct searches, key lists,
// writes of change deltas, and a cancelled search.
class tst_ServerDataModules : public QObject
{
    Q_OBJECT
    std::map<int, std::unique_ptr<TTestDatabase>> m_dbs;

    TTestDatabase &Db(TSqlEngine e) { return *m_dbs.at(int(e)); }
    static constexpr int BigRows = 70000;

    qint64 Count(TSqlEngine e, const QString &Sql)
    {
        auto c = Db(e).Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        return t->SelectValue(Sql).toLongLong();
    }
    void Exec(TSqlEngine e, const QString &Sql) { ServerTestTables::Exec(Db(e), Sql); }

private slots:
    void initTestCase()
    {
        for (TSqlEngine e : TestDatabases::Engines()) {
            m_dbs[int(e)] = TestDatabases::CreateWithSchema(e, QStringLiteral("srvfw"));
            ServerTestTables::Create(*m_dbs[int(e)]);
            Exec(e, QStringLiteral("create table SFW_BIG (ID bigint not null primary key, AGENCY_LINKNO integer not null, "
                                   "GRP integer, NAME varchar(30))"));
            auto c = Db(e).Connect();
            auto t = c->StartTransaction();
            auto ins = t->Prepare(QStringLiteral("insert into SFW_BIG (ID, AGENCY_LINKNO, GRP, NAME) values (:ID, :A, :G, :N)"));
            // Keys above 2^32 so that 64-bit keys are exercised.
            for (int i = 1; i <= BigRows + 10; ++i) {
                ins->SetParam("ID", (qint64(5) << 32) + i);
                ins->SetParam("A", i <= BigRows ? 1 : 2);
                ins->SetParam("G", i % 7);
                ins->SetParam("N", QStringLiteral("NAME%1").arg(i, 6, 10, QLatin1Char('0')));
                ins->Execute();
            }
            t->Commit();
        }
    }
    void cleanupTestCase()
    {
        m_dbs.clear();
    }

    void branchRestriction_data()
    {
        QTest::addColumn<QString>("allowed");
        QTest::addColumn<QString>("where");
        QTest::newRow("every branch adds nothing") << "*" << "";
        // Bound, never pasted into the text.
        QTest::newRow("listed branches") << "1, 3" << "I.BRANCHNO in (:BRANCH_RS_1,:BRANCH_RS_2)";
        QTest::newRow("text in the list is refused") << "1) or (1=1" << "!";
    }
    void branchRestriction()
    {
        QFETCH(QString, allowed);
        QFETCH(QString, where);
        auto session = ServerTestTables::Session(Db(TSqlEngine::Firebird));
        session->KDVUserPermissions().AllowBranchList = allowed;
        TdmServerSfwItem m;
        m.SetDatabaseDM(session.get());
        QString got;
        try {
            m.AddBranchRestrictionWhere(QStringLiteral("I.BRANCHNO"));
            got = m.WhereSQL.join(QStringLiteral(" and "));
        } catch (const Exception &) {
            got = QStringLiteral("!");
        }
        QCOMPARE(got, where);
    }

    void cacheHitMissAndExpiry_data() { EngineRows(); }
    void cacheHitMissAndExpiry()
    {
        QFETCH(TSqlEngine, engine);
        Exec(engine, "delete from SFW_ITEMLINE");
        Exec(engine, "delete from SFW_ITEM");
        Exec(engine, "insert into SFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME, GRP) values (900000001, 1, 'A', 'Alpha', 1)");
        TTestClock clock;
        TAgencySettingsPool pool(&clock);
        auto session = ServerTestTables::Session(Db(engine));
        TdmServerSfwItem m;
        m.CachedDatasetName = QStringLiteral("SfwItemCDS");
        m.SetAgencySettingsPool(&pool);
        m.SetDatabaseDM(session.get());
        auto rows = [&](const QString &params = QString()) {
            const TJSONValue v = TJSONValue::Parse(m.GetDataJSON(params));
            return TDatasetJSONConverter::DatasetRowCount(&v.AsObject());
        };
        QCOMPARE(rows(), 1); // miss: read and stored
        Exec(engine, "insert into SFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME, GRP) values (900000002, 1, 'B', 'Beta', 1)");
        QCOMPARE(rows(), 1); // hit: the stored copy
        QCOMPARE(rows(R"({"forceRefresh":true})"), 2); // bypass
        QCOMPARE(rows(), 1); // forceRefresh did not change the cache
        QCOMPARE(rows(R"({"grp":1})"), 2); // a criterion always reads
        clock.AdvanceSecs(16 * 60);
        QCOMPARE(rows(), 2); // expired: read again
        QCOMPARE(m.DatabaseConnectionCount(), 0);
    }

    void masterWithTwoNewChildrenSharesKey_data() { EngineRows(); }
    void masterWithTwoNewChildrenSharesKey()
    {
        QFETCH(TSqlEngine, engine);
        Exec(engine, "delete from SFW_ITEMLINE");
        Exec(engine, "delete from SFW_ITEM");
        auto session = ServerTestTables::Session(Db(engine));
        TdmServerSfwItem m;
        m.SetDatabaseDM(session.get());
        auto ds = ClientDataset(m);
        AddItem(*ds, -2, "NEW", "New item");
        TClientDataSet *lines = static_cast<TDataSetField *>(ds->FieldByName("LINES"))->NestedDataSet();
        for (int i = 0; i < 2; ++i) {
            lines->Append();
            lines->FieldByName("LINENO")->SetAsLargeInt(-3 - i);
            lines->FieldByName("ITEMNO")->SetAsLargeInt(-2);
            lines->FieldByName("DESCR")->SetAsString(QStringLiteral("line %1").arg(i + 1));
            lines->Post();
        }
        const qint64 key = m.ApplyUpdatesJSON(DeltaJSON(*ds));
        QVERIFY(key > 0);
        QCOMPARE(Count(engine, QStringLiteral("select ITEMNO from SFW_ITEM where CODE='NEW'")), key);
        QCOMPARE(Count(engine, QStringLiteral("select count(*) from SFW_ITEMLINE where ITEMNO=%1").arg(key)), qint64(2));
        QCOMPARE(Count(engine, "select count(distinct LINENO) from SFW_ITEMLINE where LINENO > 0"), qint64(2));
        QCOMPARE(Count(engine, "select AGENCY_LINKNO from SFW_ITEMLINE where DESCR='line 1'"), qint64(1));

        // Provider-style read of the master with its nested lines.
        TParams p;
        p.CreateParam(ftLargeint, "recNo").SetAsLargeInt(key);
        p.CreateParam(ftBoolean, "withLines").SetAsBoolean(true);
        TClientDataSet &result = m.GetData(&p);
        QCOMPARE(result.RecordCount(), 1);
        TClientDataSet *nested = static_cast<TDataSetField *>(result.FieldByName("LINES"))->NestedDataSet();
        QCOMPARE(nested->RecordCount(), 2);
        QCOMPARE(nested->FieldByName("ITEMNO")->AsLargeInt(), key);
    }

    // An edited master row reaches the module as its old and new record; its
    // line changes are written once, not once for each.
    void editedMasterWritesLineChangesOnce_data() { EngineRows(); }
    void editedMasterWritesLineChangesOnce()
    {
        QFETCH(TSqlEngine, engine);
        Exec(engine, "delete from SFW_ITEMLINE");
        Exec(engine, "delete from SFW_ITEM");
        Exec(engine, "insert into SFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME) values (900000101, 1, 'E1', 'before')");
        Exec(engine, "insert into SFW_ITEMLINE (LINENO, ITEMNO, AGENCY_LINKNO, DESCR) values (900000111, 900000101, 1, 'keep')");
        Exec(engine, "insert into SFW_ITEMLINE (LINENO, ITEMNO, AGENCY_LINKNO, DESCR) values (900000112, 900000101, 1, 'change')");
        Exec(engine, "insert into SFW_ITEMLINE (LINENO, ITEMNO, AGENCY_LINKNO, DESCR) values (900000113, 900000101, 1, 'drop')");
        auto session = ServerTestTables::Session(Db(engine));
        TdmServerSfwItem m;
        m.SetDatabaseDM(session.get());
        TParams p;
        p.CreateParam(ftLargeint, "recNo").SetAsLargeInt(900000101);
        p.CreateParam(ftBoolean, "withLines").SetAsBoolean(true);
        TClientDataSet client;
        client.CopyDataFrom(m.GetData(&p));
        QCOMPARE(client.RecordCount(), 1);
        ServerTestTables::SetText(client, "NAME", "after");
        TClientDataSet *lines = static_cast<TDataSetField *>(client.FieldByName("LINES"))->NestedDataSet();
        QCOMPARE(lines->RecordCount(), 3);
        lines->Append();
        lines->FieldByName("LINENO")->SetAsLargeInt(-5);
        lines->FieldByName("ITEMNO")->SetAsLargeInt(900000101);
        lines->FieldByName("DESCR")->SetAsString(QStringLiteral("new"));
        lines->Post();
        QVERIFY(lines->Locate("DESCR", QStringLiteral("change")));
        ServerTestTables::SetText(*lines, "DESCR", "changed");
        QVERIFY(lines->Locate("DESCR", QStringLiteral("drop")));
        lines->Delete();

        m.ApplyUpdatesJSON(DeltaJSON(client));
        QCOMPARE(ServerTestTables::Texts(Db(engine), "select NAME from SFW_ITEM"), QStringLiteral("after"));
        QCOMPARE(ServerTestTables::Texts(Db(engine), "select DESCR from SFW_ITEMLINE where ITEMNO=900000101 order by DESCR"),
                 QStringLiteral("changed,keep,new"));
    }

    void updateOfMissingRowRollsBackAll_data() { EngineRows(); }
    void updateOfMissingRowRollsBackAll()
    {
        QFETCH(TSqlEngine, engine);
        Exec(engine, "delete from SFW_ITEMLINE");
        Exec(engine, "delete from SFW_ITEM");
        auto session = ServerTestTables::Session(Db(engine));
        TdmServerSfwItem m;
        m.SetDatabaseDM(session.get());
        auto ds = ClientDataset(m);
        // A row the client read earlier and someone has deleted since.
        AddItem(*ds, 999999, "GONE", "Gone");
        ds->MergeChangeLog();
        AddItem(*ds, -2, "FRESH", "Inserted before the failure");
        ds->First();
        ds->Edit();
        ds->FieldByName("NAME")->SetAsString("Renamed");
        ds->Post();
        try {
            m.ApplyUpdatesJSON(DeltaJSON(*ds));
            QFAIL("the update of a missing row was accepted");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Error Updating SFW_ITEM"));
        }
        QCOMPARE(m.GetExceptionMsg(), QStringLiteral("Error Updating SFW_ITEM"));
        QCOMPARE(Count(engine, "select count(*) from SFW_ITEM"), qint64(0));
        QCOMPARE(m.DatabaseConnectionCount(), 0);
    }

    void uniqueKeyGivesUserText_data() { EngineRows(); }
    void uniqueKeyGivesUserText()
    {
        QFETCH(TSqlEngine, engine);
        Exec(engine, "delete from SFW_ITEMLINE");
        Exec(engine, "delete from SFW_ITEM");
        Exec(engine, "insert into SFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME) values (900000007, 1, 'DUP', 'First')");
        auto session = ServerTestTables::Session(Db(engine));
        TdmServerSfwItem m;
        m.SetDatabaseDM(session.get());
        auto ds = ClientDataset(m);
        AddItem(*ds, -2, "OK1", "Fine");
        AddItem(*ds, -3, "DUP", "Second");
        try {
            m.ApplyUpdatesJSON(DeltaJSON(*ds));
            QFAIL("a duplicate code was accepted");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Item Code Already Exists."));
        }
        QVERIFY(m.GetExceptionSQLCode() != 0);
        QCOMPARE(Count(engine, "select count(*) from SFW_ITEM"), qint64(1));
        // The same module applies again once the data is right.
        ds->Last();
        ds->Edit();
        ds->FieldByName("CODE")->SetAsString("OK2");
        ds->Post();
        QVERIFY(m.ApplyUpdatesJSON(DeltaJSON(*ds)) > 0);
        QCOMPARE(Count(engine, "select count(*) from SFW_ITEM"), qint64(3));
    }

    // The statements an apply writes with follow the definitions as they are
    // at that apply, also after the module has applied before.
    void changedDefinitionsReachTheStatements_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("list");
        for (TSqlEngine e : TestDatabases::Engines())
            for (const char *list : {"SFW_ITEM", "LINES"})
                QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QLatin1Char('/') + QLatin1String(list)))
                    << e << QString::fromLatin1(list);
    }
    void changedDefinitionsReachTheStatements()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, list);
        Exec(engine, "delete from SFW_ITEMLINE");
        Exec(engine, "delete from SFW_ITEM");
        auto session = ServerTestTables::Session(Db(engine));
        TdmServerSfwItem m;
        m.SetDatabaseDM(session.get());
        auto apply = [&](const char *code) {
            auto ds = ClientDataset(m);
            AddItem(*ds, -2, code, "Named");
            TClientDataSet *lines = static_cast<TDataSetField *>(ds->FieldByName("LINES"))->NestedDataSet();
            lines->Append();
            lines->FieldByName("LINENO")->SetAsLargeInt(-3);
            lines->FieldByName("ITEMNO")->SetAsLargeInt(-2);
            lines->FieldByName("DESCR")->SetAsString(QStringLiteral("Described"));
            lines->Post();
            return m.ApplyUpdatesJSON(DeltaJSON(*ds));
        };
        const QString named = QStringLiteral("select count(*) from SFW_ITEM where NAME='Named'");
        const QString described = QStringLiteral("select count(*) from SFW_ITEMLINE where DESCR='Described'");
        QVERIFY(apply("C1") > 0);
        QCOMPARE(Count(engine, named), qint64(1));
        QCOMPARE(Count(engine, described), qint64(1));

        // The column becomes one written by updates only.
        const bool master = list == QLatin1String("SFW_ITEM");
        TVeskoFieldDef *def = master ? m.VeskoFieldDefs().FindField(QStringLiteral("NAME"))
                                     : m.VeskoFieldDefs().FindField(QStringLiteral("DESCR"), QStringLiteral("LINES"),
                                                                    QString());
        QVERIFY(def);
        def->Flags = def->Flags + TVeskoFieldFlagsSet{tffUpdateOnly};
        QVERIFY(apply("C2") > 0);
        QCOMPARE(Count(engine, "select count(*) from SFW_ITEM"), qint64(2));
        QCOMPARE(Count(engine, "select count(*) from SFW_ITEMLINE"), qint64(2));
        QCOMPARE(Count(engine, named), qint64(master ? 1 : 2));
        QCOMPARE(Count(engine, described), qint64(master ? 2 : 1));
    }

    void valueListIsBound_data() { EngineRows(); }
    void valueListIsBound()
    {
        QFETCH(TSqlEngine, engine);
        Exec(engine, "delete from SFW_ITEMLINE");
        Exec(engine, "delete from SFW_ITEM");
        Exec(engine, "insert into SFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME) values (900000011, 1, 'A', 'x')");
        Exec(engine, "insert into SFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME) values (900000012, 1, 'B', 'y')");
        auto session = ServerTestTables::Session(Db(engine));
        TdmServerSfwItem m;
        m.SetDatabaseDM(session.get());
        TParams p;
        p.CreateParam(ftString, "codes").SetAsString("A, B') or ('1'='1");
        QCOMPARE(m.GetData(&p).RecordCount(), 1);
        p.ParamByName("codes").SetAsString("A,B");
        QCOMPARE(m.GetData(&p).RecordCount(), 2);
    }

    void rowWindows_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("params");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("lastName");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " rows 51-100 by key") << e << R"({"StartingRow":51,"RowCount":50})" << 50 << "NAME000051" << "NAME000100";
            QTest::newRow(n + " rows 51-100 sorted desc") << e << R"({"StartingRow":51,"RowCount":50,"SortBy":"NAME desc"})" << 50 << "NAME069950" << "NAME069901";
            QTest::newRow(n + " top rows") << e << R"({"TopRows":5,"SortBy":"NAME"})" << 5 << "NAME000001" << "NAME000005";
            QTest::newRow(n + " last partial page") << e << R"({"StartingRow":69991,"RowCount":50})" << 10 << "NAME069991" << "NAME070000";
        }
    }
    void rowWindows()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, params);
        QFETCH(int, count);
        QFETCH(QString, firstName);
        QFETCH(QString, lastName);
        auto session = ServerTestTables::Session(Db(engine));
        TdmServerSfwBigQuery m;
        m.SetDatabaseDM(session.get());
        const QJsonObject o = QJsonDocument::fromJson(params.toUtf8()).object();
        TParams p;
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (it.value().isString())
                p.CreateParam(ftString, it.key()).SetAsString(it.value().toString());
            else
                p.CreateParam(ftInteger, it.key()).SetAsInteger(it.value().toInt());
        }
        TClientDataSet &r = m.GetData(&p);
        QCOMPARE(r.RecordCount(), count);
        r.First();
        QCOMPARE(r.FieldByName("NAME")->AsString(), firstName);
        r.Last();
        QCOMPARE(r.FieldByName("NAME")->AsString(), lastName);
    }

    void sortByRefusesUnknownColumns_data() { EngineRows(); }
    void sortByRefusesUnknownColumns()
    {
        QFETCH(TSqlEngine, engine);
        auto session = ServerTestTables::Session(Db(engine));
        TdmServerSfwBigQuery m;
        m.SetDatabaseDM(session.get());
        TParams p;
        p.CreateParam(ftString, "SortBy").SetAsString("NAME; delete from SFW_BIG");
        QVERIFY_THROWS_EXCEPTION(Exception, m.GetData(&p));
        QCOMPARE(Count(engine, "select count(*) from SFW_BIG"), qint64(BigRows + 10));
        QCOMPARE(m.DatabaseConnectionCount(), 0);
    }

    void distinctJSON_data() { EngineRows(); }
    void distinctJSON()
    {
        QFETCH(TSqlEngine, engine);
        auto session = ServerTestTables::Session(Db(engine));
        TdmServerSfwBigQuery m;
        m.SetDatabaseDM(session.get());
        const QString json = m.GetDataJSON(R"({"includeCols":"GRP","distinct":true,"SortBy":"GRP desc"})");
        const TJSONValue v = TJSONValue::Parse(json);
        QCOMPARE(TDatasetJSONConverter::DatasetRowCount(&v.AsObject()), 7);
        TClientDataSet ds;
        TDatasetJSONConverter::JSONToDataset(json, ds);
        ds.First();
        QCOMPARE(ds.FieldByName("GRP")->AsInteger(), 6);
        QVERIFY_THROWS_EXCEPTION(Exception, m.GetDataJSON(R"({"includeCols":"GRP,SALARY"})"));
    }

    void recNoListOf70000Keys_data() { EngineRows(); }
    void recNoListOf70000Keys()
    {
        QFETCH(TSqlEngine, engine);
        auto session = ServerTestTables::Session(Db(engine));
        TdmServerSfwBigQuery m;
        m.SetDatabaseDM(session.get());
        const RecNoArray keys = m.GetRecNoList(nullptr, QString(), QStringLiteral("ID"));
        QCOMPARE(int(keys.size()), BigRows);
        QCOMPARE(keys.front(), (qint64(5) << 32) + 1);
        QCOMPARE(keys.back(), (qint64(5) << 32) + BigRows);
        QVERIFY(std::is_sorted(keys.begin(), keys.end()));
        const QString json = m.GetRecNoListJSON(R"({"grp":3})", QStringLiteral("ID"));
        const TJSONValue v = TJSONValue::Parse(json);
        QCOMPARE(v.AsObject().Find("values")->AsArray().Count(), BigRows / 7);
        QVERIFY_THROWS_EXCEPTION(Exception, m.GetRecNoList(nullptr, QString(), QString()));
    }

    void cancelThroughStatusCallback_data() { EngineRows(); }
    void cancelThroughStatusCallback()
    {
        QFETCH(TSqlEngine, engine);
        auto session = ServerTestTables::Session(Db(engine));
        TdmServerSfwBigQuery m;
        m.SetDatabaseDM(session.get());
        QStringList seen;
        QElapsedTimer timer;
        timer.start();
        m.SetLocalQueryStatusCallback([&](const QString &msg, int progress, bool &cancel) {
            seen << QStringLiteral("%1\t%2").arg(msg).arg(progress);
            cancel = timer.elapsed() > 2000;
        });
        TParams p;
        p.CreateParam(ftBoolean, "slow").SetAsBoolean(true);
        p.CreateParam(ftBoolean, "allowCancel").SetAsBoolean(true);
        try {
            m.GetData(&p);
            QFAIL("the query ran to its end");
        } catch (const ECancelThreadException &e) {
            QCOMPARE(e.Message(), QStringLiteral("Cancel Query"));
        }
        QVERIFY(timer.elapsed() < 30000);
        QCOMPARE(seen.first(), QStringLiteral("Running Query\t-2"));
        QCOMPARE(seen.last(), QStringLiteral("Cancel Query\t-1"));
        QCOMPARE(m.DatabaseConnectionCount(), 0);
        // The module and its session work on afterwards.
        m.SetLocalQueryStatusCallback({});
        p.ParamByName("slow").SetAsBoolean(false);
        p.CreateParam(ftInteger, "TopRows").SetAsInteger(3);
        QCOMPARE(m.GetData(&p).RecordCount(), 3);
    }

    void silentClientCancels_data() { EngineRows(); }
    void silentClientCancels()
    {
        QFETCH(TSqlEngine, engine);
        // A channel whose client never answers.
        struct TSilent : TQueryStatusCallback
        {
            std::vector<std::promise<bool>> pending;
            std::future<bool> Send(const QString &) override
            {
                pending.emplace_back();
                return pending.back().get_future();
            }
        };
        auto channel = std::make_shared<TSilent>();
        auto session = ServerTestTables::Session(Db(engine));
        TdmServerSfwBigQuery m;
        m.SetDatabaseDM(session.get());
        m.SetQueryStatusCallback(channel);
        m.QueryStatusTimeoutMs = 300;
        TParams p;
        p.CreateParam(ftBoolean, "slow").SetAsBoolean(true);
        p.CreateParam(ftBoolean, "allowCancel").SetAsBoolean(true);
        QElapsedTimer timer;
        timer.start();
        QVERIFY_THROWS_EXCEPTION(ECancelThreadException, m.GetData(&p));
        QVERIFY(timer.elapsed() < 30000);
    }
};

QTEST_GUILESS_MAIN(tst_ServerDataModules)
#include "tst_ServerDataModules.moc"
