/*
 * Reads the tab-separated text of an interface record into nested datasets: invoices, their
 * bookings, and the agents, segments, taxes and UDIDs of each booking. The column tables drive
 * both halves of the work: AddDetailFieldDefs creates the dataset columns from them, and ReadText
 * fills the same columns from numbered fields of a line. The first field of a line tells its kind,
 * and each detail line goes to the invoice or booking appended last. Address lines come before the
 * line they belong to and are held until it arrives.
 */
#include "interface/server/TInterfaceRecordReader.h"

#include "foundation/dataset/VeskoFieldDefs.h"
#include "interface/server/TInterfaceRecordText.h"
#include "foundation/text/ParseStr.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <span>

namespace
{
// How a field's text becomes the column's value.
enum class TRead {
    Text,       // unchanged
    Whole,      // 32-bit whole number
    WholeOrNull, // 32-bit whole number, null when the field is empty
    Amount,     // 64-bit cents
    NonZero,    // 64-bit, null when 0
    Date,       // null when empty
    ZeroDate,   // the zero date when empty
    Flag,       // true when the whole number is 1
    DateTime    // date of this field, time of the next
};

// Ties a dataset column to its place in a line. Field counts from 1, and field 1 is the line's
// kind, so values start at 2. Size matters for Text columns only.
struct TColumn
{
    const char *Name;
    TRead Read;
    int Size;
    int Field; // 0: not read from the line
};

// The entries follow the order of the dataset's columns, not of the line: AgentID reads field 14
// and InvoiceType field 12, both at the end. The columns from ClientAddress1 to ClientEmail have
// no field here and get their values from a held client address line, if there was one.
constexpr TColumn kInvoice[] = {
    {"InvoiceNumber", TRead::NonZero, 0, 2},
    {"Group", TRead::Text, 10, 3},
    {"IssueDate", TRead::Date, 0, 4},
    {"ClientName", TRead::Text, 40, 5},
    {"ClientID", TRead::Text, 10, 6},
    {"FormOfPayment", TRead::Text, 40, 7},
    {"PNRID", TRead::Text, 6, 8},
    {"ARCBSPNo", TRead::Text, 8, 9},
    {"PCC", TRead::Text, 4, 10},
    {"Branch", TRead::Whole, 0, 11},
    {"Remarks", TRead::Text, 250, 13},
    {"VoidItinIndicator", TRead::Text, 1, 15},
    {"PNRCreationDate", TRead::Date, 0, 16},
    {"ReceivedByResCardNo", TRead::Text, 10, 17},
    {"ICCode", TRead::Text, 10, 18},
    {"PartPayAmount", TRead::Whole, 0, 19},
    {"MarketID", TRead::Text, 10, 20},
    {"ClientAddress1", TRead::Text, 50, 0},
    {"ClientAddress2", TRead::Text, 50, 0},
    {"ClientCity", TRead::Text, 50, 0},
    {"ClientStateProvince", TRead::Text, 20, 0},
    {"ClientZipPostalCode", TRead::Text, 20, 0},
    {"ClientPhone", TRead::Text, 80, 0},
    {"ClientFax", TRead::Text, 80, 0},
    {"ClientEmail", TRead::Text, 80, 0},
    {"AgentID", TRead::Text, 10, 14},
    {"InvoiceType", TRead::WholeOrNull, 0, 12},
};

// The client address line's fields 2 to 10, over the header's.
constexpr TColumn kClientAddress[] = {
    {"ClientName", TRead::Text, 40, 2},          {"ClientAddress1", TRead::Text, 50, 3},
    {"ClientAddress2", TRead::Text, 50, 4},      {"ClientCity", TRead::Text, 50, 5},
    {"ClientStateProvince", TRead::Text, 20, 6}, {"ClientZipPostalCode", TRead::Text, 20, 7},
    {"ClientPhone", TRead::Text, 80, 8},         {"ClientFax", TRead::Text, 80, 9},
    {"ClientEmail", TRead::Text, 80, 10},
};

// The field numbers do not run in step with the entries: AirlineNo reads 28 before
// ValidatingCarrier reads 27, and ChainCode takes 60 from the middle of the list. An inserted
// entry therefore does not shift the others. The columns from VendorAddress1 to VendorEmail are
// filled through kVendorAddress.
constexpr TColumn kBooking[] = {
    {"SubmitTo", TRead::Whole, 0, 2},
    {"TravelType", TRead::Text, 10, 3},
    {"PassengerName", TRead::Text, 80, 4},
    {"Department", TRead::Text, 25, 5},
    {"Itinerary", TRead::Text, 128, 6},
    {"StartDate", TRead::Date, 0, 7},
    {"EndDate", TRead::Date, 0, 8},
    {"TotalFare", TRead::Amount, 0, 9},
    {"BaseFare", TRead::Amount, 0, 10},
    {"Tax1", TRead::Amount, 0, 11},
    {"Tax2", TRead::Amount, 0, 12},
    {"Tax3", TRead::Amount, 0, 13},
    {"Tax4", TRead::Amount, 0, 14},
    {"CommRate", TRead::Whole, 0, 15},
    {"CommAmount", TRead::Amount, 0, 16},
    {"HighFare", TRead::Amount, 0, 17},
    {"LowFare", TRead::Amount, 0, 18},
    {"FaceValue", TRead::Amount, 0, 19},
    {"FareCode", TRead::Text, 2, 20},
    {"ClientFormOfPayment", TRead::Text, 40, 21},
    {"VendorFormOfPayment", TRead::Text, 40, 22},
    {"ClientRemarks", TRead::Text, 250, 23},
    {"VendorRemarks", TRead::Text, 250, 24},
    {"TicketNumber", TRead::Text, 10, 25},
    {"TicketConjs", TRead::Whole, 0, 26},
    {"AirlineNo", TRead::Text, 4, 28},
    {"ValidatingCarrier", TRead::Text, 2, 27},
    {"InternationalIndicator", TRead::Text, 1, 29},
    {"OriginalTicketNumber", TRead::Text, 10, 30},
    {"ConfirmationNumber", TRead::Text, 40, 31},
    {"VendorName", TRead::Text, 80, 32},
    {"VendorId", TRead::Text, 40, 33},
    {"NumberOfPassengers", TRead::Whole, 0, 34},
    {"NumberOfRoomsCars", TRead::Whole, 0, 35},
    {"CarHotelType", TRead::Text, 10, 36},
    {"ChainCode", TRead::Text, 10, 60},
    {"HotelPropertyCode", TRead::Text, 5, 0},
    {"FinalPayAmount", TRead::Amount, 0, 37},
    {"FinalPayCommAmount", TRead::Amount, 0, 38},
    {"FinalPayDueDate", TRead::ZeroDate, 0, 39},
    {"DatePayable", TRead::ZeroDate, 0, 40},
    {"ClientPayMethod", TRead::Whole, 0, 41},
    {"GSTIndicator", TRead::Text, 1, 42},
    {"TicketType", TRead::Whole, 0, 43},
    {"TravelCategory", TRead::Whole, 0, 44},
    {"ETicketIndicator", TRead::Flag, 0, 45},
    {"TicketDesignator", TRead::Text, 25, 46},
    {"TourCode", TRead::Text, 25, 47},
    {"CurrencyCode", TRead::Text, 3, 48},
    {"ForeignFare", TRead::Amount, 0, 49},
    {"ClientPayBankAcct", TRead::Whole, 0, 50},
    {"HostCode", TRead::Text, 10, 51},
    {"ClientGST", TRead::Amount, 0, 55},
    {"GSTOnComm", TRead::Amount, 0, 52},
    {"QSTOnComm", TRead::Amount, 0, 53},
    {"GSTOnCommRate", TRead::Whole, 0, 57},
    {"QSTOnCommRate", TRead::Whole, 0, 58},
    {"RecordLocator", TRead::Text, 6, 54},
    {"VendorAddress1", TRead::Text, 50, 0},
    {"VendorAddress2", TRead::Text, 50, 0},
    {"VendorCity", TRead::Text, 50, 0},
    {"VendorStateProvince", TRead::Text, 20, 0},
    {"VendorZipPostalCode", TRead::Text, 20, 0},
    {"VendorPhone", TRead::Text, 80, 0},
    {"VendorFax", TRead::Text, 80, 0},
    {"VendorEmail", TRead::Text, 80, 0},
};

// The vendor address line's fields 2 to 10, over the booking's.
constexpr TColumn kVendorAddress[] = {
    {"VendorName", TRead::Text, 80, 2},          {"VendorAddress1", TRead::Text, 50, 3},
    {"VendorAddress2", TRead::Text, 50, 4},      {"VendorCity", TRead::Text, 50, 5},
    {"VendorStateProvince", TRead::Text, 20, 6}, {"VendorZipPostalCode", TRead::Text, 20, 7},
    {"VendorPhone", TRead::Text, 80, 8},         {"VendorFax", TRead::Text, 80, 9},
    {"VendorEmail", TRead::Text, 80, 10},
};

constexpr TColumn kAgent[] = {
    {"AgentId", TRead::Text, 10, 2}, {"Status", TRead::Text, 1, 3},    {"Amount", TRead::Amount, 0, 4},
    {"Rate", TRead::Whole, 0, 5},    {"Remarks", TRead::Text, 250, 6}, {"Action", TRead::Text, 1, 7},
};

// A DateTime entry takes two fields, its own and the next. Departure uses 4 and 5 and arrival 6
// and 7, which is why 5 and 7 appear in no entry.
constexpr TColumn kSegment[] = {
    {"ConnectionIndicator", TRead::Text, 1, 2}, {"FlightNumber", TRead::Text, 4, 3},
    {"DepartDateTime", TRead::DateTime, 0, 4},  {"ArriveDateTime", TRead::DateTime, 0, 6},
    {"FlownCarrier", TRead::Text, 3, 8},        {"PFCAmount", TRead::Whole, 0, 9},
    {"ClassOfService", TRead::Text, 1, 10},     {"TicketDesignator", TRead::Text, 15, 11},
    {"Mileage", TRead::Whole, 0, 12},
};

constexpr TColumn kTaxDetail[] = {{"Code", TRead::Text, 21, 2}, {"Amount", TRead::Amount, 0, 3}};
constexpr TColumn kUDID[] = {{"UDIDNo", TRead::Whole, 0, 2}, {"Value", TRead::Text, 40, 3}};

// The platform's zero date, where an empty date must still be a date.
const QDateTime kZeroDate(QDate(1899, 12, 30), QTime(0, 0));

TFieldType TypeOf(TRead Read)
{
    switch (Read) {
    case TRead::Text:
        return ftString;
    case TRead::Whole:
    case TRead::WholeOrNull:
        return ftInteger;
    case TRead::Amount:
    case TRead::NonZero:
        return ftLargeint;
    case TRead::Flag:
        return ftBoolean;
    // Covers Date, ZeroDate and DateTime, which differ only in how Write treats an empty or
    // unreadable value.
    default:
        return ftDateTime;
    }
}

void AddColumns(TVeskoFieldDefs &Defs, std::span<const TColumn> Columns)
{
    for (const TColumn &c : Columns) {
        // Text columns take their own path because they need a length; the other types follow from
        // the way the field is read.
        if (c.Read == TRead::Text)
            Defs.AddString(QString::fromLatin1(c.Name), c.Size);
        else
            Defs.Add(QString::fromLatin1(c.Name), TypeOf(c.Read));
    }
}

// Fills the row that is being appended, without posting it. Whatever it does not set stays as it
// was, which lets AppendRow call it twice for one row with different column tables.
void Write(const Misc::ParseStr &Line, TClientDataSet &Rows, std::span<const TColumn> Columns)
{
    for (const TColumn &c : Columns) {
        // Columns without a field are left untouched here, so they remain null unless a second
        // call with another table sets them.
        if (c.Field == 0)
            continue;
        const QByteArray text = Line.GetField(c.Field);
        TField *f = Rows.FieldByName(QString::fromLatin1(c.Name));
        switch (c.Read) {
        case TRead::Text:
            f->SetAsString(TInterfaceRecordText::Text(text));
            break;
        case TRead::Whole:
            f->SetAsInteger(TInterfaceRecordText::WholeNumber(text));
            break;
        case TRead::WholeOrNull:
            // An empty field must not turn into 0, since 0 is a valid invoice type.
            if (!text.isEmpty())
                f->SetAsInteger(TInterfaceRecordText::WholeNumber(text));
            break;
        case TRead::Amount:
            f->SetAsLargeInt(TInterfaceRecordText::Amount(text));
            break;
        case TRead::NonZero:
            // A 0 is not stored, so an invoice without a number has a null there and not the
            // number 0.
            if (const qint64 v = TInterfaceRecordText::Amount(text))
                f->SetAsLargeInt(v);
            break;
        case TRead::Date:
            // Both an empty field and one that gives no valid date leave the column null.
            if (!text.isEmpty()) {
                const QDate d = TInterfaceRecordText::Date(text);
                if (d.isValid())
                    f->SetAsDateTime(QDateTime(d, QTime(0, 0)));
            }
            break;
        case TRead::ZeroDate: {
            const QDate d = TInterfaceRecordText::Date(text);
            // Unlike Date, this sets the column in each case, so a final payment without a due
            // date holds 1899-12-30 and not null.
            f->SetAsDateTime(d.isValid() ? QDateTime(d, QTime(0, 0)) : kZeroDate);
            break;
        }
        case TRead::Flag:
            // Only the number 1 means true; 0 and 2 are both false.
            f->SetAsBoolean(TInterfaceRecordText::WholeNumber(text) == 1);
            break;
        case TRead::DateTime: {
            // The date and the time are passed on together, and if they make no valid moment the
            // zero date is stored.
            const QDateTime at = TInterfaceRecordText::DateTime(text, Line.GetField(c.Field + 1));
            f->SetAsDateTime(at.isValid() ? at : kZeroDate);
            break;
        }
        }
    }
}

// Gives the nested dataset of the row Rows stands on, so the parent must be on the right row
// before the call. The cast is unchecked: Name has to be one of the columns made with AddChild.
TClientDataSet &NestedOf(TClientDataSet &Rows, const char *Name)
{
    return *static_cast<TDataSetField *>(Rows.FieldByName(QString::fromLatin1(Name)))->NestedDataSet();
}

// Appends one row to Rows filled from Line (and from Held over it, when a
// held address line belongs to it), and posts it.
void AppendRow(TClientDataSet &Rows, const Misc::ParseStr &Line, std::span<const TColumn> Columns,
               QByteArray *Held = nullptr, std::span<const TColumn> HeldColumns = {})
{
    Rows.Append();
    Write(Line, Rows, Columns);
    // Null means that no line is held; an empty but non-null one still counts as held.
    if (Held && !Held->isNull()) {
        Misc::ParseStr held;
        held.Parse(*Held, QByteArrayLiteral("\t"));
        // Written second so that the address line wins: its field 2 replaces the ClientName or
        // VendorName just taken from the row's own line, even with an empty text. Held is then
        // cleared, so one address serves a single row.
        Write(held, Rows, HeldColumns);
        *Held = QByteArray();
    }
    // ReadText relies on Rows standing on this row afterwards, because the lines that follow are
    // added to its nested datasets.
    Rows.Post();
}
// A booking's agent, segment, tax or UDID line.
void AppendChildRow(TClientDataSet &Booking, const QByteArray &Kind, const Misc::ParseStr &Line)
{
    // The last branch takes any other kind as a UDID line, so the caller must let through only A,
    // S, T and U.
    if (Kind == "A")
        AppendRow(NestedOf(Booking, "Agent"), Line, kAgent);
    else if (Kind == "S")
        AppendRow(NestedOf(Booking, "Segment"), Line, kSegment);
    else if (Kind == "T")
        AppendRow(NestedOf(Booking, "TaxDetail"), Line, kTaxDetail);
    else
        AppendRow(NestedOf(Booking, "UDID"), Line, kUDID);
}
} // namespace

// Builds the nesting that ReadText fills: Invoice below the record, Booking below Invoice, and
// four child tables below Booking. The names given to AddChild must match those passed to
// NestedOf. The invoice definitions are returned, still owned by RecordDefs' tree as far as this
// method uses them, so a caller can go on working with them.
TVeskoFieldDefs *TInterfaceRecordReader::AddDetailFieldDefs(TVeskoFieldDefs &RecordDefs)
{
    TVeskoFieldDefs *invoice = RecordDefs.AddChild(QStringLiteral("Invoice"));
    RecordDefs.FindField(QStringLiteral("Invoice"))->Flags.Include(tffNoSelect);
    AddColumns(*invoice, kInvoice);
    TVeskoFieldDefs *booking = invoice->AddChild(QStringLiteral("Booking"));
    AddColumns(*booking, kBooking);
    AddColumns(*booking->AddChild(QStringLiteral("Agent")), kAgent);
    AddColumns(*booking->AddChild(QStringLiteral("Segment")), kSegment);
    AddColumns(*booking->AddChild(QStringLiteral("TaxDetail")), kTaxDetail);
    AddColumns(*booking->AddChild(QStringLiteral("UDID")), kUDID);
    return invoice;
}

// Appends to Invoice and keeps the rows already there. The kinds P, 0, V, 1, A, S, 1 in this order
// give one invoice with the client address and two bookings; the first has the vendor address, an
// agent and a segment, the second has none of them. Lines of an unknown kind are ignored.
void TInterfaceRecordReader::ReadText(const QByteArray &Text, TClientDataSet &Invoice)
{
    // Address lines wait for their header or booking line; what is left
    // held at the record's end belongs to nothing.
    QByteArray heldClient;
    QByteArray heldVendor;
    // These two flags tell whether this text has produced a parent row yet; rows already in
    // Invoice do not count.
    bool haveInvoice = false;
    bool haveBooking = false;
    Misc::ParseStr line;
    for (const QByteArray &text : TInterfaceRecordText::Lines(Text)) {
        line.Parse(text, QByteArrayLiteral("\t"));
        const QByteArray kind = line.GetField(1);
        if (kind == "0") {
            AppendRow(Invoice, line, kInvoice, &heldClient, kClientAddress);
            haveInvoice = true;
            // A new invoice has no bookings yet, so detail lines before its first booking line are
            // dropped.
            haveBooking = false;
        } else if (kind == "1") {
            // A booking line before any header has no invoice to go to. A vendor address held for
            // it is not used up and stays for the next booking that is appended.
            if (!haveInvoice)
                continue;
            AppendRow(NestedOf(Invoice, "Booking"), line, kBooking, &heldVendor, kVendorAddress);
            haveBooking = true;
        } else if (kind == "P") {
            // Null would mean "nothing held" to AppendRow, so the stored line is kept non-null. A
            // second address line before the header replaces the first.
            heldClient = text.isNull() ? QByteArray("") : text;
        } else if (kind == "V") {
            heldVendor = text.isNull() ? QByteArray("") : text;
        } else if (haveBooking && (kind == "A" || kind == "S" || kind == "T" || kind == "U")) {
            // Invoice stands on its latest row and the nested dataset on its latest booking, so
            // the detail lands there.
            AppendChildRow(NestedOf(Invoice, "Booking"), kind, line);
        }
    }
}
