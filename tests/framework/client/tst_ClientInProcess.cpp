/*
 * Runs client data modules against server modules in the same process, on real test databases, and
 * checks loading, saving, copying, deleting, paging and reconnecting. One database per engine is
 * created for the whole run; a test then calls Connect for its engine and creates client modules
 * on m_connection, and cleanup takes the connection and the session down again. The last two tests
 * check the errors raised when a client module names a server module of the wrong kind.
 */
#include "ClientTestModules.h"
#include "support/SqlEngineMetaType.h"

#include "database/pools/TDatabaseConnectionPool.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/dataset/ClientDataSet.h"

#include <QtTest>

#include <map>

// The client modules connected in-process (two-tier) to their server
// modules on a real database: every engine under test.
class tst_ClientInProcess : public QObject
{
    Q_OBJECT

    std::map<int, std::unique_ptr<TTestDatabase>> m_dbs;
    // Handed to m_connection as a raw pointer, so it must outlive the connection; the member order
    // and cleanup both see to that.
    std::unique_ptr<TBaseDatabaseDataModule> m_session;
    std::unique_ptr<TDMAppServerClient> m_connection;

    void Engines()
    {
        // One data row per engine, so a test whose _data slot calls this runs once for each, and a
        // failure names the engine.
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    // A two-tier session on the engine's database, as the login leaves it.
    void Connect(TSqlEngine Engine)
    {
        m_connection = std::make_unique<TDMAppServerClient>();
        m_connection->Connect(QString());
        // The engine must be one that initTestCase made a database for; at() throws
        // std::out_of_range for another.
        m_session = ClientTestTables::Session(*m_dbs.at(int(Engine)));
        m_connection->SetLocalDatabaseConnection(m_session.get());
    }
    void Exec(TSqlEngine Engine, const QString &Sql) { ClientTestTables::Exec(*m_dbs.at(int(Engine)), Sql); }
    static void SetItem(TClientDataSet &Ds, const QString &Code, const QString &Name)
    {
        // The dataset must already be in insert or edit state, with ITEMNO filled in, because Post
        // ends the edit.
        Ds.FieldByName(QStringLiteral("CODE"))->SetAsString(Code);
        Ds.FieldByName(QStringLiteral("NAME"))->SetAsString(Name);
        Ds.Post();
    }

private slots:
    void initTestCase()
    {
        RegisterClientTestModules();
        for (TSqlEngine e : TestDatabases::Engines()) {
            // The database serves the whole run, so rows left by one test are seen by the next
            // unless it deletes them.
            auto db = TestDatabases::CreateWithSchema(e, QStringLiteral("clientfw"));
            ClientTestTables::Create(*db);
            m_dbs[int(e)] = std::move(db);
        }
    }
    void cleanup()
    {
        // Runs after every data row, when the test's own modules have gone out of scope. The
        // connection goes first because it still points to the session.
        m_connection.reset();
        m_session.reset();
    }
    void cleanupTestCase()
    {
        // Pooled connections go before their databases.
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        m_dbs.clear();
    }

    void newRecordSavedWithServerKey_data() { Engines(); }
    void newRecordSavedWithServerKey()
    {
        QFETCH(TSqlEngine, engine);
        Exec(engine, QStringLiteral("delete from CFW_ITEM"));
        Connect(engine);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalCfwItem>(m_connection.get());
        QVERIFY(dm->LocalAppServer());
        QCOMPARE(dm->GetLocalDBConnection(), m_session.get());
        // The session was in place before the module was created, so Create itself connected it,
        // once.
        QCOMPARE(dm->AfterConnectCount, 1);

        TClientDataSet &main = *dm->MainQueryDataset();
        // The argument -1 asks for a new record under a provisional key, counted down from -2 by
        // the client module. That -2 goes into ITEMNO below and holds the place until the save.
        QCOMPARE(dm->LoadRecord(-1, QStringLiteral("RecNo"), false), -2);
        QCOMPARE(main.State(), dsInsert);
        QCOMPARE(main.RecordCount(), 0); // the structure only
        main.FieldByName(QStringLiteral("ITEMNO"))->SetAsLargeInt(-2);
        SetItem(main, QStringLiteral("A1"), QStringLiteral("First"));
        // The save replaces -2 with a key from the server, whose value is not known beforehand, so
        // only its sign is checked.
        const qint64 key = dm->ApplyUpdates(QStringLiteral("Item"));
        QVERIFY(key > 0);
        QCOMPARE(main.ChangeCount(), 0); // the change log is merged
        // The server's key is in the client's own row, and saving again sends nothing.
        QCOMPARE(main.FieldByName(QStringLiteral("ITEMNO"))->AsLargeInt(), key);
        QCOMPARE(dm->ApplyUpdates(QStringLiteral("Item")), 0);

        // Read back through a new instance: its provisional keys start again.
        auto other = TDMBaseLocalDatasnap::Create<TDMLocalCfwItem>(m_connection.get());
        QCOMPARE(other->LoadRecord(key, QStringLiteral("RecNo"), false), key);
        QCOMPARE(other->MainQueryDataset()->RecordCount(), 1);
        QCOMPARE(other->MainQueryDataset()->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("First"));
        QCOMPARE(other->MainQueryDataset()->ChangeCount(), 0);
        main.Cancel();
        // The counter belongs to the instance: dm has used -2 and now gives -3, while other, which
        // has loaded only an existing record so far, starts at -2.
        QCOMPARE(dm->LoadRecord(-1, QStringLiteral("RecNo"), false), -3);
        main.Cancel();
        QCOMPARE(other->LoadRecord(-1, QStringLiteral("RecNo"), false), -2);
    }

    void generatorKeyAndEdits_data() { Engines(); }
    void generatorKeyAndEdits()
    {
        QFETCH(TSqlEngine, engine);
        Exec(engine, QStringLiteral("delete from CFW_ITEM"));
        Connect(engine);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalCfwItem>(m_connection.get());
        TClientDataSet &main = *dm->MainQueryDataset();
        // Here -2 is a request and not a provisional key: a real key is drawn before the row is
        // filled in. The save therefore returns this same key instead of a new one.
        const qint64 key = dm->LoadRecord(-2, QStringLiteral("RecNo"), false);
        QVERIFY(key > 0);
        QCOMPARE(main.State(), dsInsert);
        main.FieldByName(QStringLiteral("ITEMNO"))->SetAsLargeInt(key);
        SetItem(main, QStringLiteral("B1"), QStringLiteral("Drawn"));
        QCOMPARE(main.RecordCount(), 1);
        QCOMPARE(dm->ApplyUpdates(QStringLiteral("Item")), key);

        // Nothing to send: no server call, 0, and the log stays merged.
        QCOMPARE(dm->ApplyUpdates(QStringLiteral("Item")), 0);

        QCOMPARE(dm->LoadRecord(key, QStringLiteral("RecNo"), false), key);
        main.Edit();
        main.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Renamed"));
        main.Post();
        dm->ApplyUpdates(QStringLiteral("Item"));
        // CopyRecord fills CopyDataset and not main, so the name compared there was read back and
        // is not the value typed above.
        dm->CopyRecord(key, QStringLiteral("RecNo"));
        QCOMPARE(dm->CopyDataset().FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Renamed"));

        dm->DeleteRecord(key);
        // LoadRecord returns the key it was asked for even when the row is gone, so only the empty
        // dataset shows that the delete worked.
        QCOMPARE(dm->LoadRecord(key, QStringLiteral("RecNo"), false), key);
        QCOMPARE(main.RecordCount(), 0);
    }

    void saveFailureKeepsTheServerMessage_data() { Engines(); }
    void saveFailureKeepsTheServerMessage()
    {
        QFETCH(TSqlEngine, engine);
        Exec(engine, QStringLiteral("delete from CFW_ITEM"));
        // This row already holds the code DUP, so the new item below collides with it on saving.
        Exec(engine, QStringLiteral("insert into CFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME) values (1, 1, 'DUP', 'x')"));
        Connect(engine);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalCfwItem>(m_connection.get());
        dm->LoadRecord(-1, QStringLiteral("RecNo"), false);
        dm->MainQueryDataset()->FieldByName(QStringLiteral("ITEMNO"))->SetAsLargeInt(-2);
        SetItem(*dm->MainQueryDataset(), QStringLiteral("DUP"), QStringLiteral("Again"));
        try {
            dm->ApplyUpdates(QStringLiteral("Item"));
            QFAIL("no exception");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().contains(QStringLiteral("Item Code Already Exists.")), qPrintable(e.Message()));
        }
        // In-process, the server's message can also be read from the client module after the
        // exception.
        QVERIFY(dm->ExceptionMsg().contains(QStringLiteral("Item Code Already Exists.")));
        // The failed change is still there to be corrected.
        QCOMPARE(dm->MainQueryDataset()->ChangeCount(), 1);
    }

    void queryPagesAndSortsThroughItsServerModule_data() { Engines(); }
    void queryPagesAndSortsThroughItsServerModule()
    {
        QFETCH(TSqlEngine, engine);
        Exec(engine, QStringLiteral("delete from CFW_ITEM"));
        // The first arg fills both %1 marks and the second pads the number to two digits: 7 gives
        // ITEMNO 7, code C7 and Name 07. The padding makes text order match number order; without
        // it Name 9 would sort after Name 25.
        for (int i = 1; i <= 25; ++i)
            Exec(engine, QStringLiteral("insert into CFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME) values (%1, 1, 'C%1', 'Name %2')")
                             .arg(i)
                             .arg(i, 2, 10, QLatin1Char('0')));
        // Belongs to agency 2 and must stay out of the results: the unpaged query below counts 25
        // rows, not 26.
        Exec(engine, QStringLiteral("insert into CFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME) values (99, 2, 'X', 'Other agency')"));
        Connect(engine);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalCfwItemQuery>(m_connection.get());
        QCOMPARE(dm->GetCount(), 0);
        // Has to come before the parameters are set; RunQuery clears values that were set without
        // it.
        dm->PrepareQuery();
        dm->ParamByName(QStringLiteral("SortBy")).SetAsString(QStringLiteral("NAME DESC"));
        // Rows count from 1. Sorted down from Name 25, row 11 is Name 15, and five rows end at
        // Name 11.
        dm->ParamByName(QStringLiteral("StartingRow")).SetAsInteger(11);
        dm->ParamByName(QStringLiteral("RowCount")).SetAsInteger(5);
        dm->RunQuery();
        QCOMPARE(dm->GetCount(), 5);
        TClientDataSet &main = *dm->MainQueryDataset();
        main.First();
        QStringList names;
        for (; !main.Eof(); main.Next())
            names << main.FieldByName(QStringLiteral("NAME"))->AsString();
        QCOMPARE(names, (QStringList{"Name 15", "Name 14", "Name 13", "Name 12", "Name 11"}));

        // A new query starts from cleared parameters: every row of the agency.
        dm->RunQuery();
        QCOMPARE(dm->GetCount(), 25);
        dm->LocateRecord(7, QStringLiteral("ITEMNO"));
        QCOMPARE(main.FieldByName(QStringLiteral("CODE"))->AsString(), QStringLiteral("C7"));
    }

    void modulesFollowTheSession_data() { Engines(); }
    void modulesFollowTheSession()
    {
        QFETCH(TSqlEngine, engine);
        Connect(engine);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalCfwItemQuery>(m_connection.get());
        QVERIFY(m_connection->LocalConnection());
        QVERIFY(dm->LocalAppServer());
        QCOMPARE(dm->ExceptionMsg(), QString());
        // Disconnect frees the server modules; a new connect makes new ones.
        m_connection->Disconnect();
        // The client module stays alive through the disconnect and loses only its server side.
        QVERIFY(!dm->LocalAppServer());
        QVERIFY(!m_connection->DatabaseDM());
        m_connection->Connect(QString());
        // The test owns the session and Disconnect does not free it, so the same one is handed
        // over again.
        m_connection->SetLocalDatabaseConnection(m_session.get());
        QVERIFY(dm->LocalAppServer());
        // Shows that the old client module works with the new server module. The rows are not
        // checked, since the table was not emptied here.
        dm->RunQuery();
        dm.reset();
        QVERIFY(m_connection->RegisteredDMs().isEmpty());
    }

    void providerSavesAndReadsBack_data() { Engines(); }
    void providerSavesAndReadsBack()
    {
        QFETCH(TSqlEngine, engine);
        Exec(engine, QStringLiteral("delete from CFW_ITEM"));
        Connect(engine);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalCfwItemProvider>(m_connection.get());
        QCOMPARE(dm->LoadRecord(-1, QStringLiteral("RecNo"), false), -2);
        TClientDataSet &main = *dm->MainQueryDataset();
        QCOMPARE(main.State(), dsInsert);
        main.FieldByName(QStringLiteral("ITEMNO"))->SetAsLargeInt(-2);
        SetItem(main, QStringLiteral("P1"), QStringLiteral("Provided"));
        QCOMPARE(dm->ApplyUpdates(QStringLiteral("Item")), 0); // the key is kept apart
        const qint64 key = dm->RecNo();
        QVERIFY(key > 0);
        QCOMPARE(main.ChangeCount(), 0);

        auto other = TDMBaseLocalDatasnap::Create<TDMLocalCfwItemProvider>(m_connection.get());
        QCOMPARE(other->LoadRecord(key, QStringLiteral("RecNo"), false), key);
        QCOMPARE(other->MainQueryDataset()->RecordCount(), 1);
        QCOMPARE(other->MainQueryDataset()->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Provided"));
        other->CopyRecord(key, QStringLiteral("RecNo"));
        QCOMPARE(other->CopyDataset().FieldByName(QStringLiteral("CODE"))->AsString(), QStringLiteral("P1"));

        // A second item with the same code is refused with the server's text.
        main.Cancel();
        // The first new record used up -2, although it was saved under another key, so this one
        // gets -3.
        QCOMPARE(dm->LoadRecord(-1, QStringLiteral("RecNo"), false), -3);
        main.FieldByName(QStringLiteral("ITEMNO"))->SetAsLargeInt(-3);
        SetItem(main, QStringLiteral("P1"), QStringLiteral("Twice"));
        try {
            dm->ApplyUpdates(QStringLiteral("Item"));
            QFAIL("no exception");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().startsWith(QStringLiteral("Error Saving Item: ")), qPrintable(e.Message()));
            // The words after the prefix are not fixed, so it is enough that there are some.
            QVERIFY2(e.Message().size() > QStringLiteral("Error Saving Item: ").size(), qPrintable(e.Message()));
        }

        // An empty string reports success. Loading the deleted key still returns that key, but no
        // rows.
        QCOMPARE(other->DeleteRecord(key), QString());
        QCOMPARE(other->LoadRecord(key, QStringLiteral("RecNo"), false), key);
        QCOMPARE(other->MainQueryDataset()->RecordCount(), 0);
    }

    void providerModuleOfTheWrongKind()
    {
        // Without a _data slot this runs once, and Firebird must be among the engines under test.
        Connect(TSqlEngine::Firebird);
        class TDMLocalNotAProvider : public TDMBaseLocalDSProvider
        {
            // The client class is a provider module, but the server class it names is a query
            // module. Creating it succeeds; the mismatch is reported when the dataset is first
            // asked for.
            VESKO_CLIENT_DM("TDMLocalNotAProvider", "TdmServerCfwItemQuery")
        public:
            using TDMBaseLocalDSProvider::TDMBaseLocalDSProvider;
        };
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalNotAProvider>(m_connection.get());
        try {
            dm->MainQueryDataset();
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("TdmServerCfwItemQuery is not TdmBaseDSProvider"));
        }
    }

    void wrongServerModuleKind()
    {
        Connect(TSqlEngine::Firebird);
        // A query module's client asking for an update module's operation.
        class TDMLocalWrongKind : public TDMLocalBaseUpdateDataset
        {
            VESKO_CLIENT_DM("TDMLocalWrongKind", "TdmServerCfwItemQuery")
        public:
            using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;
        };
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalWrongKind>(m_connection.get());
        try {
            // Create accepts this pairing too, and the kind is checked when the operation needs an
            // update module. Only the end of the message is compared.
            dm->DeleteRecord(1);
            QFAIL("no exception");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().endsWith(QStringLiteral(" is not TdmServerBaseUpdateDataset")), qPrintable(e.Message()));
        }
    }
};

// The Q_OBJECT class is defined in a source file, so its moc output is included after the class.
// The guiless main starts a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(tst_ClientInProcess)
#include "tst_ClientInProcess.moc"
