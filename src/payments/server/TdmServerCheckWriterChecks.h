#pragma once

#include "framework/server/TdmBaseDSProvider.h"

#include <memory>

class TdmServerPayment;

// The checks of a bank account to print: payments made by check, either
// those already numbered in a range (pre-numbered stock) or those without a
// number yet, which are numbered from a starting number. Each check carries
// the invoices and bookings it paid (InvoiceQuery) and the journal entry
// lines of the payment and of the payables it paid (JEQuery).
class TdmServerCheckWriterChecks : public TdmBaseDSProvider
{
public:
    TdmServerCheckWriterChecks();
    ~TdmServerCheckWriterChecks() override;
    QString ClassName() const override { return QStringLiteral("TdmServerCheckWriterChecks"); }

    void SetDatabaseDM(TBaseDatabaseDataModule *Value) override;
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

    // Server method: writes a printed check's number into its payment
    // through the payment module (which also keeps the bank's last number).
    // A payment that does not exist is left alone.
    void UpdateCheckNo(qint64 PaymentNo, qint32 CheckNo);

private:
    QString BuildWhere();
    void TestNumbersFree(int Count);
    std::unique_ptr<TdmServerPayment> m_payment;
};
