/*
 * Fills one small database per engine and runs TdmServerResCardQuery against it, comparing both
 * the cards found and the statement that found them. initTestCase makes and fills the databases
 * once; no test changes the rows, so expected lists can name the card numbers from Fill. Session
 * keeps one database session per engine for the whole run, and Run puts a module on that session,
 * sets its parameters and fetches. Joins are checked along with the cards, since a needless join
 * can still return the right ones.
 */
#include "setup/SetupFixture.h"

#include "database/permissions/QMUserPermissions.h"
#include "reservation/server/TdmServerResCardQuery.h"

#include "support/SortedColumn.h"

// The reservation-card search on each engine: joins only for what the
// columns and criteria need, DISTINCT only for joins that multiply cards,
// provider codes over names, user-defined fields by their category and the
// own-cards rule of a customer-relationship user.
class tst_ResCardQuery : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    std::map<int, std::unique_ptr<TBaseDatabaseDataModule>> m_sessions;
    // None of these columns needs a join, not even the client name or the confirmed total, as the
    // first row of search_data shows. With them as the default, a join in the result can only come
    // from a criterion.
    static inline const QString kCardCols = QStringLiteral("resCardNo,rc_tripTitle,rc_clientName,rc_confirmedTotal");

    // Opens the engine's session on first use and hands out the same one afterwards. App type and
    // own-cards limit are reset on each call, so a test that needs other values must set them
    // after its last call to Session or Run.
    TBaseDatabaseDataModule &Session(TSqlEngine E)
    {
        auto &s = m_sessions[int(E)];
        if (!s)
            s = m_dbs(E).NewSession(QStringLiteral("RESCARDQ%1").arg(int(E)), 1);
        s->SetAppType(0);
        s->QMUserPermissions().ViewOwnResCardsOnly = false;
        return *s;
    }
    // Cards 1 to 3 belong to agency 1: card 1 has two reservations and two destinations, card 2
    // one of each, card 3 none. Card 4 repeats card 1's client, title and agent in agency 2 and
    // appears in no expected list, so a search without the agency condition would fail.
    void Fill(TSqlEngine E)
    {
        auto exec = [&](const QString &Sql, const QVariantMap &P = {}) { m_dbs.Exec(E, Sql, P); };
        exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, IsActive, PrimaryAgent_LinkNo, WebPassword) "
                            "values (100, 1, 'Client One', 'Y', 12, 'secret')"));
        exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, IsActive) values (101, 1, 'Client Two', 'N')"));
        const QString card = QStringLiteral(
            "insert into ResCard (ResCardNo, Agency_LinkNo, Profile_LinkNo, TripTitle, CreateAgent_LinkNo, Status) "
            "values (:N, :A, :P, :T, :G, 1)");
        exec(card, {{"N", 1}, {"A", 1}, {"P", 100}, {"T", "Cruise"}, {"G", 12}});
        exec(card, {{"N", 2}, {"A", 1}, {"P", 101}, {"T", "Safari"}, {"G", 15}});
        exec(card, {{"N", 3}, {"A", 1}, {"P", 100}, {"T", "City"}, {"G", 20}});
        exec(card, {{"N", 4}, {"A", 2}, {"P", 100}, {"T", "Cruise"}, {"G", 12}});
        // Card 1 totals 1000 + 2000 = 3000, card 2 only 500. The search from 2500 expects card 1,
        // which neither of its reservations would reach alone.
        const QString res = QStringLiteral(
            "insert into RESCARDRESERVATION (ReservationNo, Agency_LinkNo, ResCard_LinkNo, CalcTotalFare, "
            "ResConfStatus_LinkNo) values (:N, 1, :C, :F, 2)");
        exec(res, {{"N", 11}, {"C", 1}, {"F", 1000}});
        exec(res, {{"N", 12}, {"C", 1}, {"F", 2000}});
        exec(res, {{"N", 21}, {"C", 2}, {"F", 500}});
        const QString dest = QStringLiteral(
            "insert into ResCardDestination (ResCardDestinationNo, Agency_LinkNo, ResCard_LinkNo, Destination) "
            "values (:N, 1, :C, :D)");
        exec(dest, {{"N", 1}, {"C", 1}, {"D", "Nassau"}});
        exec(dest, {{"N", 2}, {"C", 1}, {"D", "Miami"}});
        exec(dest, {{"N", 3}, {"C", 2}, {"D", "Nairobi"}});
        // Code AIR is on card 2 and the name Sea Lines on card 1. Code "air" searched together
        // with name "Sea L" thus points at two different cards, and the answer tells which
        // criterion was used.
        const QString prov = QStringLiteral(
            "insert into ResCardProvider (ProviderNo, Agency_LinkNo, Reservation_LinkNo, ServiceProviderCode, "
            "ServiceProviderName, Base, Tax) values (:N, 1, :R, :C, :M, 100, 10)");
        exec(prov, {{"N", 1}, {"R", 11}, {"C", "SEA"}, {"M", "Sea Lines"}});
        exec(prov, {{"N", 2}, {"R", 21}, {"C", "AIR"}, {"M", "Sea Air"}});
        // Gold is stored for card 1 under category 7 and for card 2 under category 3, so a search
        // that ignored the category would return both. The third row has no card number; card 2 is
        // reached through its reservation 21.
        const QString more = QStringLiteral(
            "insert into ResCardMoreField (ResCardMoreFieldNo, Agency_LinkNo, ResCard_LinkNo, Reservation_LinkNo, "
            "ResCardMoreFieldCat_LinkNo, FieldValue) values (:N, 1, :C, :R, :K, :V)");
        exec(more, {{"N", 1}, {"C", 1}, {"R", QVariant()}, {"K", 7}, {"V", "Gold"}});
        exec(more, {{"N", 2}, {"C", 2}, {"R", QVariant()}, {"K", 3}, {"V", "Gold"}});
        exec(more, {{"N", 3}, {"C", QVariant()}, {"R", 21}, {"K", 7}, {"V", "Vip"}});
        // In March 2026 card 1 was created and then updated, while card 2 was only updated, its
        // creation lying in January 2025. Card 3 has no entry. modifyStatus expects 0, 1 and null
        // from this.
        const QString log = QStringLiteral(
            "insert into ChangeLog (ChangeLogNo, TableName, Time_Stamp, LogAction, RecNo, Agency_LinkNo) "
            "values (:N, 'RESCARD', :T, :A, :R, 1)");
        exec(log, {{"N", 1}, {"T", QDateTime(QDate(2026, 3, 2), QTime(9, 0))}, {"A", "Create"}, {"R", 1}});
        exec(log, {{"N", 2}, {"T", QDateTime(QDate(2026, 3, 3), QTime(9, 0))}, {"A", "Update"}, {"R", 1}});
        exec(log, {{"N", 3}, {"T", QDateTime(QDate(2026, 3, 4), QTime(9, 0))}, {"A", "Update"}, {"R", 2}});
        exec(log, {{"N", 4}, {"T", QDateTime(QDate(2025, 1, 4), QTime(9, 0))}, {"A", "Create"}, {"R", 2}});
    }
    // Resets all parameters before writing the given ones, so that only Params decides the search.
    // Its keys must be parameter names of the module. Callers keep M alive while they read the
    // returned data set.
    TClientDataSet &Run(TdmServerResCardQuery &M, TSqlEngine E, const QVariantMap &Params)
    {
        M.SetDatabaseDM(&Session(E));
        M.ParamDefs().ResetValues(true);
        for (auto it = Params.cbegin(); it != Params.cend(); ++it)
            M.ParamDefs().Params.ParamByName(it.key()).SetValue(it.value());
        return M.GetData(&M.ParamDefs().Params);
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("rescardquery"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    // The sessions were opened on the databases, so they go first.
    void cleanupTestCase()
    {
        m_sessions.clear();
        m_dbs.Clear();
    }

    // Card numbers are listed in ascending order, with repeats where a join gives several rows.
    // The join letters must stand in the order D, R, P, V, because search builds its string that
    // way.
    void search_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QList<qint64>>("cards");
        QTest::addColumn<QString>("joins"); // D destination, R reservation, P profile, V provider; lower case: left
        QTest::addColumn<bool>("distinct");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            auto row = [&](const char *Name, QVariantMap P, const QList<qint64> &Cards, const char *Joins, bool Distinct) {
                if (!P.contains(QStringLiteral("includeCols")))
                    P.insert(QStringLiteral("includeCols"), kCardCols);
                QTest::newRow(qPrintable(n + u' ' + QLatin1String(Name)))
                    << e << P << Cards << QString::fromLatin1(Joins) << Distinct;
            };
            row("card columns only: no join, no DISTINCT", {}, {1, 2, 3}, "", false);
            // Card 1 appears twice because its fares of 1000 and 2000 make two different rows,
            // which DISTINCT keeps.
            row("a reservation column: left join and DISTINCT, card without reservations kept",
                {{"includeCols", "resCardNo,rsv_calcTotalFare"}}, {1, 1, 2, 3}, "r", true);
            row("destination column alone: left join", {{"includeCols", "resCardNo,rc_destination"}}, {1, 1, 2, 3}, "d", true);
            row("destination criterion: inner join", {{"destination", "nassau"}}, {1}, "D", true);
            // A card names a single profile, so this join cannot multiply cards and needs no
            // DISTINCT.
            row("profile criterion: profile join without DISTINCT", {{"profileIsActive", false}}, {2}, "p", false);
            row("primary agent: inner profile join", {{"profilePrimaryAgent", 12}}, {1, 3}, "P", false);
            row("provider code wins over its name", {{"SPServiceProviderCode", "air"}, {"SPServiceProviderName", "Sea L"}},
                {2}, "rv", true);
            row("provider name starting with", {{"SPServiceProviderName", "sea"}}, {1, 2}, "rv", true);
            row("card field searches the category given", {{"resCardMoreFieldNo3", 7}, {"resCardMoreFieldValue3", "gold"}},
                {1}, "", false);
            row("reservation field searches the category given",
                {{"reservationMoreFieldNo1", 7}, {"reservationMoreFieldValue1", "VIP"}}, {2}, "r", true);
            row("confirmed total range", {{"confirmedTotalFareFrom", 2500}}, {1}, "", false);
            row("trip title equals", {{"tripName", "SAFARI"}}, {2}, "", false);
            row("record number", {{"recNo", 3}}, {3}, "", false);
            // The inner join drops card 3, which has no reservation. Card 1 comes once despite its
            // two reservations, because only card columns are selected and DISTINCT folds the
            // equal rows.
            row("reservation invoiced false: inner join", {{"reservationInvoiced", false}}, {1, 2}, "R", true);
            row("one end of the issue dates adds nothing",
                {{"reservationInvoiceIssueDateFrom", QDateTime(QDate(2026, 1, 1), QTime(0, 0))}}, {1, 2, 3}, "", false);
        }
    }
    void search()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QList<qint64>, cards);
        QFETCH(QString, joins);
        QFETCH(bool, distinct);
        TdmServerResCardQuery m;
        QCOMPARE(SortedColumn(Run(m, engine, params), QStringLiteral("resCardNo")), cards);
        QString made;
        auto flag = [&](bool Join, bool Inner, QChar C) {
            if (Join)
                made += Inner ? C : C.toLower();
        };
        flag(m.DestinationJoin, m.DestinationInner, u'D');
        // Providers link to a reservation, not to a card, so a provider join counts as R even when
        // ReservationJoin itself is not set.
        flag(m.ReservationJoin || m.ProviderJoin, m.ReservationInner, u'R');
        flag(m.ProfileJoin, params.contains(QStringLiteral("profilePrimaryAgent")), u'P');
        flag(m.ProviderJoin, false, u'V');
        QCOMPARE(made, joins);
        QCOMPARE(m.Distinct, distinct);
        QCOMPARE(m.MainQuery.SQL().contains(QStringLiteral("DISTINCT")), distinct);
    }

    // A customer-relationship user limited to own cards sees the cards of
    // the allowed agents only; a named allowed agent narrows to that agent;
    // with no allowed agent, no card.
    void ownCards_data()
    {
        // Cards 1, 2 and 3 were created by agents 12, 15 and 20. Naming agent 20 finds nothing
        // although card 3 is theirs: the named agent narrows the allowed list and does not replace
        // it. An empty list means no card, not no limit.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QList<qint32>>("agents");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QList<qint64>>("cards");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " agents 12 and 15")) << e << QList<qint32>{12, 15} << QVariantMap{}
                                                               << QList<qint64>{1, 2};
            QTest::newRow(qPrintable(n + " agent 15 named")) << e << QList<qint32>{12, 15}
                                                             << QVariantMap{{"createAgentNo", 15}} << QList<qint64>{2};
            QTest::newRow(qPrintable(n + " an agent not allowed")) << e << QList<qint32>{12, 15}
                                                                   << QVariantMap{{"createAgentNo", 20}} << QList<qint64>{};
            QTest::newRow(qPrintable(n + " no allowed agent")) << e << QList<qint32>{} << QVariantMap{} << QList<qint64>{};
        }
    }
    void ownCards()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QList<qint32>, agents);
        QFETCH(QVariantMap, params);
        QFETCH(QList<qint64>, cards);
        TdmServerResCardQuery m;
        // Run is not used here, because it calls Session again and would switch the app type and
        // the own-cards limit back before the search.
        TBaseDatabaseDataModule &s = Session(engine);
        s.SetAppType(2000);
        s.QMUserPermissions().ViewOwnResCardsOnly = true;
        s.QMUserPermissions().SetDefAgentProfile_LinkNo(0);
        s.QMUserPermissions().SetUserSecurityAgents(agents);
        params.insert(QStringLiteral("includeCols"), kCardCols);
        m.SetDatabaseDM(&s);
        m.ParamDefs().ResetValues(true);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            m.ParamDefs().Params.ParamByName(it.key()).SetValue(it.value());
        const QList<qint64> found = SortedColumn(m.GetData(&m.ParamDefs().Params), QStringLiteral("resCardNo"));
        // QCOMPARE leaves the function on a failure, so the shared session is put back before the
        // comparison.
        s.SetAppType(0);
        s.QMUserPermissions().ViewOwnResCardsOnly = false;
        QCOMPARE(found, cards);
    }

    // Cards created in the range have status 0, cards only updated in it 1;
    // cards without change in the range stay null.
    void modifyStatus_data() { EngineRows(); }
    void modifyStatus()
    {
        QFETCH(TSqlEngine, engine);
        TdmServerResCardQuery m;
        TClientDataSet &ds = Run(m, engine, {{"includeCols", "resCardNo,rc_modifyStatus,rc_StatusDateTime"},
                                             {"modifyDateFrom", QDateTime(QDate(2026, 3, 1), QTime(0, 0))},
                                             {"modifyDateTo", QDateTime(QDate(2026, 3, 31), QTime(0, 0))}});
        // An invalid QVariant stands for a null status, so that it cannot be taken for 0, the
        // status of a created card.
        QMap<qint64, QVariant> status;
        for (ds.First(); !ds.Eof(); ds.Next())
            status[ds.FieldByName(QStringLiteral("resCardNo"))->AsLargeInt()] =
                ds.FieldByName(QStringLiteral("rc_modifyStatus"))->IsNull()
                    ? QVariant()
                    : QVariant(ds.FieldByName(QStringLiteral("rc_modifyStatus"))->AsInteger());
        QCOMPARE(status.value(1), QVariant(0));
        QCOMPARE(status.value(2), QVariant(1));
        QVERIFY(!status.value(3).isValid());
        // The loop has left the data set at its end, so it is moved to card 2 before the time of
        // that card's update is read.
        QVERIFY(ds.Locate(QStringLiteral("resCardNo"), 2));
        QCOMPARE(ds.FieldByName(QStringLiteral("rc_StatusDateTime"))->AsDateTime(),
                 QDateTime(QDate(2026, 3, 4), QTime(9, 0)));
    }

    // A client's web password is a secret: the column reads empty.
    void webPasswordReadsEmpty_data() { EngineRows(); }
    void webPasswordReadsEmpty()
    {
        QFETCH(TSqlEngine, engine);
        TdmServerResCardQuery m;
        TClientDataSet &ds = Run(m, engine, {{"includeCols", "resCardNo,pr_webPassword,pr_name"}, {"recNo", 1}});
        QCOMPARE(ds.RecordCount(), 1);
        // The client name shows that the profile was reached, so an empty password is not just the
        // sign of a missing profile. Fill did store one for this client.
        QCOMPARE(ds.FieldByName(QStringLiteral("pr_name"))->AsString(), QStringLiteral("Client One"));
        QVERIFY(ds.FieldByName(QStringLiteral("pr_webPassword"))->AsString().isEmpty());
        QVERIFY(!m.MainQuery.SQL().contains(QStringLiteral("P.WebPassword"), Qt::CaseInsensitive));
    }
};

QTEST_GUILESS_MAIN(tst_ResCardQuery)
#include "tst_ResCardQuery.moc"
