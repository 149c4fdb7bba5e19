/*
 * Serves QMPLookupCat rows with their QMPLookupItem rows nested, and writes changes back through
 * the generated statements. CreateVeskoFieldDefs sets up both levels, their relation and a hook
 * that completes new items, and RunQuery reads both in one joined select.
 */
#include "setup/server/TdmServerLookupItem.h"

#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerLookupItem)

TdmServerLookupItem::TdmServerLookupItem()
{
    CachedDatasetName = QStringLiteral("LookupItemCDS");
}

void TdmServerLookupItem::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("QMPLookupCat");
    FieldDefs.TableAlias = QStringLiteral("LC");
    // Without the insert and delete flags the category level takes changes only, while the item
    // level below carries all three.
    FieldDefs.Flags = TVeskoDatasetFlagsSet{tdfUpdate};
    TVeskoFieldDef *key = FieldDefs.Add(QStringLiteral("QMPLookupCatNo"), ftLargeint, TVeskoFieldFlagsSet{tffPKField});
    FieldDefs.AddString(QStringLiteral("Description"), 80);
    FieldDefs.Add(QStringLiteral("MaxLen"), ftInteger);
    FieldDefs.AddString(QStringLiteral("IsFreeFlow"), 1);
    FieldDefs.AddAgencyLinkNo();
    TVeskoFieldDefs *items = FieldDefs.AddChild(QStringLiteral("QMPLookupItem"));
    items->TableName = QStringLiteral("QMPLookupItem");
    items->TableAlias = QStringLiteral("LI");
    items->Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    items->AddGeneratorField(QStringLiteral("QMPLookupItemNo"), QStringLiteral("QMPLookupItemNo_Gen"));
    items->AddRelation(QStringLiteral("QMPLookupCat_LinkNo"), key);
    items->AddString(QStringLiteral("ItemValue"), 128);
    items->AddAgencyLinkNo();
    // An item added to a category that is already saved takes the number
    // of the category row it is nested in.
    items->OnBeforeProcessUpdates = [](TClientDataSet &Delta, TUpdateKind UpdateKind, TVeskoFieldDefs &, bool &) {
        TField *link = Delta.FieldByName(QStringLiteral("QMPLookupCat_LinkNo"));
        TDataSetField *master = Delta.DataSetField();
        // Only an inserted item without a category number is filled in. A number that came with
        // the item stays, and without a master row there is nothing to take it from. An item added
        // under category 12 gets link 12.
        if (UpdateKind != ukInsert || !link->IsNull() || !master || !master->DataSet())
            return;
        const QVariant category = GetFieldValue(*master->DataSet()->FieldByName(QStringLiteral("QMPLookupCatNo")));
        Delta.Edit();
        link->SetAsLargeInt(category.toLongLong());
        Delta.Post();
    };
}

void TdmServerLookupItem::RunQuery()
{
    PrepareQuery();
    AddWhere(QStringLiteral("LC.Agency_LinkNo=:Agency_LinkNo"));
    // The agency match between item and category is given as part of the join, not through
    // AddWhere: a where condition on LI would drop the categories that have no items.
    GetMasterDetailSelectSQL(QStringLiteral("QMPLookupItem"), QStringLiteral("QMPLookupCatNo"), true,
                             QStringLiteral("LI.Agency_LinkNo=LC.Agency_LinkNo"), QString(),
                             QStringLiteral("QMPLookupCat_LinkNo"));
}
