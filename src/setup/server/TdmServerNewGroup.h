#pragma once

#include "framework/server/TdmServerBaseUpdateDataset.h"

// Groups, the newer module: every group of the agency with its members.
// Branch, G/L branch and bank members are limited to the numbers of the
// user's allowed lists ("*" all, empty none); G/L account members are all
// shown. An inactive branch, G/L branch, bank or G/L account group reads
// with " (Inactive)" after its name; saving gives the stored name back.
class TdmServerNewGroup : public TdmServerBaseUpdateDataset
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerNewGroup"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void RunQuery() override;

    static QString InactiveSuffix() { return QStringLiteral(" (Inactive)"); }
};
