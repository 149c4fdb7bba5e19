#pragma once

#include "platform/dataset/ClientDataSet.h"

#include <functional>

// The program's client dataset. As the in-memory source of a provider module
// it hands the parameters the client sent to the provider (PSGetParams), and
// it fetches records from its application server without adding its own
// parameters to the request.
class TVESKOClientDataSet : public TClientDataSet
{
public:
    // Option bit of a fetch that only resets the provider's cursor.
    static constexpr int grReset = 2;

    // The application server's record fetch: returns the data packet and the
    // number of records in it; raises on failure.
    using TGetRecordsCall = std::function<QVariant(const QString &ProviderName, int Count, int &RecsOut, int Options,
                                                   const QString &CommandText, TParams &Params, QVariant &OwnerData)>;
    using TRemoteEvent = std::function<void(TVESKOClientDataSet &DataSet, QVariant &OwnerData)>;

    TGetRecordsCall AS_GetRecords;
    TRemoteEvent BeforeGetRecords;
    TRemoteEvent AfterGetRecords;

    // The dataset's own parameters.
    TParams &PSGetParams() { return Params(); }
    // Params take a copy of AParams when it holds at least one parameter.
    virtual void PSSetParams(const TParams &AParams);
    // A request whose options are exactly grReset is not sent and returns
    // nothing; otherwise the events run around the server call. The request's
    // Params go out as received and what comes back is not copied into Params().
    virtual QVariant DoGetRecords(int Count, int &RecsOut, int Options, const QString &CommandText, TParams &Params);

    // Rows asked for per fetch; -1: every row comes at once.
    int PacketRecords = -1;
    // Fetches the next PacketRecords rows (a dataset JSON packet) with the
    // dataset's parameters and appends them as unchanged data, the cursor
    // kept. Returns how many rows came: 0 when none remain, and always 0 for
    // a dataset that gets every row at once.
    virtual int GetNextPacket();
};
