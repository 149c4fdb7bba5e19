/*
 * Sends a server module's query through the channel and puts the rows in a main dataset or, for
 * single records, in a refresh dataset. Both runs end in InternalRunQuery. The refresh run works
 * on its own copy of the parameters, so setting a key there leaves the main request as it was. The
 * three write methods raise here.
 */
#include "framework/client/TDMLocalBaseDataset.h"

#include "platform/dataset/ClientDataSet.h"

TDMLocalBaseDataset::TDMLocalBaseDataset(TDMAppServerClient *ParamDMAppServerClient)
    : TDMBaseLocalDatasnap(ParamDMAppServerClient),
      m_mainCDS(std::make_unique<TClientDataSet>()),
      m_refreshCDS(std::make_unique<TClientDataSet>()),
      m_refreshParams(std::make_unique<TParams>())
{
}

TDMLocalBaseDataset::~TDMLocalBaseDataset() = default;

TParams &TDMLocalBaseDataset::GetParams()
{
    // If the call fails, m_params stays null and the next call asks again. Once fetched, the same
    // object is returned, so values set by a caller last from one run to the next.
    if (!m_params)
        m_params = CallServer(ClassName() + QStringLiteral(".GetParams"), [this] { return Channel().GetParams(); });
    return *m_params;
}

void TDMLocalBaseDataset::AfterConnect()
{
    TDMBaseLocalDatasnap::AfterConnect();
    // Rows of the earlier connection are dropped; the fetched parameters are kept.
    m_mainCDS->Close();
}

void TDMLocalBaseDataset::RunQuery()
{
    TDMBaseLocalDatasnap::RunQuery();
    InternalRunQuery(*m_mainCDS, GetParams());
}

void TDMLocalBaseDataset::InternalRunQuery(TClientDataSet &Dataset, TParams &Params)
{
    try {
        CallServer(QStringLiteral("TDMLocalBaseQuery.InternalRunQuery"), [&] { Channel().GetData(Params, Dataset); });
    } catch (...) {
        // A kept dataset shows no rows of the request before, as a closed one.
        if (&Dataset == m_mainCDS.get() && KeepsMainDatasetOpen() && Dataset.Active())
            Dataset.Close();
        throw;
    }
}

void TDMLocalBaseDataset::PrepareRefreshQuery()
{
    m_refreshCDS->Close();
    TParams &params = GetParams();
    m_refreshParams->Assign(params);
    // The main request's values go, except the two column lists restored below.
    for (int i = 0; i < m_refreshParams->Count(); ++i)
        m_refreshParams->Items(i).Clear();
    for (const QString &name : {QStringLiteral("includeCols"), QStringLiteral("excludeCols")})
        m_refreshParams->ParamByName(name).SetValue(params.ParamByName(name).Value());
    m_refreshQueryPrepared = true;
}

void TDMLocalBaseDataset::RunRefreshQuery()
{
    if (!m_refreshQueryPrepared)
        PrepareRefreshQuery();
    InternalRunQuery(*m_refreshCDS, *m_refreshParams);
    // Not reached when the query throws, so the prepared parameters then serve the next run.
    m_refreshQueryPrepared = false;
}

qint64 TDMLocalBaseDataset::ApplyUpdates(const QString &)
{
    throw Exception(QStringLiteral("Abstract Error"));
}

qint64 TDMLocalBaseDataset::GetNewRecNo()
{
    throw Exception(QStringLiteral("Abstract Error"));
}

QString TDMLocalBaseDataset::DeleteRecord(qint64)
{
    throw Exception(QStringLiteral("Abstract Error"));
}
