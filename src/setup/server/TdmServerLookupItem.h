#pragma once

#include "framework/server/TdmServerBaseUpdateDataset.h"

// The lookup categories of user-defined fields with their allowed values
// nested. Categories are only edited here; their items are added, changed
// and removed.
class TdmServerLookupItem : public TdmServerBaseUpdateDataset
{
public:
    TdmServerLookupItem();
    QString ClassName() const override { return QStringLiteral("TdmServerLookupItem"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    // Every category of the agency (or the one of "recNo") with its items;
    // a category without items is listed too.
    void RunQuery() override;
};
