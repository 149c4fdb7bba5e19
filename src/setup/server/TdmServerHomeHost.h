#pragma once

#include "setup/server/TdmServerSetupTable.h"

// Home codes (TypeNo 1) and host codes (TypeNo 2) with their default branch.
class TdmServerHomeHost : public TdmServerSetupTable
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerHomeHost"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;

    // True when no invoice or booking of the agency uses the code.
    bool CheckDelete(qint64 HomeHostNo);
};
