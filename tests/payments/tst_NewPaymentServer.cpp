#include "../setup/SetupFixture.h"

#include "payments/server/TdmServerNewPayment.h"

// The newer payment module on each engine: a payment with its applications
// saved and read back by number, a changed copy saved, and a delete that
// takes the applications, deposit details, attachment links and journal
// entry with it, within the session's agency only.
class tst_NewPaymentServer : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    static std::unique_ptr<TClientDataSet> Record(TdmServerNewPayment &M, qint64 RecNo = -1)
    {
        auto record = std::make_unique<TClientDataSet>();
        if (RecNo < 0) {
            record->CopyDataFrom(M.GetData(nullptr));
        } else {
            M.LoadRecordData(RecNo);
            record->CopyDataFrom(M.MainCDSQuery());
        }
        record->MergeChangeLog();
        record->SetLogChanges(true);
        return record;
    }
    static TClientDataSet &Details(TClientDataSet &Payment)
    {
        return *static_cast<TDataSetField *>(Payment.FieldByName(QStringLiteral("PayDtl")))->NestedDataSet();
    }
    void Clear(TSqlEngine E)
    {
        for (const char *t : {"PayDtl", "DepositDtl", "AttachmentPayment", "JEDtl", "JE", "Payment"})
            m_dbs.Exec(E, QStringLiteral("delete from %1").arg(QLatin1String(t)));
    }
    // Payment No of Agency with an application, a deposit detail, an
    // attachment link and a journal entry of one line.
    void AddPayment(TSqlEngine E, int No, int Agency)
    {
        const QVariantMap p{{QStringLiteral("N"), No}, {QStringLiteral("A"), Agency}};
        m_dbs.Exec(E, QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo) values (:N, :A, 1)"), p);
        m_dbs.Exec(E, QStringLiteral("insert into JEDtl (JEDetailNo, Agency_LinkNo, JERecord_LinkNo, GL_LinkNo) values "
                                     "(:N, :A, :N, 1000)"),
                   p);
        m_dbs.Exec(E, QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, Amount, JERecord_LinkNo, PayeeName) "
                                     "values (:N, :A, 100, :N, 'Payee')"),
                   p);
        m_dbs.Exec(E, QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Amount) values "
                                     "(:N, :A, :N, 100)"),
                   p);
        m_dbs.Exec(E, QStringLiteral("insert into DepositDtl (DepositDtlNo, Agency_LinkNo, Receipt_LinkNo) values "
                                     "(:N, :A, :N)"),
                   p);
        m_dbs.Exec(E, QStringLiteral("insert into AttachmentPayment (AttachmentPaymentNo, Agency_LinkNo, Payment_LinkNo) "
                                     "values (:N, :A, :N)"),
                   p);
    }
    QString Left(TSqlEngine E)
    {
        QStringList counts;
        for (const char *t : {"Payment", "PayDtl", "DepositDtl", "AttachmentPayment", "JE", "JEDtl"})
            counts << m_dbs.Texts(E, QStringLiteral("select count(*) from %1").arg(QLatin1String(t)));
        return counts.join(u' ');
    }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("newpaymentsrv")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    void savedAndReadBack_data() { EngineRows(); }
    void savedAndReadBack()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        auto session = m_dbs(engine).NewSession(QStringLiteral("NEWPAY%1").arg(int(engine)), 1);
        TdmServerNewPayment m;
        m.SetDatabaseDM(session.get());
        auto pay = Record(m);
        pay->Append();
        pay->FieldByName(QStringLiteral("paymentNo"))->SetAsLargeInt(-2);
        pay->FieldByName(QStringLiteral("amount"))->SetAsLargeInt(25000);
        pay->FieldByName(QStringLiteral("payMethod_LinkNo"))->SetAsInteger(3);
        pay->FieldByName(QStringLiteral("payeeName"))->SetAsString(QStringLiteral("J. Payee"));
        pay->FieldByName(QStringLiteral("payeeAddr"))->SetAsString(QStringLiteral("1 Main St"));
        pay->FieldByName(QStringLiteral("CCDataMasked"))->SetAsString(QStringLiteral("N"));
        pay->Post();
        for (qint64 amount : {10000, 15000}) {
            Details(*pay).Append();
            Details(*pay).FieldByName(QStringLiteral("payDtlNo"))->SetAsLargeInt(-3);
            Details(*pay).FieldByName(QStringLiteral("invoice_LinkNo"))->SetAsLargeInt(7);
            Details(*pay).FieldByName(QStringLiteral("amount"))->SetAsLargeInt(amount);
            Details(*pay).FieldByName(QStringLiteral("profileType_LinkCode"))->SetAsString(QStringLiteral("C"));
            Details(*pay).Post();
        }
        const qint64 key = m.ApplyUpdates(*pay);
        QVERIFY(key > 0);

        auto read = Record(m, key);
        QCOMPARE(read->RecordCount(), 1);
        QCOMPARE(read->FieldByName(QStringLiteral("payeeAddr"))->AsString(), QStringLiteral("1 Main St"));
        QCOMPARE(Details(*read).RecordCount(), 2);
        // A changed copy saved: the payee cleared.
        read->Edit();
        read->FieldByName(QStringLiteral("payeeName"))->Clear();
        read->FieldByName(QStringLiteral("CCDataMasked"))->SetAsString(QStringLiteral("Y"));
        read->Post();
        m.ApplyUpdates(*read);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select coalesce(PayeeName, '-') || '/' || CCDataMasked || '/' || "
                                                    "PayeeAddr from Payment")),
                 QStringLiteral("-/Y/1 Main St"));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select cast(sum(Amount) as bigint) from PayDtl where Payment_LinkNo=%1").arg(key)),
                 QStringLiteral("25000"));
        // Another agency's number reads nothing.
        auto other = m_dbs(engine).NewSession(QStringLiteral("NEWPAYB%1").arg(int(engine)), 2);
        TdmServerNewPayment m2;
        m2.SetDatabaseDM(other.get());
        QCOMPARE(Record(m2, key)->RecordCount(), 0);
    }

    void deleteTakesDependents_data() { EngineRows(); }
    void deleteTakesDependents()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        AddPayment(engine, 50, 1);
        AddPayment(engine, 51, 1);
        AddPayment(engine, 52, 2);
        auto session = m_dbs(engine).NewSession(QStringLiteral("NEWPAYDEL%1").arg(int(engine)), 1);
        TdmServerNewPayment m;
        m.SetDatabaseDM(session.get());
        m.DeleteRecord(50);
        QCOMPARE(m.GetExceptionMsg(), QString());
        QCOMPARE(Left(engine), QStringLiteral("2 2 2 2 2 2"));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select PaymentNo from Payment order by 1")), QStringLiteral("51,52"));
        // Another agency's payment is not found and keeps everything.
        QVERIFY(!RaisedText([&] { m.DeleteRecord(52); }).isEmpty() || !m.GetExceptionMsg().isEmpty());
        QCOMPARE(Left(engine), QStringLiteral("2 2 2 2 2 2"));
    }
};

QTEST_GUILESS_MAIN(tst_NewPaymentServer)
#include "tst_NewPaymentServer.moc"
