#pragma once

#include "framework/server/TdmServerBaseUpdateDataset.h"
#include "invoices/server/TdmServerNewInvoiceMethods.h"

#include <QDateTime>
#include <QHash>
#include <QVariant>

#include <memory>

class TdmServerInvoice;
class TdmServerNewAttachment;

// Invoices and bookings of the newer generation: the same invoice record as
// the first generation, described by field definitions and read and saved
// as one nested record (also as JSON). Saving and voiding follow the user's
// invoice permission level; a booking changed by someone else since it was
// read fails the save. Numbering, the checks before a save, unvoid and the
// void of a booking are the first generation's, run on the same session.
class TdmServerNewInvoice : public TdmServerBaseUpdateDataset, public TdmServerNewInvoiceMethods
{
public:
    TdmServerNewInvoice();
    ~TdmServerNewInvoice() override;

    QString ClassName() const override { return QStringLiteral("TdmServerNewInvoice"); }
    QString GetGeneratorName() override { return QStringLiteral("InvoiceNo_Generator"); }
    QString GetTableName() override { return QStringLiteral("Invoice"); }
    QString GetTableAlias() override { return QStringLiteral("I"); }
    QString GetPrimaryKeyFields() override { return QStringLiteral("invoiceNo"); }

    TModuleQuery InsertAttachmentInvoice{QStringLiteral("InsertAttachmentInvoice"), true};

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void SetDatabaseDM(TBaseDatabaseDataModule *Value) override;
    void PrepareUpdateQueries() override;
    // Raises "No permission to view invoices." for a user without the right.
    QString PrepareQuery() override;
    // Without recNo nothing is read (the empty record of a new invoice).
    void RunQuery() override;
    void BeginApplyUpdates() override;
    void EndApplyUpdates() override;
    // Deletes the invoice as a void without tracking does.
    void InternalDeleteRecord(qint64 RecNo, QString &Result) override;
    // CCRecNo is the booking's key.
    void InternalDecryptCCNo(const QString &TableName, TField *EncryptedField, qint64 RecNo, qint64 ParentRecNo,
                             const QString &OldValueText, const QString &FieldName, QString &Result) override;

    // Server methods.
    qint64 GetNextInvoiceNumber(const QString &InvoiceType, qint32 Branch) override;
    void SetNextInvoiceNumber(const QString &InvoiceType, qint32 Branch, qint64 InvoiceNumber) override;
    qint64 GetNextTicketNo(qint32 Branch) override;
    void SetNextTicketNo(qint32 Branch, qint64 TicketNo) override;
    bool CheckDupeInvoice(const QString &InvoiceType, qint32 Branch, qint64 InvoiceNumber) override;
    bool CheckDupeTicket(const QString &TicketNo, const QString &InvoiceType, qint64 InvoiceNo,
                         qint64 BookingNo) override;
    bool CheckDupeConfirmNo(const QString &ConfirmNo, qint64 VendorNo, const QString &SubmitToCode, qint64 InvoiceNo,
                            qint64 BookingNo) override;
    bool CheckRenameClientPayments(qint64 InvoiceNo, qint64 ClientNo) override;
    void RenameClientPayments(qint64 InvoiceNo, qint64 ClientNo) override;
    void Check_VoidInvoice(qint64 InvoiceNo) override;
    // In the update bracket, after the permission checks; a failure always
    // reaches the caller and keeps nothing, whatever IgnoreError says.
    void VoidInvoice(qint64 InvoiceNo, qint32 TrackVoid, bool IgnoreError) override;
    void UnvoidInvoice(qint64 InvoiceNo, const QString &InvoiceType) override;
    void VoidBooking(qint64 BookingNo) override;
    void FindOriginalBooking(const QString &OrigTicketNo, qint64 &InvoiceNo, qint64 &BookingNo) override;
    // The no-op update of the invoice row that the database's own logic
    // hangs on (the payment modules call it after their changes).
    void DummyUpdateInvoice(qint64 InvoiceNo);
    // The global modify runs on the client.
    void DoGlobalModify(qint64 OldAgentNo, qint64 NewAgentNo, qint32 OldAgentStatus, qint32 NewAgentStatus,
                        qint32 UdidNo, const QString &NewValue, bool UpdateInvoiceGroup, bool UpdatePaymentGroup,
                        const QString &GroupName, qint32 CommRate, QVariant &InvoiceRecNoList,
                        QVariant &BookingRecNoList, bool IsBookingQuery, qint32 &processed, qint32 &skipped);

    // An invoice built row by row in the module's own dataset (opened by
    // StartTransaction("recNo"), here when it is not yet) and saved as one
    // record by CommitTransaction, for other server modules. The header row
    // is posted at once.
    void InsertInvoice(qint64 &InvoiceRecNo, qint64 ClientNo, const QDateTime &IssueDate, qint32 BranchNo,
                       const QString &RecordLocator, const QString &Remarks, const QString &InvoiceGroup, qint32 ARCNo,
                       const QString &PayStatus, const QString &InvoiceType, qint64 &InvoiceNo,
                       const QDateTime &PNRDate, const QString &ReceivedBy, qint64 HomeNo, const QString &MarketId);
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
    void InsertAgentBooking(qint64 IndexNo, qint64 AgentNo, const QDateTime &DatePaid, const QString &Remarks,
                            qint32 Amount, qint32 Rate, const QString &AgentStatus, const QString &AgentAction);

protected:
    void UnbindQueries() override;

private:
    TdmServerInvoice &FirstGeneration();
    TdmServerBaseUpdateDataset *PaymentModule();
    TVeskoFieldDefs &BookingDefs();
    void CheckSavePermission();
    void VoidSteps(qint64 InvoiceNo, qint32 TrackVoid);
    void DeletePayment(qint64 PaymentNo);
    void PreparePayments(TClientDataSet &Header);
    void CheckBookingRow(TClientDataSet &Booking);
    void WriteHeader(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs);
    void WriteBooking(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs);
    void WriteSegment(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs);
    void WriteUDID(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs);
    void WriteAttachment(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool &Applied);
    void FinishSave();
    qint64 Execute(const QString &Sql, const QVariantMap &Params);
    template <class F> void InTransaction(const QString &Name, F Work);

    std::unique_ptr<TdmServerInvoice> m_first;
    std::unique_ptr<TdmServerNewAttachment> m_attachment;
    std::unique_ptr<TdmServerBaseUpdateDataset> m_payment;
    bool m_paymentLooked = false;
    TModuleQuery m_work{QStringLiteral("NewInvoiceWork"), true};
    TModuleQuery m_read{QStringLiteral("NewInvoiceRead")};
    TModuleQuery m_cardUpdate{QStringLiteral("UpdateBookingCard"), true};
    // One save: bookings whose segments changed, in the order met; the
    // no-op update of the invoice at the end.
    QList<qint64> m_cityPairBookings;
    bool m_endUpdate = false;
    // The booking a row of the insert operations goes under.
    TClientDataSet *m_insertBookings = nullptr;
};
