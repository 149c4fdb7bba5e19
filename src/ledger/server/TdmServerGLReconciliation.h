#pragma once

#include "framework/server/TdmBaseDSProvider.h"

#include <QDate>

// Checks the payments and journal entries of a date range against each
// other, then the receipts not yet deposited per bank and day, and the
// deposits made after the range for receipts inside it; the logged-in
// agency's records only.
class TdmServerGLReconciliation : public TdmBaseDSProvider
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerGLReconciliation"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

private:
    void BindRange(TModuleQuery &Query);
    void RunChecks(TClientDataSet &Errors);
    void ReadBankDifferences(TClientDataSet &Banks);
    void ReadDepositsOutOfPeriod(TClientDataSet &Deposits);
    QDate m_from, m_to;
};
