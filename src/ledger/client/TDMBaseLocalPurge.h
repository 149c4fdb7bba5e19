#pragma once

#include "framework/client/TDMBaseLocalDatasnap.h"
#include "platform/dataset/Params.h"

#include <QDateTime>

// The client of a purge: the count and the purge as of a date, each through
// the session's connection.
class TDMBaseLocalPurge : public TDMBaseLocalDatasnap
{
public:
    using TDMBaseLocalDatasnap::TDMBaseLocalDatasnap;

    int GetPurgeCount(const QDateTime &AsOfDate);
    void Purge(const QDateTime &AsOfDate);

    qint64 ApplyUpdates(const QString &FormName) override;
    qint64 GetNewRecNo() override;
    QString DeleteRecord(qint64 RecNo) override;
    TClientDataSet *GetMainQueryDataset() override { return nullptr; }
    TParams &GetParams() override { return m_params; }

protected:
    virtual int RemoteGetPurgeCount(const QDateTime &AsOfDate);
    virtual void RemotePurge(const QDateTime &AsOfDate, const QString &OnceKey);

private:
    TParams m_params;
};
