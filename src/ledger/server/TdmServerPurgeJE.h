#pragma once

#include "ledger/server/TdmServerBasePurge.h"

#include <memory>
#include <utility>
#include <vector>

class TdmServerJE;

// Purges posted ordinary journal entries up to a date and restates their net
// per account and G/L branch in at most two posted opening entries dated on
// it (one for entries of the single balance sheet, one for those posted by
// branch), so every trial balance from that date on stays as it was.
class TdmServerPurgeJE : public TdmServerBasePurge
{
public:
    TdmServerPurgeJE();
    ~TdmServerPurgeJE() override;
    QString ClassName() const override { return QStringLiteral("TdmServerPurgeJE"); }

protected:
    void LogPurge() override;
    void DoPurge() override;

private:
    // Adds the opening entry of one balance sheet from its totals.
    void InsertBeginningBalances(TModuleQuery &Totals, bool ByBranch);

    std::unique_ptr<TdmServerJE> m_je;
    TModuleQuery PurgeMarkQuery{QStringLiteral("PurgeMarkQuery")};
    TModuleQuery JETotalSingleQuery{QStringLiteral("JETotalSingleQuery")};
    TModuleQuery JETotalMultiQuery{QStringLiteral("JETotalMultiQuery")};
    TModuleQuery PostOpeningQuery{QStringLiteral("PostOpeningQuery"), true};
    std::vector<std::pair<qint32, bool>> m_openingEntries;
};
