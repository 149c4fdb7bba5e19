#include "ledger/ui/reports/TDMLocalBaseGLReport.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

TDMLocalBaseGLReport::TDMLocalBaseGLReport(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseReport(ParamDMAppServerClient), m_glSummaryCDS(std::make_unique<TClientDataSet>())
{
    fCatTypes = CategoryTypeNames().split(QLatin1Char('\r'));
}

TDMLocalBaseGLReport::~TDMLocalBaseGLReport() = default;

QString TDMLocalBaseGLReport::CategoryTypeNames()
{
    return QStringLiteral("Assets\rLiabilities\rCapital\rSales\rCost Of Sales\rExpenses (6000)\rExpenses (7000)\r"
                          "Expenses (8000)\rExpenses (9000)");
}

QString TDMLocalBaseGLReport::CategoryName(int CatType) const
{
    return CatType >= 1 && CatType <= fCatTypes.size() ? fCatTypes.at(CatType - 1) : QString();
}

void TDMLocalBaseGLReport::RunQuery()
{
    // The nested view is let go before the rows it shows are replaced.
    m_glSummaryCDS->SetDataSetField(nullptr);
    TDMLocalBaseReport::RunQuery();
    TClientDataSet *main = GetMainQueryDataset();
    main->SetIndexFieldNames(QStringLiteral("Cat_Type"));
    m_glSummaryCDS->SetDataSetField(static_cast<TDataSetField *>(main->FieldByName(QStringLiteral("GLSummaryCDS"))));
    m_glSummaryCDS->SetIndexFieldNames(QStringLiteral("GLNo"));
    main->First();
}
