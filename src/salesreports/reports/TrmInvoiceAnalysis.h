#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalInvoiceAnalysis;

// The invoices in number order; "*" marks a row whose number does not follow
// the previous printed row's when both are of one branch and type.
class TrmInvoiceAnalysis : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalInvoiceAnalysis *DMLocalInvoiceAnalysis = nullptr; // not owned

    // The previous printed row.
    qint64 LastInvoiceNo = -1;
    int LastBranchNo = -1;
    QString LastInvoiceType = QStringLiteral(" ");

    void DefineTables() override;
    void InitializeReport() override;
};
