/*
 * Turns a run's invoices into the lines of one fixed-width file and hands each line to
 * THandOffFiles, which keeps them in memory until the caller commits. Write puts out a header from
 * the first invoice, sorts by client, then passes over the invoices once while two running totals,
 * one for hotels and one for cars, build up. A change of client flushes those totals before the
 * next client's records start. Field padding comes from TCWTAirFile, so both CWT files share one
 * set of formatting rules.
 */
#include "salesreports/client/TCWTHotelCarFile.h"

#include <algorithm>

#include "foundation/money/MoneyMath.h"
#include "platform/Exception.h"
#include "salesreports/client/TCWTAirFile.h"
#include "salesreports/client/HandOffText.h"
#include "salesreports/client/THandOffFiles.h"

using PrismRecords::TInvoice;
using PrismRecords::TBooking;

namespace
{
QString blanks(int n)
{
    return QString(n, u' ');
}

QString num(qint64 v, int width)
{
    // Only the magnitude is formatted, because the layout keeps the sign in a column of its own
    // after the number.
    return TCWTAirFile::Number(QString::number(v < 0 ? -v : v), width);
}

QString text(const QString &s, int width)
{
    return TCWTAirFile::Text(s, width);
}

bool isStay(const TBooking &b)
{
    return b.TravelCategoryNo == 2 || b.TravelCategoryNo == 3;
}

struct TTotals
{
    qint64 Party = 0, Days = 0, Rooms = 0, RoomNights = 0, Fare = 0;
    int Count = 0;
};
} // namespace

QString TCWTHotelCarFile::Phone(const QString &Phone)
{
    if (Phone.isEmpty())
        return blanks(12);
    // Punctuation is dropped before the width is set, so "(212) 555-0100" becomes 2125550100 and
    // then 212-555-0100.
    QString d;
    for (QChar c : Phone)
        if (c.isDigit())
            d += c;
    d = TCWTAirFile::Number(d, 10);
    return d.left(3) + u'-' + d.mid(3, 3) + u'-' + d.mid(6, 4);
}

qint64 TCWTHotelCarFile::Rate(qint64 TotalFare, int Days, int Rooms)
{
    // A booking without days still has its one night or rental day.
    const qint64 units = qint64(Days <= 0 ? 1 : Days) * qint64(Rooms <= 0 ? 1 : Rooms);
    // Works on the magnitude and rounds halves to the even cent: 30000 over 3 days and 2 rooms
    // gives 5000, while 100 over 8 units is 12.5 and gives 12.
    return Money::MulDiv(TotalFare < 0 ? -TotalFare : TotalFare, 1, units, TMoneyRounding::HalfEven);
}

void TCWTHotelCarFile::Write(THandOffFiles &Files, const QString &FileName, const QDate &FromDate, const QDate &ToDate,
                             QList<TInvoice> Invoices)
{
    if (Invoices.isEmpty())
        throw Exception(QStringLiteral("Processing Completed -- No Results"));
    Invoices = HandOffText::OneLine(std::move(Invoices));
    auto out = [&](const QString &record) { Files.WriteLine(FileName, record); };
    // This reference is used for the header only. The sort below moves invoices around, so
    // afterwards it may show a different one.
    const TInvoice &first = Invoices.first();
    Files.SetRecord(HandOffText::RecordName(first), HandOffText::NamedFields(first));
    QString arc;
    for (QChar c : first.ARC)
        if (c.isDigit())
            arc += c;
    out(QStringLiteral("00000") + blanks(83) + TCWTAirFile::Number(arc, 8) + blanks(21) + QStringLiteral("00") +
        text(first.BranchName.toUpper(), 25) + blanks(112));
    // Grouping by client lets one pass detect each change of client. The sort is stable, so a
    // client's invoices keep the order they came in.
    std::stable_sort(Invoices.begin(), Invoices.end(),
                     [](const TInvoice &a, const TInvoice &b) { return a.ClientNo < b.ClientNo; });
    TTotals totals[2]; // hotel, car
    // This number stays in use when no invoice has a hotel or car booking. The file then holds the
    // header and one totals pair of zeros.
    QString client = QStringLiteral("0000");
    bool anyClient = false;
    qint64 lastClient = 0;
    // Each client's totals carry that client's own number.
    auto writeTotals = [&] {
        for (int t = 0; t < 2; ++t) {
            const TTotals &s = totals[t];
            auto signed11 = [](qint64 v) { return num(v, 11) + (v < 0 ? QStringLiteral("-") : blanks(1)); };
            out(client + (t == 0 ? QStringLiteral("5") : QStringLiteral("6")) + signed11(s.Party) + signed11(s.Days) +
                signed11(s.Rooms) + signed11(s.RoomNights) + num(s.Fare, 11) + blanks(13) +
                TCWTAirFile::MMDDYY(FromDate) + TCWTAirFile::MMDDYY(ToDate) + QStringLiteral("VK DAT") +
                num(s.Count, 5) + blanks(156));
            // Cleared after writing, so the next client starts from zero.
            totals[t] = TTotals{};
        }
    };
    for (const TInvoice &inv : std::as_const(Invoices)) {
        // Skipped before the client check, so a client with nothing but other travel gets neither
        // client records nor totals.
        if (std::none_of(inv.Bookings.begin(), inv.Bookings.end(), isStay))
            continue;
        Files.SetRecord(HandOffText::RecordName(inv), HandOffText::NamedFields(inv));
        // The flag is needed because a first client numbered 0 would equal the starting lastClient
        // and get no client records.
        if (!anyClient || inv.ClientNo != lastClient) {
            if (anyClient)
                writeTotals();
            client = TCWTAirFile::ClientNumber(inv);
            out(client + QStringLiteral("1") + blanks(251));
            out(client + QStringLiteral("2") + blanks(251));
            anyClient = true;
            lastClient = inv.ClientNo;
        }
        const bool refund = inv.InvoiceType == QStringLiteral("R");
        const int mult = refund ? -1 : 1;
        const QString sign = refund ? QStringLiteral("-") : blanks(1);
        for (const TBooking &b : inv.Bookings) {
            if (!isStay(b))
                continue;
            const bool hotel = b.TravelCategoryNo == 2;
            const int party = b.NumberInParty == 0 ? 1 : b.NumberInParty;
            const int rooms = b.NumberOfRooms == 0 ? 1 : b.NumberOfRooms;
            const int days = b.NumberOfDays;
            const qint64 fare = b.TotalFare < 0 ? -b.TotalFare : b.TotalFare;
            // The widths of these fields add up to 256, so a change to one must be balanced by
            // another, usually a blank run. A refund shows in the type digit, the Y flag and the
            // sign columns.
            out(client + (hotel ? QStringLiteral("3") : QStringLiteral("4")) +
                (hotel ? Phone(b.VendorPhone) : blanks(12)) + (refund ? QStringLiteral("2") : QStringLiteral("1")) +
                blanks(2) + (refund ? QStringLiteral("Y") : blanks(1)) + blanks(1) + num(inv.InvoiceNumber, 6) +
                TCWTAirFile::MMDDYY(inv.IssueDate) + QStringLiteral("0000") + num(party, 2) + sign +
                TCWTAirFile::MMDDYY(b.DepartDate) + num(days, 2) + sign + num(rooms, 2) + sign +
                num(Rate(fare, days, rooms), 6) + sign + text(b.CarDesc, 4) + text(b.PassengerName.toUpper(), 25) +
                blanks(25) +
                (hotel ? text(b.VendorID.left(2), 2) + blanks(2) : text(QStringLiteral("C-") + b.VendorID.left(2), 4)) +
                blanks(4) + text(b.VendorName, 25) + (hotel ? text(b.VendorAddress, 25) : blanks(25)) +
                text(b.VendorCity + u' ' + b.VendorState, 20) + text(b.VendorZip, 10) + text(b.Itinerary, 3) +
                blanks(6) +
                text(b.ClientPaidByCC == QStringLiteral("Y") ? b.CKCCNoDecrypt.left(20) : QString(), 20) +
                QStringLiteral("00") + text(b.FareCode.left(1), 1) + blanks(22));
            // Refunds subtract but still count as a record: one for 1 person, 2 rooms and 3 days
            // adds -1, -3, -2 and -6 to party, days, rooms and room-nights, and 1 to Count.
            TTotals &s = totals[hotel ? 0 : 1];
            s.Party += mult * party;
            s.Days += mult * days;
            s.Rooms += mult * rooms;
            s.RoomNights += qint64(mult) * rooms * days;
            s.Fare += mult * fare;
            ++s.Count;
        }
    }
    // The loop flushes totals only when a new client starts, so the last client's pair is written
    // here.
    writeTotals();
}
