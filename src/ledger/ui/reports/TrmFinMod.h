#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalFInMod;

// The financial modeling report, landscape: 1. revenue per category with
// its shares and the per-invoice averages, 2. expenses per category and the
// fixed and variable summary, 3. the main figures per employee, sales
// agent, terminal and square foot.
class TrmFinMod : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalFInMod *DMLocalFinMod = nullptr; // not owned

    void DefineTables() override;

    // Numerator / Denominator as a fraction; 0 for a denominator of 0.
    static double Ratio(qint64 Numerator, qint64 Denominator);

private:
    void DefineRevenue();
    void DefineExpenses();
    void DefineManagement();
    // A caption at half an inch and its value right-justified beside it.
    void PrintAverage(const char *Caption, const QString &Value);
    QString MoneyText(qint64 Cents) const;
};
