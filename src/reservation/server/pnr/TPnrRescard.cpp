/*
 * Turns a filled card into one XML string in a single pass, reading the card and changing nothing
 * in it. ToOndreviaXml makes one TXmlOut and hands it down by reference: a reservation writes its
 * item amounts, passenger amounts and providers, and a provider its segments and passengers. The
 * order of the calls is the order of the elements. Values are escaped in Always and Text, which
 * the other value writers go through, while element names are copied raw. The card travels along
 * so that an entry without a full name can borrow one from the card's passengers.
 */
#include "reservation/server/pnr/TPnrRescard.h"

#include "reservation/server/pnr/PnrDates.h"

#include <cmath>

namespace
{
// Characters XML 1.0 can hold; anything else (control characters, lone
// surrogates, U+FFFE/U+FFFF) would make the whole text unreadable.
bool IsXmlChar(char32_t c)
{
    // The gap from 0xD800 to 0xDFFF keeps surrogates out, so a character beyond 0xFFFF has to be
    // joined from its two halves before it is tested here.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The text as element content: "&", "<" and ">" escaped, nothing else.
QString XmlText(const QString &S)
{
    QString r;
    // Room for the unescaped length; escapes such as the five characters for "&" make the string
    // grow past it.
    r.reserve(S.size());
    const qsizetype n = S.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = S.at(i);
        // A complete pair is judged as one code point and copied as both halves. The bound on i +
        // 1 keeps a high surrogate at the very end from reading past the text.
        if (c.isHighSurrogate() && i + 1 < n && S.at(i + 1).isLowSurrogate()) {
            if (IsXmlChar(QChar::surrogateToUcs4(c, S.at(i + 1)))) {
                r += c;
                r += S.at(i + 1);
            }
            // The low half has been dealt with together with the high one.
            ++i;
            continue;
        }
        // A surrogate that gets here has no partner. It is dropped without a replacement
        // character, so the result can be shorter than the input, or empty.
        if (c.isSurrogate() || !IsXmlChar(c.unicode()))
            continue;
        switch (c.unicode()) {
        case '&':
            r += QLatin1String("&amp;");
            break;
        case '<':
            r += QLatin1String("&lt;");
            break;
        case '>':
            r += QLatin1String("&gt;");
            break;
        default:
            r += c;
        }
    }
    return r;
}

// Month, day and year, zero-padded to a fixed eight characters: 5 March 2024 gives 03052024. This
// has to agree with the DATEFORMAT element that ToOndreviaXml writes. A value with no valid date
// gives an empty string.
QString DateText(double Value)
{
    const QDate d = PnrDates::ToDate(Value);
    if (!d.isValid())
        return {};
    return QStringLiteral("%1%2%3")
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(d.year(), 4, 10, QLatin1Char('0'));
}

// Builds the document text element by element, in the order written. An
// element that gets no content is closed as <NAME/>, as the DOM writes it.
class TXmlOut
{
public:
    // Leaves the start tag without its ">" because it is not yet known whether content follows.
    // Whatever is written next, a child or text, has to call EndStartTag first.
    void Open(const char *Name)
    {
        EndStartTag();
        fText += u'<';
        fText += QLatin1String(Name);
        fOpenTag = true;
    }
    void Close(const char *Name)
    {
        // The flag is still set only when nothing was written since the matching Open. With A
        // opened and B opened inside it, opening B finishes A's start tag, closing B clears the
        // flag, and closing A then writes a full end tag. Names are not checked against each
        // other, so callers must pair Open and Close themselves.
        if (fOpenTag) {
            fText += QLatin1String("/>");
            fOpenTag = false;
            return;
        }
        fText += QLatin1String("</");
        fText += QLatin1String(Name);
        fText += u'>';
    }
    void Empty(const char *Name)
    {
        Open(Name);
        Close(Name);
    }

    // Written whatever the value.
    void Always(const char *Name, const QString &Value)
    {
        // Filtering comes before the empty test, so a value made up of nothing but dropped
        // characters gives the short empty form.
        const QString v = XmlText(Value);
        Open(Name);
        if (!v.isEmpty()) {
            EndStartTag();
            fText += v;
        }
        Close(Name);
    }
    // Text: left out when empty.
    void Text(const char *Name, const QString &Value)
    {
        // Tested after filtering, so a value holding just control characters leaves the element
        // out instead of writing it empty.
        const QString v = XmlText(Value);
        if (v.isEmpty())
            return;
        Open(Name);
        EndStartTag();
        fText += v;
        Close(Name);
    }
    // Amounts (cents), rates and integers: left out when 0.
    void Number(const char *Name, qint64 Value)
    {
        // Only 0 is left out; negative values are written with their sign. Where 0 carries a
        // meaning of its own, callers use Always.
        if (Value != 0)
            Always(Name, QString::number(Value));
    }
    // A date as MMDDYYYY, left out when its whole-day part is 0.
    void Date(const char *Name, double Value)
    {
        // The test is on the number, because day zero is itself a valid date and DateText would
        // print it.
        if (PnrDates::DatePart(Value) != 0)
            Text(Name, DateText(Value));
    }
    // A time of day as HHNN, left out when the fraction is 0 (so midnight
    // never appears).
    void Time(const char *Name, double Value)
    {
        // A 24-hour clock without a separator: a fraction of 0.5 gives 1200. Seconds are cut off,
        // so a time within the first minute after midnight is written as 0000.
        if (PnrDates::TimePart(Value) != 0)
            Text(Name, PnrDates::ToTime(Value).toString(QStringLiteral("HHmm")));
    }

    // The finished text, complete once each Open has had its Close.
    QString fText;

private:
    // Finishes a pending start tag and does nothing if there is none, so it can be called before
    // any content.
    void EndStartTag()
    {
        if (fOpenTag) {
            fText += u'>';
            fOpenTag = false;
        }
    }

    // True from Open until the first content or the Close. One flag is enough for any depth, since
    // opening a child finishes the parent's start tag.
    bool fOpenTag = false;
};

// Item amounts held as doubles: rounded to four decimals, then to whole
// cents, halves away from zero.
qint64 WholeCents(double Value)
{
    // NaN and infinities count as 0, which Number then leaves out.
    if (!std::isfinite(Value))
        return 0;
    // The first rounding removes binary noise just below a half: 1.49999999 becomes 1.5 and then
    // 2, where rounding once would give 1.
    const double four = std::round(Value * 10000.0) / 10000.0;
    const double whole = std::round(four);
    // Stays inside the range of qint64, because converting a larger double is undefined. A finite
    // value that overflowed to infinity in the multiplication above ends here too.
    if (whole >= 9.2e18 || whole <= -9.2e18)
        return 0;
    return qint64(whole);
}

// Returns the first passenger, in card order, that matches by position or by both name numbers, so
// an earlier match by name numbers wins over a later one by position. The test for AbsNameNo > 0
// keeps an unknown position from matching passengers whose position is also 0. The pointer is
// borrowed from the card; null means no match.
const TPnrPassenger *CardPassengerFor(const TPnrRescard &Card, const TPnrResPassengerAmount &Entry)
{
    for (const auto &p : Card.Passengers) {
        if ((Entry.AbsNameNo > 0 && p->AbsNameNo == Entry.AbsNameNo) ||
            (p->FNameNo == Entry.FNameNo && p->LNameNo == Entry.LNameNo))
            return p.get();
    }
    return nullptr;
}

// Looks through all passengers for the name numbers before it falls back on Index, the entry's
// zero-based place in its provider's list. An entry whose numbers match nobody takes the fallback
// as well. Null is returned when the card has fewer passengers than that.
const TPnrPassenger *CardPassengerFor(const TPnrRescard &Card, const TPnrARProvPassenger &Entry, int Index)
{
    for (const auto &p : Card.Passengers) {
        if (p->FNameNo == Entry.FNameNo && p->LNameNo == Entry.LNameNo)
            return p.get();
    }
    // An entry without a name reference stands for the card's passenger in
    // the same position.
    if (Index < Card.Passengers.Count())
        return Card.Passengers.Items(Index);
    return nullptr;
}

// First and last name come from the same source and are never mixed: an entry with just a last
// name takes both from Fallback. Without a Fallback such an entry writes neither, and its own last
// name is left out.
void WriteNames(TXmlOut &X, const QString &LName, const QString &FName, const TPnrPassenger *Fallback)
{
    if (!LName.isEmpty() && !FName.isEmpty()) {
        X.Text("LASTNAME", LName);
        X.Text("FIRSTNAME", FName);
    } else if (Fallback) {
        X.Text("LASTNAME", Fallback->LastName);
        X.Text("FIRSTNAME", Fallback->FirstName);
    }
}

// The money fields are doubles here, unlike the integer cents elsewhere, and pass through
// WholeCents first. An amount that rounds to 0, such as 0.3, is therefore left out. The sign is
// carried by PLUSMINUS, which is written for each item.
void WriteItemAmount(TXmlOut &X, const TPnrItemizeAmt &A)
{
    X.Open("ITEMAMOUNT");
    X.Always("TRAVELCATEGORY", QString::number(A.TravelCategory));
    X.Text("PASSENGER", A.Passenger);
    X.Number("QTY", A.Qty);
    X.Text("DESCRIPTION", A.Description);
    X.Always("PLUSMINUS", A.PlusMinus ? QStringLiteral("+") : QStringLiteral("-"));
    X.Number("ITEMBASE", WholeCents(A.ItemBase));
    X.Number("TAX", WholeCents(A.Tax));
    X.Number("TAXPERCENT", A.TaxPercent);
    X.Number("COMMISSION", WholeCents(A.Commission));
    X.Number("COMMPERCENT", A.CommPercent);
    X.Text("REMARKS", A.Remarks);
    X.Close("ITEMAMOUNT");
}

// Card serves only the name lookup; the amounts come from the entry itself and are not checked
// against the reservation's totals.
void WritePassengerAmount(TXmlOut &X, const TPnrRescard &Card, const TPnrResPassengerAmount &E)
{
    X.Open("PASSENGER");
    WriteNames(X, E.LName, E.FName, CardPassengerFor(Card, E));
    X.Text("STARTTICKETNO", E.TicketNo);
    X.Text("ENDTICKETNO", E.EndTicketNo);
    X.Number("PASSBASE", E.Base);
    X.Number("PASSTAX", E.Tax);
    X.Number("PASSTAXPERCENT", E.TaxRate);
    // Tells a commission given as 0, which is written, from one that was not given.
    if (E.HasComm)
        X.Always("PASSCOMM", QString::number(E.Comm));
    else
        X.Number("PASSCOMM", E.Comm);
    X.Number("PASSCOMMPERCENT", E.CommRate);
    X.Number("PASSCLIENTGST", E.ClientGST);
    // Keeps the absent marker -1 out of the text, which Number alone would write. A 0 is left out
    // by Number.
    if (E.CommGST > -1)
        X.Number("PASSCOMMGST", E.CommGST);
    if (E.CommGSTRate >= 0)
        X.Number("PASSCOMMGSTRATE", E.CommGSTRate);
    X.Number("PASSTAX1AMT", E.Tax1);
    X.Number("PASSTAX1RATE", E.TaxRate1);
    X.Number("PASSTAX2AMT", E.Tax2);
    X.Number("PASSTAX2RATE", E.TaxRate2);
    X.Number("PASSTAX3AMT", E.Tax3);
    X.Number("PASSTAX3RATE", E.TaxRate3);
    X.Number("PASSTAX4AMT", E.Tax4);
    X.Number("PASSTAX4RATE", E.TaxRate4);
    X.Number("PASSHIGHFARE", E.HighFare);
    X.Number("PASSLOWFARE", E.LowFare);
    X.Text("PASSFARECODE", E.FareCode);
    X.Number("PASSADJUSTMENTTYPE", E.AdjType);
    X.Number("PASSADJUSTMENTAMT", E.AdjAmt);
    X.Close("PASSENGER");
}

// Date and time are both taken from one double: 45356.5 gives DEPARTDATE 03052024 and DEPARTTIME
// 1200. At exactly midnight the date is written and the time is not.
void WriteSegment(TXmlOut &X, const TPnrSegment &S)
{
    X.Open("ITINERARY");
    X.Text("DEPARTCITYCODE", S.StartCityCode);
    X.Text("DEPARTCITYNAME", S.StartCityName);
    X.Text("ARRIVECITYCODE", S.EndCityCode);
    X.Text("ARRIVECITYNAME", S.EndCityName);
    X.Date("DEPARTDATE", S.StartDateTime);
    X.Date("ARRIVEDATE", S.EndDateTime);
    X.Time("DEPARTTIME", S.StartDateTime);
    X.Time("ARRIVETIME", S.EndDateTime);
    X.Text("DESCRIPTION", S.Description);
    X.Close("ITINERARY");
}

void WriteProviderPassenger(TXmlOut &X, const TPnrRescard &Card, const TPnrARProvPassenger &P, int Index)
{
    X.Open("PASSENGER");
    // The card is searched only if the entry lacks one of its names.
    if (!P.LName.isEmpty() && !P.FName.isEmpty())
        WriteNames(X, P.LName, P.FName, nullptr);
    else
        WriteNames(X, {}, {}, CardPassengerFor(Card, P, Index));
    X.Text("SEATNO", P.SeatNo);
    X.Text("SEATTYPE", P.SeatType);
    X.Text("SEGMENTINFO", P.SegmentInfo);
    X.Text("FAREBASIS", P.FareBasis);
    X.Number("SEGMENTFARE", P.SegFare);
    X.Text("CLASSOFSERVICE", P.ClassOfService);
    X.Text("STATUS", P.Status);
    X.Close("PASSENGER");
}

// Dates and times are separate fields here, unlike in a segment: only the whole days of StartDate
// and EndDate and only the fractions of StartTime and EndTime are used.
void WriteProvider(TXmlOut &X, const TPnrRescard &Card, const TPnrProvider &P)
{
    X.Open("SERVICEPROVIDER");
    // Type 0 is air, so Number would lose it.
    X.Always("PROVIDERTYPE", QString::number(P.ProviderType));
    X.Text("SERVICEPROVIDERNAME", P.ServiceProviderName);
    X.Text("SERVICEPROVIDERCODE", P.ServiceProviderCode);
    X.Date("STARTDATE", P.StartDate);
    X.Date("ENDDATE", P.EndDate);
    X.Time("STARTTIME", P.StartTime);
    X.Time("ENDTIME", P.EndTime);
    X.Number("SPBASE", P.Base);
    X.Number("TAX", P.Tax);
    X.Number("COMMISSION", P.Commission);
    X.Number("COMMPERCENT", P.CommPercent);
    X.Text("ADDRLINE1", P.AddrLine1);
    X.Text("ADDRLINE2", P.AddrLine2);
    X.Text("ADDRCITY", P.AddrCity);
    X.Text("ADDRSTATE", P.AddrState);
    X.Text("ADDRZIP", P.AddrZip);
    X.Text("ADDRCOUNTRY", P.AddrCountry);
    X.Text("ADDRPHONE", P.Phone);
    X.Text("ADDRFAX", P.Fax);
    X.Text("CATEGORY", P.Category);
    X.Text("DESCRIPTION", P.Description);
    X.Number("MAXCOVERAGE", P.MaxCoverage);
    X.Number("DEDUCTIBLE", P.Deductibles);
    X.Text("SHIPDECK", P.Deck);
    X.Text("CABINROOM", P.CabinRoom);
    X.Text("DINING", P.Dining);
    X.Text("SMOKING", P.Smoking);
    X.Text("ITINREMARKS", P.InvoiceRemarks);
    X.Text("AGENTREMARKS", P.AgentRemarks);
    X.Text("FLIGHTNO", P.FlightNo);
    X.Text("DEPARTCITYCODE", P.DepCityCode);
    X.Text("DEPARTCITYNAME", P.DepCityName);
    X.Text("ARRIVECITYCODE", P.ArrCityCode);
    X.Text("ARRIVECITYNAME", P.ArrCityName);
    X.Text("CONNECTINGFLIGHT", P.ConnectFlight);
    X.Text("AIRCRAFTTYPE", P.AircraftType);
    X.Text("MEALSERVICE", P.MealService);
    X.Text("FLIGHTLENGTH", P.FlightLength);
    X.Time("CHECKINTIME", P.CheckInTime);
    X.Text("DEPARTTERMINAL", P.CheckInTerminal);
    X.Text("ARRIVETERMINAL", P.CheckOutTerminal);
    X.Number("SEGMENTMILEAGE", P.SegMiles);
    X.Text("AIRCRAFTLOCATOR", P.AirLocator);
    X.Always("NOOFSTOPS", QString::number(P.NoOfStops));
    X.Text("MISCELLANEOUS", P.Misc);
    X.Text("CLASSOFSERVICE", P.ClassOfService);
    X.Text("CLASSCODE", P.ClassCode);
    X.Text("STATUS", P.Status);
    if (!P.Segments.IsEmpty()) {
        X.Open("ITINERARYLIST");
        for (const auto &s : P.Segments)
            WriteSegment(X, *s);
        X.Close("ITINERARYLIST");
    }
    if (!P.ARPassengers.IsEmpty()) {
        X.Open("SPPASSENGERLIST");
        // Has to advance for every entry, also those with names of their own, because
        // CardPassengerFor compares it with positions in the card's list.
        int index = 0;
        for (const auto &p : P.ARPassengers)
            WriteProviderPassenger(X, Card, *p, index++);
        X.Close("SPPASSENGERLIST");
    }
    X.Close("SERVICEPROVIDER");
}

// Reduces the status to three values. The comparison is exact and case-sensitive, so "Waitlist"
// and an empty status both give "Confirmed"; the STATUS element still carries the text as it was.
QString BookingStatusOf(const QString &Status)
{
    if (Status == QLatin1String("Quoted") || Status == QLatin1String("Cancelled"))
        return Status;
    return QStringLiteral("Confirmed");
}

// Writes the reservation's own fields first and then its three lists, each of which is left out
// altogether when empty.
void WriteReservation(TXmlOut &X, const TPnrRescard &Card, const TPnrReservation &R)
{
    X.Open("RESERVATION");
    X.Text("VENDORCODE", R.VendorCode);
    X.Text("VENDORCHAINCODE", R.VendorChainCode);
    X.Text("VENDORNAME", R.VendorName);
    // Written even when 0, since 0 is rtAir.
    X.Always("RESTYPE", QString::number(R.ResType));
    // An unset date comes out as the platform's day zero, 12301899.
    X.Always("RESDATE", DateText(R.ResDate));
    X.Text("CONFIRMATIONNUMBER", R.ConfirmationNumber);
    X.Text("RECORDLOCATOR", R.RecordLocator);
    X.Text("SOURCEOFBOOKING", R.SourceOfBooking);
    X.Always("BOOKINGSTATUS", BookingStatusOf(R.Status));
    X.Text("STATUS", R.Status);
    X.Text("INVOICEREMARKS", R.InvoiceRemarks);
    X.Text("AGENTREMARKS", R.AgentRemarks);
    X.Number("TOTALBASE", R.TotalBase);
    X.Number("TOTALTAX", R.TotalTax);
    X.Number("TOTALCOMMISSION", R.TotalCommission);
    // A rate that was set is written, even 0, unless a commission amount
    // was given without a rate.
    if (!R.TotalCommPercentStr.isEmpty() && (R.TotalCommPercent != 0 || R.TotalCommission == 0))
        X.Always("TOTALCOMMPERCENT", QString::number(R.TotalCommPercent));
    // As with passengers, -1 means absent and must not reach the text.
    if (R.CommGST > -1)
        X.Number("COMMGST", R.CommGST);
    X.Number("CLIENTGST", R.TotalClientGST);
    X.Number("TAX1AMT", R.TotalTax1);
    X.Number("TAX1RATE", R.TaxRate1);
    X.Number("TAX2AMT", R.TotalTax2);
    X.Number("TAX2RATE", R.TaxRate2);
    X.Number("TAX3AMT", R.TotalTax3);
    X.Number("TAX3RATE", R.TaxRate3);
    X.Number("TAX4AMT", R.TotalTax4);
    X.Number("TAX4RATE", R.TaxRate4);
    X.Number("HIGHFARE", R.HighFare);
    X.Number("LOWFARE", R.LowFare);
    X.Text("FARECODE", R.FareCode);
    X.Number("ADJUSTMENTTYPE", R.AdjType);
    X.Number("ADJUSTMENTAMT", R.AdjAmt);
    X.Text("ISSUEDTHROUGHARC", R.IssuedThroughARC);
    X.Text("VALIDAL", R.ValidAL);
    X.Date("STARTDATE", R.StartDate);
    X.Date("ENDDATE", R.EndDate);
    X.Number("DURATION", R.Duration);
    X.Number("NOOFUNITS", R.NoOfUnits);
    X.Number("NOOFPAX", R.NoOfPax);
    X.Text("CHARGEDAS", R.ChargedAs);
    X.Date("DEPOSITDUEDATE", R.DepositDueDate);
    X.Date("FINALPYMNTDUEDATE", R.FinalPymtDueDate);
    X.Number("AMOUNTPAID", R.Pay1Amt);
    X.Number("FORMOFPAYMENT", R.Pay1Method);
    X.Text("PAYMENTNO", R.PaymentNo);
    // Written as N too, so the element is present for every reservation.
    X.Always("ALLOWMULTICURRENCY", R.AllowMultiCurrency ? QStringLiteral("Y") : QStringLiteral("N"));
    X.Text("CLIENTCURRENCY", R.ClientCurrency);
    X.Number("CLIENTCONVRATE", R.ClientConvRate);
    X.Number("CLIENTBASEAMT", R.ClientBaseAmt);
    X.Number("CLIENTTAXAMT", R.ClientTaxAmt);
    X.Number("CLIENTTAXRATE", R.ClientTaxRate);
    X.Number("CLIENTCOMMAMT", R.ClientCommAmt);
    X.Number("CLIENTCOMMRATE", R.ClientCommRate);
    X.Text("VENDORCURRENCY", R.VenCurrency);
    X.Number("AGENCYCONVRATE", R.AgencyConvRate);
    X.Number("VENDORBASEAMT", R.VenBaseAmt);
    X.Number("VENDORTAXAMT", R.VenTaxAmt);
    X.Number("VENDORTAXRATE", R.VenTaxRate);
    X.Number("VENDORCOMMAMT", R.VenCommAmt);
    X.Number("VENDORCOMMRATE", R.VenCommRate);
    if (!R.ItemizeAmounts.IsEmpty()) {
        X.Open("ITEMAMOUNTLIST");
        for (const auto &a : R.ItemizeAmounts)
            WriteItemAmount(X, *a);
        X.Close("ITEMAMOUNTLIST");
    }
    if (!R.ResPassengerAmounts.IsEmpty()) {
        X.Open("PASSENGERLIST");
        for (const auto &e : R.ResPassengerAmounts)
            WritePassengerAmount(X, Card, *e);
        X.Close("PASSENGERLIST");
    }
    if (!R.Providers.IsEmpty()) {
        X.Open("SERVICEPROVIDERLIST");
        for (const auto &p : R.Providers)
            WriteProvider(X, Card, *p);
        X.Close("SERVICEPROVIDERLIST");
    }
    X.Close("RESERVATION");
}
} // namespace

// Without these calls the members would go in reverse order of declaration, UDIDs first and
// Passengers last.
TPnrRescard::~TPnrRescard()
{
    // Freed in the order they were made.
    Reservations.Clear();
    Passengers.Clear();
    UDIDs.Clear();
}

// Builds the text anew on each call. A card with nothing in it still gives DATEFORMAT and the two
// list elements in their empty form. RecordLocator, SourceOfBooking and ResDate are taken from
// each reservation, not from the card's fields of the same names.
QString TPnrRescard::ToOndreviaXml() const
{
    TXmlOut x;
    x.Open("RESCARDLIST");
    x.Open("RESCARD");
    x.Text("AGENTREMARKS", AgentRemarks);
    x.Always("DATEFORMAT", QStringLiteral("MMDDYYYY"));
    // Unlike the lists inside a reservation, this one and RESERVATIONLIST are written even when
    // empty.
    if (Passengers.IsEmpty()) {
        x.Empty("PASSENGERLIST");
    } else {
        x.Open("PASSENGERLIST");
        for (const auto &p : Passengers) {
            x.Open("PASSENGER");
            x.Text("LASTNAME", p->LastName);
            x.Text("FIRSTNAME", p->FirstName);
            x.Text("PASSENGERTYPE", p->PassType);
            x.Text("PRIMARYPASSENGER", p->IsPrimary);
            x.Close("PASSENGER");
        }
        x.Close("PASSENGERLIST");
    }
    if (Reservations.IsEmpty()) {
        x.Empty("RESERVATIONLIST");
    } else {
        x.Open("RESERVATIONLIST");
        for (const auto &r : Reservations)
            WriteReservation(x, *this, *r);
        x.Close("RESERVATIONLIST");
    }
    x.Close("RESCARD");
    x.Close("RESCARDLIST");
    return x.fText;
}
