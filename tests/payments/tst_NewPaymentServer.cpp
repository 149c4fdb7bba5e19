/*
 * Calls the server payment module directly, with no client module in between. A test builds a
 * record in a client dataset, sends its changes as JSON through Save, and compares the tables
 * afterwards by SQL. SaveOne prepares a stored payment in a session of its own, and the behaviour
 * under test usually runs in a second session with the wanted permission level. New rows carry
 * negative temporary keys, which details use to name their payment until the server gives real
 * ones. The databases live for the whole run, so Seed comes first in each test.
 */
#include "../setup/SetupFixture.h"

#include "database/permissions/KDVUserPermissions.h"
#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "payments/server/TdmServerNewPayment.h"

// The newer payment module on each engine, saved through its JSON apply:
// what a save does to the bookings, invoices and balances it settles and
// what its void takes back, the refusals of a save and of a void, the
// void's questions, and what each payment permission level lets through.
class tst_NewPaymentServer : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // The level goes straight into the session's permissions, so no user rows are needed. Invoice
    // permission stays at 2, which leaves the payment level as the one that varies.
    std::unique_ptr<TBaseDatabaseDataModule> Session(TSqlEngine E, int Level = 2)
    {
        // Counts on over the whole run, so no two sessions share an alias: NEWPAY1, NEWPAY2 and so
        // on, even when SaveOne and the test itself open one for the same engine.
        static int aliasNo = 0;
        auto s = m_dbs(E).NewSession(QStringLiteral("NEWPAY%1").arg(++aliasNo), 1);
        s->KDVUserPermissions().PaymentPermissions = Level;
        s->KDVUserPermissions().InvoicePermissions = 2;
        return s;
    }
    // Rows are joined by commas, and a query that finds no row gives an empty text. Several
    // columns are put together in the SQL itself.
    QString Texts(TSqlEngine E, const QString &Sql) { return m_dbs.Texts(E, Sql); }

    // Bank 1; client 100, vendor 200 and agent 300; invoice 10 with bookings 11 and
    // 12, open on both sides; invoice 20 without bookings.
    void Seed(TSqlEngine E)
    {
        // Vesko_Global and Bank_CheckNo are emptied as well: an end-of-period date or a last check
        // number left by one test would change what the next one may save or void.
        for (const char *t : {"PayDtl", "DepositDtl", "AttachmentPayment", "JEDtl", "JE", "Payment", "AgentBkg",
                              "Booking", "Invoice", "Profile", "Vesko_Global", "Bank_CheckNo", "Bank"})
            m_dbs.Exec(E, QStringLiteral("delete from %1").arg(QLatin1String(t)));
        // Invoice 10 is settled through its bookings, invoice 20 directly. That gives the tests
        // both kinds of application, one closing a booking and one adding to an invoice's
        // PartPayAmt.
        m_dbs.ExecAll(
            E, {QStringLiteral("insert into Bank (BankNo, Agency_LinkNo) values (1, 1)"),
                QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, UnappliedBalance) "
                               "values (100, 1, 'C', 0)"),
                QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, UnappliedBalance) "
                               "values (200, 1, 'V', 0)"),
                QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, UnappliedBalance) "
                               "values (300, 1, 'A', 0)"),
                QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Client_LinkNo, "
                               "PayStatus_LinkCode, InvoiceType_LinkCode, PartPayAmt) values (10, 1, 510, 100, 'O', "
                               "'S', 0)"),
                QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Client_LinkNo, "
                               "PayStatus_LinkCode, InvoiceType_LinkCode, PartPayAmt) values (20, 1, 520, 100, 'O', "
                               "'S', 0)"),
                QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, TotalFare, "
                               "ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, ClientPaidByCC) values (11, 1, 10, "
                               "15000, 'O', 'O', 'N')"),
                QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, TotalFare, "
                               "ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, ClientPaidByCC) values (12, 1, 10, "
                               "9000, 'O', 'O', 'N')")});
    }

    // The cast is unchecked, so Name must be a dataset field. The rows reached are those of the
    // parent's current record, so the parent must stand on the right row.
    static TClientDataSet &Nested(TDataSet &Ds, const char *Name)
    {
        return *static_cast<TDataSetField *>(Ds.FieldByName(QString::fromLatin1(Name)))->NestedDataSet();
    }
    static void AddRow(TClientDataSet &Ds, const QVariantMap &Values)
    {
        Ds.Append();
        for (auto it = Values.cbegin(); it != Values.cend(); ++it)
            Ds.FieldByName(it.key())->SetValue(it.value());
        Ds.Post();
    }
    // The module's record: empty for a new payment, else as read.
    static std::unique_ptr<TClientDataSet> Record(TdmServerNewPayment &M, qint64 RecNo = -1)
    {
        auto record = std::make_unique<TClientDataSet>();
        // A negative number asks for the empty record structure through GetData, while a real one
        // is loaded into the module's own dataset and copied from there.
        if (RecNo < 0) {
            record->CopyDataFrom(M.GetData(nullptr));
        } else {
            M.LoadRecordData(RecNo);
            record->CopyDataFrom(M.MainCDSQuery());
        }
        // The change log is emptied and then switched on, so the delta sent by Save holds just
        // what the test does from here on. A loaded payment would otherwise risk being sent as if
        // it were new.
        record->MergeChangeLog();
        record->SetLogChanges(true);
        return record;
    }
    // A client cash receipt of 100.00 on 2026-06-01 unless Values say
    // otherwise.
    static void AddPayment(TClientDataSet &Rec, qint64 Key, const QVariantMap &Values)
    {
        // These defaults make a valid receipt, so a test names just the fields it is about.
        QVariantMap v{{"paymentNo", Key},
                      {"payType_LinkNo", 1},
                      {"payMethod_LinkNo", 1},
                      {"bank_LinkNo", 1},
                      {"profile_LinkNo", 100},
                      {"profileType_LinkCode", "C"},
                      {"amount", 10000},
                      {"equivAmount", 10000},
                      {"convRate", 10000},
                      {"appExCr", 0},
                      {"paymentDate", QDateTime(QDate(2026, 6, 1), QTime())}};
        // insert replaces a value already present, so {"amount", 500} turns the default 10000 into
        // 500, and a new name such as ckCCNo is added.
        for (auto it = Values.cbegin(); it != Values.cend(); ++it)
            v.insert(it.key(), it.value());
        AddRow(Rec, v);
    }
    // Booking is a QVariant so that it can be null, which applies the amount to the invoice as a
    // whole. The payment row has to be added first, because the detail goes into its nested
    // dataset.
    static void AddDetail(TClientDataSet &Rec, qint64 Payment, qint64 Invoice, const QVariant &Booking, qint64 Amount)
    {
        AddRow(Nested(Rec, "payDtl"),
               {{"payment_LinkNo", Payment}, {"invoice_LinkNo", Invoice}, {"booking_LinkNo", Booking}, {"amount", Amount}});
    }
    // Through the JSON apply, as a remote client sends it.
    static qint64 Save(TdmServerNewPayment &M, TClientDataSet &Rec)
    {
        const auto json = TDatasetJSONConverter::DeltaDatasetToJSON(Rec, QStringLiteral("TdmServerNewPayment"));
        // A record without changes has no delta. Throwing keeps a test from passing on a save that
        // never took place.
        if (!json)
            throw Exception(QStringLiteral("no delta"));
        return M.ApplyUpdatesJSON(QString::fromUtf8(json->Value.ToJSON()));
    }
    // Save, a failure reported as the test's.
    static qint64 Saved(TdmServerNewPayment &M, TClientDataSet &Rec)
    {
        // qFail marks the test as failed but does not leave the calling function, so -1 is
        // returned and callers follow up with QVERIFY(key > 0) to stop there.
        try {
            return Save(M, Rec);
        } catch (const std::exception &e) {
            QTest::qFail(e.what(), __FILE__, __LINE__);
            return -1;
        }
    }
    // One payment with Values and its applications saved by a level-2 clerk.
    qint64 SaveOne(TSqlEngine E, const QVariantMap &Values, const QList<QVariantList> &Details = {})
    {
        // The session is local and closed on return, so the payment is saved and its session gone
        // before the test opens its own.
        auto s = Session(E);
        TdmServerNewPayment m;
        m.SetDatabaseDM(s.get());
        auto rec = Record(m);
        AddPayment(*rec, -2, Values);
        // A detail is listed as invoice, booking, amount: {10, 11, 10000} pays 100.00 on booking
        // 11 of invoice 10. The temporary key -2 ties it to the payment.
        for (const QVariantList &d : Details)
            AddDetail(*rec, -2, d.value(0).toLongLong(), d.value(1), d.value(2).toLongLong());
        return Save(m, *rec);
    }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("newpaymentsrv")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    // A client card receipt with an unapplied part, paying booking 11 and
    // part of invoice 20, with its journal entry; the void takes all of it
    // back, keeping a zero row when tracked.
    void saveThenVoid_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("track");
        QTest::addColumn<QString>("left");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // The columns are Amount, EquivAmount, AppExCr and Voided. Without tracking no row is
            // left, so the query gives an empty text.
            QTest::newRow(qPrintable(n + " tracked keeps a zero row")) << e << true << QStringLiteral("0|0|0|Y");
            QTest::newRow(qPrintable(n + " untracked deletes it")) << e << false << QString();
        }
    }
    // Follows one receipt through each place a save touches and then checks the same places after
    // the void, where they must be back at their seeded values.
    void saveThenVoid()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, track);
        QFETCH(QString, left);
        Seed(engine);
        auto s = Session(engine);
        TdmServerNewPayment m;
        m.SetDatabaseDM(s.get());
        auto rec = Record(m);
        // The amount splits into 15000 on booking 11, 5000 on invoice 20 and 10000 unapplied,
        // which adds up to 30000.
        AddPayment(*rec, -2,
                   {{"payMethod_LinkNo", 3}, {"amount", 30000}, {"equivAmount", 30000}, {"appExCr", 10000},
                    {"ckCCNo", "4111111111111111"}});
        AddDetail(*rec, -2, 10, 11, 15000);
        AddDetail(*rec, -2, 20, QVariant(), 5000);
        // The entry has its own temporary key, and its two lines are nested in it. Debit and
        // credit are both 30000, so the entry balances.
        AddRow(Nested(*rec, "JE"), {{"JERecordNo", -5}, {"JEType_LinkNo", 1},
                                    {"creationDate", QDate(2026, 6, 1)}, {"remarks", "Receipt"}});
        AddRow(Nested(Nested(*rec, "JE"), "JEDtl"),
               {{"JEDetailNo", -6}, {"indexNo", 1}, {"GL_LinkNo", 1000}, {"debitAmount", 30000}, {"creditAmount", 0}});
        AddRow(Nested(Nested(*rec, "JE"), "JEDtl"),
               {{"JEDetailNo", -7}, {"indexNo", 2}, {"GL_LinkNo", 4000}, {"debitAmount", 0}, {"creditAmount", 30000}});
        const qint64 key = Saved(m, *rec);
        QVERIFY(key > 0);

        // Booking 11 is closed and marked as paid by card, giving CY; booking 12 received nothing
        // and stays ON.
        QCOMPARE(Texts(engine, QStringLiteral("select ClientPayStatus_LinkCode || ClientPaidByCC from Booking order by "
                                              "BookingNo")),
                 QStringLiteral("CY,ON"));
        // Invoice 10 stays at 0 because its application names a booking. The 5000 without a
        // booking is counted on invoice 20.
        QCOMPARE(Texts(engine, QStringLiteral("select PartPayAmt from Invoice order by InvoiceNo")), QStringLiteral("0,5000"));
        QCOMPARE(Texts(engine, QStringLiteral("select UnappliedBalance from Profile where ProfileNo=100")),
                 QStringLiteral("10000"));
        // The record never sets JERecord_LinkNo, so a match in the join shows that the save filled
        // in the link with the entry's real number.
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Payment p join JE j on j.JERecordNo=p.JERecord_LinkNo")),
                 QStringLiteral("1"));
        // The card number stored masked, enciphered beside it.
        const QString stored = Texts(engine, QStringLiteral("select CkCCNo || '|' || CCDataMasked from Payment"));
        QVERIFY2(stored.contains(QLatin1String("XXXX")) && stored.endsWith(QLatin1String("|N")), qPrintable(stored));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Payment where CkCCNoEncrypt is not null")),
                 QStringLiteral("1"));
        // Reading the payment back leaves the field for the deciphered number empty, even at
        // permission level 2.
        auto read = Record(m, key);
        QCOMPARE(read->FieldByName(QStringLiteral("ckCCNoDecrypt"))->AsString(), QString());
        QCOMPARE(read->FieldByName(QStringLiteral("profileType_LinkCode"))->AsString(), QStringLiteral("C"));
        QCOMPARE(Nested(*read, "payDtl").RecordCount(), 2);

        // A card receipt whose bookings carry no vendor payment needs no question.
        QString msg = QStringLiteral("as sent");
        // Invoice 20 is only partly paid, yet no question comes back, unlike the cash receipt in
        // voidQuestions. The message must then stay as the caller sent it.
        QCOMPARE(m.CheckVoidPayment(key, msg), false);
        QCOMPARE(msg, QStringLiteral("as sent"));
        QVERIFY(m.VoidPayment(key, track));
        QCOMPARE(Texts(engine, QStringLiteral("select ClientPayStatus_LinkCode || ClientPaidByCC from Booking order by "
                                              "BookingNo")),
                 QStringLiteral("ON,ON"));
        QCOMPARE(Texts(engine, QStringLiteral("select PartPayAmt from Invoice order by InvoiceNo")), QStringLiteral("0,0"));
        QCOMPARE(Texts(engine, QStringLiteral("select UnappliedBalance from Profile where ProfileNo=100")),
                 QStringLiteral("0"));
        // The journal entry and the applications go in both cases; tracking keeps nothing but the
        // payment row.
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from JE")), QStringLiteral("0"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from PayDtl")), QStringLiteral("0"));
        QCOMPARE(Texts(engine, QStringLiteral("select Amount || '|' || EquivAmount || '|' || AppExCr || '|' || Voided "
                                              "from Payment")),
                 left);
    }

    // A vendor voucher: the invoice made with the payment, the payment's
    // application pointed at it, and the void taking the invoice away in
    // the same transaction.
    void vendorVoucherMadeAndVoided_data() { EngineRows(); }
    void vendorVoucherMadeAndVoided()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        auto s = Session(engine);
        TdmServerNewPayment m;
        m.SetDatabaseDM(s.get());
        auto rec = Record(m);
        // The payment is -5000 because money goes out to the vendor, while the voucher amount is
        // positive. The invoice and booking numbers of -1 are placeholders for rows that the save
        // will create.
        AddPayment(*rec, -2,
                   {{"payType_LinkNo", 2}, {"profile_LinkNo", 200}, {"profileType_LinkCode", "V"}, {"amount", -5000},
                    {"equivAmount", -5000}, {"voucher_Type", 1}, {"voucher_Amount", 5000}, {"voucher_ClientNo", 200},
                    {"voucher_InvoiceNumber", 9001}, {"voucher_InvoiceNo", -1}, {"voucher_BookingNo", -1}});
        // Uses the same -1 for invoice and booking as the voucher fields, which is how the detail
        // refers to an invoice that does not exist yet.
        AddDetail(*rec, -2, -1, -1, 5000);
        const qint64 key = Saved(m, *rec);
        QVERIFY(key > 0);
        QCOMPARE(Texts(engine, QStringLiteral("select InvoiceType_LinkCode || InvoiceNumber from Invoice i join Payment p on "
                                              "p.Voucher_LinkNo=i.InvoiceNo")),
                 QStringLiteral("V9001"));
        // The voucher invoice gets two bookings whose commissions cancel out, 5000 and -5000, in
        // IndexNo order.
        QCOMPARE(Texts(engine, QStringLiteral("select CommAmt from Booking b join Payment p on p.Voucher_LinkNo="
                                              "b.Invoice_LinkNo order by b.IndexNo")),
                 QStringLiteral("5000,-5000"));
        // The -1 placeholders must have been replaced: the detail now names the first booking, and
        // that booking's invoice agrees with the detail's own.
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from PayDtl d join Booking b on b.BookingNo=d.Booking_LinkNo "
                                              "and b.Invoice_LinkNo=d.Invoice_LinkNo where b.IndexNo=1")),
                 QStringLiteral("1"));
        QVERIFY(m.VoidPayment(key, false));
        // Looks for number 9001 because the seeded invoices 510 and 520 are still there.
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Invoice where InvoiceNumber=9001")), QStringLiteral("0"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Payment")), QStringLiteral("0"));
    }

    void refusals_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Action selects the branch in refusals, so its spelling must match there. The ones
            // starting with "deposit" also get a stored receipt before the action runs.
            auto row = [&](const char *Name, const char *Action, const char *Message) {
                QTest::newRow(qPrintable(n + QLatin1Char(' ') + QLatin1String(Name))) << e << Action << Message;
            };
            row("void of an unknown payment", "void unknown", "Payment not found");
            row("check of an unknown payment", "check unknown", "Payment not found");
            row("code used by another payment", "same code", "Duplicate Payment Code");
            row("check made with a number that is not whole", "check 12A", "CheckNo is not valid: 12A");
            row("check number used twice on one bank", "same check", "Duplicate");
            row("receipt in a second deposit", "deposit twice", "Receipt Is Already Linked To A Deposit");
            row("deposited receipt's amount changed", "deposited amount",
                "Cannot modify Amount or Bank Acct On Payment Linked to a Deposit.");
            row("deposited receipt voided", "deposited void", "Cannot Void. Payment Is Linked To A Bank Deposit");
            row("receipt on the end-of-period date", "closed period",
                "Cannot Void. Payment is in a closed End-Of-Period.");
        }
    }
    void refusals()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, action);
        QFETCH(QString, message);
        Seed(engine);
        auto s = Session(engine);
        TdmServerNewPayment m;
        m.SetDatabaseDM(s.get());
        // Saved outside the guarded block, so a failure while preparing the receipt is not
        // mistaken for the expected refusal.
        qint64 receipt = 0;
        if (action.startsWith(u"deposit"))
            receipt = SaveOne(engine, {});
        const QString before = Texts(engine, QStringLiteral("select count(*) from Payment"));
        const QString raised = RaisedText([&] {
            if (action == u"void unknown") {
                m.VoidPayment(999999, true);
            } else if (action == u"check unknown") {
                QString msg;
                m.CheckVoidPayment(999999, msg);
            } else if (action == u"same code") {
                // Both saves run inside the guarded block, the first being the one that must go
                // through. Were it to fail for another reason, the comparison with the expected
                // text would show it.
                SaveOne(engine, {{"code", "R1"}});
                SaveOne(engine, {{"code", "R1"}});
            } else if (action == u"check 12A") {
                SaveOne(engine, {{"payType_LinkNo", 2}, {"payMethod_LinkNo", 2}, {"ckCCNo", "12A"}, {"amount", -100}});
            } else if (action == u"same check") {
                // Amounts differ but bank and check number agree, so the number is what the second
                // save is refused for.
                SaveOne(engine, {{"payType_LinkNo", 2}, {"payMethod_LinkNo", 2}, {"ckCCNo", "1001"}, {"amount", -100}});
                SaveOne(engine, {{"payType_LinkNo", 2}, {"payMethod_LinkNo", 2}, {"ckCCNo", "1001"}, {"amount", -200}});
            } else if (action.startsWith(u"deposit")) {
                // A deposit is itself a payment, of type 3, whose depositDtl row names the
                // receipt. The key -2 can be used again on the second call because each call
                // starts from a fresh record.
                auto deposit = [&] {
                    auto rec = Record(m);
                    AddPayment(*rec, -2, {{"payType_LinkNo", 3}});
                    AddRow(Nested(*rec, "depositDtl"), {{"deposit_LinkNo", -2}, {"receipt_LinkNo", receipt}});
                    return Save(m, *rec);
                };
                // The first deposit is allowed and links the receipt. The three actions then
                // differ in what they try on a receipt already linked.
                deposit();
                if (action == u"deposit twice") {
                    deposit();
                } else if (action == u"deposited amount") {
                    // The receipt is loaded again, so the delta is an update of one field on an
                    // existing row, from 10000 to 12345.
                    auto rec = Record(m, receipt);
                    rec->Edit();
                    rec->FieldByName(QStringLiteral("amount"))->SetAsLargeInt(12345);
                    rec->Post();
                    Save(m, *rec);
                } else {
                    m.VoidPayment(receipt, true);
                }
            } else if (action == u"closed period") {
                const qint64 key = SaveOne(engine, {});
                // The end-of-period date is added after the receipt is saved, so that it bears on
                // the void alone. Both dates are 2026-06-01, which shows that the end date itself
                // counts as closed.
                m_dbs.Exec(engine, QStringLiteral("insert into Vesko_Global (Agency_LinkNo, EOPDate) values (1, :D)"),
                           {{"D", QDateTime(QDate(2026, 6, 1), QTime())}});
                m.VoidPayment(key, true);
            }
        });
        // contains is used because some expected texts are just a part of the message, such as the
        // single word for the reused check number.
        QVERIFY2(raised.contains(message), qPrintable(raised));
        // The refused save kept nothing of its own.
        if (action == u"check 12A")
            QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Payment")), before);
        // The refused change must leave the receipt at its default amount.
        if (action == u"deposited amount")
            QCOMPARE(Texts(engine, QStringLiteral("select Amount from Payment where PaymentNo=%1").arg(receipt)),
                     QStringLiteral("10000"));
    }

    // The day after the end of period a receipt voids.
    void dayAfterTheClosedPeriod_data() { EngineRows(); }
    // Together with the closed period case in refusals this fixes the boundary: with an end date
    // of June 1, a receipt of June 1 is refused and one of June 2 voids.
    void dayAfterTheClosedPeriod()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        const qint64 key = SaveOne(engine, {{"paymentDate", QDateTime(QDate(2026, 6, 2), QTime())}});
        m_dbs.Exec(engine, QStringLiteral("insert into Vesko_Global (Agency_LinkNo, EOPDate) values (1, :D)"),
                   {{"D", QDateTime(QDate(2026, 6, 1), QTime())}});
        auto s = Session(engine);
        TdmServerNewPayment m;
        m.SetDatabaseDM(s.get());
        QVERIFY(m.VoidPayment(key, false));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Payment")), QStringLiteral("0"));
    }

    // A check made keeps its number, a check received does not; the bank's
    // numbers and the payee's references are looked up.
    void checkNumbers_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("payType");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("found");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Type 2 is a check made and type 1 a check received. The dash stands for a null
            // CheckNo.
            QTest::newRow(qPrintable(n + " check made")) << e << 2 << QStringLiteral("1001") << true;
            QTest::newRow(qPrintable(n + " check received")) << e << 1 << QStringLiteral("-") << false;
        }
    }
    void checkNumbers()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, payType);
        QFETCH(QString, stored);
        QFETCH(bool, found);
        Seed(engine);
        // Both cases send the same method and number, so payType alone decides whether the number
        // is stored as a check number.
        const qint64 key = SaveOne(engine, {{"payType_LinkNo", payType}, {"payMethod_LinkNo", 2}, {"ckCCNo", "1001"},
                                            {"invoiceRef", "REF-7"}});
        // The cast to text is needed for coalesce to mix the number with the dash.
        QCOMPARE(Texts(engine, QStringLiteral("select coalesce(cast(CheckNo as varchar(20)), '-') from Payment")), stored);
        // A check made is the bank's last check number.
        QCOMPARE(Texts(engine, QStringLiteral("select coalesce(max(CheckNo), -1) from Bank_CheckNo where BankNo=1")),
                 found ? QStringLiteral("1001") : QStringLiteral("-1"));
        auto s = Session(engine);
        TdmServerNewPayment m;
        m.SetDatabaseDM(s.get());
        QCOMPARE(m.FindCheckNo(1, 1001), found);
        // Numbers belong to a bank, so 1001 on bank 1 is not found on bank 2.
        QCOMPARE(m.FindCheckNo(2, 1001), false);
        // The first argument is the payment to leave out of the search. With 0 the stored payment
        // counts as a duplicate; with its own key it does not, so a payment can be checked against
        // the others while being edited.
        QCOMPARE(m.CheckDupeInvoiceRef(0, QStringLiteral("REF-7"), 100), true);
        QCOMPARE(m.CheckDupeInvoiceRef(key, QStringLiteral("REF-7"), 100), false);
    }

    void voidQuestions_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("question");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            auto row = [&](const char *Name, const char *Setup, const char *Question) {
                QTest::newRow(qPrintable(n + QLatin1Char(' ') + QLatin1String(Name))) << e << Setup << Question;
            };
            // Two conditions hold here, cleared and part payment, but a single question comes
            // back, and clearing wins.
            row("cleared part payment asks about clearing only", "cleared part",
                "Payment Has Been Marked Cleared.  Do You Still Want To Void?");
            row("part payment", "part",
                "This Payment Represents A Partial Payment For One Or More Invoices.  Are You Sure You Want To Void?");
            row("agent paid", "agent", "Agent Has Been Paid. Are You Sure You Want To Void?");
            row("booking paid, nothing to ask", "booking", "");
        }
    }
    void voidQuestions()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, setup);
        QFETCH(QString, question);
        Seed(engine);
        // contains matches both "part" and "cleared part", so both apply the payment to invoice
        // 20, which has no bookings. The other cases pay booking 11.
        const bool part = setup.contains(u"part");
        const qint64 key = SaveOne(engine, {}, {part ? QVariantList{20, QVariant(), 10000} : QVariantList{10, 11, 10000}});
        if (setup == u"cleared part")
            m_dbs.Exec(engine, QStringLiteral("update Payment set DateCleared=PaymentDate"));
        // DatePaid is what makes the agent count as paid for booking 11.
        if (setup == u"agent")
            m_dbs.Exec(engine, QStringLiteral("insert into AgentBkg (AgentBkgNo, Agency_LinkNo, Booking_LinkNo, "
                                              "Invoice_LinkNo, Agent_LinkNo, DatePaid) values (1, 1, 11, 10, 300, :D)"),
                       {{"D", QDateTime(QDate(2026, 6, 5), QTime())}});
        auto s = Session(engine);
        TdmServerNewPayment m;
        m.SetDatabaseDM(s.get());
        QString msg = QStringLiteral("as sent");
        // An empty question means the answer is false and the text stays as sent; otherwise the
        // question replaces it.
        QCOMPARE(m.CheckVoidPayment(key, msg), !question.isEmpty());
        QCOMPARE(msg, question.isEmpty() ? QStringLiteral("as sent") : question);
    }

    // Deleting the payment row in an apply voids it without tracking.
    void deletedRowVoidsWithoutTracking_data() { EngineRows(); }
    void deletedRowVoidsWithoutTracking()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        const qint64 key = SaveOne(engine, {}, {QVariantList{10, 11, 10000}});
        // Confirms the starting point, so that 'O' at the end shows a reversal. Naming the booking
        // is enough to close it, though 10000 is less than its fare of 15000.
        QCOMPARE(Texts(engine, QStringLiteral("select ClientPayStatus_LinkCode from Booking where BookingNo=11")),
                 QStringLiteral("C"));
        auto s = Session(engine);
        TdmServerNewPayment m;
        m.SetDatabaseDM(s.get());
        auto rec = Record(m, key);
        // Deleting the loaded row leaves a delta with just that deletion, and applying it must
        // undo the payment's effects as VoidPayment does, not merely remove the row.
        rec->Delete();
        Save(m, *rec);
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Payment")), QStringLiteral("0"));
        QCOMPARE(Texts(engine, QStringLiteral("select ClientPayStatus_LinkCode from Booking where BookingNo=11")),
                 QStringLiteral("O"));
    }

    // What each payment permission level of a back-office clerk lets through.
    void permissions_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            auto row = [&](const char *Name, int Level, const char *Action, const char *Message) {
                QTest::newRow(qPrintable(n + QLatin1Char(' ') + QLatin1String(Name))) << e << Level << Action << Message;
            };
            row("create saves", 4, "save", "");
            row("create cannot void", 4, "void tracked", "No permission to void payments.");
            row("read/write voids tracked", 1, "void tracked", "");
            row("read/write cannot delete", 1, "void untracked", "No permission to void payments.");
            row("full voids untracked", 2, "void untracked", "");
            // Getting the empty record is not refused at level 3, so the refusal here comes from
            // the save itself. The read case covers a payment that is already stored.
            row("none cannot save", 3, "save", "No permission to insert/update payments.");
            row("none cannot read", 3, "read", "No permission to view payments.");
        }
    }
    void permissions()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, level);
        QFETCH(QString, action);
        QFETCH(QString, message);
        Seed(engine);
        // Saved at level 2, so the payment is there to read or void whatever level is being
        // tested.
        const qint64 key = SaveOne(engine, {}, {QVariantList{10, 11, 10000}});
        auto s = Session(engine, level);
        TdmServerNewPayment m;
        m.SetDatabaseDM(s.get());
        const QString raised = RaisedText([&] {
            if (action == u"save") {
                auto rec = Record(m);
                AddPayment(*rec, -2, {{"amount", 500}});
                Save(m, *rec);
            } else if (action == u"read") {
                Record(m, key);
            } else {
                m.VoidPayment(key, action == u"void tracked");
            }
        });
        // Compares the whole text; an empty message also demands that nothing was raised.
        QCOMPARE(raised, message);
        // Zero rows are left out because a tracked void keeps its row at amount 0. One payment
        // exists beforehand, so an allowed save gives 2, an allowed void 0 and a refusal 1. A read
        // changes nothing and is not counted.
        const QString count = Texts(engine, QStringLiteral("select count(*) from Payment where Amount<>0"));
        if (action == u"save")
            QCOMPARE(count, message.isEmpty() ? QStringLiteral("2") : QStringLiteral("1"));
        else if (action != u"read")
            QCOMPARE(count, message.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(tst_NewPaymentServer)
#include "tst_NewPaymentServer.moc"
