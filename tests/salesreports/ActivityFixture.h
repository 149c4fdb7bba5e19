#pragma once

#include "statements/TripFixture.h"

#include <functional>

// Sales of agency 1 in March 2024 (invoice number, issue date, client,
// branch; bookings: submit-to, vendor, travel type, fare, commission, tax,
// net remit, client / vendor pay status):
//   5001  1 Mar Acme Corp (corporate, group VIP)  branch 1
//         A Sky Air   Air     1000.00  50.00 100.00  900.00 O/O
//         S Hotel Rex Hotel    500.00  50.00      0  450.00 O/O
//   5002  2 Mar Baker, Anna (leisure)             branch 2
//         S Hotel Rex Hotel    200.00  20.00  20.00  180.00 C/C
//         C Sky Air   Car      300.00  30.00      0  270.00 O/C
//         C Sky Air   Car       10.00   1.00      0    9.00 C/O
//   5003  3 Mar Cole, Carl (leisure)              branch 3
//         A Sky Air   Cruise (60)  80.00   0  80.00   80.00 O/O
//         S Hotel Rex 77 (no name) 40.00 4.00     0  -40.00 O/O
//   5004 10 Feb Acme Corp branch 1: A Sky Air Air 600.00 30.00 0 570.00 O/O
//   5005  4 Mar Baker, Anna branch 1: a voided booking of 999.99
// Payments: Sky Air was paid Baker's tracked 300.00 on 5 Mar (submit-to C);
// Baker paid her 200.00 on 6 Mar; Acme paid its 1000.00 in two parts on 7
// and 8 Mar; Hotel Rex was paid Acme's 500.00 on 9 Mar. Sky Air is a
// preferred vendor, Hotel Rex is not.
// Agency 2: 25 clients "Client 01" to "Client 25" (odd ones leisure), each
// with one ARC booking of 1 Mar of n x 10.00 fare and n x 1.00 commission
// and travel type (n - 1) mod 13 + 1 of 13 named "Type 01" to "Type 13".
// Agency 3: a client and a vendor numbered beyond 32 bits, one ARC booking
// of 1 Mar, 123.00.
class TActivityFixture
{
public:
    static constexpr int Agency = 1;
    static constexpr int ManyClients = 2;
    static constexpr int BigNumbers = 3;
    static constexpr qint64 BigClient = 5000000001;

    TSetupDatabases Dbs;
    TTestClock Clock{QDateTime(QDate(2024, 3, 15), QTime(10, 0))};

    void Create(const QString &Tag)
    {
        Dbs.Create(Tag);
        for (TSqlEngine e : TestDatabases::Engines())
            Fill([&](const QString &Sql, const QVariantMap &P) { Dbs.Exec(e, Sql, P); });
    }

    // A report data module run with the request values.
    template <class DM> static std::unique_ptr<DM> Fetch(TSetupSession &S, const QVariantMap &Params)
    {
        return TTripFixture::Fetch<DM>(S, Params);
    }

    static QDateTime Day(int Month, int Day) { return QDateTime(QDate(2024, Month, Day), QTime(0, 0)); }
    // March, every submit-to kind.
    static QVariantMap March(const QVariantMap &More = {})
    {
        QVariantMap p{{"FromDate1", Day(3, 1)}, {"ToDate1", Day(3, 31)}, {"SubmitToARC", true},
                      {"SubmitToSupplier", true}, {"SubmitToQuorvel", true}};
        for (auto it = More.cbegin(); it != More.cend(); ++it)
            p.insert(it.key(), it.value());
        return p;
    }

    static void Fill(const std::function<void(const QString &Sql, const QVariantMap &Params)> &Run)
    {
        auto exec = [&Run](const QString &Sql, const QVariantMap &P = {}) { Run(Sql, P); };
        auto profile = [&](qint64 No, int Agency, const QString &Name, const char *Type, const QString &Id, const char *Pref) {
            exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode, InterfaceID, "
                                "PreferredVendor) values (:N, :A, :NAME, :T, :ID, :P)"),
                 {{"N", No}, {"A", Agency}, {"NAME", Name}, {"T", QString::fromLatin1(Type)}, {"ID", Id},
                  {"P", QString::fromLatin1(Pref)}});
        };
        auto travelType = [&](int No, int Agency, const QString &Name) {
            exec(QStringLiteral("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelType) values (:N, :A, :T)"),
                 {{"N", No}, {"A", Agency}, {"T", Name}});
        };
        auto invoice = [&](int No, int Agency, qint64 Client, int Number, int Branch, const QDate &Issued) {
            exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber, Branch_LinkNo, "
                                "IssueDate, InvoiceType_LinkCode, PayStatus_LinkCode) values (:N, :A, :C, :NUM, :B, :D, 'S', 'O')"),
                 {{"N", No}, {"A", Agency}, {"C", Client}, {"NUM", Number}, {"B", Branch}, {"D", Issued}});
        };
        struct TBooking
        {
            int No, Agency, Invoice;
            qint64 Vendor;
            int TravelType;
            qint64 Fare, Comm, Tax, Remit;
            const char *SubmitTo, *ClientStatus, *VendorStatus;
        };
        auto booking = [&](const TBooking &b) {
            exec(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, "
                                "TravelType_LinkNo, TotalFare, CommAmt, Tax1Amt, Tax2Amt, Tax3Amt, Tax4Amt, ClientGSTAmt, "
                                "GSTAmt, RemitAmount, SubmitTo_LinkCode, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, "
                                "ClientPaidByCC) values (:N, :A, :I, :V, :TT, :F, :C, :TAX, 0, 0, 0, 0, :GST, :R, :S, :CS, "
                                ":VS, 'N')"),
                 {{"N", b.No}, {"A", b.Agency}, {"I", b.Invoice}, {"V", b.Vendor}, {"TT", b.TravelType}, {"F", b.Fare},
                  {"C", b.Comm}, {"TAX", b.Tax}, {"GST", b.Comm / 10}, {"R", b.Remit},
                  {"S", QString::fromLatin1(b.SubmitTo)}, {"CS", QString::fromLatin1(b.ClientStatus)},
                  {"VS", QString::fromLatin1(b.VendorStatus)}});
        };
        profile(101, 1, QStringLiteral("Acme Corp"), "C", QStringLiteral("ACME"), "N");
        profile(102, 1, QStringLiteral("Baker, Anna"), "I", QStringLiteral("BAKER"), "N");
        profile(103, 1, QStringLiteral("Cole, Carl"), "I", QStringLiteral("COLE"), "N");
        profile(201, 1, QStringLiteral("Sky Air"), "V", QStringLiteral("SKY"), "Y");
        profile(202, 1, QStringLiteral("Hotel Rex"), "V", QStringLiteral("REX"), "N");
        exec(QStringLiteral("insert into Marketing (MarketingNo, Agency_LinkNo, Profile_LinkNo, MarketingType_LinkNo, "
                            "MarketingValue) values (1, 1, 101, 1, 'VIP')"));
        travelType(1, 1, QStringLiteral("Air"));
        travelType(2, 1, QStringLiteral("Hotel"));
        travelType(3, 1, QStringLiteral("Car"));
        travelType(60, 1, QStringLiteral("Cruise"));
        invoice(1001, 1, 101, 5001, 1, {2024, 3, 1});
        invoice(1002, 1, 102, 5002, 2, {2024, 3, 2});
        invoice(1003, 1, 103, 5003, 3, {2024, 3, 3});
        invoice(1004, 1, 101, 5004, 1, {2024, 2, 10});
        invoice(1005, 1, 102, 5005, 1, {2024, 3, 4});
        const TBooking bookings[] = {
            {10011, 1, 1001, 201, 1, 100000, 5000, 10000, 90000, "A", "O", "O"},
            {10012, 1, 1001, 202, 2, 50000, 5000, 0, 45000, "S", "O", "O"},
            {10021, 1, 1002, 202, 2, 20000, 2000, 2000, 18000, "S", "C", "C"},
            {10022, 1, 1002, 201, 3, 30000, 3000, 0, 27000, "C", "O", "C"},
            {10023, 1, 1002, 201, 3, 1000, 100, 0, 900, "C", "C", "O"},
            {10031, 1, 1003, 201, 60, 8000, 0, 8000, 8000, "A", "O", "O"},
            {10032, 1, 1003, 202, 77, 4000, 400, 0, -4000, "S", "O", "O"},
            {10041, 1, 1004, 201, 1, 60000, 3000, 0, 57000, "A", "O", "O"},
            {10051, 1, 1005, 202, 2, 99999, 0, 0, 0, "S", "V", "O"},
        };
        for (const TBooking &b : bookings)
            booking(b);
        struct TPayment
        {
            int No, Profile, Day, PayType;
            const char *SubmitTo;
        };
        const TPayment payments[] = {{8001, 201, 5, 2, "C"}, {8002, 102, 6, 1, ""}, {8003, 101, 7, 1, ""},
                                     {8004, 101, 8, 1, ""},  {8005, 202, 9, 2, "S"}};
        for (const TPayment &p : payments)
            exec(QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PaymentDate, Profile_LinkNo, Amount, "
                                "PayType_LinkNo, PayMethod_LinkNo, SubmitTo_LinkCode) values (:N, 1, :D, :P, 0, :T, 1, :S)"),
                 {{"N", p.No}, {"D", QDateTime(QDate(2024, 3, p.Day), QTime(14, 30))}, {"P", p.Profile}, {"T", p.PayType},
                  {"S", *p.SubmitTo ? QVariant(QString::fromLatin1(p.SubmitTo)) : QVariant(QMetaType(QMetaType::QString))}});
        struct TDetail
        {
            int No, Payment, Invoice, Booking;
            const char *Side;
            qint64 Amount;
        };
        const TDetail details[] = {{1, 8001, 1002, 10022, "V", 27000}, {2, 8002, 1002, 10021, "C", 20000},
                                   {3, 8003, 1001, 10011, "C", 50000}, {4, 8004, 1001, 10011, "C", 50000},
                                   {5, 8005, 1001, 10012, "V", 45000}};
        for (const TDetail &d : details)
            exec(QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, Booking_LinkNo, "
                                "ProfileType_LinkCode, Amount) values (:N, 1, :P, :I, :B, :S, :A)"),
                 {{"N", d.No}, {"P", d.Payment}, {"I", d.Invoice}, {"B", d.Booking}, {"S", QString::fromLatin1(d.Side)},
                  {"A", d.Amount}});

        profile(2901, 2, QStringLiteral("Agency Two Vendor"), "V", QStringLiteral("A2V"), "N");
        for (int t = 1; t <= 13; ++t)
            travelType(t, 2, QStringLiteral("Type %1").arg(t, 2, 10, QLatin1Char('0')));
        for (int n = 1; n <= 25; ++n) {
            profile(2000 + n, 2, QStringLiteral("Client %1").arg(n, 2, 10, QLatin1Char('0')), n % 2 ? "I" : "C",
                    QStringLiteral("C%1").arg(n), "N");
            invoice(20000 + n, 2, 2000 + n, 7000 + n, 1, {2024, 3, 1});
            booking({200000 + n, 2, 20000 + n, 2901, (n - 1) % 13 + 1, n * 1000, n * 100, 0, n * 900, "A", "O", "O"});
        }

        profile(BigClient, 3, QStringLiteral("Big Number Client"), "C", QStringLiteral("BIG"), "N");
        profile(BigClient + 1, 3, QStringLiteral("Big Number Vendor"), "V", QStringLiteral("BIGV"), "Y");
        travelType(1, 3, QStringLiteral("Air"));
        invoice(30001, 3, BigClient, 9001, 1, {2024, 3, 1});
        booking({300001, 3, 30001, BigClient + 1, 1, 12300, 1230, 0, 11070, "A", "O", "O"});
    }
};
