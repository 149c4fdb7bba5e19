/*
 * Fetches the invoices for the hand-off exports and turns the nested result into plain records.
 * RunQuery binds three detail datasets to nested fields of the main one: bookings under invoices,
 * then segments and UDIDs under bookings. Invoices() then walks these levels with their cursors
 * and copies each row, so the file writers need no dataset. The bindings are released before each
 * prepare, before each run and on destruction.
 */
#include "salesreports/client/TDMLocalInvoiceExport.h"

#include "foundation/dataset/VESKOClientDataSet.h"
#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalInvoiceExport)

using PrismRecords::TInvoice;
using PrismRecords::TBooking;
using PrismRecords::TSegment;
using PrismRecords::TUDID;

TDMLocalInvoiceExport::TDMLocalInvoiceExport(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseDataset(ParamDMAppServerClient)
{
    for (auto *ds : {&m_booking, &m_segment, &m_udid})
        *ds = std::make_unique<TVESKOClientDataSet>();
}

TDMLocalInvoiceExport::~TDMLocalInvoiceExport()
{
    // Done in the destructor body, while the three datasets still exist; the members are destroyed
    // only after it.
    Unbind();
}

void TDMLocalInvoiceExport::Unbind()
{
    // Children before their masters.
    for (auto *ds : {&m_udid, &m_segment, &m_booking})
        (*ds)->SetDataSetField(nullptr);
}

void TDMLocalInvoiceExport::PrepareQuery()
{
    // A module run before is prepared again: its levels go before the invoices close.
    Unbind();
    TDMLocalBaseDataset::PrepareQuery();
    // Descendants call this method first and then set their own values, so what is set here acts
    // as a default.
    ParamByName(QStringLiteral("allowCancel")).SetAsBoolean(true);
    ParamByName(QStringLiteral("MaskCC")).SetAsBoolean(true);
}

void TDMLocalInvoiceExport::RunQuery()
{
    // Covers a second run without a new prepare, where the levels would still be bound to the
    // previous result.
    Unbind();
    TDMLocalBaseDataset::RunQuery();
    TClientDataSet &invoices = *GetMainQueryDataset();
    // Without an open result there is nothing to bind. The levels stay detached and Invoices()
    // returns an empty list.
    if (!invoices.Active())
        return;
    // This index decides the order in which Invoices() returns its records. InvoiceNo comes last
    // to settle the order of invoices that share ARC, branch and invoice number.
    invoices.SetIndexFieldNames(QStringLiteral("ARC_LinkNo;Branch_LinkNo;InvoiceNumber;InvoiceNo"));
    // The cast is unchecked, so Field must name a nested dataset field of Master.
    auto bind = [](TClientDataSet &Ds, TClientDataSet &Master, const QString &Field, const QString &Index) {
        Ds.SetDataSetField(static_cast<TDataSetField *>(Master.FieldByName(Field)));
        Ds.SetIndexFieldNames(Index);
    };
    // Bookings are bound first because the next two calls look up their nested fields in the
    // booking dataset.
    bind(*m_booking, invoices, QStringLiteral("BookingQuery"), QStringLiteral("IndexNo;BookingNo"));
    bind(*m_segment, *m_booking, QStringLiteral("SegmentQuery"), QStringLiteral("SegmentIndexNo"));
    bind(*m_udid, *m_booking, QStringLiteral("UDIDQuery"), QStringLiteral("UDIDNo"));
    invoices.First();
}

QDate TDMLocalInvoiceExport::ParamDate(const QString &Name)
{
    const TParam &p = ParamByName(Name);
    // A null parameter gives an invalid date, and a time of day is dropped.
    return p.IsNull() ? QDate() : p.AsDateTime().date();
}

bool TDMLocalInvoiceExport::FullCardNumbers()
{
    const TParam &p = ParamByName(QStringLiteral("MaskCC"));
    // Only an explicit false counts as a request for full numbers. A missing value is treated as
    // masked.
    return !p.IsNull() && !p.AsBoolean();
}

// Builds the records in three nested loops. Each detail dataset shows just the rows of its
// master's current record, so the outer cursor must stay put until the inner levels are copied.
// The walk moves the cursors of all four datasets, so a caller cannot rely on its position being
// kept.
QList<TInvoice> TDMLocalInvoiceExport::Invoices()
{
    QList<TInvoice> out;
    TClientDataSet &inv = *GetMainQueryDataset();
    if (!inv.Active())
        return out;
    auto text = [](TClientDataSet &Ds, const char *Name) { return Ds.FieldByName(QString::fromLatin1(Name))->AsString(); };
    auto number = [](TClientDataSet &Ds, const char *Name) {
        return Ds.FieldByName(QString::fromLatin1(Name))->AsLargeInt();
    };
    // A null field becomes an invalid date, which writers can tell apart from a real day.
    auto date = [](TClientDataSet &Ds, const char *Name) {
        TField *f = Ds.FieldByName(QString::fromLatin1(Name));
        return f->IsNull() ? QDate() : f->AsDateTime().date();
    };
    auto dateTime = [](TClientDataSet &Ds, const char *Name) {
        TField *f = Ds.FieldByName(QString::fromLatin1(Name));
        return f->IsNull() ? QDateTime() : f->AsDateTime();
    };
    for (inv.First(); !inv.Eof(); inv.Next()) {
        TInvoice i;
        i.InvoiceNo = number(inv, "InvoiceNo");
        i.ARC = text(inv, "ARC_LinkNo");
        i.BranchNo = int(number(inv, "Branch_LinkNo"));
        i.BranchName = text(inv, "BranchName");
        i.InvoiceNumber = number(inv, "InvoiceNumber");
        i.InvoiceType = text(inv, "InvoiceType_LinkCode");
        i.IssueDate = date(inv, "IssueDate");
        i.RecordLocator = text(inv, "RecordLocator");
        i.PNRCreationDate = date(inv, "PNRCreationDate");
        i.ClientNo = number(inv, "Client_LinkNo");
        i.ClientID = text(inv, "ClientID");
        i.ClientName = text(inv, "ClientName");
        i.ClientAddress = text(inv, "ClientAddress");
        i.ClientCity = text(inv, "ClientCity");
        i.ClientState = text(inv, "ClientState");
        i.ClientZip = text(inv, "ClientZip");
        i.ClientOther = text(inv, "ClientOther");
        // Moving the invoice cursor has already switched this dataset to the new invoice's
        // bookings. An invoice without bookings skips the loop and is still returned, with an
        // empty list.
        TClientDataSet &b = *m_booking;
        for (b.First(); !b.Eof(); b.Next()) {
            TBooking k;
            k.BookingNo = number(b, "BookingNo");
            k.StartingTicketNo = text(b, "StartingTicketNo");
            k.EndingTicketNo = text(b, "EndingTicketNo");
            k.TotalFare = number(b, "TotalFare");
            k.TotalTaxAmt = number(b, "TotalTaxAmt");
            k.CommAmt = number(b, "CommAmt");
            k.ValidAL = text(b, "ValidAL");
            k.PassengerName = text(b, "PassengerName");
            k.TourCode = text(b, "TourCode");
            k.ClientPayStatus = text(b, "ClientPayStatus_LinkCode");
            k.ClientPaidByCC = text(b, "ClientPaidByCC");
            k.HighFare = number(b, "HighFare");
            k.LowFare = number(b, "LowFare");
            k.FareCode = text(b, "FareCode");
            k.OrigTicketNo = text(b, "OrigTicketNo");
            k.ClientRemarks = text(b, "ClientRemarks");
            k.ConfirmNo = text(b, "ConfirmNo");
            k.SubmitTo = text(b, "SubmitTo_LinkCode");
            // Counts are read as 64-bit numbers and narrowed to int. Zero is kept as it is, and
            // each writer decides what it means: the hotel and car file takes 0 rooms as 1.
            k.NumberInParty = int(number(b, "NumberInParty"));
            k.NumberOfDays = int(number(b, "NumberOfDays"));
            k.NumberOfRooms = int(number(b, "NumberOfRooms"));
            k.DailyRate = number(b, "DailyRate");
            k.CarDesc = text(b, "CarDesc");
            k.DepartDate = date(b, "DepartDate");
            k.ReturnDate = date(b, "ReturnDate");
            k.VendorID = text(b, "VendorID");
            k.Itinerary = text(b, "Itinerary");
            k.VendorName = text(b, "VendorName");
            k.VendorAddress = text(b, "VendorAddress");
            k.VendorCity = text(b, "VendorCity");
            k.VendorState = text(b, "VendorState");
            k.VendorZip = text(b, "VendorZip");
            k.VendorPhone = text(b, "VendorPhone");
            k.VendorFax = text(b, "VendorFax");
            k.TravelCategoryNo = int(number(b, "TravelCategoryNo"));
            k.AgentID = text(b, "AgentID");
            k.AgentName = text(b, "AgentName");
            k.PayMethod = int(number(b, "PayMethod_LinkNo"));
            k.CCCode = text(b, "CCCode");
            k.CCDataMasked = text(b, "CCDataMasked");
            k.CKCCNo = text(b, "CKCCNo");
            // The hotel and car file takes its card number from this field, and only for bookings
            // with ClientPaidByCC equal to Y.
            k.CKCCNoDecrypt = text(b, "CKCCNoDecrypt");
            k.AirlineNo = int(number(b, "AirlineNo"));
            k.IntlInd = text(b, "IntlInd");
            // Segments and UDIDs both hang off the current booking, so they are read one after the
            // other before the booking cursor moves on.
            TClientDataSet &s = *m_segment;
            for (s.First(); !s.Eof(); s.Next()) {
                TSegment g;
                g.SegmentNo = number(s, "SegmentNo");
                g.SegmentIndexNo = int(number(s, "SegmentIndexNo"));
                g.DepartCity = text(s, "DepartCity");
                g.ArriveCity = text(s, "ArriveCity");
                g.Airline = text(s, "Airline");
                g.FareBasis = text(s, "FareBasis");
                g.FlightNo = text(s, "FlightNo");
                g.DepartDateTime = dateTime(s, "DepartDateTime");
                g.ArriveDateTime = dateTime(s, "ArriveDateTime");
                g.Connection = text(s, "Connection");
                g.Fare = number(s, "Fare");
                g.ClassOfSvc = text(s, "ClassOfSvc");
                g.TicketDesig = text(s, "TicketDesig");
                k.Segments << g;
            }
            TClientDataSet &u = *m_udid;
            // Rows arrive in UDIDNo order, set by the index given at binding.
            for (u.First(); !u.Eof(); u.Next())
                k.UDIDs << TUDID{int(number(u, "UDIDNo")), text(u, "UDID")};
            i.Bookings << k;
        }
        out << i;
    }
    // Leaves the main dataset on its first invoice, as RunQuery does.
    inv.First();
    return out;
}
