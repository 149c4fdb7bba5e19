#pragma once

#include "framework/server/TRecNoChunkRuns.h"

#include <vector>

class TClientDataSet;
class TdmServerBaseQuery;

// The key lists a search takes from its nested searches: include children
// narrow the search to the numbers they find, exclude children remove theirs.
// Include numbers run 1000 at a time (Include); up to 1000 excluded numbers
// become "not in" of the statement, more are removed from the rows after the
// run.
class TRecNoFilters
{
public:
    struct TChild
    {
        TdmServerBaseQuery *Module; // nullptr: not available, left out
        QString ParamName;          // the parent's child parameter
        QString ColName;            // the child's column holding the key
    };

    TRecNoChunkRuns Include;
    RecNoArray Exclude;

    void Clear()
    {
        Include.Clear();
        Exclude.clear();
    }
    // Runs the include children in order, then the exclude children. False
    // when nothing can match: an include child found nothing, the include
    // numbers intersect to none, or exclusion removed every include number.
    bool Apply(TdmServerBaseQuery &Parent, const std::vector<TChild> &Includes, const std::vector<TChild> &Excludes);
    // The key condition of the next statement: "not in" for 1 to 1000
    // excluded numbers (taken from the list), else the next include chunk.
    bool AddWhere(TdmServerBaseQuery &Module, const QString &KeyColumn);
    // The excluded numbers that are too many for the statement and are left
    // for the rows (nullptr when there are none).
    const RecNoArray *AfterRunExclusion() const { return Exclude.size() > TRecNoChunkRuns::ChunkSize ? &Exclude : nullptr; }
    // Deletes the rows whose KeyField is still in the exclude list.
    void RemoveExcludedRows(TClientDataSet &Rows, const QString &KeyField) const;
};
