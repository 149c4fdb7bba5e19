/*
 * Calls the interface module's lookups, invoice writing and tax rules from a logged-in client
 * through the application server, on each database engine. The setup seeds a small set of
 * profiles, rates, an invoice and bookings, and the expected numbers below come from those rows.
 * Each test logs in afresh and creates its own client module. Values passed by reference are
 * preset to something other than the expected result where it matters, so an answer that never
 * came back over the wire would fail the check.
 */
#include "../setup/SetupFixture.h"
#include "support/TestPasswords.h"
#include "framework/ThreeTierBooks.h"
#include "framework/client/LoggedLines.h"

#include "interface/client/TDMLocalInterface.h"
#include "invoices/client/TDMLocalInvoice.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

// interface server module's lookups with every in-out value crossing the
// wire, a refused lookup reaching the caller with its text, and the tax
// rules' profile and city lookups.
class tst_InterfaceServerCallsThreeTier : public QObject
{
    Q_OBJECT

    TThreeTierBooks m_books;

private slots:
    void initTestCase()
    {
        m_books.Start(QStringLiteral("IFCALLS3"), QStringLiteral("CLERK"), kRight,
                      [](const TThreeTierBooks::TExec &Exec) {
            // Rates are in hundredths of a percent, so 1300 is 13%. Keys such as 101, 209, 301 and
            // 501 are repeated as literals in the tests, so a change here must be made there too.
            const QStringList sql{
                QStringLiteral("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelCategory_LinkNo, "
                               "TravelType, OutsideAgentAmt) values (4, 1, 1, 'Air', 2500)"),
                QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, "
                               "InterfaceID, IsActive) values (101, 1, 'I', 'Ann Smith', 'SMITH', 'Y')"),
                QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, "
                               "InterfaceID, IsActive, Rate1) values (209, 1, 'V', 'Bay Hotel', 'BAY', 'Y', 1200)"),
                QStringLiteral("insert into Address (AddressNo, Agency_LinkNo, Profile_LinkNo, State) values "
                               "(209, 1, 209, 'Ontario')"),
                QStringLiteral("insert into AddrInstance (AddrInstanceNo, Agency_LinkNo, Profile_LinkNo, "
                               "Address_LinkNo, AddrType_LinkNo) values (209, 1, 209, 209, 1)"),
                QStringLiteral("insert into RegionTaxRate (RegionTaxRateNo, Agency_LinkNo, RegionCode, CountryCode, "
                               "TaxCode, Rate) values (1, 1, 'ON', 'CA', 'HST', 1300)"),
                QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, "
                               "InterfaceID, IsActive, Rate1, OutsideRate) values (301, 1, 'A', 'Agent', 'AG1', "
                               "'Y', 300, 400)"),
                QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceNumber, "
                               "InvoiceType_LinkCode) values (501, 1, 1, 7001, 'S')"),
                QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, StartingTicketNo, "
                               "ClientPayStatus_LinkCode, TravelType_LinkNo) values (601, 1, 501, '1111111111', "
                               "'V', 4)"),
                QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, StartingTicketNo, "
                               "ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, SubmitTo_LinkCode, "
                               "TravelType_LinkNo) values (602, 1, 501, '2222222222', 'O', 'O', 'A', 4)"),
                QStringLiteral("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelCategory_LinkNo, "
                               "TravelType) values (2, 1, 2, 'Hotel')"),
                QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name, IsActive, SalesInvoiceNextNo) "
                               "values (1, 1, 'Main', 'Y', 900)"),
                QStringLiteral("insert into ItinInvDefaults (ItinInvDefNo, Branch_LinkNo, Agency_LinkNo) values (1, 1, "
                               "1)"),
                QStringLiteral("insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue, "
                               "AppType_LinkNo) values (29, 1, 'ALLOWBRANCH', '1', 1)")};
                // The statements run in list order, which puts the invoice before its bookings and
                // the address before the row that links it to the vendor.
                for (const QString &s : sql)
                    Exec(s, {});
            },
            // Updates and appends find their invoices through the invoice search.
            {{5100, 1}});
    }
    void cleanupTestCase() { m_books.Stop(); }

    void lookupsOverTheWire_data() { EngineRows(); }
    void lookupsOverTheWire()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_books.Server().LogIn(m_books.Alias(engine), QStringLiteral("CLERK"), kRight);
        auto c = TDMBaseLocalDatasnap::Create<TDMLocalInterface>(&client->Connection);
        // Makes sure the calls really go to the server. With a local one the checks below could
        // pass without anything crossing the wire.
        QVERIFY(!c->LocalAppServer());

        qint64 no = 0;
        // Each preset is the opposite of the expected answer: Com against Ind, false against true,
        // true against false.
        InfoTypes type = Com;
        bool active = false, multi = true;
        // The search text is lower case and the stored InterfaceID is SMITH, so case does not
        // matter. One match leaves multi false.
        QVERIFY(c->Find_Client(QStringLiteral("smith"), no, type, active, multi));
        QCOMPARE(no, qint64(101));
        QCOMPARE(type, Ind);
        QVERIFY(active);
        QVERIFY(!multi);

        qint32 rate = 0;
        bool byPhone = true;
        // Reset because the client lookup left it true, which would hide a value that the vendor
        // lookup failed to return.
        active = false;
        c->Find_Vendor(QString(), QStringLiteral("BAY"), QString(), QString(), QString(), QString(), no, rate, 1,
                       QString(), QString(), QString(), active, multi, byPhone, false);
        // The vendor is found by its code BAY alone, and the rate is that profile's Rate1.
        QCOMPARE(no, qint64(209));
        QCOMPARE(rate, 1200);
        QVERIFY(active);
        QVERIFY(!byPhone);

        qint64 amount = 0;
        QVERIFY(c->Find_Agent(QStringLiteral("ag1"), no, QStringLiteral("O"), 4, rate, amount, active));
        QCOMPARE(no, qint64(301));
        // The amount comes from travel type 4, whose OutsideAgentAmt is 2500, and not from the
        // agent's profile.
        QCOMPARE(amount, qint64(2500));
        // Preset to -1 because 0 is an expected answer: with "I" the agent's Rate1 of 300 applies
        // and the amount must be actively set to 0.
        rate = -1;
        amount = -1;
        c->ReadAgentRate(301, QStringLiteral("I"), 4, rate, amount);
        QCOMPARE(rate, 300);
        QCOMPARE(amount, qint64(0));

        QVERIFY(c->UpdateEmail(101, QStringLiteral("ann@example.com")));
        // An address that differs only in case counts as unchanged, so nothing is updated and the
        // call returns false.
        QVERIFY(!c->UpdateEmail(101, QStringLiteral("ANN@example.com")));

        qint64 invoiceNo = -1, bookingNo = -1, invoiceNumber = -1;
        // The ticket number leads to booking 602, and its invoice supplies both the key 501 and
        // the printed number 7001.
        c->FindBookingToVoid(QStringLiteral("2222222222"), QString(), invoiceNo, bookingNo, invoiceNumber);
        QCOMPARE(invoiceNo, qint64(501));
        QCOMPARE(bookingNo, qint64(602));
        QCOMPARE(invoiceNumber, qint64(7001));
        // Cleared again to show that a refused call leaves the caller's values alone. Booking 601
        // has pay status V, so its ticket cannot be voided twice.
        invoiceNo = bookingNo = invoiceNumber = -1;
        // Must exist before the call so that it catches the line logged during the refusal.
        TLoggedLines log;
        QCOMPARE(RaisedText([&] {
                     c->FindBookingToVoid(QStringLiteral("1111111111"), QString(), invoiceNo, bookingNo,
                                          invoiceNumber);
                 }),
                 QStringLiteral("Unable To Void Ticket 1111111111: Already Voided."));
        QCOMPARE(invoiceNo, qint64(-1));
        // Logged under the converter's name for the call.
        QCOMPARE(log.Containing(QStringLiteral("TDMLocalInterface.FindBookingToVoid: ")).size(), 1);
        // Invoice 501 has bookings, while 502 was never inserted.
        QVERIFY(c->FindValidBooking(501));
        QVERIFY(!c->FindValidBooking(502));
    }

    // An invoice written, then updated with a new hotel and appended to,
    // each found, loaded and saved through the application server.
    void updateAndAppendOverTheWire_data() { EngineRows(); }
    void updateAndAppendOverTheWire()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_books.Server().LogIn(m_books.Alias(engine), QStringLiteral("CLERK"), kRight);
        auto c = TDMBaseLocalDatasnap::Create<TDMLocalInterface>(&client->Connection);
        // Replaces the header and the booking list, so nothing from the previous step carries
        // over. Any value a step needs beyond these, such as the invoice number for an append,
        // must be set after this call.
        auto record = [&](TrPayTypes HowPaid, TrvlTypes Type) {
            c->Bookings().clear();
            c->TransHdr = TransHdrRec();
            c->TransHdr.TCliNm = 101;
            c->TransHdr.TIsuDt = 16954; // 2026-06-01
            c->TransHdr.TBranch = 1;
            c->TransHdr.TPNRId = QStringLiteral("WIRE01");
            TBookingRec b;
            b.TransDtl.DDtlNm = 1;
            b.TransDtl.DHowPy = HowPaid;
            b.TransDtl.DTrTyp = Type;
            b.TransDtl.DVAcNm = 209;
            b.TransDtl.DTFare = 12000;
            // Dates are day counts, so 16960 is six days after the issue date: 7 June 2026.
            b.TransDtl.DStrtD = 16960;
            c->Bookings() << b;
        };
        record(ARC, Tr_Air);
        c->Generate_Invoice();
        const qint64 number = c->InvoiceNumber();
        // Generating the invoice fills in its key in the header. It is kept here because the next
        // record() call replaces that header.
        const qint64 key = c->TransHdr.TRecNm;

        // No invoice number is set this time, so the update has to find the invoice through the
        // other header values.
        record(Referral, Tr_Hotel);
        QString numbers, messages;
        QCOMPARE(c->Update_Invoice(numbers, messages, 1), 1);
        // The result lists the number followed by "/1"; invoice 900, for example, would appear as
        // 900/1.
        QCOMPARE(numbers, QStringLiteral("%1/1").arg(number));
        QVERIFY(messages.isEmpty());

        record(ARC, Tr_Air);
        // The append is told its target by number, and must come after record(), which would
        // otherwise wipe it.
        c->TransHdr.TInvNm = number;
        c->Append_Invoice();
        // The same key as before means the booking joined the existing invoice and no second one
        // was created.
        QCOMPARE(c->TransHdr.TRecNm, key);
        c->DMInvoice().LoadInvoice(key, false);
        TClientDataSet &bookings = c->DMInvoice().BookingCDS();
        QStringList kinds;
        for (bookings.First(); !bookings.Eof(); bookings.Next())
            kinds << bookings.FieldByName(QStringLiteral("SubmitTo_LinkCode"))->AsString();
        // Sorted because the order of the loaded rows is not part of the check. The two ARC
        // bookings give A and the referral gives C, one each from the create, update and append
        // steps.
        kinds.sort();
        QCOMPARE(kinds, QStringList({QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("C")}));
    }

    void taxOverTheWire_data() { EngineRows(); }
    void taxOverTheWire()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_books.Server().LogIn(m_books.Alias(engine), QStringLiteral("CLERK"), kRight);
        auto c = TDMBaseLocalDatasnap::Create<TDMLocalInterface>(&client->Connection);
        qint64 amount = 0;
        qint32 rate = 0;
        QString msg;
        // The vendor's address says Ontario while the rate row is keyed ON and CA, so the province
        // name must be matched to its code. The message names the vendor as the basis, although a
        // city is passed as well.
        c->GetHSTRate(TC_Hotel, QStringLiteral("D"), 101, 209, QStringLiteral("YYZ"), amount, rate, msg);
        QCOMPARE(rate, 1300);
        QCOMPARE(msg, QStringLiteral("HST Set to 13% for Booking Based On Vendor Bay Hotel, Province=Ontario"));
    }
};

QTEST_MAIN(tst_InterfaceServerCallsThreeTier)
#include "tst_InterfaceServerCallsThreeTier.moc"
