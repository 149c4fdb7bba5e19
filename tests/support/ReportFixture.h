#pragma once

#include "setup/SetupFixture.h"

#include "platform/TClock.h"

#include <functional>

// The books the receivable and payable reports read, on a database of each
// engine, around 15 March 2024 (the clock a report reads is pinned there).
//
// Agency 1: clients 101 "Acme Travel" (company, id ACME, agent 301 Smith,
// credit limit 5,000.00), 102 "Baker, Anna" (individual, no agent), 103
// "Credit Only" (company, 50.00 unapplied, nothing open), 104 "Delta Group"
// (company, group VIP, no own agent: its invoices are Jones's); vendors 201
// "Sky Air" and 202 "Hotel Rex"; agents 301 and 302.
//   Acme, branch 1: invoices of 14 Feb (30 days old), 13 Feb (31), 16 Dec
//     (90), 15 Dec (91) and 20 Mar (future) with one open booking each:
//     100.00, 200.00, 400.00, 800.00, 10.00.
//   Baker, branch 2: 1 Mar 11.00, 28 Feb 22.00, 1 Jan 33.00 and 31 Dec 44.00
//     (a voucher, remarks "Hotel voucher").
//   Delta, branch 1000: 5 Mar, booking 50.00 open and 30.00 paid on 12 Mar;
//     1 Mar, booking 100.00 open less a part payment of 40.00 made on 8 Mar.
//   Credit Only took 15.00 of its credit on 12 Mar.
//   Vendors are owed nine tenths of each fare (Acme's 13 Feb booking also
//   165.00 in EUR); Sky Air holds 25.00
//   unapplied; Hotel Rex was paid Baker's 1 Mar booking on 12 and 13 Mar.
//   The settlement plan (submit-to "A") was first paid on 20 Dec 2023 and
//   on 12 Mar paid Baker's air booking of 1 Jan.
//   A commission-tracking booking of Acme's never counts for the client.
// Agency 2: client 901 with an open booking of 999.00 and 777.00 unapplied.
class TReportFixture
{
public:
    static constexpr int Agency = 1;
    static constexpr int OtherAgency = 2;
    static inline const QDate Today{2024, 3, 15};

    TSetupDatabases Dbs;
    TTestClock Clock{QDateTime(Today, QTime(10, 0))};

    void Create(const QString &Tag)
    {
        Dbs.Create(Tag);
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }

    void Fill(TSqlEngine E)
    {
        FillBooks([&](const QString &Sql, const QVariantMap &Params) { Dbs.Exec(E, Sql, Params); });
    }

    // The books through any way of running a statement on the database.
    using TExec = std::function<void(const QString &Sql, const QVariantMap &Params)>;
    static void FillBooks(const TExec &Run)
    {
        auto Exec = [&Run](const QString &Sql, const QVariantMap &Params = {}) { Run(Sql, Params); };
        struct TProfile
        {
            int No, Agency;
            const char *Name, *Type, *Id;
            QVariant Agent;
            qint64 Unapplied, CreditLimit;
        };
        const TProfile profiles[] = {
            {101, 1, "Acme Travel", "C", "ACME", 301, 0, 500000},
            {102, 1, "Baker, Anna", "I", "BAKER", {}, 0, 0},
            {103, 1, "Credit Only", "C", "CREDIT", {}, 5000, 0},
            {104, 1, "Delta Group", "C", "DELTA", {}, 0, 100000},
            {201, 1, "Sky Air", "V", "SKY", {}, 2500, 0},
            {202, 1, "Hotel Rex", "V", "REX", {}, 0, 0},
            {301, 1, "Agent Smith", "A", "SMITH", {}, 0, 0},
            {302, 1, "Agent Jones", "A", "JONES", {}, 0, 0},
            {901, 2, "Other Agency Client", "C", "OTHER", {}, 77700, 0},
        };
        for (const TProfile &p : profiles)
            Exec(
                     QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode, "
                                    "InterfaceID, PrimaryAgent_LinkNo, UnappliedBalance, CreditLimit) "
                                    "values (:N, :A, :NAME, :T, :ID, :AG, :U, :CL)"),
                     {{"N", p.No}, {"A", p.Agency}, {"NAME", QString::fromLatin1(p.Name)},
                      {"T", QString::fromLatin1(p.Type)}, {"ID", QString::fromLatin1(p.Id)},
                      {"AG", p.Agent.isValid() ? p.Agent : QVariant(QMetaType(QMetaType::LongLong))},
                      {"U", p.Unapplied}, {"CL", p.CreditLimit}});
        Exec(QStringLiteral("insert into Communication (CommunicationNo, Agency_LinkNo, Profile_LinkNo, "
                                   "CommType_LinkNo, CommValue, IsPrimary) values (1, 1, 101, 2, '555-0101', 'Y')"));
        Exec(QStringLiteral("insert into Marketing (MarketingNo, Agency_LinkNo, Profile_LinkNo, "
                                   "MarketingType_LinkNo, MarketingValue) values (1, 1, 104, 1, 'VIP')"));
        Exec(QStringLiteral("insert into Groups (GroupNo, Agency_LinkNo, Groups, GroupType_LinkNo) "
                                   "values (50, 1, 'North', 1)"));
        Exec(QStringLiteral("insert into BranchGroups (Groups_LinkNo, Branch_LinkNo, Agency_LinkNo) "
                                   "values (50, 2, 1)"));

        struct TInvoice
        {
            int No, Agency, Client, Number, Branch;
            QDate Issued;
            const char *Type;
            qint64 PartPay;
            const char *Remarks;
        };
        const TInvoice invoices[] = {
            {1001, 1, 101, 5001, 1, {2024, 2, 14}, "S", 0, ""},
            {1002, 1, 101, 5002, 1, {2024, 2, 13}, "S", 0, ""},
            {1003, 1, 101, 5003, 1, {2023, 12, 16}, "S", 0, ""},
            {1004, 1, 101, 5004, 1, {2023, 12, 15}, "S", 0, ""},
            {1005, 1, 101, 5005, 1, {2024, 3, 20}, "S", 0, ""},
            {2001, 1, 102, 6001, 2, {2024, 3, 1}, "S", 0, ""},
            {2002, 1, 102, 6002, 2, {2024, 2, 28}, "S", 0, ""},
            {2003, 1, 102, 6003, 2, {2024, 1, 1}, "S", 0, ""},
            {2004, 1, 102, 6004, 2, {2023, 12, 31}, "V", 0, "Hotel voucher"},
            {4001, 1, 104, 7001, 1000, {2024, 3, 5}, "S", 0, ""},
            {4002, 1, 104, 7002, 1000, {2024, 3, 1}, "S", 4000, ""},
            {9001, 2, 901, 9901, 1, {2024, 3, 1}, "S", 0, ""},
        };
        for (const TInvoice &i : invoices)
            Exec(
                     QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber, "
                                    "Branch_LinkNo, IssueDate, InvoiceType_LinkCode, PayStatus_LinkCode, PartPayAmt, "
                                    "Remarks) values (:N, :A, :C, :NUM, :B, :D, :T, 'O', :P, :R)"),
                     {{"N", i.No}, {"A", i.Agency}, {"C", i.Client}, {"NUM", i.Number}, {"B", i.Branch},
                      {"D", i.Issued}, {"T", QString::fromLatin1(i.Type)}, {"P", i.PartPay},
                      {"R", QString::fromLatin1(i.Remarks)}});

        struct TBooking
        {
            int No, Agency, Invoice, Vendor;
            qint64 Fare;
            const char *SubmitTo, *ClientStatus, *Passenger;
        };
        const TBooking bookings[] = {
            {10011, 1, 1001, 201, 10000, "A", "O", "SMITH/JOHN"},
            {10021, 1, 1002, 201, 20000, "S", "O", "SMITH/JANE"},
            {10031, 1, 1003, 202, 40000, "S", "O", "SMITH/JOHN"},
            {10041, 1, 1004, 202, 80000, "A", "O", "SMITH/JOHN"},
            {10051, 1, 1005, 201, 1000, "A", "O", "SMITH/JOHN"},
            {10052, 1, 1005, 201, 99000, "C", "O", "TRACKED/ONLY"},
            {20011, 1, 2001, 202, 1100, "S", "O", "BAKER/ANNA"},
            {20021, 1, 2002, 202, 2200, "S", "O", "BAKER/ANNA"},
            {20031, 1, 2003, 201, 3300, "A", "O", "BAKER/ANNA"},
            {20041, 1, 2004, 202, 4400, "S", "O", "BAKER/ANNA"},
            {40011, 1, 4001, 201, 5000, "A", "O", "DELTA/ONE"},
            {40012, 1, 4001, 202, 3000, "S", "C", "DELTA/TWO"},
            {40021, 1, 4002, 202, 10000, "S", "O", "DELTA/THREE"},
            {90011, 2, 9001, 201, 99900, "A", "O", "OTHER/AGENCY"},
        };
        for (const TBooking &b : bookings)
            Exec(
                     QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, "
                                    "TotalFare, RemitAmount, SubmitTo_LinkCode, ClientPayStatus_LinkCode, "
                                    "VendorPayStatus_LinkCode, ClientPaidByCC, PassengerName) "
                                    "values (:N, :A, :I, :V, :F, :R, :S, :C, 'O', 'N', :P)"),
                     {{"N", b.No}, {"A", b.Agency}, {"I", b.Invoice}, {"V", b.Vendor}, {"F", b.Fare},
                      {"R", b.Fare * 9 / 10}, {"S", QString::fromLatin1(b.SubmitTo)},
                      {"C", QString::fromLatin1(b.ClientStatus)}, {"P", QString::fromLatin1(b.Passenger)}});
        // Delta's invoices are Jones's.
        Exec(QStringLiteral("insert into AgentBkg (AgentBkgNo, Agency_LinkNo, Booking_LinkNo, Invoice_LinkNo, "
                                   "Agent_LinkNo, Amount) values (1, 1, 40011, 4001, 302, 0)"));
        Exec(QStringLiteral("insert into AgentBkg (AgentBkgNo, Agency_LinkNo, Booking_LinkNo, Invoice_LinkNo, "
                                   "Agent_LinkNo, Amount) values (2, 1, 40021, 4002, 302, 0)"));

        struct TPayment
        {
            int No, Profile;
            QDate Date;
            qint64 Amount, AppExCr;
            const char *SubmitTo;
        };
        const TPayment payments[] = {
            {8001, 104, {2024, 3, 12}, 3000, 0, ""},
            {8002, 104, {2024, 3, 8}, 4000, 0, ""},
            {8003, 103, {2024, 3, 12}, 0, 1500, ""},
            {8004, 202, {2024, 3, 12}, 990, 0, "S"},
            {8005, 202, {2024, 3, 13}, 990, 0, "S"},
            {8006, 201, {2023, 12, 20}, 0, 0, "A"},
            {8007, 201, {2024, 3, 12}, 2970, 0, "A"},
        };
        for (const TPayment &p : payments)
            Exec(
                     QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PaymentDate, Profile_LinkNo, Amount, "
                                    "AppExCr, PayType_LinkNo, PayMethod_LinkNo, SubmitTo_LinkCode) "
                                    "values (:N, 1, :D, :P, :AM, :X, :T, 1, :S)"),
                     {{"N", p.No}, {"D", QDateTime(p.Date, QTime(0, 0))}, {"P", p.Profile}, {"AM", p.Amount},
                      {"X", p.AppExCr},
                      {"T", p.Profile == 103 || p.Profile == 104 ? 1 : 2},
                      {"S", *p.SubmitTo ? QVariant(QString::fromLatin1(p.SubmitTo)) : QVariant(QMetaType(QMetaType::QString))}});
        Exec(QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, "
                                   "Booking_LinkNo, ProfileType_LinkCode, Amount) values (1, 1, 8001, 4001, 40012, 'C', 3000)"));
        Exec(QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, "
                                   "Booking_LinkNo, ProfileType_LinkCode, Amount) values (2, 1, 8002, 4002, null, 'C', 4000)"));
        // Hotel Rex was paid Baker's booking of 1 March twice after 10 March.
        for (int pay : {8004, 8005})
            Exec(QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, "
                                       "Booking_LinkNo, ProfileType_LinkCode, Amount) values (:N, 1, :P, 2001, 20011, 'V', 990)"),
                     {{"N", pay - 8000}, {"P", pay}});
        Exec(QStringLiteral("update Booking set VendorPayStatus_LinkCode='C' where BookingNo=20011"));
        Exec(QStringLiteral("update Booking set ConvCurrCode='EUR', ConvRemitAmt=16500 where BookingNo=10021"));
        // The settlement plan was first paid on 20 Dec and paid Baker's air
        // booking of 1 Jan on 12 Mar.
        Exec(QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, "
                                   "Booking_LinkNo, ProfileType_LinkCode, Amount) values (7, 1, 8007, 2003, 20031, 'V', 2970)"));
        Exec(QStringLiteral("update Booking set VendorPayStatus_LinkCode='C' where BookingNo=20031"));
    }

    // What the client statements read besides the books (not part of them):
    // Echo Corp (105) with a sale, a refund, a part-paid invoice with a
    // booking of no fare, a voucher of 20.00 and 15.00 on account; Acme's
    // first booking with a higher fare on file, a ticket and a flight; e-mail
    // addresses of Acme and its agent.
    static void FillStatementBooks(const TExec &Run)
    {
        auto exec = [&Run](const QString &Sql, const QVariantMap &P = {}) { Run(Sql, P); };
        exec("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode, InterfaceID, "
             "UnappliedBalance, CreditLimit) values (105, 1, 'Echo Corp', 'C', 'ECHO', 1500, 100000)");
        struct TInvoice
        {
            int No, Number;
            QDate Issued;
            const char *Type;
            qint64 PartPay;
            const char *Remarks;
        };
        const TInvoice invoices[] = {{5101, 8001, {2024, 3, 2}, "S", 0, ""},
                                     {5102, 8002, {2024, 3, 3}, "R", 0, ""},
                                     {5103, 8003, {2024, 3, 4}, "S", 4000, ""},
                                     {5104, 8004, {2024, 3, 5}, "V", 2000, "Credit voucher"}};
        for (const TInvoice &i : invoices)
            exec("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber, Branch_LinkNo, "
                 "IssueDate, InvoiceType_LinkCode, PayStatus_LinkCode, PartPayAmt, Remarks) "
                 "values (:N, 1, 105, :NUM, 1, :D, :T, 'O', :P, :R)",
                 {{"N", i.No}, {"NUM", i.Number}, {"D", i.Issued}, {"T", QString::fromLatin1(i.Type)},
                  {"P", i.PartPay}, {"R", QString::fromLatin1(i.Remarks)}});
        struct TBooking
        {
            int No, Invoice;
            qint64 Fare;
            const char *SubmitTo, *Passenger;
        };
        const TBooking bookings[] = {{51011, 5101, 30000, "S", "ECHO/ONE"},
                                     {51021, 5102, -5000, "S", "ECHO/ONE"},
                                     {51031, 5103, 10000, "A", "ECHO/TWO"},
                                     {51032, 5103, 0, "S", "ECHO/FREE"}};
        for (const TBooking &b : bookings)
            exec("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, TotalFare, "
                 "RemitAmount, SubmitTo_LinkCode, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, ClientPaidByCC, "
                 "PassengerName, HighFare) values (:N, 1, :I, 201, :F, 0, :S, 'O', 'O', 'N', :P, 0)",
                 {{"N", b.No}, {"I", b.Invoice}, {"F", b.Fare}, {"S", QString::fromLatin1(b.SubmitTo)},
                  {"P", QString::fromLatin1(b.Passenger)}});
        for (const char *sql : {
                 "update Booking set HighFare=12000, StartingTicketNo='0011234567', ConfirmNo='C10011', "
                 "ClientRemarks='Window seat', DepartDate='2024-03-01' where BookingNo=10011",
                 "update Booking set StartingTicketNo='123', ConfirmNo='C10021', DepartDate='2024-03-02' "
                 "where BookingNo=10021",
                 "update Booking set QuorvelCCNo='XXXX1111' where BookingNo=10031",
                 "insert into Segments (SegmentNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, FlightNo, IndexNo, "
                 "DepartCity, ArriveCity) values (1, 1, 1001, 10011, 123, 1, 'JFK', 'LAX')",
                 "insert into City (CityNo, City, CityName, CodeType, Agency_LinkNo) values (1, 'JFK', 'New York JFK', "
                 "'A', 1)",
                 "insert into City (CityNo, City, CityName, CodeType, Agency_LinkNo) values (2, 'LAX', 'Los Angeles', "
                 "'A', 1)",
                 "insert into Communication (CommunicationNo, Agency_LinkNo, Profile_LinkNo, CommType_LinkNo, "
                 "CommValue, IsPrimary) values (2, 1, 101, 3, 'acme@example.com', 'Y')",
                 "insert into Communication (CommunicationNo, Agency_LinkNo, Profile_LinkNo, CommType_LinkNo, "
                 "CommValue, IsPrimary) values (3, 1, 301, 3, 'smith@agency.example', 'Y')",
                 "update Payment set EquivAmount=Amount"})
            exec(QString::fromLatin1(sql));
    }
};
