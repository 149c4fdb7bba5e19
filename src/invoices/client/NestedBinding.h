#pragma once

#include "platform/dataset/ClientDataSet.h"

// Binds a cursor to a nested table. One already browsing that same column
// only goes back to its first row: a batch binds the same levels again after
// every row it posts, and building ~100 fields each time is most of its cost.
// The column's own cursors are closed when it goes, so it cannot be a stale
// one at the same address.
inline void BindNested(TClientDataSet &Ds, TDataSetField *Field)
{
    if (Field && Ds.DataSetField() == Field && Ds.State() == dsBrowse) {
        Ds.First();
        return;
    }
    Ds.SetDataSetField(Field);
}
