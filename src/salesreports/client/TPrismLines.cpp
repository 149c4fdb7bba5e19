/*
 * Writes invoices as tab-separated lines for eight .inp files. Callers pass each invoice to
 * AddInvoice and call Finish after the last one. AddInvoice first settles the invoice's agent and
 * card in members that writeInvoiceLine reads, then writes each booking as a ticket with segments
 * or as a car or hotel booking, by its category. Hotel and car properties are collected across the
 * invoices in m_hotelProps and m_carProps, and reach their files only in Finish.
 */
#include "salesreports/client/TPrismLines.h"

#include <algorithm>

#include "foundation/money/MoneyMath.h"
#include "foundation/money/TMoneyFormat.h"
#include "foundation/text/CreditCardFuncs.h"
#include "salesreports/client/HandOffText.h"
#include "salesreports/client/THandOffFiles.h"

using PrismRecords::TInvoice;
using PrismRecords::TBooking;
using PrismRecords::TSegment;
using PrismRecords::TUDID;

namespace
{
const QString kInvoice = QStringLiteral("invoice.inp");
const QString kTicket = QStringLiteral("ticket.inp");
const QString kSegment = QStringLiteral("segment.inp");
const QString kUserDef = QStringLiteral("userdef.inp");
const QString kCarBook = QStringLiteral("carbook.inp");
const QString kHtlBook = QStringLiteral("htlbook.inp");
const QString kCarProp = QStringLiteral("carprop.inp");
const QString kHtlProp = QStringLiteral("htlprop.inp");

// AddInvoice reads a card code and the full card digits only for these payment methods.
bool isCardMethod(int m)
{
    return m == 3 || m == 5;
}

QString atLeastOne(int n)
{
    return QString::number(n == 0 ? 1 : n);
}
} // namespace

QStringList TPrismLines::FileNames()
{
    return {kInvoice, kTicket, kSegment, kUserDef, kCarBook, kHtlBook, kCarProp, kHtlProp};
}

QString TPrismLines::Money(qint64 Cents)
{
    // The separators are set here so that the output has a point and no grouping. TMaritzLines
    // writes these amounts unquoted between commas, where a thousands comma would split one amount
    // into two columns.
    TMoneyFormat f;
    f.DecimalSeparator = u'.';
    f.ThousandSeparator = QChar();
    return f.Format(Cents);
}

QString TPrismLines::Date(const QDate &D)
{
    return D.isValid() ? D.toString(QStringLiteral("yyyyMMdd")) : QString();
}

// The price of one room or car for one day, in cents. A total of 300.00 for 2 rooms and 3 days is
// 30000 / 6 = 5000, or 50.00. A half cent rounds away from zero: 25 cents over 2 days gives 13.
qint64 TPrismLines::Rate(qint64 TotalFare, int Rooms, int Days)
{
    // A booking without days still has its one night or rental day.
    const qint64 units = qint64(Rooms <= 0 ? 1 : Rooms) * qint64(Days <= 0 ? 1 : Days);
    return Money::MulDiv(TotalFare, 1, units, TMoneyRounding::HalfAwayFromZero);
}

// The result has two entries in every case, last name and first name, because AddInvoice reads
// both by index. "SMITH/JOHN" gives SMITH and JOHN, cut to 20 and 15 characters. A name without a
// slash goes whole into the first entry.
QStringList TPrismLines::Traveler(const QString &PassengerName, bool Mask)
{
    if (Mask)
        return {QStringLiteral("****"), QString()};
    const qsizetype slash = PassengerName.indexOf(u'/');
    if (slash < 0)
        return {PassengerName.left(20), QString()};
    return {PassengerName.left(slash).left(20), PassengerName.mid(slash + 1).left(15)};
}

// Four columns already joined by tabs: ARC, branch, invoice number and InvoiceNo. The callers put
// it into their lists as one entry, so it counts as four columns in the finished line.
QString TPrismLines::keyPrefix(const TInvoice &I) const
{
    // Brought to eight characters by zeros on the left or by keeping the right end: "12345" gives
    // "00012345" and "123456789" gives "23456789".
    const QString arc = I.ARC.size() > 8 ? I.ARC.right(8) : I.ARC.rightJustified(8, u'0');
    return QStringList{arc, QString::number(I.BranchNo), QString::number(I.InvoiceNumber), QString::number(I.InvoiceNo)}
        .join(u'\t');
}

QString TPrismLines::commission(const TBooking &B) const
{
    // With NoCommission set the column stays in the line with a zero amount, so the later columns
    // keep their places.
    return Money(NoCommission ? 0 : B.CommAmt);
}

// Uses m_agent, m_cardCode and m_cardNo as AddInvoice left them, so it must not run before they
// are set for this invoice. Refunds are marked C and R, everything else D and an empty column.
void TPrismLines::writeInvoiceLine(THandOffFiles &F, const TInvoice &I) const
{
    const bool refund = I.InvoiceType == QStringLiteral("R");
    QStringList l{keyPrefix(I),
                  I.ClientID,
                  refund ? QStringLiteral("C") : QStringLiteral("D"),
                  refund ? QStringLiteral("R") : QString(),
                  Date(I.IssueDate),
                  Date(I.IssueDate),
                  Money(0),
                  Money(0),
                  m_cardCode,
                  m_cardNo,
                  m_agent,
                  QString(),
                  QString(),
                  QString(),
                  CurrencyCode,
                  QStringLiteral("1")};
    F.WriteLine(kInvoice, l.join(u'\t'));
}

// One line per entry, repeating the invoice key. A booking without entries writes nothing.
void TPrismLines::writeUDIDs(THandOffFiles &F, const TInvoice &I, const TBooking &B) const
{
    for (const TUDID &u : B.UDIDs)
        F.WriteLine(kUserDef, QStringList{keyPrefix(I), QString::number(u.UDIDNo), u.UDID.left(50)}.join(u'\t'));
}

void TPrismLines::AddInvoice(THandOffFiles &F, const TInvoice &Invoice)
{
    const TInvoice I = HandOffText::OneLine(Invoice);
    F.SetRecord(HandOffText::RecordName(I), HandOffText::NamedFields(I));
    // The first booking's agent stands for the whole invoice on its invoice lines. Car and hotel
    // booking lines use their own booking's agent.
    m_agent = I.Bookings.isEmpty() ? QString() : I.Bookings.first().AgentID;
    // Cleared because the object is used for many invoices. An invoice without bookings or card
    // data would otherwise carry the card of the one before.
    m_cardCode.clear();
    m_cardNo.clear();
    // The first booking that yields a number decides the card for the whole invoice, and the loop
    // stops there.
    for (const TBooking &b : I.Bookings) {
        // Full card digits go out only when the payment is by card, the booking's data is marked
        // as not masked and MaskCC is off. Loosening any of these three tests would put full
        // numbers into invoice.inp.
        if (isCardMethod(b.PayMethod) && b.CCDataMasked == QStringLiteral("N") && !MaskCC) {
            m_cardNo = CreditCardFuncs::ExtractCardDigits(b.CKCCNoDecrypt);
            m_cardCode = b.CCCode == QStringLiteral("OT") ? QString() : b.CCCode;
        } else {
            // Otherwise the stored CKCCNo is written as it stands. For card payments its first two
            // characters serve as the card code, for other methods the code stays empty.
            m_cardNo = b.CKCCNo;
            m_cardCode = isCardMethod(b.PayMethod) ? b.CKCCNo.left(2) : QString();
        }
        if (!m_cardNo.isEmpty())
            break;
    }
    const bool sale = I.InvoiceType == QStringLiteral("S");
    const QString key = keyPrefix(I);
    for (const TBooking &b : I.Bookings) {
        const QStringList traveler = Traveler(b.PassengerName, MaskPass);
        if (b.TravelCategoryNo == 1 || (b.TravelCategoryNo == 9 && IncludeServiceFees)) {
            // Written once per booking, not once per invoice: an invoice with two tickets gives
            // two invoice lines with the same key.
            writeInvoiceLine(F, I);
            const bool plan = b.SubmitTo == QStringLiteral("A");
            int tickets = 1;
            // Both ends of the range count: 1234567890 to 1234567892 is 3 tickets. Ten-digit
            // numbers can exceed a 32-bit int, so the subtraction is done in 64 bits. Without both
            // numbers, or when SubmitTo is not A, the count stays 1.
            if (plan && !b.StartingTicketNo.isEmpty() && !b.EndingTicketNo.isEmpty())
                tickets = int(b.EndingTicketNo.toLongLong() - b.StartingTicketNo.toLongLong() + 1);
            QString carrier = b.ValidAL.left(2);
            // Without SubmitTo A the carrier is the first segment's airline, and VendorID when
            // there is no segment or its airline is empty.
            if (!plan) {
                const QString first = b.Segments.isEmpty() ? QString() : b.Segments.first().Airline;
                carrier = (first.isEmpty() ? b.VendorID : first).left(2);
            }
            const bool byCard = b.ClientPaidByCC == QStringLiteral("Y") || (!plan && b.SubmitTo == QStringLiteral("C"));
            // With SubmitTo A the line has the starting ticket number and characters 8 to 10 of
            // the ending one, so 1234567892 gives 892. Otherwise the confirmation number takes the
            // ticket's place and the ending column is empty.
            F.WriteLine(kTicket, QStringList{key,
                                             plan ? b.StartingTicketNo : b.ConfirmNo,
                                             plan ? b.EndingTicketNo.mid(7, 3) : QString(),
                                             QString::number(tickets),
                                             Money(b.TotalFare),
                                             Money(b.TotalTaxAmt),
                                             commission(b),
                                             carrier,
                                             traveler.at(0),
                                             traveler.at(1),
                                             b.ClientRemarks.left(50),
                                             b.TourCode,
                                             byCard ? QStringLiteral("CC") : QStringLiteral("AR"),
                                             Money(b.HighFare),
                                             Money(b.LowFare),
                                             b.FareCode,
                                             b.OrigTicketNo}
                                     .join(u'\t'));
            QList<TSegment> segments = b.Segments;
            if (segments.isEmpty())
                segments.append(TSegment{}); // the ticket still gets its one segment line
            // Chosen by length, not by SubmitTo as on the ticket line: a starting number of
            // exactly ten characters is used, anything else falls back to the confirmation number.
            const QString ticket = b.StartingTicketNo.size() == 10 ? b.StartingTicketNo : b.ConfirmNo;
            for (const TSegment &s : std::as_const(segments)) {
                // Basis "Y26" with designator "CH10" gives "Y26/CH10". A basis that already has a
                // slash is left alone, so it does not get a second part.
                QString basis = s.FareBasis;
                if (!s.TicketDesig.isEmpty() && !basis.contains(u'/'))
                    basis += u'/' + s.TicketDesig;
                const QTime dt = s.DepartDateTime.time(), at = s.ArriveDateTime.time();
                F.WriteLine(kSegment,
                            QStringList{key,
                                        ticket,
                                        b.Segments.isEmpty() ? QString() : QString::number(s.SegmentIndexNo),
                                        I.RecordLocator,
                                        s.DepartCity,
                                        s.ArriveCity,
                                        s.Airline,
                                        basis,
                                        s.FlightNo,
                                        s.ClassOfSvc.isEmpty() ? s.FareBasis.left(1) : s.ClassOfSvc,
                                        Date(s.DepartDateTime.date()),
                                        QString::number(dt.isValid() ? dt.hour() : 0),
                                        QString::number(dt.isValid() ? dt.minute() : 0),
                                        Date(s.ArriveDateTime.date()),
                                        QString::number(at.isValid() ? at.hour() : 0),
                                        QString::number(at.isValid() ? at.minute() : 0),
                                        s.Connection,
                                        b.Segments.isEmpty() ? QString() : Money(s.Fare)}
                                .join(u'\t'));
            }
            writeUDIDs(F, I, b);
        } else if (sale && (b.TravelCategoryNo == 2 || b.TravelCategoryNo == 3)) {
            // Only sales reach this branch, so car and hotel bookings on refunds write no line
            // here and add no property.
            const bool car = b.TravelCategoryNo == 3;
            writeInvoiceLine(F, I);
            // Cars and hotels share these columns except the fourth, which holds Itinerary for a
            // car and the vendor's phone for a hotel. The rate is worked out from the total fare,
            // and a HighFare of zero is replaced by the total fare.
            QStringList l{key,
                          I.ClientID,
                          b.VendorID.left(2),
                          car ? b.Itinerary : b.VendorPhone.left(24),
                          QStringLiteral("N"),
                          b.AgentID,
                          Date(I.IssueDate),
                          Date(b.DepartDate),
                          atLeastOne(b.NumberInParty),
                          QString::number(b.NumberOfDays),
                          atLeastOne(b.NumberOfRooms),
                          Money(Rate(b.TotalFare, b.NumberOfRooms, b.NumberOfDays)),
                          commission(b),
                          b.CarDesc.left(4),
                          b.FareCode,
                          Money(b.HighFare != 0 ? b.HighFare : b.TotalFare),
                          traveler.at(0),
                          traveler.at(1),
                          I.RecordLocator};
            // The car layout has one more empty column before the confirmation number.
            if (car)
                l << QString() << b.ConfirmNo.left(15) << CurrencyCode << QStringLiteral("1");
            else
                l << b.ConfirmNo.left(15) << CurrencyCode << QStringLiteral("1");
            F.WriteLine(car ? kCarBook : kHtlBook, l.join(u'\t'));
            if (car) {
                // Car properties are kept in booking order, one for each booking with repeats
                // included. The five tabs at the end stand for five empty columns.
                m_carProps << QStringList{b.VendorID.left(2), b.Itinerary, b.VendorName.left(30)}.join(u'\t') +
                                  QStringLiteral("\t\t\t\t\t");
            } else {
                const QString prop = QStringList{b.VendorPhone.left(24), b.VendorID.left(2), b.Itinerary.left(5),
                                                 b.VendorName.left(30), b.VendorAddress.left(30), b.VendorCity.left(18),
                                                 b.VendorState.left(2), b.VendorZip.left(10), b.VendorFax}
                                         .join(u'\t') +
                                     QStringLiteral("\t\t");
                // The search and the equality test below must both ignore case. If one of them did
                // not, the list would fall out of order for lower_bound or equal entries would be
                // added twice.
                const auto less = [](const QString &a, const QString &c) {
                    return a.compare(c, Qt::CaseInsensitive) < 0;
                };
                // m_hotelProps is kept sorted at all times, which lower_bound relies on. Two
                // entries that differ only in case count as one, and the first spelling stays. The
                // phone comes first in the text, so it leads the order.
                const auto at = std::lower_bound(m_hotelProps.begin(), m_hotelProps.end(), prop, less);
                if (at == m_hotelProps.end() || at->compare(prop, Qt::CaseInsensitive) != 0)
                    m_hotelProps.insert(at, prop);
            }
            writeUDIDs(F, I, b);
        }
    }
}

void TPrismLines::Finish(THandOffFiles &F)
{
    // Each list goes out as one text with every line ended by CR LF, then
    // one more line end: the outside system expects the closing empty line.
    auto flush = [&](const QString &name, const QStringList &lines) {
        // An empty list writes nothing, not even the closing empty line.
        if (lines.isEmpty())
            return;
        F.WriteLine(name, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    };
    // Their invoices' own lines name the fields already.
    F.SetRecord(QStringLiteral("Hotel And Car Property Lists"), {});
    flush(kHtlProp, m_hotelProps);
    flush(kCarProp, m_carProps);
    // Emptied so that the object can take another run, and a second Finish does not write the same
    // properties again.
    m_hotelProps.clear();
    m_carProps.clear();
}
