#pragma once

#include "framework/client/TDMBaseLocalDatasnap.h"

// The client base of provider server modules (reports, statements, the
// first-generation business modules): one client dataset on the server
// module's provider "MainDataSetProvider". In-process it is the server
// module's own main dataset; over the transport the module keeps its own.
class TDMBaseLocalDSProvider : public TDMBaseLocalDatasnap
{
public:
    explicit TDMBaseLocalDSProvider(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMBaseLocalDSProvider() override;

    QString ClassName() const override { return QStringLiteral("TDMBaseLocalDSProvider"); }

    // In-process raises "<server class> is not TdmBaseDSProvider" for a
    // server module of another kind.
    TClientDataSet *GetMainQueryDataset() override;
    // The main dataset's own parameter list, fetched from the provider.
    TParams &GetParams() override;
    void ConnectRemote(TTransportClient &Client) override;
    void Disconnect() override;
    // Fetches the parameter list again and clears its values.
    void PrepareQuery() override;
    // Opens the main dataset. With RaiseQueryException set (a report query
    // thread) a failure is raised at once, without reconnecting.
    void RunQuery() override;
    // Saves the change log; returns 0 and leaves the saved record's key in
    // RecNo(). Failures become "Error Saving <FormName>: <server message>".
    qint64 ApplyUpdates(const QString &FormName) override;
    qint64 GetNewRecNo() override;
    QString DeleteRecord(qint64 RecNo) override;

    // The key of the record saved by the last apply.
    qint64 RecNo() const { return m_recNo; }

protected:
    // Applies the main dataset through the provider, allowing no error.
    virtual void ApplyProviderUpdates(const QString &OnceKey);

    std::unique_ptr<TClientDataSet> m_mainCDS;
    qint64 m_recNo = 0;

private:
    TParams *m_params = nullptr; // the main dataset's own list
};
