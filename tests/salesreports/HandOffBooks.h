/*
 * Adds one month of sales with known odd cases to a database that already holds the basic report
 * rows. Statements go out through the Run callback in dependency order: profiles and lookups,
 * travel types, invoices, bookings, segments and UDIDs, agent items, then payments and the details
 * that tie them to bookings. Card numbers pass through a second callback, which decides their
 * stored form. The lists are linked by plain numbers, and several values have to agree across
 * them, such as segment fares with booking fares.
 */
#pragma once

#include "support/ReportFixture.h"

#include <functional>

// April 2024 sales beside the report books, for the hand-off exports.
//
// Agency 1, branch 1 "Main Office", ARC 1234567; group HANDOFF holds clients
// 501 "Globe Corp" (other field "Acct id:4711 main") and 502 "Harbor Ltd"
// (id KL54321). Vendors: 201 Sky Air (airline 16), 202 Hotel Rex (phone
// "(312) 555-1234"), 203 Speedy Cars.
//   6101 (Globe, 2 Apr): air 61011 settled through the plan with five
//     segments, UDIDs 1, 3, 9 and 120, paid by card 8101 (full number held);
//     car 61012 for 3 days; hotel 61013 for 2 rooms, 3 nights, 100.00; a
//     voided booking 61014.
//   6102 (Globe, 5 Apr): refund of air 61021, 150.00, card 8103 of which
//     only the masked number exists.
//   6103 (Harbor, 8 Apr): hotel 61031, 600.00 for 2 rooms, 3 nights, and car
//     61032, both paid by the one card payment 8102 (full number held).
//   6104 (Globe, 9 Apr): voided.
// Agency 2: invoice 9101 of client 901, also in a group HANDOFF.
struct THandOffBooks
{
    using TExec = TReportFixture::TExec;
    using TEncrypt = std::function<QVariant(const QString &Plain)>;

    // Inserts just the profiles 501, 502 and 203, and counts on 201, 202, 301, 302 and 901 being
    // there already. An update that matches no row raises no error in SQL, so without 201 the
    // airline number would silently stay unset. The row numbers are fixed, so one database takes
    // this fill once.
    static void Fill(const TExec &Run, const TEncrypt &Encrypt)
    {
        auto exec = [&Run](const QString &Sql, const QVariantMap &P = {}) { Run(Sql, P); };
        // These run in the order listed, so a row follows the rows it names. Equal numbers do not
        // mean a link: address 502 belongs to vendor 202, not to client 502, who gets no address
        // here. Vendor 202 has two primary communications, so the phone has to be picked by
        // CommType_LinkNo as well as by IsPrimary. The last marketing row repeats HANDOFF under
        // agency 2, so choosing by group value alone would bring in client 901.
        for (const char *sql : {
                 "insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode, InterfaceID, Other) "
                 "values (501, 1, 'Globe Corp', 'C', 'GLOBE', 'Acct id:4711 main')",
                 "insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode, InterfaceID) "
                 "values (502, 1, 'Harbor Ltd', 'C', 'KL54321')",
                 "insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode, InterfaceID) "
                 "values (203, 1, 'Speedy Cars', 'V', 'ZE')",
                 "update Profile set AirlineNo=16 where ProfileNo=201",
                 "insert into Address (AddressNo, Agency_LinkNo, Address1, City, State, Zip) "
                 "values (501, 1, '12 Main St', 'Springfield', 'IL', '62701')",
                 "insert into Address (AddressNo, Agency_LinkNo, Address1, City, State, Zip) "
                 "values (502, 1, '1 Lake Shore Dr', 'Chicago', 'IL', '60601')",
                 "insert into AddrInstance (AddrInstanceNo, Agency_LinkNo, Profile_LinkNo, Address_LinkNo, "
                 "AddrType_LinkNo) values (501, 1, 501, 501, 1)",
                 "insert into AddrInstance (AddrInstanceNo, Agency_LinkNo, Profile_LinkNo, Address_LinkNo, "
                 "AddrType_LinkNo) values (502, 1, 202, 502, 1)",
                 "insert into Communication (CommunicationNo, Agency_LinkNo, Profile_LinkNo, CommType_LinkNo, "
                 "CommValue, IsPrimary) values (501, 1, 202, 2, '(312) 555-1234', 'Y')",
                 "insert into Communication (CommunicationNo, Agency_LinkNo, Profile_LinkNo, CommType_LinkNo, "
                 "CommValue, IsPrimary) values (502, 1, 202, 1, '312-555-9999', 'Y')",
                 "insert into Marketing (MarketingNo, Agency_LinkNo, Profile_LinkNo, MarketingType_LinkNo, "
                 "MarketingValue) values (501, 1, 501, 1, 'HANDOFF')",
                 "insert into Marketing (MarketingNo, Agency_LinkNo, Profile_LinkNo, MarketingType_LinkNo, "
                 "MarketingValue) values (502, 1, 502, 1, 'HANDOFF')",
                 "insert into Marketing (MarketingNo, Agency_LinkNo, Profile_LinkNo, MarketingType_LinkNo, "
                 "MarketingValue) values (503, 2, 901, 1, 'HANDOFF')",
                 "insert into Branch (BranchNo, Agency_LinkNo, Name) values (1, 1, 'Main Office')",
                 "insert into CCTYPES (TypeNo, Code, Description) values (1, 'VI', 'Visa')",
                 "insert into CCNO_LOOKUP (CCNO, CCTYPE_LINKNO) values (41, 1)"})
            exec(QString::fromLatin1(sql));
        // Both agencies get the same travel type numbers 1 to 3, so a join on TravelTypeNo without
        // the agency finds two rows and doubles the booking.
        for (int agency : {1, 2})
            for (const auto &[no, category, name] :
                 {std::tuple{1, 1, "Air"}, std::tuple{2, 2, "Hotel"}, std::tuple{3, 3, "Car"}})
                exec(QStringLiteral("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelCategory_LinkNo, "
                                    "TravelType) values (:N, :A, :C, :T)"),
                     {{"N", no}, {"A", agency}, {"C", category}, {"T", QString::fromLatin1(name)}});

        struct TInvoice
        {
            int No, Agency, Client, Number;
            QDate Issued;
            const char *Type, *PayStatus, *Locator;
        };
        // Locator ABC123 is shared by 6101 and its refund 6102, so it does not identify an
        // invoice. The refund is told by type R alone, as its fare further down is positive.
        // Invoice 6104 is voided here by pay status V, while its booking 61041 keeps status O.
        const TInvoice invoices[] = {
            {6101, 1, 501, 7101, {2024, 4, 2}, "S", "O", "ABC123"},
            {6102, 1, 501, 7102, {2024, 4, 5}, "R", "O", "ABC123"},
            {6103, 1, 502, 7103, {2024, 4, 8}, "S", "O", "XYZ789"},
            {6104, 1, 501, 7104, {2024, 4, 9}, "S", "V", "VOID01"},
            {9101, 2, 901, 9102, {2024, 4, 3}, "S", "O", "OTHER1"},
        };
        for (const TInvoice &i : invoices)
            exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber, "
                                "Branch_LinkNo, ARC_LinkNo, IssueDate, InvoiceType_LinkCode, PayStatus_LinkCode, "
                                "RecordLocator, PNRCreationDate) values (:N, :A, :C, :NUM, 1, 1234567, :D, :T, :P, :L, "
                                ":PNR)"),
                 {{"N", i.No}, {"A", i.Agency}, {"C", i.Client}, {"NUM", i.Number}, {"D", i.Issued},
                  {"T", QString::fromLatin1(i.Type)}, {"P", QString::fromLatin1(i.PayStatus)},
                  {"L", QString::fromLatin1(i.Locator)}, {"PNR", QDateTime(QDate(2024, 3, 30), QTime(9, 0))}});

        // Status becomes the client pay status; the vendor's is a fixed 'O'. Rooms is stored for
        // cars as well as hotels, and the party size is derived from it.
        struct TBooking
        {
            int No, Agency, Invoice, Index, TravelType, Vendor;
            const char *SubmitTo, *Status, *ByCard, *Passenger;
            qint64 Fare, Comm;
            QDate Depart, Return;
            int Rooms;
            const char *CarDesc, *Itinerary, *Confirm;
        };
        // Booking 61014 is voided by its own status on a live invoice, the reverse of 61041, so a
        // filter has to test both levels. Hotel 61031 divides evenly: 60000 over 2 rooms and 3
        // nights is 10000 a room night. Hotel 61013 does not: 10000 over the same 6 gives 1666.67.
        // The cars cost 10000 a day, 30000 for 3 days and 20000 for 2.
        const TBooking bookings[] = {
            {61011, 1, 6101, 1, 1, 201, "A", "C", "Y", "Doe/Jane", 50000, 2500, {2024, 4, 10}, {2024, 4, 13}, 0, "",
             "JFK/ORD/DEN/SFO/LAX/JFK", ""},
            {61012, 1, 6101, 2, 3, 203, "S", "O", "N", "Doe/Jane", 30000, 3000, {2024, 4, 10}, {2024, 4, 13}, 1,
             "ICAR", "ORD", "CAR123456789012345"},
            {61013, 1, 6101, 3, 2, 202, "S", "O", "N", "Doe/Jane", 10000, 1000, {2024, 4, 10}, {2024, 4, 13}, 2,
             "KING", "CHICAGO", "H987654"},
            {61014, 1, 6101, 4, 1, 201, "A", "V", "N", "Doe/Jane", 7000, 0, {2024, 4, 10}, {}, 0, "", "", ""},
            {61021, 1, 6102, 1, 1, 201, "A", "O", "N", "Doe/Jane", 15000, 0, {2024, 4, 10}, {}, 0, "", "JFK/ORD", ""},
            {61031, 1, 6103, 1, 2, 202, "S", "C", "Y", "Roe/Rick", 60000, 6000, {2024, 4, 20}, {2024, 4, 23}, 2, "DBL",
             "CHI", "H111"},
            {61032, 1, 6103, 2, 3, 203, "S", "C", "Y", "Roe/Rick", 20000, 0, {2024, 4, 20}, {2024, 4, 22}, 1, "FCAR",
             "SFO", "C222"},
            {61041, 1, 6104, 1, 1, 201, "A", "O", "N", "Void/Vic", 9000, 0, {2024, 4, 10}, {}, 0, "", "", ""},
            {91011, 2, 9101, 1, 1, 901, "S", "O", "N", "Other/Olga", 99000, 0, {2024, 4, 10}, {}, 0, "", "", ""},
        };
        // An entry without a return date holds an invalid QDate, which is bound as a null that
        // still carries the date type. NumberInParty is 2 for the two-room hotels and 0 for the
        // rest, cars included.
        for (const TBooking &b : bookings)
            exec(QStringLiteral(
                     "insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, IndexNo, TravelType_LinkNo, "
                     "Vendor_LinkNo, SubmitTo_LinkCode, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, "
                     "ClientPaidByCC, PassengerName, TotalFare, RemitAmount, CommAmt, DepartDate, ReturnDate, "
                     "NumberOfRooms, NumberInParty, CarDesc, Itinerary, ConfirmNo) values (:N, :A, :I, :X, :TT, :V, "
                     ":S, :C, 'O', :CC, :P, :F, 0, :CM, :D, :R, :RM, :PARTY, :CD, :IT, :CF)"),
                 {{"N", b.No}, {"A", b.Agency}, {"I", b.Invoice}, {"X", b.Index}, {"TT", b.TravelType},
                  {"V", b.Vendor}, {"S", QString::fromLatin1(b.SubmitTo)}, {"C", QString::fromLatin1(b.Status)},
                  {"CC", QString::fromLatin1(b.ByCard)}, {"P", QString::fromLatin1(b.Passenger)}, {"F", b.Fare},
                  {"CM", b.Comm}, {"D", b.Depart},
                  {"R", b.Return.isValid() ? QVariant(b.Return) : QVariant(QMetaType(QMetaType::QDate))},
                  {"RM", b.Rooms}, {"PARTY", b.Rooms == 2 ? 2 : 0}, {"CD", QString::fromLatin1(b.CarDesc)},
                  {"IT", QString::fromLatin1(b.Itinerary)}, {"CF", QString::fromLatin1(b.Confirm)}});
        // Sets columns that the common insert leaves out, so it has to run after the loop. The
        // ticket numbers span three, ending 567 to 569, and the taxes add up to 4000. The remark
        // contains a line break: an export with one record per line would split the record if it
        // wrote the text unchanged.
        exec(QStringLiteral(
            "update Booking set StartingTicketNo='0161234567', EndingTicketNo='0161234569', ValidAL='SK', "
            "Tax1Amt=3500, Tax2Amt=500, HighFare=60000, LowFare=25000, FareCode='A1', TourCode='TC1', "
            "OrigTicketNo='0169999999', Inter_LinkCode='I', ClientRemarks=:R where BookingNo=61011"),
             {{"R", QStringLiteral("Aisle\r\nplease")}});
        exec(QStringLiteral("update Booking set StartingTicketNo='0161234570', ValidAL='SK' where BookingNo=61021"));

        struct TSegment
        {
            int No, Booking, Index;
            const char *From, *To, *Basis, *Flight, *Conn, *Class;
            QDateTime Depart, Arrive;
            qint64 Fare;
        };
        // The fares of a booking's segments add up to its TotalFare: 0 plus four times 12500 is
        // the 50000 of 61011, and 15000 is that of 61021. The cities follow the booking's
        // itinerary text, so the two change together. Segment 6003 leaves at 0:30, when a time
        // without its date would sort first, and 6004 has no arrival.
        const TSegment segments[] = {
            {6001, 61011, 1, "JFK", "ORD", "YAP7", "101", "X", "Y", {{2024, 4, 10}, {14, 5}}, {{2024, 4, 10}, {16, 0}}, 0},
            {6002, 61011, 2, "ORD", "DEN", "YAP7", "202", "O", "Y", {{2024, 4, 10}, {18, 0}}, {{2024, 4, 10}, {20, 0}}, 12500},
            {6003, 61011, 3, "DEN", "SFO", "BXX", "303", "O", "", {{2024, 4, 11}, {0, 30}}, {{2024, 4, 11}, {2, 10}}, 12500},
            {6004, 61011, 4, "SFO", "LAX", "YAP7", "404", "O", "Y", {{2024, 4, 12}, {9, 15}}, {}, 12500},
            {6005, 61011, 5, "LAX", "JFK", "QRT", "505", "?", "Q", {{2024, 4, 13}, {7, 0}}, {{2024, 4, 13}, {15, 20}}, 12500},
            {6006, 61021, 1, "JFK", "ORD", "YAP7", "101", "O", "Y", {{2024, 4, 10}, {14, 5}}, {{2024, 4, 10}, {16, 0}}, 15000},
        };
        // The invoice is derived by dropping the booking's last digit, 61011 / 10 giving 6101.
        // That holds while a booking number is its invoice number plus one digit, so at most ten
        // bookings fit an invoice. Agency 1 and airline SK are fixed for the whole list.
        for (const TSegment &s : segments)
            exec(QStringLiteral("insert into Segments (SegmentNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, IndexNo, "
                                "DepartCity, ArriveCity, Airline, FareBasis, FlightNo, Connection, ClassOfSvc, "
                                "DepartDateTime, ArriveDateTime, Fare) values (:N, 1, :I, :B, :X, :F, :T, 'SK', :FB, "
                                ":FL, :C, :CL, :D, :AR, :FARE)"),
                 {{"N", s.No}, {"I", s.Booking / 10}, {"B", s.Booking}, {"X", s.Index}, {"F", QString::fromLatin1(s.From)},
                  {"T", QString::fromLatin1(s.To)}, {"FB", QString::fromLatin1(s.Basis)},
                  {"FL", QString::fromLatin1(s.Flight)}, {"C", QString::fromLatin1(s.Conn)},
                  {"CL", QString::fromLatin1(s.Class)}, {"D", s.Depart},
                  {"AR", s.Arrive.isValid() ? QVariant(s.Arrive) : QVariant(QMetaType(QMetaType::QDateTime))},
                  {"FARE", s.Fare}});
        exec(QStringLiteral("update Segments set TicketDesig='CH' where SegmentNo=6001"));

        // Each entry is a row number, the UDID number and its text. The row number gets 6000
        // added, giving 6001 to 6004, which stays clear of the 6010 used below.
        const std::tuple<int, int, const char *> udids[] = {
            {1, 1, "PROJ-7"}, {2, 3, "Dept X"}, {3, 9, "Cost 9"}, {4, 120, "Never"}};
        for (const auto &[no, udid, text] : udids)
            exec(QStringLiteral("insert into UDIDS (UDIDSNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, UDIDNo, UDID) "
                                "values (:N, 1, 6101, 61011, :U, :T)"),
                 {{"N", 6000 + no}, {"U", udid}, {"T", QString::fromLatin1(text)}});
        // UDID number 3 occurs again on another invoice, in lower case, so a value has to be
        // looked up by booking and number together.
        exec(QStringLiteral("insert into UDIDS (UDIDSNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, UDIDNo, UDID) "
                            "values (6010, 1, 6103, 61031, 3, 'dept y')"));
        // Just 6101 and 6103 get an agent, one each; 6102 and 6104 have none, so an inner join to
        // AgentBkg would lose the refund.
        exec(QStringLiteral("insert into AgentBkg (AgentBkgNo, Agency_LinkNo, Booking_LinkNo, Invoice_LinkNo, "
                            "Agent_LinkNo, AgentStatus_LinkCode, Amount) values (601, 1, 61011, 6101, 301, 'I', 0)"));
        exec(QStringLiteral("insert into AgentBkg (AgentBkgNo, Agency_LinkNo, Booking_LinkNo, Invoice_LinkNo, "
                            "Agent_LinkNo, AgentStatus_LinkCode, Amount) values (602, 1, 61031, 6103, 302, 'I', 0)"));

        struct TPayment
        {
            int No, Profile, Method;
            const char *Masked, *Full, *MaskedOnly;
        };
        // The full number of 8101 has spaces and that of 8102 has none, so code that compares or
        // measures them has to strip spaces first. All three payments are dated 2 April below,
        // before invoices 6102 and 6103 were issued, so payment date and issue date select
        // different rows.
        const TPayment payments[] = {{8101, 501, 3, "VI 41-XXXX-1111", "4111 1111 1111 1111", "N"},
                                     {8102, 502, 5, "VI 41-XXXX-2222", "4222222222222222", "N"},
                                     {8103, 501, 3, "VI 41-XXXX-3333", "", "Y"}};
        // Encrypt is called for every payment, 8103 included, and its result is bound as it comes.
        // It therefore has to match whatever later decrypts CkCCNoEncrypt.
        for (const TPayment &p : payments)
            exec(QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PaymentDate, Profile_LinkNo, Amount, "
                                "PayType_LinkNo, PayMethod_LinkNo, CkCCNo, CkCCNoEncrypt, CCDataMasked) values (:N, 1, "
                                ":D, :P, 0, 1, :M, :CC, :E, :Y)"),
                 {{"N", p.No}, {"D", QDateTime(QDate(2024, 4, 2), QTime(0, 0))}, {"P", p.Profile}, {"M", p.Method},
                  {"CC", QString::fromLatin1(p.Masked)}, {"E", Encrypt(QString::fromLatin1(p.Full))},
                  {"Y", QString::fromLatin1(p.MaskedOnly)}});
        // Payment 8102 has two details, so going from bookings to payments meets it twice. Refund
        // 61021 is tied to card payment 8103 although its ClientPaidByCC is N, so the card is
        // found through these rows and not by that flag. Amounts are 0 here and in Payment, which
        // leaves Booking as the source of the money values.
        const std::tuple<int, int, int, int> details[] = {
            {601, 8101, 6101, 61011}, {602, 8102, 6103, 61031}, {603, 8102, 6103, 61032}, {604, 8103, 6102, 61021}};
        for (const auto &[no, payment, invoice, booking] : details)
            exec(QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, "
                                "Booking_LinkNo, ProfileType_LinkCode, Amount) values (:N, 1, :P, :I, :B, 'C', 0)"),
                 {{"N", no}, {"P", payment}, {"I", invoice}, {"B", booking}});
    }
};
