/*
 * Cleans the text fields of an invoice for line-based files and lists them by name for messages.
 * One private walker, ForEachText, holds the tables of fields and names; cleaning and listing each
 * hand it a visitor, so a field added there reaches both, and one left out reaches neither. No
 * state is kept between calls: the cleaning functions take their argument by value and return the
 * changed copy.
 */
#include "salesreports/client/HandOffText.h"

using PrismRecords::TInvoice;
using PrismRecords::TBooking;
using PrismRecords::TSegment;
using PrismRecords::TUDID;

namespace
{
// Every text field of the invoice with the name a user knows it by; Visit
// gets the name and the field.
template <class I, class F> void ForEachText(I &Inv, F Visit)
{
    // The pointer type follows I: a plain invoice gives writable fields, a const one read-only
    // fields, so the same tables serve OneLine and NamedFields.
    const std::pair<const char *, decltype(&Inv.ARC)> invoiceFields[] = {
        {"ARC No", &Inv.ARC},          {"Client ID", &Inv.ClientID},           {"Invoice Type", &Inv.InvoiceType},
        {"Record Locator", &Inv.RecordLocator}, {"Branch Name", &Inv.BranchName}, {"Client Name", &Inv.ClientName},
        {"Client Address", &Inv.ClientAddress}, {"Client City", &Inv.ClientCity}, {"Client State", &Inv.ClientState},
        {"Client Zip", &Inv.ClientZip}, {"Client Other", &Inv.ClientOther}};
    for (const auto &[name, field] : invoiceFields)
        Visit(QString::fromLatin1(name), *field);
    for (auto &b : Inv.Bookings) {
        // Names nest as the records do: "Booking 7301 Segment 2 Airline".
        const QString booking = QStringLiteral("Booking %1 ").arg(b.BookingNo);
        // CKCCNo and CKCCNoDecrypt share the name "CK/CC No", so a list of names can hold it twice
        // for one booking.
        const std::pair<const char *, decltype(&b.PassengerName)> bookingFields[] = {
            {"Starting Ticket No", &b.StartingTicketNo}, {"Ending Ticket No", &b.EndingTicketNo},
            {"Validating Airline", &b.ValidAL},          {"Passenger Name", &b.PassengerName},
            {"Tour Code", &b.TourCode},                  {"Client Paid By CC", &b.ClientPaidByCC},
            {"Fare Code", &b.FareCode},                  {"Original Ticket No", &b.OrigTicketNo},
            {"Client Remarks", &b.ClientRemarks},        {"Confirmation No", &b.ConfirmNo},
            {"Submit To", &b.SubmitTo},                  {"Car Description", &b.CarDesc},
            {"Vendor ID", &b.VendorID},                  {"Itinerary", &b.Itinerary},
            {"Vendor Name", &b.VendorName},              {"Vendor Address", &b.VendorAddress},
            {"Vendor City", &b.VendorCity},              {"Vendor State", &b.VendorState},
            {"Vendor Zip", &b.VendorZip},                {"Vendor Phone", &b.VendorPhone},
            {"Vendor Fax", &b.VendorFax},                {"Agent ID", &b.AgentID},
            {"CC Code", &b.CCCode},                      {"CC Data Masked", &b.CCDataMasked},
            {"CK/CC No", &b.CKCCNo},                     {"CK/CC No", &b.CKCCNoDecrypt},
            {"Client Pay Status", &b.ClientPayStatus},   {"International", &b.IntlInd},
            {"Agent Name", &b.AgentName}};
        for (const auto &[name, field] : bookingFields)
            Visit(booking + QString::fromLatin1(name), *field);
        for (auto &g : b.Segments) {
            const QString segment = booking + QStringLiteral("Segment %1 ").arg(g.SegmentIndexNo);
            const std::pair<const char *, decltype(&g.DepartCity)> segmentFields[] = {
                {"Depart City", &g.DepartCity}, {"Arrive City", &g.ArriveCity},     {"Airline", &g.Airline},
                {"Fare Basis", &g.FareBasis},   {"Flight No", &g.FlightNo},         {"Class Of Service", &g.ClassOfSvc},
                {"Ticket Designator", &g.TicketDesig}, {"Connection", &g.Connection}};
            for (const auto &[name, field] : segmentFields)
                Visit(segment + QString::fromLatin1(name), *field);
        }
        // Named by the UDID's own number, not its place in the list: "Booking 7301 UDID 12".
        for (auto &u : b.UDIDs)
            Visit(booking + QStringLiteral("UDID %1").arg(u.UDIDNo), u.UDID);
    }
}
} // namespace

QString HandOffText::OneLine(QString Text)
{
    // A CR LF pair is one line break: one blank.
    Text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    // Has to follow the pair replacement, or a CR LF would end as two blanks. The rest is replaced
    // one for one, so the length stays the same from here.
    for (QChar &c : Text)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return Text;
}

TInvoice HandOffText::OneLine(TInvoice I)
{
    // The inner call picks the QString overload. Numbers and dates are not visited and stay as
    // they are.
    ForEachText(I, [](const QString &, QString &Field) { Field = OneLine(Field); });
    return I;
}

QList<TInvoice> HandOffText::OneLine(QList<TInvoice> Invoices)
{
    for (TInvoice &i : Invoices)
        i = OneLine(std::move(i));
    return Invoices;
}

QString HandOffText::RecordName(const TInvoice &Invoice)
{
    // Uses InvoiceNumber, not the separate InvoiceNo.
    return QStringLiteral("Invoice %1").arg(Invoice.InvoiceNumber);
}

QList<std::pair<QString, QString>> HandOffText::NamedFields(const TInvoice &Invoice)
{
    QList<std::pair<QString, QString>> fields;
    // Entries come in the order of the walk: invoice fields first, then each booking with its
    // segments and UDIDs.
    ForEachText(Invoice, [&](const QString &Name, const QString &Field) {
        if (!Field.isEmpty())
            fields.append({Name, Field});
    });
    return fields;
}
