#pragma once

#include "framework/client/TClientPrompt.h"
#include "framework/client/TDMBaseLocalDSEditProvider.h"
#include "invoices/client/TInvoiceBookingRules.h"
#include "invoices/client/TInvoiceServerCalls.h"
#include "invoices/client/TNewBookingValues.h"

#include <QDate>
#include <QDateTime>
#include <QList>

#include <memory>

class TdmServerInvoice;
class TDMLocalNewInvoice;
class TDMLocalGlobalSettings;
struct TTaxDetailRec;

// One invoice of the first-generation invoice server module as client
// datasets: the header with its bookings (segments, agent commissions,
// user-defined fields, tax details), attachments, a new payment with its
// applications and the partial payments. Every invoice screen and batch job
// goes through it: loading, new rows with their defaults, copies into
// refunds and adjustments, the pass before a save, the batch that builds
// one invoice row by row and saves it in one apply, and the server's
// numbering, checks and voids. Writes and number draws are sent once, so a
// repeat after a lost connection answers with the first attempt's outcome.
class TDMLocalInvoice : public TInvoiceServerCalls<TDMLocalInvoice, TDMBaseLocalDSEditProvider>
{
    // Spelt as the server module spells its class, which the transport
    // addresses by name.
    VESKO_CLIENT_DM("TDMLocalInvoice", "TdmServerInvoice")
public:
    explicit TDMLocalInvoice(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalInvoice() override;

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

    // Ask about a duplicate ticket after a booking is posted.
    bool CheckDupeTicketNoOnPost = false;

    void RunQuery() override;
    void Disconnect() override;

    qint64 LoadInvoice(qint64 RecNo, bool LogView);
    // -1 unless FetchInvoiceNo.
    qint64 NewInvoice(const QString &InvoiceType, bool FetchInvoiceNo);
    void CopyInvoice(qint64 InvoiceNo, qint64 BookingNo, const QString &Invoice_Type, bool &OriginalInvoicePaidByCC);
    qint64 CopyBookings(TClientDataSet &SourceCDS, qint64 CopyBookingNo, bool CopyAll,
                        const QString &TargetInvoiceType, bool SplitBooking);
    void PrepareAllCDSs();
    void SetBookingTaxDetails(const QString &TicketNo, const QList<TTaxDetailRec> &TaxDetails, const QString &Tax1Code,
                              const QString &Tax2Code, const QString &Tax3Code, const QString &Tax4Code,
                              const QString &GSTCode);
    bool CheckAgentPaid(qint64 BookingNo);
    // The current booking's full card number, read by the server, which
    // checks the user's right and logs the view.
    QString DecryptCCNo(qint64 CCRecNo, qint64 ParentRecNo);

    // The batch: StartTransaction, InsertInvoice, per booking InsertBookingFull
    // or InsertBookingBasic and its rows, optionally InsertPay and its
    // InsertPayDtl rows, then CommitTransaction (one apply: whole or nothing)
    // or RollbackTransaction. No database transaction is held meanwhile.
    void StartTransaction();
    void CommitTransaction();
    void RollbackTransaction();
    bool InTransaction() const { return m_inTrans; }

    void InsertInvoice(qint64 &InvoiceRecNo, qint64 ClientNo, const QDateTime &IssueDate, qint32 BranchNo,
                       const QString &RecordLocator, const QString &Remarks, const QString &InvoiceGroup, qint32 ARCNo,
                       const QString &PayStatus, const QString &InvoiceType, qint64 &InvoiceNo,
                       const QDateTime &PNRDate, const QString &ReceivedBy, qint64 HomeNo, const QString &MarketId);
    // BookingNo -1 receives the next provisional key. Ticket numbers are kept
    // only for bookings submitted to "A"; invalid dates are stored as null.
    void InsertBookingFull(qint64 &BookingNo, qint64 InvoiceNo, const TNewBookingValues &Values);
    void InsertBookingBasic(qint64 &BookingNo, qint64 IndexNo, qint64 InvoiceNo, qint64 VendorNo, qint64 TotalFare,
                            qint64 Tax1Amt, qint32 Tax1Rate, qint64 CommAmt, qint32 CommRate, qint32 TicketTypeNo,
                            qint32 TravelTypeNo, const QString &TicketNo, const QString &ConfirmNo,
                            const QString &SubmitTo, const QString &ClientPayStatus, const QString &VendorPayStatus);
    void InsertSegment(qint64 IndexNo, qint64 Invoice_LinkNo, qint64 Booking_LinkNo, const QString &Airline,
                       const QString &ArriveCity, const QDateTime &ArriveDateTime, const QString &Connection,
                       const QString &DepartCity, const QDateTime &DepartDateTime, const QString &FareBasis,
                       const QString &FlightNo, qint64 Fare, const QString &ClassOfSvc, const QString &TktDesig,
                       qint32 Mileage, const QString &DepartCityName, const QString &ArriveCityName,
                       const QString &RecLoc = QString());
    void InsertAgentBkg(qint64 InvoiceNo, qint64 BookingNo, qint64 IndexNo, qint64 AgentNo, const QDateTime &DatePaid,
                        const QString &Remarks, qint64 Amount, qint32 Rate, const QString &AgentStatus,
                        const QString &AgentAction);
    void InsertUDID(qint64 InvoiceNo, qint64 BookingNo, qint64 UDIDNo, const QString &UDIDVal);
    void InsertTaxDetail(qint64 BookingNo, const QString &Code, qint64 Amount);
    // Makes the payment module (by class name) on the first call.
    qint64 InsertPay(int PayType, qint64 Amount, qint32 BankNo, const QDateTime &PayDate, int PayMethod,
                     qint64 ProfileNo, const QString &Remarks, const QString &CCCkNo, const QString &SubmitTo,
                     const QString &ProfileType, const QString &PayGroup, qint32 BranchNo);
    // Raises when no InsertPay came first.
    void InsertPayDtl(qint64 PaymentNo, qint64 InvoiceNo, qint64 BookingNo, qint64 Amount, const QString &ProfileType);


private:
    friend class TInvoiceServerCalls<TDMLocalInvoice, TDMBaseLocalDSEditProvider>;
    // The in-process server module; null over the transport.
    TdmServerInvoice *Server() const;
    void Unbind();
    void BindRecord();
    void BindOptional(TClientDataSet &Ds, TDataSet &Parent, const char *Name);
    void BookingAfterPost();
    TDMLocalGlobalSettings &Settings();
    TInvoiceBookingRules Rules();

    std::unique_ptr<TClientDataSet> m_booking, m_segment, m_agentBkg, m_udid, m_taxDetail, m_attachments, m_payment,
        m_payDtl, m_partPay, m_copyBooking;
    std::unique_ptr<TDMBaseLocalDatasnap> m_dmPayment;
    std::unique_ptr<TDMLocalGlobalSettings> m_settings;
    std::unique_ptr<TDMLocalNewInvoice> m_cardReader;
    // The empty record the server sent for the first new invoice: every new
    // invoice starts from a copy of it until the next disconnect.
    std::unique_ptr<TClientDataSet> m_emptyInvoice;
    bool m_keepEmptyInvoice = false;
    int fBookingNoIndex = 0;
    bool m_inTrans = false;
    bool m_bookingWasInsert = false;
    QString m_ticketBeforeEdit;
};
