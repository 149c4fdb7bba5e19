/*
 * Builds and runs the SELECT of a search request, into the main client dataset or straight into
 * JSON, and collects distinct key lists by which one search can narrow another. RunQuery and
 * RunQueryJSON both go through PagedQuerySQL, which takes the SELECT from PrepareQuery, adds the
 * sort order and cuts out the requested rows. It leaves m_pageTerms and m_pageFirst set, and its
 * caller then uses them to store the page's first and last sort keys in m_pages, from which a
 * later page can start. The BeforeRun hooks have to come first, because they set
 * m_distinctRequested. GetRecNoList takes its own route: one column, DISTINCT, no window and no
 * page keys.
 */
#include "framework/server/TdmServerBaseQuery.h"
#include "database/permissions/QMUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleFactory.h"
#include "framework/server/ServerSQL.h"
#include "framework/server/TQueryResultDataSet.h"
#include "platform/dataset/ClientDataSet.h"

#include <QRegularExpression>

namespace {
// Joins two comma lists; an empty side adds no comma, so the result holds no empty entry of its
// own making.
QString JoinLists(const QString &a, const QString &b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a + QLatin1Char(',') + b;
}
}

// A NULL parameter reads as 0, so a caller that must tell "not given" from 0 has to test
// IsParamNull itself, as PagedQuerySQL does for StartingRow.
qint64 TdmServerBaseQuery::IntParam(const QString &Name)
{
    return IsParamNull(Name) ? 0 : GetParamAsLargeInt(Name);
}

bool TdmServerBaseQuery::AddDateRangeParamWhere(const QString &Column, const QString &From, const QString &To)
{
    // The values travel under their parameter names, so From and To serve both as keys into this
    // map and as the names handed on to the clause builder.
    TSQLParamMap values;
    values.Set(From, ParamValue(From)).Set(To, ParamValue(To));
    return AddWhere(SQLProcs::DateRangeWhere(Column, values, From, To, false, DatabaseDM().DBType()));
}

bool TdmServerBaseQuery::AddIntRangeParamWhere(const QString &Column, const QString &From, const QString &To)
{
    TSQLParamMap values;
    values.Set(From, ParamValue(From)).Set(To, ParamValue(To));
    return AddWhere(SQLProcs::IntRangeWhere(Column, values, From, To));
}

qint64 TdmServerBaseQuery::EndRow()
{
    const qint64 rowCount = IntParam(QStringLiteral("RowCount"));
    const qint64 startingRow = IntParam(QStringLiteral("StartingRow"));
    if (rowCount <= 0)
        return 0;
    if (startingRow == 0)
        return rowCount;
    // Rows count from 1 and both ends belong to the page: StartingRow 101 with RowCount 50 ends at
    // row 150.
    return startingRow + rowCount - 1;
}

QString TdmServerBaseQuery::QueryID()
{
    const TParam *p = ParamDefs().Params.FindParam(QStringLiteral("QueryID"));
    return p ? p->AsString() : QString();
}

// The base parameters come first, then the ones this class reads by name. A new parameter that
// only moves the window must also be left out in KeysetSignature, or each page would look like a
// different list.
void TdmServerBaseQuery::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseDataset::AddParamDefs(Params, NoChildDefs);
    Params.AddInteger(QStringLiteral("StartingRow"));
    Params.AddInteger(QStringLiteral("RowCount"));
    Params.AddInteger(QStringLiteral("TopRows"));
    Params.AddString(QStringLiteral("SortBy"), true);
    Params.AddBoolean(QStringLiteral("distinct"));
}

// Resolves a field name, in any case, to SQL: the field's own expression with macros expanded,
// else its database column, else its name, prefixed with the field's or the module's table alias.
// Alias "t" and column "NAME" give "t.NAME". Nested datasets and calculated or non-selected fields
// give an empty string, just as unknown names do, because the database has no column to sort by.
QString TdmServerBaseQuery::SortExpression(const QString &Name)
{
    for (int i = 0; i < VeskoFieldDefs().Count(); ++i) {
        const TVeskoFieldDef &f = *VeskoFieldDefs().Items(i);
        if (f.Name.compare(Name, Qt::CaseInsensitive) != 0)
            continue;
        if (f.DataType == ftDataSet || f.Flags.Intersects({tffCalculated, tffNoSelect}))
            return QString();
        if (!f.SQL().isEmpty())
            return ExpandMacros(f.SQL());
        const QString column = f.DBFieldName().isEmpty() ? f.Name : f.DBFieldName();
        const QString alias = f.TableAlias.isEmpty() ? VeskoFieldDefs().TableAlias : f.TableAlias;
        return alias.isEmpty() ? column : alias + QLatin1Char('.') + column;
    }
    return QString();
}

// The request's terms come first and the primary key follows as tie-breaker. KeysetTerms repeats
// this order term by term, so a change here needs the same change there; otherwise the stored page
// keys describe a different order from the one the rows came in.
void TdmServerBaseQuery::OrderByClause(QString &SQL)
{
    QStringList keys;
    // Under DISTINCT a column may only be sorted on when it is selected.
    for (const QString &k : ServerSQL::SplitList(GetPrimaryKeyFields()))
        if (!m_distinctRequested || !IsColumnExcluded(k))
            keys << SortExpression(k);
    SQL = ServerSQL::OrderByClause(GetParamAsString(QStringLiteral("SortBy")),
                                   [this](const QString &n) { return SortExpression(n); }, keys);
}

QString TdmServerBaseQuery::WindowClause()
{
    return ServerSQL::WindowClause(DatabaseDM().DBType(),
                                   ServerSQL::MakeWindow(IntParam(QStringLiteral("StartingRow")), EndRow(),
                                                         IntParam(QStringLiteral("TopRows"))));
}

// Translates SortBy plus the primary key into terms that a row's key can be compared on. With
// SortBy "Name DESC" and the key RecNo the result is Name descending, then RecNo ascending. An
// empty result is no error: PagedQuerySQL then pages by plain row offset.
TKeysetPages::TTerms TdmServerBaseQuery::KeysetTerms()
{
    // Anchored at both ends, so an entry is one identifier with at most one direction word.
    // Capture 1 is the name and capture 2 the direction, which is empty for ascending.
    static const QRegularExpression entryRe(QStringLiteral("^([A-Za-z_][A-Za-z0-9_$]*)(?:\\s+(ASC|DESC))?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    TKeysetPages::TTerms terms;
    QStringList sorted;
    // As OrderByClause builds the ORDER BY, term by term.
    for (const QString &entry : ServerSQL::SplitList(GetParamAsString(QStringLiteral("SortBy")))) {
        const auto m = entryRe.match(entry);
        const TVeskoFieldDef *f = m.hasMatch() ? VeskoFieldDefs().FindField(m.captured(1)) : nullptr;
        const QString expression = f ? SortExpression(f->Name) : QString();
        // One term that cannot be resolved gives up the whole list. A list with a gap would
        // compare rows in another order than the ORDER BY and land on the wrong row.
        if (expression.isEmpty())
            return {};
        terms.push_back({f->Name, expression, m.captured(2).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0});
        sorted << expression.toUpper();
    }
    const QStringList keys = ServerSQL::SplitList(GetPrimaryKeyFields());
    // Without a key, rows with equal sort values have no fixed order, so no single row can mark
    // where a page begins.
    if (keys.isEmpty())
        return {};
    for (const QString &k : keys) {
        // A key left out of the ORDER BY leaves equal rows in no fixed order.
        if (m_distinctRequested && IsColumnExcluded(k))
            return {};
        const TVeskoFieldDef *f = VeskoFieldDefs().FindField(k);
        const QString expression = f ? SortExpression(f->Name) : QString();
        if (expression.isEmpty())
            return {};
        // A key column already named in SortBy keeps its place and direction there. Comparing the
        // upper-cased expressions also catches two fields that resolve to the same column.
        if (sorted.contains(expression.toUpper()))
            continue;
        terms.push_back({f->Name, expression, false});
        sorted << expression.toUpper();
    }
    return terms;
}

// Identifies a list by its SQL text and the values bound to it; m_pages.Use receives the result.
// It has to be taken while the SELECT still holds the page mark and before AfterCondition is
// handed GeneratedParams, so that nothing belonging to one page gets into it.
QString TdmServerBaseQuery::KeysetSignature(const QString &SQL)
{
    QString s = SQL;
    auto add = [&s](const QString &Name, const QVariant &Value) {
        // The type number keeps apart values that print alike, such as NULL and an empty string,
        // or the number 5 and the text "5".
        s += QLatin1Char('\n') + Name + QLatin1Char('=') + QString::number(Value.typeId()) + QLatin1Char(':') +
             Value.toString();
    };
    const TParams &params = ParamDefs().Params;
    for (int i = 0; i < params.Count(); ++i) {
        const TParam &p = params.Items(i);
        // These three only choose the rows of a page. Counting them in would give every page its
        // own signature, and no page could start from the keys of the one before.
        if (p.Name.compare(QLatin1String("StartingRow"), Qt::CaseInsensitive) == 0 ||
            p.Name.compare(QLatin1String("RowCount"), Qt::CaseInsensitive) == 0 ||
            p.Name.compare(QLatin1String("TopRows"), Qt::CaseInsensitive) == 0)
            continue;
        add(p.Name, p.IsNull() ? QVariant() : p.Value());
    }
    for (auto it = GeneratedParams.constBegin(); it != GeneratedParams.constEnd(); ++it)
        add(it.key(), it.value());
    return s;
}

// The values are added in the order of m_pageTerms, one for each term, and a NULL keeps its place
// as an invalid QVariant. When the result is false, Key may be partly filled and must not be used.
bool TdmServerBaseQuery::RowKey(const TDataSet &Rows, QVariantList &Key) const
{
    Key.clear();
    for (const TKeysetPages::TTerm &t : m_pageTerms) {
        const TField *f = Rows.FindField(t.Field);
        if (!f)
            return false;
        if (f->IsNull()) {
            Key << QVariant();
            continue;
        }
        // Only types whose values come back from the database unchanged:
        // a rounded number or a shifted time would skip or repeat rows.
        switch (f->DataType()) {
        case ftString:
            Key << f->AsString();
            break;
        case ftSmallint:
        case ftInteger:
        case ftLargeint:
            Key << f->AsLargeInt();
            break;
        case ftDate:
            Key << f->AsDate();
            break;
        default:
            return false;
        }
    }
    return true;
}

// Stores the keys under absolute row numbers: a page that starts at row 101 and returns 50 rows
// records rows 101 and 150. The actual row count is used, not the requested one, so a short last
// page records its true end.
void TdmServerBaseQuery::RememberPageRows(const QVariantList &FirstKey, const QVariantList &LastKey, qint64 Rows)
{
    if (m_pageFirst <= 0 || Rows <= 0)
        return;
    m_pages.Remember(m_pageFirst, FirstKey);
    m_pages.Remember(m_pageFirst + Rows - 1, LastKey);
}

// Has side effects beyond the returned text: it resets and refills m_pageFirst and m_pageTerms,
// may clear m_pages and may add to GeneratedParams. Call it once per request and run its result
// before building another.
QString TdmServerBaseQuery::PagedQuerySQL()
{
    // Cleared first, so that values left behind by a request that failed halfway cannot be taken
    // for this one's.
    m_pageFirst = 0;
    m_pageTerms.clear();
    const ServerSQL::TRowWindow window = ServerSQL::MakeWindow(IntParam(QStringLiteral("StartingRow")), EndRow(),
                                                               IntParam(QStringLiteral("TopRows")));
    const bool paged = !IsParamNull(QStringLiteral("StartingRow")) && window.Count > 0;
    // A DISTINCT select can only be sorted by columns it returns, so a sort
    // column the caller did not list is selected too; the caller's list is
    // kept for the answer.
    TParam &include = ParamDefs().Params.ParamByName(QStringLiteral("includeCols"));
    // Kept as a variant so that a NULL parameter goes back as NULL and not as an empty string.
    const QVariant asked = include.IsNull() ? QVariant() : include.Value();
    // An empty list is left alone: it does not narrow the columns, while writing the sort columns
    // into it would reduce the answer to just those.
    if (!include.AsString().isEmpty()) {
        QStringList columns = ServerSQL::SplitList(include.AsString());
        const qsizetype given = columns.size();
        for (const QString &entry : ServerSQL::SplitList(GetParamAsString(QStringLiteral("SortBy")))) {
            // The part before the first space is the column name, so "Name DESC" looks up "Name".
            const TVeskoFieldDef *f = VeskoFieldDefs().FindField(entry.section(QLatin1Char(' '), 0, 0));
            if (f && !columns.contains(f->Name, Qt::CaseInsensitive))
                columns << f->Name;
        }
        if (columns.size() > given)
            include.SetAsString(columns.join(QLatin1Char(',')));
    }
    QString select, orderBy;
    // Switched on just around PrepareQuery, whose SELECT is then searched for the page mark. Both
    // ways out switch it off again, since a mark left in some other query would reach the engine
    // as part of its text.
    m_markKeysetPage = paged;
    try {
        select = PrepareQuery();
        m_markKeysetPage = false;
        OrderByClause(orderBy);
    } catch (...) {
        m_markKeysetPage = false;
        include.SetValue(asked);
        throw;
    }
    // Restored before the signature is taken and before the callers read includeCols, so the JSON
    // answer is built from the caller's own list and not the widened one.
    include.SetValue(asked);
    QString condition;
    bool nullTail = false;
    ServerSQL::TRowWindow taken = window;
    // Exactly one mark is required. With none there is no place for the condition, and with
    // several, as a SELECT made of more than one part could have, a single row condition would not
    // fit.
    if (paged && select.count(TKeysetPages::Mark()) == 1)
        m_pageTerms = KeysetTerms();
    if (!m_pageTerms.empty()) {
        // Comes before any look-up, so that keys stored for another search or sort order are not
        // applied to this one.
        m_pages.Use(KeysetSignature(select + orderBy));
        if (window.First <= 1)
            m_pages.Clear();
        QVariantList key;
        const qint64 known = m_pages.NearestAtOrBefore(window.First, key);
        if (known > 0) {
            const bool inclusive = known == window.First;
            const bool nullsLow = DatabaseDM().DBType() != 1;
            nullTail = TKeysetPages::NullTailFollows(m_pageTerms, key, nullsLow);
            condition = TKeysetPages::AfterCondition(m_pageTerms, key, inclusive, nullsLow, QStringLiteral("KEYSET"),
                                                     GeneratedParams, nullTail);
            // The window now counts from the known row. If row 101 itself is known, the condition
            // includes it and the page starts at 1. If row 100 is known, the condition begins
            // after it and 101 - 100 is 1 again. If only row 50 is known, the page starts at 51,
            // passing over rows 51 to 100.
            taken.First = inclusive ? 1 : window.First - known;
        }
        m_pageFirst = window.First;
    }
    if (nullTail)
        return NullTailPageSQL(select, orderBy, condition, taken);
    // The mark has to go even when the condition is empty, as for a first page. If a condition
    // could not be placed, the statement still counts from the top of the list, so the original
    // window is used again; the shifted one would return the wrong rows.
    if (!TKeysetPages::ReplaceMark(select, condition) && !condition.isEmpty()) {
        condition.clear();
        taken = window;
    }
    return select + orderBy + ServerSQL::WindowClause(DatabaseDM().DBType(), taken);
}

QString TdmServerBaseQuery::NullTailPageSQL(const QString &Select, const QString &OrderBy, const QString &After,
                                            const ServerSQL::TRowWindow &Window)
{
    const int dbType = DatabaseDM().DBType();
    // Neither part needs more rows than the page's last.
    const qint64 last = Window.First - 1 + Window.Count;
    const QString reach = ServerSQL::WindowClause(dbType, {1, last});
    QString head = Select, tail = Select;
    TKeysetPages::ReplaceMark(head, After);
    if (dbType == 1) {
        // PostgreSQL plans the statement anew for every page, and the second
        // part doubles that work. Until the page reaches the NULL tail, the
        // first part alone is the page: counted first over the rows' keys,
        // whose other columns the engine then never computes.
        TModuleQuery count(QStringLiteral("KeysetCountQuery"));
        count.SetSQL(QStringLiteral("select count(*) from (%1%2%3) keyset_head").arg(head, OrderBy, reach));
        AssignQueryParams(count, &ParamDefs().Params, true);
        // Runs before the page itself, on its own query object, so MainQuery stays free for the
        // page statement.
        OpenQuery(count, false);
        TQueryResultDataSet &counted = *count.Rows();
        const qint64 found = counted.Eof() ? 0 : counted.Fields(0)->AsLargeInt();
        count.Close();
        // The limit caps the count at last, so reaching it means the first part fills the page.
        // With last 100 and 80 rows found, the remaining rows must come from the NULL tail and the
        // union below is needed.
        if (found >= last)
            return head + OrderBy + ServerSQL::WindowClause(dbType, Window);
    }
    // Replaces the mark in the second copy, which so returns just the rows whose leading sort
    // column is NULL.
    TKeysetPages::ReplaceMark(tail, m_pageTerms.front().Expression + QStringLiteral(" is null"));
    // Both parts hold every result column under its field name, which is
    // what the outer order sorts by.
    QStringList order;
    for (const TKeysetPages::TTerm &t : m_pageTerms)
        order << (t.Descending ? t.Field + QStringLiteral(" desc") : t.Field);
    // Each part sits in its own subselect so that its ORDER BY and limit apply to it alone. UNION
    // ALL promises no order, hence the outer ORDER BY before the final window. The five texts go
    // into one arg() call, which fills all places in a single pass, so a "%1" inside the SQL is
    // not taken for a placeholder.
    return QStringLiteral("select * from (select * from (%1%2%3) keyset_head union all select * from (%4%2%3) "
                          "keyset_tail) keyset_page\r\norder by %5")
               .arg(head, OrderBy, reach, tail, order.join(QLatin1Char(','))) +
           ServerSQL::WindowClause(dbType, Window);
}

// Loads the page into the main client dataset. Keys are stored only if both the last and the first
// row give a complete one; otherwise m_pages gains nothing from this page and a later one starts
// from an older key or from the top.
void TdmServerBaseQuery::RunQuery()
{
    const QString sql = PagedQuerySQL();
    ProcessQueryDataset(sql, JoinLists(GetExcludeCols(), VeskoFieldDefs().GetNonSelectFields()),
                        !IsParamNull(QStringLiteral("allowCancel")) && GetParamAsBoolean(QStringLiteral("allowCancel")),
                        false, 0, 0, 0);
    if (m_pageFirst > 0) {
        TClientDataSet &rows = MainCDSQuery();
        QVariantList first, last;
        if (rows.Active() && rows.RecordCount() > 0) {
            rows.Last();
            const bool hasLast = RowKey(rows, last);
            // Reading the last row first leaves the dataset on its first row for whoever reads it
            // next.
            rows.First();
            if (hasLast && RowKey(rows, first))
                RememberPageRows(first, last, rows.RecordCount());
        }
        m_pageFirst = 0;
    }
}

// Include columns take precedence: when both lists are given, the exclude list is not checked.
// Every unknown name is collected, so one error reports them all.
void TdmServerBaseQuery::ValidateColumnLists()
{
    auto invalid = [this](const QStringList &names) {
        QStringList bad;
        for (const QString &n : names)
            if (!VeskoFieldDefs().FindField(n))
                bad << n;
        return bad.join(QLatin1Char(','));
    };
    if (!IncludeCols.isEmpty()) {
        const QString bad = invalid(IncludeCols);
        if (!bad.isEmpty())
            throw Exception(QStringLiteral("One or more specified Include Columns are invalid: ") + bad);
    } else if (!ExcludeCols.isEmpty()) {
        const QString bad = invalid(ExcludeCols);
        if (!bad.isEmpty())
            throw Exception(QStringLiteral("One or more specified Exclude Columns are invalid: ") + bad);
    }
}

// Has to run before PagedQuerySQL, as OrderByClause and KeysetTerms both read m_distinctRequested.
// The DISTINCT switch is set either way, because GetRecNoList turns it on and does not itself turn
// it off.
bool TdmServerBaseQuery::BeforeRunQuery()
{
    m_distinctRequested = !IsParamNull(QStringLiteral("distinct")) && GetParamAsBoolean(QStringLiteral("distinct"));
    SetSelectDistinct(m_distinctRequested);
    return true;
}

// The same preparation for the JSON route, which needs the flag just as early.
bool TdmServerBaseQuery::BeforeRunQueryJSON()
{
    m_distinctRequested = !IsParamNull(QStringLiteral("distinct")) && GetParamAsBoolean(QStringLiteral("distinct"));
    SetSelectDistinct(m_distinctRequested);
    return true;
}

void TdmServerBaseQuery::AfterRunQuery()
{
    TdmServerBaseDataset::AfterRunQuery();
    // The rows came sorted (and windowed) from the database.
}

// Writes the rows to JSON as they are read, without filling the client dataset. Field names are
// full unless the request says otherwise, and NULLs are written unless suppressNulls is set.
void TdmServerBaseQuery::RunQueryJSON(bool Inherited, QString &JSON)
{
    if (Inherited) {
        TdmServerBaseDataset::RunQueryJSON(Inherited, JSON);
        return;
    }
    const bool fullFieldNames = IsParamNull(QStringLiteral("fullFieldNames")) || GetParamAsBoolean(QStringLiteral("fullFieldNames"));
    const bool suppressNulls = !IsParamNull(QStringLiteral("suppressNulls")) && GetParamAsBoolean(QStringLiteral("suppressNulls"));
    const bool allowCancel = !IsParamNull(QStringLiteral("allowCancel")) && GetParamAsBoolean(QStringLiteral("allowCancel"));
    const QString action = Name() + QStringLiteral(":RunQueryJSON");
    try {
        CreateMainDataset();
        // Taken outside the inner try, so a failure to get the connection does not lead to
        // releasing one that was not obtained.
        GrabDatabaseConnection(action);
        try {
            MainQuery.SetSQL(PagedQuerySQL());
            AssignQueryParams(MainQuery, &ParamDefs().Params, true);
            LogQueryStart(MainQuery);
            LogQueryParams(MainQuery, LogMaskedParams);
            if (allowCancel)
                CheckCancelQuery(0, false);
            OpenQuery(MainQuery, allowCancel);
            LogQueryExecutionTime(MainQuery);
            // The page's first and last keys, read as each row is written.
            QVariantList firstKey, lastKey;
            bool keyed = m_pageFirst > 0;
            qint64 keyedRows = 0;
            TQueryResultDataSet &result = *MainQuery.Rows();
            const TJSONObject obj = TDatasetJSONConverter::DatasetToJSON(
                result, DisplayName(), fullFieldNames, !suppressNulls,
                GetParamAsString(QStringLiteral("includeCols")), GetParamAsString(QStringLiteral("excludeCols")),
                &VeskoFieldDefs(), nullptr, 0,
                [&, this, allowCancel](int Progress, bool Force, const QString &Msg) {
                    if (allowCancel)
                        CheckCancelQuery(Progress, Force, Msg);
                    if (keyed) {
                        // Once a row gives no key, keyed stays false and the page is not
                        // remembered. lastKey is overwritten with each row and so ends as the last
                        // row's key, while the first row's is copied aside.
                        keyed = RowKey(result, lastKey);
                        if (++keyedRows == 1)
                            firstKey = lastKey;
                    }
                });
            // Read before MainQuery is closed, since the count belongs to the open result.
            const qint64 rows = result.RecordCount();
            if (keyed)
                RememberPageRows(firstKey, lastKey, keyedRows);
            m_pageFirst = 0;
            MainQuery.Close();
            LogMessage(Name() + QStringLiteral(".RunQueryJSON processing completed, %1 records processed.").arg(rows), 0);
            JSON = QString::fromUtf8(TJSONValue(obj).ToJSON());
        } catch (const std::exception &e) {
            MainQuery.Close();
            LogMessage(ClassName() + QStringLiteral(".ProcessQueryJSON Error: ") + QString::fromUtf8(e.what()), 2);
            ReleaseDatabaseConnection(action);
            throw;
        }
        // Outside the inner try, so an error after this point cannot release the connection a
        // second time. The requested delay comes after it and does not keep the connection
        // occupied.
        ReleaseDatabaseConnection(action);
        if (!IsParamNull(QStringLiteral("delay")))
            WaitRequestDelay(GetParamAsInteger(QStringLiteral("delay")));
    } catch (const std::exception &e) {
        LogMessage(ClassName() + QStringLiteral(".RunQueryJSON Error: ") + QString::fromUtf8(e.what()), 2);
        throw;
    }
}

// Takes its parameters from one of three places: JSON text when QueryParams is null, the module's
// own list when that is what is passed, or another list copied by name, where names this module
// lacks are skipped. The ascending order without duplicates is something FilterRecNosByChildQuery
// depends on.
RecNoArray TdmServerBaseQuery::GetRecNoList(const TVeskoParamDefs *QueryParams, const QString &JSONParams,
                                            const QString &ColName)
{
    if (ColName.isEmpty())
        throw Exception(ClassName() + QStringLiteral(".GetRecNoList Error: Column Name Not Specified"));
    TVeskoParamDefs &defs = ParamDefs();
    // Values the caller put into the module's own list are this call's;
    // otherwise the call starts from none. None is left for the next call.
    TRequestValues values(defs, QueryParams != &defs);
    if (!QueryParams) {
        TDatasetJSONConverter::JSONToParamDefs(JSONParams, defs);
    } else if (QueryParams != &defs) {
        for (int i = 0; i < QueryParams->Params.Count(); ++i) {
            const TParam &src = QueryParams->Params.Items(i);
            if (TParam *p = defs.Params.FindParam(src.Name))
                p->SetValue(src.IsNull() ? QVariant() : src.Value());
        }
    }
    defs.Params.ParamByName(QStringLiteral("includeCols")).SetAsString(ColName);
    CreateMainDataset();
    const QString action = Name() + QStringLiteral(":GetRecNoList");
    GrabDatabaseConnection(action);
    RecNoArray result;
    try {
        bool known = false;
        for (int i = 0; i < VeskoFieldDefs().Count() && !known; ++i)
            known = VeskoFieldDefs().Items(i)->Name.compare(ColName, Qt::CaseInsensitive) == 0;
        // Checked before the query is prepared, and inside the try so that the connection is
        // released when the name is refused.
        if (!known)
            throw Exception(ClassName() + QStringLiteral(".GetRecNoList Error: Invalid Column Name Specified, ") + ColName);
        SetSelectDistinct(true);
        // ColName is the one included column, so position 1 is that column and the list comes back
        // in ascending order.
        MainQuery.SetSQL(PrepareQuery() + QStringLiteral(" order by 1"));
        AssignQueryParams(MainQuery, &defs.Params, true);
        LogQueryStart(MainQuery);
        LogQueryParams(MainQuery, LogMaskedParams);
        LogMessage(QStringLiteral("CanCancel=True"), 0);
        RunQueryCancel(MainQuery, false, QStringLiteral("Running Query"), QStringLiteral("Cancel Query"));
        LogQueryExecutionTime(MainQuery);
        // A starting capacity to spare repeated growth, not a limit; longer lists still grow, and
        // shrink_to_fit gives back what was not used.
        result.reserve(65535);
        TQueryResultDataSet &rows = *MainQuery.Rows();
        for (; !rows.Eof(); rows.Next()) {
            TField *f = rows.Fields(0);
            if (!f->IsNull())
                result.push_back(f->AsLargeInt());
        }
        MainQuery.Close();
        result.shrink_to_fit();
        LogMessage(Name() + QStringLiteral(".GetRecNoList processing completed, %1 records processed.").arg(result.size()), 0);
    } catch (const std::exception &e) {
        MainQuery.Close();
        LogMessage(ClassName() + QStringLiteral(".GetRecNoList Error: ") + QString::fromUtf8(e.what()), 2);
        ReleaseDatabaseConnection(action);
        throw;
    }
    ReleaseDatabaseConnection(action);
    return result;
}

QString TdmServerBaseQuery::GetRecNoListJSON(const QString &JSONParams, const QString &ColName)
{
    const RecNoArray values = GetRecNoList(nullptr, JSONParams, ColName);
    TJSONArray array;
    array.Reserve(int(values.size()));
    // Exact 64-bit integers: a double would lose keys above 2^53.
    for (qint64 v : values)
        array.Add(TJSONValue(v));
    TJSONObject obj;
    obj.AddPair(QStringLiteral("values"), TJSONValue(array));
    return QString::fromUtf8(TJSONValue(obj).ToJSON());
}

// Matches by the beginning of the name, ignoring case, so "Agent" also stands for AgentName and
// AgentID. An include list decides alone when present. With an exclude list the answer is true as
// long as one matching field remains: excluding AgentName still leaves "Agent" selected through
// AgentID. With neither list, every column counts as selected.
bool TdmServerBaseQuery::IsColumnSelected(const QString &ColName)
{
    auto begins = [&](const QString &entry) { return entry.trimmed().startsWith(ColName, Qt::CaseInsensitive); };
    if (!IncludeCols.isEmpty()) {
        for (const QString &n : IncludeCols)
            if (begins(n))
                return true;
        return false;
    }
    if (!ExcludeCols.isEmpty()) {
        bool anyExcluded = false;
        for (const QString &n : ExcludeCols)
            anyExcluded = anyExcluded || begins(n);
        if (!anyExcluded)
            return true;
        for (int i = 0; i < VeskoFieldDefs().Count(); ++i) {
            const QString name = VeskoFieldDefs().Items(i)->Name;
            if (name.startsWith(ColName, Qt::CaseInsensitive) && !IsColumnExcluded(name))
                return true;
        }
        return false;
    }
    return true;
}

// An empty value means no filter, not a search for empty strings: nothing is added and the result
// is false.
bool TdmServerBaseQuery::AddStringEqualsWhere(const QString &Column, const QString &ParamName, bool ColumnIsUpper)
{
    const QString value = GetParamAsString(ParamName);
    if (value.isEmpty())
        return false;
    return AddWhere(SQLProcs::StringCompareWhere(Column, value, SQLProcs::scEqual, ColumnIsUpper, true, false, ParamName,
                                                 DatabaseDM().DBType()));
}

// Adds nothing and returns false for an empty list and also for one of more than 1000 numbers.
// Unlike AddRecNoInWhere it does not work in portions, so a caller with a longer list must exclude
// those rows some other way.
bool TdmServerBaseQuery::AddRecNoNotInWhere(const RecNoArray &RecNos, const QString &Column)
{
    if (RecNos.empty() || RecNos.size() > 1000)
        return false;
    QStringList numbers;
    for (qint64 r : RecNos)
        numbers << QString::number(r);
    return AddWhere(QStringLiteral("%1 not in (%2)").arg(Column, numbers.join(QLatin1Char(','))));
}

// Adds one portion of at most 1000 numbers and moves Position past it, so the caller starts at 0
// and repeats until the result is false. For 2500 numbers the calls take 1000, 1000 and 500, and
// the fourth returns false.
bool TdmServerBaseQuery::AddRecNoInWhere(const RecNoArray &RecNos, const QString &Column, size_t &Position)
{
    if (Position >= RecNos.size())
        return false;
    const size_t end = qMin(RecNos.size(), Position + 1000);
    QStringList numbers;
    for (size_t i = Position; i < end; ++i)
        numbers << QString::number(RecNos[i]);
    Position = end;
    return AddWhere(QStringLiteral("%1 in (%2)").arg(Column, numbers.join(QLatin1Char(','))));
}

// False means that no row can match and the caller should stop. An empty RecNos on entry means "no
// list yet", so after a false result it must not be passed on to the next filter, which would take
// it for no restriction at all.
bool TdmServerBaseQuery::FilterRecNosByChildQuery(TdmServerBaseQuery &ChildModule, const QString &ParamName,
                                                  RecNoArray &RecNos, const QString &ColName)
{
    if (!ParamHasChildValues(ParamName))
        return true;
    ChildModule.SetDatabaseDM(&DatabaseDM());
    TVeskoParamDef *def = TVeskoParamDefs::FindParam(&ParamDefs(), ParamName);
    const RecNoArray found = ChildModule.GetRecNoList(def->ChildDefs(), QString(), ColName);
    if (RecNos.empty()) {
        RecNos = found;
    } else if (found.empty()) {
        return false;
    } else {
        RecNoArray both;
        // Both lists must be in ascending order. GetRecNoList delivers found that way; a RecNos
        // the caller filled itself has to be sorted too. {2,5,9} and {5,9,12} leave {5,9}.
        std::set_intersection(RecNos.begin(), RecNos.end(), found.begin(), found.end(), std::back_inserter(both));
        RecNos.swap(both);
    }
    return !RecNos.empty();
}

// An empty list stands for all visible columns, so they are written out before Names is added;
// otherwise the request would shrink to Names alone. This is also how a hidden column can be added
// to the visible ones. Names already listed are not filtered out.
void TdmServerBaseQuery::AddIncludeColumns(const QString &Names)
{
    TParam &p = ParamDefs().Params.ParamByName(QStringLiteral("includeCols"));
    if (p.IsNull() || p.AsString().isEmpty()) {
        QStringList all;
        for (int i = 0; i < VeskoFieldDefs().Count(); ++i)
            if (!VeskoFieldDefs().Items(i)->Flags.Contains(tffHidden))
                all << VeskoFieldDefs().Items(i)->Name;
        p.SetAsString(JoinLists(all.join(QLatin1Char(',')), Names));
    } else if (!Names.isEmpty()) {
        p.SetAsString(p.AsString() + QLatin1Char(',') + Names);
    }
}

std::unique_ptr<TdmServerBaseQuery> TdmServerBaseQuery::CreateChildQuery(const QString &ClassName)
{
    if (!ServerModuleFactory::IsRegistered(ClassName))
        return nullptr;
    std::unique_ptr<TdmBaseDataSnap> m = ServerModuleFactory::Create(ClassName);
    auto *q = dynamic_cast<TdmServerBaseQuery *>(m.get());
    if (!q)
        return nullptr;
    // Ownership passes over only after the cast has succeeded. On the earlier return, m still owns
    // the module and destroys it.
    m.release();
    return std::unique_ptr<TdmServerBaseQuery>(q);
}

void TdmServerBaseQuery::FillModifyStatus(const QString &CreatedField, const QString &UpdatedField,
                                          const QString &StatusField, const QString &WhenField)
{
    TClientDataSet &rows = MainCDSQuery();
    if (!rows.Active())
        return;
    TField *created = rows.FindField(CreatedField), *updated = rows.FindField(UpdatedField);
    // A target column that is not selected is passed over even if the dataset has it. Without both
    // source columns, or with no target left, the rows stay untouched.
    TField *status = IsColumnSelected(StatusField) ? rows.FindField(StatusField) : nullptr;
    TField *when = IsColumnSelected(WhenField) ? rows.FindField(WhenField) : nullptr;
    if (!created || !updated || (!status && !when))
        return;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        // Creation wins when both dates are present, so a row created and later updated within the
        // range gets status 0 and its creation time.
        TField *source = !created->IsNull() ? created : !updated->IsNull() ? updated : nullptr;
        if (!source)
            continue;
        rows.Edit();
        if (status)
            status->SetAsInteger(source == created ? 0 : 1);
        if (when)
            when->SetAsDateTime(source->AsDateTime());
        rows.Post();
    }
    // Folds the edits into the base data so that the filled-in rows do not count as pending
    // changes, then returns to the first row for the next reader.
    rows.MergeChangeLog();
    rows.First();
}

// Entries that are not whole numbers are skipped without an error. Callers must treat an empty
// result as "nothing allowed" and not as "no restriction".
QVariantList TdmServerBaseQuery::AllowedAgents()
{
    QVariantList agents;
    for (const QString &a : ServerSQL::SplitList(DatabaseDM().QMUserPermissions().AgentsAllowedCommaText())) {
        bool ok = false;
        const qint64 n = a.toLongLong(&ok);
        if (ok)
            agents << n;
    }
    return agents;
}
