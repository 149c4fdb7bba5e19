/*
 * Drives the balance reports through an application server and compares what they print with text
 * golden files, once for each database engine. initTestCase fills a database and registers an
 * alias per engine, then starts one server. Each test logs in through an alias, builds a local
 * data module on that client's connection, sets parameters between PrepareQuery and RunQuery, and
 * hands the module to a report. It then calls the totals method over the same connection.
 * Databases, server and clock are shared by the tests, so cleanupTestCase takes them down in an
 * order that leaves no user of a thing behind it.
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
#include "proxy/TdmServerARCBSPBalancesClient.h"
#include "proxy/TdmServerClientBalancesClient.h"
#include "proxy/TdmServerVendorBalancesClient.h"
#include "statements/server/TBalanceAging.h"
#include "statements/ui/TDMLocalClientBalances.h"
#include "statements/ui/TDMLocalARCBSPBalances.h"
#include "statements/ui/TDMLocalVendorBalances.h"
#include "statements/ui/TrmARCBSPBalances.h"
#include "statements/ui/TrmClientBalances.h"
#include "statements/ui/TrmVendorBalances.h"

#include <QTemporaryDir>
#include <QScopeGuard>
#include <QUuid>
#include <QtTest>

// The client balances through the application server: the nested result
// and the totals method cross the transport, and the report printed from
// them is the one printed in process.
class tst_ClientBalancesThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by int(TSqlEngine), like m_aliases, so engine values have to stay 0 or 1. An engine
    // that Engines() does not return keeps a null pointer here.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];
    // Stands still at 10:00 on the fixture's day, so aged columns and the "today" rows do not move
    // with the calendar. TBalanceAging gets a pointer to it, which cleanupTestCase clears while
    // this member still exists.
    TTestClock m_clock{QDateTime(TReportFixture::Today, QTime(10, 0))};

    // The in-process goldens print US dates.
    static auto UsDates()
    {
        // Captured by value below, because this local is gone when the guard runs. The caller has
        // to keep the guard in a named variable: a discarded one would put the old format back at
        // once.
        const TFormatSettings saved = TFormatSettings::Current();
        TFormatSettings us = saved;
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        return qScopeGuard([saved] { TFormatSettings::SetCurrent(saved); });
    }

    // Prints the report as text and compares it with the in-process golden.
    static QString PrintedDiff(TrmBaseReport &R, const QString &Title, const QString &Golden)
    {
        R.ReportTitle = Title;
        // The format is set before GenerateReport, and the file name is read after it. The result
        // is the difference as text, empty when the print matches the golden.
        R.SetOutputFormat(TReportOutputFormat::ofText);
        R.GenerateReport();
        return GoldenFile::Compare(QStringLiteral("statements"), Golden, GoldenFile::Read(R.ReportFileName()));
    }

private slots:
    void initTestCase()
    {
        // Both registry roots move to files in the temporary folder before any engine, alias or
        // server is set up, so what these store through RegistryStore stays out of the machine's
        // own settings.
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
        TBalanceAging::SetClock(&m_clock);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("CLB3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Books', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            // FillBooks hands over its statements one by one and the lambda runs them on this
            // engine's fixture, so both engines get the same books.
            TReportFixture::FillBooks([&f](const QString &Sql, const QVariantMap &Params) { f->Exec(Sql, Params); });
            TThreeTierServer::AddClerk(*f, QStringLiteral("ARCLERK"), kRight, 1);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        // Started after the loop, when the alias and the clerk exist for each engine the tests log
        // in to.
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The server goes first, since its sessions work on the databases taken down below.
        m_server.reset();
        TBalanceAging::SetClock(nullptr);
        // The count is read once before the first release, so the inner loop ends after that many
        // calls whatever Count() says later. Pooled connections are let go before the fixtures
        // that hold their databases.
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        for (auto &f : m_engines)
            f.reset();
    }

    void remote_data() { EngineRows(); }
    void remote()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("ARCLERK"), kRight);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalClientBalances>(&client->Connection);
        // Without this check the test could run in process and still match the golden, with
        // nothing crossing the transport.
        QVERIFY(!dm->LocalAppServer());
        dm->PrepareQuery();
        dm->GetParams().ParamByName(QStringLiteral("Aging")).SetAsInteger(1);
        dm->GetParams().ParamByName(QStringLiteral("Format")).SetAsInteger(0);
        dm->RunQuery();
        TrmClientBalances r;
        r.LocalClientBalancesDM = dm.get();
        // The report has its own aging flag beside the query parameter. The two must agree, or the
        // aged figures fetched and the columns printed would differ.
        r.Aging = 1;
        const QString diff = PrintedDiff(r, QStringLiteral("Client Balances"), QStringLiteral("ClientBalances.aged.txt"));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));

        TdmServerClientBalancesClient totals(client->Connection.TransportClient(), false);
        // Both start at a value that is not expected, so a call that leaves its output arguments
        // alone fails.
        qint64 open = 1, unapplied = 1;
        totals.GetClientBalanceTotals(QDateTime(QDate(2024, 3, 10), QTime(0, 0)), open, unapplied);
        QCOMPARE(open, qint64(175000));
        QCOMPARE(unapplied, qint64(3500));
    }

    // Vendor balances: the aged summary and the aged detail with its nested
    // bookings and foreign amounts print as in process; the totals method
    // answers today and as of a day.
    void vendors_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QDate>("asOf");
        QTest::addColumn<qint64>("open");
        QTest::addColumn<qint64>("unapplied");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("golden");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // An invalid date stands for today. The open total is 71640 today and 73620 as of 10
            // March while unapplied stays 2500, so a date lost on the way would give 71640 and
            // fail the second row. The date goes to the totals method only; the printed report
            // runs without it.
            QTest::newRow(qPrintable(n + "summary, today")) << e << QDate() << qint64(71640) << qint64(2500) << 0
                                                            << "VendorBalances.aged.txt";
            QTest::newRow(qPrintable(n + "detail, as of 10 March"))
                << e << QDate(2024, 3, 10) << qint64(73620) << qint64(2500) << 1 << "VendorBalances.detail.txt";
        }
    }
    void vendors()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QDate, asOf);
        QFETCH(qint64, open);
        QFETCH(qint64, unapplied);
        QFETCH(int, format);
        QFETCH(QString, golden);
        // Held to the end of the test, so the old format returns even when a check leaves early.
        const auto restore = UsDates();
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("ARCLERK"), kRight);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalVendorBalances>(&client->Connection);
        QVERIFY(!dm->LocalAppServer());
        dm->PrepareQuery();
        dm->GetParams().ParamByName(QStringLiteral("Format")).SetAsInteger(format);
        dm->GetParams().ParamByName(QStringLiteral("Aging")).SetAsInteger(1);
        dm->GetParams().ParamByName(QStringLiteral("SortBy")).SetAsInteger(0);
        dm->RunQuery();
        TrmVendorBalances r;
        r.LocalVendorBalancesDM = dm.get();
        r.Aging = 1;
        // Format 1 turns on the nested bookings and the foreign amounts together, and format 0
        // neither. These flags have to match the Format parameter sent above.
        r.DetailFormat = format == 1;
        r.PrintForeignCurrency = format == 1;
        const QString diff = PrintedDiff(r, QStringLiteral("Vendor Balances"), golden);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));

        TdmServerVendorBalancesClient totals(client->Connection.TransportClient(), false);
        qint64 totalOpen = -1, totalUnapplied = -1;
        // A null QDateTime asks for today; a valid day is sent as its midnight.
        totals.GetVendorBalanceTotals(asOf.isValid() ? QDateTime(asOf, QTime(0, 0)) : QDateTime(), totalOpen,
                                      totalUnapplied);
        QCOMPARE(totalOpen, open);
        QCOMPARE(totalUnapplied, unapplied);
    }

    // Settlement balances today and as of a day (the as-of date crosses the
    // transport): the printed report with its net remit per branch; the
    // totals method accepts the date and the branch dataset.
    void settlements_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QDate>("asOf");
        QTest::addColumn<QString>("golden");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "today")) << e << QDate() << "ARCBSPBalances.txt";
            QTest::newRow(qPrintable(n + "as of 10 March")) << e << QDate(2024, 3, 10) << "ARCBSPBalances.asof.txt";
        }
    }
    void settlements()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QDate, asOf);
        QFETCH(QString, golden);
        const auto restore = UsDates();
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("ARCLERK"), kRight);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalARCBSPBalances>(&client->Connection);
        QVERIFY(!dm->LocalAppServer());
        dm->PrepareQuery();
        // For today the parameter is left as PrepareQuery made it, rather than set to an invalid
        // date.
        if (asOf.isValid())
            dm->GetParams().ParamByName(QStringLiteral("AsOfDate")).SetValue(asOf);
        dm->RunQuery();
        // One order for every engine.
        dm->GetMainQueryDataset()->SetIndexFieldNames(QStringLiteral("IssueDate;InvoiceNumber"));
        TrmARCBSPBalances r;
        r.LocalARCBSPBalancesDM = dm.get();
        const QString diff = PrintedDiff(r, QStringLiteral("ARC Balances"), golden);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));

        // The dataset needs its field definitions and CreateDataSet before it can be passed. It
        // goes in with two columns and no rows.
        TClientDataSet branches;
        branches.FieldDefs().Add(QStringLiteral("Branch_LinkNo"), ftInteger);
        branches.FieldDefs().Add(QStringLiteral("BranchBalance"), ftLargeint);
        branches.CreateDataSet();
        TdmServerARCBSPBalancesClient totals(client->Connection.TransportClient(), false);
        totals.GetARCBSPBalanceTotalsByBranch(asOf.isValid() ? QDateTime(asOf, QTime(0, 0)) : QDateTime(), &branches);
    }
};

// The class with Q_OBJECT lives in this .cpp, so the moc output has to be included after it.
QTEST_MAIN(tst_ClientBalancesThreeTier)
#include "tst_ClientBalancesThreeTier.moc"
