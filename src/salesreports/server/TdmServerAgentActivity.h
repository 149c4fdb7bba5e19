#pragma once

#include "salesreports/server/TdmServerBaseAgentReport.h"

// Per agent the invoices and bookings the agent worked on, with the agent's
// commission share and two productivity figures that split each booking's
// fare and commission evenly among the agents who worked on it. Bookings
// without a commission item gather under one row without an agent.
class TdmServerAgentActivity : public TdmServerBaseAgentReport
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerAgentActivity"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void RunQuery() override;
};
