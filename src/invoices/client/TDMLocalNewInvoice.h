#pragma once

#include "framework/client/TClientPrompt.h"
#include "framework/client/TDMLocalBaseUpdateDataset.h"
#include "invoices/client/TInvoiceServerCalls.h"
#include "invoices/client/TNewBookingValues.h"

#include <QDate>
#include <QDateTime>
#include <QList>

#include <memory>

class TdmServerNewInvoiceMethods;

// One tax amount of a booking by its code.
struct TTaxDetailRec
{
    QString Code;
    qint64 Amount = 0; // cents
};
using TTaxDetailRecArray = QList<TTaxDetailRec>;

// One invoice as a tree of client datasets (header, bookings with their
// segments, agent bookings, UDIDs and tax details, attachments, payments
// with their details, part payments): load, start, copy an invoice or one
// booking into a new one, build one row by row, prepare for saving, and the
// numbering, duplicate and void calls of the server module. The payment rows
// are written through the payment client module, made by class name.
class TDMLocalNewInvoice : public TInvoiceServerCalls<TDMLocalNewInvoice, TDMLocalBaseUpdateDataset>
{
    VESKO_CLIENT_DM("TDMLocalNewInvoice", "TDMServerNewInvoice")
public:
    explicit TDMLocalNewInvoice(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalNewInvoice() override;

    TClientDataSet &BookingCDS() { return *m_booking; }
    TClientDataSet &SegmentCDS() { return *m_segment; }
    TClientDataSet &AgentBkgCDS() { return *m_agentBkg; }
    TClientDataSet &UdidCDS() { return *m_udid; }
    TClientDataSet &TaxDetailCDS() { return *m_taxDetail; }
    TClientDataSet &AttachmentsCDS() { return *m_attachments; }
    TClientDataSet &PaymentCDS() { return *m_payment; }
    TClientDataSet &PayDtlCDS() { return *m_payDtl; }
    TClientDataSet &PartPayCDS() { return *m_partPay; }
    TClientDataSet &CopyBookingCDS() { return *m_copyBooking; }

    // The duplicate ticket warning after each posted booking.
    bool CheckDupeTicketNoOnPost = false;

    // Over the transport the server methods are addressed as the server
    // module spells its class, "TdmServerNewInvoice.<Method>".
    void ConnectRemote(TTransportClient &Client) override;
    void RunQuery() override;
    qint64 LoadInvoice(qint64 RecNo, bool LogView);
    qint64 NewInvoice(const QString &InvoiceType, bool FetchInvoiceNo);
    void CopyInvoice(qint64 InvoiceNo, qint64 BookingNo, const QString &Invoice_Type, bool &OriginalInvoicePaidByCC);
    // Raises "Booking Not Found" for one booking the source does not hold.
    qint64 CopyBookings(TClientDataSet &SourceCDS, qint64 CopyBookingNo, bool CopyAll,
                        const QString &TargetInvoiceType, bool SplitBooking);
    void PrepareAllCDSs();
    bool CheckAgentPaid(qint64 BookingNo);

    // Builders: header first, then each booking followed by its own rows,
    // then payments and their details.
    void InsertInvoice(qint64 &InvoiceRecNo, qint64 ClientNo, const QDate &IssueDate, qint32 BranchNo,
                       const QString &RecordLocator, const QString &Remarks, const QString &InvoiceGroup, qint32 ARCNo,
                       const QString &PayStatus, const QString &InvoiceType, qint64 &InvoiceNo, const QDate &PNRDate,
                       const QString &ReceivedBy, qint64 HomeNo, const QString &MarketId);
    // BookingNo -1 receives the next temporary number. Ticket numbers are
    // kept only for bookings submitted to "A".
    void InsertBookingFull(qint64 &BookingNo, const TNewBookingValues &Values);
    // The few values most bookings need; the rest empty, international "D".
    void InsertBookingBasic(qint64 &BookingNo, qint64 IndexNo, qint64 VendorNo, qint64 TotalFare, qint64 Tax1Amt,
                            qint32 Tax1Rate, qint64 CommAmt, qint32 CommRate, qint32 TicketTypeNo, qint32 TravelTypeNo,
                            const QString &TicketNo, const QString &ConfirmNo, const QString &SubmitTo,
                            const QString &ClientPayStatus, const QString &VendorPayStatus);
    void InsertSegment(qint64 IndexNo, const QString &Airline, const QString &ArriveCity,
                       const QDateTime &ArriveDateTime, const QString &Connection, const QString &DepartCity,
                       const QDateTime &DepartDateTime, const QString &FareBasis, const QString &FlightNo, qint64 Fare,
                       const QString &ClassOfSvc, const QString &TktDesig, qint32 Mileage);
    void InsertAgentBkg(qint64 IndexNo, qint64 AgentNo, const QDate &DatePaid, const QString &Remarks, qint64 Amount,
                        qint32 Rate, const QString &AgentStatus, const QString &AgentAction);
    void InsertUDID(qint64 UDIDNo, const QString &UDIDVal);
    void InsertTaxDetail(const QString &Code, qint64 Amount);
    qint64 InsertPay(int PayType, qint64 Amount, qint32 BankNo, const QDate &PayDate, int PayMethod, qint64 ProfileNo,
                     const QString &Remarks, const QString &CCCkNo, const QString &SubmitTo,
                     const QString &ProfileType, const QString &PayGroup, qint32 BranchNo);
    // Raises when no InsertPay came first.
    void InsertPayDtl(qint64 PaymentNo, qint64 InvoiceNo, qint64 BookingNo, qint64 Amount, const QString &ProfileType);
    void SetBookingTaxDetails(const QString &TicketNo, const TTaxDetailRecArray &TaxDetails, const QString &Tax1Code,
                              const QString &Tax2Code, const QString &Tax3Code, const QString &Tax4Code,
                              const QString &GSTCode);

private:
    friend class TInvoiceServerCalls<TDMLocalNewInvoice, TDMLocalBaseUpdateDataset>;
    // The in-process server module; null over the transport.
    TdmServerNewInvoiceMethods *Server() const;
    void Unbind();
    void BindBookingChildren();
    void BookingAfterPost();

    std::unique_ptr<TClientDataSet> m_booking, m_segment, m_agentBkg, m_udid, m_taxDetail, m_attachments, m_payment,
        m_payDtl, m_partPay, m_copyBooking;
    std::unique_ptr<TDMBaseLocalDatasnap> m_dmPayment;
    int fBookingNoIndex = 0;
    bool m_bookingWasInsert = false;
    QVariant m_ticketBeforeEdit;
};
