/*
 * Builds an SQL condition that keeps a booking only while no newer live document replaces it.
 * Bookings submitted to 'A' are matched by ticket number, those to 'S' or 'C' by confirmation
 * number, vendor and passenger; without such a number they pass.
 */
#include "statements/server/TLatestTripDocument.h"

QString TLatestTripDocument::Condition()
{
    // A later booking of the same day wins by its number, so two documents of
    // one date never hide each other.
    const QString later = QStringLiteral(
        "xb.Agency_LinkNo=:AgencyNo and xi.Agency_LinkNo=:AgencyNo and xb.BookingNo<>B.BookingNo and "
        "xb.ClientPayStatus_LinkCode<>'V' and xi.PayStatus_LinkCode<>'V' and "
        "(xi.IssueDate>I.IssueDate or (xi.IssueDate=I.IssueDate and xb.BookingNo>B.BookingNo))");
    const QString from = QStringLiteral("select xb.BookingNo from Booking xb join Invoice xi on xi.InvoiceNo=xb.Invoice_LinkNo where ");
    // %1 is the shared select head and %2 the "later" test. The exchange test uses >=, so a
    // document naming this ticket as its original replaces it even on the same day.
    return QStringLiteral(
               "((B.SubmitTo_LinkCode='A' and (B.StartingTicketNo is null or B.StartingTicketNo in ('', '0') or "
               "(not exists (%1xb.Agency_LinkNo=:AgencyNo and xi.Agency_LinkNo=:AgencyNo and "
               "xb.OrigTicketNo=B.StartingTicketNo and xb.TicketType_LinkNo in (1,2,3) and "
               "xi.IssueDate>=I.IssueDate) and not exists (%1xb.StartingTicketNo=B.StartingTicketNo and %2))))"
               " or (B.SubmitTo_LinkCode in ('S', 'C') and (B.ConfirmNo is null or B.ConfirmNo='' or "
               "not exists (%1xb.ConfirmNo=B.ConfirmNo and xb.Vendor_LinkNo=B.Vendor_LinkNo and "
               "xb.PassengerName=B.PassengerName and %2))))")
        .arg(from, later);
}
