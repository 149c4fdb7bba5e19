/*
 * Runs a search once per chunk of a long number list and makes one page of the results. RunNested
 * sets each list's Position before calling RunOnce, and AddNextChunkWhere, called while the
 * statement is built, turns that chunk into a condition. With several runs, or with numbers to
 * exclude, the paging parameters are widened for the runs and then restored, and the merged rows
 * are sorted, rid of excluded and repeated rows and cut to the page.
 */
#include "framework/server/TRecNoChunkRuns.h"

#include "framework/server/ServerSQL.h"
#include "framework/server/TdmServerBaseQuery.h"
#include "platform/dataset/ClientDataSet.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

bool TRecNoChunkRuns::AddNextChunkWhere(TdmServerBaseQuery &Module, const QString &Column)
{
    // During a run only the chunk at Position is wanted; a list of up to 1000 numbers fits one
    // condition anyway.
    if (m_running || List.size() <= ChunkSize)
        return Module.AddRecNoInWhere(List, Column, Position);
    QStringList groups;
    // 2500 numbers give three groups of 1000, 1000 and 500.
    for (size_t from = 0; from < List.size(); from += ChunkSize) {
        QStringList numbers;
        for (size_t i = from; i < qMin(List.size(), from + ChunkSize); ++i)
            numbers << QString::number(List[i]);
        groups << QStringLiteral("%1 in (%2)").arg(Column, numbers.join(QLatin1Char(',')));
    }
    // The outer brackets keep the "or" between groups from mixing with the other conditions of the
    // where list.
    return Module.AddWhere(QLatin1Char('(') + groups.join(QStringLiteral(" or ")) + QLatin1Char(')'));
}

namespace {
qint64 ParamInt(TdmServerBaseQuery &Module, const QString &Name)
{
    return Module.IsParamNull(Name) ? 0 : Module.GetParamAsLargeInt(Name);
}

// Orders the merged rows as the SELECT of one run orders them: the request's
// sort columns, then the key.
void SortMergedRows(TdmServerBaseQuery &Module, TClientDataSet &Rows)
{
    static const QRegularExpression entryRe(QStringLiteral("^([A-Za-z_][A-Za-z0-9_$]*)(?:\\s+(ASC|DESC))?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList fields, desc;
    auto add = [&](const QString &Name, bool Desc) {
        TField *f = Rows.FindField(Name);
        // Columns missing from the rows cannot be sorted by, and a repeated one keeps its first
        // place and direction.
        if (!f || fields.contains(f->FieldName(), Qt::CaseInsensitive))
            return;
        fields << f->FieldName();
        if (Desc)
            desc << f->FieldName();
    };
    for (const QString &entry : ServerSQL::SplitList(Module.GetParamAsString(QStringLiteral("SortBy")))) {
        const auto m = entryRe.match(entry);
        // Entries that are not a plain column name with an optional direction are skipped.
        if (m.hasMatch())
            add(m.captured(1), m.captured(2).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0);
    }
    // The key comes last as a tie-breaker, so rows with equal sort values have a settled order
    // before the page is cut.
    for (const QString &k : ServerSQL::SplitList(Module.GetPrimaryKeyFields()))
        add(k, false);
    if (fields.isEmpty())
        return;
    // An index left by an earlier merge may have other fields, so it is replaced. The loop stops
    // there because the list it walks has just changed.
    for (const TIndexDef &d : Rows.IndexDefs())
        if (d.Name == QLatin1String("MergedRuns")) {
            Rows.DeleteIndex(d.Name);
            break;
        }
    Rows.AddIndex(QStringLiteral("MergedRuns"), fields.join(QLatin1Char(';')), {}, desc.join(QLatin1Char(';')));
    Rows.SetIndexName(QStringLiteral("MergedRuns"));
}
}

void TRecNoChunkRuns::Run(TdmServerBaseQuery &Module, const std::function<void()> &RunOnce, const QString &KeyField)
{
    RunNested(Module, {this}, RunOnce, KeyField);
}

void TRecNoChunkRuns::RunNested(TdmServerBaseQuery &Module, const std::vector<TRecNoChunkRuns *> &Lists,
                                const std::function<void()> &RunOnce, const QString &KeyField,
                                const RecNoArray *Excluded, const QString &ExcludedField)
{
    const size_t excluded = Excluded ? Excluded->size() : 0;
    std::vector<size_t> chunks;
    size_t runs = 1;
    for (TRecNoChunkRuns *l : Lists) {
        l->Position = 0;
        // Rounds up: 2500 numbers make 3 chunks. An empty list counts as 1, or the product would
        // be 0 and nothing would run.
        chunks.push_back(qMax<size_t>(1, (l->List.size() + ChunkSize - 1) / ChunkSize));
        runs *= chunks.back();
    }
    // Marks the lists as running for as long as it lives. The destructor clears the marks even
    // when RunOnce throws; otherwise a later AddNextChunkWhere would add one chunk instead of the
    // whole list.
    struct TRunning
    {
        const std::vector<TRecNoChunkRuns *> &Lists;
        explicit TRunning(const std::vector<TRecNoChunkRuns *> &L) : Lists(L)
        {
            for (TRecNoChunkRuns *l : Lists)
                l->m_running = true;
        }
        ~TRunning()
        {
            for (TRecNoChunkRuns *l : Lists)
                l->m_running = false;
        }
    } running(Lists);
    // Run k: the chunk of each list as the digits of k, the last list innermost.
    auto runAt = [&](size_t k) {
        // With lists of 2 and 3 chunks there are 6 runs. Run 4 takes 4 % 3 = 1 for the last list,
        // then 4 / 3 = 1 for the first, so both stand at Position 1000.
        for (size_t i = Lists.size(); i-- > 0;) {
            Lists[i]->Position = (k % chunks[i]) * ChunkSize;
            k /= chunks[i];
        }
        RunOnce();
    };
    if (runs == 1 && excluded == 0) {
        // One run: the database cuts the page itself.
        runAt(0);
        return;
    }
    TParams &params = Module.ParamDefs().Params;
    // Worked out before the paging parameters are cleared below, as the final cut needs the page
    // the request asked for.
    const ServerSQL::TRowWindow window = ServerSQL::MakeWindow(
        ParamInt(Module, QStringLiteral("StartingRow")), Module.EndRow(), ParamInt(Module, QStringLiteral("TopRows")));
    struct TSaved
    {
        TParam *Param;
        QVariant Value;
    };
    std::vector<TSaved> saved;
    // A null parameter is saved as an empty variant, so that restoring makes it null again and not
    // zero.
    for (const char *name : {"StartingRow", "RowCount", "TopRows"})
        if (TParam *p = params.FindParam(QString::fromLatin1(name)))
            saved.push_back({p, p->IsNull() ? QVariant() : p->Value()});
    auto restore = [&] {
        for (TSaved &s : saved)
            s.Param->SetValue(s.Value);
    };
    // The merged rows are ordered by the sort columns and excluded by their
    // key, so every run selects them.
    if (TParam *include = params.FindParam(QStringLiteral("includeCols")); include && !include->AsString().isEmpty()) {
        QStringList columns = ServerSQL::SplitList(include->AsString());
        const qsizetype given = columns.size();
        QStringList wanted;
        // The part before the first space is the column; a direction such as DESC is dropped.
        for (const QString &entry : ServerSQL::SplitList(Module.GetParamAsString(QStringLiteral("SortBy"))))
            wanted << entry.section(QLatin1Char(' '), 0, 0);
        if (excluded > 0)
            wanted << ExcludedField;
        for (const QString &name : wanted)
            if (!name.isEmpty() && Module.VeskoFieldDefs().FindField(name) && !columns.contains(name, Qt::CaseInsensitive))
                columns << name;
        if (columns.size() > given) {
            // Saved only when columns are added, so restore gives the request its own column list
            // back.
            saved.push_back({include, include->Value()});
            include->SetAsString(columns.join(QLatin1Char(',')));
        }
    }
    // Each run reads its rows from the first up to the page's last, and as
    // many more as exclusion may drop.
    for (TSaved &s : saved)
        if (s.Param->Name.compare(QLatin1String("includeCols"), Qt::CaseInsensitive) != 0)
            s.Param->Clear();
    // For First 101, Count 50 and 3 excluded numbers each run reads up to 153 rows: any one chunk
    // might supply the whole page. A negative Count means no upper limit, and RowCount stays
    // cleared.
    if (window.Count >= 0)
        if (TParam *p = params.FindParam(QStringLiteral("RowCount")))
            p->SetAsLargeInt(window.First + window.Count - 1 + qint64(excluded));
    try {
        for (size_t k = 0; k < runs; ++k)
            runAt(k);
    } catch (...) {
        // The caller's parameters are put back before the error goes on, or its next search would
        // use the widened ones.
        restore();
        throw;
    }
    restore();

    TClientDataSet &rows = Module.MainCDSQuery();
    if (!rows.Active())
        return;
    rows.MergeChangeLog();
    SortMergedRows(Module, rows);
    // A null pointer here or in the next line switches that check off in the loop below.
    TField *key = KeyField.isEmpty() ? nullptr : rows.FindField(KeyField);
    TField *excludedKey = excluded == 0 || ExcludedField.isEmpty() ? nullptr : rows.FindField(ExcludedField);
    QSet<qint64> seen;
    std::vector<TClientDataSet::TBookmark> dropped;
    qint64 rowNo = 0;
    // Marked first, deleted after: a delete moves the cursor.
    for (rows.First(); !rows.Eof(); rows.Next()) {
        // The binary search relies on Excluded being in ascending order.
        if (excludedKey && !excludedKey->IsNull() &&
            std::binary_search(Excluded->begin(), Excluded->end(), excludedKey->AsLargeInt())) {
            dropped.push_back(rows.GetBookmark());
            continue;
        }
        if (key && !key->IsNull()) {
            // The first of several rows with the same key in sort order stays. Rows with a null
            // key are not compared and all count.
            if (seen.contains(key->AsLargeInt())) {
                dropped.push_back(rows.GetBookmark());
                continue;
            }
            seen.insert(key->AsLargeInt());
        }
        // Counts only rows that passed both checks, so dropped ones leave no gap in the page. With
        // First 101 and Count 50, rows 101 to 150 stay.
        ++rowNo;
        if (rowNo < window.First || (window.Count >= 0 && rowNo >= window.First + window.Count))
            dropped.push_back(rows.GetBookmark());
    }
    for (TClientDataSet::TBookmark b : dropped) {
        rows.GotoBookmark(b);
        rows.Delete();
    }
    // Merged again so that the deletions above do not remain in the change log as edits.
    rows.MergeChangeLog();
    rows.First();
}
