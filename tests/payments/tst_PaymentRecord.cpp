/*
 * Each test binds a TdmServerPayment to a session on one engine, saves or applies a payment record
 * through it, and then checks the stored rows with plain SQL that goes round the module. The data
 * functions supply the engine, so the same expectations are run against the different databases. A
 * test gets a payment number from Save or an error text from Apply, where an empty text means the
 * record was accepted. All tests share one fixture: its databases are created once, and its
 * records are put back before each data row, so the fixed booking, invoice and profile numbers can
 * be reused.
 */
#include "PaymentRecordFixture.h"

#include "foundation/translation/TranslationManager.h"

// Saving and reading payments through the first-generation payment module:
// the checks on a new or changed payment, card numbers, check numbers,
// deposits, and what a saved payment does to the bookings, invoices and
// balances it settles.
class tst_PaymentRecord : public QObject
{
    Q_OBJECT

    TPaymentRecordFixture m_f;

    // Several rows come back joined by commas, as in "1000,1000,2000", so a query that can return
    // more than one row needs an order by to compare reliably. Tests that check several columns at
    // once join them in the SQL itself.
    QString Text(TSqlEngine E, const QString &Sql) { return m_f.Dbs.Texts(E, Sql); }

    // Goes through the translation lookup instead of comparing with the English default directly,
    // so the expected text follows whatever the lookup returns for that name.
    static QString Translated(const char *Name, const char *Default)
    {
        return Translate::TranslationManager().LookupString(QString::fromLatin1(Name), QString::fromLatin1(Default));
    }

    // Counts the updates of invoices: the no-op update after a save shows
    // here. Made before any session holds the table.
    void CountInvoiceUpdates(TSqlEngine E)
    {
        // No key and no unique constraint: an invoice updated twice must leave two rows, because
        // the repeats are what the test counts.
        m_f.Dbs.Exec(E, QStringLiteral("create table T_InvoiceTouch (InvoiceNo bigint)"));
        if (E == TSqlEngine::Firebird) {
            // Firebird takes the trigger body inline. Position 99 puts it after triggers on the
            // same event that have a lower position.
            m_f.Dbs.Exec(E, QStringLiteral("create trigger T_INVOICE_TOUCH for Invoice active after update position 99 as "
                                           "begin insert into T_InvoiceTouch (InvoiceNo) values (new.InvoiceNo); end"));
        } else {
            // PostgreSQL needs a separate trigger function, and it has to exist before the trigger
            // that names it. The null it returns does no harm, since the result of a row trigger
            // that fires after the update is ignored.
            m_f.Dbs.Exec(E, QStringLiteral("create function t_invoice_touch() returns trigger language plpgsql as $$ begin "
                                           "insert into T_InvoiceTouch (InvoiceNo) values (new.InvoiceNo); return null; end $$"));
            m_f.Dbs.Exec(E, QStringLiteral("create trigger T_INVOICE_TOUCH after update on Invoice for each row execute "
                                           "function t_invoice_touch()"));
        }
    }

private slots:
    void initTestCase()
    {
        m_f.Create(QStringLiteral("paymentrecord"));
        // Comes after Create, because the log table and its trigger go into the databases made
        // there and refer to their Invoice table.
        for (TSqlEngine e : TestDatabases::Engines())
            CountInvoiceUpdates(e);
    }
    void cleanupTestCase() { m_f.Dbs.Clear(); }
    // Qt Test calls this before each data row, not just once for each test function. That is why
    // tests can expect absolute counts, such as 0 or 1 rows in Payment, whatever the row before
    // them saved.
    void init()
    {
        for (TSqlEngine e : TestDatabases::Engines())
            m_f.ResetRecords(e);
    }

    // The rule under test is that a code is unique within its agency. The same code in another
    // agency is accepted, and so is a second payment whose code is empty.
    void paymentCode_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("firstCode");
        QTest::addColumn<int>("firstAgency");
        QTest::addColumn<QString>("error");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " used in the agency")) << e << "R-1" << 1 << "Duplicate Payment Code";
            QTest::newRow(qPrintable(n + " used in another agency")) << e << "R-1" << 2 << "";
            QTest::newRow(qPrintable(n + " both empty")) << e << "" << 1 << "";
        }
    }
    void paymentCode()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, firstCode);
        QFETCH(int, firstAgency);
        QFETCH(QString, error);
        {
            // The session is declared before the module because the module is given a bare pointer
            // to it; locals are destroyed in reverse order, so the module goes first. The
            // enclosing block ends both before the second payment is made, so the duplicate has to
            // be found in the database and not in anything the first module still holds.
            auto session = m_f.Session(engine, firstAgency);
            TdmServerPayment m;
            m.SetDatabaseDM(session.get());
            QVERIFY(m_f.Save(m, {{"Code", firstCode}, {"Amount", 1000},
                                 {"Profile_LinkNo", firstAgency == 1 ? 100 : 900}}) > 0);
        }
        auto session = m_f.Session(engine);
        TdmServerPayment m;
        m.SetDatabaseDM(session.get());
        auto record = m_f.NewPayment(m, {{"Code", firstCode}, {"Amount", 2000}});
        QCOMPARE(m_f.Apply(m, *record), error);
        // Only agency 1 is counted. A refused duplicate leaves 1 row, the first payment. Two empty
        // codes in agency 1 give 2. When the first payment went to agency 2, only the second is
        // counted, which gives 1 again.
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Payment where Agency_LinkNo=1")),
                 QString::number(error.isEmpty() ? (firstAgency == 1 ? 2 : 1) : 1));
    }

    // The text in CKCCNo is turned into a numeric CheckNo only for a payment made (type 2) by
    // check (method 2), and only there are letters refused. A check received with "12A" is saved
    // with that text and an empty CheckNo, and cash with "77" likewise gets no CheckNo.
    void checkNumber_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("payType");
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("stored");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " check made, letters")) << e << 2 << 2 << "12A" << "CheckNo is not valid: 12A" << "";
            QTest::newRow(qPrintable(n + " check made, number")) << e << 2 << 2 << "1234" << "" << "1234";
            QTest::newRow(qPrintable(n + " check received, letters")) << e << 1 << 2 << "12A" << "" << "";
            QTest::newRow(qPrintable(n + " cash made")) << e << 2 << 1 << "77" << "" << "";
        }
    }
    void checkNumber()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, payType);
        QFETCH(int, method);
        QFETCH(QString, number);
        QFETCH(QString, error);
        QFETCH(QString, stored);
        auto session = m_f.Session(engine);
        TdmServerPayment m;
        m.SetDatabaseDM(session.get());
        // The sign of the amount follows the direction of the payment: -5000 for one made, 5000
        // for one received.
        auto record = m_f.NewPayment(m, {{"PayType_LinkNo", payType}, {"PayMethod_LinkNo", method}, {"CKCCNo", number},
                                         {"Amount", payType == 2 ? -5000 : 5000}, {"Profile_LinkNo", 200},
                                         {"ProfileType_LinkCode", "V"}});
        QCOMPARE(m_f.Apply(m, *record), error);
        if (!error.isEmpty()) {
            // A refused payment must leave nothing behind, so the table is still empty. The checks
            // further down need a stored row, hence the return.
            QCOMPARE(Text(engine, QStringLiteral("select count(*) from Payment")), QStringLiteral("0"));
            return;
        }
        QCOMPARE(Text(engine, QStringLiteral("select CheckNo from Payment")), stored);
        QCOMPARE(Text(engine, QStringLiteral("select CKCCNo from Payment")), number);
        // The search goes by CheckNo and not by the text: 1234 is found, while the cash payment's
        // 77 is not, although CKCCNo holds it. For "12A" toInt gives 0, which must not be found
        // either.
        QCOMPARE(m.FindCheckNo(1, number.toInt()), !stored.isEmpty());
    }

    // A check number may be used once for each bank. With 501 already saved, a second 501 is
    // refused at bank 1 and accepted at bank 2.
    void reusedCheckNumber_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("secondBank");
        QTest::addColumn<bool>("refused");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " same bank")) << e << 1 << true;
            QTest::newRow(qPrintable(n + " other bank")) << e << 2 << false;
        }
    }
    void reusedCheckNumber()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, secondBank);
        QFETCH(bool, refused);
        auto session = m_f.Session(engine);
        TdmServerPayment m;
        m.SetDatabaseDM(session.get());
        const QVariantMap check{{"PayType_LinkNo", 2}, {"PayMethod_LinkNo", 2}, {"CKCCNo", "501"}, {"Amount", -100},
                                {"Profile_LinkNo", 200}, {"ProfileType_LinkCode", "V"}};
        QVERIFY(m_f.Save(m, check) > 0);
        QVariantMap second = check;
        // The first check names no bank, so the "same bank" row relies on bank 1 being the one a
        // new payment gets by default. If that default changed, this row would no longer test a
        // duplicate.
        second.insert(QStringLiteral("Bank_LinkNo"), secondBank);
        auto record = m_f.NewPayment(m, second);
        QCOMPARE(m_f.Apply(m, *record), refused ? Translated("StrDuplicateCkNo", "Duplicate %STRCHECK% Number") : QString());
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Payment")), refused ? QStringLiteral("1") : QStringLiteral("2"));
    }

    // The column "masked" is the expected CCDataMasked, which tells how the number arrived and not
    // how it is stored. It is "Y" for a number that was masked when given and "N" for a full
    // number, even though the save masks that one itself.
    void cardNumber_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("masked");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " already masked")) << e << "VI 41-XXXX-1111" << "Y";
            QTest::newRow(qPrintable(n + " full number")) << e << "4111111111111111" << "N";
        }
    }
    void cardNumber()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, number);
        QFETCH(QString, masked);
        auto session = m_f.Session(engine);
        TdmServerPayment m;
        m.SetDatabaseDM(session.get());
        const qint64 no = m_f.Save(m, {{"PayMethod_LinkNo", 3}, {"CKCCNo", number}, {"Amount", 700}});
        QVERIFY(no > 0);
        QCOMPARE(Text(engine, QStringLiteral("select CCDataMasked from Payment")), masked);
        const QString stored = Text(engine, QStringLiteral("select CKCCNo from Payment"));
        // A number that arrives masked is kept unchanged, while a full one must equal the
        // session's own masking of it.
        QCOMPARE(stored, masked == QLatin1String("Y") ? number : session->MaskNo(number, true));
        // Not covered by the comparison above: if MaskNo ever returned its input unchanged, that
        // would still pass with the full number in the table.
        QVERIFY(!stored.contains(QLatin1String("4111111111111111")));
        // The enciphered companion holds the number as it was given.
        auto record = m_f.Read(m, no);
        QCOMPARE(session->DecryptField(*record->FieldByName(QStringLiteral("CKCCNoEncrypt"))), number);
        // Changing it rewrites all three together; the new full number is masked.
        record->Edit();
        record->FieldByName(QStringLiteral("CKCCNo"))->SetAsString(QStringLiteral("5500000000000004"));
        record->Post();
        QCOMPARE(m_f.Apply(m, *record), QString());
        QCOMPARE(Text(engine, QStringLiteral("select CKCCNo || '/' || CCDataMasked from Payment")),
                 session->MaskNo(QStringLiteral("5500000000000004"), true) + QStringLiteral("/N"));
        // Read afresh, so that the value deciphered comes from the database and not from the
        // record just edited.
        auto again = m_f.Read(m, no);
        QCOMPARE(session->DecryptField(*again->FieldByName(QStringLiteral("CKCCNoEncrypt"))), QStringLiteral("5500000000000004"));
    }

    void invoicesTouchedOncePerRun_data() { EngineRows(); }
    void invoicesTouchedOncePerRun()
    {
        QFETCH(TSqlEngine, engine);
        // Other tests save payments against invoices too, and updates they logged would be counted
        // here.
        m_f.Dbs.Exec(engine, QStringLiteral("delete from T_InvoiceTouch"));
        auto session = m_f.Session(engine);
        TdmServerPayment m;
        m.SetDatabaseDM(session.get());
        // Invoices A, B, A: only consecutive repeats are dropped.
        QVERIFY(m_f.Save(m, {{"Amount", 30000}},
                         {{{"Invoice_LinkNo", 1000}, {"Booking_LinkNo", 1001}, {"Amount", 10000}},
                          {{"Invoice_LinkNo", 2000}, {"Booking_LinkNo", 2001}, {"Amount", 10000}},
                          {{"Invoice_LinkNo", 1000}, {"Booking_LinkNo", 1002}, {"Amount", 10000}}}) > 0);
        // Invoice 1000 is logged twice because 2000 came between its two details. Dropping all
        // repeats would give "1000,2000", as would details in the order 1000, 1000, 2000. The sort
        // hides the order of the updates, so only their number is tested.
        QCOMPARE(Text(engine, QStringLiteral("select InvoiceNo from T_InvoiceTouch order by InvoiceNo")),
                 QStringLiteral("1000,1000,2000"));
    }

    // Follows one receipt through its life: it is saved, gathered by a deposit, refused to a
    // second deposit, partly locked against changes, and released when the deposit is deleted. The
    // steps build on each other, so their order matters.
    void deposits_data() { EngineRows(); }
    void deposits()
    {
        QFETCH(TSqlEngine, engine);
        auto session = m_f.Session(engine);
        TdmServerPayment m;
        m.SetDatabaseDM(session.get());
        const qint64 receipt = m_f.Save(m, {{"Amount", 2500}});
        QVERIFY(receipt > 0);
        // A deposit is itself a payment, of type 3. It has neither profile nor profile type, and
        // its receipts hang on it as nested detail rows.
        auto deposit = m_f.NewPayment(m, {{"PayType_LinkNo", 3}, {"Amount", 2500}, {"Profile_LinkNo", QVariant()},
                                          {"ProfileType_LinkCode", QVariant()}});
        // The deposit has no number yet, so -1 stands in for it. The save must replace it with the
        // real number in the stored detail, which the comparison with depositNo checks.
        m_f.AddRow(Nested(*deposit, "DepositDtlQuery"), {{"Deposit_LinkNo", -1}, {"Receipt_LinkNo", receipt}});
        QCOMPARE(m_f.Apply(m, *deposit), QString());
        const QString depositNo = Text(engine, QStringLiteral("select PaymentNo from Payment where PayType_LinkNo=3"));
        QCOMPARE(Text(engine, QStringLiteral("select Deposit_LinkNo from DepositDtl")), depositNo);

        // Read back: the deposit with its receipt's amount, the receipt with its deposit.
        auto read = m_f.Read(m, depositNo.toLongLong());
        // The detail was added without an amount, so the 2500 has to be looked up from the receipt
        // when the deposit is read.
        QCOMPARE(NestedRows::Column(Nested(*read, "DepositDtlQuery"), "Amount"), QStringLiteral("2500"));
        auto readReceipt = m_f.Read(m, receipt);
        QCOMPARE(readReceipt->FieldByName(QStringLiteral("Deposit_LinkNo"))->AsString(), depositNo);

        // A receipt is gathered by one deposit only.
        auto second = m_f.NewPayment(m, {{"PayType_LinkNo", 3}, {"Amount", 2500}, {"Profile_LinkNo", QVariant()},
                                         {"ProfileType_LinkCode", QVariant()}});
        m_f.AddRow(Nested(*second, "DepositDtlQuery"), {{"Deposit_LinkNo", -1}, {"Receipt_LinkNo", receipt}});
        QCOMPARE(m_f.Apply(m, *second), QStringLiteral("Receipt Is Already Linked To A Deposit"));

        // A deposited receipt keeps its amount and bank; other changes are saved.
        readReceipt->Edit();
        // Reuses the record read after the deposit was saved, so it already carries its
        // Deposit_LinkNo when the amount is changed.
        readReceipt->FieldByName(QStringLiteral("Amount"))->SetAsLargeInt(9999);
        readReceipt->Post();
        QCOMPARE(m_f.Apply(m, *readReceipt),
                 Translated("StrCannotModifyPaymentLinkedToDeposit",
                            "Cannot modify Amount or Bank Acct On Payment Linked to a Deposit"));
        // A new read is needed because readReceipt still holds the refused 9999; applying it again
        // with remarks added would be refused again.
        auto remarks = m_f.Read(m, receipt);
        remarks->Edit();
        remarks->FieldByName(QStringLiteral("Remarks"))->SetAsString(QStringLiteral("counted twice"));
        remarks->Post();
        QCOMPARE(m_f.Apply(m, *remarks), QString());
        // The amount is still 2500, so the refused change left no trace and only the remarks were
        // written.
        QCOMPARE(Text(engine, QStringLiteral("select Amount || ' ' || Remarks from Payment where PaymentNo=%1").arg(receipt)),
                 QStringLiteral("2500 counted twice"));

        // Deleting the deposit takes its details with it.
        m_f.Dbs.Exec(engine, QStringLiteral("delete from Payment where PaymentNo=%1").arg(depositNo));
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from DepositDtl")), QStringLiteral("0"));
    }

    // "statuses" lists the bookings of invoice 1000 in number order, each as client status, slash,
    // vendor status: "C/O,O/O" means that only the client side of 1001 changed. A null booking
    // applies the money to the invoice as a whole. No booking status changes then, and only a
    // client payment is added to the invoice's PartPayAmt.
    void applications_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("profileType");
        QTest::addColumn<QVariant>("booking");
        QTest::addColumn<QString>("statuses");
        QTest::addColumn<QString>("partPaid");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " client booking")) << e << "C" << QVariant(1001) << "C/O,O/O" << "0";
            QTest::newRow(qPrintable(n + " vendor booking")) << e << "V" << QVariant(1001) << "O/C,O/O" << "0";
            QTest::newRow(qPrintable(n + " client invoice")) << e << "C" << QVariant() << "O/O,O/O" << "4000";
            QTest::newRow(qPrintable(n + " vendor invoice")) << e << "V" << QVariant() << "O/O,O/O" << "0";
        }
    }
    void applications()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, profileType);
        QFETCH(QVariant, booking);
        QFETCH(QString, statuses);
        QFETCH(QString, partPaid);
        auto session = m_f.Session(engine);
        TdmServerPayment m;
        m.SetDatabaseDM(session.get());
        const bool vendor = profileType == QLatin1String("V");
        // The payment of 5000 splits into 4000 applied to the invoice and 1000 in AppExCr. For a
        // vendor only the payment amount turns negative; the detail and AppExCr stay positive, and
        // the 1000 ends up in the vendor's UnappliedBalance just as it does in the client's.
        QVERIFY(m_f.Save(m, {{"PayType_LinkNo", vendor ? 2 : 1}, {"Amount", vendor ? -5000 : 5000}, {"AppExCr", 1000},
                             {"Profile_LinkNo", vendor ? 200 : 100}, {"ProfileType_LinkCode", profileType}},
                         {{{"Invoice_LinkNo", 1000}, {"Booking_LinkNo", booking}, {"Amount", 4000}}}) > 0);
        QCOMPARE(Text(engine, QStringLiteral("select ClientPayStatus_LinkCode || '/' || VendorPayStatus_LinkCode from Booking "
                                             "where Invoice_LinkNo=1000 order by BookingNo")),
                 statuses);
        QCOMPARE(Text(engine, QStringLiteral("select PartPayAmt from Invoice where InvoiceNo=1000")), partPaid);
        // The detail was given no profile type of its own; the stored row must show that of its
        // payment.
        QCOMPARE(Text(engine, QStringLiteral("select ProfileType_LinkCode from PayDtl")), profileType);
        QCOMPARE(Text(engine, QStringLiteral("select UnappliedBalance from Profile where ProfileNo=%1").arg(vendor ? 200 : 100)),
                 QStringLiteral("1000"));
    }

    // A payment with details needs a profile type, because the details take theirs from it.
    // Without details it may be empty, as the deposits test shows. The refusal comes with nothing
    // stored, neither payment nor detail.
    void detailNeedsProfileType_data() { EngineRows(); }
    void detailNeedsProfileType()
    {
        QFETCH(TSqlEngine, engine);
        auto session = m_f.Session(engine);
        TdmServerPayment m;
        m.SetDatabaseDM(session.get());
        auto record = m_f.NewPayment(m, {{"Amount", 100}, {"ProfileType_LinkCode", QVariant()}},
                                     {{{"Invoice_LinkNo", 1000}, {"Amount", 100}}});
        QCOMPARE(m_f.Apply(m, *record), QStringLiteral("Payment ProfileType_LinkCode Not Specified"));
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Payment")), QStringLiteral("0"));
    }

    // Pay details added under a saved cash payment are not marked paid by
    // card because the module saved a card payment before.
    void paidByCardFromOwnPayment_data() { EngineRows(); }
    void paidByCardFromOwnPayment()
    {
        QFETCH(TSqlEngine, engine);
        auto session = m_f.Session(engine);
        TdmServerPayment m;
        m.SetDatabaseDM(session.get());
        // The order is the point here: the cash payment is saved first, the card payment second,
        // and then the cash payment is changed through the same module. Anything the module kept
        // from the card payment would show up in that last step.
        const qint64 cash = m_f.Save(m, {{"Amount", 10000}});
        QVERIFY(m_f.Save(m, {{"PayMethod_LinkNo", 3}, {"CKCCNo", "4111111111111111"}, {"Amount", 10000}},
                         {{{"Invoice_LinkNo", 1000}, {"Booking_LinkNo", 1001}, {"Amount", 10000}}}) > 0);
        // Makes sure that the card payment did set the flag; otherwise the "N" expected below
        // would prove nothing.
        QCOMPARE(Text(engine, QStringLiteral("select ClientPaidByCC from Booking where BookingNo=1001")), QStringLiteral("Y"));
        auto record = m_f.Read(m, cash);
        // Added to a payment that already exists, so the row carries the real payment number,
        // while -1 marks the detail as new.
        m_f.AddRow(Nested(*record, "PayDtlQuery"), {{"PayDtlNo", -1}, {"Payment_LinkNo", cash}, {"Invoice_LinkNo", 1000},
                                                    {"Booking_LinkNo", 1002}, {"Amount", 10000},
                                                    {"ProfileType_LinkCode", "C"}});
        QCOMPARE(m_f.Apply(m, *record), QString());
        // "NC" is the flag "N" followed by the client status "C": the booking was paid, but not by
        // card.
        QCOMPARE(Text(engine, QStringLiteral("select ClientPaidByCC || ClientPayStatus_LinkCode from Booking where BookingNo=1002")),
                 QStringLiteral("NC"));
    }

    // A payment's method marks every client booking it pays, however many,
    // and no other booking.
    void cardPaidFlagOfEveryBooking_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("bookings");
        QTest::addColumn<int>("payMethod");
        // Holds an SQL literal that is pasted into an update, so text values carry their own
        // quotes and null can be given too. Each row starts from a flag other than the one
        // expected, so a booking that the save skips is noticed.
        QTest::addColumn<QString>("before");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Work done in groups of 200 bookings would meet a single booking, exactly one full
            // group, one booking over, and two full groups with 50 left.
            QTest::newRow(qPrintable(n + " one booking, card")) << e << 1 << 3 << "'N'";
            QTest::newRow(qPrintable(n + " 200 bookings, card, no flag before")) << e << 200 << 3 << "null";
            QTest::newRow(qPrintable(n + " 201 bookings, cash")) << e << 201 << 1 << "'Y'";
            QTest::newRow(qPrintable(n + " 450 bookings, card")) << e << 450 << 3 << "'N'";
        }
    }
    void cardPaidFlagOfEveryBooking()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, bookings);
        QFETCH(int, payMethod);
        QFETCH(QString, before);
        // Bookings 1001 and 1002 are there already, so 200 bookings means adding 1003 to 1200, and
        // for one booking the loop does not run at all.
        for (int b = 1003; b <= 1000 + bookings; ++b)
            m_f.Dbs.Exec(engine, QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, "
                                                "Vendor_LinkNo, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, "
                                                "TotalFare) values (:B, 1, 1000, 200, 'O', 'O', 10000)"),
                         {{QStringLiteral("B"), b}});
        // Has no where clause on purpose and comes after the inserts, so that the new bookings and
        // those the payment does not touch start with the same flag.
        m_f.Dbs.Exec(engine, QStringLiteral("update Booking set ClientPaidByCC=%1").arg(before));
        auto session = m_f.Session(engine);
        TdmServerPayment m;
        m.SetDatabaseDM(session.get());
        QList<QVariantMap> details;
        // One detail of 100 for each booking, which matches the payment total: 450 bookings make
        // 45000.
        for (int b = 1001; b <= 1000 + bookings; ++b)
            details << QVariantMap{{QStringLiteral("Invoice_LinkNo"), 1000}, {QStringLiteral("Booking_LinkNo"), b},
                                   {QStringLiteral("Amount"), 100}};
        QVariantMap payment{{QStringLiteral("PayMethod_LinkNo"), payMethod}, {QStringLiteral("Amount"), 100 * bookings}};
        if (payMethod == 3)
            payment.insert(QStringLiteral("CKCCNo"), QStringLiteral("4111111111111111"));
        QVERIFY(m_f.Save(m, payment, details) > 0);
        const QString flag = payMethod == 3 ? QStringLiteral("Y") : QStringLiteral("N");
        // Paid bookings run from 1001 to 1000 + bookings. The highest here is 1450, well below
        // booking 2001 of the other invoice; a row with more than 1000 bookings would run into it.
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Booking where Invoice_LinkNo=1000 and "
                                             "ClientPaidByCC='%1' and BookingNo<=%2")
                                  .arg(flag)
                                  .arg(1000 + bookings)),
                 QString::number(bookings));
        // Unpaid bookings keep theirs: 1002 when only 1001 is paid, and 2001.
        const QString kept = before == u"null" ? QStringLiteral("-") : before.mid(1, 1);
        QCOMPARE(Text(engine, QStringLiteral("select coalesce(ClientPaidByCC, '-') from Booking where BookingNo>%1 "
                                             "order by BookingNo")
                                  .arg(1000 + bookings)),
                 bookings == 1 ? kept + u',' + kept : kept);
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from PayDtl")), QString::number(bookings));
    }

    // A payment of another agency must look just like one that does not exist: both reads give an
    // empty record and no error.
    void readsOnlyItsAgency_data() { EngineRows(); }
    void readsOnlyItsAgency()
    {
        QFETCH(TSqlEngine, engine);
        qint64 other = 0;
        {
            auto session = m_f.Session(engine, 2);
            TdmServerPayment m;
            m.SetDatabaseDM(session.get());
            other = m_f.Save(m, {{"Amount", 100}, {"Profile_LinkNo", 900}});
        }
        auto session = m_f.Session(engine);
        TdmServerPayment m;
        m.SetDatabaseDM(session.get());
        // Checked before the reads, because a failed save would make the empty result below
        // meaningless.
        QVERIFY(other > 0);
        QVERIFY(m_f.Read(m, other)->IsEmpty());
        QVERIFY(m_f.Read(m, 987654)->IsEmpty());
        const qint64 own = m_f.Save(m, {{"Amount", 100}, {"InvoiceRef", "INV-7"}},
                                    {{{"Invoice_LinkNo", 1000}, {"Amount", 100}}});
        auto read = m_f.Read(m, own);
        QCOMPARE(read->FieldByName(QStringLiteral("ProfileType_LinkCode"))->AsString(), QStringLiteral("C"));
        QCOMPARE(NestedRows::Column(Nested(*read, "PayDtlQuery"), "Invoice_LinkNo"), QStringLiteral("1000"));
        // The first argument is the payment to leave out of the search. With -1 none is left out
        // and INV-7 is found; with the payment's own number its reference does not count as a
        // duplicate, so it can be saved again unchanged.
        QVERIFY(m.CheckDupeInvoiceRef(-1, QStringLiteral("INV-7"), 100));
        QVERIFY(!m.CheckDupeInvoiceRef(own, QStringLiteral("INV-7"), 100));
    }

    void insertPay_data() { EngineRows(); }
    void insertPay()
    {
        QFETCH(TSqlEngine, engine);
        auto session = m_f.Session(engine);
        TdmServerPayment m;
        m.SetDatabaseDM(session.get());
        // InsertPay writes within a transaction that the caller starts and ends, unlike Save,
        // after which the other tests find their rows stored at once.
        m.StartTransaction(QStringLiteral("RecNo"));
        const QDateTime day(QDate(2026, 3, 2), QTime());
        const qint64 a = m.InsertPay(2, -4500, 1, day, 2, 200, QStringLiteral("rent"), QStringLiteral("88"), QString(),
                                     QStringLiteral("OFFICE"), -1);
        const qint64 b = m.InsertPay(1, 300, 1, day, 1, 100, QString(), QString(), QStringLiteral("S"), QString(), 4);
        QVERIFY(a > 0 && b > a);
        // Both calls have already returned their numbers, yet a reader outside the transaction
        // sees no payment until the commit.
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Payment")), QStringLiteral("0"));
        m.CommitTransaction();
        // ConvRate and EquivAmount are not passed in: InsertPay fills them, with EquivAmount equal
        // to the amount, -4500. The coalesce is needed because joining a null with || makes the
        // whole text null.
        QCOMPARE(Text(engine, QStringLiteral("select PaymentNo || ':' || CheckNo || ':' || ConvRate || ':' || EquivAmount || "
                                             "':' || PaymentGroup || ':' || coalesce(Branch_LinkNo, -1) from Payment "
                                             "where PaymentNo=%1").arg(a)),
                 QStringLiteral("%1:88:10000:-4500:OFFICE:-1").arg(a));
        // The second payment was given no check number, so CheckNo reads as -1 here, followed by
        // "S" and branch 4.
        QCOMPARE(Text(engine, QStringLiteral("select coalesce(CheckNo, -1) || SubmitTo_LinkCode || Branch_LinkNo from Payment "
                                             "where PaymentNo=%1").arg(b)),
                 QStringLiteral("-1S4"));
        m.StartTransaction(QStringLiteral("RecNo"));
        // InsertPay reports a bad check number by raising it, where Apply returns the text. The
        // transaction is still open afterwards, so the caller has to roll it back.
        QCOMPARE(RaisedText([&] { m.InsertPay(2, -1, 1, day, 2, 200, QString(), QStringLiteral("X1"), QString(), QString(), -1); }),
                 QStringLiteral("CheckNo is not valid: X1"));
        m.RollbackTransaction();
    }
};

// Runs without a GUI application, so no display is needed. The class with Q_OBJECT is defined in a
// source file and not in a header, which is why its generated moc code is included after it.
QTEST_GUILESS_MAIN(tst_PaymentRecord)
#include "tst_PaymentRecord.moc"
