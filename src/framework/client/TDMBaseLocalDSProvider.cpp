/*
 * Fills and saves one main dataset through the provider of a server module. PrepareQuery drops the
 * cached parameter list and the base then calls GetParams, which fetches it again; RunQuery opens
 * the same dataset with the values set meanwhile, and ApplyUpdates sends its changes back.
 * GetMainQueryDataset picks the dataset anew on each call, so the cached list, which points into
 * it, has to be dropped whenever the connection changes.
 */
#include "framework/client/TDMBaseLocalDSProvider.h"

#include "foundation/text/Misc.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/dataset/ClientDataSet.h"

TDMBaseLocalDSProvider::TDMBaseLocalDSProvider(TDMAppServerClient *ParamDMAppServerClient)
    : TDMBaseLocalDatasnap(ParamDMAppServerClient), m_mainCDS(std::make_unique<TClientDataSet>())
{
    m_mainCDS->ProviderName = TServerModuleChannel::ProviderName();
}

TDMBaseLocalDSProvider::~TDMBaseLocalDSProvider() = default;

TClientDataSet *TDMBaseLocalDSProvider::GetMainQueryDataset()
{
    // The channel may hand out the server module's own dataset; it raises
    // when the server module is no provider.
    if (LocalAppServer())
        if (TClientDataSet *server = Channel().ProviderMainDataset())
            return server;
    return m_mainCDS.get();
}

TParams &TDMBaseLocalDSProvider::GetParams()
{
    if (!m_params) {
        TClientDataSet &main = *GetMainQueryDataset();
        CallServer(QStringLiteral("TDMBaseLocalDSProvider.PrepareQuery"),
                   [&] { Channel().ProviderFetchParams(main); });
        m_params = &main.Params();
    }
    return *m_params;
}

void TDMBaseLocalDSProvider::ConnectRemote(TTransportClient &Client)
{
    TDMBaseLocalDatasnap::ConnectRemote(Client);
    m_params = nullptr;
}

void TDMBaseLocalDSProvider::Disconnect()
{
    // During a reconnect the rows and pending edits stay, because a repeated ApplyUpdates sends
    // this same dataset again.
    if (!DMAppServerClient().Reconnecting())
        m_mainCDS->Close();
    m_params = nullptr; // it may belong to the server module going away
    TDMBaseLocalDatasnap::Disconnect();
}

void TDMBaseLocalDSProvider::PrepareQuery()
{
    // Must come before the base call: that one goes through GetParams, which would return the
    // cached list without fetching.
    m_params = nullptr;
    TDMBaseLocalDatasnap::PrepareQuery();
}

void TDMBaseLocalDSProvider::RunQuery()
{
    TDMBaseLocalDatasnap::RunQuery();
    TClientDataSet &main = *GetMainQueryDataset();
    if (RaiseQueryException) {
        Channel().ProviderOpen(main);
        return;
    }
    CallServer(QStringLiteral("TDMBaseLocalDSProvider.RunQuery"), [&] { Channel().ProviderOpen(main); });
}

void TDMBaseLocalDSProvider::ApplyProviderUpdates(const QString &OnceKey)
{
    // Assigned only when the apply returns, so a failed save leaves the previous key in place.
    m_recNo = Channel().ProviderApplyUpdates(*GetMainQueryDataset(), OnceKey);
}

qint64 TDMBaseLocalDSProvider::ApplyUpdates(const QString &FormName)
{
    // Filled inside the attempt, before a reconnect can replace the channel that ExceptionMsg
    // reads. Each failed attempt overwrites it, and a later success ignores it.
    QString errorText;
    try {
        CallServerOnce(QStringLiteral("TDMBaseLocalDSProvider.ApplyUpdates"), [&](const QString &key) {
            try {
                ApplyProviderUpdates(key);
            } catch (const std::exception &e) {
                // The server module's own message when it kept one, else the
                // failure's text: the user is never told nothing.
                errorText = ExceptionMsg();
                if (errorText.isEmpty()) {
                    auto *ex = dynamic_cast<const Exception *>(&e);
                    errorText = ex ? ex->Message() : QString::fromLocal8Bit(e.what());
                }
                throw;
            }
            return 0;
        });
    } catch (const std::exception &) {
        throw Exception(Misc::FormatTabArgs(QStringLiteral("Error Saving %1: %2"), FormName + QLatin1Char('\t') + errorText));
    }
    return 0;
}

qint64 TDMBaseLocalDSProvider::GetNewRecNo()
{
    return CallServerOnce(QStringLiteral("TDMBaseLocalDSProvider.GetNewRecNo"),
                          [this](const QString &key) { return Channel().GetNewRecNo(key); });
}

QString TDMBaseLocalDSProvider::DeleteRecord(qint64)
{
    throw Exception(QStringLiteral("Abstract Error"));
}
