/*
 * Sends profiles with nested travelers and cards through a three-tier server to the test database
 * of each engine, and checks the result with direct SQL. One server object serves both test
 * methods, while each engine has its own login fixture and alias, made once in initTestCase. A
 * test empties the profile tables, logs in as one of two users, opens the provider's data set and
 * applies rows that carry temporary negative keys. The number returned by that save is then the
 * key for the reopening and for the single-purpose calls that follow.
 */
#include "../setup/SetupFixture.h"
#include "support/TestPasswords.h"
#include "framework/ThreeTierServer.h"

#include "framework/client/TRemoteServerModuleChannel.h"
#include "platform/RegistryStore.h"
#include "proxy/TdmServerProfileClient.h"
#include "support/NestedRows.h"

#include <QTemporaryDir>

using NestedRows::Nested;

// with the profile right saves a new profile with its traveler and card
// through the provider and reads it back without the full number; a user
// who may only read profiles keeps nothing; the single-purpose methods
// answer with their in-out arguments, 64-bit numbers and refusals as in
// process.
class tst_ProfileRecordThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by the integer value of TSqlEngine, as m_aliases is. An entry stays null until
    // initTestCase has filled it, so Fixture may be called only for an engine that was set up
    // there.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    TLoginFixture &Fixture(TSqlEngine e) { return *m_engines[int(e)]; }
    // Joins the first column of each row with commas: a count comes back as text such as "1", and
    // no rows give an empty string. It queries the fixture's database directly, so a check does
    // not depend on what the provider reports.
    QString Texts(TSqlEngine e, const QString &Sql)
    {
        auto c = Fixture(e).Db().Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        QStringList texts;
        for (const QVariantList &r : t->SelectRows(Sql))
            texts << r.value(0).toString();
        return texts.join(QLatin1Char(','));
    }
    // Empties the tables the tests write and leaves UserSecurityItem alone, so the rights given in
    // initTestCase survive from one test to the next.
    void Reset(TSqlEngine e)
    {
        for (const char *t : {"ProfilePassenger", "Passenger", "CC", "Communication", "Address", "Marketing", "Booking",
                              "ChangeLog", "Profile"})
            Fixture(e).Exec(QStringLiteral("delete from %1").arg(QLatin1String(t)));
    }
    // A QVariantMap is walked in key order, so the fields are set alphabetically and not as the
    // caller wrote them. NewProfile takes the nested set straight after the post, while the new
    // row is the current one.
    static void AddRow(TClientDataSet &Ds, const QVariantMap &Values)
    {
        Ds.Append();
        for (auto it = Values.cbegin(); it != Values.cend(); ++it)
            Ds.FieldByName(it.key())->SetValue(it.value());
        Ds.Post();
    }
    // The parameters are fetched from the provider before RecNo is set, because ParamByName needs
    // them to be there. Closing first lets the same data set be opened again for another number.
    static void Open(TRemoteServerModuleChannel &Channel, TClientDataSet &Ds, qint64 RecNo)
    {
        Ds.Close();
        Channel.ProviderFetchParams(Ds);
        Ds.Params().ParamByName(QStringLiteral("RecNo")).SetAsLargeInt(RecNo);
        Channel.ProviderOpen(Ds);
    }
    // The negative keys tie the new rows together until the server gives real ones: the traveler
    // -2 points at profile -1, and the card -3 points at traveler -2. Each parent row is posted
    // before its nested set is filled.
    static void NewProfile(TClientDataSet &Ds)
    {
        AddRow(Ds, {{"ProfileNo", -1}, {"ProfileType_LinkCode", "C"}, {"Name", "Acme"}, {"InterfaceID", "ACME"}});
        TClientDataSet &travelers = Nested(Ds, "PassengerQuery");
        AddRow(travelers, {{"PassengerNo", -2}, {"Profile_LinkNo", -1}, {"Name", "Jo Smith"}, {"IsPrimary", "Y"}});
        AddRow(Nested(travelers, "PassengerCardQuery"),
               {{"CCNo", -3}, {"Passenger_LinkNo", -2}, {"CardType_LinkNo", 0}, {"CCNumber", "4111111111111111"}});
    }

private slots:
    void initTestCase()
    {
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("PROFREC3"));
            TThreeTierServer::AddAgency(*f, 1);
            const qint64 clerk = TThreeTierServer::AddUser(*f, QStringLiteral("PROFCLERK"), kRight, 1);
            const qint64 reader = TThreeTierServer::AddUser(*f, QStringLiteral("PROFREADER"), kRight, 1);
            // Both users are created with the same kRight, so this level is what sets them apart:
            // with 2 the save goes through, with 0 it is refused.
            for (const auto &[user, level] : {std::pair{clerk, 2}, std::pair{reader, 0}})
                f->Exec("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, FieldIntValue, "
                        "Agency_LinkNo) values (:U, 5102, 0, :L, 1)",
                        {{"U", user}, {"L", level}});
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The server goes first, then the pooled connections, and the fixtures last.
        m_server.reset();
        // The count is read once per pool, so the loop ends after that many releases whatever each
        // one leaves behind.
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        for (auto &f : m_engines)
            f.reset();
    }

    void saveAndRead_data() { EngineRows(); }
    void saveAndRead()
    {
        QFETCH(TSqlEngine, engine);
        Reset(engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("PROFCLERK"), kRight);
        TRemoteServerModuleChannel channel(*client->Connection.TransportClient(), QStringLiteral("TdmServerProfile"));
        TClientDataSet profile;
        // -1 matches no profile: the set opens empty but with its fields, ready for NewProfile.
        Open(channel, profile, -1);
        QCOMPARE(profile.RecordCount(), 0);
        NewProfile(profile);
        // The text differs by engine and from the one in the refused save, so no two saves in this
        // class share it.
        const qint64 recNo = channel.ProviderApplyUpdates(profile, QStringLiteral("save-%1").arg(int(engine)));
        QCOMPARE(QString::number(recNo), Texts(engine, QStringLiteral("select ProfileNo from Profile")));
        // The count is 1 only if the server replaced the temporary keys in all the link columns; a
        // link still holding -1 or -2 would drop out of the join.
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from CC c join Passenger p on p.PassengerNo=c.Passenger_LinkNo "
                                              "join ProfilePassenger pp on pp.Passenger_LinkNo=p.PassengerNo where "
                                              "pp.Profile_LinkNo=%1")
                                   .arg(recNo)),
                 QStringLiteral("1"));

        // Reopening replaces the rows typed above with what the server sends, so the nested sets
        // are fetched anew as well.
        Open(channel, profile, recNo);
        QCOMPARE(profile.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Acme"));
        TClientDataSet &travelers = Nested(profile, "PassengerQuery");
        QCOMPARE(travelers.RecordCount(), 1);
        TClientDataSet &cards = Nested(travelers, "PassengerCardQuery");
        QCOMPARE(cards.RecordCount(), 1);
        QVERIFY(cards.FieldByName(QStringLiteral("CCNumber"))->AsString() != QLatin1String("4111111111111111"));
        QCOMPARE(cards.FieldByName(QStringLiteral("NumberDecrypt"))->AsString(), QString());

        TdmServerProfileClient profiles(client->Connection.TransportClient(), false);
        QCOMPARE(profiles.FindProfileByID(QStringLiteral("ACME"), QStringLiteral("C"), false), recNo);
        QCOMPARE(profiles.FindProfileByID(QStringLiteral("NONE"), QStringLiteral("C"), false), qint64(-1));
        QVERIFY(profiles.CheckInterfaceID(QStringLiteral("ACME"), QStringLiteral("I"), recNo + 1));
        QVERIFY(!profiles.CheckInterfaceID(QStringLiteral("ACME"), QStringLiteral("V"), recNo + 1));
        // The starting values differ from the expected ones, so an argument that did not travel
        // back would show: 0 must become -1, and "stale" must become empty.
        qint32 rate1 = 0, rate2 = 0;
        QString id = QStringLiteral("stale");
        profiles.GetRateInfo(recNo + 100, rate1, rate2, id, 1);
        QCOMPARE(QString("%1/%2/%3").arg(rate1).arg(rate2).arg(id), QStringLiteral("-1/-1/"));
        // The expected text is built from the number the provider returned, so both ways of
        // reading the card have to mask it alike.
        const QString masked = cards.FieldByName(QStringLiteral("CCNumber"))->AsString();
        QCOMPARE(profiles.GetCCNumbers(recNo, 0), QStringLiteral("%1\t\tJo Smith").arg(masked));

        // Numbers above 32 bits travel whole; the list goes as text.
        QVariant list = QStringLiteral("%1,5000000000").arg(recNo);
        // 5000000000 exceeds 32 bits; cut to its low 32 bits it would be stored as 705032704. The
        // skipped count starts at -1 so that the expected 0 must come from the call, and the group
        // "vip" is stored in upper case.
        qint32 skipped = -1;
        profiles.AddRemoveGroups(list, QStringLiteral("vip"), QString(), skipped);
        QCOMPARE(skipped, 0);
        QCOMPARE(Texts(engine, QStringLiteral("select Profile_LinkNo from Marketing where MarketingValue='VIP' order by 1")),
                 QStringLiteral("%1,5000000000").arg(recNo));
        QVERIFY(!profiles.ProfileHasSingleLinkYPTravelers(qint64(5000000000)));

        // A booking that names the profile as its vendor blocks the deletion, even though this
        // profile is of type C.
        Fixture(engine).Exec(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Vendor_LinkNo) values (1, 1, %1)")
                                 .arg(recNo));
        QCOMPARE(RaisedText([&] { profiles.DeleteRecord(recNo); }),
                 QStringLiteral("Invoice Bookings exist for this Vendor Profile. Delete those Invoice Bookings before "
                                "deleting this Vendor Profile."));
        Fixture(engine).Exec(QStringLiteral("delete from Booking"));
        // With the booking gone the same call succeeds, and it takes the traveler's card along
        // with the profile.
        profiles.DeleteRecord(recNo);
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Profile")), QStringLiteral("0"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from CC")), QStringLiteral("0"));
    }

    void readOnlyUserKeepsNothing_data() { EngineRows(); }
    void readOnlyUserKeepsNothing()
    {
        QFETCH(TSqlEngine, engine);
        Reset(engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("PROFREADER"), kRight);
        TRemoteServerModuleChannel channel(*client->Connection.TransportClient(), QStringLiteral("TdmServerProfile"));
        TClientDataSet profile;
        Open(channel, profile, -1);
        NewProfile(profile);
        // The reader can open the set and fill it; the refusal comes when the updates are applied.
        // The two counts then show that not even part of the nested rows was kept.
        QCOMPARE(RaisedText([&] { channel.ProviderApplyUpdates(profile, QStringLiteral("refused-%1").arg(int(engine))); }),
                 QStringLiteral("No permission to insert/update profiles."));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Profile")), QStringLiteral("0"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Passenger")), QStringLiteral("0"));
    }
};

// No widgets are used, so the program runs without a GUI application object.
QTEST_GUILESS_MAIN(tst_ProfileRecordThreeTier)
#include "tst_ProfileRecordThreeTier.moc"
