/*
 * Turns a request's parameter values into a SELECT, runs it and leaves the rows in the module's
 * own result dataset. GetDataJSON fills the parameters from JSON and goes through RunQueryJSON to
 * GetData; GetData calls InternalGetData, which answers from the per-agency cache or builds the
 * dataset and runs the query between the BeforeRunQuery and AfterRunQuery hooks. RunQuery takes
 * its text from PrepareQuery and has ProcessQueryDataset open it and copy the rows. These steps
 * share the parameter definitions, WhereSQL, the column lists and the DISTINCT flag, so InitQuery
 * has to run before a new request's conditions are gathered.
 */
#include "framework/server/TdmServerBaseDataset.h"
#include "framework/server/TKeysetPages.h"
#include "database/session/BaseDatabaseDM.h"
#include "database/pools/TAgencySettingsPool.h"
#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "foundation/dataset/DatasetProcs.h"
#include "foundation/log/LogStopwatch.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerSQL.h"
#include <QThread>
#include <optional>

namespace {
// The request values as the macro expander reads them.
class TParamsSQLSource : public TSQLParamSource
{
public:
    explicit TParamsSQLSource(const TParams &Params) : m_params(Params) {}
    bool HasParam(const QString &name) const override
    {
        // A mere presence test counts as a read too, because a text that depends on whether a
        // parameter exists cannot be reused blindly either.
        Read = true;
        return m_params.FindParam(name) != nullptr;
    }
    QVariant ParamValue(const QString &name) const override
    {
        Read = true;
        const TParam *p = m_params.FindParam(name);
        // An unknown name and a null value both give an invalid QVariant; only HasParam tells them
        // apart.
        return p && !p->IsNull() ? p->Value() : QVariant();
    }
    // Whether the expansion looked at a value (then its text is not reusable).
    mutable bool Read = false;

private:
    // Held by reference, so the source must not outlive the list; ExpandMacros uses both within
    // one call.
    const TParams &m_params;
};

// Joins two comma lists without a stray comma: "A,B" and "C" give "A,B,C", while "A" and an empty
// list give "A". Duplicates stay.
QString JoinLists(const QString &a, const QString &b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a + QLatin1Char(',') + b;
}
}

TdmServerBaseDataset::TdmServerBaseDataset() : m_paramDefs(std::make_unique<TVeskoParamDefs>()) {}

TdmServerBaseDataset::~TdmServerBaseDataset() = default;

TVeskoParamDefs &TdmServerBaseDataset::ParamDefs()
{
    if (!m_paramsGenerated)
        GenerateParams(false);
    return *m_paramDefs;
}

QString TdmServerBaseDataset::DisplayName() const
{
    // Drops the first nine characters, the length of "TdmServer": TdmServerBaseDataset becomes
    // BaseDataset. A class name of nine characters or fewer gives an empty name.
    return ClassName().mid(9);
}

TAgencySettingsPool &TdmServerBaseDataset::CachePool() const
{
    return m_cachePool ? *m_cachePool : AgencySettingsPool();
}

void TdmServerBaseDataset::GenerateParams(bool NoChildDefs)
{
    // The first call that yields definitions decides; later calls return here whatever NoChildDefs
    // they pass. An empty list is tried again.
    if (m_paramsGenerated && m_paramDefs->Count() > 0)
        return;
    // Set before AddParamDefs runs, so an override that calls ParamDefs() gets the list built so
    // far instead of starting the generation again.
    m_paramsGenerated = true;
    AddParamDefs(*m_paramDefs, NoChildDefs);
    if (!NoChildDefs)
        m_paramDefs->CreateParams();
}

void TdmServerBaseDataset::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    Q_UNUSED(NoChildDefs);
    // Empties the value list first, so a descendant that put parameters there before calling the
    // base would lose them.
    Params.Params.Clear();
    Params.AddString(QStringLiteral("includeCols"), true);
    Params.AddString(QStringLiteral("excludeCols"), true);
    Params.AddLargeInt(QStringLiteral("recNo"));
    Params.AddBoolean(QStringLiteral("allowCancel"));
    Params.AddBoolean(QStringLiteral("fullFieldNames"));
    Params.AddInteger(QStringLiteral("timeout"));
    Params.AddBoolean(QStringLiteral("forceRefresh"));
    Params.AddBoolean(QStringLiteral("logView"));
    Params.AddBoolean(QStringLiteral("noMetadata"));
    Params.AddInteger(QStringLiteral("delay"));
    Params.AddBoolean(QStringLiteral("suppressNulls"));
}

TParams &TdmServerBaseDataset::GetParams()
{
    return ParamDefs().Params;
}

QString TdmServerBaseDataset::GetParamsJSON()
{
    const auto json = TDatasetJSONConverter::ParamsToJSON(ParamDefs().Params, false, false, false, &ParamDefs());
    return json ? QString::fromUtf8(TJSONValue(*json).ToJSON()) : QString();
}

void TdmServerBaseDataset::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmBaseDataSnap::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.ServerDM = this;
}

namespace
{
// Whether a dataset built on Built has the fields PopulateFieldDefs makes of
// Defs: the same names, types, sizes and nested layouts.
bool BuiltFrom(const TVeskoFieldDefs &Defs, const TFieldDefs &Built)
{
    // Fields are compared position by position, so the same fields in another order do not match
    // and the dataset is built again.
    if (Defs.Count() != Built.Count())
        return false;
    for (int i = 0; i < Defs.Count(); ++i) {
        const TVeskoFieldDef &d = *Defs.Items(i);
        const TFieldDef &b = Built.Items(i);
        if (d.Name != b.Name || d.DataType != b.DataType || b.Required)
            return false;
        if (d.DataType == ftDataSet) {
            const TFieldDefs *nested = b.ChildDefsOrNull();
            const int count = nested ? nested->Count() : 0;
            // With child definitions the built field needs a nested layout that matches in turn;
            // without them it must have no nested fields. A built field with 3 nested fields and
            // no child definitions is therefore a mismatch.
            if (d.ChildDefs() ? !nested || !BuiltFrom(*d.ChildDefs(), *nested) : count != 0)
                return false;
        } else if (d.Size != b.Size) {
            return false;
        }
    }
    return true;
}
} // namespace

void TdmServerBaseDataset::CreateMainDataset()
{
    // The short path for modules that keep their dataset: an open dataset with an unchanged layout
    // is only emptied. It must be open already, so after a failed request, which closes it, the
    // layout is built anew.
    if (KeepsMainDataset() && m_mainCDSQuery.Active() && VeskoFieldDefs().Count() > 0) {
        if (BuiltFrom(VeskoFieldDefs(), m_mainCDSQuery.FieldDefs())) {
            // The sort order an earlier request may have set must not carry over to this one's
            // rows.
            m_mainCDSQuery.SetIndexFieldNames(QString());
            m_mainCDSQuery.EmptyDataSet();
            return;
        }
    }
    m_mainCDSQuery.Close();
    m_mainCDSQuery.SetIndexFieldNames(QString());
    m_mainCDSQuery.FieldDefs().Clear();
    // The definitions are created once and then kept for the life of the module, unless something
    // empties them.
    if (VeskoFieldDefs().Count() == 0) {
        CreateVeskoFieldDefs(VeskoFieldDefs());
        // Set again here for overrides that do not call the base CreateVeskoFieldDefs.
        VeskoFieldDefs().ServerDM = this;
    }
    TVeskoFieldDefs::PopulateFieldDefs(VeskoFieldDefs(), m_mainCDSQuery.FieldDefs(), false);
    // A module without fields gets no open dataset, which is why callers test Active() before they
    // touch the rows.
    if (m_mainCDSQuery.FieldDefs().Count() > 0) {
        m_mainCDSQuery.CreateDataSet();
        // The rows to come are query results, not edits; with the change log on, each appended row
        // would be recorded as an insert.
        m_mainCDSQuery.SetLogChanges(false);
    }
}

QVariant TdmServerBaseDataset::ParamValue(const QString &Name)
{
    const TParam *p = ParamDefs().Params.FindParam(Name);
    return p && !p->IsNull() ? p->Value() : QVariant();
}

QString TdmServerBaseDataset::GetParamAsString(const QString &Name) { return ParamDefs().Params.ParamByName(Name).AsString(); }
int TdmServerBaseDataset::GetParamAsInteger(const QString &Name) { return ParamDefs().Params.ParamByName(Name).AsInteger(); }
qint64 TdmServerBaseDataset::GetParamAsLargeInt(const QString &Name) { return ParamDefs().Params.ParamByName(Name).AsLargeInt(); }
QDateTime TdmServerBaseDataset::GetParamAsDateTime(const QString &Name) { return ParamDefs().Params.ParamByName(Name).AsDateTime(); }
bool TdmServerBaseDataset::GetParamAsBoolean(const QString &Name) { return ParamDefs().Params.ParamByName(Name).AsBoolean(); }
double TdmServerBaseDataset::GetParamAsFloat(const QString &Name) { return ParamDefs().Params.ParamByName(Name).AsFloat(); }
bool TdmServerBaseDataset::IsParamNull(const QString &Name) { return ParamDefs().Params.ParamByName(Name).IsNull(); }

qint64 TdmServerBaseDataset::DoGetNewRecNo()
{
    // A new record number can be asked for before any dataset was built, so the definitions are
    // made on demand.
    if (VeskoFieldDefs().Count() == 0)
        CreateVeskoFieldDefs(VeskoFieldDefs());
    return TdmBaseDataSnap::DoGetNewRecNo();
}

QString TdmServerBaseDataset::ExpandMacros(const QString &SQL)
{
    // A module builds the same texts request after request; an expansion
    // that read no parameter value depends on the text and engine alone.
    const int dbType = DatabaseDM().DBType();
    // The expansions are specific to an engine, so a change of database type makes the whole store
    // useless.
    if (dbType != m_expandedDBType) {
        m_expanded.clear();
        m_expandedDBType = dbType;
    }
    if (const auto it = m_expanded.constFind(SQL); it != m_expanded.cend())
        return *it;
    // Only texts not yet stored get here. The source notes whether the expander looked at the
    // parameters, which decides below whether the result may be kept.
    TParamsSQLSource source(ParamDefs().Params);
    const QString result = SQLProcs::ExpandSQLMacros(SQL, dbType, &source);
    if (!source.Read) {
        // Keeps the store to 64 texts, since SQL with literal values in it could otherwise grow it
        // without end. The 65th distinct text empties it and becomes its only entry.
        if (m_expanded.size() >= 64)
            m_expanded.clear();
        m_expanded.insert(SQL, result);
    }
    return result;
}

void TdmServerBaseDataset::InitQuery()
{
    // A module serves many requests, and the builders append to WhereSQL, so conditions of the
    // last request left here would narrow this one. The DISTINCT flag is not reset here;
    // GenerateSelectSQL clears it after use.
    m_mainCDSQuery.SetFiltered(false);
    m_mainCDSQuery.SetFilter(QString());
    WhereSQL.clear();
    GeneratedParams.clear();
    LoadColumnLists();
}

QString TdmServerBaseDataset::PrepareQuery()
{
    InitQuery();
    // An empty text tells ProcessQueryDataset to run whatever SQL MainQuery already holds.
    return QString();
}

void TdmServerBaseDataset::LoadColumnLists()
{
    IncludeCols = ServerSQL::SplitList(GetParamAsString(QStringLiteral("includeCols")));
    ExcludeCols = ServerSQL::SplitList(GetParamAsString(QStringLiteral("excludeCols")));
    // Called last so that an override sees both lists of this request.
    ValidateColumnLists();
}

void TdmServerBaseDataset::SetSelectDistinct(bool Value)
{
    if (Value)
        m_selectDistinct = true;
}

void TdmServerBaseDataset::GenerateFieldList(const QString &ChildDatasetName, const TVeskoFieldDefs *FieldDefs,
                                             QString &List, bool IncludeTableAlias, const QString &ExtraExclude)
{
    const TVeskoFieldDefs &defs = FieldDefs ? *FieldDefs : VeskoFieldDefs();
    const QString include = IncludeCols.join(QLatin1Char(','));
    const QString exclude = JoinLists(ExcludeCols.join(QLatin1Char(',')), ExtraExclude);
    // A search builds the same list on every request; the key holds all it depends on, the
    // columns a module leaves out of this request's select included.
    const QChar sep(u'|');
    // For a child dataset the columns left out are those of the child's definitions, so the key
    // must take its non-select fields from there and not from the master.
    const TVeskoFieldDefs *listed = &defs;
    if (!ChildDatasetName.isEmpty())
        if (const TVeskoFieldDef *child = defs.FindField(ChildDatasetName); child && child->ChildDefs())
            listed = child->ChildDefs();
    // The field count goes with the address because definitions can gain fields while staying at
    // the same address. Without a database module the type is entered as -1.
    const QString key = QString::number(quintptr(&defs)) + sep + QString::number(defs.Count()) + sep +
                        QString::number(HasDatabaseDM() ? DatabaseDM().DBType() : -1) + sep +
                        QString::number(int(IncludeTableAlias)) + sep + ChildDatasetName + sep + include + sep + exclude +
                        sep + listed->GetNonSelectFields();
    if (key == m_fieldListKey) {
        List = m_fieldList;
        return;
    }
    List = ExpandMacros(TVeskoFieldDefs::GenerateFieldList(defs, ChildDatasetName, IncludeTableAlias, QString(), include,
                                                           exclude));
    // The list is stored only after the check has returned, so one that fails it by exception is
    // never answered from the stored copy.
    ServerSQL::CheckSelectList(List, IncludeCols, ExcludeCols);
    m_fieldListKey = key;
    m_fieldList = List;
}

void TdmServerBaseDataset::BuildFieldList(const QString &ChildDatasetName, const TVeskoFieldDefs *FieldDefs,
                                          QString &List, const QString &Prefix, const QString &ExcludeFields,
                                          const QString &IncludeFields, bool UseDistinctSQL)
{
    // Unlike GenerateFieldList, this neither expands macros nor applies the request's includeCols
    // and excludeCols; the caller passes its own lists and expands the text later.
    List = TVeskoFieldDefs::GenerateFieldList(FieldDefs ? *FieldDefs : VeskoFieldDefs(), ChildDatasetName, true, Prefix,
                                              IncludeFields, ExcludeFields, {}, UseDistinctSQL);
}

void TdmServerBaseDataset::GenerateSelectSQL(const QString &TableExpr, const QStringList *WhereList, QString &SQL,
                                             bool IncludeTableAlias)
{
    QString columns;
    GenerateFieldList(QString(), nullptr, columns, IncludeTableAlias);
    QString table = TableExpr;
    // Without a table expression the module's own table is used, with its alias if it has one:
    // table T and alias a give "T a".
    if (table.isEmpty()) {
        table = GetTableName();
        if (!GetTableAlias().isEmpty())
            table += QLatin1Char(' ') + GetTableAlias();
    }
    // A given WhereList replaces WhereSQL rather than adding to it. Working on a copy keeps the
    // keyset mark out of the caller's list and out of WhereSQL.
    QStringList where = WhereList ? *WhereList : WhereSQL;
    if (m_markKeysetPage)
        where << TKeysetPages::Mark();
    // All parts go into one arg call, which fills the places in a single pass. Chained calls would
    // take a "%1" inside a condition, as in LIKE 'A%1', for a place of its own.
    SQL = ExpandMacros(QStringLiteral("Select %1 %2 from %3 %4")
                           .arg(m_selectDistinct ? QStringLiteral("DISTINCT") : QString(), columns, table,
                                SQLProcs::WhereClause(where)));
    // DISTINCT holds for one statement only; without this reset the next SELECT of the module
    // would inherit it.
    m_selectDistinct = false;
}

void TdmServerBaseDataset::GetRecordSelectSQL(QString &SQL)
{
    QString columns;
    GenerateFieldList(QString(), nullptr, columns, true);
    const QString alias = GetTableAlias();
    const QString prefix = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    QStringList where;
    // With a recNo the record is picked by primary key; otherwise the conditions in WhereSQL
    // apply. The agency condition follows in both cases.
    if (!IsParamNull(QStringLiteral("recNo")))
        where << QStringLiteral("%1%2=:RecNo").arg(prefix, GetPrimaryKeyFields());
    else
        where << WhereSQL;
    where << QStringLiteral("%1Agency_LinkNo=:Agency_LinkNo").arg(prefix);
    SQL = QStringLiteral("select %1 from %2 %3 %4").arg(columns, GetTableName(), alias, SQLProcs::WhereClause(where));
}

void TdmServerBaseDataset::RunRecordQuery()
{
    // Uses the master-detail loader with no detail levels. InitQuery is not called here, so the
    // column lists and WhereSQL are used as they stand.
    QString sql;
    GetRecordSelectSQL(sql);
    RunMasterDetailQuery(sql, GetPrimaryKeyFields(), {},
                         JoinLists(VeskoFieldDefs().GetNonSelectFields(), ExcludeCols.join(QLatin1Char(','))), false,
                         false);
}

// Not only builds the join but also runs it into the result dataset. The text returned is the one
// before RunMasterDetailQuery expands it as a whole.
QString TdmServerBaseDataset::GetMasterDetailSelectSQL(const QString &ChildFieldName, const QString &KeyField,
                                                       bool UseRecNo, const QString &ExtraJoinCondition,
                                                       const QString &ExtraWhere, const QString &ChildLinkField)
{
    TVeskoFieldDef *childField = VeskoFieldDefs().FindField(ChildFieldName);
    if (!childField || !childField->ChildDefs())
        throw Exception(ClassName() + QStringLiteral(".GetMasterDetailSelectSQL: Child Dataset Not Found, ") + ChildFieldName);
    TVeskoFieldDefs &child = *childField->ChildDefs();
    const QString alias = GetTableAlias();
    // Non-select and hidden fields are left out twice: of the select lists here, and of the load
    // through the exclude list handed over below.
    const QString masterExclude = JoinLists(VeskoFieldDefs().GetNonSelectFields(), VeskoFieldDefs().GetHiddenFields());
    const QString childExclude = JoinLists(child.GetNonSelectFields(), child.GetHiddenFields());
    QString masterCols;
    GenerateFieldList(QString(), nullptr, masterCols, true, masterExclude);
    // The child's list ignores the request's includeCols and excludeCols, though
    // RunMasterDetailQuery still adds excludeCols to what the load leaves out.
    const QString childCols = ExpandMacros(TVeskoFieldDefs::GenerateFieldList(
        VeskoFieldDefs(), ChildFieldName, true, QString(), QString(), childExclude));
    QStringList where;
    // Both a willing caller and a recNo value are needed for the lookup by key. Otherwise the
    // conditions are those WhereSQL holds; the agency condition is written here only for the recNo
    // form.
    if (UseRecNo && !IsParamNull(QStringLiteral("recNo"))) {
        where << QStringLiteral("%1.%2=:RecNo").arg(alias, KeyField);
        where << QStringLiteral("%1.Agency_LinkNo=:Agency_LinkNo").arg(alias);
    } else {
        where << WhereSQL;
    }
    if (!ExtraWhere.isEmpty())
        where << ExtraWhere;
    // The extra join condition belongs to the ON part: a master row whose children all fail it
    // still comes back, with null child columns. In the WHERE clause it would drop such masters.
    const QString sql = QStringLiteral("select %1, %2 from %3 %4 left join %5 %6 on %6.%7=%4.%8 %9 %10")
                            .arg(masterCols, childCols, GetTableName(), alias, child.TableName, child.TableAlias,
                                 ChildLinkField, KeyField,
                                 ExtraJoinCondition.isEmpty() ? QString() : QStringLiteral(" and ") + ExtraJoinCondition,
                                 SQLProcs::WhereClause(where));
    RunMasterDetailQuery(sql, KeyField, {ChildFieldName}, JoinLists(masterExclude, childExclude), false, false);
    return sql;
}

bool TdmServerBaseDataset::ParamHasChildValues(const QString &Name)
{
    TVeskoParamDef *def = TVeskoParamDefs::FindParam(&ParamDefs(), Name);
    // False for an unknown name and for a parameter without child definitions, as well as for
    // children without values.
    return def && def->ChildDefs() && def->ChildDefs()->HasValues();
}

// Walks both lists once, so unsorted input gives wrong results. From 1,3,5,7 with 3,4,7 excluded,
// 1 stays, 3 matches, 5 moves past 3 and 4 and stays, 7 matches: 1,5 remain. The result tells
// whether anything is left.
bool TdmServerBaseDataset::ExcludeRecNos(RecNoArray &RecNos, const RecNoArray &Exclude)
{
    if (!RecNos.empty() && !Exclude.empty()) {
        RecNoArray kept;
        kept.reserve(RecNos.size());
        size_t j = 0;
        for (qint64 r : RecNos) {
            // The position is not moved on a match, so a repeated number in RecNos is removed each
            // time it occurs.
            while (j < Exclude.size() && Exclude[j] < r)
                ++j;
            if (j >= Exclude.size() || Exclude[j] != r)
                kept.push_back(r);
        }
        RecNos.swap(kept);
    }
    return !RecNos.empty();
}

TModuleQuery &TdmServerBaseDataset::RunCancellableQuery(const QString &SQL, TModuleQuery *Query)
{
    TModuleQuery &q = Query ? *Query : MainQuery;
    // The text is taken as it is, with no macro expansion. When it is empty, the query runs the
    // SQL it already has and the request's parameters are not handed over.
    if (!SQL.isEmpty()) {
        q.SetSQL(SQL);
        AssignQueryParams(q, &ParamDefs().Params, false);
    } else {
        AssignQueryParams(q, nullptr, false);
    }
    LogQueryStart(q);
    LogQueryParams(q, LogMaskedParams);
    RunQueryCancel(q, false, QStringLiteral("Running Query"), QStringLiteral("Cancel Query"));
    LogQueryExecutionTime(q);
    return q;
}

void TdmServerBaseDataset::WaitRequestDelay(int Seconds)
{
    // Sleeps in steps of one second so that a cancel is noticed during the wait. Zero or a
    // negative number does not wait at all. The calling thread is blocked meanwhile.
    for (int step = 1; step <= Seconds; ++step) {
        QThread::msleep(1000);
        if (!IsParamNull(QStringLiteral("allowCancel")) && GetParamAsBoolean(QStringLiteral("allowCancel")))
            CheckCancelQuery(step, false, QStringLiteral("Delay %1").arg(Seconds));
    }
}

void TdmServerBaseDataset::RunQuery()
{
    // Must come first: the column lists and conditions it loads are used by the copy that follows.
    const QString sql = PrepareQuery();
    // The three zeros mean no first row, no last row and no row limit.
    ProcessQueryDataset(sql, JoinLists(GetExcludeCols(), VeskoFieldDefs().GetNonSelectFields()),
                        !IsParamNull(QStringLiteral("allowCancel")) && GetParamAsBoolean(QStringLiteral("allowCancel")),
                        false, 0, 0, 0);
}

void TdmServerBaseDataset::ProcessQueryDataset(const QString &SQL, const QString &ExcludeColsArg, bool AllowCancel,
                                               bool CopyFlag, qint64 FirstRow, qint64 LastRow, qint64 TopRows)
{
    Q_UNUSED(CopyFlag);
    // Setting an empty text would wipe the SQL a descendant may have put into MainQuery itself.
    if (!SQL.isEmpty())
        MainQuery.SetSQL(ExpandMacros(SQL));
    AssignQueryParams(MainQuery, &ParamDefs().Params, true);
    LogQueryStart(MainQuery);
    LogQueryParams(MainQuery, LogMaskedParams);
    try {
        OpenQuery(MainQuery, AllowCancel);
        LogQueryExecutionTime(MainQuery);
        CopyQueryRows(MainQuery, ExcludeColsArg, AllowCancel, FirstRow, LastRow, TopRows);
    } catch (...) {
        // The query is shared by all requests of the module, so it is closed before the exception
        // goes on, whether the open, the copy or a cancel check threw.
        MainQuery.Close();
        throw;
    }
    MainQuery.Close();
}

void TdmServerBaseDataset::CopyQueryRows(TModuleQuery &Query, const QString &ExcludeColsArg, bool AllowCancel,
                                         qint64 FirstRow, qint64 LastRow, qint64 TopRows)
{
    if (Query.Eof())
        return;
    LogMessage(ClassName() + QStringLiteral(".ProcessQueryDataset processing results."), 0);
    QStringList exclude = ExcludeCols;
    // The caller's names are added in upper case to those the request excludes.
    for (const QString &c : ServerSQL::SplitList(ExcludeColsArg))
        exclude << c.toUpper();
    const QString include = IncludeCols.join(QLatin1Char(','));
    const Misc::ParseStr excludeList = ColumnList(exclude);
    DatasetProcs::IntArray fieldMap;
    TQueryResultDataSet &rows = *Query.Rows();
    // Row numbers start at 1 and both bounds are included: FirstRow 11 and LastRow 20 skip ten
    // rows, take 11 to 20 and stop at 21. TopRows counts rows taken, not read, so FirstRow 11 with
    // TopRows 5 gives 11 to 15. A bound of 0 is off.
    qint64 rowNo = 0, taken = 0;
    if (m_mainCDSQuery.BulkAppendable()) {
        // The rows go straight in without an insert and post per row; the
        // cancel check still follows each row taken.
        bool checkTaken = false;
        // Each call of the lambda supplies one row: true means values holds a row to store, false
        // ends the load.
        m_mainCDSQuery.AppendStoredRows([&](std::vector<QVariant> &values) {
            // Finishes the previous row. Returning from inside the loop skips its rows.Next(), so
            // without the step made here the same row would be read again and again. The cancel
            // check thus comes only after that row was handed over.
            if (checkTaken) {
                checkTaken = false;
                if (AllowCancel)
                    CheckCancelQuery(int(rowNo));
                rows.Next();
            }
            // Rows before FirstRow are passed over within a single call, so they never reach the
            // dataset.
            for (; !rows.Eof(); rows.Next()) {
                ++rowNo;
                if (FirstRow > 0 && rowNo < FirstRow)
                    continue;
                if ((LastRow > 0 && rowNo > LastRow) || (TopRows > 0 && taken >= TopRows))
                    return false;
                DatasetProcs::ReadDatasetRecord(rows, m_mainCDSQuery, excludeList, include, fieldMap, values);
                ++taken;
                checkTaken = true;
                return true;
            }
            return false;
        });
    } else {
        // The slower path for a dataset that cannot take bulk rows. It repeats the bounds of the
        // lambda above, so a change to one must be made in the other.
        for (; !rows.Eof(); rows.Next()) {
            ++rowNo;
            if (FirstRow > 0 && rowNo < FirstRow)
                continue;
            if ((LastRow > 0 && rowNo > LastRow) || (TopRows > 0 && taken >= TopRows))
                break;
            DatasetProcs::CopyDatasetRecord(rows, m_mainCDSQuery, excludeList, include, QString(), true, false, fieldMap);
            ++taken;
            if (AllowCancel)
                CheckCancelQuery(int(rowNo));
        }
    }
    LogMessage(Name() + QStringLiteral(".ProcessQueryDataset processing completed, %1 records processed.").arg(taken), 0);
}

void TdmServerBaseDataset::RunMasterDetailQuery(const QString &SQL, const QString &MasterKeyFields,
                                                const QStringList &Levels, const QString &ExcludeColsArg,
                                                bool AllowCancel, bool Nested)
{
    // The exclude list joins the caller's columns with those of the request, in upper case. Empty
    // SQL is passed on as empty and not expanded.
    ProcessMasterDetailQuery(MainQuery, m_mainCDSQuery, SQL.isEmpty() ? QString() : ExpandMacros(SQL), MasterKeyFields,
                             Levels, JoinLists(ExcludeColsArg, ExcludeCols.join(QLatin1Char(','))).toUpper(), Nested,
                             AllowCancel, 0, 0, 0, &ParamDefs().Params, true);
}

bool TdmServerBaseDataset::RequestCarriesValues(const TParams *Params)
{
    TVeskoParamDefs &defs = ParamDefs();
    // InternalGetData has not yet copied a foreign list into the definitions when GetData asks, so
    // the values are read from the caller's list itself.
    const TParams &values = Params && Params != &defs.Params ? *Params : defs.Params;
    // These parameters govern how the request runs, not which rows it returns, so they alone do
    // not rule out the cache.
    static const QStringList ignored = {QStringLiteral("FORCEREFRESH"), QStringLiteral("TIMEOUT"),
                                        QStringLiteral("ALLOWCANCEL")};
    for (int i = 0; i < defs.Count(); ++i) {
        const TVeskoParamDef *d = defs.Items(i);
        if (d->FieldType == ftDataSet || ignored.contains(d->Name, Qt::CaseInsensitive))
            continue;
        const TParam *p = values.FindParam(d->Name);
        // Any value that is not null counts, even a boolean sent as false. A request with only
        // timeout gives false, one with recNo 5 gives true and so forces the query.
        if (p && !p->IsNull())
            return true;
    }
    return false;
}

void TdmServerBaseDataset::LogOverallTime(const QString &What, qint64 Ms)
{
    // Milliseconds become seconds with two decimals: 1234 is logged as 1.23. Requests above the
    // slow limit are logged at level 1, others at 0.
    const QString secs = QString::number(double(Ms) / 1000.0, 'f', 2);
    if (Ms > TLogStopwatch::SlowRequestMs)
        LogMessage(ClassName() + QLatin1Char('.') + What + QStringLiteral(" [Overall Time] [Slow] ") + secs, 1);
    else
        LogMessage(ClassName() + QLatin1Char('.') + What + QStringLiteral(" [Overall Time] ") + secs, 0);
}

TClientDataSet &TdmServerBaseDataset::GetData(const TParams *Params)
{
    TLogStopwatch watch;
    // Values copied in from the caller's list are this call's only.
    std::optional<TRequestValues> values;
    // Clears the values when the call ends, by exception too. It does not clear first because
    // InternalGetData does that before copying. When the module's own list is passed, its values
    // belong to the caller, such as GetDataJSON, and stay.
    if (Params != &ParamDefs().Params)
        values.emplace(ParamDefs(), false);
    TClientDataSet &result = InternalGetData(Params, RequestCarriesValues(Params));
    LogMessage(ClassName() + QStringLiteral(".GetData processing completed, %1 records processed.").arg(result.RecordCount()), 0);
    // Read before the requested delay, so the logged time covers the work and not the wait.
    const qint64 ms = watch.ElapsedMs();
    if (!IsParamNull(QStringLiteral("delay")))
        WaitRequestDelay(GetParamAsInteger(QStringLiteral("delay")));
    LogOverallTime(QStringLiteral("GetData"), ms);
    return result;
}

TClientDataSet &TdmServerBaseDataset::InternalGetData(const TParams *Params, bool ForceQuery)
{
    TVeskoParamDefs &defs = ParamDefs();
    if (!Params || Params != &defs.Params) {
        // Values of an earlier call must go before the caller's are copied by name; names the
        // module does not define are skipped. A null list is a request without values.
        defs.ResetValues(false);
        int next = 0;
        if (Params)
            for (int i = 0; i < Params->Count(); ++i)
                if (TParam *p = defs.Params.FindParamFrom(Params->Items(i).Name, next))
                    p->SetValue(Params->Items(i).IsNull() ? QVariant() : Params->Items(i).Value());
    }
    const bool forceRefresh = !IsParamNull(QStringLiteral("forceRefresh")) && GetParamAsBoolean(QStringLiteral("forceRefresh"));
    // The same flag guards the store at the end, so the result of a forced query never enters the
    // shared copy that requests without values are served from.
    const bool useCache = !CachedDatasetName.isEmpty() && !ForceQuery && !forceRefresh;
    const QString action = Name() + QStringLiteral(":GetData");
    if (useCache) {
        // Per agency: agencies that share a database never see each other's rows.
        const QString tag = DatabaseDM().AgencySettingsTag();
        // The cache fills an existing dataset, so its layout is made first. The connection is held
        // just for that step and released on both outcomes.
        if (VeskoFieldDefs().Count() == 0 || !m_mainCDSQuery.Active()) {
            GrabDatabaseConnection(action);
            try {
                CreateMainDataset();
            } catch (...) {
                ReleaseDatabaseConnection(action);
                throw;
            }
            ReleaseDatabaseConnection(action);
        }
        // A hit returns without running the query, so BeforeRunQuery and AfterRunQuery are not
        // called either.
        if (CachePool().GetAgencyCachedData(m_mainCDSQuery, tag, CachedDatasetName)) {
            LogMessage(ClassName() + QStringLiteral(".InternalGetData dataset refreshed from cache, %1 records.")
                                         .arg(m_mainCDSQuery.RecordCount()), 0);
            m_mainCDSQuery.First();
            return m_mainCDSQuery;
        }
    }
    // Taken outside the try block: if this call throws, there is nothing to release. From here on
    // both the normal and the failing way out release it once.
    GrabDatabaseConnection(action);
    try {
        CreateMainDataset();
        // A hook that returns false skips the query, and the caller gets the freshly built, empty
        // dataset.
        if (BeforeRunQuery()) {
            RunQuery();
            AfterRunQuery();
        }
    } catch (const std::exception &e) {
        LogMessage(QStringLiteral("TdmServerBaseDataset.GetData Error: ") + QString::fromUtf8(e.what()), 2);
        // A half-loaded result must not pass for a complete one, so the rows go and the dataset is
        // closed, even in modules that keep theirs open.
        if (m_mainCDSQuery.Active()) {
            m_mainCDSQuery.EmptyDataSet();
            m_mainCDSQuery.Close();
        }
        ReleaseDatabaseConnection(action);
        throw;
    }
    ReleaseDatabaseConnection(action);
    if (useCache)
        CachePool().UpdateAgencyCachedData(m_mainCDSQuery, DatabaseDM().AgencySettingsTag(), false, CachedDatasetName);
    if (m_mainCDSQuery.Active())
        m_mainCDSQuery.First();
    return m_mainCDSQuery;
}

void TdmServerBaseDataset::AfterRunQuery()
{
    // A view entry is written only if the request set logView, named one record by a recNo above 0
    // and got a row back. Searches and lookups that find nothing leave no entry.
    if (!m_mainCDSQuery.Active() || m_mainCDSQuery.IsEmpty())
        return;
    if (IsParamNull(QStringLiteral("logView")) || !GetParamAsBoolean(QStringLiteral("logView")))
        return;
    if (GetTableName().isEmpty() || IsParamNull(QStringLiteral("recNo")) || GetParamAsLargeInt(QStringLiteral("recNo")) <= 0)
        return;
    DatabaseDM().LogMsg(GetTableName().toUpper(), QStringLiteral("View"), GetParamAsLargeInt(QStringLiteral("recNo")),
                        QString(), QString(), QString(), QString(), QString());
}

void TdmServerBaseDataset::RunQueryJSON(bool Inherited, QString &JSON)
{
    Q_UNUSED(Inherited);
    // The defaults differ: without a value, full field names are on, while noMetadata and
    // suppressNulls are off.
    const bool fullFieldNames = IsParamNull(QStringLiteral("fullFieldNames")) || GetParamAsBoolean(QStringLiteral("fullFieldNames"));
    const bool noMetadata = !IsParamNull(QStringLiteral("noMetadata")) && GetParamAsBoolean(QStringLiteral("noMetadata"));
    const bool suppressNulls = !IsParamNull(QStringLiteral("suppressNulls")) && GetParamAsBoolean(QStringLiteral("suppressNulls"));
    try {
        // Passing the module's own list keeps GetData from clearing the values, which the
        // conversion below still reads for includeCols and excludeCols.
        GetData(&ParamDefs().Params);
        const TJSONObject obj = TDatasetJSONConverter::DatasetToJSON(
            m_mainCDSQuery, DisplayName(), fullFieldNames, !suppressNulls, GetParamAsString(QStringLiteral("includeCols")),
            GetParamAsString(QStringLiteral("excludeCols")), &VeskoFieldDefs(), nullptr, 0, {}, noMetadata);
        JSON = QString::fromUtf8(TJSONValue(obj).ToJSON());
    } catch (const std::exception &e) {
        // Reached with an open dataset when the conversion fails; after a query error
        // InternalGetData has already closed it.
        if (m_mainCDSQuery.Active()) {
            m_mainCDSQuery.EmptyDataSet();
            m_mainCDSQuery.Close();
        }
        LogMessage(ClassName() + QStringLiteral(".RunQueryJSON Error: ") + QString::fromUtf8(e.what()), 2);
        throw;
    }
    // The JSON text is complete by now, so the rows need not stay in memory until the next
    // request.
    ReleaseMainDataset();
}

void TdmServerBaseDataset::ReleaseMainDataset()
{
    if (!m_mainCDSQuery.Active())
        return;
    m_mainCDSQuery.EmptyDataSet();
    // A kept dataset stays open because the short path of CreateMainDataset works only on an open
    // one.
    if (!KeepsMainDataset())
        m_mainCDSQuery.Close();
}

QString TdmServerBaseDataset::GetDataJSON(const QString &JSONParams)
{
    TLogStopwatch watch;
    // The values are this request's only: none is left for the next call.
    TRequestValues values(ParamDefs());
    // Blank input is a request without values. The guard above already exists, so values read
    // before a parse error are cleared as well.
    if (!JSONParams.trimmed().isEmpty())
        TDatasetJSONConverter::JSONToParamDefs(JSONParams, ParamDefs());
    QString json;
    // When the hook returns false, neither the query nor the closing hook runs and the answer is
    // an empty string.
    if (BeforeRunQueryJSON()) {
        RunQueryJSON(false, json);
        AfterRunQueryJSON();
    }
    // Unlike the time GetData logs, this one includes a requested delay, which is waited out
    // inside GetData.
    LogOverallTime(QStringLiteral("GetDataJSON"), watch.ElapsedMs());
    return json;
}
