#pragma once

#include "salesreports/server/TdmServerBaseAgentReport.h"

// What an agent statement prints: per agent the invoices and bookings of
// the period with the agent's commission items, and optionally the agent's
// adjustments; an agent with adjustments only gets a row of its own.
class TdmServerAgentStatement : public TdmServerBaseAgentReport
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerAgentStatement"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void RunQuery() override;
};
