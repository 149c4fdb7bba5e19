/*
 * Runs the traveler and inventory searches of two server modules on each engine and compares the
 * record numbers returned and, for inventories, the joins made. initTestCase fills the databases
 * once and no test changes the rows, so expected lists can name the numbers from Fill. The Run
 * template takes both module types through the same steps: session, reset, parameters, fetch.
 * Repeats in an expected inventory list are meant, since a join to several details or destinations
 * gives several rows for one inventory.
 */
#include "setup/SetupFixture.h"

#include "profiles/server/TdmServerTravelerQuery.h"
#include "reservation/server/TdmServerInventoryQuery.h"

#include "support/SortedColumn.h"

// The traveler and inventory searches on each engine: names compared
// without regard to case, the agency's rows only, and the inventory's
// destination and detail tables joined only when a column or a criterion
// of theirs asks for them.
class tst_TravelerInventoryQuery : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Keyed by engine number and filled by Session on first use; cleanupTestCase empties it before
    // it clears the databases.
    std::map<int, std::unique_ptr<TBaseDatabaseDataModule>> m_sessions;

    TBaseDatabaseDataModule &Session(TSqlEngine E)
    {
        auto &s = m_sessions[int(E)];
        if (!s)
            s = m_dbs(E).NewSession(QStringLiteral("TRVINV%1").arg(int(E)), 1);
        return *s;
    }
    // Agency 2 holds a twin of traveler 1 and one of inventory 10, under the numbers 4 and 13.
    // Neither is in an expected list, so a search that lost its agency condition would fail. A row
    // added to agency 1 changes the results of the searches without criteria.
    void Fill(TSqlEngine E)
    {
        auto exec = [&](const QString &Sql, const QVariantMap &P = {}) { m_dbs.Exec(E, Sql, P); };
        const QString traveler = QStringLiteral(
            "insert into Passenger (PassengerNo, Agency_LinkNo, Name, FirstName, FirstNameUpper, MiddleInit, LastName, "
            "LastNameUpper) values (:N, :A, :W, :F, :FU, :M, :L, :LU)");
        // Name is put together without the middle initial, which is why travelerProfiles expects
        // "Anna Smith". The upper-case columns are filled from the same names, so the two
        // spellings cannot drift apart.
        auto addTraveler = [&](qint64 No, const QString &First, const QString &Middle, const QString &Last, int Agency = 1) {
            exec(traveler, {{"N", No}, {"A", Agency}, {"W", First + u' ' + Last}, {"F", First}, {"FU", First.toUpper()},
                            {"M", Middle}, {"L", Last}, {"LU", Last.toUpper()}});
        };
        addTraveler(1, QStringLiteral("Anna"), QStringLiteral("B"), QStringLiteral("Smith"));
        addTraveler(2, QStringLiteral("John"), QStringLiteral("C"), QStringLiteral("Smithers"));
        addTraveler(3, QStringLiteral("Anne"), QStringLiteral("B"), QStringLiteral("Jones"));
        addTraveler(4, QStringLiteral("Anna"), QStringLiteral("B"), QStringLiteral("Smith"), 2);
        const QString link = QStringLiteral(
            "insert into ProfilePassenger (ProfilePassengerNo, Agency_LinkNo, Profile_LinkNo, Passenger_LinkNo) "
            "values (:K, 1, :P, :T)");
        // Traveler 1 gets profile 70 before profile 50, so the lowest number is not the first one
        // inserted. Traveler 3 has no profile and must still be found.
        exec(link, {{"K", 1}, {"P", 70}, {"T", 1}});
        exec(link, {{"K", 2}, {"P", 50}, {"T", 1}});
        exec(link, {{"K", 3}, {"P", 60}, {"T", 2}});

        const QString inv = QStringLiteral(
            "insert into Inventory (InventoryNo, Agency_LinkNo, TravelCategory_LinkNo, Vendor_LinkNo, InventoryID, "
            "Description, Duration, StartDate, GroupID, GroupName, Region_LinkNo) values (:N, :A, :C, :V, :I, :D, :U, :S, "
            ":G, :GN, :R)");
        // Some values are derived: categories 1 and 2 give regions 11 and 12, and the ID ALPHA
        // gives "Block ALPHA", "grpALPHA" and "Group ALPHA". Changing a category or an ID
        // therefore also moves the region, description and group searches.
        auto addInventory = [&](qint64 No, int Category, qint64 Vendor, const QString &Id, int Duration, const QDate &Start,
                                int Agency = 1) {
            exec(inv, {{"N", No}, {"A", Agency}, {"C", Category}, {"V", Vendor}, {"I", Id},
                       {"D", QStringLiteral("Block ") + Id}, {"U", Duration}, {"S", QDateTime(Start, QTime(0, 0))},
                       {"G", QStringLiteral("grp") + Id}, {"GN", QStringLiteral("Group ") + Id}, {"R", Category + 10}});
        };
        addInventory(10, 1, 500, QStringLiteral("ALPHA"), 7, QDate(2026, 6, 1));
        addInventory(11, 2, 501, QStringLiteral("BETA"), 14, QDate(2026, 7, 1));
        addInventory(12, 1, 500, QStringLiteral("GAMMA"), 3, QDate(2026, 8, 1));
        addInventory(13, 1, 500, QStringLiteral("ALPHA"), 7, QDate(2026, 6, 1), 2);
        // Only vendor 500 has a profile. Inventory 11 names vendor 501 and is still expected when
        // the vendor name is selected, so a vendor without profile must not drop its inventory.
        exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name) values (500, 1, 'Sea Lines')"));
        const QString dest = QStringLiteral(
            "insert into InventoryDestination (InventoryDestinationNo, Agency_LinkNo, Inventory_LinkNo, Destination) "
            "values (:K, 1, :I, :D)");
        exec(dest, {{"K", 1}, {"I", 10}, {"D", "Nassau"}});
        exec(dest, {{"K", 2}, {"I", 10}, {"D", "Miami"}});
        exec(dest, {{"K", 3}, {"I", 11}, {"D", "Oslo"}});
        const QString detail = QStringLiteral(
            "insert into InventoryDetail (InventoryDetailNo, Agency_LinkNo, Inventory_LinkNo, Description, Category, Deck, "
            "Misc, RateCode, UnitBase, UnitTax, Quantity) values (:K, 1, :I, :D, :C, :K2, :M, :R, :B, :T, :Q)");
        // Detail 100 alone gets Misc "Y" and rate code GRP1; the others get "J" and GRP2. Category
        // and deck are the same for all details, so searching by these two matches every one of
        // them.
        auto addDetail = [&](qint64 No, qint64 Inventory, const QString &Description, qint64 Base, qint64 Tax, int Qty) {
            exec(detail, {{"K", No}, {"I", Inventory}, {"D", Description}, {"C", "Suite"}, {"K2", "Upper"},
                          {"M", No == 100 ? "Y" : "J"}, {"R", No == 100 ? "GRP1" : "GRP2"}, {"B", Base}, {"T", Tax},
                          {"Q", Qty}});
        };
        addDetail(100, 10, QStringLiteral("Inside cabin"), 50000, 5000, 10);
        addDetail(101, 10, QStringLiteral("Ocean view"), 80000, 8000, 4);
        addDetail(102, 11, QStringLiteral("Inside cabin"), 30000, 0, 2);
        const QString sold = QStringLiteral(
            "insert into InventoryInstance (InventoryInstanceNo, Agency_LinkNo, InventoryDetail_LinkNo, ShareQty) "
            "values (:K, 1, :D, :S)");
        // Two of the three instances of detail 100 have a ShareQty of 0 and count as sold. With a
        // quantity of 10, inventoryValues expects 10 - 2 = 8 available.
        exec(sold, {{"K", 1}, {"D", 100}, {"S", 0}});
        exec(sold, {{"K", 2}, {"D", 100}, {"S", 0}});
        exec(sold, {{"K", 3}, {"D", 100}, {"S", 1}});
        const QString marketing = QStringLiteral(
            "insert into InventoryMarketing (InvMarketingNo, Agency_LinkNo, Inventory_LinkNo, MarketingValue) "
            "values (:K, 1, :I, :V)");
        // The higher number goes in first, so going by insertion order would give "second", while
        // the lowest InvMarketingNo gives "first".
        exec(marketing, {{"K", 8}, {"I", 10}, {"V", "second"}});
        exec(marketing, {{"K", 7}, {"I", 10}, {"V", "first"}});
    }
    // The reset comes before the given values are written, so a module can be used again without
    // the criteria of its previous run; inventoryRunTwice depends on that. Each key of Params must
    // name a parameter of the module.
    template <class M> TClientDataSet &Run(M &Module, TSqlEngine E, const QVariantMap &Params)
    {
        Module.SetDatabaseDM(&Session(E));
        Module.ParamDefs().ResetValues(true);
        for (auto it = Params.cbegin(); it != Params.cend(); ++it)
            Module.ParamDefs().Params.ParamByName(it.key()).SetValue(it.value());
        return Module.GetData(&Module.ParamDefs().Params);
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("travelerinventory"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase()
    {
        m_sessions.clear();
        m_dbs.Clear();
    }

    // First and last names match from their start and both criteria must hold: "an" with "s" finds
    // only Anna Smith, since Anne Jones fails on the last name and John Smithers on the first. An
    // empty string counts as no criterion.
    void travelers_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QList<qint64>>("travelers");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " no criteria: the agency's travelers"))
                << e << QVariantMap{} << QList<qint64>{1, 2, 3};
            QTest::newRow(qPrintable(n + " lower-case last name starting with"))
                << e << QVariantMap{{"LastName", "smith"}} << QList<qint64>{1, 2};
            QTest::newRow(qPrintable(n + " whole last name is a start too"))
                << e << QVariantMap{{"LastName", "SMITHERS"}} << QList<qint64>{2};
            QTest::newRow(qPrintable(n + " empty first name adds nothing"))
                << e << QVariantMap{{"FirstName", ""}, {"LastName", "Smi"}} << QList<qint64>{1, 2};
            QTest::newRow(qPrintable(n + " first and last name"))
                << e << QVariantMap{{"FirstName", "an"}, {"LastName", "s"}} << QList<qint64>{1};
            QTest::newRow(qPrintable(n + " middle initial")) << e << QVariantMap{{"MiddleName", "b"}} << QList<qint64>{1, 3};
            QTest::newRow(qPrintable(n + " not the start")) << e << QVariantMap{{"LastName", "mith"}} << QList<qint64>{};
            // A quote copied into the SQL text would end its string early. The search has to run
            // normally and find no traveler.
            QTest::newRow(qPrintable(n + " a quote is a value"))
                << e << QVariantMap{{"LastName", "O'"}} << QList<qint64>{};
        }
    }
    void travelers()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QList<qint64>, travelers);
        TdmServerTravelerQuery m;
        QCOMPARE(SortedColumn(Run(m, engine, params), QStringLiteral("PassengerNo")), travelers);
    }

    // The profiles a traveler belongs to: how many and the lowest number.
    void travelerProfiles_data() { EngineRows(); }
    void travelerProfiles()
    {
        QFETCH(TSqlEngine, engine);
        TdmServerTravelerQuery m;
        // SMITH also matches Smithers, so both travelers are in one result and Locate picks each
        // by number before its fields are read.
        TClientDataSet &ds = Run(m, engine, {{"LastName", "SMITH"}});
        QVERIFY(ds.Locate(QStringLiteral("PassengerNo"), 1));
        QCOMPARE(ds.FieldByName(QStringLiteral("LinkedProfileCount"))->AsInteger(), 2);
        QCOMPARE(ds.FieldByName(QStringLiteral("AssociatedProfileNo"))->AsLargeInt(), qint64(50));
        QCOMPARE(ds.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Anna Smith"));
        QVERIFY(ds.Locate(QStringLiteral("PassengerNo"), 2));
        QCOMPARE(ds.FieldByName(QStringLiteral("LinkedProfileCount"))->AsInteger(), 1);
    }

    // Rows by InventoryNo (one per inventory, detail line or pair) and the
    // joins the statement made.
    void inventory_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QList<qint64>>("rows");
        QTest::addColumn<bool>("detailJoin");
        QTest::addColumn<bool>("destinationJoin");
        const QString plain = QStringLiteral("InventoryNo,i_InventoryID,i_VendorName");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            auto row = [&](const char *Name, QVariantMap P, const QList<qint64> &Rows, bool Detail, bool Dest) {
                if (!P.contains(QStringLiteral("includeCols")))
                    P.insert(QStringLiteral("includeCols"), plain);
                QTest::newRow(qPrintable(n + u' ' + QLatin1String(Name))) << e << P << Rows << Detail << Dest;
            };
            row("no criteria: one row per inventory, no joins", {}, {10, 11, 12}, false, false);
            row("detail description alone joins details", {{"DetailDescription", "inside CABIN"}}, {10, 11}, true, false);
            // Inventory 12 has no details and keeps its row, because selecting a detail column
            // does not limit the result. A detail criterion does, as the row above shows.
            row("detail column: a row per line, one without lines", {{"includeCols", "InventoryNo,iDt_Description"}},
                {10, 10, 11, 12}, true, false);
            // Details and destinations multiply: inventory 10 gives 2 x 2 = 4 rows, inventory 11
            // gives 1 x 1, and inventory 12 keeps one row without either.
            row("detail and destination: a row per pair",
                {{"includeCols", "InventoryNo,iDt_Description,iDs_Destination"}}, {10, 10, 10, 10, 11, 12}, true, true);
            row("destination column only", {{"includeCols", "InventoryNo,iDs_Destination"}}, {10, 10, 11, 12}, false, true);
            // The price is base plus tax. Detail 100 costs 50000 + 5000 = 55000, exactly the lower
            // bound, which is included; its base alone would fall short. Details 101 and 102 come
            // to 88000 and 30000.
            row("price of unit base and tax", {{"DetailPriceFrom", 55000}, {"DetailPriceTo", 60000}}, {10}, true, false);
            row("detail number", {{"DetailNo", 102}}, {11}, true, false);
            // The class of service is looked up in the Misc column, where only detail 100 has "Y".
            row("class of service", {{"DetailClassOfService", "y"}}, {10}, true, false);
            row("rate code", {{"DetailRateCode", "grp2"}}, {10, 11}, true, false);
            // Both details of inventory 10 match, and its two rows stay although the selected
            // columns are equal: unlike the reservation-card search, this one does not fold
            // repeats.
            row("category and deck", {{"DetailCategory", "suite"}, {"DetailDeck", "UPPER"}}, {10, 10, 11}, true, false);
            row("travel category", {{"TravelCategory", 1}}, {10, 12}, false, false);
            row("vendor", {{"VendorNo", 501}}, {11}, false, false);
            row("inventory id without regard to case", {{"InventoryID", "gamma"}}, {12}, false, false);
            row("description", {{"Description", "BLOCK BETA"}}, {11}, false, false);
            row("group id and name", {{"GroupID", "GRPALPHA"}, {"GroupName", "group alpha"}}, {10}, false, false);
            row("duration range", {{"DurationFrom", 5}, {"DurationTo", 10}}, {10}, false, false);
            // The upper bound is included, as inventory 12 starts on 1 August itself. Inventory 10
            // starts on 1 June, before the range.
            row("start date range", {{"StartDateFrom", QDateTime(QDate(2026, 6, 15), QTime(0, 0))},
                                     {"StartDateTo", QDateTime(QDate(2026, 8, 1), QTime(0, 0))}},
                {11, 12}, false, false);
            row("region", {{"RegionNo", 12}}, {11}, false, false);
            row("record number", {{"recNo", 12}}, {12}, false, false);
            // These parameters are accepted but change neither rows nor joins. The values would
            // show it if they did: no destination is called Nowhere and no detail has as many as
            // 99 units.
            row("criteria without effect",
                {{"IncludeExpired", true}, {"Destination", "Nowhere"}, {"DetailBlockedFrom", 99}, {"DetailBlockedTo", 100},
                 {"DetailAvailableFrom", 99}, {"DetailAvailableTo", 100}, {"DetailAnyAvailable", true},
                 {"DetailSoldFrom", 99}, {"DetailSoldTo", 100}, {"DetailAllocatedTo", 99}},
                {10, 11, 12}, false, false);
        }
    }
    void inventory()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QList<qint64>, rows);
        QFETCH(bool, detailJoin);
        QFETCH(bool, destinationJoin);
        TdmServerInventoryQuery m;
        // The join flags are read after Run, because they describe the statement it has just made.
        QCOMPARE(SortedColumn(Run(m, engine, params), QStringLiteral("InventoryNo")), rows);
        QCOMPARE(m.DetailJoin, detailJoin);
        QCOMPARE(m.DestinationJoin, destinationJoin);
    }

    // Sold units are the line's instances that share no quantity; the
    // marketing value is that of the inventory's first marketing row.
    void inventoryValues_data() { EngineRows(); }
    void inventoryValues()
    {
        QFETCH(TSqlEngine, engine);
        TdmServerInventoryQuery m;
        // The detail number limits the result to one row, so its fields can be read without
        // Locate. i_GroupPull is expected as "N" although Fill gives no value for it.
        TClientDataSet &ds = Run(m, engine,
                                 {{"includeCols", "InventoryNo,i_VendorName,i_MarketingValue,i_GroupPull,iDt_InventoryDetailNo,"
                                                  "iDt_Quantity,iDt_Sold,iDt_Available"},
                                  {"DetailNo", 100}});
        QCOMPARE(ds.RecordCount(), 1);
        QCOMPARE(ds.FieldByName(QStringLiteral("i_VendorName"))->AsString(), QStringLiteral("Sea Lines"));
        QCOMPARE(ds.FieldByName(QStringLiteral("i_MarketingValue"))->AsString(), QStringLiteral("first"));
        QCOMPARE(ds.FieldByName(QStringLiteral("i_GroupPull"))->AsString(), QStringLiteral("N"));
        QCOMPARE(ds.FieldByName(QStringLiteral("iDt_Sold"))->AsInteger(), 2);
        QCOMPARE(ds.FieldByName(QStringLiteral("iDt_Available"))->AsInteger(), 8);
    }

    // One module run twice answers as two fresh modules would.
    void inventoryRunTwice_data() { EngineRows(); }
    void inventoryRunTwice()
    {
        QFETCH(TSqlEngine, engine);
        TdmServerInventoryQuery m;
        // The first run asks for the detail join by a column and by a criterion. If the criterion
        // survived, the second run would lose inventory 12; if only the join did, inventory 10
        // would come twice, once for each of its details.
        QCOMPARE(SortedColumn(Run(m, engine, {{"includeCols", "InventoryNo,iDt_Description"}, {"DetailDescription", "Ocean view"}}), QStringLiteral("InventoryNo")),
                 QList<qint64>{10});
        // The parentheses around the expected list keep the macro from splitting it at its comma;
        // the one-element list above needs none.
        QCOMPARE(SortedColumn(Run(m, engine, {{"includeCols", "InventoryNo"}, {"VendorNo", 500}}),
                              QStringLiteral("InventoryNo")),
                 (QList<qint64>{10, 12}));
        QVERIFY(!m.DetailJoin);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its moc output
// has to be included after it.
QTEST_GUILESS_MAIN(tst_TravelerInventoryQuery)
#include "tst_TravelerInventoryQuery.moc"
