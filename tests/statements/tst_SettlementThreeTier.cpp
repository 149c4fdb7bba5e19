#include "SettlementFixture.h"
#include "database/login/LoginFixture.h"
#include "framework/ThreeTierServer.h"

#include "database/pools/TDatabaseConnectionPool.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/ClientDataSet.h"
#include "proxy/TdmServerARCBSPReportClient.h"
#include "statements/ui/TDMLocalARCBSPReconciliation.h"
#include "statements/ui/TDMLocalARCBSPReport.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace
{
const QString kRight = QStringLiteral("Right#Pass7");
} // namespace

// The settlement report's rows, the reconciliation's documents and the
// authorized amount through the application server.
class tst_SettlementThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

private slots:
    void initTestCase()
    {
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("STL3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Books', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            TSettlementFixture::FillBooks([&f](const QString &Sql, const QVariantMap &Params) { f->Exec(Sql, Params); });
            TThreeTierServer::AddUser(*f, QStringLiteral("ARCLERK"), kRight, 1);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        m_server.reset();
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
        auto login = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("ARCLERK"), kRight);
        auto report = TDMBaseLocalDatasnap::Create<TDMLocalARCBSPReport>(&login->Connection);
        QVERIFY(!report->LocalAppServer());
        report->PrepareQuery();
        TParams &p = report->GetParams();
        p.ParamByName(QStringLiteral("ARCNo")).SetAsInteger(TSettlementFixture::ARCNo);
        p.ParamByName(QStringLiteral("FromDate")).SetAsDateTime(TSettlementFixture::From.startOfDay());
        p.ParamByName(QStringLiteral("ToDate")).SetAsDateTime(TSettlementFixture::To.startOfDay());
        report->RunQuery();
        TClientDataSet &rows = *report->GetMainQueryDataset();
        QCOMPARE(rows.RecordCount(), 13);
        rows.First();
        QCOMPARE(rows.FieldByName(QStringLiteral("StartingTicketNo"))->AsString(), QStringLiteral("0011000100"));

        auto recon = TDMBaseLocalDatasnap::Create<TDMLocalARCBSPReconciliation>(&login->Connection);
        recon->PrepareQuery();
        TParams &r = recon->GetParams();
        r.ParamByName(QStringLiteral("ARCNo")).SetAsInteger(TSettlementFixture::ARCNo);
        r.ParamByName(QStringLiteral("FromDate")).SetAsDateTime(TSettlementFixture::From.startOfDay());
        r.ParamByName(QStringLiteral("ToDate")).SetAsDateTime(TSettlementFixture::To.startOfDay());
        r.ParamByName(QStringLiteral("IncVoids")).SetAsInteger(2);
        recon->RunQuery();
        QCOMPARE(recon->GetMainQueryDataset()->RecordCount(), 13);

        TdmServerARCBSPReportClient amounts(login->Connection.TransportClient(), false);
        QCOMPARE(amounts.GetAuthorizedAmount(TSettlementFixture::ARCNo, TSettlementFixture::From.startOfDay(),
                                             TSettlementFixture::To.startOfDay()),
                 qint64(39900));
    }
};

QTEST_MAIN(tst_SettlementThreeTier)
#include "tst_SettlementThreeTier.moc"
