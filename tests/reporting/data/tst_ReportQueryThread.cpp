/*
 * Runs a mail-merge query through the query thread once per engine to its end and once cancelled,
 * and checks what is left behind. Each row builds a connection, a session on the engine's database
 * and a data module on top of them, then calls RunOnQueryThread. Only when that run raised nothing
 * does the row write the merge file and add it to the preview. The databases are filled once and
 * shared, while connection and session are dropped after each row.
 */
#include "MailmergeTestModules.h"
#include "support/SqlEngineMetaType.h"
#include "controls/QueryThreadTestModules.h"

#include "database/pools/TDatabaseConnectionPool.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/dataset/ClientDataSet.h"
#include "reporting/preview/TfmRPPPreviewMultiPDF.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

// A report's data read on the query thread behind its progress window, two-tier
// on each engine, and only then written and handed to the preview: a query
// cancelled from the progress window leaves no file and no preview entry.
class tst_ReportQueryThread : public QObject
{
    Q_OBJECT

    std::map<int, std::unique_ptr<TTestDatabase>> m_dbs;
    // The connection is given a bare pointer to this session, so the session has to live longer
    // than the connection.
    std::unique_ptr<TBaseDatabaseDataModule> m_session;
    std::unique_ptr<TDMAppServerClient> m_connection;
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        RegisterMailmergeTestModules();
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto db = TestDatabases::CreateWithSchema(e, QStringLiteral("mmthread"));
            MailmergeTables::Create(*db);
            MailmergeTables::Fill(*db, false);
            m_dbs[int(e)] = std::move(db);
        }
    }
    void cleanup()
    {
        // The connection goes first because it still points to the session.
        m_connection.reset();
        m_session.reset();
    }
    void cleanupTestCase()
    {
        // Count is read once before the loop, which then calls ReleaseTag that many times. The
        // pools are emptied before the databases they connect to are dropped.
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        m_dbs.clear();
    }

    void mailmergeThroughQueryThread_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("cancel");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::addRow("%s cancelled", n.data()) << e << true;
            QTest::addRow("%s answered", n.data()) << e << false;
        }
    }
    void mailmergeThroughQueryThread()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, cancel);
        m_connection = std::make_unique<TDMAppServerClient>();
        m_connection->Connect(QString());
        static int aliasNo = 0;
        // The running number gives each row its own alias and also its own file: the first row
        // uses MT1 and merge1.txt, the second MT2 and merge2.txt. A cancelled row can therefore
        // not find a file that another row wrote.
        m_session = m_dbs.at(int(engine))->NewSession(QStringLiteral("MT%1").arg(++aliasNo));
        m_connection->SetLocalDatabaseConnection(m_session.get());
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalMmClientQuery>(m_connection.get());
        dm->Fields = QStringLiteral("Name:STRING\\Client,Balance:CURRENCY");
        dm->PrepareQuery();
        // Held on the server past the grace period, so the progress window shows.
        dm->ParamByName(QStringLiteral("delay")).SetAsInteger(cancel ? 10 : 0);

        const QString file = m_dir.filePath(QStringLiteral("merge%1.txt").arg(aliasNo));
        TfmRPPPreviewMultiPDF preview(nullptr, true);
        const TQueryThreadRun run = RunOnQueryThread(*dm, QStringLiteral("Client Mail Merge"), QString(), cancel);
        // Raised holds the message of an exception from the run. A cancelled query sets it, which
        // skips the writing and the preview together.
        if (run.Raised.isEmpty()) {
            TDMBaseLocalDatasnap::CreateIndex(*dm->MainQueryDataset(), QStringLiteral("BYNO"), QStringLiteral("CLIENTNO"),
                                              QString());
            dm->GenerateMailmerge(file);
            preview.AddReport(file, QString(), QStringLiteral("Clients"), QString(), QString(),
                              QStringLiteral("Client Mail Merge"), QString());
            preview.ShowReport(1);
        }
        if (cancel) {
            QCOMPARE(run.Raised, QStringLiteral("Query Cancelled"));
            QCOMPARE(run.Title, QStringLiteral("Processing Client Mail Merge"));
            // The file and the preview entry are made on this thread after the run, so both must
            // be missing when the query was cancelled.
            QVERIFY(!QFile::exists(file));
            QCOMPARE(preview.ReportComboBox->count(), 0);
            return;
        }
        QVERIFY2(run.Raised.isEmpty(), qPrintable(run.Raised));
        QCOMPARE(run.ShownAfter, -1);
        QCOMPARE(preview.ReportComboBox->count(), 1);
        QVERIFY(preview.mMailMergeViewer->isVisible());
        // The same golden file as for the provider rows of the three-tier test, which ask for the
        // same Fields from another data module.
        QFile golden(qEnvironmentVariable("VESKO_SOURCE_DIR") +
                     QStringLiteral("/tests/reporting/golden/mailmerge/provider_client_balance.txt"));
        QFile written(file);
        QVERIFY(golden.open(QIODevice::ReadOnly) && written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), golden.readAll());
    }
};

QTEST_MAIN(tst_ReportQueryThread)
#include "tst_ReportQueryThread.moc"
