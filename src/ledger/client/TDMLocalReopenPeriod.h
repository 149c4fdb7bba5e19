#pragma once

#include "framework/client/TDMBaseLocalDatasnap.h"
#include "platform/dataset/Params.h"

#include <QDateTime>

// The client of the reopening of closed periods.
class TDMLocalReopenPeriod : public TDMBaseLocalDatasnap
{
    VESKO_CLIENT_DM("TDMLocalReopenPeriod", "TdmServerReopenPeriod")
public:
    using TDMBaseLocalDatasnap::TDMBaseLocalDatasnap;

    // Raises "No End-Of-Period Exists For Specified Date" unless the date may
    // be reopened.
    void CheckEOPDate(const QDateTime &EOPDate);
    void ReopenEOP(const QDateTime &EOPDate);

    qint64 ApplyUpdates(const QString &FormName) override;
    qint64 GetNewRecNo() override;
    QString DeleteRecord(qint64 RecNo) override;
    TClientDataSet *GetMainQueryDataset() override { return nullptr; }
    TParams &GetParams() override { return m_params; }

private:
    TParams m_params;
};
