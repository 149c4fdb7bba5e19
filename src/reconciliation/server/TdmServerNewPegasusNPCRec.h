#pragma once

#include "framework/server/TdmServerBaseUpdateDataset.h"

#include <QDateTime>

#include <memory>

// The record of a hotel-commission payment reconciliation with its
// commission lines. The working reconciliation is another module: every
// operation here returns at once without effect.
class TdmServerNewPegasusNPCRec : public TdmServerBaseUpdateDataset
{
public:
    TdmServerNewPegasusNPCRec();
    ~TdmServerNewPegasusNPCRec() override;
    QString ClassName() const override { return QStringLiteral("TdmServerNewPegasusNPCRec"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void SetDatabaseDM(TBaseDatabaseDataModule *Value) override;

    void PerformReconciliation(const QDateTime &PayDate, qint32 PassChars, qint32 VenChars, qint32 DepartDays,
                               bool MatchOnARC, bool MatchOnCity, bool MatchOnRecLoc, bool IncSupp, qint32 Pass);
    void BuildExistReconList(QString &DescList, QString &PaymentReconList);
    void ApplyPayment(const QDateTime &PayDate, qint32 VendorNo, qint32 BankNo, qint64 Amount, qint32 PayMethod,
                      const QString &CheckNo, const QString &Remarks, qint32 VoucherType, qint64 HCCAmount,
                      qint32 BranchNo, qint32 AgentNo, qint32 InvoiceNumber, qint32 ClientNo, const QString &Group,
                      qint64 VoucherAmount, qint64 VoucherTotalFare, qint32 VoucherTravelType,
                      const QString &VoucherRemarks);
    qint64 PaymentReconRecNo() const { return fPaymentReconRecNo; }

    // The payment module, made by class name; null in a program built
    // without the payment area's server module.
    TdmServerBaseUpdateDataset *DMServerPayment() const { return fDMServerPayment.get(); }

private:
    std::unique_ptr<TdmServerBaseUpdateDataset> fDMServerPayment;
    qint64 fPaymentReconRecNo = 0;
};
