#pragma once

#include "framework/server/TdmServerBaseUpdateDataset.h"

// Check layouts, the newer module: the agency's layouts (from the agency
// cache) with the positioned items of the older format nested read-only.
// Deleting a layout deletes its older items first.
class TdmServerNewCheckWriter : public TdmServerBaseUpdateDataset
{
public:
    TdmServerNewCheckWriter();
    QString ClassName() const override { return QStringLiteral("TdmServerNewCheckWriter"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void RunQuery() override;

    // Server method: "<name> [<number>]" and a carriage return per item
    // kind, in number order.
    QString GetCWItemList();

protected:
    void UnbindQueries() override;

private:
    TModuleQuery m_deleteItems{QStringLiteral("DeleteCheckWriterItemLinkQuery"), true};
};
