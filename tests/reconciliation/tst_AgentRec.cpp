/*
 * Runs the agent reconciliation data module directly against the databases, without any window. A
 * test resets the stored items, opens a session, queries the rows into a client dataset, changes
 * marks or amounts there and then compares both the dataset and the tables with expected text.
 * Marks stay in the dataset until ApplyUpdates writes them, while the bulk change and the payment
 * link reach the tables by their own calls. The books are created once and shared by the tests, so
 * the reset at the start of a test is what keeps them independent of each other.
 */
#include "AgentRecItems.h"

#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reconciliation/client/TDMLocalAgentRec.h"

#include <QtTest>

// Agent commission reconciliation two-tier on each engine over the report
// books: the items and adjustments listed, paid marks and their totals, the
// agent's commission set in bulk, the agents due a payment, and saves that
// write whole or not at all.
//
// The items are those of AgentRecItems.h.
class tst_AgentRec : public QObject
{
    Q_OBJECT

    TReportFixture m_books;
    // Midnight on purpose: the tests compare DateAgentPaid with this value as a whole date and
    // time.
    const QDateTime kPayDay{QDate(2024, 3, 15), QTime(0, 0)};

    // The tests save, delete and insert rows in shared books, so this has to run before the query
    // of a test, or the expected texts depend on the order of the tests.
    void ResetItems(TSqlEngine E) { AgentRecItems::Reset(m_books, E); }

    // PrepareQuery comes first because it provides the parameters that are filled in next, and
    // RunQuery then reads them. The period covers the first quarter of 2024. Adjustments decides
    // whether the agents' adjustments are listed besides the booking items.
    std::unique_ptr<TDMLocalAgentRec> Query(TSetupSession &S, bool Adjustments = true)
    {
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalAgentRec>(S.Connection.get());
        dm->PrepareQuery();
        TParams &p = dm->GetParams();
        p.ParamByName(QStringLiteral("ARCNonCC")).SetAsInteger(1);
        p.ParamByName(QStringLiteral("SuppNonCC")).SetAsInteger(1);
        p.ParamByName(QStringLiteral("FromDate")).SetAsDateTime(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
        p.ParamByName(QStringLiteral("ToDate")).SetAsDateTime(QDateTime(QDate(2024, 3, 31), QTime(0, 0)));
        p.ParamByName(QStringLiteral("Adjustment")).SetAsBoolean(Adjustments);
        dm->RunQuery();
        dm->PaymentDate = kPayDay;
        return dm;
    }

    // The text holds one entry per row: a or i for adjustment or item, its number, the amount in
    // cents, an asterisk when it is marked paid, and @ with the payment number when one is linked.
    // So a2=-5000*@8001 is adjustment 2 over -50.00, marked and linked to payment 8001.
    static QString Rows(TClientDataSet &Ds) { return AgentRecItems::Rows(Ds); }

    // Looks by item number, so adjustments are not reached this way; the tests locate those by
    // AgentAdjNo. A successful search also makes the row current, and InvertRecord and RefreshItem
    // work on the current row.
    static bool GotoItem(TClientDataSet &Ds, qint64 Item)
    {
        return Ds.Locate(QStringLiteral("AgentBkgNo"), Item);
    }

    // Reads the tables directly, past the dataset, so it shows what was really saved. Several rows
    // come back joined by commas, which is why the queries order them.
    QString Stored(TSqlEngine E, const QString &Sql) { return m_books.Dbs.Texts(E, Sql); }

private slots:
    void initTestCase() { m_books.Create(QStringLiteral("agentrec")); }
    void cleanupTestCase() { m_books.Dbs.Clear(); }

    void listed_data() { EngineRows(); }
    void listed()
    {
        QFETCH(TSqlEngine, engine);
        ResetItems(engine);
        TSetupSession s(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = Query(s);
        // Payments as stored, adjustments included.
        QCOMPARE(Rows(*dm->MainQueryDataset()), QStringLiteral("a1=2500 a2=-5000*@8001 i1=2500 i2=1000* i3=700*@8007"));
        // The same criteria without adjustments must leave the items untouched and drop just a1
        // and a2.
        auto noAdj = Query(s, false);
        QCOMPARE(Rows(*noAdj->MainQueryDataset()), QStringLiteral("i1=2500 i2=1000* i3=700*@8007"));
        TClientDataSet &rows = *dm->MainQueryDataset();
        QVERIFY(GotoItem(rows, 3));
        QCOMPARE(rows.FieldByName(QStringLiteral("ClientName"))->AsString(), QStringLiteral("Baker, Anna"));
        QCOMPARE(rows.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Agent Smith"));
        // CommAmt is the commission of 10.00 on the booking, not the agent's share, which the row
        // text above shows as 700.
        QCOMPARE(rows.FieldByName(QStringLiteral("CommAmt"))->AsLargeInt(), qint64(1000));
        QCOMPARE(rows.FieldByName(QStringLiteral("AgentStatusCode"))->AsString(), QStringLiteral("O"));
    }

    void toggle_data() { EngineRows(); }
    void toggle()
    {
        QFETCH(TSqlEngine, engine);
        ResetItems(engine);
        TSetupSession s(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = Query(s, false);
        qint64 comm = 0, agent = 0, paid = 0;
        // Commission is 123.45 + 40.00 + 10.00 = 173.45. The agent's share is 25.00 + 10.00 + 7.00
        // = 42.00, of which items 2 and 3 are marked: 17.00.
        dm->CalculateTotals(comm, agent, paid);
        QCOMPARE(QList<qint64>({comm, agent, paid}), QList<qint64>({17345, 4200, 1700}));
        TClientDataSet &rows = *dm->MainQueryDataset();
        QVERIFY(GotoItem(rows, 1));
        // InvertRecord toggles the current row and adjusts the running total passed in, so the
        // caller need not sum all rows again: 1700 + 2500 = 4200.
        dm->InvertRecord(kPayDay, paid);
        QCOMPARE(paid, qint64(4200)); // 25.00 from uncleared to cleared
        // The toggle must leave the same row current, since a caller may go on working with it.
        QCOMPARE(rows.FieldByName(QStringLiteral("AgentBkgNo"))->AsLargeInt(), qint64(1));
        QCOMPARE(rows.FieldByName(QStringLiteral("DateAgentPaid"))->AsDateTime(), kPayDay);
        // Taking a mark off needs no date, so an empty one is accepted here; the row goes back to
        // uncleared and the total to 1700.
        dm->InvertRecord(QDateTime(), paid);
        QCOMPARE(paid, qint64(1700));
        // The row is now unmarked, so the same call would have to set a mark, and that is refused
        // without a date. The check below makes sure the refused call left no half-made change.
        QCOMPARE(RaisedText([&] { dm->InvertRecord(QDateTime(), paid); }),
                 QStringLiteral("Payment Date Must Be Specified"));
        QVERIFY(rows.FieldByName(QStringLiteral("DateAgentPaid"))->IsNull());
        // Unmarking the linked item keeps its payment link.
        QVERIFY(GotoItem(rows, 3));
        // Item 3 is already marked, so the call clears its date even though a payment date is
        // passed: the state of the row decides the direction, not the argument.
        dm->InvertRecord(kPayDay, paid);
        QVERIFY(GotoItem(rows, 1));
        dm->InvertRecord(kPayDay, paid);
        dm->ApplyUpdates(TDMLocalAgentRec::FormName());
        // Item 1 was marked just now and item 2 was paid from the start. Item 3 is open again but
        // still carries payment 8007.
        QCOMPARE(Stored(engine, QStringLiteral("select coalesce(cast(Payment_LinkNo as varchar(20)), '-') || ' ' || "
                                               "case when DatePaid is null then 'open' else 'paid' end "
                                               "from AgentBkg order by AgentBkgNo")),
                 QStringLiteral("- paid,- paid,8007 open"));
    }

    void globalModify_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<qint64>("percent");
        // The numbers of the items to change; an empty list stands for all items, not for none.
        QTest::addColumn<QList<qint64>>("items");
        QTest::addColumn<QString>("stored");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // Percentages are whole hundredths, so 1000 is 10.00 %, and amounts are cents. The
            // stored text reads item:amount:rate:payment. A fixed amount sets the rate to 0, as in
            // 1:500:0, while an item outside the list keeps both, as in 3:700:700.
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // 10 % of 123.45 is 12.345: 12.35; of 40.00 4.00; of 10.00 1.00.
            QTest::newRow(n + " 10 % of all") << e << qint64(0) << qint64(1000) << QList<qint64>{}
                                               << "1:1235:1000:-,2:400:1000:-,3:100:1000:8007";
            QTest::newRow(n + " 5.00 on one") << e << qint64(500) << qint64(0) << QList<qint64>{1}
                                               << "1:500:0:-,2:1000:0:-,3:700:700:8007";
            QTest::newRow(n + " 5.00 on all") << e << qint64(500) << qint64(0) << QList<qint64>{}
                                               << "1:500:0:-,2:500:0:-,3:500:0:8007";
        }
    }
    void globalModify()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, amount);
        QFETCH(qint64, percent);
        QFETCH(QList<qint64>, items);
        QFETCH(QString, stored);
        ResetItems(engine);
        TSetupSession s(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = Query(s);
        // No ApplyUpdates follows: the bulk change is written by the call itself, and the query
        // below must already see it. Item 3 is changed although it is linked to payment 8007, and
        // the link stays.
        dm->GlobalModify(amount, percent, items);
        QCOMPARE(Stored(engine, QStringLiteral("select cast(AgentBkgNo as varchar(20)) || ':' || cast(Amount as "
                                               "varchar(20)) || ':' || cast(cast(Rate as integer) as varchar(20)) || "
                                               "':' || coalesce(cast(Payment_LinkNo as varchar(20)), '-') from AgentBkg "
                                               "order by AgentBkgNo")),
                 stored);
        // Adjustments keep their amounts, dates and payments.
        QCOMPARE(Stored(engine, QStringLiteral("select cast(Amount as varchar(20)) || ':' || "
                                               "coalesce(cast(Payment_LinkNo as varchar(20)), '-') from "
                                               "AgentAdjustment order by AgentAdjNo")),
                 QStringLiteral("2500:-,-5000:8001"));
    }

    // The stored rate is whole hundredths of a percent; a fraction sent by a
    // client is rounded half away from zero, not refused.
    void fractionalRate_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("stored");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // 1234.5 lies exactly between two whole values and goes up to 1235, and 1234.4 goes
            // down to 1234.
            QTest::newRow(n + " half up") << e << 1234.5 << "1:1235:999";
            QTest::newRow(n + " below half") << e << 1234.4 << "1:1234:999";
            QTest::newRow(n + " whole") << e << 1000.0 << "1:1000:999";
        }
    }
    void fractionalRate()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(double, rate);
        QFETCH(QString, stored);
        ResetItems(engine);
        TSetupSession s(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = Query(s);
        TClientDataSet &rows = *dm->MainQueryDataset();
        QVERIFY(GotoItem(rows, 1));
        rows.Edit();
        // The dataset field takes the fraction as it is; the rounding shows up in the stored row
        // after the save.
        rows.FieldByName(QStringLiteral("Rate"))->SetAsFloat(rate);
        // An amount that does not follow from the rate: it must be stored as 999, which shows that
        // saving does not work the amount out again from the rate.
        rows.FieldByName(QStringLiteral("AgentAmt"))->SetAsLargeInt(999);
        rows.Post();
        dm->ApplyUpdates(TDMLocalAgentRec::FormName());
        QCOMPARE(Stored(engine, QStringLiteral("select cast(AgentBkgNo as varchar(20)) || ':' || cast(Rate as "
                                               "varchar(20)) || ':' || cast(Amount as varchar(20)) from AgentBkg "
                                               "where AgentBkgNo=1")),
                 stored);
    }

    // An item gone (or moved to another agency) fails the whole save.
    void saveTouchingNoRow_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("change");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The change hits a row that the test has toggled, in one case per way of losing it:
            // item deleted, item moved to agency 2, adjustment deleted.
            QTest::newRow(n + " deleted") << e << QStringLiteral("delete from AgentBkg where AgentBkgNo=2");
            QTest::newRow(n + " other agency") << e << QStringLiteral("update AgentBkg set Agency_LinkNo=2 where AgentBkgNo=2");
            QTest::newRow(n + " adjustment deleted") << e << QStringLiteral("delete from AgentAdjustment where AgentAdjNo=1");
        }
    }
    void saveTouchingNoRow()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, change);
        ResetItems(engine);
        TSetupSession s(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = Query(s);
        TClientDataSet &rows = *dm->MainQueryDataset();
        // The running total is not checked in this test; InvertRecord just needs a variable to
        // adjust.
        qint64 paid = 0;
        QVERIFY(GotoItem(rows, 1));
        dm->InvertRecord(kPayDay, paid);
        QVERIFY(GotoItem(rows, 2));
        // Item 2 is paid in the starting state, so this takes its mark off, while the other two
        // calls set marks. The save therefore has three changed rows, at least one of them in each
        // table.
        dm->InvertRecord(kPayDay, paid);
        QVERIFY(rows.Locate(QStringLiteral("AgentAdjNo"), 1));
        dm->InvertRecord(kPayDay, paid);
        // Made behind the dataset's back after the rows were read, so the dataset still holds the
        // row and its update finds nothing to change.
        m_books.Dbs.Exec(engine, change);
        QCOMPARE(RaisedText([&] { dm->ApplyUpdates(TDMLocalAgentRec::FormName()); }),
                 QStringLiteral("Error Updating Agent Commission"));
        // Item 1 itself could have been saved without trouble, so a count of 0 shows that the
        // whole save was taken back and not just the failing row.
        QCOMPARE(Stored(engine, QStringLiteral("select count(*) from AgentBkg where AgentBkgNo=1 and DatePaid is not null")),
                 QStringLiteral("0"));
        // The one left is adjustment 2, paid from the start; the new mark on adjustment 1 must not
        // have been written by any of the three cases.
        QCOMPARE(Stored(engine, QStringLiteral("select count(*) from AgentAdjustment where DatePaid is not null")),
                 QStringLiteral("1"));
    }

    // The marked rows without a payment, per agent in agent order, summed in
    // cents; a negative total is owed by the agent.
    void agentsDue_data() { EngineRows(); }
    void agentsDue()
    {
        QFETCH(TSqlEngine, engine);
        ResetItems(engine);
        // Leaves adjustment 2 marked but without a payment, so that Jones has an open negative
        // amount. It has to happen before the query, because the dues are worked out from the rows
        // read there.
        m_books.Dbs.Exec(engine, QStringLiteral("update AgentAdjustment set Payment_LinkNo=null where AgentAdjNo=2"));
        TSetupSession s(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = Query(s);
        TClientDataSet &rows = *dm->MainQueryDataset();
        qint64 paid = 0;
        QVERIFY(rows.Locate(QStringLiteral("AgentAdjNo"), 1));
        dm->InvertRecord(kPayDay, paid);
        auto show = [](const QList<TDMLocalAgentRec::TAgentDue> &Due) {
            QStringList list;
            for (const auto &d : Due)
                list << QStringLiteral("%1:%2").arg(d.ProfileNo).arg(d.Total);
            return list.join(u' ');
        };
        // Smith: the new mark of 25.00 (item 3 is paid already); Jones: 10.00 - 50.00.
        QCOMPARE(show(dm->AgentsDue()), QStringLiteral("301:2500 302:-4000"));
        // The link is given to the marked rows of agent 301 that have none yet. Item 1 belongs to
        // the same agent but is unmarked, so it stays unlinked, and item 3 keeps 8007.
        dm->LinkAgentPayment(301, 8005);
        QCOMPARE(show(dm->AgentsDue()), QStringLiteral("302:-4000"));
        QCOMPARE(Stored(engine, QStringLiteral("select cast(Payment_LinkNo as varchar(20)) from AgentAdjustment "
                                               "where AgentAdjNo=1")),
                 QStringLiteral("8005"));
        QCOMPARE(Rows(rows), QStringLiteral("a1=2500*@8005 a2=-5000* i1=2500 i2=1000* i3=700*@8007"));
    }

    // Refresh keeps marks, updates what is still selected (items by item
    // number, adjustments by adjustment number), drops what is gone and adds
    // what is new; a mark on an added row is saved.
    void refreshAll_data() { EngineRows(); }
    void refreshAll()
    {
        QFETCH(TSqlEngine, engine);
        ResetItems(engine);
        TSetupSession s(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = Query(s);
        TClientDataSet &rows = *dm->MainQueryDataset();
        qint64 paid = 0;
        QVERIFY(GotoItem(rows, 1));
        // Item 1 now has a mark that exists in the dataset alone. The amount of the same row is
        // changed in the table below, so the refresh has to combine the two into i1=3000*.
        dm->InvertRecord(kPayDay, paid);
        auto exec = [&](const QString &Sql) { m_books.Dbs.Exec(engine, Sql, {}); };
        exec(QStringLiteral("update AgentBkg set Amount=3000 where AgentBkgNo=1"));
        exec(QStringLiteral("delete from AgentBkg where AgentBkgNo=2"));
        exec(QStringLiteral("insert into AgentBkg (AgentBkgNo, Agency_LinkNo, Booking_LinkNo, Invoice_LinkNo, "
                            "Agent_LinkNo, Amount, Rate, AgentStatus_LinkCode) values (4, 1, 40011, 4001, 301, 900, "
                            "0, 'O')"));
        exec(QStringLiteral("delete from AgentAdjustment where AgentAdjNo=1"));
        exec(QStringLiteral("update AgentAdjustment set Amount=-6000 where AgentAdjNo=2"));
        exec(QStringLiteral("insert into AgentAdjustment (AgentAdjNo, Agency_LinkNo, AdjustmentDate, Profile_LinkNo, "
                            "Amount, Remarks) values (3, 1, '2024-03-11', 302, 1500, 'Late')"));
        dm->RefreshAllAgentRec();
        // Item 2 and adjustment 1 are gone, item 4 and adjustment 3 are new and unmarked.
        // Adjustment 2 takes the new amount and keeps its mark and payment 8001.
        QCOMPARE(Rows(rows), QStringLiteral("a2=-6000*@8001 a3=1500 i1=3000* i3=700*@8007 i4=900"));
        QVERIFY(GotoItem(rows, 4));
        dm->InvertRecord(kPayDay, paid);
        QVERIFY(rows.Locate(QStringLiteral("AgentAdjNo"), 3));
        dm->InvertRecord(kPayDay, paid);
        dm->ApplyUpdates(TDMLocalAgentRec::FormName());
        // Item 1 was marked before the refresh and item 4 after it, and one save writes both; item
        // 3 was paid already.
        QCOMPARE(Stored(engine, QStringLiteral("select cast(AgentBkgNo as varchar(20)) from AgentBkg where DatePaid "
                                               "is not null order by AgentBkgNo")),
                 QStringLiteral("1,3,4"));
        QCOMPARE(Stored(engine, QStringLiteral("select cast(AgentAdjNo as varchar(20)) from AgentAdjustment where "
                                               "DatePaid is not null order by AgentAdjNo")),
                 QStringLiteral("2,3"));
    }

    // One row re-read by its own number, whatever the criteria.
    void refreshItem_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("change");
        // The result expected from RefreshItem: true when the row still exists and was read again,
        // false when it is gone and was dropped from the dataset.
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("listed");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " item changed") << e << "AgentBkgNo"
                                               << "update AgentBkg set Amount=800 where AgentBkgNo=3" << true
                                               << "a1=2500 a2=-5000*@8001 i1=2500 i2=1000* i3=800*@8007";
            QTest::newRow(n + " item gone") << e << "AgentBkgNo" << "delete from AgentBkg where AgentBkgNo=3" << false
                                            << "a1=2500 a2=-5000*@8001 i1=2500 i2=1000*";
            QTest::newRow(n + " adjustment changed")
                << e << "AgentAdjNo" << "update AgentAdjustment set Amount=2600 where AgentAdjNo=1" << true
                << "a1=2600 a2=-5000*@8001 i1=2500 i2=1000* i3=700*@8007";
            QTest::newRow(n + " adjustment gone")
                << e << "AgentAdjNo" << "delete from AgentAdjustment where AgentAdjNo=1" << false
                << "a2=-5000*@8001 i1=2500 i2=1000* i3=700*@8007";
        }
    }
    void refreshItem()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, key);
        QFETCH(QString, change);
        QFETCH(bool, kept);
        QFETCH(QString, listed);
        ResetItems(engine);
        TSetupSession s(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = Query(s);
        TClientDataSet &rows = *dm->MainQueryDataset();
        // Item 3 or adjustment 1, matching the numbers in the changes above. The row is made
        // current before the change, since RefreshItem takes its key from there.
        QVERIFY(rows.Locate(key, key == QLatin1String("AgentBkgNo") ? 3 : 1));
        m_books.Dbs.Exec(engine, change);
        QCOMPARE(dm->RefreshItem(), kept);
        QCOMPARE(Rows(rows), listed);
    }
};

// The data module needs no widgets, so the test runs on a plain QCoreApplication.
QTEST_GUILESS_MAIN(tst_AgentRec)
#include "tst_AgentRec.moc"
