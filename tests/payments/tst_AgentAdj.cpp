/*
 * Drives the client modules against real tables: a test seeds the database of one engine, opens a
 * session for agency 1, acts through a local module on that session's connection, and compares the
 * datasets or what SQL reads back. The databases are created once and shared, so each test that
 * uses them calls Seed first and does not depend on what ran before. The validation test needs no
 * database and works on a plain TAgentAdjEntry. Qt Test takes a test's rows from the slot of the
 * same name ending in _data, whose columns must match the QFETCH lines.
 */
#include "setup/SetupFixture.h"

#include "payments/client/TDMLocalAgentAdj.h"
#include "payments/client/TDMLocalAgentAdjQuery.h"
#include "payments/client/TAgentAdjEntry.h"
#include "support/SortedColumn.h"

// Agent commission adjustments in-process on each engine: new ones numbered
// by the server, copies, the date paid cleared, deletes refused once a
// payment has paid the adjustment, and the search with its criteria.
class tst_AgentAdj : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // Gives a query's result as one string with commas between the rows, so a test can compare
    // several rows at once. Queries that return more than one row need an order by to make that
    // string predictable.
    QString Texts(TSqlEngine E, const QString &Sql) { return m_dbs.Texts(E, Sql); }
    // Adjustments 101..106 of agency 1 and 107 of agency 2, above the numbers
    // the generator hands out here.
    void Seed(TSqlEngine E)
    {
        // Adjustments go before the profiles they refer to. This also removes rows that an earlier
        // test saved under server numbers; the counts below rely on exactly seven adjustments
        // being present.
        m_dbs.Exec(E, QStringLiteral("delete from AgentAdjustment"));
        m_dbs.Exec(E, QStringLiteral("delete from Profile"));
        m_dbs.ExecAll(E, {QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) "
                                         "values (501, 1, 'Ada Agent', 'A')"),
                          QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) "
                                         "values (502, 1, 'Bo Broker', 'A')")});
        // The four QVariant members can be left empty with none, which is an invalid QVariant and
        // is turned into a null when the row is bound.
        struct TRow
        {
            int No, Agency;
            const char *Date;
            int Profile;
            qint64 Amount;
            const char *Remarks;
            QVariant Home, Host, Payment, Paid;
            const char *Group;
        };
        const QVariant none;
        // The values sit on the edges that the search test probes: 102 is one below 1000, 104 is
        // negative, 106 has its group in lower case, and only 103 is paid. 107 repeats the date,
        // agent, amount, home code and group of 101 under agency 2, so nothing but the agency
        // keeps it out of a result.
        const TRow rows[] = {
            {101, 1, "2026-03-01", 501, 1000, "Bonus March", 11, none, none, none, "BONUS"},
            {102, 1, "2026-03-15", 501, 999, "bonus late", none, 21, none, none, "BONUS"},
            {103, 1, "2026-04-01", 502, 2500, "Advance", none, none, 900, "2026-04-20", "ADVANCE"},
            {104, 1, "2026-04-10", 502, -1000, "Correction", 11, none, none, none, "FIX"},
            {105, 1, "2026-05-01", 501, 1000, "Bonus May", none, none, none, none, ""},
            {106, 1, "2026-05-02", 502, 1500, "", none, none, none, none, "bonus"},
            {107, 2, "2026-03-01", 501, 1000, "Bonus other agency", 11, none, none, none, "BONUS"}};
        // An invalid QVariant carries no type, so missing links are bound as LongLong nulls and a
        // missing paid date as a date and time null. A given date such as 2026-04-20 is parsed as
        // an ISO day and stored at midnight.
        for (const TRow &r : rows)
            m_dbs.Exec(E,
                       QStringLiteral("insert into AgentAdjustment (AgentAdjNo, Agency_LinkNo, AdjustmentDate, "
                                      "Profile_LinkNo, Amount, Remarks, Home_LinkNo, Host_LinkNo, Payment_LinkNo, "
                                      "DatePaid, AgentAdjGroup) values (:N, :A, :D, :P, :M, :R, :HO, :HS, :PAY, "
                                      ":PAID, :G)"),
                       {{"N", r.No}, {"A", r.Agency}, {"D", QDateTime(QDate::fromString(QString::fromLatin1(r.Date), Qt::ISODate), QTime())},
                        {"P", r.Profile}, {"M", r.Amount}, {"R", QString::fromLatin1(r.Remarks)},
                        {"HO", r.Home.isValid() ? r.Home : QVariant(QMetaType(QMetaType::LongLong))},
                        {"HS", r.Host.isValid() ? r.Host : QVariant(QMetaType(QMetaType::LongLong))},
                        {"PAY", r.Payment.isValid() ? r.Payment : QVariant(QMetaType(QMetaType::LongLong))},
                        {"PAID", r.Paid.isValid() ? QVariant(QDateTime(QDate::fromString(r.Paid.toString(), Qt::ISODate), QTime()))
                                                  : QVariant(QMetaType(QMetaType::QDateTime))},
                        {"G", QString::fromLatin1(r.Group)}});
    }
    // Writes into the current record without calling Edit, so it belongs right after NewAgentAdj;
    // a loaded record needs Edit first, as in clearedDatePaidStoresNull. Post only completes the
    // record in the client dataset, and ApplyUpdates must follow to store it.
    static void Fill(TDMLocalAgentAdj &M, qint64 Profile, qint64 Amount)
    {
        TClientDataSet &adj = *M.MainQueryDataset();
        adj.FieldByName(QStringLiteral("Profile_LinkNo"))->SetAsLargeInt(Profile);
        adj.FieldByName(QStringLiteral("Amount"))->SetAsLargeInt(Amount);
        adj.FieldByName(QStringLiteral("Remarks"))->SetAsString(QStringLiteral("Commission fix"));
        adj.FieldByName(QStringLiteral("AgentAdjGroup"))->SetAsString(QStringLiteral("FIX"));
        adj.Post();
    }

private slots:
    // Runs once before the first test, while cleanupTestCase runs once after the last, so the cost
    // of creating the databases is not paid per row.
    void initTestCase() { m_dbs.Create(QStringLiteral("agentadj")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    void newOnesNumberedByServer_data() { EngineRows(); }
    void newOnesNumberedByServer()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        // The module below works through a plain pointer to this session's connection. The session
        // is declared first so that it is destroyed last; keep that order in the other tests too.
        TSetupSession s(m_dbs(engine), 1);
        auto m = TDMBaseLocalDatasnap::Create<TDMLocalAgentAdj>(s.Connection.get());
        QList<qint64> numbers;
        // Agent 501 comes twice, which shows that a second adjustment for the same agent gets its
        // own number and does not replace the first.
        for (qint64 profile : {501, 502, 501}) {
            // The number is known before anything is saved; the comparison with the table further
            // down proves that the row is stored under this same number.
            const qint64 no = m->NewAgentAdj();
            QVERIFY(no > 0);
            QCOMPARE(m->MainQueryDataset()->FieldByName(QStringLiteral("AdjustmentDate"))->AsDateTime().date(),
                     QDate::currentDate());
            Fill(*m, profile, 4200);
            m->ApplyUpdates(QStringLiteral("Agent Adjustment"));
            numbers << no;
        }
        // Only rising order is required. The numbers may have gaps, so the test does not expect a
        // step of one.
        QVERIFY(numbers.at(0) < numbers.at(1) && numbers.at(1) < numbers.at(2));
        // No seeded row has the amount 4200, so the query finds just the three new ones.
        QCOMPARE(Texts(engine, QStringLiteral("select AgentAdjNo from AgentAdjustment where Amount=4200 and "
                                              "Agency_LinkNo=1 order by AgentAdjNo")),
                 QStringLiteral("%1,%2,%3").arg(numbers.at(0)).arg(numbers.at(1)).arg(numbers.at(2)));
        // Loaded again it reads as saved; unpaid.
        QCOMPARE(m->LoadAgentAdj(numbers.at(1)), numbers.at(1));
        TClientDataSet &adj = *m->MainQueryDataset();
        QCOMPARE(adj.FieldByName(QStringLiteral("Profile_LinkNo"))->AsLargeInt(), qint64(502));
        QVERIFY(adj.FieldByName(QStringLiteral("DatePaid"))->IsNull());
        // Another agency's adjustment is not there for this one.
        m->LoadAgentAdj(107);
        QVERIFY(m->MainQueryDataset()->IsEmpty());
    }

    void copyTakesValuesNotDateOrPayment_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("source");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // The expected text is amount, agent, remarks, home, host and group, joined by
            // slashes. A null reads as an empty text, so 103 with home 12 and no host gives
            // 12//ADVANCE.
            QTest::newRow(qPrintable(n + " paid with IC code"))
                << e << qint64(103) << QStringLiteral("2500/502/Advance/12//ADVANCE");
            QTest::newRow(qPrintable(n + " host code")) << e << qint64(102) << QStringLiteral("999/501/bonus late//21/BONUS");
            // Copying from a number that does not exist leaves the six fields empty, which gives
            // five slashes with nothing between them, while the new record keeps its number and
            // date.
            QTest::newRow(qPrintable(n + " no such number")) << e << qint64(0) << QStringLiteral("/////");
        }
    }
    void copyTakesValuesNotDateOrPayment()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, source);
        QFETCH(QString, expected);
        Seed(engine);
        // The seed gives 103 no home code. Setting one here lets a single source row be paid and
        // carry a home code, so the copy must take the code but drop the payment.
        m_dbs.Exec(engine, QStringLiteral("update AgentAdjustment set Home_LinkNo=12 where AgentAdjNo=103"));
        TSetupSession s(m_dbs(engine), 1);
        auto m = TDMBaseLocalDatasnap::Create<TDMLocalAgentAdj>(s.Connection.get());
        const qint64 no = m->NewAgentAdj();
        m->CopyAgentAdj(source);
        TClientDataSet &adj = *m->MainQueryDataset();
        QStringList got;
        for (const char *f : {"Amount", "Profile_LinkNo", "Remarks", "Home_LinkNo", "Host_LinkNo", "AgentAdjGroup"})
            got << adj.FieldByName(QString::fromLatin1(f))->AsString();
        QCOMPARE(got.join(u'/'), expected);
        // The copy lands in the record made by NewAgentAdj: it keeps that record's number and
        // today's date and does not take over those of the source.
        QCOMPARE(adj.FieldByName(QStringLiteral("AgentAdjNo"))->AsLargeInt(), no);
        QCOMPARE(adj.FieldByName(QStringLiteral("AdjustmentDate"))->AsDateTime().date(), QDate::currentDate());
        // These two checks matter most for source 103, which has payment 900 and a paid date; both
        // must stay behind.
        QVERIFY(adj.FieldByName(QStringLiteral("Payment_LinkNo"))->IsNull());
        QVERIFY(adj.FieldByName(QStringLiteral("DatePaid"))->IsNull());
    }

    void clearedDatePaidStoresNull_data() { EngineRows(); }
    void clearedDatePaidStoresNull()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        TSetupSession s(m_dbs(engine), 1);
        auto m = TDMBaseLocalDatasnap::Create<TDMLocalAgentAdj>(s.Connection.get());
        m->LoadAgentAdj(103);
        TClientDataSet &adj = *m->MainQueryDataset();
        // Confirms that there is a date to clear, since the final check would also succeed on a
        // row that had been null from the start.
        QCOMPARE(adj.FieldByName(QStringLiteral("DatePaid"))->AsDateTime().date(), QDate(2026, 4, 20));
        adj.Edit();
        adj.FieldByName(QStringLiteral("DatePaid"))->Clear();
        adj.Post();
        m->ApplyUpdates(QStringLiteral("Agent Adjustment"));
        // Reads the table itself and not the client dataset, because the point is that a cleared
        // field reaches the server as null and is not skipped as unchanged.
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from AgentAdjustment where AgentAdjNo=103 and DatePaid "
                                              "is null")),
                 QStringLiteral("1"));
    }

    // A payment link or a paid date alone is enough to refuse the delete. The rows try each of
    // them and both together, and send the delete by either of the two routes, so the rule has to
    // hold on the server for both.
    void voidRefusedOncePaid_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("paidBy");
        QTest::addColumn<bool>("throughDelta");
        QTest::addColumn<QString>("message");
        const QString refused = QStringLiteral("Agent Adjustment #104 Has Been Paid And Cannot Be Voided");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " unpaid")) << e << qint64(104) << QString() << false << QString();
            QTest::newRow(qPrintable(n + " unpaid, deleted row sent"))
                << e << qint64(104) << QString() << true << QString();
            QTest::newRow(qPrintable(n + " paid")) << e << qint64(104) << QStringLiteral("both") << false << refused;
            QTest::newRow(qPrintable(n + " payment link only"))
                << e << qint64(104) << QStringLiteral("payment") << false << refused;
            QTest::newRow(qPrintable(n + " date paid only"))
                << e << qint64(104) << QStringLiteral("date") << false << refused;
            QTest::newRow(qPrintable(n + " paid, deleted row sent"))
                << e << qint64(104) << QStringLiteral("both") << true << refused;
        }
    }
    void voidRefusedOncePaid()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, number);
        QFETCH(QString, paidBy);
        QFETCH(bool, throughDelta);
        QFETCH(QString, message);
        Seed(engine);
        // Adjustment 104 is unpaid in the seed. Only its own columns are changed and no payment
        // row is inserted, so the refusal has to come from what the adjustment itself holds.
        if (paidBy == u"both" || paidBy == u"payment")
            m_dbs.Exec(engine, QStringLiteral("update AgentAdjustment set Payment_LinkNo=901 where AgentAdjNo=104"));
        if (paidBy == u"both" || paidBy == u"date")
            m_dbs.Exec(engine, QStringLiteral("update AgentAdjustment set DatePaid='2026-06-01' where AgentAdjNo=104"));
        TSetupSession s(m_dbs(engine), 1);
        auto m = TDMBaseLocalDatasnap::Create<TDMLocalAgentAdj>(s.Connection.get());
        const QString raised = RaisedText([&] {
            // One route loads the record, deletes it in the dataset and sends the change with
            // ApplyUpdates; the other asks for the delete by number without loading anything.
            if (throughDelta) {
                m->LoadAgentAdj(number);
                m->MainQueryDataset()->Delete();
                m->ApplyUpdates(QStringLiteral("Agent Adjustment"));
            } else {
                m->DeleteRecord(number);
            }
        });
        QVERIFY2(raised.contains(message), qPrintable(raised));
        // A refused delete must leave the row in place, and an accepted one must remove it, so the
        // table is checked as well as the message.
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from AgentAdjustment where AgentAdjNo=104")),
                 message.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"));
        // The other adjustments stay.
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from AgentAdjustment where AgentAdjNo<>104")),
                 QStringLiteral("6"));
    }

    // Some rows break several rules at once to fix the order of the checks. With an unmatched
    // name, no date and both codes given, the agent message comes first; with an agent but no date
    // and both codes, the date message does. A code of 0 counts as blank.
    void validate_data()
    {
        QTest::addColumn<QList<qint64>>("picked");
        QTest::addColumn<qint64>("agent");
        QTest::addColumn<bool>("unmatched");
        QTest::addColumn<bool>("dated");
        QTest::addColumn<qint64>("home");
        QTest::addColumn<qint64>("host");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        // The focus values are cast to int so that they fit a column type QTest already knows.
        const int agent = int(TAgentAdjEntry::TFocus::Agent), date = int(TAgentAdjEntry::TFocus::Date),
                  none = int(TAgentAdjEntry::TFocus::None);
        QTest::newRow("complete") << QList<qint64>{} << qint64(501) << false << true << qint64(11) << qint64(0)
                                  << QString() << none;
        QTest::newRow("typed name matches no agent")
            << QList<qint64>{} << qint64(0) << true << false << qint64(11) << qint64(21)
            << QStringLiteral("Agent Name Is Incomplete.") << agent;
        QTest::newRow("no agent") << QList<qint64>{} << qint64(0) << false << false << qint64(0) << qint64(0)
                                  << QStringLiteral("Agent Must Be Specified") << agent;
        QTest::newRow("picked agents stand for the edit")
            << QList<qint64>{501, 502} << qint64(0) << false << true << qint64(0) << qint64(0) << QString() << none;
        QTest::newRow("no date") << QList<qint64>{} << qint64(501) << false << false << qint64(11) << qint64(21)
                                 << QStringLiteral("Adjustment Date Must Be Specified") << date;
        QTest::newRow("IC and host code") << QList<qint64>{501, 502} << qint64(0) << false << true << qint64(11)
                                          << qint64(21) << QStringLiteral("Either IC Or Host Code Must Be Blank")
                                          << none;
    }
    void validate()
    {
        QFETCH(QList<qint64>, picked);
        QFETCH(qint64, agent);
        QFETCH(bool, unmatched);
        QFETCH(bool, dated);
        QFETCH(qint64, home);
        QFETCH(qint64, host);
        QFETCH(QString, message);
        QFETCH(int, focus);
        TAgentAdjEntry e;
        e.ProfileList = picked;
        e.AgentNo = agent;
        e.AgentTextUnmatched = unmatched;
        // Without this the date keeps its default, which is how a row stands for an empty date
        // edit.
        if (dated)
            e.AdjustmentDate = QDateTime(QDate(2026, 6, 1), QTime());
        e.HomeNo = home;
        e.HostNo = host;
        // Starts at Agent and not None, so the rows expecting None pass only if Validate really
        // writes the result.
        TAgentAdjEntry::TFocus got = TAgentAdjEntry::TFocus::Agent;
        QCOMPARE(e.Validate(&got), message);
        QCOMPARE(int(got), focus);
    }

    void saveOnePerPickedAgent_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QList<qint64>>("picked");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // The agents are deliberately out of number order, so that saving them sorted would be
            // noticed.
            QTest::newRow(qPrintable(n + " three agents")) << e << QList<qint64>{502, 501, 503};
            QTest::newRow(qPrintable(n + " one agent")) << e << QList<qint64>{502};
            QTest::newRow(qPrintable(n + " the edit's agent")) << e << QList<qint64>{};
        }
    }
    void saveOnePerPickedAgent()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QList<qint64>, picked);
        Seed(engine);
        TSetupSession s(m_dbs(engine), 1);
        auto m = TDMBaseLocalDatasnap::Create<TDMLocalAgentAdj>(s.Connection.get());
        // The entry window takes a number when it opens. Save has to use it for the first agent
        // and fetch further numbers only for the rest, or this one would be lost.
        const qint64 first = m->NewAgentAdj();
        TAgentAdjEntry e;
        e.Amount = 7500;
        e.AdjustmentDate = QDateTime(QDate(2026, 6, 2), QTime());
        e.Remarks = QStringLiteral("Spring bonus");
        e.HomeNo = 11;
        e.Group = QStringLiteral("Spring Bonus");
        // Set in each row although a picked list replaces it: with 502 picked only 502 is saved,
        // and with an empty list the single adjustment goes to 501.
        e.AgentNo = 501;
        e.ProfileList = picked;
        const int count = e.Save(*m);
        const QList<qint64> agents = picked.isEmpty() ? QList<qint64>{501} : picked;
        QCOMPARE(count, agents.size());
        QCOMPARE(TAgentAdjEntry::CreatedMessage(count), QStringLiteral("%1 Agent Adjustment(s) were created").arg(count));
        // In list order, each on its own number, the first on the one made
        // when the window opened; the group upper case; unpaid.
        QStringList expected;
        // For the list 502, 501, 503 the first part is 502:7500:SPRING BONUS:11, and the others
        // follow in the same form.
        for (qint64 a : agents)
            expected << QStringLiteral("%1:7500:SPRING BONUS:11").arg(a);
        // The conditions on host and paid date are part of the check: a row with either filled
        // would drop out of the result and the texts would differ. Ordering by number turns the
        // order of saving into the order compared.
        QCOMPARE(Texts(engine, QStringLiteral("select Profile_LinkNo || ':' || Amount || ':' || AgentAdjGroup || ':' || "
                                              "Home_LinkNo from AgentAdjustment where Remarks='Spring bonus' and "
                                              "Host_LinkNo is null and DatePaid is null order by AgentAdjNo")),
                 expected.join(u','));
        QCOMPARE(Texts(engine, QStringLiteral("select min(AgentAdjNo) from AgentAdjustment where Remarks='Spring bonus'")),
                 QString::number(first));
        QCOMPARE(Texts(engine, QStringLiteral("select count(distinct AgentAdjNo) from AgentAdjustment where "
                                              "Remarks='Spring bonus'")),
                 QString::number(count));
    }

    void query_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QList<qint64>>("found");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            auto row = [&](const char *Name, const QVariantMap &P, const QList<qint64> &F) {
                QTest::newRow(qPrintable(n + QLatin1Char(' ') + QLatin1String(Name))) << e << P << F;
            };
            // Adjustment 107 belongs to agency 2 and is missing from each expected list, since the
            // session was opened for agency 1.
            row("all of the agency", {}, {101, 102, 103, 104, 105, 106});
            // The other criteria would each exclude 103, which has agent 502, amount 2500 and
            // group ADVANCE. It is found only if the number switches them off.
            row("number wins over other criteria",
                {{"recNo", 103}, {"ProfileNo", 501}, {"AmountFrom", 99999}, {"AgentAdjGroup", "FIX"}}, {103});
            // The lower bound is inclusive: 1000 is found and 999 is not.
            row("amount from alone", {{"AmountFrom", 1000}}, {101, 103, 105, 106});
            row("amount from and to equal", {{"AmountFrom", 1000}, {"AmountTo", 1000}}, {101, 105});
            // Two zeros mean no limit. Taken literally they would find nothing, since no seeded
            // amount is 0.
            row("zero amounts leave the range open", {{"AmountFrom", 0}, {"AmountTo", 0}}, {101, 102, 103, 104, 105, 106});
            row("negative up to", {{"AmountTo", -1}}, {104});
            // Both ends are inclusive: 102 lies on the first day and 104 on the last.
            row("dates", {{"FromDate", QDate(2026, 3, 15)}, {"ToDate", QDate(2026, 4, 10)}}, {102, 103, 104});
            row("from date only", {{"FromDate", QDate(2026, 5, 1)}}, {105, 106});
            row("group in any case", {{"AgentAdjGroup", "Bonus"}}, {101, 102, 106});
            row("agent", {{"ProfileNo", 502}}, {103, 104, 106});
            row("IC code", {{"HomeNo", 11}}, {101, 104});
            row("host code", {{"HostNo", 21}}, {102});
            row("remarks starting with", {{"RemarksCombo", 5}, {"Remarks", "BONUS"}}, {101, 102, 105});
            // With compare type 0 the remarks text is ignored and the whole agency is returned.
            row("remarks without compare type", {{"RemarksCombo", 0}, {"Remarks", "BONUS"}}, {101, 102, 103, 104, 105, 106});
            // The quote has to arrive as part of the value. If it ended the text, the condition
            // 1=1 would match rows and the result would not be empty.
            row("remarks quote kept as text", {{"RemarksCombo", 6}, {"Remarks", "' or 1=1 --"}}, {});
        }
    }
    void query()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QList<qint64>, found);
        Seed(engine);
        TSetupSession s(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalAgentAdjQuery>(s.Connection.get());
        // Sets up the parameters, so it has to run before ParamByName. Criteria that a row does
        // not mention keep the values they have after this call.
        dm->PrepareQuery();
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            dm->ParamByName(it.key()).SetValue(it.value());
        dm->RunQuery();
        TClientDataSet &ds = *dm->MainQueryDataset();
        // The column is compared in sorted form, so the lists above are ascending and the order in
        // which the search returns its rows is not tested.
        QCOMPARE(SortedColumn(ds, QStringLiteral("AgentAdjNo")), found);
        // Checks that the agent's name is joined in from the profile: 103 belongs to 502, Bo
        // Broker. In searches that do not find 103 the loop compares nothing.
        for (ds.First(); !ds.Eof(); ds.Next())
            if (ds.FieldByName(QStringLiteral("AgentAdjNo"))->AsLargeInt() == 103)
                QCOMPARE(ds.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Bo Broker"));
    }
};

// Runs with a core application only, so nothing here may create a widget. The moc include below is
// needed because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(tst_AgentAdj)
#include "tst_AgentAdj.moc"
