#pragma once

#include "framework/client/TBatchRep.h"
#include "framework/client/TDMLocalBaseUpdateDataset.h"

#include <memory>

// Report batches, the newer module: each batch with its reports (Dialog) and
// their control values. LoadBatchReports before the other operations; a
// batch number that is not loaded raises "Error Loading Batch Report: ..."
class TDMLocalNewBatchReport : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalNewBatchReport", "TdmServerNewBatchReport")
public:
    explicit TDMLocalNewBatchReport(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalNewBatchReport() override;

    TClientDataSet &DialogCDS() { return *m_dialogCDS; }
    TClientDataSet &ControlCDS() { return *m_controlCDS; }

    void LoadBatchReports();
    void SaveBatchReports();
    // Unless Append (and BRep exists), BRep is replaced by a new batch named
    // after the stored one; then one report per saved report, in order.
    void LoadBatchReport(qint64 BatchNo, std::unique_ptr<TBatchRep> &BRep, bool Append);
    // BatchNo > 0 rewrites that batch; otherwise a new one takes its number
    // from the server and BatchNo returns it. Its reports are replaced.
    void SaveBatchReport(qint64 &BatchNo, const TBatchRep &BRep);
    void DeleteBatchReport(qint64 BatchNo);

private:
    void LocateBatch(qint64 BatchNo);
    void BindNested();
    std::unique_ptr<TClientDataSet> m_dialogCDS;
    std::unique_ptr<TClientDataSet> m_controlCDS;
};
