/*
 * Turns the nested searches of a parent query into key lists and uses those lists before and after
 * the statement runs. Apply fills Include and Exclude from the child queries, AddWhere puts one
 * condition at a time into the next statement, and RemoveExcludedRows drops from the fetched rows
 * what is still in Exclude. The three share the two lists, so Apply has to run first, and an
 * emptied Exclude means that nothing is left to remove afterwards.
 */
#include "framework/server/TRecNoFilters.h"

#include "framework/server/TdmServerBaseQuery.h"
#include "platform/dataset/ClientDataSet.h"

#include <algorithm>

bool TRecNoFilters::Apply(TdmServerBaseQuery &Parent, const std::vector<TChild> &Includes,
                          const std::vector<TChild> &Excludes)
{
    Clear();
    bool filtered = false;
    for (const TChild &c : Includes) {
        if (!c.Module || !Parent.ParamHasChildValues(c.ParamName))
            continue;
        filtered = true;
        if (!Parent.FilterRecNosByChildQuery(*c.Module, c.ParamName, Include.List, c.ColName))
            return false;
    }
    if (filtered && Include.List.empty())
        return false;
    for (const TChild &c : Excludes) {
        if (!c.Module || !Parent.ParamHasChildValues(c.ParamName))
            continue;
        RecNoArray found;
        // A child that finds nothing leaves the exclusion as it is.
        if (!Parent.FilterRecNosByChildQuery(*c.Module, c.ParamName, found, c.ColName))
            continue;
        if (Exclude.empty()) {
            Exclude = found;
        } else {
            RecNoArray both;
            // Both inputs must be in ascending order, as must Exclude for the binary search in
            // RemoveExcludedRows. With 3, 5, 9 and 5, 9, 12 the list becomes 5, 9.
            std::set_intersection(Exclude.begin(), Exclude.end(), found.begin(), found.end(), std::back_inserter(both));
            Exclude.swap(both);
        }
    }
    // With both lists present the subtraction is done here, and the emptied Exclude sends AddWhere
    // straight to the include chunks.
    if (!Exclude.empty() && !Include.List.empty()) {
        const bool left = TdmServerBaseDataset::ExcludeRecNos(Include.List, Exclude);
        Exclude.clear();
        return left;
    }
    return true;
}

bool TRecNoFilters::AddWhere(TdmServerBaseQuery &Module, const QString &KeyColumn)
{
    if (Module.AddRecNoNotInWhere(Exclude, KeyColumn)) {
        // Cleared because the statement now carries the condition.
        Exclude.clear();
        return true;
    }
    return Include.AddNextChunkWhere(Module, KeyColumn);
}

void TRecNoFilters::RemoveExcludedRows(TClientDataSet &Rows, const QString &KeyField) const
{
    if (Exclude.empty() || !Rows.Active() || Rows.RecordCount() == 0)
        return;
    TField *key = Rows.FindField(KeyField);
    if (!key)
        return;
    std::vector<TClientDataSet::TBookmark> dropped;
    // Marked first, deleted after: a delete moves the cursor.
    for (Rows.First(); !Rows.Eof(); Rows.Next())
        if (!key->IsNull() && std::binary_search(Exclude.begin(), Exclude.end(), key->AsLargeInt()))
            dropped.push_back(Rows.GetBookmark());
    for (TClientDataSet::TBookmark b : dropped) {
        Rows.GotoBookmark(b);
        Rows.Delete();
    }
    // Folds the deletions into the data, so they do not remain as pending changes.
    Rows.MergeChangeLog();
    Rows.First();
}
