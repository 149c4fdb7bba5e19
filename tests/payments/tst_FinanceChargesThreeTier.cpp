/*
 * Makes one finance charge pass per engine through a running server, with a logged-in client in
 * place of an in-process session. initTestCase prepares a database with agency, user, invoices and
 * alias for each engine and then starts the one server they share. The test logs in through the
 * alias, calls the client module over that connection, and reads the result directly from the
 * engine's database.
 */
#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "setup/SetupFixture.h"

#include "payments/client/TDMLocalFinChg.h"

#include <QTemporaryDir>

// pass cross the wire with every argument and make the same invoice as in
// process.
class tst_FinanceChargesThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by the engine's enum value, like m_aliases, so those values must stay 0 and 1.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

private slots:
    void initTestCase()
    {
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("FINCHG3"));
            TThreeTierServer::AddAgency(*f, 1);
            const qint64 user = TThreeTierServer::AddUser(*f, QStringLiteral("BILLER"), kRight, 1);
            // The permission row refers to the key returned by AddUser, so the user is added
            // first.
            f->Exec(QStringLiteral("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, "
                                   "FieldIntValue, Agency_LinkNo) values (:U, 5100, 0, 1, 1)"),
                    {{"U", user}});
            // With the booking below, client 101 owes 50000 - 20000 = 30000.
            f->Exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, Client_LinkNo, "
                                   "InvoiceNumber, InvoiceType_LinkCode, PayStatus_LinkCode, IssueDate, PartPayAmt) "
                                   "values (9001, 1, 1, 101, 1, 'S', 'O', '2026-06-10', 20000)"));
            f->Exec(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, TravelType_LinkNo, "
                                   "SubmitTo_LinkCode, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, TotalFare, "
                                   "CommAmt, Vendor_LinkNo) values (9001, 1, 9001, 1, 'S', 'O', 'O', 50000, 0, 200)"));
            // Only there to occupy number 2000 in branch 1; it has no client and no booking.
            f->Exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceNumber, "
                                   "InvoiceType_LinkCode) values (9002, 1, 1, 2000, 'S')"));
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The server goes first, then the pools, and only then the databases they worked on.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void passOverTheWire_data() { EngineRows(); }
    void passOverTheWire()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("BILLER"), kRight);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalFinChg>(&client->Connection);
        // The range is 1999 and 2000, and the second is taken. The text only has to occur
        // somewhere in what reaches the client.
        QVERIFY(RaisedText([&] { dm->CheckInvoiceNumberRange(1, 1999, 2); })
                    .contains(QStringLiteral("Invalid starting invoice number")));
        dm->CheckInvoiceNumberRange(1, 1000, 1);
        const auto at = [](int M, int D) { return QDateTime(QDate(2026, M, D), QTime(0, 0)); };
        // Stores number 1000 for good, as nothing is cleaned up between rows. A second pass on the
        // same engine would need another start.
        QCOMPARE(dm->CreateFinanceCharges(at(6, 1), at(6, 30), QString(), 1, 1000, 300, 15, 4, at(7, 1)), 1);
        // 30000 * 15 / 1000 = 450.
        QCOMPARE(m_engines[int(engine)]
                     ->Value(QStringLiteral("select I.InvoiceNumber || ':' || I.Client_LinkNo || ':' || B.TotalFare "
                                            "|| ':' || B.ConfirmNo from Invoice I join Booking B on "
                                            "B.Invoice_LinkNo = I.InvoiceNo where I.InvoiceNumber = 1000"))
                     .toString(),
                 QStringLiteral("1000:101:450:FIN CHG"));
    }
};

QTEST_GUILESS_MAIN(tst_FinanceChargesThreeTier)
#include "tst_FinanceChargesThreeTier.moc"
