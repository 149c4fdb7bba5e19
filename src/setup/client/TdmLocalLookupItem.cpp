/*
 * Links a detail dataset to the main query's nested QMPLookupItem field after each query run, and
 * unlinks it on destruction.
 */
#include "setup/client/TdmLocalLookupItem.h"

#include "platform/dataset/ClientDataSet.h"

VESKO_REGISTER_CLIENT_DM(TdmLocalLookupItem, "")

TdmLocalLookupItem::TdmLocalLookupItem(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseUpdateDataset(ParamDMAppServerClient), m_lookupItemCDS(std::make_unique<TClientDataSet>())
{
}

TdmLocalLookupItem::~TdmLocalLookupItem()
{
    m_lookupItemCDS->SetDataSetField(nullptr);
}

void TdmLocalLookupItem::RunQuery()
{
    TDMLocalBaseUpdateDataset::RunQuery();
    // Must follow the base run, because the field is looked up in the main query's dataset.
    m_lookupItemCDS->SetDataSetField(
        static_cast<TDataSetField *>(MainQueryDataset()->FieldByName(QStringLiteral("QMPLookupItem"))));
}
