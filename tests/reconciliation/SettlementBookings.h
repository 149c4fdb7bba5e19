/*
 * Inserts a fixed set of airline ticket bookings for two settlement reconciliations, each booking
 * with an invoice of its own. Fill adds the travel types and then passes a table of bookings to
 * Add, which writes the invoice and then the booking under one shared number. All SQL goes through
 * the caller's function, so the same data can be written to whichever database that function
 * serves. Amounts are whole cents.
 */
#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

#include <QDate>

// ARC bookings for the IAR reconciliation (week 5-11 January 2024, ARC
// 1234567) and the HOT reconciliation (week 8-14 March 2024), with a
// second agency's and a second location's bookings that must stay out.
namespace SettlementBookings
{
constexpr int Agency = 871;
constexpr int OtherAgency = 872;
constexpr int ARC = 1234567;
constexpr int OtherARC = 7654321;

// Fill lists these values by position, so a new field belongs at the end; put elsewhere it would
// shift the values in the table below. The remittance has the opposite sign of the fare: a fare of
// 10000 less a commission of 800 gives -9200, and the refund 2002 turns all three signs round.
struct TBooking
{
    int InvoiceNumber;
    const char *InvoiceType;
    const char *Ticket;
    qint64 TotalFare, Remit;
    const char *PayStatus = "O";
    QDate Issued = QDate(2024, 1, 8);
    int Arc = ARC;
    int AgencyNo = Agency;
    // Invalid means never resubmitted and is stored as null.
    QDate Resubmitted = {};
    qint64 Commission = 0, FaceValue = 0;
    const char *PaidByCC = "N";
    int TravelType = 1;
    // Set for a ticket that runs over more than one number, as in booking 2009 from 0039000001 to
    // 0039000002; null otherwise.
    const char *EndingTicket = nullptr;
};

// Runs one statement with its values.
using TExec = std::function<void(const QString &Sql, const QVariantMap &Params)>;

inline void Add(const TExec &Exec, const TBooking &B)
{
    // The counter lives as long as the process and is shared by all callers. If nothing was added
    // before, a first Fill takes 1 to 22 and a second, perhaps for another engine, 23 to 44. Find
    // a row by its invoice or ticket number, not by this one.
    static int next = 0;
    const int no = ++next;
    Exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, ARC_LinkNo, IssueDate, "
                        "InvoiceNumber, InvoiceType_LinkCode) values (:N, :A, 1, :ARC, :D, :NUM, :T)"),
         {{"N", no}, {"A", B.AgencyNo}, {"ARC", B.Arc}, {"D", B.Issued}, {"NUM", B.InvoiceNumber},
          {"T", QString::fromLatin1(B.InvoiceType)}});
    // A resubmission is stored at 15:00 of its day. Booking 1010, resubmitted on 11 January, thus
    // falls in the afternoon of the week's last day, and a range that ended at midnight of the
    // 11th would miss it.
    Exec(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, StartingTicketNo, "
                        "EndingTicketNo, TotalFare, FaceValue, CommAmt, RemitAmount, ClientPaidByCC, "
                        "ClientPayStatus_LinkCode, SubmitTo_LinkCode, TicketType_LinkNo, TravelType_LinkNo, "
                        "ResubmitDate) values (:N, :A, :N, :S, :E, :TF, :FV, :C, :R, :CC, :PS, 'A', 1, :TT, :RS)"),
         {{"N", no},
          {"A", B.AgencyNo},
          {"S", QString::fromLatin1(B.Ticket)},
          {"E", B.EndingTicket ? QVariant(QString::fromLatin1(B.EndingTicket)) : QVariant(QMetaType(QMetaType::QString))},
          {"TF", B.TotalFare},
          {"FV", B.FaceValue},
          {"C", B.Commission},
          {"R", B.Remit},
          {"CC", QString::fromLatin1(B.PaidByCC)},
          {"PS", QString::fromLatin1(B.PayStatus)},
          {"TT", B.TravelType},
          {"RS", B.Resubmitted.isValid() ? QVariant(B.Resubmitted.startOfDay().addSecs(15 * 3600))
                                         : QVariant(QMetaType(QMetaType::QDateTime))}});
}

inline void Fill(const TExec &Exec)
{
    // Both types are called Air but differ in category. Bookings 2004 and 2005 have the same
    // amounts and differ in this type, which shows whether the category is looked at.
    for (auto [type, category] : {std::pair{1, 1}, std::pair{9, 9}})
        Exec(QStringLiteral("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelCategory_LinkNo, TravelType) "
                            "values (:N, :A, :C, 'Air')"),
             {{"N", type}, {"A", Agency}, {"C", category}});
    const QDate m11(2024, 3, 11);
    // The IAR rows rely on the default issue date of 8 January, while the HOT rows pass m11. The
    // empty braces skip the resubmission date to reach the commission after it.
    for (const TBooking &b : {
             // IAR week.
             TBooking{1001, "S", "11234567", 10000, -9200},
             TBooking{1002, "S", "0012000001", 10000, -9200, "V"},
             TBooking{1003, "S", "0013000001", 10000, -9200, "V"},
             TBooking{1004, "A", "0014000001", 12000, -9200},
             TBooking{1005, "S", "0015000001", 10000, -9000},
             TBooking{1006, "S", "0016000001", 10000, -3800},
             TBooking{1007, "S", "0017000001", 11000, -9200},
             TBooking{1008, "S", "0018000001", 10000, -9200, "O", QDate(2024, 1, 8), ARC, OtherAgency},
             TBooking{1009, "S", "0019000001", 0, -2400, "O", QDate(2024, 1, 9)},
             TBooking{1010, "S", "0021000001", 10000, -9200, "O", QDate(2023, 12, 1), ARC, Agency, QDate(2024, 1, 11)},
             TBooking{1011, "S", "0022000001", 10000, -9200},
             TBooking{1012, "S", "0023000001", 10000, -9200, "O", QDate(2024, 1, 8), OtherARC},
             // HOT week.
             TBooking{2001, "S", "0031000001", 10000, -9200, "O", m11, ARC, Agency, {}, 800},
             TBooking{2002, "R", "0031000002", -10000, 9200, "O", m11, ARC, Agency, {}, -800},
             TBooking{2003, "S", "0033000001", 10000, -9200, "O", m11, ARC, Agency, {}, 800},
             TBooking{2004, "S", "0034000001", 10000, -9200, "O", m11, ARC, Agency, {}, 500, 0, "N", 9},
             TBooking{2005, "S", "0035000001", 10000, -9200, "O", m11, ARC, Agency, {}, 500},
             TBooking{2006, "S", "0036000001", 10000, -9200, "O", m11, ARC, Agency, {}, 800, 12000},
             TBooking{2007, "S", "0037000001", 10000, -9200, "O", m11},
             TBooking{2008, "S", "0038000001", 10000, -9200, "O", m11, ARC, Agency, {}, 800},
             TBooking{2009, "S", "0039000001", 20000, -18400, "O", m11, ARC, Agency, {}, 1600, 0, "N", 1,
                      "0039000002"},
             TBooking{2010, "S", "0040000001", 10000, -9200, "O", m11, OtherARC, Agency, {}, 800},
         })
        Add(Exec, b);
}
} // namespace SettlementBookings
