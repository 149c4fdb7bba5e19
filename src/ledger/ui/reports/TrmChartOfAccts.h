#pragma once

#include "ledger/ui/reports/TrmBaseGLCategory.h"

// The chart of accounts: per category type its accounts with number,
// name, kind, summary range and expense type.
class TrmChartOfAccts : public TrmBaseGLCategory
{
public:
    using TrmBaseGLCategory::TrmBaseGLCategory;

    void DefineTables() override;
};
