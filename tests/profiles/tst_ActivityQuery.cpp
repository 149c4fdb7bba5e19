/*
 * Runs TdmServerActivityQuery directly against a test database on each engine and compares the
 * activity numbers it returns with fixed lists. Fill loads one set of rows per engine before the
 * first test and the tests share it, so a test that adds rows has to take them out again. The
 * subject keeps the groups apart: DATES, VIS, ALARM and CRM. The search, visibility and activity
 * type tests hand a user and a parameter map to Run, which opens a session and a fresh module for
 * each call. The last test goes through the client module instead, because the local times are
 * checked there.
 */
#include "setup/SetupFixture.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/permissions/QMUserPermissions.h"
#include "framework/client/TDMBaseLocalDatasnap.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "profiles/client/TDMLocalActivityQuery.h"
#include "profiles/server/TdmServerActivityQuery.h"

// The activity search: to-dos by local date and timed reminders by the UTC
// moments of those days, what each kind of user may see, the alarm
// condition, invoice links and the nested profile search.
class tst_ActivityQuery : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // One activity with its single ActDateTime row. Fill and the customer-relationship test set it
    // by position and leave off the tail, so {101, "ANN", "DATES", "Y", at} is non-private with no
    // offset, profile or completion. A new member in the middle would shift the values in those
    // lists.
    struct TAct
    {
        qint64 No;
        QString User;
        QString Subject;
        QString ToDo;
        QDateTime At;
        QVariant Private = QStringLiteral("0");
        QVariant Offset = QVariant();
        QVariant Profile = QVariant();
        QVariant Completed = QVariant();
    };

    // Writes both rows under the same number, so an activity number in an expected list also names
    // its ActDateTime row. ActType_LinkNo is fixed at 0, which activityTypesAreNumbers relies on
    // when it asks for types 0 and 1.
    void Add(TSqlEngine e, const TAct &A)
    {
        m_dbs.Exec(e,
                   QStringLiteral("insert into Activity (ActivityNo, Profile_LinkNo, ActType_LinkNo, CreateDate, UserName, "
                                  "Subject, Priority, Private, IsToDo, CreateUser, Agency_LinkNo) values (:N, :P, 0, :C, "
                                  ":U, :S, 1, :V, :T, :U, 1)"),
                   {{"N", A.No}, {"P", A.Profile}, {"C", QDateTime(QDate(2026, 2, 1), QTime(8, 0))}, {"U", A.User},
                    {"S", A.Subject}, {"V", A.Private}, {"T", A.ToDo}});
        // The value :D goes into ActDateTime and AlarmDateTime alike, so AlarmDateTime is not
        // moved by the offset. For 401 both hold 10:00, and the 09:45 expected by the searches
        // comes from taking off the 15 minutes in AlarmMinOffset.
        m_dbs.Exec(e,
                   QStringLiteral("insert into ActDateTime (ActDateTimeNo, Activity_LinkNo, ActDateTime, AlarmDateTime, "
                                  "AlarmMinOffset, CompletionDate, Agency_LinkNo) values (:N, :N, :D, :D, :O, :F, 1)"),
                   {{"N", A.No}, {"D", A.At}, {"O", A.Offset}, {"F", A.Completed}});
    }

    // The expected lists count on exactly these rows. Another row under a subject in use changes
    // them, and so does another ActivityInvoice row, since the two invoice searches give no
    // subject to narrow them.
    void Fill(TSqlEngine e)
    {
        m_dbs.ExecAll(e, {QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, "
                                         "NameUpper, IsActive) values (1, 1, 'I', 'Aaron House', 'AARON HOUSE', 'Y')"),
                          QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, "
                                         "NameUpper, IsActive) values (2, 1, 'I', 'Gone Away', 'GONE AWAY', 'N')")});
        // Only puts together a date and time in March 2026; it converts nothing, so the hours
        // below are already the UTC ones. To-dos get midnight because only their day counts.
        auto utc = [](int Day, int H, int M, int S = 0) { return QDateTime(QDate(2026, 3, Day), QTime(H, M, S)); };
        // Dates: to-dos on local days, timed reminders at UTC moments around
        // the edges of 1 and 2 March five hours behind UTC.
        Add(e, {101, "ANN", "DATES", "Y", utc(1, 0, 0)});
        Add(e, {102, "ANN", "DATES", "Y", utc(2, 0, 0)});
        Add(e, {103, "ANN", "DATES", "Y", utc(3, 0, 0)});
        Add(e, {104, "ANN", "DATES", "Y", QDateTime(QDate(2026, 2, 28), QTime(0, 0))});
        // The window for 1 to 2 March at five hours behind UTC runs from 1 March 05:00:00 to 3
        // March 04:59:59. 201 and 204 miss it by one second each, while 202 and 203 sit exactly on
        // its ends, so a bound that is off by a second or exclusive changes the result.
        Add(e, {201, "ANN", "DATES", "N", utc(1, 4, 59, 59)});
        Add(e, {202, "ANN", "DATES", "N", utc(1, 5, 0)});
        Add(e, {203, "ANN", "DATES", "N", utc(3, 4, 59, 59)});
        Add(e, {204, "ANN", "DATES", "N", utc(3, 5, 0)});
        // Visibility.
        Add(e, {301, "ANN", "VIS", "N", utc(10, 9, 0), QStringLiteral("1")});
        Add(e, {302, "ANN", "VIS", "N", utc(10, 9, 0), QStringLiteral("0")});
        Add(e, {303, "BOB", "VIS", "N", utc(10, 9, 0), QStringLiteral("1")});
        // A null Private has to count as not private: the plain user ANN is expected to see 304
        // but not 303.
        Add(e, {304, "BOB", "VIS", "N", utc(10, 9, 0), QVariant()});
        // Alarms of CAL: 10:00 UTC with 15 minutes, one without alarm, one
        // done, one on an inactive profile.
        Add(e, {401, "CAL", "ALARM", "N", utc(20, 10, 0), QStringLiteral("0"), 15, 1});
        // 402, 403 and 404 each differ from 401 in one value, the offset, the completion or the
        // profile. A wrong number in an alarm search therefore points to a single condition.
        Add(e, {402, "CAL", "ALARM", "N", utc(20, 10, 0), QStringLiteral("0"), QVariant(), 1});
        Add(e, {403, "CAL", "ALARM", "N", utc(20, 10, 0), QStringLiteral("0"), 15, 1, utc(19, 0, 0)});
        Add(e, {404, "CAL", "ALARM", "N", utc(20, 10, 0), QStringLiteral("0"), 15, 2});
        m_dbs.Exec(e, QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Client_LinkNo) "
                                     "values (55, 1, 9055, 1)"));
        m_dbs.Exec(e, QStringLiteral("insert into ActivityInvoice (Activity_LinkNo, Invoice_LinkNo, Agency_LinkNo) "
                                     "values (302, 55, 1)"));
    }

    struct TUser
    {
        QString Name = QStringLiteral("MGR");
        // 0 acts as a manager, who sees the private activities of others too; 1 is a plain user.
        // The default user is thus a manager, so the searches that pass TUser() are not narrowed
        // by visibility.
        int Authorization = 0;
        bool OwnOnly = false;
        // 1 is used for the ordinary sessions and 2000 for the customer-relationship ones, where
        // OwnActivities and Agents are put to the test.
        int AppType = 1;
        // Customer-relationship sessions: own activities only (1) or those
        // of the allowed agents' profiles (2), and those agents.
        int OwnActivities = 0;
        QList<qint32> Agents;
    };

    // Returns the activity numbers found, joined with commas, or an empty string when no row
    // matches. User name, authorization and permissions are set on the session before the module
    // runs, since what the search may return depends on them.
    QString Run(TSqlEngine e, const TUser &User, const QVariantMap &Params)
    {
        TSetupSession session(m_dbs(e), 1);
        session.Database->SetAppUserName(User.Name);
        session.Database->SetUserAuthorization(User.Authorization);
        session.Database->SetAppType(User.AppType);
        session.Database->KDVUserPermissions().ViewOwnRemindersOnly = User.OwnOnly;
        session.Database->QMUserPermissions().ViewOwnActivitiesOnly = User.OwnActivities;
        session.Database->QMUserPermissions().SetUserSecurityAgents(User.Agents);
        TdmServerActivityQuery module;
        module.SetDatabaseDM(session.Database.get());
        module.ParamDefs().ResetValues(true);
        for (auto it = Params.cbegin(); it != Params.cend(); ++it) {
            // A key such as "profileQuery.isActive" belongs to the nested search. The prefix with
            // its dot is 13 characters long, so mid(13) leaves "isActive", which is set on the
            // child definitions; other keys go to the top level.
            if (it.key().startsWith(QLatin1String("profileQuery."))) {
                TVeskoParamDef *def = TVeskoParamDefs::FindParam(&module.ParamDefs(), QStringLiteral("profileQuery"));
                def->ChildDefs()->Params.ParamByName(it.key().mid(13)).SetValue(it.value());
            } else {
                module.ParamDefs().Params.ParamByName(it.key()).SetValue(it.value());
            }
        }
        TClientDataSet &rows = module.GetData(&module.ParamDefs().Params);
        QStringList numbers;
        for (rows.First(); !rows.Eof(); rows.Next())
            numbers << rows.FieldByName(QStringLiteral("activityNo"))->AsString();
        // Sorts as text, which equals numeric order here because the numbers all have three
        // digits. The order the query returned is lost, so an expected list shows which rows came
        // back and not their sequence.
        numbers.sort();
        return numbers.join(QLatin1Char(','));
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("activityquery"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    void timestamps()
    {
        QDateTime from, to;
        // The dates are passed the wrong way round on purpose and still have to give an ordered
        // range. The offset is a fraction of a day: local midnight of 1 March plus five hours
        // gives 05:00 UTC, and 23:59:59 on 2 March gives 04:59:59 on 3 March.
        QVERIFY(TdmServerActivityQuery::ComputeActivityTimestamps(QDate(2026, 3, 2), QDate(2026, 3, 1), -5.0 / 24, from, to));
        QCOMPARE(from, QDateTime(QDate(2026, 3, 1), QTime(5, 0), Qt::UTC));
        QCOMPARE(to, QDateTime(QDate(2026, 3, 3), QTime(4, 59, 59), Qt::UTC));
        // With neither date given there is no range, and the function says so by returning false.
        QVERIFY(!TdmServerActivityQuery::ComputeActivityTimestamps(QDate(), QDate(), 0, from, to));
    }

    void search_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("expected");
        // The offset must be written as -5.0 / 24; with whole numbers the division would give 0
        // and the UTC window would fall on the plain days.
        const QVariantMap dates{{"subject", "DATES"},
                                {"activityDateFrom", QDate(2026, 3, 1)},
                                {"activityDateTo", QDate(2026, 3, 2)},
                                {"UTCOffset", -5.0 / 24}};
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1() + ' ';
            QTest::newRow(n + "to-dos by day, timed by the UTC moments of the days") << e << dates
                                                                                    << "101,102,202,203";
            QVariantMap timed = dates;
            timed.insert("isToDo", false);
            QTest::newRow(n + "is to-do no: the timed half only") << e << timed << "202,203";
            QVariantMap todo = dates;
            todo.insert("isToDo", true);
            QTest::newRow(n + "is to-do yes: the days only") << e << todo << "101,102";
            QVariantMap reversed = dates;
            reversed.insert("activityDateFrom", QDate(2026, 3, 2));
            reversed.insert("activityDateTo", QDate(2026, 3, 1));
            QTest::newRow(n + "dates the wrong way round") << e << reversed << "101,102,202,203";
            // Sorting and the row limit have to work across to-dos and timed reminders together.
            // Latest first, the four matches are 203 (3 March 04:59:59), 102 (2 March), 202 (1
            // March 05:00) and 101 (1 March 00:00), so a page of two holds 203 and 102. Run then
            // lists them in number order.
            QVariantMap sorted = dates;
            sorted.insert("SortBy", "actDateTime DESC");
            sorted.insert("RowCount", 2);
            QTest::newRow(n + "a sorted page of both halves") << e << sorted << "102,203";
            QTest::newRow(n + "invoice link") << e << QVariantMap{{"invoiceNo", 55}} << "302";
            // includeCols has to name activityNo, as Run reads that column from every row.
            QTest::newRow(n + "linked invoices") << e << QVariantMap{{"hasLinkedInvoices", true}, {"includeCols", "activityNo"}}
                                                 << "302";
            // The alarm of 401 falls at 10:00 less 15 minutes. One minute before that nothing is
            // due, and at 09:45 itself it is, so the comparison includes the exact moment.
            QTest::newRow(n + "alarm not yet due") << e
                                                   << QVariantMap{{"subject", "ALARM"},
                                                                  {"alarmUTC", QDateTime(QDate(2026, 3, 20), QTime(9, 44))}}
                                                   << "";
            QTest::newRow(n + "alarm due at 09:45") << e
                                                    << QVariantMap{{"subject", "ALARM"},
                                                                   {"alarmUTC", QDateTime(QDate(2026, 3, 20), QTime(9, 45))},
                                                                   {"completed", false},
                                                                   {"profileIsActive", true}}
                                                    << "401";
            // 07:45 plus the two extra hours reaches 09:45. No profile condition is given, so 404
            // on the inactive profile comes back as well; 403 is kept out by completed and 402 has
            // no offset.
            QTest::newRow(n + "alarm two hours ahead") << e
                                                       << QVariantMap{{"subject", "ALARM"},
                                                                      {"alarmUTC", QDateTime(QDate(2026, 3, 20), QTime(7, 45))},
                                                                      {"alarmUTC_ExtraOffsetHrs", 2},
                                                                      {"completed", false}}
                                                       << "401,404";
            QTest::newRow(n + "completed") << e << QVariantMap{{"subject", "ALARM"}, {"completed", true}} << "403";
            QTest::newRow(n + "nested profile search")
                << e << QVariantMap{{"subject", "ALARM"}, {"profileQuery.isActive", false}} << "404";
        }
    }
    void search()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QString, expected);
        QCOMPARE(Run(engine, TUser(), params), expected);
    }

    void visibility_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("authorization");
        QTest::addColumn<bool>("ownOnly");
        QTest::addColumn<QString>("assignedTo");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1() + ' ';
            // Naming himself gives a plain user less than naming nobody: 301, his own private
            // activity, is missing here but present in the next row.
            QTest::newRow(n + "plain user on himself: not his private ones") << e << "ann" << 1 << false << "Ann" << "302";
            QTest::newRow(n + "plain user on everybody: others' non-private and all his own")
                << e << "ANN" << 1 << false << "" << "301,302,304";
            QTest::newRow(n + "plain user on another") << e << "ANN" << 1 << false << "BOB" << "304";
            QTest::newRow(n + "manager sees all") << e << "MGR" << 0 << false << "" << "301,302,303,304";
            QTest::newRow(n + "manager on a list") << e << "MGR" << 0 << false << "bob, ann" << "301,302,303,304";
            // ViewOwnRemindersOnly outweighs both the manager's authorization and the name asked
            // for. The user gets his own activities, private ones included, rather than an empty
            // result.
            QTest::newRow(n + "own-only user asking for another") << e << "ANN" << 0 << true << "BOB" << "301,302";
            QTest::newRow(n + "own-only user asking for everybody") << e << "ANN" << 1 << true << "" << "301,302";
            // If the text were pasted into the SQL, its quotes would close the string and the
            // condition would match every row. As a value it is just a name that nobody has.
            QTest::newRow(n + "a quote in a name stays a value") << e << "MGR" << 0 << false << "X' or '1'='1" << "";
        }
    }
    void visibility()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, user);
        QFETCH(int, authorization);
        QFETCH(bool, ownOnly);
        QFETCH(QString, assignedTo);
        QFETCH(QString, expected);
        // Only the session name is put in upper case; assignedTo keeps its case. The first data
        // row therefore runs as ANN and asks for "Ann", which has to match UserName ANN regardless
        // of case. The remaining members keep their defaults.
        TUser u{user.toUpper(), authorization, ownOnly};
        QVariantMap params{{"subject", "VIS"}};
        // An empty name stands for everybody, and the parameter is then not set at all.
        if (!assignedTo.isEmpty())
            params.insert("assignedTo", assignedTo);
        QCOMPARE(Run(engine, u, params), expected);
    }

    // Customer-relationship sessions: a user limited to his own activities
    // gets only his; one limited to his agents gets the activities of their
    // profiles, of the profiles they are the primary agent of, and of
    // profiles that are no clients or agents; with no agents only the last.
    void visibilityCustomerRelationship_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("ownActivities");
        QTest::addColumn<QList<qint32>>("agents");
        QTest::addColumn<QString>("assignedTo");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1() + ' ';
            QTest::newRow(n + "own only, asking for everybody") << e << 1 << QList<qint32>() << "" << "505";
            QTest::newRow(n + "own only, asking for another") << e << 1 << QList<qint32>() << "BOB" << "505";
            // 501 hangs on a profile whose primary agent is 50, 502 on the profile of agent 50 and
            // 503 on a vendor. 504 drops out because profile 1 has no primary agent, and 505,
            // though ANN's own, because it has no profile.
            QTest::newRow(n + "agent 50: his profile, his clients and non-clients")
                << e << 2 << QList<qint32>{50} << "" << "501,502,503";
            QTest::newRow(n + "no agents: only non-clients") << e << 2 << QList<qint32>() << "" << "503";
            QTest::newRow(n + "no limit") << e << 0 << QList<qint32>() << "" << "501,502,503,504,505";
        }
    }
    void visibilityCustomerRelationship()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, ownActivities);
        QFETCH(QList<qint32>, agents);
        QFETCH(QString, assignedTo);
        QFETCH(QString, expected);
        // Set up before the first insert so that it also runs when an insert throws or QCOMPARE
        // returns early. Each data row inserts the same numbers again, so leftovers would get in
        // its way. Rows that refer to others go first: ActDateTime, then Activity, then Profile.
        const auto drop = qScopeGuard([&] {
            m_dbs.Exec(engine, QStringLiteral("delete from ActDateTime where Activity_LinkNo between 501 and 505"));
            m_dbs.Exec(engine, QStringLiteral("delete from Activity where ActivityNo between 501 and 505"));
            m_dbs.Exec(engine, QStringLiteral("delete from Profile where ProfileNo in (3, 50, 60)"));
        });
        const QString profile = QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, "
                                               "NameUpper, IsActive, PrimaryAgent_LinkNo) values (:N, 1, :T, :W, :W, 'Y', :A)");
        m_dbs.Exec(engine, profile, {{"N", 3}, {"T", "I"}, {"W", "CLIENT OF 50"}, {"A", 50}});
        m_dbs.Exec(engine, profile, {{"N", 50}, {"T", "A"}, {"W", "AGENT 50"}, {"A", QVariant()}});
        m_dbs.Exec(engine, profile, {{"N", 60}, {"T", "V"}, {"W", "A VENDOR"}, {"A", QVariant()}});
        const QDateTime at(QDate(2026, 3, 25), QTime(9, 0));
        Add(engine, {501, "BOB", "CRM", "N", at, QStringLiteral("0"), QVariant(), 3});
        Add(engine, {502, "BOB", "CRM", "N", at, QStringLiteral("0"), QVariant(), 50});
        Add(engine, {503, "BOB", "CRM", "N", at, QStringLiteral("0"), QVariant(), 60});
        Add(engine, {504, "BOB", "CRM", "N", at, QStringLiteral("0"), QVariant(), 1});
        Add(engine, {505, "ANN", "CRM", "N", at});
        TUser u;
        u.Name = QStringLiteral("ANN");
        u.AppType = 2000;
        u.OwnActivities = ownActivities;
        u.Agents = agents;
        QVariantMap params{{"subject", "CRM"}};
        if (!assignedTo.isEmpty())
            params.insert("assignedTo", assignedTo);
        QCOMPARE(Run(engine, u, params), expected);
    }

    void activityTypesAreNumbers_data() { EngineRows(); }
    void activityTypesAreNumbers()
    {
        QFETCH(TSqlEngine, engine);
        // The parameter takes a comma-separated list. The VIS rows have type 0, so all four are
        // found.
        QCOMPARE(Run(engine, TUser(), {{"subject", "VIS"}, {"activityType", "0,1"}}), QStringLiteral("301,302,303,304"));
        // Text that is not a number has to stop the search with an error that quotes the whole
        // value, before it can become part of the SQL condition.
        QCOMPARE(RaisedText([&] { Run(engine, TUser(), {{"activityType", "0) or (1=1"}}); }),
                 QStringLiteral("Invalid value for activityType: 0) or (1=1"));
    }

    void localTimes_data() { EngineRows(); }
    void localTimes()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), 1);
        session.Database->SetAppUserName(QStringLiteral("MGR"));
        session.Database->SetUserAuthorization(0);
        session.Database->SetAppType(1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalActivityQuery>(session.Connection.get());
        // A fixed zone of five hours behind UTC keeps the result independent of the machine
        // running the test. 10:00 becomes 05:00, and the alarm at 09:45 becomes 04:45.
        dm->LocalZone = QTimeZone(-5 * 3600);
        dm->PrepareQuery();
        TParams &p = dm->GetParams();
        p.ParamByName(QStringLiteral("subject")).SetValue(QStringLiteral("ALARM"));
        p.ParamByName(QStringLiteral("recNo")).SetValue(401);
        dm->RunQuery();
        TClientDataSet &rows = *dm->GetMainQueryDataset();
        QCOMPARE(rows.RecordCount(), 1);
        QCOMPARE(rows.FieldByName(QStringLiteral("actDateTimeLocal"))->AsDateTime().time(), QTime(5, 0));
        QCOMPARE(rows.FieldByName(QStringLiteral("alarmDateTimeLocal"))->AsDateTime().time(), QTime(4, 45));
        // Starts a second search on the same module. The references p and rows are used again
        // afterwards, so the module has to keep the same parameter and dataset objects between
        // searches.
        dm->PrepareQuery();
        p.ParamByName(QStringLiteral("recNo")).SetValue(101);
        dm->RunQuery();
        // A to-do keeps its stored date.
        QCOMPARE(rows.FieldByName(QStringLiteral("actDateTimeLocal"))->AsDateTime(),
                 QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC));
        // Add stored an AlarmDateTime for 101 too, but no AlarmMinOffset, and the client must not
        // show an alarm for it.
        QVERIFY(rows.FieldByName(QStringLiteral("alarmDateTimeLocal"))->IsNull());
    }
};

QTEST_GUILESS_MAIN(tst_ActivityQuery)
#include "tst_ActivityQuery.moc"
