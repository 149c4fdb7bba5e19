#pragma once

#include <QDate>
#include <QList>
#include <QString>

class TClientDataSet;
class TDataSet;
struct TTaxDetailRec;

// The rules an invoice client module applies to the bookings it holds in
// client datasets, whichever server module generation reads and saves them:
// copies of bookings with the signs and statuses of refunds, adjustments and
// splits, the pre-save pass that derives the invoice's pay status, a
// booking's tax details spread over its tax columns, and the agent-paid test.
// Column names are matched without regard to case; the nested dataset names
// of a booking's children are given by the module.
class TInvoiceBookingRules
{
public:
    struct TLevels
    {
        TClientDataSet *Head = nullptr;
        TClientDataSet *Booking = nullptr;
        TClientDataSet *Segment = nullptr;
        TClientDataSet *AgentBkg = nullptr;
        TClientDataSet *Udid = nullptr;
        TClientDataSet *TaxDetail = nullptr;
        // Nested dataset names under a booking.
        QString SegmentName, AgentBkgName, UdidName, TaxDetailName;
    };

    explicit TInvoiceBookingRules(const TLevels &Levels) : m_l(Levels) {}

    // Binds the segment, agent, UDID and tax-detail datasets to the current booking.
    void BindBookingChildren();

    // Copies the booking CopyBookingNo of Source, or with CopyAll every one
    // (only "A" and "S" bookings into an adjustment), into the module's
    // bookings; raises "Booking Not Found". Returns the new key of a single
    // copy, else 0. EOPDate: the closed end-of-period date (invalid: none).
    qint64 CopyBookings(TClientDataSet &Source, qint64 CopyBookingNo, bool CopyAll, const QString &TargetInvoiceType,
                        bool SplitBooking, const QDate &EOPDate);

    // Stops with "Ticket Number Is Missing." ("Memo Number Is Missing." on an
    // adjustment) for a ticketless "A" booking, posts every booking again and
    // derives the header's pay status unless it is voided.
    void PrepareAllBookings();

    // Replaces the tax details of the booking with the ticket (the first
    // booking when TicketNo is empty) and adds each amount to the column its
    // code belongs to; GST codes count only in country versions 2 to 8.
    void SetBookingTaxDetails(const QString &TicketNo, const QList<TTaxDetailRec> &TaxDetails,
                              const QString &Tax2Code, const QString &Tax3Code, const QString &Tax4Code,
                              const QString &GSTCode, int CountryVersionNo);
    // Appends one tax detail under the current booking, its code trimmed.
    void InsertTaxDetail(qint64 BookingNo, const QString &Code, qint64 Amount);

    // Whether an agent of the booking was paid; the booking position is kept.
    bool CheckAgentPaid(qint64 BookingNo);

private:
    void CopyOne(TClientDataSet &Source, const QString &TargetInvoiceType, bool SplitBooking, const QDate &EOPDate);
    void CopyChildren(TClientDataSet &Source, const QString &TargetInvoiceType);

    TLevels m_l;
};
