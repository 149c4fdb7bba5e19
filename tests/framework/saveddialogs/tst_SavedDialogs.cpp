/*
 * Round-trip tests that write dialog settings and report batches through the client modules and
 * check what comes back, one data row per database engine. A test takes its module from Dialogs()
 * or Batches(), which empty the tables and open the connection that further modules in the same
 * test share. Results are mostly read through a second module, so that they come from the database
 * and not from datasets still held by the module that saved. The databases are created once for
 * the whole run, while the connection is dropped after each data row.
 */
#include "SavedDialogTestSession.h"
#include "support/SqlEngineMetaType.h"

#include "database/pools/TDatabaseConnectionPool.h"
#include "framework/client/TDMLocalBatchReport.h"
#include "framework/client/TDMLocalSavedDialog.h"
#include "platform/dataset/ClientDataSet.h"

#include <QtTest>

// Saved dialog settings and report batches through their client modules,
// two-tier on each engine.
class tst_SavedDialogs : public QObject
{
    Q_OBJECT

    TSavedDialogDatabases m_dbs;
    // Is given a raw pointer to the session that m_dbs owns, so it must go first. cleanup() resets
    // it before the next Connect() replaces that session, and declaring it after m_dbs gives the
    // same order on destruction. Modules made from it are locals of the test functions and are
    // gone before cleanup() runs.
    std::unique_ptr<TDMAppServerClient> m_connection;

    static constexpr int kDialogId = 2201;

    // Shared by the _data slots. The column name must match the variable name in QFETCH, which
    // looks the value up by that name.
    void Engines()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    // Returns the module with no settings loaded. Tests call LoadDialogs() themselves, because
    // what is loaded depends on the user.
    std::unique_ptr<TDMLocalSavedDialog> Dialogs(TSqlEngine Engine)
    {
        m_dbs.Clear(Engine);
        m_connection = m_dbs.Connect(Engine);
        return TDMBaseLocalDatasnap::Create<TDMLocalSavedDialog>(m_connection.get());
    }
    // The batch module on an emptied database, its batches loaded.
    std::unique_ptr<TDMLocalBatchReport> Batches(TSqlEngine Engine)
    {
        m_dbs.Clear(Engine);
        m_connection = m_dbs.Connect(Engine);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalBatchReport>(m_connection.get());
        dm->LoadBatchReports();
        return dm;
    }
    // Needs the connection opened by Dialogs() and leaves the tables as they are, so the new
    // module sees what an earlier one saved.
    std::unique_ptr<TDMLocalSavedDialog> Fresh()
    {
        return TDMBaseLocalDatasnap::Create<TDMLocalSavedDialog>(m_connection.get());
    }
    // One field carries only text and the other only a number, so a mix-up of the two value kinds
    // shows. The names are in mixed case on purpose, since they are expected back in upper case.
    static TBatchRepFieldList Fields(const QString &Text, qint64 Num = 0)
    {
        TBatchRepFieldList l;
        l.AddField(QStringLiteral("EditFrom"), 1, 0, Text);
        l.AddField(QStringLiteral("ComboBranch"), 2, Num, QString());
        return l;
    }
    // Saves a setting as new; its number.
    static qint64 SaveNew(TDMLocalSavedDialog &Dm, const QString &User, const QString &Title, bool IsDefault,
                          const TBatchRepFieldList &List)
    {
        Dm.LoadDialogs(kDialogId, User);
        // -1 asks for a new setting. SaveDialog() writes the number it assigned back into this
        // variable.
        qint64 no = -1;
        Dm.SaveDialog(kDialogId, no, User, List, Title, IsDefault);
        return no;
    }
    // Starts out as "nothing found": List stays null unless a setting was loaded, which is how
    // tests tell a missing setting from one without values.
    struct TLoaded
    {
        qint64 No = -1;
        QString User, Title;
        bool IsDefault = false;
        std::unique_ptr<TBatchRepFieldList> List;
    };
    // With No left at -1 the user's default is looked up, and the number found comes back in the
    // result. With a number given, that setting is loaded whether or not it is the default.
    TLoaded Load(const QString &User, qint64 No = -1)
    {
        auto dm = Fresh();
        dm->LoadDialogs(kDialogId, User);
        TLoaded r;
        r.No = No;
        r.User = User;
        dm->LoadDialog(kDialogId, r.No, r.User, r.Title, r.List, r.IsDefault);
        return r;
    }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("saveddlg")); }
    void cleanup() { m_connection.reset(); }
    void cleanupTestCase()
    {
        // The pools are global and outlive the tests, so they are emptied before the databases are
        // dropped. Count() is read once per pool, so a pool that starts with 2 gets two
        // ReleaseTag() calls whatever happens to its count meanwhile.
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        m_dbs.Drop();
    }

    void savedValuesComeBack_data() { Engines(); }
    void savedValuesComeBack()
    {
        QFETCH(TSqlEngine, engine);
        auto dm = Dialogs(engine);
        // The text looks like an expression but must come back unchanged as text.
        const qint64 no = SaveNew(*dm, QStringLiteral("anna"), QStringLiteral("Monthly"), true,
                                  Fields(QStringLiteral("=-7"), 12));
        QVERIFY(no > 0);
        // Saved as "anna" and asked for as "ANNA": the user is matched without regard to case.
        const TLoaded l = Load(QStringLiteral("ANNA"));
        QCOMPARE(l.No, no);
        QCOMPARE(l.User, QStringLiteral("ANNA"));
        QCOMPARE(l.Title, QStringLiteral("Monthly"));
        QVERIFY(l.IsDefault);
        QVERIFY(l.List);
        QCOMPARE(l.List->Count(), 2);
        QCOMPARE(l.List->Items(0).FieldName, QStringLiteral("EDITFROM"));
        QCOMPARE(l.List->Items(0).TxtVal, QStringLiteral("=-7"));
        QCOMPARE(l.List->Items(0).FieldTag, 1);
        QCOMPARE(l.List->Items(1).NumVal, 12);
        // Another user does not see it; nothing is the default there.
        QVERIFY(!Load(QStringLiteral("bob")).List);
    }

    void updateKeepsNumberAndMatchesNamesWithoutCase_data() { Engines(); }
    void updateKeepsNumberAndMatchesNamesWithoutCase()
    {
        QFETCH(TSqlEngine, engine);
        auto dm = Dialogs(engine);
        qint64 no = SaveNew(*dm, QStringLiteral("anna"), QStringLiteral("Weekly"), false, Fields(QStringLiteral("a")));
        TBatchRepFieldList changed;
        changed.AddField(QStringLiteral("editfrom"), 1, 0, QStringLiteral("b"));
        changed.AddField(QStringLiteral("CheckNew"), 3, 1, QString());
        // The list is loaded again so that the save works on the stored setting. Passing its
        // number instead of -1 makes this an update.
        dm->LoadDialogs(kDialogId, QStringLiteral("anna"));
        dm->SaveDialog(kDialogId, no, QStringLiteral("anna"), changed, QStringLiteral("Weekly 2"), false);
        const TLoaded l = Load(QStringLiteral("anna"), no);
        QCOMPARE(l.Title, QStringLiteral("Weekly 2"));
        // An update merges instead of replacing. Two stored fields plus one new give 3: "editfrom"
        // changes the stored EDITFROM, ComboBranch is not in the new list but stays, and CheckNew
        // is added at the end.
        QCOMPARE(l.List->Count(), 3);
        QCOMPARE(l.List->Items(0).TxtVal, QStringLiteral("b"));
        QCOMPARE(l.List->Items(2).FieldName, QStringLiteral("CHECKNEW"));
    }

    void newDefaultsTakeTheMarkOnlyFromTheirOwner_data() { Engines(); }
    void newDefaultsTakeTheMarkOnlyFromTheirOwner()
    {
        QFETCH(TSqlEngine, engine);
        auto dm = Dialogs(engine);
        // An empty user name makes the setting one for all users.
        const qint64 global = SaveNew(*dm, QString(), QStringLiteral("All"), true, Fields(QStringLiteral("g")));
        const qint64 mine = SaveNew(*dm, QStringLiteral("anna"), QStringLiteral("Mine"), true, Fields(QStringLiteral("m")));
        // The all-user default is neither deleted nor unmarked by a user's own.
        QCOMPARE(Load(QString()).No, global);
        // bob has no default of his own and falls back to the one for all users, while anna's own
        // default comes before it.
        QCOMPARE(Load(QStringLiteral("bob")).No, global);
        QCOMPARE(Load(QStringLiteral("anna")).No, mine);
        // The user's next default takes the mark from the user's earlier one.
        const qint64 next = SaveNew(*dm, QStringLiteral("anna"), QStringLiteral("Next"), true, Fields(QStringLiteral("n")));
        QCOMPARE(Load(QStringLiteral("anna")).No, next);
        // Loaded by number, because the setting must still exist and have lost only its mark.
        const TLoaded old = Load(QStringLiteral("anna"), mine);
        QCOMPARE(old.No, mine);
        QVERIFY(!old.IsDefault);
        QVERIFY(Load(QStringLiteral("bob"), global).IsDefault);
    }

    void settingWithoutValuesIsListed_data() { Engines(); }
    void settingWithoutValuesIsListed()
    {
        QFETCH(TSqlEngine, engine);
        auto dm = Dialogs(engine);
        const qint64 empty = SaveNew(*dm, QString(), QStringLiteral("Empty"), false, TBatchRepFieldList());
        const qint64 full = SaveNew(*dm, QStringLiteral("anna"), QStringLiteral("Full"), false, Fields(QStringLiteral("x")));
        auto other = Fresh();
        QList<TSavedDialogListEntry> list;
        other->BuildDialogList(kDialogId, QStringLiteral("anna"), list);
        // Two saved settings plus the leading "<default>" entry, which has number 0.
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(0).Title, QStringLiteral("<default>"));
        QCOMPARE(list.at(0).DialogNo, 0);
        // All-user settings first.
        QCOMPARE(list.at(1).DialogNo, empty);
        QCOMPARE(list.at(2).DialogNo, full);
        const TLoaded l = Load(QStringLiteral("anna"), empty);
        // The list must exist but be empty. A null list would mean that the setting was not found.
        QVERIFY(l.List);
        QCOMPARE(l.List->Count(), 0);
    }

    void numbersRoundHalfToEven_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<double>("stored");
        QTest::addColumn<qint64>("loaded");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toUtf8();
            // A tie goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Rounding halves up
            // would give 3 for the first.
            QTest::newRow(n + " 2.5 to the even 2") << e << 2.5 << qint64(2);
            QTest::newRow(n + " 3.5 to the even 4") << e << 3.5 << qint64(4);
            // Rounding halves away from zero would give -3 here.
            QTest::newRow(n + " -2.5") << e << -2.5 << qint64(-2);
            QTest::newRow(n + " 7.4") << e << 7.4 << qint64(7);
        }
    }
    void numbersRoundHalfToEven()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(double, stored);
        QFETCH(qint64, loaded);
        auto dm = Dialogs(engine);
        dm->LoadDialogs(kDialogId, QStringLiteral("anna"));
        const qint64 no = dm->GetNewRecNo();
        // The rows are put into the module's datasets directly, because Fields() takes whole
        // numbers only and could not carry a fraction such as 2.5.
        TDMLocalSavedDialog::InsertDialog(*dm->MainQueryDataset(), no, -1, kDialogId, 0, QStringLiteral("R"), QString(),
                                          QStringLiteral("anna"), false);
        TDMLocalSavedDialog::InsertControl(dm->ControlCDS(), no, QStringLiteral("Num"), 4, QString(), stored);
        dm->SaveDialogs();
        const TLoaded l = Load(QStringLiteral("anna"), no);
        QCOMPARE(l.List->Items(0).NumVal, loaded);
    }

    void deleteRemovesTheSettingAndRefusesAnUnknownOne_data() { Engines(); }
    void deleteRemovesTheSettingAndRefusesAnUnknownOne()
    {
        QFETCH(TSqlEngine, engine);
        auto dm = Dialogs(engine);
        const qint64 no = SaveNew(*dm, QStringLiteral("anna"), QStringLiteral("Gone"), false, Fields(QStringLiteral("x")));
        dm->LoadDialogs(kDialogId, QStringLiteral("anna"));
        dm->DeleteDialog(no);
        QVERIFY(!Load(QStringLiteral("anna"), no).List);
        // Counts in the table itself, so values left behind by a deleted setting would show even
        // though no module lists them. Zero is the right total because Dialogs() emptied the table
        // first.
        auto c = m_dbs.Db(engine).Connect();
        auto t = c->StartTransaction();
        QCOMPARE(t->SelectValue(QStringLiteral("select count(*) from Control")).toInt(), 0);
        t->Commit();
        try {
            // The same number again, now unknown to the module, must raise an exception and not
            // pass silently.
            dm->DeleteDialog(no);
            QFAIL("an unknown setting was deleted");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Error Message"));
        }
    }

    void batchKeepsReportsAndValuesInOrder_data() { Engines(); }
    void batchKeepsReportsAndValuesInOrder()
    {
        QFETCH(TSqlEngine, engine);
        auto dm = Batches(engine);
        TBatchRep rep;
        rep.Name = QStringLiteral("Month end");
        rep.Description = QStringLiteral("Three reports");
        for (int i = 0; i < 3; ++i) {
            auto list = std::make_unique<TBatchRepFieldList>();
            for (int f = 0; f < 3; ++f)
                list->AddField(QStringLiteral("F%1%2").arg(i).arg(f), f, i * 10 + f, QStringLiteral("v%1%2").arg(i).arg(f));
            // The tags fall (300, 299, 298) while the reports are added in rising order, so
            // sorting by tag would be noticed. Names and numbers encode their position: field 1 of
            // report 2 is F21 with the value 21.
            rep.ReportList.AddReport(QStringLiteral("Report %1").arg(i), QStringLiteral("d%1").arg(i), 300 - i,
                                     std::move(list));
        }
        // A report may be added with a null list; it is expected back with an empty one.
        rep.ReportList.AddReport(QStringLiteral("No values"), QString(), 400, nullptr);
        qint64 batchNo = 0;
        dm->SaveBatchReport(batchNo, rep);
        QVERIFY(batchNo > 0);

        auto other = TDMBaseLocalDatasnap::Create<TDMLocalBatchReport>(m_connection.get());
        other->LoadBatchReports();
        std::unique_ptr<TBatchRep> loaded;
        other->LoadBatchReport(batchNo, loaded, false);
        QCOMPARE(loaded->Name, QStringLiteral("Month end"));
        QCOMPARE(loaded->Description, QStringLiteral("Three reports"));
        QCOMPARE(loaded->ReportList.Count(), 4);
        for (int i = 0; i < 3; ++i) {
            const TBatchRepReport &r = loaded->ReportList.Items(i);
            QCOMPARE(r.Title, QStringLiteral("Report %1").arg(i));
            QCOMPARE(r.ReportTag, 300 - i);
            QCOMPARE(r.FieldList->Count(), 3);
            for (int f = 0; f < 3; ++f) {
                QCOMPARE(r.FieldList->Items(f).FieldName, QStringLiteral("F%1%2").arg(i).arg(f));
                QCOMPARE(r.FieldList->Items(f).NumVal, i * 10 + f);
            }
        }
        QCOMPARE(loaded->ReportList.Items(3).FieldList->Count(), 0);

        // Appending puts the batch after what is there.
        other->LoadBatchReport(batchNo, loaded, true);
        // The same batch is added to itself, 4 + 4 reports, and the name is not changed by
        // appending.
        QCOMPARE(loaded->ReportList.Count(), 8);
        QCOMPARE(loaded->Name, QStringLiteral("Month end"));

        // Saving again replaces the reports.
        TBatchRep smaller;
        smaller.Name = QStringLiteral("Month end 2");
        smaller.ReportList.AddReport(QStringLiteral("Only"), QString(), 77, nullptr);
        other->SaveBatchReport(batchNo, smaller);
        auto third = TDMBaseLocalDatasnap::Create<TDMLocalBatchReport>(m_connection.get());
        third->LoadBatchReports();
        // Without appending, the eight reports still held in loaded give way to the single stored
        // one.
        third->LoadBatchReport(batchNo, loaded, false);
        QCOMPARE(loaded->Name, QStringLiteral("Month end 2"));
        QCOMPARE(loaded->ReportList.Count(), 1);
        QCOMPARE(loaded->ReportList.Items(0).ReportTag, 77);

        third->DeleteBatchReport(batchNo);
        // Loaded again so that IsEmpty() speaks for the database after the delete.
        third->LoadBatchReports();
        QVERIFY(third->IsEmpty());
        auto c = m_dbs.Db(engine).Connect();
        auto t = c->StartTransaction();
        // The batch's reports must leave no Dialog rows behind.
        QCOMPARE(t->SelectValue(QStringLiteral("select count(*) from Dialog")).toInt(), 0);
        t->Commit();
    }

    void emptyBatchIsListed_data() { Engines(); }
    void emptyBatchIsListed()
    {
        QFETCH(TSqlEngine, engine);
        auto dm = Batches(engine);
        TBatchRep rep;
        rep.Name = QStringLiteral("Nothing yet");
        // -1 asks for a new batch, just as 0 does in the test above.
        qint64 batchNo = -1;
        dm->SaveBatchReport(batchNo, rep);
        // The saving module must already hold the new batch as a record, without loading again.
        QCOMPARE(dm->MainQueryDataset()->RecordCount(), 1);
        std::unique_ptr<TBatchRep> loaded;
        dm->LoadBatchReport(batchNo, loaded, false);
        QCOMPARE(loaded->Name, QStringLiteral("Nothing yet"));
        QCOMPARE(loaded->ReportList.Count(), 0);
    }

    void unknownBatchIsRefused_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        // Selects the call under test: 0 loads, 1 saves, 2 deletes.
        QTest::addColumn<int>("operation");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toUtf8();
            QTest::newRow(n + " load") << e << 0;
            QTest::newRow(n + " save") << e << 1;
            QTest::newRow(n + " delete") << e << 2;
        }
    }
    void unknownBatchIsRefused()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, operation);
        auto dm = Batches(engine);
        // Allocated up front because the save branch dereferences it.
        std::unique_ptr<TBatchRep> rep = std::make_unique<TBatchRep>();
        // No batch can have this number, as Batches() has just emptied the tables. A save with a
        // positive unknown number is refused and not turned into an insert.
        qint64 no = 999;
        try {
            if (operation == 0)
                dm->LoadBatchReport(no, rep, false);
            else if (operation == 1)
                dm->SaveBatchReport(no, *rep);
            else
                dm->DeleteBatchReport(no);
            QFAIL("an unknown batch was accepted");
        } catch (const Exception &e) {
            // All three operations report the same text, including the number asked for.
            QCOMPARE(e.Message(), QStringLiteral("Error Loading Batch Report: Record Not Found, BatchNo=999"));
        }
    }
};

// Runs on a core application, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_SavedDialogs)
#include "tst_SavedDialogs.moc"
