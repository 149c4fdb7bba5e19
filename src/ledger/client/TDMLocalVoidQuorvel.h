#pragma once

#include "framework/client/TDMBaseLocalDatasnap.h"
#include "platform/dataset/Params.h"

#include <QDateTime>

// The client of the bulk void of open commission-tracking bookings. Both
// calls go once: a void repeated after a lost answer is not wanted.
class TDMLocalVoidQuorvel : public TDMBaseLocalDatasnap
{
    VESKO_CLIENT_DM("TDMLocalVoidQuorvel", "TdmServerVoidQuorvel")
public:
    using TDMBaseLocalDatasnap::TDMBaseLocalDatasnap;

    qint32 GetVoidCount(const QDateTime &IssueDate, const QDateTime &DepartDate, qint32 BranchNo,
                        const QString &TravelTypeList);
    void Void(const QDateTime &IssueDate, const QDateTime &DepartDate, qint32 BranchNo,
              const QString &TravelTypeList);

    qint64 ApplyUpdates(const QString &FormName) override;
    qint64 GetNewRecNo() override;
    QString DeleteRecord(qint64 RecNo) override;
    TClientDataSet *GetMainQueryDataset() override { return nullptr; }
    TParams &GetParams() override { return m_params; }

private:
    TParams m_params;
};
