#include "setup/client/TDMLocalNewBatchReport.h"

#include "framework/client/ClientModuleRegistration.h"
#include "framework/client/TDMLocalSavedDialog.h"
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
    m_controlCDS->SetDataSetField(static_cast<TDataSetField *>(m_dialogCDS->FieldByName(QStringLiteral("Control"))));
}

void TDMLocalNewBatchReport::LoadBatchReports()
{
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
    if (!Append || !BRep) {
        BRep = std::make_unique<TBatchRep>();
        BRep->Name = main.FieldByName(QStringLiteral("Name"))->AsString();
        BRep->Description = main.FieldByName(QStringLiteral("Description"))->AsString();
    }
    for (m_dialogCDS->First(); !m_dialogCDS->Eof(); m_dialogCDS->Next())
        BRep->ReportList.AddReport(m_dialogCDS->FieldByName(QStringLiteral("Title"))->AsString(),
                                   m_dialogCDS->FieldByName(QStringLiteral("Description"))->AsString(),
                                   m_dialogCDS->FieldByName(QStringLiteral("DialogId"))->AsInteger(),
                                   TDMLocalSavedDialog::LoadFieldList(*m_controlCDS));
}

void TDMLocalNewBatchReport::SaveBatchReport(qint64 &BatchNo, const TBatchRep &BRep)
{
    TClientDataSet &main = *MainQueryDataset();
    if (BatchNo > 0) {
        LocateBatch(BatchNo);
        main.Edit();
    } else {
        main.Append();
        BatchNo = GetNewRecNo();
        main.FieldByName(QStringLiteral("BatchNo"))->SetAsLargeInt(BatchNo);
        main.FieldByName(QStringLiteral("AppType_LinkNo"))->SetAsInteger(TSessionValues::Current().AppType);
    }
    main.FieldByName(QStringLiteral("Name"))->SetAsString(BRep.Name);
    main.FieldByName(QStringLiteral("Description"))->SetAsString(BRep.Description);
    main.Post();
    while (m_dialogCDS->RecordCount() > 0) {
        m_dialogCDS->First();
        m_dialogCDS->Delete();
    }
    for (int i = 0; i < BRep.ReportList.Count(); ++i) {
        const TBatchRepReport &r = BRep.ReportList.Items(i);
        const qint64 dialogNo = RecNoIndex();
        TDMLocalSavedDialog::InsertDialog(*m_dialogCDS, dialogNo, BatchNo, r.ReportTag, i, r.Title, r.Description,
                                          QString(), false);
        for (const TBatchRepField &f : *r.FieldList)
            TDMLocalSavedDialog::InsertControl(*m_controlCDS, dialogNo, f.FieldName, f.FieldTag, f.TxtVal,
                                               double(f.NumVal));
    }
    SaveBatchReports();
    LoadBatchReports();
}

void TDMLocalNewBatchReport::DeleteBatchReport(qint64 BatchNo)
{
    LocateBatch(BatchNo);
    MainQueryDataset()->Delete();
    SaveBatchReports();
}
