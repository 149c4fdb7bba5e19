#pragma once

#include "framework/server/TdmServerBaseDataset.h"

// The airline reference list, looked up by an airline's interface id. The
// list is shared by every agency of the database: unlike every other profile
// query it has no agency condition.
class TdmServerAirlineProfile : public TdmServerBaseDataset
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerAirlineProfile"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    QString PrepareQuery() override;
    void RunQuery() override;
};
