#pragma once

#include "framework/client/TServerModuleChannel.h"
#include "framework/server/TQueryStatusCallback.h"

// The server module inside the program, made by class name through the
// server module factory and handed the session's database module. The
// channel owns it.
class TLocalServerModuleChannel : public TServerModuleChannel
{
public:
    // Raises when no server module class of that name is registered.
    explicit TLocalServerModuleChannel(const QString &ServerClassName);
    ~TLocalServerModuleChannel() override;

    void SetDatabaseDM(TBaseDatabaseDataModule *DatabaseDM);
    void SetQueryStatusCallback(TLocalQueryStatusCallbackMethod Method);

    QString ServerClassName() const override { return m_serverClassName; }
    TdmBaseDataSnap *LocalAppServer() const override { return m_server.get(); }
    TBaseDatabaseDataModule *DatabaseDM() const override;

    // In-process server methods are called on the module itself; by name
    // only a module's caller that knows its class can reach them.
    using TServerModuleChannel::Call;
    TTransportValue Call(const QString &Method, TTransportValues &Args, const QString &OnceKey = {}) override;

    std::unique_ptr<TParams> GetParams() override;
    void GetData(const TParams &Params, TClientDataSet &Dataset) override;
    qint64 GetNewRecNo(const QString &OnceKey) override;
    QString DeleteRecord(qint64 RecNo, const QString &OnceKey) override;
    QString DecryptCCNo(qint64 CCRecNo, qint64 ParentRecNo, const QString &OnceKey) override;
    qint64 ApplyUpdates(TClientDataSet &Dataset, const QString &OnceKey) override;

    // The provider's calls go straight to the module; the client keeps
    // its own dataset, as over the transport.
    TClientDataSet *ProviderMainDataset() override;
    TClientDataSet *ProviderCopyDataset() override;
    void ProviderFetchParams(TClientDataSet &Dataset) override;
    void ProviderOpen(TClientDataSet &Dataset) override;
    qint64 ProviderApplyUpdates(TClientDataSet &Dataset, const QString &OnceKey) override;

    QString ExceptionMsg() const override;
    int ExceptionSQLCode() const override;

private:
    template <class T> T &ServerAs(const char *BaseName) const;

    QString m_serverClassName;
    std::unique_ptr<TdmBaseDataSnap> m_server;
};
