#pragma once

#include "framework/client/TServerModuleChannel.h"

class TTransportClient;

// A server module on the application server, reached through the session's
// transport connection, which belongs to the connection module and outlives
// the channel. Parameter definitions are fetched once per server class and
// program run and shared by every module.
class TRemoteServerModuleChannel : public TServerModuleChannel
{
public:
    TRemoteServerModuleChannel(TTransportClient &Client, const QString &ServerClassName);

    QString ServerClassName() const override { return m_serverClassName; }
    using TServerModuleChannel::Call;
    TTransportValue Call(const QString &Method, TTransportValues &Args, const QString &OnceKey = {}) override;

    std::unique_ptr<TParams> GetParams() override;
    void GetData(const TParams &Params, TClientDataSet &Dataset) override;
    qint64 GetNewRecNo(const QString &OnceKey) override;
    QString DeleteRecord(qint64 RecNo, const QString &OnceKey) override;
    QString DecryptCCNo(qint64 CCRecNo, qint64 ParentRecNo, const QString &OnceKey) override;
    qint64 ApplyUpdates(TClientDataSet &Dataset, const QString &OnceKey) override;

    // The provider's calls, "AS_GetParams", "AS_GetRecords" and
    // "AS_ApplyUpdates", each with the provider's name first; a save also
    // sends the dataset's structure, which the delta is read into.
    TClientDataSet *ProviderMainDataset() override { return nullptr; }
    TClientDataSet *ProviderCopyDataset() override { return nullptr; }
    void ProviderFetchParams(TClientDataSet &Dataset) override;
    void ProviderOpen(TClientDataSet &Dataset) override;
    qint64 ProviderApplyUpdates(TClientDataSet &Dataset, const QString &OnceKey) override;

    // Forgets every cached parameter definition (tests).
    static void ClearParamsCache();

private:
    TTransportClient &m_client;
    QString m_serverClassName;
};
