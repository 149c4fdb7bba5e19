#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

#include <memory>

// The reconciliation's report data: one row holding the inconsistencies
// found (ErrorCDS, in the order the checks ran), the banks whose receipts
// and deposits differ (BankBalCDS, BalanceDiffByDayCDS following the
// current bank's days) and the deposits made after the range for receipts
// inside it (DepOutPeriodCDS).
class TDMLocalGLReconciliation : public TDMLocalBaseReport
{
    VESKO_CLIENT_DM("TDMLocalGLReconciliation", "TdmServerGLReconciliation")
public:
    explicit TDMLocalGLReconciliation(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalGLReconciliation() override;

    TClientDataSet &ErrorCDS() { return *m_errors; }
    TClientDataSet &BankBalCDS() { return *m_banks; }
    TClientDataSet &BalanceDiffByDayCDS() { return *m_days; }
    TClientDataSet &DepOutPeriodCDS() { return *m_deposits; }

    void RunQuery() override;

private:
    void Unbind();
    std::unique_ptr<TClientDataSet> m_errors, m_banks, m_days, m_deposits;
};
