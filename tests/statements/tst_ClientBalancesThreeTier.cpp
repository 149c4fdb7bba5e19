#include "database/login/LoginFixture.h"
#include "framework/ThreeTierServer.h"
#include "setup/SetupFixture.h"
#include "support/GoldenFile.h"
#include "support/ReportFixture.h"

#include "database/pools/TDatabaseConnectionPool.h"
#include "foundation/text/FormatSettings.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/Params.h"
#include "proxy/TdmServerClientBalancesClient.h"
#include "statements/server/TBalanceAging.h"
#include "statements/ui/TDMLocalClientBalances.h"
#include "statements/ui/TrmClientBalances.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace
{
const QString kRight = QStringLiteral("Right#Pass7");
} // namespace

// The client balances through the application server: the nested result
// and the totals method cross the transport, and the report printed from
// them is the one printed in process.
class tst_ClientBalancesThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];
    TTestClock m_clock{QDateTime(TReportFixture::Today, QTime(10, 0))};

private slots:
    void initTestCase()
    {
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
        TBalanceAging::SetClock(&m_clock);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("CLB3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Books', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            TReportFixture::FillBooks([&f](const QString &Sql, const QVariantMap &Params) { f->Exec(Sql, Params); });
            TThreeTierServer::AddUser(*f, QStringLiteral("ARCLERK"), kRight, 1);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        m_server.reset();
        TBalanceAging::SetClock(nullptr);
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
        QVERIFY(!dm->LocalAppServer());
        dm->PrepareQuery();
        dm->GetParams().ParamByName(QStringLiteral("Aging")).SetAsInteger(1);
        dm->GetParams().ParamByName(QStringLiteral("Format")).SetAsInteger(0);
        dm->RunQuery();
        TrmClientBalances r;
        r.LocalClientBalancesDM = dm.get();
        r.Aging = 1;
        r.ReportTitle = QStringLiteral("Client Balances");
        r.SetOutputFormat(TReportOutputFormat::ofText);
        r.GenerateReport();
        const QString diff =
            GoldenFile::Compare(QStringLiteral("statements"), QStringLiteral("ClientBalances.aged.txt"),
                                GoldenFile::Read(r.ReportFileName()));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));

        TdmServerClientBalancesClient totals(client->Connection.TransportClient(), false);
        qint64 open = 1, unapplied = 1;
        totals.GetClientBalanceTotals(QDateTime(QDate(2024, 3, 10), QTime(0, 0)), open, unapplied);
        QCOMPARE(open, qint64(175000));
        QCOMPARE(unapplied, qint64(3500));
    }
};

QTEST_MAIN(tst_ClientBalancesThreeTier)
#include "tst_ClientBalancesThreeTier.moc"
