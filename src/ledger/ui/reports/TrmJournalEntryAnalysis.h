#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalJournalEntryAnalysis;

// The journal entry analysis: each entry's dates, number, payment and
// remarks with its lines beneath (account, G/L branch, name, debit, credit,
// remarks), debit and credit sub-totals under entries of several lines, and
// an empty row after each entry.
class TrmJournalEntryAnalysis : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalJournalEntryAnalysis *DMLocalJEAnalysis = nullptr; // not owned

    void DefineTables() override;
};
