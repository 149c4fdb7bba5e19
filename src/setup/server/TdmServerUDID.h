#pragma once

#include "setup/server/TdmServerSetupTable.h"

// The user-defined invoice fields: numbered rows whose description and
// active flag the agency edits; rows are neither added nor removed here.
class TdmServerUDID : public TdmServerSetupTable
{
public:
    TdmServerUDID();
    QString ClassName() const override { return QStringLiteral("TdmServerUDID"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
};
