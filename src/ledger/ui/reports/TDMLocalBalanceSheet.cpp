/*
 * Supplies balance-sheet rows on three levels: category, account and member of a summary account.
 * RunQuery binds the member view beneath the base's account view, and GetFieldText fills the
 * columns that come from an outer level.
 */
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
    // The base run has just rebound GLSummaryCDS, so its nested field is looked up only now.
    m_glDetailCDS->SetDataSetField(
        static_cast<TDataSetField *>(GLSummaryCDS().FieldByName(QStringLiteral("GLDetailCDS"))));
    m_glDetailCDS->SetIndexFieldNames(QStringLiteral("GLNo"));
}

void TDMLocalBalanceSheet::GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text,
                                        TFieldType ForcedType)
{
    auto is = [&FieldName](const char *Name) { return FieldName.compare(QLatin1String(Name), Qt::CaseInsensitive) == 0; };
    if (SummaryAccountText(FieldName, Text, ForcedType))
        return;
    if (is("CATEGORY")) {
        Text = CategoryName(CurrentCatType());
        return;
    }
    if (is("CAT_TYPE")) {
        // Read from the category row, whichever Dataset was passed in.
        TDMLocalBaseGLReport::GetFieldText(*GetMainQueryDataset(), QStringLiteral("Cat_Type"), Text, ForcedType);
        return;
    }
    TDMLocalBaseGLReport::GetFieldText(Dataset, FieldName, Text, ForcedType);
}

void TDMLocalBalanceSheet::GetMailmergeFields(QString &Fields)
{
    // SumGLNo, SumGLName, CATEGORY and CAT_TYPE are resolved in GetFieldText, so change this list
    // and that method together.
    Fields = QStringLiteral("GLNo,BALANCE:Currency,SumGLNo\\SUMMARYACCT,SumGLName\\SUMMARYNAME,GLName,CATEGORY,CAT_TYPE");
}
