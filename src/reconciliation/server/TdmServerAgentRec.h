#pragma once

#include "salesreports/server/TdmServerBaseAgentReport.h"

// The agents' commission items and adjustments to mark paid: the items the
// agent reports select for the criteria, each with its booking and invoice,
// and optionally the agents' adjustments. A save writes the agent's amount,
// rate, paid date and payment of each changed item; the payment only when
// it was changed, so a toggle never loses an earlier payment's link.
class TdmServerAgentRec : public TdmServerBaseAgentReport
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerAgentRec"); }
    QString GetTableName() override { return QStringLiteral("AgentBkg"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void RunQuery() override;
    // The rows are written by their own statements, not the generated ones.
    void PrepareUpdateQueries() override {}
    void BeginApplyUpdates() override;
    void ProcessRecordUpdate(TClientDataSet &Delta, TUpdateKind UpdateKind, bool &Applied,
                             const QString &DatasetName) override;
};
