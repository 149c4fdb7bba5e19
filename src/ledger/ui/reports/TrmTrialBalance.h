#pragma once

#include "ledger/ui/reports/TrmBaseGLCategory.h"

class TDMLocalTrialBalance;

// The trial balance: the accounts of each category with their balance as
// a debit or a credit, and the two columns' totals at the end.
class TrmTrialBalance : public TrmBaseGLCategory
{
public:
    using TrmBaseGLCategory::TrmBaseGLCategory;

    // Print the debit and credit columns (and their totals).
    bool PrintBalance = true;

    void DefineTables() override;
};
