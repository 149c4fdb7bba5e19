#pragma once

#include "framework/client/TBatchRep.h"
#include "framework/client/TDMBaseLocalDSEditProvider.h"

#include <functional>
#include <memory>

class TClientDataSet;

// The stored report batches of the agency. LoadBatchReports before the other
// operations; a batch number that is not loaded raises "Error Loading Batch
// Report: " and the reason.
class TDMLocalBatchReport : public TDMBaseLocalDSEditProvider
{
    VESKO_CLIENT_DM("TDMLocalBatchReport", "TdmServerBatchReport")
public:
    explicit TDMLocalBatchReport(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalBatchReport() override;

    TClientDataSet &DialogCDS() { return *m_dialogCDS; }
    TClientDataSet &ControlCDS() { return *m_controlCDS; }

    void LoadBatchReports();
    void SaveBatchReports();
    // Fills BRep with the batch's reports in their order; with Append they go
    // after BRep's own reports, otherwise BRep is replaced by the batch.
    void LoadBatchReport(qint64 BatchNo, std::unique_ptr<TBatchRep> &BRep, bool Append);
    // BatchNo > 0 replaces that batch's reports; otherwise a new batch is
    // stored and its number returned in BatchNo. The batches are reloaded.
    void SaveBatchReport(qint64 &BatchNo, const TBatchRep &BRep);
    void DeleteBatchReport(qint64 BatchNo);

    // The reports of the current batch (DialogCDS with its ControlCDS) added
    // to BRep in their order.
    static void ReadReports(TClientDataSet &DialogCDS, TClientDataSet &ControlCDS, TBatchRep &BRep);
    // Replaces the current batch's reports by BRep's, each numbered by
    // NextDialogNo (a provisional key).
    static void WriteReports(TClientDataSet &DialogCDS, TClientDataSet &ControlCDS, qint64 BatchNo, const TBatchRep &BRep,
                             const std::function<qint64()> &NextDialogNo);

private:
    void BindNested();
    void LocateBatch(qint64 BatchNo);
    std::unique_ptr<TClientDataSet> m_dialogCDS;
    std::unique_ptr<TClientDataSet> m_controlCDS;
};
