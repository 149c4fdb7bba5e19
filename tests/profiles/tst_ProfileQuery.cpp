/*
 * Runs the profile search, its client module, the picker behind the profile edits and the airline
 * list against seeded databases, one test row per engine. initTestCase creates and fills the
 * databases; after that the search test sends a map of criteria through Run and compares the
 * profile numbers in answer order. Sessions are opened at first use and shared by later tests on
 * the same engine, so they must be closed before the databases are cleared. Qt runs the slots in
 * the order they are declared, and duplicatePrimary leaves its added rows in agency 2 for the
 * slots after it.
 */
#include "setup/SetupFixture.h"

#include "controls/TVKProfileEdit.h"
#include "platform/dataset/Field.h"
#include "profiles/ProfileSearchFixture.h"
#include "profiles/client/TDMLocalProfileQuery.h"
#include "profiles/client/TDMLocalSelectProfile.h"
#include "profiles/client/TdmLocalAirlineProfile.h"
#include "profiles/server/TdmServerProfileQuery.h"

#include "support/SortedColumn.h"

// The profile search on each engine against a small agency, the picker that
// serves every profile lookup edit, and the shared airline list.
class tst_ProfileQuery : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Keyed by the engine's integer value and owning the sessions. Session() fills it on demand
    // and cleanupTestCase empties it.
    std::map<int, std::unique_ptr<TBaseDatabaseDataModule>> m_sessions;

    // The session is opened for agency 1, so the expected numbers of the search never contain
    // profile 16, which belongs to agency 2. The engine number in the name keeps the sessions of
    // different engines apart.
    TBaseDatabaseDataModule &Session(TSqlEngine E)
    {
        // operator[] puts in a null pointer at the first request, which the test below takes as
        // "not opened yet". Adding another engine later doesn't move this entry, so references
        // handed out earlier stay good.
        auto &s = m_sessions[int(E)];
        if (!s)
            s = m_dbs(E).NewSession(QStringLiteral("PROFSEARCH%1").arg(int(E)), 1);
        return *s;
    }
    // Binds the module to the session, sets the given criteria by name and runs the search.
    // Criteria not in the map keep their reset values, so an empty map is a search without
    // criteria.
    TClientDataSet &Run(TdmServerProfileQuery &Module, TBaseDatabaseDataModule &Session, const QVariantMap &Params)
    {
        Module.SetDatabaseDM(&Session);
        // Has to come before the values are set. groupColumn runs the same module twice, and the
        // "golf" of the first run must not reach the second, which expects VIP.
        Module.ParamDefs().ResetValues(true);
        for (auto it = Params.cbegin(); it != Params.cend(); ++it)
            Module.ParamDefs().Params.ParamByName(it.key()).SetValue(it.value());
        return Module.GetData(&Module.ParamDefs().Params);
    }
    // Every ProfileNo of the answer in answer order (a profile listed twice shows twice).
    static QList<qint64> Numbers(TClientDataSet &Ds)
    {
        // Order and repeats are kept on purpose: the callers compare whole lists, so a join that
        // doubles a profile or a wrong sort order fails the test.
        QList<qint64> n;
        for (Ds.First(); !Ds.Eof(); Ds.Next())
            n << Ds.FieldByName(QStringLiteral("ProfileNo"))->AsLargeInt();
        return n;
    }

private slots:
    // The same rows go into every engine, so one list of expected numbers can serve them all. The
    // airline row carries no agency, which airlineProfiles relies on.
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("profilesearch"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            // Fill hands over SQL and parameters without an engine; the lambda sends them to the
            // engine of this pass.
            ProfileSearchFixture::Fill([&](const QString &Sql, const QVariantMap &P) { m_dbs.Exec(e, Sql, P); });
            m_dbs.Exec(e, QStringLiteral("insert into Profile_Airline (Profile_AirlineNo, Name, AirlineNo, City, "
                                         "InterfaceID, Phone1) values (1, 'Oceanic Airlines', 815, 'Sydney', 'OA', "
                                         "'+61 (2) 555-0100')"));
        }
    }
    void cleanupTestCase()
    {
        // The sessions are connected to the databases that the next line clears, so they have to
        // go first.
        m_sessions.clear();
        m_dbs.Clear();
    }

    // Each row is a set of criteria and the exact answer in ProfileNo order. As the row names
    // tell, the combo codes are 1 equal, 2 not equal, 3 blank, 4 not blank, 5 starting with and 7
    // in a list. The traveler combo counts differently: there 3 is starting with and 6 is not in.
    void search_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QList<qint64>>("profiles");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            auto row = [&](const char *Name, const QVariantMap &Params, const QList<qint64> &Profiles) {
                QTest::newRow(qPrintable(n + QLatin1String(Name))) << e << Params << Profiles;
            };
            // 13 is missing as a mere service provider and 16 as a profile of another agency. 15
            // is inactive but listed, since without IsActive the status doesn't matter.
            row("no criteria: the agency's profiles above 3, no service provider only", {}, {10, 11, 12, 14, 15, 17});
            // It is the value false that brings 13 in; leaving the parameter out keeps it away.
            row("service providers included on request", {{"IncServProv", false}}, {10, 11, 12, 13, 14, 15, 17});
            // 15 is of the fifth kind and drops out here. With all five flags in the next row it
            // is back, and the answer equals the one without criteria.
            row("four type flags",
                {{"ProfileTypeInd", true}, {"ProfileTypeCom", true}, {"ProfileTypeVen", true}, {"ProfileTypeAgt", true}},
                {10, 11, 12, 14, 17});
            row("all five type flags: no type condition",
                {{"ProfileTypeInd", true}, {"ProfileTypeCom", true}, {"ProfileTypeVen", true}, {"ProfileTypeAgt", true},
                 {"ProfileTypeOth", true}},
                {10, 11, 12, 14, 15, 17});
            row("a false flag counts for nothing", {{"ProfileTypeCom", true}, {"ProfileTypeInd", false}}, {11});
            row("name starting with, upper-cased value", {{"ProfileName", "ad"}, {"ProfileNameCombo", 5}}, {10});
            // The blank after the comma and the lower case must not matter: both names of the list
            // are found, 10 and 15.
            row("name in a list", {{"ProfileName", "adams leisure, fox other"}, {"ProfileNameCombo", 7}}, {10, 15});
            // Put into the SQL text as it stands, the apostrophe would end the literal and the
            // statement would fail. An empty answer without an error shows that it went in as
            // data.
            row("a quote in the name is a value", {{"ProfileName", "O'BRIEN"}, {"ProfileNameCombo", 1}}, {});
            row("an empty name is no criterion", {{"ProfileName", ""}, {"ProfileNameCombo", 1}}, {10, 11, 12, 14, 15, 17});
            // Blank gives 11 and not blank gives 10 and 12. Profiles 14, 15 and 17 are in neither
            // answer, so both conditions ask for a billing address to be there.
            row("state blank keeps only a billing address without state", {{"StateCombo", 3}}, {11});
            row("state equal, value upper-cased", {{"StateCombo", 1}, {"State", "ny"}}, {10});
            row("state not blank", {{"StateCombo", 4}}, {10, 12});
            row("a mailing address is no billing address", {{"CityCombo", 1}, {"City", "Miami"}}, {});
            row("city starting with, without regard to case", {{"CityCombo", 5}, {"City", "bos"}}, {11});
            // Not equal drops a profile that has the traveler; it doesn't ask for a traveler of
            // another name. So 10 goes because of John Adams, 11 stays with Mary Baker, and the
            // others stay without travelers.
            row("traveler not equal keeps profiles without travelers",
                {{"PassengerNameCombo", 2}, {"PassengerName", "john adams"}}, {11, 12, 14, 15, 17});
            row("traveler screen code 3 is starting with", {{"PassengerNameCombo", 3}, {"PassengerName", "mar"}}, {11});
            row("traveler screen code 6 is not in",
                {{"PassengerNameCombo", 6}, {"PassengerName", "JOHN ADAMS,MARY BAKER"}}, {12, 14, 15, 17});
            row("traveler number", {{"PassengerNo", 101}}, {11});
            // Profile 11 has the phone +1 (666) 212-2000, so 212 is matched right after the area
            // code. Area 555 therefore drops 11, while country code 1 in the next row keeps it and
            // drops 17 instead. The phone alone finds all three.
            row("area code 555 with phone 212", {{"AreaCode", "555"}, {"Phone", "212"}}, {10, 17});
            row("country code 1 with phone 212", {{"CountryCode", "1"}, {"Phone", "212"}}, {10, 11});
            row("phone alone follows the area code", {{"Phone", "212"}}, {10, 11, 17});
            row("country code alone takes faxes too", {{"CountryCode", "1"}}, {10, 11, 12});
            row("country, area and number", {{"CountryCode", "1"}, {"AreaCode", "555"}, {"Phone", "212-1"}}, {10});
            row("area code alone", {{"AreaCode", "666"}}, {11});
            // Without the traveler number, 212 finds 10, 11 and 17; number 100 narrows that to 10.
            row("phone of a traveler of a given number", {{"PassengerNo", 100}, {"Phone", "212"}}, {10});
            row("e-mail of the profile", {{"Email", "INFO@"}}, {12});
            row("e-mail of a traveler", {{"Email", "mary@"}}, {11});
            row("inactive only", {{"IsActive", false}}, {15});
            row("travel category", {{"TravelCategory", 3}}, {10});
            row("profile group", {{"ProfileGroup", "golf"}}, {11});
            row("interface id or alternate id", {{"InterfaceIDCombo", 5}, {"InterfaceID", "ab"}}, {12});
            row("primary agent", {{"PrimaryAgent", 14}}, {10});
            row("branch", {{"BranchNo", 2}}, {});
            // Each of the added criteria would exclude 10, an active leisure profile with a state,
            // yet it is still found by its number.
            row("recNo ignores other criteria",
                {{"recNo", 10}, {"ProfileName", "ZZZ"}, {"ProfileNameCombo", 5}, {"ProfileTypeCom", true},
                 {"IsActive", false}, {"StateCombo", 3}, {"Phone", "999"}},
                {10});
            // Agent, branch and agency go on limiting the answer beside recNo. Profile 10 has
            // agent 14, so asking for agent 15 finds nothing, and 16 can't be read from a session
            // of agency 1.
            row("recNo keeps the primary agent", {{"recNo", 10}, {"PrimaryAgent", 15}}, {});
            row("recNo keeps the branch", {{"recNo", 10}, {"BranchNo", 2}}, {});
            row("recNo of another agency", {{"recNo", 16}}, {});
        }
    }
    void search()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QList<qint64>, profiles);
        TdmServerProfileQuery m;
        // The expected lists are in ascending ProfileNo; without a sort the engines would be free
        // to answer in different orders.
        params.insert(QStringLiteral("SortBy"), QStringLiteral("ProfileNo"));
        QCOMPARE(Numbers(Run(m, Session(engine), params)), profiles);
    }

    // The type list is written in the order leisure, corporate, vendor, agent, other.
    void typeListOrder_data() { EngineRows(); }
    // Checks the SQL text without running it. As GetData isn't used here, the test makes the main
    // dataset itself before it calls PrepareQuery.
    void typeListOrder()
    {
        QFETCH(TSqlEngine, engine);
        TdmServerProfileQuery m;
        m.SetDatabaseDM(&Session(engine));
        m.CreateMainDataset();
        m.ParamDefs().ResetValues(true);
        // The flags are set in the reverse of the expected order, so the list I, C, V, A can't
        // simply follow the order in which they were set.
        for (const char *f : {"ProfileTypeAgt", "ProfileTypeVen", "ProfileTypeCom", "ProfileTypeInd"})
            m.ParamDefs().Params.ParamByName(QString::fromLatin1(f)).SetValue(true);
        QString sql;
        const QString error = RaisedText([&] { sql = m.PrepareQuery(); });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(sql.contains(QStringLiteral("P.ProfileType_LinkCode In ('I','C','V','A')")), qPrintable(sql));
    }

    // The group column shows the group searched for, else the profile's first.
    void groupColumn_data() { EngineRows(); }
    // Profile 11 is in both groups. Searched by "golf" it shows GOLF, and found by its number it
    // shows VIP.
    void groupColumn()
    {
        QFETCH(TSqlEngine, engine);
        TdmServerProfileQuery m;
        TClientDataSet &found = Run(m, Session(engine), {{"ProfileGroup", "golf"}});
        QCOMPARE(found.FieldByName(QStringLiteral("MarketingValue"))->AsString(), QStringLiteral("GOLF"));
        TClientDataSet &all = Run(m, Session(engine), {{"recNo", 11}});
        QCOMPARE(all.FieldByName(QStringLiteral("MarketingValue"))->AsString(), QStringLiteral("VIP"));
        QCOMPARE(all.FieldByName(QStringLiteral("Phone"))->AsString(), QStringLiteral("+1 (666) 212-2000"));
        QCOMPARE(all.FieldByName(QStringLiteral("City"))->AsString(), QStringLiteral("Boston"));
    }

    // Two primary phones make the phone sub-select fail: the user reads why.
    void duplicatePrimary_data() { EngineRows(); }
    // Profile 30 gets two phones marked primary, so the sub-select for its phone returns two rows
    // and the engine refuses the statement. The module must turn that into its own text. Agency 2
    // is used so that the broken profile stays out of the agency 1 searches.
    void duplicatePrimary()
    {
        QFETCH(TSqlEngine, engine);
        for (qint64 k : {90, 91})
            m_dbs.Exec(engine,
                       QStringLiteral("insert into Communication (CommunicationNo, Agency_LinkNo, Profile_LinkNo, "
                                      "CommType_LinkNo, CommValue, CommValueUpper, IsPrimary) values (:K, 2, 30, 2, "
                                      "'+1 (555) 100-0000', '+1 (555) 100-0000', 'Y')"),
                       {{"K", k}});
        m_dbs.Exec(engine, QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, NameUpper) "
                                          "values (30, 2, 'I', 'Twice Primary', 'TWICE PRIMARY')"));
        // A session of its own keeps the failing statement away from the shared ones in
        // m_sessions.
        auto session = m_dbs(engine).NewSession(QStringLiteral("PROFSEARCHDUP%1").arg(int(engine)), 2);
        TdmServerProfileQuery m;
        QCOMPARE(RaisedText([&] { Run(m, *session, {}); }), TdmServerProfileQuery::DuplicatePrimaryText());
        // The same session answers after the failure (PostgreSQL spoils a
        // transaction at a failed statement).
        TdmServerProfileQuery streamed;
        // RunQueryJSON is a second way to run the search, and it has to report the failure with
        // the same text as GetData.
        streamed.SetDatabaseDM(session.get());
        QCOMPARE(RaisedText([&] {
                     QString json;
                     streamed.ParamDefs().ResetValues(true);
                     streamed.RunQueryJSON(false, json);
                 }),
                 TdmServerProfileQuery::DuplicatePrimaryText());
        // Without the phone column the same search answers.
        QCOMPARE(Numbers(Run(m, *session, {{"excludeCols", "Phone"}, {"SortBy", "ProfileNo"}})), (QList<qint64>{16, 30}));
    }

    // The session's picker answers every profile edit, made before or after
    // it, through the client module in process; freed, it leaves none.
    void pickerServesLookupEdits_data() { EngineRows(); }
    // The edit "before" is made while no picker exists and must get its provider when the picker
    // appears. Both edits and the default then point to the same object, and all of it has to be
    // null again once the picker is gone.
    void pickerServesLookupEdits()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession s(m_dbs(engine), 1);
        TVKProfileEdit before;
        QVERIFY(!before.DSProvider());
        {
            // The inner block ends the picker's life while "before" and the session live on, so
            // the checks after it can see the provider cleared.
            auto picker = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(s.Connection.get());
            TVKProfileEdit after;
            QCOMPARE(before.DSProvider(), picker.get());
            QCOMPARE(after.DSProvider(), picker.get());
            QCOMPARE(TVKProfileEdit::DefaultDSProvider(), picker.get());
            after.ProfileTypes = prVendor;
            // Setting the number looks up name and type through the picker. 16 is refused because
            // it belongs to agency 2 and the session to agency 1.
            after.SetProfileNo(12);
            QCOMPARE(after.text(), QStringLiteral("Carter Air"));
            QCOMPARE(after.ProfileType(), QStringLiteral("V"));
            QCOMPARE(RaisedText([&] { after.SetProfileNo(16); }), QStringLiteral("Invalid Profile Number"));
        }
        QVERIFY(!before.DSProvider());
        QVERIFY(!TVKProfileEdit::DefaultDSProvider());
    }

    // The client module names its server module and runs page by page.
    void clientPaging_data() { EngineRows(); }
    // Six profiles answer, and 15 and 14 come second and third by descending name. StartingRow 2
    // with RowCount 2 gives exactly these, so rows are counted from 1.
    void clientPaging()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession s(m_dbs(engine), 1);
        auto q = TDMBaseLocalDatasnap::Create<TDMLocalProfileQuery>(s.Connection.get());
        q->PrepareQuery();
        q->ParamByName(QStringLiteral("SortBy")).SetValue(QStringLiteral("Name DESC"));
        q->ParamByName(QStringLiteral("StartingRow")).SetValue(2);
        q->ParamByName(QStringLiteral("RowCount")).SetValue(2);
        q->RunQuery();
        QCOMPARE(Numbers(*q->GetMainQueryDataset()), (QList<qint64>{15, 14}));
    }

    // The airline list has no agency: two agencies read the same row, an
    // unknown id reads none.
    void airlineProfiles_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("agency");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + "agency 1")) << e << 1 << QStringLiteral("OA") << QStringLiteral("Oceanic Airlines");
            QTest::newRow(qPrintable(n + "agency 2")) << e << 2 << QStringLiteral("OA") << QStringLiteral("Oceanic Airlines");
            // The empty name marks a row that expects no record at all.
            QTest::newRow(qPrintable(n + "unknown id")) << e << 1 << QStringLiteral("ZZ") << QString();
        }
    }
    void airlineProfiles()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, agency);
        QFETCH(QString, id);
        QFETCH(QString, name);
        TSetupSession s(m_dbs(engine), agency);
        auto a = TDMBaseLocalDatasnap::Create<TdmLocalAirlineProfile>(s.Connection.get());
        a->PrepareQuery();
        a->ParamByName(QStringLiteral("InterfaceID")).SetValue(id);
        a->RunQuery();
        TClientDataSet &ds = *a->GetMainQueryDataset();
        // Exactly one record for each agency also shows that the airline isn't repeated per
        // agency. With none expected, the field checks below have nothing to read and are skipped.
        QCOMPARE(ds.RecordCount(), name.isEmpty() ? 0 : 1);
        if (name.isEmpty())
            return;
        ds.First();
        QCOMPARE(ds.FieldByName(QStringLiteral("Name"))->AsString(), name);
        QCOMPARE(ds.FieldByName(QStringLiteral("AirlineNo"))->AsInteger(), 815);
        QCOMPARE(ds.FieldByName(QStringLiteral("Phone1"))->AsString(), QStringLiteral("+61 (2) 555-0100"));
    }
};

QTEST_MAIN(tst_ProfileQuery)
#include "tst_ProfileQuery.moc"
