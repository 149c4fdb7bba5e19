/*
 * Saves payments through the server payment module on each test engine, voids them again and reads
 * the tables back with SQL to see what changed. One shared fixture holds the databases, and init()
 * resets the records before every data row, so a test may count whole tables and reuse fixed keys.
 * A test opens a session, hands it to a payment module, saves through the fixture and adds by
 * direct SQL whatever else the case needs. Records() turns bookings, invoices and balances into
 * text, so that the state before and after a void can be compared in one step.
 */
#include "PaymentRecordFixture.h"

// The void of a saved payment: the refusals and questions beforehand, what
// it takes back, and that a save followed by its void leaves the records as
// they were.
class tst_PaymentVoid : public QObject
{
    Q_OBJECT

    TPaymentRecordFixture m_f;

    QString Text(TSqlEngine E, const QString &Sql) { return m_f.Dbs.Texts(E, Sql); }
    void Exec(TSqlEngine E, const QString &Sql) { m_f.Dbs.Exec(E, Sql); }

    // Bookings, invoices and balances, as one text.
    QString Records(TSqlEngine E)
    {
        // Each query is ordered by its key, so two snapshots differ only when a value differs. The
        // coalesce makes a null balance and a balance of 0 read the same: a void that leaves 0
        // where the profile began with null still counts as restored.
        return Text(E, QStringLiteral("select ClientPayStatus_LinkCode || VendorPayStatus_LinkCode || ClientPaidByCC from "
                                      "Booking order by BookingNo")) +
               QLatin1Char('|') +
               Text(E, QStringLiteral("select PayStatus_LinkCode || PartPayAmt from Invoice where InvoiceNo in (1000, 2000) "
                                      "order by InvoiceNo")) +
               QLatin1Char('|') +
               Text(E, QStringLiteral("select coalesce(UnappliedBalance, 0) from Profile where Agency_LinkNo=1 order by ProfileNo"));
    }

private slots:
    // The databases are made once for the whole class; only their records are renewed between
    // rows.
    void initTestCase() { m_f.Create(QStringLiteral("paymentvoid")); }
    void cleanupTestCase() { m_f.Dbs.Clear(); }
    void init()
    {
        // Qt Test calls init() before each data row, not just before each test function. Both
        // engines are reset although a row uses only one of them.
        for (TSqlEngine e : TestDatabases::Engines())
            m_f.ResetRecords(e);
    }

    // The setup column holds either an SQL statement or the marker "card", which refusals()
    // handles itself. An empty error means that the void must go through.
    void refusals_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("error");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // This row and the next fix the edge of the closed period: an EOPDate of 2026-06-01
            // refuses the void and 2026-05-31 lets it pass, so the closing date itself counts as
            // closed.
            QTest::newRow(qPrintable(n + " closed on its date"))
                << e << "update VESKO_Global set EOPDate='2026-06-01' where Agency_LinkNo=1"
                << "Cannot Void. Payment is in a closed End-Of-Period.";
            QTest::newRow(qPrintable(n + " closed the day before"))
                << e << "update VESKO_Global set EOPDate='2026-05-31' where Agency_LinkNo=1" << "";
            // The update has a row to hit only because refusals() inserts its journal entry before
            // it runs the setup.
            QTest::newRow(qPrintable(n + " posted entry"))
                << e << "update JE set PostDate='2026-06-02'" << "Cannot Void. Journal Entry Is Posted.";
            // The payment number is not known while the rows are being built, so the statement
            // selects it from Payment, which holds a single payment when the setup runs.
            QTest::newRow(qPrintable(n + " deposited"))
                << e << "insert into DepositDtl (Agency_LinkNo, Deposit_LinkNo, Receipt_LinkNo) select 1, 5, PaymentNo from Payment"
                << "Cannot Void. Payment Is Linked To A Bank Deposit";
            QTest::newRow(qPrintable(n + " card paid with vendor payment"))
                << e << "card" << "Need To Void The Vendor Payment first For CC Client Payment.";
        }
    }
    void refusals()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, setup);
        QFETCH(QString, error);
        auto session = m_f.Session(engine);
        // The module is declared after the session whose pointer it is given, so it is destroyed
        // first. The other tests keep the same order.
        TdmServerPayment m;
        m.SetDatabaseDM(session.get());
        const bool card = setup == QLatin1String("card");
        // One detail takes the whole 10000, so nothing of the payment stays unapplied. The card
        // case differs only in pay method 3 and a filled CKCCNo.
        const qint64 no = m_f.Save(m, {{"PayMethod_LinkNo", card ? 3 : 1}, {"CKCCNo", card ? "4111111111111111" : ""},
                                       {"Amount", 10000}},
                                   {{{"Invoice_LinkNo", 1000}, {"Booking_LinkNo", 1001}, {"Amount", 10000}}});
        QVERIFY(no > 0);
        // The entry is written by SQL and then linked to the payment. It has to be there before
        // the setup, which may post it, and its disappearance below shows that a void also deletes
        // the payment's journal entry.
        Exec(engine, QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate) values (77, 1, 1, "
                                    "'2026-06-01')"));
        // Without a where clause this links every payment, so it must run while the client payment
        // is the only one.
        Exec(engine, QStringLiteral("update Payment set JERecord_LinkNo=77"));
        // The card case needs a second payment instead of a statement: 9000 paid out to vendor 200
        // for the same invoice and booking. The payment carries a negative amount, its detail a
        // positive one. While it exists, the client's card payment cannot be voided.
        if (card)
            m_f.Save(m, {{"PayType_LinkNo", 2}, {"Amount", -9000}, {"Profile_LinkNo", 200}, {"ProfileType_LinkCode", "V"}},
                     {{{"Invoice_LinkNo", 1000}, {"Booking_LinkNo", 1001}, {"Amount", 9000}}});
        else
            Exec(engine, setup);
        // Taken after the setup, so the comparison at the end sees only what the refused void
        // itself might have changed.
        const QString before = Records(engine);
        // The marker text shows that the check leaves the message alone both when it raises and
        // when it has nothing to ask.
        QString msg = QStringLiteral("untouched");
        // RaisedText gives the text of the raised error, or an empty string when nothing is
        // raised, so one comparison serves the refused rows and the passing one.
        QCOMPARE(RaisedText([&] { m.CheckVoidPayment(no, msg); }), error);
        QCOMPARE(msg, QStringLiteral("untouched"));
        // The void is called directly and must refuse with the same text as the check: it does not
        // rely on the caller having asked first.
        QCOMPARE(RaisedText([&] { m.VoidPayment(no, false); }), error);
        // With false as its second argument a successful void deletes the payment row. A refused
        // one must leave the row and all the records of the snapshot in place.
        if (error.isEmpty()) {
            QCOMPARE(Text(engine, QStringLiteral("select count(*) from Payment where PaymentNo=%1").arg(no)), QStringLiteral("0"));
            QCOMPARE(Text(engine, QStringLiteral("select count(*) from JE")), QStringLiteral("0"));
        } else {
            QCOMPARE(Text(engine, QStringLiteral("select count(*) from Payment where PaymentNo=%1").arg(no)), QStringLiteral("1"));
            QCOMPARE(Records(engine), before);
        }
    }

    // The rows fix which question wins when several apply: cleared before partial, partial before
    // agent paid. Each row after the first drops the condition that won in the row above, down to
    // no question at all.
    void questions_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<bool>("partial");
        QTest::addColumn<bool>("agentPaid");
        QTest::addColumn<QString>("question");
        const QString cleared = QStringLiteral("Payment Has Been Marked Cleared.  Do You Still Want To Void?");
        const QString partial = QStringLiteral("This Payment Represents A Partial Payment For One Or More Invoices.  Are You "
                                               "Sure You Want To Void?");
        const QString agent = QStringLiteral("Agent Has Been Paid. Are You Sure You Want To Void?");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " cleared and partial")) << e << true << true << true << cleared;
            QTest::newRow(qPrintable(n + " partial")) << e << false << true << true << partial;
            QTest::newRow(qPrintable(n + " agent paid")) << e << false << false << true << agent;
            QTest::newRow(qPrintable(n + " none")) << e << false << false << false << "";
        }
    }
    void questions()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, cleared);
        QFETCH(bool, partial);
        QFETCH(bool, agentPaid);
        QFETCH(QString, question);
        auto session = m_f.Session(engine);
        TdmServerPayment m;
        m.SetDatabaseDM(session.get());
        QList<QVariantMap> details{{{"Invoice_LinkNo", 1000}, {"Booking_LinkNo", 1001}, {"Amount", 5000}}};
        // Invoice 1000 receives 5000 in every row; it is the further 5000 on invoice 2000 that
        // brings up the partial payment question.
        if (partial)
            details << QVariantMap{{"Invoice_LinkNo", 2000}, {"Amount", 5000}};
        const qint64 no = m_f.Save(m, {{"Amount", 10000}}, details);
        QVERIFY(no > 0);
        if (cleared)
            Exec(engine, QStringLiteral("update Payment set DateCleared='2026-06-05'"));
        // The agent booking is inserted in every row and only its DatePaid changes, so the last
        // row shows that an unpaid agent booking asks nothing.
        Exec(engine, QStringLiteral("insert into AgentBkg (AgentBkgNo, Agency_LinkNo, Booking_LinkNo, Invoice_LinkNo, "
                                    "Agent_LinkNo, Amount, DatePaid) values (1, 1, 1001, 1000, 300, 100, %1)")
                         .arg(agentPaid ? QStringLiteral("'2026-06-03'") : QStringLiteral("null")));
        QString msg;
        // The return value says whether there is something to ask, and msg holds the question.
        // When there is none, the result is false and msg stays empty.
        QCOMPARE(m.CheckVoidPayment(no, msg), !question.isEmpty());
        QCOMPARE(msg, question);
    }

    void tracking_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("track");
        for (TSqlEngine e : TestDatabases::Engines()) {
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QStringLiteral(" tracked"))) << e << true;
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QStringLiteral(" deleted"))) << e << false;
        }
    }
    // Voids the same payment with and without tracking. Tracked, the row stays with its amounts at
    // zero; untracked, the row is gone.
    void tracking()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, track);
        auto session = m_f.Session(engine);
        TdmServerPayment m;
        m.SetDatabaseDM(session.get());
        // Saved without details, so the whole 10000 goes to the client's unapplied balance, which
        // the void must bring back to 0 in both modes.
        const qint64 no = m_f.Save(m, {{"Amount", 10000}, {"EquivAmount", 10000}, {"AppExCr", 10000}, {"CKCCNo", "55"}});
        Exec(engine, QStringLiteral("update Payment set DateCleared='2026-06-05'"));
        QCOMPARE(Text(engine, QStringLiteral("select UnappliedBalance from Profile where ProfileNo=100")), QStringLiteral("10000"));
        QVERIFY(m.VoidPayment(no, track));
        // One text covers all the fields. The tracked row reads 0:0:0:Y:none:55: amounts zeroed,
        // marked voided, the cleared date removed and CKCCNo kept. The coalesce gives the null
        // date a visible word. Once the row is deleted the query finds nothing and the text is
        // empty.
        QCOMPARE(Text(engine, QStringLiteral("select Amount || ':' || EquivAmount || ':' || AppExCr || ':' || Voided || ':' || "
                                             "coalesce(cast(DateCleared as varchar(30)), 'none') || ':' || CKCCNo from Payment")),
                 track ? QStringLiteral("0:0:0:Y:none:55") : QString());
        // An unapplied 100.00 leaves the client's balance.
        QCOMPARE(Text(engine, QStringLiteral("select UnappliedBalance from Profile where ProfileNo=100")), QStringLiteral("0"));
    }

    void depositFreesReceipts_data() { EngineRows(); }
    void depositFreesReceipts()
    {
        QFETCH(TSqlEngine, engine);
        auto session = m_f.Session(engine);
        TdmServerPayment m;
        m.SetDatabaseDM(session.get());
        const qint64 receipt = m_f.Save(m, {{"Amount", 2500}});
        // A deposit is itself a payment, of type 3 and without a profile. NewPayment only prepares
        // it, so that the receipt can be added to its nested detail set before Apply writes both.
        auto deposit = m_f.NewPayment(m, {{"PayType_LinkNo", 3}, {"Amount", 2500}, {"Profile_LinkNo", QVariant()},
                                          {"ProfileType_LinkCode", QVariant()}});
        // The deposit has no known number at this point, so its detail carries -1. The real number
        // is read back from the table after Apply.
        m_f.AddRow(Nested(*deposit, "DepositDtlQuery"), {{"Deposit_LinkNo", -1}, {"Receipt_LinkNo", receipt}});
        QCOMPARE(m_f.Apply(m, *deposit), QString());
        const qint64 depositNo = Text(engine, QStringLiteral("select PaymentNo from Payment where PayType_LinkNo=3")).toLongLong();
        // The order of the voids is the point here: the receipt is refused while a deposit holds
        // it, the deposit's void removes the link but leaves the receipt's 2500 alone, and then
        // the same receipt can be voided.
        QCOMPARE(RaisedText([&] { m.VoidPayment(receipt, true); }), QStringLiteral("Cannot Void. Payment Is Linked To A Bank Deposit"));
        QVERIFY(m.VoidPayment(depositNo, true));
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from DepositDtl")), QStringLiteral("0"));
        QCOMPARE(Text(engine, QStringLiteral("select Amount from Payment where PaymentNo=%1").arg(receipt)), QStringLiteral("2500"));
        QVERIFY(m.VoidPayment(receipt, false));
    }

    void paidRecordsOpenAgain_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("profileType");
        for (TSqlEngine e : TestDatabases::Engines())
            for (const char *t : {"C", "V", "A", "O"})
                QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QLatin1Char(' ') + QLatin1String(t))) << e << t;
    }
    // Links the payment to an agent booking, an agent adjustment and a payable whatever its
    // profile type, then checks that the void frees only those that belong to that type: the agent
    // rows for A, the payable for O, and none of the three for C and V.
    void paidRecordsOpenAgain()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, profileType);
        auto session = m_f.Session(engine);
        TdmServerPayment m;
        m.SetDatabaseDM(session.get());
        // Taken before the save, unlike in refusals(), because here the save and its void together
        // must change nothing.
        const QString before = Records(engine);
        const QMap<QString, int> profiles{{"C", 100}, {"V", 200}, {"A", 300}, {"O", 400}};
        const bool received = profileType == QLatin1String("C");
        QList<QVariantMap> details;
        // Only clients and vendors pay invoices here. Their details of 6000 and 3000 and the
        // unapplied 1000 in AppExCr add up to the payment's 10000.
        if (received || profileType == QLatin1String("V"))
            details = {{{"Invoice_LinkNo", 1000}, {"Booking_LinkNo", 1001}, {"Amount", 6000}},
                       {{"Invoice_LinkNo", 2000}, {"Amount", 3000}}};
        // Money from the client is type 1 with a positive amount; money paid out is type 2 with a
        // negative one.
        const qint64 no = m_f.Save(m, {{"PayType_LinkNo", received ? 1 : 2}, {"PayMethod_LinkNo", received ? 3 : 1},
                                       {"CKCCNo", received ? "4111111111111111" : ""},
                                       {"Amount", received ? 10000 : -10000}, {"AppExCr", 1000},
                                       {"Profile_LinkNo", profiles.value(profileType)}, {"ProfileType_LinkCode", profileType}},
                                   details);
        QVERIFY(no > 0);
        Exec(engine, QStringLiteral("insert into AgentBkg (AgentBkgNo, Agency_LinkNo, Booking_LinkNo, Agent_LinkNo, Amount, "
                                    "Payment_LinkNo, DatePaid) values (5, 1, 2001, 300, 100, %1, '2026-06-01')").arg(no));
        Exec(engine, QStringLiteral("insert into AgentAdjustment (AgentAdjNo, Agency_LinkNo, Profile_LinkNo, Amount, "
                                    "Payment_LinkNo, DatePaid) values (6, 1, 300, 200, %1, '2026-06-01')").arg(no));
        Exec(engine, QStringLiteral("insert into Payable (PayableNo, Agency_LinkNo, Profile_LinkNo, Amount, PayableStatus_LinkNo, "
                                    "Payment_LinkNo) values (7, 1, 400, 300, 2, %1)").arg(no));
        // Shows that the save did move the records. Without this the comparison after the void
        // could pass with nothing having happened.
        if (!details.isEmpty())
            QVERIFY(Records(engine) != before);
        QVERIFY(m.VoidPayment(no, false));
        QCOMPARE(Records(engine), before);
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from PayDtl")), QStringLiteral("0"));
        const bool agent = profileType == QLatin1String("A");
        // For an agent payment the link is cleared and reads as 0; for the other types the booking
        // still points to the payment number, although that payment is deleted.
        QCOMPARE(Text(engine, QStringLiteral("select coalesce(Payment_LinkNo, 0) from AgentBkg")),
                 agent ? QStringLiteral("0") : QString::number(no));
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from AgentAdjustment where DatePaid is null")),
                 agent ? QStringLiteral("1") : QStringLiteral("0"));
        // For type O the payable goes from status 2 back to 1 and loses its link, giving 1:0. For
        // the others it keeps status 2 and the payment number.
        QCOMPARE(Text(engine, QStringLiteral("select PayableStatus_LinkNo || ':' || coalesce(Payment_LinkNo, 0) from Payable")),
                 profileType == QLatin1String("O") ? QStringLiteral("1:0") : QStringLiteral("2:%1").arg(no));
    }

    void unknownPayment_data() { EngineRows(); }
    void unknownPayment()
    {
        QFETCH(TSqlEngine, engine);
        // This payment exists, but is saved in a session opened with 2. The block closes that
        // session before the default one is opened.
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
        // A number that no payment has and a number outside the session get the same answer, so
        // the error does not tell that the second one exists.
        for (qint64 no : {qint64(987654), other}) {
            QString msg;
            QCOMPARE(RaisedText([&] { m.CheckVoidPayment(no, msg); }), QStringLiteral("Payment not found"));
            QCOMPARE(RaisedText([&] { m.VoidPayment(no, false); }), QStringLiteral("Payment not found"));
        }
        // The payment of the other session is still there after both refused voids.
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Payment")), QStringLiteral("1"));
    }

    void voucherGoesWithTheVoid_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("otherPayment");
        for (TSqlEngine e : TestDatabases::Engines()) {
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QStringLiteral(" alone"))) << e << false;
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QStringLiteral(" paid by another"))) << e << true;
        }
    }
    void voucherGoesWithTheVoid()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, otherPayment);
        auto session = m_f.Session(engine);
        TdmServerPayment m;
        m.SetDatabaseDM(session.get());
        // The voucher fields make the save create an invoice as well, and Voucher_LinkNo on the
        // payment then holds its number.
        const qint64 no = m_f.Save(m, {{"Amount", 5000}, {"AppExCr", 5000}, {"Voucher_Type", 0}, {"Voucher_InvoiceNo", -1},
                                       {"Voucher_InvoiceNumber", 31}, {"Voucher_BranchNo", 1}, {"Voucher_ClientNo", 100}});
        QVERIFY(no > 0);
        const QString voucher = Text(engine, QStringLiteral("select Voucher_LinkNo from Payment"));
        QVERIFY(voucher.toLongLong() > 0);
        // A second payment of 100 on the voucher invoice is what blocks the void. It is fully
        // applied, so the client's unapplied balance stays at 5000.
        if (otherPayment)
            m_f.Save(m, {{"Amount", 100}}, {{{"Invoice_LinkNo", voucher.toLongLong()}, {"Amount", 100}}});
        const QString error = RaisedText([&] { m.VoidPayment(no, true); });
        if (otherPayment) {
            // The voucher cannot go, so neither does the payment's void.
            QCOMPARE(error, QStringLiteral("Invoice Has Been Paid -- Void Payment(s) First."));
            // An amount still at 5000 and no void mark show that nothing was half done. The
            // coalesce covers a Voided that is null.
            QCOMPARE(Text(engine, QStringLiteral("select Amount || coalesce(Voided, 'N') from Payment where PaymentNo=%1").arg(no)),
                     QStringLiteral("5000N"));
            QCOMPARE(Text(engine, QStringLiteral("select count(*) from Invoice where InvoiceNo=%1").arg(voucher)), QStringLiteral("1"));
            QCOMPARE(Text(engine, QStringLiteral("select UnappliedBalance from Profile where ProfileNo=100")), QStringLiteral("5000"));
        } else {
            QCOMPARE(error, QString());
            QCOMPARE(Text(engine, QStringLiteral("select count(*) from Invoice where InvoiceNo=%1").arg(voucher)), QStringLiteral("0"));
            // Tracking keeps the payment row, marked Y, while the voucher invoice is deleted
            // outright.
            QCOMPARE(Text(engine, QStringLiteral("select Voided from Payment")), QStringLiteral("Y"));
        }
    }
};

// Runs without a GUI application object, as nothing here opens a window. The moc file is included
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(tst_PaymentVoid)
#include "tst_PaymentVoid.moc"
