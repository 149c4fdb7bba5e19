#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalPaymentAnalysis;

// The payment analysis: each payment with the invoice and booking lines it
// paid beneath, its unapplied balance, optionally its journal entry lines,
// the grand total and, with the entries, a G/L summary by account and branch.
// Sorted by name, a payee with several payments gets a sub-total.
class TrmPaymentAnalysis : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalPaymentAnalysis *DMLocalPaymentAnalysis = nullptr; // not owned
    bool PrintJE = false;
    int SortBy = 0;
    qint64 LastProfileNo = 0;
    qint64 NameCount = 0;

    void DefineTables() override;

private:
    qint64 m_nameTotal = 0;
    qint64 m_grandTotal = 0;
};
