/*
 * Exports mail-merge files through both report module bases and compares their bytes with golden
 * files, once for each database engine. initTestCase registers the modules and creates one
 * database per engine; a test then fills the tables if it needs rows, calls Connect, creates a
 * client module and usually passes it to Export. Connection and session last for one test row,
 * while the databases last for the whole run. Export also changes a static delimiter of the module
 * class, which it must put back.
 */
#include "MailmergeTestModules.h"
#include "support/SqlEngineMetaType.h"

#include "database/pools/TDatabaseConnectionPool.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/dataset/ClientDataSet.h"

#include <QTemporaryDir>
#include <QtTest>

#include <map>

namespace
{
// A file that cannot be opened gives empty bytes, which is why goldenFiles rejects an empty
// expectation. The file is not opened in text mode, so CR LF reaches the comparison unchanged.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString GoldenPath(const QString &name)
{
    return qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/tests/reporting/golden/mailmerge/") + name;
}
} // namespace

// Mail-merge files of both report data module bases, in-process on a real
// database, against small golden files.
class tst_Mailmerge : public QObject
{
    Q_OBJECT

    std::map<int, std::unique_ptr<TTestDatabase>> m_dbs;
    // The connection is given a bare pointer to this session. Declared in this order, the
    // connection is destroyed first, then the session, then the databases.
    std::unique_ptr<TBaseDatabaseDataModule> m_session;
    std::unique_ptr<TDMAppServerClient> m_connection;
    QTemporaryDir m_dir;

    void Connect(TSqlEngine Engine)
    {
        m_connection = std::make_unique<TDMAppServerClient>();
        m_connection->Connect(QString());
        static int aliasNo = 0;
        // The counter gives each session an alias of its own, MM1, MM2 and so on, across all
        // engines and rows.
        m_session = m_dbs.at(int(Engine))->NewSession(QStringLiteral("MM%1").arg(++aliasNo));
        m_connection->SetLocalDatabaseConnection(m_session.get());
    }

    // Runs the module's query and writes its file; returns the file's bytes.
    template <class DM>
    QByteArray Export(DM &dm, const QString &fields, bool invoices, const QString &delimiter, QChar decimal)
    {
        // The module reads these two back through its GetMailmergeFields and GetMailmergeDataset
        // overrides, so they must be set before GenerateMailmerge.
        dm.Fields = fields;
        dm.ExportInvoices = invoices;
        dm.FormatSettings.DecimalSeparator = decimal;
        dm.PrepareQuery();
        dm.RunQuery();
        // The dataset half adds no order to its select, and a byte comparison needs the clients in
        // one fixed order, so an index on CLIENTNO is made before the export.
        TDMBaseLocalDatasnap::CreateIndex(*dm.MainQueryDataset(), QStringLiteral("BYNO"), QStringLiteral("CLIENTNO"),
                                          QString());
        const QString file = m_dir.filePath(QStringLiteral("merge.txt"));
        // The delimiter is static and would carry over into later exports. It is put back on both
        // ways out, and the exception is thrown on because missingFieldKeepsEarlierLines waits for
        // it.
        const QString saved = DM::MailmergeDelimiter;
        DM::MailmergeDelimiter = delimiter;
        try {
            dm.GenerateMailmerge(file);
        } catch (...) {
            DM::MailmergeDelimiter = saved;
            throw;
        }
        DM::MailmergeDelimiter = saved;
        return ReadAll(file);
    }

private slots:
    void initTestCase()
    {
        RegisterMailmergeTestModules();
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto db = TestDatabases::CreateWithSchema(e, QStringLiteral("mailmerge"));
            MailmergeTables::Create(*db);
            m_dbs[int(e)] = std::move(db);
        }
    }
    void cleanup()
    {
        // The connection goes first, as it was handed a pointer to the session.
        m_connection.reset();
        m_session.reset();
    }
    void cleanupTestCase()
    {
        // The pools are emptied before the databases go, so that no pooled connection outlives its
        // database. The count is read once per pool, and ReleaseTag is then called that many
        // times.
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        m_dbs.clear();
    }

    void goldenFiles_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("provider"); // else the dataset base
        QTest::addColumn<QString>("fields");
        QTest::addColumn<bool>("invoices"); // the nested invoices over every client
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<QString>("golden");
        const QString tab(u'\t');
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::addRow("%s client and balance", n.data())
                << e << true << "Name:STRING\\Client,Balance:CURRENCY" << false << false << tab << QChar(u'.')
                << "provider_client_balance.txt";
            // Uses the golden file of the row above: TAB, blanks and a trailing CR between
            // entries, and types in lower case, must change nothing in the output.
            QTest::addRow("%s TAB-separated list, lower-case types", n.data())
                << e << true << "Name:string\\Client\t Balance:currency\r" << false << false << tab << QChar(u'.')
                << "provider_client_balance.txt";
            QTest::addRow("%s float and memo, provider", n.data())
                << e << true << "Rate:FLOAT, Notes" << false << false << tab << QChar(u'.') << "provider_rate_notes.txt";
            QTest::addRow("%s float and memo, dataset", n.data())
                << e << false << "Rate:FLOAT, Notes" << false << false << tab << QChar(u'.') << "dataset_rate_notes.txt";
            QTest::addRow("%s every field", n.data())
                << e << false << QString() << false << false << tab << QChar(u'.') << "dataset_all_fields.txt";
            // Client 2 has no invoices, so the export meets an empty nested dataset between two
            // that have rows.
            QTest::addRow("%s invoices per client: two, none, one", n.data())
                << e << true << "Descr\\Invoice" << true << false << tab << QChar(u'.') << "provider_invoices.txt";
            // The golden file still needs some content, because goldenFiles fails on an empty one.
            QTest::addRow("%s empty result", n.data())
                << e << true << "Name:STRING\\Client,Balance:CURRENCY" << false << true << tab << QChar(u'.')
                << "provider_empty.txt";
            QTest::addRow("%s comma delimiter", n.data())
                << e << true << "\"Name:STRING\\Client\",Balance:CURRENCY" << false << false << QString(u',')
                << QChar(u'.') << "provider_comma.txt";
            QTest::addRow("%s user's decimal comma", n.data())
                << e << true << "Name:STRING\\Client,Balance:CURRENCY" << false << false << tab << QChar(u',')
                << "provider_decimal_comma.txt";
        }
    }
    void goldenFiles()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, provider);
        QFETCH(QString, fields);
        QFETCH(bool, invoices);
        QFETCH(bool, empty);
        QFETCH(QString, delimiter);
        QFETCH(QChar, decimal);
        QFETCH(QString, golden);
        MailmergeTables::Fill(*m_dbs.at(int(engine)), empty);
        Connect(engine);
        QByteArray actual;
        if (provider) {
            auto dm = TDMBaseLocalDatasnap::Create<TDMLocalMmClientReport>(m_connection.get());
            actual = Export(*dm, fields, invoices, delimiter, decimal);
        } else {
            auto dm = TDMBaseLocalDatasnap::Create<TDMLocalMmClientQuery>(m_connection.get());
            actual = Export(*dm, fields, invoices, delimiter, decimal);
        }
        const QByteArray expected = ReadAll(GoldenPath(golden));
        QVERIFY(!expected.isEmpty());
        // Shown only on a mismatch. Percent encoding makes TAB, CR and LF visible as %09, %0D and
        // %0A, while blanks stay readable.
        if (actual != expected)
            qWarning().noquote() << "actual:" << actual.toPercentEncoding(" ");
        QCOMPARE(actual, expected);
    }

    // A field the dataset lacks raises, and the lines made before it are in the file.
    void missingFieldKeepsEarlierLines_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    void missingFieldKeepsEarlierLines()
    {
        QFETCH(TSqlEngine, engine);
        MailmergeTables::Fill(*m_dbs.at(int(engine)), false);
        Connect(engine);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalMmClientReport>(m_connection.get());
        // The flag lets the test go on after the exception and look at the file it left behind.
        bool raised = false;
        try {
            Export(*dm, QStringLiteral("Name,Nowhere"), false, QStringLiteral("\t"), u'.');
        } catch (const Exception &) {
            raised = true;
        }
        QVERIFY(raised);
        // The header line names both fields, even the missing one. Nothing of client 1 follows,
        // although its NAME could be read: a line that fails part way is not written.
        QCOMPARE(ReadAll(m_dir.filePath(QStringLiteral("merge.txt"))), QByteArray("NAME\tNOWHERE\r\n"));
    }

    // The dataset base lets the server stop the report's query.
    void datasetBaseAllowsCancel_data() { missingFieldKeepsEarlierLines_data(); }
    void datasetBaseAllowsCancel()
    {
        QFETCH(TSqlEngine, engine);
        Connect(engine);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalMmClientQuery>(m_connection.get());
        // Preparing is enough to set the parameter, so no query runs and the tables need no rows.
        dm->PrepareQuery();
        QVERIFY(dm->ParamByName(QStringLiteral("allowCancel")).AsBoolean());
    }
};

QTEST_MAIN(tst_Mailmerge)
#include "tst_Mailmerge.moc"
