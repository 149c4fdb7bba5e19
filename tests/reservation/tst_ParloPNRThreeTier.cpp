/*
 * Runs Qt tests of two XML converters, ParseParloGetReservationXmlToOndreviaXml and
 * ParseParloWebServicesXmlToOndreviaXml, against the database engines of the test set.
 * initTestCase has to call UseRegistryIn first, then fill a login database and an alias per
 * engine, and start the one application server last; cleanupTestCase takes these down with the
 * server first. A test takes its engine from its data row, logs in as CLERK under that engine's
 * alias and calls through TdmLocalParloPNR or the proxy TdmServerParloPNRClient. The answer is
 * compared with a golden file, with the parser's own card or with a conversion made directly in
 * the test.
 */
#include "../setup/SetupFixture.h"
#include "support/TestPasswords.h"
#include "framework/ThreeTierServer.h"

#include "foundation/log/DebugLog.h"
#include "proxy/TdmServerParloPNRClient.h"
#include "reservation/client/TdmLocalParloPNR.h"
#include "reservation/server/TdmServerParloPNR.h"
#include "reservation/server/itinerary/TParsePNRFuncs.h"
#include "reservation/server/pnr/TPnrRescard.h"

#include <QFile>

#include <thread>

namespace
{

// Gives an empty text when the file cannot be opened, so a caller has to notice that itself.
// sameTextEverywhere tests for it outright; in concurrentConversions an empty text would convert
// to the same empty card for each agency and fail the count of five distinct cards.
QString Read(const QString &Name)
{
    QFile f(qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/tests/reservation/") + Name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The tax codes of one agency: the quote's "USD" taxes go to a different
// tax, or to GST, for each of five; the country of the sixth turns GST off.
struct TTaxCodes
{
    QString Tax1, Tax2, Tax3, Tax4, GST;
    // With 2 the GST codes are in use; CodesFor sets 1 for a single agency.
    qint16 Country = 2;
};

// The remainder picks the field: I = 7 gives 7 % 5 = 2, so Tax3 holds the codes. 0 to 4 cover the
// five fields, and 6 and 7 repeat the cards of 1 and 2.
TTaxCodes CodesFor(int I)
{
    TTaxCodes c;
    QString *fields[] = {&c.Tax1, &c.Tax2, &c.Tax3, &c.Tax4, &c.GST};
    *fields[I % 5] = QStringLiteral("XT USD");
    // As 5 % 5 = 0 the codes were just put into Tax1. They move to GST, which country 1 does not
    // use, so the USD taxes have to land in Tax2. The card is then that of I = 1, though the codes
    // and the country differ.
    if (I == 5) {
        c.GST = c.Tax1;
        c.Tax1.clear();
        c.Tax2 = QStringLiteral("USD");
        c.Country = 1;
    }
    return c;
}
} // namespace

// Reservation XML converted on the application server: the client module
// in process and over loopback, and the server class called by any client,
// give the same card text; errors reach the caller with the parser's text;
// conversions with different tax codes run side by side.
class tst_ParloPNRThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by the number of the engine, which must therefore be 0 or 1. An engine that
    // TestDatabases::Engines() does not list keeps a null pointer here, and Fixture() dereferences
    // without asking.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    TLoginFixture &Fixture(TSqlEngine e) { return *m_engines[int(e)]; }

private slots:
    void initTestCase()
    {
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("PARLOPNR3"));
            TThreeTierServer::AddAgency(*f, 1);
            TThreeTierServer::AddUser(*f, QStringLiteral("CLERK"), kRight, 1);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The server may still hold connections to the engines' databases, so it goes before the
        // pools, and the fixtures with the databases go last.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void sameTextEverywhere_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("getReservation");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("golden");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "GetReservation"))
                << e << true << "data/GetReservationStl19.xml" << "golden/GetReservationRescard.xml";
            QTest::newRow(qPrintable(n + "web services"))
                << e << false << "data/WebServicesItinerary.xml" << "";
        }
    }
    void sameTextEverywhere()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, getReservation);
        QFETCH(QString, input);
        QFETCH(QString, golden);
        const QString xml = Read(input);
        QString expected = golden.isEmpty() ? QString() : Read(golden);
        if (golden.isEmpty()) {
            // The web-services parser's own card of the same codes.
            TPnrRescard card;
            TParsePNRFuncs().ParseParloWebServicesXml(xml, QStringLiteral("US"), QStringLiteral("ZP"), {}, {},
                                                      QStringLiteral("XG"), 2, card);
            expected = card.ToOndreviaXml();
        }
        // An empty input gives an empty card without an error, so two unreadable files would
        // compare as equal further down. This check keeps that from passing.
        QVERIFY(!xml.isEmpty() && expected.contains(QLatin1String("<RESERVATION>")));
        // Both routes run the same calls with the same codes on the same class of module; only the
        // connection under the module differs.
        const auto convert = [&](TdmLocalParloPNR &Dm) {
            return getReservation
                       ? Dm.ParseParloGetReservationXmlToOndreviaXml(xml, QStringLiteral("US"), QStringLiteral("ZP"),
                                                                     {}, {}, QStringLiteral("XG"), 2)
                       : Dm.ParseParloWebServicesXmlToOndreviaXml(xml, QStringLiteral("US"), QStringLiteral("ZP"), {},
                                                                  {}, QStringLiteral("XG"), 2);
        };
        TSetupSession local(Fixture(engine).Db(), 1);
        auto inProcess = TDMBaseLocalDatasnap::Create<TdmLocalParloPNR>(local.Connection.get());
        // Together with the null check on the remote module this proves which route was taken.
        // Without the two checks both comparisons could run in process and still succeed.
        QVERIFY(inProcess->LocalAppServer() != nullptr);
        QCOMPARE(convert(*inProcess), expected);

        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("CLERK"), kRight);
        auto remote = TDMBaseLocalDatasnap::Create<TdmLocalParloPNR>(&client->Connection);
        QVERIFY(remote->LocalAppServer() == nullptr);
        QCOMPARE(convert(*remote), expected);

        // Calls the server's methods without TdmLocalParloPNR in between, so a difference made by
        // that module would show up here.
        TdmServerParloPNRClient methods(client->Connection.TransportClient(), false);
        const QString direct = getReservation ? methods.ParseParloGetReservationXmlToOndreviaXml(
                                                    xml, QStringLiteral("US"), QStringLiteral("ZP"), {}, {},
                                                    QStringLiteral("XG"), 2)
                                              : methods.ParseParloWebServicesXmlToOndreviaXml(
                                                    xml, QStringLiteral("US"), QStringLiteral("ZP"), {}, {},
                                                    QStringLiteral("XG"), 2);
        QCOMPARE(direct, expected);
        // An empty text is no error and gives an empty text.
        QCOMPARE(methods.ParseParloGetReservationXmlToOndreviaXml({}, {}, {}, {}, {}, {}, 1), QString());
        QCOMPARE(methods.ParseParloWebServicesXmlToOndreviaXml({}, {}, {}, {}, {}, {}, 1), QString());
    }

    void errorsReachTheCaller_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("xml");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // The same file converts well in sameTextEverywhere, but with the web-services
            // converter; the GetReservation one has to refuse it.
            QTest::newRow(qPrintable(n + "web-services itinerary")) << e << Read(QStringLiteral("data/WebServicesItinerary.xml"));
            QTest::newRow(qPrintable(n + "another root")) << e << QStringLiteral("<OTA_AirBookRS/>");
        }
    }
    void errorsReachTheCaller()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, xml);
        const QString message = QStringLiteral("Not a valid GetReservationRS XML");
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("CLERK"), kRight);
        auto remote = TDMBaseLocalDatasnap::Create<TdmLocalParloPNR>(&client->Connection);
        const QString raised =
            RaisedText([&] { remote->ParseParloGetReservationXmlToOndreviaXml(xml, {}, {}, {}, {}, {}, 1); });
        // Only contained, because the text may arrive with more around it after the trip through
        // the connection. The server class called directly, at the end of the test, must raise
        // exactly this message.
        QVERIFY2(raised.contains(message), qPrintable(raised));
        QVERIFY(DebugLog().LogList().contains(QStringLiteral("TParloGetReservation.ParseGetReservationXML Error: ") +
                                              message));
        // The connection stays usable after the refusal.
        QCOMPARE(remote->ParseParloGetReservationXmlToOndreviaXml(
                     QStringLiteral("<GetReservationRS><Reservation/></GetReservationRS>"), {}, {}, {}, {}, {}, 1),
                 QStringLiteral("<RESCARDLIST><RESCARD><DATEFORMAT>MMDDYYYY</DATEFORMAT><PASSENGERLIST/>"
                                "<RESERVATIONLIST/></RESCARD></RESCARDLIST>"));
        TdmServerParloPNR server;
        QCOMPARE(RaisedText([&] { server.ParseParloGetReservationXmlToOndreviaXml(xml, {}, {}, {}, {}, {}, 1); }),
                 message);
    }

    void concurrentConversions_data() { EngineRows(); }
    void concurrentConversions()
    {
        QFETCH(TSqlEngine, engine);
        constexpr int kCalls = 8;
        const QString xml = Read(QStringLiteral("data/GetReservationStl19.xml"));
        // Each agency's card, converted alone.
        TdmServerParloPNR alone;
        QStringList expected;
        for (int i = 0; i < kCalls; ++i) {
            const TTaxCodes c = CodesFor(i);
            expected << alone.ParseParloGetReservationXmlToOndreviaXml(xml, c.Tax1, c.Tax2, c.Tax3, c.Tax4, c.GST,
                                                                       c.Country);
        }
        // Eight agencies but five different cards: 5 and 6 match 1, and 7 matches 2. If the codes
        // had no effect there would be one card, and a mix-up between threads could not be seen.
        QCOMPARE(QSet<QString>(expected.begin(), expected.end()).size(), 5);

        // Logged in one after the other before a thread starts, one client per thread, so no two
        // threads use the same connection.
        std::vector<std::unique_ptr<TThreeTierServer::TClient>> clients;
        for (int i = 0; i < kCalls; ++i)
            clients.push_back(m_server->LogIn(m_aliases[int(engine)], QStringLiteral("CLERK"), kRight));
        // Each thread appends only to its own element and the array never moves, so no lock is
        // needed; the test reads it after the joins.
        QStringList got[kCalls];
        std::vector<std::thread> threads;
        for (int i = 0; i < kCalls; ++i)
            threads.emplace_back([&, i] {
                TdmServerParloPNRClient methods(clients[i]->Connection.TransportClient(), false);
                const TTaxCodes c = CodesFor(i);
                for (int round = 0; round < 5; ++round) {
                    // An exception that leaves a thread's function ends the whole process. Stored
                    // as a result, its text instead fails the comparison with the expected card.
                    try {
                        got[i] << methods.ParseParloGetReservationXmlToOndreviaXml(xml, c.Tax1, c.Tax2, c.Tax3, c.Tax4,
                                                                                   c.GST, c.Country);
                    } catch (const std::exception &e) {
                        got[i] << QString::fromUtf8(e.what());
                    }
                }
            });
        // The joins come before the comparisons because a failed QCOMPARE returns at once, and
        // destroying a thread that is still joinable terminates the program.
        for (auto &t : threads)
            t.join();
        for (int i = 0; i < kCalls; ++i) {
            QCOMPARE(got[i].size(), 5);
            for (const QString &text : got[i])
                QCOMPARE(text, expected.at(i));
        }
    }
};

QTEST_GUILESS_MAIN(tst_ParloPNRThreeTier)
#include "tst_ParloPNRThreeTier.moc"
