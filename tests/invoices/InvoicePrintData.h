/*
 * Fills empty tables with one small, linked set of invoices by sending SQL inserts through a
 * callable that the caller supplies, so the same rows can go to different engines. Each statement
 * is text with named placeholders plus a map of values, and local lambdas build the maps for
 * profiles, invoices and bookings. Lookup rows go in first, then invoices, bookings and the rows
 * that hang on them. Money is in whole cents, so 12000 is a fare of 120.00. Keys are fixed
 * numbers, so a second run on the same tables would repeat them.
 */
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

// Invoices of agency 1 for the printing tests. Agency 2 holds an invoice of
// the same number and rows under the same keys in every joined table
// (branch, travel type, city, UDID description, bank, address link, pay
// detail, marketing group), none of which may ever reach agency 1's print.
//
//   5001 (1001) ACME CORP (commercial, contact MS JANE DOE), sale, open, 2026-01-10, branch 0, group CORP:
//     11 air: ticket 141234567 to ..569, fare 120.00 (face 150.00), taxes 10.00 + 5.00, GST 6.00,
//        two segments YUL-YYZ-YUL, UDIDs 1 and 2, inside agent AGENT ONE
//     12 hotel GRAND HOTEL (MIAMI), confirmation H778, fare 50.00
//     13 air, voided, fare 30.00
//     14 commission tracking, fare 80.00, card XXXXXXXXXXXX1111
//     payment 700 (card, 60.00 in two details, charge approved), a vendor-side detail that never shows
//   5002 (1002) SMITH JOHN, sale, closed, 2026-02-01, branch 1: 21 ticket 12345678 (8 characters), XYZ, 70.00
//   5003 (1003) SMITH JOHN, voucher, voided, 2026-03-01: 31 vendor SKY AIR, voided, 25.00
//   5004 (1004) ACME CORP, refund, open, 2026-03-05, group CORP: 41 fare -40.00
//   client group VIP holds SMITH JOHN (and, in agency 2, ACME CORP)
template <class TExec> void FillInvoicePrintRows(TExec Run)
{
    // Widens the Latin-1 literal to a QString and makes the map optional, because inserts whose
    // values stand in the text itself (the agent and tax rows below) pass none. It holds Run by
    // reference, so it can't outlive this call.
    auto exec = [&](const char *Sql, const QVariantMap &P = {}) { Run(QString::fromLatin1(Sql), P); };
    const char *profile = "insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode, FirstName, "
                          "LastName, CourtesyTitle, InterfaceID, Misc1) values (:P, :A, :N, :T, :F, :L, :C, :I, :M)";
    // Left-out trailing arguments go on as invalid QVariants, not as empty strings. To give a
    // later argument, the ones before it must be filled with {}, as AGENT ONE does to reach its
    // Id.
    auto addProfile = [&](qint64 No, int Agency, const char *Name, const char *Type, QVariant First = {},
                          QVariant Last = {}, QVariant Title = {}, QVariant Id = {}, QVariant Misc = {}) {
        exec(profile, {{"P", No}, {"A", Agency}, {"N", Name}, {"T", Type}, {"F", First}, {"L", Last}, {"C", Title},
                       {"I", Id}, {"M", Misc}});
    };
    addProfile(100, 1, "ACME CORP", "C", "JANE", "DOE", "MS", "ACME01", "VAT-77");
    addProfile(101, 1, "SMITH JOHN", "I", "JOHN", "SMITH", "MR");
    addProfile(200, 1, "AGENT ONE", "A", {}, {}, {}, "AG1");
    addProfile(300, 1, "GRAND HOTEL", "V");
    addProfile(301, 1, "SKY AIR", "V");
    // The one profile of agency 2. The agency 2 rows for address link and client group
    // nevertheless name profile 100, which is ACME CORP's number in agency 1: they match only if a
    // join leaves out the agency.
    addProfile(900, 2, "OTHER CLIENT", "C");

    const char *address = "insert into Address (AddressNo, Agency_LinkNo, Address1, Address2, AptSuite, City, State, "
                          "Zip, Country) values (:N, :A, :A1, :A2, :S, :C, :ST, :Z, :CO)";
    exec(address, {{"N", 1}, {"A", 1}, {"A1", "1 MAIN ST"}, {"A2", "FLOOR 2"}, {"S", "5B"}, {"C", "SPRINGFIELD"},
                   {"ST", "IL"}, {"Z", "62701"}, {"CO", "USA"}});
    exec(address, {{"N", 2}, {"A", 1}, {"A1", "9 BEACH RD"}, {"A2", QVariant()}, {"S", QVariant()}, {"C", "MIAMI"},
                   {"ST", "FL"}, {"Z", "33101"}, {"CO", QVariant()}});
    exec(address, {{"N", 3}, {"A", 2}, {"A1", "WRONG AGENCY"}, {"A2", QVariant()}, {"S", QVariant()}, {"C", "WRONG"},
                   {"ST", QVariant()}, {"Z", QVariant()}, {"CO", QVariant()}});
    const char *addrLink = "insert into AddrInstance (AddrInstanceNo, Agency_LinkNo, Profile_LinkNo, Address_LinkNo, "
                           "AddrType_LinkNo) values (:N, :A, :P, :AD, 1)";
    exec(addrLink, {{"N", 1}, {"A", 1}, {"P", 100}, {"AD", 1}});
    exec(addrLink, {{"N", 2}, {"A", 1}, {"P", 300}, {"AD", 2}});
    // Profile 100 has link 1 to address 1 and here, under agency 2, link 3 to address 3. A join on
    // the profile number alone would give ACME CORP two addresses and double its invoices.
    exec(addrLink, {{"N", 3}, {"A", 2}, {"P", 100}, {"AD", 3}});

    // Agency 1 and the primary flag are fixed in the text, so IsPrimary can't tell the three
    // values of profile 100 apart; a reader has to pick by CommType_LinkNo.
    const char *comm = "insert into Communication (CommunicationNo, Agency_LinkNo, Profile_LinkNo, CommType_LinkNo, "
                       "CommValue, IsPrimary) values (:N, 1, :P, :T, :V, 'Y')";
    exec(comm, {{"N", 1}, {"P", 100}, {"T", 2}, {"V", "555-0100"}});
    exec(comm, {{"N", 2}, {"P", 100}, {"T", 1}, {"V", "555-0101"}});
    exec(comm, {{"N", 3}, {"P", 100}, {"T", 3}, {"V", "jane@acme.test"}});
    exec(comm, {{"N", 4}, {"P", 300}, {"T", 2}, {"V", "555-0300"}});

    const char *branch = "insert into Branch (BranchNo, Agency_LinkNo, Name, Address, CityStZip, Misc1) values "
                         "(:N, :A, :NAME, :AD, :C, :M)";
    // Branch number 0 is a real row that invoices 1001, 1003 and 1004 use, so code can't take 0 to
    // mean that no branch is set. Branch 1, for invoice 1002, leaves address, city line and Misc1
    // empty.
    exec(branch, {{"N", 0}, {"A", 1}, {"NAME", "Main Office"}, {"AD", "1 Agency Way"}, {"C", "Springfield IL 62701"},
                  {"M", "BR-VAT"}});
    exec(branch, {{"N", 1}, {"A", 1}, {"NAME", "Airport"}, {"AD", QVariant()}, {"C", QVariant()}, {"M", QVariant()}});
    exec(branch, {{"N", 0}, {"A", 2}, {"NAME", "WRONG BRANCH"}, {"AD", QVariant()}, {"C", QVariant()}, {"M", QVariant()}});

    const char *travelType = "insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelCategory_LinkNo, TravelType) "
                             "values (:N, :A, :C, :T)";
    exec(travelType, {{"N", 1}, {"A", 1}, {"C", 1}, {"T", "Air"}});
    exec(travelType, {{"N", 2}, {"A", 1}, {"C", 2}, {"T", "Hotel"}});
    exec(travelType, {{"N", 1}, {"A", 2}, {"C", 1}, {"T", "WRONG TYPE"}});

    const char *city = "insert into City (CityNo, Agency_LinkNo, City, CityName, CodeType) values (:N, :A, :C, :NAME, :T)";
    exec(city, {{"N", 1}, {"A", 1}, {"C", "YUL"}, {"NAME", "Montreal"}, {"T", "A"}});
    exec(city, {{"N", 2}, {"A", 1}, {"C", "YYZ"}, {"NAME", "Toronto"}, {"T", "A"}});
    // YUL stands twice in agency 1, with CodeType A and R, so a lookup by code alone finds both
    // Montreal and Montreal Central. Agency 2's YYZ has a name that sorts before Toronto, so it
    // would also win where the lowest name is taken.
    exec(city, {{"N", 3}, {"A", 1}, {"C", "YUL"}, {"NAME", "Montreal Central"}, {"T", "R"}});
    exec(city, {{"N", 4}, {"A", 2}, {"C", "YYZ"}, {"NAME", "AAA WRONG"}, {"T", "A"}});

    const char *udidDesc = "insert into UDIDDesc (UDIDNo, Agency_LinkNo, Description) values (:N, :A, :D)";
    exec(udidDesc, {{"N", 1}, {"A", 1}, {"D", "Project"}});
    exec(udidDesc, {{"N", 2}, {"A", 1}, {"D", "Cost Centre"}});
    exec(udidDesc, {{"N", 1}, {"A", 2}, {"D", "WRONG UDID"}});

    const char *bank = "insert into Bank (BankNo, Agency_LinkNo, CurrCode) values (:N, :A, :C)";
    // Payment 700 refers to bank 1: USD here, EUR under the same number in agency 2.
    exec(bank, {{"N", 1}, {"A", 1}, {"C", "USD"}});
    exec(bank, {{"N", 1}, {"A", 2}, {"C", "EUR"}});

    const char *invoice = "insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Client_LinkNo, "
                          "PayStatus_LinkCode, InvoiceType_LinkCode, IssueDate, Branch_LinkNo, InvoiceGroup, "
                          "RecordLocator, Remarks) values (:I, :A, :N, :C, :S, :T, :D, :B, :G, :R, :RM)";
    auto addInvoice = [&](qint64 No, int Agency, int Number, qint64 Client, const char *Status, const char *Type,
                          QDate Issued, int Branch, QVariant Group = {}, QVariant Locator = {}, QVariant Remarks = {}) {
        exec(invoice, {{"I", No}, {"A", Agency}, {"N", Number}, {"C", Client}, {"S", Status}, {"T", Type},
                       {"D", Issued}, {"B", Branch}, {"G", Group}, {"R", Locator}, {"RM", Remarks}});
    };
    addInvoice(1001, 1, 5001, 100, "O", "S", QDate(2026, 1, 10), 0, "CORP", "ABC123", "Thank you for your business");
    addInvoice(1002, 1, 5002, 101, "C", "S", QDate(2026, 2, 1), 1);
    addInvoice(1003, 1, 5003, 101, "V", "V", QDate(2026, 3, 1), 0);
    addInvoice(1004, 1, 5004, 100, "O", "R", QDate(2026, 3, 5), 0, "CORP");
    // Shares number, date, type, status and branch with invoice 1001, so a search for 5001 finds
    // two invoices unless it also tests the agency.
    addInvoice(9001, 2, 5001, 900, "O", "S", QDate(2026, 1, 10), 0);

    const char *booking =
        "insert into BOOKING (BookingNo, Agency_LinkNo, Invoice_LinkNo, TravelType_LinkNo, Vendor_LinkNo, "
        "PassengerName, PassengerDept, StartingTicketNo, EndingTicketNo, ConfirmNo, ValidAL, Itinerary, TotalFare, "
        "Tax1Amt, Tax2Amt, FaceValue, ClientGSTAmt, SubmitTo_LinkCode, ClientPayStatus_LinkCode, QuorvelCCNo, "
        "ClientRemarks, DepartDate, ReturnDate) values (:B, :A, :I, :TT, :V, :P, :PD, :ST, :ET, :C, :AL, :IT, :F, "
        ":T1, :T2, :FV, :G, :SUB, :S, :CC, :RM, :D, :R)";
    // Filled by position in the addBooking calls, so the order of the fields matters: swapping two
    // neighbours of the same type still compiles and silently shifts values. Agency has a default
    // and must stay last so that agency 1's rows can leave it out.
    struct TBooking
    {
        qint64 No, Invoice;
        int TravelType;
        qint64 Vendor;
        const char *Passenger, *Dept, *Ticket, *EndTicket, *Confirm, *Itinerary;
        qint64 Fare, Tax1, Tax2, Face, GST;
        const char *SubmitTo, *Status, *Card, *Remarks;
        QDate Depart, Return;
        int Agency = 1;
    };
    // Turns a null pointer into an invalid QVariant, so a missing ticket or remark stays apart
    // from an empty text.
    auto text = [](const char *S) { return S ? QVariant(QString::fromLatin1(S)) : QVariant(); };
    auto addBooking = [&](const TBooking &b) {
        // SubmitTo and Status skip text() and so must be given in each row. A return date that
        // isn't valid is sent as a null that still carries the QDate type, whereas Depart goes out
        // as it is and needs a real date.
        exec(booking, {{"B", b.No}, {"A", b.Agency}, {"I", b.Invoice}, {"TT", b.TravelType}, {"V", b.Vendor},
                       {"P", text(b.Passenger)}, {"PD", text(b.Dept)}, {"ST", text(b.Ticket)}, {"ET", text(b.EndTicket)},
                       {"C", text(b.Confirm)}, {"AL", "AC"}, {"IT", text(b.Itinerary)}, {"F", b.Fare}, {"T1", b.Tax1},
                       {"T2", b.Tax2}, {"FV", b.Face}, {"G", b.GST}, {"SUB", b.SubmitTo}, {"S", b.Status},
                       {"CC", text(b.Card)}, {"RM", text(b.Remarks)}, {"D", b.Depart},
                       {"R", b.Return.isValid() ? QVariant(b.Return) : QVariant(QMetaType(QMetaType::QDate))}});
    };
    // The ticket range covers three numbers of nine characters, without the leading zero that the
    // ten-character tickets of bookings 13 and 41 have.
    addBooking({11, 1001, 1, 301, "DOE JANE", "SALES", "141234567", "141234569", "AC7788", "YULYYZYUL", 12000, 1000,
                500, 15000, 600, "A", "O", nullptr, "Window seat", QDate(2026, 2, 1), QDate(2026, 2, 5)});
    addBooking({12, 1001, 2, 300, "DOE JANE", nullptr, nullptr, nullptr, "H778", nullptr, 5000, 0, 0, 0, 0, "A", "O",
                nullptr, nullptr, QDate(2026, 2, 1), QDate(2026, 2, 5)});
    // Status V on one booking of an open invoice. Segment 3 and UDID row 3 hang on it, so a choice
    // by booking status has to reach those rows as well.
    addBooking({13, 1001, 1, 301, "DOE JANE", nullptr, "0147777777", nullptr, "VOID1", "YULYYZ", 3000, 300, 0, 0, 0,
                "A", "V", nullptr, nullptr, QDate(2026, 2, 2), QDate()});
    addBooking({14, 1001, 1, 301, "DOE JANE", nullptr, nullptr, nullptr, "CT1", nullptr, 8000, 800, 0, 0, 0, "C", "O",
                "XXXXXXXXXXXX1111", nullptr, QDate(2026, 2, 3), QDate()});
    addBooking({21, 1002, 1, 301, "SMITH JOHN", nullptr, "12345678", nullptr, "XYZ", nullptr, 7000, 0, 0, 0, 0, "A",
                "C", nullptr, nullptr, QDate(2026, 2, 10), QDate()});
    addBooking({31, 1003, 1, 301, "SMITH JOHN", nullptr, nullptr, nullptr, "VCH1", nullptr, 2500, 0, 0, 0, 0, "V", "V",
                nullptr, nullptr, QDate(2026, 3, 1), QDate()});
    // A refund is stored with a negative fare: -4000 is 40.00 given back.
    addBooking({41, 1004, 1, 301, "DOE JANE", nullptr, "0141234570", nullptr, "RF1", nullptr, -4000, 0, 0, 0, 0, "A",
                "O", nullptr, nullptr, QDate(2026, 3, 5), QDate()});
    addBooking({9011, 9001, 1, 301, "OTHER", nullptr, nullptr, nullptr, "X", nullptr, 99900, 0, 0, 0, 0, "A", "O",
                nullptr, nullptr, QDate(2026, 1, 10), QDate(), 2});

    const char *segment = "insert into Segments (SegmentNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, IndexNo, "
                          "FlightNo, Airline, DepartCity, ArriveCity, DepartDateTime, ArriveDateTime) values "
                          "(:N, 1, :I, :B, :X, :F, 'AC', :D, :A, :DT, :AT)";
    // The two segments agree with booking 11: the itinerary YULYYZYUL splits into YUL, YYZ and
    // YUL, the flights leave on its depart and return dates, and IndexNo 1 and 2 give their order.
    exec(segment, {{"N", 1}, {"I", 1001}, {"B", 11}, {"X", 1}, {"F", 100}, {"D", "YUL"}, {"A", "YYZ"},
                   {"DT", QDateTime(QDate(2026, 2, 1), QTime(8, 0))}, {"AT", QDateTime(QDate(2026, 2, 1), QTime(9, 10))}});
    exec(segment, {{"N", 2}, {"I", 1001}, {"B", 11}, {"X", 2}, {"F", 101}, {"D", "YYZ"}, {"A", "YUL"},
                   {"DT", QDateTime(QDate(2026, 2, 5), QTime(18, 0))}, {"AT", QDateTime(QDate(2026, 2, 5), QTime(19, 10))}});
    exec(segment, {{"N", 3}, {"I", 1001}, {"B", 13}, {"X", 1}, {"F", 300}, {"D", "YUL"}, {"A", "YYZ"},
                   {"DT", QDateTime(QDate(2026, 2, 2), QTime(7, 0))}, {"AT", QDateTime(QDate(2026, 2, 2), QTime(8, 10))}});

    const char *udid = "insert into UDIDS (UDIDSNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, UDIDNo, UDID) values "
                       "(:N, :A, :I, :B, :U, :V)";
    exec(udid, {{"N", 1}, {"A", 1}, {"I", 1001}, {"B", 11}, {"U", 1}, {"V", "PROJECT X"}});
    exec(udid, {{"N", 2}, {"A", 1}, {"I", 1001}, {"B", 11}, {"U", 2}, {"V", "CC-42"}});
    exec(udid, {{"N", 3}, {"A", 1}, {"I", 1001}, {"B", 13}, {"U", 1}, {"V", "ON A VOID"}});

    exec("insert into AgentBkg (AgentBkgNo, Agency_LinkNo, Booking_LinkNo, Invoice_LinkNo, Agent_LinkNo, "
         "AgentStatus_LinkCode, Action_LinkCode) values (1, 1, 11, 1001, 200, 'I', 'B')");
    // The two details come to 3.50 while booking 11 holds 15.00 in Tax1Amt and Tax2Amt, so the two
    // sources can be told apart in the output.
    exec("insert into TaxDetail (RecNo, Agency_LinkNo, Booking_LinkNo, Code, Amount) values (1, 1, 11, 'RC', 250)");
    exec("insert into TaxDetail (RecNo, Agency_LinkNo, Booking_LinkNo, Code, Amount) values (2, 1, 11, 'XQ', 100)");

    exec("insert into PAYMENT (PaymentNo, Agency_LinkNo, PaymentDate, PayMethod_LinkNo, PayType_LinkNo, CkCCNo, "
         "Remarks, Amount, EquivAmount, Bank_LinkNo) values (700, 1, :D, 3, 1, 'XXXX1111', 'Deposit', 6000, 6000, 1)",
         {{"D", QDateTime(QDate(2026, 1, 15), QTime())}});
    const char *payDtl = "insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, Booking_LinkNo, "
                         "ProfileType_LinkCode, Amount) values (:N, :A, 700, 1001, :B, :T, :M)";
    exec(payDtl, {{"N", 1}, {"A", 1}, {"B", 11}, {"T", "C"}, {"M", 4000}});
    exec(payDtl, {{"N", 2}, {"A", 1}, {"B", 12}, {"T", "C"}, {"M", 2000}});
    // A sum over payment 700 that ignores agency and profile type gives 4000 + 2000 + 9999 +
    // 100000 = 115999. With the agency alone it is 15999, and only with type C as well the
    // payment's own 6000.
    exec(payDtl, {{"N", 3}, {"A", 1}, {"B", 11}, {"T", "V"}, {"M", 9999}});
    exec(payDtl, {{"N", 4}, {"A", 2}, {"B", 11}, {"T", "C"}, {"M", 100000}});
    // Tied to the payment by TableName and RecNo together, so a reader has to test both.
    exec("insert into ChangeLog (ChangeLogNo, TableName, Time_Stamp, LogAction, RecNo, Description, Agency_LinkNo) "
         "values (-1, 'PAYMENT', :T, 'Charge', 700, 'APPROVED 123', 1)",
         {{"T", QDateTime(QDate(2026, 1, 15), QTime(10, 30))}});

    const char *marketing = "insert into Marketing (MarketingNo, Agency_LinkNo, Profile_LinkNo, MarketingType_LinkNo, "
                            "MarketingValue) values (:N, :A, :P, 1, 'VIP')";
    // A filter on VIP leads to SMITH JOHN's invoices 5002 and 5003; taking row 2 as well would add
    // ACME CORP's 5001 and 5004.
    exec(marketing, {{"N", 1}, {"A", 1}, {"P", 101}});
    exec(marketing, {{"N", 2}, {"A", 2}, {"P", 100}});
}
