#pragma once

#include "setup/server/TdmServerSetupTable.h"

// The agency's general-ledger branches; JEDetailNo tells whether journal
// entry lines use a branch.
class TdmServerGLBranch : public TdmServerSetupTable
{
public:
    TdmServerGLBranch();
    QString ClassName() const override { return QStringLiteral("TdmServerGLBranch"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
};
