#include "foundation/dataset/VESKOClientDataSet.h"

void TVESKOClientDataSet::PSSetParams(const TParams &AParams)
{
    if (AParams.Count() > 0)
        Params().Assign(AParams);
}

QVariant TVESKOClientDataSet::DoGetRecords(int Count, int &RecsOut, int Options, const QString &CommandText, TParams &Params)
{
    RecsOut = 0;
    if (Options == grReset)
        return {};
    QVariant ownerData;
    if (BeforeGetRecords)
        BeforeGetRecords(*this, ownerData);
    if (!AS_GetRecords)
        throw EDatabaseError(QStringLiteral("%1: Missing data provider or data packet").arg(Name()));
    QVariant result = AS_GetRecords(ProviderName, Count, RecsOut, Options, CommandText, Params, ownerData);
    if (AfterGetRecords)
        AfterGetRecords(*this, ownerData);
    return result;
}
