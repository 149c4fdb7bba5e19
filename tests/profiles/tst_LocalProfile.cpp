#include "LocalProfileFixture.h"

#include "framework/client/TSessionValues.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalProfile.h"

#include <QDate>

using namespace ProfileRecordFixture;
using namespace LocalProfileFixture;

// The first-generation profile client module on the server module in
// process: the traveler display copies in the profile-level lists and their
// removal before a save, primary flags, new and copied profiles, linking a
// traveler of another profile, a client's agent list, the airline list, the
// group write and a card's full number asked of the server.
class tst_LocalProfile : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    static std::unique_ptr<TDMLocalProfile> Module(TSetupSession &S)
    {
        S.Database->KDVUserPermissions().ProfilePermissions = 2;
        return TDMBaseLocalDatasnap::Create<TDMLocalProfile>(S.Connection.get());
    }
    QString Texts(TSqlEngine E, const QString &Sql) { return m_dbs.Texts(E, Sql); }

    void Seed(TSqlEngine E) { SeedCardsAndPhones(m_dbs, E); }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("localprofile")); }
    void cleanupTestCase() { m_dbs.Clear(); }
    void init() { TSessionValues::Current().AppType = 1; }

    // Each traveler card and phone shows once more at profile level with the
    // traveler's name; hidden card types are neither shown nor copied; the
    // copies never reach the server, so an unchanged profile sends nothing.
    void travelerCopies_data() { EngineRows(); }
    void travelerCopies()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = Module(session);
        QCOMPARE(dm->LoadProfile(10, false), 10);
        QCOMPARE(Rows(dm->ProfileCCCDS(), {"CCNo", "TravelerName", "Passenger_LinkNo"}),
                 QStringLiteral("50/null/null 51/Ann Lee/20 52/Bo Ray/21"));
        QCOMPARE(Rows(dm->ProfileCommCDS(), {"CommNo", "TravelerName", "IsPrimary"}),
                 QStringLiteral("60/null/Y 61/Ann Lee/Y"));
        QCOMPARE(Rows(dm->ProfileAddressCDS(), {"AddressNo"}), QStringLiteral("70"));

        dm->RefreshTravelerChanges(20);
        QCOMPARE(Rows(dm->ProfileCCCDS(), {"CCNo", "TravelerName"}),
                 QStringLiteral("50/null 51/Ann Lee 52/Bo Ray"));

        QVERIFY(!dm->SaveProfile());
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from CC")), QStringLiteral("4"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Communication")), QStringLiteral("2"));
    }

    // A real change is sent, still without the copies.
    void saveSendsOwnRowsOnly_data() { EngineRows(); }
    void saveSendsOwnRowsOnly()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = Module(session);
        dm->LoadProfile(10, false);
        TClientDataSet &head = *dm->MainQueryDataset();
        head.Edit();
        head.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Acme Two"));
        head.Post();
        QVERIFY(dm->SaveProfile());
        QCOMPARE(Texts(engine, QStringLiteral("select Name from Profile where ProfileNo=10")), QStringLiteral("Acme Two"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from CC where Profile_LinkNo=10")), QStringLiteral("1"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Communication where Profile_LinkNo=10")),
                 QStringLiteral("1"));
    }

    // A new profile phone made primary: at profile level the traveler's copy
    // keeps its flag; otherwise every phone of the list is cleared.
    void primaryCommunication_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("profileLevel");
        QTest::addColumn<QString>("flags");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString name = e == TSqlEngine::Firebird ? QStringLiteral("firebird") : QStringLiteral("postgresql");
            QTest::newRow(qPrintable(name + QStringLiteral(" profile level"))) << e << true
                                                                               << QStringLiteral("60/N 61/Y new/Y");
            QTest::newRow(qPrintable(name + QStringLiteral(" whole list"))) << e << false
                                                                            << QStringLiteral("60/N 61/N new/Y");
        }
    }
    void primaryCommunication()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, profileLevel);
        QFETCH(QString, flags);
        Seed(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = Module(session);
        dm->LoadProfile(10, false);
        TClientDataSet &comm = dm->ProfileCommCDS();
        comm.Append();
        comm.FieldByName(QStringLiteral("CommType_LinkNo"))->SetAsInteger(1);
        comm.FieldByName(QStringLiteral("CommValue"))->SetAsString(QStringLiteral("555-0199"));
        comm.Post();
        dm->SetPrimaryCommunication(comm, profileLevel);
        QVERIFY(comm.FieldByName(QStringLiteral("CommNo"))->AsLargeInt() < 0);
        QCOMPARE(Rows(comm, {"CommNo", "IsPrimary"}).replace(Text(comm, "CommNo"), QStringLiteral("new")), flags);
    }

    // A new profile filled from another: the names and the first address
    // under a new key, no traveler; saved as one profile with one address.
    void copyProfile_data() { EngineRows(); }
    void copyProfile()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        m_dbs.ExecAll(engine, {
            QStringLiteral("update Profile set FirstName='Al', Rate1=250 where ProfileNo=10"),
            QStringLiteral("insert into Address (AddressNo, Agency_LinkNo, Profile_LinkNo, Address1, City) "
                           "values (72, 1, 10, '2 Back Lane', 'Nice')"),
        });
        TSetupSession session(m_dbs(engine), 1);
        auto dm = Module(session);
        // A profile shown before leaves no billing filter on the new one.
        dm->LoadProfile(10, false);
        const qint64 key = dm->NewProfile(QStringLiteral("I"), false);
        QVERIFY(key > 0 && key != 10 && key != 11);
        TClientDataSet &head = *dm->MainQueryDataset();
        QCOMPARE(head.FieldByName(QStringLiteral("CreationDate"))->AsDateTime(),
                 QDateTime(QDate::currentDate(), QTime(0, 0)));
        QCOMPARE(Rows(dm->ProfileAddressInstanceCDS(), {"AddrType_LinkNo"}), QStringLiteral("1 2 3"));

        dm->CopyProfile(10);
        QCOMPARE(Text(head, "Name"), QStringLiteral("Acme"));
        QCOMPARE(Text(head, "FirstName"), QStringLiteral("Al"));
        QCOMPARE(Text(head, "Rate1"), QStringLiteral("250"));
        QCOMPARE(Text(head, "ProfileType_LinkCode"), QStringLiteral("C"));
        QCOMPARE(dm->ProfileAddressCDS().RecordCount(), 1);
        QCOMPARE(Text(dm->ProfileAddressCDS(), "Address1"), QStringLiteral("9 Rue Haute"));
        QVERIFY(dm->ProfileAddressCDS().FieldByName(QStringLiteral("AddressNo"))->AsLargeInt() < 0);
        QCOMPARE(dm->ProfileAddressCDS().FieldByName(QStringLiteral("Profile_LinkNo"))->AsLargeInt(), key);
        QVERIFY(dm->ProfilePassengerCDS().IsEmpty());

        QVERIFY(dm->SaveProfile());
        const QString n = QString::number(key);
        QCOMPARE(Texts(engine, QStringLiteral("select Name from Profile where ProfileNo=") + n), QStringLiteral("Acme"));
        QCOMPARE(Texts(engine, QStringLiteral("select Address1 from Address where Profile_LinkNo=") + n),
                 QStringLiteral("9 Rue Haute"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from ProfilePassenger where Profile_LinkNo=") + n),
                 QStringLiteral("0"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Address where Profile_LinkNo=10")),
                 QStringLiteral("2"));
    }

    // A client's agents; 0 empties the list without loading anything (the
    // loaded profile and its pending edit stay).
    void agentOnlyDataset_data() { EngineRows(); }
    void agentOnlyDataset()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = Module(session);
        QCOMPARE(Rows(dm->GetAgentOnlyDataset(10), {"RecNo", "Agent_LinkNo"}), QStringLiteral("80/11"));
        TClientDataSet &head = *dm->MainQueryDataset();
        head.Edit();
        head.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Pending"));
        head.Post();
        QVERIFY(dm->GetAgentOnlyDataset(0).IsEmpty());
        QCOMPARE(Text(head, "Name"), QStringLiteral("Pending"));
        QVERIFY(head.ChangeCount() > 0);
    }

    // The group reaches every listed profile once.
    void addGroups_data() { EngineRows(); }
    void addGroups()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = Module(session);
        dm->AddGroupsToProfiles(QStringLiteral("vip"), {10, 11});
        dm->AddGroupsToProfiles(QStringLiteral("vip"), {10});
        QCOMPARE(Texts(engine, QStringLiteral("select Profile_LinkNo from Marketing where MarketingValue='VIP' "
                                              "order by Profile_LinkNo")),
                 QStringLiteral("10,11"));
    }

    // A traveler another profile holds, picked for this one: the row the
    // caller added takes that traveler's details, cards and phones, and
    // the save links it without a second traveler; a traveler the other
    // profile lacks changes nothing.
    void linkPassenger_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("traveler");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cards");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " held")) << e << qint64(21) << QStringLiteral("Bo Ray")
                                                  << QStringLiteral("52/XXXX3333");
            QTest::newRow(qPrintable(n + " not held")) << e << qint64(99) << QStringLiteral("null") << QString();
        }
    }
    void linkPassenger()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, traveler);
        QFETCH(QString, name);
        QFETCH(QString, cards);
        Seed(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = Module(session);
        dm->LoadProfile(11, false);
        TClientDataSet &travelers = dm->ProfilePassengerCDS();
        travelers.Append();
        travelers.FieldByName(QStringLiteral("PassengerNo"))->SetAsLargeInt(traveler);
        travelers.Post();
        dm->LinkPassenger(10, traveler);
        QVERIFY(Locate(travelers, "PassengerNo", traveler));
        QCOMPARE(Text(travelers, "Name"), name);
        QCOMPARE(Text(travelers, "Profile_LinkNo"), QStringLiteral("11"));
        QCOMPARE(Rows(dm->ProfilePassengerCCCDS(), {"CCNo", "CCNumber"}), cards);
        // The profile-level copies are rebuilt with the new traveler's card.
        const QString copies = Rows(dm->ProfileCCCDS(), {"CCNo", "TravelerName"});
        QCOMPARE(copies.contains(QLatin1String("52/Bo Ray")), traveler == 21);
        if (traveler != 21)
            return;
        QVERIFY(dm->SaveProfile());
        QCOMPARE(Texts(engine, QStringLiteral("select Profile_LinkNo from ProfilePassenger where Passenger_LinkNo=21 "
                                              "order by Profile_LinkNo")),
                 QStringLiteral("10,11"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Passenger")), QStringLiteral("2"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from CC")), QStringLiteral("4"));
    }

    // The airline reference rows of one interface id.
    void airlineProfile_data() { EngineRows(); }
    void airlineProfile()
    {
        QFETCH(TSqlEngine, engine);
        m_dbs.Exec(engine, QStringLiteral("delete from Profile_Airline"));
        m_dbs.ExecAll(engine, {
            QStringLiteral("insert into Profile_Airline (Profile_AirlineNo, Name, AirlineNo, InterfaceID) "
                           "values (1, 'Air Alpha', 1, 'AA')"),
            QStringLiteral("insert into Profile_Airline (Profile_AirlineNo, Name, AirlineNo, InterfaceID) "
                           "values (2, 'Bee Air', 2, 'BA')"),
        });
        TSetupSession session(m_dbs(engine), 1);
        auto dm = Module(session);
        QCOMPARE(Rows(dm->GetAirlineProfileDataset(QStringLiteral("BA")), {"Name", "AirlineNo"}),
                 QStringLiteral("Bee Air/2"));
        QVERIFY(dm->GetAirlineProfileDataset(QStringLiteral("ZZ")).IsEmpty());
    }

    // A card's full number comes from the server for that one card: refused
    // without the right (the server's text, nothing logged), otherwise the
    // number with the view logged on the card and, for a traveler's card,
    // on the traveler.
    void decryptCCNo_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("travelerCard");
        QTest::addColumn<QString>("logged");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " profile card")) << e << true << false << QStringLiteral("CC");
            QTest::newRow(qPrintable(n + " traveler card")) << e << true << true << QStringLiteral("CC,PASSENGER");
            QTest::newRow(qPrintable(n + " refused")) << e << false << true << QString();
        }
    }
    void decryptCCNo()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, allowed);
        QFETCH(bool, travelerCard);
        QFETCH(QString, logged);
        Seed(engine);
        const QString number = travelerCard ? QStringLiteral("5500000000000004") : QStringLiteral("4111111111111111");
        {
            TSetupSession writer(m_dbs(engine), 1);
            auto dm = Module(writer);
            dm->LoadProfile(10, false);
            if (travelerCard) {
                QVERIFY(Locate(dm->ProfilePassengerCDS(), "PassengerNo", 21));
                AddRow(dm->ProfilePassengerCCCDS(), {{"CardType_LinkNo", 0}, {"CCNumber", number}});
            } else {
                AddRow(dm->ProfileCCCDS(), {{"CardType_LinkNo", 0}, {"CCNumber", number}});
            }
            QVERIFY(dm->SaveProfile());
        }
        const qint64 card = m_dbs.Value(engine, QStringLiteral("select CCNo from CC where NumberEncrypt is not null")).toLongLong();
        QVERIFY(card > 0);
        QVERIFY(!Texts(engine, QStringLiteral("select CCNumber from CC where CCNo=%1").arg(card)).contains(number));
        m_dbs.Exec(engine, QStringLiteral("delete from ChangeLog"));

        TSetupSession session(m_dbs(engine), 1);
        session.Database->KDVUserPermissions().EnableViewFullCCNo = allowed;
        auto dm = Module(session);
        QString shown;
        const QString error = RaisedText([&] { shown = dm->DecryptCCNo(card, 10, travelerCard ? 21 : 0); });
        QCOMPARE(error, allowed ? QString() : QStringLiteral("No Permission To View Full CC Number"));
        QCOMPARE(shown, allowed ? number : QString());
        QCOMPARE(Texts(engine, QStringLiteral("select TableName from ChangeLog where LogAction='View Encrypted Field' "
                                              "order by TableName")),
                 logged);
    }
};

QTEST_GUILESS_MAIN(tst_LocalProfile)
#include "tst_LocalProfile.moc"
