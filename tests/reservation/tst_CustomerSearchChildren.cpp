/*
 * Fills the database of each engine with the same numbered clients, cards, reservations and change
 * log rows, then runs the profile and card searches on them and compares the numbers they return.
 * Apart from the check of the parameter definitions, a test creates a server query module, gives
 * it the session kept for the engine, puts its parameters in through Set and reads the answer. The
 * data is written once before the first test and only read afterwards. The expected lists follow
 * from the boundaries chosen in Fill, so moving one of those means recounting the rows of the test
 * tables.
 */
#include "setup/SetupFixture.h"

#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "profiles/server/TdmServerQMProfileQuery.h"
#include "reservation/server/TdmServerResCardQuery.h"

#include "support/SortedColumn.h"

namespace {
// Both ends are included, so Range(999, 1002) gives 999, 1000, 1001 and 1002. A To below From
// gives an empty list.
QList<qint64> Range(qint64 From, qint64 To)
{
    QList<qint64> v;
    for (qint64 k = From; k <= To; ++k)
        v << k;
    return v;
}
// Midnight at the start of the day. The log stamps are at 9:00, so Day(2026, 3, 2) falls after
// those of 1 March and before those of 3 March and splits the log rows in two.
QDateTime Day(int Y, int M, int D) { return QDateTime(QDate(Y, M, D), QTime(0, 0)); }
} // namespace

// The profile and card searches through their real nested searches on each
// engine: the change logs of cards and reservations narrowing the card
// search, card and profile searches including and excluding numbers across
// the 1000-number cut-over, and the streaming and dataset answers agreeing.
class tst_CustomerSearchChildren : public QObject
{
    Q_OBJECT

    // Profiles and cards 1..2600; card n belongs to profile n.
    static constexpr int kCount = 2600;
    // Declared before the sessions, which are opened from it, so that on destruction the sessions
    // go first.
    TSetupDatabases m_dbs;
    std::map<int, std::unique_ptr<TBaseDatabaseDataModule>> m_sessions;

    TBaseDatabaseDataModule &Session(TSqlEngine E)
    {
        // Indexing the map creates an empty slot for an engine met for the first time. The
        // reference lets the next lines fill that slot, so later tests on the engine reuse one
        // session.
        auto &s = m_sessions[int(E)];
        if (!s)
            s = m_dbs(E).NewSession(QStringLiteral("CUSTCH%1").arg(int(E)), 1);
        return *s;
    }
    // Card n: trip "A" up to 1000, "B" for 1001, "C" above; group "X" up to
    // 1001; branch 1 up to 2500, 2 above. Cards 1..2500 were updated by BOB
    // on 3 March, card 2600 created by ANN on 1 March. Reservations 11 and 12
    // on card 1, 21 on card 2, 31 on card 3: 12 updated on 3 March, 31
    // created on 1 March.
    void Fill(TSqlEngine E)
    {
        // Clients, cards and log rows go in under a single transaction. It is committed before the
        // remaining inserts, which go through m_dbs.Exec and not through t.
        auto c = m_dbs(E).Connect();
        auto t = c->StartTransaction();
        // Supplies ChangeLogNo and is raised before each use: 1 to 2500 for the card updates, 2501
        // for the creation of card 2600, 2502 and 2503 for the two reservation rows.
        qint64 log = 0;
        const QString changed = QStringLiteral(
            "insert into ChangeLog (ChangeLogNo, TableName, Time_Stamp, LogAction, RecNo, Agency_LinkNo, LoginName) "
            "values (:N, :T, :S, :A, :R, 1, :L)");
        for (int n = 1; n <= kCount; ++n) {
            // Padding to four digits makes name order equal number order: profile 25 is "Client
            // 0025". The pages sorted by pr_name and the searches for "CLIENT 25" and "CLIENT 01"
            // count on it.
            const QString name = QStringLiteral("Client %1").arg(n, 4, 10, QLatin1Char('0'));
            t->Execute(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, NameUpper, "
                                      "IsActive) values (:N, 1, 'I', :W, :U, 'Y')"),
                       {{"N", n}, {"W", name}, {"U", name.toUpper()}});
            // :N is bound to both the card number and its Profile_LinkNo, so the cards found by a
            // nested search can be read directly as client numbers. GroupName stays null from card
            // 1002 on.
            t->Execute(QStringLiteral("insert into ResCard (ResCardNo, Agency_LinkNo, Profile_LinkNo, TripTitle, GroupName, "
                                      "Branch_LinkNo, Status) values (:N, 1, :N, :T, :G, :B, 1)"),
                       {{"N", n}, {"T", n <= 1000 ? "A" : n == 1001 ? "B" : "C"},
                        {"G", n <= 1001 ? QVariant("X") : QVariant()}, {"B", n <= 2500 ? 1 : 2}});
            if (n <= 2500)
                t->Execute(changed, {{"N", ++log}, {"T", "RESCARD"}, {"S", QDateTime(QDate(2026, 3, 3), QTime(9, 0))},
                                     {"A", "Update"}, {"R", n}, {"L", "BOB"}});
        }
        // Log rows 2501 and 2503 share user, day and action and differ in TableName, and a card 31
        // exists too. A search that ignored the table name would find card 31 besides card 2600.
        t->Execute(changed, {{"N", ++log}, {"T", "RESCARD"}, {"S", QDateTime(QDate(2026, 3, 1), QTime(9, 0))},
                             {"A", "Create"}, {"R", kCount}, {"L", "ANN"}});
        t->Execute(changed, {{"N", ++log}, {"T", "RESCARDRESERVATION"}, {"S", QDateTime(QDate(2026, 3, 3), QTime(9, 0))},
                             {"A", "Update"}, {"R", 12}, {"L", "BOB"}});
        t->Execute(changed, {{"N", ++log}, {"T", "RESCARDRESERVATION"}, {"S", QDateTime(QDate(2026, 3, 1), QTime(9, 0))},
                             {"A", "Create"}, {"R", 31}, {"L", "ANN"}});
        t->Commit();
        // Card 1 gets two reservations, of which only 12 has a log row, and 21 has none at all.
        // This lets the tests tell a changed reservation from an unchanged one on the same card.
        for (auto [res, card] : {std::pair{11, 1}, {12, 1}, {21, 2}, {31, 3}})
            AddReservation(E, res, card);
        // Phones of profiles 1 to 3, one of them through a traveler.
        m_dbs.Exec(E, QStringLiteral("insert into Passenger (PassengerNo, Agency_LinkNo, Name, NameUpper, LastName, "
                                     "LastNameUpper) values (900, 1, 'Ann Smith', 'ANN SMITH', 'Smith', 'SMITH')"));
        m_dbs.Exec(E, QStringLiteral("insert into ProfilePassenger (ProfilePassengerNo, Agency_LinkNo, Profile_LinkNo, "
                                     "Passenger_LinkNo, IsPrimary) values (1, 1, 3, 900, 'Y')"));
        // Each number hangs either on a profile or on a passenger, with the other link null.
        // Passenger 900 belongs to profile 3, so the third number leads there only through
        // ProfilePassenger.
        const QString comm = QStringLiteral(
            "insert into Communication (CommunicationNo, Agency_LinkNo, Profile_LinkNo, Passenger_LinkNo, CommType_LinkNo, "
            "CommValue, CommValueUpper, IsPrimary) values (:K, 1, :P, :T, 2, '(555) 1234567', '(555) 1234567', 'Y')");
        m_dbs.Exec(E, comm, {{"K", 1}, {"P", 1}, {"T", QVariant()}});
        m_dbs.Exec(E, comm, {{"K", 2}, {"P", 2}, {"T", QVariant()}});
        m_dbs.Exec(E, comm, {{"K", 3}, {"P", QVariant()}, {"T", 900}});
    }
    // A reservation keyed by its own number; where the table still has its
    // older key column, that column gets the same number.
    void AddReservation(TSqlEngine E, qint64 No, qint64 Card)
    {
        // The insert without the older column is tried first; when it is refused, the exception
        // leads to the second form. If that fails as well, its exception leaves the method.
        const QVariantMap values{{"N", No}, {"C", Card}};
        try {
            m_dbs.Exec(E, QStringLiteral("insert into RESCARDRESERVATION (ReservationNo, Agency_LinkNo, ResCard_LinkNo) "
                                         "values (:N, 1, :C)"),
                       values);
        } catch (const std::exception &) {
            m_dbs.Exec(E, QStringLiteral("insert into RESCARDRESERVATION (ResCardReservationNo, ReservationNo, "
                                         "Agency_LinkNo, ResCard_LinkNo) values (:N, :N, 1, :C)"),
                       values);
        }
    }
    // Values for a nested search go into the ChildDefs of the parameter named Child, not into the
    // list of M itself. With an empty Child only the search's own parameters are set.
    static void Set(TdmServerBaseQuery &M, const QVariantMap &Params, const QString &Child = QString(),
                    const QVariantMap &ChildParams = {})
    {
        // pathsAgree runs one module twice, so nothing set for the first run may remain for the
        // second.
        M.ParamDefs().ResetValues(true);
        for (auto it = Params.cbegin(); it != Params.cend(); ++it)
            M.ParamDefs().Params.ParamByName(it.key()).SetValue(it.value());
        if (Child.isEmpty())
            return;
        // The check stops a misspelt child name before the loop below would go through a null
        // pointer. The name itself is the failure text.
        TVeskoParamDef *def = TVeskoParamDefs::FindParam(&M.ParamDefs(), Child);
        QVERIFY2(def && def->ChildDefs(), qPrintable(Child));
        for (auto it = ChildParams.cbegin(); it != ChildParams.cend(); ++it)
            def->ChildDefs()->Params.ParamByName(it.key()).SetValue(it.value());
    }
    // Any Kind other than "profile" gives the card search; the test tables write "card". Key makes
    // the same choice, so a further kind has to be added in both.
    static std::unique_ptr<TdmServerBaseQuery> Search(const QString &Kind)
    {
        if (Kind == QLatin1String("profile"))
            return std::make_unique<TdmServerQMProfileQuery>();
        return std::make_unique<TdmServerResCardQuery>();
    }
    // In children the name serves twice: as the only column asked for in includeCols and as the
    // field read from the answer.
    static QString Key(const QString &Kind)
    {
        return Kind == QLatin1String("profile") ? QStringLiteral("profileNo") : QStringLiteral("resCardNo");
    }

private slots:
    void initTestCase()
    {
        // Create comes before Fill, which already connects to the databases. This slot runs once
        // for the whole class, not once per test.
        m_dbs.Create(QStringLiteral("custsearchchildren"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase()
    {
        // The sessions were opened on these databases, so they are dropped before the databases
        // are cleared.
        m_sessions.clear();
        m_dbs.Clear();
    }

    // The card search's hidden history children narrow it to the cards and
    // reservations the change log names.
    void history_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QList<qint64>>("cards");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // The same rows are added for each engine, so the engine's name in front keeps the row
            // names apart.
            auto row = [&](const char *Name, const QVariantMap &Params, const QList<qint64> &Cards) {
                QTest::newRow(qPrintable(n + QLatin1String(Name))) << e << Params << Cards;
            };
            // BOB's 2500 updates of 3 March qualify, while card 2600 was logged on 1 March and
            // stays out. At 1000 numbers a run that makes 1000, 1000 and 500.
            row("cards changed since a day: 2500 over three runs", {{"modifyDateFrom", Day(2026, 3, 2)}}, Range(1, 2500));
            row("cards changed up to a day", {{"modifyDateTo", Day(2026, 3, 2)}}, {kCount});
            row("cards changed by a user", {{"modifyBy", "ANN"}}, {kCount});
            row("one action", {{"modifyAction", "Create"}, {"modifyDateFrom", Day(2026, 1, 1)}}, {kCount});
            row("no change in the range: nothing", {{"modifyDateFrom", Day(2027, 1, 1)}}, {});
            // Only card 1001 has trip B, and it is the first number past the first thousand, so
            // the trip criterion has to hold beyond the first run as well.
            row("changed cards and a card criterion", {{"modifyDateFrom", Day(2026, 3, 2)}, {"tripName", "B"}}, {1001});
            // Rows count from 1, so row 999 is card 999 and four rows reach card 1002. Two cards
            // lie on each side of the 1000 boundary, so the page must be cut from the joined
            // result and not from each run.
            row("a page across the runs",
                {{"modifyDateFrom", Day(2026, 3, 2)}, {"SortBy", "resCardNo"}, {"StartingRow", 999}, {"RowCount", 4}},
                Range(999, 1002));
            // Reservation 12, logged on 3 March, leads to its card 1. Reservation 31 was logged on
            // 1 March, before the range begins.
            row("reservations changed since a day", {{"reservationModifyDateFrom", Day(2026, 3, 2)}}, {1});
            row("reservations created", {{"reservationModifyAction", "Create"}, {"reservationModifyDateFrom", Day(2026, 1, 1)}},
                {3});
            row("reservations changed by a user", {{"reservationModifyBy", "BOB"}}, {1});
            // Both histories must hold: the card log gives cards 1 to 2500, reservations 12 and 31
            // give cards 1 and 3, and the overlap is 1 and 3.
            row("changed cards with changed reservations",
                {{"modifyDateFrom", Day(2026, 3, 2)}, {"reservationModifyDateFrom", Day(2026, 1, 1)}}, {1, 3});
            // ANN's card is 2600, which has no reservation, so it shares nothing with cards 1 and
            // 3.
            row("changed cards without a changed reservation",
                {{"modifyBy", "ANN"}, {"reservationModifyDateFrom", Day(2026, 1, 1)}}, {});
        }
    }
    void history()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QList<qint64>, cards);
        TdmServerResCardQuery m;
        m.SetDatabaseDM(&Session(engine));
        Set(m, params);
        // Given after Set, because Set begins by resetting the parameters and would drop a column
        // list given earlier.
        m.ParamDefs().Params.ParamByName(QStringLiteral("includeCols")).SetValue(QStringLiteral("resCardNo"));
        QList<qint64> found;
        const QString error = RaisedText([&] {
            // An inactive dataset counts as an empty answer, so a search that finds nothing may
            // leave it closed or open without rows.
            TClientDataSet &rows = m.GetData(&m.ParamDefs().Params);
            found = rows.Active() ? SortedColumn(rows, QStringLiteral("resCardNo")) : QList<qint64>{};
        });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(found, cards);
    }

    // The reservation rows of a card are those of the changed reservations,
    // each with its change status.
    void reservationRows_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    void reservationRows()
    {
        QFETCH(TSqlEngine, engine);
        TdmServerResCardQuery m;
        m.SetDatabaseDM(&Session(engine));
        Set(m, {{"reservationModifyDateFrom", Day(2026, 1, 1)}, {"reservationModifyDateTo", Day(2026, 12, 31)},
                {"includeCols", "resCardNo,rsv_reservationNo,rsv_modifyStatus"}});
        TClientDataSet &rows = m.GetData(&m.ParamDefs().Params);
        // Keyed by reservation number, the map makes the comparison independent of the row order.
        // Each value pairs the card with the change status.
        QMap<qint64, QPair<qint64, int>> found;
        for (rows.First(); !rows.Eof(); rows.Next())
            found.insert(rows.FieldByName(QStringLiteral("rsv_reservationNo"))->AsLargeInt(),
                         {rows.FieldByName(QStringLiteral("resCardNo"))->AsLargeInt(),
                          rows.FieldByName(QStringLiteral("rsv_modifyStatus"))->AsInteger()});
        // Reservation 12 was logged as Update and has status 1, 31 as Create and has status 0.
        // Reservations 11 and 21 have no log row and must be absent, even though 11 is on the same
        // card as 12.
        QCOMPARE(found, (QMap<qint64, QPair<qint64, int>>{{12, {1, 1}}, {31, {3, 0}}}));
    }

    // The history children are there, hidden, also when the card search is
    // nested and has no other child.
    void hiddenChildren_data()
    {
        QTest::addColumn<bool>("noChildDefs");
        QTest::addColumn<QStringList>("children");
        QTest::newRow("nested") << true << QStringList{QStringLiteral("ResCardHistory"), QStringLiteral("ReservationHistory")};
        QTest::newRow("own") << false
                             << QStringList{QStringLiteral("profileQuery"), QStringLiteral("activityQuery"),
                                            QStringLiteral("activityQueryExclude"), QStringLiteral("ResCardHistory"),
                                            QStringLiteral("ReservationHistory")};
    }
    void hiddenChildren()
    {
        QFETCH(bool, noChildDefs);
        QFETCH(QStringList, children);
        // No session is set here, since only the parameter definitions are looked at and no search
        // is run.
        TdmServerResCardQuery m;
        m.GenerateParams(noChildDefs);
        QStringList found;
        // Collects the parameters that have child definitions, in the order they are defined, so
        // the comparison also fails when a child changes its place.
        for (int i = 0; i < m.ParamDefs().Count(); ++i)
            if (m.ParamDefs().Items(i)->ChildDefs())
                found << m.ParamDefs().Items(i)->Name;
        QCOMPARE(found, children);
        for (const char *n : {"ResCardHistory", "ReservationHistory"})
            QVERIFY(m.ParamDefs().ParamDefByName(QString::fromLatin1(n))->Flags.Contains(tpfHidden));
    }

    // Numbers from real nested searches: up to 1000 excluded numbers go into
    // the statement, 1001 are removed after the run; 2500 included numbers
    // run 1000 at a time into one result.
    void children_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("child");
        QTest::addColumn<QVariantMap>("childParams");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::addColumn<int>("excludedAfterRun");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            auto row = [&](const char *Name, const char *Search, const QVariantMap &Params, const char *Child,
                           const QVariantMap &ChildParams, const QList<qint64> &Expected, int Excluded) {
                QTest::newRow(qPrintable(n + QLatin1String(Name)))
                    << e << QString::fromLatin1(Search) << Params << QString::fromLatin1(Child) << ChildParams << Expected
                    << Excluded;
            };
            // Exactly 1000 cards have trip A, the largest count that still goes into the
            // statement, so Exclude is empty after the run.
            row("1000 clients excluded in the statement", "profile", {}, "resCardQueryExclude", {{"tripName", "A"}},
                Range(1001, kCount), 0);
            // Group X has one card more, 1 to 1001, which moves the search over to removing rows
            // afterwards. All 1001 numbers are then found in Exclude.
            row("1001 clients excluded after the run", "profile", {}, "resCardQueryExclude", {{"group", "X"}},
                Range(1002, kCount), 1001);
            // The page is counted after the removal: the first profile left is 1002, so rows 2 to
            // 4 are 1003 to 1005. A page cut earlier would hold profiles that are then taken out.
            row("1001 excluded and a page", "profile", {{"SortBy", "profileNo"}, {"StartingRow", 2}, {"RowCount", 3}},
                "resCardQueryExclude", {{"group", "X"}}, Range(1003, 1005), 1001);
            // An exclusion that finds nothing removes nothing, whereas an inclusion that finds
            // nothing, further down, leaves no rows at all.
            row("exclusion finding nothing", "profile", {{"profileNoFrom", 2590}}, "resCardQueryExclude",
                {{"tripName", "none"}}, Range(2590, kCount), 0);
            row("2500 clients included", "profile", {}, "resCardQuery", {{"branch", 1}}, Range(1, 2500), 0);
            // In descending name order row 1 is client 2500 and row r is client 2501 - r, so row
            // 1500 is 1001, followed by 1000 and 999. The expected list is ascending because
            // SortedColumn does not keep the order of the answer.
            row("2500 clients included, a page across runs", "profile",
                {{"SortBy", "pr_name DESC"}, {"StartingRow", 1500}, {"RowCount", 3}}, "resCardQuery", {{"branch", 1}},
                Range(999, 1001), 0);
            row("included and the search's own criterion", "profile", {{"profileNoTo", 5}}, "resCardQuery", {{"branch", 1}},
                Range(1, 5), 0);
            row("including card search finding nothing", "profile", {}, "resCardQuery", {{"tripName", "none"}}, {}, 0);
            row("2500 profiles included", "card", {}, "profileQuery", {{"profileNoTo", 2500}}, Range(1, 2500), 0);
            // Profiles from 101 up are 101 to 2600, again 2500 numbers, and the card log allows 1
            // to 2500. Both lists are longer than one run, and they overlap in 101 to 2500.
            row("2500 profiles and 2500 changed cards", "card", {{"modifyDateFrom", Day(2026, 3, 2)}}, "profileQuery",
                {{"profileNoFrom", 101}}, Range(101, 2500), 0);
            row("included profiles by name", "card", {}, "profileQuery", {{"ProfileName", "CLIENT 25"}, {"profileNameCombo", 5}},
                Range(2500, 2599), 0);
        }
    }
    void children()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, search);
        QFETCH(QVariantMap, params);
        QFETCH(QString, child);
        QFETCH(QVariantMap, childParams);
        QFETCH(QList<qint64>, expected);
        QFETCH(int, excludedAfterRun);
        std::unique_ptr<TdmServerBaseQuery> m = Search(search);
        m->SetDatabaseDM(&Session(engine));
        Set(*m, params, child, childParams);
        m->ParamDefs().Params.ParamByName(QStringLiteral("includeCols")).SetValue(Key(search));
        QList<qint64> found;
        const QString error = RaisedText([&] {
            TClientDataSet &rows = m->GetData(&m->ParamDefs().Params);
            found = rows.Active() ? SortedColumn(rows, Key(search)) : QList<qint64>{};
        });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(found, expected);
        // For the card search the cast gives null and nothing is checked, so the 0 in the card
        // rows has no effect.
        if (auto *profiles = dynamic_cast<TdmServerQMProfileQuery *>(m.get()))
            QCOMPARE(int(profiles->Profiles.Exclude.size()), excludedAfterRun);
    }

    // A search that reads its rows DISTINCT sorts by a column it does not
    // return.
    void sortedDistinct_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QList<qint64>>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            auto row = [&](const char *Name, const char *Search, const QVariantMap &Params, const QList<qint64> &Expected) {
                QTest::newRow(qPrintable(n + QLatin1String(Name))) << e << QString::fromLatin1(Search) << Params << Expected;
            };
            row("cards with reservations by trip", "card",
                {{"includeCols", "resCardNo,rsv_reservationNo"}, {"resCardNoTo", 3}, {"SortBy", "rc_tripTitle DESC"},
                 {"TopRows", 3}},
                {1002, 1003, 1004});
            // Passenger 900 is the one traveler whose last name begins with SMI and is linked to
            // profile 3. The sort column pr_name is missing from includeCols, which matters
            // because SQL engines often refuse to order a DISTINCT result by a column that is not
            // selected.
            row("profiles by traveler, by name", "profile",
                {{"includeCols", "profileNo"}, {"travelerLastName", "SMI"}, {"travelerLastNameCombo", 5},
                 {"SortBy", "pr_name"}},
                {3});
        }
    }
    void sortedDistinct()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, search);
        QFETCH(QVariantMap, params);
        QFETCH(QList<qint64>, expected);
        std::unique_ptr<TdmServerBaseQuery> m = Search(search);
        m->SetDatabaseDM(&Session(engine));
        Set(*m, params);
        QList<qint64> found;
        const QString error = RaisedText([&] {
            TClientDataSet &rows = m->GetData(&m->ParamDefs().Params);
            // Read in the order returned and not through SortedColumn, because the order is part
            // of what is compared.
            for (rows.First(); !rows.Eof(); rows.Next())
                found << rows.FieldByName(Key(search))->AsLargeInt();
        });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(found, expected);
    }

    // The rows written straight from the cursor are those of the dataset
    // path, in the same order.
    void pathsAgree_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<int>("rows");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            auto row = [&](const char *Name, const char *Search, const QVariantMap &Params, int Rows) {
                QTest::newRow(qPrintable(n + QLatin1String(Name))) << e << QString::fromLatin1(Search) << Params << Rows;
            };
            row("profiles, a page by name", "profile",
                {{"includeCols", "profileNo,pr_name"}, {"SortBy", "pr_name DESC"}, {"StartingRow", 5}, {"RowCount", 10}}, 10);
            // "CLIENT 01" fits the hundred names from Client 0100 to Client 0199, and TopRows cuts
            // them to 7. No SortBy is given, so the two paths must arrive at the same order and
            // the same seven rows without one.
            row("profiles, the first rows of a name", "profile",
                {{"includeCols", "profileNo,pr_name"}, {"ProfileName", "CLIENT 01"}, {"profileNameCombo", 5}, {"TopRows", 7}},
                7);
            // Profiles 1 and 2 have the number themselves and profile 3 has it through passenger
            // 900, which makes three rows.
            row("profiles through the phone union", "profile",
                {{"includeCols", "profileNo,pr_name"}, {"phoneNumber", "1234567"}, {"SortBy", "pr_name DESC"}}, 3);
            row("profiles by traveler, distinct", "profile",
                {{"includeCols", "profileNo,pr_name"}, {"travelerLastName", "SMI"}, {"travelerLastNameCombo", 5}}, 1);
            // Trip C comes first with 1599 cards, 1002 to 2600, so rows 990 to 1009 all have the
            // same trip. Both paths must therefore put cards of equal trip in the same order.
            row("cards, a page by trip", "card",
                {{"includeCols", "resCardNo,rc_tripTitle"}, {"SortBy", "rc_tripTitle DESC"}, {"StartingRow", 990},
                 {"RowCount", 20}},
                20);
            // Client 1 has only card 1, whose reservations 11 and 12 give a row each.
            row("cards with their reservations", "card",
                {{"includeCols", "resCardNo,rc_tripTitle,rsv_reservationNo"}, {"resCardNoTo", 3}, {"clientNo", 1}}, 2);
            row("cards of a branch, the last first", "card",
                {{"includeCols", "resCardNo,rc_tripTitle"}, {"branch", 2}, {"SortBy", "resCardNo DESC"}}, 100);
        }
    }
    void pathsAgree()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, search);
        QFETCH(QVariantMap, params);
        QFETCH(int, rows);
        std::unique_ptr<TdmServerBaseQuery> m = Search(search);
        m->SetDatabaseDM(&Session(engine));
        // A second column is compared along with the key, so it must be in the includeCols of each
        // row in the table above.
        const QString second = search == QLatin1String("profile") ? QStringLiteral("pr_name") : QStringLiteral("rc_tripTitle");
        // Runs the search along one path and turns its JSON back into a dataset, so that the
        // answers are compared by value and not by their text.
        auto read = [&](bool Dataset) {
            Set(*m, params);
            QString json;
            // With Dataset true the condition is settled at once and BeforeRunQueryJSON is not
            // called. Otherwise it comes first, and if it returns false the run is skipped and
            // json stays empty. The qualified name calls the base class's RunQueryJSON even where
            // a module overrides it.
            if (Dataset || m->BeforeRunQueryJSON())
                m->TdmServerBaseQuery::RunQueryJSON(Dataset, json);
            TClientDataSet ds;
            TDatasetJSONConverter::JSONToDataset(json, ds);
            QStringList values;
            for (ds.First(); !ds.Eof(); ds.Next())
                values << ds.FieldByName(Key(search))->AsString() + u' ' + ds.FieldByName(second)->AsString();
            return values;
        };
        QStringList streamed, dataset;
        const QString error = RaisedText([&] {
            streamed = read(false);
            dataset = read(true);
        });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The fixed count keeps two equally empty or equally short answers from passing as
        // agreement.
        QCOMPARE(streamed.size(), rows);
        QCOMPARE(streamed, dataset);
    }
};

// The class with Q_OBJECT is declared in a .cpp, so the moc output has to be included after it;
// without that the program would not link.
QTEST_GUILESS_MAIN(tst_CustomerSearchChildren)
#include "tst_CustomerSearchChildren.moc"
