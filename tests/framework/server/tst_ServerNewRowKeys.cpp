/*
 * Saves new items, lines, notes and tags under temporary client keys and checks that the new rows
 * end up with generated keys and under the right parents. For a changed row of the delta
 * InternalProcessUpdates gets the level's name, gives a new row its key and runs that level's
 * insert, which BeforeApplyUpdates has prepared. A parent has to be handled before its nested
 * rows, because they are stored with its key. UnbindQueries lets the statements go again.
 */
#include "ServerTestModules.h"
#include <QtTest>

// Items with lines, the lines' notes and the items' tags, every level keyed
// by the generator; a new row's key goes down to its nested rows.
class TdmServerSfwKeyTree : public TdmServerBaseDSEditProvider
{
public:
    // Inserts for the three nested tables; the items go through the inherited InsertQuery and
    // UpdateQuery.
    TModuleQuery LineInsertQuery{QStringLiteral("LineInsertQuery"), true};
    TModuleQuery NoteInsertQuery{QStringLiteral("NoteInsertQuery"), true};
    TModuleQuery TagInsertQuery{QStringLiteral("TagInsertQuery"), true};

    // The nested levels get no table name here; BeforeApplyUpdates gives it together with the
    // statement. Notes and tags have no agency column, which is why their inserts are built
    // without one.
    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override
    {
        Defs.TableName = QStringLiteral("SFW_ITEM");
        TVeskoFieldDef *item = Defs.AddGeneratorField(QStringLiteral("ITEMNO"), QStringLiteral("SFW_GEN"));
        Defs.AddAgencyLinkNo();
        Defs.AddString(QStringLiteral("CODE"), 20);
        TVeskoFieldDefs *lines = Defs.AddChild(QStringLiteral("LINES"));
        TVeskoFieldDef *line = lines->AddGeneratorField(QStringLiteral("LINENO"), QStringLiteral("SFW_GEN"));
        lines->AddRelation(QStringLiteral("ITEMNO"), item);
        lines->AddAgencyLinkNo();
        lines->AddString(QStringLiteral("DESCR"), 40);
        TVeskoFieldDefs *notes = lines->AddChild(QStringLiteral("NOTES"));
        notes->AddGeneratorField(QStringLiteral("NOTENO"), QStringLiteral("SFW_GEN"));
        notes->AddRelation(QStringLiteral("LINENO"), line);
        notes->AddString(QStringLiteral("TXT"), 40);
        TVeskoFieldDefs *tags = Defs.AddChild(QStringLiteral("TAGS"));
        tags->AddGeneratorField(QStringLiteral("TAGNO"), QStringLiteral("SFW_GEN"));
        tags->AddRelation(QStringLiteral("ITEMNO"), item);
        tags->AddString(QStringLiteral("TXT"), 40);
    }
    void BeforeApplyUpdates() override
    {
        TdmServerBaseDSEditProvider::BeforeApplyUpdates();
        SetUpdateQueriesSQL(MainCDSQuery, &InsertQuery, &UpdateQuery, nullptr, QStringLiteral("SFW_ITEM"),
                            QStringLiteral("ITEMNO"), true, QString(), QString());
        // The names looked up here must be those given to AddChild in CreateVeskoFieldDefs, and
        // NOTES has to be sought under LINES, not at the top.
        TVeskoFieldDefs &lines = *VeskoFieldDefs().FindField(QStringLiteral("LINES"))->ChildDefs();
        Prepare(lines, LineInsertQuery, QStringLiteral("SFW_ITEMLINE"), true);
        Prepare(*lines.FindField(QStringLiteral("NOTES"))->ChildDefs(), NoteInsertQuery, QStringLiteral("SFW_LINENOTE"),
                false);
        Prepare(*VeskoFieldDefs().FindField(QStringLiteral("TAGS"))->ChildDefs(), TagInsertQuery,
                QStringLiteral("SFW_ITEMTAG"), false);
    }
    void InternalProcessUpdates(TDataSet *, TClientDataSet &Delta, const QString &ProviderName, bool &Applied,
                                TUpdateKind Kind) override
    {
        // Set for each path, also for nested updates and deletes, which return further down
        // without writing: this module writes nested rows only when they are new.
        Applied = true;
        qint64 recNo = 0;
        if (ProviderName.isEmpty()) {
            // The order of the conditions matters. GetOrAssignRecNo must run for each new item,
            // while only the first one's key is kept: with A, B and C new, m_providerRecNo is set
            // by A and stays. If the test for 0 came first, B and C would get no key from here.
            if (Kind == ukInsert && GetOrAssignRecNo(Delta, QStringLiteral("ITEMNO"), QStringLiteral("ITEMNO"), recNo,
                                                     QStringLiteral("SFW_GEN")) && m_providerRecNo == 0)
                m_providerRecNo = recNo;
            ProcessDeltas(Delta, Kind, QString(), true, QStringLiteral("ITEMNO"), QStringLiteral("SFW_ITEM"), nullptr,
                          &UpdateQuery, &InsertQuery);
            return;
        }
        if (Kind != ukInsert)
            return;
        if (ProviderName == QLatin1String("LINES")) {
            // The second name is given just where nested rows repeat the key: LINENO is in NOTES,
            // as ITEMNO is in LINES and TAGS. NOTENO and TAGNO are repeated nowhere, so those
            // calls pass an empty name.
            GetOrAssignRecNo(Delta, QStringLiteral("LINENO"), QStringLiteral("LINENO"), recNo, QStringLiteral("SFW_GEN"));
            ProcessDeltas(Delta, Kind, QString(), true, QString(), QString(), nullptr, nullptr, &LineInsertQuery);
        } else if (ProviderName == QLatin1String("NOTES")) {
            GetOrAssignRecNo(Delta, QStringLiteral("NOTENO"), QString(), recNo, QStringLiteral("SFW_GEN"));
            ProcessDeltas(Delta, Kind, QString(), false, QString(), QString(), nullptr, nullptr, &NoteInsertQuery);
        } else if (ProviderName == QLatin1String("TAGS")) {
            GetOrAssignRecNo(Delta, QStringLiteral("TAGNO"), QString(), recNo, QStringLiteral("SFW_GEN"));
            ProcessDeltas(Delta, Kind, QString(), false, QString(), QString(), nullptr, nullptr, &TagInsertQuery);
        }
    }

protected:
    void UnbindQueries() override
    {
        TdmServerBaseDSEditProvider::UnbindQueries();
        LineInsertQuery.Unprepare();
        NoteInsertQuery.Unprepare();
        TagInsertQuery.Unprepare();
    }

private:
    // Builds the insert from an empty dataset that has just the columns of the level. An insert
    // looks up no stored row, so no key name is passed.
    void Prepare(TVeskoFieldDefs &Defs, TModuleQuery &Insert, const QString &Table, bool AddAgency)
    {
        TClientDataSet shape;
        TVeskoFieldDefs::PopulateFieldDefs(Defs, shape.FieldDefs(), false);
        shape.CreateDataSet();
        SetUpdateQueriesSQL(shape, &Insert, nullptr, nullptr, Table, QString(), AddAgency, QString(), QString());
    }
};

// New rows of a save at every level get their generated keys, and nested
// rows the keys of their new parents, whichever nested tables are empty; an
// existing parent keeps its key for its new nested rows.
class tst_ServerNewRowKeys : public QObject
{
    Q_OBJECT
    ServerTestTables::TServerTestDatabases m_dbs;

    static TClientDataSet &Nested(TClientDataSet &Ds, const char *Field)
    {
        return *static_cast<TDataSetField *>(Ds.FieldByName(Field))->NestedDataSet();
    }
    // The row goes under the parent row that is current at the time, and after Post it is current
    // itself. A test therefore adds a row's nested rows straight after it, before the next row of
    // the same level.
    static void AddRow(TClientDataSet &Ds, const char *Key, qint64 KeyValue, const char *Link, qint64 LinkValue,
                       const char *Text, const QString &TextValue)
    {
        Ds.Append();
        Ds.FieldByName(Key)->SetAsLargeInt(KeyValue);
        Ds.FieldByName(Link)->SetAsLargeInt(LinkValue);
        Ds.FieldByName(Text)->SetAsString(TextValue);
        Ds.Post();
    }
    static void AddItem(TClientDataSet &Items, qint64 Key, const QString &Code)
    {
        Items.Append();
        Items.FieldByName("ITEMNO")->SetAsLargeInt(Key);
        Items.FieldByName("CODE")->SetAsString(Code);
        Items.Post();
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("srvnewkeys"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            m_dbs.Exec(e, QStringLiteral("create table SFW_LINENOTE (NOTENO bigint not null primary key, "
                                         "LINENO bigint not null, TXT varchar(40))"));
            m_dbs.Exec(e, QStringLiteral("create table SFW_ITEMTAG (TAGNO bigint not null primary key, "
                                         "ITEMNO bigint not null, TXT varchar(40))"));
        }
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    void keysReachEveryLevel_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("throughText");
        for (TSqlEngine e : TestDatabases::Engines())
            for (bool text : {false, true})
                QTest::addRow("%s %s", qPrintable(TestDatabases::EngineName(e)), text ? "delta text" : "in-process")
                    << e << text;
    }
    void keysReachEveryLevel()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, throughText);
        TTestDatabase &db = m_dbs(engine);
        for (const char *table : {"SFW_ITEMTAG", "SFW_LINENOTE", "SFW_ITEMLINE", "SFW_ITEM"})
            m_dbs.Exec(engine, QStringLiteral("delete from %1").arg(QLatin1String(table)));
        m_dbs.Exec(engine, "insert into SFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE) values (900000001, 1, 'E')");
        m_dbs.Exec(engine, "insert into SFW_ITEMLINE (LINENO, ITEMNO, AGENCY_LINKNO, DESCR) values (900000011, 900000001, 1, 'E0')");
        auto session = ServerTestTables::Session(db);
        TdmServerSfwKeyTree m;
        m.SetDatabaseDM(session.get());
        auto items = ServerTestTables::ClientDataset(m);
        TClientDataSet &lines = Nested(*items, "LINES");
        TClientDataSet &notes = Nested(lines, "NOTES");
        TClientDataSet &tags = Nested(*items, "TAGS");

        // The existing item as read, then the client's changes.
        items->SetLogChanges(false);
        AddItem(*items, 900000001, "E");
        AddRow(lines, "LINENO", 900000011, "ITEMNO", 900000001, "DESCR", "E0");
        items->SetLogChanges(true);
        // A new line under an item that is not new: E keeps 900000001, and only -9 and -10 are to
        // be replaced.
        AddRow(lines, "LINENO", -9, "ITEMNO", 900000001, "DESCR", "E1");
        AddRow(notes, "NOTENO", -10, "LINENO", -9, "TXT", "E1a");

        AddItem(*items, -1, "A");
        AddRow(lines, "LINENO", -2, "ITEMNO", -1, "DESCR", "A1");
        AddRow(notes, "NOTENO", -3, "LINENO", -2, "TXT", "A1a");
        AddRow(notes, "NOTENO", -4, "LINENO", -2, "TXT", "A1b");
        AddRow(lines, "LINENO", -5, "ITEMNO", -1, "DESCR", "A2");
        AddItem(*items, -6, "B");
        // Zero counts as no key too: C must get a generated one, and its tag, linked by 0, must
        // follow.
        AddItem(*items, 0, "C");
        AddRow(tags, "TAGNO", -8, "ITEMNO", 0, "TXT", "C1");

        QVariant ownerData;
        int failed = 0;
        if (throughText) {
            TClientDataSet structure;
            structure.CopyStructure(*items);
            structure.CreateDataSet();
            TClientDataSet delta;
            // The delta starts with columns and no rows, so whatever is saved can come only from
            // the parsed text.
            TDatasetJSONConverter::JSONObjectToDataset(TDatasetJSONConverter::DatasetToJSON(structure), delta, true);
            const auto pair = TDatasetJSONConverter::DeltaDatasetToJSON(*items, QStringLiteral("Delta"));
            QVERIFY(pair);
            TDatasetJSONConverter::JSONObjectToDeltaDataset(TJSONValue::Parse(pair->Value.ToJSON()).AsObject(), delta,
                                                            &m.VeskoFieldDefs());
            failed = m.ApplyUpdates(delta, ownerData);
        } else {
            failed = m.ApplyUpdates(*items, ownerData);
        }
        QVERIFY2(failed == 0, qPrintable(m.GetExceptionMsg()));

        const QString itemA = ServerTestTables::Texts(db, "select ITEMNO from SFW_ITEM where CODE='A'");
        QCOMPARE(ownerData.toString(), itemA);
        // The range leaves out item E and any key left at 0 or below. Sorting by key gives A, B, C
        // only if the keys were handed out in the order in which the items were added.
        QCOMPARE(ServerTestTables::Texts(db, "select CODE from SFW_ITEM where ITEMNO > 0 and ITEMNO < 900000001 order by ITEMNO"),
                 QStringLiteral("A,B,C"));
        // A line that kept its parent's temporary key would find no item in the join and be absent
        // from the list.
        QCOMPARE(ServerTestTables::Texts(db, "select i.CODE || ':' || l.DESCR from SFW_ITEMLINE l "
                                             "join SFW_ITEM i on i.ITEMNO=l.ITEMNO where l.LINENO > 0 order by 1"),
                 QStringLiteral("A:A1,A:A2,E:E0,E:E1"));
        QCOMPARE(ServerTestTables::Texts(db, "select l.DESCR || ':' || n.TXT from SFW_LINENOTE n "
                                             "join SFW_ITEMLINE l on l.LINENO=n.LINENO where n.NOTENO > 0 order by 1"),
                 QStringLiteral("A1:A1a,A1:A1b,E1:E1a"));
        QCOMPARE(ServerTestTables::Texts(db, "select i.CODE || ':' || t.TXT from SFW_ITEMTAG t "
                                             "join SFW_ITEM i on i.ITEMNO=t.ITEMNO where t.TAGNO > 0"),
                 QStringLiteral("C:C1"));
        // One generator serves every level: the new keys are all different.
        QCOMPARE(ServerTestTables::Texts(db, "select count(distinct k) from (select ITEMNO k from SFW_ITEM "
                                             "union all select LINENO from SFW_ITEMLINE union all select NOTENO "
                                             "from SFW_LINENOTE union all select TAGNO from SFW_ITEMTAG) x"),
                 QStringLiteral("12"));
        QCOMPARE(m.DatabaseConnectionCount(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_ServerNewRowKeys)
#include "tst_ServerNewRowKeys.moc"
