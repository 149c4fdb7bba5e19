/*
 * Checks which open items the payment query returns for given parameters, and how rows read a
 * second time are merged into a list already loaded. Fill stores the rows once per engine. Each
 * test opens a session, prepares the query, sets the parameters, runs it and compares the dataset
 * as sorted text made by Rows. The refresh test changes bookings in the shared database and puts
 * them back before it compares anything.
 */
#include "setup/SetupFixture.h"
#include "BranchGroupRows.h"

#include "payments/client/TDMLocalPaymentBookingQuery.h"
#include "platform/dataset/Params.h"

// The open items of the payment dialog on each engine: open bookings and the
// invoice-level balance of a client, settlement items of a period, and the
// merge of re-read rows into the list.
//
//   invoice 2001 (client 100, open, sale, 2026-01-10, ARC 7, part paid 25.00):
//     booking 31: client open, fare 100.00, to ARC, vendor open, departs 2026-04-01
//     booking 32: client closed, fare 50.00, to the vendor
//     booking 33: client closed, to ARC, vendor open, resubmitted 2026-01-15
//   invoice 2002 (client 100, open, sale, 2026-02-05): booking 41 client open, fare 30.00
class tst_PaymentBookingQuery : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // Each booking differs from the others in a status, a submit-to code or a date, so a wrong
    // condition in the query shows up as a row too many or too few. Fare and remit amount differ
    // as well, so the listed amount tells which column was used.
    void Fill(TSqlEngine E)
    {
        auto exec = [&](const QString &Sql, const QVariantMap &P = {}) { m_dbs.Exec(E, Sql, P); };
        const QString invoice = QStringLiteral(
            "insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Client_LinkNo, PayStatus_LinkCode, "
            "InvoiceType_LinkCode, IssueDate, ARC_LinkNo, PartPayAmt) values (:I, 1, :N, 100, 'O', 'S', :D, 7, :P)");
        exec(invoice, {{"I", 2001}, {"N", 6001}, {"D", QDate(2026, 1, 10)}, {"P", 2500}});
        exec(invoice, {{"I", 2002}, {"N", 6002}, {"D", QDate(2026, 2, 5)}, {"P", 0}});
        const QString booking = QStringLiteral(
            "insert into BOOKING (BookingNo, Agency_LinkNo, Invoice_LinkNo, TotalFare, RemitAmount, SubmitTo_LinkCode, "
            "ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, DepartDate, ResubmitDate) values "
            "(:B, 1, :I, :F, :R, :S, :C, :V, :D, :X)");
        exec(booking, {{"B", 31}, {"I", 2001}, {"F", 10000}, {"R", 9000}, {"S", "A"}, {"C", "O"}, {"V", "O"},
                       {"D", QDate(2026, 4, 1)}, {"X", QVariant()}});
        // This booking fits neither list: it is closed for the client, and its submit-to code is
        // not that of the settlement items.
        exec(booking, {{"B", 32}, {"I", 2001}, {"F", 5000}, {"R", 4500}, {"S", "S"}, {"C", "C"}, {"V", "O"},
                       {"D", QDate(2026, 4, 1)}, {"X", QVariant()}});
        // The resubmit date lies inside January, and no other booking has one. That sets it apart
        // when only resubmitted items are asked for.
        exec(booking, {{"B", 33}, {"I", 2001}, {"F", 2000}, {"R", 1800}, {"S", "A"}, {"C", "C"}, {"V", "O"},
                       {"D", QDate(2026, 4, 1)}, {"X", QDateTime(QDate(2026, 1, 15), QTime(0, 0))}});
        exec(booking, {{"B", 41}, {"I", 2002}, {"F", 3000}, {"R", 2700}, {"S", "S"}, {"C", "O"}, {"V", "C"},
                       {"D", QDate(2026, 2, 20)}, {"X", QVariant()}});
        // Branch group 50 of agency 1 and group 60 of agency 2 both hold
        // branch 1, the branch of invoice 2001.
        exec(QStringLiteral("update Invoice set Branch_LinkNo=1 where InvoiceNo=2001"));
        // Branch 2 keeps invoice 2002 out of the branch group result, so a filter that has no
        // effect would be noticed.
        exec(QStringLiteral("update Invoice set Branch_LinkNo=2 where InvoiceNo=2002"));
        AddBranchGroupsOfTwoAgencies(m_dbs, E, 1);
    }
    // "booking/invoice/open amount" of every row, sorted.
    static QStringList Rows(TClientDataSet &Ds)
    {
        QStringList rows;
        for (Ds.First(); !Ds.Eof(); Ds.Next())
            rows << QStringLiteral("%1/%2/%3")
                        .arg(Ds.FieldByName(QStringLiteral("BookingNo"))->IsNull()
                                 ? QStringLiteral("-")
                                 : QString::number(Ds.FieldByName(QStringLiteral("BookingNo"))->AsLargeInt()))
                        .arg(Ds.FieldByName(QStringLiteral("InvoiceNo"))->AsLargeInt())
                        .arg(Ds.FieldByName(QStringLiteral("OpenAmount"))->AsLargeInt());
        // Sorting makes the result independent of the order in which an engine returns rows. A "-"
        // sorts before digits, so the invoice-level rows come first.
        rows.sort();
        return rows;
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("paymentbookingquery"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    void lists_data()
    {
        // Each map holds just the parameters a case sets; its keys are parameter names that
        // lists() passes to ParamByName.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QStringList>("rows");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Bookings 32 and 33 are closed for the client and stay away. Invoice 2001 shows its
            // 2500 paid before as -2500, and 2002 gets a row even though its balance is 0.
            QTest::newRow(qPrintable(n + " client: open bookings and invoice balances"))
                << e << QVariantMap{{"ProfileType", "0"}, {"ProfileNo", 100}}
                << QStringList{"-/2001/-2500", "-/2002/0", "31/2001/10000", "41/2002/3000"};
            // Both open bookings depart after 2026-01-01, so the bound drops neither of them. What
            // disappears is the two invoice-level rows.
            QTest::newRow(qPrintable(n + " client, departure dates: no invoice rows"))
                << e << QVariantMap{{"ProfileType", "0"}, {"ProfileNo", 100}, {"DepartFromDate", QDateTime(QDate(2026, 1, 1), QTime(0, 0))}}
                << QStringList{"31/2001/10000", "41/2002/3000"};
            // The amounts are the remit amounts, 9000 and 1800, not the fares. Booking 41 is left
            // out: its vendor side is closed, it has another submit-to code, and its invoice is
            // from February.
            QTest::newRow(qPrintable(n + " settlement: period and resubmitted"))
                << e << QVariantMap{{"ProfileType", "4"}, {"ARCIncItems", 0}, {"FromDate", QDateTime(QDate(2026, 1, 1), QTime(0, 0))},
                                    {"ToDate", QDateTime(QDate(2026, 1, 31), QTime(0, 0))}}
                << QStringList{"31/2001/9000", "33/2001/1800"};
            // With ARCIncItems at 2 booking 31 drops out, as it has no resubmit date, although its
            // invoice was issued in the same period.
            QTest::newRow(qPrintable(n + " settlement: resubmitted only"))
                << e << QVariantMap{{"ProfileType", "4"}, {"ARCIncItems", 2}, {"ARCNo", "7"},
                                    {"FromDate", QDateTime(QDate(2026, 1, 1), QTime(0, 0))},
                                    {"ToDate", QDateTime(QDate(2026, 1, 31), QTime(0, 0))}}
                << QStringList{"33/2001/1800"};
            QTest::newRow(qPrintable(n + " client, a branch group of the agency"))
                << e << QVariantMap{{"ProfileType", "0"}, {"ProfileNo", 100}, {"BranchGroup", 50}}
                << QStringList{"-/2001/-2500", "31/2001/10000"};
            // Group 60 holds branch 1 too, but it belongs to agency 2. A query that matched groups
            // by branch alone would list invoice 2001 here.
            QTest::newRow(qPrintable(n + " client, another agency's branch group: nothing"))
                << e << QVariantMap{{"ProfileType", "0"}, {"ProfileNo", 100}, {"BranchGroup", 60}} << QStringList{};
            QTest::newRow(qPrintable(n + " unknown list kind: nothing")) << e << QVariantMap{{"ProfileType", "3"}} << QStringList{};
        }
    }
    void lists()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QStringList, rows);
        // The session is opened with 1, the agency number of the invoices and bookings that Fill
        // inserts.
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPaymentBookingQuery>(session.Connection.get());
        dm->PrepareQuery();
        // Parameters are set after PrepareQuery and before RunQuery, and those missing from the
        // map are left alone.
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            dm->ParamByName(it.key()).SetValue(it.value());
        dm->RunQuery();
        QCOMPARE(Rows(*dm->MainQueryDataset()), rows);
    }

    void refreshRecords_data() { EngineRows(); }
    void refreshRecords()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPaymentBookingQuery>(session.Connection.get());
        dm->PrepareQuery();
        dm->ParamByName(QStringLiteral("ProfileType")).SetValue(QStringLiteral("0"));
        dm->ParamByName(QStringLiteral("ProfileNo")).SetValue(100);
        dm->RunQuery();
        // These are the sums as they stand before the refresh: 10000 + 3000 - 2500 = 10500 open
        // and nothing applied. RefreshRecords takes both variables and adjusts them.
        qint64 total = 10000 + 3000 - 2500, applied = 0;
        // Booking 41 is paid elsewhere, booking 32 opens again.
        m_dbs.Exec(engine, QStringLiteral("update BOOKING set ClientPayStatus_LinkCode='C' where BookingNo=41"));
        m_dbs.Exec(engine, QStringLiteral("update BOOKING set ClientPayStatus_LinkCode='O' where BookingNo=32"));
        // The refresh query has parameters of its own in RefreshParams, so the profile is set a
        // second time.
        dm->PrepareRefreshQuery();
        dm->RefreshParams().ParamByName(QStringLiteral("ProfileType")).SetValue(QStringLiteral("0"));
        dm->RefreshParams().ParamByName(QStringLiteral("ProfileNo")).SetValue(100);
        dm->RunRefreshQuery();
        // Booking 41 leaves the list and 32 joins it, so the total goes from 10500 to 10500 - 3000
        // + 5000 = 12500.
        dm->RefreshRecords(0, 0, total, applied);
        // The stored rows are restored before the comparisons, because a failing QCOMPARE returns
        // at once and would leave the bookings changed for the next reader. The merged list is
        // already in the dataset and does not depend on them any more.
        m_dbs.Exec(engine, QStringLiteral("update BOOKING set ClientPayStatus_LinkCode='O' where BookingNo=41"));
        m_dbs.Exec(engine, QStringLiteral("update BOOKING set ClientPayStatus_LinkCode='C' where BookingNo=32"));
        QCOMPARE(Rows(*dm->MainQueryDataset()),
                 (QStringList{"-/2001/-2500", "-/2002/0", "31/2001/10000", "32/2001/5000"}));
        QCOMPARE(total, qint64(10000 + 5000 - 2500));
        // Neither the booking that left nor the one that joined had an amount applied, so the
        // applied sum stays at 0.
        QCOMPARE(applied, qint64(0));
    }
};

QTEST_GUILESS_MAIN(tst_PaymentBookingQuery)
#include "tst_PaymentBookingQuery.moc"
