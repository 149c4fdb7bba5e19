/*
 * Checks how a client payment is spread over open invoices and bookings, and how the totals
 * follow. Fill stores the rows once per engine, and all database tests share them. Such a test
 * opens its own TListed, which runs the open-item query and puts a TPaymentApplyList over the
 * resulting dataset. It then moves the cursor with Go, toggles or pays in part, and compares Rows
 * and the totals. Toggling is expected to change the listed rows and not the stored ones, so a new
 * TListed starts with everything open again. The unapplied test needs no database and works on
 * totals it sets itself.
 */
#include "setup/SetupFixture.h"

#include "payments/client/TDMLocalPaymentBookingQuery.h"
#include "payments/client/TPaymentApplyList.h"
#include "platform/Exception.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

// Applying a new client payment to the open items the open-item query lists,
// on each engine:
//
//   invoice 2001 (client 100, partly paid 30.00 before): bookings 31 (100.00)
//     and 32 (50.00), open; its invoice row owes -30.00
//   invoice 2002 (client 100, nothing paid): booking 41 (30.00), open
class tst_PaymentApplyList : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // Amounts are whole hundredths, so 3000 stands for 30.00. The tests expect exactly these rows
    // and sums, so a row added here changes the expected lists and totals below.
    void Fill(TSqlEngine E)
    {
        auto exec = [&](const QString &Sql, const QVariantMap &P) { m_dbs.Exec(E, Sql, P); };
        const QString invoice = QStringLiteral(
            "insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Client_LinkNo, PayStatus_LinkCode, "
            "InvoiceType_LinkCode, IssueDate, PartPayAmt) values (:I, 1, :N, 100, 'O', 'S', :D, :P)");
        // The 3000 already paid on this invoice comes back from the query as an invoice row with
        // an open amount of -3000. Invoice 2002 has 0 here and gets an invoice row of 0.
        exec(invoice, {{"I", 2001}, {"N", 6001}, {"D", QDate(2026, 1, 10)}, {"P", 3000}});
        exec(invoice, {{"I", 2002}, {"N", 6002}, {"D", QDate(2026, 2, 5)}, {"P", 0}});
        const QString booking = QStringLiteral(
            "insert into BOOKING (BookingNo, Agency_LinkNo, Invoice_LinkNo, TotalFare, SubmitTo_LinkCode, "
            "ClientPayStatus_LinkCode, VendorPayStatus_LinkCode) values (:B, 1, :I, :F, 'S', 'O', 'O')");
        exec(booking, {{"B", 31}, {"I", 2001}, {"F", 10000}});
        exec(booking, {{"B", 32}, {"I", 2001}, {"F", 5000}});
        exec(booking, {{"B", 41}, {"I", 2002}, {"F", 3000}});
    }

    // The open items of client 100 as the dialog lists them.
    struct TListed
    {
        // The order of these members matters. Apply works on the dataset of Query, and Query runs
        // on the connection of Session. Members are destroyed in reverse order, so each one goes
        // before what it uses.
        TSetupSession Session;
        std::unique_ptr<TDMLocalPaymentBookingQuery> Query;
        std::unique_ptr<TPaymentApplyList> Apply;
        TListed(TTestDatabase &Db) : Session(Db, 1)
        {
            Query = TDMBaseLocalDatasnap::Create<TDMLocalPaymentBookingQuery>(Session.Connection.get());
            // The parameters are set between PrepareQuery and RunQuery. Profile type "0" together
            // with a profile number asks for the open items of that client.
            Query->PrepareQuery();
            Query->ParamByName(QStringLiteral("ProfileType")).SetValue(QStringLiteral("0"));
            Query->ParamByName(QStringLiteral("ProfileNo")).SetValue(100);
            Query->RunQuery();
            Apply = std::make_unique<TPaymentApplyList>(Ds());
            // Computes TotalApplied and BookingTotal from the listed rows; the toggles then keep
            // them up to date, which CheckTotals verifies.
            Apply->Recount();
        }
        TClientDataSet &Ds() { return *Query->MainQueryDataset(); }
        // BookingNo 0 finds the invoice row.
        void Go(qint64 InvoiceNo, qint64 BookingNo)
        {
            // Leaves the cursor on the row it finds. ToggleItem, PartialPreset and PartialPayment
            // take no row argument and work on that row, so tests call Go before them.
            for (Ds().First(); !Ds().Eof(); Ds().Next()) {
                TField *b = Ds().FieldByName(QStringLiteral("BookingNo"));
                // BookingNo is null on an invoice row, so the null test comes before the value is
                // compared.
                if (Ds().FieldByName(QStringLiteral("InvoiceNo"))->AsLargeInt() == InvoiceNo &&
                    (BookingNo == 0 ? b->IsNull() : !b->IsNull() && b->AsLargeInt() == BookingNo))
                    return;
            }
            QFAIL("row not listed");
        }
        // "invoice/booking:status:applied" of every row, sorted; "-" for the invoice row.
        QStringList Rows()
        {
            QStringList rows;
            // Rows hidden by a view filter must be listed too, so the filter is switched off and
            // stays off after the call. The loop also leaves the cursor past the last row, so a
            // test has to call Go again before it works on a row.
            Ds().SetFiltered(false);
            for (Ds().First(); !Ds().Eof(); Ds().Next()) {
                TField *b = Ds().FieldByName(QStringLiteral("BookingNo"));
                rows << QStringLiteral("%1/%2:%3:%4")
                            .arg(Ds().FieldByName(QStringLiteral("InvoiceNo"))->AsLargeInt())
                            .arg(b->IsNull() ? QStringLiteral("-") : QString::number(b->AsLargeInt()))
                            .arg(Ds().FieldByName(QStringLiteral("PayStatus"))->AsString())
                            .arg(Ds().FieldByName(QStringLiteral("AppliedAmount"))->AsLargeInt());
            }
            // A "-" sorts before digits, so the invoice row comes ahead of its bookings. That is
            // why first() is the invoice row of 2001 and mid(0, 3) is the whole of invoice 2001.
            rows.sort();
            return rows;
        }
        // TotalApplied kept along must equal the sum over the rows.
        void CheckTotals()
        {
            // Both totals are copied first because Recount overwrites them with fresh sums.
            const qint64 kept = Apply->TotalApplied;
            const qint64 booking = Apply->BookingTotal;
            Apply->Recount();
            QCOMPARE(Apply->TotalApplied, kept);
            QCOMPARE(Apply->BookingTotal, booking);
        }
    };

    // Returns the message of the exception F throws, or a null string when it throws none. A null
    // QString equals an empty one, so a table row can expect success with "".
    static QString Failure(const std::function<void()> &F)
    {
        try {
            F();
        } catch (const Exception &E) {
            return E.Message();
        }
        return QString();
    }

    // Gives a test one row per engine. The column name must stay "engine", because QFETCH looks
    // the value up by the name of the variable it declares.
    void Engines()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("paymentapplylist"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    void earlierPartialPaymentsSettled_data() { Engines(); }
    void earlierPartialPaymentsSettled()
    {
        QFETCH(TSqlEngine, engine);
        TListed l(m_dbs(engine));
        QCOMPARE(l.Rows(), (QStringList{"2001/-:O:0", "2001/31:O:0", "2001/32:O:0", "2002/-:O:0", "2002/41:O:0"}));
        // The total runs over invoice rows as well as bookings, so the 3000 paid before is taken
        // off: 10000 + 5000 - 3000 + 3000 = 15000.
        QCOMPARE(l.Apply->BookingTotal, qint64(10000 + 5000 - 3000 + 3000));
        l.Go(2001, 0);
        QCOMPARE(l.Ds().FieldByName(QStringLiteral("OpenAmount"))->AsLargeInt(), qint64(-3000));
        // Toggling the invoice row toggles the whole invoice.
        l.Apply->ToggleInvoice(2001, false, true);
        // Closing a row applies its open amount, including the negative one of the invoice row:
        // 10000 + 5000 - 3000 = 12000.
        QCOMPARE(l.Rows(), (QStringList{"2001/-:C:-3000", "2001/31:C:10000", "2001/32:C:5000", "2002/-:O:0", "2002/41:O:0"}));
        QCOMPARE(l.Apply->TotalApplied, qint64(12000));
        l.CheckTotals();
        // Rows has left the cursor at the end. ToggleInvoice goes by the invoice number it is
        // given, so no Go is needed before it opens the three rows again.
        l.Apply->ToggleInvoice(2001, false, true);
        QCOMPARE(l.Apply->TotalApplied, qint64(0));
        QCOMPARE(l.Rows().first(), QStringLiteral("2001/-:O:0"));
    }

    void bookingsClosedLeaveInvoiceRowOpen_data() { Engines(); }
    void bookingsClosedLeaveInvoiceRowOpen()
    {
        QFETCH(TSqlEngine, engine);
        TListed l(m_dbs(engine));
        for (qint64 b : {31, 32}) {
            l.Go(2001, b);
            l.Apply->ToggleItem(false, false);
            l.Apply->UpdateInvoiceStatus(2001);
        }
        // With both bookings closed, UpdateInvoiceStatus still leaves the invoice row open at 0,
        // since its -3000 has not been applied yet.
        QCOMPARE(l.Rows().mid(0, 3), (QStringList{"2001/-:O:0", "2001/31:C:10000", "2001/32:C:5000"}));
        l.Go(2001, 0);
        // The second argument decides whether an invoice row may be toggled by itself. With true
        // it closes here and applies -3000; with false it stays as it is, as cardPaymentInvoiceRow
        // checks.
        l.Apply->ToggleItem(false, true);
        l.Apply->UpdateInvoiceStatus(2001);
        QCOMPARE(l.Rows().first(), QStringLiteral("2001/-:C:-3000"));
        // A booking opened again opens the invoice row with it.
        l.Go(2001, 31);
        l.Apply->ToggleItem(false, false);
        l.Apply->UpdateInvoiceStatus(2001);
        // Only the status of the invoice row goes back to open; its -3000 stays applied. With
        // booking 32 still closed the kept total must be 5000 - 3000 = 2000, which CheckTotals
        // compares with the rows.
        QCOMPARE(l.Rows().first(), QStringLiteral("2001/-:O:-3000"));
        l.CheckTotals();
    }

    void closeAllAndInvert_data() { Engines(); }
    void closeAllAndInvert()
    {
        QFETCH(TSqlEngine, engine);
        TListed l(m_dbs(engine));
        // The invoice row of 2002 closes with 0 because nothing was paid on it before. The applied
        // amounts add up to -3000 + 10000 + 5000 + 0 + 3000 = 15000.
        const QStringList all{"2001/-:C:-3000", "2001/31:C:10000", "2001/32:C:5000", "2002/-:C:0", "2002/41:C:3000"};
        l.Apply->ToggleAll(true, false);
        QCOMPARE(l.Rows(), all);
        QCOMPARE(l.Apply->TotalApplied, qint64(15000));
        // With true as first argument ToggleAll closes and does not invert, so a second call must
        // change nothing.
        l.Apply->ToggleAll(true, false);
        QCOMPARE(l.Rows(), all);
        QCOMPARE(l.Apply->TotalApplied, qint64(15000));
        l.CheckTotals();

        // A second list read from the same database starts with every row open, whatever was
        // closed in the first.
        TListed m(m_dbs(engine));
        m.Go(2001, 31);
        m.Apply->ToggleItem(false, false);
        m.Apply->UpdateInvoiceStatus(2001);
        const QStringList first = m.Rows();
        m.Apply->ToggleAll(false, false);
        // Inverting opens booking 31 and closes 32 and 41. Invoice row 2001 stays open because one
        // of its bookings is open, while 2002 closes along with its only booking.
        QCOMPARE(m.Rows(), (QStringList{"2001/-:O:0", "2001/31:O:0", "2001/32:C:5000", "2002/-:C:0", "2002/41:C:3000"}));
        m.Apply->ToggleAll(false, false);
        QCOMPARE(m.Rows(), first);
        QCOMPARE(m.Apply->TotalApplied, qint64(10000));
        m.CheckTotals();
    }

    void cardPaymentInvoiceRow_data() { Engines(); }
    void cardPaymentInvoiceRow()
    {
        QFETCH(TSqlEngine, engine);
        TListed l(m_dbs(engine));
        // Paid by card the "Partial Payment" action is never available.
        l.Go(2001, 0);
        l.Apply->ToggleItem(false, false);
        QCOMPARE(l.Rows().first(), QStringLiteral("2001/-:O:0"));
        QCOMPARE(l.Apply->TotalApplied, qint64(0));
        l.Apply->ToggleAll(true, false);
        // The limit on a single invoice row does not hold for closing everything: ToggleAll with
        // the same false still applies the -3000.
        QCOMPARE(l.Rows().first(), QStringLiteral("2001/-:C:-3000"));
    }

    void viewFilter_data() { Engines(); }
    void viewFilter()
    {
        QFETCH(TSqlEngine, engine);
        TListed l(m_dbs(engine));
        // Setting the field alone does not change the list; ApplyViewFilter puts it into effect.
        // The two rows left are the invoice rows of 2001 and 2002.
        l.Apply->ViewFilter = TPaymentApplyList::vfInvoicesOnly;
        l.Apply->ApplyViewFilter();
        QCOMPARE(l.Ds().RecordCount(), 2);
        // Closing every listed invoice row closes its bookings too.
        l.Apply->ToggleAll(true, false);
        l.Apply->ViewFilter = TPaymentApplyList::vfBookingsOnly;
        l.Apply->ApplyViewFilter();
        QCOMPARE(l.Ds().RecordCount(), 3);
        // The three visible bookings alone sum to 18000. The hidden invoice row counts with its
        // -3000, which gives 15000, and the Recount in CheckTotals has to reach it with the filter
        // still on.
        QCOMPARE(l.Apply->TotalApplied, qint64(15000));
        l.CheckTotals();
    }

    void partialPayment_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("invoice");
        QTest::addColumn<bool>("closeBookingFirst");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("message");
        QTest::addColumn<qint64>("applied");
        const QString more = QStringLiteral("The Partial Payment Cannot Be More Than The Open Amount Of The Invoice (%1).");
        const QString sign = QStringLiteral("The Partial Payment Must Have The Same Sign As The Open Amount Of The Invoice (%1).");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "part of an invoice")) << e << qint64(2002) << false << qint64(2000) << "" << qint64(2000);
            QTest::newRow(qPrintable(n + "all an invoice owes")) << e << qint64(2002) << false << qint64(3000) << "" << qint64(3000);
            // Invoice 2001 owes 10000 + 5000 - 3000 = 12000, so 12000 is just accepted and 12001
            // in the next row is refused with 120.00 in the message.
            QTest::newRow(qPrintable(n + "earlier partial payments count"))
                << e << qint64(2001) << false << qint64(12000) << "" << qint64(12000);
            QTest::newRow(qPrintable(n + "more than owed refused"))
                << e << qint64(2001) << false << qint64(12001) << more.arg("120.00") << qint64(0);
            QTest::newRow(qPrintable(n + "opposite sign refused"))
                << e << qint64(2002) << false << qint64(-500) << sign.arg("30.00") << qint64(0);
            // Closing booking 41 first uses up the 3000 of invoice 2002. Zero is left to pay, and
            // 100 does not have the sign of zero, so the sign message appears and not the one
            // about too much.
            QTest::newRow(qPrintable(n + "nothing left once its booking is closed"))
                << e << qint64(2002) << true << qint64(100) << sign.arg("0.00") << qint64(0);
            QTest::newRow(qPrintable(n + "zero takes the application back"))
                << e << qint64(2002) << false << qint64(0) << "" << qint64(0);
        }
    }
    void partialPayment()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, invoice);
        QFETCH(bool, closeBookingFirst);
        QFETCH(qint64, amount);
        QFETCH(QString, message);
        QFETCH(qint64, applied);
        TListed l(m_dbs(engine));
        qint64 closed = 0;
        if (closeBookingFirst) {
            l.Go(2002, 41);
            l.Apply->ToggleItem(false, false);
            // The booking closed beforehand keeps its 3000 in the total even though the partial
            // payment is refused, so it is added to the expected sum.
            closed = 3000;
        }
        l.Go(invoice, 0);
        // Before anything is applied to the invoice row the preset is its open amount, such as
        // -3000 for invoice 2001. Once an amount is applied, the preset is that amount.
        QCOMPARE(l.Apply->PartialPreset(), l.Ds().FieldByName(QStringLiteral("OpenAmount"))->AsLargeInt());
        QCOMPARE(Failure([&] { l.Apply->PartialPayment(amount); }), message);
        l.Go(invoice, 0);
        QCOMPARE(l.Ds().FieldByName(QStringLiteral("AppliedAmount"))->AsLargeInt(), applied);
        QCOMPARE(l.Apply->TotalApplied, applied + closed);
        if (applied != 0)
            QCOMPARE(l.Apply->PartialPreset(), applied);
        l.CheckTotals();
    }

    void unapplied_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<int>("payType");
        QTest::addColumn<bool>("byCard");
        QTest::addColumn<qint64>("applied");
        QTest::addColumn<qint64>("unapplied");
        // A payment made (type 2) counts its equivalent as negative: -5000 - 0 + 700 = -4300.
        QTest::newRow("payment made, nothing applied: minus the equivalent plus prior")
            << true << 2 << false << qint64(0) << qint64(-5000 + 700);
        QTest::newRow("payment received, part applied") << true << 1 << false << qint64(3000) << qint64(5000 - 3000 + 700);
        // By card the prior 700 is left out, so 5000 - 3000 = 2000. For a payment that is not new,
        // the stored 123 comes back whatever was applied.
        QTest::newRow("by card: no prior balance") << true << 1 << true << qint64(3000) << qint64(2000);
        QTest::newRow("existing keeps its stored amount") << false << 1 << false << qint64(3000) << qint64(123);
    }
    void unapplied()
    {
        QFETCH(bool, isNew);
        QFETCH(int, payType);
        QFETCH(bool, byCard);
        QFETCH(qint64, applied);
        // The dataset stays empty because UpdateTotals is expected to work from the totals
        // assigned below, not from rows.
        TClientDataSet none;
        TPaymentApplyList a(none);
        a.TotalApplied = applied;
        a.BookingTotal = 10000;
        a.PriorUnapplied = 700;
        a.UpdateTotals(isNew, payType, byCard, 5000, 123);
        QTEST(a.TotalUnapplied, "unapplied");
        QCOMPARE(a.TotalOpen(), 10000 - applied);
        // For the second table row this gives 10000 - 3000 - 2700 = 4300. For the first, the
        // negative unapplied amount raises the balance to 10000 + 4300 = 14300.
        QCOMPARE(a.BalanceDue(), 10000 - applied - a.TotalUnapplied);
    }
};

QTEST_GUILESS_MAIN(tst_PaymentApplyList)
#include "tst_PaymentApplyList.moc"
