#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"
#include "interface/client/TInterfaceImportRecords.h"
#include "interface/client/TInterfaceServerCalls.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <memory>

class TClientDataSet;
class TCommissionTaxRates;
class TDMLocalInterfaceRecord;
class TDMLocalInvoice;
class TDMLocalProfile;
class TdmLocalGlobal;
class TdmServerInterface;
class TInterfaceInvoiceUpdate;
class TInterfacePayments;

// The interface converter: turns one parsed interface record (TransHdr and
// the booking list) into an invoice with its bookings, segments, agents,
// UDIDs, tax details and payments, written in one save of the invoice
// module, so that a failure anywhere leaves no row behind. It also resolves
// the record's branch, checks for duplicates, applies itinerary updates and
// appends, works out the taxes on commission, and reaches the stored
// interface records and the interface server module's lookups.
//
// Main thread of the processing window only. The defaults are read once per
// module; the branch accounts and branch tax rates in them change with every
// Find_Branch, so each record needs its own Find_Branch first.
class TDMLocalInterface : public TInterfaceServerCalls<TDMLocalInterface, TDMLocalBaseUpdateDataset>
{
    VESKO_CLIENT_DM("TDMLocalInterface", "TdmServerInterface")
public:
    explicit TDMLocalInterface(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalInterface() override;

    // The record being converted. The caller clears the bookings before the
    // next record; generation leaves the keys and statuses it settled.
    TransHdrRec TransHdr;
    TBookingRecList &Bookings() { return fBookings; }

    // Read from the global settings on the first call and kept; a setting
    // that does not read raises and keeps nothing, so the next call reads
    // again.
    DefaultsRec &GetDefaults();
    // Cash, Check (CHECK or CK), EFT, CreditCd for any other text, Other
    // when empty; case-sensitive, after trimming blanks and carriage returns.
    static PayMethods GetFOPValue(const QString &FOP);
    // A number below 50 is the travel type number - 1; other text matches
    // the start of a travel type name; else the first type of TTCat. Both
    // stay as they are when nothing matches.
    void FindTrvlType(const QString &S, TrvlTypes &TType, TrvlCategories &TTCat);
    double GetConversionRate(const QString &FromCurrency, const QString &ToCurrency);
    // The converter's own lookup cache, its travel types, region tax codes,
    // branches and ARC branches read on first use.
    TdmLocalGlobal &GetLocalGlobal();
    TDMLocalInvoice &DMInvoice() { return *fDMInvoice; }
    TDMLocalInterfaceRecord &DMLocalInterfaceRecord() { return *fDMLocalInterfaceRecord; }
    // Temporary keys of new rows: -2, -3, ...
    qint64 NextTempKey() { return RecNoIndex(); }
    // The invoice number the last header was written with (drawn when
    // TransHdr.TInvNm is -1); -1 before.
    qint64 InvoiceNumber() const { return fInvoiceNumber; }

    // Writes the record as a new invoice in one save ("Invoice"); any
    // failure drops the unsaved invoice and is raised again unchanged.
    void Generate_Invoice();
    // A processing pass starts: whether a client has agents of its own is
    // asked once per client for the rest of the pass (asked every time
    // before the first pass).
    void KeepAnswersForPass();
    // Writes every booking with a negative key into the invoice module's
    // current invoice, with its UDIDs, split segment fares, segments, agents
    // (the client profile's added) and tax details.
    void InsertInterfaceBookings();

    // Never raises; problems come back in the flags and a false result.
    bool Find_Branch(qint32 &BranchNo, qint32 &ARC_Id, QString &Branch_Id, bool &BranchNoInvalid,
                     bool &ARCNoInvalid);
    bool CheckDupeConfirmNo(const QString &ConfirmNo, qint64 VendorNo, const QString &SubmitToCode);
    bool CheckDupeTicketNo(TranTypes InvoiceType, qint64 TicketNo);
    bool CheckDupeInvoiceNo(qint64 InvoiceNo, qint32 Branch, TranTypes InvType);

    // Stamps the current pending row (and the loaded stored record) with
    // the processing time and ErrorMsg; the caller saves.
    void UpdateImportRec(qint64 RecNo, const QString &ErrorMsg);
    void RunQuery() override;
    void RunImportQuery(const QDateTime &TimeStamp, qint32 ARCNo, bool IgnoreProcessed, bool IncludeDetail);
    // The nested rows of the pending list; null before RunQuery.
    TClientDataSet *InvoiceCDS() const { return fInvoiceCDS; }
    TClientDataSet *BookingCDS() const { return fBookingCDS; }
    TClientDataSet *AgentCDS() const { return fAgentCDS; }
    TClientDataSet *SegmentCDS() const { return fSegmentCDS; }
    TClientDataSet *TaxDetailCDS() const { return fTaxDetailCDS; }
    TClientDataSet *UDIDCDS() const { return fUDIDCDS; }

    // The stored interface records.
    int ImportFromFile(const QString &Filename);
    void DeleteImportRec();
    bool LoadInterfaceRecord(qint64 RecNo, const QDateTime &Time_Stamp, QString &InterfaceText);
    void SaveInterfaceRecord();
    void CancelInterfaceRecord();
    void SaveProcessingLog(const QString &Buf);
    void Log_Interface_Msg(const QString &Msg, qint32 MsgSource, qint32 MsgType, qint32 MsgCategory,
                           qint64 Interface_LinkNo);

    // Client payments: statuses only, or statuses and payment rows.
    void ApplyInterfacePayments(bool DoInsert);
    void InsertVendorPayments();

    // Taxes on commission.
    void GetHSTRate(TrvlCategories TvlCategory, const QString &IntlInd, qint64 ClientNo, qint64 VendorNo,
                    const QString &Itin, qint64 &GSTOnCommAmt, qint32 &GSTOnCommRate, QString &GSTRuleMsg);
    void GetQSTRate(TrvlCategories TvlCategory, const QString &IntlInd, qint64 ClientNo, qint64 VendorNo,
                    const QString &Itin, qint64 &QSTOnCommAmt, qint32 &QSTOnCommRate, QString &QSTRuleMsg);
    bool FindProvinceRate(const QString &Province, qint32 &Rate);

    // Itinerary updates and appends to existing invoices.
    qint32 Update_Invoice(QString &InvoiceNumberList, QString &MsgList, qint64 Source_RecNo);
    qint64 Check_Append_Invoice();
    void Append_Invoice();
    bool FindOrigTicketNo(const QString &TicketNo, qint64 &OrigInvoiceNo, qint64 &OrigBookingNo);

    // The pieces of a booking row, open to tests.
    // Stopover groups share the fare (less taxes and client GST) by mileage,
    // or evenly without mileage; the last segment of each group carries its
    // share and the last group what is left.
    static void SplitSegmentFares(TBookingRec &Booking);
    // The city path of the segments; a surface break repeats the departure
    // city. Start and end dates come from the first and last segment.
    static QString SegmentItinerary(const TSegmentRecList &Segments, quint16 &DepartDate, quint16 &ReturnDate);
    // Ten digits with leading zeros (the last ten of a longer number); empty
    // for 0 and below.
    static QString TicketText(qint64 TicketNo);

private:
    friend class TInterfaceServerCalls<TDMLocalInterface, TDMLocalBaseUpdateDataset>;
    TdmServerInterface *Server() const;
    TInterfacePayments &Payments();
    TCommissionTaxRates &Taxes();
    TInterfaceInvoiceUpdate &InvoiceUpdate();

    void InsertInterfaceInvoice();
    void InsertInterfaceBookingRow(TBookingRec &Booking);
    void AddClientProfileAgents(TBookingRec &Booking, TDMLocalProfile &Profile);
    void BindNested();

    TBookingRecList fBookings;
    std::unique_ptr<DefaultsRec> fDefaults;
    std::unique_ptr<TdmLocalGlobal> fLocalGlobal;
    std::unique_ptr<TDMLocalInvoice> fDMInvoice;
    std::unique_ptr<TDMLocalInterfaceRecord> fDMLocalInterfaceRecord;
    // The invoice client's profile for its agents; made on first use and
    // kept, as a module per invoice costs a server module each time.
    std::unique_ptr<TDMLocalProfile> fClientProfile;
    bool ClientHasAgents(qint64 ClientNo);
    bool fKeepPassAnswers = false;
    QHash<qint64, bool> fClientHasAgents;
    std::unique_ptr<TInterfacePayments> fPayments;
    std::unique_ptr<TCommissionTaxRates> fTaxes;
    std::unique_ptr<TInterfaceInvoiceUpdate> fInvoiceUpdate;
    qint32 LastQSTBranch = -1;
    qint64 fInvoiceNumber = -1;
    TClientDataSet *fInvoiceCDS = nullptr;
    TClientDataSet *fBookingCDS = nullptr;
    TClientDataSet *fAgentCDS = nullptr;
    TClientDataSet *fSegmentCDS = nullptr;
    TClientDataSet *fTaxDetailCDS = nullptr;
    TClientDataSet *fUDIDCDS = nullptr;
};
