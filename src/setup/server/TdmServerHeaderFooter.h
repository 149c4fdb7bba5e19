#pragma once

#include "framework/server/TdmServerBaseUpdateDataset.h"

// The page and report headers and footers that users design: named
// layouts of the agency, for all branches or one, each of a layout kind
// (SetupInd) with at most one default per kind. The four layout streams are
// stored as they come and handed back byte for byte.
//
// Request parameters besides the standard ones: "AppType", "BranchNo",
// "IsGlobal" (the layouts for all branches; wins over "BranchNo") and
// "SetupInd".
class TdmServerHeaderFooter : public TdmServerBaseUpdateDataset
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerHeaderFooter"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    QString PrepareQuery() override;
};
