/*
 * Turns a GetReservationRS document into passengers, reservations and providers on the card.
 * ParseGetReservationXML loads the text, has Classify choose a parser for each segment, and runs
 * that parser's ParseReservation, the common build whose virtual steps the subclasses replace.
 * Passengers are read once, before the first segment is parsed, because the reservations refer to
 * them. The accounting lines come last, since they change air reservations already on the card and
 * add service fees. The passenger, remark and amount helpers are shared by the parsers.
 */
#include "reservation/server/getreservation/TParloGetReservation.h"

#include "foundation/money/MoneyMath.h"
#include "foundation/log/DebugLog.h"
#include "platform/Exception.h"
#include "reservation/server/getreservation/TAirReservation.h"
#include "reservation/server/getreservation/TCarReservation.h"
#include "reservation/server/getreservation/TCruiseReservation.h"
#include "reservation/server/getreservation/THotelReservation.h"
#include "reservation/server/getreservation/TInsuranceReservation.h"
#include "reservation/server/getreservation/TMCOReservation.h"
#include "reservation/server/getreservation/TMiscReservation.h"
#include "reservation/server/getreservation/TRailReservation.h"
#include "reservation/server/getreservation/TTourReservation.h"
#include "reservation/server/getreservation/TTransportationReservation.h"
#include "reservation/server/itinerary/TSafeXmlReader.h"
#include "reservation/server/itinerary/TXmlNodePath.h"
#include "reservation/server/pnr/PnrDates.h"
#include "reservation/server/pnr/TPnrRescard.h"

#include <QSet>

// The sum of the four tax slots, or the plain tax amount when they add up to 0. A tax of 500
// sorted into Tax1 gives 500, and so does one whose code matched no slot.
qint64 TParloGetReservation::TLineAmounts::EntryTax() const
{
    const qint64 sum = Money::Add(Money::Add(Tax1, Tax2), Money::Add(Tax3, Tax4));
    return sum != 0 ? sum : TaxAmount;
}

// Takes only what all segments share. Classify sets the segment, its nodes and the linked line
// afterwards; ParseAccountingLines uses objects without a segment. The card is held by pointer and
// has to outlive the parser.
TParloGetReservation::TParloGetReservation(const TCallSettings &Settings, TPnrRescard &Rescard,
                                           const QDomElement &ReservationNode)
    : Rescard(&Rescard), ReservationNode(ReservationNode), Settings(Settings)
{
}

TParloGetReservation::~TParloGetReservation() = default;

// Fills the card in place and returns true, also for empty text or a record without segments.
// Errors are logged and thrown again, so after an exception the card may be partly filled.
bool TParloGetReservation::ParseGetReservationXML(const QString &ItinXML, const QString &Tax1Code,
                                                  const QString &Tax2Code, const QString &Tax3Code,
                                                  const QString &Tax4Code, const QString &GSTCode, qint16 CountryCode,
                                                  bool DefaultInvOutOfQMP, TPnrRescard &Rescard, const TClock *Clock)
{
    if (ItinXML.isEmpty())
        return true;
    TCallSettings settings(Clock);
    settings.Routines.SetTaxCodes(Tax1Code, Tax2Code, Tax3Code, Tax4Code, GSTCode, CountryCode);
    settings.DefaultInvOutOfQMP = DefaultInvOutOfQMP;
    try {
        const std::unique_ptr<QDomDocument> doc =
            TSafeXmlReader::Load(ItinXML, {Str("stl:"), Str("stl19:"), Str("tir39:"), Str("or114:")});
        const QDomElement root = doc->documentElement();
        if (root.tagName() != QLatin1String("GetReservationRS"))
            throw Exception(QStringLiteral("Not a valid GetReservationRS XML"));
        const QDomElement reservationNode = TXmlNodePath::SelectSingleNode(root, Str("Reservation"));
        const QDomElement priceQuoteInfo = TXmlNodePath::SelectSingleNode(root, Str("PriceQuote/PriceQuoteInfo"));

        Rescard.RecordLocator = GetNodeText(reservationNode, Str("BookingDetails/RecordLocator"));
        // Needed before any parser is made, because InitReservation writes it to the reservations
        // as their date.
        settings.RecordDate = PnrDates::FromDate(
            settings.Routines.ParseDate(GetNodeText(reservationNode, Str("BookingDetails/CreationTimestamp"))));

        const QList<QDomElement> segments =
            SelectList(reservationNode, Str("PassengerReservation/Segments/Segment"));
        // Only the record locator is set in this case; passengers and accounting lines are not
        // read.
        if (segments.isEmpty())
            return true;
        bool passengersRead = false;
        for (const QDomElement &segment : segments) {
            if (!segment.hasChildNodes())
                continue;
            const std::unique_ptr<TParloGetReservation> parser =
                Classify(settings, Rescard, reservationNode, priceQuoteInfo, segment);
            if (!parser)
                continue;
            // The first segment that gets a parser reads the passengers for the whole record,
            // before its own build looks them up. If no segment gets one, the card receives none.
            if (!passengersRead) {
                parser->ReadPassengers();
                passengersRead = true;
            }
            parser->ParseReservation();
        }
        // A plain base object is enough, as the accounting pass needs only the card and the
        // reservation node. It runs after the loop so that the air reservations it adjusts exist.
        TParloGetReservation(settings, Rescard, reservationNode).ParseAccountingLines();
    } catch (const std::exception &e) {
        const auto *own = dynamic_cast<const Exception *>(&e);
        DebugLog().Add(QStringLiteral("TParloGetReservation.ParseGetReservationXML Error: ") +
                       (own ? own->Message() : QString::fromUtf8(e.what())));
        throw;
    }
    return true;
}

// Picks the parser by the Type of the Line element or, without a General element, by which child
// the segment has. The result is null for segments that give no reservation: an OTH without
// accounting line, or a kind not recognised here.
std::unique_ptr<TParloGetReservation> TParloGetReservation::Classify(const TCallSettings &Settings,
                                                                     TPnrRescard &Card,
                                                                     const QDomElement &ReservationNode,
                                                                     const QDomElement &PriceQuoteInfo,
                                                                     const QDomElement &Segment)
{
    QDomElement general = Segment.firstChildElement(Str("General"));
    const bool hasGeneral = !general.isNull();
    if (!hasGeneral)
        general = Segment;

    QDomElement linked;
    const QString linkCode = GetNodeText(general, Str("LinkCode"));
    // The link code ties a segment to its accounting line; the first line with the same code is
    // taken.
    if (!linkCode.isEmpty())
        for (const QDomElement &line : SelectList(ReservationNode, Str("AccountingLines/AccountingLine")))
            if (GetNodeText(line, Str("LinkCode")) == linkCode) {
                linked = line;
                break;
            }

    const QString type = GetAttributeValue(TXmlNodePath::SelectSingleNode(general, Str("Line")), Str("Type"));
    std::unique_ptr<TParloGetReservation> p;
    const auto make = [&](auto *Object) { p.reset(Object); };
    // The order of the tests matters. The listed types come first, any other segment with a
    // General element counts as rail, and only segments without one are judged by their Hotel, Air
    // or Vehicle child.
    if (type == QLatin1String("MCO"))
        make(new TMCOReservation(Settings, Card, ReservationNode));
    else if (type == QLatin1String("OTH")) {
        // Without the line there would be no source for the vendor code, passengers and amounts
        // TMiscReservation reads.
        if (linked.isNull())
            return nullptr;
        make(new TMiscReservation(Settings, Card, ReservationNode));
    } else if (type == QLatin1String("INS"))
        make(new TInsuranceReservation(Settings, Card, ReservationNode));
    else if (type == QLatin1String("BUS") || type == QLatin1String("ATX") || type == QLatin1String("LAN"))
        make(new TTransportationReservation(Settings, Card, ReservationNode));
    else if (type == QLatin1String("TOR"))
        make(new TTourReservation(Settings, Card, ReservationNode));
    else if (type == QLatin1String("SEA"))
        make(new TCruiseReservation(Settings, Card, ReservationNode));
    else if (hasGeneral)
        make(new TRailReservation(Settings, Card, ReservationNode));
    else if (const QDomElement hotel = TXmlNodePath::SelectSingleNode(Segment, Str("Hotel/Reservation"));
             !hotel.isNull()) {
        // Hotel and car narrow GeneralNode to their own element. The link code and type were read
        // from the outer node before this.
        general = hotel;
        make(new THotelReservation(Settings, Card, ReservationNode));
    } else if (!Segment.firstChildElement(Str("Air")).isNull())
        make(new TAirReservation(Settings, Card, ReservationNode));
    else if (const QDomElement vehicle = Segment.firstChildElement(Str("Vehicle")); !vehicle.isNull()) {
        general = vehicle;
        make(new TCarReservation(Settings, Card, ReservationNode));
    } else
        return nullptr;

    // Set here and not in the constructors, so the caller must not run ParseReservation on a
    // segment parser obtained any other way.
    p->Segment = Segment;
    p->PriceQuoteInfo = PriceQuoteInfo;
    p->GeneralNode = general;
    p->LinkedAccountingLine = linked;
    return p;
}

// Appends the passengers in document order. Names are stored capitalized and without title, the
// form that AddOnePassenger compares with.
void TParloGetReservation::ReadPassengers()
{
    for (const QDomElement &node : SelectList(ReservationNode, Str("PassengerReservation/Passengers/Passenger"))) {
        TPnrPassenger &p = *Rescard->Passengers.Add();
        SplitNameReference(GetAttributeValue(node, Str("nameId")), p.FNameNo, p.LNameNo);
        p.LastName = TParsePNRFuncs::CapitalizeName(GetNodeText(node, Str("LastName")));
        p.FirstName = TParsePNRFuncs::CapitalizeName(TParsePNRFuncs::StripNameTitle(GetNodeText(node, Str("FirstName"))));
        p.PassType = PassengerTypeWord(GetAttributeValue(node, Str("passengerType")));
        // The passenger is already in the list, so Count() is its position starting at 1.
        p.AbsNameNo = Rescard->Passengers.Count();
        p.Name = p.LastName + u'/' + p.FirstName;
    }
}

// Element reading.

QString TParloGetReservation::GetNodeText(const QDomNode &Node, const QString &Path)
{
    return TParsePNRFuncs::GetNodeText(Node, Path);
}

// A null node quietly gives an empty string, while an element without the attribute is also
// logged. Optional elements can thus be passed on without a test.
QString TParloGetReservation::GetAttributeValue(const QDomNode &Node, const QString &Name)
{
    if (Node.isNull())
        return {};
    const QDomElement e = Node.toElement();
    if (e.isNull() || !e.hasAttribute(Name)) {
        DebugLog().Add(QStringLiteral("TParloGetReservation.GetAttributeValue Error: The attribute is missing TagName=") +
                       Node.nodeName() + QStringLiteral(", AttName=") + Name);
        return {};
    }
    return e.attribute(Name);
}

// A null node gives an empty list, so callers can loop over the result directly.
QList<QDomElement> TParloGetReservation::SelectList(const QDomNode &Node, const QString &Path)
{
    if (Node.isNull())
        return {};
    return TXmlNodePath::SelectNodes(Node, Path);
}

// Small routines.

qint32 TParloGetReservation::IntOrZero(const QString &S)
{
    // The whole text has to be a number: "2A" gives 0, not 2, and so do an empty string and a
    // value past 32 bits.
    bool ok = false;
    const qint32 v = S.toInt(&ok, 10);
    return ok ? v : 0;
}

// Splits at the first point: "1.2" gives FNameNo 1 and LNameNo 2. Without a point, "3" gives 3 and
// 0. A part that is not a plain number becomes 0, so "1.2.3" gives 1 and 0.
void TParloGetReservation::SplitNameReference(const QString &S, qint32 &FNameNo, qint32 &LNameNo)
{
    const qsizetype dot = S.indexOf(u'.');
    if (dot < 0) {
        FNameNo = IntOrZero(S);
        LNameNo = 0;
        return;
    }
    FNameNo = IntOrZero(S.left(dot));
    LNameNo = IntOrZero(S.mid(dot + 1));
}

// Empty text is allowed and gives 0. Text without a readable date throws, which ends the parse of
// the whole record.
double TParloGetReservation::ParseDateTime(const QString &S) const
{
    if (S.isEmpty())
        return 0;
    const QDate d = Routines().ParseDate(S);
    if (!d.isValid())
        throw Exception(QStringLiteral("'%1' is not a valid date and time").arg(S));
    return PnrDates::FromDate(d) + PnrDates::FromTime(TParsePNRFuncs::ParseTime(S));
}

// Besides CNN, a C counts as a child when the next two places are digits or missing: "C", "C7" and
// "C07" are children, "CMP" is an adult. Unknown and empty codes give Adult.
QString TParloGetReservation::PassengerTypeWord(const QString &Code)
{
    if (Code == QLatin1String("INF") || Code == QLatin1String("INS"))
        return Str("Infant");
    if (Code == QLatin1String("CNN"))
        return Str("Child");
    const auto digitOrAbsent = [&Code](int I) {
        return I >= Code.size() || (Code.at(I).unicode() >= '0' && Code.at(I).unicode() <= '9');
    };
    if (Code.startsWith(u'C') && digitOrAbsent(1) && digitOrAbsent(2))
        return Str("Child");
    return Str("Adult");
}

// Joins remarks with a line break and puts the prefix before each one. Empty text is dropped, so
// callers can pass optional elements unchecked.
void TParloGetReservation::AppendRemark(QString &Target, const QString &Text, const QString &Prefix)
{
    if (Text.isEmpty())
        return;
    if (Target.isEmpty())
        Target = Prefix + Text;
    else
        Target += QStringLiteral("\r\n") + Prefix + Text;
}

// Passengers.

TPnrPassenger *TParloGetReservation::FindPassenger(qint32 FNameNo, qint32 LNameNo) const
{
    // Both numbers have to match; callers get a null pointer when nobody does.
    for (const auto &p : Rescard->Passengers)
        if (p->FNameNo == FNameNo && p->LNameNo == LNameNo)
            return p.get();
    return nullptr;
}

// Copies the passenger's identity and leaves the amounts to the caller. It does not look for an
// existing entry, because a passenger with two tickets has two.
TPnrResPassengerAmount &TParloGetReservation::AddPassengerAmount(TPnrReservation &Target,
                                                                 const TPnrPassenger &Passenger)
{
    TPnrResPassengerAmount &e = *Target.ResPassengerAmounts.Add();
    e.LNameNo = Passenger.LNameNo;
    e.FNameNo = Passenger.FNameNo;
    e.AbsNameNo = Passenger.AbsNameNo;
    e.FName = Passenger.FirstName;
    e.LName = Passenger.LastName;
    e.PassType = Passenger.PassType;
    return e;
}

// Chooses one passenger in three steps: the name reference of the linked accounting line, then
// NameText, then the first passenger on the card. The choice is added to both the reservation's
// amounts and the given provider. With no passengers on the card nothing is added.
void TParloGetReservation::AddOnePassenger(TPnrProvider &ForProvider, const QString &NameText)
{
    TPnrPassenger *taken = nullptr;
    qint32 f = 0, l = 0;
    LineNameReference(LinkedAccountingLine, f, l);
    // LNameNo is 0 when the line has no complete reference, so only a full one such as 1.1 is
    // looked up.
    if (l != 0)
        taken = FindPassenger(f, l);
    if (!taken && !NameText.isEmpty()) {
        QString last, first;
        if (const qsizetype slash = NameText.indexOf(u'/'); slash >= 0) {
            last = TParsePNRFuncs::CapitalizeName(NameText.left(slash));
            const QString rest = NameText.mid(slash + 1);
            // The title is removed only if a blank follows the slash: "SMITH/JOHN MR" loses it, a
            // single word is kept as it is.
            first = TParsePNRFuncs::CapitalizeName(rest.contains(u' ') ? TParsePNRFuncs::StripNameTitle(rest) : rest);
        } else {
            const qsizetype blank = NameText.indexOf(u' ');
            // Without a slash the first word is the last name. "SMITH JOHN" has one blank and
            // keeps its rest unchanged; "SMITH JOHN MR" has two, so the title is stripped.
            last = TParsePNRFuncs::CapitalizeName(blank < 0 ? NameText : NameText.left(blank));
            if (blank >= 0) {
                const QString rest = NameText.mid(blank + 1);
                first = TParsePNRFuncs::CapitalizeName(NameText.count(u' ') >= 2 ? TParsePNRFuncs::StripNameTitle(rest)
                                                                                 : rest);
            }
        }
        // Works only because both sides went through the same capitalization and title removal; a
        // change in ReadPassengers has to be made here too.
        for (const auto &p : Rescard->Passengers)
            if (p->FirstName == first && p->LastName == last) {
                taken = p.get();
                break;
            }
    }
    if (!taken && Rescard->Passengers.Count() > 0)
        taken = Rescard->Passengers.Items(0);
    if (!taken)
        return;
    AddPassengerAmount(*Reservation, *taken);
    AddProviderPassenger(ForProvider, taken->LNameNo, taken->FNameNo, QString(), QString());
}

void TParloGetReservation::AddAllPassengers(TPnrProvider &ForProvider)
{
    for (const auto &p : Rescard->Passengers) {
        AddPassengerAmount(*Reservation, *p);
        AddProviderPassenger(ForProvider, p->LNameNo, p->FNameNo, QString(), QString());
    }
}

// A passenger already on the provider is skipped, keeping the first seat and fare basis. Class and
// status are copied from the provider at this moment, so they have to be set before the call.
void TParloGetReservation::AddProviderPassenger(TPnrProvider &ForProvider, qint32 LNameNo, qint32 FNameNo,
                                                const QString &SeatNo, const QString &FareBasis)
{
    for (const auto &a : ForProvider.ARPassengers)
        if (a->LNameNo == LNameNo && a->FNameNo == FNameNo)
            return;
    TPnrARProvPassenger &a = *ForProvider.ARPassengers.Add();
    a.LNameNo = LNameNo;
    a.FNameNo = FNameNo;
    a.SeatNo = SeatNo;
    a.FareBasis = FareBasis;
    a.ClassOfService = ForProvider.ClassOfService;
    a.ClassCode = ForProvider.ClassCode;
    a.Status = ForProvider.Status;
}

// Unlike AddAllPassengers it leaves the reservation's amounts alone, for a provider whose
// reservation already has its passenger entries.
void TParloGetReservation::AddAllProviderPassengers(TPnrProvider &ForProvider) const
{
    for (const auto &p : Rescard->Passengers)
        AddProviderPassenger(ForProvider, p->LNameNo, p->FNameNo, QString(), QString());
}

// Gives an empty string when no reserved seat carries this passenger's name number.
QString TParloGetReservation::SeatOf(const QDomNode &Node, qint32 LNameNo, qint32 FNameNo)
{
    for (const QDomElement &seat : SelectList(Node, Str("Seats/PreReservedSeats/PreReservedSeat"))) {
        qint32 f = 0, l = 0;
        SplitNameReference(GetNodeText(seat, Str("NameNumber")), f, l);
        if (f == FNameNo && l == LNameNo)
            return GetNodeText(seat, Str("SeatNumber"));
    }
    return {};
}

// Overwrites seat and fare basis of all the provider's passengers. One without a seat under Node
// ends up with an empty seat number.
void TParloGetReservation::AssignSeats(TPnrProvider &ForProvider, const QDomNode &Node, const QString &FareBasis)
{
    for (const auto &a : ForProvider.ARPassengers) {
        a->SeatNo = SeatOf(Node, a->LNameNo, a->FNameNo);
        a->FareBasis = FareBasis;
    }
}

void TParloGetReservation::AddSegmentRemarks(TPnrProvider &ForProvider, const QString &Sequence) const
{
    // Only the first remark for the segment is used. The attribute must exist as well, because a
    // missing one reads as empty and would match an empty Sequence.
    for (const QDomElement &remark : SelectList(ReservationNode, Str("Remarks/Remark")))
        if (remark.attribute(Str("segmentNumber")) == Sequence && remark.hasAttribute(Str("segmentNumber"))) {
            AppendRemark(ForProvider.InvoiceRemarks, GetNodeText(remark, Str("RemarkLines/RemarkLine/Text")));
            return;
        }
}

void TParloGetReservation::AddProviderSegment(TPnrProvider &ForProvider)
{
    TParsePNRFuncs::AddProviderSegment(ForProvider);
}

qint32 TParloGetReservation::DistinctPassengers(const TPnrReservation &Target)
{
    QSet<QPair<qint32, qint32>> refs;
    for (const auto &e : Target.ResPassengerAmounts)
        refs.insert({e->FNameNo, e->LNameNo});
    return qint32(refs.size());
}

// Replaces AgentRemarks instead of appending, so it has to run before other agent remarks are
// added.
void TParloGetReservation::SetStatus(TPnrReservation &Target, const QString &Code) const
{
    Target.Status = TParsePNRFuncs::StatusWord(Code);
    Target.AgentRemarks = QStringLiteral("Status: ") + Code + u' ' + TParsePNRFuncs::StatusDescription(Code);
}

// Sets the values that do not depend on the segment. IssuedThroughARC starts as N; service fees
// and the accounting pass turn it to Y.
void TParloGetReservation::InitReservation(TPnrReservation &Target, int Type) const
{
    Target.ResType = Type;
    Target.RecordLocator = Rescard->RecordLocator;
    Target.ResDate = Settings.RecordDate;
    Target.InvoiceOutsideQMP = Settings.DefaultInvOutOfQMP ? Str("Y") : Str("N");
    Target.SourceOfBooking = Str("Parlo");
    Target.IssuedThroughARC = Str("N");
}

// The common build and the base operations.

void TParloGetReservation::ParseReservation()
{
    // The common build: it adds a reservation with one provider to the card, then fills both
    // through the virtual steps. Subclasses call it first and adjust the result, because
    // Reservation and Provider are set here.
    Reservation = Rescard->Reservations.Add();
    Provider = Reservation->Providers.Add();
    TPnrReservation &r = *Reservation;
    TPnrProvider &p = *Provider;
    InitReservation(r, ResType);
    r.VendorNo = -1;
    r.VendorCode = GetVendorCode();
    r.NoOfPax = 1;
    r.ConfirmationNumber = GetConfirmationNumber();
    // A service fee from the accounting pass has no GeneralNode and so gets no status.
    if (!GeneralNode.isNull()) {
        r.BookingStatus = GetAttributeValue(TXmlNodePath::SelectSingleNode(GeneralNode, Str("Line")), Str("Status"));
        // Some segments carry the status in an element instead of the Line attribute.
        if (r.BookingStatus.isEmpty())
            r.BookingStatus = GetNodeText(GeneralNode, Str("LineStatus"));
        SetStatus(r, r.BookingStatus);
    }
    p.ProviderType = ResType;
    p.Status = r.Status;
    p.ServiceProviderCode = r.VendorCode;
    p.ServiceProviderName = r.VendorName;
    const QString start = GetNodeText(GeneralNode, Str("DateTime"));
    const QString end = GetNodeText(GeneralNode, Str("ArrivalDateTime"));
    // An empty date gives 0, while an unreadable one throws out of the build.
    p.StartDate = ParseDateTime(start);
    p.StartTime = PnrDates::FromTime(TParsePNRFuncs::ParseTime(start));
    p.EndDate = ParseDateTime(end);
    p.EndTime = PnrDates::FromTime(TParsePNRFuncs::ParseTime(end));
    p.Description = GetNodeText(GeneralNode, Str("Text"));
    // Passengers come before amounts, since an override of the amount step may write to the
    // entries created here.
    ParseReservationPassengers(GeneralNode, p, Rescard->Passengers);
    SetReservationFareTaxesCommission();
    // Counted from the entries just made. A subclass with a stated party size overwrites it after
    // this build.
    r.NoOfPax = DistinctPassengers(r);
}

// The accounting line's vendor wins; the segment's Vendor element is asked only when the line is
// missing or has no code.
QString TParloGetReservation::GetVendorCode()
{
    QString code = GetNodeText(LinkedAccountingLine, Str("AccountingVendorCode"));
    if (code.isEmpty() && !GeneralNode.isNull())
        code = GetAttributeValue(TXmlNodePath::SelectSingleNode(GeneralNode, Str("Vendor")), Str("Code"));
    return code;
}

// The document number of the accounting line wins over the segment's own confirmation number.
QString TParloGetReservation::GetConfirmationNumber()
{
    QString number = GetNodeText(LinkedAccountingLine, Str("DocumentNumber"));
    if (number.isEmpty())
        number = GetNodeText(GeneralNode, Str("ConfirmationNumber"));
    return number;
}

// Copies the linked line's amounts to the totals. Without a line the totals stay untouched, and
// without commission data so does the commission.
void TParloGetReservation::SetReservationFareTaxesCommission()
{
    if (LinkedAccountingLine.isNull())
        return;
    const TLineAmounts a = ReadLineAmounts(LinkedAccountingLine);
    TPnrReservation &r = *Reservation;
    r.TotalBase = a.Base;
    r.TotalTax = a.TaxAmount;
    if (a.HasCommission)
        r.SetCommissionAmountAndRate(a.Commission, a.CommissionRate);
    r.TotalClientGST = a.GST;
    r.TotalTax1 = a.Tax1;
    r.TotalTax2 = a.Tax2;
    r.TotalTax3 = a.Tax3;
    r.TotalTax4 = a.Tax4;
}

void TParloGetReservation::ParseReservationPassengers(const QDomElement &, TPnrProvider &Provider,
                                                      TPnrPassengerList &)
{
    AddOnePassenger(Provider, QString());
}

// Accounting lines.

QList<QDomElement> TParloGetReservation::AccountingLines() const
{
    return SelectList(ReservationNode, Str("AccountingLines/AccountingLine"));
}

// Reads a line's amounts once for all uses. HasCommission records whether either commission field
// was present, so a stated zero differs from none given.
TParloGetReservation::TLineAmounts TParloGetReservation::ReadLineAmounts(const QDomElement &Line) const
{
    TLineAmounts a;
    const QString commission = GetNodeText(Line, Str("CommissionAmount"));
    const QString percent = GetNodeText(Line, Str("CommissionPercentage"));
    a.HasCommission = !commission.isEmpty() || !percent.isEmpty();
    a.Commission = TParsePNRFuncs::AmountToCents(commission);
    // Read as a percent, so "10", "10.00" and "10.5" are all hundredths.
    a.CommissionRate = TParsePNRFuncs::PercentToRate(percent);
    a.Base = TParsePNRFuncs::AmountToCents(GetNodeText(Line, Str("BaseFare")));
    a.TaxAmount = TParsePNRFuncs::AmountToCents(GetNodeText(Line, Str("TaxAmount")));
    a.GST = TParsePNRFuncs::AmountToCents(GetNodeText(Line, Str("GSTAmount")));
    // The surcharge code decides which slot also receives the tax amount. TaxAmount itself stays
    // set, and a GST code replaces the separately read GST.
    switch (Routines().AssignTaxByCode(GetNodeText(Line, Str("TaxSurchargeCode2")))) {
    case TParsePNRFuncs::TTaxSlot::GST: a.GST = a.TaxAmount; break;
    case TParsePNRFuncs::TTaxSlot::Tax1: a.Tax1 = a.TaxAmount; break;
    case TParsePNRFuncs::TTaxSlot::Tax2: a.Tax2 = a.TaxAmount; break;
    case TParsePNRFuncs::TTaxSlot::Tax3: a.Tax3 = a.TaxAmount; break;
    case TParsePNRFuncs::TTaxSlot::Tax4: a.Tax4 = a.TaxAmount; break;
    }
    return a;
}

void TParloGetReservation::LineNameReference(const QDomElement &Line, qint32 &FNameNo, qint32 &LNameNo)
{
    // The reference is the leading run of digits and points ("1.1SMITH/JOHN"
    // gives 1.1, and so does "1.1" alone).
    const QString name = GetNodeText(Line, Str("PassengerName"));
    // A name without leading digits leaves the run empty and gives 0 and 0, which AddOnePassenger
    // takes as no reference.
    qsizetype end = 0;
    while (end < name.size() && (name.at(end) == u'.' || (name.at(end).unicode() >= '0' && name.at(end).unicode() <= '9')))
        ++end;
    SplitNameReference(name.left(end), FNameNo, LNameNo);
}

// Replaces the entry's amounts, for the first line of a ticket. Commission is written only when
// the line states one.
void TParloGetReservation::SetEntryFromLine(TPnrResPassengerAmount &Entry, const TLineAmounts &Line)
{
    Entry.Base = Line.Base;
    Entry.Tax = Line.EntryTax();
    Entry.Tax1 = Line.Tax1;
    Entry.Tax2 = Line.Tax2;
    Entry.Tax3 = Line.Tax3;
    Entry.Tax4 = Line.Tax4;
    if (Line.HasCommission) {
        Entry.SetCommissionAmountAndRate(Line.Commission, Line.CommissionRate);
        Entry.HasComm = true;
    }
    Entry.ClientGST = Line.GST;
}

// Adds a further line of the same ticket. The commission amounts are summed, while CommRate keeps
// its earlier value.
void TParloGetReservation::AddLineToEntry(TPnrResPassengerAmount &Entry, const TLineAmounts &Line)
{
    Entry.Base = Money::Add(Entry.Base, Line.Base);
    Entry.Tax = Money::Add(Entry.Tax, Line.EntryTax());
    Entry.Tax1 = Money::Add(Entry.Tax1, Line.Tax1);
    Entry.Tax2 = Money::Add(Entry.Tax2, Line.Tax2);
    Entry.Tax3 = Money::Add(Entry.Tax3, Line.Tax3);
    Entry.Tax4 = Money::Add(Entry.Tax4, Line.Tax4);
    Entry.Comm = Money::Add(Entry.Comm, Line.Commission);
    Entry.ClientGST = Money::Add(Entry.ClientGST, Line.GST);
    if (Line.HasCommission)
        Entry.HasComm = true;
}

// The tax is a separate parameter so that the caller decides which of the line's tax figures
// counts.
void TParloGetReservation::AddAmountsToTotals(TPnrReservation &Target, const TLineAmounts &Line, qint64 Tax)
{
    // Amounts add with the money routines: a sum past 64 bits ends the parse
    // with an error instead of wrapping.
    Target.TotalBase = Money::Add(Target.TotalBase, Line.Base);
    Target.TotalTax = Money::Add(Target.TotalTax, Tax);
    Target.TotalClientGST = Money::Add(Target.TotalClientGST, Line.GST);
    Target.TotalTax1 = Money::Add(Target.TotalTax1, Line.Tax1);
    Target.TotalTax2 = Money::Add(Target.TotalTax2, Line.Tax2);
    Target.TotalTax3 = Money::Add(Target.TotalTax3, Line.Tax3);
    Target.TotalTax4 = Money::Add(Target.TotalTax4, Line.Tax4);
}

// The commission is stored as a sum with rate 0, since the added lines may have different rates. A
// sum that is not above 0 leaves the stored commission as it was.
void TParloGetReservation::AddLineToTotals(TPnrReservation &Target, const TLineAmounts &Line)
{
    AddAmountsToTotals(Target, Line, Line.EntryTax());
    const qint64 commission = Money::Add(Target.TotalCommission, Line.Commission);
    if (commission > 0)
        Target.SetCommissionAmountAndRate(commission, 0);
}

// Applies the record's accounting lines in document order. XD and XB lines become service fee
// reservations of their own; the others change the air reservations, either per passenger (ONE,
// PER) or as a whole (ALL).
void TParloGetReservation::ParseAccountingLines()
{
    for (const QDomElement &line : AccountingLines()) {
        const QString fareApplication = GetNodeText(line, Str("FareApplication"));
        const QString designator = GetNodeText(line, Str("AirlineDesignator"));
        const TLineAmounts amounts = ReadLineAmounts(line);
        if (designator == QLatin1String("XD") || designator == QLatin1String("XB")) {
            TMiscReservation fee(Settings, *Rescard, ReservationNode);
            // The fee has no segment, so the line is its only source, and ResType is set directly
            // because Classify is not involved.
            fee.LinkedAccountingLine = line;
            fee.ResType = TPnrReservation::rtServiceFee;
            fee.ParseReservation();
            // A fee line does not touch air reservations, and the list it was just added to is not
            // being looped over here.
            continue;
        }
        for (const auto &r : Rescard->Reservations) {
            if (r->ResType != TPnrReservation::rtAir)
                continue;
            r->IssuedThroughARC = Str("Y");
            if (fareApplication == QLatin1String("ONE") || fareApplication == QLatin1String("PER")) {
                ApplyLineToPassenger(*r, line, amounts);
            } else if (fareApplication == QLatin1String("ALL")) {
                // An ALL line replaces the totals instead of adding to them. The amounts can be
                // given to a passenger entry only when there is exactly one.
                if (!designator.isEmpty() && designator == r->ValidatingCarrier) {
                    r->TotalBase = amounts.Base;
                    r->TotalTax = amounts.TaxAmount;
                    if (amounts.HasCommission)
                        r->SetCommissionAmountAndRate(amounts.Commission, amounts.CommissionRate);
                    r->TotalClientGST = amounts.GST;
                    r->TotalTax1 = amounts.Tax1;
                    r->TotalTax2 = amounts.Tax2;
                    r->TotalTax3 = amounts.Tax3;
                    r->TotalTax4 = amounts.Tax4;
                    if (r->ResPassengerAmounts.Count() == 1)
                        SetEntryFromLine(*r->ResPassengerAmounts.Items(0), amounts);
                }
            }
            // Lines may have added entries, so the count is renewed. A reservation without entries
            // keeps the count it had.
            if (r->ResPassengerAmounts.Count() > 0)
                r->NoOfPax = DistinctPassengers(*r);
        }
    }
}

// Books a line on every passenger it matches, by ticket number. If 1.1 has no ticket, document 111
// with base 10000 fills the entry; a second line for 111 with base 500 raises it to 10500;
// document 222 then gets an entry of its own.
void TParloGetReservation::ApplyLineToPassenger(TPnrReservation &Air, const QDomElement &Line,
                                                const TLineAmounts &Amounts)
{
    qint32 f = 0, l = 0;
    LineNameReference(Line, f, l);
    const QString nameText = GetNodeText(Line, Str("PassengerName"));
    const QString document = GetNodeText(Line, Str("DocumentNumber"));
    const QString designator = GetNodeText(Line, Str("AirlineDesignator"));
    qint32 conjunctions = IntOrZero(GetNodeText(Line, Str("NumberOfConjunctedDocuments")));
    // A missing or zero count means a single document, which the test for a new ticket below
    // relies on.
    if (conjunctions == 0)
        conjunctions = 1;
    // The line belongs only to the reservation validated by its own carrier.
    if (Air.ValidatingCarrier != designator)
        return;
    for (const auto &p : Rescard->Passengers) {
        // A passenger matches by name reference or by "LAST FIRST" in capitals anywhere in the
        // name text. The text must not be empty, and the loop goes on after a match.
        const bool matches = (p->FNameNo == f && p->LNameNo == l) ||
                             (!nameText.isEmpty() && nameText.contains((p->LastName + u' ' + p->FirstName).toUpper()));
        if (!matches)
            continue;
        TPnrResPassengerAmount *entry = nullptr;
        for (const auto &e : Air.ResPassengerAmounts)
            if (e->FNameNo == p->FNameNo && e->LNameNo == p->LNameNo) {
                entry = e.get();
                break;
            }
        bool newEntry = entry == nullptr;
        if (entry) {
            // An entry without a ticket number has not been issued yet, so this line sets its
            // amounts instead of adding to them.
            if (entry->TicketNo.isEmpty()) {
                entry->TicketNo = document;
                SetEntryFromLine(*entry, Amounts);
                AddLineToTotals(Air, Amounts);
                entry->FromAC = true;
            } else if (entry->TicketNo == document) {
                // Amounts are added only to entries filled by this pass; a ticket number that was
                // there before keeps its amounts.
                if (entry->FromAC) {
                    AddLineToEntry(*entry, Amounts);
                    AddLineToTotals(Air, Amounts);
                }
            } else if (conjunctions == 1) {
                // A different number on a single document is another ticket of the same passenger.
                newEntry = true;
            } else {
                // With several conjuncted documents the number only marks the end of the ticket
                // range, and no amounts are booked.
                entry->EndTicketNo = document;
            }
        }
        if (newEntry) {
            // The entry and the reservation's totals are raised together, as in the cases above,
            // so that the two stay in step.
            TPnrResPassengerAmount &e = AddPassengerAmount(Air, *p);
            e.TicketNo = document;
            e.FromAC = true;
            SetEntryFromLine(e, Amounts);
            AddLineToTotals(Air, Amounts);
        }
    }
}
