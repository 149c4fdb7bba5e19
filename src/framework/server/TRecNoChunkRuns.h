#pragma once
#include "framework/server/TdmBaseDataSnap.h"
#include <QString>
#include <functional>
#include <vector>

class TdmServerBaseQuery;

// A search restricted by a long list of record numbers runs once per 1000
// numbers ("<column> in (...)" for the next chunk). With more than one run,
// each run reads its chunk's rows up to the last row of the request's page
// (selecting the columns the request sorts by), and the page is cut once
// from the merged rows sorted as the request asked, so pages neither repeat
// nor skip rows across chunks.
class TRecNoChunkRuns
{
public:
    static constexpr size_t ChunkSize = 1000;

    RecNoArray List;
    size_t Position = 0;

    void Clear()
    {
        List.clear();
        Position = 0;
    }
    bool Running() const { return m_running; }
    // The next chunk as a condition of Module's where list. Outside Run (a
    // single statement, as a parent search's key list needs) the whole list
    // becomes one condition of 1000-number groups.
    bool AddNextChunkWhere(TdmServerBaseQuery &Module, const QString &Column);
    // Runs RunOnce until the list is consumed (an empty list: once). KeyField,
    // when given, names the result column that identifies a row: a row that
    // two chunks both return is kept once.
    void Run(TdmServerBaseQuery &Module, const std::function<void()> &RunOnce, const QString &KeyField = QString());
    // Several lists: every pairing of their chunks runs once, so each run is
    // restricted by every list in use (an empty list restricts nothing).
    // Rows are merged and the page cut as Run does. Excluded (ascending),
    // when it holds numbers, names the rows the statement could not leave
    // out: rows whose ExcludedField is among them are dropped before the
    // page is cut, so that the page is still full.
    static void RunNested(TdmServerBaseQuery &Module, const std::vector<TRecNoChunkRuns *> &Lists,
                          const std::function<void()> &RunOnce, const QString &KeyField = QString(),
                          const RecNoArray *Excluded = nullptr, const QString &ExcludedField = QString());

private:
    bool m_running = false;
};
