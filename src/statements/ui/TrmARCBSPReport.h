#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalARCBSPReport;
class TSettlementAmounts;

// The settlement report: card and cash groups of sales, refunds and
// adjustments with their subtotals and class totals, the settlement branch,
// and a summary page working out what is remitted to the plan.
class TrmARCBSPReport : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalARCBSPReport *LocalARCBSPReportDM = nullptr; // not owned
    int CountryVersionNo = 1;
    QString ARCNo, AuthNo, BranchName, BranchAddr, BranchCityStZip;

    // Values of the current row.
    qint64 Gross = 0, BaseFare = 0, TaxAmt = 0, ClientGSTAmt = 0, CommAmt = 0;
    double Rate = 0;
    bool IsAdjustment = false, IsConj = false;
    // Group subtotals.
    qint64 STGross = 0, STBaseFare = 0, STTaxAmt = 0, STCommAmt = 0, STClientGSTAmt = 0, STCommGSTAmt = 0,
           STCommQSTAmt = 0;
    // Class and report totals.
    qint64 GTGrossCashSales = 0, GTGrossCashRefunds = 0, GTGrossCreditSales = 0, GTGrossCreditRefunds = 0,
           GTGrossAdj = 0, GTCashComm = 0, GTCreditComm = 0;
    qint64 GTBaseFare = 0, GTClientGSTAmt = 0, GTCommGSTAmt = 0, GTCommQSTAmt = 0, GTTaxAmt = 0;
    QString LastInvoiceType;

    void DefineTables() override;
    // "12 34567-8": the number's eight digits as the plan prints them.
    static QString FormatARCNo(qint64 Number);

private:
    bool SalesTaxColumns() const { return CountryVersionNo >= 2 && CountryVersionNo <= 8; }
    void RowHook();
    void NewGroup(const QString &Type, bool Card);
    void AddRow(const TSettlementAmounts &Row);
    // One bold line of amounts under their columns, a line above each.
    void PrintAmountsLine(const QString &Caption, qint64 GrossValue, qint64 Base, qint64 Tax, qint64 ClientGST,
                          qint64 CommGST, qint64 CommQST, qint64 Comm);
    void PrintSubTotalLine();
    void PrintClassTotals(bool Card);
    void PrintBranchBlock();
    void PrintSummary();
    void SummaryTwo(const QString &Caption, qint64 Value, bool Emphasis = false);
    enum class TThreeKind { Plain, Arrow, Ruled, Total };
    void SummaryThree(const QString &Caption, qint64 Value, TThreeKind Kind);
};
