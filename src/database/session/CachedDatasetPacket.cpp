/*
 * Turns a dataset into UTF-8 JSON bytes and back, so a packet from Pack can be handed to Unpack
 * unchanged.
 */
#include "database/session/CachedDatasetPacket.h"

#include "foundation/datasetjson/DatasetJSONConverter.h"

namespace CachedDatasetPacket
{
QByteArray Pack(TClientDataSet &Dataset)
{
    return TJSONValue(TDatasetJSONConverter::DatasetToJSON(Dataset, QString(), false, true)).ToJSON();
}

void Unpack(const QByteArray &Packet, TClientDataSet &Dataset)
{
    TDatasetJSONConverter::JSONToDataset(QString::fromUtf8(Packet), Dataset);
}
}
