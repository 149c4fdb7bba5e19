/*
 * Applies new payments that carry Voucher_ fields through TdmServerPayment and reads the resulting
 * tables back with plain SQL. The data rows run on each engine that TestDatabases lists; the
 * fixture creates the databases once, resets the records before a row and lends the session the
 * module works on. One path checks the stored invoice, bookings, agent line and pay detail,
 * another an apply that is refused halfway. The amount rule for agents is checked apart from them,
 * without a database.
 */
#include "PaymentRecordFixture.h"

#include "payments/server/TPaymentVoucherInvoice.h"

// The invoice a new payment asks for: made in the payment's own apply, its
// pay details re-pointed at it, and nothing of either left when it fails.
class tst_VoucherInvoice : public QObject
{
    Q_OBJECT

    TPaymentRecordFixture m_f;

    // Several result rows come back as one text joined with commas, which is why the bookings of
    // an invoice can be compared as "1:5000:V,2:-5000:V".
    QString Text(TSqlEngine E, const QString &Sql) { return m_f.Dbs.Texts(E, Sql); }

private slots:
    void initTestCase() { m_f.Create(QStringLiteral("voucherinvoice")); }
    void cleanupTestCase() { m_f.Dbs.Clear(); }
    // QtTest calls this before each data row, so queries without a where clause, such as those on
    // Payment and PayDtl, see only what the current row applied.
    void init()
    {
        for (TSqlEngine e : TestDatabases::Engines())
            m_f.ResetRecords(e);
    }

    void agentAmount_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<int>("rate");
        QTest::addColumn<qint64>("expected");
        // The rate is in hundredths of a percent: 1005 * 1250 / 10000 is 125.625, which rounds to
        // 126.
        QTest::newRow("125.625 cents up") << qint64(1005) << 1250 << qint64(126);
        QTest::newRow("negative away from zero") << qint64(-1005) << 1250 << qint64(-126);
        QTest::newRow("no rate") << qint64(1005) << 0 << qint64(0);
        QTest::newRow("rate below 1") << qint64(1005) << -5 << qint64(0);
    }
    void agentAmount()
    {
        QFETCH(qint64, amount);
        QFETCH(int, rate);
        QFETCH(qint64, expected);
        QCOMPARE(TPaymentVoucherInvoice::AgentAmount(amount, rate), expected);
    }

    void vouchers_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("invoice");
        QTest::addColumn<QString>("bookings");
        QTest::addColumn<QString>("agent");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " client voucher")) << e << 0 << "V/O" << "" << "";
            // The two bookings cancel out, 5000 and -5000, so the vendor voucher's invoice sums to
            // zero.
            QTest::newRow(qPrintable(n + " vendor voucher")) << e << 1 << "V/N" << "1:5000:V,2:-5000:V" << "";
            // The agent line repeats the rounding case above: 1005 at a rate of 1250 gives 126.
            QTest::newRow(qPrintable(n + " commission payment")) << e << 2 << "S/N" << "1:1005:C" << "300:126:1250";
        }
    }
    void vouchers()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, kind);
        QFETCH(QString, invoice);
        QFETCH(QString, bookings);
        QFETCH(QString, agent);
        // The module keeps a plain pointer to the session, so the session is declared first and is
        // destroyed after it.
        auto session = m_f.Session(engine);
        TdmServerPayment m;
        m.SetDatabaseDM(session.get());
        const bool vendor = kind != 0;
        const qint64 amount = kind == 2 ? 1005 : 5000;
        // The negative numbers are placeholder keys. The pay detail names invoice -7 just as
        // Voucher_InvoiceNo does, and for kind 1 booking -8, so the apply has to swap in the real
        // keys on both sides. For kind 1 the payment is negative while the voucher and the pay
        // detail stay positive.
        auto record = m_f.NewPayment(
            m,
            {{"PayType_LinkNo", kind == 1 ? 2 : 1}, {"Amount", kind == 1 ? -amount : amount},
             {"Profile_LinkNo", vendor ? 200 : 100}, {"ProfileType_LinkCode", vendor ? "V" : "C"},
             {"Voucher_Type", kind}, {"Voucher_InvoiceNo", -7}, {"Voucher_InvoiceNumber", 4242},
             {"Voucher_BranchNo", 1}, {"Voucher_BookingNo", -8}, {"Voucher_ClientNo", 100},
             {"Voucher_AgentNo", kind == 2 ? 300 : 0}, {"Voucher_Remarks", "voucher"}, {"Voucher_Amount", amount},
             {"Voucher_TravelType", 1}, {"Voucher_TotalFare", 20000}, {"Voucher_ConfirmNo", "CF1"}},
            {{{"Invoice_LinkNo", -7}, {"Booking_LinkNo", kind == 1 ? QVariant(-8) : QVariant()}, {"Amount", amount}}});
        QCOMPARE(m_f.Apply(m, *record), QString());
        const QString invoiceNo =
            Text(engine, QStringLiteral("select InvoiceNo from Invoice where InvoiceNumber=4242"));
        // toLongLong gives 0 for an empty text and for two numbers joined with a comma, so this
        // also fails when no invoice or more than one was made.
        QVERIFY(invoiceNo.toLongLong() > 0);
        QCOMPARE(Text(engine, QStringLiteral("select InvoiceType_LinkCode || '/' || PayStatus_LinkCode from Invoice "
                                             "where InvoiceNo=%1").arg(invoiceNo)),
                 invoice);
        QCOMPARE(Text(engine, QStringLiteral("select Voucher_LinkNo from Payment")), invoiceNo);
        QCOMPARE(Text(engine, QStringLiteral("select IndexNo || ':' || CommAmt || ':' || SubmitTo_LinkCode from Booking "
                                             "where Invoice_LinkNo=%1 order by IndexNo").arg(invoiceNo)),
                 bookings);
        QCOMPARE(Text(engine, QStringLiteral("select Agent_LinkNo || ':' || Amount || ':' || cast(Rate as integer) from AgentBkg")),
                 agent);
        // The pay detail holds the new invoice and, for a vendor voucher, its first booking.
        QCOMPARE(Text(engine, QStringLiteral("select Invoice_LinkNo from PayDtl")), invoiceNo);
        QCOMPARE(Text(engine, QStringLiteral("select coalesce(d.Booking_LinkNo, 0) from PayDtl d")),
                 kind == 1 ? Text(engine, QStringLiteral("select BookingNo from Booking where Invoice_LinkNo=%1 and IndexNo=1")
                                              .arg(invoiceNo))
                           : QStringLiteral("0"));
    }

    void failedVoucherKeepsNothing_data() { EngineRows(); }
    void failedVoucherKeepsNothing()
    {
        QFETCH(TSqlEngine, engine);
        auto session = m_f.Session(engine);
        TdmServerPayment m;
        m.SetDatabaseDM(session.get());
        // The voucher is made first; the check number that follows is refused.
        auto record = m_f.NewPayment(m, {{"PayType_LinkNo", 2}, {"PayMethod_LinkNo", 2}, {"CKCCNo", "12A"},
                                         {"Amount", -5000}, {"Profile_LinkNo", 200}, {"ProfileType_LinkCode", "V"},
                                         {"Voucher_Type", 1}, {"Voucher_InvoiceNo", -1}, {"Voucher_InvoiceNumber", 77},
                                         {"Voucher_BranchNo", 1}, {"Voucher_ClientNo", 100}, {"Voucher_Amount", 5000}});
        QCOMPARE(m_f.Apply(m, *record), QStringLiteral("CheckNo is not valid: 12A"));
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Invoice where InvoiceNumber=77")), QStringLiteral("0"));
        // Three bookings are there before the apply; a vendor voucher adds two, so a voucher left
        // behind would give 5.
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Booking")), QStringLiteral("3"));
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Payment")), QStringLiteral("0"));
    }
};

QTEST_GUILESS_MAIN(tst_VoucherInvoice)
#include "tst_VoucherInvoice.moc"
