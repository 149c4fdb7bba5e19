/*
 * Directs a lookup edit's query work to the attached provider module or, when none is set, to the
 * dataset of the base class. One run goes through PrepareQuery, which clears old criteria, then
 * SetParam for the new ones, then RunQuery, and CloseQuery ends it.
 */
#include "controls/TVKComboEdit.h"

#include "framework/client/TDMLocalBaseQuery.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/Exception.h"
#include "platform/dataset/Params.h"

TVKComboEdit::TVKComboEdit(QWidget* Parent)
    : TVKBaseComboEdit(Parent)
{
}

TClientDataSet* TVKComboEdit::GetDataset()
{
    if (m_dsProvider)
        return m_dsProvider->MainQueryDataset();
    return TVKBaseComboEdit::GetDataset();
}

TParams& TVKComboEdit::GetParams()
{
    if (m_dsProvider)
        return m_dsProvider->Params();
    return GetDataset()->Params();
}

void TVKComboEdit::SetParam(const QString& Name, const QVariant& Value)
{
    GetParams().ParamByName(Name).SetValue(Value);
}

void TVKComboEdit::PrepareQuery(qint64 /*RecNo*/)
{
    if (m_dsProvider) {
        m_dsProvider->PrepareQuery();
        return;
    }
    TClientDataSet* D = GetDataset();
    // A lookup given no list module has nothing to search.
    if (!D)
        throw Exception(QStringLiteral("The lookup list is not available."));
    // Parameters keep their values between runs, so clearing them stops a criterion of the last
    // search from narrowing this one.
    D->Close();
    TParams& P = D->Params();
    for (int I = 0; I < P.Count(); ++I)
        P.Items(I).Clear();
}

bool TVKComboEdit::RunQuery()
{
    if (m_dsProvider)
        m_dsProvider->RunQuery();
    else
        GetDataset()->Open();
    TClientDataSet* D = GetDataset();
    if (D && D->Active() && D->RecordCount() > 0)
        return true;
    // An empty result is closed here, so after false no open dataset is left behind.
    CloseQuery();
    return false;
}

void TVKComboEdit::CloseQuery()
{
    if (TClientDataSet* D = GetDataset(); D && D->Active())
        D->Close();
}

qint64 TVKComboEdit::GetNumber()
{
    // ResolveText can raise, so reading the number can too.
    if (m_invalid && !AllowIncomplete)
        ResolveText();
    return m_val;
}
