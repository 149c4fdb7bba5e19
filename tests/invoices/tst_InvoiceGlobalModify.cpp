/*
 * Runs data-driven Qt tests that store small invoices through the local invoice module, apply one
 * bulk change through the query module, and compare both the reported verdicts and the rows left
 * in the database. A test starts with Clear, opens a session, builds its invoice with Store, gets
 * a module from Query, and then either fills a TRun for Run or calls one of the module's gm
 * methods directly. The databases in m_dbs are created once and shared by the tests, so what one
 * test leaves in a table that Clear doesn't empty is still there for the next. The checks read the
 * tables back with plain SQL, past the module under test. Test data is repeated per database
 * engine, so expected strings must hold on Firebird and on the other engine alike.
 */
#include "../setup/SetupFixture.h"

#include "database/permissions/KDVUserPermissions.h"
#include "framework/client/TSessionValues.h"
#include "invoices/client/TDMLocalInvoice.h"
#include "invoices/client/TDMLocalInvoiceQuery.h"
#include "platform/dataset/Field.h"

// The global modify engine of the invoice query module over stored
// invoices: the verdict per record, what each change writes, the runs over
// bookings, cancel and a failure in the middle of a run.
namespace
{
struct TAgentRow
{
    qint64 No;
    QString Role;
    qint32 Rate;
    qint64 Amount;
    bool Paid;
};
// The defaults describe a booking that can be changed: the vendor status is open and nothing is
// taxed. CommAmt of 10000 is the base of the agent amounts expected further down, so changing it
// breaks those strings; a rate of 2000, for example, is expected to give 2000.
struct TBookingRow
{
    qint64 TotalFare = 100000;
    qint64 CommAmt = 10000;
    QString VendorStatus = QStringLiteral("O");
    QString SubmitTo = QStringLiteral("A");
    qint64 GSTAmt = 0;
    qint64 QSTAmt = 0;
    QList<TAgentRow> Agents;
};
// The default issue date lies after kEndOfPeriod, so an untouched row passes the period check.
// Number 0 asks Store for a fresh number; any other value is used as it is.
struct TInvoiceRow
{
    QDate Issue = QDate(2026, 6, 10);
    qint32 Branch = 1;
    QString Type = QStringLiteral("S");
    qint64 Number = 0;
    QList<TBookingRow> Bookings;
};

// The boundary itself counts as closed: an invoice issued on 31 May 2026 is skipped, while the
// default issue date of 10 June is open.
const QDateTime kEndOfPeriod(QDate(2026, 5, 31), QTime(0, 0));
} // namespace
// Lets addColumn and QFETCH carry a whole TInvoiceRow as test data. The macro specialises a Qt
// template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(TInvoiceRow)

class tst_InvoiceGlobalModify : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // Empties the invoice tables and puts back branches 1 and 2, which the branch changes move
    // between. Profile, ProfAgentRateByTT and BookingSaveLog are not touched, so a test that
    // depends on them has to reset them itself.
    void Clear(TSqlEngine E)
    {
        // Detail tables come before the tables they refer to, with Booking, Invoice and Branch
        // last, so that no delete leaves rows pointing at a missing parent.
        for (const char *t : {"CityPair", "TaxDetail", "UDIDS", "AgentBkg", "Segments", "PayDtl", "Payment", "Booking",
                              "Invoice", "Branch"})
            m_dbs.Exec(E, QStringLiteral("delete from %1").arg(QLatin1String(t)));
        m_dbs.Exec(E, QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name) values (1, 1, 'Main')"));
        m_dbs.Exec(E, QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name) values (2, 1, 'East')"));
    }
    // The selected rows come back as one string joined with commas, and an empty value leaves
    // nothing between them, as in "TOUR,TOUR,". A query whose rows differ therefore needs an order
    // by to compare reliably.
    QString Texts(TSqlEngine E, const QString &Sql) { return m_dbs.Texts(E, Sql); }

    // Saves one invoice for client 100 with its bookings and agent rows in a single transaction
    // and returns its key. Bookings and agents are numbered from 1 in list order, which is why the
    // checks can sort by IndexNo and get the order of the test data back.
    static qint64 Store(TSetupSession &S, const TInvoiceRow &Row)
    {
        auto inv = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(S.Connection.get());
        inv->StartTransaction();
        // The counter is static, so generated numbers run on from 1001 across tests and engines
        // and don't repeat. A clash of numbers thus arises only where a test sets Number on
        // purpose.
        static qint64 nextNumber = 1000;
        qint64 recNo = 0, number = Row.Number != 0 ? Row.Number : ++nextNumber;
        inv->InsertInvoice(recNo, 100, QDateTime(Row.Issue, QTime(0, 0)), Row.Branch, QStringLiteral("LOC"),
                           QString(), QString(), 0, QStringLiteral("O"), Row.Type, number, QDateTime(), QString(), 0,
                           QString());
        int index = 0;
        for (const TBookingRow &b : Row.Bookings) {
            TNewBookingValues v;
            v.IndexNo = ++index;
            v.VendorNo = 200;
            v.SubmitTo = b.SubmitTo;
            v.StartTicketNo = QStringLiteral("%1").arg(1000 + index);
            v.ClientPayStatus = QStringLiteral("O");
            v.VendorPayStatus = b.VendorStatus;
            v.TotalFare = b.TotalFare;
            v.CommAmt = b.CommAmt;
            v.GSTAmt = b.GSTAmt;
            v.QSTAmt = b.QSTAmt;
            // InsertBookingFull gets this variable, and the agent rows below are attached through
            // it, so the booking must be inserted before its agents.
            qint64 booking = -1;
            inv->InsertBookingFull(booking, -1, v);
            int agentIndex = 0;
            for (const TAgentRow &a : b.Agents)
                inv->InsertAgentBkg(-1, booking, ++agentIndex, a.No,
                                    a.Paid ? QDateTime(QDate(2026, 6, 20), QTime(0, 0)) : QDateTime(), QString(),
                                    a.Amount, a.Rate, a.Role, QString());
        }
        inv->CommitTransaction();
        // The key is asked for after the commit instead of being taken from recNo;
        // paymentsFollowInvoice does the same.
        return inv->RecNo();
    }
    // The module comes back without having run a query. The records to change are named by the
    // lists passed in, and only the case with a duplicate number loads result rows first.
    static std::unique_ptr<TDMLocalInvoiceQuery> Query(TSetupSession &S)
    {
        return TDMBaseLocalDatasnap::Create<TDMLocalInvoiceQuery>(S.Connection.get());
    }

    // The neutral run: every change off.
    struct TRun
    {
        // When replacing an agent, 0 keeps the row's rate and amount, 1 takes the agent's default
        // rate, 2 the typed rate and 3 the typed amount. When adding one, the numbers shift: 0 is
        // the default rate, 1 the typed rate and 2 the typed amount.
        qint32 RateOrigin = 0;
        qint64 OldAgentNo = 0, NewAgentNo = 0;
        // OldAgentStatus limits which rows are replaced: 0 takes both roles, 1 only the inside
        // rows. With NewAgentStatus left at 0 a replaced row keeps its own role.
        qint32 OldAgentStatus = 0, NewAgentStatus = 0, NewAgentCommAmount = 0, NewAgentCommRate = 0;
        qint32 AddAgentNo = 0, AddAgentStatus = 0, AddAgentCommAmount = 0, AddAgentCommRate = 0;
        QString AddAgentAction;
        qint32 UdidNo = -1;
        QString NewValue;
        bool UpdateInvoiceGroup = false;
        QString GroupName;
        // Off is -1 here and not 0, because a commission rate of 0 is a real change that clears
        // the commission.
        qint32 CommRate = -1, NewBranchNo = -1;
        bool UpdateClientName = false, UpdatePaymentGroup = false, UpdateAssociatedClientNames = false;
        qint64 NewProfileNo = 0;
        bool IsBookingQuery = false;
        // Compared with the zero-based position handed to the progress callback, so -1 never
        // matches and the run goes to its end.
        int CancelAt = -1;
    };
    // Runs R over the lists; the verdicts as "record:reason", and the skipped count.
    static QStringList Run(TDMLocalInvoiceQuery &Q, const TRun &R, QList<qint64> Invoices, QList<qint64> Bookings,
                           qint32 *Skipped = nullptr)
    {
        QStringList verdicts;
        qint32 processed = 0, skipped = 0;
        // Called back with each verdict. Cancel is assigned on every call, true only at the
        // position CancelAt. The lambda holds references to locals, so it must not outlive this
        // call.
        auto progress = [&](qint64 No, qint32 Processed, qint32 Reason, bool &Cancel) {
            verdicts << QStringLiteral("%1:%2").arg(No).arg(Reason);
            Cancel = Processed == R.CancelAt;
        };
        // The arguments are positional and many neighbours share a type, so a swapped pair would
        // still compile. The order is not that of TRun: AddAgentNo, for one, comes after
        // NewBranchNo, far from the other values of the added agent.
        Q.DoGlobalModify(kEndOfPeriod, R.RateOrigin, R.OldAgentNo, R.NewAgentNo, R.OldAgentStatus, R.NewAgentStatus,
                         R.NewAgentCommAmount, R.NewAgentCommRate, QStringLiteral("new"), R.AddAgentStatus,
                         R.AddAgentCommAmount, R.AddAgentCommRate, QStringLiteral("added"), R.AddAgentAction, R.UdidNo,
                         R.NewValue, R.UpdateInvoiceGroup, R.UpdatePaymentGroup, R.GroupName, R.CommRate, R.NewBranchNo, R.AddAgentNo,
                         R.UpdateClientName, R.UpdateAssociatedClientNames, R.NewProfileNo, Invoices, Bookings, R.IsBookingQuery, progress,
                         processed, skipped);
        // Reached only when the run returns normally. If it raises, the caller's counter keeps its
        // old value and the collected verdicts are lost.
        if (Skipped)
            *Skipped = skipped;
        return verdicts;
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("invoiceglobalmodify"));
        // Each booking row written, with the transaction that wrote it: one
        // transaction per invoice save.
        for (TSqlEngine e : TestDatabases::Engines()) {
            // The log has no link to the invoice tables and keeps growing from test to test, so a
            // test that reads it must empty it first. The triggers fire on update only; inserting
            // a booking adds nothing.
            m_dbs.Exec(e, QStringLiteral("create table BookingSaveLog (TxId bigint, BookingNo bigint)"));
            if (e == TSqlEngine::Firebird) {
                m_dbs.Exec(e, QStringLiteral("create trigger Booking_SaveLog for Booking after update as begin "
                                             "insert into BookingSaveLog (TxId, BookingNo) values "
                                             "(current_transaction, new.BookingNo); end"));
            } else {
                // PostgreSQL wants the trigger body in a function of its own, where Firebird takes
                // it inline. The function must end in a return even though the value is ignored
                // for an after trigger.
                m_dbs.Exec(e, QStringLiteral("create function booking_savelog() returns trigger as $f$ begin "
                                             "insert into BookingSaveLog (TxId, BookingNo) values "
                                             "(txid_current(), new.BookingNo); return new; end $f$ language plpgsql"));
                m_dbs.Exec(e, QStringLiteral("create trigger booking_savelog after update on Booking for each row "
                                             "execute function booking_savelog()"));
            }
        }
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    // Each invoice is a copy of the open one with a single thing changed, so a verdict can be
    // traced to that one difference.
    void skipReasons_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("change");
        QTest::addColumn<TInvoiceRow>("invoice");
        QTest::addColumn<int>("reason");
        const TAgentRow agent{300, QStringLiteral("I"), 5000, 5000, false};
        const TAgentRow paid{300, QStringLiteral("I"), 5000, 5000, true};
        TInvoiceRow open;
        open.Bookings = {TBookingRow{}};
        open.Bookings[0].Agents = {agent};
        TInvoiceRow onEnd = open;
        onEnd.Issue = kEndOfPeriod.date();
        TInvoiceRow closedVendor = open;
        closedVendor.Bookings[0].VendorStatus = QStringLiteral("C");
        TInvoiceRow agentPaid = open;
        agentPaid.Bookings[0].Agents = {paid};
        TInvoiceRow noBookings = open;
        noBookings.Bookings.clear();
        TInvoiceRow duplicate = open;
        // The fixed number does two jobs: it is the number that clashes, and being non-zero it
        // tells skipReasons to store the twin in branch 2.
        duplicate.Number = 77;
        TInvoiceRow otherAgent = open;
        otherAgent.Bookings[0].Agents = {TAgentRow{301, QStringLiteral("I"), 0, 100, false}};
        // Some rows also fix the order of the checks. The current branch on the period end gives 1
        // and not 3, so the date is tested before the branch. The same date gives 8 for a client
        // change, and an agent change gives 6 without bookings but 5 when bookings exist without
        // that agent.
        struct
        {
            const char *name;
            const char *change;
            TInvoiceRow invoice;
            int reason;
        } rows[] = {
            {"branch on period end", "branch", onEnd, 1},
            {"comm rate vendor not open", "commrate", closedVendor, 2},
            {"comm rate agent paid", "commrate", agentPaid, 2},
            {"current branch", "samebranch", open, 3},
            {"current branch on period end", "samebranch", onEnd, 1},
            {"number in new branch", "branch", duplicate, 4},
            {"agent not on invoice", "agent", otherAgent, 5},
            {"agent change without bookings", "agent", noBookings, 6},
            {"agent paid", "agent", agentPaid, 7},
            {"client on period end", "client", onEnd, 8},
            {"branch modified", "branch", open, 0},
            {"agent modified", "agent", open, 0},
        };
        for (TSqlEngine e : TestDatabases::Engines())
            for (const auto &r : rows)
                QTest::addRow("%s %s", qPrintable(TestDatabases::EngineName(e)), r.name)
                    << e << QString::fromLatin1(r.change) << r.invoice << r.reason;
    }
    // Checks a verdict from three sides: the reason reported, the skipped count, and the stored
    // rows, which must be unchanged when the record was skipped.
    void skipReasons()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, change);
        QFETCH(TInvoiceRow, invoice);
        QFETCH(int, reason);
        Clear(engine);
        TSetupSession session(m_dbs(engine), 1);
        const qint64 key = Store(session, invoice);
        auto q = Query(session);
        // Verdict 4 is expected with the twin loaded into the query's result rows, so the query
        // has to run before the change does. In failureKeepsEarlierRecords no query is run, and
        // the same clash ends in an error from the save instead.
        if (invoice.Number != 0) {
            // The same number already in the target branch, among the result rows.
            TInvoiceRow twin = invoice;
            twin.Branch = 2;
            session.Database->KDVUserPermissions().InvoicePermissions = 1;
            // Turns an exception from the store or the query into text, so the test fails with
            // that message instead of being aborted by it.
            const QString failure = RaisedText([&] {
                Store(session, twin);
                q->PrepareQuery();
                q->ParamByName(QStringLiteral("clientNo")).SetValue(100);
                q->RunQuery();
            });
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
        TRun r;
        // Exactly one change is switched on per row. Branch 1 is where the invoice already is, so
        // samebranch asks for a move that changes nothing.
        if (change == u"branch")
            r.NewBranchNo = 2;
        else if (change == u"samebranch")
            r.NewBranchNo = 1;
        else if (change == u"client") {
            r.UpdateClientName = true;
            r.NewProfileNo = 101;
        } else if (change == u"commrate")
            r.CommRate = 1000;
        else if (change == u"agent") {
            r.OldAgentNo = 300;
            r.NewAgentNo = 302;
        }
        qint32 skipped = -1;
        QCOMPARE(Run(*q, r, {key}, {}, &skipped), QStringList{QStringLiteral("%1:%2").arg(key).arg(reason)});
        QCOMPARE(skipped, reason == 0 ? 0 : 1);
        QVERIFY(!TDMLocalInvoiceQuery::SkipReasonText(reason).isEmpty() || reason == 0);
        // Filtered by key because the twin is an invoice too and sits in branch 2.
        const QString branch = Texts(engine, QStringLiteral("select Branch_LinkNo from Invoice where InvoiceNo = %1").arg(key));
        QCOMPARE(branch, change == u"branch" && reason == 0 ? QStringLiteral("2") : QStringLiteral("1"));
        // Counts over the whole table, which works because Clear emptied it and Store never writes
        // agent 302 here. A single 302 row can only come from the replacement.
        if (change == u"agent" && !invoice.Bookings.isEmpty())
            QCOMPARE(Texts(engine, QStringLiteral("select count(*) from AgentBkg where Agent_LinkNo = 302")),
                     reason == 0 ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // Samples of the texts, plus reason 0, which means modified and has an empty text. The
    // literals reach the QString column because Qt Test converts them when they are streamed in.
    void skipReasonTexts_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << "Issue date prior or equal to end of period date.";
        QTest::newRow("7") << 7 << "The agent commission is paid.";
        QTest::newRow("10") << 10 << "Payment linked to multiple invoices.";
        QTest::newRow("none") << 0 << "";
    }
    void skipReasonTexts()
    {
        QFETCH(int, reason);
        QFETCH(QString, text);
        QCOMPARE(TDMLocalInvoiceQuery::SkipReasonText(reason), text);
    }

    // Agent rows of one booking after a replacement of agent 300 by 302.
    void agentReplacement_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("oldStatus");
        QTest::addColumn<int>("rateOrigin");
        QTest::addColumn<QString>("rows");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // The stored rows are 300/I/5000/2500 and 300/O/1000/1000. Keeping the rate changes
            // only the agent number. A new rate of 2000 is 20 % of the 10000 commission, so both
            // rows become 2000/2000. A typed amount of 777 sets the rate to 0, and with old status
            // 1 the outside row stays with agent 300.
            QTest::addRow("%s both rows", qPrintable(n)) << e << 0 << 0 << "302/I/5000/2500,302/O/1000/1000";
            QTest::addRow("%s inside only", qPrintable(n)) << e << 1 << 0 << "302/I/5000/2500,300/O/1000/1000";
            QTest::addRow("%s new rate", qPrintable(n)) << e << 0 << 2 << "302/I/2000/2000,302/O/2000/2000";
            QTest::addRow("%s new amount", qPrintable(n)) << e << 1 << 3 << "302/I/0/777,300/O/1000/1000";
        }
    }
    void agentReplacement()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, oldStatus);
        QFETCH(int, rateOrigin);
        QFETCH(QString, rows);
        Clear(engine);
        TSetupSession session(m_dbs(engine), 1);
        TInvoiceRow row;
        row.Bookings = {TBookingRow{}};
        row.Bookings[0].Agents = {TAgentRow{300, QStringLiteral("I"), 5000, 2500, false},
                                   TAgentRow{300, QStringLiteral("O"), 1000, 1000, false}};
        const qint64 key = Store(session, row);
        auto q = Query(session);
        TRun r;
        r.OldAgentNo = 300;
        r.NewAgentNo = 302;
        r.OldAgentStatus = oldStatus;
        r.RateOrigin = rateOrigin;
        // Rate and amount are both filled in on every row, so the outcome shows that RateOrigin
        // alone decides which one is used.
        r.NewAgentCommRate = 2000;
        r.NewAgentCommAmount = 777;
        QCOMPARE(Run(*q, r, {key}, {}), QStringList{QStringLiteral("%1:0").arg(key)});
        QCOMPARE(Texts(engine, QStringLiteral("select Agent_LinkNo || '/' || AgentStatus_LinkCode || '/' || "
                                              "cast(Rate as integer) || '/' || Amount from AgentBkg order by IndexNo")),
                 rows);
    }

    // Qt Test pairs a test with its data by the _data suffix, so the two names must change
    // together. The data has to supply the engine column that the test fetches.
    void udidOnEveryBooking_data() { EngineRows(); }
    void udidOnEveryBooking()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        TSetupSession session(m_dbs(engine), 1);
        TInvoiceRow row;
        row.Bookings = {TBookingRow{}, TBookingRow{}, TBookingRow{}};
        const qint64 key = Store(session, row);
        auto q = Query(session);
        TRun r;
        r.UdidNo = 4;
        r.NewValue = QStringLiteral("SALES");
        QCOMPARE(Run(*q, r, {key}, {}), QStringList{QStringLiteral("%1:0").arg(key)});
        // No order by is needed, since the three values are expected to be equal.
        QCOMPARE(Texts(engine, QStringLiteral("select UDIDNo || '=' || UDID from UDIDS")),
                 QStringLiteral("4=SALES,4=SALES,4=SALES"));
        // A second run with the same UdidNo must overwrite. If it added rows instead, six values
        // would come back.
        r.NewValue = QStringLiteral("OPS");
        Run(*q, r, {key}, {});
        QCOMPARE(Texts(engine, QStringLiteral("select UDIDNo || '=' || UDID from UDIDS")),
                 QStringLiteral("4=OPS,4=OPS,4=OPS"));
    }

    // Commission amount, GST, QST and the agent row's amount after the new rate.
    void commissionRate_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("type");
        QTest::addColumn<qint64>("fare");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("result");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // The result reads commission/rate/GST/QST/agent amount. For the sale, 10 % of 10000
            // is 1000 and the agent's 50 % of that is 500, while both taxes stay. The refund's
            // fare is stored negative, so -10000 gives -1000 and type R must not turn the sign
            // again. With rate 0 the taxes go to 0 as well.
            QTest::addRow("%s sale", qPrintable(n)) << e << "S" << qint64(10000) << 1000 << "1000/1000/50/7/500";
            QTest::addRow("%s refund sign once", qPrintable(n))
                << e << "R" << qint64(-10000) << 1000 << "-1000/1000/50/7/-500";
            QTest::addRow("%s zero commission", qPrintable(n)) << e << "S" << qint64(10000) << 0 << "0/0/0/0/0";
            // Fixes rounding and its order. 10 % of 10005 is 1000.5, rounded to 1001; half of 1001
            // is 500.5, rounded to 501. Taking the agent's share from the unrounded 1000.5 would
            // give 500.25 and so 500.
            QTest::addRow("%s half away", qPrintable(n)) << e << "S" << qint64(10005) << 1000 << "1001/1000/50/7/501";
        }
    }
    void commissionRate()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, type);
        QFETCH(qint64, fare);
        QFETCH(int, rate);
        QFETCH(QString, result);
        Clear(engine);
        TSetupSession session(m_dbs(engine), 1);
        TInvoiceRow row;
        row.Type = type;
        TBookingRow b;
        b.TotalFare = fare;
        b.GSTAmt = 50;
        b.QSTAmt = 7;
        // The stored amount of 1 matches none of the expected results, so an agent row that was
        // not recalculated shows up.
        b.Agents = {TAgentRow{300, QStringLiteral("I"), 5000, 1, false}};
        row.Bookings = {b};
        const qint64 key = Store(session, row);
        auto q = Query(session);
        TRun r;
        r.CommRate = rate;
        QCOMPARE(Run(*q, r, {key}, {}), QStringList{QStringLiteral("%1:0").arg(key)});
        QCOMPARE(Texts(engine, QStringLiteral("select B.CommAmt || '/' || cast(B.CommRate as integer) || '/' || B.GSTAmt "
                                              "|| '/' || B.QSTAmt || '/' || A.Amount from Booking B join AgentBkg A "
                                              "on A.Booking_LinkNo = B.BookingNo")),
                 result);
    }

    void bookingModeOnlyTheBooking_data() { EngineRows(); }
    void bookingModeOnlyTheBooking()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        TSetupSession session(m_dbs(engine), 1);
        TInvoiceRow row;
        row.Bookings = {TBookingRow{}, TBookingRow{}};
        row.Bookings[0].Agents = {TAgentRow{300, QStringLiteral("I"), 0, 10, false}};
        row.Bookings[1].Agents = {TAgentRow{301, QStringLiteral("I"), 0, 10, false}};
        const qint64 key = Store(session, row);
        // Sorted by IndexNo, so the first key is the booking with agent 300 and the second the one
        // with agent 301.
        const QStringList bookings =
            Texts(engine, QStringLiteral("select BookingNo from Booking order by IndexNo")).split(u',');
        auto q = Query(session);
        TRun r;
        r.IsBookingQuery = true;
        r.OldAgentNo = 300;
        r.NewAgentNo = 302;
        // The two lists run in parallel, which is why the invoice key is given twice. Verdicts now
        // carry booking numbers. The second booking gets reason 5 although agent 300 is on the
        // same invoice, so the search covers only the named booking.
        QCOMPARE(Run(*q, r, {key, key}, {bookings[0].toLongLong(), bookings[1].toLongLong()}),
                 (QStringList{bookings[0] + QStringLiteral(":0"), bookings[1] + QStringLiteral(":5")}));
        QCOMPARE(Texts(engine, QStringLiteral("select Agent_LinkNo from AgentBkg order by Agent_LinkNo")),
                 QStringLiteral("301,302"));
    }

    // A1, A2, B1: each booking gets the value, and each invoice is read once.
    void simpleBookingGroupsInvoices_data() { EngineRows(); }
    void simpleBookingGroupsInvoices()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        TSetupSession session(m_dbs(engine), 1);
        TInvoiceRow row;
        row.Bookings = {TBookingRow{}, TBookingRow{}};
        const qint64 a = Store(session, row);
        row.Bookings = {TBookingRow{}};
        const qint64 b = Store(session, row);
        // Sorting by invoice key puts A's bookings first because A was stored first and is
        // expected to have the lower key.
        const QStringList bookings =
            Texts(engine, QStringLiteral("select BookingNo from Booking order by Invoice_LinkNo, IndexNo")).split(u',');
        // Emptied after the invoices are stored, so that only updates made by the run under test
        // are counted.
        m_dbs.Exec(engine, QStringLiteral("delete from BookingSaveLog"));
        auto q = Query(session);
        QStringList seen;
        // Progress is reported per booking, with positions 0, 1 and 2 running on across the
        // invoices, even though saving is done per invoice.
        q->gmSimpleBooking({a, a, b}, {bookings[0].toLongLong(), bookings[1].toLongLong(), bookings[2].toLongLong()},
                           [&](qint64 No, qint32 Processed, qint32 Reason, bool &) {
                               seen << QStringLiteral("%1/%2/%3").arg(No).arg(Processed).arg(Reason);
                           },
                           QStringLiteral("PassengerName"), QStringLiteral("SMITH/ANN"));
        QCOMPARE(seen, (QStringList{bookings[0] + QStringLiteral("/0/0"), bookings[1] + QStringLiteral("/1/0"),
                                    bookings[2] + QStringLiteral("/2/0")}));
        QCOMPARE(Texts(engine, QStringLiteral("select PassengerName from Booking")),
                 QStringLiteral("SMITH/ANN,SMITH/ANN,SMITH/ANN"));
        // Invoice A saved once with both its bookings, invoice B once.
        QStringList saves;
        // Collects the bookings written by each transaction. Two updates for invoice A in separate
        // transactions would give two entries here instead of one "A1,A2".
        for (const QString &tx : Texts(engine, QStringLiteral("select distinct TxId from BookingSaveLog")).split(u','))
            saves << Texts(engine, QStringLiteral("select BookingNo from BookingSaveLog where TxId=%1 order by BookingNo")
                                       .arg(tx.toLongLong()));
        // The transactions come back in no set order, so both lists are sorted as strings before
        // they are compared.
        saves.sort();
        QStringList expected{bookings[0] + u',' + bookings[1], bookings[2]};
        expected.sort();
        QCOMPARE(saves, expected);
    }

    // The agent's default rate from the agent's profile, the travel type's own
    // rate first, when replacing with origin 1 and adding with origin 0; an
    // added agent otherwise takes the typed rate or amount, its role and action.
    void agentDefaultRate_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("replaced");
        QTest::addColumn<int>("addRole");
        QTest::addColumn<int>("rateOrigin");
        QTest::addColumn<int>("travelType");
        QTest::addColumn<QString>("rows");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Rows read agent/role/rate/amount/action. Agent 302's profile gives 30 % inside, so
            // 3000 of the 10000 commission, and 15 % outside, so 1500. The replaced row keeps its
            // action B.
            QTest::addRow("%s replace inside, profile rate", qPrintable(n))
                << e << qint64(300) << 0 << 1 << 0 << "302/I/3000/3000/B,301/O/1000/1000/B";
            QTest::addRow("%s replace outside, profile outside rate", qPrintable(n))
                << e << qint64(301) << 0 << 1 << 0 << "300/I/5000/5000/B,302/O/1500/1500/B";
            QTest::addRow("%s replace inside, travel type rate", qPrintable(n))
                << e << qint64(300) << 0 << 1 << 2 << "302/I/4000/4000/B,301/O/1000/1000/B";
            // Travel type 2 has only an inside rate for this agent, so the outside row falls back
            // to the 1500 from the profile.
            QTest::addRow("%s replace outside, no travel type rate", qPrintable(n))
                << e << qint64(301) << 0 << 1 << 2 << "300/I/5000/5000/B,302/O/1500/1500/B";
            QTest::addRow("%s add inside, profile rate", qPrintable(n))
                << e << qint64(0) << 1 << 0 << 0 << "300/I/5000/5000/B,301/O/1000/1000/B,302/I/3000/3000/T";
            QTest::addRow("%s add outside, profile outside rate", qPrintable(n))
                << e << qint64(0) << 2 << 0 << 0 << "300/I/5000/5000/B,301/O/1000/1000/B,302/O/1500/1500/T";
            QTest::addRow("%s add inside, travel type rate", qPrintable(n))
                << e << qint64(0) << 1 << 0 << 2 << "300/I/5000/5000/B,301/O/1000/1000/B,302/I/4000/4000/T";
            // For an added agent, origin 1 is the typed rate: 20 % of 10000 gives 2000. Origin 2
            // below takes the typed 777 and leaves the rate at 0. The existing rows stay as they
            // were and the new one is appended last.
            QTest::addRow("%s add with a typed rate", qPrintable(n))
                << e << qint64(0) << 1 << 1 << 0 << "300/I/5000/5000/B,301/O/1000/1000/B,302/I/2000/2000/T";
            QTest::addRow("%s add with a typed amount", qPrintable(n))
                << e << qint64(0) << 2 << 2 << 0 << "300/I/5000/5000/B,301/O/1000/1000/B,302/O/0/777/T";
        }
    }
    void agentDefaultRate()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, replaced);
        QFETCH(int, addRole);
        QFETCH(int, rateOrigin);
        QFETCH(int, travelType);
        QFETCH(QString, rows);
        Clear(engine);
        // Agent 302: 30 % inside and 15 % outside; travel type 2 gives him 40 % inside.
        m_dbs.Exec(engine, QStringLiteral("delete from ProfAgentRateByTT"));
        // Clear leaves profiles alone and this test runs many times per engine, so the row from
        // the previous run has to go before it is inserted again.
        m_dbs.Exec(engine, QStringLiteral("delete from Profile where ProfileNo=302"));
        m_dbs.Exec(engine, QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode, Rate1, "
                                          "OutsideRate) values (302, 1, 'AGENT NEW', 'A', 3000, 1500)"));
        m_dbs.Exec(engine, QStringLiteral("insert into ProfAgentRateByTT (Profile_LinkNo, TravelType_LinkNo, Agency_LinkNo, "
                                          "InsideRate) values (302, 2, 1, 4000)"));
        TSetupSession session(m_dbs(engine), 1);
        TInvoiceRow row;
        row.Bookings = {TBookingRow{}};
        row.Bookings[0].Agents = {TAgentRow{300, QStringLiteral("I"), 5000, 5000, false},
                                   TAgentRow{301, QStringLiteral("O"), 1000, 1000, false}};
        const qint64 key = Store(session, row);
        // TAgentRow has no field for the action, so it is written straight to the table. It must
        // be there before the run, because the expected rows show B kept on old rows and T on the
        // added one.
        m_dbs.Exec(engine, QStringLiteral("update AgentBkg set Action_LinkCode='B'"));
        // Set by SQL for the same reason, as TBookingRow holds no travel type. Type 0 in the test
        // data leaves the column as Store wrote it.
        if (travelType != 0)
            m_dbs.Exec(engine, QStringLiteral("update Booking set TravelType_LinkNo=:T"), {{"T", travelType}});
        auto q = Query(session);
        TRun r;
        r.RateOrigin = rateOrigin;
        if (replaced != 0) {
            r.OldAgentNo = replaced;
            r.NewAgentNo = 302;
        } else {
            r.AddAgentNo = 302;
            r.AddAgentStatus = addRole;
            // Typed values are present even where the default rate is expected, so a result of
            // 3000 or 4000 proves that the origin was respected.
            r.AddAgentCommRate = 2000;
            r.AddAgentCommAmount = 777;
            r.AddAgentAction = QStringLiteral("T");
        }
        QCOMPARE(Run(*q, r, {key}, {}), QStringList{QStringLiteral("%1:0").arg(key)});
        QCOMPARE(Texts(engine, QStringLiteral("select Agent_LinkNo || '/' || AgentStatus_LinkCode || '/' || "
                                              "cast(Rate as integer) || '/' || Amount || '/' || "
                                              "coalesce(Action_LinkCode, '-') from AgentBkg order by IndexNo")),
                 rows);
    }

    void travelTypeSkipsClosedPeriod_data() { EngineRows(); }
    void travelTypeSkipsClosedPeriod()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        TSetupSession session(m_dbs(engine), 1);
        TInvoiceRow row;
        row.Bookings = {TBookingRow{}};
        const qint64 open = Store(session, row);
        // Only the date differs between the two invoices, and it lies exactly on the boundary, so
        // the second one is closed.
        row.Issue = kEndOfPeriod.date();
        const qint64 closed = Store(session, row);
        const QStringList bookings =
            Texts(engine, QStringLiteral("select BookingNo from Booking order by Invoice_LinkNo")).split(u',');
        auto q = Query(session);
        QStringList seen;
        qint32 skipped = -1;
        q->gmTravelType(kEndOfPeriod, {open, closed}, {bookings[0].toLongLong(), bookings[1].toLongLong()},
                        [&](qint64, qint32, qint32 Reason, bool &) { seen << QString::number(Reason); }, 6, skipped);
        QCOMPARE(seen, (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
        QCOMPARE(skipped, 1);
        // The coalesce turns a missing travel type into 0, so the untouched booking can be seen in
        // the joined string.
        QCOMPARE(Texts(engine, QStringLiteral("select coalesce(TravelType_LinkNo, 0) from Booking order by Invoice_LinkNo")),
                 QStringLiteral("6,0"));
    }

    void cancelStopsAfterCurrent_data() { EngineRows(); }
    void cancelStopsAfterCurrent()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        TSetupSession session(m_dbs(engine), 1);
        TInvoiceRow row;
        // Declarators are initialised from left to right, so a, b and c are stored in that order,
        // and sorting by InvoiceNo below is expected to match it.
        const qint64 a = Store(session, row), b = Store(session, row), c = Store(session, row);
        auto q = Query(session);
        TRun r;
        r.UpdateInvoiceGroup = true;
        r.GroupName = QStringLiteral("TOUR");
        r.CancelAt = 1;
        // Cancel is raised at position 1, the second record. Two verdicts come back and two
        // invoices carry the group, so the record being reported is still saved and the third
        // keeps an empty group.
        QCOMPARE(Run(*q, r, {a, b, c}, {}).size(), 2);
        QCOMPARE(Texts(engine, QStringLiteral("select InvoiceGroup from Invoice order by InvoiceNo")),
                 QStringLiteral("TOUR,TOUR,"));
    }

    // An invoice with one payment by the client: group, client and the
    // payment's own invoice rows decide what follows the invoice.
    void paymentsFollowInvoice_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("payMethod");
        QTest::addColumn<QString>("payGroup");
        QTest::addColumn<bool>("otherInvoice");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("result");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // The result reads invoice client/payment client/payment group. A group is copied to
            // the payment only when the payment has none, so OLD stays. With client changes,
            // method 1 gives reason 9 and a payment shared with another invoice gives 10. In both
            // cases the invoice itself keeps client 100 too, so neither side changes alone.
            QTest::addRow("%s empty group filled", qPrintable(n)) << e << "group" << 3 << "" << false << 0 << "100/100/TOUR";
            QTest::addRow("%s own group kept", qPrintable(n)) << e << "group" << 3 << "OLD" << false << 0 << "100/100/OLD";
            QTest::addRow("%s client card", qPrintable(n)) << e << "client" << 3 << "" << false << 0 << "101/101/";
            QTest::addRow("%s check", qPrintable(n)) << e << "client" << 1 << "" << false << 9 << "100/100/";
            QTest::addRow("%s two invoices", qPrintable(n)) << e << "client" << 3 << "" << true << 10 << "100/100/";
        }
    }
    void paymentsFollowInvoice()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, change);
        QFETCH(int, payMethod);
        QFETCH(QString, payGroup);
        QFETCH(bool, otherInvoice);
        QFETCH(int, reason);
        QFETCH(QString, result);
        Clear(engine);
        // Both the old and the new client get a fresh profile, because Clear does not empty that
        // table.
        m_dbs.Exec(engine, QStringLiteral("delete from Profile where ProfileNo in (100, 101)"));
        for (int no : {100, 101})
            m_dbs.Exec(engine, QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) "
                                              "values (%1, 1, 'Client', 'C')").arg(no));
        TSetupSession session(m_dbs(engine), 1);
        session.Database->KDVUserPermissions().PaymentPermissions = 1;
        TInvoiceRow row;
        row.Bookings = {TBookingRow{}};
        // Stored before the main invoice so that the query below, which has no filter, finds
        // exactly one booking.
        const qint64 other = Store(session, row);
        const QString otherBooking = Texts(engine, QStringLiteral("select BookingNo from Booking"));
        // Built by hand because Store knows nothing of payments. The invoice, booking, payment and
        // its details all go into one transaction.
        auto inv = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(session.Connection.get());
        inv->StartTransaction();
        qint64 key = 0, number = 4242;
        inv->InsertInvoice(key, 100, QDateTime(QDate(2026, 6, 10), QTime(0, 0)), 1, QStringLiteral("LOC"), QString(),
                           QString(), 0, QStringLiteral("O"), QStringLiteral("S"), number, QDateTime(), QString(), 0,
                           QString());
        TNewBookingValues v;
        v.VendorNo = 200;
        v.SubmitTo = QStringLiteral("A");
        v.TotalFare = 10000;
        qint64 booking = -1;
        inv->InsertBookingFull(booking, -1, v);
        const qint64 pay = inv->InsertPay(1, 15000, 1, QDateTime(QDate(2026, 6, 10), QTime(0, 0)), payMethod, 100,
                                          QString(), QString(), QString(), QStringLiteral("C"), payGroup, 1);
        inv->InsertPayDtl(pay, -1, booking, 10000, QStringLiteral("C"));
        // The payment is for 15000: 10000 goes to the booking above and the remaining 5000 to the
        // other invoice when the row asks for it. That detail names a stored invoice by its key,
        // where the one above passes -1 and the new booking.
        if (otherInvoice)
            inv->InsertPayDtl(pay, other, otherBooking.toLongLong(), 5000, QStringLiteral("C"));
        inv->CommitTransaction();
        key = inv->RecNo();
        auto q = Query(session);
        TRun r;
        if (change == u"group") {
            r.UpdateInvoiceGroup = true;
            r.UpdatePaymentGroup = true;
            r.GroupName = QStringLiteral("TOUR");
        } else {
            r.UpdateClientName = true;
            r.UpdateAssociatedClientNames = true;
            r.NewProfileNo = 101;
        }
        QCOMPARE(Run(*q, r, {key}, {}), QStringList{QStringLiteral("%1:%2").arg(key).arg(reason)});
        // Invoice and Payment are listed without a join condition. This gives one row only because
        // the test creates a single payment after Clear.
        QCOMPARE(Texts(engine, QStringLiteral("select I.Client_LinkNo || '/' || P.Profile_LinkNo || '/' || "
                                              "coalesce(P.PaymentGroup, '') from Invoice I, Payment P "
                                              "where I.InvoiceNo = %1")
                                   .arg(key)),
                 result);
    }

    // The second invoice's number exists in the new branch: its save fails,
    // the first stays saved and the third is never touched.
    void failureKeepsEarlierRecords_data() { EngineRows(); }
    void failureKeepsEarlierRecords()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        TSetupSession session(m_dbs(engine), 1);
        TInvoiceRow row;
        row.Number = 51;
        const qint64 a = Store(session, row);
        row.Number = 52;
        const qint64 b = Store(session, row);
        row.Number = 53;
        const qint64 c = Store(session, row);
        // The clash is stored last, in the target branch, with the number of b. Moving a is
        // possible, moving b is not, and c would be possible if the run got that far.
        row.Number = 52;
        row.Branch = 2;
        Store(session, row);
        auto q = Query(session);
        TRun r;
        r.NewBranchNo = 2;
        QStringList verdicts;
        // The error passes through Run, so verdicts stays empty and only the database can show how
        // far the run came.
        const QString failure = RaisedText([&] { verdicts = Run(*q, r, {a, b, c}, {}); });
        QVERIFY(!failure.isEmpty());
        // Number 51 in branch 2 shows that each record is committed on its own: the failure on 52
        // does not roll back the one before it.
        QCOMPARE(Texts(engine, QStringLiteral("select InvoiceNumber || '/' || Branch_LinkNo from Invoice "
                                              "where InvoiceNo in (%1, %2, %3) order by InvoiceNumber")
                                   .arg(a)
                                   .arg(b)
                                   .arg(c)),
                 QStringLiteral("51/2,52/1,53/1"));
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The class with Q_OBJECT is
// defined in this source file, so the moc output has to be included after it.
QTEST_GUILESS_MAIN(tst_InvoiceGlobalModify)
#include "tst_InvoiceGlobalModify.moc"
