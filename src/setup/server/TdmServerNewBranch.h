#pragma once

#include "framework/server/TdmServerBaseUpdateDataset.h"

// The agency's branches with their printing defaults, the newer module:
// read from the agency cache, written through the generated statements.
// LinkedRecordsExist reads 1 for a branch that an invoice, reservation
// card, payment or profile refers to.
class TdmServerNewBranch : public TdmServerBaseUpdateDataset
{
public:
    TdmServerNewBranch();
    QString ClassName() const override { return QStringLiteral("TdmServerNewBranch"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void RunQuery() override;
};
