/*
 * Tests a setup list dialog from its edit fields down to the database, once for each engine
 * offered. Module seeds the table and builds the connection, the session and the provider; the
 * dialog then collects rows locally until Button1 sends them together. Rows counts what the table
 * holds, so a test can compare it with the dialog's own dataset. The databases last for the whole
 * run, while the connection and session are renewed for each case and must go before the databases
 * do.
 */
#include "controls/ControlErrors.h"
#include "support/SqlEngineMetaType.h"
#include "controls/TCDSListView.h"
#include "controls/TFmBaseAddModifyCDSDlg.h"
#include "database/pools/TDatabaseConnectionPool.h"
#include "framework/client/ClientTestModules.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/ClientDataSet.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Items with a code (required) and a name.
class TTestItemListDlg : public TFmBaseAddModifyCDSDlg
{
public:
    TTestItemListDlg()
    {
        EditCode = new QLineEdit(Panel1);
        EditCode->setObjectName(QStringLiteral("EditCode"));
        EditName = new QLineEdit(Panel1);
        EditName->setObjectName(QStringLiteral("EditName"));
    }
    void UpdateFieldsFromGrid() override
    {
        EditCode->setText(AddUpdateQuery().FieldByName(QStringLiteral("CODE"))->AsString());
        EditName->setText(AddUpdateQuery().FieldByName(QStringLiteral("NAME"))->AsString());
    }
    void UpdateGridFromFields() override
    {
        TClientDataSet &ds = AddUpdateQuery();
        // An updated row keeps its key; the number from RecNoIndex is only for a row that is not
        // yet saved.
        if (ds.State() == dsInsert)
            ds.FieldByName(QStringLiteral("ITEMNO"))->SetAsLargeInt(RecNoIndex());
        ds.FieldByName(QStringLiteral("CODE"))->SetAsString(EditCode->text());
        ds.FieldByName(QStringLiteral("NAME"))->SetAsString(EditName->text());
    }
    void CheckAddUpdate(bool) override
    {
        // ValidateError gets the edit concerned as well as the message. The flag is ignored, so an
        // update needs a code just as an add does.
        if (EditCode->text().isEmpty())
            ValidateError(QStringLiteral("Code Must Be Specified"), EditCode);
    }
    void Add(const QString &Code, const QString &Name)
    {
        EditCode->setText(Code);
        EditName->setText(Name);
        // A descendant enables Add as its fields are filled.
        EnableButtons(true, false, false);
        AddButton->click();
    }
    QLineEdit *EditCode;
    QLineEdit *EditName;
};
} // namespace

// The setup list dialog over a provider module (two-tier on each engine): rows change
// locally, OK saves them all, a refused save keeps everything.
class tst_SetupList : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Keyed by the engine's integer value. Declared before the session and the connection, so that
    // it is also destroyed after them.
    std::map<int, std::unique_ptr<TTestDatabase>> m_dbs;
    std::unique_ptr<TBaseDatabaseDataModule> m_session;
    // Holds a plain pointer to m_session, so it has to be released first.
    std::unique_ptr<TDMAppServerClient> m_connection;
    QStringList m_shown;

    void Engines()
    {
        // One data row per engine, named after it, so a failure says which engine it happened on.
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    std::unique_ptr<TDMLocalCfwItemProvider> Module(TSqlEngine Engine)
    {
        TTestDatabase &db = *m_dbs.at(int(Engine));
        // The databases are shared by all the tests, so each case starts by emptying the table and
        // putting back the single DUP row. That row makes the starting count 1 and gives a later
        // save something to clash with.
        ClientTestTables::Exec(db, QStringLiteral("delete from CFW_ITEM"));
        ClientTestTables::Exec(db, QStringLiteral("insert into CFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME) "
                                                  "values (100, 1, 'DUP', 'Taken')"));
        // Replacing the connection here, before the session, drops the old pointer before the
        // session it referred to.
        m_connection = std::make_unique<TDMAppServerClient>();
        m_connection->Connect(QString());
        m_session = ClientTestTables::Session(db);
        m_connection->SetLocalDatabaseConnection(m_session.get());
        // The caller owns the provider and the fixture keeps the connection and session it works
        // through. As a local of the test, the provider is gone before cleanup releases those.
        return TDMBaseLocalDatasnap::Create<TDMLocalCfwItemProvider>(m_connection.get());
    }
    int Rows(TSqlEngine Engine)
    {
        // Uses a connection and transaction of its own, so it counts rows in the database and not
        // those waiting in the dialog.
        auto c = m_dbs.at(int(Engine))->Connect();
        auto t = c->StartTransaction();
        const int n = t->SelectValue(QStringLiteral("select count(*) from CFW_ITEM")).toInt();
        t->Commit();
        return n;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Settings go to a file in the temporary directory, so the tests neither read nor change
        // those of the real user.
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath(QStringLiteral("user.ini")));
        RegisterClientTestModules();
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto db = TestDatabases::CreateWithSchema(e, QStringLiteral("setuplist"));
            ClientTestTables::Create(*db);
            m_dbs[int(e)] = std::move(db);
        }
    }
    void init() { m_shown.clear(); }
    // Runs after every case, also after a failed one. The connection goes first because it points
    // at the session.
    void cleanup()
    {
        m_connection.reset();
        m_session.reset();
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        // Empties the connection pools before the databases are destroyed. The count is read once
        // at the start, so the loop ends whatever a single release frees.
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        m_dbs.clear();
    }

    void refusedAddChangesNothing_data() { Engines(); }
    void refusedAddChangesNothing()
    {
        QFETCH(TSqlEngine, engine);
        auto dm = Module(engine);
        TTestItemListDlg dlg;
        dlg.SetDMLocalDSProvider(dm.get());
        dlg.Add(QStringLiteral("A"), QStringLiteral("First"));
        // The DUP row in the table is not in the dialog's list, so one add makes one item.
        QCOMPARE(dlg.AddModifyListView->ItemCount(), 1);
        dlg.Add(QString(), QStringLiteral("No code"));
        QCOMPARE(m_shown, QStringList{QStringLiteral("Code Must Be Specified")});
        QCOMPARE(dlg.AddModifyListView->ItemCount(), 1);
        QCOMPARE(dlg.AddUpdateQuery().RecordCount(), 1);
        QCOMPARE(dlg.AddUpdateQuery().State(), dsBrowse);
    }

    void newRowsGetTemporaryKeysAndSaveTogether_data() { Engines(); }
    void newRowsGetTemporaryKeysAndSaveTogether()
    {
        QFETCH(TSqlEngine, engine);
        auto dm = Module(engine);
        TTestItemListDlg dlg;
        dlg.SetDMLocalDSProvider(dm.get());
        for (const char *code : {"A", "B", "C"})
            dlg.Add(QString::fromLatin1(code), QStringLiteral("Item"));
        TClientDataSet &ds = dlg.AddUpdateQuery();
        QList<qint64> keys;
        // Walks the dataset in its own order, which is the order of adding here.
        for (ds.First(); !ds.Eof(); ds.Next())
            keys << ds.FieldByName(QStringLiteral("ITEMNO"))->AsLargeInt();
        QCOMPARE(keys, (QList<qint64>{-1, -2, -3}));
        // IndexNo has advanced once for each temporary key handed out.
        QCOMPARE(dlg.IndexNo, 3);
        QCOMPARE(Rows(engine), 1); // nothing saved before OK
        dlg.Button1->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(QLatin1Char('\n'))));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // The DUP row plus the three new ones.
        QCOMPARE(Rows(engine), 4);
    }

    void failedSaveKeepsTheDialogAndItsChanges_data() { Engines(); }
    void failedSaveKeepsTheDialogAndItsChanges()
    {
        QFETCH(TSqlEngine, engine);
        auto dm = Module(engine);
        TTestItemListDlg dlg;
        // Shown first, so that isVisible below really tells whether the failed save closed the
        // dialog.
        dlg.show();
        dlg.SetDMLocalDSProvider(dm.get());
        dlg.Add(QStringLiteral("NEW"), QStringLiteral("Fine"));
        // This code is already in the table. The row before it is fine by itself, which lets the
        // test see that it is not saved alone.
        dlg.Add(QStringLiteral("DUP"), QStringLiteral("Clashes"));
        dlg.Button1->click();
        QCOMPARE(m_shown.size(), 1);
        QVERIFY(m_shown.first().startsWith(QLatin1String("Error Saving")));
        QVERIFY(dlg.isVisible());
        QVERIFY(dlg.result() != QDialog::Accepted);
        QCOMPARE(dlg.AddUpdateQuery().RecordCount(), 2);
        // The changes are still pending, so pressing the button again can send them once more.
        QVERIFY(dlg.AddUpdateQuery().ChangeCount() > 0);
        QCOMPARE(Rows(engine), 1); // the whole save was rolled back
        // Mended, the same changes save.
        dlg.AddModifyListView->SelectRow(1);
        // Row 1 is the second one added, the DUP row.
        dlg.EditCode->setText(QStringLiteral("OTHER"));
        // Update must be enabled or the click below would do nothing.
        dlg.EnableButtons(false, true, true);
        dlg.UpdateButton->click();
        dlg.Button1->click();
        // Still the one message from the first attempt, so the second save reported nothing.
        QCOMPARE(m_shown.size(), 1);
        // The seeded DUP row, NEW and OTHER.
        QCOMPARE(Rows(engine), 3);
    }
};

QTEST_MAIN(tst_SetupList)
#include "tst_SetupList.moc"
