#pragma once

#include "statements/ui/TrmBaseStatement.h"

class TDMLocalAgentStatement;

// One agent's statement: the invoices (with their bookings and the agent's
// commission items in the detail format), the adjustments with a sub-total
// per group of more than one row, the travel-type summary and the totals.
class TrmAgentStatement : public TrmBaseStatement
{
public:
    explicit TrmAgentStatement(bool ForPrinting = false);

    TDMLocalAgentStatement *LocalAgentStatementDM = nullptr; // not owned
    QString AgentAdjLastGroup;
    int AgentAdjCount = 0;
    bool AgentSummary = false;

    void DefineTables() override;

private:
    void PrintTotals();
};
