/*
 * Answers a client's record request by filling an in-memory packet. GetRecords stores the request
 * in m_params, completes it from the declared parameters, makes an empty packet and calls the
 * virtual GetData while a database connection is held. The Run and Process methods serve GetData:
 * they build a select from the packet's own fields, run it and copy the rows into the packet or
 * into datasets nested in it. CreateMainDataset decides m_sourceIsDataset, which the later steps
 * branch on, so it has to run before them; GetProviderParams and GetRecords call it when needed.
 */
#include "framework/server/TdmBaseDSProvider.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/dataset/DatasetProcs.h"
#include "foundation/log/LogStopwatch.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerSQL.h"

#include <QHash>

namespace {
// Searches depth first, ignoring case. A field's own name is tested before its nested fields, and
// those before the next sibling: with fields A (holding X) and X, asking for X gives the one
// inside A. The result is null when nothing matches.
TClientDataSet *FindNested(TClientDataSet &Ds, const QString &Name)
{
    for (int i = 0; i < Ds.FieldCount(); ++i) {
        TField *f = Ds.Fields(i);
        if (f->DataType() != ftDataSet)
            continue;
        TClientDataSet *nested = static_cast<TDataSetField *>(f)->NestedDataSet();
        if (f->FieldName().compare(Name, Qt::CaseInsensitive) == 0)
            return nested;
        if (nested)
            if (TClientDataSet *deeper = FindNested(*nested, Name))
                return deeper;
    }
    return nullptr;
}

// A request from the client leaves out the parameters it holds no value
// for and carries the others without their types, a date as its ISO text,
// which Firebird does not take for a date parameter. The module's own
// declaration completes it as an in-process request would be: a parameter
// left out is there without a value, a date has its date type.
void CompleteAsDeclared(const TParams &Declared, TParams &Request)
{
    // The loop walks the declared list, so a request parameter the module does not declare stays
    // in the request as it came.
    for (int i = 0; i < Declared.Count(); ++i) {
        const TParam &d = Declared.Items(i);
        TParam *p = Request.FindParam(d.Name);
        if (!p) {
            Request.CreateParam(d.DataType, d.Name);
            continue;
        }
        if (d.DataType != ftDate && d.DataType != ftDateTime && d.DataType != ftTimeStamp)
            continue;
        if (p->DataType == d.DataType || p->IsNull())
            continue;
        // The value is read while the parameter still has its old type, and the new type is set
        // before the value is stored again. Text that does not give a valid date leaves the
        // parameter as it was sent.
        const QDateTime value = p->AsDateTime();
        if (!value.isValid())
            continue;
        p->DataType = d.DataType;
        p->SetValue(value);
    }
}
}

TdmBaseDSProvider::TdmBaseDSProvider() = default;
TdmBaseDSProvider::~TdmBaseDSProvider() = default;

// Rebuilds the in-memory source and settles which kind of source the module has. Definitions from
// CreateVeskoFieldDefs win; CreateFieldDefs is asked when there are none. If no field results, the
// dataset is not created and MainQuery is the source.
void TdmBaseDSProvider::CreateMainDataset()
{
    MainCDSQuery.Close();
    // The old definitions are cleared before new ones are added, otherwise a repeated call would
    // add the same fields twice.
    MainCDSQuery.FieldDefs().Clear();
    ResetVeskoFieldDefs();
    CreateVeskoFieldDefs(VeskoFieldDefs());
    if (VeskoFieldDefs().Count() > 0)
        TVeskoFieldDefs::PopulateFieldDefs(VeskoFieldDefs(), MainCDSQuery.FieldDefs(), false);
    else
        CreateFieldDefs(MainCDSQuery.FieldDefs());
    m_sourceIsDataset = MainCDSQuery.FieldDefs().Count() > 0;
    if (m_sourceIsDataset) {
        MainCDSQuery.CreateDataSet();
        // With the change log off, rows put into the source do not count as edits.
        MainCDSQuery.SetLogChanges(false);
    }
}

void TdmBaseDSProvider::UnbindQueries()
{
    TdmBaseDataSnap::UnbindQueries();
    DetailQuery.Unprepare();
}

// The list is cleared first, so an override has to call this method before it adds its own
// parameters; added earlier, they would be lost.
void TdmBaseDSProvider::CreateParams(TParams &Params)
{
    Params.Clear();
    Params.CreateParam(ftString, QStringLiteral("includeCols"));
    Params.CreateParam(ftString, QStringLiteral("excludeCols"));
    Params.CreateParam(ftBoolean, QStringLiteral("forceRefresh"));
    Params.CreateParam(ftBoolean, QStringLiteral("logView"));
    Params.CreateParam(ftBoolean, QStringLiteral("suppressNulls"));
}

// The counterpart of CreateParams for a module whose source is MainQuery. It clears the list too,
// so the same order holds for overrides.
void TdmBaseDSProvider::CreateQueryParams(TParams &Params)
{
    Params.Clear();
    Params.CreateParam(ftBoolean, QStringLiteral("logView"));
}

TParams TdmBaseDSProvider::GetProviderParams()
{
    // A module without fields has an inactive MainCDSQuery and a false flag, so its definitions
    // are built again on each call; once the source is a dataset, this step is skipped.
    if (!MainCDSQuery.Active() && !m_sourceIsDataset)
        CreateMainDataset();
    TParams p;
    if (m_sourceIsDataset)
        CreateParams(p);
    else
        CreateQueryParams(p);
    return p;
}

// Resets the state of one request: WhereSQL and GeneratedParams start empty, so conditions
// gathered for an earlier request do not carry over. MainQuery is logged here only when it is the
// source.
void TdmBaseDSProvider::BeforeOpenMainQuery()
{
    if (!m_sourceIsDataset) {
        LogQueryStart(MainQuery);
        LogQueryParams(MainQuery);
    }
    m_queryTimer.start();
    WhereSQL.clear();
    GeneratedParams.clear();
}

void TdmBaseDSProvider::AfterOpenMainQuery()
{
    if (!m_sourceIsDataset)
        LogQueryExecutionTime(MainQuery);
}

// GetRecords calls this after m_params is filled, so an override can read the request's
// parameters. The timer starts after the two database calls, which leaves their time out of the
// logged overall time.
void TdmBaseDSProvider::DoBeforeGetRecords(QVariant &OwnerData)
{
    Q_UNUSED(OwnerData);
    DatabaseConnected();
    DatabaseDM();
    m_getRecordsTimer.start();
    BeforeOpenMainQuery();
}

// Runs after a successful GetData as well as after a failed one, so a query that GetData left open
// is closed in both cases.
void TdmBaseDSProvider::DoAfterGetRecords(QVariant &OwnerData)
{
    Q_UNUSED(OwnerData);
    DetailQuery.Close();
    MainQuery.Close();
}

// The base version adds no rows and just logs the parameters. An override that wants this log line
// calls it.
void TdmBaseDSProvider::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    Q_UNUSED(DataSet);
    Q_UNUSED(SourceQuery);
    LogProviderParams();
}

// The order matters: source definitions, then parameters, then the hooks that read them, then the
// packet, and the connection last, just before GetData. The caller owns the returned packet.
std::unique_ptr<TClientDataSet> TdmBaseDSProvider::GetRecords(const TParams &Params, QVariant &OwnerData)
{
    if (MainCDSQuery.FieldDefs().Count() == 0)
        CreateMainDataset();
    m_params.Assign(Params);
    TParams declared;
    // The declared list is chosen by the same flag as in GetProviderParams, so a request is
    // completed from the list the client was offered.
    if (m_sourceIsDataset)
        CreateParams(declared);
    else
        CreateQueryParams(declared);
    CompleteAsDeclared(declared, m_params);
    if (m_sourceIsDataset)
        MainCDSQuery.PSSetParams(m_params);
    DoBeforeGetRecords(OwnerData);
    auto packet = std::make_unique<TClientDataSet>();
    // Only the structure is copied; rows held by MainCDSQuery do not get into the packet unless
    // GetData puts them there.
    if (m_sourceIsDataset)
        packet->CopyStructure(MainCDSQuery);
    else
        CreateFieldDefs(packet->FieldDefs());
    packet->CreateDataSet();
    // Rows filled in with the log off arrive as existing records, not as inserts. Code that wants
    // to record a change on the packet has to turn the log on first, as InternalDeleteRecord does.
    packet->SetLogChanges(false);
    // The same text names the grab and both releases, so it is built once.
    const QString action = Name() + QStringLiteral(":GetData");
    GrabDatabaseConnection(action);
    try {
        GetData(*packet, m_sourceIsDataset ? static_cast<TDataSet *>(&MainCDSQuery) : MainQuery.Rows());
        // A view is logged when one record was asked for and found: logView is true, recNo is
        // above zero, the module has a table name and the packet has rows. A list request with no
        // recNo, or with 0, writes no entry. The null tests come before the reads. This stands
        // inside the try, so an error while logging fails the request too.
        if (!packet->IsEmpty() && m_sourceIsDataset && !IsParamNull(QStringLiteral("logView")) &&
            GetParamAsBoolean(QStringLiteral("logView")) && !GetTableName().isEmpty() && HasParam(QStringLiteral("recNo")) &&
            !IsParamNull(QStringLiteral("recNo")) && GetParamAsLargeInt(QStringLiteral("recNo")) > 0)
            DatabaseDM().LogMsg(GetTableName().toUpper(), QStringLiteral("View"), GetParamAsLargeInt(QStringLiteral("recNo")),
                                QString(), QString(), QString(), QString(), QString());
    } catch (const std::exception &e) {
        LogMessage(ClassName() + QStringLiteral(".MainDataSetProviderGetData Error: ") + QString::fromUtf8(e.what()), 0);
        // The failure path does the same cleanup as the normal one before it passes the exception
        // on; without it the connection would stay grabbed.
        ReleaseDatabaseConnection(action);
        DoAfterGetRecords(OwnerData);
        throw;
    }
    ReleaseDatabaseConnection(action);
    DoAfterGetRecords(OwnerData);
    // Milliseconds are logged as seconds with two decimals: 1234 becomes 1.23. The slow mark is
    // added strictly above the limit.
    const qint64 ms = m_getRecordsTimer.elapsed();
    LogMessage(ClassName() + QStringLiteral(".MainDataSetProviderAfterGetRecords [Overall Time] ") +
                   (ms > TLogStopwatch::SlowRequestMs ? QStringLiteral("[Slow] ") : QString()) +
                   QString::number(double(ms) / 1000.0, 'f', 2),
               0);
    // Filling moves the cursor, so it is put back for the caller.
    packet->First();
    return packet;
}

// These getters read m_params, so they answer for the latest GetRecords call.
QString TdmBaseDSProvider::GetParamAsString(const QString &Name) { return m_params.ParamByName(Name).AsString(); }
int TdmBaseDSProvider::GetParamAsInteger(const QString &Name) { return m_params.ParamByName(Name).AsInteger(); }
qint64 TdmBaseDSProvider::GetParamAsLargeInt(const QString &Name) { return m_params.ParamByName(Name).AsLargeInt(); }
QDateTime TdmBaseDSProvider::GetParamAsDateTime(const QString &Name) { return m_params.ParamByName(Name).AsDateTime(); }
bool TdmBaseDSProvider::GetParamAsBoolean(const QString &Name) { return m_params.ParamByName(Name).AsBoolean(); }
double TdmBaseDSProvider::GetParamAsFloat(const QString &Name) { return m_params.ParamByName(Name).AsFloat(); }
// A parameter that does not exist counts as null, so optional ones can be tested without asking
// HasParam first.
bool TdmBaseDSProvider::IsParamNull(const QString &Name)
{
    const TParam *p = m_params.FindParam(Name);
    return !p || p->IsNull();
}

// The cache key is the exact SQL text, so two texts that differ in one blank are expanded and kept
// separately.
QString TdmBaseDSProvider::ExpandMacros(const QString &SQL)
{
    // A save expands the same few texts for every row; the result depends on
    // the text and the database type alone. Kept per thread, a few hundred.
    struct TExpanded
    {
        // No database type has been seen yet; the first call with another value clears the empty
        // cache and stores its type.
        int DBType = -1;
        QHash<QString, QString> Texts;
    };
    thread_local TExpanded cache;
    const int dbType = DatabaseDM().DBType();
    // The cache is emptied as a whole, before the lookup. Once 256 texts are stored, the next call
    // starts over, even if its text was among them. A change of database type also empties it,
    // since the expansions belong to one type.
    if (cache.DBType != dbType || cache.Texts.size() >= 256) {
        cache.Texts.clear();
        cache.DBType = dbType;
    }
    auto it = cache.Texts.constFind(SQL);
    if (it != cache.Texts.constEnd())
        return *it;
    const QString expanded = SQLProcs::ExpandSQLMacros(SQL, dbType, nullptr);
    cache.Texts.insert(SQL, expanded);
    return expanded;
}

// A null Params stands for the current request's parameters.
void TdmBaseDSProvider::AssignProviderParams(TModuleQuery &Query, bool CheckAgency, const TParams *Params)
{
    AssignQueryParams(Query, Params ? Params : &m_params, CheckAgency);
}

// Adds one thing to the inherited method: a null Params is replaced by m_params.
void TdmBaseDSProvider::ProcessMasterDetailQuery(TModuleQuery &Query, TClientDataSet &Target, const QString &SQL,
                                                 const QString &MasterKeyFields, const QStringList &Levels,
                                                 const QString &ExcludeCols, bool Nested, bool AllowCancel,
                                                 qint64 FirstRow, qint64 LastRow, qint64 TopRows, const TParams *Params,
                                                 bool CheckAgency)
{
    TdmBaseDataSnap::ProcessMasterDetailQuery(Query, Target, SQL, MasterKeyFields, Levels, ExcludeCols, Nested,
                                              AllowCancel, FirstRow, LastRow, TopRows, Params ? Params : &m_params,
                                              CheckAgency);
}

void TdmBaseDSProvider::LogProviderParams()
{
    QStringList entries;
    for (int i = 0; i < m_params.Count(); ++i) {
        const TParam &p = m_params.Items(i);
        // A null is written differently from an empty string: includeCols=<NULL> against
        // includeCols= with nothing after it.
        entries << (p.IsNull() ? p.Name + QStringLiteral("=<NULL>") : p.Name + QLatin1Char('=') + p.AsString());
    }
    if (!entries.isEmpty())
        LogMessage(ProviderName() + QStringLiteral(" [Params] ") + entries.join(QStringLiteral(", ")), 0);
}

// The insert and update builders of the updating provider put these names in their exclude lists,
// so a save does not write them. The text is joined with further names by commas.
QString TdmBaseDSProvider::GetSyncColumns()
{
    return QStringLiteral("Create_DBGuidNo,Create_RecNo1,Create_RecNo2,Create_RecNo3,SyncModDateTime");
}

// Lists the fields of Target, or of its nested dataset ChildName, as select columns in field
// order. Names in ExcludeFields are left out, ignoring case. List is replaced, not appended to.
void TdmBaseDSProvider::GenerateFieldList(TClientDataSet &Target, const QString &ExcludeFields, QString &List,
                                          const QString &ChildName, const QString &Prefix)
{
    TClientDataSet *source = &Target;
    if (!ChildName.isEmpty()) {
        source = FindNested(Target, ChildName);
        if (!source)
            throw Exception(ClassName() + QStringLiteral(".GenerateFieldList: Child Dataset ") + ChildName +
                            QStringLiteral(" Not Found."));
    }
    const QStringList exclude = ServerSQL::SplitList(ExcludeFields);
    QStringList items;
    for (int i = 0; i < source->FieldCount(); ++i) {
        TField *f = source->Fields(i);
        // A nested dataset is not a column of this table; its rows come from a query of their own.
        if (f->DataType() == ftDataSet)
            continue;
        bool skip = false;
        for (const QString &e : exclude)
            skip = skip || e.compare(f->FieldName(), Qt::CaseInsensitive) == 0;
        if (skip)
            continue;
        QString expression;
        // SQL text from a field's definition is used just when there is no prefix. With a prefix,
        // the column is the prefix followed by the field name.
        if (Prefix.isEmpty())
            if (const TVeskoFieldDef *d = VeskoFieldDefs().FindField(f->FieldName(), ChildName, ChildName))
                expression = d->SQL();
        if (expression.isEmpty())
            expression = Prefix + f->FieldName();
        // Child columns get an alias made of the first five letters of the child name: child
        // Payments, field Amount and prefix p. give "p.Amount Payme_Amount". ProcessSubQuery cuts
        // the same five letters to match the columns again, so both places must change together.
        // The three-value arg fills the pattern in one pass, so a percent sign in the expression
        // is not taken for a place marker.
        items << (ChildName.isEmpty() ? expression
                                      : QStringLiteral("%1 %2_%3").arg(expression, ChildName.left(5), f->FieldName()));
    }
    List = items.join(QLatin1Char(','));
}

// Only builds text; the caller binds the parameters named in it. For table Items, alias i, key
// RecNo and parameter Doc the key condition is "i.RecNo=:Doc". Target must already have its
// fields, because the column list is read from them.
void TdmBaseDSProvider::BuildSelectSQL(const QString &TableName, const QString &TableAlias, const QString &KeyField,
                                       const QString &KeyParam, bool IncludeAgency, TClientDataSet &Target,
                                       const QString &ExcludeFields, const QString &ExtraFields,
                                       const QString &JoinClause, const QString &ExtraWhere, const QString &OrderBy,
                                       QString &SQL, const QString &ChildName)
{
    const QString prefix = TableAlias.isEmpty() ? QString() : TableAlias + QLatin1Char('.');
    QString columns;
    GenerateFieldList(Target, ExcludeFields, columns, ChildName, prefix.isEmpty() ? QString() : prefix);
    ServerSQL::CheckSelectList(columns + ExtraFields, {}, ServerSQL::SplitList(ExcludeFields));
    if (!ExtraFields.isEmpty())
        columns += QStringLiteral(", ") + ExtraFields;
    SQL = QStringLiteral("select %1 from %2 ").arg(columns, TableName + (TableAlias.isEmpty() ? QString() : QLatin1Char(' ') + TableAlias));
    // A clause that begins with LEFT is added as it stands; any other gets the word join in front.
    // "Names n on n.Id=i.Id" is therefore passed without that word.
    if (!JoinClause.isEmpty())
        SQL += (JoinClause.trimmed().startsWith(QStringLiteral("LEFT"), Qt::CaseInsensitive) ? QStringLiteral(" ")
                                                                                               : QStringLiteral(" join ")) +
               JoinClause + QLatin1Char(' ');
    QStringList where;
    // A key that already has a dot is taken as qualified and gets no alias. If the key field or
    // its parameter name is empty, the select has no key condition.
    if (!KeyField.isEmpty() && !KeyParam.isEmpty())
        where << QStringLiteral("%1=:%2").arg(KeyField.contains(QLatin1Char('.')) ? KeyField : prefix + KeyField, KeyParam);
    if (!ExtraWhere.isEmpty())
        where << ExtraWhere;
    if (IncludeAgency)
        where << QStringLiteral("%1Agency_LinkNo=:Agency_LinkNo").arg(prefix);
    SQL += SQLProcs::WhereClause(where);
    if (!OrderBy.isEmpty())
        SQL += QStringLiteral(" order by ") + OrderBy;
}

// Copies a window of the result into Target. Row numbers start at 1 and zero means no limit:
// FirstRow 11, LastRow 20 and TopRows 5 copy rows 11 to 15. An empty SQL keeps the text the query
// already has. Target keeps its earlier rows, since nothing here empties it.
void TdmBaseDSProvider::ProcessMasterQuery(TModuleQuery &Query, TClientDataSet &Target, bool CheckAgency,
                                           qint64 FirstRow, qint64 LastRow, qint64 TopRows, bool AllowCancel,
                                           const QString &ExcludeCols, const QString &SQL)
{
    if (!SQL.isEmpty())
        Query.SetSQL(ExpandMacros(SQL));
    AssignProviderParams(Query, CheckAgency);
    LogQueryStart(Query);
    LogQueryParams(Query);
    try {
        OpenQuery(Query, AllowCancel);
    } catch (const std::exception &e) {
        LogMessage(ClassName() + QStringLiteral(".ProcessMasterQuery Error: ") + QString::fromUtf8(e.what()), 0);
        throw;
    }
    LogQueryExecutionTime(Query);
    try {
        const Misc::ParseStr exclude = ColumnList(ServerSQL::SplitList(ExcludeCols.toUpper()));
        // Declared outside the loop, so the same array serves the whole result.
        DatasetProcs::IntArray map;
        qint64 rowNo = 0, taken = 0;
        for (TQueryResultDataSet &rows = *Query.Rows(); !rows.Eof(); rows.Next()) {
            ++rowNo;
            if (FirstRow > 0 && rowNo < FirstRow)
                continue;
            // rowNo counts rows read and taken counts rows copied, so TopRows is measured from
            // FirstRow on.
            if ((LastRow > 0 && rowNo > LastRow) || (TopRows > 0 && taken >= TopRows))
                break;
            DatasetProcs::CopyDatasetRecord(rows, Target, exclude, QString(), QString(), true, false, map);
            ++taken;
            if (AllowCancel)
                CheckCancelQuery(Target.RecordCount());
        }
        if (AllowCancel)
            CheckCancelQuery(Target.RecordCount(), true);
    } catch (...) {
        // Closes the query when a copy fails or the user cancels, so it can be used again.
        Query.Close();
        throw;
    }
    Query.Close();
    Target.First();
}

void TdmBaseDSProvider::ProcessSubQuery(TModuleQuery &Query, TClientDataSet &ParentTarget, bool AllowCancel,
                                        bool UseCheckAddRecord, const QString &ExcludeCols, const QString &KeyField,
                                        const QString &NestedFieldName, const QString &SQL)
{
    if (!SQL.isEmpty())
        Query.SetSQL(ExpandMacros(SQL));
    AssignProviderParams(Query, true);
    LogQueryStart(Query);
    LogQueryParams(Query);
    OpenQuery(Query, AllowCancel);
    LogQueryExecutionTime(Query);
    // FindKey searches by the current index. An index the caller has already set is kept, so it
    // has to fit a search by KeyField alone.
    if (ParentTarget.IndexFieldNames().isEmpty())
        ParentTarget.SetIndexFieldNames(KeyField);
    try {
        const Misc::ParseStr exclude = ColumnList(ServerSQL::SplitList(ExcludeCols.toUpper()));
        DatasetProcs::IntArray parentMap, childMap;
        TField *nestedField = ParentTarget.FieldByName(NestedFieldName);
        QVariant lastKey;
        // The flag is needed beside lastKey: a null key in the first row could equal the still
        // empty lastKey, and the lookup would be skipped.
        bool first = true;
        const QString prefix = NestedFieldName.left(5);
        for (TQueryResultDataSet &rows = *Query.Rows(); !rows.Eof(); rows.Next()) {
            // A select made by GenerateFieldList carries the key under its five-letter alias,
            // which is why the prefix goes along.
            TField *keyField = FindSourceField(rows, prefix, KeyField);
            if (!keyField)
                throw Exception(QStringLiteral("ProcessSubQuery: Key Field Not Found: ") + KeyField);
            const QVariant key = keyField->Value();
            // Rows come ordered by the key: the parent is looked up once per key.
            if (first || key != lastKey) {
                first = false;
                lastKey = key;
                bool found;
                if (UseCheckAddRecord)
                    found = CheckAddRecord(rows, ParentTarget, true, ExcludeCols, KeyField, parentMap, prefix);
                else
                    found = ParentTarget.FindKey({key});
                // A child row whose parent is missing stops the whole query instead of being
                // dropped.
                if (!found)
                    throw Exception(QStringLiteral("ProcessSubQuery: TargetCDS: Key Not Found"));
            }
            // The nested dataset belongs to the parent's current row, so it is taken after the
            // lookup has moved the cursor.
            TClientDataSet *nested = static_cast<TDataSetField *>(nestedField)->NestedDataSet();
            DatasetProcs::CopyDatasetRecord(rows, *nested, exclude, QString(), prefix, true, false, childMap);
            if (AllowCancel)
                CheckCancelQuery(ParentTarget.RecordCount());
        }
        if (AllowCancel)
            CheckCancelQuery(ParentTarget.RecordCount(), true);
    } catch (...) {
        Query.Close();
        throw;
    }
    Query.Close();
}

// Builds a select from Target's fields and runs it on DetailQuery. When KeyParam is named but null
// in the request, nothing runs and Target stays as it is. The query is closed again on return, so
// several details can be loaded one after another.
void TdmBaseDSProvider::RunDetailQuery(TClientDataSet &Target, const QString &TableName, const QString &TableAlias,
                                       const QString &KeyField, const QString &KeyParam, const QString &ExcludeFields,
                                       const QString &ExtraWhere, const QString &OrderBy, bool CheckAgency)
{
    if (!KeyParam.isEmpty() && IsParamNull(KeyParam))
        return;
    QString sql;
    BuildSelectSQL(TableName, TableAlias, KeyField, KeyParam, CheckAgency, Target, ExcludeFields, QString(), QString(),
                   ExtraWhere, OrderBy, sql);
    // CheckAgency and ExcludeFields must be the values the select was built with, so that the
    // agency parameter is bound and the copy skips the same columns.
    ProcessMasterQuery(DetailQuery, Target, CheckAgency, 0, 0, 0, false, ExcludeFields, sql);
}

// Loads the child rows for the parents already present in ParentDataset. The select lists the
// child's own fields, so ParentKeyField has to be a field of both datasets and must not be
// excluded, or ProcessSubQuery cannot find the key.
void TdmBaseDSProvider::RunChildQuery(TClientDataSet &ParentDataset, const QString &NestedFieldName,
                                      const QString &TableName, const QString &TableAlias,
                                      const QString &ParentKeyField, const QString &KeyParam,
                                      const QString &ExtraWhere, const QString &ExcludeFields)
{
    if (!KeyParam.isEmpty() && IsParamNull(KeyParam))
        return;
    const QString prefix = TableAlias.isEmpty() ? QString() : TableAlias + QLatin1Char('.');
    QString sql;
    // The agency condition is always included here, matching ProcessSubQuery, which binds with the
    // check on. Ordering by the key gives the once-per-parent lookup its grouped rows.
    BuildSelectSQL(TableName, TableAlias, ParentKeyField, KeyParam, true, ParentDataset, ExcludeFields, QString(),
                   QString(), ExtraWhere, prefix + ParentKeyField, sql, NestedFieldName);
    ProcessSubQuery(DetailQuery, ParentDataset, false, false, ExcludeFields, ParentKeyField, NestedFieldName, sql);
}

// Unlike ProcessMasterQuery, it takes the SQL without expanding macros and leaves MainQuery open
// for the caller to read. DoAfterGetRecords closes it at the end of the request.
TModuleQuery &TdmBaseDSProvider::RunMainQuery(const QString &SQL)
{
    MainQuery.SetSQL(SQL);
    AssignProviderParams(MainQuery, true);
    LogQueryStart(MainQuery);
    LogQueryParams(MainQuery);
    RunQueryCancel(MainQuery, false, QStringLiteral("Running Query"), QStringLiteral("Cancel Query"));
    LogQueryExecutionTime(MainQuery);
    return MainQuery;
}
