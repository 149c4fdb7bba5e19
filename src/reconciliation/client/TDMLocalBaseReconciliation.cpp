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

void TDMLocalBaseReconciliation::RefreshAllRecords(const QStringList &KeyFieldNames, bool AppendNew)
{
    TClientDataSet &rows = *MainQueryDataset();
    TClientDataSet &fresh = RefreshQueryDataset();
    auto finish = [&] {
        rows.SetIndexFieldNames(QString());
        fresh.SetIndexFieldNames(QString());
        fresh.Close();
    };
    // The first key the current row has a value in; empty for none.
    auto keyOf = [&](TClientDataSet &Rows) {
        for (const QString &name : KeyFieldNames)
            if (!Rows.FieldByName(name)->IsNull())
                return name;
        return QString();
    };
    try {
        RunRefreshQuery();
        rows.First();
        while (!rows.Eof()) {
            const QString keyName = keyOf(rows);
            if (keyName.isEmpty()) {
                rows.Next();
                continue;
            }
            fresh.SetIndexFieldNames(keyName);
            if (fresh.FindKey({rows.FieldByName(keyName)->AsLargeInt()})) {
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
        if (AppendNew) {
            // Added as fetched rows, so a later mark on one is saved as a change.
            const bool logging = rows.LogChanges();
            rows.SetLogChanges(false);
            struct TRelog
            {
                TClientDataSet &Rows;
                bool Logging;
                ~TRelog() { Rows.SetLogChanges(Logging); }
            } relog{rows, logging};
            fresh.SetIndexFieldNames(QString());
            for (fresh.First(); !fresh.Eof(); fresh.Next()) {
                if (keyOf(fresh).isEmpty())
                    continue;
                rows.Append();
                for (int i = 0; i < fresh.FieldCount(); ++i)
                    if (TField *target = rows.FindField(fresh.Fields(i)->FieldName()))
                        target->SetValue(fresh.Fields(i)->Value());
                rows.Post();
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}
