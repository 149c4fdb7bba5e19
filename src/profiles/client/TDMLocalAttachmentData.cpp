/*
 * Prepares the module's query, sets the attachment number, runs it and returns the first row's
 * data field as bytes; an empty result raises instead of returning empty bytes.
 */
#include "profiles/client/TDMLocalAttachmentData.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalAttachmentData)

QByteArray TDMLocalAttachmentData::GetAttachmentData(qint64 AttachNo)
{
    PrepareQuery();
    ParamByName(QStringLiteral("AttachNo")).SetAsLargeInt(AttachNo);
    RunQuery();
    TClientDataSet &ds = *MainQueryDataset();
    ds.First();
    if (ds.Eof())
        throw Exception(QStringLiteral("Record Not Found."));
    return ds.FieldByName(QStringLiteral("data"))->AsBytes();
}
