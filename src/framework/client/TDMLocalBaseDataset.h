#pragma once

#include "framework/client/TDMBaseLocalDatasnap.h"

class TClientDataSet;
class TParams;

// The client base of server modules whose data is described by field
// definitions: request parameters (fetched from the server module once per
// instance), a main dataset and a refresh dataset for single records.
class TDMLocalBaseDataset : public TDMBaseLocalDatasnap
{
public:
    explicit TDMLocalBaseDataset(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalBaseDataset() override;

    QString ClassName() const override { return QStringLiteral("TDMLocalBaseDataset"); }

    TClientDataSet *GetMainQueryDataset() override { return m_mainCDS.get(); }
    TParams &GetParams() override;
    void AfterConnect() override;
    void RunQuery() override;

    // The refresh query re-reads single records with the main query's column
    // choice. Raises the parameter list's error when the server module has no
    // "includeCols" or "excludeCols" parameter.
    virtual void PrepareRefreshQuery();
    virtual void RunRefreshQuery();
    TClientDataSet &RefreshQueryDataset() { return *m_refreshCDS; }
    TParams &RefreshParams() { return *m_refreshParams; }

    // A read-only module saves nothing; the update base overrides these.
    qint64 ApplyUpdates(const QString &FormName) override;
    qint64 GetNewRecNo() override;
    QString DeleteRecord(qint64 RecNo) override;

protected:

    // Fills Dataset with the server module's answer to Params.
    void InternalRunQuery(TClientDataSet &Dataset, TParams &Params);

    std::unique_ptr<TClientDataSet> m_mainCDS;
    std::unique_ptr<TClientDataSet> m_refreshCDS;
    bool m_refreshQueryPrepared = false;
    std::unique_ptr<TParams> m_params;
    std::unique_ptr<TParams> m_refreshParams;
};
