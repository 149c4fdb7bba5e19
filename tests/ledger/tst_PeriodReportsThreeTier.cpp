/*
 * Runs two ledger reports through a real application server, on each engine, and compares their
 * printed text with golden files. Setup builds one database per engine, fills two agencies with
 * books, and registers a user and an alias that every test logs in with. Each test then opens a
 * client connection, creates a local data module on it, sets parameters between PrepareQuery and
 * RunQuery, and hands the module to a report. The databases and the server are shared by the
 * tests, which only read from them.
 */
#include "framework/ThreeTierServer.h"
#include "setup/SetupFixture.h"
#include "PeriodReportBooks.h"

#include "foundation/system/GlobalConsts.h"
#include "foundation/text/FormatSettings.h"
#include "ledger/ui/reports/TDMLocalFInMod.h"
#include "ledger/ui/reports/TDMLocalInterfaceDownloadProcessLog.h"
#include "ledger/ui/reports/TfmFinModRepDlg.h"
#include "ledger/ui/reports/TrmDownloadProcessLog.h"
#include "ledger/ui/reports/TrmFinMod.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"
#include "support/GoldenFile.h"

#include <QTemporaryDir>
#include <QUuid>

namespace
{
const QString kPeriodReportsPassword = QStringLiteral("Model#Pass7");
}

// The financial modeling report and the download and processing log
// through the application server: the client modules get their rows over
// the wire and print the same golden text as in process, of the logged-in
// agency only.
class tst_PeriodReportsThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by int(engine), as m_aliases is. Members are destroyed in reverse order, so even
    // without cleanupTestCase the server goes before the databases, and the directory goes last.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

private slots:
    void initTestCase()
    {
        // The reports print dates, so the format is pinned here; otherwise the golden text would
        // depend on the machine's locale.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        GlobalConsts::InitTranslatedConstants();
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("PERIODREP3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Books', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            TThreeTierServer::AddAgency(*f, 2);
            TThreeTierServer::Grant(*f, TThreeTierServer::AddUser(*f, QStringLiteral("MODELER"), kPeriodReportsPassword, 1), {{5103, 2}, {5100, 0}});
            // The alias is how a test picks its database: logging in with m_aliases[int(engine)]
            // reaches that engine's books through the one server.
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
            const auto exec = [&f](const QString &Sql, const QVariantMap &P) { f->Exec(Sql, P); };
            PeriodReportBooks::FillFinMod(exec, 1);
            // Agency 2 gets rows that differ from those of agency 1, so rows leaking across
            // agencies would change the printed report.
            PeriodReportBooks::FillFinMod(exec, 2, 7);
            PeriodReportBooks::FillInterfaceLog(exec, 1);
            PeriodReportBooks::FillInterfaceLog(exec, 2, false);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The server is stopped first, then the pools are released, and only then do the databases
        // they connect to go away.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void finModGolden_data() { EngineRows(); }
    void finModGolden()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("MODELER"), kPeriodReportsPassword);
        // The module works on the client's connection, so client is declared first and outlives
        // it.
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalFInMod>(&client->Connection);
        // Guards the point of the test: with a local application server the rows would never cross
        // the wire.
        QVERIFY(!dm->LocalAppServer());
        dm->PrepareQuery();
        TParams &p = dm->GetParams();
        // A valid date with a null QTime becomes midnight, so the range runs from 1 January 00:00
        // to 31 January 00:00.
        const QDateTime from(QDate(2026, 1, 1), QTime()), to(QDate(2026, 1, 31), QTime());
        p.ParamByName(QStringLiteral("FromDate")).SetValue(from);
        p.ParamByName(QStringLiteral("ToDate")).SetValue(to);
        p.ParamByName(QStringLiteral("PseudoPost")).SetValue(true);
        dm->RunQuery();
        const QString failed = GoldenFile::CheckReport(
            QStringLiteral("ledger"), QStringLiteral("FinMod.txt"),
            [&]() -> std::unique_ptr<TrmBaseReport> {
                auto r = std::make_unique<TrmFinMod>();
                // The report only borrows the module; dm stays owned by the test and must outlive
                // every report the callback builds.
                r->DMLocalFinMod = dm.get();
                r->ReportTitle = TfmFinModRepDlg::Title();
                r->FromDate = from;
                r->ToDate = to;
                return r;
            },
            {QStringLiteral("1,350.00"), QStringLiteral("Rent And Oc"), QStringLiteral("0.68")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    void downloadLogGolden_data() { EngineRows(); }
    void downloadLogGolden()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("MODELER"), kPeriodReportsPassword);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalInterfaceDownloadProcessLog>(&client->Connection);
        QVERIFY(!dm->LocalAppServer());
        dm->PrepareQuery();
        dm->GetParams().ParamByName(QStringLiteral("IncLogs")).SetAsInteger(-1);
        dm->GetParams().ParamByName(QStringLiteral("SortBy")).SetAsInteger(0);
        dm->RunQuery();
        const QString failed = GoldenFile::CheckReport(
            QStringLiteral("ledger"), QStringLiteral("DownloadProcessLog.txt"),
            [&]() -> std::unique_ptr<TrmBaseReport> {
                auto r = std::make_unique<TrmDownloadProcessLog>();
                r->DMLocalLog = dm.get();
                r->ReportTitle = QStringLiteral("Downloading/Processing Log Report");
                return r;
            },
            {QStringLiteral("Record ABC123 downloaded"), QStringLiteral("Process")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));

        // The range of one day crosses the wire and still leaves out the
        // entry stamped at the midnight after it.
        dm->PrepareQuery();
        dm->GetParams().ParamByName(QStringLiteral("StartDate")).SetValue(QDateTime(QDate(2026, 3, 2), QTime()));
        dm->GetParams().ParamByName(QStringLiteral("EndDate")).SetValue(QDateTime(QDate(2026, 3, 3), QTime()));
        dm->RunQuery();
        // The end bound is exclusive: an entry stamped 3 March 00:00 is not among the five, and an
        // inclusive comparison would raise the count.
        QCOMPARE(dm->GetMainQueryDataset()->RecordCount(), 5);

        // A category list that is not numbers is refused by the server too.
        dm->PrepareQuery();
        // The text begins with a valid number, so a check of its start alone would let it pass;
        // the whole list has to be examined.
        dm->GetParams().ParamByName(QStringLiteral("CategoryList")).SetAsString(QStringLiteral("1) or (1=1"));
        QVERIFY(RaisedText([&] { dm->RunQuery(); }).contains(QStringLiteral("Invalid category list")));
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output must be included below, or the
// meta-object would be missing at link time.
QTEST_MAIN(tst_PeriodReportsThreeTier)
#include "tst_PeriodReportsThreeTier.moc"
