/*
 * Builds the rows that a hotel-commission payment import works on: bookings with their invoices on
 * one side, and the header and lines of an imported payment on the other. AddBase supplies the
 * vendor, client, bank and travel types that the other inserts name by fixed number, so it comes
 * before them. AddBooking and AddHeader with AddLine then fill the two sides, each from a struct
 * or arguments whose defaults describe an ordinary case. Reset clears both sides between cases and
 * leaves the base rows alone.
 */
#pragma once

#include "../setup/NewSetupData.h"

#include <QDate>
#include <QStringList>

// Commission bookings of agency 1 for the hotel-commission payment import:
// vendor 200 (a hotel chain, interface id "HI"), bank 1, hotel travel type 2
// and air travel type 1; bookings are commission-tracking ("C", client
// status "N", vendor status "O", face value 0) unless a test says otherwise.
namespace PaymentImportData
{
using NewSetupData::TDb;

// Leaves the rows of AddBase in place, so a test can start over with new bookings and lines
// without building the base again.
inline void Reset(const TDb &Db)
{
    // The tables are named children first: import lines before their header, payment details
    // before payments, bookings before invoices, journal lines before entries.
    NewSetupData::Clear(Db, {QStringLiteral("PaymentRecon"), QStringLiteral("PaymentReconHeader"),
                             QStringLiteral("PayDtl"), QStringLiteral("Payment"), QStringLiteral("AgentBkg"),
                             QStringLiteral("Booking"), QStringLiteral("Invoice"), QStringLiteral("JEDtl"),
                             QStringLiteral("JE")});
}

// Can be run again on the same database, because what it inserts under fixed numbers is removed
// first.
inline void AddBase(const TDb &Db)
{
    NewSetupData::Clear(Db, {QStringLiteral("TravelType"), QStringLiteral("Bank"), QStringLiteral("Vesko_Global")});
    // Profiles are deleted by number instead of clearing the table, so profiles from other setup
    // survive.
    Db.Exec(QStringLiteral("delete from Profile where ProfileNo in (200, 201)"));
    Db.Exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode, InterfaceID) "
                           "values (200, 1, 'Holiday Inn', 'V', 'HI')"));
    Db.Exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) "
                           "values (201, 1, 'Client', 'C')"));
    Db.Exec(QStringLiteral("insert into Bank (BankNo, Agency_LinkNo) values (1, 1)"));
    Db.Exec(QStringLiteral("insert into Vesko_Global (Agency_LinkNo) values (1)"));
    // Each travel type has the same number as its category, so the 2 in TBooking::TravelType and
    // the 2 in TLine::Category both mean hotel.
    for (auto [type, category, name] : {std::tuple{1, 1, "Air"}, std::tuple{2, 2, "Hotel"}})
        Db.Exec(QStringLiteral("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelCategory_LinkNo, "
                               "TravelType) values (:N, 1, :C, :T)"),
                {{QStringLiteral("N"), type}, {QStringLiteral("C"), category}, {QStringLiteral("T"),
                                                                               QString::fromLatin1(name)}});
}

// One booking to insert. No and Confirm have no defaults, so a test gives these two and then names
// just the fields in which its case differs.
struct TBooking
{
    qint64 No;
    // Null stores a null confirmation number, which is not the same as an empty text.
    const char *Confirm;
    qint64 Remit = 1000;
    QDate Depart = QDate(2026, 3, 10);
    int TravelType = 2;
    QDate Issued = QDate(2026, 3, 1);
    int Agency = 1;
    const char *SubmitTo = "C";
    qint64 FaceValue = 0;
};

// Each booking on an invoice of its own with the same number.
inline void AddBooking(const TDb &Db, const TBooking &B)
{
    // The invoice goes in first because the booking refers to it. Booking 7, for example, gets
    // InvoiceNo 7 and InvoiceNumber 7, so either number leads back to the booking.
    Db.Exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber, "
                           "InvoiceType_LinkCode, PayStatus_LinkCode, PartPayAmt, IssueDate, Branch_LinkNo) values "
                           "(:N, :A, 201, :NUM, 'S', 'O', 0, :D, 1)"),
            {{QStringLiteral("N"), B.No}, {QStringLiteral("NUM"), int(B.No)}, {QStringLiteral("A"), B.Agency},
             {QStringLiteral("D"), B.Issued}});
    // Remit fills both RemitAmount and CommAmt, and Depart both the departure and the return date.
    // A case that needs them to differ has to update the row afterwards.
    Db.Exec(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, "
                           "ConfirmNo, PassengerName, RemitAmount, CommAmt, TotalFare, FaceValue, DepartDate, "
                           "ReturnDate, TravelType_LinkNo, SubmitTo_LinkCode, ClientPayStatus_LinkCode, "
                           "VendorPayStatus_LinkCode, ClientPaidByCC, VendorRemarks) values (:N, :A, :N, 200, :C, "
                           "'GREEN/AMY', :R, :R, 20000, :F, :D, :D, :T, :S, 'N', 'O', 'N', 'Booked')"),
            {{QStringLiteral("N"), B.No},
             {QStringLiteral("A"), B.Agency},
             {QStringLiteral("C"), B.Confirm ? QVariant(QString::fromLatin1(B.Confirm))
                                             : QVariant(QMetaType(QMetaType::QString))},
             {QStringLiteral("R"), B.Remit},
             {QStringLiteral("D"), B.Depart},
             {QStringLiteral("T"), B.TravelType},
             {QStringLiteral("S"), QString::fromLatin1(B.SubmitTo)},
             {QStringLiteral("F"), B.FaceValue}});
}

// One line of an imported payment. The default commission, date and category equal those of a
// default TBooking, so a line and a booking with the same confirmation number agree unless a test
// changes one of them.
struct TLine
{
    int IndexNo;
    const char *Confirm;
    qint64 CommAmt = 1000;
    const char *Status = " ";
    qint64 BookingNo = 0;
    QDate Start = QDate(2026, 3, 10);
    int Category = 2;
    QDate IssueDate = {};
    const char *VoidBkg = nullptr;
    const char *Notes = nullptr;
};

// Payor 200 and bank 1 come from AddBase. RecNo ties the header to its lines, so AddLine must be
// given the same number.
inline void AddHeader(const TDb &Db, qint64 RecNo, const QString &Description, int Agency = 1)
{
    Db.Exec(QStringLiteral("insert into PaymentReconHeader (PaymentRecon_RecNo, Agency_LinkNo, Provider, "
                           "PayorProfile_LinkNo, Bank_LinkNo, PayDate, PayMethod, ServFee, Description) values "
                           "(:R, :A, 1, 200, 1, :D, 1, 0, :T)"),
            {{QStringLiteral("R"), RecNo},
             {QStringLiteral("A"), Agency},
             {QStringLiteral("D"), QDateTime(QDate(2026, 3, 31), QTime(0, 0))},
             {QStringLiteral("T"), Description}});
}

inline void AddLine(const TDb &Db, qint64 RecNo, const TLine &L)
{
    // Null becomes a typed null, so the column receives SQL null while the parameter still has a
    // string type.
    auto text = [](const char *s) {
        return s ? QVariant(QString::fromLatin1(s)) : QVariant(QMetaType(QMetaType::QString));
    };
    // An invalid date, the default of IssueDate, is stored as null; a valid one is stored as
    // midnight of that day.
    auto date = [](const QDate &d) {
        return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant(QMetaType(QMetaType::QDateTime));
    };
    // A BookingNo above 0 is written as both the booking and the invoice link, which is right
    // because AddBooking gives the two the same number; 0 leaves both null, an unmatched line.
    // Start fills both dates and Category both type columns. The agency is fixed at 1, whatever
    // agency the header was given.
    Db.Exec(QStringLiteral("insert into PaymentRecon (PaymentRecon_RecNo, IndexNo, Agency_LinkNo, VendorType, "
                           "TravelCategory_LinkNo, VendorName, CustName, ConfirmNo, StartDate, EndDate, IssueDate, "
                           "CommAmt, CommRate, ChainCode, RecStatus, Booking_LinkNo, Invoice_LinkNo, VoidBkg, Notes) "
                           "values (:R, :I, 1, :C, :C, 'HOLIDAY INN', 'GREEN/AMY', :CF, :S, :S, :ID, :CA, 0, '  ', "
                           ":ST, :B, :B, :V, :NT)"),
            {{QStringLiteral("R"), RecNo},
             {QStringLiteral("I"), L.IndexNo},
             {QStringLiteral("C"), L.Category},
             {QStringLiteral("CF"), text(L.Confirm)},
             {QStringLiteral("S"), date(L.Start)},
             {QStringLiteral("ID"), date(L.IssueDate)},
             {QStringLiteral("CA"), L.CommAmt},
             {QStringLiteral("ST"), QString::fromLatin1(L.Status)},
             {QStringLiteral("B"), L.BookingNo > 0 ? QVariant(L.BookingNo) : QVariant(QMetaType(QMetaType::LongLong))},
             {QStringLiteral("V"), text(L.VoidBkg)},
             {QStringLiteral("NT"), text(L.Notes)}});
}
} // namespace PaymentImportData
