/*
 * Runs three card report modules as clients of the application server and checks the rows that
 * arrive. initTestCase seeds one database per engine with a single linked booking, payment, client
 * and log entry, registers its alias and then builds the server. Each test logs in as the same
 * clerk, creates its module on that client's connection, prepares the query, sets parameters and
 * runs it. The login object is held for the whole test because the module works over its
 * connection.
 */
#include "framework/ThreeTierServer.h"

#include "../setup/SetupFixture.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reconciliation/reports/TDMLocalCCAudit.h"
#include "reconciliation/reports/TDMLocalCCFileReconciliation.h"
#include "reconciliation/reports/TDMLocalCCMerchantRep.h"
#include "support/TestDatabases.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace
{
const QString kCCReportsPassword = QStringLiteral("Audit#Pass3");
// The inserts below also write 61 as a literal in their SQL, so a new value here has to be carried
// into them.
constexpr int Agency = 61;
} // namespace

// The card statement reconciliation and the card audit through the
// application server on loopback: the rows, masked numbers and 64-bit keys
// arrive as in process.
class tst_CCReportsThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

private slots:
    void initTestCase()
    {
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("CCREP3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Head Office', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            TThreeTierServer::AddAgency(*f, Agency);
            // This clerk may see full numbers but is not given the card report right;
            // merchantItems relies on that gap for its refusal.
            const qint64 clerk = TThreeTierServer::AddUser(*f, QStringLiteral("CARDCLERK"), kCCReportsPassword, Agency, 2);
            TThreeTierServer::Grant(*f, clerk, {{5100, 2}, {5101, 2}}, Agency);
            // The right to see full card numbers.
            f->Exec("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, FieldIntValue, Agency_LinkNo) "
                    "values (:U, 5400, 0, 1, :A)",
                    {{"U", clerk}, {"A", Agency}});
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, Agency);
            // The keys are chosen beyond 32 bits so that a narrowing anywhere on the way shows up:
            // 5000000001 cut to 32 bits would arrive as 705032705.
            f->Exec("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, InvoiceType_LinkCode) values "
                    "(5000000001, 61, 1, 'S')");
            f->Exec("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, SubmitTo_LinkCode, StartingTicketNo, "
                    "TotalFare) values (6000000001, 61, 5000000001, 'A', '1000000001', 10000)");
            f->Exec("insert into Payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, PayMethod_LinkNo, Amount) values "
                    "(7000000001, 61, 1, 3, 10000)");
            // This row ties the payment to the invoice and the booking, all with the amount 10000,
            // so a charge can be followed from the booking to its payment.
            f->Exec("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, Booking_LinkNo, "
                    "ProfileType_LinkCode, Amount) values (7000000001, 61, 7000000001, 5000000001, 6000000001, 'C', 10000)");
            f->Exec("insert into Profile (ProfileNo, Agency_LinkNo, Name) values (8000000001, 61, 'Client Far')");
            // RecNo holds the client's 64-bit profile number, which links this entry to the
            // profile above. LoginName is what the audit returns as UserId.
            f->Exec("insert into ChangeLog (ChangeLogNo, Agency_LinkNo, TableName, LogAction, FieldName, RecNo, "
                    "Time_Stamp, LoginName, OldValue) values (9100, 61, 'PROFILE', 'View Encrypted Field', 'CC No', "
                    "8000000001, :D, 'CARDCLERK', '41-XXXX-1111')",
                    {{"D", QDateTime(QDate(2026, 3, 5), QTime(10, 0))}});
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The server is stopped and the pools are released before the fixtures go, so no database
        // is destroyed while still being served.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void statement_data() { EngineRows(); }
    void statement()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("CARDCLERK"), kCCReportsPassword);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalCCFileReconciliation>(&client->Connection);
        // Without this check the test could pass in process and prove nothing about the server;
        // the other two tests make the same check.
        QVERIFY(!dm->LocalAppServer());
        dm->PrepareQuery();
        TParams &p = dm->GetParams();
        p.ParamByName(QStringLiteral("CCType")).SetAsInteger(5);
        p.ParamByName(QStringLiteral("IncItems")).SetAsInteger(0);
        // A Visa charge of the booking, whose payment carries no card number.
        p.ParamByName(QStringLiteral("CCFileData"))
            .SetAsString(QStringLiteral("104111111111111111   0141000000001000000100002603051"));
        dm->RunQuery();
        TClientDataSet &rows = *dm->GetMainQueryDataset();
        QCOMPARE(rows.RecordCount(), 1);
        QCOMPARE(rows.FieldByName(QStringLiteral("ExceptionMsg"))->AsString(), QStringLiteral("Different CC Number"));
        // Read as a large integer because 6000000001 does not fit in 32 bits.
        QCOMPARE(rows.FieldByName(QStringLiteral("BookingNo"))->AsLargeInt(), 6000000001LL);
        QCOMPARE(rows.FieldByName(QStringLiteral("ChargeAmt"))->AsLargeInt(), 10000LL);
        // Eight digits in a row from the charged number are enough to reveal an unmasked text; the
        // mask form 41-XXXX-1111 has no such run.
        QVERIFY(!rows.FieldByName(QStringLiteral("CCNo"))->AsString().contains(QStringLiteral("41111111")));
    }

    // The mail merge's full card texts need the card report right as well.
    void merchantItems_data() { EngineRows(); }
    void merchantItems()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("CARDCLERK"), kCCReportsPassword);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalCCMerchantRep>(&client->Connection);
        QVERIFY(!dm->LocalAppServer());
        dm->PrepareQuery();
        dm->RunQuery();
        // No rows is the expected result here. What counts is that the plain list runs without an
        // exception for this clerk, so the refusal below can be put down to the format.
        QCOMPARE(dm->GetMainQueryDataset()->RecordCount(), 0);
        dm->PrepareQuery();
        // Format 1 is the mail merge. It is refused when the query runs, although the same clerk
        // and connection have just been served the plain list.
        dm->GetParams().ParamByName(QStringLiteral("Format")).SetAsInteger(1);
        QCOMPARE(RaisedText([&] { dm->RunQuery(); }), QStringLiteral("Access Denied, User Permission Setting"));
    }

    void audit_data() { EngineRows(); }
    void audit()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("CARDCLERK"), kCCReportsPassword);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalCCAudit>(&client->Connection);
        QVERIFY(!dm->LocalAppServer());
        dm->PrepareQuery();
        dm->GetParams().ParamByName(QStringLiteral("AuditType")).SetAsInteger(0);
        // The client number has to go out as a large integer too, so this test covers 64-bit
        // values in both directions: as a parameter here and as Profile_LinkNo in the row that
        // comes back.
        dm->GetParams().ParamByName(QStringLiteral("ClientNo")).SetAsLargeInt(8000000001LL);
        dm->RunQuery();
        TClientDataSet &rows = *dm->GetMainQueryDataset();
        QCOMPARE(rows.RecordCount(), 1);
        QCOMPARE(rows.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Client Far"));
        QCOMPARE(rows.FieldByName(QStringLiteral("UserId"))->AsString(), QStringLiteral("CARDCLERK"));
        QCOMPARE(rows.FieldByName(QStringLiteral("Profile_LinkNo"))->AsLargeInt(), 8000000001LL);
    }
};

QTEST_MAIN(tst_CCReportsThreeTier)
#include "tst_CCReportsThreeTier.moc"
