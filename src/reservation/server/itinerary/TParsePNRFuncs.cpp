/*
 * Turns the XML text of an itinerary response into the passengers, reservations, providers and
 * segments of a reservation card. ParseParloWebServicesXml reads the passengers and the creation
 * date first, because later steps draw on both, then runs the sections one after another until one
 * reports a refusal. The item helpers create a reservation with its provider, set its status and
 * finish it with a segment and passenger entries. They share the card and the document through
 * members that live for one call. Date texts pass through ReadDateText and DatesOf, which settle a
 * missing year.
 */
#include "reservation/server/itinerary/TParsePNRFuncs.h"

#include "foundation/log/DebugLog.h"
#include "platform/Exception.h"
#include "platform/TClock.h"
#include "reservation/server/itinerary/TParsePNRFuncs_p.h"
#include "reservation/server/itinerary/TSafeXmlReader.h"
#include "reservation/server/itinerary/TXmlNodePath.h"
#include "reservation/server/pnr/PnrDates.h"
#include "reservation/server/pnr/TPnrRescard.h"

namespace ParsePNRNodes
{
// An empty Path reads the attribute from Node itself. A path that selects nothing gives an empty
// text without a log line, because GetAttributeValue returns early on a null node.
QString AttAt(const QDomNode &Node, const QString &Path, const QString &Att)
{
    if (Path.isEmpty())
        return TParsePNRFuncs::GetAttributeValue(Node, Att);
    return TParsePNRFuncs::GetAttributeValue(TXmlNodePath::SelectSingleNode(Node, Path), Att);
}

// Joins the texts of all matching nodes into one field through AppendRemark; with no match Field
// stays as it was.
void AppendRemarks(QString &Field, const QDomNode &Node, const QString &Path)
{
    for (const QDomElement &e : TXmlNodePath::SelectNodes(Node, Path))
        TParsePNRFuncs::AppendRemark(Field, TXmlNodePath::Text(e));
}

// Tests presence only, so an element without any text counts too.
bool Has(const QDomNode &Node, const QString &Path)
{
    return !TXmlNodePath::SelectSingleNode(Node, Path).isNull();
}
} // namespace ParsePNRNodes

using ParsePNRNodes::AttAt;
using ParsePNRNodes::AppendRemarks;
using ParsePNRNodes::Has;

namespace
{
// A date given as year, month and day; null for any part out of range.
QDate MakeDate(int Year, int Month, int Day)
{
    // ReadDateText marks an unreadable part with -1. The year needs this test as well, since QDate
    // accepts negative years and would take -1 as a real one.
    if (Year < 1 || Month < 1 || Day < 1)
        return {};
    return QDate(Year, Month, Day);
}

// The platform's day of the week: Sunday 1 to Saturday 7.
int SundayFirstDayOfWeek(const QDate &Date)
{
    // Qt counts Monday 1 to Sunday 7, so Sunday gives 7 % 7 + 1 = 1 and Saturday 6 + 1 = 7.
    return Date.dayOfWeek() % 7 + 1;
}

// The parts of a date text before they are checked. Complete is true when the text carried its own
// year; otherwise Year is the current year, or 0 when the text had no "-" at all, which MakeDate
// rejects.
struct TDateText
{
    int Year = 0;
    int Month = 0;
    int Day = 0;
    bool Complete = false;
};

// Start can be valid while End is null, so callers test the two separately.
struct TDateRange
{
    QDate Start;
    QDate End;
};
} // namespace

TParsePNRFuncs::TParsePNRFuncs(const TClock *Clock) : m_clock(Clock) {}

TParsePNRFuncs::~TParsePNRFuncs() = default;

bool TParsePNRFuncs::AcceptReservation(TPnrReservation &, TPnrProvider *)
{
    return true;
}

qint32 TParsePNRFuncs::GetPassengerNo(const TPnrPassenger &)
{
    return 0;
}

QString TParsePNRFuncs::GetInvoiceOutsideQMP()
{
    return {};
}

QString TParsePNRFuncs::GetCityName(const QString &)
{
    return {};
}

QString TParsePNRFuncs::FormatPhone(const QString &, const TPnrProvider &)
{
    return {};
}

bool TParsePNRFuncs::ParseParloWebServicesXml(const QString &ItinXML, const QString &Tax1Code,
                                              const QString &Tax2Code, const QString &Tax3Code,
                                              const QString &Tax4Code, const QString &GSTCode, qint16 CountryCode,
                                              TPnrRescard &Rescard)
{
    // Clears the call state on every way out, including a throw; it is declared outside the try
    // block, so it runs after the handlers. The tax codes are not cleared here, but each call sets
    // them anew before parsing.
    struct TCallEnd
    {
        TParsePNRFuncs &Parser;
        ~TCallEnd()
        {
            Parser.m_travelItinerary = QDomElement();
            Parser.XMLDocument.reset();
            Parser.m_rescard = nullptr;
            Parser.m_air.reset();
            Parser.m_line.reset();
            Parser.m_createDateTime.clear();
        }
    } callEnd{*this};

    const auto fail = [](const QString &Message) {
        DebugLog().AddPriority(QStringLiteral("ParseParloWebServicesXml Error: ") + Message, 2);
    };
    try {
        m_rescard = &Rescard;
        SetTaxCodes(Tax1Code, Tax2Code, Tax3Code, Tax4Code, GSTCode, CountryCode);
        m_air = std::make_unique<TAirState>();
        m_line = std::make_unique<TLineValues>();

        // The response's own prefixes come off the names only: a text that
        // happens to hold "stl:" keeps it.
        XMLDocument = TSafeXmlReader::Load(ItinXML, {QStringLiteral("stl:"), QStringLiteral("tir39:")});
        // The names are matched without prefixes, which the loader has been told to remove. A null
        // element here would leave every later path with nothing to select, hence the exception.
        m_travelItinerary = XMLDocument->documentElement().firstChildElement(QStringLiteral("TravelItinerary"));
        if (m_travelItinerary.isNull())
            throw Exception(QStringLiteral("The document has no TravelItinerary element"));

        Rescard.RecordLocator = AttAt(m_travelItinerary, QStringLiteral("ItineraryRef"), QStringLiteral("ID"));
        ParsePassengers();
        m_createDateTime =
            AttAt(m_travelItinerary, QStringLiteral("ItineraryRef/Source"), QStringLiteral("CreateDateTime"));

        // Runs only when the chain below reaches its section, so a refusal also saves the
        // remaining lookups.
        const auto items = [this](const char *Kind) {
            return TXmlNodePath::SelectNodes(m_travelItinerary,
                                             QStringLiteral("ItineraryInfo/ReservationItems/Item/") +
                                                 QLatin1String(Kind));
        };
        // The first section to return false ends the chain: later sections and the accounting
        // lines are then not read, and the card keeps what was added before.
        return ParseAirSegments() && ParseHotels(items("Hotel")) && ParseVehicles(items("Vehicle")) &&
               ParseCruises(items("Cruise")) && ParseInsurance(items("Insurance")) &&
               ParseMiscSegments(items("MiscSegment")) && ParseRail(items("Rail")) && ParseTours(items("Tour")) &&
               ParseAirTaxis(items("AirTaxi")) && ParseAccountingLines();
    } catch (const Exception &e) {
        fail(e.Message());
        // Rethrown unchanged, while a standard exception below is turned into an Exception with
        // the same message.
        throw;
    } catch (const std::exception &e) {
        const QString message = QString::fromUtf8(e.what());
        fail(message);
        throw Exception(message);
    }
}

void TParsePNRFuncs::ParsePassengers()
{
    for (const QDomElement &node :
         TXmlNodePath::SelectNodes(m_travelItinerary, QStringLiteral("CustomerInfo/PersonName"))) {
        auto passenger = std::make_unique<TPnrPassenger>();
        ParseNameNumber(GetAttributeValue(node, QStringLiteral("NameNumber")), passenger->FNameNo,
                        passenger->LNameNo);
        passenger->LastName = CapitalizeName(GetNodeText(node, QStringLiteral("Surname")));
        passenger->FirstName = CapitalizeName(StripNameTitle(GetNodeText(node, QStringLiteral("GivenName"))));
        passenger->PassType = PassengerTypeName(GetAttributeValue(node, QStringLiteral("PassengerType")));
        TPnrPassenger *p = m_rescard->Passengers.Add(std::move(passenger));
        // The count is taken after the add, so the first passenger gets 1. The hook is called last
        // and sees the names and numbers already filled in.
        p->AbsNameNo = m_rescard->Passengers.Count();
        p->PassNo = GetPassengerNo(*p);
    }
}

// Splits at the first dot: "2.1" gives FNameNo 2 and LNameNo 1, while "3" without a dot gives 0
// and 3. A part that is not an integer raises an exception and ends the parse.
void TParsePNRFuncs::ParseNameNumber(const QString &NameNumber, qint32 &FNameNo, qint32 &LNameNo) const
{
    const qsizetype dot = NameNumber.indexOf(u'.');
    if (dot < 0) {
        FNameNo = 0;
        LNameNo = StrToIntOrZero(NameNumber);
        return;
    }
    FNameNo = StrToIntOrZero(NameNumber.left(dot));
    LNameNo = StrToIntOrZero(NameNumber.mid(dot + 1));
}

QString TParsePNRFuncs::GetAttributeValue(const QDomNode &Node, const QString &AttName)
{
    if (Node.isNull())
        return {};
    const QDomElement e = Node.toElement();
    if (e.isNull() || !e.hasAttribute(AttName)) {
        DebugLog().Add(QStringLiteral("TParsePNRFuncs.GetAttributeValue Error: The attribute is missing TagName=") +
                       Node.nodeName() + QStringLiteral(", AttName=") + AttName);
        return {};
    }
    return e.attribute(AttName);
}

QString TParsePNRFuncs::GetNodeText(const QDomNode &Node, const QString &Path)
{
    if (Node.isNull())
        return {};
    return TXmlNodePath::Text(TXmlNodePath::SelectSingleNode(Node, Path));
}

// True as soon as the AccountingInfo element exists, even if it holds no lines.
bool TParsePNRFuncs::HasAccountingLines() const
{
    return !m_travelItinerary.firstChildElement(QStringLiteral("AccountingInfo")).isNull();
}

double TParsePNRFuncs::ReservationDate() const
{
    return PnrDates::FromDate(ParseDate(m_createDateTime));
}

void TParsePNRFuncs::InitReservation(TPnrReservation &Reservation, int ResType)
{
    Reservation.RecordLocator = m_rescard->RecordLocator;
    Reservation.ResDate = ReservationDate();
    Reservation.ResType = ResType;
    Reservation.InvoiceOutsideQMP = GetInvoiceOutsideQMP();
    Reservation.SourceOfBooking = QStringLiteral("Parlo");
}

// The reservation is on the card from this point, before AcceptReservation has been asked, so a
// refused one remains there.
TPnrReservation &TParsePNRFuncs::AddItemReservation(int ResType)
{
    TPnrReservation &r = *m_rescard->Reservations.Add();
    TPnrProvider &p = *r.Providers.Add();
    InitReservation(r, ResType);
    r.IssuedThroughARC = QStringLiteral("N");
    p.ProviderType = ResType;
    return r;
}

TPnrReservation &TParsePNRFuncs::AddStatusItem(const QDomElement &Item, int ResType)
{
    TPnrReservation &r = AddItemReservation(ResType);
    r.BookingStatus = GetAttributeValue(Item, QStringLiteral("Status"));
    SetStatusFromWord(r, r.BookingStatus);
    return r;
}

// Replaces AgentRemarks as a whole, so further remarks must be appended after this call.
void TParsePNRFuncs::SetStatusFromWord(TPnrReservation &Reservation, const QString &Code)
{
    // The description table is keyed by code, so looking the word up gives
    // nothing: the remark is "Status: <word> ".
    Reservation.Status = StatusWord(Code);
    Reservation.AgentRemarks =
        QStringLiteral("Status: ") + Reservation.Status + u' ' + StatusDescription(Reservation.Status);
}

// Date-times are day numbers with the time as a fraction. After SetProviderDates the provider's
// times contain the day as well, so only their time part is added: a StartDate of 45000 and a
// StartTime of 45000.5 give 45000.5, not 90000.5.
void TParsePNRFuncs::AddProviderSegment(TPnrProvider &Provider)
{
    TPnrSegment &s = *Provider.Segments.Add();
    s.StartDateTime = PnrDates::DatePart(Provider.StartDate) + PnrDates::TimePart(Provider.StartTime);
    s.EndDateTime = PnrDates::DatePart(Provider.EndDate) + PnrDates::TimePart(Provider.EndTime);
}

// Must come after the provider's dates are set, since the segment is copied from them. On a
// refusal neither the segment nor the passenger entries are added.
bool TParsePNRFuncs::FinishItem(const QDomElement &Item, TPnrReservation &Reservation, TPnrProvider &Provider)
{
    if (!AcceptReservation(Reservation, &Provider))
        return false;
    AddProviderSegment(Provider);
    AddReserveUnderNameAmounts(Item, Reservation);
    return true;
}

void TParsePNRFuncs::AddSegmentFromLocations(TPnrProvider &Provider, const QDomElement &Item) const
{
    TPnrSegment &s = *Provider.Segments.Add();
    s.StartCityCode = AttAt(Item, QStringLiteral("OriginLocation"), QStringLiteral("LocationCode"));
    s.StartCityName = CapitalizeWords(AttAt(Item, QStringLiteral("OriginLocation"), QStringLiteral("LocationName")));
    s.EndCityCode = AttAt(Item, QStringLiteral("DestinationLocation"), QStringLiteral("LocationCode"));
    s.EndCityName =
        CapitalizeWords(AttAt(Item, QStringLiteral("DestinationLocation"), QStringLiteral("LocationName")));
    // The dates go in first because SetSegmentDates assigns the whole value; times added earlier
    // would be overwritten.
    SetSegmentDates(GetAttributeValue(Item, QStringLiteral("DayOfWeekInd")),
                    GetNodeText(Item, QStringLiteral("OriginLocation/DepartureDate")),
                    GetNodeText(Item, QStringLiteral("DestinationLocation/ArrivalDate")), s);
    s.StartDateTime += PnrDates::FromTime(ParseTime(GetNodeText(Item, QStringLiteral("OriginLocation/DepartureTime"))));
    s.EndDateTime += PnrDates::FromTime(ParseTime(GetNodeText(Item, QStringLiteral("DestinationLocation/ArrivalTime"))));
}

namespace
{
TDateText ReadDateText(const QString &S, int CurrentYear)
{
    const auto part = [&S](qsizetype From, qsizetype Length) {
        bool ok = false;
        const int v = S.mid(From, Length).toInt(&ok, 10);
        return ok ? v : -1;
    };
    TDateText r;
    const qsizetype dash = S.indexOf(u'-');
    if (dash < 0)
        return r;
    // A dash at index 4 means the year is written: "2024-03-15" gives 2024, 3 and 15. Otherwise
    // the text is read as "03-15", with two digits for each part and the given current year.
    if (dash == 4) {
        r.Year = part(0, 4);
        r.Month = part(5, 2);
        r.Day = part(8, 2);
        r.Complete = true;
    } else {
        r.Month = part(0, 2);
        r.Day = part(3, 2);
        r.Year = CurrentYear;
    }
    return r;
}

// The start and end days of a departure and an arrival text; a day that
// cannot be made stays null, and so does everything after it.
TDateRange DatesOf(const QString &DayOfWeekInd, const QString &DepartureText, const QString &ArrivalText,
                   int CurrentYear, bool &Assigned)
{
    TDateRange r;
    Assigned = false;
    const TDateText dep = ReadDateText(DepartureText, CurrentYear);
    TDateText arr = ReadDateText(ArrivalText, CurrentYear);
    if (DayOfWeekInd.isEmpty()) {
        // An arrival without a year follows the departure's year (the next
        // one across a new year), not the year the parse happens to run in.
        if (dep.Complete && !arr.Complete)
            arr.Year = dep.Month > arr.Month ? dep.Year + 1 : dep.Year;
        // Set even when the departure proves invalid, which is why callers check Start as well.
        Assigned = true;
        r.Start = MakeDate(dep.Year, dep.Month, dep.Day);
        if (r.Start.isValid())
            r.End = MakeDate(arr.Year, arr.Month, arr.Day);
        return r;
    }

    bool ok = false;
    int weekday = DayOfWeekInd.toInt(&ok, 10);
    // Assigned is still false here, so callers leave the dates they already hold.
    if (!ok)
        return r;
    // Monday 1 to Sunday 7 in the response; the platform counts from Sunday.
    weekday += 1;
    if (weekday == 8)
        weekday = 1;
    // Years in which the day does not exist (29 February) are passed over.
    for (int year = dep.Year - 1; year <= dep.Year + 2; ++year) {
        // Looks for the year in which the day falls on the given weekday. With current year 2024,
        // "03-15" and indicator 5, weekday is 6: 2023 has a Wednesday and is skipped, 2024 has a
        // Friday and is taken. A day moves on one or two weekdays a year, so at most one of the
        // four years can match.
        const QDate candidate = MakeDate(year, dep.Month, dep.Day);
        if (!candidate.isValid() || SundayFirstDayOfWeek(candidate) != weekday)
            continue;
        Assigned = true;
        // A departure with its own year keeps it; the year found then serves only an arrival
        // written without one.
        r.Start = dep.Complete ? MakeDate(dep.Year, dep.Month, dep.Day) : candidate;
        if (!r.Start.isValid())
            return r;
        int endYear = year;
        // An arrival month before the departure month means the trip crosses new year: "12-30" to
        // "01-02" ends in the following year.
        if (dep.Month > arr.Month)
            ++endYear;
        r.End = arr.Complete ? MakeDate(arr.Year, arr.Month, arr.Day) : MakeDate(endYear, arr.Month, arr.Day);
        return r;
    }
    return r;
}
} // namespace

// Call it once per provider, with StartTime and EndTime holding times of day only; a second call
// would add the days again. When no dates can be made, the times are still joined to the dates the
// provider already has.
void TParsePNRFuncs::SetProviderDates(const QString &DayOfWeekInd, const QString &DepartureText,
                                      const QString &ArrivalText, TPnrProvider &Provider) const
{
    bool assigned = false;
    const TDateRange r = DatesOf(DayOfWeekInd, DepartureText, ArrivalText, CurrentYear(), assigned);
    if (assigned && r.Start.isValid()) {
        Provider.StartDate = PnrDates::FromDate(r.Start);
        if (r.End.isValid())
            Provider.EndDate = PnrDates::FromDate(r.End);
    }
    // The times of day read before become full date-times.
    Provider.StartTime = Provider.StartDate + Provider.StartTime;
    Provider.EndTime = Provider.EndDate + Provider.EndTime;
}

// Overwrites the date-times, dropping any time in them. A date that cannot be made leaves its old
// value in place.
void TParsePNRFuncs::SetSegmentDates(const QString &DayOfWeekInd, const QString &DepartureText,
                                     const QString &ArrivalText, TPnrSegment &Segment) const
{
    bool assigned = false;
    const TDateRange r = DatesOf(DayOfWeekInd, DepartureText, ArrivalText, CurrentYear(), assigned);
    if (assigned && r.Start.isValid()) {
        Segment.StartDateTime = PnrDates::FromDate(r.Start);
        if (r.End.isValid())
            Segment.EndDateTime = PnrDates::FromDate(r.End);
    }
}

// Links the reservation to its passengers by adding entries that carry only the name numbers.
// Where the item names a person, the passengers matching that name are linked; the passengers must
// therefore have been read before.
void TParsePNRFuncs::AddReserveUnderNameAmounts(const QDomElement &Item, TPnrReservation &Reservation)
{
    const auto addFor = [&Reservation](const TPnrPassenger &p) {
        TPnrResPassengerAmount &e = *Reservation.ResPassengerAmounts.Add();
        e.LNameNo = p.LNameNo;
        e.FNameNo = p.FNameNo;
    };
    // The comparison is exact, and passengers who share a name each get an entry.
    const auto addMatching = [this, &addFor](const QString &First, const QString &Last) {
        for (const auto &p : m_rescard->Passengers)
            if (p->FirstName == First && p->LastName == Last)
                addFor(*p);
    };

    QString name;
    switch (Reservation.ResType) {
    case TPnrReservation::rtAir:
        return;
    case TPnrReservation::rtHotel:
        name = GetNodeText(Item, QStringLiteral("Customer/ReserveUnderName"));
        break;
    case TPnrReservation::rtCar:
        name = GetNodeText(Item, QStringLiteral("VehVendorAvail/VehResCore/RentalRate/ReserveUnderName"));
        break;
    case TPnrReservation::rtCruise: {
        const QDomElement passenger = Item.firstChildElement(QStringLiteral("Passenger"));
        // A cruise without a Passenger element gets no entries, rather than one for everybody.
        if (passenger.isNull())
            return;
        name = TXmlNodePath::Text(passenger);
        break;
    }
    case TPnrReservation::rtInsurance: {
        const QDomElement person = TXmlNodePath::SelectSingleNode(Item, QStringLiteral("InsuranceDetails/PersonName"));
        if (!person.isNull())
            addMatching(GetNodeText(person, QStringLiteral("GivenName")),
                        GetNodeText(person, QStringLiteral("Surname")));
        return;
    }
    // The remaining types have no name to go by here, so every passenger gets an entry.
    default:
        for (const auto &p : m_rescard->Passengers)
            addFor(*p);
        return;
    }

    // The name comes surname first with a slash or given name first with blanks: "SMITH/JOHN" and
    // "JOHN SMITH" both yield surname SMITH and given name JOHN. Both parts go through the same
    // helpers as in ParsePassengers, without which the exact comparison would miss.
    const qsizetype slash = name.indexOf(u'/');
    const qsizetype blank = name.indexOf(u' ');
    QString first, last;
    if (slash >= 0 && blank >= 0) {
        last = CapitalizeName(name.left(slash));
        first = CapitalizeName(StripNameTitle(name.mid(slash + 1, blank)));
    } else if (slash >= 0) {
        last = CapitalizeName(name.left(slash));
        first = CapitalizeName(StripNameTitle(name.mid(slash + 1)));
    } else if (blank >= 0) {
        // One blank or more: the first word is the given name, the last the surname.
        first = CapitalizeName(StripNameTitle(name.left(blank)));
        last = CapitalizeName(name.mid(name.lastIndexOf(u' ') + 1));
    } else {
        // A single word, or no name at all, cannot be split, so no passenger is linked.
        return;
    }
    addMatching(first, last);
}
