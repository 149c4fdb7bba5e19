/*
 * Tests the two generations of the bank reconciliation client module, and their shared base,
 * directly against a database on each engine. The usual path is WriteRows to fill the tables,
 * Session to connect, Query to load the range, Invert to mark payments, and then a save or refresh
 * whose result is read from the client dataset or from the table. Changes made straight in the
 * database between loading and saving play the part of another user. Amounts are whole cents, with
 * withdrawals negative.
 */
#include "../setup/NewSetupData.h"
#include "../setup/SetupFixture.h"

#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reconciliation/client/TDMLocalBankRec.h"
#include "reconciliation/client/TDMLocalBaseReconciliation.h"
#include "reconciliation/client/TDMLocalNewBankRec.h"

#include <QtTest>

#include <algorithm>

using namespace NewSetupData;

namespace
{
// The range used by nearly all the tests. kTo is also the clearing date that Invert writes, which
// tells a mark made by a test from the dates in the rows written.
const QDateTime kFrom = Day(3, 1);
const QDateTime kTo = Day(3, 31);

// Collects the payment numbers sorted, so comparisons do not depend on the dataset's index. The
// walk leaves the cursor at the end, and callers have to locate a row again before reading fields.
QList<qint64> Numbers(TClientDataSet &Ds)
{
    QList<qint64> list;
    for (Ds.First(); !Ds.Eof(); Ds.Next())
        list << Ds.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt();
    std::sort(list.begin(), list.end());
    return list;
}

// Moves the cursor to the payment and returns false when it is not listed.
bool Goto(TClientDataSet &Ds, qint64 PaymentNo)
{
    return Ds.Locate(QStringLiteral("PaymentNo"), PaymentNo);
}

// The members stand in the order in which CalculateTotals and InvertRecord take their reference
// arguments, so {2500, 10000, 0, -4000} reads as cleared deposits, uncleared deposits, cleared
// withdrawals, uncleared withdrawals.
struct TTotals
{
    qint64 Deposits = 0, UnclearedDeposits = 0, Withdrawals = 0, UnclearedWithdrawals = 0;
    bool operator==(const TTotals &o) const = default;
};

// Turns the totals into text such as 2500/10000/0/-4000, so that a failed QCOMPARE prints all four
// amounts.
QByteArray Show(const TTotals &t)
{
    return QStringLiteral("%1/%2/%3/%4")
        .arg(t.Deposits)
        .arg(t.UnclearedDeposits)
        .arg(t.Withdrawals)
        .arg(t.UnclearedWithdrawals)
        .toLatin1();
}
// The base's rows marked in place over the newer bank module: cleared means
// a clearing date; a refresh copies the amount.
class TMarkedPayments : public TDMLocalBaseReconciliation
{
    VESKO_CLIENT_DM("TMarkedPayments", "TdmServerNewBankRec")
public:
    using TDMLocalBaseReconciliation::TDMLocalBaseReconciliation;
    // Differs from the 8 March on which payment 205 was cleared, so a date set here can be told
    // from a fetched one.
    QDateTime MarkDate = Day(3, 30);
    // Looks at the current row only, so the cursor must already stand on the payment in question.
    bool IsCleared() override { return !MainQueryDataset()->FieldByName(QStringLiteral("DateCleared"))->IsNull(); }
    // Toggles the current row between no date and MarkDate. The former date is not remembered:
    // inverting a cleared row twice leaves it cleared, but on MarkDate.
    void InvertRecord() override
    {
        TClientDataSet &rows = *MainQueryDataset();
        rows.Edit();
        if (IsCleared())
            rows.FieldByName(QStringLiteral("DateCleared"))->Clear();
        else
            rows.FieldByName(QStringLiteral("DateCleared"))->SetAsDateTime(MarkDate);
        rows.Post();
    }
    // Expects both datasets to stand on the same payment. DateCleared is left out on purpose of
    // the copy, which is what lets local marks survive a refresh.
    void UpdateFromRefresh() override
    {
        TClientDataSet &rows = *MainQueryDataset();
        rows.Edit();
        rows.FieldByName(QStringLiteral("Amount"))
            ->SetValue(RefreshQueryDataset().FieldByName(QStringLiteral("Amount"))->Value());
        rows.Post();
    }
};

// Payment number and whether it is cleared, in payment order.
QStringList Marks(TClientDataSet &Ds)
{
    // The texts are sorted as strings, which equals payment order only while the numbers have the
    // same count of digits, as the three-digit ones here do.
    QStringList marks;
    for (Ds.First(); !Ds.Eof(); Ds.Next())
        marks << QStringLiteral("%1%2").arg(Ds.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt())
                     .arg(Ds.FieldByName(QStringLiteral("DateCleared"))->IsNull() ? "" : "*");
    marks.sort();
    return marks;
}

// Fills the criteria of the newer module's main query and, in the base test, of its refresh query,
// so both select by the same range. The upper date goes into two parameters.
void SetRange(TParams &P)
{
    P.ParamByName(QStringLiteral("DateCleared1")).SetAsDateTime(kFrom);
    P.ParamByName(QStringLiteral("DateCleared2")).SetAsDateTime(kTo);
    P.ParamByName(QStringLiteral("DateCleared3")).SetAsDateTime(kTo);
    P.ParamByName(QStringLiteral("Bank_LinkNo")).SetAsInteger(1);
}
} // namespace

// Bank reconciliation two-tier on each engine: which payments are listed,
// the starting balance, the totals of the marks, saving only clearing dates
// and refreshing the list without losing marks.
class tst_BankRec : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    TDb Db(TSqlEngine e)
    {
        // The two callables run a statement and read a single value. They capture this, so the TDb
        // must not outlive the test object, while the engine is copied.
        return {[this, e](const QString &Sql, const QVariantMap &P) { m_dbs.Exec(e, Sql, P); },
                [this, e](const QString &Sql, const QVariantMap &P) { return m_dbs.Value(e, Sql, P); }};
    }

    // Bank 1 of agency 1: a deposit of 1,000.00 cleared before the range, and
    // in the range a deposit of 100.00, a check of 40.00 and a code 8 item.
    void WriteRows(const TDb &Db)
    {
        // The tables are emptied first, so a data row does not see what an earlier one changed.
        Clear(Db, {QStringLiteral("PAYMENT"), QStringLiteral("Bank")});
        AddBankRecCodes(Db);
        AddBank(Db, 1, 0);
        // After the payment number come the bank, a number that decides the reconciliation code (2
        // gives code 3, 4 gives code 8), the amount, the payment date and the clearing date, where
        // {} means not cleared.
        AddPayment(Db, 201, 1, 1, 100000, Day(1, 10), Day(2, 20)); // cleared before From: the beginning balance
        AddPayment(Db, 202, 1, 1, 10000, Day(3, 3), {});           // deposit
        AddPayment(Db, 203, 1, 2, -4000, Day(3, 4), {});           // check
        AddPayment(Db, 204, 1, 4, 777, Day(3, 5), {});             // code 8: listed, in no total
        AddPayment(Db, 205, 1, 1, 2500, Day(3, 6), Day(3, 8));     // cleared in the range
        AddPayment(Db, 206, 1, 1, 3000, Day(4, 1), {});            // dated after To
        AddPayment(Db, 207, 2, 1, 3000, Day(3, 6), {});            // another bank
        // Pay type 9 has no reconciliation code.
        Db.Exec(QStringLiteral("insert into PAYMENT (PaymentNo, Agency_LinkNo, Bank_LinkNo, PayType_LinkNo, "
                               "PayMethod_LinkNo, Amount, PaymentDate) values (208, 1, 1, 9, 9, 500, :D)"),
                {{"D", Day(3, 6)}});
        // The same bank number in another agency.
        Db.Exec(QStringLiteral("insert into PAYMENT (PaymentNo, Agency_LinkNo, Bank_LinkNo, PayType_LinkNo, "
                               "PayMethod_LinkNo, Amount, PaymentDate, DateCleared) values (209, 2, 1, 1, 2, 800, :D, :D)"),
                {{"D", Day(2, 6)}});
        // Payments 209 and 210 test the agency condition: without it 209 would raise the starting
        // balance from 100000 to 100800, and 210 would appear in the list.
        Db.Exec(QStringLiteral("insert into PAYMENT (PaymentNo, Agency_LinkNo, Bank_LinkNo, PayType_LinkNo, "
                               "PayMethod_LinkNo, Amount, PaymentDate) values (210, 2, 1, 1, 2, 900, :D)"),
                {{"D", Day(3, 6)}});
    }

    std::unique_ptr<TSetupSession> Session(TSqlEngine e) { return std::make_unique<TSetupSession>(m_dbs(e), 1); }

    // Runs the older module's query for bank 1. PrepareQuery has to come before the parameters are
    // set and RunQuery after. An invalid date leaves its parameters unset, which is how the cases
    // without From or To are made.
    static std::unique_ptr<TDMLocalBankRec> Query(TDMAppServerClient &C, const QDateTime &From, const QDateTime &To)
    {
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalBankRec>(&C);
        dm->PrepareQuery();
        TParams &p = dm->GetParams();
        if (From.isValid())
            p.ParamByName(QStringLiteral("DateCleared1")).SetAsDateTime(From);
        if (To.isValid()) {
            p.ParamByName(QStringLiteral("DateCleared2")).SetAsDateTime(To);
            p.ParamByName(QStringLiteral("DateCleared3")).SetAsDateTime(To);
        }
        p.ParamByName(QStringLiteral("Bank_LinkNo")).SetAsInteger(1);
        dm->RunQuery();
        return dm;
    }

    // The rows written, a session and the list of the range with payment
    // 202 marked cleared.
    std::unique_ptr<TDMLocalBankRec> Marked(TSqlEngine e, std::unique_ptr<TSetupSession> &S)
    {
        WriteRows(Db(e));
        // The session is handed out through S because the module works over its connection.
        // Callers declare the session before the module, so it is destroyed after it.
        S = Session(e);
        auto dm = Query(*S->Connection, kFrom, kTo);
        Invert(*dm, 202);
        return dm;
    }

    // Marks or unmarks one payment with kTo as the date and returns the totals InvertRecord
    // reports. The cursor stays on that payment. An unlisted payment throws, so that a different
    // row is never toggled by mistake.
    static TTotals Invert(TDMLocalBankRec &Dm, qint64 PaymentNo)
    {
        TTotals t;
        if (!Goto(*Dm.MainQueryDataset(), PaymentNo))
            throw Exception(QStringLiteral("payment %1 not listed").arg(PaymentNo));
        Dm.InvertRecord(kTo, t.Deposits, t.UnclearedDeposits, t.Withdrawals, t.UnclearedWithdrawals);
        return t;
    }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("bankrec")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    void listed_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<QList<qint64>>("payments");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray name = TestDatabases::EngineName(e).toLatin1();
            // Left out are 201 (cleared before From), 206 (dated after To), 207 (bank 2), 208 (no
            // code) and 209 and 210 (agency 2).
            QTest::newRow(name + " range") << e << kFrom << kTo << QList<qint64>{202, 203, 204, 205};
            QTest::newRow(name + " no From: uncleared only") << e << QDateTime() << kTo << QList<qint64>{202, 203, 204};
            QTest::newRow(name + " no To: nothing") << e << kFrom << QDateTime() << QList<qint64>{};
            // Payment 204 is dated exactly 5 March and still listed, so To is inclusive. Payment
            // 205 is both dated and cleared later and drops out.
            QTest::newRow(name + " To before the clearing") << e << kFrom << Day(3, 5) << QList<qint64>{202, 203, 204};
        }
    }
    void listed()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(QList<qint64>, payments);
        WriteRows(Db(engine));
        auto s = Session(engine);
        auto dm = Query(*s->Connection, from, to);
        TClientDataSet &rows = *dm->MainQueryDataset();
        QCOMPARE(Numbers(rows), payments);
        QCOMPARE(rows.IndexFieldNames(), QStringLiteral("CodeNo;CheckNo;PaymentDate;PaymentNo"));
    }

    // EngineRows supplies the engine column that the test fetches, with no further variation.
    void totalsAndBalance_data() { EngineRows(); }
    void totalsAndBalance()
    {
        QFETCH(TSqlEngine, engine);
        WriteRows(Db(engine));
        auto s = Session(engine);
        auto dm = Query(*s->Connection, kFrom, kTo);
        // Cleared before From, with a deposit or withdrawal code, of this agency.
        QCOMPARE(dm->GetStartingBalance(kFrom, 1), qint64(100000));
        // Payment 205, cleared on 8 March, now lies before the date: 100000 + 2500 = 102500.
        QCOMPARE(dm->GetStartingBalance(Day(3, 9), 1), qint64(102500));
        // Bank 7 has no payments, and the next call has no date; both give zero instead of an
        // error.
        QCOMPARE(dm->GetStartingBalance(kFrom, 7), qint64(0));
        QCOMPARE(dm->GetStartingBalance(QDateTime(), 1), qint64(0));

        TTotals t;
        dm->CalculateTotals(t.Deposits, t.UnclearedDeposits, t.Withdrawals, t.UnclearedWithdrawals);
        // Only 205 is cleared, giving 2500. Payment 202 is the uncleared deposit of 10000 and 203
        // the uncleared check of -4000.
        QCOMPARE(Show(t), Show({2500, 10000, 0, -4000}));
        // Marking 202 moves its 10000 from uncleared to cleared: 2500 + 10000 = 12500.
        QCOMPARE(Show(Invert(*dm, 202)), Show({12500, 0, 0, -4000}));
        QCOMPARE(Show(Invert(*dm, 203)), Show({12500, 0, -4000, 0}));
        // Code 8 is marked like the others but moves no total.
        QCOMPARE(Show(Invert(*dm, 204)), Show({12500, 0, -4000, 0}));
        // The cursor is still on 204 after Invert, so this reads the date just given to the code 8
        // item.
        QCOMPARE(dm->MainQueryDataset()->FieldByName(QStringLiteral("DateCleared"))->AsDateTime(), kTo);
        // Payment 205 was fetched as cleared, so inverting it takes 2500 back out: 12500 - 2500 =
        // 10000.
        QCOMPARE(Show(Invert(*dm, 205)), Show({10000, 2500, -4000, 0}));
        // Starting at -1 makes the test fail if the call leaves a count unset.
        int cleared = -1, uncleared = -1;
        dm->GetClearedCount(cleared, uncleared);
        // The counts are of changes since loading, not of states: 202, 203 and 204 were newly
        // cleared, and 205 was newly uncleared.
        QCOMPARE(cleared, 3);
        QCOMPARE(uncleared, 1);
    }

    // One reconciliation code at a time (pay method N carries code N, method
    // 9 none): an item cleared in the range and one not cleared land in the
    // code's column of both generations, and one cleared before the range
    // makes the starting balance when the code is a deposit or withdrawal.
    void totalsByCode_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("column");
        // Method 9 is beyond the eight codes the test inserts, so its payments have no code at
        // all, whereas code 8 exists but belongs to no total.
        const QList<std::pair<int, const char *>> codes = {{1, "deposit"},    {2, "deposit"},    {3, "withdrawal"},
                                                           {4, "withdrawal"}, {5, "withdrawal"}, {6, "deposit"},
                                                           {7, "withdrawal"}, {8, "none"},       {9, "none"}};
        for (TSqlEngine e : TestDatabases::Engines())
            for (const auto &[method, column] : codes)
                QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3")
                                             .arg(TestDatabases::EngineName(e),
                                                  method == 9 ? QStringLiteral("no code") : QStringLiteral("code %1").arg(method),
                                                  QLatin1String(column))))
                    << e << method << QString::fromLatin1(column);
    }
    void totalsByCode()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, method);
        QFETCH(QString, column);
        const TDb db = Db(engine);
        // The code table is emptied too, because the test writes its own codes with one pay method
        // each.
        Clear(db, {QStringLiteral("PAYMENT"), QStringLiteral("Bank"), QStringLiteral("BankRecReportCode")});
        AddBank(db, 1, 0);
        for (int code = 1; code <= 8; ++code)
            db.Exec(QStringLiteral("insert into BankRecReportCode (BankRecReportCodeNo, PayType_LinkNo, PayMethod_LinkNo, "
                                   "CodeNo, PaymentCode) values (:C, 1, :C, :C, 'C')"),
                    {{"C", code}});
        // Withdrawals are stored as negative amounts. Items of the column none stay positive,
        // which makes no difference as they must count nowhere.
        const qint64 sign = column == u"withdrawal" ? -1 : 1;
        // One item is cleared before the range, one within it and one not at all. The three
        // amounts differ, so a total shows which item went into it.
        const QList<std::tuple<qint64, qint64, QDateTime>> items = {
            {301, 50000, Day(2, 20)}, {302, 1200, Day(3, 8)}, {303, 340, QDateTime()}};
        // All are dated 2 February, before From, and 303 is still expected among the uncleared:
        // From limits the clearing date, not the payment date.
        for (const auto &[no, amount, cleared] : items)
            db.Exec(QStringLiteral("insert into PAYMENT (PaymentNo, Agency_LinkNo, Bank_LinkNo, PayType_LinkNo, "
                                   "PayMethod_LinkNo, Amount, PaymentDate, DateCleared) values (:N, 1, 1, 1, :M, :A, :D, :C)"),
                    {{"N", no}, {"M", method}, {"A", sign * amount}, {"D", Day(2, 2)},
                     {"C", cleared.isValid() ? QVariant(cleared) : QVariant()}});
        // Stays at four zeros for the column none.
        TTotals expected;
        if (column == u"deposit")
            expected = {1200, 340, 0, 0};
        else if (column == u"withdrawal")
            expected = {0, 0, -1200, -340};
        auto s = Session(engine);
        auto first = Query(*s->Connection, kFrom, kTo);
        TTotals t;
        first->CalculateTotals(t.Deposits, t.UnclearedDeposits, t.Withdrawals, t.UnclearedWithdrawals);
        QCOMPARE(Show(t), Show(expected));
        // Only 301 was cleared before From, so for a withdrawal code the balance is -50000.
        QCOMPARE(first->GetStartingBalance(kFrom, 1), column == u"none" ? qint64(0) : sign * 50000);

        auto newer = TDMBaseLocalDatasnap::Create<TDMLocalNewBankRec>(s->Connection.get());
        newer->PrepareQuery();
        SetRange(newer->GetParams());
        newer->RunQuery();
        // Payments 302 and 303 are listed for every method, even 9, since this module does not
        // require a code. Payment 301 was cleared too early.
        QCOMPARE(newer->MainQueryDataset()->RecordCount(), 2);
        // Reset so that amounts left from the older module cannot pass for results of the newer
        // one.
        t = {};
        newer->CalculateTotals(t.Deposits, t.UnclearedDeposits, t.Withdrawals, t.UnclearedWithdrawals);
        QCOMPARE(Show(t), Show(expected));
    }

    void save_data() { EngineRows(); }
    void save()
    {
        QFETCH(TSqlEngine, engine);
        const TDb db = Db(engine);
        std::unique_ptr<TSetupSession> s;
        auto dm = Marked(engine, s);
        Invert(*dm, 205);
        // The loaded copy of 203 still holds -4000, so a save that wrote whole rows would
        // overwrite this 1.
        db.Exec(QStringLiteral("update PAYMENT set Amount=1 where PaymentNo=203"));
        dm->ApplyUpdates(QStringLiteral("Bank Rec"));
        QCOMPARE(db.Value(QStringLiteral("select DateCleared from PAYMENT where PaymentNo=202")).toDateTime(), kTo);
        // Removing a mark is saved as well, as a null date over the 8 March that was stored.
        QVERIFY(db.Value(QStringLiteral("select DateCleared from PAYMENT where PaymentNo=205")).isNull());
        // Only the clearing date is written.
        QCOMPARE(db.Value(QStringLiteral("select Amount from PAYMENT where PaymentNo=203")).toLongLong(), qint64(1));
        // Once saved, the marks no longer count as changes.
        int cleared = -1, uncleared = -1;
        dm->GetClearedCount(cleared, uncleared);
        QCOMPARE(cleared + uncleared, 0);
    }

    // A payment gone from the agency (deleted, or moved to another agency)
    // fails the whole save; nothing is written.
    void saveTouchingNoRow_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("change");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray name = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(name + " deleted") << e << QStringLiteral("delete from PAYMENT where PaymentNo=203");
            QTest::newRow(name + " other agency")
                << e << QStringLiteral("update PAYMENT set Agency_LinkNo=2 where PaymentNo=203");
        }
    }
    void saveTouchingNoRow()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, change);
        const TDb db = Db(engine);
        std::unique_ptr<TSetupSession> s;
        auto dm = Marked(engine, s);
        // Now two marks are pending, 202 whose row stays valid and 203 whose row is about to
        // vanish.
        Invert(*dm, 203);
        db.Exec(change);
        QString error;
        try {
            dm->ApplyUpdates(QStringLiteral("Bank Rec"));
        } catch (const Exception &e) {
            error = e.Message();
        }
        QCOMPARE(error, QStringLiteral("Error Saving Bank Rec: Error Updating Payment"));
        // The mark of 202 could have been stored on its own; the null shows that it was not kept
        // when 203 failed.
        QVERIFY(db.Value(QStringLiteral("select DateCleared from PAYMENT where PaymentNo=202")).isNull());
        QVERIFY(db.Value(QStringLiteral("select DateCleared from PAYMENT where PaymentNo=203")).isNull());
    }

    // The reconciliation client base: Invert twice restores every mark,
    // Clear All never unmarks, and a refresh drops the rows gone, updates the
    // others through the derived module and keeps marks.
    void baseModule_data() { EngineRows(); }
    void baseModule()
    {
        QFETCH(TSqlEngine, engine);
        const TDb db = Db(engine);
        WriteRows(db);
        auto s = Session(engine);
        auto dm = TDMBaseLocalDatasnap::Create<TMarkedPayments>(s->Connection.get());
        dm->PrepareQuery();
        SetRange(dm->GetParams());
        dm->RunQuery();
        TClientDataSet &rows = *dm->MainQueryDataset();
        // An order other than the default, so that the check after InvertAll shows whether it puts
        // the caller's index back.
        rows.SetIndexFieldNames(QStringLiteral("Amount"));
        // The newer module also lists payments without a reconciliation code.
        const QStringList fetched{"202", "203", "204", "205*", "208"};
        QCOMPARE(Marks(rows), fetched);
        // With false each row is toggled, so 205, fetched as cleared, is the one that loses its
        // mark.
        dm->InvertAll(false);
        QCOMPARE(Marks(rows), (QStringList{"202*", "203*", "204*", "205", "208*"}));
        QCOMPARE(rows.IndexFieldNames(), QStringLiteral("Amount"));
        dm->InvertAll(false);
        QCOMPARE(Marks(rows), fetched);
        QVERIFY(Goto(rows, 205));
        // By now this is MarkDate, 30 March, because the two inversions replaced the fetched 8
        // March.
        const QDateTime kept = rows.FieldByName(QStringLiteral("DateCleared"))->AsDateTime();
        // With true only uncleared rows are marked. Payment 205 keeps its date, and a second call
        // changes nothing.
        dm->InvertAll(true);
        QCOMPARE(Marks(rows), (QStringList{"202*", "203*", "204*", "205*", "208*"}));
        QVERIFY(Goto(rows, 205));
        QCOMPARE(rows.FieldByName(QStringLiteral("DateCleared"))->AsDateTime(), kept);
        dm->InvertAll(true);
        QCOMPARE(Marks(rows), (QStringList{"202*", "203*", "204*", "205*", "208*"}));

        // Before the refresh 203 is unmarked locally while 204 and 208 stay marked only in the
        // client. Then 202 and 205 are deleted, 203 gets a new amount and 212 is added in the
        // table.
        QVERIFY(Goto(rows, 203));
        dm->InvertRecord();
        db.Exec(QStringLiteral("delete from PAYMENT where PaymentNo in (202, 205)"));
        db.Exec(QStringLiteral("update PAYMENT set Amount=-4100 where PaymentNo=203"));
        AddPayment(db, 212, 1, 1, 100, Day(3, 20), {});
        // The refresh has a query and parameters of its own, which must be prepared and filled
        // before RefreshAllRecords matches the rows by payment number.
        dm->PrepareRefreshQuery();
        SetRange(dm->RefreshParams());
        dm->RefreshAllRecords(QStringLiteral("PaymentNo"));
        // Payment 212 is absent although it meets the criteria: this refresh updates and removes
        // rows but adds none. The marks of 204 and 208 exist only in the client and are kept.
        QCOMPARE(Marks(rows), (QStringList{"203", "204*", "208*"}));
        QVERIFY(Goto(rows, 203));
        QCOMPARE(rows.FieldByName(QStringLiteral("Amount"))->AsLargeInt(), qint64(-4100));
        // Unlike InvertAll, this refresh does not restore the index, so a caller that needs an
        // order has to set it again.
        QVERIFY(rows.IndexFieldNames().isEmpty());
    }

    void refresh_data() { EngineRows(); }
    void refresh()
    {
        QFETCH(TSqlEngine, engine);
        const TDb db = Db(engine);
        std::unique_ptr<TSetupSession> s;
        auto dm = Marked(engine, s);
        // Payment 205 is unmarked in the client while the table still has it cleared, so the
        // refresh meets local changes in both directions.
        Invert(*dm, 205);
        // From here on 203 leaves the bank, 204 disappears, 202 gets new values and 211 is new,
        // one case for each thing a refresh has to handle.
        db.Exec(QStringLiteral("update PAYMENT set Bank_LinkNo=2 where PaymentNo=203"));
        db.Exec(QStringLiteral("delete from PAYMENT where PaymentNo=204"));
        db.Exec(QStringLiteral("update PAYMENT set Amount=11000, CheckNo=77, Remarks='later' where PaymentNo=202"));
        AddPayment(db, 211, 1, 2, -1500, Day(3, 20), {});
        dm->RefreshAll(kFrom, kTo, 1);
        TClientDataSet &rows = *dm->MainQueryDataset();
        // RefreshAll also adds the new payment 211, which the refresh of the base does not do.
        QCOMPARE(Numbers(rows), (QList<qint64>{202, 205, 211}));
        QVERIFY(Goto(rows, 202));
        // The table has no date for 202 at this point, so the local mark won over the refreshed
        // row.
        QCOMPARE(rows.FieldByName(QStringLiteral("DateCleared"))->AsDateTime(), kTo);
        QCOMPARE(rows.FieldByName(QStringLiteral("Amount"))->AsLargeInt(), qint64(11000));
        QCOMPARE(rows.FieldByName(QStringLiteral("CheckNo"))->AsInteger(), 77);
        // Remarks are not among the refreshed columns.
        QVERIFY(rows.FieldByName(QStringLiteral("Remarks"))->AsString().isEmpty());
        QVERIFY(Goto(rows, 205));
        // The local removal of the mark is kept as well, although the table still holds 8 March.
        QVERIFY(rows.FieldByName(QStringLiteral("DateCleared"))->IsNull());
        QVERIFY(Goto(rows, 211));
        // The added row carries its reconciliation code, which the index and the totals depend on.
        QCOMPARE(rows.FieldByName(QStringLiteral("CodeNo"))->AsInteger(), 3);
        QCOMPARE(rows.IndexFieldNames(), QStringLiteral("CodeNo;CheckNo;PaymentDate;PaymentNo"));
        TTotals t;
        dm->CalculateTotals(t.Deposits, t.UnclearedDeposits, t.Withdrawals, t.UnclearedWithdrawals);
        // The totals use the refreshed amounts: 202 is cleared with 11000, 205 is an uncleared
        // deposit of 2500 and 211 an uncleared withdrawal of -1500.
        QCOMPARE(Show(t), Show({11000, 2500, 0, -1500}));

        // One payment read alone under the same criteria.
        QVERIFY(dm->ReadPayment(211, kFrom, kTo, 1));
        QCOMPARE(dm->RefreshBankRecDataset()->RecordCount(), 1);
        // Payment 203 still exists but now belongs to bank 2, so it fails the criteria and the
        // result is false.
        QVERIFY(!dm->ReadPayment(203, kFrom, kTo, 1));
    }

    // Another user clears a listed payment and its amount changes: the
    // refresh shows it cleared, and neither it nor a newly listed payment
    // counts as a change, so saving leaves that clearing alone.
    void refreshKeepsOthersClearing_data() { EngineRows(); }
    void refreshKeepsOthersClearing()
    {
        QFETCH(TSqlEngine, engine);
        const TDb db = Db(engine);
        std::unique_ptr<TSetupSession> s;
        auto dm = Marked(engine, s);
        // Payment 203 is not marked locally, so here the refresh has to take over the date from
        // the table. Payment 202 carries the only local mark.
        db.Exec(QStringLiteral("update PAYMENT set Amount=-4100, DateCleared=:D where PaymentNo=203"),
                {{"D", Day(3, 9)}});
        AddPayment(db, 211, 1, 2, -1500, Day(3, 20), {});
        dm->RefreshAll(kFrom, kTo, 1);
        TClientDataSet &rows = *dm->MainQueryDataset();
        QVERIFY(Goto(rows, 203));
        QCOMPARE(rows.FieldByName(QStringLiteral("DateCleared"))->AsDateTime(), Day(3, 9));
        QCOMPARE(rows.FieldByName(QStringLiteral("Amount"))->AsLargeInt(), qint64(-4100));
        int cleared = -1, uncleared = -1;
        dm->GetClearedCount(cleared, uncleared);
        // Only 202 counts. Taking over the clearing of 203 or adding 211 must not look like an
        // edit, or the save would write those rows too.
        QCOMPARE(cleared, 1);
        QCOMPARE(uncleared, 0);
        dm->ApplyUpdates(QStringLiteral("Bank Rec"));
        // The other user's date is unchanged after the save, while the local mark of 202 was
        // written.
        QCOMPARE(db.Value(QStringLiteral("select DateCleared from PAYMENT where PaymentNo=203")).toDateTime(),
                 Day(3, 9));
        QCOMPARE(db.Value(QStringLiteral("select DateCleared from PAYMENT where PaymentNo=202")).toDateTime(), kTo);
    }
};

// Runs the tests without a GUI application. The moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_BankRec)
#include "tst_BankRec.moc"
