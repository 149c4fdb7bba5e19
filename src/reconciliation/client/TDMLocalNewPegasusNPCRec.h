/*
 * Declares a reconciliation module that accepts the full set of calls but keeps no state of its
 * own. Callers get fixed answers: record number 0 and no booking dataset, whatever was loaded or
 * applied before. What remains usable is what the base class provides.
 */
#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

#include <QDateTime>

// The client side of the hotel-commission reconciliation record. The
// working reconciliation is another module: every operation here returns
// at once without effect.
class TDMLocalNewPegasusNPCRec : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalNewPegasusNPCRec", "TdmServerNewPegasusNPCRec")
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;

    void LoadRecon(qint32 RecNo);
    // Stays 0 even after LoadRecon, because the requested number is not stored.
    qint32 PaymentReconRecno() const { return 0; }
    void PerformReconciliation(const QDateTime &PayDate, qint32 PassChars, qint32 VenChars, qint32 DepartDays,
                               bool MatchOnARC, bool MatchOnCity, bool MatchOnRecLoc, bool IncSupp, qint32 Pass);
    void ToggleReconciled(qint32 IndexNo, qint32 InvoiceNo, qint32 BookingNo, bool Reconciled, bool IsDupe,
                          qint32 BookingGSTAmt);
    // Returns normally without recording a payment, so a return from this call is no sign that one
    // exists.
    void ApplyPayment(const QDateTime &PayDate, qint32 VendorNo, qint32 BankNo, qint64 Amount, qint32 PayMethod,
                      const QString &CheckNo, const QString &Remarks, qint32 VoucherType, qint64 HCCAmount,
                      qint32 BranchNo, qint32 AgentNo, qint32 InvoiceNumber, qint32 ClientNo, const QString &Group,
                      qint64 VoucherAmount, qint64 VoucherTotalFare, qint32 VoucherTravelType,
                      const QString &VoucherRemarks);
    // None: nothing fills it.
    TClientDataSet *BookingDataset() const { return nullptr; }
    void BuildExistReconList(QString &DescList, QString &PaymentReconList);
};
