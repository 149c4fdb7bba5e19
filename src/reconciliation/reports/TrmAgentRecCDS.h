#pragma once

#include "reporting/reports/TrmBaseCDS.h"

// The agent reconciliation list with the commission totals under it.
class TrmAgentRecCDS : public TrmBaseCDS
{
public:
    using TrmBaseCDS::TrmBaseCDS;

    // Cents.
    qint64 TotalComm = 0;
    qint64 ClearedComm = 0;
    qint64 UnclearedComm = 0;

    void PrintSummary() override;
};
