/*
 * Prints client statements from data fetched through a running application server and compares
 * them with stored golden texts. initTestCase prepares a login database with books, clerk and
 * alias for each engine and then starts the server. The remote test logs in through the alias,
 * fetches with the client's data module and hands that module to the report. Tear-down goes the
 * other way: server, pooled connections, databases.
 */
#include "database/login/LoginFixture.h"
#include "support/TestPasswords.h"
#include "framework/ThreeTierServer.h"
#include "setup/SetupFixture.h"
#include "support/GoldenFile.h"
#include "support/ReportFixture.h"

#include "database/pools/TDatabaseConnectionPool.h"
#include "foundation/text/FormatSettings.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/Params.h"
#include "statements/ui/TDMLocalClientStatement.h"
#include "statements/ui/TrmClientStatement.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

// Client statements through the application server: the clients with their
// invoices, bookings and flights, vouchers and payments cross the transport,
// and the statements printed from them are those printed in process.
class tst_ClientStatementThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by the engine's integer value, like m_aliases, so both arrays need a slot for each
    // engine the tests run on.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

private slots:
    void initTestCase()
    {
        // Both registry roots are redirected to files in the temporary directory before anything
        // else is set up, which keeps the test's settings apart from those of the machine.
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
        TFormatSettings us = TFormatSettings::Current();
        // A fixed date format keeps text formatted with it from varying with the machine's locale,
        // which a golden comparison could not tolerate.
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("CLS3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Books', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            // Adapts the fixture's Exec to the callback taken by both fill functions. It captures
            // f by reference and is used only within this pass of the loop.
            auto run = [&f](const QString &Sql, const QVariantMap &Params) { f->Exec(Sql, Params); };
            TReportFixture::FillBooks(run);
            TReportFixture::FillStatementBooks(run);
            TThreeTierServer::AddClerk(*f, QStringLiteral("ARCLERK"), kRight, 1);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        // Started last, when databases, clerks and aliases are in place.
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The server goes first, then the pooled connections, and only then the databases they
        // were opened on.
        m_server.reset();
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        for (auto &f : m_engines)
            f.reset();
    }

    void remote_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("client");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("golden");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "open items")) << e << 0 << qint64(104) << "" << "ClientStatement.open.txt";
            QTest::newRow(qPrintable(n + "credits")) << e << 0 << qint64(105) << "" << "ClientStatement.credits.txt";
            QTest::newRow(qPrintable(n + "summary with flights")) << e << 2 << qint64(101) << "2024-02-01"
                                                                  << "ClientStatement.summary.txt";
            QTest::newRow(qPrintable(n + "payments")) << e << 3 << qint64(104) << "2024-03-01"
                                                      << "ClientStatement.payments.txt";
        }
    }
    // Takes one client through login, fetch and text report. The login object is declared before
    // the module and so outlives it, since the module uses its connection.
    void remote()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, kind);
        QFETCH(qint64, client);
        QFETCH(QString, from);
        QFETCH(QString, golden);
        auto login = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("ARCLERK"), kRight);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalClientStatement>(&login->Connection);
        // Makes sure the module does not work in process; otherwise the rest could pass without
        // crossing the transport.
        QVERIFY(!dm->LocalAppServer());
        dm->PrepareQuery();
        TParams &p = dm->GetParams();
        // Maps the statement format to the server's report type: 0 and 1 give 0, 2 and 3 give 1, 4
        // gives 2, 5 gives 3. So the summary and payments rows both fetch type 1. An index outside
        // the list would give 0.
        p.ParamByName(QStringLiteral("ReportType")).SetAsInteger(QList<int>{0, 0, 1, 1, 2, 3}.value(kind));
        p.ParamByName(QStringLiteral("SubmitToList")).SetAsString(QStringLiteral("A,S"));
        p.ParamByName(QStringLiteral("ClientNo")).SetValue(client);
        // An empty text leaves the parameter as prepared, so the open items and credits rows run
        // without a from date.
        if (!from.isEmpty())
            p.ParamByName(QStringLiteral("IssueDateFrom"))
                .SetValue(QDateTime(QDate::fromString(from, Qt::ISODate), QTime(0, 0)));
        dm->RunQuery();
        QCOMPARE(dm->GetMainQueryDataset()->RecordCount(), 1);
        TrmClientStatement r;
        // The report gets a plain pointer; dm keeps ownership and has to live until the report is
        // generated.
        r.LocalClientStatementDM = dm.get();
        r.ReportDMDataset = dm->GetMainQueryDataset();
        r.StmtFormat = kind;
        r.PrintSegments = kind == TrmClientStatement::kSummary;
        r.PrintUnapplied = r.ColItinerary = r.ColClientRemarks = true;
        r.BaseStmtMsg = QStringLiteral("Please remit promptly.");
        if (kind == TrmClientStatement::kSummaryWide)
            r.FontSize = 8;
        // Text output can be compared with the golden file as it is.
        r.SetOutputFormat(TReportOutputFormat::ofText);
        r.GenerateReport();
        const QString diff =
            GoldenFile::Compare(QStringLiteral("statements"), golden, GoldenFile::Read(r.ReportFileName()));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }
};

QTEST_MAIN(tst_ClientStatementThreeTier)
#include "tst_ClientStatementThreeTier.moc"
