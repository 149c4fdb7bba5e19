/*
 * Fills the columns of one invoice header, booking or agent row from plain parameters. Small
 * helpers write the values, and which helper a column uses decides whether an empty value is
 * stored as given or as null. The row must already accept changes when a Fill function is called,
 * since none of them appends, edits or posts it. The three functions do not call each other; the
 * caller passes the invoice and booking numbers that link the rows.
 */
#include "invoices/server/InvoiceInserts.h"

#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldByLiteral.h"

namespace
{
TField &F(TDataSet &Row, const char *Name)
{
    return *FieldByLiteral(Row, Name);
}

// An empty value is stored as an empty text; TextOrNull is the variant that turns it into null.
void Text(TDataSet &Row, const char *Name, const QString &Value)
{
    F(Row, Name).SetAsString(Value);
}

void TextOrNull(TDataSet &Row, const char *Name, const QString &Value)
{
    if (Value.isEmpty())
        F(Row, Name).Clear();
    else
        F(Row, Name).SetAsString(Value);
}

void Number(TDataSet &Row, const char *Name, qint64 Value)
{
    F(Row, Name).SetAsLargeInt(Value);
}

// Only -1 stands for none, and 0 is stored as a number. A HostNo of -1, the default in
// TNewBookingValues, therefore leaves HomeHost_LinkNo null.
void NumberOrNull(TDataSet &Row, const char *Name, qint64 Value)
{
    if (Value == -1)
        F(Row, Name).Clear();
    else
        F(Row, Name).SetAsLargeInt(Value);
}

void DateOrNull(TDataSet &Row, const char *Name, const QDateTime &Value)
{
    if (InvoiceInserts::IsNoDate(Value))
        F(Row, Name).Clear();
    else
        F(Row, Name).SetAsDateTime(Value);
}
} // namespace

// Only the date part is compared, so day 0 counts as empty at any time of day.
bool InvoiceInserts::IsNoDate(const QDateTime &Value)
{
    // Day 0 of the date-time count is the callers' empty date.
    return !Value.isValid() || Value.date() == QDate(1899, 12, 30);
}

// InvoiceRecNo goes into the column InvoiceNo, while the parameter InvoiceNo goes into
// InvoiceNumber. Both are qint64, so swapping them compiles without complaint.
void InvoiceInserts::FillHeader(TDataSet &Row, qint64 InvoiceRecNo, qint64 ClientNo, const QDateTime &IssueDate,
                                qint32 BranchNo, const QString &RecordLocator, const QString &Remarks,
                                const QString &InvoiceGroup, qint32 ARCNo, const QString &PayStatus,
                                const QString &InvoiceType, qint64 InvoiceNo, const QDateTime &PNRDate,
                                const QString &ReceivedBy, qint64 HomeNo, const QString &MarketId)
{
    Number(Row, "InvoiceNo", InvoiceRecNo);
    Number(Row, "Client_LinkNo", ClientNo);
    // Written without the test for an empty date that PNRDate gets below, so the caller must pass
    // a real date.
    F(Row, "IssueDate").SetAsDateTime(IssueDate);
    Number(Row, "Branch_LinkNo", BranchNo);
    TextOrNull(Row, "RecordLocator", RecordLocator);
    Text(Row, "Remarks", Remarks);
    Text(Row, "InvoiceGroup", InvoiceGroup);
    // A new header starts with nothing paid in part, as 0 and not null.
    Number(Row, "PartPayAmt", 0);
    NumberOrNull(Row, "ARC_LinkNo", ARCNo);
    Text(Row, "PayStatus_LinkCode", PayStatus);
    Text(Row, "InvoiceType_LinkCode", InvoiceType);
    Number(Row, "InvoiceNumber", InvoiceNo);
    DateOrNull(Row, "PNRCreationDate", PNRDate);
    TextOrNull(Row, "ReceivedBy", ReceivedBy);
    NumberOrNull(Row, "HomeHost_LinkNo", HomeNo);
    Text(Row, "MarketId", MarketId);
}

// Long runs of neighbouring parameters share one type, so an argument in the wrong place still
// compiles and lands in another column. A change to the order has to be made in the declaration
// and at the callers as well.
void InvoiceInserts::FillBooking(
    TDataSet &Row, qint64 BookingNo, qint64 IndexNo, qint64 InvoiceNo, qint64 VendorNo, const QString &StartTicketNo,
    const QString &EndTicketNo, const QString &OrigTicketNo, const QString &ConfirmNo, const QDateTime &DepartDate,
    const QDateTime &ReturnDate, const QDateTime &FinalPayDate, const QDateTime &ResubmitDate, qint64 TotalFare,
    qint64 Tax1Amt, qint64 Tax2Amt, qint64 Tax3Amt, qint64 Tax4Amt, qint64 GSTAmt, qint64 QSTAmt, qint64 CommAmt,
    qint64 FaceValue, qint64 HighFare, qint64 LowFare, qint64 FinalPayAmt, qint64 FinalPayCommAmt, qint32 Tax1Rate,
    qint32 Tax2Rate, qint32 Tax3Rate, qint32 Tax4Rate, qint32 GSTRate, qint32 QSTRate, qint32 CommRate,
    qint32 TicketTypeNo, qint32 TravelTypeNo, qint32 NumOfRooms, qint32 NumInParty, const QString &SubmitTo,
    const QString &ClientPayStatus, const QString &VendorPayStatus, const QString &Itinerary,
    const QString &FlownCarrier, const QString &CarDesc, const QString &FareCode, const QString &PassengerName,
    const QString &PassengerDept, const QString &ValidAL, const QString &ClientRemarks, const QString &VendorRemarks,
    const QString &TourCode, const QString &TicketDesig, const QString &IntlInd, bool ClientPaidByCC, bool ETicketInd,
    qint64 ConvTotalFare, qint64 ConvCommAmt, qint64 ConvTax1Amt, qint64 ConvTax2Amt, qint64 ConvTax3Amt,
    qint64 ConvTax4Amt, qint64 ConvGSTAmt, qint64 ConvQSTAmt, qint64 ConvClientGSTAmt, qint64 ConvFaceValue,
    qint64 ConvRate, const QString &ConvCurrCode, qint64 ClientGSTAmt, qint64 ClientGSTRate, const QString &QuorvelCC,
    qint64 HostNo, const QString &RecLoc)
{
    Number(Row, "BookingNo", BookingNo);
    Number(Row, "Invoice_LinkNo", InvoiceNo);
    Number(Row, "Vendor_LinkNo", VendorNo);
    Text(Row, "CarDesc", CarDesc);
    Text(Row, "ConfirmNo", ConfirmNo);
    DateOrNull(Row, "DepartDate", DepartDate);
    DateOrNull(Row, "FinalPayDate", FinalPayDate);
    DateOrNull(Row, "ResubmitDate", ResubmitDate);
    DateOrNull(Row, "ReturnDate", ReturnDate);
    Text(Row, "FareCode", FareCode);
    Number(Row, "NumberInParty", NumInParty);
    Number(Row, "NumberOfRooms", NumOfRooms);
    // A ticket type of 0 counts as not given and is stored as 1, while 4 stays 4. The travel type
    // has no such fallback and is stored even when 0.
    Number(Row, "TicketType_LinkNo", TicketTypeNo == 0 ? 1 : TicketTypeNo);
    Number(Row, "TravelType_LinkNo", TravelTypeNo);
    Text(Row, "PassengerDept", PassengerDept);
    Text(Row, "PassengerName", PassengerName);
    // Stored in upper case like the flown carrier, itinerary, tour code and ticket designator;
    // passenger names and remarks keep the case they came in.
    Text(Row, "ValidAL", ValidAL.toUpper());
    Text(Row, "OrigTicketNo", OrigTicketNo);
    // Only a booking submitted as "A" carries its own ticket numbers. For other codes the numbers
    // passed in are dropped and both columns become null, while OrigTicketNo is written either
    // way.
    if (SubmitTo == u"A") {
        Text(Row, "StartingTicketNo", StartTicketNo);
        Text(Row, "EndingTicketNo", EndTicketNo);
    } else {
        F(Row, "StartingTicketNo").Clear();
        F(Row, "EndingTicketNo").Clear();
    }
    Number(Row, "IndexNo", IndexNo);
    Text(Row, "ClientRemarks", ClientRemarks);
    Text(Row, "FlownCarrier", FlownCarrier.toUpper());
    Text(Row, "Itinerary", Itinerary.toUpper());
    Text(Row, "VendorRemarks", VendorRemarks);
    // Each column name stands beside its value, so a further number needs one more entry and no
    // other change. The 32-bit rates widen to qint64 here.
    const struct
    {
        const char *Name;
        qint64 Value;
    } numbers[] = {{"CommAmt", CommAmt},         {"FaceValue", FaceValue},       {"FinalPayAmt", FinalPayAmt},
                   {"FinalPayCommAmt", FinalPayCommAmt}, {"GSTAmt", GSTAmt},      {"HighFare", HighFare},
                   {"LowFare", LowFare},         {"QSTAmt", QSTAmt},             {"Tax1Amt", Tax1Amt},
                   {"Tax2Amt", Tax2Amt},         {"Tax3Amt", Tax3Amt},           {"Tax4Amt", Tax4Amt},
                   {"TotalFare", TotalFare},     {"CommRate", CommRate},         {"GSTRate", GSTRate},
                   {"QSTRate", QSTRate},         {"Tax1Rate", Tax1Rate},         {"Tax2Rate", Tax2Rate},
                   {"Tax3Rate", Tax3Rate},       {"Tax4Rate", Tax4Rate},         {"ConvTotalFare", ConvTotalFare},
                   {"ConvCommAmt", ConvCommAmt}, {"ConvTax1Amt", ConvTax1Amt},   {"ConvTax2Amt", ConvTax2Amt},
                   {"ConvTax3Amt", ConvTax3Amt}, {"ConvTax4Amt", ConvTax4Amt},   {"ConvGSTAmt", ConvGSTAmt},
                   {"ConvQSTAmt", ConvQSTAmt},   {"ConvFaceValue", ConvFaceValue}, {"ConvClientGSTAmt", ConvClientGSTAmt},
                   {"ConvRate", ConvRate},       {"ClientGSTAmt", ClientGSTAmt}, {"ClientGSTRate", ClientGSTRate}};
    // Number has no value for none: a 0 is stored as 0, and a -1 would be stored as an amount.
    for (const auto &n : numbers)
        Number(Row, n.Name, n.Value);
    Text(Row, "ClientPayStatus_LinkCode", ClientPayStatus);
    Text(Row, "VendorPayStatus_LinkCode", VendorPayStatus);
    Text(Row, "Inter_LinkCode", IntlInd);
    Text(Row, "SubmitTo_LinkCode", SubmitTo);
    // The two flags are stored differently: "Y" or "N" here, but "1" or an empty text for
    // ETicketInd.
    Text(Row, "ClientPaidByCC", ClientPaidByCC ? QStringLiteral("Y") : QStringLiteral("N"));
    Text(Row, "TourCode", TourCode.toUpper());
    Text(Row, "TicketDesig", TicketDesig.toUpper());
    Text(Row, "ETicketInd", ETicketInd ? QStringLiteral("1") : QString());
    Text(Row, "ConvCurrCode", ConvCurrCode);
    // In plain: the save masks and enciphers it.
    TextOrNull(Row, "QuorvelCCNo", QuorvelCC);
    NumberOrNull(Row, "HomeHost_LinkNo", HostNo);
    // An empty locator stays an empty text on a booking, whereas FillHeader stores null for it.
    Text(Row, "RecordLocator", RecLoc);
    // Goes with the number written in plain above; "Y" would not match what the row holds at this
    // point.
    Text(Row, "CCDataMasked", QStringLiteral("N"));
}

// Writes both the invoice and the booking link, so the caller needs both numbers before it can
// fill an agent row.
void InvoiceInserts::FillAgent(TDataSet &Row, qint64 InvoiceNo, qint64 BookingNo, qint64 IndexNo, qint64 AgentNo,
                               const QDateTime &DatePaid, const QString &Remarks, qint32 Amount, qint32 Rate,
                               const QString &AgentStatus, const QString &AgentAction)
{
    Number(Row, "Invoice_LinkNo", InvoiceNo);
    Number(Row, "Booking_LinkNo", BookingNo);
    Number(Row, "IndexNo", IndexNo);
    Number(Row, "Agent_LinkNo", AgentNo);
    // An agent not yet paid comes with an empty date and gets null, which CheckAgentPaid takes as
    // unpaid as long as the payment link is null too.
    DateOrNull(Row, "DatePaid", DatePaid);
    Text(Row, "Remarks", Remarks);
    // Amount and Rate are 32-bit parameters, unlike the 64-bit booking amounts, so the values must
    // fit that range before the call.
    Number(Row, "Amount", Amount);
    Number(Row, "Rate", Rate);
    Text(Row, "AgentStatus_LinkCode", AgentStatus);
    TextOrNull(Row, "Action_LinkCode", AgentAction);
    // The row starts without a payment link, even when DatePaid is given.
    F(Row, "Payment_LinkNo").Clear();
}
