#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDataSet;

// The deposit slip: the receipts a deposit gathers (amount, pay method,
// check number, payer, remarks) and, below them, the cash and check totals
// the bank asks for and the deposit's total.
//
// The deposit page fills it: ReportTitle "Deposit Slip", FromDate the
// payment date, ReportSubTitle naming the bank account, the header and
// footer layouts, then SetReceipts with the included receipts (or
// ReportDataset and both totals by hand), then GenerateReport.
class TrmDepositSlip : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    // Cents; pay method 1 (cash) and 2 (check) only.
    qint64 CashTotal = 0;
    qint64 CheckTotal = 0;

    // Receipts with Amount (cents), PayMethod_LinkNo, CKCCNo, Name and
    // Remarks; becomes the report's dataset and sets both totals from it.
    // A receipt whose Included field is "N" is left out of list and totals.
    void SetReceipts(TDataSet *Receipts);
    // The cash and check sums of the receipts, other methods in neither.
    static void SumTotals(TDataSet &Receipts, qint64 &Cash, qint64 &Check);

    void DefineTables() override;

private:
    void PrintTotals();
    void PrintTotalLine(const QString &Caption, qint64 Cents, bool EndLine);
};
