/*
 * Edits items together with their nested lines, saves them and compares the tables with what the
 * edits should leave. In the two save tests rows are put in by SQL, read as a packet with
 * GetRecords, copied into a client dataset, changed there and handed to ApplyUpdates; the result
 * is read back by SQL. The third test only reads, through TdmServerSfwItemTree, which spreads one
 * joined result over three levels. A module gets its session before any of this, and the tests
 * share the databases, so each starts by deleting old rows.
 */
#include "ServerTestModules.h"
#include "platform/sql/TSqlResult.h"
#include <QtTest>

// Items with lines and the lines' notes, read in one left-joined statement.
class TdmServerSfwItemTree : public TdmBaseDSProvider
{
public:
    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override
    {
        Defs.TableName = QStringLiteral("SFW_ITEM");
        TVeskoFieldDef *key = Defs.AddGeneratorField(QStringLiteral("ITEMNO"), QStringLiteral("SFW_GEN"));
        Defs.AddString(QStringLiteral("CODE"), 20);
        TVeskoFieldDefs *lines = Defs.AddChild(QStringLiteral("LINES"));
        lines->TableName = QStringLiteral("SFW_ITEMLINE");
        TVeskoFieldDef *line = lines->AddGeneratorField(QStringLiteral("LINENO"), QStringLiteral("SFW_GEN"));
        lines->AddRelation(QStringLiteral("ITEMNO"), key);
        lines->AddString(QStringLiteral("DESCR"), 40);
        TVeskoFieldDefs *notes = lines->AddChild(QStringLiteral("NOTES"));
        notes->TableName = QStringLiteral("SFW_LINENOTE");
        notes->AddGeneratorField(QStringLiteral("NOTENO"), QStringLiteral("SFW_GEN"));
        notes->AddRelation(QStringLiteral("LINENO"), line);
        notes->AddString(QStringLiteral("TXT"), 40);
    }
    void GetData(TClientDataSet &DataSet, TDataSet *Source) override
    {
        TdmBaseDSProvider::GetData(DataSet, Source);
        QString items;
        QString lines;
        QString notes;
        // One column list for each level; the prefixes have to match the aliases i, l and n used
        // in the statement below.
        GenerateFieldList(DataSet, QString(), items, QString(), QStringLiteral("i."));
        GenerateFieldList(DataSet, QString(), lines, QStringLiteral("LINES"), QStringLiteral("l."));
        GenerateFieldList(DataSet, QString(), notes, QStringLiteral("NOTES"), QStringLiteral("n."));
        const QString sql = QStringLiteral("select %1, %2, %3 from SFW_ITEM i left join SFW_ITEMLINE l on l.ITEMNO=i.ITEMNO "
                                           "left join SFW_LINENOTE n on n.LINENO=l.LINENO "
                                           "where i.AGENCY_LINKNO=:AGENCY_LINKNO order by i.ITEMNO, l.LINENO, n.NOTENO")
                                .arg(items, lines, notes);
        // Each nested table is named with the key that tells its rows apart, outer level first, so
        // the repeated parent columns of the joined rows end up as one record.
        ProcessMasterDetailQuery(MainQuery, DataSet, sql, QStringLiteral("ITEMNO"),
                                 {QStringLiteral("LINES,LINENO"), QStringLiteral("NOTES,NOTENO")}, QString(), true, false,
                                 0, 0, 0, nullptr, true);
    }
};

// Nested changes of a save: each nested row is written once, whether its
// parent row changed too or not, on the client's own dataset and on a delta
// read back from the text a client sends. A left join that finds no row at a
// parent level leaves that level's nested table empty.
class tst_ServerNestedChanges : public QObject
{
    Q_OBJECT
    ServerTestTables::TServerTestDatabases m_dbs;

    // The nested dataset of the current item. The cast is unchecked, so LINES must be a dataset
    // field; the reference is to be fetched again once the dataset is reloaded.
    static TClientDataSet &Lines(TClientDataSet &Items)
    {
        return *static_cast<TDataSetField *>(Items.FieldByName("LINES"))->NestedDataSet();
    }
    // Sorted, so the result does not depend on row order. The loop leaves the cursor past the last
    // line, and a caller has to use Locate before it edits one.
    static QString LineTexts(TClientDataSet &Lines)
    {
        QStringList texts;
        for (Lines.First(); !Lines.Eof(); Lines.Next())
            texts << Lines.FieldByName("DESCR")->AsString();
        texts.sort();
        return texts.join(',');
    }

    // Item 900000001 "before", without lines.
    void OneItem(TSqlEngine Engine)
    {
        m_dbs.Exec(Engine, "delete from SFW_LINENOTE");
        m_dbs.Exec(Engine, "delete from SFW_ITEMLINE");
        m_dbs.Exec(Engine, "delete from SFW_ITEM");
        m_dbs.Exec(Engine, "insert into SFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME) values (900000001, 1, 'N1', 'before')");
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("srvnested"));
        for (TSqlEngine e : TestDatabases::Engines())
            m_dbs.Exec(e, QStringLiteral("create table SFW_LINENOTE (NOTENO bigint not null primary key, "
                                         "LINENO bigint not null, TXT varchar(40))"));
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    void nestedChangesWrittenOnce_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("throughText");
        QTest::addColumn<bool>("editParent");
        for (TSqlEngine e : TestDatabases::Engines())
            for (bool text : {false, true})
                for (bool parent : {true, false})
                    QTest::addRow("%s %s, parent %s", qPrintable(TestDatabases::EngineName(e)),
                                  text ? "delta text" : "in-process", parent ? "edited" : "unchanged")
                        << e << text << parent;
    }
    // One save carries every kind of nested change: of three stored lines one is left alone, one
    // edited and one deleted, and a fourth is added.
    void nestedChangesWrittenOnce()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, throughText);
        QFETCH(bool, editParent);
        TTestDatabase &db = m_dbs(engine);
        OneItem(engine);
        m_dbs.Exec(engine, "insert into SFW_ITEMLINE (LINENO, ITEMNO, AGENCY_LINKNO, DESCR) values (900000011, 900000001, 1, 'keep')");
        m_dbs.Exec(engine, "insert into SFW_ITEMLINE (LINENO, ITEMNO, AGENCY_LINKNO, DESCR) values (900000012, 900000001, 1, 'change')");
        m_dbs.Exec(engine, "insert into SFW_ITEMLINE (LINENO, ITEMNO, AGENCY_LINKNO, DESCR) values (900000013, 900000001, 1, 'drop')");
        auto session = ServerTestTables::Session(db);
        TdmServerSfwItemProvider m;
        // The module gets a bare pointer to the session. Locals are destroyed in reverse order, so
        // the session, declared first, outlives it.
        m.SetDatabaseDM(session.get());

        TParams params = m.GetProviderParams();
        params.ParamByName("RecNo").SetAsLargeInt(900000001);
        QVariant ownerData;
        TClientDataSet items;
        items.CopyDataFrom(*m.GetRecords(params, ownerData));
        QCOMPARE(items.RecordCount(), 1);
        QCOMPARE(LineTexts(Lines(items)), QStringLiteral("change,drop,keep"));

        // Without this edit the item has no change of its own, and the save still has to reach the
        // lines below it.
        if (editParent)
            ServerTestTables::SetText(items, "NAME", "after");
        TClientDataSet &lines = Lines(items);
        lines.Append();
        // -5 is a temporary key on the client's side. The agency number is left unset, yet the
        // check below asks for AGENCY_LINKNO=1, so the save has to fill it in.
        lines.FieldByName("LINENO")->SetAsLargeInt(-5);
        lines.FieldByName("ITEMNO")->SetAsLargeInt(900000001);
        lines.FieldByName("DESCR")->SetAsString("new");
        lines.Post();
        QVERIFY(lines.Locate("DESCR", QStringLiteral("change")));
        ServerTestTables::SetText(lines, "DESCR", "changed");
        QVERIFY(lines.Locate("DESCR", QStringLiteral("drop")));
        lines.Delete();

        int failed = 0;
        if (throughText) {
            // As the server reads a client's save: the structure, then the changes.
            TClientDataSet structure;
            structure.CopyStructure(items);
            structure.CreateDataSet();
            TClientDataSet delta;
            TDatasetJSONConverter::JSONObjectToDataset(TDatasetJSONConverter::DatasetToJSON(structure), delta, true);
            const auto pair = TDatasetJSONConverter::DeltaDatasetToJSON(items, QStringLiteral("Delta"));
            QVERIFY(pair);
            // Written out as text and parsed again, so values lose whatever in-memory types the
            // objects held, as they would on the way from a client.
            TDatasetJSONConverter::JSONObjectToDeltaDataset(TJSONValue::Parse(pair->Value.ToJSON()).AsObject(), delta,
                                                            &m.VeskoFieldDefs());
            failed = m.ApplyUpdates(delta, ownerData);
        } else {
            failed = m.ApplyUpdates(items, ownerData);
        }
        QVERIFY2(failed == 0, qPrintable(m.GetExceptionMsg()));

        QCOMPARE(ServerTestTables::Texts(db, "select NAME from SFW_ITEM"),
                 editParent ? QStringLiteral("after") : QStringLiteral("before"));
        // A line written twice would show its text twice, and a missed deletion would show 'drop'.
        QCOMPARE(ServerTestTables::Texts(db, "select DESCR from SFW_ITEMLINE where ITEMNO=900000001 and AGENCY_LINKNO=1 "
                                             "order by DESCR"),
                 QStringLiteral("changed,keep,new"));
        QCOMPARE(m.DatabaseConnectionCount(), 0);
    }

    // One module saves one client dataset time after time, a failing save
    // among them: each save writes its own changes only, and what a failed
    // one held is not written by the next.
    void savesInTurnThroughOneModule_data() { ServerTestTables::EngineRows(); }
    void savesInTurnThroughOneModule()
    {
        QFETCH(TSqlEngine, engine);
        TTestDatabase &db = m_dbs(engine);
        OneItem(engine);
        auto session = ServerTestTables::Session(db);
        TdmServerSfwItemProvider m;
        m.SetDatabaseDM(session.get());
        TParams params = m.GetProviderParams();
        params.ParamByName("RecNo").SetAsLargeInt(900000001);
        QVariant ownerData;
        TClientDataSet items;
        // As a client does after a save: the record read again, with the
        // keys the server gave its new rows (its nested tables made anew).
        auto reload = [&] { items.CopyDataFrom(*m.GetRecords(params, ownerData)); };
        reload();
        auto addLine = [&](qint64 Key, const QString &Text) {
            // Fetched at each call, since a reload replaces the nested dataset and an older
            // reference would no longer be good.
            TClientDataSet &lines = Lines(items);
            lines.Append();
            lines.FieldByName("LINENO")->SetAsLargeInt(Key);
            lines.FieldByName("ITEMNO")->SetAsLargeInt(900000001);
            lines.FieldByName("DESCR")->SetAsString(Text);
            lines.Post();
        };
        const QString stored = QStringLiteral("select DESCR from SFW_ITEMLINE where ITEMNO=900000001 order by DESCR");

        addLine(-1, QStringLiteral("first"));
        QCOMPARE(m.ApplyUpdates(items, ownerData), 0);
        reload();
        QCOMPARE(ServerTestTables::Texts(db, stored), QStringLiteral("first"));

        // A line under the key of the one stored: the save fails whole.
        const qint64 firstKey =
            ServerTestTables::Texts(db, "select LINENO from SFW_ITEMLINE where DESCR='first'").toLongLong();
        // toLongLong gives 0 for an empty result, so this also catches a missing row; a positive
        // key shows that the client's -1 was replaced.
        QVERIFY(firstKey > 0);
        // The item is changed in the same save as the clashing line. If any part of it stayed, the
        // last check of NAME would find 'failed' in place of 'before'.
        ServerTestTables::SetText(items, "NAME", "failed");
        addLine(firstKey, QStringLiteral("clash"));
        QVERIFY(m.ApplyUpdates(items, ownerData) != 0);
        // Clears the changes on the client's side. If something of the failed save still turned up
        // in the next one, it would have to come from the module's own state.
        items.CancelUpdates();
        QCOMPARE(ServerTestTables::Texts(db, stored), QStringLiteral("first"));

        // The cancelled dataset is back at the last reload, so 'first' is there with its stored
        // key and can be edited in place.
        QVERIFY(Lines(items).Locate("DESCR", QStringLiteral("first")));
        ServerTestTables::SetText(Lines(items), "DESCR", "again");
        addLine(-2, QStringLiteral("second"));
        QCOMPARE(m.ApplyUpdates(items, ownerData), 0);
        reload();
        QCOMPARE(ServerTestTables::Texts(db, stored), QStringLiteral("again,second"));
        QCOMPARE(ServerTestTables::Texts(db, "select NAME from SFW_ITEM"), QStringLiteral("before"));

        // Nothing left to save: nothing written.
        QCOMPARE(m.ApplyUpdates(items, ownerData), 0);
        QCOMPARE(ServerTestTables::Texts(db, stored), QStringLiteral("again,second"));
        QCOMPARE(m.DatabaseConnectionCount(), 0);
    }

    void parentWithoutChildrenHasEmptyNestedTable_data() { ServerTestTables::EngineRows(); }
    void parentWithoutChildrenHasEmptyNestedTable()
    {
        QFETCH(TSqlEngine, engine);
        m_dbs.Exec(engine, "delete from SFW_LINENOTE");
        m_dbs.Exec(engine, "delete from SFW_ITEMLINE");
        m_dbs.Exec(engine, "delete from SFW_ITEM");
        m_dbs.Exec(engine, "insert into SFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE) values (1, 1, 'BARE')");
        m_dbs.Exec(engine, "insert into SFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE) values (2, 1, 'FULL')");
        m_dbs.Exec(engine, "insert into SFW_ITEMLINE (LINENO, ITEMNO, AGENCY_LINKNO, DESCR) values (21, 2, 1, 'noted')");
        m_dbs.Exec(engine, "insert into SFW_ITEMLINE (LINENO, ITEMNO, AGENCY_LINKNO, DESCR) values (22, 2, 1, 'plain')");
        m_dbs.Exec(engine, "insert into SFW_LINENOTE (NOTENO, LINENO, TXT) values (211, 21, 'a')");
        m_dbs.Exec(engine, "insert into SFW_LINENOTE (NOTENO, LINENO, TXT) values (212, 21, 'b')");
        auto session = ServerTestTables::Session(m_dbs(engine));
        TdmServerSfwItemTree m;
        m.SetDatabaseDM(session.get());
        QVariant ownerData;
        auto packet = m.GetRecords(m.GetProviderParams(), ownerData);
        QCOMPARE(packet->RecordCount(), 2);
        // Fetched once: the nested dataset follows the packet's current item, so the same
        // reference shows no lines at item 1 and two at item 2.
        TClientDataSet &lines = Lines(*packet);

        QVERIFY(packet->Locate("ITEMNO", qint64(1)));
        // The joined row of item 1 has nulls for the line's columns and must not be taken for a
        // line.
        QCOMPARE(lines.RecordCount(), 0);

        QVERIFY(packet->Locate("ITEMNO", qint64(2)));
        QCOMPARE(LineTexts(lines), QStringLiteral("noted,plain"));
        // The notes follow the current line in the same way. LineTexts has moved the cursor to the
        // end, so each line is located before its notes are counted.
        TClientDataSet &notes = *static_cast<TDataSetField *>(lines.FieldByName("NOTES"))->NestedDataSet();
        QVERIFY(lines.Locate("LINENO", qint64(21)));
        QCOMPARE(notes.RecordCount(), 2);
        QVERIFY(lines.Locate("LINENO", qint64(22)));
        QCOMPARE(notes.RecordCount(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_ServerNestedChanges)
#include "tst_ServerNestedChanges.moc"
