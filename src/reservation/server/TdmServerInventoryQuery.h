#pragma once

#include "framework/server/TdmServerBaseQuery.h"

// Finds inventory (blocks of travel services held with a vendor) with its
// destinations and detail lines. The destination and detail tables are
// joined only when a column of theirs is selected or a detail criterion is
// given, so a plain inventory search returns one row per inventory.
class TdmServerInventoryQuery : public TdmServerBaseQuery
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerInventoryQuery"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    QString PrepareQuery() override;

    // The joins of the last built statement.
    bool DetailJoin = false;
    bool DestinationJoin = false;
};
