#pragma once

#include "framework/server/TdmServerBaseDSEditProvider.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QVariantMap>

#include <functional>
#include <memory>

class TSqlTransaction;
class TdmServerAttachment;

// Invoices and bookings of the first generation: the invoice record with its
// bookings, their children and a new payment saved in one transaction (new
// keys handed down, the payment's applications re-pointed to the new
// bookings, closed pay statuses kept, city pairs of changed bookings rebuilt),
// invoice and ticket numbers drawn per branch, the checks the invoice dialog makes before a save, and
// the void and unvoid of invoices and bookings. Every statement is limited
// to the session's agency.
class TdmServerInvoice : public TdmServerBaseDSEditProvider
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerInvoice"); }
    QString GetGeneratorName() override { return QStringLiteral("InvoiceNo_Generator"); }
    QString GetTableName() override { return QStringLiteral("Invoice"); }
    QString GetPrimaryKeyFields() override { return QStringLiteral("InvoiceNo"); }

    TModuleQuery InsertBooking{QStringLiteral("InsertBooking"), true};
    TModuleQuery UpdateBooking{QStringLiteral("UpdateBooking"), true};
    TModuleQuery DeleteBooking{QStringLiteral("DeleteBooking"), true};
    TModuleQuery InsertSegment{QStringLiteral("InsertSegment"), true};
    TModuleQuery UpdateSegment{QStringLiteral("UpdateSegment"), true};
    TModuleQuery DeleteSegment{QStringLiteral("DeleteSegment"), true};
    TModuleQuery InsertUDID{QStringLiteral("InsertUDID"), true};
    TModuleQuery UpdateUDID{QStringLiteral("UpdateUDID"), true};
    TModuleQuery DeleteUDID{QStringLiteral("DeleteUDID"), true};
    TModuleQuery InsertAgentBkg{QStringLiteral("InsertAgentBkg"), true};
    TModuleQuery UpdateAgentBkg{QStringLiteral("UpdateAgentBkg"), true};
    TModuleQuery DeleteAgentBkg{QStringLiteral("DeleteAgentBkg"), true};
    TModuleQuery InsertTaxDetail{QStringLiteral("InsertTaxDetail"), true};
    TModuleQuery UpdateTaxDetail{QStringLiteral("UpdateTaxDetail"), true};
    TModuleQuery DeleteTaxDetail{QStringLiteral("DeleteTaxDetail"), true};

    TdmServerInvoice();
    ~TdmServerInvoice() override;

    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override;
    // RecNo and, when true, NoCCData (no card columns at all).
    void CreateParams(TParams &Params) override;
    // The invoice numbered RecNo with its bookings and their segments, agent
    // commissions, user-defined fields and tax details, the payments applied
    // to the invoice as a whole (every one for a voucher), its attachments
    // without their data and an empty payment level. Another agency's or a
    // missing invoice reads empty. The full card number is deciphered only
    // for a user allowed to see it.
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;
    void SetDatabaseDM(TBaseDatabaseDataModule *Value) override;
    void PrepareUpdateQueries() override;
    int ApplyUpdates(TClientDataSet &Delta, QVariant &OwnerData) override;
    void BeforeApplyUpdates() override;
    void InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS, const QString &ProviderName,
                                bool &Applied, TUpdateKind UpdateKind) override;
    void AfterApplyUpdates() override;

    // The first of Count new booking keys, reserved together.
    qint64 GetNewBookingNo(qint32 Count);

    // The counter is advanced in the same locked statement that reads it, so
    // two sessions never draw one number; a number some invoice already has
    // is passed over (at most 99 of them, then the draw fails).
    qint64 GetNextInvoiceNumber(const QString &InvoiceType, qint32 Branch);
    void SetNextInvoiceNumber(const QString &InvoiceType, qint32 Branch, qint64 InvoiceNumber);
    // The branch's next ticket number; the counter is not advanced.
    qint64 GetNextTicketNo(qint32 Branch);
    void SetNextTicketNo(qint32 Branch, qint64 Value);

    bool CheckDupeInvoice(const QString &InvoiceType, qint32 Branch, qint64 InvoiceNumber);
    bool CheckDupeTicket(const QString &TicketNo, const QString &InvoiceType, qint64 InvoiceNo, qint64 BookingNo);
    bool CheckDupeConfirmNo(const QString &ConfirmNo, qint64 VendorNo, const QString &SubmitToCode, qint64 InvoiceNo,
                            qint64 BookingNo);
    // Both -1 when no sale booking issued the ticket.
    void FindOriginalBooking(const QString &OrigTicketNo, qint64 &InvoiceNo, qint64 &BookingNo);
    bool CheckRenameClientPayments(qint64 InvoiceNo, qint64 ClientNo);
    void RenameClientPayments(qint64 InvoiceNo, qint64 ClientNo);

    // Raises "Invoice Has Been Paid -- Void Payment(s) First." when a payment
    // other than a card payment for this invoice alone is applied to it.
    void Check_VoidInvoice(qint64 InvoiceNo);
    // TrackVoid 1 keeps the invoice with every status "V", 2 deletes it; a
    // card payment for the invoice alone goes with it. Whole or not at all:
    // IgnoreError does not keep half a void.
    void VoidInvoice(qint64 InvoiceNo, qint32 TrackVoid, bool IgnoreError);
    void UnvoidInvoice(qint64 InvoiceNo, const QString &InvoiceType);
    // Voids the booking, or restores it when it is voided.
    void VoidBooking(qint64 BookingNo);
    // Deletes a payment a void takes with it, with what depends on it; unset,
    // the payment and its applications are deleted here.
    std::function<void(qint64 PaymentNo)> OnDeletePayment;

    // An invoice built without a dialog by other server modules, in the edit
    // buffer (StartTransaction("RecNo"), opened here when it is not yet) and
    // saved as one record by CommitTransaction. A record key of 0 or less
    // and an invoice number of -1 are drawn here and come back.
    void InsertInvoice(qint64 &InvoiceRecNo, qint64 ClientNo, const QDateTime &IssueDate, qint32 BranchNo,
                       const QString &RecordLocator, const QString &Remarks, const QString &InvoiceGroup, qint32 ARCNo,
                       const QString &PayStatus, const QString &InvoiceType, qint64 &InvoiceNo,
                       const QDateTime &PNRDate, const QString &ReceivedBy, qint64 HomeNo, const QString &MarketId);
    // A booking under the invoice being built; TicketNo is not stored.
    void InsertBookingFull(
        qint64 &BookingNo, qint64 IndexNo, qint64 InvoiceNo, qint64 VendorNo, const QString &TicketNo,
        const QString &StartTicketNo, const QString &EndTicketNo, const QString &OrigTicketNo, const QString &ConfirmNo,
        const QDateTime &DepartDate, const QDateTime &ReturnDate, const QDateTime &FinalPayDate,
        const QDateTime &ResubmitDate, qint64 TotalFare, qint64 Tax1Amt, qint64 Tax2Amt, qint64 Tax3Amt, qint64 Tax4Amt,
        qint64 GSTAmt, qint64 QSTAmt, qint64 CommAmt, qint64 FaceValue, qint64 HighFare, qint64 LowFare,
        qint64 FinalPayAmt, qint64 FinalPayCommAmt, qint32 Tax1Rate, qint32 Tax2Rate, qint32 Tax3Rate, qint32 Tax4Rate,
        qint32 GSTRate, qint32 QSTRate, qint32 CommRate, qint32 TicketTypeNo, qint32 TravelTypeNo, qint32 NumOfRooms,
        qint32 NumInParty, const QString &SubmitTo, const QString &ClientPayStatus, const QString &VendorPayStatus,
        const QString &Itinerary, const QString &FlownCarrier, const QString &CarDesc, const QString &FareCode,
        const QString &PassengerName, const QString &PassengerDept, const QString &ValidAL,
        const QString &ClientRemarks, const QString &VendorRemarks, const QString &TourCode, const QString &TicketDesig,
        const QString &IntlInd, bool ClientPaidByCC, bool ETicketInd, qint64 ConvTotalFare, qint64 ConvCommAmt,
        qint64 ConvTax1Amt, qint64 ConvTax2Amt, qint64 ConvTax3Amt, qint64 ConvTax4Amt, qint64 ConvGSTAmt,
        qint64 ConvQSTAmt, qint64 ConvClientGSTAmt, qint64 ConvFaceValue, qint64 ConvRate, const QString &ConvCurrCode,
        qint64 ClientGSTAmt, qint64 ClientGSTRate, const QString &QuorvelCC, qint64 HostNo, const QString &RecLoc);
    // An agent commission under the booking inserted last; its key is given by the save.
    void InsertAgentBooking(qint64 IndexNo, qint64 AgentNo, const QDateTime &DatePaid, const QString &Remarks,
                            qint32 Amount, qint32 Rate, const QString &AgentStatus, const QString &AgentAction);

    // The global modify runs on the client; the values come back as sent.
    void DoGlobalModify(qint64 OldAgentNo, qint64 NewAgentNo, qint32 OldAgentStatus, qint32 NewAgentStatus,
                        qint32 UdidNo, const QString &NewValue, bool UpdateInvoiceGroup, bool UpdatePaymentGroup,
                        const QString &GroupName, qint32 CommRate, QVariant &InvoiceRecNoList,
                        QVariant &BookingRecNoList, bool IsBookingQuery, qint32 &processed, qint32 &skipped)
    {
        Q_UNUSED(OldAgentNo); Q_UNUSED(NewAgentNo); Q_UNUSED(OldAgentStatus); Q_UNUSED(NewAgentStatus);
        Q_UNUSED(UdidNo); Q_UNUSED(NewValue); Q_UNUSED(UpdateInvoiceGroup); Q_UNUSED(UpdatePaymentGroup);
        Q_UNUSED(GroupName); Q_UNUSED(CommRate); Q_UNUSED(InvoiceRecNoList); Q_UNUSED(BookingRecNoList);
        Q_UNUSED(IsBookingQuery); Q_UNUSED(processed); Q_UNUSED(skipped);
    }

    // The counter column of the branch for the invoice type under the
    // application type; empty when the pair has none. Raises for an
    // application type other than 1 and 2000.
    static QString CounterColumn(int AppType, const QString &InvoiceType);

protected:
    void UnbindQueries() override;

private:
    TModuleQuery m_work{QStringLiteral("InvoiceWork"), true};
    std::unique_ptr<TdmBaseDSUpdateProvider> m_payment;
    std::unique_ptr<TdmServerAttachment> m_attachment;
    bool m_prepared = false;
    // One save: bookings whose segments changed, the client's provisional
    // booking keys to the generated ones, the invoice's key and type.
    QList<qint64> m_cityPairBookings;
    QHash<qint64, qint64> m_bookingKeys;
    // Card-paid flags of the bookings inserted in this save, for the payment
    // module once it is opened.
    QHash<qint64, QString> m_insertedCardFlags;
    // The flags the save's new payments leave on its bookings, by the keys
    // the client sent, worked out for one invoice row at its first new booking:
    // such a booking is inserted with its final flag rather than updated.
    struct TNewPaymentFlags
    {
        const TDataSet *Invoices = nullptr;
        qint64 Row = -1;
        QHash<qint64, QString> Flags;
    } m_newPaymentFlags;
    qint64 m_invoiceKey = 0;
    QString m_invoiceType;
    // A new invoice whose pay status, as inserted, follows from its own new
    // bookings and part payment alone (no other row of the save touched
    // them): then the closing update would work out the same status.
    struct TNewStatus
    {
        bool Fresh = true;
        bool HeaderInserted = false;
        QString PayStatus;
        qint64 PartPay = 0;
        bool AnyOpen = false;
        bool AnyClosed = false;
        QSet<qint64> Payments;
        bool Unchanged() const;
    } m_newStatus;
    // The payment module's apply, open from the save's first payment row.
    bool m_paymentOpen = false;

    TdmBaseDSUpdateProvider &Payment();
    TdmServerAttachment &Attachment();
    bool MayViewFullCardNumbers() const;
    void ReadBookingChildren(TClientDataSet &Bookings);
    void WriteHeader(TClientDataSet &Delta, TUpdateKind Kind);
    void WriteBooking(TClientDataSet &Delta, TUpdateKind Kind);
    QString NewPaymentCardFlag(TClientDataSet &Bookings, qint64 BookingKey);
    void WriteSegment(TClientDataSet &Delta, TUpdateKind Kind);
    void WriteUDID(TClientDataSet &Delta, TUpdateKind Kind);
    void WritePayment(TClientDataSet &Delta, TUpdateKind Kind, const QString &ProviderName);
    void WriteAttachment(TClientDataSet &Delta, TUpdateKind Kind);
    void ClosePayment(bool Saved);
    void FinishSave();

    TSqlTransaction &Work();
    // Runs a statement on Work(); a row it writes links only rows of the
    // session's agency.
    qint64 Write(const QString &Sql, const QVariantMap &Params = {});
    QVariantMap Scoped(QVariantMap Params);
    template <class F> void InTransaction(const QString &Name, F Work);
    bool Exists(const QString &Sql, const QVariantMap &Params);
    // Payments applied to the invoice, each with its method and another
    // invoice it also pays; throws at the first that blocks a void.
    QList<qint64> CheckInvoicePayments(qint64 InvoiceNo);
    void DeletePayment(qint64 PaymentNo);
    void DeleteInvoiceRows(qint64 InvoiceNo);
};
