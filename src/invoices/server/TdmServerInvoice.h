#pragma once

#include "framework/server/TdmServerBaseDSEditProvider.h"

#include <QDateTime>
#include <QHash>
#include <QVariantMap>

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
    void BeforeApplyUpdates() override;
    void InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS, const QString &ProviderName,
                                bool &Applied, TUpdateKind UpdateKind) override;
    void AfterApplyUpdates() override;

    // The first of Count new booking keys, reserved together.
    qint64 GetNewBookingNo(qint32 Count);

    // The counter is advanced in the same locked statement that reads it, so
    // two sessions never draw one number; a number some invoice already has
    // is passed over (at most 99 of them, then the draw fails).
    qint32 GetNextInvoiceNumber(const QString &InvoiceType, qint32 Branch);
    void SetNextInvoiceNumber(const QString &InvoiceType, qint32 Branch, qint32 InvoiceNumber);
    // The branch's next ticket number; the counter is not advanced.
    qint64 GetNextTicketNo(qint32 Branch);
    void SetNextTicketNo(qint32 Branch, qint64 Value);

    bool CheckDupeInvoice(const QString &InvoiceType, qint32 Branch, qint32 InvoiceNumber);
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
    qint64 m_invoiceKey = 0;
    QString m_invoiceType;

    TdmBaseDSUpdateProvider &Payment();
    TdmServerAttachment &Attachment();
    bool MayViewFullCardNumbers() const;
    void ReadBookingChildren(TClientDataSet &Bookings);
    void WriteHeader(TClientDataSet &Delta, TUpdateKind Kind);
    void WriteBooking(TClientDataSet &Delta, TUpdateKind Kind);
    void WriteSegment(TClientDataSet &Delta, TUpdateKind Kind);
    void WriteUDID(TClientDataSet &Delta, TUpdateKind Kind);
    void WritePayment(TClientDataSet &Delta, TUpdateKind Kind, const QString &ProviderName);
    void WriteAttachment(TClientDataSet &Delta, TUpdateKind Kind);
    void FinishSave();

    TSqlTransaction &Work();
    QVariantMap Scoped(QVariantMap Params);
    template <class F> void InTransaction(const QString &Name, F Work);
    bool Exists(const QString &Sql, const QVariantMap &Params);
    // Payments applied to the invoice, each with its method and another
    // invoice it also pays; throws at the first that blocks a void.
    QList<qint64> CheckInvoicePayments(qint64 InvoiceNo);
    void DeletePayment(qint64 PaymentNo);
    void DeleteInvoiceRows(qint64 InvoiceNo);
};
