/*
 * Checks that the G/L setup lists, the account caches and the lookup categories read and write one
 * agency's rows and leave a second agency's rows alone. The test functions clear and fill the
 * tables they use first, so none depends on what another one changed. They then open a session for
 * agency 1, create a data module on its connection and let RunQuery or RefreshGLSetupCDS fill the
 * datasets. Results are compared as joined text, taken from the client datasets or, after
 * ApplyUpdates, straight from the tables.
 */
#include "SetupFixture.h"

#include "setup/client/TDMLocalGLSetup.h"
#include "setup/client/TdmLocalLookupItem.h"
#include "platform/dataset/Params.h"

// The G/L setup with its account caches and the lookup items, two-tier on
// each engine; agency 2 holds rows of the same numbers as agency 1.
class tst_SetupAccounts : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // Deletes without an agency condition and then fills both agencies, so a test may change these
    // rows and the next one still starts from the same state. The account numbers tell where they
    // come from: type 4 with number 1 gives 4000 + 4 * 10 = 4040 for agency 1 and 4045 for agency
    // 2.
    void SeedGLSetup(TSqlEngine e)
    {
        for (const char *t : {"GLSetup", "GL", "GLCategory", "TravelType", "Bank"})
            m_dbs.Exec(e, QStringLiteral("delete from ") + QLatin1String(t));
        const QString setup = QStringLiteral("insert into GLSetup (GLSetupType_LinkNo, SetupNumber, Agency_LinkNo, "
                                             "GL_LinkNo, SetupName) values (:T, :N, :A, :G, :S)");
        for (int agency : {1, 2}) {
            // Moves some of agency 2's accounts by 5, so a row read from or written to the wrong
            // agency shows up, for instance as 4015 in place of 4010.
            const int shift = agency == 1 ? 0 : 5;
            // Travel type 1 has all six accounts, 2 lacks VAT on sales, 3 has no sales row.
            for (int t : {1, 2, 3, 4, 8, 9})
                m_dbs.Exec(e, setup, {{"T", t}, {"N", 1}, {"A", agency}, {"G", 4000 + t * 10 + shift}, {"S", QVariant()}});
            // Type 8 is left out for number 2; savingAccounts relies on that gap for its failing
            // save.
            for (int t : {1, 2, 3, 4, 9})
                m_dbs.Exec(e, setup, {{"T", t}, {"N", 2}, {"A", agency}, {"G", 5000 + t * 10}, {"S", QVariant()}});
            m_dbs.Exec(e, setup, {{"T", 2}, {"N", 3}, {"A", agency}, {"G", 5500}, {"S", QVariant()}});
            m_dbs.Exec(e, setup, {{"T", 5}, {"N", 1}, {"A", agency}, {"G", 1010 + shift}, {"S", QVariant()}});
            m_dbs.Exec(e, setup, {{"T", 6}, {"N", 1}, {"A", agency}, {"G", 1020}, {"S", QVariant()}});
            // Bank 1200 gets a row of type 5 but none of type 6, so its second account is null in
            // the list and 0 in the cache.
            m_dbs.Exec(e, setup, {{"T", 5}, {"N", 1200}, {"A", agency}, {"G", 1030}, {"S", QVariant()}});
            m_dbs.Exec(e, setup, {{"T", 7}, {"N", 1}, {"A", agency}, {"G", 1100 + shift}, {"S", "Client Balances"}});
            // Number 3 has no SetupName, and its 1300 is expected neither in the misc list nor in
            // GL_Defaults.
            m_dbs.Exec(e, setup, {{"T", 7}, {"N", 3}, {"A", agency}, {"G", 1300}, {"S", QVariant()}});
            m_dbs.Exec(e, setup, {{"T", 7}, {"N", 14}, {"A", agency}, {"G", 1900}, {"S", "Transfer"}});
            m_dbs.Exec(e, setup, {{"T", 7}, {"N", 15}, {"A", agency}, {"G", 1950}, {"S", "Extra"}});
            const QString tt = QStringLiteral("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelType, SortNo) "
                                              "values (:N, :A, :T, :S)");
            m_dbs.Exec(e, tt, {{"N", 1}, {"A", agency}, {"T", "Air"}, {"S", 2}});
            m_dbs.Exec(e, tt, {{"N", 2}, {"A", agency}, {"T", "Hotel"}, {"S", 1}});
            m_dbs.Exec(e, tt, {{"N", 3}, {"A", agency}, {"T", "Car"}, {"S", 3}});
            for (int bank : {1, 1200})
                m_dbs.Exec(e, "insert into Bank (BankNo, Agency_LinkNo, Remarks) values (:B, :A, :R)",
                           {{"B", bank}, {"A", agency}, {"R", QStringLiteral("Bank %1").arg(bank)}});
            const QString gl = QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName) values (:G, :A, :N)");
            // Two accounts per agency get a GL row, so the other accounts appear without a name.
            // Account 1900 exists in both agencies under different names, which shows whether the
            // name is looked up within the agency.
            m_dbs.Exec(e, gl, {{"G", 4010 + shift}, {"A", agency}, {"N", agency == 1 ? "Air Sales" : "Other Sales"}});
            m_dbs.Exec(e, gl, {{"G", 1900}, {"A", agency}, {"N", agency == 1 ? "Inter-branch" : "Other transfer"}});
            const QString cat = QStringLiteral("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, "
                                               "MaxGLNo) values (:C, :A, :T, :L, :H)");
            m_dbs.Exec(e, cat, {{"C", 1}, {"A", agency}, {"T", 1}, {"L", 1000}, {"H", 1999}});
            // Types 1 and 2 together give the balance sheet range 1000 to 2999, type 4 the income
            // statement range 4000 to 4999. Reading agency 2's row as well would raise the 2999 to
            // 3004.
            m_dbs.Exec(e, cat, {{"C", 2}, {"A", agency}, {"T", 2}, {"L", 2000}, {"H", 2999 + shift}});
            m_dbs.Exec(e, cat, {{"C", 4}, {"A", agency}, {"T", 4}, {"L", 4000}, {"H", 4999}});
        }
    }
    // Field values of every row, "a/b" per row, rows joined with commas.
    static QString Rows(TClientDataSet &Ds, const QStringList &Fields)
    {
        // Walks the dataset with its own cursor and leaves it behind the last row, so a caller
        // that needs a current record must Locate it afterwards. Null becomes "-", which keeps it
        // apart from an empty string; a dataset without rows gives an empty result.
        QStringList rows;
        for (Ds.First(); !Ds.Eof(); Ds.Next()) {
            QStringList values;
            for (const QString &f : Fields)
                values << (Ds.FieldByName(f)->IsNull() ? QStringLiteral("-") : Ds.FieldByName(f)->AsString());
            rows << values.join(QLatin1Char('/'));
        }
        return rows.join(QLatin1Char(','));
    }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("setupaccounts")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    // Qt Test calls the slot with the _data suffix first and then runs the test once per row, with
    // QFETCH reading that row's engine.
    void glSetupLists_data() { EngineRows(); }
    void glSetupLists()
    {
        QFETCH(TSqlEngine, engine);
        SeedGLSetup(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalGLSetup>(session.Connection.get());
        // The list turns GLSetup rows into columns: GLNo8 of a travel type is its row of type 8,
        // so Air shows 4080 and Hotel, which has no such row, shows null. Hotel comes first
        // because its SortNo is 1.
        dm->RunQuery();
        // In sort order; a travel type without its sales row is not listed.
        QCOMPARE(Rows(dm->GLSetupByTTCDS(), {"SetupNumber", "TravelType", "GLNo1", "GLName1", "GLNo8", "GLNo9"}),
                 QStringLiteral("2/Hotel/5010/-/-/5090,1/Air/4010/Air Sales/4080/4090"));
        // Here GLNo1 and GLNo2 come from types 5 and 6, with the bank number as SetupNumber.
        QCOMPARE(Rows(dm->GLSetupByBankCDS(), {"BankNo", "Remarks", "GLNo1", "GLNo2"}),
                 QStringLiteral("1/Bank 1/1010/1020,1200/Bank 1200/1030/-"));
        // The index fixes the row order, so the expected text does not depend on how the rows
        // arrive.
        dm->GLSetupMiscCDS().SetIndexFieldNames(QStringLiteral("SetupNumber"));
        QCOMPARE(Rows(dm->GLSetupMiscCDS(), {"SetupNumber", "SetupName", "GL_LinkNo", "GLName", "PrintOrder"}),
                 QStringLiteral("1/Client Balances/1100/-/-,14/Transfer/1900/Inter-branch/-,15/Extra/1950/-/-"));
        // GLCatType 1 is the range over all categories, 2 the balance sheet and 3 the income
        // statement.
        QCOMPARE(Rows(dm->GLSetupMinMaxCDS(), {"MinGLNo", "MaxGLNo", "GLCatType"}),
                 QStringLiteral("1000/4999/1,1000/2999/2,4000/4999/3"));
    }

    void accountCaches_data() { EngineRows(); }
    void accountCaches()
    {
        QFETCH(TSqlEngine, engine);
        SeedGLSetup(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalGLSetup>(session.Connection.get());
        // No RunQuery is needed before this: the refresh loads the datasets as well as the caches.
        dm->RefreshGLSetupCDS();
        QCOMPARE(dm->GL_Defaults[1], 1100);
        QCOMPARE(dm->GL_Defaults[3], 0);
        QCOMPARE(dm->GL_Defaults[14], 1900);
        QCOMPARE(dm->TransferGLName, QStringLiteral("Inter-branch"));
        QCOMPARE(dm->GL_BankDefaults.value(1).GLNo, 1010);
        QCOMPARE(dm->GL_BankDefaults.value(1).ConvGLNo, 1020);
        // Bank numbers of 1000 and above are kept too.
        QCOMPARE(dm->GL_BankDefaults.value(1200).GLNo, 1030);
        QCOMPARE(dm->GL_BankDefaults.value(1200).ConvGLNo, 0);
        // The seeded rows name no branch, which the cache gives as -1, unlike a missing account,
        // which is 0.
        QCOMPARE(dm->GL_BankDefaults.value(1200).GLBranch, -1);
        QCOMPARE(QList<int>({dm->GL_Min, dm->GL_Max, dm->GL_BalSheet_Min, dm->GL_BalSheet_Max, dm->GL_IncomeStmt_Min,
                             dm->GL_IncomeStmt_Max}),
                 QList<int>({1000, 4999, 1000, 2999, 4000, 4999}));
        // After the refresh the travel type list stands on its first row, Hotel.
        QCOMPARE(dm->GLSetupByTTCDS().FieldByName("SetupNumber")->AsInteger(), 2);

        // A row that disappears leaves its last value in the cache.
        m_dbs.Exec(engine, "delete from GLSetup where GLSetupType_LinkNo=7 and SetupNumber=1 and Agency_LinkNo=1");
        // 1901 has no row in GL, so the transfer name must become empty instead of staying
        // Inter-branch.
        m_dbs.Exec(engine, "update GLSetup set GL_LinkNo=1901 where GLSetupType_LinkNo=7 and SetupNumber=14 and "
                           "Agency_LinkNo=1");
        dm->RefreshGLSetupCDS();
        QCOMPARE(dm->GL_Defaults[1], 1100);
        QCOMPARE(dm->GL_Defaults[14], 1901);
        QCOMPARE(dm->TransferGLName, QString());
    }

    void savingAccounts_data() { EngineRows(); }
    void savingAccounts()
    {
        QFETCH(TSqlEngine, engine);
        SeedGLSetup(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalGLSetup>(session.Connection.get());
        dm->RunQuery();
        // Edits one field of the row found by its key. QVERIFY returns from the lambda only, so
        // after a failed Locate the failure is recorded and the test function runs on.
        auto set = [](TClientDataSet &Ds, const char *Key, int KeyValue, const char *Field, int Value) {
            QVERIFY(Ds.Locate(QString::fromLatin1(Key), KeyValue));
            Ds.Edit();
            Ds.FieldByName(QString::fromLatin1(Field))->SetAsInteger(Value);
            Ds.Post();
        };
        set(dm->GLSetupByTTCDS(), "SetupNumber", 1, "GLNo1", 4111);
        set(dm->GLSetupByBankCDS(), "BankNo", 1, "GLNo2", 1025);
        set(dm->GLSetupMiscCDS(), "SetupNumber", 14, "GL_LinkNo", 1999);
        dm->ApplyUpdates(QStringLiteral("G/L Setup"));
        // Has no agency condition and sorts by agency, so 4111,4015 means that agency 1's row
        // changed and agency 2's stayed.
        const QString written = QStringLiteral(
            "select GL_LinkNo from GLSetup where GLSetupType_LinkNo=:T and SetupNumber=:N order by Agency_LinkNo");
        QCOMPARE(m_dbs.Texts(engine, written, {{"T", 1}, {"N", 1}}), QStringLiteral("4111,4015"));
        // GLNo9 of the same list row was not edited and must come through the save unchanged.
        QCOMPARE(m_dbs.Texts(engine, written, {{"T", 9}, {"N", 1}}), QStringLiteral("4090,4095"));
        QCOMPARE(m_dbs.Texts(engine, written, {{"T", 6}, {"N", 1}}), QStringLiteral("1025,1020"));
        QCOMPARE(m_dbs.Texts(engine, written, {{"T", 7}, {"N", 14}}), QStringLiteral("1999,1900"));

        // Travel type 2 lacks its VAT-on-sales row: nothing of the save is kept.
        dm->RunQuery();
        set(dm->GLSetupByTTCDS(), "SetupNumber", 2, "GLNo1", 5111);
        set(dm->GLSetupMiscCDS(), "SetupNumber", 1, "GL_LinkNo", 1111);
        // Only GLNo1 was edited, yet the missing type 8 row makes the save fail. The misc edit
        // sits in another dataset, so finding its old 1100 in the table shows that the datasets
        // are saved as one unit.
        const QString error = RaisedText([&] { dm->ApplyUpdates(QStringLiteral("G/L Setup")); });
        QVERIFY2(error.contains(QLatin1String("Error Updating G/L Setup")), qPrintable(error));
        QCOMPARE(m_dbs.Texts(engine, written, {{"T", 1}, {"N", 2}}), QStringLiteral("5010,5010"));
        QCOMPARE(m_dbs.Texts(engine, written, {{"T", 7}, {"N", 1}}), QStringLiteral("1100,1105"));
    }

    void lookupItems_data() { EngineRows(); }
    void lookupItems()
    {
        QFETCH(TSqlEngine, engine);
        // The number generator restarts at 100, above the fixed item numbers 1 to 3, so a
        // generated key cannot meet a seeded one.
        m_dbs.ExecAll(engine, {"delete from QMPLookupItem", "delete from QMPLookupCat",
                               "alter sequence QMPLookupItemNo_Gen restart with 100"});
        const QString cat = QStringLiteral("insert into QMPLookupCat (QMPLookupCatNo, Agency_LinkNo, Description, "
                                           "MaxLen, IsFreeFlow) values (:C, :A, :D, 10, 'N')");
        m_dbs.Exec(engine, cat, {{"C", 1}, {"A", 1}, {"D", "Meals"}});
        m_dbs.Exec(engine, cat, {{"C", 2}, {"A", 1}, {"D", "Seats"}});
        m_dbs.Exec(engine, cat, {{"C", 1}, {"A", 2}, {"D", "Theirs"}});
        const QString item = QStringLiteral("insert into QMPLookupItem (QMPLookupItemNo, Agency_LinkNo, "
                                            "QMPLookupCat_LinkNo, ItemValue) values (:I, :A, :C, :V)");
        m_dbs.Exec(engine, item, {{"I", 1}, {"A", 1}, {"C", 1}, {"V", "Kosher"}});
        m_dbs.Exec(engine, item, {{"I", 2}, {"A", 1}, {"C", 1}, {"V", "Vegan"}});
        // This item has category number 1 like agency 1's items, so it would turn up under Meals
        // if the agency were not part of the selection.
        m_dbs.Exec(engine, item, {{"I", 3}, {"A", 2}, {"C", 1}, {"V", "Not ours"}});

        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TdmLocalLookupItem>(session.Connection.get());
        dm->RunQuery();
        TClientDataSet &cats = *dm->MainQueryDataset();
        cats.SetIndexFieldNames(QStringLiteral("QMPLookupCatNo"));
        QCOMPARE(Rows(cats, {"QMPLookupCatNo", "Description"}), QStringLiteral("1/Meals,2/Seats"));
        // The item dataset follows the category the cursor stands on: Kosher and Vegan for
        // category 1, nothing for category 2.
        QVERIFY(cats.Locate(QStringLiteral("QMPLookupCatNo"), 1));
        dm->LookupItemCDS().SetIndexFieldNames(QStringLiteral("ItemValue"));
        QCOMPARE(Rows(dm->LookupItemCDS(), {"ItemValue"}), QStringLiteral("Kosher,Vegan"));
        QVERIFY(cats.Locate(QStringLiteral("QMPLookupCatNo"), 2));
        QCOMPARE(dm->LookupItemCDS().RecordCount(), 0);

        // A new item takes its category's number; a category is not deleted here.
        dm->LookupItemCDS().Append();
        // The category is not set here. The category cursor still stands on 2, and the stored row
        // must therefore read 1/2.
        dm->LookupItemCDS().FieldByName("ItemValue")->SetAsString(QStringLiteral("Aisle"));
        dm->LookupItemCDS().Post();
        dm->ApplyUpdates(QStringLiteral("Lookup Items"));
        QCOMPARE(m_dbs.Texts(engine, "select Agency_LinkNo || '/' || QMPLookupCat_LinkNo from QMPLookupItem "
                                     "where ItemValue='Aisle'"),
                 QStringLiteral("1/2"));
        dm->RunQuery();
        QVERIFY(cats.Locate(QStringLiteral("QMPLookupCatNo"), 2));
        cats.Delete();
        dm->ApplyUpdates(QStringLiteral("Lookup Items"));
        QCOMPARE(m_dbs.Texts(engine, "select Description from QMPLookupCat where Agency_LinkNo=1 order by 1"),
                 QStringLiteral("Meals,Seats"));

        // A request with a record number: that category only, with its items.
        dm->PrepareQuery();
        // The parameters are set between PrepareQuery and RunQuery. With recNo 1 the two items are
        // Kosher and Vegan; agency 2's item of the same category number stays out.
        dm->ParamByName(QStringLiteral("recNo")).SetAsLargeInt(1);
        dm->ParamByName(QStringLiteral("forceRefresh")).SetAsBoolean(true);
        dm->RunQuery();
        QCOMPARE(Rows(*dm->MainQueryDataset(), {"Description"}), QStringLiteral("Meals"));
        QCOMPARE(dm->LookupItemCDS().RecordCount(), 2);
    }
};

// No widget is used, so the main function without a GUI application is enough. The moc file is
// included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_SetupAccounts)
#include "tst_SetupAccounts.moc"
