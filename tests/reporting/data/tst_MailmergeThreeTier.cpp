/*
 * Logs a client in to an application server, lets it read report data and write a mail-merge file,
 * and compares that file byte for byte with a golden one. The server and one filled database per
 * engine are set up once and shared by all rows. Each row logs in through its engine's alias,
 * creates one of two data modules on the client's connection, then prepares and runs the query,
 * indexes the result and writes the file. The cleanup after each row logs the client out again.
 */
#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "MailmergeTestModules.h"

#include "MmDispatch.h"
#include "platform/dataset/ClientDataSet.h"

#include <QTemporaryDir>
#include <QtTest>

namespace
{

// A file that cannot be opened reads as empty bytes, so a merge file that was not written differs
// from a golden file with content.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// The report data read from the application server on loopback gives the
// same mail-merge bytes as in-process.
class tst_MailmergeThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by the engine's numeric value, as m_aliases is, so that value has to be 0 or 1.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];
    std::unique_ptr<TThreeTierServer::TClient> m_client;

private slots:
    void initTestCase()
    {
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("MMERGE3"));
            TThreeTierServer::AddAgency(*f, 1);
            TThreeTierServer::AddUser(*f, QStringLiteral("MMCLERK"), kRight, 1);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
            MailmergeTables::Create(f->Db());
            MailmergeTables::Fill(f->Db(), false);
        }
        m_server = std::make_unique<TThreeTierServer>();
        MmDispatch::RegisterAll(m_server->Server().Dispatcher(), m_server->Server().Store());
        m_server->Server().AddClassesWithoutRights(MmDispatch::RegisteredClasses());
    }
    void cleanup()
    {
        // m_client is still null when the log-in itself threw, and then there is nothing to log
        // out.
        if (m_client)
            m_client->Methods->Logout();
        m_client.reset();
    }
    void cleanupTestCase()
    {
        // Taken down in the reverse order of use: the server first, then the pools, and the
        // engines' fixtures with their databases last.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void sameBytes_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("provider");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<bool>("invoices");
        QTest::addColumn<QString>("golden");
        // The rows of every engine name the same three golden files, so the engines have to agree
        // with each other to the byte.
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::addRow("%s provider", n.data())
                << e << true << "Name:STRING\\Client,Balance:CURRENCY" << false << "provider_client_balance.txt";
            QTest::addRow("%s provider invoices", n.data())
                << e << true << "Descr\\Invoice" << true << "provider_invoices.txt";
            QTest::addRow("%s dataset", n.data()) << e << false << "Rate:FLOAT, Notes" << false << "dataset_rate_notes.txt";
        }
    }
    void sameBytes()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, provider);
        QFETCH(QString, fields);
        QFETCH(bool, invoices);
        QFETCH(QString, golden);
        m_client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("MMCLERK"), kRight);
        const QString file = m_dir.filePath(QStringLiteral("merge.txt"));
        auto run = [&](auto &dm) {
            // Makes sure the data module really works through the remote server; in-process data
            // would give the same bytes and prove nothing here.
            QVERIFY(!dm.LocalAppServer());
            dm.Fields = fields;
            dm.ExportInvoices = invoices;
            dm.PrepareQuery();
            dm.RunQuery();
            // The index goes on the dataset the query has just filled, so it comes after RunQuery
            // and before the file is written.
            TDMBaseLocalDatasnap::CreateIndex(*dm.MainQueryDataset(), QStringLiteral("BYNO"), QStringLiteral("CLIENTNO"),
                                              QString());
            dm.GenerateMailmerge(file);
        };
        if (provider) {
            auto dm = TDMBaseLocalDatasnap::Create<TDMLocalMmClientReport>(&m_client->Connection);
            run(*dm);
        } else {
            auto dm = TDMBaseLocalDatasnap::Create<TDMLocalMmClientQuery>(&m_client->Connection);
            run(*dm);
        }
        QCOMPARE(ReadAll(file),
                 ReadAll(qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/tests/reporting/golden/mailmerge/") + golden));
    }
};

QTEST_MAIN(tst_MailmergeThreeTier)
#include "tst_MailmergeThreeTier.moc"
