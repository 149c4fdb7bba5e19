#pragma once

#include "setup/server/TdmServerSetupTable.h"

// The agency's ARC branches; HasInvoices tells whether an invoice uses one.
class TdmServerARCBranch : public TdmServerSetupTable
{
public:
    TdmServerARCBranch();
    QString ClassName() const override { return QStringLiteral("TdmServerARCBranch"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
};
