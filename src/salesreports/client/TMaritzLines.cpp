/*
 * Writes one period's invoices as a set of comma-separated text files that share keys. Write puts
 * the header line into each file of kHeaders, adds the single agency line, sorts the invoices and
 * passes them one by one to writeInvoice, which spreads each over the identification, invoice and
 * passenger files and then over a flight, rail, car or hotel file by the booking's category. The
 * invoice's InvoiceNo starts each of these lines and ties them together. Values are joined as they
 * stand, so quoting and date formats are settled by the small helpers before the join.
 */
#include "salesreports/client/TMaritzLines.h"

#include <algorithm>

#include "salesreports/client/HandOffText.h"
#include "salesreports/client/THandOffFiles.h"
#include "salesreports/client/TPrismLines.h"

using PrismRecords::TInvoice;
using PrismRecords::TBooking;
using PrismRecords::TSegment;

namespace
{
// One output file and its column names, which HeaderLine splits at the commas. The values in
// writeInvoice are placed by position, so a change of column order here must be made there too.
struct THeader
{
    const char *File;
    const char *Fields;
};

// Field names as the receiving system spells them.
const THeader kHeaders[] = {
    {"agency.txt", "AgencyKey,AgencyName,DataSource,DataBeginDate,DataEndDate,GDSName"},
    {"transactionidentification.txt",
     "IdentificationKey,AgencyKey,ClientID,InvoiceDate,BranchNumber,InvoiceNumber,PNRRecordLocator,BookingDate"},
    {"invoice.txt", "IdentificationKey,InvoiceType,ClientAccountNumber,SubAccountNo,InvoicingAgent,OriginalInvNo,"
                    "OriginalInvoiceDate,InvoiceAmount,OriginalAmount,CommissionAmount,TaxAmount,StatementInformation"},
    {"passenger.txt", "IdentificationKey,PassengerSequence,FirstName,MiddleName,LastName"},
    {"ServiceLineItem.txt",
     "IdentificationKey,LineItemKey,LineItemStatus,PassengerSequence,TicketingAgent,ActionIndicator,CurrencyCode,"
     "Amount,CommisionAmount,CommissionFlag,VendorType,VendorNumber,Ticket/VoucherNumber,ConjTicketSuffix,"
     "ValidatingCarrierCode,PaymentMediaCategory,PaymentMediaType,AccountNo,ExpirationDate,MediaOwner,ReasonCode1,"
     "ReasonCode2"},
    {"tax.txt", "TaxKey,IdentificationKey,SegmentNumber,LineItemKey,TypeCode,TaxAmount"},
    {"flight.txt", "IdentificationKey,SegmentNumber,LineItemKey,FlightSequence,FromAirport,ToAirport,CarrierCode,"
                   "FlightNumber,FlightFare,FareBasisCode,ClassOfService,CabinClass,DepartDate,DepartTime,ArrivalDate,"
                   "ArrivalTime,ConnectionIndicator,ReasonCode"},
    {"rail.txt", "IdentificationKey,SegmentNumber,LineItemKey,RailSequence,CarrierCode,ClassOfService,DepartureDate,"
                 "DepartureTime,ArrivalDate,ArrivalTime,FromStation,ToStation,NotViaLocationCode,TrainName,TrainNumber,"
                 "ConnectionIndicator,FareBasisCode,CostAmount,ComfirmationNo,ReasonCode"},
    {"car.txt", "IdentificationKey,LineItemKey,SegmentNumber,ChainCode,CarVendor,PickUpDate,PickupLocation,PickupCity,"
                "PickupState/Province,PickupZipCode/PostalCode,PickupCityCode,DropOffDate,DropOffLocation,DropOffCity,"
                "DropOffState/Province,DropOffZipCode/PostalCode,DropOffCityCode,NumberOfDays,NumberOfCars,CarTypeCode,"
                "CarRateType,CarRate,InsuranceFlag,AutomatedSegment,ConfirmationNo"},
    {"hotel.txt", "IdentificationKey,LineItemKey,SegmentNumber,InDate,NumberOfRooms,NumberOfNights,NumberOfGuests,"
                  "RoomType,RoomRate,HotelCost,ChainCode,PropertyName,StreetAddress1,StreetAddress2,StreetAddress3,City,"
                  "State/Province,ZipCode/PostalCode,Phone,PropertyCode,CityCode,AutomatedSegment,ConfirmationNo"},
    {"comparisonfare.txt", "IdentificationKey,LineItemKey,CompareType,CompareFare"},
    {"UserDefinedInfo.txt", "IdentificationKey,UDIDElementNumber,UserDefinedData"},
};

QString n(qint64 v)
{
    return QString::number(v);
}

// Only zero is replaced: 0 gives "1", 3 gives "3".
QString atLeastOne(int v)
{
    return QString::number(v == 0 ? 1 : v);
}

// Nothing is quoted here. A text that may hold a comma has to pass through Quoted first, or it
// would spread over two columns.
QString line(const QStringList &fields)
{
    return fields.join(u',');
}
} // namespace

// The order is that of kHeaders, and Write puts out the header lines in the same order.
QStringList TMaritzLines::FileNames()
{
    QStringList names;
    for (const THeader &h : kHeaders)
        names << QString::fromLatin1(h.File);
    return names;
}

// The name must match exactly, capitals included, as in "ServiceLineItem.txt". An unknown name
// gives an empty string.
QString TMaritzLines::HeaderLine(const QString &FileName)
{
    for (const THeader &h : kHeaders)
        if (FileName == QLatin1String(h.File)) {
            QStringList q;
            // Each name is quoted by itself, so the line starts "AgencyKey","AgencyName" and so
            // on.
            for (const QString &f : QString::fromLatin1(h.Fields).split(u','))
                q << Quoted(f);
            return line(q);
        }
    return QString();
}

QString TMaritzLines::Quoted(const QString &Text)
{
    // A line break would split the record for importers that read by lines.
    QString s = HandOffText::OneLine(Text);
    // Inner quotes are doubled before the outer pair is added, otherwise the outer pair would be
    // doubled as well. The text 5" disk becomes "5"" disk", and an empty text becomes "", unlike
    // the bare empty columns written with QString().
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

QString TMaritzLines::Date(const QDate &D)
{
    if (!D.isValid())
        return QString();
    // Padded to fixed widths: 7 March 2024 gives "03 07 2024".
    return QStringLiteral("%1 %2 %3")
        .arg(D.month(), 2, 10, QChar(u'0'))
        .arg(D.day(), 2, 10, QChar(u'0'))
        .arg(D.year(), 4, 10, QChar(u'0'));
}

QString TMaritzLines::Time(const QDateTime &T)
{
    if (!T.isValid())
        return QString();
    const int h = T.time().hour();
    // Hours 0 and 12 both show as 12, told apart by the suffix: 00:05 gives "12:05AM", 12:05 gives
    // "12:05PM" and 13:05 gives "01:05PM".
    const int h12 = h % 12 == 0 ? 12 : h % 12;
    return QStringLiteral("%1:%2%3")
        .arg(h12, 2, 10, QChar(u'0'))
        .arg(T.time().minute(), 2, 10, QChar(u'0'))
        .arg(h < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString TMaritzLines::PhoneDigits(const QString &Phone)
{
    // Starting after the bracket drops a leading country or access code: "1 (23) 45" gives "2345",
    // while "1-23-45" keeps its 1 and gives "12345".
    const qsizetype paren = Phone.indexOf(u'(');
    QString digits;
    for (QChar c : Phone.mid(paren < 0 ? 0 : paren + 1))
        if (c.isDigit())
            digits += c;
    return digits;
}

void TMaritzLines::Write(THandOffFiles &Files, const QString &Title, const QDate &FromDate, const QDate &ToDate,
                         QList<TInvoice> Invoices)
{
    // The list is this method's own copy, so cleaning and sorting it leave the caller's invoices
    // alone.
    Invoices = HandOffText::OneLine(std::move(Invoices));
    // Headers go first and into all the files, so a file that gets no rows for the period still
    // has its header. The service line item, tax, comparison fare and user defined files get
    // nothing else here.
    for (const QString &f : FileNames())
        Files.WriteLine(f, HeaderLine(f));
    // A date not given is the zero date the receiving system expects.
    const QDate zero(1899, 12, 30);
    // The agency key 1 is the same one that writeInvoice puts in the second column of each
    // identification line.
    Files.WriteLine(QStringLiteral("agency.txt"),
                    line({QStringLiteral("1"), Quoted(Title), Quoted(QStringLiteral("PARLO")),
                          Date(FromDate.isValid() ? FromDate : zero), Date(ToDate.isValid() ? ToDate : zero),
                          Quoted(QStringLiteral("PARLO"))}));
    // The stable sort keeps invoices with equal InvoiceNo in the order they were given.
    std::stable_sort(Invoices.begin(), Invoices.end(),
                     [](const TInvoice &a, const TInvoice &b) { return a.InvoiceNo < b.InvoiceNo; });
    for (const TInvoice &i : std::as_const(Invoices))
        writeInvoice(Files, i);
}

void TMaritzLines::writeInvoice(THandOffFiles &F, const TInvoice &I)
{
    F.SetRecord(HandOffText::RecordName(I), HandOffText::NamedFields(I));
    const bool refund = I.InvoiceType == QStringLiteral("R");
    // InvoiceNo is the key that joins the files. InvoiceNumber is a separate value and appears
    // only as a column of the identification line.
    const QString key = n(I.InvoiceNo);
    F.WriteLine(QStringLiteral("transactionidentification.txt"),
                line({key, QStringLiteral("1"), Quoted(n(I.ClientNo)), Date(I.IssueDate), Quoted(n(I.BranchNo)),
                      Quoted(n(I.InvoiceNumber)), Quoted(I.RecordLocator), Date(I.PNRCreationDate)}));
    // Only bookings with SubmitTo A or S count towards the invoice amount. Fares of 100.00 (A),
    // 50.00 (S) and 30.00 (C) give 150.00, and a refund writes that sum with its sign turned.
    qint64 amount = 0;
    for (const TBooking &b : I.Bookings)
        if (b.SubmitTo == QStringLiteral("A") || b.SubmitTo == QStringLiteral("S"))
            amount += b.TotalFare;
    // The last booking supplies the agent and the passenger for the whole invoice. An invoice
    // without bookings uses a default one, so its invoice and passenger lines are still written.
    const TBooking last = I.Bookings.isEmpty() ? TBooking{} : I.Bookings.last();
    F.WriteLine(QStringLiteral("invoice.txt"),
                line({key, Quoted(refund ? QStringLiteral("R") : QStringLiteral("I")), Quoted(n(I.ClientNo)), QString(),
                      Quoted(last.AgentID), QString(), QString(), TPrismLines::Money(refund ? -amount : amount),
                      QString(), QString(), QString(), QString()}));
    const QString name = last.PassengerName.toUpper();
    // "Smith/John A" gives the last name SMITH and the first name JOHN A. Without a slash the
    // whole text is the last name and the first name is empty.
    const qsizetype slash = name.indexOf(u'/');
    F.WriteLine(QStringLiteral("passenger.txt"),
                line({key, n(last.BookingNo), Quoted(slash < 0 ? QString() : name.mid(slash + 1).left(255)), QString(),
                      Quoted(slash < 0 ? name : name.left(slash))}));
    for (const TBooking &b : I.Bookings) {
        // The 0 is appended as a character, not added: booking 4321 gives "43210". Flight, car and
        // hotel lines use this as their line item key.
        const QString item = n(b.BookingNo) + u'0';
        if (b.TravelCategoryNo == 1) {
            // One line per segment, so a ticket without segments writes no flight line. Class of
            // service and cabin class are the fixed values U and Y, whatever the segment holds.
            for (const TSegment &s : b.Segments)
                F.WriteLine(QStringLiteral("flight.txt"),
                            line({key, n(s.SegmentNo), item, n(s.SegmentIndexNo), Quoted(s.DepartCity),
                                  Quoted(s.ArriveCity), Quoted(s.Airline), Quoted(s.FlightNo),
                                  TPrismLines::Money(s.Fare), Quoted(s.FareBasis), Quoted(QStringLiteral("U")),
                                  Quoted(QStringLiteral("Y")), Date(s.DepartDateTime.date()), Time(s.DepartDateTime),
                                  Date(s.ArriveDateTime.date()), Time(s.ArriveDateTime), Quoted(s.Connection)}));
        } else if (b.TravelCategoryNo == 6) {
            for (const TSegment &s : b.Segments)
                F.WriteLine(QStringLiteral("rail.txt"),
                            line({key, n(s.SegmentNo), n(b.BookingNo), n(s.SegmentIndexNo), Quoted(s.Airline),
                                  QString(), Date(s.DepartDateTime.date()), Time(s.DepartDateTime),
                                  Date(s.ArriveDateTime.date()), Time(s.ArriveDateTime), Quoted(s.DepartCity),
                                  Quoted(s.ArriveCity), QString(), QString(), s.FlightNo, Quoted(s.Connection),
                                  Quoted(s.FareBasis), TPrismLines::Money(s.Fare), Quoted(b.ConfirmNo)}));
        } else if (!refund && b.TravelCategoryNo == 3) {
            // Car and hotel lines are written for non-refunds only. They come from the booking
            // itself, not from its segments, so the booking number fills the segment number
            // column.
            QStringList l{key, item, n(b.BookingNo), Quoted(b.VendorID), Quoted(b.VendorName.left(15)),
                          Date(b.DepartDate)};
            // The runs of empty strings hold the places of pickup, drop-off and rate columns that
            // are left blank. Adding or removing one would shift every later value into the wrong
            // column.
            l << QString() << QString() << QString() << QString() << Quoted(b.Itinerary) << Date(b.ReturnDate);
            l << QString() << QString() << QString() << QString() << QString();
            // For a car booking NumberOfRooms goes out as the number of cars, with 0 written as 1.
            l << n(b.NumberOfDays) << atLeastOne(b.NumberOfRooms) << Quoted(b.CarDesc);
            l << QString() << QString() << QString() << QString() << Quoted(b.ConfirmNo);
            F.WriteLine(QStringLiteral("car.txt"), line(l));
        } else if (!refund && b.TravelCategoryNo == 2) {
            // The nightly rate is the booking's own DailyRate, not one worked out from the total
            // as in TPrismLines. The quoted empty text and the bare one after the address fill the
            // second and third street lines.
            F.WriteLine(QStringLiteral("hotel.txt"),
                        line({key, item, n(b.BookingNo), Date(b.DepartDate), atLeastOne(b.NumberOfRooms),
                              n(b.NumberOfDays), atLeastOne(b.NumberInParty), Quoted(b.CarDesc),
                              TPrismLines::Money(b.DailyRate), TPrismLines::Money(b.TotalFare),
                              Quoted(b.VendorID.left(2)), Quoted(b.VendorName.left(40)),
                              Quoted(b.VendorAddress.left(40)), Quoted(QString()), QString(), Quoted(b.VendorCity),
                              Quoted(b.VendorState), Quoted(b.VendorZip), Quoted(PhoneDigits(b.VendorPhone)),
                              QString(), Quoted(b.Itinerary.left(3)), QString(), Quoted(b.ConfirmNo)}));
        }
    }
}
