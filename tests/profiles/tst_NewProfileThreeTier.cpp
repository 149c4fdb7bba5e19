/*
 * Sends a new profile from a logged-in client to an application server and checks the outcome from
 * three sides: SQL straight on the database, a second client that loads the saved record, and a
 * proxy that calls the module's methods. Setup prepares a database, agency, user and alias for an
 * engine before it starts the server, and cleanup goes the opposite way. Until the save returns a
 * real key, the nested rows are tied together by provisional numbers.
 */
#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "setup/SetupFixture.h"

#include "framework/client/TDMLocalBaseUpdateDataset.h"
#include "platform/RegistryStore.h"
#include "proxy/TdmServerNewProfileClient.h"
#include "support/NestedRows.h"

#include <QTemporaryDir>
#include <QtTest>

using NestedRows::Column;
using NestedRows::Nested;

namespace
{

// The newer profile module as a plain record client sees it.
class TNewProfileRecord : public TDMLocalBaseUpdateDataset
{
    // The second name selects the server module that this client loads from and saves to; the
    // class adds no behaviour of its own.
    VESKO_CLIENT_DM("TNewProfileRecord", "TDMServerNewProfile")
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;
};

// Appends one row and leaves it current, which matters when a nested dataset of that row is opened
// next. QVariantMap sorts its keys, so the fields are set in key order and not in the order
// written at the call.
void AddRow(TClientDataSet &Ds, const QVariantMap &Values)
{
    Ds.Append();
    for (auto it = Values.cbegin(); it != Values.cend(); ++it)
        Ds.FieldByName(it.key())->SetValue(it.value());
    Ds.Post();
}
} // namespace

// The newer profile module through the application server on loopback: a
// clerk saves a new profile with a card and a traveler with a card and
// reads it back with masked numbers only; the module's own methods answer
// over the wire.
class tst_NewProfileThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by the engine's enum value, as m_aliases is, so the engine values must stay 0 and 1.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    TLoginFixture &Fixture(TSqlEngine e) { return *m_engines[int(e)]; }
    // Reads on a connection of its own in a read-only transaction, past the application server, so
    // it sees what was really committed.
    QString Texts(TSqlEngine e, const QString &Sql)
    {
        auto c = Fixture(e).Db().Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        QStringList texts;
        for (const QVariantList &r : t->SelectRows(Sql))
            texts << r.value(0).toString();
        return texts.join(QLatin1Char(','));
    }

private slots:
    void initTestCase()
    {
        TThreeTierServer::UseRegistryIn(m_dir);
        // The user, the right and the alias are in place before the server is created, so it
        // starts with logins that can already be served.
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("NEWPROF3"));
            TThreeTierServer::AddAgency(*f, 1);
            const qint64 clerk = TThreeTierServer::AddUser(*f, QStringLiteral("NEWPROFCLERK"), kRight, 1);
            // Profile level 2: read, write and delete.
            f->Exec("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, FieldIntValue, Agency_LinkNo) "
                    "values (:U, 5102, 0, 2, 1)",
                    {{"U", clerk}});
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The server goes first, then the pooled connections and the databases last, so nothing
        // still holds a connection to a database when its fixture is released.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void saveAndRead_data() { EngineRows(); }
    void saveAndRead()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("NEWPROFCLERK"), kRight);
        auto writer = TDMBaseLocalDatasnap::Create<TNewProfileRecord>(&client->Connection);
        // With a local app server the calls would not cross the connection, and the rest of the
        // test would prove nothing about the wire.
        QVERIFY(!writer->LocalAppServer());
        const qint64 provisional = writer->LoadRecord(-1, QStringLiteral("recNo"), false);
        TClientDataSet &profile = *writer->MainQueryDataset();
        profile.FieldByName(QStringLiteral("profileNo"))->SetAsLargeInt(provisional);
        profile.FieldByName(QStringLiteral("profileType_LinkCode"))->SetAsString(QStringLiteral("C"));
        profile.FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("Remote Ltd"));
        profile.Post();
        AddRow(Nested(profile, "card"),
               {{"CCNo", -10}, {"profile_LinkNo", provisional}, {"cardType_LinkNo", 0}, {"CCNumber", "4111111111111111"}});
        TClientDataSet &travelers = Nested(profile, "passenger");
        AddRow(travelers, {{"passengerNo", -11}, {"profile_LinkNo", provisional}, {"name", "Rae Moss"}});
        // This opens the cards of the current traveler, the row just added. Its passenger_LinkNo
        // of -11 repeats that traveler's provisional number, which is how the card finds its owner
        // on saving.
        AddRow(Nested(travelers, "passengerCard"),
               {{"CCNo", -12}, {"passenger_LinkNo", -11}, {"cardType_LinkNo", 0}, {"CCNumber", "5500000000000004"}});
        const qint64 key = writer->ApplyUpdates(QStringLiteral("profile"));
        QVERIFY(key > 0);
        QCOMPARE(Texts(engine, QStringLiteral("select Name from Profile where ProfileNo=%1").arg(key)), QStringLiteral("Remote Ltd"));
        // Finds one card through its profile link and one through the traveler's link to the
        // profile. A count of 2 means that both have an enciphered number stored.
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from CC where CCDataMasked='N' and NumberEncrypt is not null "
                                              "and (Profile_LinkNo=%1 or Passenger_LinkNo in (select Passenger_LinkNo from "
                                              "ProfilePassenger where Profile_LinkNo=%1))")
                                   .arg(key)),
                 QStringLiteral("2"));

        // A second client is used so that the values come from the server and not from rows the
        // writer still has in memory.
        auto reader = TDMBaseLocalDatasnap::Create<TNewProfileRecord>(&client->Connection);
        QCOMPARE(reader->LoadRecord(key, QStringLiteral("recNo"), false), key);
        TClientDataSet &read = *reader->MainQueryDataset();
        QCOMPARE(read.FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("Remote Ltd"));
        // Both conditions are needed: the full number 4111111111111111 also ends in 1111, and the
        // X run is what shows that it was masked.
        const QString profileCard = Column(Nested(read, "card"), "CCNumber");
        QVERIFY2(profileCard.endsWith(QLatin1String("1111")) && profileCard.contains(QLatin1String("XXXX")),
                 qPrintable(profileCard));
        TClientDataSet &readTravelers = Nested(read, "passenger");
        QCOMPARE(Column(readTravelers, "name"), QStringLiteral("Rae Moss"));
        const QString travelerCard = Column(Nested(readTravelers, "passengerCard"), "CCNumber");
        QVERIFY2(travelerCard.endsWith(QLatin1String("0004")) && travelerCard.contains(QLatin1String("XXXX")),
                 qPrintable(travelerCard));

        // The module's own methods over the wire, in-out texts included.
        TdmServerNewProfileClient methods(client->Connection.TransportClient(), false);
        // The lines are tab-separated with the number after a leading tab. The profile's own card
        // comes first with an empty traveler name, hence two tabs in a row, while the other card
        // is followed by Rae Moss.
        const QString lines = methods.GetCCNumbers(key, 0);
        QVERIFY2(lines.startsWith(QLatin1Char('\t') + profileCard + QLatin1String("\t\t")), qPrintable(lines));
        QVERIFY2(lines.contains(QLatin1Char('\t') + travelerCard + QLatin1String("\tRae Moss\t")), qPrintable(lines));
        // The error text goes in filled and must come back empty, so the server's value really has
        // to replace the caller's.
        QString error = QStringLiteral("stale"), warning;
        methods.CheckDeleteProfile(key, error, warning);
        QCOMPARE(error, QString());
        QVERIFY2(warning.endsWith(QStringLiteral("Delete profile Remote Ltd?")), qPrintable(warning));
        // The server gave the traveler a new number on saving, so it is looked up in the database;
        // -11 was valid in the client's rows alone.
        QVERIFY(methods.TravelerToJSON(key, Texts(engine, QStringLiteral("select Passenger_LinkNo from ProfilePassenger "
                                                                         "where Profile_LinkNo=%1")
                                                              .arg(key))
                                                  .toLongLong())
                    .contains(QLatin1String("Rae Moss")));
    }
};

QTEST_GUILESS_MAIN(tst_NewProfileThreeTier)
#include "tst_NewProfileThreeTier.moc"
