/*
 * Writes invoices as a file of fixed records, each 128 columns wide with its type in columns 21
 * and 22. Write puts out a header (00), a client record (01) whenever the client changes, the
 * records of each accepted booking (10, 11, 12, 20, 31, 40) and a trailer (90) with the fare sum
 * and record count. The small formatters pad or cut to an exact width, which keeps the columns in
 * place; a changed width must be made up elsewhere in the same record.
 */
#include "salesreports/client/TCWTAirFile.h"

#include <algorithm>

#include "platform/Exception.h"
#include "salesreports/client/HandOffText.h"
#include "salesreports/client/THandOffFiles.h"

using PrismRecords::TInvoice;
using PrismRecords::TBooking;
using PrismRecords::TSegment;
using PrismRecords::TUDID;

namespace
{
// A missing date is the zero date of the receiving system.
const QDate kZeroDate(1899, 12, 30);

QString digitsOf(const QString &s)
{
    QString d;
    for (QChar c : s)
        if (c.isDigit())
            d += c;
    return d;
}

QString blanks(int n)
{
    return QString(n, u' ');
}

QString zeros(int n)
{
    return QString(n, u'0');
}

bool isRefund(const TInvoice &I)
{
    return I.InvoiceType == QStringLiteral("R");
}

// Looks up by UDID number; an absent one gives an empty string, the same as an empty value.
QString udid(const TBooking &B, int No)
{
    for (const TUDID &u : B.UDIDs)
        if (u.UDIDNo == No)
            return u.UDID;
    return QString();
}

QString oneLine(QString s)
{
    // A line break inside a fixed record would split it in two.
    s.replace(u'\r', u' ');
    // Replaced one for one, so a CR LF still here gives two blanks. Write's invoices have already
    // been through HandOffText::OneLine, which makes it one.
    s.replace(u'\n', u' ');
    return s;
}
} // namespace

QString TCWTAirFile::Text(const QString &S, int Width)
{
    // Cuts on the right and pads on the right; callers change case before the call, as upper case
    // can lengthen a text.
    return oneLine(S).left(Width).leftJustified(Width, u' ');
}

QString TCWTAirFile::Number(const QString &Digits, int Width)
{
    // Keeps the rightmost digits when there are too many: "1234567" at width 6 gives "234567",
    // "42" gives "000042".
    return Digits.right(Width).rightJustified(Width, u'0');
}

QString TCWTAirFile::Amount(qint64 Cents, int Width)
{
    // The sign is dropped: -12345 at width 7 gives "0012345". Records that need a sign carry it in
    // a column of their own.
    return Number(QString::number(Cents < 0 ? -Cents : Cents), Width);
}

QString TCWTAirFile::MMDDYY(const QDate &D)
{
    // 5 March 2024 gives "030524"; a missing date gives "123099".
    const QDate d = D.isValid() ? D : kZeroDate;
    return QStringLiteral("%1%2%3")
        .arg(d.month(), 2, 10, QChar(u'0'))
        .arg(d.day(), 2, 10, QChar(u'0'))
        .arg(d.year() % 100, 2, 10, QChar(u'0'));
}

QString TCWTAirFile::DDMMM(const QDate &D)
{
    static const char *const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const QDate d = D.isValid() ? D : kZeroDate;
    return QStringLiteral("%1").arg(d.day(), 2, 10, QChar(u'0')) + QLatin1String(kMonths[d.month() - 1]);
}

QString TCWTAirFile::HHMMAP(const QTime &T)
{
    const QTime t = T.isValid() ? T : QTime(0, 0);
    // Hours 0 and 12 both show as 12: 00:05 gives "1205A", 13:30 gives "0130P". A missing time is
    // written as midnight, "1200A".
    const int h12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QStringLiteral("%1%2%3")
        .arg(h12, 2, 10, QChar(u'0'))
        .arg(t.minute(), 2, 10, QChar(u'0'))
        .arg(QChar(t.hour() < 12 ? u'A' : u'P'));
}

QString TCWTAirFile::ClientNumber(const TInvoice &I)
{
    QString text;
    // The text between "ID:" and the next blank wins over the client ID: "Ref ID:AB12345 x" gives
    // "2345". Without the mark, the last four characters of ClientID are used, so "XYAB12" gives
    // "0012".
    const qsizetype id = I.ClientOther.indexOf(QStringLiteral("ID:"), 0, Qt::CaseInsensitive);
    if (id >= 0) {
        text = I.ClientOther.mid(id + 3);
        const qsizetype blank = text.indexOf(u' ');
        if (blank >= 0)
            text = text.left(blank);
    } else {
        text = I.ClientID.right(4);
    }
    // Only the last four digits are ever written, however long the number.
    return Number(digitsOf(text), 4);
}

QString TCWTAirFile::FormOfPayment(const TInvoice &I)
{
    QString fop;
    // Only bookings submitted to "A" or "S" count. One common code is returned as it is, two
    // different ones give "MP", and an empty result tells Write to skip the invoice.
    for (const TBooking &b : I.Bookings) {
        if (b.SubmitTo != QStringLiteral("A") && b.SubmitTo != QStringLiteral("S"))
            continue;
        QString code = QStringLiteral("AR");
        if (b.ClientPayStatus == QStringLiteral("C"))
            code = b.ClientPaidByCC == QStringLiteral("Y") ? QStringLiteral("CC") : QStringLiteral("CK");
        if (fop.isEmpty())
            fop = code;
        else if (fop != code)
            return QStringLiteral("MP");
    }
    return fop;
}

QString TCWTAirFile::CardText(const TBooking &B)
{
    if (B.ClientPaidByCC != QStringLiteral("Y"))
        return QString();
    // Keeps any leading letters and the first run of digits, once blanks are gone: "VI 1234 5678
    // EXP" gives "VI12345678".
    QString s = B.CKCCNoDecrypt.toUpper().trimmed();
    s.remove(u' ');
    bool digitSeen = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i).isDigit())
            digitSeen = true;
        else if (digitSeen)
            return s.left(i);
    }
    return s;
}

void TCWTAirFile::Write(THandOffFiles &Files, const QString &FileName, const QDate &FromDate, const QDate &ToDate,
                        QList<TInvoice> Invoices)
{
    // Checked before anything is written, and first() below needs an entry.
    if (Invoices.isEmpty())
        throw Exception(QStringLiteral("Processing Completed -- No Results"));
    Invoices = HandOffText::OneLine(std::move(Invoices));
    auto out = [&](const QString &record) { Files.WriteLine(FileName, record); };
    const TInvoice &first = Invoices.first();
    // Set before the lines it belongs to, so that a message about them can name the invoice and
    // its fields.
    Files.SetRecord(HandOffText::RecordName(first), HandOffText::NamedFields(first));
    // Taken from the first invoice in the caller's order, as the sort comes later.
    out(QStringLiteral("00") + Number(digitsOf(first.ARC), 8) + blanks(10) + QStringLiteral("00") +
        Text(first.BranchName.toUpper(), 25) + blanks(81));
    // Brings a client's invoices together so that the client record is written once; within a
    // client the caller's order stays.
    std::stable_sort(Invoices.begin(), Invoices.end(),
                     [](const TInvoice &a, const TInvoice &b) { return a.ClientNo < b.ClientNo; });
    int count = 0;
    qint64 fareSum = 0;
    bool anyClient = false;
    qint64 lastClient = 0;
    for (const TInvoice &inv : std::as_const(Invoices)) {
        Files.SetRecord(HandOffText::RecordName(inv), HandOffText::NamedFields(inv));
        const QString fop = FormOfPayment(inv);
        // Skipping comes before the client record, so a client with only skipped invoices gets
        // none.
        if (fop.isEmpty())
            continue;
        const QString client = ClientNumber(inv);
        // Compares ClientNo, not the four digits written, which two clients may share. The flag
        // makes the first client count as new even when its number is 0.
        if (!anyClient || inv.ClientNo != lastClient) {
            out(client + blanks(16) + QStringLiteral("01") + Text(inv.ClientName.toUpper(), 25) +
                Text(inv.ClientAddress.toUpper(), 25) +
                Text((inv.ClientCity + u' ' + inv.ClientState + u' ' + inv.ClientZip).toUpper(), 25) + zeros(6) +
                zeros(11) + blanks(1) + QStringLiteral("R") + MMDDYY(FromDate) + MMDDYY(ToDate));
            // The count takes in every record but the header and the trailer.
            ++count;
            anyClient = true;
            lastClient = inv.ClientNo;
        }
        const bool refund = isRefund(inv);
        // The sign follows the invoice type, not the sign of the stored amount.
        const QString sign = refund ? QStringLiteral("-") : blanks(1);
        // The first 20 columns of each booking record: 4 client, 4 zeros, 6 date, 6 invoice
        // number.
        const QString prefix = client + zeros(4) + MMDDYY(inv.IssueDate) + Number(QString::number(inv.InvoiceNumber), 6);
        for (const TBooking &b : inv.Bookings) {
            const bool plan = b.SubmitTo == QStringLiteral("A");
            // An "A" booking also needs an airline number; an "S" booking does not.
            if (!(b.SubmitTo == QStringLiteral("S") || (plan && b.AirlineNo != 0)))
                continue;
            const QString upperName = b.PassengerName.toUpper();
            out(prefix + QStringLiteral("10") + fop + Amount(b.TotalFare, 11) + sign + zeros(11) + blanks(1) +
                (refund ? QStringLiteral("Z") : Text(b.FareCode, 1)) + Amount(b.HighFare, 6) + sign + zeros(6) +
                Text(refund ? QStringLiteral("REF") : upperName, 25) + Text(CardText(b), 25) + QStringLiteral("N00") +
                Text(b.AgentName.left(2), 2) + blanks(11));
            ++count;
            fareSum += b.TotalFare;
            if (!b.UDIDs.isEmpty()) {
                // Slot 0 stays unused so that the index is the UDID number; numbers above 100 are
                // not written.
                QString u[101];
                for (int k = 1; k <= 100; ++k)
                    u[k] = udid(b, k);
                // UDIDs 9 to 11 get this record and appear again in the pairs below.
                if (!u[9].isEmpty() || !u[10].isEmpty() || !u[11].isEmpty()) {
                    out(prefix + QStringLiteral("11") + blanks(10) + Text(u[9], 25) + Text(u[10], 25) +
                        Text(u[11], 25) + blanks(21));
                    ++count;
                }
                // A low fare takes the place of UDID 1 in the pairs, as a plain number.
                if (b.LowFare > 0)
                    u[1] = QString::number(b.LowFare);
                // Pass k writes UDIDs 2k-1 and 2k, so k = 5 gives 9 and 10. A pair with both empty
                // writes nothing.
                for (int k = 1; k <= 50; ++k) {
                    if (u[2 * k - 1].isEmpty() && u[2 * k].isEmpty())
                        continue;
                    // In the last pair the number 100 does not fit two digits, so its column stays
                    // blank.
                    out(prefix + QStringLiteral("12") + blanks(4) + Number(QString::number(2 * k - 1), 2) +
                        Text(u[2 * k - 1], 40) + blanks(9) +
                        (k == 50 ? blanks(2) : Number(QString::number(2 * k), 2)) + Text(u[2 * k], 40) + blanks(9));
                    ++count;
                }
            }
            if (!b.Segments.isEmpty()) {
                // Two segments, DEN to ORD and ORD to LGA, the second marked "X", give "05MAR
                // DEN.ORD LGA": the mark stands before the segment's departure city.
                QString letters, routing = DDMMM(b.DepartDate), airlines;
                for (const TSegment &s : b.Segments) {
                    letters += s.FareBasis.isEmpty() ? u' ' : s.FareBasis.at(0);
                    routing += (s.Connection == QStringLiteral("X") ? u'.' : u' ') + Text(s.DepartCity, 3);
                    airlines += Text(s.Airline, 2);
                }
                routing += u' ' + Text(b.Segments.last().ArriveCity, 3);
                // Nine segments fill the record exactly: nine letters, 18 columns of airlines, and
                // a routing of 5 + 10 * 4 = 45 columns, split into 25 and 20. Anything further is
                // cut off.
                out(prefix + QStringLiteral("20") + Text(letters, 9) + blanks(1) + Text(routing.left(25), 25) +
                    blanks(5) + Text(routing.mid(25, 20), 20) + Text(airlines, 18) + blanks(28));
                ++count;
                // One segment in 50 columns, the same width as the blanks that fill the second
                // half of an odd last record.
                auto block = [](const TSegment &s) {
                    QString mark = blanks(1);
                    if (s.Connection == QStringLiteral("?"))
                        mark = QStringLiteral("s");
                    else if (s.Connection == QStringLiteral("X") && s.Fare == 0)
                        mark = QStringLiteral(".");
                    return Text(s.DepartCity, 3) + Text(s.ArriveCity, 3) + Text(s.Airline, 2) + Text(s.FareBasis, 8) +
                           Text(s.FlightNo, 4) + Text(s.FareBasis.left(1), 1) + DDMMM(s.DepartDateTime.date()) +
                           HHMMAP(s.DepartDateTime.time()) + DDMMM(s.ArriveDateTime.date()) +
                           HHMMAP(s.ArriveDateTime.time()) + mark + Amount(s.Fare, 7) + blanks(1);
                };
                for (qsizetype i = 0; i < b.Segments.size(); i += 2) {
                    out(prefix + QStringLiteral("31") + Text(inv.RecordLocator, 6) + block(b.Segments.at(i)) +
                        (i + 1 < b.Segments.size() ? block(b.Segments.at(i + 1)) : blanks(50)));
                    ++count;
                }
            }
            QString service;
            if (plan) {
                service = b.TravelCategoryNo == 6 ? QStringLiteral("7") : QStringLiteral("0");
            } else {
                // Indexed by category: 1 gives '8', 5 gives '1'. Categories outside 1 to 6 take
                // '2'.
                static const char kByCategory[] = {'2', '8', '4', '5', '6', '1', '7'};
                service = QString(QChar::fromLatin1(b.TravelCategoryNo >= 1 && b.TravelCategoryNo <= 6
                                                        ? kByCategory[b.TravelCategoryNo]
                                                        : '2'));
            }
            // Category 1 on an "S" booking. It fills the airline, ticket and vendor columns below
            // from ConfirmNo and VendorID, where other "S" bookings get zeros or blanks.
            const bool supplierAir = !plan && service == QStringLiteral("8");
            const QString airline = Number(QString::number(b.AirlineNo), 3);
            QString cls = QStringLiteral("Y");
            if (!b.Segments.isEmpty()) {
                // The last segment decides: its class of service, else its fare basis. "F" is
                // written as "P", and "Y" stands when both are empty.
                const TSegment &last = b.Segments.last();
                const QString c = last.ClassOfSvc.isEmpty() ? last.FareBasis : last.ClassOfSvc;
                if (!c.isEmpty())
                    cls = c.left(1) == QStringLiteral("F") ? QStringLiteral("P") : c.left(1);
            }
            QString ending = QStringLiteral("0000");
            // A dash and characters 8 to 10 of the ending ticket: "1234567890" gives "-890".
            if (plan)
                ending = b.EndingTicketNo.isEmpty() ? blanks(4) : Text(u'-' + b.EndingTicketNo.mid(7, 3), 4);
            else if (supplierAir)
                ending = blanks(4);
            out(prefix + QStringLiteral("40") + service +
                (plan ? Number(QString::number(b.AirlineNo), 5) : zeros(5)) + MMDDYY(b.DepartDate) +
                (plan || supplierAir ? airline : zeros(3)) +
                (plan ? Text(b.StartingTicketNo, 10) : supplierAir ? Text(b.ConfirmNo, 10) : zeros(10)) + ending +
                Amount(b.TotalFare, 7) + sign +
                (plan ? Text(b.ValidAL, 2) : supplierAir ? Text(b.VendorID.left(2), 2) : blanks(2)) +
                Amount(b.TotalTaxAmt, 7) + sign + cls + QChar(b.IntlInd == QStringLiteral("I") ? u'I' : u'D') +
                Text(upperName, 22) + blanks(3) + Text(b.ClientRemarks, 25) +
                (b.ClientPayStatus != QStringLiteral("C")     ? QStringLiteral("1")
                 : b.ClientPaidByCC == QStringLiteral("Y") ? QStringLiteral("2")
                                                           : QStringLiteral("3")) +
                Amount(b.CommAmt, 6));
            ++count;
        }
    }
    // Here the sign does come from the amount, as the sum adds fares with their stored signs.
    out(blanks(20) + QStringLiteral("90") + MMDDYY(ToDate) + zeros(11) + blanks(1) + zeros(11) + blanks(1) +
        Amount(fareSum, 11) + (fareSum < 0 ? QStringLiteral("-") : blanks(1)) + Number(QString::number(count), 6) +
        blanks(58));
}
