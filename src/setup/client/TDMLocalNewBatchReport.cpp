/*
 * Moves report batches between TBatchRep objects and three nested levels of datasets: batches,
 * their reports and the reports' control values. Loading binds the two lower levels, which then
 * follow the current batch, so each operation locates or appends the batch row before it touches
 * the reports. TDMLocalBatchReport does the actual reading and writing of the reports.
 */
#include "setup/client/TDMLocalNewBatchReport.h"

#include "framework/client/ClientModuleRegistration.h"
#include "framework/client/TDMLocalBatchReport.h"
#include "framework/client/TSessionValues.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalNewBatchReport)

TDMLocalNewBatchReport::TDMLocalNewBatchReport(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseUpdateDataset(ParamDMAppServerClient), m_dialogCDS(std::make_unique<TClientDataSet>()),
      m_controlCDS(std::make_unique<TClientDataSet>())
{
}

TDMLocalNewBatchReport::~TDMLocalNewBatchReport()
{
    m_controlCDS->Close();
    m_dialogCDS->Close();
}

void TDMLocalNewBatchReport::BindNested()
{
    m_dialogCDS->SetDataSetField(static_cast<TDataSetField *>(MainQueryDataset()->FieldByName(QStringLiteral("Dialog"))));
    // Comes second because the Control field is looked up in the dialog dataset bound just above.
    m_controlCDS->SetDataSetField(static_cast<TDataSetField *>(m_dialogCDS->FieldByName(QStringLiteral("Control"))));
}

void TDMLocalNewBatchReport::LoadBatchReports()
{
    // Closed from the innermost level outwards before the query replaces the data they are bound
    // to.
    m_controlCDS->Close();
    m_dialogCDS->Close();
    RunQuery();
    BindNested();
}

void TDMLocalNewBatchReport::SaveBatchReports()
{
    ApplyUpdates(QStringLiteral("Batch Reports"));
}

void TDMLocalNewBatchReport::LocateBatch(qint64 BatchNo)
{
    try {
        LocateRecord(BatchNo, QStringLiteral("BatchNo"));
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("Error Loading Batch Report: ") + e.Message());
    }
}

void TDMLocalNewBatchReport::LoadBatchReport(qint64 BatchNo, std::unique_ptr<TBatchRep> &BRep, bool Append)
{
    LocateBatch(BatchNo);
    TClientDataSet &main = *MainQueryDataset();
    // When appending to an existing batch its name and description are kept, and only the reports
    // are read into it.
    if (!Append || !BRep) {
        BRep = std::make_unique<TBatchRep>();
        BRep->Name = main.FieldByName(QStringLiteral("Name"))->AsString();
        BRep->Description = main.FieldByName(QStringLiteral("Description"))->AsString();
    }
    TDMLocalBatchReport::ReadReports(*m_dialogCDS, *m_controlCDS, *BRep);
}

void TDMLocalNewBatchReport::SaveBatchReport(qint64 &BatchNo, const TBatchRep &BRep)
{
    TClientDataSet &main = *MainQueryDataset();
    if (BatchNo > 0) {
        LocateBatch(BatchNo);
        main.Edit();
    } else {
        main.Append();
        // The number is written back through the reference at once, so the caller's BatchNo is
        // already set if a later step raises.
        BatchNo = GetNewRecNo();
        main.FieldByName(QStringLiteral("BatchNo"))->SetAsLargeInt(BatchNo);
        main.FieldByName(QStringLiteral("AppType_LinkNo"))->SetAsInteger(TSessionValues::Current().AppType);
    }
    main.FieldByName(QStringLiteral("Name"))->SetAsString(BRep.Name);
    main.FieldByName(QStringLiteral("Description"))->SetAsString(BRep.Description);
    // The batch row is posted before its nested reports are written; they are stored under this
    // row and its BatchNo.
    main.Post();
    TDMLocalBatchReport::WriteReports(*m_dialogCDS, *m_controlCDS, BatchNo, BRep,
                                      [this] { return qint64(RecNoIndex()); });
    SaveBatchReports();
    // Reloads what the server has stored and binds the nested datasets again. The cursor does not
    // stay on the saved batch, so callers must locate it anew.
    LoadBatchReports();
}

void TDMLocalNewBatchReport::DeleteBatchReport(qint64 BatchNo)
{
    LocateBatch(BatchNo);
    MainQueryDataset()->Delete();
    SaveBatchReports();
}
