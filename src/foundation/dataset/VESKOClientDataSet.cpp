/*
 * Fetches records from an application server through the AS_GetRecords callback, and lets a
 * dataset that reads in packets append the next packet to the rows it already holds.
 */
#include "foundation/dataset/VESKOClientDataSet.h"

#include "foundation/datasetjson/DatasetJSONConverter.h"

void TVESKOClientDataSet::PSSetParams(const TParams &AParams)
{
    // An empty list leaves the current parameters standing instead of clearing them.
    if (AParams.Count() > 0)
        Params().Assign(AParams);
}

QVariant TVESKOClientDataSet::DoGetRecords(int Count, int &RecsOut, int Options, const QString &CommandText, TParams &Params)
{
    RecsOut = 0;
    if (Options == grReset)
        return {};
    // One ownerData passes through the before event, the server call and the after event; if the
    // call throws, AfterGetRecords does not run.
    QVariant ownerData;
    if (BeforeGetRecords)
        BeforeGetRecords(*this, ownerData);
    if (!AS_GetRecords)
        throw EDatabaseError(QStringLiteral("%1: Missing data provider or data packet").arg(Name()));
    QVariant result = AS_GetRecords(ProviderName, Count, RecsOut, Options, CommandText, Params, ownerData);
    if (AfterGetRecords)
        AfterGetRecords(*this, ownerData);
    return result;
}

int TVESKOClientDataSet::GetNextPacket()
{
    if (PacketRecords <= 0 || !Active())
        return 0;
    int recs = 0;
    const QVariant packet = DoGetRecords(PacketRecords, recs, 0, QString(), Params());
    if (recs <= 0)
        return 0;
    TClientDataSet rows;
    TDatasetJSONConverter::JSONToDataset(packet.toString(), rows);
    const TBookmark here = GetBookmark();
    AppendDataFrom(rows);
    if (here >= 0 && BookmarkValid(here))
        GotoBookmark(here);
    return rows.RecordCount();
}
