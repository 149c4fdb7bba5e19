#pragma once

#include "framework/server/TdmServerBaseUpdateDataset.h"

// One agent commission adjustment: read by number, inserted, updated and
// deleted through the generated statements. An adjustment an agent payment
// has paid is never deleted.
class TdmServerAgentAdj : public TdmServerBaseUpdateDataset
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerAgentAdj"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    QString PrepareQuery() override;
    void RunQuery() override;

protected:
    void InternalDeleteRecord(qint64 RecNo, QString &Result) override;
    void UnbindQueries() override;

private:
    // Raises when the adjustment has been paid.
    void RefuseDeleteIfPaid(const QVariant &AgentAdjNo);

    TModuleQuery m_paid{QStringLiteral("AgentAdjPaidQuery")};
};
