/*
 * Builds the nested field definitions of one invoice record. Static tables give the plain columns
 * of the header, booking, segment and agent levels, and the functions add what a table row cannot
 * express: generated keys, relations to a parent's key and the agency link. AddHeader has to run
 * first, because the key it returns is what AddBookings and AddAttachments relate their
 * Invoice_LinkNo to; inside AddBookings the booking's key plays the same part for the levels below
 * it. TdmServerInvoice derives both its select lists and its insert, update and delete statements
 * from these definitions, so a column added here is read and written unless it is excluded there.
 */
#include "invoices/server/InvoiceRecordDefs.h"

#include "foundation/dataset/VeskoFieldDefs.h"
#include "platform/dataset/FieldDefs.h"

namespace
{
// One plain column of a level. Keys, relations and agency links are left out of the tables because
// they need their own calls.
struct TColumn
{
    const char *Name;
    TFieldType Type;
    // Used for ftString alone; the tables carry 0 for every other type.
    int Size;
};

// Adds a table's columns in table order. N is deduced from the array, so a table needs neither a
// count nor an end marker.
template <size_t N> void AddColumns(TVeskoFieldDefs &Defs, const TColumn (&Columns)[N])
{
    for (const TColumn &c : Columns) {
        const QString name = QString::fromLatin1(c.Name);
        // Strings need their length and so take another call: {"RecordLocator", ftString, 20}
        // becomes AddString with 20, while {"IssueDate", ftDateTime, 0} becomes Add with the type.
        if (c.Type == ftString)
            Defs.AddString(name, c.Size);
        else
            Defs.Add(name, c.Type);
    }
}

// ResCardNo is missing here on purpose of its source: it is no column of Invoice, and AddHeader
// adds it apart.
const TColumn kHeader[] = {
    {"Client_LinkNo", ftLargeint, 0},   {"IssueDate", ftDateTime, 0},        {"Branch_LinkNo", ftInteger, 0},
    {"RecordLocator", ftString, 20},    {"PayStatus_LinkCode", ftString, 1}, {"InvoiceType_LinkCode", ftString, 1},
    {"InvoiceNumber", ftLargeint, 0},   {"PartPayAmt", ftLargeint, 0},       {"InvoiceGroup", ftString, 128},
    {"ARC_LinkNo", ftInteger, 0},       {"PNRCreationDate", ftDateTime, 0},  {"ReceivedBy", ftString, 80},
    {"HomeHost_LinkNo", ftLargeint, 0}, {"ItinInvRemarks", ftMemo, 0},       {"MarketId", ftString, 10},
    {"AccountingRemarks", ftString, 1024}, {"Remarks", ftMemo, 0},
};

// The last six entries, from ClientPaymentNo on, are not stored with the booking. TdmServerInvoice
// lists the same names in kBookingComputed to keep them out of its generated statements, so a
// further computed column has to be entered in both places.
const TColumn kBooking[] = {
    {"Vendor_LinkNo", ftLargeint, 0},      {"CarDesc", ftString, 10},           {"DepartDate", ftDateTime, 0},
    {"FareCode", ftString, 6},             {"FinalPayDate", ftDateTime, 0},     {"NumberInParty", ftInteger, 0},
    {"NumberOfRooms", ftInteger, 0},       {"ResubmitDate", ftDateTime, 0},     {"ReturnDate", ftDateTime, 0},
    {"TicketType_LinkNo", ftInteger, 0},   {"TravelType_LinkNo", ftInteger, 0}, {"ValidAL", ftString, 3},
    {"OrigTicketNo", ftString, 10},        {"StartingTicketNo", ftString, 10},  {"EndingTicketNo", ftString, 10},
    {"IndexNo", ftInteger, 0},             {"FlownCarrier", ftString, 85},      {"Itinerary", ftString, 85},
    {"ClientPayStatus_LinkCode", ftString, 1}, {"VendorPayStatus_LinkCode", ftString, 1},
    {"Inter_LinkCode", ftString, 1},       {"SubmitTo_LinkCode", ftString, 1},  {"ClientPaidByCC", ftString, 1},
    {"ClientRemarks", ftString, 1024},     {"CommAmt", ftLargeint, 0},          {"CommRate", ftInteger, 0},
    {"ConfirmNo", ftString, 40},           {"FaceValue", ftLargeint, 0},        {"FinalPayAmt", ftLargeint, 0},
    {"FinalPayCommAmt", ftLargeint, 0},    {"GSTAmt", ftLargeint, 0},           {"HighFare", ftLargeint, 0},
    {"LowFare", ftLargeint, 0},            {"PassengerDept", ftString, 40},     {"PassengerName", ftString, 255},
    {"QSTAmt", ftLargeint, 0},             {"QSTRate", ftInteger, 0},           {"RemitAmount", ftLargeint, 0},
    {"Tax1Amt", ftLargeint, 0},            {"Tax2Amt", ftLargeint, 0},          {"Tax3Amt", ftLargeint, 0},
    {"Tax4Amt", ftLargeint, 0},            {"Tax1Rate", ftInteger, 0},          {"Tax2Rate", ftInteger, 0},
    {"Tax3Rate", ftInteger, 0},            {"Tax4Rate", ftInteger, 0},          {"TotalFare", ftLargeint, 0},
    {"VendorRemarks", ftString, 1024},     {"GSTRate", ftInteger, 0},           {"TourCode", ftString, 25},
    {"TicketDesig", ftString, 25},         {"ETicketInd", ftString, 1},         {"Reservation_LinkNo", ftLargeint, 0},
    {"QuorvelCCNo", ftString, 35},         {"ConvTotalFare", ftLargeint, 0},    {"ConvCommAmt", ftLargeint, 0},
    {"ConvTax1Amt", ftLargeint, 0},        {"ConvTax2Amt", ftLargeint, 0},      {"ConvTax3Amt", ftLargeint, 0},
    {"ConvTax4Amt", ftLargeint, 0},        {"ConvGSTAmt", ftLargeint, 0},       {"ConvQSTAmt", ftLargeint, 0},
    {"ConvFaceValue", ftLargeint, 0},      {"ConvRemitAmt", ftLargeint, 0},     {"ConvRate", ftInteger, 0},
    {"ConvCurrCode", ftString, 3},         {"CADDestCode", ftInteger, 0},       {"ClientGSTAmt", ftLargeint, 0},
    {"ClientGSTRate", ftInteger, 0},       {"HomeHost_LinkNo", ftLargeint, 0},  {"RecordLocator", ftString, 20},
    {"SplitCount", ftInteger, 0},          {"ConvClientGSTAmt", ftLargeint, 0}, {"CCDataMasked", ftString, 1},
    {"Passenger_LinkNo", ftLargeint, 0},   {"ClientPaymentNo", ftLargeint, 0},  {"VendorPaymentNo", ftLargeint, 0},
    {"QuorvelCCNoDecrypt", ftString, 30},  {"VendorName", ftString, 80},        {"ClientPayBranchNo", ftInteger, 0},
    {"VendorPayBranchNo", ftInteger, 0},
};

// The segment's own key and its links to invoice and booking are added by AddBookings.
const TColumn kSegment[] = {
    {"IndexNo", ftInteger, 0},        {"Airline", ftString, 3},          {"ArriveCity", ftString, 3},
    {"ArriveDateTime", ftDateTime, 0}, {"Connection", ftString, 1},      {"DepartCity", ftString, 3},
    {"DepartDateTime", ftDateTime, 0}, {"FlightNo", ftString, 4},        {"FareBasis", ftString, 15},
    {"Fare", ftLargeint, 0},          {"ClassOfSvc", ftString, 2},       {"TicketDesig", ftString, 25},
    {"Mileage", ftInteger, 0},        {"DepartCityName", ftString, 30},  {"ArriveCityName", ftString, 30},
    {"RecLoc", ftString, 6},
};

// Name is the agent's profile name: it is looked up on reading and excluded from the statements
// that write AgentBkg.
const TColumn kAgent[] = {
    {"Agent_LinkNo", ftLargeint, 0}, {"DatePaid", ftDateTime, 0},     {"IndexNo", ftInteger, 0},
    {"AgentStatus_LinkCode", ftString, 1}, {"Remarks", ftString, 50}, {"Amount", ftLargeint, 0},
    {"Rate", ftInteger, 0},          {"Payment_LinkNo", ftLargeint, 0}, {"Action_LinkCode", ftString, 1},
    {"Name", ftString, 80},
};
} // namespace

// The alias "i" is the one the select in TdmServerInvoice::GetData gives the Invoice table.
TVeskoFieldDef *InvoiceRecordDefs::AddHeader(TVeskoFieldDefs &Defs)
{
    Defs.TableName = QStringLiteral("Invoice");
    Defs.TableAlias = QStringLiteral("i");
    TVeskoFieldDef *key = Defs.AddGeneratorField(QStringLiteral("InvoiceNo"), QStringLiteral("InvoiceNo_Generator"));
    AddColumns(Defs, kHeader);
    // Worked out by a subselect when the invoice is read, and excluded when the header's insert
    // and update are built.
    Defs.Add(QStringLiteral("ResCardNo"), ftLargeint);
    Defs.AddAgencyLinkNo();
    return key;
}

// InvoiceKey must be the key AddHeader returned for the same Defs. The booking's key is made
// before the child levels, since each of their relations takes it.
void InvoiceRecordDefs::AddBookings(TVeskoFieldDefs &Defs, TVeskoFieldDef *InvoiceKey)
{
    TVeskoFieldDefs *b = Defs.AddChild(QStringLiteral("BookingQuery"));
    b->TableName = QStringLiteral("Booking");
    b->TableAlias = QStringLiteral("b");
    TVeskoFieldDef *booking = b->AddGeneratorField(QStringLiteral("BookingNo"), QStringLiteral("BookingNo_Generator"));
    b->AddRelation(QStringLiteral("Invoice_LinkNo"), InvoiceKey);
    AddColumns(*b, kBooking);
    // The encrypted card number; the QuorvelCCNo column beside it holds the masked form once a
    // booking is saved.
    b->Add(QStringLiteral("QuorvelCCNoEncrypt"), ftBlob);
    b->AddAgencyLinkNo();

    TVeskoFieldDefs *s = b->AddChild(QStringLiteral("SegmentQuery"));
    s->TableName = QStringLiteral("Segments");
    s->AddGeneratorField(QStringLiteral("SegmentNo"), QStringLiteral("SegmentNo_Generator"));
    // A plain column and not a relation: the segment's parent is the booking. The invoice number
    // is kept as well so that the rows of a whole invoice can be read or deleted without going
    // through Booking.
    s->Add(QStringLiteral("Invoice_LinkNo"), ftLargeint);
    s->AddRelation(QStringLiteral("Booking_LinkNo"), booking);
    AddColumns(*s, kSegment);
    s->AddAgencyLinkNo();

    TVeskoFieldDefs *a = b->AddChild(QStringLiteral("AgentBkgQuery"));
    a->TableName = QStringLiteral("AgentBkg");
    a->AddGeneratorField(QStringLiteral("AgentBkgNo"), QStringLiteral("AgentBkgNo_Generator"));
    a->Add(QStringLiteral("Invoice_LinkNo"), ftLargeint);
    a->AddRelation(QStringLiteral("Booking_LinkNo"), booking);
    AddColumns(*a, kAgent);
    a->AddAgencyLinkNo();

    TVeskoFieldDefs *u = b->AddChild(QStringLiteral("UDIDQuery"));
    u->TableName = QStringLiteral("UDIDS");
    // No generator here: the number comes with the row and identifies it only together with
    // Booking_LinkNo, so two bookings can both have a field 1.
    u->Add(QStringLiteral("UDIDNo"), ftLargeint);
    u->AddRelation(QStringLiteral("Booking_LinkNo"), booking);
    u->Add(QStringLiteral("Invoice_LinkNo"), ftLargeint);
    u->AddString(QStringLiteral("UDID"), 128);
    u->AddAgencyLinkNo();

    TVeskoFieldDefs *t = b->AddChild(QStringLiteral("TaxDetailQuery"));
    t->TableName = QStringLiteral("TaxDetail");
    t->AddGeneratorField(QStringLiteral("RecNo"), QStringLiteral("TaxDetail_Gen"));
    // The booking is this table's only link upwards; reading or deleting by invoice has to go
    // through Booking.
    t->AddRelation(QStringLiteral("Booking_LinkNo"), booking);
    t->AddString(QStringLiteral("Code"), 3);
    t->Add(QStringLiteral("Amount"), ftLargeint);
    t->AddAgencyLinkNo();
    // Read with the booking's keys; never written.
    t->Add(QStringLiteral("InvoiceNo"), ftLargeint);
    t->Add(QStringLiteral("BookingNo"), ftLargeint);
}

// The level has no table name and no key, as its rows come from a join of PayDtl and Payment and
// are skipped when a save is processed.
void InvoiceRecordDefs::AddPartPayments(TVeskoFieldDefs &Defs)
{
    TVeskoFieldDefs *p = Defs.AddChild(QStringLiteral("PartPayQuery"));
    p->Add(QStringLiteral("PaymentNo"), ftLargeint);
    p->Add(QStringLiteral("PaymentDate"), ftDateTime);
    p->Add(QStringLiteral("Amount"), ftLargeint);
    p->AddString(QStringLiteral("Remarks"), 512);
    p->Add(QStringLiteral("Booking_LinkNo"), ftLargeint);
}

// The columns are copied from the attachment module's own definitions, so this level follows them
// without a second list to maintain.
void InvoiceRecordDefs::AddAttachments(TVeskoFieldDefs &Defs, TVeskoFieldDef *InvoiceKey,
                                       const TFieldDefs &AttachmentColumns)
{
    TVeskoFieldDefs *a = Defs.AddChild(QStringLiteral("AttachmentQuery"));
    a->TableName = QStringLiteral("Attachment");
    for (int i = 0; i < AttachmentColumns.Count(); ++i) {
        const TFieldDef &c = AttachmentColumns.Items(i);
        if (c.DataType == ftString)
            a->AddString(c.Name, c.Size);
        else
            a->Add(c.Name, c.DataType);
    }
    // Invoice_LinkNo is not among the copied columns: the tie between an attachment and its
    // invoice is stored in AttachmentInvoice, which the reading query joins and the save writes
    // separately.
    a->AddRelation(QStringLiteral("Invoice_LinkNo"), InvoiceKey);
}
