#include "ServerTestModules.h"
#include <QtTest>


using namespace ServerTestTables;

// The items with a name whose size the definitions do not know, so only
// the database sees that a name is too long.
class TdmServerSfwLooseItem : public TdmServerSfwItem
{
public:
    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override
    {
        TdmServerSfwItem::CreateVeskoFieldDefs(Defs);
        Defs.FindField(QStringLiteral("NAME"))->Size = 0;
    }
};

// The same through the provider, whose inserts are held to the end of the save.
class TdmServerSfwLooseItemProvider : public TdmServerSfwItemProvider
{
public:
    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override
    {
        TdmServerSfwItemProvider::CreateVeskoFieldDefs(Defs);
        Defs.FindField(QStringLiteral("NAME"))->Size = 0;
    }
};

// Requests the modules cannot serve are refused with a text that says
// what is wrong, not with the database's own: a column list that leaves
// nothing to select, and a text longer than its column, on either engine.
class tst_ServerClearRefusals : public QObject
{
    Q_OBJECT
    TServerTestDatabases Db;
    void Exec(TSqlEngine e, const QString &Sql) { Db.Exec(e, Sql); }
    QString Names(TSqlEngine e) { return Texts(Db(e), QStringLiteral("select NAME from SFW_ITEM order by NAME")); }
    void Fill(TSqlEngine e)
    {
        Exec(e, "delete from SFW_ITEMLINE");
        Exec(e, "delete from SFW_ITEM");
        Exec(e, "insert into SFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME, GRP) values (901, 1, 'A', 'Alpha', 1)");
        Exec(e, "insert into SFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME, GRP) values (902, 1, 'B', 'Beta', 1)");
    }

private slots:
    void initTestCase() { Db.Create(QStringLiteral("srvrefuse")); }
    void cleanupTestCase() { Db.Clear(); }

    void columnListsLeavingNothing_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " unknown names") << e << R"({"includeCols":"NOSUCH, OTHER"})"
                                                << "Include Columns name no column that can be selected: NOSUCH,OTHER";
            QTest::newRow(n + " only a nested dataset") << e << R"({"includeCols":"LINES"})"
                                                        << "Include Columns name no column that can be selected: LINES";
            QTest::newRow(n + " everything excluded")
                << e << R"({"excludeCols":"ITEMNO,AGENCY_LINKNO,CODE,NAME,GRP,AMOUNT,NOTES"})"
                << "Exclude Columns leave no column to select: ITEMNO,AGENCY_LINKNO,CODE,NAME,GRP,AMOUNT,NOTES";
            QTest::newRow(n + " one known name is enough") << e << R"({"includeCols":"NOSUCH,CODE"})" << "";
        }
    }
    void columnListsLeavingNothing()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, params);
        QFETCH(QString, message);
        Fill(engine);
        TdmServerSfwItem m;
        auto session = Bind(Db(engine), m);
        QString got;
        try {
            TClientDataSet ds;
            TDatasetJSONConverter::JSONToDataset(m.GetDataJSON(params), ds);
            QCOMPARE(ds.RecordCount(), 2);
            // The query sets no order: the codes in any order.
            QStringList codes;
            for (ds.First(); !ds.Eof(); ds.Next())
                codes << ds.FieldByName("CODE")->AsString();
            codes.sort();
            QCOMPARE(codes.join(QLatin1Char(',')), QStringLiteral("A,B"));
        } catch (const Exception &e) {
            got = e.Message();
        }
        QCOMPARE(got, message);
        QCOMPARE(m.DatabaseConnectionCount(), 0);
        // The module serves the next request as usual.
        QCOMPARE(m.GetData(nullptr).RecordCount(), 2);
    }

    void textTooLongForItsColumn_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("kind");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            for (const char *kind : {"insert", "update", "database check", "provider", "provider's database check"})
                QTest::newRow(n + ' ' + kind) << e << QString::fromLatin1(kind);
        }
    }
    void textTooLongForItsColumn()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, kind);
        Fill(engine);
        const QString fits(40, QLatin1Char('f'));
        const QString tooLong(41, QLatin1Char('x'));
        const QString expected = QStringLiteral("Value too long for field NAME (at most 40 characters)");
        auto session = Session(Db(engine));
        QString message;
        int connections = -1;
        if (kind.startsWith(QLatin1String("provider"))) {
            std::unique_ptr<TdmServerSfwItemProvider> held;
            if (kind == QLatin1String("provider"))
                held = std::make_unique<TdmServerSfwItemProvider>();
            else
                held = std::make_unique<TdmServerSfwLooseItemProvider>();
            TdmServerSfwItemProvider &m = *held;
            m.SetDatabaseDM(session.get());
            m.StartTransaction(QStringLiteral("RecNo"));
            for (const QString &name : {fits, tooLong}) {
                m.MainCDS.Append();
                m.MainCDS.FieldByName("ITEMNO")->SetAsLargeInt(-2);
                m.MainCDS.FieldByName("CODE")->SetAsString(name.left(1));
                m.MainCDS.FieldByName("NAME")->SetAsString(name);
                m.MainCDS.Post();
            }
            try {
                m.CommitTransaction();
            } catch (const Exception &e) {
                message = e.Message();
            }
            QCOMPARE(m.GetExceptionMsg(), expected);
            connections = m.DatabaseConnectionCount();
        } else {
            std::unique_ptr<TdmServerSfwItem> m;
            if (kind == QLatin1String("database check"))
                m = std::make_unique<TdmServerSfwLooseItem>();
            else
                m = std::make_unique<TdmServerSfwItem>();
            m->SetDatabaseDM(session.get());
            auto ds = ClientDataset(*m);
            if (kind == QLatin1String("update")) {
                AddItem(*ds, 901, "A", "Alpha");
                AddItem(*ds, 902, "B", "Beta");
                ds->MergeChangeLog();
                ds->First();
                SetText(*ds, "NAME", fits);
                ds->Next();
                SetText(*ds, "NAME", tooLong);
            } else {
                AddItem(*ds, -2, "F", fits);
                AddItem(*ds, -3, "X", tooLong);
            }
            try {
                m->ApplyUpdatesJSON(DeltaJSON(*ds));
            } catch (const Exception &e) {
                message = e.Message();
            }
            QCOMPARE(m->GetExceptionMsg(), expected);
            if (kind == QLatin1String("database check"))
                QVERIFY(m->GetExceptionSQLCode() != 0);
            connections = m->DatabaseConnectionCount();
        }
        QCOMPARE(message, expected);
        // The whole save is undone, the row that fitted too.
        QCOMPARE(Names(engine), QStringLiteral("Alpha,Beta"));
        QCOMPARE(connections, 0);
    }

    void textThatFitsIsSaved_data() { EngineRows(); }
    void textThatFitsIsSaved()
    {
        QFETCH(TSqlEngine, engine);
        Fill(engine);
        TdmServerSfwItem m;
        auto session = Bind(Db(engine), m);
        auto ds = ClientDataset(m);
        AddItem(*ds, 901, "A", "Alpha");
        ds->MergeChangeLog();
        ds->Edit();
        ds->FieldByName("GRP")->SetAsInteger(7);
        ds->Post();
        AddItem(*ds, -2, "F", QString(40, QLatin1Char('f')));
        QVERIFY(m.ApplyUpdatesJSON(DeltaJSON(*ds)) > 0);
        QCOMPARE(Names(engine), QStringLiteral("Alpha,Beta,") + QString(40, QLatin1Char('f')));
    }
};

QTEST_GUILESS_MAIN(tst_ServerClearRefusals)
#include "tst_ServerClearRefusals.moc"
