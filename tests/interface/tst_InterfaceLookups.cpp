/*
 * Runs the lookups of TdmServerInterface against stored rows on each engine that TestDatabases
 * lists, and compares return values, output arguments and error texts. initTestCase creates the
 * databases and Fill writes one shared set of rows through small insert helpers. Each test then
 * opens its own session and module through Module. A _data slot lists the cases with their
 * expected outputs, and the slot of the same name checks one case at a time. The rows are shared,
 * so a new row in Fill can change what an existing case matches. After Fill, only agentRateCache
 * and updateEmail change data.
 */
#include "../setup/SetupFixture.h"

#include "database/permissions/KDVUserPermissions.h"
#include "interface/server/TdmServerInterface.h"

// The lookups of interface processing on both engines: clients, vendors and
// agents matched to the agency's profiles, agents' commissions, a client's
// new e-mail address, the booking a void record cancels and whether an
// invoice still has a live booking. Another agency's rows never match.
class tst_InterfaceLookups : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // The module gets a raw pointer to the session, while the caller keeps ownership through
    // Session. Callers declare the session before the module, so at the end of a test the module
    // is destroyed first and never outlives the session it was given.
    std::unique_ptr<TdmServerInterface> Module(TSqlEngine E, std::unique_ptr<TBaseDatabaseDataModule> &Session)
    {
        // Static, so the number keeps rising across tests and engines and each call asks for a
        // session name not used before: IFLOOKUP1, IFLOOKUP2 and so on.
        static int aliasNo = 0;
        Session = m_dbs(E).NewSession(QStringLiteral("IFLOOKUP%1").arg(++aliasNo), 1);
        auto m = std::make_unique<TdmServerInterface>();
        m->SetDatabaseDM(Session.get());
        return m;
    }

    void Profile(TSqlEngine E, qint64 No, const char *Type, const char *Id, const char *AltId, const char *Active,
                 int Agency = 1)
    {
        m_dbs.Exec(E,
                   QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, "
                                  "InterfaceID, AltInterfaceID, IsActive) values (:N, :A, :T, :Name, :I, :Alt, :Y)"),
                   {{QStringLiteral("N"), No},
                    {QStringLiteral("A"), Agency},
                    {QStringLiteral("T"), QString::fromLatin1(Type)},
                    {QStringLiteral("Name"), QStringLiteral("Profile %1").arg(No)},
                    {QStringLiteral("I"), Id ? QVariant(QString::fromLatin1(Id)) : QVariant()},
                    {QStringLiteral("Alt"), AltId ? QVariant(QString::fromLatin1(AltId)) : QVariant()},
                    {QStringLiteral("Y"), QString::fromLatin1(Active)}});
    }
    // Assignments goes into the statement as plain SQL text, so string values in it need their own
    // quotes, as in ServiceProviderOnly='Y'. The update filters on ProfileNo alone, which works
    // because Fill gives no two profiles the same number, even across agencies.
    void Set(TSqlEngine E, qint64 No, const QString &Assignments)
    {
        m_dbs.Exec(E, QStringLiteral("update Profile set %1 where ProfileNo=%2").arg(Assignments).arg(No));
    }
    // ProfileNo also serves as the key of the address and of its link row, so a profile can have
    // one address at most through this helper. Both rows go to agency 1.
    void Address(TSqlEngine E, qint64 ProfileNo, const char *State, const char *Zip)
    {
        m_dbs.Exec(E,
                   QStringLiteral("insert into Address (AddressNo, Agency_LinkNo, State, Zip) values (:N, 1, :S, :Z)"),
                   {{QStringLiteral("N"), ProfileNo}, {QStringLiteral("S"), State}, {QStringLiteral("Z"), Zip}});
        // The link row is what ties the address to the profile; :N is bound once and fills its own
        // key, the profile and the address.
        m_dbs.Exec(E, QStringLiteral("insert into AddrInstance (AddrInstanceNo, Agency_LinkNo, Profile_LinkNo, "
                                     "Address_LinkNo, AddrType_LinkNo) values (:N, 1, :N, :N, 1)"),
                   {{QStringLiteral("N"), ProfileNo}});
    }
    // No is used for both CommunicationNo and CommNo, so it must be unique across calls. Type 2
    // holds the telephone numbers that Find_Vendor searches; UpdateEmail writes its rows as type
    // 3.
    void Comm(TSqlEngine E, qint64 No, qint64 ProfileNo, int Type, const QString &Value, const char *Primary,
              int Agency = 1)
    {
        m_dbs.Exec(E,
                   QStringLiteral("insert into Communication (CommunicationNo, CommNo, Agency_LinkNo, Profile_LinkNo, "
                                  "CommType_LinkNo, CommValue, IsPrimary) values (:N, :N, :A, :P, :T, :V, :Y)"),
                   {{QStringLiteral("N"), No},
                    {QStringLiteral("A"), Agency},
                    {QStringLiteral("P"), ProfileNo},
                    {QStringLiteral("T"), Type},
                    {QStringLiteral("V"), Value},
                    {QStringLiteral("Y"), QString::fromLatin1(Primary)}});
    }
    // Status V marks a voided booking and O an open one. Ticket bookings here carry a ticket
    // number and service fees a confirmation number; passing null leaves the other column null, so
    // that booking cannot be found by it.
    void Booking(TSqlEngine E, qint64 No, qint64 InvoiceNo, const char *Ticket, const char *Confirm,
                 const char *Status, int TravelType, int Agency = 1)
    {
        m_dbs.Exec(E,
                   QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, StartingTicketNo, "
                                  "ConfirmNo, ClientPayStatus_LinkCode, TravelType_LinkNo) values (:N, :A, :I, :T, "
                                  ":C, :S, :TT)"),
                   {{QStringLiteral("N"), No},
                    {QStringLiteral("A"), Agency},
                    {QStringLiteral("I"), InvoiceNo},
                    {QStringLiteral("T"), Ticket ? QVariant(QString::fromLatin1(Ticket)) : QVariant()},
                    {QStringLiteral("C"), Confirm ? QVariant(QString::fromLatin1(Confirm)) : QVariant()},
                    {QStringLiteral("S"), QString::fromLatin1(Status)},
                    {QStringLiteral("TT"), TravelType}});
    }

    // Agency 1 owns the rows that should match. Profiles numbered 9xx, invoice 951 and booking 961
    // belong to agency 2 and exist so that a lookup without an agency filter would fail a test.
    void Fill(TSqlEngine E)
    {
        // The last row reuses travel type number 2 for agency 2 with a rate of 9900. Agency 1's
        // own type 2 has no default, so a lookup keyed by number alone could return 9900 where the
        // tests expect the agent's own 300.
        const QStringList sql{
            // Travel type 1 defaults: inside 5.00 %, outside $25.00; 2 none.
            QStringLiteral("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelCategory_LinkNo, TravelType, "
                           "InsideAgentRate, OutsideAgentAmt) values (1, 1, 0, 'Air', 500, 2500)"),
            QStringLiteral("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelCategory_LinkNo, TravelType) "
                           "values (2, 1, 1, 'Hotel')"),
            QStringLiteral("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelCategory_LinkNo, TravelType) "
                           "values (3, 1, 1, 'Tour')"),
            QStringLiteral("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelCategory_LinkNo, TravelType) "
                           "values (9, 1, 9, 'Service Fee')"),
            QStringLiteral("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelCategory_LinkNo, TravelType, "
                           "InsideAgentRate) values (2, 2, 1, 'Hotel', 9900)")};
        m_dbs.ExecAll(E, sql);

        // Clients.
        Profile(E, 101, "I", "CLI1", nullptr, "Y");
        Profile(E, 102, "C", "CORP", nullptr, "Y");
        Profile(E, 103, "I", nullptr, "CORP", "N");
        Profile(E, 104, "I", "TWIN", nullptr, "Y");
        Profile(E, 105, "C", nullptr, "TWIN", "Y");
        Profile(E, 106, "C", "OLD", nullptr, "N");
        Profile(E, 107, "I", nullptr, "OLD", "N");
        Profile(E, 901, "I", "CLI2", nullptr, "Y", 2);

        // Vendors.
        Profile(E, 201, "V", "HH1234", nullptr, "Y");
        Profile(E, 202, "V", "HH", nullptr, "Y");
        Profile(E, 203, "V", "CC", nullptr, "Y");
        // Travel category 3 makes vendor 203 a car vendor, which keeps the chain code CC from
        // matching it when a hotel is looked up.
        m_dbs.Exec(E, QStringLiteral("insert into ProfileTrvlCat (ProfileTrvlCatNo, Agency_LinkNo, Profile_LinkNo, "
                                     "TravelCategory_LinkNo) values (1, 1, 203, 3)"));
        Profile(E, 204, "V", "AA", nullptr, "Y");
        // Rates are in hundredths of a percent, so 1000 is 10.00 %. The Texas address matters too:
        // the airline case asks for California and must still find this vendor.
        Set(E, 204, QStringLiteral("AirlineNo=1, Rate1=1000"));
        Address(E, 204, "TX", "75001");
        Profile(E, 205, "V", "HOTELX", nullptr, "Y");
        Address(E, 205, "CA", "94105");
        // One vendor has DUP as its main id and the other as its alternate, so the lookup must
        // search both columns to notice the ambiguity.
        Profile(E, 206, "V", "DUP", nullptr, "Y");
        Profile(E, 207, "V", nullptr, "DUP", "Y");
        Profile(E, 208, "V", "SLEEPY", nullptr, "N");
        Set(E, 208, QStringLiteral("Rate1=700"));
        Profile(E, 209, "V", "PHONED", nullptr, "Y");
        Set(E, 209, QStringLiteral("Rate1=1200"));
        // Stored with country code, brackets and extension, while the test asks for 415-555-1234
        // ext 12. The match must therefore not depend on how the number is written.
        Comm(E, 100001, 209, 2, QStringLiteral("+1 (415) 555-1234 ext 12"), "Y");
        Profile(E, 210, "V", "SVC", nullptr, "Y");
        Set(E, 210, QStringLiteral("ServiceProviderOnly='Y'"));
        Profile(E, 211, "V", "GRAND", nullptr, "Y");
        Set(E, 211, QStringLiteral("Name='Grand Hotel'"));
        // Exactly ten characters long, for the case that searches with a longer id.
        Profile(E, 212, "V", "ABCDEFGHIJ", nullptr, "Y");
        Profile(E, 911, "V", "FOREIGN", nullptr, "Y", 2);
        Comm(E, 100002, 911, 2, QStringLiteral("+1 (212) 555-9876"), "Y", 2);

        // Agents.
        Profile(E, 301, "A", "AG1", nullptr, "Y");
        // Rate1 is the agent's own rate as an inside agent and OutsideRate the one as an outside
        // agent. They are the last resort, used when neither the agent's travel-type row nor the
        // travel type's default gives a value.
        Set(E, 301, QStringLiteral("Rate1=300, OutsideRate=400"));
        Profile(E, 302, "A", "AGX", nullptr, "N");
        // The rate is set on purpose: the inactive agent must come back with rate 0, which would
        // prove nothing if no rate were stored.
        Set(E, 302, QStringLiteral("Rate1=999"));
        Profile(E, 931, "A", "AG2", nullptr, "Y", 2);
        // The InsideRate of 0 is a real value, not a missing one: for travel type 1 it must win
        // over the default of 500 and the agent's own 300. The second row gives an amount and no
        // rate, 1500 being $15.00.
        m_dbs.ExecAll(E, {QStringLiteral("insert into ProfAgentRateByTT (Profile_LinkNo, TravelType_LinkNo, "
                                         "Agency_LinkNo, InsideRate) values (301, 1, 1, 0)"),
                          QStringLiteral("insert into ProfAgentRateByTT (Profile_LinkNo, TravelType_LinkNo, "
                                         "Agency_LinkNo, InsideAmt) values (301, 3, 1, 1500)")});

        // Invoices and bookings for the void lookups.
        for (int i : {501, 502, 503})
            m_dbs.Exec(E, QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, "
                                         "InvoiceType_LinkCode, Branch_LinkNo) values (%1, 1, %2, 'S', 0)")
                              .arg(i)
                              .arg(i + 6500));
        m_dbs.Exec(E, QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, "
                                     "InvoiceType_LinkCode, Branch_LinkNo) values (951, 2, 7451, 'S', 0)"));
        // Invoice 501 has only open bookings and 502 only voided ones, which findValidBooking
        // relies on. Adding an open booking to 502 would break that test.
        Booking(E, 601, 501, "1111111111", nullptr, "O", 1);
        Booking(E, 602, 502, "2222222222", nullptr, "V", 1);
        // The same ticket is open on two invoices, so a void request for it cannot be resolved.
        // SF3 below is the same case for service fees.
        Booking(E, 603, 501, "3333333333", nullptr, "O", 1);
        Booking(E, 604, 503, "3333333333", nullptr, "O", 1);
        Booking(E, 605, 503, nullptr, "SF1", "O", 9);
        Booking(E, 606, 502, nullptr, "SF2", "V", 9);
        Booking(E, 607, 501, nullptr, "SF3", "O", 9);
        Booking(E, 608, 503, nullptr, "SF3", "O", 9);
        // Travel type 1 is not a service fee, so SF4 must not be found although its confirmation
        // number matches.
        Booking(E, 609, 501, nullptr, "SF4", "O", 1);
        // Carries both a ticket and a confirmation number, so this one row serves the other-agency
        // case of both searches.
        Booking(E, 961, 951, "5555555555", "SF5", "O", 9, 2);
        // The voided booking comes before the open one with the same ticket. Swapping them could
        // change which error the lookup gives.
        Booking(E, 610, 502, "7777777777", nullptr, "V", 1);
        Booking(E, 611, 503, "7777777777", nullptr, "O", 1);
    }

private slots:
    // Qt Test calls this once before the first test, so the tables are filled once per engine and
    // not again between tests.
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("IFLOOKUP"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    void findClient_data()
    {
        // The values streamed into each row must follow the order and types of these columns. Qt
        // Test checks the type, which is why plain numbers are wrapped in qint64 for the 64-bit
        // columns.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("found");
        QTest::addColumn<qint64>("clientNo");
        QTest::addColumn<int>("clientType");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("multi");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " individual by id, any case") << e << "cli1" << true << qint64(101) << 0 << true
                                                             << false;
            QTest::newRow(n + " active company beats inactive") << e << "CORP" << true << qint64(102) << 1 << true
                                                                << false;
            // An ambiguous id counts as not found and gives client 0, yet it reports active as
            // true, unlike an unknown id.
            QTest::newRow(n + " two active are ambiguous") << e << "TWIN" << false << qint64(0) << -1 << true
                                                           << true;
            QTest::newRow(n + " another agency's client") << e << "CLI2" << false << qint64(0) << -1 << false
                                                          << false;
            QTest::newRow(n + " unknown id") << e << "NONE" << false << qint64(0) << -1 << false << false;
        }
    }
    void findClient()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, id);
        QFETCH(bool, found);
        QFETCH(qint64, clientNo);
        QFETCH(int, clientType);
        QFETCH(bool, active);
        QFETCH(bool, multi);
        std::unique_ptr<TBaseDatabaseDataModule> session;
        auto m = Module(engine, session);
        // The starting values are chosen to show what the lookup writes: -5 must become 0 when
        // nothing matches, and both flags start true so that a false has to be set. The type
        // starts at -1, the value also expected when no client is found.
        qint64 no = -5;
        qint32 type = -1;
        bool isActive = true, isMulti = true;
        QCOMPARE(m->Find_Client(id, no, type, isActive, isMulti), found);
        QCOMPARE(no, clientNo);
        QCOMPARE(type, clientType);
        QCOMPARE(isActive, active);
        QCOMPARE(isMulti, multi);
    }

    // Two inactive matches give one of them, inactive, and are not ambiguous.
    void findClientInactive_data() { EngineRows(); }
    void findClientInactive()
    {
        QFETCH(TSqlEngine, engine);
        std::unique_ptr<TBaseDatabaseDataModule> session;
        auto m = Module(engine, session);
        qint64 no = 0;
        qint32 type = -1;
        bool active = true, multi = true;
        QVERIFY(m->Find_Client(QStringLiteral("old"), no, type, active, multi));
        // Both profiles are equally good matches, so the test accepts either. The type is then
        // checked against the one returned: 106 is a company and gives 1, 107 an individual and
        // gives 0.
        QVERIFY(no == 106 || no == 107);
        QCOMPARE(type, no == 106 ? 1 : 0);
        QVERIFY(!active);
        QVERIFY(!multi);
    }

    void findVendor_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("airline");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("chain");
        QTest::addColumn<QString>("prop");
        QTest::addColumn<bool>("matchStateZip");
        QTest::addColumn<qint64>("vendorNo");
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("multi");
        QTest::addColumn<bool>("byPhone");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            const QString x;
            // The id ZZZ belongs to no vendor, so a hit here can only come from the chain and
            // property codes.
            QTest::newRow(n + " chain and property code") << e << x << "ZZZ" << x << x << x << 1 << "HH" << "1234"
                                                          << false << qint64(201) << -1 << true << false << false;
            QTest::newRow(n + " chain alone, not a car vendor") << e << x << "ZZZ" << x << x << x << 1 << "HH"
                                                                << "9999" << false << qint64(202) << -1 << true
                                                                << false << false;
            QTest::newRow(n + " chain of a car vendor") << e << x << "ZZZ" << x << x << x << 1 << "CC" << "1"
                                                        << false << qint64(0) << -7 << true << false << false;
            // An airline is matched without regard to its address, even with matchStateZip on: the
            // request says CA and the vendor is in TX.
            QTest::newRow(n + " airline wherever its address") << e << x << "aa" << "001" << "CA" << x << 0 << x
                                                               << x << true << qint64(204) << 1000 << true << false
                                                               << false;
            QTest::newRow(n + " state matches the address") << e << x << "HOTELX" << x << "ca" << x << 1 << x << x
                                                            << true << qint64(205) << -1 << true << false << false;
            // The same request finds vendor 205 in the next case, where matchStateZip is off. The
            // flag alone decides whether NY against CA rules the vendor out.
            QTest::newRow(n + " other state when asked to match") << e << x << "HOTELX" << x << "NY" << x << 1 << x
                                                                  << x << true << qint64(0) << -7 << true << false
                                                                  << false;
            QTest::newRow(n + " other state when not asked") << e << x << "HOTELX" << x << "NY" << x << 1 << x
                                                             << x << false << qint64(205) << -1 << true << false
                                                             << false;
            QTest::newRow(n + " two vendors are ambiguous") << e << x << "DUP" << x << x << x << 0 << x << x
                                                            << false << qint64(0) << -7 << true << true << false;
            // An inactive vendor is still returned with its number and its rate of 700, and only
            // the active flag tells the caller. An inactive agent, in contrast, comes back with
            // rate 0.
            QTest::newRow(n + " only an inactive vendor") << e << x << "SLEEPY" << x << x << x << 1 << x << x
                                                          << false << qint64(208) << 700 << false << false
                                                          << false;
            QTest::newRow(n + " by telephone") << e << x << "NOPE" << x << x << "415-555-1234 ext 12" << 1 << x
                                               << x << false << qint64(209) << 1200 << true << false << true;
            // Seven digits without an area code are not enough to search by, even though vendor
            // 209's number contains them.
            QTest::newRow(n + " local telephone is not searched") << e << x << "NOPE" << x << x << "555-1234" << 1
                                                                  << x << x << false << qint64(0) << -7 << true
                                                                  << false << false;
            QTest::newRow(n + " another agency's telephone") << e << x << "NOPE" << x << x << "212 555 9876" << 1
                                                             << x << x << false << qint64(0) << -7 << true << false
                                                             << false;
            QTest::newRow(n + " service providers are never matched") << e << x << "SVC" << x << x << x << 1 << x
                                                                      << x << false << qint64(0) << -7 << true
                                                                      << false << false;
            QTest::newRow(n + " by name without an id") << e << "grand hotel" << x << x << x << x << 1 << x << x
                                                        << false << qint64(211) << -1 << true << false << false;
            // Only the first ten characters of the id are compared, without regard to case:
            // abcdefghijKLM is cut to abcdefghij and matches ABCDEFGHIJ.
            QTest::newRow(n + " id compared by its first 10") << e << x << "abcdefghijKLM" << x << x << x << 1 << x
                                                              << x << false << qint64(212) << -1 << true << false
                                                              << false;
            QTest::newRow(n + " another agency's vendor") << e << x << "FOREIGN" << x << x << x << 1 << x << x
                                                          << false << qint64(0) << -7 << true << false << false;
        }
    }
    void findVendor()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, name);
        QFETCH(QString, id);
        QFETCH(QString, airline);
        QFETCH(QString, state);
        QFETCH(QString, phone);
        QFETCH(int, category);
        QFETCH(QString, chain);
        QFETCH(QString, prop);
        QFETCH(bool, matchStateZip);
        QFETCH(qint64, vendorNo);
        QFETCH(int, rate);
        QFETCH(bool, active);
        QFETCH(bool, multi);
        QFETCH(bool, byPhone);
        std::unique_ptr<TBaseDatabaseDataModule> session;
        auto m = Module(engine, session);
        // The lookup must overwrite this with 0 when no vendor matches.
        qint64 no = -5;
        // Kept when nothing is found.
        qint32 cmRate = -7;
        // The active flag starts false because a search without a result must report true. The
        // telephone flag starts true, so the lookup has to clear it whenever the vendor was not
        // found by telephone.
        bool isActive = false, isMulti = false, matchPhone = true;
        m->Find_Vendor(name, id, airline, state, QString(), phone, no, cmRate, category, chain, prop, QString(),
                       isActive, isMulti, matchPhone, matchStateZip);
        QCOMPARE(no, vendorNo);
        QCOMPARE(cmRate, rate);
        QCOMPARE(isActive, active);
        QCOMPARE(isMulti, multi);
        QCOMPARE(matchPhone, byPhone);
    }

    void findAgent_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("agentType");
        QTest::addColumn<int>("travelType");
        QTest::addColumn<bool>("found");
        QTest::addColumn<qint64>("agentNo");
        QTest::addColumn<int>("rate");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<bool>("active");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // These cases fix the order in which a rate is chosen: the agent's row for the travel
            // type, then the travel type's default, then the agent's own rate. For type 1 and an
            // inside agent the first step already gives 0, so neither 500 nor 300 is used.
            QTest::newRow(n + " travel-type rate 0 stays 0") << e << "ag1" << "I" << 1 << true << qint64(301) << 0
                                                             << qint64(0) << true;
            // The agent's row for type 1 has no outside values, so the default amount of 2500
            // applies. It also wins over the agent's own outside rate of 400, hence the expected
            // rate of 0.
            QTest::newRow(n + " outside agent takes the default amount") << e << "AG1" << "O" << 1 << true
                                                                         << qint64(301) << 0 << qint64(2500)
                                                                         << true;
            // A blank agent type is treated like an inside agent, so the inside amount of 1500 is
            // found.
            QTest::newRow(n + " travel-type amount") << e << "AG1" << " " << 3 << true << qint64(301) << 0
                                                     << qint64(1500) << true;
            QTest::newRow(n + " inside agent's own rate") << e << "AG1" << "I" << 2 << true << qint64(301) << 300
                                                          << qint64(0) << true;
            QTest::newRow(n + " outside agent's own rate") << e << "AG1" << "O" << 2 << true << qint64(301) << 400
                                                           << qint64(0) << true;
            QTest::newRow(n + " travel type past 50 reads as not set") << e << "AG1" << "I" << 77 << true
                                                                       << qint64(301) << 300 << qint64(0) << true;
            QTest::newRow(n + " inactive agent has no rate") << e << "AGX" << "I" << 2 << true << qint64(302) << 0
                                                             << qint64(0) << false;
            QTest::newRow(n + " another agency's agent") << e << "AG2" << "I" << 2 << false << qint64(0) << 0
                                                         << qint64(0) << true;
            QTest::newRow(n + " no id") << e << "" << "I" << 2 << false << qint64(0) << 0 << qint64(0) << true;
        }
    }
    void findAgent()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, id);
        QFETCH(QString, agentType);
        QFETCH(int, travelType);
        QFETCH(bool, found);
        QFETCH(qint64, agentNo);
        QFETCH(int, rate);
        QFETCH(qint64, amount);
        QFETCH(bool, active);
        std::unique_ptr<TBaseDatabaseDataModule> session;
        auto m = Module(engine, session);
        // Number, rate and amount all start at -5, so the lookup must reset them to 0 even when it
        // finds no agent.
        qint64 no = -5, amt = -5;
        qint32 r = -5;
        bool isActive = true;
        QCOMPARE(m->Find_Agent(id, no, agentType, travelType, r, amt, isActive), found);
        QCOMPARE(no, agentNo);
        QCOMPARE(r, rate);
        QCOMPARE(amt, amount);
        QCOMPARE(isActive, active);
    }

    // The travel-type defaults are read once per module: a change reaches
    // the next module, not the one that read them.
    void agentRateCache_data() { EngineRows(); }
    void agentRateCache()
    {
        QFETCH(TSqlEngine, engine);
        std::unique_ptr<TBaseDatabaseDataModule> session;
        auto m = Module(engine, session);
        qint64 no = 0, amount = 0;
        qint32 rate = 0;
        bool active = false;
        QVERIFY(m->Find_Agent(QStringLiteral("AG1"), no, QStringLiteral("I"), 2, rate, amount, active));
        QCOMPARE(rate, 300);
        // The new default of 650 would outrank the agent's own 300 if it were read. The first
        // module has already read the defaults, so it must go on answering 300.
        m_dbs.Exec(engine, QStringLiteral("update TravelType set InsideAgentRate=650 where TravelTypeNo=2 and "
                                          "Agency_LinkNo=1"));
        QVERIFY(m->Find_Agent(QStringLiteral("AG1"), no, QStringLiteral("I"), 2, rate, amount, active));
        QCOMPARE(rate, 300);
        std::unique_ptr<TBaseDatabaseDataModule> session2;
        auto fresh = Module(engine, session2);
        QVERIFY(fresh->Find_Agent(QStringLiteral("AG1"), no, QStringLiteral("I"), 2, rate, amount, active));
        QCOMPARE(rate, 650);
        // Sets the default back to null, as Fill left it, so that the shared table gives the
        // agent's own rate for type 2 again.
        m_dbs.Exec(engine, QStringLiteral("update TravelType set InsideAgentRate=null where TravelTypeNo=2 and "
                                          "Agency_LinkNo=1"));
        // The profile module's lookup resolves the same way.
        amount = -1;
        fresh->GetAgentRateInfo(301, QStringLiteral("I"), 1, rate, amount);
        QCOMPARE(rate, 0);
        QCOMPARE(amount, qint64(0));
        fresh->GetAgentRateInfo(301, QStringLiteral("O"), 1, rate, amount);
        QCOMPARE(rate, 0);
        QCOMPARE(amount, qint64(2500));
    }

    void updateEmail_data() { EngineRows(); }
    void updateEmail()
    {
        QFETCH(TSqlEngine, engine);
        std::unique_ptr<TBaseDatabaseDataModule> session;
        auto m = Module(engine, session);
        // Client 102 has no e-mail address yet, so the first one is added. The result tells
        // whether a row was added: the second call differs only in case and returns false.
        QVERIFY(m->UpdateEmail(102, QStringLiteral("First@Example.com")));
        QVERIFY(!m->UpdateEmail(102, QStringLiteral("FIRST@example.COM")));
        QVERIFY(m->UpdateEmail(102, QStringLiteral("second@example.com")));
        // The first address becomes the primary one and the later one does not replace it. The
        // case of the text is kept as given, and the refused duplicate leaves no third row.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select CommValue || ':' || IsPrimary || ':' || "
                                                    "cast(Agency_LinkNo as varchar(10)) from Communication where "
                                                    "Profile_LinkNo=102 and CommType_LinkNo=3 order by CommNo")),
                 QStringLiteral("First@Example.com:Y:1,second@example.com:N:1"));
        // Another agency's client gets no row.
        QVERIFY(!RaisedText([&] { m->UpdateEmail(901, QStringLiteral("x@example.com")); }).isEmpty());
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select count(*) from Communication where Profile_LinkNo=901"))
                     .toInt(),
                 0);
    }

    void findBookingToVoid_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("ticket");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("error");
        QTest::addColumn<qint64>("invoiceNo");
        QTest::addColumn<qint64>("bookingNo");
        QTest::addColumn<qint64>("invoiceNumber");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            const QString x;
            QTest::newRow(n + " ticket") << e << "1111111111" << x << x << qint64(501) << qint64(601)
                                         << qint64(7001);
            // An already voided booking raises an error and still fills in its invoice and booking
            // numbers, so the caller can tell which record was meant.
            QTest::newRow(n + " ticket already voided")
                << e << "2222222222" << x << "Unable To Void Ticket 2222222222: Already Voided." << qint64(502)
                << qint64(602) << qint64(7002);
            QTest::newRow(n + " two tickets") << e << "3333333333" << x
                                              << "Unable To Void Ticket: Multiple Tickets Match Void Request"
                                              << qint64(-1) << qint64(-1) << qint64(-1);
            // Booking 610 is voided and 611 open under the same ticket. The error for the voided
            // one wins over the one for multiple matches, and the numbers returned are those of
            // 610.
            QTest::newRow(n + " two tickets, the first voided")
                << e << "7777777777" << x << "Unable To Void Ticket 7777777777: Already Voided." << qint64(502)
                << qint64(610) << qint64(7002);
            QTest::newRow(n + " no ticket") << e << "4444444444" << x
                                            << "Unable To Void Ticket 4444444444: Ticket Was Not Found."
                                            << qint64(-1) << qint64(-1) << qint64(-1);
            QTest::newRow(n + " another agency's ticket")
                << e << "5555555555" << x << "Unable To Void Ticket 5555555555: Ticket Was Not Found." << qint64(-1)
                << qint64(-1) << qint64(-1);
            QTest::newRow(n + " service fee") << e << x << "SF1" << x << qint64(503) << qint64(605)
                                              << qint64(7003);
            QTest::newRow(n + " service fee already voided")
                << e << x << "SF2" << "Unable To Void Service Fee Booking SF2: Already Voided." << qint64(502)
                << qint64(606) << qint64(7002);
            QTest::newRow(n + " two service fees")
                << e << x << "SF3" << "Unable To Void Service Fee Booking: Multiple Bookings Match Void Request"
                << qint64(-1) << qint64(-1) << qint64(-1);
            // SF4 exists on a booking of travel type 1. Only service fee bookings are searched by
            // confirmation number, so it is reported as not found.
            QTest::newRow(n + " not a service fee")
                << e << x << "SF4" << "Unable To Void Service Fee Booking SF4: Booking Was Not Found." << qint64(-1)
                << qint64(-1) << qint64(-1);
            QTest::newRow(n + " another agency's service fee")
                << e << x << "SF5" << "Unable To Void Service Fee Booking SF5: Booking Was Not Found." << qint64(-1)
                << qint64(-1) << qint64(-1);
        }
    }
    void findBookingToVoid()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, ticket);
        QFETCH(QString, confirm);
        QFETCH(QString, error);
        QFETCH(qint64, invoiceNo);
        QFETCH(qint64, bookingNo);
        QFETCH(qint64, invoiceNumber);
        std::unique_ptr<TBaseDatabaseDataModule> session;
        auto m = Module(engine, session);
        qint64 inv = -1, bkg = -1, number = -1;
        // An empty error column means the call must succeed, as RaisedText then has nothing to
        // return.
        QCOMPARE(RaisedText([&] { m->FindBookingToVoid(ticket, confirm, inv, bkg, number); }), error);
        // Three outcomes are told apart. Cases with an invoice check all three numbers, and a
        // booking that is not found must leave the invoice number at -1. For multiple matches the
        // -1 in the row is only a filler: what the call leaves in the arguments is not checked.
        if (invoiceNo >= 0) {
            QCOMPARE(inv, invoiceNo);
            QCOMPARE(bkg, bookingNo);
            QCOMPARE(number, invoiceNumber);
        } else if (error.contains(QLatin1String("Not Found"))) {
            QCOMPARE(inv, qint64(-1));
        }
    }

    void findValidBooking_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("invoiceNo");
        QTest::addColumn<bool>("valid");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " open bookings") << e << qint64(501) << true;
            QTest::newRow(n + " only voided bookings") << e << qint64(502) << false;
            // Invoice 951 does have an open booking, so only the agency keeps it from counting as
            // valid.
            QTest::newRow(n + " another agency's invoice") << e << qint64(951) << false;
            // An invoice that does not exist gives false and no error.
            QTest::newRow(n + " no such invoice") << e << qint64(999) << false;
        }
    }
    void findValidBooking()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, invoiceNo);
        QFETCH(bool, valid);
        std::unique_ptr<TBaseDatabaseDataModule> session;
        auto m = Module(engine, session);
        QCOMPARE(m->FindValidBooking(invoiceNo), valid);
    }
};

// Generates a main function with a QCoreApplication, so the tests run without a display. The moc
// include after it is needed because the Q_OBJECT class is declared in this source file and not in
// a header.
QTEST_GUILESS_MAIN(tst_InterfaceLookups)
#include "tst_InterfaceLookups.moc"
