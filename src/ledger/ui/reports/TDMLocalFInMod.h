#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

#include <memory>

// The financial modeling report's data: the revenue and expense categories
// of the server's master row (RevenueCDS, ExpenseCDS by category number),
// their totals, the fixed and variable expenses per invoice
// (ExpenseSummaryCDS) and the main figures per employee, sales agent,
// terminal and square foot (ManagementAnalysisCDS). Amounts in cents.
class TDMLocalFInMod : public TDMLocalBaseReport
{
    VESKO_CLIENT_DM("TDMLocalFInMod", "TdmServerFinMod")
public:
    explicit TDMLocalFInMod(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalFInMod() override;

    TClientDataSet &RevenueCDS() { return *m_revenue; }
    TClientDataSet &ExpenseCDS() { return *m_expense; }
    TClientDataSet &ExpenseSummaryCDS() { return *m_expenseSummary; }
    TClientDataSet &ManagementAnalysisCDS() { return *m_management; }

    qint64 TotalSales = 0, TotalComm = 0, TotalBookings = 0, TotalFixedExp = 0, TotalVarExp = 0;

    // A master-row figure (InvoiceCount, AirSegCount, EmployeeCount, ...).
    qint64 Master(const char *Field);
    // Amount / Divisor rounded half away from zero; null for a divisor of 0.
    static QVariant Per(qint64 Amount, qint64 Divisor);

    void RunQuery() override;

private:
    void FillExpenseSummary();
    void FillManagementAnalysis();

    std::unique_ptr<TClientDataSet> m_revenue, m_expense, m_expenseSummary, m_management;
};
