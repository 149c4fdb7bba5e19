/*
 * Runs one reservation-card scenario against a database of each SQL engine, with a client logged
 * in to a single server shared by the data rows. Setup builds a login database, agency, clerk and
 * alias per engine and then starts the server, so the aliases exist before a client logs in. The
 * scenario inserts its starting rows with direct SQL, edits them through the client module's data
 * sets, saves, and reads the result back with direct SQL. Because the checks bypass the client,
 * they show what reached the database and not what the data sets still hold. Teardown runs in the
 * reverse direction: server, pooled connections, databases.
 */
#include "../setup/SetupFixture.h"
#include "support/TestPasswords.h"
#include "framework/ThreeTierServer.h"

#include "proxy/TdmServerNewRescardClient.h"
#include "reservation/client/TDMLocalNewResCard.h"

// as an administrator: the card's client module reads and saves the nested
// record as in process (new travelers' keys, the masked card number), and
// the module's own methods answer, refusals with the server's text.
class tst_NewRescardThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by the engine's integer value, as is m_aliases, so that value has to be 0 or 1; a
    // further engine needs both arrays enlarged.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    TLoginFixture &Fixture(TSqlEngine e) { return *m_engines[int(e)]; }
    // Opens a connection of its own and joins the first column of each row with commas. No rows
    // gives an empty string, and further columns are ignored.
    QString Texts(TSqlEngine e, const QString &Sql)
    {
        auto c = Fixture(e).Db().Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        QStringList texts;
        for (const QVariantList &r : t->SelectRows(Sql))
            texts << r.value(0).toString();
        return texts.join(QLatin1Char(','));
    }
    // QVariantMap iterates in key order, so fields are set alphabetically and not in the order the
    // caller wrote them.
    static void Append(TClientDataSet &Ds, const QVariantMap &Values)
    {
        Ds.Append();
        for (auto it = Values.begin(); it != Values.end(); ++it)
            Ds.FieldByName(it.key())->SetValue(it.value());
        Ds.Post();
    }

private slots:
    void initTestCase()
    {
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("RESCARD3"));
            TThreeTierServer::AddAgency(*f, 1);
            TThreeTierServer::AddClerk(*f, QStringLiteral("CARDADMIN"), kRight, 1, 2);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
            // Keys drawn from these sequences start at 1000, clear of the fixed keys such as 1, 20
            // and 90 that the scenario inserts by hand.
            for (const char *g : {"RescardNo_Generator", "RESCARDPASSENGERNO_GENERATOR", "RESERVATIONNO_GENERATOR",
                                  "RESRVTNPASSENGERNO_GENERATOR"})
                f->Exec(QStringLiteral("alter sequence %1 restart with 1000").arg(QLatin1String(g)));
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        m_server.reset();
        // The count is taken once and run down, so the loop ends even if a release leaves the
        // pool's count unchanged.
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        for (auto &f : m_engines)
            f.reset();
    }

    void cardOverTheServer_data() { EngineRows(); }
    void cardOverTheServer()
    {
        QFETCH(TSqlEngine, engine);
        TLoginFixture &f = Fixture(engine);
        // The rows form a chain: card 1, reservation 20, provider 40, segment 50, with booking 90
        // on the reservation. Reading startCity as NBO later therefore needs the load to reach the
        // deepest level.
        f.Exec("insert into ResCard (ResCardNo, Agency_LinkNo, Profile_LinkNo, TripTitle) values (1, 1, 100, 'Safari')");
        f.Exec("insert into RESCARDRESERVATION (ReservationNo, Agency_LinkNo, ResCard_LinkNo, Vendor_LinkNo, "
               "TravelCategory_LinkNo) values (20, 1, 1, 200, 4)");
        f.Exec("insert into ResCardProvider (ProviderNo, Agency_LinkNo, Reservation_LinkNo, ServiceProviderName) values "
               "(40, 1, 20, 'Camp')");
        f.Exec("insert into ResCardSegment (ResCardSegmentNo, Agency_LinkNo, Provider_LinkNo, StartCity) values (50, 1, "
               "40, 'NBO')");
        f.Exec("insert into Booking (BookingNo, Agency_LinkNo, Reservation_LinkNo, ClientPayStatus_LinkCode, TotalFare) "
               "values (90, 1, 20, 'V', 5000)");

        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("CARDADMIN"), kRight);
        auto card = TDMBaseLocalDatasnap::Create<TDMLocalNewResCard>(&client->Connection);
        // Without this check the rest could pass against an in-process module and prove nothing
        // about the server.
        QVERIFY(!card->LocalAppServer());
        card->LoadRecord(1, QStringLiteral("recNo"), false);
        QCOMPARE(card->MainQueryDataset()->FieldByName(QStringLiteral("tripTitle"))->AsString(), QStringLiteral("Safari"));
        QCOMPARE(card->cdsProvItin().FieldByName(QStringLiteral("startCity"))->AsString(), QStringLiteral("NBO"));

        // Both keys are drawn before anything is saved, so the reservation's passenger row can
        // refer to the second traveler while that traveler is still unsaved.
        const qint64 first = card->RecNoIndex(), second = card->RecNoIndex();
        Append(card->cdsResPass(), {{"resCardPassengerNo", first}, {"passName", "First/Ann"}});
        Append(card->cdsResPass(), {{"resCardPassengerNo", second}, {"passName", "Second/Bob"}});
        card->cdsResvtn().Edit();
        card->cdsResvtn().FieldByName(QStringLiteral("pay1PayMethod_LinkNo"))->SetAsInteger(3);
        card->cdsResvtn().FieldByName(QStringLiteral("pay1CheckCCNo"))->SetAsString(QStringLiteral("4111111111111111"));
        card->cdsResvtn().Post();
        Append(card->cdsResvtnPass(), {{"resrvtnPassengerNo", card->RecNoIndex()}, {"resCardPassenger_LinkNo", second}});
        card->ApplyUpdates(QStringLiteral("ResCard"));
        // Joining to the name keeps the check independent of the final key values; a link to the
        // wrong traveler would give First/Ann.
        QCOMPARE(Texts(engine, QStringLiteral("select P.PassName from ResrvtnPassengers X join ResCardPassengers P on "
                                              "P.ResCardPassengerNo=X.ResCardPassenger_LinkNo where "
                                              "X.Reservation_LinkNo=20")),
                 QStringLiteral("Second/Bob"));
        // Of the sixteen digits entered, the first two and last four remain in the stored text.
        QCOMPARE(Texts(engine, QStringLiteral("select Pay1CheckCCNo || '/' || CCDataMasked from RESCARDRESERVATION "
                                              "where ReservationNo=20")),
                 QStringLiteral("41-XXXX-1111/N"));

        TdmServerNewRescardClient methods(client->Connection.TransportClient(), false);
        QCOMPARE(methods.GetRescardLinkNoFromReservation(20), qint64(1));
        // An unknown reservation is answered with -1, not with an error.
        QCOMPARE(methods.GetRescardLinkNoFromReservation(999), qint64(-1));
        // The only booking is client-voided.
        QVERIFY(!methods.IsReservationInvoiced(20));
        methods.DoDummyRescardUpdate(1);
        QCOMPARE(Texts(engine, QStringLiteral("select DateChangeFlag from ResCard where ResCardNo=1")), QStringLiteral("1"));
        // A voided booking still keeps the card.
        QCOMPARE(RaisedText([&] { methods.DeleteRescard(1); }),
                 QStringLiteral("Invoices exist for this record. Cannot delete this record."));
        // With the booking gone, the same call that was just refused has to succeed.
        f.Exec("delete from Booking");
        methods.DeleteRescard(1);
        // The five tables sit at different depths below the card, so five zeros show that the
        // delete reached the nested rows too.
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from ResCard union all select count(*) from "
                                              "RESCARDRESERVATION union all select count(*) from ResrvtnPassengers "
                                              "union all select count(*) from ResCardPassengers union all select "
                                              "count(*) from ResCardSegment")),
                 QStringLiteral("0,0,0,0,0"));
    }
};

QTEST_GUILESS_MAIN(tst_NewRescardThreeTier)
#include "tst_NewRescardThreeTier.moc"
