/*
 * Queries a flight manifest and the market shares of city pairs through an application server,
 * once for each engine row. initTestCase starts the server with the filled trip books, and remote
 * logs in and runs the two data modules one after the other over that connection. Each module is
 * prepared, given its parameters and then run, in that order, before its datasets are read.
 */
#include "TripFixture.h"
#include "support/TestPasswords.h"
#include "framework/ThreeTierBooks.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "statements/ui/TDMLocalCityPair.h"
#include "statements/ui/TDMLocalDepartArriveManifest.h"

#include <QtTest>

// The manifest's flights with their nested passengers and the market
// shares through the application server, of the clerk's agency only.
class tst_TripReportsThreeTier : public QObject
{
    Q_OBJECT

    TThreeTierBooks m_books;

private slots:
    void initTestCase()
    {
        m_books.Start(QStringLiteral("TRIP3"), QStringLiteral("TRIPCLERK"), kRight,
                      [](const TThreeTierBooks::TExec &Exec) { TTripFixture::Fill(Exec); });
    }
    void cleanupTestCase() { m_books.Stop(); }

    void remote_data() { EngineRows(); }
    void remote()
    {
        QFETCH(TSqlEngine, engine);
        auto login = m_books.Server().LogIn(m_books.Alias(engine), QStringLiteral("TRIPCLERK"), kRight);
        auto manifest = TDMBaseLocalDatasnap::Create<TDMLocalDepartArriveManifest>(&login->Connection);
        // Makes sure the rows come from the server and not from an in-process module.
        QVERIFY(!manifest->LocalAppServer());
        manifest->PrepareQuery();
        TParams &p = manifest->GetParams();
        p.ParamByName(QStringLiteral("Type")).SetAsInteger(1);
        p.ParamByName(QStringLiteral("FlightNo")).SetAsString(QStringLiteral("100"));
        p.ParamByName(QStringLiteral("FlightFromDate")).SetAsDateTime(TTripFixture::At(10, 0));
        manifest->RunQuery();
        QCOMPARE(manifest->GetMainQueryDataset()->RecordCount(), 1);
        QStringList names;
        // The passengers sit in a dataset of their own beside the flight. The list compare below
        // also checks their order, ADAMS before ZED.
        for (manifest->DetailCDS.First(); !manifest->DetailCDS.Eof(); manifest->DetailCDS.Next())
            names << manifest->DetailCDS.FieldByName(QStringLiteral("PassengerName"))->AsString();
        QCOMPARE(names, QStringList({"ADAMS/AMY", "ZED/ZOE"}));

        auto pairs = TDMBaseLocalDatasnap::Create<TDMLocalCityPair>(&login->Connection);
        pairs->PrepareQuery();
        TParams &c = pairs->GetParams();
        c.ParamByName(QStringLiteral("Format")).SetAsInteger(2);
        c.ParamByName(QStringLiteral("ValidatingCarrier")).SetAsString(QStringLiteral("AA"));
        pairs->RunQuery();
        // The shares are read from this dataset, not from the main query's. It is a member of the
        // module, so the reference is good as long as pairs lives.
        TClientDataSet &m = pairs->MarketShareDataset;
        m.First();
        QCOMPARE(m.RecordCount(), 2);
        QCOMPARE(m.FieldByName(QStringLiteral("CityPair"))->AsString(), QStringLiteral("JFK/LAX"));
        // The two counts differ, 5 for the pair and 3 in ALSegCount, so mixing them up would fail
        // here.
        QCOMPARE(m.FieldByName(QStringLiteral("CityPairSegCount"))->AsInteger(), 5);
        QCOMPARE(m.FieldByName(QStringLiteral("ALSegCount"))->AsInteger(), 3);
        QCOMPARE(m.FieldByName(QStringLiteral("CityPairAmount"))->AsCurrency(), 73000);
    }
};

QTEST_MAIN(tst_TripReportsThreeTier)
#include "tst_TripReportsThreeTier.moc"
