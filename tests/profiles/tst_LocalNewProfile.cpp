#include "LocalProfileFixture.h"

#include "framework/client/TSessionValues.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalNewProfile.h"

using namespace ProfileRecordFixture;
using namespace LocalProfileFixture;

// The newer profile client module on its server module in process: the
// traveler display copies and their removal before a save, new and copied
// profiles, the billing address, a client's agents, linking travelers (from
// another profile, and silently on the server), the delete check and the
// JSON exports through the client.
class tst_LocalNewProfile : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    static std::unique_ptr<TDMLocalNewProfile> Module(TSetupSession &S)
    {
        S.Database->KDVUserPermissions().ProfilePermissions = 2;
        return TDMBaseLocalDatasnap::Create<TDMLocalNewProfile>(S.Connection.get());
    }
    QString Texts(TSqlEngine E, const QString &Sql) { return m_dbs.Texts(E, Sql); }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("localnewprofile")); }
    void cleanupTestCase() { m_dbs.Clear(); }
    void init() { TSessionValues::Current().AppType = 1; }

    // In the back office and the customer-relationship program each
    // traveler card and phone shows once more at profile level (hidden card
    // types only outside the back office); elsewhere there are no copies.
    // An unchanged profile sends nothing.
    void travelerCopies_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("appType");
        QTest::addColumn<QString>("cards");
        QTest::addColumn<QString>("phones");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " back office"))
                << e << 1 << QStringLiteral("50/null/null 51/Ann Lee/20 52/Bo Ray/21")
                << QStringLiteral("60/null/Y 61/Ann Lee/Y");
            QTest::newRow(qPrintable(n + " customer relationship"))
                << e << 2000 << QStringLiteral("50/null/null 51/Ann Lee/20 53/Ann Lee/20 52/Bo Ray/21")
                << QStringLiteral("60/null/Y 61/Ann Lee/Y");
            QTest::newRow(qPrintable(n + " other program")) << e << 3 << QStringLiteral("50/null/null")
                                                           << QStringLiteral("60/null/Y");
        }
    }
    void travelerCopies()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, appType);
        QFETCH(QString, cards);
        QFETCH(QString, phones);
        SeedCardsAndPhones(m_dbs, engine);
        TSessionValues::Current().AppType = appType;
        TSetupSession session(m_dbs(engine), 1);
        auto dm = Module(session);
        QCOMPARE(dm->LoadProfile(10, false), 10);
        QCOMPARE(Rows(dm->ProfileCCCDS(), {"CCNo", "travelerName", "passenger_LinkNo"}), cards);
        QCOMPARE(Rows(dm->ProfileCommCDS(), {"commNo", "travelerName", "isPrimary"}), phones);

        dm->RefreshTravelerChanges(20);
        QCOMPARE(Rows(dm->ProfileCCCDS(), {"CCNo", "travelerName", "passenger_LinkNo"}),
                 appType == 3 ? QStringLiteral("50/null/null 51/Ann Lee/20 53/Ann Lee/20 52/Bo Ray/21") : cards);

        TSessionValues::Current().AppType = 1;
        QVERIFY(!dm->SaveProfile());
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from CC")), QStringLiteral("4"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Communication")), QStringLiteral("2"));
    }

    // A real change is sent without the copies; the profile's own new phone
    // is saved under the profile.
    void saveSendsOwnRowsOnly_data() { EngineRows(); }
    void saveSendsOwnRowsOnly()
    {
        QFETCH(TSqlEngine, engine);
        SeedCardsAndPhones(m_dbs, engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = Module(session);
        dm->LoadProfile(10, false);
        EditRow(*dm->MainQueryDataset(), {{"name", "Acme Two"}});
        AddRow(dm->ProfileCommCDS(), {{"commType_LinkNo", 2}, {"commValue", "555-0199"}});
        QVERIFY(dm->SaveProfile());
        QCOMPARE(Texts(engine, QStringLiteral("select Name from Profile where ProfileNo=10")), QStringLiteral("Acme Two"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from CC")), QStringLiteral("4"));
        QCOMPARE(Texts(engine, QStringLiteral("select CommValue from Communication where Profile_LinkNo=10 "
                                              "order by CommValue")),
                 QStringLiteral("555-0100,555-0199"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Communication")), QStringLiteral("3"));
        // Reloaded, the copies are back and nothing is pending.
        dm->LoadProfile(10, false);
        QCOMPARE(Rows(dm->ProfileCommCDS(), {"travelerName"}), QStringLiteral("null null Ann Lee"));
        QVERIFY(!dm->SaveProfile());
    }

    // A new profile with a server-issued or provisional number, or added
    // beside a loaded one without a query: one address with its three uses,
    // saved with the record's defaults.
    void newProfile_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("dummyRecNo");
        QTest::addColumn<bool>("append");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " server number")) << e << false << false;
            QTest::newRow(qPrintable(n + " provisional number")) << e << true << false;
            QTest::newRow(qPrintable(n + " appended")) << e << false << true;
        }
    }
    void newProfile()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, dummyRecNo);
        QFETCH(bool, append);
        SeedCardsAndPhones(m_dbs, engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = Module(session);
        if (append)
            dm->LoadProfile(10, false);
        const qint64 key = dm->NewProfile(QStringLiteral("I"), dummyRecNo, append);
        QVERIFY(dummyRecNo || append ? key < 0 : key > 0);
        TClientDataSet &head = *dm->MainQueryDataset();
        QCOMPARE(Text(head, "profileType_LinkCode"), QStringLiteral("I"));
        QCOMPARE(Rows(dm->ProfileAddressInstanceCDS(), {"addrType_LinkNo"}), QStringLiteral("1 2 3"));
        Set(head, {{"name", "Newcomer"}});
        QVERIFY(dm->SaveProfile());
        const QString number = Texts(engine, QStringLiteral("select ProfileNo from Profile where Name='Newcomer'"));
        QCOMPARE(Texts(engine, QStringLiteral("select ProfileType_LinkCode || IsActive from Profile where ProfileNo=") +
                                   number),
                 QStringLiteral("IY"));
        if (!dummyRecNo && !append)
            QCOMPARE(number, QString::number(key));
        QCOMPARE(Texts(engine, QStringLiteral("select AI.AddrType_LinkNo from AddrInstance AI join Address A on "
                                              "A.AddressNo=AI.Address_LinkNo where AI.Profile_LinkNo=%1 and "
                                              "A.Profile_LinkNo=%1 order by 1")
                                   .arg(number)),
                 QStringLiteral("1,2,3"));
        QCOMPARE(Texts(engine, QStringLiteral("select Name from Profile where ProfileNo=10")), QStringLiteral("Acme"));
    }

    // A copy takes the names, rate and first address under a new key, no
    // traveler; the back office shows only the billing address; a client's
    // agents, none for 0.
    void copyAndAgents_data() { EngineRows(); }
    void copyAndAgents()
    {
        QFETCH(TSqlEngine, engine);
        SeedCardsAndPhones(m_dbs, engine);
        m_dbs.ExecAll(engine, {
            QStringLiteral("update Profile set FirstName='Al', Rate1=250 where ProfileNo=10"),
            QStringLiteral("insert into Address (AddressNo, Agency_LinkNo, Profile_LinkNo, Address1, City) "
                           "values (72, 1, 10, '2 Back Lane', 'Nice')"),
        });
        TSetupSession session(m_dbs(engine), 1);
        auto dm = Module(session);
        dm->LoadProfile(10, false);
        QCOMPARE(Rows(dm->ProfileAddressCDS(), {"addressNo"}), QStringLiteral("70"));
        QCOMPARE(Rows(dm->GetAgentOnlyDataset(10), {"agent_LinkNo"}), QStringLiteral("11"));
        QVERIFY(dm->GetAgentOnlyDataset(0).IsEmpty());

        const qint64 key = dm->NewProfile(QStringLiteral("I"), false);
        dm->CopyProfile(10);
        TClientDataSet &head = *dm->MainQueryDataset();
        QCOMPARE(Text(head, "name") + u'/' + Text(head, "firstName") + u'/' + Text(head, "rate1") + u'/' +
                     Text(head, "profileType_LinkCode"),
                 QStringLiteral("Acme/Al/250/C"));
        QCOMPARE(Rows(dm->ProfileAddressCDS(), {"address1"}), QStringLiteral("9 Rue Haute"));
        QVERIFY(dm->ProfileAddressCDS().FieldByName(QStringLiteral("addressNo"))->AsLargeInt() < 0);
        QVERIFY(dm->ProfilePassengerCDS().IsEmpty());
        QVERIFY(dm->SaveProfile());
        QCOMPARE(Texts(engine, QStringLiteral("select Address1 from Address where Profile_LinkNo=%1").arg(key)),
                 QStringLiteral("9 Rue Haute"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from ProfilePassenger where Profile_LinkNo=%1").arg(key)),
                 QStringLiteral("0"));
    }

    // A traveler another profile holds, picked for this one, takes that
    // traveler's details and cards and is saved as a second link; one the
    // other profile lacks changes nothing.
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
        SeedCardsAndPhones(m_dbs, engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = Module(session);
        dm->LoadProfile(11, false);
        TClientDataSet &travelers = dm->ProfilePassengerCDS();
        AddRow(travelers, {{"passengerNo", traveler}});
        dm->LinkPassenger(10, traveler);
        QVERIFY(Locate(travelers, "passengerNo", traveler));
        QCOMPARE(Text(travelers, "name"), name);
        QCOMPARE(Text(travelers, "isPrimary"), QStringLiteral("N"));
        QCOMPARE(Rows(dm->ProfilePassengerCCCDS(), {"CCNo", "CCNumber"}), cards);
        QCOMPARE(Rows(dm->ProfileCCCDS(), {"CCNo", "travelerName"}).contains(QLatin1String("52/Bo Ray")), traveler == 21);
        if (traveler != 21)
            return;
        // Saved as a second link of the same traveler, its card kept once.
        QVERIFY(dm->SaveProfile());
        QCOMPARE(Texts(engine, QStringLiteral("select Profile_LinkNo from ProfilePassenger where Passenger_LinkNo=21 "
                                              "order by Profile_LinkNo")),
                 QStringLiteral("10,11"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Passenger")), QStringLiteral("2"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from CC")), QStringLiteral("4"));
    }

    // The silent link reaches the server only when the profile does not hold
    // the traveler yet: a second call is no error.
    void silentLink_data() { EngineRows(); }
    void silentLink()
    {
        QFETCH(TSqlEngine, engine);
        SeedCardsAndPhones(m_dbs, engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = Module(session);
        dm->LoadProfile(10, false);
        EditRow(*dm->MainQueryDataset(), {{"name", "Pending"}});
        dm->SilentLinkProfilePassenger(11, 21);
        dm->SilentLinkProfilePassenger(11, 21);
        dm->SilentLinkProfilePassenger(10, 20);
        QCOMPARE(Texts(engine, QStringLiteral("select Profile_LinkNo from ProfilePassenger where Passenger_LinkNo=21 "
                                              "order by Profile_LinkNo")),
                 QStringLiteral("10,11"));
        // The loaded record and its pending edit are untouched.
        QCOMPARE(Text(*dm->MainQueryDataset(), "name"), QStringLiteral("Pending"));
        QCOMPARE(Text(*dm->MainQueryDataset(), "profileNo"), QStringLiteral("10"));
        QVERIFY(dm->MainQueryDataset()->ChangeCount() > 0);
        QCOMPARE(RaisedText([&] { dm->SilentLinkProfilePassenger(qint64(1) << 32, 21); }),
                 QStringLiteral("Profile 4294967296 is out of range"));
    }

    // The delete check and the exports through the client.
    void deleteCheckAndExports_data() { EngineRows(); }
    void deleteCheckAndExports()
    {
        QFETCH(TSqlEngine, engine);
        SeedCardsAndPhones(m_dbs, engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = Module(session);
        QString error, warning;
        dm->CheckDeleteProfile(11, QStringLiteral("Beta"), error, warning);
        QCOMPARE(error, QString());
        QCOMPARE(warning, QStringLiteral("Associated activities will be deleted with the profile. Linked "
                                         "travelers/contacts will be unlinked.\r\n\r\nDelete profile Beta?"));
        dm->CheckDeleteProfile(999, QString(), error, warning);
        QCOMPARE(error, QStringLiteral("Record Not Found."));
        QCOMPARE(warning, QString());

        const QString profile = dm->ProfileToJSON(10);
        QVERIFY(profile.contains(QLatin1String("\"profileNo\"")));
        QVERIFY(profile.contains(QLatin1String("Acme")));
        QVERIFY(!profile.contains(QLatin1String("Ann Lee")));
        QVERIFY(dm->TravelerToJSON(10, 20).contains(QLatin1String("Ann Lee")));
        QVERIFY(!dm->TravelerToJSON(10, 20).contains(QLatin1String("Bo Ray")));
        QVERIFY(!dm->TravelerToJSON(11, 21).contains(QLatin1String("Bo Ray")));
    }
};

QTEST_GUILESS_MAIN(tst_LocalNewProfile)
#include "tst_LocalNewProfile.moc"
