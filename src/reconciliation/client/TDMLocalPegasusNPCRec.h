#pragma once

#include "framework/client/TDMBaseLocalDSEditProvider.h"

#include <QDateTime>
#include <QVariant>

#include <memory>

class TPaymentImportFile;

// Hotel-commission payment reconciliation on the client: the reconciliation
// being worked on (header with its lines in ReconDetailCDS), marks by hand,
// the matching passes, the booking lookup and the payment.
class TDMLocalPegasusNPCRec : public TDMBaseLocalDSEditProvider
{
    VESKO_CLIENT_DM("TDMLocalPegasusNPCRec", "TdmServerPegasusNPCRec")
public:
    explicit TDMLocalPegasusNPCRec(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalPegasusNPCRec() override;

    // Loads reconciliation RecNo; -1 starts a new one under a provisional
    // number. ReconDetailCDS then shows its lines.
    void LoadRecon(qint64 RecNo);
    TClientDataSet *ReconDetailCDS();
    // A line just inserted in ReconDetailCDS takes the header's key.
    void ReconDetailCDSAfterInsert();
    // Appends the lines a payment file was read into.
    void AppendImportedLines(const TPaymentImportFile &File);

    void PerformReconciliation(const QDateTime &PayDate, qint32 PassChars, qint32 VenChars, qint32 DepartDays,
                               bool MatchOnARC, bool MatchOnCity, bool MatchOnRecLoc, bool IncSupp, qint32 Pass);
    void ApplyPayment(const QDateTime &PayDate, qint64 VendorNo, qint32 BankNo, qint64 Amount, qint32 PayMethod,
                      const QString &CheckNo, const QString &Remarks, qint32 VoucherType, qint64 HCCAmount,
                      qint32 BranchNo, qint64 AgentNo, qint64 InvoiceNumber, qint64 ClientNo, const QString &Group,
                      qint64 VoucherAmount, qint64 VoucherTotalFare, qint32 VoucherTravelType,
                      const QString &VoucherRemarks);
    void BuildExistReconList(QString &DescList, QString &PaymentReconList);
    qint64 PaymentReconRecno();

    // The booking lookup: the in-process server's own dataset, else this
    // module's. OpenBookingDataset asks it for one booking (MatchCommAmt
    // null when not compared).
    TClientDataSet *BookingDataset();
    TClientDataSet *OpenBookingDataset(qint32 PaySource, qint64 BookingNo, const QVariant &MatchCommAmt,
                                       qint64 RecNo);

    // Marks the line IndexNo in ReconDetailCDS: unmarked ("R" or "D" and not
    // Reconciled) or marked "R" ("D" when IsDupe) with its booking.
    void ToggleReconciled(qint32 IndexNo, qint64 InvoiceNo, qint64 BookingNo, bool Reconciled, bool IsDupe,
                          qint64 BookingGSTAmt);

    QString DeleteRecord(qint64 RecNo) override;

private:
    std::unique_ptr<TClientDataSet> fBookingCDS;
};
