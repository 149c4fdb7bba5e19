#pragma once

#include <QDateTime>
#include <QString>

class TDataSet;

// The columns of the rows other server modules add to an invoice record
// without a dialog: a header, a booking, an agent commission. The current
// row of Row is being inserted; column names are those of either module
// generation (they differ only in case). A record key or number of -1, a
// zero date and an empty reservation text are stored as null.
namespace InvoiceInserts
{
// A date a caller passes for "none".
bool IsNoDate(const QDateTime &Value);

void FillHeader(TDataSet &Row, qint64 InvoiceRecNo, qint64 ClientNo, const QDateTime &IssueDate, qint32 BranchNo,
                const QString &RecordLocator, const QString &Remarks, const QString &InvoiceGroup, qint32 ARCNo,
                const QString &PayStatus, const QString &InvoiceType, qint64 InvoiceNo, const QDateTime &PNRDate,
                const QString &ReceivedBy, qint64 HomeNo, const QString &MarketId);

// Ticket numbers are kept only for a booking submitted to "A"; TicketNo
// itself is not stored.
void FillBooking(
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
    qint64 HostNo, const QString &RecLoc);

// The commission's own key is left to the save.
void FillAgent(TDataSet &Row, qint64 InvoiceNo, qint64 BookingNo, qint64 IndexNo, qint64 AgentNo,
               const QDateTime &DatePaid, const QString &Remarks, qint32 Amount, qint32 Rate,
               const QString &AgentStatus, const QString &AgentAction);
} // namespace InvoiceInserts
