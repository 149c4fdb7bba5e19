#pragma once

#include "framework/client/TDMLocalBaseQuery.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class TDMLocalInvoice;
class TDataSet;

// Called once per record after its save: the invoice number (invoice mode)
// or booking number (booking mode), the records handed over before it, the
// record's skip reason (0 = modified); set Cancel to stop after this record.
using TGlobalModifyProgressProcInv =
    std::function<void(qint64 InvNo, qint32 Processed, qint32 SkipReason, bool &Cancel)>;

// The invoice search of the invoice query screen, and the engine that
// applies one change to every invoice or booking of a result list. Each
// record is loaded and saved through its own invoice module, so each save is
// its own server transaction and records saved before a failure stay saved.
class TDMLocalInvoiceQuery : public TDMLocalBaseQuery
{
    VESKO_CLIENT_DM("TDMLocalInvoiceQuery", "TdmServerInvoiceQuery")
public:
    using TDMLocalBaseQuery::TDMLocalBaseQuery;

    // The text shown for a skip reason 1 to 10; empty for anything else.
    static QString SkipReasonText(qint32 Reason);

    // Neutral values: NewBranchNo, CommRate and UdidNo -1, agent numbers 0,
    // flags false. In booking mode entry i of InvoiceRecNoList owns booking i
    // of BookingRecNoList.
    void DoGlobalModify(const QDateTime &EndOfPeriodDate, qint32 RateOrigin, qint64 OldAgentNo, qint64 NewAgentNo,
                        qint32 OldAgentStatus, qint32 NewAgentStatus, qint32 NewAgentCommAmount,
                        qint32 NewAgentCommRate, const QString &NewAgentRemarks, qint32 AddAgentStatus,
                        qint32 AddAgentCommAmount, qint32 AddAgentCommRate, const QString &AddAgentRemarks,
                        const QString &AddAgentAction, qint32 UdidNo, const QString &NewValue,
                        bool UpdateInvoiceGroup, bool UpdatePaymentGroup, const QString &GroupName, qint32 CommRate,
                        qint32 NewBranchNo, qint32 AddAgentNo, bool UpdateClientName,
                        bool UpdateAssociatedClientNames, qint64 NewProfileNo, QList<qint64> &InvoiceRecNoList,
                        QList<qint64> &BookingRecNoList, bool IsBookingQuery,
                        const TGlobalModifyProgressProcInv &ProgressProcInv, qint32 &processed, qint32 &skipped);

    // One text column ("PassengerName", "PassengerDept") of the listed
    // bookings; neighbouring bookings of one invoice are saved together.
    void gmSimpleBooking(const QList<qint64> &InvoiceRecNoList, const QList<qint64> &BookingRecNoList,
                         const TGlobalModifyProgressProcInv &ProgressProcInv, const QString &FieldName,
                         const QString &FieldValue);

    // The travel type of the listed bookings; bookings of invoices issued on
    // or before the period end are skipped.
    void gmTravelType(const QDateTime &EndOfPeriodDate, const QList<qint64> &InvoiceRecNoList,
                      const QList<qint64> &BookingRecNoList, const TGlobalModifyProgressProcInv &ProgressProcInv,
                      qint32 TravelTypeNo, qint32 &Skipped);

protected:
    qint32 GMCount = 0;
    qint32 SkipReason = 0;
    bool BookingAgentFound = true;
    bool OldAgentExists = false;
    bool CommissionPaid = false;
    bool NoBookingsInInvoice = false;
    qint64 FCurrentRecID = 0;

private:
    // Payments made by or to the invoice's client or its payees, by number.
    QList<qint64> PaymentsOfInvoice(qint64 InvoiceNo);
    std::unique_ptr<TDMBaseLocalDatasnap> PaymentModule();
    void SetSkipReason(qint32 Reason, qint32 &skipped);
    // Whether the loaded result rows hold the invoice number in the branch.
    bool DuplicateInBranch(qint64 InvoiceNumber, qint32 BranchNo);
    // Change edits the located booking and says whether it changed it.
    void SimpleBookingRun(const QList<qint64> &InvoiceRecNoList, const QList<qint64> &BookingRecNoList,
                          const TGlobalModifyProgressProcInv &ProgressProcInv, qint32 &skipped,
                          const std::function<bool(TDataSet &, TDataSet &)> &Change);
};
