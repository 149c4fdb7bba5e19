/*
 * Adds rows to report books that must be filled already, through a function the caller supplies,
 * so the same rows can go into whichever database that function writes to. Money is stored in
 * whole cents, so 5000 stands for 50.00. The updates change bookings and vendors already present
 * and run before the new bookings go in, which therefore keep the travel types and commissions
 * given in their own inserts. A few rows belong to agency 2 and reuse numbers of agency 1, so a
 * query that forgets the agency shows wrong figures.
 */
#pragma once

#include "support/ReportFixture.h"

// What the management summary reads besides the report books.
namespace SummaryBooks
{
// Besides the books: travel types Air (Sky Air, preferred), Hotel (Hotel
// Rex) and Car; commission a tenth of every fare; a car booking of 50.00
// that is all taxes (10 March); a settlement booking of 123.00 of branch
// 3 (2 March); a vendor payment of 12 March paying Acme's commission
// booking twice; bank 1 at 1,000.00 with an uncleared deposit of 250.00
// (14 March) and a cleared one of 50.00 (20 March), bank 2 at 0;
// operating payables of 200.00 (1 March) and 70.00 (14 March) to be paid,
// and 30.00 (5 March) paid on 13 March.
inline void Fill(const TReportFixture::TExec &Run)
{
    // Lets the statements without values leave out the second argument, since Run is called with
    // both.
    auto exec = [&Run](const QString &Sql, const QVariantMap &P = {}) { Run(Sql, P); };
    for (auto [no, name] : {std::pair{1, "Air"}, std::pair{2, "Hotel"}, std::pair{3, "Car"}})
        exec("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelType) values (:N, 1, :T)",
             {{"N", no}, {"T", QString::fromLatin1(name)}});
    // Number 1 exists in both agencies, so a join on TravelTypeNo alone would also find Far Air
    // and double the Air bookings.
    exec("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelType) values (1, 2, 'Far Air')");
    exec("update Profile set PreferredVendor='Y' where ProfileNo=201");
    exec("update Profile set PreferredVendor='N' where ProfileNo=202");
    exec("update Booking set TravelType_LinkNo=1 where Vendor_LinkNo=201");
    exec("update Booking set TravelType_LinkNo=2 where Vendor_LinkNo=202");
    // Must stay ahead of the booking inserts below: run later, it would give the car booking a
    // commission of 500 instead of 0.
    exec("update Booking set CommAmt=TotalFare/10");
    exec("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber, Branch_LinkNo, IssueDate, "
         "InvoiceType_LinkCode, PayStatus_LinkCode) values (7777, 1, 101, 5077, 1, :D, 'S', 'O')",
         {{"D", QDate(2024, 3, 10)}});
    // The tax equals the fare, 5000 of 5000, so nothing is left as a base for commission.
    exec("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, TravelType_LinkNo, TotalFare, "
         "Tax1Amt, CommAmt, RemitAmount, SubmitTo_LinkCode, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, "
         "ClientPaidByCC) values (77771, 1, 7777, 202, 3, 5000, 5000, 0, 4500, 'S', 'O', 'O', 'N')");
    exec("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber, Branch_LinkNo, IssueDate, "
         "InvoiceType_LinkCode, PayStatus_LinkCode) values (7778, 1, 102, 6078, 3, :D, 'S', 'O')",
         {{"D", QDate(2024, 3, 2)}});
    // The remit is the fare less the commission, 12300 - 1230 = 11070.
    exec("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, TravelType_LinkNo, TotalFare, "
         "CommAmt, RemitAmount, SubmitTo_LinkCode, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, ClientPaidByCC) "
         "values (77781, 1, 7778, 201, 1, 12300, 1230, 11070, 'A', 'O', 'O', 'N')");
    exec("insert into Payment (PaymentNo, Agency_LinkNo, PaymentDate, Profile_LinkNo, Amount, AppExCr, PayType_LinkNo, "
         "PayMethod_LinkNo, SubmitTo_LinkCode) values (8801, 1, :D, 201, 19800, 0, 2, 2, 'C')",
         {{"D", QDateTime(QDate(2024, 3, 12), QTime(0, 0))}});
    // The two details differ only in their key, and 2 x 9900 makes up the 19800 of the payment. A
    // query that joins bookings to their details meets booking 10052 twice.
    for (int d : {8801, 8802})
        exec("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, Booking_LinkNo, "
             "ProfileType_LinkCode, Amount) values (:N, 1, 8801, 1005, 10052, 'V', 9900)",
             {{"N", d}});
    // Bank 1 of agency 2 has the same number as bank 1 of agency 1 but a very different balance,
    // so a mix-up is plain to see.
    for (auto [no, agency, balance] : {std::tuple{1, 1, 100000}, std::tuple{2, 1, 0}, std::tuple{1, 2, 555500}})
        exec("insert into Bank (BankNo, Agency_LinkNo, Name, Balance, IsActive) values (:N, :A, 'Bank', :B, 'Y')",
             {{"N", no}, {"A", agency}, {"B", balance}});
    const struct
    {
        int No;
        QDate Date;
        qint64 Amount;
        // Left empty for a deposit that has not cleared.
        QVariant Cleared;
    } deposits[] = {{8802, {2024, 3, 14}, 25000, {}}, {8803, {2024, 3, 20}, 5000, QDate(2024, 3, 21)}};
    // An empty date is bound as a null of type QDateTime, so the parameter still has a type
    // although it has no value.
    for (const auto &p : deposits)
        exec("insert into Payment (PaymentNo, Agency_LinkNo, PaymentDate, Amount, AppExCr, PayType_LinkNo, "
             "PayMethod_LinkNo, Bank_LinkNo, DateCleared) values (:N, 1, :D, :A, 0, 3, 1, 1, :C)",
             {{"N", p.No}, {"D", p.Date.startOfDay()}, {"A", p.Amount},
              {"C", p.Cleared.isValid() ? QVariant(p.Cleared.toDate().startOfDay()) : QVariant(QMetaType::fromType<QDateTime>())}});
    // The payment that settles payable 8903: the same 3000, negative because the money goes out.
    // It goes in before the payable that refers to it.
    exec("insert into Payment (PaymentNo, Agency_LinkNo, PaymentDate, Amount, AppExCr, PayType_LinkNo, "
         "PayMethod_LinkNo) values (8804, 1, :D, -3000, 0, 3, 2)",
         {{"D", QDateTime(QDate(2024, 3, 13), QTime(0, 0))}});
    const struct
    {
        int No, Agency, Status;
        QDate Created;
        qint64 Amount;
        // Number of the settling payment, empty while the payable is open. Only 8903 has one, and
        // it is also the only one with status 2.
        QVariant Payment;
    } payables[] = {{8901, 1, 1, {2024, 3, 1}, 20000, {}},
                    {8902, 1, 1, {2024, 3, 14}, 7000, {}},
                    {8903, 1, 2, {2024, 3, 5}, 3000, 8804},
                    {8909, 2, 1, {2024, 3, 1}, 99999, {}}};
    for (const auto &p : payables)
        exec("insert into Payable (PayableNo, Agency_LinkNo, PayableStatus_LinkNo, CreationDate, Amount, "
             "Payment_LinkNo) values (:N, :A, :S, :D, :M, :P)",
             {{"N", p.No}, {"A", p.Agency}, {"S", p.Status}, {"D", p.Created.startOfDay()}, {"M", p.Amount},
              {"P", p.Payment.isValid() ? p.Payment : QVariant(QMetaType::fromType<qint64>())}});
}
} // namespace SummaryBooks
