#include "setup/SetupFixture.h"

#include "database/permissions/QMUserPermissions.h"
#include "profiles/server/TdmServerQMProfileQuery.h"

#include "support/SortedColumn.h"

#include <algorithm>

// The profile search on each engine: its criteria, the joins they make,
// the communications union, the own-profiles rule and the change status.
class tst_QMProfileQuery : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    std::map<int, std::unique_ptr<TBaseDatabaseDataModule>> m_sessions;

    TBaseDatabaseDataModule &Session(TSqlEngine E)
    {
        auto &s = m_sessions[int(E)];
        if (!s)
            s = m_dbs(E).NewSession(QStringLiteral("PROFQ%1").arg(int(E)), 1);
        s->SetAppType(0);
        s->QMUserPermissions().ViewOwnProfilesOnly = false;
        return *s;
    }
    void Fill(TSqlEngine E)
    {
        auto exec = [&](const QString &Sql, const QVariantMap &P = {}) { m_dbs.Exec(E, Sql, P); };
        const QString profile = QStringLiteral(
            "insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, NameUpper, PrimaryAgent_LinkNo, "
            "WebPassword, IsActive) values (:N, :A, :T, :W, :U, :G, 'secret', 'Y')");
        auto add = [&](qint64 No, const char *Type, const QString &Name, QVariant Agent = QVariant(), int Agency = 1) {
            exec(profile, {{"N", No}, {"A", Agency}, {"T", Type}, {"W", Name}, {"U", Name.toUpper()}, {"G", Agent}});
        };
        add(1, "I", QStringLiteral("Anna Smith"), 12);
        add(2, "C", QStringLiteral("Blue Company"), 15);
        add(3, "V", QStringLiteral("Sea Lines"), 12);
        add(5, "O", QStringLiteral("Other Party"));
        add(12, "A", QStringLiteral("Agent Twelve"));
        add(15, "A", QStringLiteral("Agent Fifteen"));
        add(6, "I", QStringLiteral("Anna Elsewhere"), 12, 2);

        const QString traveler = QStringLiteral(
            "insert into Passenger (PassengerNo, Agency_LinkNo, Name, NameUpper, FirstName, FirstNameUpper, LastName, "
            "LastNameUpper, BirthMDYDay, BirthMDYMonth, BirthMDYYear) values (:N, 1, :W, :WU, :F, :FU, :L, :LU, :D, :M, :Y)");
        auto addTraveler = [&](qint64 No, const QString &First, const QString &Last, int Month, int Day) {
            const QString w = First + u' ' + Last;
            exec(traveler, {{"N", No}, {"W", w}, {"WU", w.toUpper()}, {"F", First}, {"FU", First.toUpper()}, {"L", Last},
                            {"LU", Last.toUpper()}, {"D", Day}, {"M", Month}, {"Y", 1980}});
        };
        addTraveler(100, QStringLiteral("Anna"), QStringLiteral("Smith"), 12, 24);
        addTraveler(101, QStringLiteral("Carl"), QStringLiteral("Blue"), 3, 5);
        addTraveler(102, QStringLiteral("Bob"), QStringLiteral("Smith"), 1, 15);
        addTraveler(103, QStringLiteral("Dana"), QStringLiteral("Sea"), 10, 1);
        const QString link = QStringLiteral(
            "insert into ProfilePassenger (ProfilePassengerNo, Agency_LinkNo, Profile_LinkNo, Passenger_LinkNo, IsPrimary) "
            "values (:K, 1, :P, :T, 'Y')");
        exec(link, {{"K", 1}, {"P", 1}, {"T", 100}});
        exec(link, {{"K", 2}, {"P", 2}, {"T", 101}});
        exec(link, {{"K", 3}, {"P", 1}, {"T", 102}});
        exec(link, {{"K", 4}, {"P", 3}, {"T", 103}});

        const QString comm = QStringLiteral(
            "insert into Communication (CommunicationNo, Agency_LinkNo, Profile_LinkNo, Passenger_LinkNo, CommType_LinkNo, "
            "CommValue, CommValueUpper, IsPrimary) values (:K, 1, :P, :T, :C, :V, :VU, 'Y')");
        auto addComm = [&](qint64 No, QVariant Profile, QVariant Passenger, int Type, const QString &Value) {
            exec(comm, {{"K", No}, {"P", Profile}, {"T", Passenger}, {"C", Type}, {"V", Value}, {"VU", Value.toUpper()}});
        };
        addComm(1, 1, QVariant(), 2, QStringLiteral("+1 (555) 1234567"));
        addComm(2, QVariant(), 100, 2, QStringLiteral("+1 (555) 1234567"));
        addComm(3, 2, QVariant(), 2, QStringLiteral("+1 (556) 1234567"));
        addComm(4, 5, QVariant(), 3, QStringLiteral("info@other.com"));
        addComm(5, 3, QVariant(), 2, QStringLiteral("5551234567"));

        const QString date = QStringLiteral(
            "insert into SpecialDate (SpecialDateNo, Agency_LinkNo, Profile_LinkNo, MonthDay, YearMonthDay) "
            "values (:K, 1, :P, :M, :Y)");
        exec(date, {{"K", 1}, {"P", 1}, {"M", "1120"}, {"Y", "20241120"}});
        exec(date, {{"K", 2}, {"P", 2}, {"M", "0205"}, {"Y", "20250205"}});
        exec(date, {{"K", 3}, {"P", 5}, {"M", "0301"}, {"Y", "20260301"}});
        exec(date, {{"K", 4}, {"P", 3}, {"M", "1110"}, {"Y", "20251110"}});

        const QString address = QStringLiteral(
            "insert into Address (AddressNo, Agency_LinkNo, Address1, Address1Upper, City) values (:K, 1, :L, :LU, :C)");
        const QString instance = QStringLiteral(
            "insert into AddrInstance (AddrInstanceNo, Agency_LinkNo, Profile_LinkNo, Address_LinkNo, AddrType_LinkNo) "
            "values (:K, 1, :P, :K, :T)");
        auto addAddress = [&](qint64 No, qint64 Profile, int Type, const QString &City) {
            exec(address, {{"K", No}, {"L", "1 Main St"}, {"LU", "1 MAIN ST"}, {"C", City}});
            exec(instance, {{"K", No}, {"P", Profile}, {"T", Type}});
        };
        addAddress(1, 1, 1, QStringLiteral("Boston"));
        addAddress(2, 1, 2, QStringLiteral("Boston"));
        addAddress(3, 2, 1, QStringLiteral("Boston"));
        addAddress(4, 5, 1, QStringLiteral("Denver"));

        const QString more = QStringLiteral(
            "insert into ProfMoreField (ProfMoreFieldNo, Agency_LinkNo, Profile_LinkNo, MoreFieldCat_LinkNo, FieldValue) "
            "values (:K, 1, :P, :C, :V)");
        exec(more, {{"K", 1}, {"P", 1}, {"C", 4}, {"V", "GOLD"}});
        exec(more, {{"K", 2}, {"P", 2}, {"C", 4}, {"V", "gold"}});
        exec(more, {{"K", 3}, {"P", 2}, {"C", 5}, {"V", "x"}});
        const QString code = QStringLiteral(
            "insert into ProfileMarketing (ProfileMarketingNo, Agency_LinkNo, Profile_LinkNo, Code_LinkNo, Checked) "
            "values (:K, 1, :P, :C, :Y)");
        exec(code, {{"K", 1}, {"P", 1}, {"C", 7}, {"Y", "Y"}});
        exec(code, {{"K", 2}, {"P", 2}, {"C", 7}, {"Y", "N"}});
        exec(code, {{"K", 3}, {"P", 2}, {"C", 8}, {"Y", "Y"}});
        const QString category = QStringLiteral(
            "insert into ProfileTrvlCat (ProfileTrvlCatNo, Agency_LinkNo, Profile_LinkNo, TravelCategory_LinkNo) "
            "values (:K, 1, :P, :C)");
        exec(category, {{"K", 1}, {"P", 1}, {"C", 1}});
        exec(category, {{"K", 2}, {"P", 1}, {"C", 3}});
        exec(category, {{"K", 3}, {"P", 2}, {"C", 1}});

        const QString log = QStringLiteral(
            "insert into ChangeLog (ChangeLogNo, TableName, Time_Stamp, LogAction, RecNo, Agency_LinkNo) "
            "values (:N, 'PROFILE', :T, :A, :R, 1)");
        exec(log, {{"N", 1}, {"T", QDateTime(QDate(2026, 3, 2), QTime(9, 0))}, {"A", "Create"}, {"R", 1}});
        exec(log, {{"N", 2}, {"T", QDateTime(QDate(2026, 3, 4), QTime(9, 0))}, {"A", "Update"}, {"R", 1}});
        exec(log, {{"N", 3}, {"T", QDateTime(QDate(2025, 1, 1), QTime(9, 0))}, {"A", "Create"}, {"R", 2}});
        exec(log, {{"N", 4}, {"T", QDateTime(QDate(2026, 3, 3), QTime(9, 0))}, {"A", "Update"}, {"R", 2}});
    }
    TClientDataSet &Run(TdmServerQMProfileQuery &Module, TBaseDatabaseDataModule &Session, QVariantMap Params)
    {
        if (!Params.contains(QStringLiteral("includeCols")) && !Params.contains(QStringLiteral("allColumns")))
            Params.insert(QStringLiteral("includeCols"), QStringLiteral("profileNo,pr_name"));
        Params.remove(QStringLiteral("allColumns"));
        Module.SetDatabaseDM(&Session);
        Module.ParamDefs().ResetValues(true);
        for (auto it = Params.cbegin(); it != Params.cend(); ++it)
            Module.ParamDefs().Params.ParamByName(it.key()).SetValue(it.value());
        return Module.GetData(&Module.ParamDefs().Params);
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("qmprofilequery"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase()
    {
        m_sessions.clear();
        m_dbs.Clear();
    }

    void search_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QList<qint64>>("profiles");
        const QList<qint64> all{1, 2, 3, 5, 12, 15};
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            auto row = [&](const char *Name, const QVariantMap &Params, const QList<qint64> &Profiles) {
                QTest::newRow(qPrintable(n + QLatin1String(Name))) << e << Params << Profiles;
            };
            row("no criteria, every column: a row per traveler", {{"allColumns", true}}, {1, 1, 2, 3, 5, 12, 15});
            row("no criteria: the agency's profiles", {}, all);
            row("recNo ignores the number range", {{"recNo", 2}, {"profileNoFrom", 5}, {"profileNoTo", 15}}, {2});
            row("number range", {{"profileNoFrom", 2}, {"profileNoTo", 5}}, {2, 3, 5});
            row("types in lower case", {{"profileType", "i,c"}}, {1, 2});
            row("name contains", {{"ProfileName", "an"}, {"profileNameCombo", 6}}, {1, 2});
            row("primary agent finds only individuals and companies", {{"primaryAgent", 12}}, {1});
            row("travel category list", {{"travelCategory", "3, 1"}}, {1, 2});
            row("one travel category", {{"travelCategory", "3"}}, {1});
            row("checked codes only", {{"checkedMarketingCategoryCodes1", "7"}}, {1});
            row("either checked code", {{"checkedMarketingCategoryCodes1", "7,8"}}, {1, 2});
            row("two code lists both apply",
                {{"checkedMarketingCategoryCodes1", "7,8"}, {"checkedMarketingCategoryCodes2", "8"}}, {2});
            row("special dates over the turn of the year",
                {{"specialDateMonthFrom", 11}, {"specialDateDayFrom", 15}, {"specialDateMonthTo", 2}, {"specialDateDayTo", 10}},
                {1, 2});
            row("special dates within a year", {{"specialDateMonthFrom", 2}, {"specialDateMonthTo", 3}}, {2, 5});
            row("special dates of one year take the whole year", {{"specialDateYearFrom", 2025}, {"specialDateYearTo", 2025}},
                {2, 3});
            row("special dates up to a year take that year whole", {{"specialDateYearTo", 2025}}, {1, 2, 3});
            row("special dates from a year", {{"specialDateYearFrom", 2025}}, {2, 3, 5});
            row("special dates up to a month of a year take that month whole",
                {{"specialDateYearTo", 2025}, {"specialDateMonthTo", 2}}, {1, 2});
            row("birth months over the turn of the year", {{"birthdayMonthFrom", 11}, {"birthdayMonthTo", 2}}, {1});
            row("birth months within a year take the first month whole", {{"birthdayMonthFrom", 3}, {"birthdayMonthTo", 10}},
                {2, 3});
            row("birthday from a day", {{"birthdayMonthFrom", 12}, {"birthdayDayFrom", 25}, {"birthdayMonthTo", 2}}, {1});
            row("traveler last name", {{"travelerLastName", "smi"}, {"travelerLastNameCombo", 5}}, {1});
            row("passenger number", {{"passengerNo", 101}}, {2});
            row("phone number alone needs the area code's bracket", {{"phoneNumber", "1234567"}}, {1, 2});
            row("digits that are not the number part", {{"phoneNumber", "555"}}, {});
            row("area code and number", {{"phoneAreaCode", "555"}, {"phoneNumber", "1234567"}}, {1});
            row("country, area and number",
                {{"phoneCountryCode", "1"}, {"phoneAreaCode", "556"}, {"phoneNumber", "123"}}, {2});
            row("e-mail value", {{"commValue", "INFO@"}, {"commType", "3"}}, {5});
            row("address type 1 city", {{"addressTypes", "1"}, {"addressCity", "Bos"}}, {1, 2});
            row("address types 1 and 2", {{"addressTypes", "1,2"}, {"addressCity", "Bos"}}, {1});
            // Declared for the query screen, but they search nothing: the
            // address comparisons are fixed.
            row("lookup items search nothing", {{"QMPLookupItemNo", "4,9"}}, all);
            row("second-address months search nothing", {{"addressSecondMonthFrom", 1}, {"addressSecondMonthTo", 3}}, all);
            row("address comparisons are fixed",
                {{"addressTypes", "1"}, {"addressCity", "Bos"}, {"addressCityCombo", 1}, {"addressLine1", "1 MAIN"},
                 {"addressLine1Combo", 2}, {"addressCountryCombo", 3}, {"addressStateProvinceCombo", 4},
                 {"addressZipPostalCodeCombo", 8}},
                {1, 2});
            row("user-defined field without regard to case", {{"moreFieldNo1", 4}, {"moreFieldValue1", "gold"}}, {1, 2});
            row("two values of one category",
                {{"moreFieldNo1", 4}, {"moreFieldValue1", "gold"}, {"moreFieldNo2", 4}, {"moreFieldValue2", "silver"}}, {});
            row("fields of two categories",
                {{"moreFieldNo1", 4}, {"moreFieldValue1", "gold"}, {"moreFieldNo2", 5}, {"moreFieldValue2", "X"}}, {2});
            row("changed by history", {{"modifyDateFrom", QDateTime(QDate(2026, 3, 3), QTime(0, 0))}}, {1, 2});
            row("created in the range", {{"modifyDateFrom", QDateTime(QDate(2026, 3, 1), QTime(0, 0))},
                                         {"modifyDateTo", QDateTime(QDate(2026, 3, 2), QTime(23, 0))},
                                         {"modifyAction", "Create"}},
                {1});
        }
    }
    void search()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QList<qint64>, profiles);
        TdmServerQMProfileQuery m;
        QList<qint64> found;
        const QString error = RaisedText([&] { found = SortedColumn(Run(m, Session(engine), params), QStringLiteral("profileNo")); });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(found, profiles);
    }

    // Every column with each kind of communication criterion stays one
    // statement the engine takes, and finds what the criterion finds alone.
    void everyColumnWithCommunicationCriteria_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("criteria");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            auto row = [&](const char *Name, const QVariantMap &Criteria) {
                QTest::newRow(qPrintable(n + QLatin1String(Name))) << e << Criteria;
            };
            row("phone number", {{"phoneNumber", "1234567"}});
            row("area code", {{"phoneAreaCode", "555"}});
            row("country code", {{"phoneCountryCode", "1"}, {"phoneAreaCode", "556"}, {"phoneNumber", "123"}});
            row("type", {{"commType", "3"}});
            row("sub-type", {{"commSubType", 2}});
            row("description", {{"commDescription", "Office"}});
            row("marketing permission", {{"commMarketingPermission", "Y"}});
            row("value", {{"commValue", "INFO@"}, {"commType", "3"}});
            row("value with a traveler criterion", {{"commValue", "+1"}, {"travelerLastName", "smi"},
                                                     {"travelerLastNameCombo", 5}});
        }
    }
    void everyColumnWithCommunicationCriteria()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, criteria);
        QList<qint64> alone, everyColumn;
        QString error = RaisedText([&] {
            TdmServerQMProfileQuery m;
            alone = SortedColumn(Run(m, Session(engine), criteria), QStringLiteral("profileNo"));
        });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVariantMap all = criteria;
        all.insert(QStringLiteral("allColumns"), true);
        error = RaisedText([&] {
            TdmServerQMProfileQuery m;
            everyColumn = SortedColumn(Run(m, Session(engine), all), QStringLiteral("profileNo"));
        });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        everyColumn.erase(std::unique(everyColumn.begin(), everyColumn.end()), everyColumn.end());
        QCOMPARE(everyColumn, alone);
    }

    // The communications union is sorted and paged by its own columns, also
    // by a column the caller did not select.
    void sorted_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QList<qint64>>("profiles");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            auto row = [&](const char *Name, QVariantMap Params, const QList<qint64> &Profiles) {
                QTest::newRow(qPrintable(n + QLatin1String(Name))) << e << Params << Profiles;
            };
            const QVariantMap phone{{"phoneNumber", "1234567"}};
            auto with = [&](QVariantMap More) {
                More.insert(phone);
                return More;
            };
            row("union by a selected column, descending", with({{"SortBy", "pr_name DESC"}}), {2, 1});
            row("union by a selected column", with({{"SortBy", "pr_name"}}), {1, 2});
            row("union by a column not selected", with({{"SortBy", "pr_primaryAgent_LinkNo desc"}}), {2, 1});
            row("union by two columns", with({{"SortBy", "pr_profileType_LinkCode, pr_name DESC"}}), {2, 1});
            row("a page of the union", with({{"SortBy", "pr_name DESC"}, {"StartingRow", 2}, {"RowCount", 1}}), {1});
            row("union of traveler rows with a memo column",
                with({{"SortBy", "pr_name DESC"}, {"includeCols", "profileNo,pr_name,tr_passengerNo,tr_specialServices"}}),
                {2, 1, 1});
            row("no union, the same sort", {{"SortBy", "pr_primaryAgent_LinkNo desc"}, {"profileType", "I,C"}}, {2, 1});
        }
    }
    void sorted()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QList<qint64>, profiles);
        TdmServerQMProfileQuery m;
        QList<qint64> found;
        const QString error = RaisedText([&] {
            TClientDataSet &rows = Run(m, Session(engine), params);
            for (rows.First(); !rows.Eof(); rows.Next())
                found << rows.FieldByName(QStringLiteral("profileNo"))->AsLargeInt();
        });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(found, profiles);
    }

    // A profile found through its own and its traveler's phone is one row.
    void unionReturnsOnce_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    void unionReturnsOnce()
    {
        QFETCH(TSqlEngine, engine);
        TdmServerQMProfileQuery m;
        TClientDataSet &rows = Run(m, Session(engine), {{"phoneAreaCode", "555"}});
        QCOMPARE(rows.RecordCount(), 1);
        QCOMPARE(rows.FieldByName(QStringLiteral("profileNo"))->AsLargeInt(), qint64(1));
    }

    void refused_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            auto row = [&](const char *Name, const QVariantMap &Params, const QString &Message) {
                QTest::newRow(qPrintable(n + QLatin1String(Name))) << e << Params << Message;
            };
            row("birthday day without its month", {{"birthdayDayFrom", 5}},
                QStringLiteral("From Month must be specified if From Day is specified."));
            row("birthday to day without its month", {{"birthdayMonthFrom", 1}, {"birthdayDayTo", 5}},
                QStringLiteral("To Month must be specified if To Day is specified."));
            row("web password", {{"webPassword", "sec"}}, QStringLiteral("Profiles cannot be searched by web password."));
            row("travel category out of range", {{"travelCategory", "1,11"}},
                QStringLiteral("Invalid value for travelCategory: 11"));
            row("travel category that is not a number", {{"travelCategory", "1) or (1=1"}},
                QStringLiteral("Invalid value for travelCategory: 1) or (1=1"));
            row("marketing code that is not a number", {{"checkedMarketingCategoryCodes3", "7) or 1=1 --"}},
                QStringLiteral("Invalid value for checkedMarketingCategoryCodes3: 7) or 1=1 --"));
            row("union sorted by an unknown column", {{"phoneNumber", "1234567"}, {"SortBy", "pr_nothing"}},
                QStringLiteral("Invalid Sort Column: pr_nothing"));
            row("union sorted by a column filled after the run", {{"phoneNumber", "1234567"}, {"SortBy", "pr_modifyStatus"}},
                QStringLiteral("Invalid Sort Column: pr_modifyStatus"));
            row("address type outside 1 to 5", {{"addressTypes", "1,7"}, {"addressCity", "B"}},
                QStringLiteral("Address types must be numbers from 1 to 5: 7"));
        }
    }
    void refused()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QString, message);
        TdmServerQMProfileQuery m;
        QCOMPARE(RaisedText([&] { Run(m, Session(engine), params); }), message);
    }

    void webPasswordReadsEmpty_data() { unionReturnsOnce_data(); }
    void webPasswordReadsEmpty()
    {
        QFETCH(TSqlEngine, engine);
        TdmServerQMProfileQuery m;
        TClientDataSet &rows =
            Run(m, Session(engine), {{"recNo", 1}, {"includeCols", "profileNo,pr_webPassword"}});
        QCOMPARE(rows.RecordCount(), 1);
        QVERIFY(rows.FieldByName(QStringLiteral("pr_webPassword"))->AsString().isEmpty());
    }

    // A customer-relationship user who sees only own profiles: vendors and
    // others, the allowed agents' own profiles, and the individuals and
    // companies of allowed agents.
    void ownProfiles_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QList<qint32>>("agents");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QList<qint64>>("profiles");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + "agent 12")) << e << QList<qint32>{12} << QVariantMap{} << QList<qint64>{1, 3, 5, 12};
            QTest::newRow(qPrintable(n + "agents 12 and 15"))
                << e << QList<qint32>{12, 15} << QVariantMap{} << QList<qint64>{1, 2, 3, 5, 12, 15};
            QTest::newRow(qPrintable(n + "no agent allowed")) << e << QList<qint32>{} << QVariantMap{} << QList<qint64>{3, 5};
            QTest::newRow(qPrintable(n + "allowed primary agent"))
                << e << QList<qint32>{15} << QVariantMap{{"primaryAgent", 15}} << QList<qint64>{2};
            QTest::newRow(qPrintable(n + "primary agent not allowed"))
                << e << QList<qint32>{15} << QVariantMap{{"primaryAgent", 12}} << QList<qint64>{};
        }
    }
    void ownProfiles()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QList<qint32>, agents);
        QFETCH(QVariantMap, params);
        QFETCH(QList<qint64>, profiles);
        TBaseDatabaseDataModule &s = Session(engine);
        s.SetAppType(2000);
        s.QMUserPermissions().ViewOwnProfilesOnly = true;
        s.QMUserPermissions().SetDefAgentProfile_LinkNo(0);
        s.QMUserPermissions().SetUserSecurityAgents(agents);
        TdmServerQMProfileQuery m;
        const QList<qint64> found = SortedColumn(Run(m, s, params), QStringLiteral("profileNo"));
        s.SetAppType(0);
        s.QMUserPermissions().ViewOwnProfilesOnly = false;
        QCOMPARE(found, profiles);
    }

    // Created in the range: 0; only updated in it: 1.
    void modifyStatus_data() { unionReturnsOnce_data(); }
    void modifyStatus()
    {
        QFETCH(TSqlEngine, engine);
        TdmServerQMProfileQuery m;
        TClientDataSet &rows =
            Run(m, Session(engine), {{"modifyDateFrom", QDateTime(QDate(2026, 3, 1), QTime(0, 0))},
                                     {"modifyDateTo", QDateTime(QDate(2026, 3, 31), QTime(0, 0))},
                                     {"includeCols", "profileNo,pr_modifyStatus,pr_StatusDateTime"}});
        QMap<qint64, int> status;
        for (rows.First(); !rows.Eof(); rows.Next())
            status.insert(rows.FieldByName(QStringLiteral("profileNo"))->AsLargeInt(),
                          rows.FieldByName(QStringLiteral("pr_modifyStatus"))->AsInteger());
        QCOMPARE(status, (QMap<qint64, int>{{1, 0}, {2, 1}}));
    }

    // The special-date range over the turn of the year, as the statement reads it.
    void specialDateText_data() { unionReturnsOnce_data(); }
    void specialDateText()
    {
        QFETCH(TSqlEngine, engine);
        TdmServerQMProfileQuery m;
        const QVariantMap params{{"specialDateMonthFrom", 11}, {"specialDateDayFrom", 15}, {"specialDateMonthTo", 2},
                                 {"specialDateDayTo", 10}};
        QString sql;
        const QString error = RaisedText([&] {
            Run(m, Session(engine), params);
            sql = m.PrepareQuery();
        });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(sql.contains(
            QStringLiteral("((SD.MonthDay between '1115' and '12??') or (SD.MonthDay between '0100' and '0210'))")));
    }

    // Nested in another search the profile search has only its hidden history child.
    void nestedHasOnlyHistory()
    {
        TdmServerQMProfileQuery m;
        m.GenerateParams(true);
        QStringList children;
        for (int i = 0; i < m.ParamDefs().Count(); ++i)
            if (m.ParamDefs().Items(i)->ChildDefs())
                children << m.ParamDefs().Items(i)->Name;
        QCOMPARE(children, QStringList{QStringLiteral("history")});
        QVERIFY(m.ParamDefs().ParamDefByName(QStringLiteral("history"))->Flags.Contains(tpfHidden));
    }
};

QTEST_GUILESS_MAIN(tst_QMProfileQuery)
#include "tst_QMProfileQuery.moc"
