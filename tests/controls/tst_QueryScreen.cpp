#include "controls/TCDSListView.h"
#include "controls/TfmBaseEditDlg.h"
#include "controls/TfmBaseRecQueryDlg.h"
#include "database/pools/TDatabaseConnectionPool.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/ClientTestModules.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/ClientDataSet.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(TSqlEngine)

namespace
{
// The item search: by name, or one item by key; items named "hidden" are never found.
class TdmServerQsItemQuery : public TdmServerCfwItemQuery
{
public:
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override
    {
        TdmServerCfwItemQuery::AddParamDefs(Params, NoChildDefs);
        Params.AddString(QStringLiteral("name"));
    }
    QString PrepareQuery() override
    {
        InitQuery();
        AddWhere(QStringLiteral("I.AGENCY_LINKNO=:AGENCY_LINKNO"));
        AddWhere(QStringLiteral("I.NAME<>'hidden'"));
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
    VESKO_CLIENT_DM("TDMLocalQsItemQuery", "TdmServerQsItemQuery")
public:
    using TDMLocalBaseQuery::TDMLocalBaseQuery;
};

class TTestQueryDlg : public TfmBaseRecQueryDlg
{
public:
    explicit TTestQueryDlg(TDMAppServerClient *Connection)
        : m_dm(TDMBaseLocalDatasnap::Create<TDMLocalQsItemQuery>(Connection))
    {
        SetDMLocalQuery(m_dm.get());
        AllowSelect = true;
    }
    QString GetRecNoFieldName() const override { return QStringLiteral("ITEMNO"); }
    void PrepareQuery() override
    {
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
        ++Saves;
        return TfmBaseEditDlg::SaveRecord(Sender);
    }
    void UpdateChanged() override { SetChanged(true); }
    int Saves = 0;
};
} // namespace

// The query screen over a real search module (two-tier on each engine) and the record
// editor stepping through its result.
class tst_QueryScreen : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::map<int, std::unique_ptr<TTestDatabase>> m_dbs;
    std::unique_ptr<TBaseDatabaseDataModule> m_session;
    std::unique_ptr<TDMAppServerClient> m_connection;

    void Engines()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    // Three items named "keep" (keys 1 to 3) and one "other".
    std::unique_ptr<TTestQueryDlg> Screen(TSqlEngine Engine)
    {
        TTestDatabase &db = *m_dbs.at(int(Engine));
        ClientTestTables::Exec(db, QStringLiteral("delete from CFW_ITEM"));
        for (int i = 1; i <= 4; ++i)
            ClientTestTables::Exec(db, QStringLiteral("insert into CFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME) "
                                                      "values (%1, 1, 'C%1', '%2')")
                                           .arg(i)
                                           .arg(i == 4 ? QStringLiteral("other") : QStringLiteral("keep")));
        m_connection = std::make_unique<TDMAppServerClient>();
        m_connection->Connect(QString());
        m_session = ClientTestTables::Session(db);
        m_connection->SetLocalDatabaseConnection(m_session.get());
        auto dlg = std::make_unique<TTestQueryDlg>(m_connection.get());
        dlg->Name = QStringLiteral("keep");
        dlg->show();
        return dlg;
    }
    void Exec(TSqlEngine Engine, const QString &Sql) { ClientTestTables::Exec(*m_dbs.at(int(Engine)), Sql); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath(QStringLiteral("user.ini")));
        ServerModuleFactory::Register<TdmServerQsItemQuery>(QStringLiteral("TdmServerQsItemQuery"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto db = TestDatabases::CreateWithSchema(e, QStringLiteral("qscreen"));
            ClientTestTables::Create(*db);
            m_dbs[int(e)] = std::move(db);
        }
    }
    void cleanup()
    {
        m_connection.reset();
        m_session.reset();
    }
    void cleanupTestCase()
    {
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
        dlg->QueryListView->SelectRow(1);
        Exec(engine, QStringLiteral("update CFW_ITEM set CODE='NEW' where ITEMNO=2"));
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
        QVERIFY(dlg->RefreshRecord(9));
        QCOMPARE(dlg->QueryListView->ItemCount(), 3);
        QCOMPARE(dlg->GetSelectedRecNo(), 9);
    }

    void editorStepsThroughTheResult_data() { Engines(); }
    void editorStepsThroughTheResult()
    {
        QFETCH(TSqlEngine, engine);
        auto dlg = Screen(engine);
        dlg->DoQueryClick(false);
        dlg->QueryListView->SelectRow(1);
        TTestEditDlg edit;
        edit.SetQueryFm(dlg.get());
        edit.LoadRecord(dlg->GetSelectedRecNo(), -1);
        QVERIFY(edit.BtnPrev->isEnabled());
        QVERIFY(edit.BtnNext->isEnabled());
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

    void closingAfterOKNeverAsks()
    {
        int asked = 0;
        bool answer = false;
        TTestEditDlg edit;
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
        edit.close();
        QCOMPARE(asked, 1);
    }

    void ctrlPageKeys()
    {
        TTestEditDlg edit;
        edit.show();
        int clicks = 0;
        connect(edit.BtnNext, &QPushButton::clicked, this, [&] { ++clicks; });
        edit.BtnNext->show();
        edit.BtnNext->setEnabled(false);
        QTest::keyClick(&edit, Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(clicks, 0);
        edit.BtnNext->setEnabled(true);
        QTest::keyClick(&edit, Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(clicks, 0);
        QTest::keyClick(&edit, Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(clicks, 1);
    }
};

QTEST_MAIN(tst_QueryScreen)
#include "tst_QueryScreen.moc"
