#pragma once

#include "framework/server/TdmServerBaseUpdateDataset.h"

// The chart of accounts, the newer module: the agency's G/L accounts
// searched by number or name prefix, type, number range and active flag,
// and edited. A request for one account (recNo) ignores every criterion.
class TdmServerNewGLList : public TdmServerBaseUpdateDataset
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerNewGLList"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    QString PrepareQuery() override;
};
