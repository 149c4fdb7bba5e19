#include "TripFixture.h"
#include "database/login/LoginFixture.h"
#include "framework/ThreeTierServer.h"

#include "database/pools/TDatabaseConnectionPool.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "statements/ui/TDMLocalCityPair.h"
#include "statements/ui/TDMLocalDepartArriveManifest.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace
{
const QString kRight = QStringLiteral("Right#Pass7");
} // namespace

// The manifest's flights with their nested passengers and the market
// shares through the application server, of the clerk's agency only.
class tst_TripReportsThreeTier : public QObject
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
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("TRIP3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Books', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            TTripFixture::Fill([&f](const QString &Sql, const QVariantMap &Params) { f->Exec(Sql, Params); });
            TThreeTierServer::AddUser(*f, QStringLiteral("TRIPCLERK"), kRight, 1);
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
        auto login = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("TRIPCLERK"), kRight);
        auto manifest = TDMBaseLocalDatasnap::Create<TDMLocalDepartArriveManifest>(&login->Connection);
        QVERIFY(!manifest->LocalAppServer());
        manifest->PrepareQuery();
        TParams &p = manifest->GetParams();
        p.ParamByName(QStringLiteral("Type")).SetAsInteger(1);
        p.ParamByName(QStringLiteral("FlightNo")).SetAsString(QStringLiteral("100"));
        p.ParamByName(QStringLiteral("FlightFromDate")).SetAsDateTime(TTripFixture::At(10, 0));
        manifest->RunQuery();
        QCOMPARE(manifest->GetMainQueryDataset()->RecordCount(), 1);
        QStringList names;
        for (manifest->DetailCDS.First(); !manifest->DetailCDS.Eof(); manifest->DetailCDS.Next())
            names << manifest->DetailCDS.FieldByName(QStringLiteral("PassengerName"))->AsString();
        QCOMPARE(names, QStringList({"ADAMS/AMY", "ZED/ZOE"}));

        auto pairs = TDMBaseLocalDatasnap::Create<TDMLocalCityPair>(&login->Connection);
        pairs->PrepareQuery();
        TParams &c = pairs->GetParams();
        c.ParamByName(QStringLiteral("Format")).SetAsInteger(2);
        c.ParamByName(QStringLiteral("ValidatingCarrier")).SetAsString(QStringLiteral("AA"));
        pairs->RunQuery();
        TClientDataSet &m = pairs->MarketShareDataset;
        m.First();
        QCOMPARE(m.RecordCount(), 2);
        QCOMPARE(m.FieldByName(QStringLiteral("CityPair"))->AsString(), QStringLiteral("JFK/LAX"));
        QCOMPARE(m.FieldByName(QStringLiteral("CityPairSegCount"))->AsInteger(), 5);
        QCOMPARE(m.FieldByName(QStringLiteral("ALSegCount"))->AsInteger(), 3);
        QCOMPARE(m.FieldByName(QStringLiteral("CityPairAmount"))->AsCurrency(), 73000);
    }
};

QTEST_MAIN(tst_TripReportsThreeTier)
#include "tst_TripReportsThreeTier.moc"
