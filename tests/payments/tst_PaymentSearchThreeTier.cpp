/*
 * Runs the payment, receipt and open-item searches over a connection to a live application server
 * and checks the rows that come back. initTestCase writes a handful of invoices and payments into
 * one database per engine and starts the server shared by the tests. A search prepares its query,
 * sets parameters on it and then runs it, in that order. The card search also captures the log
 * while it runs, because client and server write to the same one, and goes through it for the card
 * number and the key.
 */
#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "setup/SetupFixture.h"

#include "database/pools/TDatabaseConnectionPool.h"
#include "payments/client/TDMLocalPaymentBookingQuery.h"
#include "payments/client/TDMLocalPaymentQuery.h"
#include "payments/client/TDMLocalPaymentReceiptQuery.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/Params.h"
#include "database/ciphers/RijndaelCipher.h"
#include "framework/client/LoggedLines.h"
#include "support/SortedColumn.h"

#include <QTemporaryDir>
#include <QUuid>

namespace
{
// The same digits serve three ends: ciphered on payment 8, in clear groups on payment 9 and as the
// text that must not turn up in the log.
const QString kCard = QStringLiteral("4111111111111111");
} // namespace

// The payment-side searches three-tier: the application server on loopback,
// a logged-in connection, the receipt-reprint rule as a server-method call
// and the receipt and open-item lists as they come two-tier.
class tst_PaymentSearchThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared before the server, so that destruction in reverse order ends the server while its
    // databases still exist.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    // Logs in the ordinary clerk. cardSearch does not use this, as it needs a user who sees every
    // bank.
    std::unique_ptr<TThreeTierServer::TClient> Login(TSqlEngine e)
    {
        return m_server->LogIn(m_aliases[int(e)], QStringLiteral("PAYCLERK"), kRight);
    }
    TLoginFixture &Fixture(TSqlEngine e) { return *m_engines[int(e)]; }

private slots:
    void initTestCase()
    {
        // Both registry roots are moved to files in the temporary directory before an alias is
        // added or the server starts, so the test does not depend on the machine's own settings.
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("PAYS3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Payments', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            TThreeTierServer::AddClerk(*f, QStringLiteral("PAYCLERK"), kRight, 1);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
            // This invoice has 700 paid in part and no booking, which is the line remoteSearches
            // looks for with an empty booking number. Invoice 1002 has nothing paid and gets
            // booking 21 instead.
            f->Exec("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Client_LinkNo, PayStatus_LinkCode, "
                    "InvoiceType_LinkCode, PartPayAmt) values (1001, 1, 5001, 100, 'O', 'V', 700)");
            f->Exec("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Client_LinkNo, PayStatus_LinkCode, "
                    "InvoiceType_LinkCode, PartPayAmt) values (1002, 1, 5002, 100, 'O', 'S', 0)");
            f->Exec("insert into BOOKING (BookingNo, Agency_LinkNo, Invoice_LinkNo, TotalFare, ClientPayStatus_LinkCode) "
                    "values (21, 1, 1002, 4000, 'O')");
            // Payments 5 and 6 share bank 3, so the receipt search must list both. They differ in
            // pay method, and only payment 5 gets a detail line; the reprint rule must allow 5 and
            // refuse 6.
            f->Exec("insert into PAYMENT (PaymentNo, Agency_LinkNo, Amount, PayType_LinkNo, PayMethod_LinkNo, Bank_LinkNo) "
                    "values (5, 1, 700, 1, 1, 3)");
            f->Exec("insert into PAYMENT (PaymentNo, Agency_LinkNo, Amount, PayType_LinkNo, PayMethod_LinkNo, Bank_LinkNo) "
                    "values (6, 1, 900, 1, 2, 3)");
            f->Exec("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, Amount) "
                    "values (1, 1, 5, 1001, 700)");
            // A card payment, its number ciphered under the agency's key, and a
            // cheque whose number is written like a card's.
            QByteArray cipher;
            // Ciphered for each engine, since the key comes from that engine's fixture. The plain
            // column of payment 8 holds just a masked form, so a search can find it only through
            // the cipher.
            RijndaelCipher::EncryptStrToStream(kCard, f->Key(), cipher);
            f->Exec("insert into PAYMENT (PaymentNo, Agency_LinkNo, Amount, PayType_LinkNo, PayMethod_LinkNo, Bank_LinkNo, "
                    "CkCCNo, CkCCNoEncrypt) values (8, 1, 300, 1, 3, 4, '41-XXXX-1111', :E)",
                    {{"E", cipher}});
            // Payments 8 and 9 belong to bank 4, which keeps them out of the receipt list of bank
            // 3 and lets the card search narrow to them.
            f->Exec("insert into PAYMENT (PaymentNo, Agency_LinkNo, Amount, PayType_LinkNo, PayMethod_LinkNo, Bank_LinkNo, "
                    "CkCCNo) values (9, 1, 400, 1, 2, 4, '4111 1111 1111 1111')");
            // The database's administrator sees every bank and branch.
            if (f->Value("select count(*) from UserProfile where LoginName = 'SYSDBA'").toInt() == 0)
                TThreeTierServer::AddUser(*f, QStringLiteral("SYSDBA"), kRight, 1, 2);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        m_server.reset();
        // The count is read once before the loop, so the loop ends even if a release leaves the
        // count unchanged. The pools are emptied after the server stops and before the fixtures
        // go.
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
        // Shows that the module works through the connection; without it the checks below could
        // pass in-process.
        QVERIFY(!payments->LocalAppServer());
        QCOMPARE(payments->AllowReprintReceipt(5), true);
        QCOMPARE(payments->AllowReprintReceipt(6), false);

        auto receipts = TDMBaseLocalDatasnap::Create<TDMLocalPaymentReceiptQuery>(&client->Connection);
        receipts->PrepareQuery();
        // Parameters are set between PrepareQuery and RunQuery, since they belong to the prepared
        // query.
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
        // The null value matches the line of invoice 1001 that has no booking. Locate also moves
        // to that record, so OpenAmount below is read from it.
        QVERIFY(ds.Locate(QStringLiteral("InvoiceNo;BookingNo"), QVariantList{1001, QVariant()}));
        // The 700 paid in part appear as a negative open amount.
        QCOMPARE(ds.FieldByName(QStringLiteral("OpenAmount"))->AsLargeInt(), qint64(-700));
    }

    // A card search three-tier finds the card and cheque payments it should,
    // and neither the typed number nor the agency's key reaches the log of
    // client or server (both log in this process).
    void cardSearch_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("combo");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<qint64>>("payments");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Typed without spaces, the number finds the ciphered card only: the cheque's number
            // is stored with spaces and does not equal this text.
            QTest::newRow(qPrintable(n + " whole number")) << e << 1 << kCard << QList<qint64>{8};
            // Typed in groups, the text equals the cheque's stored number, and its bare digits
            // still find the ciphered card, so both come back.
            QTest::newRow(qPrintable(n + " typed in groups")) << e << 1 << QStringLiteral("4111 1111 1111 1111")
                                                             << QList<qint64>{8, 9};
            // Combo 5 with the first twelve digits must find payment 8, although its number is
            // stored ciphered.
            QTest::newRow(qPrintable(n + " starting with")) << e << 5 << QStringLiteral("411111111111") << QList<qint64>{8};
        }
    }
    void cardSearch()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, combo);
        QFETCH(QString, typed);
        QFETCH(QList<qint64>, payments);
        std::unique_ptr<TThreeTierServer::TClient> client;
        // The setup adds SYSDBA with the test password only if the database has no such user. One
        // that was there already may have the database password, so a refused login is tried again
        // with that.
        try {
            client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("SYSDBA"), kRight);
        } catch (const Exception &) {
            client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("SYSDBA"), TThreeTierServer::DBPassword());
        }
        // Limits the search to bank 4 and returns the payment numbers sorted, so the order of the
        // rows does not matter.
        auto search = [&](TDMLocalPaymentQuery &Dm) {
            Dm.PrepareQuery();
            Dm.ParamByName(QStringLiteral("creditCardCombo")).SetValue(combo);
            Dm.ParamByName(QStringLiteral("creditCardNo")).SetValue(typed);
            Dm.ParamByName(QStringLiteral("bankNo")).SetValue(4);
            Dm.RunQuery();
            return SortedColumn(*Dm.MainQueryDataset(), QStringLiteral("paymentNo"));
        };
        // Remembered here and put back after the capture, so that the logging level of this test
        // does not carry over to others.
        const int oldPriority = DebugLog().LogPriority();
        QStringList lines;
        QList<qint64> remote;
        {
            // The capture lasts for this block only. The data module is created after it and so is
            // destroyed first, while the lines are copied out before both go.
            TLoggedLines log;
            auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPaymentQuery>(&client->Connection);
            QVERIFY(!dm->LocalAppServer());
            remote = search(*dm);
            lines = log.Containing(QString());
        }
        DebugLog().SetLogPriority(oldPriority);
        QCOMPARE(remote, payments);
        // The server logged the search with its parameters.
        QVERIFY2(!lines.filter(QStringLiteral("[Params]")).isEmpty(), qPrintable(lines.join(u'\n')));
        const QString key = RijndaelCipher::KeyBlockToHex(Fixture(engine).Key());
        // The first twelve digits are enough to recognise the number. They are also exactly what
        // the prefix row types, so that row is covered too.
        const QString digits = kCard.left(12);
        // The check before this loop, that parameters were logged at all, keeps it from passing on
        // an empty list.
        for (const QString &line : lines) {
            QString bare = line;
            // Spaces and hyphens are removed so that a number logged in groups, like 4111 1111
            // 1111, is caught as well.
            bare.remove(QRegularExpression(QStringLiteral("[ -]")));
            QVERIFY2(!bare.contains(digits), qPrintable(line));
            // The key is looked for in the line as logged and in either case, since hex digits may
            // be written both ways.
            QVERIFY2(!line.contains(key, Qt::CaseInsensitive), qPrintable(line));
        }
    }
};

// No widgets are used, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(tst_PaymentSearchThreeTier)
#include "tst_PaymentSearchThreeTier.moc"
