#include "reconciliation/client/TDMLocalBaseReconciliation.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

void TDMLocalBaseReconciliation::InvertAll(bool ClearAll)
{
    TClientDataSet &rows = *MainQueryDataset();
    // In fetched order, so a changed row does not move under the walk.
    const QString index = rows.IndexFieldNames();
    rows.SetIndexFieldNames(QString());
    try {
        for (rows.First(); !rows.Eof(); rows.Next())
            if (!ClearAll || !IsCleared())
                InvertRecord();
    } catch (...) {
        rows.SetIndexFieldNames(index);
        throw;
    }
    rows.SetIndexFieldNames(index);
}

void TDMLocalBaseReconciliation::RefreshAllRecords(const QString &KeyFieldName)
{
    TClientDataSet &rows = *MainQueryDataset();
    TClientDataSet &fresh = RefreshQueryDataset();
    auto finish = [&] {
        rows.SetIndexFieldNames(QString());
        fresh.Close();
    };
    try {
        RunRefreshQuery();
        fresh.SetIndexFieldNames(KeyFieldName);
        rows.First();
        while (!rows.Eof()) {
            const qint64 key = rows.FieldByName(KeyFieldName)->AsLargeInt();
            if (fresh.FindKey({key})) {
                UpdateFromRefresh();
                fresh.Delete();
                rows.Next();
            } else {
                // Deleting the last row lands on the one before: the walk ends.
                const bool last = rows.RecNo() == rows.RecordCount();
                rows.Delete();
                if (last)
                    break;
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}
