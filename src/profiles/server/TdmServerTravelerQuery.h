#pragma once

#include "framework/server/TdmServerBaseQuery.h"

// Finds travelers by first, middle and last name (each "starting with",
// without regard to case), with the number of profiles each belongs to.
class TdmServerTravelerQuery : public TdmServerBaseQuery
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerTravelerQuery"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    QString PrepareQuery() override;
};
