/*
 * Runs two small inventory searches on each test engine and checks both the rows found and the
 * number and form of the SQL statements used. In the first, BeforeRunQuery lets the filters run
 * the nested searches, RunQuery repeats the base run for each piece of the include list,
 * PrepareQuery builds each statement, and AfterRunQuery takes out excluded rows. The filter object
 * carries the number lists between these steps, so Apply has to come first. The second search gets
 * two lists directly and runs every pairing of their pieces. Databases are filled once and only
 * read by the tests.
 */
#include "setup/SetupFixture.h"

#include "framework/server/TRecNoFilters.h"
#include "reservation/server/TdmServerInventoryQuery.h"

#include "support/SortedColumn.h"

// A search narrowed by nested include and exclude searches of the same
// table: it records the statements it runs.
class TFilteredInventory : public TdmServerBaseQuery
{
public:
    // Full searches with their own parameters. The parent's parameter list is given the address of
    // theirs, so they are members and live as long as the parent.
    TdmServerInventoryQuery IncludeChild, ExcludeChild;
    TRecNoFilters Filters;
    // One entry for each call of PrepareQuery, which makes its size the number of statements
    // built.
    QStringList Statements;

    QString ClassName() const override { return QStringLiteral("TFilteredInventory"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override
    {
        TdmServerBaseQuery::CreateVeskoFieldDefs(FieldDefs);
        FieldDefs.TableName = QStringLiteral("Inventory");
        FieldDefs.TableAlias = QStringLiteral("I");
        FieldDefs.Add(QStringLiteral("InventoryNo"), ftLargeint, TVeskoFieldFlagsSet{tffPKField});
        FieldDefs.Add(QStringLiteral("Duration"), ftInteger);
    }
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override
    {
        TdmServerBaseQuery::AddParamDefs(Params, NoChildDefs);
        Params.AddInteger(QStringLiteral("DurationFrom"));
        // The two names must match those passed to Filters.Apply and those the test uses to find
        // the child parameters.
        for (auto [child, name] : {std::pair{&IncludeChild, "inventoryQuery"}, {&ExcludeChild, "inventoryQueryExclude"}}) {
            // The child's own parameters are generated before its list is hung under the parent.
            child->GenerateParams(true);
            Params.AddChild(QString::fromLatin1(name), &child->ParamDefs());
        }
    }
    bool BeforeRunQuery() override
    {
        // Cleared at the start of each run, so a repeated GetData counts from zero.
        Statements.clear();
        // The filters are applied only if the base class agrees to run. If the lists leave nothing
        // to search for, the run has to end here, which is what the rows expecting 0 statements
        // check.
        return TdmServerBaseQuery::BeforeRunQuery() &&
               Filters.Apply(*this, {{&IncludeChild, QStringLiteral("inventoryQuery"), QStringLiteral("InventoryNo")}},
                             {{&ExcludeChild, QStringLiteral("inventoryQueryExclude"), QStringLiteral("InventoryNo")}});
    }
    QString PrepareQuery() override
    {
        // Called for its effect on the query. The text it returns is not used, since the statement
        // is built below.
        TdmServerBaseQuery::PrepareQuery();
        AddWhere(QStringLiteral("I.Agency_LinkNo=:AgencyNo"));
        if (!IsParamNull(QStringLiteral("DurationFrom")))
            AddWhere(QStringLiteral("I.Duration>=:DurationFrom"));
        // Called anew for each statement, because the piece of the include list changes from run
        // to run. An exclude list of up to 1000 numbers joins the condition here as well.
        Filters.AddWhere(*this, QStringLiteral("I.InventoryNo"));
        QString SQL;
        GenerateSelectSQL(QString(), &WhereSQL, SQL);
        Statements << SQL;
        return SQL;
    }
    void RunQuery() override
    {
        // The lambda names the base class explicitly. A plain RunQuery() would call this override
        // again and never end.
        Filters.Include.Run(*this, [this] { TdmServerBaseQuery::RunQuery(); }, QStringLiteral("InventoryNo"));
    }
    void AfterRunQuery() override
    {
        TdmServerBaseQuery::AfterRunQuery();
        // Done after all pieces are in the result, so a long exclude list is applied once to the
        // whole and never appears in the SQL.
        Filters.RemoveExcludedRows(MainCDSQuery(), QStringLiteral("InventoryNo"));
    }
};

// A search restricted by two key lists at once.
class TTwoListInventory : public TdmServerBaseQuery
{
public:
    // Filled by the test itself, with no nested search behind them.
    TRecNoChunkRuns First, Second;
    QStringList Statements;

    QString ClassName() const override { return QStringLiteral("TTwoListInventory"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override
    {
        TdmServerBaseQuery::CreateVeskoFieldDefs(FieldDefs);
        FieldDefs.TableName = QStringLiteral("Inventory");
        FieldDefs.TableAlias = QStringLiteral("I");
        FieldDefs.Add(QStringLiteral("InventoryNo"), ftLargeint, TVeskoFieldFlagsSet{tffPKField});
    }
    QString PrepareQuery() override
    {
        TdmServerBaseQuery::PrepareQuery();
        AddWhere(QStringLiteral("I.Agency_LinkNo=:AgencyNo"));
        // Each list adds the piece it currently stands at, so a statement holds two conditions on
        // the same column and finds only numbers in both.
        First.AddNextChunkWhere(*this, QStringLiteral("I.InventoryNo"));
        Second.AddNextChunkWhere(*this, QStringLiteral("I.InventoryNo"));
        QString SQL;
        GenerateSelectSQL(QString(), &WhereSQL, SQL);
        Statements << SQL;
        return SQL;
    }
    void RunQuery() override
    {
        // Runs each piece of one list with each piece of the other. Stepping both lists together
        // would lose numbers found in pieces that do not line up.
        TRecNoChunkRuns::RunNested(*this, {&First, &Second}, [this] { TdmServerBaseQuery::RunQuery(); },
                                   QStringLiteral("InventoryNo"));
    }
};

// The nested filters on each engine: include children narrow, exclude
// children remove (in the statement up to 1000 numbers, after the run
// beyond), long include lists run 1000 at a time into one result.
class tst_RecNoFilters : public QObject
{
    Q_OBJECT

    static constexpr int kRows = 2600;
    TSetupDatabases m_dbs;
    // Declared after m_dbs, so the sessions are destroyed before the databases they came from.
    std::map<int, std::unique_ptr<TBaseDatabaseDataModule>> m_sessions;

    TBaseDatabaseDataModule &Session(TSqlEngine E)
    {
        // The map entry is created empty on first access and filled once. Later rows for the same
        // engine share that session.
        auto &s = m_sessions[int(E)];
        if (!s)
            s = m_dbs(E).NewSession(QStringLiteral("RECNOF%1").arg(int(E)), 1);
        return *s;
    }
    // Inventory 1..2600; Duration is the number's last digit; category 1 up
    // to 2500, 2 above; id "K" up to 1000, "L" for 1001; group "X" up to 1001.
    void Fill(TSqlEngine E)
    {
        auto c = m_dbs(E).Connect();
        // One transaction holds all 2600 inserts, so nothing is committed row by row.
        auto t = c->StartTransaction();
        for (int n = 1; n <= kRows; ++n)
            t->Execute(QStringLiteral("insert into Inventory (InventoryNo, Agency_LinkNo, Duration, TravelCategory_LinkNo, "
                                      "InventoryID, GroupID) values (:N, 1, :D, :C, :I, :G)"),
                       {{"N", n}, {"D", n % 10}, {"C", n <= 2500 ? 1 : 2},
                        {"I", n <= 1000 ? QVariant("K") : n == 1001 ? QVariant("L") : QVariant()},
                        {"G", n <= 1001 ? QVariant("X") : QVariant()}});
        t->Commit();
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("recnofilters"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase()
    {
        // Same order as for the members: sessions first, then the databases.
        m_sessions.clear();
        m_dbs.Clear();
    }

    void filters_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("include");
        QTest::addColumn<QVariantMap>("exclude");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("statements");
        QTest::addColumn<bool>("notInStatement");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Puts the engine name in front of the row name, so each case is named once per engine
            // and a failure shows where it happened.
            auto row = [&](const char *Name, const QVariantMap &I, const QVariantMap &X, const QVariantMap &P, int Rows,
                           int Statements, bool NotIn) {
                QTest::newRow(qPrintable(n + u' ' + QLatin1String(Name))) << e << I << X << P << Rows << Statements << NotIn;
            };
            row("no children: one statement", {}, {}, {}, kRows, 1, false);
            // An include child without results means that nothing can match. It must not be taken
            // for a missing filter, which would return all 2600 rows.
            row("include finding nothing: no statement", {{"InventoryID", "NONE"}}, {}, {}, 0, 0, false);
            // Category 1 covers the numbers 1 to 2500, hence three pieces.
            row("2500 included run 1000, 1000, 500", {{"TravelCategory", 1}}, {}, {}, 2500, 3, false);
            // One number in ten has Duration 9, so 250 of the 2500 remain. There are still three
            // statements, because the pieces come from the include list before the search's own
            // condition applies.
            row("included and the search's own criterion", {{"TravelCategory", 1}}, {}, {{"DurationFrom", 9}}, 250, 3,
                false);
            // Exactly at the limit: id K stands on 1 to 1000, so the statement gets a "not in"
            // list and 1600 rows remain.
            row("1000 excluded go into the statement", {}, {{"InventoryID", "K"}}, {}, kRows - 1000, 1, true);
            // One number over the limit. The statement brings all 2600 rows, and 1001 are then
            // removed, leaving 1599.
            row("1001 excluded are removed after the run", {}, {{"GroupID", "X"}}, {}, kRows - 1001, 1, false);
            // Of the numbers 1 to 2500, those with Duration 1 to 9 are taken off the list. The 250
            // multiples of ten remain and fit into one piece, so no "not in" is needed.
            row("exclusion removed from the include list", {{"TravelCategory", 1}}, {{"DurationFrom", 1}, {"DurationTo", 9}},
                {}, 250, 1, false);
            // Both children find the same 260 numbers, so the include list becomes empty. That
            // must end the search and not lift the restriction.
            row("exclusion of every included number: no statement", {{"DurationFrom", 5}, {"DurationTo", 5}},
                {{"DurationFrom", 5}, {"DurationTo", 5}}, {}, 0, 0, false);
            row("exclude child finding nothing excludes nothing", {}, {{"InventoryID", "NONE"}}, {}, kRows, 1, false);
        }
    }
    void filters()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, include);
        QFETCH(QVariantMap, exclude);
        QFETCH(QVariantMap, params);
        QFETCH(int, rows);
        QFETCH(int, statements);
        QFETCH(bool, notInStatement);
        TFilteredInventory m;
        m.SetDatabaseDM(&Session(engine));
        // Resets the parameters before values are set, so each row starts without criteria. Doing
        // it later would wipe them out.
        m.ParamDefs().ResetValues(true);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            m.ParamDefs().Params.ParamByName(it.key()).SetValue(it.value());
        // Values go in through the parent's parameter tree, so the link made by AddChild is tested
        // too.
        auto setChild = [&](const QString &Name, const QVariantMap &Values) {
            TVeskoParamDefs *defs = TVeskoParamDefs::FindParam(&m.ParamDefs(), Name)->ChildDefs();
            for (auto it = Values.cbegin(); it != Values.cend(); ++it)
                defs->Params.ParamByName(it.key()).SetValue(it.value());
        };
        setChild(QStringLiteral("inventoryQuery"), include);
        setChild(QStringLiteral("inventoryQueryExclude"), exclude);
        TClientDataSet &ds = m.GetData(&m.ParamDefs().Params);
        // With no statement run the data set may never have been opened, so an inactive one counts
        // as 0 rows.
        QCOMPARE(ds.Active() ? ds.RecordCount() : 0, rows);
        QCOMPARE(m.Statements.size(), statements);
        QCOMPARE(m.Statements.join(u'\n').contains(QStringLiteral(" not in (")), notInStatement);
        // Every row once.
        const QList<qint64> found = ds.Active() ? SortedColumn(ds, QStringLiteral("InventoryNo")) : QList<qint64>{};
        // A set drops duplicates, so equal sizes mean that no number came back from two pieces.
        QCOMPARE(QSet<qint64>(found.begin(), found.end()).size(), found.size());
    }

    // Two lists over 1000 numbers: every run is restricted by both, so the
    // result is what both lists hold, once, and a page is cut once.
    void twoLists_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("firstCount");
        QTest::addColumn<int>("startingRow");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::addColumn<int>("statements");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Second list: the numbers ending in 0 to 3 (1040 of them).
            QList<qint64> all;
            // Four of every ten numbers up to 2500 give 1000 expected rows. The second list itself
            // runs on to 2600 and so has 1040.
            for (qint64 k = 1; k <= 2500; ++k)
                if (k % 10 <= 3)
                    all << k;
            // 2500 numbers make three pieces and 1040 make two, and 3 * 2 is 6 statements.
            QTest::newRow(qPrintable(n + " 2500 and 1040")) << e << 2500 << 0 << 0 << all << 6;
            // Rows are counted from 1 and mid from 0, hence 998 and 997. The runs yield 400, 400
            // and 200 rows, so row 998 is right only when counted over all of them. The result
            // ends at row 1000, so the page holds 2492, 2493 and 2500.
            QTest::newRow(qPrintable(n + " a page across runs")) << e << 2500 << 998 << 4 << all.mid(997, 4) << 6;
            // The empty list takes part as a single run without a condition, leaving the two
            // pieces of the second list. The numbers above 2500 now count too, which gives 1040
            // rows.
            QTest::newRow(qPrintable(n + " an empty list restricts nothing"))
                << e << 0 << 0 << 0 << [] {
                       QList<qint64> v;
                       for (qint64 k = 1; k <= 2600; ++k)
                           if (k % 10 <= 3)
                               v << k;
                       return v;
                   }() << 2;
        }
    }
    void twoLists()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, firstCount);
        QFETCH(int, startingRow);
        QFETCH(int, rowCount);
        QFETCH(QList<qint64>, expected);
        QFETCH(int, statements);
        TTwoListInventory m;
        m.SetDatabaseDM(&Session(engine));
        m.ParamDefs().ResetValues(true);
        for (qint64 k = 1; k <= firstCount; ++k)
            m.First.List.push_back(k);
        for (qint64 k = 1; k <= kRows; ++k)
            if (k % 10 <= 3)
                m.Second.List.push_back(k);
        // A row count of 0 stands for no paging, so both parameters keep their reset values.
        if (rowCount > 0) {
            m.ParamDefs().Params.ParamByName(QStringLiteral("StartingRow")).SetValue(startingRow);
            m.ParamDefs().Params.ParamByName(QStringLiteral("RowCount")).SetValue(rowCount);
        }
        TClientDataSet &ds = m.GetData(&m.ParamDefs().Params);
        QCOMPARE(SortedColumn(ds, QStringLiteral("InventoryNo")), expected);
        QCOMPARE(m.Statements.size(), statements);
        // Every statement must carry a condition from each list that has numbers: two in the
        // normal rows, one when the first list is empty.
        for (const QString &sql : m.Statements)
            QCOMPARE(sql.count(QStringLiteral(" in (")), firstCount > 0 ? 2 : 1);
    }
};

QTEST_GUILESS_MAIN(tst_RecNoFilters)
#include "tst_RecNoFilters.moc"
