/*
 * Runs a small item search through the real query dialog against each available engine, and drives
 * the record editor both from that result and on its own. Screen refills the item table, opens a
 * connection over the engine's database and returns a shown dialog; AllItems goes on to run the
 * query and sort it by code. Tests then click headers, buttons, menus and modal dialogs and
 * compare the list, the sort levels and the saved settings. The databases live for the whole run,
 * while the connection and session are replaced by each Screen call and dropped after each row.
 */
#include "controls/ControlErrors.h"
#include "support/SqlEngineMetaType.h"
#include "controls/ListViewSortSettings.h"
#include "controls/TCDSListView.h"
#include "controls/TFmColFieldsDlg.h"
#include "controls/TPickSortByForm.h"
#include "controls/TShellActions.h"
#include "controls/TfmBaseEditDlg.h"
#include "controls/TfmBaseRecQueryDlg.h"
#include "database/pools/TDatabaseConnectionPool.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/ClientTestModules.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TSessionValues.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/ClientDataSet.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using ListViewSortSettings::TLevels;
// Lets QtTest hold TLevels in its data table, which addColumn<TLevels> and QFETCH need.
Q_DECLARE_METATYPE(TLevels)

namespace
{
// The item search: by name, or one item by key; items named "hidden" are never found.
class TdmServerQsItemQuery : public TdmServerCfwItemQuery
{
public:
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override
    {
        // The name parameter has to be declared here, since PrepareQuery tests it for null and the
        // dialog sets it through ParamByName.
        TdmServerCfwItemQuery::AddParamDefs(Params, NoChildDefs);
        Params.AddString(QStringLiteral("name"));
    }
    QString PrepareQuery() override
    {
        InitQuery();
        AddWhere(QStringLiteral("I.AGENCY_LINKNO=:AGENCY_LINKNO"));
        AddWhere(QStringLiteral("I.NAME<>'hidden'"));
        // recNo has three cases: null adds no condition, -1 adds 1=0 so that no row can match, and
        // another value picks that one item. With recNo 2 and name 'keep' both conditions are
        // added.
        if (!IsParamNull(QStringLiteral("recNo")))
            AddWhere(GetParamAsLargeInt(QStringLiteral("recNo")) == -1 ? QStringLiteral("1=0")
                                                                       : QStringLiteral("I.ITEMNO=:recNo"));
        if (!IsParamNull(QStringLiteral("name")))
            AddWhere(QStringLiteral("I.NAME=:name"));
        QString sql;
        GenerateSelectSQL(QString(), nullptr, sql);
        return sql;
    }
};

class TDMLocalQsItemQuery : public TDMLocalBaseQuery
{
    // The second name must match the one initTestCase registers with ServerModuleFactory, because
    // that string is what ties the client module to its server query.
    VESKO_CLIENT_DM("TDMLocalQsItemQuery", "TdmServerQsItemQuery")
public:
    using TDMLocalBaseQuery::TDMLocalBaseQuery;
};

class TTestQueryDlg : public TfmBaseRecQueryDlg
{
public:
    // Columns: the screen defines Code, Name and Item (else every field is listed).
    explicit TTestQueryDlg(TDMAppServerClient *Connection, bool Columns = false)
        : m_dm(TDMBaseLocalDatasnap::Create<TDMLocalQsItemQuery>(Connection))
    {
        // The dialog gets a plain pointer; m_dm keeps ownership.
        SetDMLocalQuery(m_dm.get());
        AllowSelect = true;
        if (Columns)
            for (const char *field : {"Code", "Name", "Item"})
                QueryListView->QueryColFields().Add(QString::fromLatin1(field),
                                                    field[0] == 'I' ? QStringLiteral("ITEMNO")
                                                                    : QString::fromLatin1(field).toUpper());
    }
    // Detaches the module while it still exists. Members are destroyed after this body but before
    // the base class, so the base destructor would otherwise be left with a dangling pointer.
    ~TTestQueryDlg() override { SetDMLocalQuery(nullptr); }
    void SelectRecord() override
    {
        // The base runs first, then the refusal throws before Selected is set. A refused choice
        // therefore leaves Selected at -1.
        TfmBaseRecQueryDlg::SelectRecord();
        if (RefuseSelect)
            throw Exception(QStringLiteral("No Such Item"));
        Selected = GetSelectedRecNo();
    }
    bool RefuseSelect = false;
    qint64 Selected = -1;
    // The texts of one visible column, row by row.
    QStringList ColumnTexts(int Column)
    {
        // The first visible column is the row's caption and the rest are sub-items, so column 2
        // reads SubItems[1]. A missing sub-item gives an empty text instead of failing.
        QStringList texts;
        for (int row = 0; row < QueryListView->ItemCount(); ++row) {
            const TCDSListItem item = QueryListView->RowItem(row);
            texts << (Column == 0 ? item.Caption : item.SubItems.value(Column - 1));
        }
        return texts;
    }
    QString GetRecNoFieldName() const override { return QStringLiteral("ITEMNO"); }
    void PrepareQuery() override
    {
        // Name is passed on after the base preparation, each time a query is prepared, so a test
        // can change it between runs. An empty Name sets nothing, which is how AllItems gets all
        // four items.
        TfmBaseRecQueryDlg::PrepareQuery();
        if (!Name.isEmpty())
            m_dm->ParamByName(QStringLiteral("name")).SetAsString(Name);
    }
    QString Name;

private:
    std::unique_ptr<TDMLocalQsItemQuery> m_dm;
};

// An editor that counts its saves and always has changes.
class TTestEditDlg : public TfmBaseEditDlg
{
public:
    bool SaveRecord(QObject *Sender) override
    {
        // Counted before the base call, so an attempt that fails counts too.
        ++Saves;
        return TfmBaseEditDlg::SaveRecord(Sender);
    }
    // Whatever the fields hold, the editor has unsaved work after this call. The stepping and
    // closing tests rely on that to make it save or ask.
    void UpdateChanged() override { SetChanged(true); }
    int Saves = 0;
};

// A record editor that computes no changes of its own: a name, a kind, a flag and remarks.
class TTypedEditDlg : public TfmBaseEditDlg
{
public:
    TTypedEditDlg()
    {
        // The fields are children of the dialog, which deletes them. They are added to the layout
        // the base class has already set up, so layout() must not be null here.
        EditName = new QLineEdit(this);
        EditName->setObjectName(QStringLiteral("EditName"));
        ComboKind = new QComboBox(this);
        ComboKind->addItems({QStringLiteral("Leisure"), QStringLiteral("Corporate")});
        CheckFlag = new QCheckBox(this);
        MemoRemarks = new QPlainTextEdit(this);
        for (QWidget *w : std::initializer_list<QWidget *>{EditName, ComboKind, CheckFlag, MemoRemarks})
            layout()->addWidget(w);
    }
    QLineEdit *EditName;
    QComboBox *ComboKind;
    QCheckBox *CheckFlag;
    QPlainTextEdit *MemoRemarks;
};
} // namespace

// The query screen over a real search module (two-tier on each engine) and the record
// editor stepping through its result.
class tst_QueryScreen : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Keyed by the engine's integer value. Filled once in initTestCase and shared by all rows, so
    // a test must not count on the contents an earlier one left.
    std::map<int, std::unique_ptr<TTestDatabase>> m_dbs;
    // The connection holds a plain pointer to this session, so the session must outlive it.
    // Declaring it first also gives that order when the members are destroyed.
    std::unique_ptr<TBaseDatabaseDataModule> m_session;
    std::unique_ptr<TDMAppServerClient> m_connection;

    // Gives a test one row per available engine, for tests whose expectations are the same on each
    // of them.
    void Engines()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    // Three items named "keep" (keys 1 to 3) and one "other".
    std::unique_ptr<TTestQueryDlg> Screen(TSqlEngine Engine, bool Columns = false)
    {
        // Starts from an empty table, so rows changed or added by an earlier test do not show up
        // here.
        TTestDatabase &db = *m_dbs.at(int(Engine));
        ClientTestTables::Exec(db, QStringLiteral("delete from CFW_ITEM"));
        // The number fills both the key and the code: 2 gives item 2 with code C2 and name keep,
        // and 4 gives item 4 with code C4 and name other.
        for (int i = 1; i <= 4; ++i)
            ClientTestTables::Exec(db, QStringLiteral("insert into CFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME) "
                                                      "values (%1, 1, 'C%1', '%2')")
                                           .arg(i)
                                           .arg(i == 4 ? QStringLiteral("other") : QStringLiteral("keep")));
        // Replacing the connection before the session matters when an earlier pair is still held:
        // the old connection goes while the session it points to is alive.
        m_connection = std::make_unique<TDMAppServerClient>();
        m_connection->Connect(QString());
        m_session = ClientTestTables::Session(db);
        m_connection->SetLocalDatabaseConnection(m_session.get());
        TDMAppServerClient::SetProcessConnection(m_connection.get());
        auto dlg = std::make_unique<TTestQueryDlg>(m_connection.get(), Columns);
        // Set before any query runs, so a plain DoQueryClick finds items 1 to 3 and leaves out
        // item 4.
        dlg->Name = QStringLiteral("keep");
        dlg->show();
        return dlg;
    }
    QTestData &Row(TSqlEngine Engine, const char *Name)
    {
        // The engine name in front keeps tags unique when the same case runs on several engines.
        // The engine value is already streamed in, so engine must be the first column of a table
        // that uses this helper.
        return QTest::newRow(qPrintable(TestDatabases::EngineName(Engine) + QStringLiteral(": ") + QLatin1String(Name)))
               << Engine;
    }
    // Every item that is not hidden, columns defined, first sorted by code.
    std::unique_ptr<TTestQueryDlg> AllItems(TSqlEngine Engine)
    {
        auto dlg = Screen(Engine, true);
        // Without the name all four items match. The single click on Code leaves the sort levels
        // at 1, 0, 0 and the rows as C1 to C4, which later row numbers depend on: row 1 is C2 and
        // row 3 is C4.
        dlg->Name.clear();
        dlg->DoQueryClick(false);
        ClickHeader(*dlg, 0);
        return dlg;
    }
    static void ClickHeader(TTestQueryDlg &Dlg, int Column)
    {
        // Sends a real mouse press and release to the header's viewport, 5 pixels inside the
        // section's left edge and at half height, so the view's own click handling runs.
        QHeaderView *header = Dlg.QueryListView->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(Column) + 5, header->height() / 2));
    }
    // A level is the 1-based position of a column in the definition order, negative for
    // descending, and 0 for an unused level. With Code, Name and Item, the levels 2, -1, 0 mean by
    // name, then by code descending.
    static TLevels Levels(const TCDSListView &List) { return {List.SortBy[0], List.SortBy[1], List.SortBy[2]}; }
    void Exec(TSqlEngine Engine, const QString &Sql) { ClientTestTables::Exec(*m_dbs.at(int(Engine)), Sql); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Sends the per-user settings to a file in the temporary directory, which is deleted
        // together with m_dir.
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath(QStringLiteral("user.ini")));
        TSessionValues::Current().LoginName = QStringLiteral("ANNA");
        ServerModuleFactory::Register<TdmServerQsItemQuery>(QStringLiteral("TdmServerQsItemQuery"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto db = TestDatabases::CreateWithSchema(e, QStringLiteral("qscreen"));
            ClientTestTables::Create(*db);
            m_dbs[int(e)] = std::move(db);
        }
    }
    void cleanup()
    {
        // Runs after each data row. The process-wide pointer is cleared before the connection it
        // refers to is destroyed, and the connection goes before its session.
        TDMAppServerClient::SetProcessConnection(nullptr);
        // The print action is process-wide as well. Left registered, it would make the print
        // button visible where a later test expects it hidden, and the handler in printEntries
        // refers to local variables that are gone by now.
        TShellActions::Unregister(TShellActions::PrintListViewName());
        m_connection.reset();
        m_session.reset();
    }
    void cleanupTestCase()
    {
        // Both pools are released before the databases go. The count is read once at the start of
        // the loop, so the number of calls is fixed even if releasing changes it.
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        m_dbs.clear();
    }

    void noRowsGiveRecordNotFound_data() { Engines(); }
    void noRowsGiveRecordNotFound()
    {
        QFETCH(TSqlEngine, engine);
        auto dlg = Screen(engine);
        // The successful run comes first so that the buttons are enabled; the failed run then has
        // something to disable.
        dlg->DoQueryClick(false);
        QCOMPARE(dlg->QueryListView->ItemCount(), 3);
        QVERIFY(dlg->BtnView->isEnabled());
        dlg->Name = QStringLiteral("nothing");
        try {
            dlg->DoQueryClick(false);
            QFAIL("an empty result was accepted");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Record Not Found."));
        }
        // The error must leave the screen usable: nothing to view or select, but Query can be
        // pressed again.
        QVERIFY(!dlg->BtnView->isEnabled());
        QVERIFY(!dlg->BtnSelect->isEnabled());
        QVERIFY(dlg->BtnQuery->isEnabled());
        // A structure-only run raises nothing.
        dlg->DoQueryClick(true);
        QCOMPARE(dlg->QueryListView->ItemCount(), 0);
    }

    void refreshedRowsFollowTheDatabase_data() { Engines(); }
    void refreshedRowsFollowTheDatabase()
    {
        QFETCH(TSqlEngine, engine);
        auto dlg = Screen(engine);
        dlg->DoQueryClick(false);
        // Row 1 is the second row, expected to be item 2, which the update statements change
        // behind the screen's back.
        dlg->QueryListView->SelectRow(1);
        Exec(engine, QStringLiteral("update CFW_ITEM set CODE='NEW' where ITEMNO=2"));
        // -1 stands for the selected record. The result is true when the row was read again, and
        // false when it has gone or when the selection is not a single row.
        QVERIFY(dlg->RefreshRecord(-1));
        QCOMPARE(dlg->DMLocalQuery()->MainQueryDataset()->FieldByName(QStringLiteral("CODE"))->AsString(),
                 QStringLiteral("NEW"));
        // A row that no longer matches leaves the list.
        Exec(engine, QStringLiteral("update CFW_ITEM set NAME='hidden' where ITEMNO=2"));
        dlg->QueryListView->SelectRow(1);
        QVERIFY(!dlg->RefreshRecord(-1));
        QCOMPARE(dlg->QueryListView->ItemCount(), 2);
        // With two rows selected nothing is re-read and nothing is dropped.
        dlg->QueryListView->selectAll();
        QVERIFY(!dlg->RefreshRecord(-1));
        QCOMPARE(dlg->QueryListView->ItemCount(), 2);
        // A new record joins the list.
        Exec(engine, QStringLiteral("insert into CFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME) values (9, 1, 'C9', 'keep')"));
        // A key other than -1 names the record to read. It is not in the list yet, so it is added,
        // taking the count from 2 to 3, and becomes the selected row.
        QVERIFY(dlg->RefreshRecord(9));
        QCOMPARE(dlg->QueryListView->ItemCount(), 3);
        QCOMPARE(dlg->GetSelectedRecNo(), 9);
    }

    // Header clicks on Code (column 0) and Name (column 1).
    void headerClicksSort_data()
    {
        // Here level is the expected first sort level, and column is the one whose texts are
        // compared.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("texts");
        for (TSqlEngine e : TestDatabases::Engines()) {
            Row(e, "once ascending") << QList<int>{0} << 1 << 0 << QStringList{"C1", "C2", "C3", "C4"};
            Row(e, "twice descending") << QList<int>{0, 0} << -1 << 0 << QStringList{"C4", "C3", "C2", "C1"};
            Row(e, "third time ascending") << QList<int>{0, 0, 0} << 1 << 0 << QStringList{"C1", "C2", "C3", "C4"};
            // The direction belongs to the column, not to the header: Code was left descending,
            // yet the first click on Name gives level 2, not -2.
            Row(e, "another column starts ascending")
                << QList<int>{0, 0, 1} << 2 << 1 << QStringList{"keep", "keep", "keep", "other"};
            // Name descending puts other before the three keep rows.
            Row(e, "another column twice") << QList<int>{0, 1, 1} << -2 << 1 << QStringList{"other", "keep", "keep", "keep"};
        }
    }
    // The user put Item first and Code last: a click sorts the column clicked, not the one
    // defined at its position.
    void headerClicksFollowTheColumnsShown_data()
    {
        // Here column is the position on screen. Shown as Item, Name, Code, position 0 must give
        // level 3 and position 2 level 1, since levels keep counting in definition order.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("codes");
        for (TSqlEngine e : TestDatabases::Engines()) {
            Row(e, "item") << 0 << 3 << QStringList{"C1", "C2", "C3", "C4"};
            Row(e, "code") << 2 << 1 << QStringList{"C1", "C2", "C3", "C4"};
            Row(e, "code twice") << 2 << -1 << QStringList{"C4", "C3", "C2", "C1"};
        }
    }
    void headerClicksFollowTheColumnsShown()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, column);
        QFETCH(int, level);
        QFETCH(QStringList, codes);
        auto dlg = Screen(engine, true);
        dlg->Name.clear();
        dlg->DoQueryClick(false);
        // Takes definition indexes in the order they are to be shown.
        dlg->QueryListView->ShowColumns({2, 1, 0});
        ClickHeader(*dlg, column);
        // A negative level needs a second click, which turns the ascending order round.
        if (level < 0)
            ClickHeader(*dlg, column);
        QCOMPARE(dlg->QueryListView->SortBy[0], level);
        // Code is now the third visible column.
        QCOMPARE(dlg->ColumnTexts(2), codes);
    }
    void headerClicksSort()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QList<int>, clicks);
        QFETCH(int, level);
        QFETCH(int, column);
        QFETCH(QStringList, texts);
        auto dlg = Screen(engine, true);
        dlg->Name.clear();
        dlg->DoQueryClick(false);
        // Stale second and third levels are planted so that the check for level, 0, 0 proves that
        // a header click clears them.
        dlg->QueryListView->SortBy[1] = 3;
        dlg->QueryListView->SortBy[2] = -2;
        for (int c : clicks)
            ClickHeader(*dlg, c);
        QCOMPARE(Levels(*dlg->QueryListView), (TLevels{level, 0, 0}));
        QCOMPARE(dlg->ColumnTexts(column), texts);
    }

    // The "Sort" dialog over Code, Name, Item; the result was sorted by code first.
    void sortDialogAppliedAfterOK_data()
    {
        // first and second are combo box indexes: 0 is no column, and 1 to 3 are Code, Name and
        // Item. An index and its direction make a level, so index 2 with descending gives -2.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("first");
        QTest::addColumn<bool>("firstDescending");
        QTest::addColumn<int>("second");
        QTest::addColumn<bool>("secondDescending");
        QTest::addColumn<TLevels>("levels");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<bool>("save");
        for (TSqlEngine e : TestDatabases::Engines()) {
            Row(e, "code descending") << true << 1 << true << 0 << false << TLevels{-1, 0, 0}
                                      << QStringList{"C4", "C3", "C2", "C1"} << false;
            // The three keep rows come first and are ordered C3, C2, C1 among themselves; C4,
            // named other, follows.
            Row(e, "name, then code descending, kept") << true << 2 << false << 1 << true << TLevels{2, -1, 0}
                                                       << QStringList{"C3", "C2", "C1", "C4"} << true;
            Row(e, "name descending, then item") << true << 2 << true << 3 << false << TLevels{-2, 3, 0}
                                                 << QStringList{"C4", "C1", "C2", "C3"} << false;
            // Save is ticked here on purpose, to show that Cancel discards the saving along with
            // the levels.
            Row(e, "cancel keeps the order") << false << 2 << true << 0 << false << TLevels{1, 0, 0}
                                             << QStringList{"C1", "C2", "C3", "C4"} << true;
        }
    }
    void sortDialogAppliedAfterOK()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, ok);
        QFETCH(int, first);
        QFETCH(bool, firstDescending);
        QFETCH(int, second);
        QFETCH(bool, secondDescending);
        QFETCH(TLevels, levels);
        QFETCH(QStringList, codes);
        QFETCH(bool, save);
        auto dlg = AllItems(engine);
        // A name of its own for each row keeps the levels saved by one row from being loaded by
        // another.
        dlg->setObjectName(QStringLiteral("SortChosen") + QString::number(qHash(QString::fromLatin1(QTest::currentDataTag()))));
        bool seen = false;
        // The click on BtnSort does not return until the modal dialog closes, so the work inside
        // the dialog is queued first and runs in its event loop. A failed check in the lambda only
        // leaves the lambda, and seen shows afterwards whether the dialog was reached at all.
        QTimer::singleShot(0, this, [&] {
            auto *form = qobject_cast<TPickSortByForm *>(QApplication::activeModalWidget());
            QVERIFY(form);
            seen = true;
            // The screen keeps the user's levels under its own key.
            QVERIFY(form->CheckBoxSaveSettings->isVisibleTo(form));
            QVERIFY(form->Descending[0]->isEnabled());
            form->ComboBox[0]->setCurrentIndex(first);
            (firstDescending ? form->Descending[0] : form->Ascending[0])->setChecked(true);
            form->ComboBox[1]->setCurrentIndex(second);
            (secondDescending ? form->Descending[1] : form->Ascending[1])->setChecked(true);
            form->CheckBoxSaveSettings->setChecked(save);
            (ok ? form->BtnOK : form->BtnCancel)->click();
        });
        dlg->BtnSort->click();
        QVERIFY(seen);
        QCOMPARE(Levels(*dlg->QueryListView), levels);
        QCOMPARE(dlg->ColumnTexts(0), codes);
        // Kept levels are the next screen's after Reset; a cancelled dialog keeps nothing.
        TTestQueryDlg next(m_connection.get(), true);
        // A second screen with the same object name finds the same settings. It starts without
        // sort levels of its own, so what it has after Reset came from the store.
        next.setObjectName(dlg->objectName());
        next.Reset(false);
        QCOMPARE(Levels(*next.QueryListView), (ok && save ? levels : TLevels{0, 0, 0}));
    }

    // Levels kept for the screen come back with Reset and order the next query.
    void resetLoadsSavedSortLevels_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<TLevels>("saved");
        QTest::addColumn<int>("excluded"); // definition index, -1 none
        QTest::addColumn<TLevels>("levels");
        QTest::addColumn<QStringList>("items");
        for (TSqlEngine e : TestDatabases::Engines()) {
            Row(e, "code descending") << TLevels{-1, 0, 0} << -1 << TLevels{-1, 0, 0}
                                      << QStringList{"4", "3", "2", "1"};
            Row(e, "name, then item descending") << TLevels{2, -3, 0} << -1 << TLevels{2, -3, 0}
                                                 << QStringList{"3", "2", "1", "4"};
            // Excluding definition index 0 drops Code, which is level 1 in the saved list. The
            // rest move up, so -1, -2, 3 becomes -2, 3, 0: item 4 first by name descending, then
            // 1, 2, 3 by item.
            Row(e, "excluded column skipped") << TLevels{-1, -2, 3} << 0 << TLevels{-2, 3, 0}
                                              << QStringList{"4", "1", "2", "3"};
        }
    }
    void resetLoadsSavedSortLevels()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(TLevels, saved);
        QFETCH(int, excluded);
        QFETCH(TLevels, levels);
        QFETCH(QStringList, items);
        auto dlg = Screen(engine, true);
        // A key of its own for each row.
        dlg->setObjectName(QStringLiteral("SortKept") + QString::number(qHash(QString::fromLatin1(QTest::currentDataTag()))));
        // Written straight to the store, without the dialog. The object name is set before
        // SortSettingsKey() is asked for, as the dialog tests find saved settings again by that
        // name.
        ListViewSortSettings::SaveListViewSortSettings(dlg->SortSettingsKey(), saved);
        if (excluded >= 0) {
            // Excluded before Reset, because Reset is the step that has to leave the column's
            // level out.
            TCDSListView::TExcludedColumns columns;
            columns.set(size_t(excluded));
            dlg->QueryListView->SetExcludedColumns(columns);
        }
        dlg->Name.clear();
        dlg->Reset(false);
        QCOMPARE(Levels(*dlg->QueryListView), levels);
        dlg->DoQueryClick(false);
        // With Code excluded, Item moves from the third visible column to the second.
        const int itemColumn = excluded >= 0 ? 1 : 2;
        QCOMPARE(dlg->ColumnTexts(itemColumn), items);
    }

    // Columns: Name taken away and kept; the next Reset shows Code and Item only.
    void columnsButtonKeepsTheChoice_data() { Engines(); }
    void columnsButtonKeepsTheChoice()
    {
        QFETCH(TSqlEngine, engine);
        auto dlg = AllItems(engine);
        dlg->setObjectName(QStringLiteral("ColumnsKept") + TestDatabases::EngineName(engine));
        bool seen = false;
        // Queued before the click for the same reason as in the sort test: the dialog is modal and
        // blocks.
        QTimer::singleShot(0, this, [&] {
            auto *form = qobject_cast<TFmColFieldsDlg *>(QApplication::activeModalWidget());
            QVERIFY(form);
            seen = true;
            QCOMPARE(form->DstList->count(), 3);
            // The list holds the shown columns in order, so item 1 is Name.
            form->DstList->item(1)->setSelected(true);
            form->ExcludeBtn->click();
            form->CheckBoxSaveSettings->setChecked(true);
            form->OKBtn->click();
        });
        dlg->BtnColumns->click();
        QVERIFY(seen);
        QCOMPARE(dlg->QueryListView->VisibleColumnCount(), 2);
        // With Name gone, the second visible column holds the item numbers.
        QCOMPARE(dlg->ColumnTexts(1), (QStringList{"1", "2", "3", "4"}));
        auto next = std::make_unique<TTestQueryDlg>(m_connection.get(), true);
        next->setObjectName(dlg->objectName());
        next->Reset(false);
        QCOMPARE(next->QueryListView->VisibleColumnCount(), 2);
        QCOMPARE(next->QueryListView->ColumnCaption(1), QStringLiteral("Item"));
    }

    void printButtonWaitsForTheReport_data() { Engines(); }
    void printButtonWaitsForTheReport()
    {
        QFETCH(TSqlEngine, engine);
        auto dlg = AllItems(engine);
        // Nothing is registered for printing at this point, so there is no report for the button
        // to open.
        QVERIFY(!dlg->BtnQueryPrint->isVisible());
        TShellActions::Register(TShellActions::PrintListViewName(), [](QWidget *, const QVariantMap &) {});
        // The screen is asked to look again, since it was built before the action was registered.
        dlg->UpdateButtons();
        QVERIFY(dlg->BtnQueryPrint->isVisible());
        QVERIFY(dlg->BtnQueryPrint->isEnabled());
        // Two entries print and two export, each pair for all items and for the selected ones.
        QCOMPARE(dlg->PrintQueryPopupMenu->actions().size(), 4);
    }

    // Rows C2 and C4 selected (or none) in a result sorted by code.
    void printEntries_data()
    {
        // A row expects either a print or an export, never both, and the disabled entries expect
        // neither. The select column tells whether rows are selected before the entry is used.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("select");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("printed"); // -1 nothing printed, else OnlySelected
        QTest::addColumn<QStringList>("exported"); // codes; empty: no file
        const QStringList all{"C1", "C2", "C3", "C4"};
        for (TSqlEngine e : TestDatabases::Engines()) {
            Row(e, "button prints all") << "button" << true << true << 0 << QStringList{};
            Row(e, "all items") << "All Items" << true << true << 0 << QStringList{};
            Row(e, "selected items") << "Selected Items" << true << true << 1 << QStringList{};
            Row(e, "selected items, none selected") << "Selected Items" << false << false << -1 << QStringList{};
            Row(e, "export all") << "Export All Items" << true << true << -1 << all;
            Row(e, "export selected") << "Export Selected Items" << true << true << -1 << QStringList{"C2", "C4"};
            Row(e, "export selected, none selected") << "Export Selected Items" << false << false << -1 << QStringList{};
        }
    }
    void printEntries()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, entry);
        QFETCH(bool, select);
        QFETCH(bool, enabled);
        QFETCH(int, printed);
        QFETCH(QStringList, exported);
        QVariantMap args;
        int prints = 0;
        // Stands in for the report and records how often it was called and with what. It is
        // registered before the screen is built, so the print button is available from the start.
        TShellActions::Register(TShellActions::PrintListViewName(), [&](QWidget *, const QVariantMap &Args) {
            ++prints;
            args = Args;
        });
        auto dlg = AllItems(engine);
        dlg->setWindowTitle(QStringLiteral("Item Query"));
        const QString file = m_dir.filePath(QStringLiteral("export %1.txt").arg(QTest::currentDataTag()));
        // Answers the file name question without a dialog. The name contains the row's tag, so a
        // file found later can only come from this row.
        dlg->AskExportFileName = [&] { return file; };
        dlg->QueryListView->clearSelection();
        if (select)
            for (int row : {1, 3})
                dlg->QueryListView->selectionModel()->select(dlg->QueryListView->model()->index(row, 0),
                                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (entry == QLatin1String("button")) {
            dlg->BtnQueryPrint->click();
        } else {
            QAction *action = nullptr;
            for (QAction *a : dlg->PrintQueryPopupMenu->actions())
                if (a->text() == entry)
                    action = a;
            QVERIFY(action);
            QCOMPARE(action->isEnabled(), enabled);
            // Triggered even when disabled; such a row must print nothing and write no file.
            action->trigger();
        }
        QVERIFY(dlg->isEnabled());
        QCOMPARE(prints, printed < 0 ? 0 : 1);
        if (printed >= 0) {
            QCOMPARE(args.value(QStringLiteral("OnlySelected")).toBool(), printed == 1);
            QCOMPARE(args.value(QStringLiteral("Title")).toString(), QStringLiteral("Item Query"));
            QCOMPARE(args.value(QStringLiteral("ListView")).value<QObject *>(), dlg->QueryListView);
        }
        // Checked for each row, so a printing entry that also wrote a file would be caught.
        QCOMPARE(QFile::exists(file), !exported.isEmpty());
        if (exported.isEmpty())
            return;
        QFile text(file);
        QVERIFY(text.open(QIODevice::ReadOnly));
        // Dropping carriage returns makes the check independent of the line ending used. A final
        // newline leaves one empty element after the split, which is removed below so that it is
        // not read as a row.
        QStringList lines = QString::fromUtf8(text.readAll()).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
        if (lines.last().isEmpty())
            lines.removeLast();
        QCOMPARE(lines.value(0), QStringLiteral("Code\tName\tItem"));
        QStringList codes;
        for (int i = 1; i < lines.size(); ++i)
            codes << lines[i].section(QLatin1Char('\t'), 0, 0);
        QCOMPARE(codes, exported);
    }

    void popupMenuFollowsTheSelection_data()
    {
        // View needs exactly one selected row. Select needs one as well, or at least one when
        // multi-select is allowed, so two rows give neither command without it and Select alone
        // with it.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<bool>("multiSelect");
        QTest::addColumn<bool>("view");
        QTest::addColumn<bool>("select");
        QTest::addColumn<bool>("whileDisabled"); // chosen while the screen was busy
        for (TSqlEngine e : TestDatabases::Engines()) {
            Row(e, "one row") << QList<int>{2} << false << true << true << false;
            Row(e, "one row, screen busy") << QList<int>{2} << false << true << true << true;
            Row(e, "none") << QList<int>{} << false << false << false << false;
            Row(e, "two rows") << QList<int>{0, 2} << false << false << false << false;
            Row(e, "two rows, multi-select") << QList<int>{0, 2} << true << false << true << false;
        }
    }
    void popupMenuFollowsTheSelection()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QList<int>, rows);
        QFETCH(bool, multiSelect);
        QFETCH(bool, view);
        QFETCH(bool, select);
        QFETCH(bool, whileDisabled);
        auto dlg = AllItems(engine);
        dlg->AllowMultiSelect = multiSelect;
        dlg->QueryListView->clearSelection();
        // A selection made while the screen is disabled must still show in the buttons and the
        // menu once it is enabled again, so the row with whileDisabled expects the same as the
        // plain one.
        dlg->setEnabled(!whileDisabled);
        for (int row : rows)
            dlg->QueryListView->selectionModel()->select(dlg->QueryListView->model()->index(row, 0),
                                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        dlg->setEnabled(true);
        QCOMPARE(dlg->MenuView->isEnabled(), view);
        QCOMPARE(dlg->BtnView->isEnabled(), view);
        // In the pop-up menu Select is hidden when it does not apply, while the button stays in
        // place and is disabled.
        QCOMPARE(dlg->MenuSelect->isVisible(), select);
        QCOMPARE(dlg->BtnSelect->isEnabled(), select);
        QCOMPARE(dlg->PopupMenu1->actions().size(), 3);
    }

    // A picker: Select, its pop-up item and a double click choose the row and close with OK;
    // a refused choice keeps the picker open.
    void pickerSelects_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("refuse");
        for (TSqlEngine e : TestDatabases::Engines()) {
            Row(e, "button") << "button" << false;
            Row(e, "menu") << "menu" << false;
            Row(e, "double click") << "double click" << false;
            Row(e, "refused") << "button" << true;
        }
    }
    void pickerSelects()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, how);
        QFETCH(bool, refuse);
        auto dlg = AllItems(engine);
        dlg->RefuseSelect = refuse;
        QStringList shown;
        // Collects the messages of errors raised inside button and menu handlers. The guard below
        // removes the handler on leaving the function, also after a failed check, because it
        // refers to the local list.
        ControlErrors::SetHandler([&](QWidget *, const QString &Message) { shown << Message; });
        auto restore = qScopeGuard([] { ControlErrors::SetHandler({}); });
        dlg->QueryListView->SelectRow(2);
        QVERIFY(dlg->PanelSelect->isVisible());
        if (how == QLatin1String("button"))
            dlg->BtnSelect->click();
        else if (how == QLatin1String("menu"))
            dlg->MenuSelect->trigger();
        else
            dlg->QueryListViewDblClick();
        // Row 2 in code order is item 3. When the choice is refused, SelectRecord throws before
        // setting Selected, the dialog stays open with result 0, and the message reaches the
        // handler.
        QCOMPARE(dlg->Selected, refuse ? -1 : 3);
        QCOMPARE(dlg->isVisible(), refuse);
        QCOMPARE(dlg->result(), refuse ? 0 : int(QDialog::Accepted));
        QCOMPARE(shown, refuse ? QStringList{"No Such Item"} : QStringList{});
    }

    // Rows C2 and C4 selected in a result sorted by code, then by code descending.
    void recNoList_data()
    {
        // An empty field name asks for the record key. In descending order the selected rows 1 and
        // 3 are C3 and C1, so the keys are 3 and 1; AGENCY_LINKNO is 1 on all items and comes back
        // twice, so duplicates are kept.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("onlySelected");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVector<qint64>>("numbers");
        for (TSqlEngine e : TestDatabases::Engines()) {
            Row(e, "all") << false << false << QString() << QVector<qint64>{1, 2, 3, 4};
            Row(e, "all, list order") << false << true << QString() << QVector<qint64>{4, 3, 2, 1};
            Row(e, "selected") << true << false << QString() << QVector<qint64>{2, 4};
            Row(e, "selected, list order") << true << true << QString() << QVector<qint64>{3, 1};
            Row(e, "selected, another field") << true << false << QStringLiteral("AGENCY_LINKNO") << QVector<qint64>{1, 1};
        }
    }
    void recNoList()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, onlySelected);
        QFETCH(bool, descending);
        QFETCH(QString, field);
        QFETCH(QVector<qint64>, numbers);
        auto dlg = AllItems(engine);
        if (descending)
            ClickHeader(*dlg, 0);
        dlg->QueryListView->clearSelection();
        for (int row : {1, 3})
            dlg->QueryListView->selectionModel()->select(dlg->QueryListView->model()->index(row, 0),
                                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The old value must be gone afterwards, which shows that the list is replaced and not
        // appended to.
        QVector<qint64> list{99};
        dlg->GetRecNoList(onlySelected, list, field);
        QCOMPARE(list, numbers);
        QCOMPARE(dlg->MainQuery(), dlg->DMLocalQuery()->MainQueryDataset());
    }

    void enteringTheListMakesViewTheDefault_data() { Engines(); }
    void enteringTheListMakesViewTheDefault()
    {
        QFETCH(TSqlEngine, engine);
        auto dlg = AllItems(engine);
        QVERIFY(dlg->BtnView->isEnabled());
        // The focus events are sent directly, so the outcome does not depend on the window really
        // having the keyboard focus.
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(dlg->QueryListView, &in);
        QVERIFY(dlg->BtnView->isDefault());
        QVERIFY(!dlg->BtnQuery->isDefault());
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(dlg->QueryListView, &out);
        QVERIFY(!dlg->BtnView->isDefault());
        QVERIFY(dlg->BtnQuery->isDefault());
        // Without a row to view the Query button stays the default.
        dlg->QueryListView->clearSelection();
        QApplication::sendEvent(dlg->QueryListView, &in);
        QVERIFY(!dlg->BtnView->isDefault());
        QVERIFY(dlg->BtnQuery->isDefault());
    }

    void editorStepsThroughTheResult_data() { Engines(); }
    void editorStepsThroughTheResult()
    {
        QFETCH(TSqlEngine, engine);
        auto dlg = Screen(engine);
        dlg->DoQueryClick(false);
        // Row 1 of three leaves a neighbour on both sides, so both step buttons start enabled.
        dlg->QueryListView->SelectRow(1);
        TTestEditDlg edit;
        // The editor steps through this screen's list, so the screen must outlive it; dlg is
        // declared first and therefore destroyed last.
        edit.SetQueryFm(dlg.get());
        edit.LoadRecord(dlg->GetSelectedRecNo(), -1);
        QVERIFY(edit.BtnPrev->isEnabled());
        QVERIFY(edit.BtnNext->isEnabled());
        // The editor reports changes, so stepping saves before it moves. It then stands on item 3,
        // the last row, and the Next button is disabled.
        edit.BtnNextClick();
        QCOMPARE(edit.Saves, 1);
        QCOMPARE(edit.RecNo(), 3);
        QVERIFY(!edit.BtnNext->isEnabled());
        // ">" on the last row saves, then disables ">" and keeps the dialog open.
        edit.BtnNext->setEnabled(true);
        edit.BtnNextClick();
        QCOMPARE(edit.Saves, 2);
        QCOMPARE(edit.RecNo(), 3);
        QVERIFY(!edit.BtnNext->isEnabled());
        QVERIFY(edit.result() != QDialog::Accepted);
        edit.BtnPrevClick();
        QCOMPARE(edit.RecNo(), 2);
        QVERIFY(edit.BtnNext->isEnabled());
    }

    // What the user types, picks or ticks is a change the editor asks about; what the
    // program puts in the fields is not; loading the next record forgets it.
    void typedWorkIsAChange_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("byUser");
        // Each kind of field is tried twice, with the same new value coming from the user and from
        // the program.
        for (const char *input : {"edit", "combo", "check", "memo"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 by the user").arg(QLatin1String(input)))) << input << true;
            QTest::newRow(qPrintable(QStringLiteral("%1 by the program").arg(QLatin1String(input)))) << input << false;
        }
    }
    void typedWorkIsAChange()
    {
        QFETCH(QString, input);
        QFETCH(bool, byUser);
        int asked = 0;
        TTypedEditDlg edit;
        // Returning false means the user does not want to give up the changes, so the dialog has
        // to stay open.
        edit.ConfirmCancel = [&] {
            ++asked;
            return false;
        };
        edit.show();
        // Simulated typing needs an active window to reach the fields reliably.
        QVERIFY(QTest::qWaitForWindowActive(&edit));
        edit.LoadRecord(-1, -1);
        QVERIFY(!edit.Changed());
        if (input == QLatin1String("edit")) {
            if (byUser)
                QTest::keyClicks(edit.EditName, QStringLiteral("Ann"));
            else
                edit.EditName->setText(QStringLiteral("Ann"));
        } else if (input == QLatin1String("combo")) {
            if (byUser) {
                // Setting the index does not emit activated, which Qt sends only for a choice made
                // by the user. The test emits it to act out a real pick; the program's case leaves
                // it out.
                edit.ComboKind->setCurrentIndex(1);
                Q_EMIT edit.ComboKind->activated(1);
            } else {
                edit.ComboKind->setCurrentIndex(1);
            }
        } else if (input == QLatin1String("check")) {
            // click() emits clicked as a user's click does, whereas setChecked() only reports the
            // toggled state.
            if (byUser)
                edit.CheckFlag->click();
            else
                edit.CheckFlag->setChecked(true);
        } else {
            if (byUser) {
                edit.MemoRemarks->setFocus();
                QTest::keyClicks(edit.MemoRemarks, QStringLiteral("late"));
            } else {
                edit.MemoRemarks->setPlainText(QStringLiteral("late"));
            }
        }
        QCOMPARE(edit.Changed(), byUser);
        edit.BtnCancel->click();
        // Without a change, Cancel closes at once and asks nothing.
        QCOMPARE(asked, byUser ? 1 : 0);
        QCOMPARE(edit.isVisible(), byUser);
        if (byUser) {
            // The close box asks once, not once per way the close goes.
            edit.close();
            QCOMPARE(asked, 2);
            QVERIFY(edit.isVisible());
            // Loading starts afresh, so the next close goes through without a question and asked
            // stays at 2.
            edit.LoadRecord(-1, -1);
            QVERIFY(!edit.Changed());
            edit.close();
            QCOMPARE(asked, 2);
            QVERIFY(!edit.isVisible());
        }
    }

    void closingAfterOKNeverAsks()
    {
        int asked = 0;
        bool answer = false;
        TTestEditDlg edit;
        // The answer stays false throughout, so a question asked after OK would show both in the
        // count and in a dialog that refuses to close.
        edit.ConfirmCancel = [&] {
            ++asked;
            return answer;
        };
        edit.show();
        edit.LoadRecord(-1, -1);
        QVERIFY(edit.CheckBoxContinue->isVisible());
        // Cancelling changes asks; No keeps the dialog open.
        edit.BtnCancel->click();
        QCOMPARE(asked, 1);
        QVERIFY(edit.isVisible());
        // Continue entering: OK saves and starts the next new record.
        edit.CheckBoxContinue->setChecked(true);
        edit.BtnOK->click();
        QCOMPARE(edit.Saves, 1);
        QVERIFY(edit.isVisible());
        edit.CheckBoxContinue->setChecked(false);
        edit.BtnOK->click();
        QCOMPARE(edit.Saves, 2);
        QVERIFY(!edit.isVisible());
        QCOMPARE(edit.result(), int(QDialog::Accepted));
        // The editor reports changes whenever it is asked to update them, yet closing an accepted
        // dialog must not ask; the one question counted is from the Cancel above.
        edit.close();
        QCOMPARE(asked, 1);
    }

    void ctrlPageKeys()
    {
        TTestEditDlg edit;
        edit.show();
        int clicks = 0;
        connect(edit.BtnNext, &QPushButton::clicked, this, [&] { ++clicks; });
        // No query screen is attached here, so the button is shown and enabled by hand.
        edit.BtnNext->show();
        edit.BtnNext->setEnabled(false);
        QTest::keyClick(&edit, Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(clicks, 0);
        edit.BtnNext->setEnabled(true);
        // The shortcut must match exactly: with Shift added it does not count as Next.
        QTest::keyClick(&edit, Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(clicks, 0);
        QTest::keyClick(&edit, Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(clicks, 1);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(tst_QueryScreen)
#include "tst_QueryScreen.moc"
