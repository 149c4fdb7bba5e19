/*
 * Keeps report batches in three nested levels: the main dataset holds the batches, DialogQuery the
 * reports of the current batch, and ControlQuery the fields of the current report. Moving to a
 * batch or report therefore decides what the inner datasets show, and the methods locate the batch
 * before they touch its reports. Saving goes through the main dataset's ApplyUpdates, and
 * SaveBatchReport then reloads everything.
 */
#include "framework/client/TDMLocalBatchReport.h"

#include "framework/client/ClientModuleRegistration.h"
#include "framework/client/TDMLocalSavedDialog.h"
#include "framework/client/TSessionValues.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <algorithm>

VESKO_REGISTER_CLIENT_DM(TDMLocalBatchReport)

TDMLocalBatchReport::TDMLocalBatchReport(TDMAppServerClient *ParamDMAppServerClient)
    : TDMBaseLocalDSEditProvider(ParamDMAppServerClient), m_dialogCDS(std::make_unique<TClientDataSet>()),
      m_controlCDS(std::make_unique<TClientDataSet>())
{
}

TDMLocalBatchReport::~TDMLocalBatchReport()
{
    m_controlCDS->Close();
    m_dialogCDS->Close();
}

void TDMLocalBatchReport::BindNested()
{
    // Unbinds from the inside out, since the control dataset hangs on a field of the dialog
    // dataset. Binding runs the other way: ControlQuery can be found only once the dialog dataset
    // is bound.
    m_controlCDS->Close();
    m_dialogCDS->Close();
    TClientDataSet &main = *MainQueryDataset();
    m_dialogCDS->SetDataSetField(static_cast<TDataSetField *>(main.FieldByName(QStringLiteral("DialogQuery"))));
    m_controlCDS->SetDataSetField(
        static_cast<TDataSetField *>(m_dialogCDS->FieldByName(QStringLiteral("ControlQuery"))));
}

void TDMLocalBatchReport::LoadBatchReports()
{
    m_controlCDS->Close();
    m_dialogCDS->Close();
    MainQueryDataset()->Close();
    RunQuery();
    BindNested();
}

void TDMLocalBatchReport::SaveBatchReports()
{
    ApplyUpdates(QStringLiteral("Batch Reports"));
}

void TDMLocalBatchReport::LocateBatch(qint64 BatchNo)
{
    try {
        LocateRecord(BatchNo, QStringLiteral("BatchNo"));
    } catch (const Exception &e) {
        // Puts the failed operation before the reason, for loading, saving and deleting alike.
        throw Exception(QStringLiteral("Error Loading Batch Report: ") + e.Message());
    }
}

void TDMLocalBatchReport::LoadBatchReport(qint64 BatchNo, std::unique_ptr<TBatchRep> &BRep, bool Append)
{
    LocateBatch(BatchNo);
    TClientDataSet &main = *MainQueryDataset();
    // Append with an empty BRep also starts a new batch. When appending to an existing one, its
    // name and description stay.
    if (!Append || !BRep) {
        BRep = std::make_unique<TBatchRep>();
        BRep->Name = main.FieldByName(QStringLiteral("Name"))->AsString();
        BRep->Description = main.FieldByName(QStringLiteral("Description"))->AsString();
    }
    ReadReports(*m_dialogCDS, *m_controlCDS, *BRep);
}

void TDMLocalBatchReport::ReadReports(TClientDataSet &DialogCDS, TClientDataSet &ControlCDS, TBatchRep &BRep)
{
    // The reports in their place in the batch.
    std::vector<std::pair<int, TClientDataSet::TBookmark>> order;
    for (DialogCDS.First(); !DialogCDS.Eof(); DialogCDS.Next())
        order.emplace_back(DialogCDS.FieldByName(QStringLiteral("IndexNo"))->AsInteger(), DialogCDS.GetBookmark());
    // Reports with the same IndexNo keep their dataset order. Rows with IndexNo 2, 0, 1 are read
    // as second, third, first.
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[index, mark] : order) {
        Q_UNUSED(index);
        // Makes the report current, so that ControlCDS shows its fields when LoadFieldList reads
        // them.
        DialogCDS.GotoBookmark(mark);
        BRep.ReportList.AddReport(DialogCDS.FieldByName(QStringLiteral("Title"))->AsString(),
                                  DialogCDS.FieldByName(QStringLiteral("Description"))->AsString(),
                                  DialogCDS.FieldByName(QStringLiteral("DialogId"))->AsInteger(),
                                  TDMLocalSavedDialog::LoadFieldList(ControlCDS));
    }
}

void TDMLocalBatchReport::SaveBatchReport(qint64 &BatchNo, const TBatchRep &BRep)
{
    TClientDataSet &main = *MainQueryDataset();
    if (BatchNo > 0) {
        LocateBatch(BatchNo);
        main.Edit();
    } else {
        // The number comes from GetNewRecNo before the row is appended, so the caller's BatchNo is
        // already set if a later step throws.
        BatchNo = GetNewRecNo();
        main.Append();
        main.FieldByName(QStringLiteral("BatchNo"))->SetAsLargeInt(BatchNo);
        main.FieldByName(QStringLiteral("AppType_LinkNo"))->SetAsInteger(TSessionValues::Current().AppType);
    }
    main.FieldByName(QStringLiteral("Name"))->SetAsString(BRep.Name);
    main.FieldByName(QStringLiteral("Description"))->SetAsString(BRep.Description);
    main.Post();
    // The batch just posted must still be the current row here, because the old reports deleted
    // and the new ones inserted are those nested under it.
    WriteReports(*m_dialogCDS, *m_controlCDS, BatchNo, BRep, [this] { return qint64(RecNoIndex()); });
    SaveBatchReports();
    LoadBatchReports();
}

void TDMLocalBatchReport::WriteReports(TClientDataSet &DialogCDS, TClientDataSet &ControlCDS, qint64 BatchNo,
                                       const TBatchRep &BRep, const std::function<qint64()> &NextDialogNo)
{
    // Goes back to the first row before each delete and ends when the count reaches 0; an empty
    // batch skips the loop.
    while (DialogCDS.RecordCount() > 0) {
        DialogCDS.First();
        DialogCDS.Delete();
    }
    for (int i = 0; i < BRep.ReportList.Count(); ++i) {
        const TBatchRepReport &r = BRep.ReportList.Items(i);
        const qint64 dialogNo = NextDialogNo();
        // The loop index i goes with the report as its place, 0 for the first. The report and its
        // fields below share one dialogNo, which links them.
        TDMLocalSavedDialog::InsertDialog(DialogCDS, dialogNo, BatchNo, r.ReportTag, i, r.Title, r.Description,
                                          QString(), false);
        for (const TBatchRepField &f : *r.FieldList)
            TDMLocalSavedDialog::InsertControl(ControlCDS, dialogNo, f.FieldName, f.FieldTag, f.TxtVal,
                                               double(f.NumVal));
    }
}

void TDMLocalBatchReport::DeleteBatchReport(qint64 BatchNo)
{
    // Raises for a batch that is not loaded, before anything is deleted; otherwise the deletion is
    // sent at once, without a reload.
    LocateBatch(BatchNo);
    MainQueryDataset()->Delete();
    SaveBatchReports();
}
