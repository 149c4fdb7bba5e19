/*
 * Runs a small item query through the query thread on each engine offered by TestDatabases and
 * checks what comes back to the caller. One database per engine is made at the start and kept for
 * the whole run, while Module() opens a fresh session and connection for each test row.
 * RunOnQueryThread then reports the error text, the time taken and when the progress window
 * appeared. Teardown goes the opposite way: connection, session, pools, databases. The last test
 * leaves the databases alone and drives the progress window by hand.
 */
#include "QueryThreadTestModules.h"
#include "support/SqlEngineMetaType.h"

#include "controls/TQueryProcessingThread.h"
#include "controls/TfmReportProcessingDlg.h"
#include "database/pools/TDatabaseConnectionPool.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/dataset/ClientDataSet.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

// Queries run on the query thread, two-tier on each engine: the progress window shows
// only for long work, Cancel stops the server, failures reach the GUI thread.
class tst_QueryThread : public QObject
{
    Q_OBJECT

    std::map<int, std::unique_ptr<TTestDatabase>> m_dbs;
    // The connection below holds a plain pointer to this session, so the session has to outlive
    // it. The order of the two members ensures that on destruction too.
    std::unique_ptr<TBaseDatabaseDataModule> m_session;
    std::unique_ptr<TDMAppServerClient> m_connection;

    // Stands outside the private slots, because Qt Test would otherwise run it as a test of its
    // own. The _data functions call it to get one row per engine.
    void Engines()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    // The returned module works on m_connection without owning it. Tests keep it in a local
    // variable, so it is gone before cleanup() drops the connection.
    std::unique_ptr<TDMLocalQtItemQuery> Module(TSqlEngine Engine)
    {
        m_connection = std::make_unique<TDMAppServerClient>();
        m_connection->Connect(QString());
        // The databases are keyed by the engine's integer value; at() throws if initTestCase()
        // made none for this engine.
        m_session = ClientTestTables::Session(*m_dbs.at(int(Engine)));
        m_connection->SetLocalDatabaseConnection(m_session.get());
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalQtItemQuery>(m_connection.get());
        dm->PrepareQuery();
        // Set for every test, including those that never cancel, so that all runs start from the
        // same parameters.
        dm->ParamByName(QStringLiteral("allowCancel")).SetAsBoolean(true);
        return dm;
    }

private slots:
    void initTestCase()
    {
        ServerModuleFactory::Register<TdmServerQtItemQuery>(QStringLiteral("TdmServerQtItemQuery"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto db = TestDatabases::CreateWithSchema(e, QStringLiteral("qthread"));
            ClientTestTables::Create(*db);
            // The single row is what the quick query later counts.
            ClientTestTables::Exec(*db, QStringLiteral("insert into CFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME) "
                                                       "values (1, 1, 'A', 'First')"));
            m_dbs[int(e)] = std::move(db);
        }
    }
    void cleanup()
    {
        // The connection goes first, since it still points to the session.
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

    void quickQueryShowsNoWindow_data() { Engines(); }
    void quickQueryShowsNoWindow()
    {
        QFETCH(TSqlEngine, engine);
        auto dm = Module(engine);
        const TQueryThreadRun run = RunOnQueryThread(*dm, QStringLiteral("Items"), QString(), false);
        QCOMPARE(run.Raised, QString());
        QVERIFY(run.Elapsed < 2000);
        // -1 stands for a window that never appeared during the run.
        QCOMPARE(run.ShownAfter, -1);
        QCOMPARE(dm->MainQueryDataset()->RecordCount(), 1);
    }

    void cancelStopsTheServer_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("cancelMsg");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toUtf8();
            // An empty cancel message must give the standard wording; a message from the caller
            // must come through unchanged, as the other row checks.
            QTest::newRow(n + " standard text") << e << QString() << QStringLiteral("Query Cancelled");
            QTest::newRow(n + " caller's text") << e << QStringLiteral("Search Stopped") << QStringLiteral("Search Stopped");
        }
    }
    void cancelStopsTheServer()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, cancelMsg);
        QFETCH(QString, expected);
        auto dm = Module(engine);
        // Keeps the query busy long enough for the window to appear and for Cancel to have
        // something to interrupt.
        dm->ParamByName(QStringLiteral("delay")).SetAsInteger(120);
        const TQueryThreadRun run = RunOnQueryThread(*dm, QStringLiteral("Invoice Query"), cancelMsg, true);
        QCOMPARE(run.Raised, expected);
        // The window came after the grace period, and the server stopped long before the
        // query's own end (the call returns only when the thread has ended).
        QVERIFY2(run.ShownAfter >= 1900 && run.ShownAfter < 5000, qPrintable(QString::number(run.ShownAfter)));
        QCOMPARE(run.Title, QStringLiteral("Processing Invoice Query"));
        QVERIFY2(run.Elapsed < 60000, qPrintable(QString::number(run.Elapsed)));
    }

    void keyViolationReachesTheCaller_data() { Engines(); }
    void keyViolationReachesTheCaller()
    {
        QFETCH(TSqlEngine, engine);
        auto dm = Module(engine);
        dm->ParamByName(QStringLiteral("dup")).SetAsBoolean(true);
        const TQueryThreadRun run = RunOnQueryThread(*dm, QStringLiteral("Items"), QString(), false);
        // The message is tested by a helper instead of being compared with one fixed text, as the
        // same test runs on every engine.
        QVERIFY2(IsKeyViolation(run.Raised), qPrintable(run.Raised));
    }

    void progressTextOfTheServer()
    {
        TDMAppServerClient connection;
        TfmReportProcessingDlg dlg(nullptr, &connection);
        // A plain QThread just sits in its event loop, so the window sees a running thread while
        // no query is involved.
        QThread running;
        running.start();
        dlg.QueryThread = &running;
        connection.QueryProgress = 40;
        // Called directly, so the test need not wait for the timer to fire.
        dlg.Timer1Timer();
        QCOMPARE(dlg.Label1->text(), QStringLiteral("Processing... 40"));
        // Starts as true so that the check below proves SetLabelCaption() wrote false to it.
        bool cancel = true;
        dlg.SetLabelCaption(QStringLiteral("Page 3"), cancel);
        QVERIFY(!cancel);
        // The click sets the flag on the connection, and the next SetLabelCaption() hands the
        // request back through its reference parameter.
        dlg.Button1->click();
        QVERIFY(connection.CancelQuery);
        dlg.SetLabelCaption(QStringLiteral("Page 4"), cancel);
        QVERIFY(cancel);
        // A QThread must have finished before it is destroyed, so the loop is ended and waited for
        // here.
        running.quit();
        running.wait();
    }
};

QTEST_MAIN(tst_QueryThread)
#include "tst_QueryThread.moc"
