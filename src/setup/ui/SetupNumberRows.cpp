/*
 * Searches a dataset for a number by stepping through its records, then returns to the record it
 * started from.
 */
#include "setup/ui/SetupNumberRows.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

bool SetupNumberRows::Contains(TClientDataSet &Rows, const QString &Field, qint64 Number, int SkipRow)
{
    const int keep = Rows.RecNo();
    bool found = false;
    for (int r = 1; r <= Rows.RecordCount() && !found; ++r) {
        if (r == SkipRow)
            continue;
        Rows.SetRecNo(r);
        found = Rows.FieldByName(Field)->AsLargeInt() == Number;
    }
    // An empty list has no record to return to.
    if (keep > 0 && keep <= Rows.RecordCount())
        Rows.SetRecNo(keep);
    return found;
}
