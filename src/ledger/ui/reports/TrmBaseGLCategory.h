#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalBaseGLReport;

// The layout base of the statements listed by G/L category: the category
// table (its type's name, bold) on the report data's categories, which the
// descendants' account tables take as parent.
class TrmBaseGLCategory : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalBaseGLReport *DMLocalGLReport = nullptr; // not owned

    void DefineTables() override;
    // The total line of one category; nothing here.
    virtual void PrintCategoryTotal(TReportTable &Table, const QString &Caption);
    // After the accounts of a category: its total line, captioned with the
    // category's name.
    void AfterPrintCategoryAccounts(TReportTable &Table);
};
