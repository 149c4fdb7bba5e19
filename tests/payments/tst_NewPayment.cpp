#include "PaymentStandIn.h"
#include "support/SqlEngineMetaType.h"

#include "ledger/client/TDMLocalNewJE.h"
#include "payments/client/TDMLocalNewPayment.h"

#include <QtTest>

class tst_NewPayment : public QObject
{
    Q_OBJECT

    std::map<int, std::unique_ptr<TTestDatabase>> m_dbs;

    // at() throws for an engine that was never created, where operator[] would add an empty
    // pointer and then dereference it.
    TTestDatabase &Db(TSqlEngine e) { return *m_dbs.at(int(e)); }
    // Streams the engine itself, so "engine" must be the first column added and the caller
    // continues with the second. The tag reads as engine name, colon, case.
    static QTestData &EngineRow(const char *Case, TSqlEngine e)
    {
        return QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QStringLiteral(": ") + QLatin1String(Case))) << e;
    }
    // Null comes out as the word null, which lets a test tell a cleared field from one holding an
    // empty string.
    static QString Text(TDataSet &Ds, const char *Name)
    {
        TField *f = Ds.FieldByName(QString::fromLatin1(Name));
        return f->IsNull() ? QStringLiteral("null") : f->AsString();
    }
    // An empty payment dataset of another module, as a caller hands it in.
    static std::unique_ptr<TDMLocalNewPayment> Holder(TStandInSession &Session)
    {
        // Loading payment -1 opens a new record and with it the dataset's fields; Cancel then
        // drops the row. What remains is an open, empty dataset that InsertPay can append to.
        auto holder = TDMBaseLocalDatasnap::Create<TDMLocalNewPayment>(Session.Connection.get());
        holder->LoadPayment(-1, false);
        holder->MainQueryDataset()->Cancel();
        return holder;
    }

private slots:
    void initTestCase()
    {
        TdmStandInNewPayment::Register();
        for (TSqlEngine e : TestDatabases::Engines()) {
            m_dbs[int(e)] = TestDatabases::CreateWithSchema(e, QStringLiteral("newpay"));
            QStringList sql = TdmStandInNewPayment::TableSQL();
            // No branch_LinkNo is given, so it is null, while code, checkNo and currencyCode are
            // filled; copyPayment depends on both. The profile number 8800000000 does not fit in
            // 32 bits.
            sql << QStringLiteral("insert into SI_PAY (paymentNo, Agency_LinkNo, payType_LinkNo, bank_LinkNo, "
                                  "payMethod_LinkNo, convRate, profile_LinkNo, amount, equivAmount, paymentDate, "
                                  "code, ckCCNo, checkNo, remarks, payeeName, currencyCode, profileType_LinkCode) values "
                                  "(7001, 1, 2, 3, 2, 10000, 8800000000, 25.50, 25.50, '2025-11-02', 'C1', '555', 555, "
                                  "'Rent', 'Landlord', 'USD', 'V')");
            ExecStandIn(*m_dbs[int(e)], sql);
        }
    }
    void cleanupTestCase() { m_dbs.clear(); }

    void insertPayCheckNumber_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("ckCCNo");
        QTest::addColumn<QString>("checkNo");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // The number always goes to ckCCNo, and to checkNo only with method 2. An empty number
            // must give null in both fields, not an empty string or 0.
            EngineRow("cheque keeps its number", e) << 2 << QStringLiteral("1234") << QStringLiteral("1234")
                                                    << QStringLiteral("1234");
            EngineRow("other method no cheque number", e)
                << 3 << QStringLiteral("1234") << QStringLiteral("1234") << QStringLiteral("null");
            EngineRow("empty number clears both", e)
                << 2 << QString() << QStringLiteral("null") << QStringLiteral("null");
        }
    }
    void insertPayCheckNumber()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, method);
        QFETCH(QString, number);
        QFETCH(QString, ckCCNo);
        QFETCH(QString, checkNo);
        TStandInSession session(Db(engine));
        auto pay = TDMBaseLocalDatasnap::Create<TDMLocalNewPayment>(session.Connection.get());
        auto holder = Holder(session);
        TClientDataSet &rows = *holder->MainQueryDataset();
        // The profile is 1 << 35, or 34359738368, so a cut to 32 bits anywhere on the way would
        // show up in the comparison below.
        const qint64 no = pay->InsertPay(rows, 1, 9900, 4, QDate(2026, 3, 1), method, qint64(1) << 35, QString(), number,
                                         QString(), QStringLiteral("C"), QString(), -1);
        // The number is negative because the row has not been stored by a server yet; it serves to
        // tie details to the row until then.
        QCOMPARE(no, qint64(-2));
        QCOMPARE(rows.RecordCount(), 1);
        QCOMPARE(Text(rows, "ckCCNo"), ckCCNo);
        QCOMPARE(Text(rows, "checkNo"), checkNo);
        // Left-out links and codes are stored as null, whereas the empty remarks further down stay
        // an empty string.
        QCOMPARE(Text(rows, "branch_LinkNo"), QStringLiteral("null"));
        QCOMPARE(Text(rows, "submitTo_LinkCode"), QStringLiteral("null"));
        QCOMPARE(Text(rows, "paymentGroup"), QStringLiteral("null"));
        QCOMPARE(Text(rows, "remarks"), QString());
        QCOMPARE(Text(rows, "convRate"), QStringLiteral("10000"));
        // Values the caller did not pass: nothing unapplied, and an equivAmount equal to the
        // amount. AsCurrency returns whole hundredths, so 9900 is 99.00.
        QCOMPARE(rows.FieldByName(QStringLiteral("appExCr"))->AsCurrency(), qint64(0));
        QCOMPARE(rows.FieldByName(QStringLiteral("equivAmount"))->AsCurrency(), qint64(9900));
        QCOMPARE(rows.FieldByName(QStringLiteral("profile_LinkNo"))->AsLargeInt(), qint64(1) << 35);
        QCOMPARE(Text(rows, "CCDataMasked"), QStringLiteral("N"));
    }

    void insertPayRefusesABadChequeNumber()
    {
        for (TSqlEngine engine : TestDatabases::Engines()) {
            TStandInSession session(Db(engine));
            auto pay = TDMBaseLocalDatasnap::Create<TDMLocalNewPayment>(session.Connection.get());
            auto holder = Holder(session);
            TClientDataSet &rows = *holder->MainQueryDataset();
            // Method 2 needs a whole number, and "12a" is not one.
            QVERIFY_THROWS_EXCEPTION(Exception, pay->InsertPay(rows, 2, 100, 1, QDate(2026, 3, 1), 2, 1, QString(),
                                                               QStringLiteral("12a"), QString(), QString(), QString(), 1));
            // The dataset belongs to the caller, so a refusal may leave neither a row nor a
            // pending insert in it.
            QCOMPARE(rows.RecordCount(), 0);
            QCOMPARE(rows.State(), dsBrowse);
        }
    }

    void insertPayDetail_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("booking");
        QTest::addColumn<QString>("stored");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // A booking of -1 means the detail settles the invoice as a whole and is stored as
            // null. 1 << 40 is 1099511627776, again beyond 32 bits.
            EngineRow("on the whole invoice", e) << qint64(-1) << QStringLiteral("null");
            EngineRow("on one booking", e) << (qint64(1) << 40) << QStringLiteral("1099511627776");
        }
    }
    void insertPayDetail()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, booking);
        QFETCH(QString, stored);
        TStandInSession session(Db(engine));
        auto pay = TDMBaseLocalDatasnap::Create<TDMLocalNewPayment>(session.Connection.get());
        auto holder = Holder(session);
        // The payment row has to exist first: PayDtlCDS holds the details of the holder's current
        // payment, and the number returned here is passed on to InsertPayDtl.
        const qint64 no = pay->InsertPay(*holder->MainQueryDataset(), 1, 500, 1, QDate(2026, 3, 1), 1, 1, QString(),
                                         QString(), QString(), QString(), QString(), 2);
        // The caller's details of the payment row just appended.
        TClientDataSet &details = holder->PayDtlCDS();
        pay->InsertPayDtl(details, no, qint64(1) << 33, booking, 500, QStringLiteral("C"));
        QCOMPARE(details.RecordCount(), 1);
        QCOMPARE(Text(details, "booking_LinkNo"), stored);
        QCOMPARE(details.FieldByName(QStringLiteral("invoice_LinkNo"))->AsLargeInt(), qint64(1) << 33);
        QCOMPARE(details.FieldByName(QStringLiteral("amount"))->AsCurrency(), qint64(500));
    }

    // Builds a journal entry inside a new payment. The order matters: the payment comes first,
    // then the entry, then its lines.
    void journalEntryOfThePayment()
    {
        for (TSqlEngine engine : TestDatabases::Engines()) {
            TStandInSession session(Db(engine));
            auto pay = TDMBaseLocalDatasnap::Create<TDMLocalNewPayment>(session.Connection.get());
            // Without an entry there is nothing for a line to belong to, so the call must throw.
            QVERIFY_THROWS_EXCEPTION(Exception, pay->InsertJEDtl(-2, 1010, -1, 100, 0));
            const qint64 key = pay->NewPayment();
            QVERIFY(key > 0);
            const qint64 jeNo = pay->InsertJE(1, QDate(2026, 3, 2), QStringLiteral("Receipt"), false, 55, 0);
            QCOMPARE(jeNo, qint64(-2));
            // The link runs one way: the entry carries no payment number, while the payment row
            // gets the entry's temporary number -2 in JERecord_LinkNo.
            QVERIFY(pay->JECDS().FieldByName(QStringLiteral("paymentNo"))->IsNull());
            QCOMPARE(pay->MainQueryDataset()->FieldByName(QStringLiteral("JERecord_LinkNo"))->AsLargeInt(), jeNo);
            pay->InsertJEDtl(jeNo, 1010, -1, 100, 0);
            pay->InsertJEDtl(jeNo, 4010, 2, 0, 100);
            // A line with neither debit nor credit is dropped, so three calls leave two rows.
            pay->InsertJEDtl(jeNo, 4020, 2, 0, 0);
            QCOMPARE(pay->JEDtlCDS().RecordCount(), 2);
            QCOMPARE(pay->dmJE()->ClassName(), QStringLiteral("TDMLocalNewJE"));
        }
    }

    void copyPayment_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("reapply");
        QTest::addColumn<QDate>("date");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // The new payment has no date at this point, so a plain copy leaves it null, written
            // here as an invalid QDate. A reapply brings over 2025-11-02 from payment 7001.
            EngineRow("a copy keeps the new date", e) << false << QDate();
            EngineRow("a reapply takes the source date", e) << true << QDate(2025, 11, 2);
        }
    }
    void copyPayment()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, reapply);
        QFETCH(QDate, date);
        TStandInSession session(Db(engine));
        auto pay = TDMBaseLocalDatasnap::Create<TDMLocalNewPayment>(session.Connection.get());
        pay->NewPayment();
        TClientDataSet &row = *pay->MainQueryDataset();
        // Set before the copy to show that the null branch of the source does not overwrite it.
        row.FieldByName(QStringLiteral("branch_LinkNo"))->SetAsInteger(6);
        pay->CopyPayment(7001, reapply);
        QCOMPARE(Text(row, "payType_LinkNo"), QStringLiteral("2"));
        QCOMPARE(Text(row, "payMethod_LinkNo"), QStringLiteral("2"));
        // 25.50 in the table comes back as 2550 hundredths.
        QCOMPARE(row.FieldByName(QStringLiteral("amount"))->AsCurrency(), qint64(2550));
        QCOMPARE(row.FieldByName(QStringLiteral("profile_LinkNo"))->AsLargeInt(), qint64(8800000000));
        QCOMPARE(Text(row, "ckCCNo"), QStringLiteral("555"));
        // A source without a branch leaves the new one's; no cheque number, code or currency.
        QCOMPARE(Text(row, "branch_LinkNo"), QStringLiteral("6"));
        QCOMPARE(Text(row, "checkNo"), QStringLiteral("null"));
        QCOMPARE(Text(row, "code"), QStringLiteral("null"));
        QCOMPARE(Text(row, "currencyCode"), QStringLiteral("null"));
        // A null date is turned into QDate() so that one comparison covers both rows.
        TField *d = row.FieldByName(QStringLiteral("paymentDate"));
        QCOMPARE(d->IsNull() ? QDate() : d->AsDate(), date);
    }

    void serverChecks()
    {
        for (TSqlEngine engine : TestDatabases::Engines()) {
            TStandInSession session(Db(engine));
            auto pay = TDMBaseLocalDatasnap::Create<TDMLocalNewPayment>(session.Connection.get());
            QVERIFY(pay->CheckDupeInvoiceRef(1, 2, QStringLiteral("DUP")));
            QVERIFY(!pay->CheckDupeInvoiceRef(1, 2, QStringLiteral("NEW")));
            QVERIFY(pay->FindCheckNo(1, 100));
            QVERIFY(!pay->FindCheckNo(2, 100));
            QString msg;
            QVERIFY(pay->CheckVoidPayment(7001, msg));
            QCOMPARE(msg, QStringLiteral("Payment Has Been Deposited."));
            // The counter is static and outlives the loop's turn for one engine, so it is reset
            // before the call; 1 afterwards means the void reached the server module exactly once.
            TdmStandInNewPayment::VoidCalls = 0;
            QVERIFY(pay->VoidPayment(7001, true));
            QCOMPARE(TdmStandInNewPayment::VoidCalls, 1);
        }
    }
};

QTEST_GUILESS_MAIN(tst_NewPayment)
#include "tst_NewPayment.moc"
