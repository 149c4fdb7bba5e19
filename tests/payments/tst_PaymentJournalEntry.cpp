/*
 * Saves payment records with a journal entry nested inside them and then reads the tables to see
 * what was kept. A record is a tree of client datasets: the payment, its JEQuery row, and that
 * row's JEDtlQuery lines, with negative numbers standing for keys of new rows. Most tests hand the
 * tree to the server's payment module themselves; the batch test lets the client's module build
 * and send it. The databases are shared through m_f and reset before each data row.
 */
#include "PaymentRecordFixture.h"

#include "database/permissions/KDVUserPermissions.h"
#include "payments/client/TDMLocalPayment.h"

// The journal entry nested in a payment's record, saved in the payment's
// own apply: a new entry stored with its lines and linked to its payment,
// an entry that cannot be stored keeping the payment back too, and the
// entry's row deleted taking the entry and the link away; also as the
// client module's batch sends a bank transfer.
class tst_PaymentJournalEntry : public QObject
{
    Q_OBJECT

    TPaymentRecordFixture m_f;

    // The rows come back as one text joined by commas, which the expected values and the split in
    // entryLinesChanged rely on.
    QString Text(TSqlEngine E, const QString &Sql) { return m_f.Dbs.Texts(E, Sql); }

    // An entry under the current payment of Record, with a debit to 1010
    // and a credit to 4000; Line gives the credit line's own key (-2: a new one).
    static void AddEntry(TClientDataSet &Record, qint64 EntryNo, qint64 Debit, qint64 Credit, qint64 CreditLineNo = -2)
    {
        // The nested dataset belongs to the record's current row, so an entry goes under the
        // payment added last. With two payments, call this after each one and before adding the
        // next.
        TClientDataSet &entries = Nested(Record, "JEQuery");
        TPaymentRecordFixture::AddRow(entries, {{QStringLiteral("JERecordNo"), EntryNo},
                                                {QStringLiteral("JEType_LinkNo"), 1},
                                                {QStringLiteral("creationDate"), QDate(2026, 6, 1)},
                                                {QStringLiteral("remarks"), QStringLiteral("Transfer")}});
        TClientDataSet &lines = Nested(entries, "JEDtlQuery");
        // The keys -1 and -2 are used again in the second payment's entry, so a new line's key
        // needs to be distinct only within its own entry. The link to the entry repeats its
        // temporary number.
        TPaymentRecordFixture::AddRow(lines, {{QStringLiteral("JEDetailNo"), -1}, {QStringLiteral("JERecord_LinkNo"), EntryNo},
                                              {QStringLiteral("indexNo"), 1}, {QStringLiteral("GL_LinkNo"), 1010},
                                              {QStringLiteral("debitAmount"), Debit}, {QStringLiteral("creditAmount"), 0}});
        TPaymentRecordFixture::AddRow(lines, {{QStringLiteral("JEDetailNo"), CreditLineNo},
                                              {QStringLiteral("JERecord_LinkNo"), EntryNo}, {QStringLiteral("indexNo"), 2},
                                              {QStringLiteral("GL_LinkNo"), 4000}, {QStringLiteral("debitAmount"), 0},
                                              {QStringLiteral("creditAmount"), Credit}});
    }

    // Each payment with its entry: amount, entry type and the entry's debit
    // and credit sums, one payment a line.
    QString Stored(TSqlEngine E)
    {
        // The inner join leaves out a payment without an entry, so a lost link shows as a missing
        // item. An amount of 250.00 with a balanced entry of type 1 reads "25000/1/25000/25000".
        return Text(E, QStringLiteral("select p.Amount || '/' || j.JEType_LinkNo || '/' || "
                                      "(select sum(d.DebitAmount) from JEDtl d where d.JERecord_LinkNo=j.JERecordNo) || '/' || "
                                      "(select sum(d.CreditAmount) from JEDtl d where d.JERecord_LinkNo=j.JERecordNo) "
                                      "from Payment p join JE j on j.JERecordNo=p.JERecord_LinkNo and j.Agency_LinkNo=1 "
                                      "order by p.Amount"));
    }

    // A payment of 250.00 saved with its entry: the payment's number and
    // the entry's, 0 when either is missing.
    std::pair<qint64, qint64> SaveWithEntry(TSqlEngine E, TdmServerPayment &M)
    {
        // The entry goes in under the temporary number -5. The payment's real number comes back
        // through owner, and the entry's is read from the payment's link; a null link turns into
        // 0, so callers check for more than 0.
        auto record = m_f.NewPayment(M, {{"Amount", 25000}});
        AddEntry(*record, -5, 25000, 25000);
        QVariant owner;
        if (M.ApplyUpdates(*record, owner) != 0)
            return {0, 0};
        const qint64 no = owner.toLongLong();
        return {no, Text(E, QStringLiteral("select JERecord_LinkNo from Payment where PaymentNo=%1").arg(no)).toLongLong()};
    }

private slots:
    void initTestCase() { m_f.Create(QStringLiteral("paymentje")); }
    void cleanupTestCase() { m_f.Dbs.Clear(); }
    // The tests count whole tables, so what an earlier row saved must be gone before the next one
    // starts.
    void init()
    {
        for (TSqlEngine e : TestDatabases::Engines())
            m_f.ResetRecords(e);
    }

    void savedWithTheEntry_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("payments");
        QTest::addColumn<QString>("stored");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " one payment")) << e << 1 << "25000/1/25000/25000";
            // The shape of a bank transfer: both payments in one record.
            QTest::newRow(qPrintable(n + " two payments")) << e << 2 << "-25000/1/25000/25000,25000/1/25000/25000";
        }
    }
    void savedWithTheEntry()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, payments);
        QFETCH(QString, stored);
        // The module gets a bare pointer to the session, so the session is declared first and
        // destroyed last.
        auto session = m_f.Session(engine);
        TdmServerPayment m;
        m.SetDatabaseDM(session.get());
        auto record = m_f.NewPayment(m, {{"Amount", 25000}});
        AddEntry(*record, -5, 25000, 25000);
        if (payments == 2) {
            // The other side of the transfer, with its own temporary number and bank 2. Its entry
            // is numbered -6, since -5 is already taken in this record.
            TPaymentRecordFixture::AddRow(*record, {{"PaymentNo", -2}, {"PaymentDate", QDateTime(QDate(2026, 6, 1), QTime())},
                                                    {"Bank_LinkNo", 2}, {"PayType_LinkNo", 4}, {"PayMethod_LinkNo", 6},
                                                    {"Amount", -25000}, {"AppExCr", 0}});
            AddEntry(*record, -6, 25000, 25000);
        }
        // Apply gives back the error text, and an empty one means that the record was saved.
        QCOMPARE(m_f.Apply(m, *record), QString());
        QCOMPARE(Stored(engine), stored);
        // Every line under its entry, every entry pending and of its payment.
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from JEDtl d join JE j on j.JERecordNo=d.JERecord_LinkNo "
                                             "join Payment p on p.JERecord_LinkNo=j.JERecordNo where j.PostDate is null and "
                                             "d.Agency_LinkNo=1")),
                 QString::number(2 * payments));
        // Counts the whole table, because the joins above would not see an entry that was stored
        // without a payment.
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from JE")), QString::number(payments));
    }

    void failedEntryKeepsNothing_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("credit");
        QTest::addColumn<qint64>("creditLineNo");
        // An empty text here means that the save must fail but its message is not compared, as for
        // a duplicate key reported by the database.
        QTest::addColumn<QString>("error");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // The debit is 25000 in both rows, so a credit of 24000 is 1000 short, which the
            // message shows as 10.00.
            QTest::newRow(qPrintable(n + " not balanced"))
                << e << qint64(24000) << qint64(-2) << "Credits and Debits do not balance: Difference is: 10.00";
            // The credit line's key is another entry's line: the insert fails.
            QTest::newRow(qPrintable(n + " line key taken")) << e << qint64(25000) << qint64(777) << "";
        }
    }
    void failedEntryKeepsNothing()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, credit);
        QFETCH(qint64, creditLineNo);
        QFETCH(QString, error);
        m_f.Dbs.ExecAll(engine, {QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate) values "
                                                "(50, 1, 1, '2026-05-01')"),
                                 QStringLiteral("insert into JEDtl (JEDtlNo, JEDetailNo, JERecord_LinkNo, Agency_LinkNo, GL_LinkNo, "
                                                "DebitAmount, CreditAmount) values (777, 777, 50, 1, 1010, 0, 0)")});
        auto session = m_f.Session(engine);
        TdmServerPayment m;
        m.SetDatabaseDM(session.get());
        auto record = m_f.NewPayment(m, {{"Amount", 25000}});
        AddEntry(*record, -5, 25000, credit, creditLineNo);
        const QString msg = m_f.Apply(m, *record);
        QVERIFY2(!msg.isEmpty(), "saved");
        if (!error.isEmpty())
            QCOMPARE(msg, error);
        // The payment alone would be valid, so a count of 0 shows that it was undone together with
        // its entry.
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Payment")), QStringLiteral("0"));
        // Count and sum of keys together: "1/50" can only be the entry planted above.
        QCOMPARE(Text(engine, QStringLiteral("select count(*) || '/' || sum(JERecordNo) from JE")), QStringLiteral("1/50"));
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from JEDtl")), QStringLiteral("1"));
        // The session is free again: the next save commits on its own.
        auto next = m_f.NewPayment(m, {{"Amount", 100}});
        // Uses the same module and session on purpose, as a transaction left open by the failure
        // would show up here. Entry 50 has no payment, so Stored lists just the new one.
        AddEntry(*next, -7, 100, 100);
        QCOMPARE(m_f.Apply(m, *next), QString());
        QCOMPARE(Stored(engine), QStringLiteral("100/1/100/100"));
    }

    // A transfer built in the client module's batch: each payment with its
    // own balanced entry, all in one apply.
    void transferBatch_data() { EngineRows(); }
    void transferBatch()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession clerk(m_f.Dbs(engine), 1);
        // Levels for payments and the ledger are set on the session before the client module is
        // created and sends its batch.
        clerk.Database->KDVUserPermissions().PaymentPermissions = 2;
        clerk.Database->KDVUserPermissions().GLPermissions = 2;
        auto m = TDMBaseLocalDatasnap::Create<TDMLocalPayment>(clerk.Connection.get());
        const QDate day(2026, 6, 1);
        // The inserts up to CommitTransaction form one batch. Each call needs the number returned
        // by the one before, so the order is payment, entry, lines.
        m->StartTransaction();
        for (int bank : {1, 2}) {
            // Bank 1 pays out 25000 as type 4 and its entry debits 1020 and credits 1010; bank 2
            // receives it as type 3 with the accounts swapped. The lines carry 25000 without a
            // sign, so each entry balances by itself.
            const qint64 amount = bank == 1 ? -25000 : 25000;
            const qint64 pay = m->InsertPay(bank == 1 ? 4 : 3, amount, bank, day, 6, 0, QStringLiteral("Transfer"), QString(),
                                            QString(), QString(), QString(), -1);
            const qint64 je = m->InsertJE(1, day, QStringLiteral("Transfer"), false, pay, 0);
            m->InsertJEDtl(je, bank == 1 ? 1020 : 1010, -1, 25000, 0);
            m->InsertJEDtl(je, bank == 1 ? 1010 : 1020, -1, 0, 25000);
        }
        // The failure would come as an exception; RaisedText turns it into text, so an empty text
        // means that the commit went through.
        QCOMPARE(RaisedText([&] { m->CommitTransaction(); }), QString());
        QCOMPARE(Stored(engine), QStringLiteral("-25000/1/25000/25000,25000/1/25000/25000"));
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from JEDtl")), QStringLiteral("4"));
    }

    // A saved entry's lines changed through the payment's record: kept
    // only while the entry balances and is not posted.
    void entryLinesChanged_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("bothLines");
        QTest::addColumn<bool>("posted");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("stored");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // The entry goes from 25000 to 30000 on both sides while the payment stays at 25000:
            // the entry has to balance in itself, not match the payment.
            QTest::newRow(qPrintable(n + " both lines")) << e << true << false << "" << "25000/1/30000/30000";
            // Only the debit is raised, so 30000 against 25000 differs by 5000, shown as 50.00,
            // and the old sums must remain.
            QTest::newRow(qPrintable(n + " one line"))
                << e << false << false << "Credits and Debits do not balance: Difference is: 50.00" << "25000/1/25000/25000";
            // Both lines are changed so that the entry balances; the refusal can then come only
            // from its being posted.
            QTest::newRow(qPrintable(n + " posted"))
                << e << true << true << "Posted Journal Entries cannot be changed." << "25000/1/25000/25000";
        }
    }
    void entryLinesChanged()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, bothLines);
        QFETCH(bool, posted);
        QFETCH(QString, error);
        QFETCH(QString, stored);
        auto session = m_f.Session(engine);
        TdmServerPayment m;
        m.SetDatabaseDM(session.get());
        const auto [no, entry] = SaveWithEntry(engine, m);
        QVERIFY(entry > 0);
        // Sorted by IndexNo, which AddEntry sets to 1 for the debit and 2 for the credit, so
        // lines[0] is the debit line and lines[1] the credit line.
        const QStringList lines =
            Text(engine, QStringLiteral("select JEDetailNo from JEDtl where JERecord_LinkNo=%1 order by IndexNo").arg(entry))
                .split(QLatin1Char(','));
        QCOMPARE(lines.size(), 2);
        // Posted directly in the table, and the record built below carries no post date, so the
        // server has to find this out from its own stored row.
        if (posted)
            m_f.Dbs.Exec(engine, QStringLiteral("update JE set PostDate='2026-06-02'"));

        // The entry and its lines as the journal-entry module shows them.
        auto saved = m_f.Read(m, no);
        TClientDataSet &entries = Nested(*saved, "JEQuery");
        TPaymentRecordFixture::AddRow(entries, {{"JERecordNo", entry}, {"JEType_LinkNo", 1}});
        TClientDataSet &dtl = Nested(entries, "JEDtlQuery");
        TPaymentRecordFixture::AddRow(dtl, {{"JEDetailNo", lines[0].toLongLong()}, {"JERecord_LinkNo", entry},
                                            {"indexNo", 1}, {"GL_LinkNo", 1010}, {"debitAmount", 25000}, {"creditAmount", 0}});
        TPaymentRecordFixture::AddRow(dtl, {{"JEDetailNo", lines[1].toLongLong()}, {"JERecord_LinkNo", entry},
                                            {"indexNo", 2}, {"GL_LinkNo", 4000}, {"debitAmount", 0}, {"creditAmount", 25000}});
        // Makes the rows just added count as already stored, so the edits below are sent as
        // updates. Without it they would go out as inserts of keys that exist.
        saved->MergeChangeLog();
        // Back to the debit line, which was added first; the step to the next row then reaches the
        // credit line.
        dtl.First();
        dtl.Edit();
        dtl.FieldByName(QStringLiteral("debitAmount"))->SetAsLargeInt(30000);
        dtl.Post();
        if (bothLines) {
            dtl.Next();
            dtl.Edit();
            dtl.FieldByName(QStringLiteral("creditAmount"))->SetAsLargeInt(30000);
            dtl.Post();
        }
        QCOMPARE(m_f.Apply(m, *saved), error);
        // After a refused change this must still give the sums of the first save, 25000 on both
        // sides.
        QCOMPARE(Stored(engine), stored);
    }

    void deletedEntryRow_data() { EngineRows(); }
    void deletedEntryRow()
    {
        QFETCH(TSqlEngine, engine);
        auto session = m_f.Session(engine);
        TdmServerPayment m;
        m.SetDatabaseDM(session.get());
        const auto [no, entry] = SaveWithEntry(engine, m);
        QVERIFY(entry > 0);

        // The entry as the journal-entry module shows it, under the payment.
        auto saved = m_f.Read(m, no);
        TClientDataSet &entries = Nested(*saved, "JEQuery");
        // The entry's lines are left out of the record on purpose, so their removal has to be the
        // server's work.
        TPaymentRecordFixture::AddRow(entries, {{"JERecordNo", entry}, {"JEType_LinkNo", 1}});
        // Needed before the delete: a row still logged as new would simply vanish from the change
        // log, and the server would be told of no deletion.
        saved->MergeChangeLog();
        entries.First();
        entries.Delete();
        QCOMPARE(m_f.Apply(m, *saved), QString());
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from JE")), QStringLiteral("0"));
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from JEDtl")), QStringLiteral("0"));
        // The payment itself must stay with its 250.00. The coalesce lets a cleared link count the
        // same whether it is stored as null or as 0.
        QCOMPARE(Text(engine, QStringLiteral("select coalesce(JERecord_LinkNo, 0) || '/' || Amount from Payment")),
                 QStringLiteral("0/25000"));
    }
};

// No window is opened here, so an application object without a GUI is enough, and the test runs
// without a display.
QTEST_GUILESS_MAIN(tst_PaymentJournalEntry)
#include "tst_PaymentJournalEntry.moc"
