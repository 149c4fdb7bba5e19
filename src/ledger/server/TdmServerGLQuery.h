#pragma once

#include "framework/server/TdmServerBaseQuery.h"

// Account numbers and names for the G/L number edits: by number prefix
// (which wins over a name prefix), number range, type and active flag, or
// one account by RecNo, which still keeps the type and active conditions.
class TdmServerGLQuery : public TdmServerBaseQuery
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerGLQuery"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    QString PrepareQuery() override;
};
