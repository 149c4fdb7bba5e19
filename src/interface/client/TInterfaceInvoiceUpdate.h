#pragma once

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <memory>

class TClientDataSet;
class TDMLocalInterface;
class TDMLocalInvoice;

// Records that change invoices already written: an itinerary update applied
// to every invoice with the record's locator (hotel and car referrals
// replaced, air segments and booking dates brought up to date, UDIDs set,
// new hotel and car referrals added to the latest invoice), and an append
// that adds a record's ARC bookings to its invoice. Every invoice of one
// update is prepared before any is saved; when a save fails, the invoices
// saved before it are put back as they were, so a record changes all its
// invoices or none.
class TInterfaceInvoiceUpdate
{
public:
    explicit TInterfaceInvoiceUpdate(TDMLocalInterface &Owner);
    ~TInterfaceInvoiceUpdate();

    // -1 when no invoice has the locator; else the number of changes
    // (bookings voided, segments updated, 1 for new bookings added).
    // InvoiceNumberList: "number/branch" of each invoice, comma-separated;
    // MsgList: what was left unchanged, one line each.
    qint32 Update_Invoice(QString &InvoiceNumberList, QString &MsgList, qint64 Source_RecNo);
    // The invoice an append record belongs to; 0 when none.
    qint64 Check_Append_Invoice();
    void Append_Invoice();
    bool FindOrigTicketNo(const QString &TicketNo, qint64 &OrigInvoiceNo, qint64 &OrigBookingNo);

private:
    struct TFound
    {
        qint64 InvoiceNo = 0;
        QDate IssueDate;
        qint64 ClientNo = 0;
    };
    // One change made to a loaded invoice, kept to put it back.
    struct TUndo
    {
        enum TLevel { Booking, Segment, Udid } Level = Booking;
        qint64 Key = 0; // BookingNo, SegmentNo or the UDID's BookingNo
        qint64 Key2 = 0; // the UDID's number
        QString Field;
        QVariant Old;
        bool Inserted = false; // a UDID row added
    };
    struct TPrepared
    {
        qint64 InvoiceNo = 0;
        TDMLocalInvoice *Invoice = nullptr;
        std::unique_ptr<TDMLocalInvoice> Owned;
        QList<TUndo> Undo;
    };

    QList<TFound> FindByLocator();
    void Set(TPrepared &P, TClientDataSet &Ds, TUndo::TLevel Level, const char *Field, const QVariant &Value);
    qint32 VoidHotelCarBookings(TPrepared &P, QString &MsgList, qint64 Source_RecNo);
    qint32 UpdateAirSegments(TPrepared &P, QString &MsgList, qint64 Source_RecNo);
    void UpdateBookingDates(TPrepared &P);
    void UpdateUDIDs(TPrepared &P);
    void AddMessage(QString &MsgList, const QString &Msg, qint32 Category, qint64 Source_RecNo);
    // Puts back the changes of an invoice saved earlier in this update.
    void Restore(const TPrepared &P);

    TDMLocalInterface &m_owner;
    QSet<qint32> m_hotelCarTypes;
};
