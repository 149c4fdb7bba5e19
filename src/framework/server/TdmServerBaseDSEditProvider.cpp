/*
 * Loads a packet of records into a held dataset for editing and later sends its logged changes
 * through ApplyUpdates, raising if any failed, so a commit needs a start before it.
 */
#include "framework/server/TdmServerBaseDSEditProvider.h"

void TdmServerBaseDSEditProvider::StartTransaction(const QString &ParamName)
{
    MainCDS.Close();
    TParams params = GetProviderParams();
    if (!ParamName.isEmpty()) {
        TParam *p = params.FindParam(ParamName);
        if (!p)
            p = &params.CreateParam(ftLargeint, ParamName);
        p->SetAsLargeInt(-1);
    }
    QVariant ownerData;
    std::unique_ptr<TClientDataSet> packet = GetRecords(params, ownerData);
    MainCDS.FieldDefs().Clear();
    MainCDS.CopyDataFrom(*packet);
    MainCDS.Params().Assign(params);
    // Logging starts after the load, so the loaded rows don't count as changes.
    MainCDS.SetLogChanges(true);
}

void TdmServerBaseDSEditProvider::CommitTransaction()
{
    MainCDS.CheckBrowseMode();
    QVariant ownerData;
    const int errors = ApplyUpdates(MainCDS, ownerData);
    MainCDS.Close();
    if (errors > 0)
        throw Exception(GetExceptionMsg());
}
