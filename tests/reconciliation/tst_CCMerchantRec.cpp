/*
 * Builds the item list through the data module, acts on its rows and compares the outcome with the
 * tables. Fresh writes the items anew and opens a session, Query sets the criteria and loads the
 * list, and Goto makes a payment current, since marking works on the current row. Checks read both
 * the module's dataset and, through Value, the tables, which tells a mark held in memory from a
 * saved one. The databases are made once and shared, so each test starts with Fresh and does not
 * build on what an earlier one left.
 */
#include "../setup/SetupFixture.h"
#include "CCMerchantItems.h"

#include "database/permissions/KDVUserPermissions.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reconciliation/client/TDMLocalCCMerchantRec.h"

#include <QtTest>

#include <algorithm>

using namespace CCMerchantItems;

namespace
{
// Sorted as numbers before they are joined, so the comparison does not depend on the order of the
// rows; an empty list gives an empty text. The dataset is left at its end.
QString Numbers(TClientDataSet &Ds)
{
    QList<qint64> list;
    for (Ds.First(); !Ds.Eof(); Ds.Next())
        list << Ds.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt();
    std::sort(list.begin(), list.end());
    QStringList texts;
    for (qint64 n : list)
        texts << QString::number(n);
    return texts.join(u',');
}

// The field shows whichever row is current, so a check made after Goto reads that payment.
TField *F(TClientDataSet &Ds, const char *Name)
{
    return Ds.FieldByName(QString::fromLatin1(Name));
}

// The defaults ask for bank 1 and nothing else, and test rows give values in the constructor's
// order: {{}, 1, 0, 7} leaves Cleared null, takes bank 1, no branch and processor type 7.
struct TCriteria
{
    TCriteria(QVariant ClearedV = {}, int BankV = 1, int BranchV = 0, int ProcessorV = 0, QString CCTypeV = {},
              QVariant ChargeAmtV = {}, bool PaymentDatesV = false)
        : Cleared(ClearedV), Bank(BankV), Branch(BranchV), Processor(ProcessorV), CCType(CCTypeV),
          ChargeAmt(ChargeAmtV), PaymentDates(PaymentDatesV)
    {
    }
    // Null differs from false: null lists the uncleared items together with those cleared in the
    // date range, false the uncleared ones alone.
    QVariant Cleared; // null, true or false
    int Bank;         // 0: none
    int Branch;       // 0: none
    // 0: none, as for bank and branch.
    int Processor;
    // A condition with its operator, such as "in (3)" or "<>'3'", not a single type; empty for
    // none.
    QString CCType;
    // An upper limit in whole hundredths, so 4000 means 40.00; null for none.
    QVariant ChargeAmt;
    bool PaymentDates; // paid 3 to 6 March
};
} // namespace
// Lets a test table column and QFETCH carry the criteria; the macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(TCriteria)

// The card-merchant items two-tier on each engine: which payments are
// listed for which criteria, masked numbers only, the marks and their
// totals, saving marks only onto payments still as listed, and charging one
// item in two recorded steps.
class tst_CCMerchantRec : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // Puts the payments back to their starting state, undoing what an earlier test row saved in
    // the same database. WriteItems is given this session's own encryption and masking, so Card
    // can decrypt what was stored. The session must outlive any module that Query makes on its
    // connection.
    std::unique_ptr<TSetupSession> Fresh(TSqlEngine e)
    {
        auto s = std::make_unique<TSetupSession>(m_dbs(e), 1);
        TBaseDatabaseDataModule &db = *s->Database;
        WriteItems([&](const QString &Sql, const QVariantMap &P) { m_dbs.Exec(e, Sql, P); },
                   [&](const QString &Plain) { return db.EncryptParam(Plain); },
                   [&](const QString &Plain) { return db.MaskNo(Plain, true); });
        return s;
    }

    // PrepareQuery comes before the parameters are fetched, and all values are set before
    // RunQuery, which loads the rows.
    static std::unique_ptr<TDMLocalCCMerchantRec> Query(TSetupSession &S, const TCriteria &C)
    {
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalCCMerchantRec>(S.Connection.get());
        dm->PrepareQuery();
        TParams &p = dm->GetParams();
        // The clearing range is given for every query: 502, cleared on 10 March, falls inside it
        // and is listed even when no other criterion asks for cleared items.
        p.ParamByName(QStringLiteral("DateCleared1")).SetAsDateTime(Day(3, 1));
        p.ParamByName(QStringLiteral("DateCleared2")).SetAsDateTime(Day(3, 31));
        // A criterion that is not chosen is left unset; it is not sent as 0, which would be a
        // value to search for.
        if (C.Bank > 0)
            p.ParamByName(QStringLiteral("Bank_LinkNo")).SetAsInteger(C.Bank);
        if (C.Branch > 0)
            p.ParamByName(QStringLiteral("BranchNo")).SetAsInteger(C.Branch);
        if (C.Processor > 0)
            p.ParamByName(QStringLiteral("ProcessorType")).SetAsInteger(C.Processor);
        if (!C.CCType.isEmpty())
            p.ParamByName(QStringLiteral("CCType")).SetAsString(C.CCType);
        if (!C.ChargeAmt.isNull())
            p.ParamByName(QStringLiteral("ChargeAmt")).SetAsLargeInt(C.ChargeAmt.toLongLong());
        if (!C.Cleared.isNull())
            p.ParamByName(QStringLiteral("Cleared")).SetAsBoolean(C.Cleared.toBool());
        // Both ends of the range are set together, so the query gets a closed range or none.
        if (C.PaymentDates) {
            p.ParamByName(QStringLiteral("PaymentDate1")).SetAsDateTime(Day(3, 3));
            p.ParamByName(QStringLiteral("PaymentDate2")).SetAsDateTime(Day(3, 6));
        }
        dm->RunQuery();
        return dm;
    }

    // Shows what is stored, where the module's dataset may also hold marks not saved yet.
    QVariant Value(TSqlEngine e, const QString &Sql) { return m_dbs.Value(e, Sql); }
    // Gives the stored card text in full, with an approval if one was added, such as the number
    // followed by /123456. The listed rows cannot serve for this, as they hold masked numbers
    // only.
    QString Card(TSqlEngine e, TSetupSession &S, qint64 PaymentNo)
    {
        return S.Database->DecryptBytes(
            Value(e, QStringLiteral("select CkCCNoEncrypt from Payment where PaymentNo=%1").arg(PaymentNo)));
    }
    // False means the payment is not listed, so tests verify the result before they act on the
    // current row.
    static bool Goto(TDMLocalCCMerchantRec &Dm, qint64 PaymentNo)
    {
        return Dm.MainQueryDataset()->Locate(QStringLiteral("PaymentNo"), PaymentNo);
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("ccmerchant"));
        for (TSqlEngine e : TestDatabases::Engines())
            WriteSetup([&](const QString &Sql, const QVariantMap &P) { m_dbs.Exec(e, Sql, P); });
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    // The expected lists follow from a few facts: in bank 1, payments 501, 508, 509 and 510 are
    // uncleared and 502 is cleared in March, while 507 belongs to another bank and shows only when
    // no bank is given.
    void selection_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<TCriteria>("criteria");
        QTest::addColumn<QString>("payments");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " cleared unset: cleared in range and uncleared")
                << e << TCriteria{} << QStringLiteral("501,502,508,509,510");
            QTest::newRow(n + " cleared") << e << TCriteria{true} << QStringLiteral("502");
            QTest::newRow(n + " not cleared") << e << TCriteria{false} << QStringLiteral("501,508,509,510");
            QTest::newRow(n + " every bank") << e << TCriteria{false, 0} << QStringLiteral("501,507,508,509,510");
            QTest::newRow(n + " branch 2") << e << TCriteria{{}, 1, 2} << QStringLiteral("502,508");
            // The two processors split the five items of the unset case: type 7 takes four, and
            // type 2 takes 502 alone.
            QTest::newRow(n + " processor NTC") << e << TCriteria{{}, 1, 0, 7} << QStringLiteral("501,508,509,510");
            QTest::newRow(n + " processor TicketMaster") << e << TCriteria{{}, 1, 0, 2} << QStringLiteral("502");
            QTest::newRow(n + " MasterCard only") << e << TCriteria{{}, 1, 0, 0, QStringLiteral("in (3)")}
                                                  << QStringLiteral("502");
            // No listed item has type 9, so only 502 drops out.
            QTest::newRow(n + " all but MasterCard") << e << TCriteria{{}, 1, 0, 0, QStringLiteral("not in (3,9)")}
                                                     << QStringLiteral("501,508,509,510");
            // The leading blank, the capital In and the quotes must all be accepted; type 0
            // matches no listed item.
            QTest::newRow(n + " quoted, as the check list writes it")
                << e << TCriteria{{}, 1, 0, 0, QStringLiteral(" In ('0','3')")} << QStringLiteral("502");
            QTest::newRow(n + " one type left out") << e << TCriteria{{}, 1, 0, 0, QStringLiteral("<>'3'")}
                                                    << QStringLiteral("501,508,509,510");
            // The limit of 4000 drops 501, whose amount is 10000, and keeps 502 with 2500 and 509
            // with 0.
            QTest::newRow(n + " up to 40.00") << e << TCriteria{{}, 1, 0, 0, QString(), 4000}
                                              << QStringLiteral("502,508,509,510");
            QTest::newRow(n + " paid 3 to 6 March") << e << TCriteria{{}, 1, 0, 0, QString(), {}, true}
                                                    << QStringLiteral("502,508");
        }
    }
    void selection()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(TCriteria, criteria);
        QFETCH(QString, payments);
        auto s = Fresh(engine);
        auto dm = Query(*s, criteria);
        QCOMPARE(Numbers(*dm->MainQueryDataset()), payments);
    }

    // A condition on card types is numbers only; anything else is refused.
    void cardTypeConditionIsNumbersOnly_data() { EngineRows(); }
    void cardTypeConditionIsNumbersOnly()
    {
        QFETCH(TSqlEngine, engine);
        auto s = Fresh(engine);
        // The text starts with a valid condition, so a check of its beginning alone would let it
        // through. RaisedText returns the message of the exception raised in the call, or an empty
        // text when there is none.
        const QString error =
            RaisedText([&] { (void)Query(*s, TCriteria{{}, 1, 0, 0, QStringLiteral("in (3) or 1=1")}); });
        QVERIFY2(error.contains(QStringLiteral("Invalid Card Type Condition")), qPrintable(error));
    }

    // One row holds its card type, processor, payer and first booking, the
    // masked number only and the expiry of the full one.
    void itemFields_data() { EngineRows(); }
    void itemFields()
    {
        QFETCH(TSqlEngine, engine);
        auto s = Fresh(engine);
        auto dm = Query(*s, TCriteria{});
        TClientDataSet &rows = *dm->MainQueryDataset();
        QVERIFY(Goto(*dm, 501));
        const QString masked = s->Database->MaskNo(kVisa, true);
        QCOMPARE(F(rows, "CkCCNo")->AsString(), masked);
        QCOMPARE(F(rows, "CkCCNoMasked")->AsString(), masked);
        // This field stays empty in the list, so it cannot give away the number that the two
        // fields above mask.
        QVERIFY(F(rows, "FixedCCNo")->AsString().isEmpty());
        QCOMPARE(F(rows, "ExpDate")->AsString(), QStringLiteral("1228"));
        QCOMPARE(F(rows, "CCCode")->AsString(), QStringLiteral("VI"));
        QCOMPARE(F(rows, "CCType_LinkNo")->AsInteger(), 4);
        QCOMPARE(F(rows, "ccprocessortype_LinkNo")->AsInteger(), 7);
        QCOMPARE(F(rows, "processortypename")->AsString(), QStringLiteral("NTC"));
        QCOMPARE(F(rows, "Rate")->AsInteger(), 250);
        QCOMPARE(F(rows, "TranFee")->AsInteger(), 30);
        QCOMPARE(F(rows, "ccp_profileno")->AsLargeInt(), qint64(300));
        QCOMPARE(F(rows, "ccp_profilename")->AsString(), QStringLiteral("Merchant Bank"));
        QCOMPARE(F(rows, "timeout")->AsInteger(), 30);
        QCOMPARE(F(rows, "Name")->AsString(), QStringLiteral("Client One"));
        QCOMPARE(F(rows, "Address1")->AsString(), QStringLiteral("12 Main St"));
        QCOMPARE(F(rows, "Zip")->AsString(), QStringLiteral("V6B1A1"));
        QCOMPARE(F(rows, "InvoiceNumber")->AsLargeInt(), qint64(77));
        QCOMPARE(F(rows, "glbranch_linkno")->AsInteger(), 3);
        QCOMPARE(F(rows, "PassengerName")->AsString(), QStringLiteral("SMITH/JOHN"));
        QCOMPARE(F(rows, "TicketConfirmNo")->AsString(), QStringLiteral("0011234567"));
        QCOMPARE(F(rows, "VendorName")->AsString(), QStringLiteral("Air Canada"));
        QCOMPARE(F(rows, "TravelCategory_LinkNo")->AsInteger(), 1);
        QCOMPARE(F(rows, "PNRLocator")->AsString(), QStringLiteral("ABC123"));
        QCOMPARE(F(rows, "FlownCarrier")->AsString(), QStringLiteral("AC"));
        // 0 means that the charge log holds no result for the payment; 1 is an approval and 2 a
        // decline.
        QCOMPARE(F(rows, "AuthResult")->AsInteger(), 0);
        // The branch's own processor row wins over the all-branch one.
        QVERIFY(Goto(*dm, 502));
        QCOMPARE(F(rows, "processortypename")->AsString(), QStringLiteral("TicketMaster"));
        QCOMPARE(F(rows, "processortypeurl")->AsString(), QStringLiteral("https://tm.example/charge"));
        // 501 shows 250, so the rate changes together with the processor's name and address.
        QCOMPARE(F(rows, "Rate")->AsInteger(), 300);
        // No row anywhere holds a full number.
        for (rows.First(); !rows.Eof(); rows.Next())
            for (int i = 0; i < rows.FieldCount(); ++i)
                QVERIFY(!rows.Fields(i)->AsString().contains(QStringLiteral("1111111111")));
    }

    // A payment is listed only if its branch passes both the user's own list and the chosen
    // branch, where * sets no limit and 0 chooses none. A user of branch 1 who chooses branch 2
    // therefore gets an empty list, not an error.
    void branchLimitedUser_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("allowed");
        QTest::addColumn<int>("branch");
        QTest::addColumn<QString>("payments");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " every branch") << e << QStringLiteral("*") << 0 << QStringLiteral("501,502,508,509,510");
            QTest::newRow(n + " branch 1 only") << e << QStringLiteral("1") << 0 << QStringLiteral("501,509,510");
            QTest::newRow(n + " branch 1 only, branch 2 chosen") << e << QStringLiteral("1") << 2 << QString();
            QTest::newRow(n + " branches 1 and 2, branch 2 chosen") << e << QStringLiteral("1,2") << 2
                                                                    << QStringLiteral("502,508");
        }
    }
    void branchLimitedUser()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, allowed);
        QFETCH(int, branch);
        QFETCH(QString, payments);
        auto s = Fresh(engine);
        // Set before Query, so the limit is in force when the rows are selected.
        s->Database->KDVUserPermissions().AllowBranchList = allowed;
        auto dm = Query(*s, TCriteria{{}, 1, branch});
        QCOMPARE(Numbers(*dm->MainQueryDataset()), payments);
    }

    // Receipts and disbursements of the cleared rows; a toggle twice gives
    // back the totals and marks it started from.
    void totalsAndToggle_data() { EngineRows(); }
    void totalsAndToggle()
    {
        QFETCH(TSqlEngine, engine);
        auto s = Fresh(engine);
        TCriteria all;
        all.Bank = 1;
        auto dm = Query(*s, all);
        // 503 was cleared in February: listed only by its own clearing range.
        qint64 r = -1, d = -1;
        // Only 502 is cleared among the listed rows, so its 2500 makes up the receipts. Starting
        // from -1 shows that both results are really written.
        dm->CalculateTotals(r, d);
        QCOMPARE(r, qint64(2500));
        QCOMPARE(d, qint64(0));
        int cleared = -1, uncleared = -1;
        // Counts rows changed since loading, not cleared rows: 502 is listed as cleared, yet both
        // counts are 0.
        dm->GetClearedCount(cleared, uncleared);
        QCOMPARE(cleared + uncleared, 0);
        QVERIFY(Goto(*dm, 501));
        dm->InvertRecord(Day(3, 20), r, d);
        // 2500 from 502 plus 10000 from 501; the totals take in a mark before it is saved.
        QCOMPARE(r, qint64(12500));
        QCOMPARE(F(*dm->MainQueryDataset(), "DateCleared")->AsDateTime(), Day(3, 20));
        // The current row stays current through the totals.
        QCOMPARE(F(*dm->MainQueryDataset(), "PaymentNo")->AsLargeInt(), qint64(501));
        dm->GetClearedCount(cleared, uncleared);
        QCOMPARE(cleared, 1);
        QCOMPARE(uncleared, 0);
        // The same date is passed again, but the row is already marked, so the call takes the mark
        // off.
        dm->InvertRecord(Day(3, 20), r, d);
        QCOMPARE(r, qint64(2500));
        QVERIFY(F(*dm->MainQueryDataset(), "DateCleared")->IsNull());
        QVERIFY(Goto(*dm, 502));
        dm->InvertRecord(Day(3, 20), r, d);
        QCOMPARE(r, qint64(0));
        // Every row changed since loading counts, 501 too (toggled back).
        dm->GetClearedCount(cleared, uncleared);
        // Each changed row counts by its present state: 501 and 502 are both without a date now,
        // hence 0 cleared and 2 uncleared.
        QCOMPARE(cleared, 0);
        QCOMPARE(uncleared, 2);

        // The refund 503, not cleared yet, goes to the disbursements once
        // marked; the receipts keep their own.
        m_dbs.Exec(engine, QStringLiteral("update Payment set DateCleared=null where PaymentNo=503"));
        // A new query is needed for 503 to appear. It starts from the stored dates, so the unsaved
        // toggles of the first list are gone and 502 counts as cleared again.
        auto refunds = Query(*s, all);
        QVERIFY(Goto(*refunds, 502));
        refunds->InvertRecord(Day(3, 20), r, d);
        QVERIFY(Goto(*refunds, 503));
        refunds->InvertRecord(Day(3, 20), r, d);
        // Disbursements are negative: removing 502 brings the receipts from 2500 to 0, and marking
        // 503 brings the disbursements from 0 to -1250.
        QCOMPARE(QList<qint64>({r, d}), QList<qint64>({0, -1250}));
        QVERIFY(Goto(*refunds, 501));
        refunds->InvertRecord(Day(3, 20), r, d);
        // Marking 501 adds 10000 to the receipts and leaves the -1250 as it was.
        QCOMPARE(QList<qint64>({r, d}), QList<qint64>({10000, -1250}));
    }

    // Marks are written onto the payments as listed; a payment changed since
    // (amount, voided, cleared elsewhere, deleted) fails the whole save.
    void saveMarks_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        // SQL run between marking and saving, on payment 508 in each case; an empty text changes
        // nothing and is the one case in which the save must succeed.
        QTest::addColumn<QString>("change");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " unchanged") << e << QString();
            QTest::newRow(n + " amount changed") << e << QStringLiteral("update Payment set Amount=1 where PaymentNo=508");
            QTest::newRow(n + " voided") << e << QStringLiteral("update Payment set Voided='Y' where PaymentNo=508");
            QTest::newRow(n + " cleared elsewhere")
                << e << QStringLiteral("update Payment set DateCleared='2026-03-05' where PaymentNo=508");
            QTest::newRow(n + " deleted") << e << QStringLiteral("delete from Payment where PaymentNo=508");
        }
    }
    void saveMarks()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, change);
        auto s = Fresh(engine);
        auto dm = Query(*s, TCriteria{});
        qint64 r = 0, d = 0;
        // One save carries both directions: 501 and 508 gain the date of 20 March, while 502 loses
        // its 10 March.
        for (qint64 no : {501, 502, 508}) {
            QVERIFY(Goto(*dm, no));
            dm->InvertRecord(Day(3, 20), r, d);
        }
        // Done after the list is loaded and marked, so the stored payment no longer agrees with
        // the listed one when the save compares them.
        if (!change.isEmpty())
            m_dbs.Exec(engine, change);
        const QString error = RaisedText([&] { dm->ApplyUpdates(QStringLiteral("CC Merchant Rec")); });
        // A null date becomes an invalid QDateTime, so isValid being false means that the payment
        // is uncleared.
        auto cleared = [&](qint64 No) {
            return Value(engine, QStringLiteral("select DateCleared from Payment where PaymentNo=%1").arg(No)).toDateTime();
        };
        if (change.isEmpty()) {
            QCOMPARE(error, QString());
            QCOMPARE(cleared(501), Day(3, 20));
            QVERIFY(!cleared(502).isValid());
            QCOMPARE(cleared(508), Day(3, 20));
            int c = -1, u = -1;
            dm->GetClearedCount(c, u);
            // After a successful save the marks are the new starting state, and no row counts as
            // changed.
            QCOMPARE(c + u, 0);
            // Only the mark is written: the card fields stay as stored.
            QCOMPARE(Card(engine, *s, 501), kVisa);
            return;
        }
        QCOMPARE(error, QStringLiteral("Error Saving CC Merchant Rec: Error Updating Payment"));
        // 501 was not touched by the change, yet its mark is gone too, and 502 below keeps its 10
        // March: one payment that fails takes back the others.
        QVERIFY(!cleared(501).isValid());
        QCOMPARE(cleared(502), Day(3, 10));
    }

    // A hand mark on an item whose last charge-log row approved it appends
    // that approval to the stored card text when it is not there yet and fits.
    void approvalFromChargeLog_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("payment");
        QTest::addColumn<QString>("log");
        // The expected AuthResult. The message that goes with it is the approval code for 1, the
        // reason for the decline for 2, and empty for 0.
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("card");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The approval is joined to the number with a slash, as in /123456.
            QTest::newRow(n + " approved") << e << qint64(501) << QStringLiteral("Processor=NTC, Authorization=123456")
                                           << 1 << QStringLiteral("123456") << kVisa + QStringLiteral("/123456");
            QTest::newRow(n + " declined") << e << qint64(501)
                                           << QStringLiteral("Processor=NTC, Failed, Error=Do Not Honor") << 2
                                           << QStringLiteral("Do Not Honor") << kVisa;
            // The text has neither an authorization nor a failure, so it gives no result and the
            // mark is saved without touching the card text.
            QTest::newRow(n + " no authorization") << e << qint64(501) << QStringLiteral("Processor=NTC, Voice 123")
                                                   << 0 << QString() << kVisa;
            // The result is still an approval, but the stored text has no room for the seven
            // characters of /123456 and stays whole instead of being cut.
            QTest::newRow(n + " too long for the field") << e << qint64(510)
                                                         << QStringLiteral("Processor=NTC, Authorization=123456") << 1
                                                         << QStringLiteral("123456") << kLongVisa;
        }
    }
    void approvalFromChargeLog()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, payment);
        QFETCH(QString, log);
        QFETCH(int, result);
        QFETCH(QString, message);
        QFETCH(QString, card);
        auto s = Fresh(engine);
        // An older approval is overruled by the latest row.
        s->Database->LogMsg(QStringLiteral("PAYMENT"), QStringLiteral("Charge"), payment,
                            QStringLiteral("Processor=NTC, Authorization=999999"), QString(), QString(), QString(),
                            QString());
        // Moves the rows logged so far back to 1 January; two rows written in quick succession
        // could otherwise share a time, and the latest would not be certain.
        m_dbs.Exec(engine, QStringLiteral("update ChangeLog set Time_Stamp=:T"), {{"T", Day(1, 1)}});
        s->Database->LogMsg(QStringLiteral("PAYMENT"), QStringLiteral("Charge"), payment, log, QString(), QString(),
                            QString(), QString());
        auto dm = Query(*s, TCriteria{});
        QVERIFY(Goto(*dm, payment));
        QCOMPARE(F(*dm->MainQueryDataset(), "AuthResult")->AsInteger(), result);
        QCOMPARE(F(*dm->MainQueryDataset(), "AuthResultMsg")->AsString(), message);
        qint64 r = 0, d = 0;
        dm->InvertRecord(Day(3, 20), r, d);
        dm->ApplyUpdates(QStringLiteral("CC Merchant Rec"));
        QCOMPARE(Card(engine, *s, payment), card);
        // A second save of the same item appends nothing more.
        auto again = Query(*s, TCriteria{});
        QVERIFY(Goto(*again, payment));
        // The item is cleared by now, so this toggle removes its mark. The save therefore has a
        // real change to write and must still leave the card text alone.
        again->InvertRecord(Day(3, 20), r, d);
        again->ApplyUpdates(QStringLiteral("CC Merchant Rec"));
        QCOMPARE(Card(engine, *s, payment), card);
    }

    // Charging one item: the full number only for a user with the right,
    // logged; the attempt is committed first, so a second start without a
    // result is refused until the user confirms; the result, its clearing
    // and its change-log row are saved for that payment alone.
    void chargeSteps_data() { EngineRows(); }
    void chargeSteps()
    {
        QFETCH(TSqlEngine, engine);
        auto s = Fresh(engine);
        auto dm = Query(*s, TCriteria{});
        QCOMPARE(RaisedText([&] { dm->BeginCharge(501, false); }),
                 QStringLiteral("No Permission To View Full CC Number"));
        s->Database->KDVUserPermissions().EnableViewFullCCNo = true;
        // The refused call must leave no attempt behind, or the first permitted start would be
        // taken for a resend.
        QCOMPARE(Value(engine, QStringLiteral("select count(*) from CCChargeAttempt")).toInt(), 0);

        // A hand mark made before the charge stays pending.
        QVERIFY(Goto(*dm, 502));
        qint64 r = 0, d = 0;
        // Takes the mark off 502 in the list only; its stored date stays 10 March until the marks
        // are saved.
        dm->InvertRecord(Day(3, 20), r, d);

        // The second argument is the user's word that the card was not charged; false is enough
        // while the payment has no open attempt. The full number is returned for sending.
        QCOMPARE(dm->BeginCharge(501, false), kVisa);
        QCOMPARE(Value(engine, QStringLiteral("select count(*) from ChangeLog where LogAction='View Encrypted Field' and "
                                              "RecNo=501 and TableName='PAYMENT'"))
                     .toInt(),
                 1);
        QCOMPARE(RaisedText([&] { dm->BeginCharge(501, false); }), QStringLiteral("Charge Outcome Unknown"));
        // Listed again, the item shows its open attempt.
        auto listed = Query(*s, TCriteria{});
        QVERIFY(Goto(*listed, 501));
        QCOMPARE(F(*listed->MainQueryDataset(), "ChargePending")->AsInteger(), 1);
        // The same call that was refused with false goes through with true, although the attempt
        // is still open.
        QCOMPARE(dm->BeginCharge(501, true), kVisa);

        // Takes the approval flag, the approval code or decline reason, the processor's name and
        // the clearing date. It returns the masked form of the new card text, made from the number
        // and the approval together.
        QCOMPARE(dm->RecordChargeResult(501, true, QStringLiteral("123456"), QStringLiteral("NTC"), Day(3, 20)),
                 s->Database->MaskNo(kVisa + QStringLiteral("/123456"), true));
        QCOMPARE(Value(engine, QStringLiteral("select DateCleared from Payment where PaymentNo=501")).toDateTime(),
                 Day(3, 20));
        QCOMPARE(Card(engine, *s, 501), kVisa + QStringLiteral("/123456"));
        // The masked column is rewritten along with the encrypted one, so the two keep describing
        // the same text.
        QCOMPARE(Value(engine, QStringLiteral("select CkCCNo from Payment where PaymentNo=501")).toString(),
                 s->Database->MaskNo(kVisa + QStringLiteral("/123456"), true));
        QCOMPARE(Value(engine, QStringLiteral("select Description from ChangeLog where LogAction='Charge' and RecNo=501"))
                     .toString(),
                 QStringLiteral("Processor=NTC, Authorization=123456"));
        // Outcome goes from null to A, which closes the attempt.
        QCOMPARE(Value(engine, QStringLiteral("select Outcome from CCChargeAttempt where Payment_LinkNo=501")).toString(),
                 QStringLiteral("A"));
        // Recorded once; a charged item is not sent again.
        QVERIFY(RaisedText([&] {
                    // With the outcome stored there is no open attempt left for a second result to
                    // settle.
                    dm->RecordChargeResult(501, true, QStringLiteral("123456"), QStringLiteral("NTC"), Day(3, 20));
                }).startsWith(QStringLiteral("No Charge In Progress")));
        // The confirmation gets past an open attempt, but not past a payment that is cleared.
        QVERIFY(RaisedText([&] { dm->BeginCharge(501, true); }).startsWith(QStringLiteral("Payment Is Already Cleared")));
        // The hand mark was not saved with the charge.
        QCOMPARE(Value(engine, QStringLiteral("select DateCleared from Payment where PaymentNo=502")).toDateTime(),
                 Day(3, 10));
        int c = -1, u = -1;
        dm->GetClearedCount(c, u);
        // The row counted is 502, whose removed mark is still held in the list.
        QCOMPARE(u, 1);

        // The row read again shows the charge as saved and counts as unchanged.
        QVERIFY(Goto(*dm, 501));
        // Reading and taking are two calls: ReadItem tells whether the payment could be read, and
        // TakeReadItem, which is given no number, brings it into the list. 501 is made current
        // beforehand.
        QVERIFY(dm->ReadItem(501));
        dm->TakeReadItem();
        QCOMPARE(F(*dm->MainQueryDataset(), "AuthResult")->AsInteger(), 1);
        QCOMPARE(F(*dm->MainQueryDataset(), "DateCleared")->AsDateTime(), Day(3, 20));
        dm->GetClearedCount(c, u);
        // Still 1, for 502 alone: the clearing date taken into the row of 501 is not a mark
        // waiting to be saved.
        QCOMPARE(c + u, 1);

        // A decline leaves the item uncleared and says why.
        QCOMPARE(dm->BeginCharge(508, false), kVisa);
        // For a decline the third argument carries the reason instead of an approval code, and the
        // date passed is not stored.
        dm->RecordChargeResult(508, false, QStringLiteral("Do Not Honor"), QStringLiteral("NTC"), Day(3, 20));
        QVERIFY(Value(engine, QStringLiteral("select DateCleared from Payment where PaymentNo=508")).isNull());
        QCOMPARE(Value(engine, QStringLiteral("select Description from ChangeLog where LogAction='Charge' and RecNo=508"))
                     .toString(),
                 QStringLiteral("Processor=NTC, Failed, Error=Do Not Honor"));
        // No approval came, so nothing is appended to the card text.
        QCOMPARE(Card(engine, *s, 508), kVisa);
        // Nor is an item of a branch the user may not see.
        s->Database->KDVUserPermissions().AllowBranchList = QStringLiteral("2, 3");
        // 510 is in branch 1 and was listed before the limit was set, so the branch list is
        // checked again when the charge begins and not only when the rows are selected.
        QVERIFY(RaisedText([&] { dm->BeginCharge(510, false); }).startsWith(QStringLiteral("Payment Is Not A CC Merchant Item")));
        // Gives branch 1 back, because 509 belongs to it and would otherwise be refused for its
        // branch before its amount matters.
        s->Database->KDVUserPermissions().AllowBranchList = QStringLiteral("1, 2");
        // Zero amounts are never charged.
        QVERIFY(RaisedText([&] { dm->BeginCharge(509, false); }).startsWith(QStringLiteral("Nothing To Charge")));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_CCMerchantRec)
#include "tst_CCMerchantRec.moc"
