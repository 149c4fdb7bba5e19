#include "framework/ThreeTierServer.h"
#include "setup/SetupFixture.h"

#include "database/pools/TDatabaseConnectionPool.h"
#include "payments/client/TDMLocalPaymentBookingQuery.h"
#include "payments/client/TDMLocalPaymentQuery.h"
#include "payments/client/TDMLocalPaymentReceiptQuery.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/Params.h"
#include "support/SortedColumn.h"

#include <QTemporaryDir>
#include <QUuid>

namespace
{
const QString kRight = QStringLiteral("Right#Pass7");
} // namespace

// The payment-side searches three-tier: the application server on loopback,
// a logged-in connection, the receipt-reprint rule as a server-method call
// and the receipt and open-item lists as they come two-tier.
class tst_PaymentSearchThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    std::unique_ptr<TThreeTierServer::TClient> Login(TSqlEngine e)
    {
        return m_server->LogIn(m_aliases[int(e)], QStringLiteral("PAYCLERK"), kRight);
    }
    TLoginFixture &Fixture(TSqlEngine e) { return *m_engines[int(e)]; }

private slots:
    void initTestCase()
    {
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("PAYS3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Payments', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            TThreeTierServer::AddUser(*f, QStringLiteral("PAYCLERK"), kRight, 1);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
            f->Exec("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Client_LinkNo, PayStatus_LinkCode, "
                    "InvoiceType_LinkCode, PartPayAmt) values (1001, 1, 5001, 100, 'O', 'V', 700)");
            f->Exec("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Client_LinkNo, PayStatus_LinkCode, "
                    "InvoiceType_LinkCode, PartPayAmt) values (1002, 1, 5002, 100, 'O', 'S', 0)");
            f->Exec("insert into BOOKING (BookingNo, Agency_LinkNo, Invoice_LinkNo, TotalFare, ClientPayStatus_LinkCode) "
                    "values (21, 1, 1002, 4000, 'O')");
            f->Exec("insert into PAYMENT (PaymentNo, Agency_LinkNo, Amount, PayType_LinkNo, PayMethod_LinkNo, Bank_LinkNo) "
                    "values (5, 1, 700, 1, 1, 3)");
            f->Exec("insert into PAYMENT (PaymentNo, Agency_LinkNo, Amount, PayType_LinkNo, PayMethod_LinkNo, Bank_LinkNo) "
                    "values (6, 1, 900, 1, 2, 3)");
            f->Exec("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, Amount) "
                    "values (1, 1, 5, 1001, 700)");
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        m_server.reset();
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        for (auto &f : m_engines)
            f.reset();
    }

    void remoteSearches_data() { EngineRows(); }
    void remoteSearches()
    {
        QFETCH(TSqlEngine, engine);
        auto client = Login(engine);
        auto payments = TDMBaseLocalDatasnap::Create<TDMLocalPaymentQuery>(&client->Connection);
        QVERIFY(!payments->LocalAppServer());
        QCOMPARE(payments->AllowReprintReceipt(5), true);
        QCOMPARE(payments->AllowReprintReceipt(6), false);

        auto receipts = TDMBaseLocalDatasnap::Create<TDMLocalPaymentReceiptQuery>(&client->Connection);
        receipts->PrepareQuery();
        receipts->ParamByName(QStringLiteral("Bank_LinkNo")).SetValue(3);
        receipts->RunQuery();
        QCOMPARE(SortedColumn(*receipts->MainQueryDataset(), QStringLiteral("PaymentNo")), (QList<qint64>{5, 6}));

        auto items = TDMBaseLocalDatasnap::Create<TDMLocalPaymentBookingQuery>(&client->Connection);
        items->PrepareQuery();
        items->ParamByName(QStringLiteral("ProfileType")).SetValue(QStringLiteral("0"));
        items->ParamByName(QStringLiteral("ProfileNo")).SetValue(100);
        items->RunQuery();
        TClientDataSet &ds = *items->MainQueryDataset();
        QCOMPARE(ds.RecordCount(), 3);
        QVERIFY(ds.Locate(QStringLiteral("InvoiceNo;BookingNo"), QVariantList{1001, QVariant()}));
        QCOMPARE(ds.FieldByName(QStringLiteral("OpenAmount"))->AsLargeInt(), qint64(-700));
    }
};

QTEST_GUILESS_MAIN(tst_PaymentSearchThreeTier)
#include "tst_PaymentSearchThreeTier.moc"
