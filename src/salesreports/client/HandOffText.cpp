#include "salesreports/client/HandOffText.h"

using PrismRecords::TInvoice;
using PrismRecords::TBooking;
using PrismRecords::TSegment;
using PrismRecords::TUDID;

QString HandOffText::OneLine(QString Text)
{
    // A CR LF pair is one line break: one blank.
    Text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar &c : Text)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return Text;
}

TInvoice HandOffText::OneLine(TInvoice I)
{
    for (QString *s : {&I.ARC, &I.ClientID, &I.InvoiceType, &I.RecordLocator, &I.BranchName, &I.ClientName,
                       &I.ClientAddress, &I.ClientCity, &I.ClientState, &I.ClientZip, &I.ClientOther})
        *s = OneLine(*s);
    for (TBooking &b : I.Bookings) {
        for (QString *s : {&b.StartingTicketNo, &b.EndingTicketNo, &b.ValidAL, &b.PassengerName, &b.TourCode,
                           &b.ClientPaidByCC, &b.FareCode, &b.OrigTicketNo, &b.ClientRemarks, &b.ConfirmNo,
                           &b.SubmitTo, &b.CarDesc, &b.VendorID, &b.Itinerary, &b.VendorName, &b.VendorAddress,
                           &b.VendorCity, &b.VendorState, &b.VendorZip, &b.VendorPhone, &b.VendorFax, &b.AgentID,
                           &b.CCCode, &b.CCDataMasked, &b.CKCCNo, &b.CKCCNoDecrypt, &b.ClientPayStatus, &b.IntlInd,
                           &b.AgentName})
            *s = OneLine(*s);
        for (TSegment &g : b.Segments)
            for (QString *s : {&g.DepartCity, &g.ArriveCity, &g.Airline, &g.FareBasis, &g.FlightNo, &g.ClassOfSvc,
                               &g.TicketDesig, &g.Connection})
                *s = OneLine(*s);
        for (TUDID &u : b.UDIDs)
            u.UDID = OneLine(u.UDID);
    }
    return I;
}

QList<TInvoice> HandOffText::OneLine(QList<TInvoice> Invoices)
{
    for (TInvoice &i : Invoices)
        i = OneLine(std::move(i));
    return Invoices;
}
