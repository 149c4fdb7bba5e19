#pragma once

#include "ledger/ui/reports/TrmBaseGLCategory.h"

#include <array>

class TDMLocalBalanceSheet;

// The balance sheet: the accounts of assets, liabilities and capital with a
// total per category, the members of a summary account beneath it on
// request, and the net income, total equity and total of liabilities and
// equity at the end.
class TrmBalanceSheet : public TrmBaseGLCategory
{
public:
    using TrmBaseGLCategory::TrmBaseGLCategory;

    // Print the members of each summary account beneath it ("Detail").
    bool IncludeSummaryAccts = false;
    // The printed totals of assets, liabilities and capital, in cents.
    std::array<qint64, 3> CategoryTotals{0, 0, 0};

    void DefineTables() override;
    void PrintCategoryTotal(TReportTable &Table, const QString &Caption) override;

private:
    // Cat_Type of the current category; 0 outside 1..3.
    int CurrentCatType() const;
};
