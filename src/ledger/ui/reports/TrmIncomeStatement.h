#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

#include <QDate>

#include <array>
#include <utility>

class TdmLocalIncomeStmt;

// The income statement: the accounts of each income-statement category in
// up to four columns with a total per category, optional percent columns,
// the gross income (with its split by travel type on request), the total
// expenses and the income or loss for the period.
class TrmIncomeStatement : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;
    static constexpr int ColumnCount = 4;
    using TAmounts = std::array<qint64, ColumnCount>;

    TdmLocalIncomeStmt *DMIncomeStmt = nullptr; // not owned

    // Printed running totals per column, in cents: gross income (sales less
    // cost of sales) and expenses.
    TAmounts TotalSales{}, TotalExpenses{};
    bool TotalSalesPrinted = false;
    std::array<std::pair<QDate, QDate>, ColumnCount> FromToDates{};
    std::array<bool, ColumnCount> ColIsActual{true, true, true, true};
    std::array<QString, ColumnCount> ColBranchNos, ColBranchGroups;
    bool PrintRevenueByTT = false;
    bool IncludePercentColumns = false;
    // Print the members of each summary account beneath it.
    bool Detail = false;

    void DefineTables() override;

    // A fraction limited to -99.999 .. 99.999; 0 when either side is 0.
    static double Ratio(qint64 Part, qint64 Whole);
    // The heading of an amount column.
    QString ColumnHeading(int Column) const;

private:
    bool Active(int Column) const;
    int ActiveCount() const;
    void PrintTotalsLine(const QString &Caption, const TAmounts &Values);
    void PrintGrossIncome();
    void PrintRevenueByTravelType();
};
