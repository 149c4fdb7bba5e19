/*
 * Checks the methods of TdmServerProfile that answer one question about a profile or change many
 * profiles at once. Most tests start from the six profiles of Seed, whose keys 12 to 17 and values
 * reappear in the expected results; the others fill cleared tables on their own. Module wraps a
 * session into a ready module, and the session has to outlive it. The mass changes are judged by
 * three things together: the rows left in the tables, the number of profiles reported as skipped,
 * and the ModifyBy stamp.
 */
#include "ProfileRecordFixture.h"

using namespace ProfileRecordFixture;

// The single-purpose methods of the first-generation profile module:
// lookups by interface id, rates and commissions, card and G/L numbers, and
// the group and marketing-code mass changes in one transaction.
class tst_ProfileRecordMethods : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    QString Texts(TSqlEngine E, const QString &Sql) { return m_dbs.Texts(E, Sql); }

    // Clears the tables and adds two clients, 12 and 13, the vendors 14, 15 and 16, and the agent
    // 17. Fields left out are part of the design: profile 13 has no rates, and vendor 15 has no
    // airline number. Changing a value here changes expected results in several tests.
    void Seed(TSqlEngine E)
    {
        Clear(m_dbs, E);
        m_dbs.ExecAll(E, {
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, InterfaceID, Rate1, "
                           "OutsideRate, CreditLimit, UnappliedBalance, GL_LinkNo, GL2_LinkNo) values "
                           "(12, 1, 'I', 'Lee', 'XYZ', 1000, 1500, 500000, 2500, 4000, 4100)"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, InterfaceID) values "
                           "(13, 1, 'C', 'Acme', 'ABC')"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, InterfaceID, "
                           "AirlineNo) values (14, 1, 'V', 'Air Nord', 'AN', 77)"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, InterfaceID) values "
                           "(15, 1, 'V', 'Hotel Sud', 'HS')"),
            // Another agency's profile with the same ids.
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, InterfaceID) values "
                           "(16, 2, 'V', 'Other Hotel', 'HS')"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, InterfaceID, Rate1, "
                           "OutsideRate) values (17, 1, 'A', 'Agent Ann', 'AA', 800, 1500)"),
        });
    }

    // The module gets a bare pointer and does not own the session, so the caller must keep the
    // session alive for as long as the module. In calls such as
    // Module(*session)->FindProfileByID(...) the module lives only until the end of the statement.
    static std::unique_ptr<TdmServerProfile> Module(TBaseDatabaseDataModule &Session)
    {
        auto m = std::make_unique<TdmServerProfile>();
        m->SetDatabaseDM(&Session);
        return m;
    }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("profilemethods")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    void findProfileByID_data()
    {
        // The -1 in the found column means that there is no match. The casts to qint64 below are
        // needed because QTest checks that each value has the exact type of its column.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("airline");
        QTest::addColumn<qint64>("found");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " no such id")) << e << "NONE" << "V" << false << qint64(-1);
            // The id HS is held by profile 15 and, in agency 2, by profile 16. Only the one of the
            // session's agency may be found.
            QTest::newRow(qPrintable(n + " vendor")) << e << "HS" << "V" << false << qint64(15);
            // With the airline flag set, a vendor counts only if it has an airline number. Profile
            // 15 has the id but no such number; profile 14 in the next row has 77.
            QTest::newRow(qPrintable(n + " airline only, not one")) << e << "HS" << "V" << true << qint64(-1);
            QTest::newRow(qPrintable(n + " airline")) << e << "AN" << "V" << true << qint64(14);
            // ABC belongs to the corporate client 13. The search takes the kind literally, so
            // asking for a leisure client finds nothing, although CheckInterfaceID treats the two
            // kinds as one group.
            QTest::newRow(qPrintable(n + " other kind")) << e << "ABC" << "I" << false << qint64(-1);
        }
    }
    void findProfileByID()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, id);
        QFETCH(QString, type);
        QFETCH(bool, airline);
        QFETCH(qint64, found);
        Seed(engine);
        auto session = Session(m_dbs, engine);
        QCOMPARE(Module(*session)->FindProfileByID(id, type, airline), found);
    }

    // Clients of either kind share one name space; other kinds their own.
    void checkInterfaceID_data()
    {
        // The profile column is the one that wants the id. It is left out of the search, since
        // keeping its own id is no clash.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("type");
        QTest::addColumn<qint64>("profile");
        QTest::addColumn<bool>("taken");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " corporate id for a leisure client")) << e << "ABC" << "I" << qint64(12) << true;
            QTest::newRow(qPrintable(n + " its own id")) << e << "ABC" << "C" << qint64(13) << false;
            // The same id is free for vendor 15, as only a client holds it.
            QTest::newRow(qPrintable(n + " client id for a vendor")) << e << "ABC" << "V" << qint64(15) << false;
            // Vendor 14 holds AN, so another vendor cannot have it.
            QTest::newRow(qPrintable(n + " vendor id")) << e << "AN" << "V" << qint64(15) << true;
        }
    }
    void checkInterfaceID()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, id);
        QFETCH(QString, type);
        QFETCH(qint64, profile);
        QFETCH(bool, taken);
        Seed(engine);
        auto session = Session(m_dbs, engine);
        QCOMPARE(Module(*session)->CheckInterfaceID(id, type, profile), taken);
    }

    void profileValues_data() { EngineRows(); }
    void profileValues()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        auto session = Session(m_dbs, engine);
        auto m = Module(*session);
        // The outputs start with values that no expected result contains, 0 and "stale", so a
        // method that leaves them untouched is noticed.
        qint32 rate1 = 0, rate2 = 0;
        QString id = QStringLiteral("stale");
        // There is no profile 999. Both rates become -1 and the id is emptied, where a caller
        // might otherwise go on with values from an earlier call.
        m->GetRateInfo(999, rate1, rate2, id, 1);
        QCOMPARE(rate1, -1);
        QCOMPARE(rate2, -1);
        QCOMPARE(id, QString());
        m->GetRateInfo(12, rate1, rate2, id, 1);
        QCOMPARE(QString("%1/%2/%3").arg(rate1).arg(rate2).arg(id), QStringLiteral("1000/1500/XYZ"));
        // Profile 13 exists but has no rates. Each missing rate gives -1 while the id is still
        // filled in, so -1 alone does not mean that the profile is unknown.
        m->GetRateInfo(13, rate1, rate2, id, 1);
        QCOMPARE(QString("%1/%2/%3").arg(rate1).arg(rate2).arg(id), QStringLiteral("-1/-1/ABC"));
        qint32 gl1 = 0, gl2 = 0, gl2Rate = 0, branch = 0;
        m->GetGLNumbers(12, gl1, gl2, gl2Rate, branch);
        // The two accounts come from the seeded 4000 and 4100. The second account's rate and the
        // branch were never set and therefore come back as -1.
        QCOMPARE(QString("%1/%2/%3/%4").arg(gl1).arg(gl2).arg(gl2Rate).arg(branch), QStringLiteral("4000/4100/-1/-1"));
        QCOMPARE(m->GetProfileCreditLimit(12), qint64(500000));
        QCOMPARE(m->GetUnappliedBalance(12), qint64(2500));
        // Another agency's profile tells nothing.
        QCOMPARE(m->GetUnappliedBalance(16), qint64(0));
        QCOMPARE(m->FindProfileByID(QStringLiteral("HS"), QStringLiteral("V"), false), qint64(15));
        // A client without cards gives an empty text and no error.
        QCOMPARE(m->GetCCNumbers(12, 0), QString());
        QVERIFY(!m->ProfileHasClientAgents(12));
        // The same question is asked before and after this row is added, so the answer is shown to
        // depend on it.
        m_dbs.Exec(engine, QStringLiteral("insert into ClientAgent (RecNo, Agency_LinkNo, Client_LinkNo, Agent_LinkNo) values (1, 1, 12, 17)"));
        QVERIFY(m->ProfileHasClientAgents(12));
        m_dbs.ExecAll(engine, {
            QStringLiteral("insert into Address (AddressNo, Agency_LinkNo, Profile_LinkNo, State, Country) values (5, 1, 12, 'QC', 'Canada')"),
        });
        QString name;
        // The province is taken from the address added above, while the name comes back through
        // the argument from the profile.
        QCOMPARE(m->GetProfileProvince(12, name), QStringLiteral("QC"));
        QCOMPARE(name, QStringLiteral("Lee"));
        // Profile 13 has no address. The name still held "Lee" from the call before, so its being
        // empty afterwards shows that it is reset as well.
        QCOMPARE(m->GetProfileProvince(13, name), QString());
        QCOMPARE(name, QString());
    }

    // An agent's commission: the travel type's row first, then the travel
    // type's defaults, then the agent's own rate.
    void agentRate_data()
    {
        // The setup column is a statement run after the seeding, and may be empty. Rate and amount
        // are the commission expected for agent 17, whose own rates are 800 inside and 1500
        // outside.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("agentType");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<qint32>("rate");
        QTest::addColumn<qint64>("amount");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // A stored default of 0 is a rate like any other and wins over the agent's own 1500.
            // Only a missing default may fall through to the profile.
            QTest::newRow(qPrintable(n + " outside, default rate 0 before the profile's"))
                << e << "O"
                << "insert into TravelType (TravelTypeNo, Agency_LinkNo, OutsideAgentRate) values (3, 1, 0)" << 0 << qint64(0);
            // Without a travel type row there is nothing before the agent's own rate, so 1500
            // applies to an outside agent and 800 to an inside one.
            QTest::newRow(qPrintable(n + " outside, no default")) << e << "O" << QString() << 1500 << qint64(0);
            QTest::newRow(qPrintable(n + " inside, no default")) << e << "I" << QString() << 800 << qint64(0);
            // An amount without a rate is a default too: the result is 2500 with a rate of 0, and
            // the agent's 1500 is not used.
            QTest::newRow(qPrintable(n + " outside, default amount"))
                << e << "O" << "insert into TravelType (TravelTypeNo, Agency_LinkNo, OutsideAgentAmt) values (3, 1, 2500)"
                << 0 << qint64(2500);
            // The agent type is a blank here and is handled as inside. The row for agent 17 and
            // travel type 3 comes first, so 1200 is used and not 800.
            QTest::newRow(qPrintable(n + " inside, travel type row"))
                << e << " "
                << "insert into ProfAgentRateByTT (Profile_LinkNo, TravelType_LinkNo, Agency_LinkNo, InsideRate) values "
                   "(17, 3, 1, 1200)"
                << 1200 << qint64(0);
        }
    }
    void agentRate()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, agentType);
        QFETCH(QString, setup);
        QFETCH(qint32, rate);
        QFETCH(qint64, amount);
        Seed(engine);
        if (!setup.isEmpty())
            m_dbs.Exec(engine, setup);
        auto session = Session(m_dbs, engine);
        // The results start at -9, a value no row expects, so the rates and amounts of 0 above
        // cannot pass merely because nothing was written.
        qint32 r = -9, pIn = 0, pOut = 0, ttIn = 0, ttOut = 0;
        qint64 a = -9, ttInAmt = 0, ttOutAmt = 0;
        QString id;
        Module(*session)->GetAgentRateInfo(17, agentType, 3, r, a, pIn, pOut, ttIn, ttOut, ttInAmt, ttOutAmt, id);
        QCOMPARE(r, rate);
        QCOMPARE(a, amount);
        // The agent's own rates and id are returned in every case, whichever source decided the
        // commission.
        QCOMPARE(QString("%1/%2/%3").arg(pIn).arg(pOut).arg(id), QStringLiteral("800/1500/AA"));
    }

    // Card numbers in full only for those allowed to see them.
    void cardNumbers_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("allowed");
        for (TSqlEngine e : TestDatabases::Engines()) {
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + " allowed")) << e << true;
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + " not allowed")) << e << false;
        }
    }
    void cardNumbers()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, allowed);
        Seed(engine);
        auto writer = Session(m_dbs, engine);
        TdmServerProfile w;
        w.SetDatabaseDM(writer.get());
        auto record = Read(w, 12);
        // A credit card with an expiry date; the bank account after it has none, but carries a
        // description. GetCCNumbers and GetBankNumbers each have to pick out their own kind.
        AddRow(NestedRows::Nested(*record, "CardQuery"),
               {{"CCNo", -2}, {"Profile_LinkNo", 12}, {"CardType_LinkNo", 0}, {"CCNumber", "4111111111111111"},
                {"ExpDate", QDateTime(QDate(2028, 5, 31), QTime())}});
        AddRow(NestedRows::Nested(*record, "CardQuery"), {{"CCNo", -3}, {"Profile_LinkNo", 12}, {"CardType_LinkNo", 6},
                                                          {"CCNumber", "000123456789"}, {"CardDescription", "021000021"}});
        QVariant owner;
        QCOMPARE(w.ApplyUpdates(*record, owner), 0);
        // The masked texts are read from the table and not spelled out, so the expected results
        // below follow whatever mask the save applied.
        const QString masked = Texts(engine, QStringLiteral("select CCNumber from CC where CardType_LinkNo=0"));
        const QString maskedAccount = Texts(engine, QStringLiteral("select CCNumber from CC where CardType_LinkNo=6"));

        auto session = Session(m_dbs, engine, 2, allowed);
        auto m = Module(*session);
        const QString cards = m->GetCCNumbers(12, 0);
        const QString accounts = m->GetBankNumbers(12, 0);
        if (allowed) {
            // With the right, the full number comes first and the masked one after a tab. The
            // expiry date of 31 May 2028 is written as month and year, 0528, behind the slash.
            QCOMPARE(cards, QStringLiteral("4111111111111111/0528\t%1\t").arg(masked));
            // For a bank account the card description takes the place of the expiry date behind
            // the slash.
            QCOMPARE(accounts, QStringLiteral("000123456789/021000021\t%1\t").arg(maskedAccount));
        } else {
            // Without the right, the masked number moves to the front and the second field stays
            // empty. Both forms have two tabs, so a caller can split them alike.
            QCOMPARE(cards, QStringLiteral("%1\t\t").arg(masked));
            QCOMPARE(accounts, QStringLiteral("%1\t\t").arg(maskedAccount));
        }
        // Each of the two calls deciphered one number, which makes two log entries. Masked numbers
        // leave no trace in the log.
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from ChangeLog where LogAction='View Encrypted Field'")),
                 allowed ? QStringLiteral("2") : QStringLiteral("0"));
    }

    // Groups: a new group is added; a profile counts as changed only by the
    // removals when any are asked; the stamp marks changed profiles only.
    void groups_data() { EngineRows(); }
    void groups()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        // Only client 13 starts with a group, SKI. This is what makes the two clients differ in
        // the second call below.
        m_dbs.Exec(engine, QStringLiteral("insert into Marketing (MarketingNo, Agency_LinkNo, Profile_LinkNo, "
                                          "MarketingType_LinkNo, MarketingValue) values (900000, 1, 13, 1, 'SKI')"));
        auto session = Session(m_dbs, engine);
        auto m = Module(*session);
        QVariant list = QVariantList{12, 13};
        qint32 skipped = -1;
        m->AddRemoveGroups(list, QStringLiteral("golf"), QStringLiteral("Tennis"), skipped);
        // Golf was added to both clients, but neither had Tennis to lose. As a removal was asked
        // for, only removals count, and both profiles are reported as skipped.
        QCOMPARE(skipped, 2);
        // The names are stored in upper case however they are typed, so "golf" has become GOLF.
        QCOMPARE(Texts(engine, QStringLiteral("select Profile_LinkNo || ':' || MarketingValue from Marketing where "
                                              "MarketingType_LinkNo=1 order by Profile_LinkNo, MarketingValue")),
                 QStringLiteral("12:GOLF,13:GOLF,13:SKI"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Profile where ModifyBy is not null")), QStringLiteral("0"));
        // Adding a group the profile has fails quietly; removing one changes it.
        m->AddRemoveGroups(list, QStringLiteral("Golf"), QStringLiteral("ski"), skipped);
        // Client 13 lost SKI and counts as changed; client 12 had no such group and is the one
        // skipped.
        QCOMPARE(skipped, 1);
        QCOMPARE(Texts(engine, QStringLiteral("select ProfileNo || ':' || ModifyBy from Profile where ModifyBy is not null")),
                 QStringLiteral("13:TESTER"));
        // Without a group to replace nothing happens: both clients are skipped and NEW is not
        // added, which the check for a single remaining value further down would reveal.
        m->ReplaceGroup(list, QString(), QStringLiteral("NEW"), skipped);
        QCOMPARE(skipped, 2);
        // Both clients hold GOLF by now, so none is skipped.
        m->ReplaceGroup(list, QStringLiteral("golf"), QStringLiteral("Chess"), skipped);
        QCOMPARE(skipped, 0);
        // One distinct value means that GOLF is gone from both clients and that no NEW was left by
        // the call before.
        QCOMPARE(Texts(engine, QStringLiteral("select distinct MarketingValue from Marketing where MarketingType_LinkNo=1")),
                 QStringLiteral("CHESS"));
        // The groups come first and the profiles second here, the other way round than in the
        // calls above.
        m->AddGroupsToProfiles(QStringLiteral("Bridge"), list);
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Marketing where MarketingValue='BRIDGE'")),
                 QStringLiteral("2"));
    }

    void marketingCodes_data() { EngineRows(); }
    void marketingCodes()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        // Client 13 already has a row for code 5, but unchecked. Adding the code must therefore
        // change this row, as the table refuses a second one for the same code.
        m_dbs.Exec(engine, QStringLiteral("insert into ProfileMarketing (Agency_LinkNo, Profile_LinkNo, Code_LinkNo, "
                                          "Checked) values (1, 13, 5, 'N')"));
        auto session = Session(m_dbs, engine);
        qint32 skipped = -1;
        Module(*session)->AddRemoveMarketingCodes(QVariantList{12, 13}, QVariantList{5}, QVariantList{9}, skipped);
        // Nobody had code 9 to lose, and still no profile is skipped: for marketing codes an
        // addition counts as a change even when removals are asked, unlike for groups.
        QCOMPARE(skipped, 0);
        QCOMPARE(Texts(engine, QStringLiteral("select Profile_LinkNo || ':' || Code_LinkNo || ':' || Checked from "
                                              "ProfileMarketing order by Profile_LinkNo")),
                 QStringLiteral("12:5:Y,13:5:Y"));
        Module(*session)->AddRemoveMarketingCodes(QVariantList{12, 14}, QVariantList{}, QVariantList{5}, skipped);
        // Client 12 loses the code 5 it was just given, while vendor 14 never had it and is
        // skipped.
        QCOMPARE(skipped, 1);
    }

    // A cancel keeps nothing of the list, whatever was done before it.
    void cancelled_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("method");
        for (TSqlEngine e : TestDatabases::Engines())
            for (const char *m : {"AddRemoveGroups", "ReplaceGroup", "AddRemoveMarketingCodes"})
                QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QLatin1Char(' ') + QLatin1String(m)))
                    << e << QString::fromLatin1(m);
    }
    void cancelled()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, method);
        Clear(m_dbs, engine);
        {
            // The block closes this connection and its transaction before the module's session
            // starts, so the two cannot get in each other's way.
            auto c = m_dbs(engine).Connect();
            auto t = c->StartTransaction();
            // Profiles 1001 to 2000 each get the group OLD. The list has to be long enough for
            // progress to be reported several times before the cancel; a single transaction keeps
            // the filling quick.
            for (int i = 1; i <= 1000; ++i) {
                t->Execute(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode) values (:P, 1, 'I')"),
                           {{QStringLiteral("P"), 1000 + i}});
                t->Execute(QStringLiteral("insert into Marketing (MarketingNo, Agency_LinkNo, Profile_LinkNo, "
                                          "MarketingType_LinkNo, MarketingValue) values (:P, 1, :P, 1, 'OLD')"),
                           {{QStringLiteral("P"), 1000 + i}});
            }
            t->Commit();
        }
        QVariantList profiles;
        for (int i = 1; i <= 1000; ++i)
            profiles << 1000 + i;
        QVariant list = profiles;
        auto session = Session(m_dbs, engine);
        auto m = Module(*session);
        QList<int> progress;
        // The callback asks for a cancel once progress reaches 30, when part of the list lies
        // behind. It keeps a reference to progress, which has to exist for as long as the method
        // may call it.
        m->SetLocalQueryStatusCallback([&](const QString &, int p, bool &Cancel) {
            progress << p;
            Cancel = p >= 30;
        });
        qint32 skipped = 0;
        const QString raised = RaisedText([&] {
            // Each call is set up so that it would change every profile of the list if it ran to
            // the end.
            if (method == QLatin1String("AddRemoveGroups"))
                m->AddRemoveGroups(list, QStringLiteral("NEW"), QString(), skipped);
            else if (method == QLatin1String("ReplaceGroup"))
                m->ReplaceGroup(list, QStringLiteral("OLD"), QStringLiteral("NEW"), skipped);
            else
                m->AddRemoveMarketingCodes(list, QVariantList{4}, QVariantList{}, skipped);
        });
        // The message begins with the name of the method, so the same column serves to choose the
        // call and to check its text.
        QCOMPARE(raised, method + QStringLiteral(" Cancelled"));
        // Progress comes in steps of ten, and 30 is the last value: after a cancel the callback is
        // not called again.
        QCOMPARE(progress, (QList<int>{0, 10, 20, 30}));
        // The four checks run for every method, although each method touches only some of these
        // tables. Together they show that new rows, replaced groups and stamps are all taken back.
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Marketing where MarketingValue='NEW'")), QStringLiteral("0"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Marketing where MarketingValue='OLD'")), QStringLiteral("1000"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from ProfileMarketing")), QStringLiteral("0"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Profile where ModifyBy is not null")), QStringLiteral("0"));
    }

    void travelerLinks_data() { EngineRows(); }
    void travelerLinks()
    {
        QFETCH(TSqlEngine, engine);
        Clear(m_dbs, engine);
        SeedTravelers(m_dbs, engine);
        // Both travelers get the id, so the answers below depend only on how many profiles each is
        // linked to. The second statement ties traveler 21 alone to a ResCard.
        m_dbs.ExecAll(engine, {
            QStringLiteral("update Passenger set YPUniqueID='YP-1' where PassengerNo in (20, 21)"),
            QStringLiteral("insert into ResCardPassengers (ResCardPassengerNo, Agency_LinkNo, ResCard_LinkNo, Passenger_LinkNo) "
                           "values (1, 1, 5, 21)"),
        });
        auto session = Session(m_dbs, engine);
        auto m = Module(*session);
        // Traveler 21 belongs to client 10 alone; 20 is shared with 11.
        QVERIFY(m->ProfileHasSingleLinkYPTravelers(10));
        // Traveler 20 is the only one of profile 11 and is shared with profile 10, so profile 11
        // has none of its own.
        QVERIFY(!m->ProfileHasSingleLinkYPTravelers(11));
        QVERIFY(m->IsPassengerLinkedToRescardPassengers(21));
        QVERIFY(!m->IsPassengerLinkedToRescardPassengers(20));
    }
};

QTEST_GUILESS_MAIN(tst_ProfileRecordMethods)
#include "tst_ProfileRecordMethods.moc"
