/*
 * Runs the server's client balance module against the sample report books and compares its rows
 * with figures worked out by hand. Each database test builds a TRun, which opens a session for one
 * engine and agency and binds a fresh data module to it; Get then resets the criteria, applies the
 * ones under test and returns the client dataset. Line and Lines flatten rows into short strings
 * for comparison. The books and the test clock are set up once and shared, so a test that inserts
 * rows must delete them again. Summary figures can come from two paths, folded from invoice rows
 * or summed in SQL, which must agree.
 */
#include "support/ReportFixture.h"

#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "statements/server/TBalanceAging.h"
#include "statements/server/TdmServerClientBalances.h"

#include <array>
#include <QtTest>

// The client balances of the server module over the report books: aging
// buckets today and as of a past day, the branch and client selections,
// the agency-wide totals, and refused list criteria.
class tst_ClientBalancesServer : public QObject
{
    Q_OBJECT

    TReportFixture m_books;

    // "ProfileNo b1/b2/b3/b4 unapplied" of every client row, in key order.
    // "client buckets unapplied" of the current client row.
    static QString Line(TClientDataSet &Ds)
    {
        // The four bucket fields are joined in aging order. AsCurrency gives whole numbers with
        // two implied decimals, so a credit of 7.00 prints as 700.
        QStringList buckets;
        for (const char *f : {"InvoiceTotal", "InvoiceTotal2", "InvoiceTotal3", "InvoiceTotal4"})
            buckets << QString::number(Ds.FieldByName(QString::fromLatin1(f))->AsCurrency());
        return QStringLiteral("%1 %2 %3")
            .arg(Ds.FieldByName(QStringLiteral("ProfileNo"))->AsLargeInt())
            .arg(buckets.join(QLatin1Char('/')))
            .arg(Ds.FieldByName(QStringLiteral("UnappliedBalance"))->AsCurrency());
    }
    // Walks the dataset from its first row and leaves the cursor past the last one, so a caller
    // that wants a certain row must position it again. Rows come out in the order the dataset
    // holds them, and an empty dataset gives an empty string.
    static QString Lines(TClientDataSet &Ds)
    {
        QStringList lines;
        for (Ds.First(); !Ds.Eof(); Ds.Next())
            lines << Line(Ds);
        return lines.join(QStringLiteral("; "));
    }

    // One session with one data module bound to it. Tests make a new TRun for each data row, so
    // settings such as SetSummaryInSQL don't carry over from one row to the next.
    struct TRun
    {
        // Owns the session that M uses through a plain pointer. It has to stay declared before M:
        // members are destroyed in reverse order, so M goes first and never outlives its session.
        std::unique_ptr<TBaseDatabaseDataModule> Db;
        TdmServerClientBalances M;
        TRun(TReportFixture &Books, TSqlEngine E, int Agency = TReportFixture::Agency)
        {
            // The counter is shared by all runs in the process, so each session gets its own
            // alias, such as CLBAL1 and then CLBAL2. summaryInSQL needs this because it keeps two
            // sessions open at once.
            static int aliasNo = 0;
            Db = Books.Dbs(E).NewSession(QStringLiteral("CLBAL%1").arg(++aliasNo), Agency);
            // The module gets its database before it creates its main dataset; Get may only be
            // called after both steps.
            M.SetDatabaseDM(Db.get());
            M.CreateMainDataset();
        }
        TClientDataSet &Get(const QVariantMap &Params)
        {
            // Criteria from an earlier Get on the same module are cleared first, so a key absent
            // from the map takes its default. The detail test relies on this when it runs again
            // without SortBy.
            M.ParamDefs().ResetValues(true);
            for (auto it = Params.cbegin(); it != Params.cend(); ++it)
                M.ParamDefs().Params.ParamByName(it.key()).SetValue(it.value());
            return M.GetData(&M.ParamDefs().Params);
        }
    };

private slots:
    // Qt Test calls this once before the first test. The books are created here for all tests, and
    // the aging code is pointed at the fixture's clock, so that "today" is a fixed day and the
    // expected buckets don't drift with the calendar.
    void initTestCase()
    {
        m_books.Create(QStringLiteral("clbal"));
        TBalanceAging::SetClock(&m_books.Clock);
    }
    // The clock pointer is process-wide state that refers into m_books, so it is taken back before
    // the fixture goes away.
    void cleanupTestCase()
    {
        TBalanceAging::SetClock(nullptr);
        m_books.Dbs.Clear();
    }

    // The bucket of an item by its age for each aging choice; end of month
    // counts back to the first of the as-of month and the two before it.
    void aging_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QDate>("asOf");
        QTest::addColumn<QDate>("issued");
        QTest::addColumn<int>("bucket");
        const QDate d(2024, 3, 15);
        // The upper limit of a bucket belongs to it: 30 days is still bucket 1 and 31 days is
        // bucket 2. An issue day after the as-of day counts as not yet aged and lands in bucket 1.
        QTest::newRow("30 days") << 1 << d << d.addDays(-30) << 1;
        QTest::newRow("31 days") << 1 << d << d.addDays(-31) << 2;
        QTest::newRow("60 days") << 1 << d << d.addDays(-60) << 2;
        QTest::newRow("90 days") << 1 << d << d.addDays(-90) << 3;
        QTest::newRow("91 days") << 1 << d << d.addDays(-91) << 4;
        QTest::newRow("future") << 1 << d << d.addDays(5) << 1;
        QTest::newRow("15/30/45: 16 days") << 2 << d << d.addDays(-16) << 2;
        QTest::newRow("15/30/45: 46 days") << 2 << d << d.addDays(-46) << 4;
        QTest::newRow("7/14/21: 7 days") << 3 << d << d.addDays(-7) << 1;
        QTest::newRow("7/14/21: 21 days") << 3 << d << d.addDays(-21) << 3;
        // With end-of-month aging the calendar month decides, not the number of days. 31 December
        // is only 75 days before 15 March, which 30/60/90 would put in bucket 3, yet it falls in
        // bucket 4 because it lies before 1 January.
        QTest::newRow("month: 1 March") << 4 << d << QDate(2024, 3, 1) << 1;
        QTest::newRow("month: 28 February") << 4 << d << QDate(2024, 2, 28) << 2;
        QTest::newRow("month: 1 February") << 4 << d << QDate(2024, 2, 1) << 2;
        QTest::newRow("month: 1 January") << 4 << d << QDate(2024, 1, 1) << 3;
        QTest::newRow("month: 31 December") << 4 << d << QDate(2023, 12, 31) << 4;
        QTest::newRow("month: future") << 4 << d << QDate(2024, 4, 2) << 1;
        // Choice 0 and a choice the class doesn't know both put everything in bucket 1, however
        // old the item is.
        QTest::newRow("no aging: old") << 0 << d << QDate(2020, 1, 1) << 1;
        QTest::newRow("unknown choice: old") << 9 << d << QDate(2020, 1, 1) << 1;
    }
    void aging()
    {
        QFETCH(int, choice);
        QFETCH(QDate, asOf);
        QFETCH(QDate, issued);
        QFETCH(int, bucket);
        QCOMPARE(TBalanceAging(choice, asOf).Bucket(issued), bucket);
    }

    void balances_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("expected");
        const QVariant asOf10 = QDate(2024, 3, 10);
        for (TSqlEngine e : TestDatabases::Engines()) {
            // The engine name leads each row tag, so the same case stays distinguishable between
            // engines and a failure shows which engine it came from.
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Without aging the whole open amount sits in the first bucket: the 151000 of client
            // 101 is the 11000, 20000, 40000 and 80000 of the next case added up. Client 103 has
            // nothing open but still gets a line for its unapplied credit.
            QTest::newRow(qPrintable(n + "today, no aging"))
                << e << QVariantMap{}
                << "101 151000/0/0/0 0; 102 11000/0/0/0 0; 103 0/0/0/0 5000; 104 11000/0/0/0 0";
            QTest::newRow(qPrintable(n + "today, 30/60/90"))
                << e << QVariantMap{{"Aging", 1}}
                << "101 11000/20000/40000/80000 0; 102 3300/0/7700/0 0; 103 0/0/0/0 5000; 104 11000/0/0/0 0";
            // The same open amounts split differently. For client 102 the first two months, 1100
            // and 2200, make up the 3300 of the 30/60/90 case, and 3300 and 4400 make up its 7700;
            // the total stays 11000.
            QTest::newRow(qPrintable(n + "today, end of month"))
                << e << QVariantMap{{"Aging", 4}}
                << "101 1000/30000/0/120000 0; 102 1100/2200/3300/4400 0; 103 0/0/0/0 5000; 104 11000/0/0/0 0";
            // Paid after the day: open again; credit taken after it: unapplied again.
            QTest::newRow(qPrintable(n + "as of 10 March, 30/60/90"))
                << e << QVariantMap{{"Aging", 1}, {"AsOfDate", asOf10}}
                << "101 30000/0/120000/0 0; 102 3300/0/7700/0 0; 103 0/0/0/0 3500; 104 14000/0/0/0 0";
            // A branch selection drops client 103 as well, since its line consists of unapplied
            // credit alone with no open invoice to match a branch.
            QTest::newRow(qPrintable(n + "branch 1"))
                << e << QVariantMap{{"BranchList", "1"}} << "101 151000/0/0/0 0";
            // Compare type 8 turns the list into an exclusion. Client 103 doesn't come back under
            // it: a client with credit only is left out by any branch condition here, not just by
            // one that names a branch.
            QTest::newRow(qPrintable(n + "not branch 1"))
                << e << QVariantMap{{"BranchList", "1"}, {"BranchListCompare", 8}}
                << "102 11000/0/0/0 0; 104 11000/0/0/0 0";
            QTest::newRow(qPrintable(n + "branches 2 and 1000"))
                << e << QVariantMap{{"BranchList", "2,1000"}} << "102 11000/0/0/0 0; 104 11000/0/0/0 0";
            // The group takes precedence over the list. If the list counted, client 101 of branch
            // 1 would appear instead of client 102.
            QTest::newRow(qPrintable(n + "branch group North"))
                << e << QVariantMap{{"BranchGroup", 50}, {"BranchList", "1"}} << "102 11000/0/0/0 0";
            // The group is given in lower case here and in capitals in the next case; matching
            // must not depend on case.
            QTest::newRow(qPrintable(n + "client group VIP"))
                << e << QVariantMap{{"ClientGroup", "vip"}} << "104 11000/0/0/0 0";
            // Client 103 is returned although the VIP group on its own selects client 104, so the
            // group is ignored once a client number is given.
            QTest::newRow(qPrintable(n + "one client wins over the group"))
                << e << QVariantMap{{"ClientNo", 103}, {"ClientGroup", "VIP"}} << "103 0/0/0/0 5000";
        }
    }
    void balances()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QString, expected);
        TRun run(m_books, engine);
        QString lines;
        // RaisedText returns the message of an error raised inside the lambda, or an empty string
        // if none was. A failing run therefore reports its own message here instead of a mere
        // difference in lines.
        const QString error = RaisedText([&] { lines = Lines(run.Get(params)); });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(lines, expected);
    }

    // The invoice level: open amount, the part payment inside it, the
    // agent an agentless client takes, the credit-limit proximity.
    void detail_data() { EngineRows(); }
    void detail()
    {
        QFETCH(TSqlEngine, engine);
        TRun run(m_books, engine);
        // No Format is given, and the default one carries the invoice rows nested in each client
        // row. Sorting by 3 is what makes the module fill CreditLimitProximity.
        TClientDataSet &ds = run.Get({{"SortBy", 3}});
        QVERIFY(ds.Locate(QStringLiteral("ProfileNo"), qint64(104)));
        QCOMPARE(ds.FieldByName(QStringLiteral("AgentNo"))->AsLargeInt(), qint64(302));
        QCOMPARE(ds.FieldByName(QStringLiteral("AgentID"))->AsString(), QStringLiteral("JONES"));
        QCOMPARE(ds.FieldByName(QStringLiteral("ProfileTypeNo"))->AsInteger(), 1);
        // The proximity is what remains of the credit limit after the open invoices: 100000 less
        // 11000 gives 89000.
        QCOMPARE(ds.FieldByName(QStringLiteral("CreditLimitProximity"))->AsCurrency(), qint64(100000 - 11000));
        // The nested invoices are read while ds stands on client 104, so the order of Locate calls
        // matters. The cast is unchecked and holds only as long as Invoice is a dataset field.
        TClientDataSet &inv = *static_cast<TDataSetField *>(ds.FieldByName(QStringLiteral("Invoice")))->NestedDataSet();
        QVERIFY(inv.Locate(QStringLiteral("InvoiceNo"), qint64(4002)));
        QCOMPARE(inv.FieldByName(QStringLiteral("InvoiceAmt"))->AsCurrency(), qint64(6000));
        QCOMPARE(inv.FieldByName(QStringLiteral("InvoiceAgentName"))->AsString(), QStringLiteral("Agent Jones"));
        QVERIFY(ds.Locate(QStringLiteral("ProfileNo"), qint64(101)));
        QCOMPARE(ds.FieldByName(QStringLiteral("Phone"))->AsString(), QStringLiteral("555-0101"));
        QCOMPARE(ds.FieldByName(QStringLiteral("AgentName"))->AsString(), QStringLiteral("Agent Smith"));
        QVERIFY(ds.Locate(QStringLiteral("ProfileNo"), qint64(102)));
        QCOMPARE(ds.FieldByName(QStringLiteral("ProfileTypeNo"))->AsInteger(), 0);
        // Client 102 has no agent of its own and takes none from its invoices; the field must then
        // be null, not zero.
        QVERIFY(ds.FieldByName(QStringLiteral("AgentNo"))->IsNull());
        // Only a sort by proximity fills it.
        TClientDataSet &plain = run.Get({});
        QVERIFY(plain.Locate(QStringLiteral("ProfileNo"), qint64(104)));
        QVERIFY(plain.FieldByName(QStringLiteral("CreditLimitProximity"))->IsNull());
    }

    // An unrestricted run adds up to the agency-wide totals, today and as of
    // a day; the totals ignore every selection.
    void totals_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QDate>("asOf");
        QTest::addColumn<qint64>("open");
        QTest::addColumn<qint64>("unapplied");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // These are the client lines of the balances test added up: 151000 + 11000 + 11000
            // gives 173000 today, and 150000 + 11000 + 14000 gives 175000 as of 10 March. A change
            // to the shared books has to be carried into both tests.
            QTest::newRow(qPrintable(n + "today")) << e << QDate() << qint64(173000) << qint64(5000);
            QTest::newRow(qPrintable(n + "as of 10 March")) << e << QDate(2024, 3, 10) << qint64(175000) << qint64(3500);
            QTest::newRow(qPrintable(n + "as of 1 January")) << e << QDate(2024, 1, 1) << qint64(3300 + 4400 + 120000)
                                                             << qint64(3500);
        }
    }
    void totals()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QDate, asOf);
        QFETCH(qint64, open);
        QFETCH(qint64, unapplied);
        TRun run(m_books, engine);
        // Aging only spreads the open amount over the buckets, so adding all four gives the same
        // sum as a run without it.
        QVariantMap params{{"Aging", 1}};
        // An invalid date stands for "today": the criterion is left out of the map, and the totals
        // call below gets a null QDateTime.
        if (asOf.isValid())
            params.insert(QStringLiteral("AsOfDate"), asOf);
        TClientDataSet &ds = run.Get(params);
        qint64 runOpen = 0, runUnapplied = 0;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            for (const char *f : {"InvoiceTotal", "InvoiceTotal2", "InvoiceTotal3", "InvoiceTotal4"})
                runOpen += ds.FieldByName(QString::fromLatin1(f))->AsCurrency();
            runUnapplied += ds.FieldByName(QStringLiteral("UnappliedBalance"))->AsCurrency();
        }
        // Starting at -1, a value none of the cases expects, shows up a call that leaves its
        // outputs untouched.
        qint64 totalOpen = -1, totalUnapplied = -1;
        // Given a valid date and a null time, QDateTime takes midnight, so the as-of day is passed
        // as its first moment.
        run.M.GetClientBalanceTotals(asOf.isValid() ? QDateTime(asOf, QTime()) : QDateTime(), totalOpen, totalUnapplied);
        QCOMPARE(totalOpen, open);
        QCOMPARE(totalUnapplied, unapplied);
        QCOMPARE(runOpen, open);
        QCOMPARE(runUnapplied, unapplied);
        // After both the list and the totals the module must report no database connection still
        // in use.
        QCOMPARE(run.M.DatabaseConnectionCount(), 0);
    }

    // The other agency sees only its own client.
    void otherAgency_data() { EngineRows(); }
    void otherAgency()
    {
        QFETCH(TSqlEngine, engine);
        TRun run(m_books, engine, TReportFixture::OtherAgency);
        // The criteria are empty, so the restriction comes from the agency the session was opened
        // for. The totals call below follows that same agency, although it ignores every
        // selection.
        QCOMPARE(Lines(run.Get({})), QStringLiteral("901 99900/0/0/0 77700"));
        qint64 open = 0, unapplied = 0;
        run.M.GetClientBalanceTotals(QDateTime(), open, unapplied);
        QCOMPARE(open, qint64(99900));
        QCOMPARE(unapplied, qint64(77700));
    }

    // A summary run summed by the engine gives every client line the
    // invoice rows give: buckets, unapplied credit, agent, phone, proximity.
    void summaryInSQL_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        const QVariant asOf10 = QDate(2024, 3, 10), asOf1 = QDate(2024, 3, 1), asOfFeb = QDate(2024, 2, 20);
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Params is taken by value, so adding Format changes only the local copy. Format 0
            // asks for the summary, which is what both ways of computing can deliver.
            const auto row = [&](const char *Name, QVariantMap Params) {
                Params.insert(QStringLiteral("Format"), 0);
                QTest::newRow(qPrintable(n + QLatin1String(Name))) << e << Params;
            };
            row("today, no aging", {});
            row("today, 30/60/90", {{"Aging", 1}});
            row("today, 15/30/45", {{"Aging", 2}});
            row("today, 7/14/21 by proximity", {{"Aging", 3}, {"SortBy", 3}});
            row("today, end of month", {{"Aging", 4}});
            row("as of 10 March, 30/60/90", {{"Aging", 1}, {"AsOfDate", asOf10}});
            row("as of 10 March, end of month by id", {{"Aging", 4}, {"AsOfDate", asOf10}, {"SortBy", 1}});
            row("as of 1 March, no aging", {{"AsOfDate", asOf1}});
            row("as of 20 February, by proximity", {{"Aging", 1}, {"AsOfDate", asOfFeb}, {"SortBy", 3}});
            row("branch 1", {{"Aging", 1}, {"BranchList", "1"}});
            row("not branch 1, as of 10 March", {{"Aging", 1}, {"BranchList", "1"}, {"BranchListCompare", 8}, {"AsOfDate", asOf10}});
            row("branch group North", {{"Aging", 1}, {"BranchGroup", 50}});
            row("client group VIP", {{"Aging", 1}, {"ClientGroup", "vip"}});
            row("client group VIP, as of 10 March", {{"AsOfDate", asOf10}, {"ClientGroup", "VIP"}});
            row("one client, as of 10 March", {{"Aging", 1}, {"AsOfDate", asOf10}, {"ClientNo", 103}});
        }
    }
    void summaryInSQL()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        // Only the folded module is switched; the other keeps its default, which has to be summing
        // in SQL for the two runs to take different paths.
        TRun folded(m_books, engine), summed(m_books, engine);
        folded.M.SetSummaryInSQL(false);
        const auto lines = [](TClientDataSet &Ds) {
            QStringList out;
            // Both results are put in client number order before they are read. Cases with another
            // SortBy thus compare the content of the lines but not their sort order.
            Ds.SetIndexFieldNames(QStringLiteral("ProfileNo"));
            for (Ds.First(); !Ds.Eof(); Ds.Next()) {
                QStringList cols;
                for (const char *f : {"ProfileNo", "Name", "InterfaceID", "ProfileTypeNo", "Phone", "AgentNo", "AgentName",
                                      "AgentID"})
                    cols << Ds.FieldByName(QString::fromLatin1(f))->AsString();
                for (const char *f : {"CreditLimit", "InvoiceTotal", "InvoiceTotal2", "InvoiceTotal3", "InvoiceTotal4",
                                      "UnappliedBalance", "CreditLimitProximity"}) {
                    TField *money = Ds.FieldByName(QString::fromLatin1(f));
                    // A null amount prints as "-" so that it can't pass for a zero. This matters
                    // for CreditLimitProximity, which is null unless the run sorts by it.
                    cols << (money->IsNull() ? QStringLiteral("-") : QString::number(money->AsCurrency()));
                }
                out << cols.join(QLatin1Char('|'));
            }
            return out;
        };
        QStringList expected, actual;
        QString error = RaisedText([&] { expected = lines(folded.Get(params)); });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        error = RaisedText([&] { actual = lines(summed.Get(params)); });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Two empty results would compare as equal, so each case must return at least one client.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(actual.join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')));
    }

    // An agentless client takes the agent of its lowest-numbered invoice whose
    // first agent booking names a profile; the summed and folded runs agree.
    void agentOfAgentless_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("inSQL");
        QTest::addColumn<QVariantMap>("params");
        for (TSqlEngine e : TestDatabases::Engines()) {
            for (bool inSQL : {false, true}) {
                const QString n = TestDatabases::EngineName(e) + (inSQL ? QStringLiteral(" summed ") : QStringLiteral(" folded "));
                QTest::newRow(qPrintable(n + "today")) << e << inSQL << QVariantMap{{"Format", 0}, {"Aging", 1}};
                QTest::newRow(qPrintable(n + "as of 10 March"))
                    << e << inSQL << QVariantMap{{"Format", 0}, {"AsOfDate", QDate(2024, 3, 10)}};
                QTest::newRow(qPrintable(n + "by proximity")) << e << inSQL << QVariantMap{{"Format", 0}, {"SortBy", 3}};
            }
        }
    }
    void agentOfAgentless()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, inSQL);
        QFETCH(QVariantMap, params);
        const auto exec = [&](const QString &Sql) { m_books.Dbs.Exec(engine, Sql); };
        // Invoice 5001's first agent booking names no profile, 5002 has none,
        // 5003's lower agent booking is Smith's, 5004 is Jones's.
        exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode, InterfaceID, "
                            "UnappliedBalance, CreditLimit) values (105, 1, 'Echo Tours', 'C', 'ECHO', 0, 0)"));
        // The guard also runs when a failed QCOMPARE returns early; otherwise client 105 would
        // stay in the shared books and the next row would insert the same keys again. The run
        // below is declared later, so its session is closed before these deletes start.
        const auto cleanup = qScopeGuard([&] {
            exec(QStringLiteral("delete from AgentBkg where Invoice_LinkNo between 5001 and 5004"));
            exec(QStringLiteral("delete from Booking where Invoice_LinkNo between 5001 and 5004"));
            exec(QStringLiteral("delete from Invoice where InvoiceNo between 5001 and 5004"));
            exec(QStringLiteral("delete from Profile where ProfileNo=105"));
        });
        // Four open invoices of 1000 each, all issued on the same day, so their dates can't decide
        // which one supplies the agent. A booking number is the invoice number times ten plus one,
        // 50011 for 5001, and agentBkg below relies on that rule.
        for (int inv = 5001; inv <= 5004; ++inv) {
            m_books.Dbs.Exec(engine,
                             QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber, "
                                            "Branch_LinkNo, IssueDate, InvoiceType_LinkCode, PayStatus_LinkCode, PartPayAmt) "
                                            "values (:N, 1, 105, :NUM, 1, :D, 'S', 'O', 0)"),
                             {{"N", inv}, {"NUM", inv + 3000}, {"D", QDate(2024, 3, 1)}});
            m_books.Dbs.Exec(engine,
                             QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, "
                                            "TotalFare, RemitAmount, SubmitTo_LinkCode, ClientPayStatus_LinkCode, "
                                            "VendorPayStatus_LinkCode, ClientPaidByCC, PassengerName) "
                                            "values (:B, 1, :N, 201, 1000, 900, 'S', 'O', 'O', 'N', 'ECHO')"),
                             {{"B", inv * 10 + 1}, {"N", inv}});
        }
        const auto agentBkg = [&](int No, int Invoice, int Agent) {
            m_books.Dbs.Exec(engine,
                             QStringLiteral("insert into AgentBkg (AgentBkgNo, Agency_LinkNo, Booking_LinkNo, Invoice_LinkNo, "
                                            "Agent_LinkNo, Amount) values (:A, 1, :B, :N, :G, 0)"),
                             {{"A", No}, {"B", Invoice * 10 + 1}, {"N", Invoice}, {"G", Agent}});
        };
        // Each row rules out a wrong shortcut. Booking 50 comes before 53 on invoice 5001, so that
        // invoice yields no agent, although 53 names Jones. On 5003 the higher number is inserted
        // first, so insertion order would give Jones instead of Smith. Number 49 is the lowest of
        // all but belongs to the last invoice, so picking by agent booking alone would fail too.
        agentBkg(50, 5001, 999);
        agentBkg(53, 5001, 302);
        agentBkg(52, 5003, 302);
        agentBkg(51, 5003, 301);
        agentBkg(49, 5004, 302);
        TRun run(m_books, engine);
        run.M.SetSummaryInSQL(inSQL);
        TClientDataSet &ds = run.Get(params);
        QVERIFY(ds.Locate(QStringLiteral("ProfileNo"), qint64(105)));
        QCOMPARE(ds.FieldByName(QStringLiteral("AgentNo"))->AsLargeInt(), qint64(301));
        QCOMPARE(ds.FieldByName(QStringLiteral("AgentID"))->AsString(), QStringLiteral("SMITH"));
        // The bucket depends on the case: without aging the four invoices sit in the first one,
        // with aging they may have moved to the second. Adding both gives 4 x 1000 in either case.
        QCOMPARE(ds.FieldByName(QStringLiteral("InvoiceTotal"))->AsCurrency() +
                     ds.FieldByName(QStringLiteral("InvoiceTotal2"))->AsCurrency(),
                 qint64(4000));
        // Delta's agent stays Jones.
        QVERIFY(ds.Locate(QStringLiteral("ProfileNo"), qint64(104)));
        QCOMPARE(ds.FieldByName(QStringLiteral("AgentNo"))->AsLargeInt(), qint64(302));
    }

    // Items the shared books lack: an invoice without an issue day (first
    // bucket today, never as of a day), a part-paid invoice paid at invoice
    // level before and after the day, and a client whose only line as of the
    // day is the credit it took after it. Summed and folded runs agree.
    void summaryEdgeItems_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("inSQL");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("foxtrot");
        QTest::addColumn<QString>("golf");
        const QVariant asOf10 = QDate(2024, 3, 10);
        for (TSqlEngine e : TestDatabases::Engines()) {
            for (bool inSQL : {false, true}) {
                const QString n = TestDatabases::EngineName(e) + (inSQL ? QStringLiteral(" summed ") : QStringLiteral(" folded "));
                // An empty expected string means the client has no line at all. Today Foxtrot has
                // 700 undated in the first bucket and 9000 less 3000 part-paid, so 6000, in the
                // second. Golf has nothing open and a zero balance, so it is absent.
                QTest::newRow(qPrintable(n + "today"))
                    << e << inSQL << QVariantMap{{"Format", 0}, {"Aging", 1}} << "106 700/6000/0/0 0" << "";
                QTest::newRow(qPrintable(n + "today, no aging"))
                    << e << inSQL << QVariantMap{{"Format", 0}} << "106 6700/0/0/0 0" << "";
                // As of 10 March the undated invoice drops out. Of the other, only the 1000 paid
                // on 5 March counts, so 8000 is open; issued on 1 February it is 38 days old and
                // falls in bucket 2. Golf's balance is 0 today, and taking back the 700 of 12
                // March gives -700.
                QTest::newRow(qPrintable(n + "as of 10 March"))
                    << e << inSQL << QVariantMap{{"Format", 0}, {"Aging", 1}, {"AsOfDate", asOf10}} << "106 0/8000/0/0 0"
                    << "107 0/0/0/0 -700";
                // Golf's line holds credit alone, so the branch condition removes it, as it does
                // client 103 in the balances test.
                QTest::newRow(qPrintable(n + "as of 10 March, branch 1"))
                    << e << inSQL << QVariantMap{{"Format", 0}, {"Aging", 1}, {"AsOfDate", asOf10}, {"BranchList", "1"}}
                    << "106 0/8000/0/0 0" << "";
                QTest::newRow(qPrintable(n + "as of 10 March, one client"))
                    << e << inSQL << QVariantMap{{"Format", 0}, {"AsOfDate", asOf10}, {"ClientNo", 107}} << ""
                    << "107 0/0/0/0 -700";
            }
        }
    }
    void summaryEdgeItems()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, inSQL);
        QFETCH(QVariantMap, params);
        QFETCH(QString, foxtrot);
        QFETCH(QString, golf);
        const auto exec = [&](const QString &Sql) { m_books.Dbs.Exec(engine, Sql); };
        // Set before the first insert, so a failure halfway through still removes what was already
        // stored. Details go before their payments, and bookings and invoices before the clients.
        const auto cleanup = qScopeGuard([&] {
            exec(QStringLiteral("delete from PayDtl where PayDtlNo between 101 and 102"));
            exec(QStringLiteral("delete from Payment where PaymentNo between 8101 and 8103"));
            exec(QStringLiteral("delete from Booking where Invoice_LinkNo between 6101 and 6102"));
            exec(QStringLiteral("delete from Invoice where InvoiceNo between 6101 and 6102"));
            exec(QStringLiteral("delete from Profile where ProfileNo between 106 and 107"));
        });
        exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode, InterfaceID, "
                            "UnappliedBalance, CreditLimit) values (106, 1, 'Foxtrot Tours', 'C', 'FOXTROT', 0, 0)"));
        exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode, InterfaceID, "
                            "UnappliedBalance, CreditLimit) values (107, 1, 'Golf, Gina', 'I', 'GOLF', 0, 0)"));
        exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber, Branch_LinkNo, "
                            "IssueDate, InvoiceType_LinkCode, PayStatus_LinkCode, PartPayAmt) "
                            "values (6101, 1, 106, 8101, 1, null, 'S', 'O', 0)"));
        // PartPayAmt has to equal the two payments inserted below, 1000 and 2000: today's figure
        // uses the stored 3000, while the as-of figure depends on the dated payments.
        exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber, Branch_LinkNo, "
                            "IssueDate, InvoiceType_LinkCode, PayStatus_LinkCode, PartPayAmt) "
                            "values (6102, 1, 106, 8102, 1, date '2024-02-01', 'S', 'O', 3000)"));
        for (const auto &[booking, invoice, fare] : {std::array{61011, 6101, 700}, std::array{61021, 6102, 9000}})
            m_books.Dbs.Exec(engine,
                             QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, "
                                            "TotalFare, RemitAmount, SubmitTo_LinkCode, ClientPayStatus_LinkCode, "
                                            "VendorPayStatus_LinkCode, ClientPaidByCC, PassengerName) "
                                            "values (:B, 1, :N, 201, :F, 0, 'S', 'O', 'O', 'N', 'FOXTROT')"),
                             {{"B", booking}, {"N", invoice}, {"F", fare}});
        // 1,000 paid on the invoice on 5 March, 2,000 on 12 March; Golf took
        // 7.00 of credit on 12 March.
        for (const auto &[pay, profile, day, amount, credit] :
             {std::array{8101, 106, 5, 1000, 0}, std::array{8102, 106, 12, 2000, 0}, std::array{8103, 107, 12, 0, 700}})
            m_books.Dbs.Exec(engine,
                             QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PaymentDate, Profile_LinkNo, "
                                            "Amount, AppExCr, PayType_LinkNo, PayMethod_LinkNo) "
                                            "values (:N, 1, :D, :P, :AM, :X, 1, 1)"),
                             {{"N", pay}, {"D", QDateTime(QDate(2024, 3, day), QTime(0, 0))}, {"P", profile},
                              {"AM", amount}, {"X", credit}});
        // The booking link is null, which makes these payments on the invoice as a whole rather
        // than on one of its bookings.
        for (const auto &[dtl, pay, amount] : {std::array{101, 8101, 1000}, std::array{102, 8102, 2000}})
            m_books.Dbs.Exec(engine,
                             QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, "
                                            "Booking_LinkNo, ProfileType_LinkCode, Amount) "
                                            "values (:N, 1, :P, 6102, null, 'C', :AM)"),
                             {{"N", dtl}, {"P", pay}, {"AM", amount}});
        TRun run(m_books, engine);
        run.M.SetSummaryInSQL(inSQL);
        TClientDataSet &ds = run.Get(params);
        // Locate both tests for the client and moves to its row, which Line then reads. A client
        // without a row gives an empty string, matching the empty expectations above.
        const auto line = [&](qint64 No) { return ds.Locate(QStringLiteral("ProfileNo"), No) ? Line(ds) : QString(); };
        QCOMPARE(line(106), foxtrot);
        QCOMPARE(line(107), golf);
    }

    // A branch list carrying anything but numbers never reaches a statement.
    void listRefused_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "condition tail"))
                << e << QVariantMap{{"BranchList", "In (1) or 1=1"}} << "Invalid List Parameter: BranchList";
            QTest::newRow(qPrintable(n + "quote")) << e << QVariantMap{{"BranchList", "1,'2'"}}
                                                   << "Invalid List Parameter: BranchList";
            QTest::newRow(qPrintable(n + "code")) << e << QVariantMap{{"BranchList", "1,AB"}}
                                                  << "Invalid List Parameter: BranchList";
            // The list itself is valid here; compare type 1 is what gets refused, and the message
            // names that parameter instead of the list.
            QTest::newRow(qPrintable(n + "compare type")) << e << QVariantMap{{"BranchList", "1"}, {"BranchListCompare", 1}}
                                                          << "Invalid List Parameter: BranchListCompare";
        }
    }
    void listRefused()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QString, message);
        TRun run(m_books, engine);
        // The whole message is compared. A run that accepted the criteria would give an empty
        // string and fail the test.
        QCOMPARE(RaisedText([&] { run.Get(params); }), message);
    }
};

// This main creates a QCoreApplication, so the test runs without a display. The moc output is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_ClientBalancesServer)
#include "tst_ClientBalancesServer.moc"
