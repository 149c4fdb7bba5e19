#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

#include <QStringList>

// A reconciliation's client module whose rows are marked cleared in place:
// the derived module says what cleared means for a row, flips it, and copies
// the re-read columns of a row it refreshes.
class TDMLocalBaseReconciliation : public TDMLocalBaseUpdateDataset
{
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;
    QString ClassName() const override { return QStringLiteral("TDMLocalBaseReconciliation"); }

    // Copy the changed columns of the refresh dataset's current row into the
    // main dataset's current row.
    virtual void UpdateFromRefresh() {}
    virtual bool IsCleared() = 0;
    virtual void InvertRecord() = 0;

    // Flips every row in fetched order; with ClearAll only the rows not yet
    // cleared, so it never unmarks one.
    void InvertAll(bool ClearAll);
    // Re-reads the rows for the refresh parameters: a row still found gets
    // UpdateFromRefresh, one no longer found is dropped. Marks stay.
    void RefreshAllRecords(const QString &KeyFieldName) { RefreshAllRecords(QStringList{KeyFieldName}, false); }
    // The same for rows of more than one kind: a row is keyed by the first of
    // KeyFieldNames it has a value in (a row with none is left alone). With
    // AppendNew the re-read rows matching no listed row are appended.
    void RefreshAllRecords(const QStringList &KeyFieldNames, bool AppendNew);
};
