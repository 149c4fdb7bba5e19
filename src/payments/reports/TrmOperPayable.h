#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalOperPayable;

// The operating payables: each payable with its payment and check and,
// when asked, its journal entry lines indented beneath it.
class TrmOperPayable : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalOperPayable *DMLocalOperPayable = nullptr; // not owned
    bool PrintJE = false;

    void DefineTables() override;

    // "To Be Paid", "Paid" or "Recurring" for a status number.
    static QString StatusName(int Status);
};
