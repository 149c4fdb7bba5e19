/*
 * Checks the interface lookups and the pending record list through client proxies that talk to a
 * TThreeTierServer, once per database engine. initTestCase seeds one fixture per engine with fixed
 * keys, registers an alias for it and then starts the server. Each test logs in as CLERK through
 * the alias of its engine and builds a proxy over that connection's transport client. The numbers
 * the tests expect come from the seeded rows, so the inserts and the checks must change together.
 */
#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "setup/SetupFixture.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "proxy/TdmServerInterfaceClient.h"

#include <QTemporaryDir>

// every in-out value crosses the wire, and a failed void lookup reaches the
// caller with its text and leaves the caller's numbers as they were.
class tst_InterfaceLookupsThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by int(TSqlEngine), as is m_aliases, so the engine values must stay within 0 and 1.
    std::unique_ptr<TLoginFixture> m_engines[2];
    // Declared after the fixtures, so even without cleanupTestCase the server is destroyed before
    // the databases.
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

private slots:
    void initTestCase()
    {
        // Comes before any alias is added and before the server is built, so that both work with
        // the registry in the temporary directory.
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("IFLOOKUP3"));
            TThreeTierServer::AddAgency(*f, 1);
            TThreeTierServer::AddClerk(*f, QStringLiteral("CLERK"), kRight, 1);
            // The statements run in list order, so a row follows the rows it links to: profile 209
            // before its phone number, invoice 501 before booking 601, interface record 1 before
            // its message.
            const QStringList sql{
                QStringLiteral("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelCategory_LinkNo, "
                               "TravelType, OutsideAgentAmt) values (4, 1, 0, 'Air', 2500)"),
                QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, "
                               "InterfaceID, IsActive) values (101, 1, 'C', 'Acme', 'ACME', 'Y')"),
                QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, "
                               "InterfaceID, IsActive, Rate1) values (209, 1, 'V', 'Bay Hotel', 'BAY', 'N', 1200)"),
                QStringLiteral("insert into Communication (CommunicationNo, CommNo, Agency_LinkNo, Profile_LinkNo, "
                               "CommType_LinkNo, CommValue, IsPrimary) values (100001, 100001, 1, 209, 2, "
                               "'+1 (415) 555-1234', 'Y')"),
                QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, "
                               "InterfaceID, IsActive, Rate1, OutsideRate) values (301, 1, 'A', 'Agent', 'AG1', "
                               "'Y', 300, 400)"),
                QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceNumber, "
                               "InvoiceType_LinkCode) values (501, 1, 1, 7001, 'S')"),
                QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, StartingTicketNo, "
                               "ClientPayStatus_LinkCode, TravelType_LinkNo) values (601, 1, 501, '1111111111', "
                               "'V', 4)"),
                QStringLiteral("insert into Interface_Text (RecNo, Agency_LinkNo, IF_Type, RecLoc, Time_Stamp) "
                               "values (1, 1, 1, 'ABC123', '2026-01-01 10:00:00')"),
                QStringLiteral("insert into Interface_Text (RecNo, Agency_LinkNo, IF_Type, RecLoc, Time_Stamp, "
                               "Process_TimeStamp) values (2, 1, 1, 'XYZ789', '2026-01-01 10:00:00', "
                               "'2026-01-02 10:00:00')"),
                QStringLiteral("insert into Interface_Msg (RecNo, Agency_LinkNo, Interface_LinkNo, Msg_Source, "
                               "Msg_Type, Time_Stamp, Msg) values (1, 1, 1, 1, 0, '2026-01-02 10:00:00', "
                               "'Client Not Found')")};
            for (const QString &s : sql)
                f->Exec(s);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        // Started after the loop, when the aliases of both engines exist.
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The server goes first, then the pools, then the fixtures, so that no pooled connection
        // outlives the database behind it.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void overTheWire_data() { EngineRows(); }
    void overTheWire()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("CLERK"), kRight);
        // The proxy works on the connection held by client, so client is declared first and
        // destroyed last.
        TdmServerInterfaceClient lookups(client->Connection.TransportClient(), false);

        // Each start value differs from the expected answer, so a value that does not come back
        // over the wire fails its check.
        qint64 no = 0;
        qint32 type = -1;
        bool active = false, multi = true;
        // The search text is lower case while the seeded InterfaceID is 'ACME', so the match must
        // ignore case.
        QVERIFY(lookups.Find_Client(QStringLiteral("acme"), no, type, active, multi));
        QCOMPARE(no, qint64(101));
        QCOMPARE(type, 1);
        QVERIFY(active);
        QVERIFY(!multi);

        qint32 rate = 0;
        bool byPhone = false;
        // Turned round again: active is true from the client and must come back false, and no
        // still holds 101 and must become 209.
        active = true;
        multi = false;
        // The phone number is written differently from the stored '+1 (415) 555-1234', so it
        // matches only if punctuation and the country prefix do not count.
        lookups.Find_Vendor(QString(), QStringLiteral("NONE"), QString(), QString(), QString(),
                            QStringLiteral("(415) 555 1234"), no, rate, 1, QString(), QString(), QString(), active,
                            multi, byPhone, false);
        // Only an inactive vendor has the number.
        QCOMPARE(no, qint64(209));
        QCOMPARE(rate, 1200);
        QVERIFY(!active);
        QVERIFY(!byPhone);

        qint64 amount = 0;
        // For "O" with travel type 4 the answer is the type's OutsideAgentAmt of 2500 with rate 0,
        // although the agent has an OutsideRate of 400.
        QVERIFY(lookups.Find_Agent(QStringLiteral("ag1"), no, QStringLiteral("O"), 4, rate, amount, active));
        QCOMPARE(no, qint64(301));
        QCOMPARE(rate, 0);
        QCOMPARE(amount, qint64(2500));
        QVERIFY(active);
        // Reset to -1 because amount still holds 2500 and rate 0; the 300 (the agent's Rate1) and
        // the amount 0 must both be written by this call.
        rate = -1;
        amount = -1;
        lookups.GetAgentRateInfo(301, QStringLiteral("I"), 4, rate, amount);
        QCOMPARE(rate, 300);
        QCOMPARE(amount, qint64(0));

        // The result tells whether the address changed: the second call differs from the first
        // only in case and returns false. The order of the two calls therefore matters.
        QVERIFY(lookups.UpdateEmail(101, QStringLiteral("Desk@Acme.example")));
        QVERIFY(!lookups.UpdateEmail(101, QStringLiteral("desk@acme.EXAMPLE")));

        qint64 invoiceNo = -1, bookingNo = -1, invoiceNumber = -1;
        // Booking 601 has this ticket number and client status 'V', which makes the lookup raise
        // instead of returning numbers.
        QCOMPARE(RaisedText([&] {
                     lookups.FindBookingToVoid(QStringLiteral("1111111111"), QString(), invoiceNo, bookingNo,
                                               invoiceNumber);
                 }),
                 QStringLiteral("Unable To Void Ticket 1111111111: Already Voided."));
        QCOMPARE(invoiceNo, qint64(-1));
        // The only booking of invoice 501 is the voided one, so no valid booking is found.
        QVERIFY(!lookups.FindValidBooking(501));
    }

    // The never processed records with their latest error; their text only
    // for a user with both card rights.
    void pendingList_data() { EngineRows(); }
    void pendingList()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("CLERK"), kRight);
        TdmServerInterfaceClient pending(client->Connection.TransportClient(), false);
        std::unique_ptr<TParams> params = pending.GetParams();
        // Record 2 has a Process_TimeStamp and drops out, which leaves record 1 alone.
        params->ParamByName(QStringLiteral("IgnoreProcessed")).SetAsBoolean(true);
        std::unique_ptr<TClientDataSet> rows = pending.GetData(params.get());
        QCOMPARE(rows->RecordCount(), 1);
        rows->First();
        QCOMPARE(rows->FieldByName(QStringLiteral("RecLoc"))->AsString(), QStringLiteral("ABC123"));
        QCOMPARE(rows->FieldByName(QStringLiteral("Process_ErrorMsg"))->AsString(),
                 QStringLiteral("Client Not Found"));
        // The same parameters are sent again with IgnoreProcessed still set, so the detail request
        // is the one difference that brings the refusal.
        params->ParamByName(QStringLiteral("IncludeDetail")).SetAsBoolean(true);
        QCOMPARE(RaisedText([&] { pending.GetData(params.get()); }),
                 QStringLiteral("Access Denied, User Permission Setting"));
    }
};

// Needs no GUI application. The moc file is included below because the Q_OBJECT class is defined
// in this source file.
QTEST_GUILESS_MAIN(tst_InterfaceLookupsThreeTier)
#include "tst_InterfaceLookupsThreeTier.moc"
