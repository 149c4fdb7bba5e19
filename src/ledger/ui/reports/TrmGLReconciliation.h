#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

#include <QStringList>

class TDMLocalGLReconciliation;

// The G/L reconciliation: each inconsistency with its payment type and
// reason, then the banks whose receipts and deposits differ (by day when
// asked), then the deposits made after the period for receipts inside it.
class TrmGLReconciliation : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalGLReconciliation *GLRecDM = nullptr;
    // The banks' differences by day instead of their totals.
    bool DiffByDay = false;

    void DefineTables() override;

    // The names of payment types 1 to 7 and the texts of reasons 1 to 20,
    // code n on line n.
    static QStringList PayTypeNames();
    static QStringList ReasonTexts();

private:
    void PrintSectionHeading(const QString &Text);
};
