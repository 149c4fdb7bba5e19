#include "ledger/ui/reports/TDMLocalBalanceSheet.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalBalanceSheet, "")

TDMLocalBalanceSheet::TDMLocalBalanceSheet(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseGLReport(ParamDMAppServerClient), m_glDetailCDS(std::make_unique<TClientDataSet>())
{
}

TDMLocalBalanceSheet::~TDMLocalBalanceSheet() = default;

void TDMLocalBalanceSheet::RunQuery()
{
    // The members' view is let go before the accounts it follows change.
    m_glDetailCDS->SetDataSetField(nullptr);
    TDMLocalBaseGLReport::RunQuery();
    m_glDetailCDS->SetDataSetField(
        static_cast<TDataSetField *>(GLSummaryCDS().FieldByName(QStringLiteral("GLDetailCDS"))));
    m_glDetailCDS->SetIndexFieldNames(QStringLiteral("GLNo"));
}
