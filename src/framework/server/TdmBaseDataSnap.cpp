/*
 * Runs a module's queries against the TBaseDatabaseDataModule given to SetDatabaseDM: it holds the
 * connection, opens and ends transactions, fills parameters, checks agency links, executes or
 * opens statements and logs them. Connection use is counted, so nested grabs share one database
 * grab, and a started transaction holds its own until commit or rollback. Statements find their
 * transaction through QueryTransaction, and inserts and updates have their links checked before
 * they run. The logging methods share m_logQueryMsg and m_queryTimer, so they go in the order
 * LogQueryStart, LogQueryParams, run, LogQueryExecutionTime.
 */
#include "framework/server/TdmBaseDataSnap.h"

#include <optional>
#include "database/session/BaseDatabaseDM.h"
#include "foundation/log/DebugLog.h"
#include "foundation/log/LogStopwatch.h"
#include "foundation/text/TextMemo.h"
#include "framework/server/TCancellableQuery.h"
#include "platform/sql/ESqlError.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"
#include <QRegularExpression>
#include <chrono>
#include <cxxabi.h>
#include <optional>
#include <typeinfo>

TdmBaseDataSnap::TdmBaseDataSnap() : m_veskoFieldDefs(std::make_unique<TVeskoFieldDefs>())
{
    // Started here so elapsed() is valid from the first CheckCancelQuery; unforced checks in the
    // first six seconds therefore ask nobody.
    m_lastCancelCheck.start();
}

TdmBaseDataSnap::~TdmBaseDataSnap()
{
    // Errors are logged and not passed on, because an exception that leaves a destructor ends the
    // program.
    try {
        m_veskoFieldDefs.reset();
    } catch (const std::exception &e) {
        LogMessage(ClassName() + QStringLiteral(".Destroy, Error Freeing fVeskoFieldDefs: ") + QString::fromUtf8(e.what()), 2);
    }
    // One open grab, such as the one SetDatabaseDM takes with AutoConnectDatabase, is given back
    // here. UnbindQueries then runs as this class's version, since the descendants' parts, with
    // their queries, are already destroyed.
    if (m_databaseConnectionCount == 1) {
        try {
            ReleaseDatabaseConnection(Name() + QStringLiteral(":Destroy"));
        } catch (const std::exception &e) {
            LogMessage(ClassName() + QStringLiteral(".Destroy Error: ") + QString::fromUtf8(e.what()), 2);
        }
    } else if (m_databaseConnectionCount > 1) {
        LogMessage(QStringLiteral("TdmBaseDataSnap.Destroy: fDatabaseConnectionCount>1"), 2);
    }
}

QString TdmBaseDataSnap::ClassName() const
{
    // Kept per dynamic type: during construction and destruction the type
    // is a base's, and log lines name the class of that moment.
    const std::type_info &type = typeid(*this);
    // The address is enough as a key: two type objects for one class would at worst cost another
    // demangling, not a wrong name.
    if (m_classType == &type)
        return m_className;
    int status = 0;
    const char *mangled = type.name();
    char *plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && plain ? plain : mangled);
    // __cxa_demangle returns a malloc'ed buffer, or null on failure, and free accepts both. The
    // text was copied into name before this.
    std::free(plain);
    // Drops the namespace: "app::TdmOrders" has its last colon at index 4, so the name kept is
    // "TdmOrders".
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    m_className = colon >= 0 ? name.mid(colon + 1) : name;
    m_classType = &type;
    return m_className;
}

QString TdmBaseDataSnap::Name() const
{
    // An explicitly set name wins. Otherwise the class name serves without its leading T, so
    // "TdmOrders" gives "dmOrders".
    if (!m_name.isEmpty())
        return m_name;
    // Asked for every logged statement: the class name's text is kept.
    return TextMemo::Of(ClassName(), [](const QString &c) { return c.startsWith(QLatin1Char('T')) ? c.mid(1) : c; });
}

TBaseDatabaseDataModule &TdmBaseDataSnap::DatabaseDM() const
{
    if (!m_dataModule)
        throw Exception(QStringLiteral("Database DataModule Not Assigned"));
    return *m_dataModule;
}

void TdmBaseDataSnap::SetDatabaseDM(TBaseDatabaseDataModule *Value)
{
    const QString action = Name() + QStringLiteral(":SetDataModule");
    if (Value) {
        m_dataModule = Value;
        // With AutoConnectDatabase the module holds one grab from now on, so later grabs only
        // raise the count and the queries stay bound between them.
        if (AutoConnectDatabase)
            GrabDatabaseConnection(action);
    } else if (AutoConnectDatabase && m_databaseConnectionCount > 0) {
        // A null Value gives back one grab but leaves m_dataModule set, because
        // ReleaseDatabaseConnection reaches the connection through it.
        ReleaseDatabaseConnection(action);
    }
}

bool TdmBaseDataSnap::DatabaseConnected() const
{
    // Answers false when no data module is assigned, where DatabaseDM() would throw.
    return m_dataModule && m_dataModule->Connected();
}

QString TdmBaseDataSnap::DatabasePath() const
{
    return DatabaseDM().DatabasePath();
}

void TdmBaseDataSnap::GrabDatabaseConnection(const QString &Action)
{
    // Several per saved record, mostly dropped unread: made when read.
    LogDeferred([name = ClassName(), Action] {
        return name + QStringLiteral(".GrabDatabaseConnection Transaction Action: ") + Action;
    }, 0);
    // The first grab takes the real connection and then binds the queries, which need it. The
    // count becomes 1 after both have returned, so a grab that throws in the data module leaves it
    // at 0 and the next call tries again.
    if (m_databaseConnectionCount < 1) {
        DatabaseDM().GrabDatabaseConnection(Action);
        BindQueries();
        m_databaseConnectionCount = 1;
    } else {
        ++m_databaseConnectionCount;
    }
}

void TdmBaseDataSnap::ReleaseDatabaseConnection(const QString &Action)
{
    Q_UNUSED(Action);
    // An inner release only lowers the count: after two grabs the first release goes from 2 to 1
    // and the queries stay bound.
    if (m_databaseConnectionCount >= 2) {
        --m_databaseConnectionCount;
    } else if (m_databaseConnectionCount == 1) {
        // The count drops first, so an error below does not lead to a second release of the same
        // grab. Queries are unbound while the connection is still held, since their prepared
        // statements belong to it.
        m_databaseConnectionCount = 0;
        UnbindQueries();
        DatabaseDM().ReleaseDatabaseConnection(false);
    } else {
        // A release without a matching grab is a caller's error and is raised, so the count never
        // goes below 0.
        throw Exception(ClassName() + QStringLiteral(".ReleaseDatabaseConnection: DatabaseConnectionCount=0"));
    }
}

void TdmBaseDataSnap::UnbindQueries()
{
    // Descendants with queries of their own override this to unprepare them too; it runs just
    // before the connection is given back.
    MainQuery.Unprepare();
    UpdateBlobQuery.Unprepare();
}

bool TdmBaseDataSnap::NotifyQueryStatus(const QString &Msg, int Progress)
{
    // The result true means cancel. A status channel to the client is asked first, then the local
    // callback; with neither, nothing can cancel and the answer is false.
    if (m_statusChannel) {
        LogMessage(QStringLiteral("QueryStatus Callback: %1 %2").arg(Msg).arg(Progress), 0);
        std::future<bool> answer = m_statusChannel->Send(QueryStatusText::Compose(Msg, Progress));
        // The wait is bounded so a client that has gone away cannot hold the query forever: no
        // answer within QueryStatusTimeoutMs counts as a cancel.
        if (answer.wait_for(std::chrono::milliseconds(QueryStatusTimeoutMs)) != std::future_status::ready) {
            LogMessage(ClassName() + QStringLiteral(".NotifyQueryStatus: no answer from the client, query cancelled"), 1);
            return true;
        }
        return answer.get();
    }
    if (m_localCallback) {
        bool cancel = false;
        m_localCallback(Msg, Progress, cancel);
        return cancel;
    }
    if (Progress != 0)
        LogMessage(QStringLiteral("QueryStatus No Callback: %1 %2").arg(Msg).arg(Progress), 0);
    return false;
}

void TdmBaseDataSnap::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    // The list is named after its table (TVeskoFieldDefs::Name falls back to it).
    Q_UNUSED(FieldDefs);
}

void TdmBaseDataSnap::ResetVeskoFieldDefs()
{
    // A fresh list keeps no stale children or statements.
    m_veskoFieldDefs = std::make_unique<TVeskoFieldDefs>();
}

qint64 TdmBaseDataSnap::DoGetNewRecNo()
{
    return DatabaseDM().GetGeneratorValue(GetGeneratorName(), 1);
}

QString TdmBaseDataSnap::GetGeneratorName() { return VeskoFieldDefs().GeneratorName; }
QString TdmBaseDataSnap::GetTableName() { return VeskoFieldDefs().TableName; }
QString TdmBaseDataSnap::GetTableAlias() { return VeskoFieldDefs().TableAlias; }
QString TdmBaseDataSnap::GetPrimaryKeyFields() { return VeskoFieldDefs().GetPrimaryKeyFields(); }
QString TdmBaseDataSnap::GetExcludeCols() { return GetParamAsString(QStringLiteral("excludeCols")); }

void TdmBaseDataSnap::LogMessage(const QString &Msg, int Priority) const
{
    if (Msg.isEmpty())
        return;
    // The data module's log is preferred; before one is assigned, messages go straight to
    // DebugLog, so logging works at any stage of the module's life.
    if (m_dataModule)
        m_dataModule->LogMessage(Msg, Priority);
    else
        DebugLog().AddPriority(Msg, Priority);
}

void TdmBaseDataSnap::LogMaskedMessage(const QString &MaskedMsg, int Priority) const
{
    if (MaskedMsg.isEmpty())
        return;
    // Same routing as LogMessage, for text whose masking is already done, such as the line from
    // MaskedStartLine.
    if (m_dataModule)
        m_dataModule->LogMaskedMessage(MaskedMsg, Priority);
    else
        DebugLog().AddMaskedPriority(MaskedMsg, Priority);
}

bool TdmBaseDataSnap::LogKeeps(int Priority)
{
    return DebugLog().Keeps(Priority);
}

template <class TBuild>
void TdmBaseDataSnap::LogDeferred(TBuild Build, int Priority) const
{
    // Build may run long after this call, so callers capture copies and not references to locals.
    // The log mark is taken now, from the data module of this moment.
    if (DebugLog().Keeps(Priority))
        DebugLog().AddDeferredPriority(std::move(Build), Priority, m_dataModule ? m_dataModule->LogMark() : QString());
}

void TdmBaseDataSnap::StartDBTransaction(const QString &Action, TSqlIsolation Isolation)
{
    // The transaction's own grab keeps the connection until CommitDBTransaction or
    // RollbackDBTransaction gives it back, so each start needs exactly one of them.
    GrabDatabaseConnection(Action);
    // Links remembered from earlier work do not count for the new transaction; they are looked up
    // again.
    m_agencyLinks.Forget();
    try {
        DatabaseDM().StartDBTransaction(true, Action, Isolation);
    } catch (...) {
        // No transaction was opened, so no commit or rollback will follow to give the grab back.
        ReleaseDatabaseConnection(Action);
        throw;
    }
}

void TdmBaseDataSnap::CommitDBTransaction(const QString &Action)
{
    try {
        DatabaseDM().CommitDBTransaction();
    } catch (...) {
        // The grab goes back even when the commit fails; a commit that throws has therefore
        // already done its release.
        ReleaseDatabaseConnection(Action);
        throw;
    }
    ReleaseDatabaseConnection(Action);
}

void TdmBaseDataSnap::RollbackDBTransaction(const QString &Action)
{
    try {
        DatabaseDM().RollbackDBTransaction();
    } catch (...) {
        // As with a commit, the grab is released on both paths and the error still reaches the
        // caller.
        ReleaseDatabaseConnection(Action);
        throw;
    }
    ReleaseDatabaseConnection(Action);
}

bool TdmBaseDataSnap::IsColumnExcluded(const QString &Name) const
{
    auto listed = [&](const QStringList &list) {
        for (const QString &n : list)
            if (n.compare(Name.trimmed(), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // A filled IncludeCols admits just its own names, and ExcludeCols is applied after it. With
    // IncludeCols A,B and ExcludeCols B, column A stays while B and C are excluded. Case is
    // ignored, but only Name is trimmed, so list entries must carry no blanks.
    if (!IncludeCols.isEmpty() && !listed(IncludeCols))
        return true;
    return listed(ExcludeCols);
}

TSqlTransaction &TdmBaseDataSnap::LookupTransaction(const QString &Action)
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    // Inside a transaction the lookup uses the read-write one, so it sees rows this transaction
    // has written but not yet committed.
    TSqlTransaction *t = dm.InTransaction() ? dm.ReadWriteTransaction() : dm.ReadOnlyTransaction();
    if (!t)
        throw Exception(ClassName() + QStringLiteral(": ") + Action + QStringLiteral(" has no transaction"));
    return *t;
}

TSqlTransaction &TdmBaseDataSnap::QueryTransaction(const TModuleQuery &Query)
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    TSqlTransaction *t = nullptr;
    // A writing query asks for the read-write transaction even when InTransaction() is false; a
    // reading one joins it only while it is open, to see its uncommitted rows. The read-only
    // transaction serves when neither gave one.
    if (Query.Writes || dm.InTransaction())
        t = dm.ReadWriteTransaction();
    if (!t)
        t = dm.ReadOnlyTransaction();
    if (!t)
        throw Exception(ClassName() + QStringLiteral(": ") + Query.Name + QStringLiteral(" has no transaction"));
    return *t;
}

void TdmBaseDataSnap::RequireAgencyRow(TSqlTransaction &T, const QString &Table, const QString &KeyColumn, qint64 Key,
                                       const QString &NotFound)
{
    // A key of 0 or below names no row, so there is nothing to check.
    if (Key <= 0)
        return;
    // Table and KeyColumn become part of the statement text, as names cannot be bound, so they
    // must come from code. The key and the agency are bound as values.
    const QString sql = QStringLiteral("select 1 from %1 where %2=:KeyValue and Agency_LinkNo=:AgencyNo").arg(Table, KeyColumn);
    if (T.SelectRows(sql, {{QStringLiteral("KeyValue"), Key}, {QStringLiteral("AgencyNo"), DatabaseDM().AgencyNo()}})
            .isEmpty())
        throw Exception(NotFound);
}

namespace
{
// Inserts and updates: the statements that write links.
bool WritesRows(const QString &Sql)
{
    // Judges by the first word after leading blanks, in either case. A delete gives false, as it
    // stores no link.
    const QStringView text = QStringView(Sql).trimmed();
    return text.startsWith(u"insert", Qt::CaseInsensitive) || text.startsWith(u"update", Qt::CaseInsensitive);
}
} // namespace

void TdmBaseDataSnap::RequireAgencyLink(TSqlTransaction &T, const TAgencyLinks::TTarget &Target, const QVariant &Value)
{
    // Null stores no link, so it needs no row of the agency.
    if (Value.isNull())
        return;
    bool ok = false;
    const qint64 key = Value.toLongLong(&ok);
    // A key this session drew names a row of its agency or none yet (a new
    // invoice's bookings, a new payment's lines): nothing to look up.
    if (ok && !DatabaseDM().DrewGeneratorKey(Target.Generator, key))
        m_agencyLinks.Require(T, Target, key, DatabaseDM().AgencyNo(),
                              [this](const QString &Sql) { return ExpandMacros(Sql); });
}

void TdmBaseDataSnap::RequireAgencyLinks(const TModuleQuery &Query, TSqlTransaction &T,
                                         const QList<QVariantList> *Rows)
{
    // The same statement runs row after row: its links are found once.
    // Queries made for one call come and go: the memory is bounded.
    constexpr qsizetype kMostQueries = 256;
    // At 256 remembered queries a new one empties the whole map, which costs just one more search
    // per query. This happens before the reference below is taken, as clearing would leave it
    // dangling.
    if (m_linkParams.size() >= kMostQueries && !m_linkParams.contains(&Query))
        m_linkParams.clear();
    TLinkParams &links = m_linkParams[&Query];
    // The map is keyed by the query's address, so a changed text or a new query at an old address
    // must be noticed. Comparing buffer pointers is enough: links.Sql shares the QString buffer
    // and keeps it alive, so its address cannot come back with other text.
    if (links.Sql.constData() != Query.SQL().constData() || links.Sql.size() != Query.SQL().size()) {
        links.Links.clear();
        const QString table = TAgencyLinks::WrittenTable(Query.SQL());
        const QStringList &names = Query.ParamNames();
        // The position is stored, not the name, so a row in Rows must list its values in
        // ParamNames() order.
        for (int i = 0; i < names.size(); ++i)
            if (const TAgencyLinks::TTarget *target = TAgencyLinks::Of(names[i], table))
                links.Links.emplace_back(i, target);
        links.Sql = Query.SQL();
    }
    for (const auto &[i, target] : links.Links) {
        // Without Rows the query's current values are checked; with Rows every row of the batch is
        // checked before the caller runs it.
        if (!Rows)
            RequireAgencyLink(T, *target, Query.ValueAt(i));
        else
            for (const QVariantList &row : *Rows)
                RequireAgencyLink(T, *target, row.at(i));
    }
}

void TdmBaseDataSnap::RequireAgencyLinks(TSqlTransaction &T, const QString &Sql, const QVariantMap &Params)
{
    if (!WritesRows(Sql))
        return;
    const QString table = TextMemo::Of(Sql, &TAgencyLinks::WrittenTable);
    // The variant for plain SQL with named values: map keys may come in any case, so they are
    // upper-cased before the target is looked up.
    for (auto it = Params.cbegin(); it != Params.cend(); ++it)
        if (const TAgencyLinks::TTarget *target = TAgencyLinks::Of(TextMemo::Upper(it.key()), table))
            RequireAgencyLink(T, *target, it.value());
}

void TdmBaseDataSnap::AssignQueryParams(TModuleQuery &Query, const TParams *Params, bool CheckAgency)
{
    for (const QString &n : Query.ParamNames()) {
        // Params comes first, even with a null value, and GeneratedParams fills what it lacks. A
        // name found in neither keeps the value it had, which matters when a query is reused.
        if (Params) {
            if (const TParam *p = Params->FindParam(n)) {
                Query.SetParam(n, p->IsNull() ? QVariant() : p->Value());
                continue;
            }
        }
        const auto g = GeneratedParams.constFind(n);
        if (g != GeneratedParams.constEnd())
            Query.SetParam(n, *g);
    }
    // Last, so a client-sent AgencyNo never stands for the session's agency.
    const bool hasAgency = SetAgencyParam(Query);
    // Refused on every engine: a query that only logged here would read or
    // write other agencies' rows.
    if (CheckAgency && !hasAgency)
        throw Exception(QStringLiteral("AgencyNo parameter not included in SQL"));
}

void TdmBaseDataSnap::LogQueryStart(const TModuleQuery &Query, const QString &Title)
{
    if (!Query.SQL().isEmpty()) {
        // A row-by-row apply logs the same text for every row: masked once.
        const QString line = Query.MaskedStartLine(Title.isEmpty() ? Name() : QString(), Title);
        LogMaskedMessage(line, 0);
        m_logQueryMsg = line;
        // The length of the bare start line is kept so LogQueryParams can cut off what was added
        // after it.
        m_logQueryStartSize = line.size();
    }
    // Started even when the SQL is empty, since CheckCancelQuery also reports progress from this
    // timer.
    m_queryTimer.start();
}

namespace {
QString ParamsLine(const QString &QueryName, const QStringList &names, const QVariantList &values,
                   const QString &MaskNames)
{
    // Masks are upper-cased and trimmed to match the parameter names: "Pin, code" hides PIN and
    // CODE.
    QStringList masks;
    for (const QString &m : MaskNames.toUpper().split(QLatin1Char(','), Qt::SkipEmptyParts))
        masks << m.trimmed();
    // One line per saved row: built in one buffer.
    QString line;
    line.reserve(QueryName.size() + 12 + names.size() * 32);
    line += QueryName;
    line += QLatin1StringView(" [Params] ");
    bool first = true;
    for (int i = 0; i < names.size(); ++i) {
        const QString &n = names[i];
        if (!first)
            line += QLatin1StringView(", ");
        first = false;
        const QVariant &v = values.at(i);
        line += n;
        // The mask is tested before null, so a masked parameter does not even show whether it was
        // filled. A line reads like "Q [Params] ID=5, NOTE=<NULL>, PIN=<XXXX>".
        if (!masks.isEmpty() && masks.contains(n))
            line += QLatin1StringView("=<XXXX>");
        else if (v.isNull())
            line += QLatin1StringView("=<NULL>");
        else if (v.typeId() == QMetaType::QByteArray) {
            // Binary values are logged by their size, as in "DATA BlobSize=2048", so no content
            // reaches the log.
            line += QLatin1StringView(" BlobSize=");
            line += QString::number(v.toByteArray().size());
        } else if (v.typeId() == QMetaType::QString) {
            line += QLatin1Char('=');
            // Reads the string inside the variant without a copy; the cast is valid because the
            // type was tested just above.
            line += *static_cast<const QString *>(v.constData());
        } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
            line += QLatin1Char('=');
            line += QString::number(v.toLongLong());
        } else {
            line += QLatin1Char('=');
            line += v.toString();
        }
    }
    return line;
}

QString ParamsLine(const TModuleQuery &Query, const QString &MaskNames)
{
    return ParamsLine(Query.Name, Query.ParamNames(), Query.ValueList(), MaskNames);
}
}

void TdmBaseDataSnap::LogQueryParams(const TModuleQuery &Query, const QString &MaskNames)
{
    LogQueryParams(Query, Query.ValueList(), MaskNames);
}

void TdmBaseDataSnap::LogQueryParams(const TModuleQuery &Query, const QVariantList &Values, const QString &MaskNames)
{
    // Cleared before the early return, so a query without parameters does not inherit the pending
    // state of the one before.
    m_logParamsPending = false;
    if (Query.ParamNames().isEmpty() || !LogKeeps(1))
        return;
    // Rows logged under one start line (a batch) keep only the last values
    // for a [Slow] line, built only if the query turns out slow.
    m_logQueryMsg.truncate(m_logQueryStartSize);
    // Just a marker: LogQueryExecutionTime reads the values from the query itself, so they must
    // not be changed before it is called.
    m_logParamsPending = true;
    m_logParamsMasks = MaskNames;
    if (!LogKeeps(0))
        return;
    // A line per saved row that is mostly dropped unread: made when read,
    // from the values as they are now.
    LogDeferred([name = Query.Name, names = Query.ParamNames(), values = Values, MaskNames] {
        return ParamsLine(name, names, values, MaskNames);
    }, 0);
}

void TdmBaseDataSnap::LogQueryExecutionTime(const TModuleQuery &Query)
{
    const qint64 ms = m_queryTimer.isValid() ? m_queryTimer.elapsed() : 0;
    const bool slow = ms > TLogStopwatch::SlowQueryMs;
    // A slow query is logged at priority 1 with its start text and parameters, since the priority
    // 0 lines with the same content may have been dropped.
    if (slow && LogKeeps(1)) {
        const QString secs = QString::number(double(ms) / 1000.0, 'f', 2);
        const QString eof = Query.Eof() ? QStringLiteral("True") : QStringLiteral("False");
        if (m_logParamsPending)
            m_logQueryMsg += QStringLiteral("\r\n") + ParamsLine(Query, m_logParamsMasks);
        LogMessage(QStringLiteral("%1\r\n[Execution Time] [Slow] %2, [EOF] %3, SQL Hash = %4\r\n")
                       .arg(m_logQueryMsg, secs, eof, Query.SqlHash()),
                   1);
    } else if (!slow && LogKeeps(0)) {
        // One line per executed statement, mostly dropped unread: made when read.
        LogDeferred(
            [ms, eof = Query.Eof(), hash = Query.SqlHash()] {
                QString line;
                line.reserve(64 + hash.size());
                line += QLatin1StringView("[Execution Time] ");
                line += QString::number(double(ms) / 1000.0, 'f', 2);
                line += QLatin1StringView(", [EOF] ");
                line += eof ? QLatin1StringView("True") : QLatin1StringView("False");
                line += QLatin1StringView(", SQL Hash = ");
                line += hash;
                return line;
            },
            0);
    }
    m_logParamsPending = false;
    // Emptied so a later timing without its own LogQueryStart does not show this query's text.
    m_logQueryMsg.clear();
}

namespace {
// The definitions' types by column name for one result. A wide result asks
// for every column: past a few, one pass over the definitions into a table
// replaces a search of all of them per column. The first match wins as in
// TVeskoFieldDefs::FindField (the list's own fields, then each nested
// table's in order); a name outside plain ASCII takes FindField itself.
class TColumnTypes
{
public:
    // Keeps a reference, so the definitions must outlive this object and stay unchanged once the
    // table is built.
    explicit TColumnTypes(const TVeskoFieldDefs &Defs) : m_defs(Defs) {}

    TFieldType Of(const QString &Column)
    {
        // The first three columns use FindField; the fourth builds the table, which then serves
        // the rest.
        if (++m_asked > 3 && !m_built)
            Build();
        if (!m_built || !m_plain || !Plain(Column)) {
            const TVeskoFieldDef *d = m_defs.FindField(Column);
            return d ? d->DataType : ftUnknown;
        }
        // Starts at the slot of the hash and steps on past other names, wrapping at the end. An
        // empty slot means the name is unknown; the table is at most half full, so one is always
        // reached.
        for (size_t at = Hash(Column) & m_mask;; at = (at + 1) & m_mask) {
            const TVeskoFieldDef *d = m_slots[at];
            if (!d)
                return ftUnknown;
            if (Same(d->Name, Column))
                return d->DataType;
        }
    }

private:
    static bool Plain(const QString &Name)
    {
        for (QChar c : Name)
            if (c.unicode() > 127)
                return false;
        return true;
    }
    static char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }
    static size_t Hash(const QString &Name)
    {
        // Hashes the lower-cased characters, as Same compares them: names differing just in case
        // must start at the same slot or the search would miss them.
        size_t h = 14695981039346656037ull;
        for (QChar c : Name)
            h = (h ^ Lower(c.unicode())) * 1099511628211ull;
        return h;
    }
    static bool Same(const QString &A, const QString &B)
    {
        if (A.size() != B.size())
            return false;
        for (qsizetype i = 0; i < A.size(); ++i)
            if (Lower(A[i].unicode()) != Lower(B[i].unicode()))
                return false;
        return true;
    }
    static void Collect(const TVeskoFieldDefs &Defs, std::vector<const TVeskoFieldDef *> &Out)
    {
        // Puts a list's own fields before those of its nested tables. Build keeps the first of
        // equal names, so this order decides which definition wins.
        for (int i = 0; i < Defs.Count(); ++i)
            Out.push_back(Defs.Items(i));
        for (int i = 0; i < Defs.Count(); ++i)
            if (Defs.Items(i)->DataType == ftDataSet && Defs.Items(i)->ChildDefs())
                Collect(*Defs.Items(i)->ChildDefs(), Out);
    }
    void Build()
    {
        m_built = true;
        std::vector<const TVeskoFieldDef *> defs;
        Collect(m_defs, defs);
        // A power of two lets m_mask replace a division, and twice the number of definitions keeps
        // slots empty for the search to stop at. Twenty definitions need 40, so the size goes 16,
        // 32, 64.
        size_t size = 16;
        while (size < defs.size() * 2)
            size *= 2;
        m_slots.assign(size, nullptr);
        m_mask = size - 1;
        for (const TVeskoFieldDef *d : defs) {
            if (!Plain(d->Name)) {
                // One definition outside plain ASCII sends every lookup to FindField, because the
                // table folds case for A to Z only. m_built stays true, so the build is not tried
                // again.
                m_plain = false;
                return;
            }
            size_t at = Hash(d->Name) & m_mask;
            while (m_slots[at] && !Same(m_slots[at]->Name, d->Name))
                at = (at + 1) & m_mask;
            if (!m_slots[at])
                m_slots[at] = d;
        }
    }

    const TVeskoFieldDefs &m_defs;
    std::vector<const TVeskoFieldDef *> m_slots;
    size_t m_mask = 0;
    int m_asked = 0;
    bool m_built = false;
    bool m_plain = true;
};
}

void TdmBaseDataSnap::OpenQuery(TModuleQuery &Query, bool AllowCancel)
{
    if (AllowCancel) {
        LogMessage(QStringLiteral("CanCancel=True"), 0);
        RunQueryCancel(Query, false, QStringLiteral("Running Query"), QStringLiteral("Cancel Query"));
        return;
    }
    TSqlStatement &st = Query.Bind(QueryTransaction(Query));
    TColumnTypes types(*m_veskoFieldDefs);
    // The lambda refers to the local types, so it must not be called after this method returns.
    Query.SetRows(std::make_unique<TQueryResultDataSet>(st.Open(), [&types](const QString &c) { return types.Of(c); }));
}

namespace {
// The engine refused a text for its length (Firebird "string right
// truncation ... expected length 40", PostgreSQL 22001 "value too long for
// type character varying(40)"). Neither names the column: the first value
// of the statement that is too long is the one.
std::optional<ESqlError> ValueTooLongError(const QStringList &Names, const QVariantList &Values, const ESqlError &E)
{
    // Told once, from the values of the row that failed: a held row's error
    // reaches the catch of whatever statement ran it.
    if (!E.EngineText())
        return std::nullopt;
    // Engines report this differently, so the SQLSTATE, the error codes and the message text are
    // each tried, and one match is enough.
    const bool truncation = E.SqlState() == QLatin1String("22001") || E.AllCodes().contains(335544914) ||
                            E.Message().contains(QLatin1String("string right truncation"), Qt::CaseInsensitive);
    if (!truncation)
        return std::nullopt;
    static const QRegularExpression limit(QStringLiteral("expected length (\\d+)|varying\\((\\d+)\\)|character\\((\\d+)\\)"));
    const QRegularExpressionMatch m = limit.match(E.Message());
    int max = 0;
    // Each form of the message fills its own group and the others convert to 0: "varying(40)"
    // gives 0 from group 1, then 40 from group 2. Without a number max stays 0 and the general
    // text is used.
    for (int i = 1; i <= 3 && m.hasMatch() && max == 0; ++i)
        max = m.captured(i).toInt();
    QString text = QStringLiteral("A value is too long for its field");
    if (max > 0) {
        for (int i = 0; i < Names.size() && i < Values.size(); ++i) {
            const QVariant &v = Values.at(i);
            // With a limit of 40 and texts of 12 and 52 characters, the second is named.
            if (v.typeId() == QMetaType::QString && v.toString().size() > max) {
                text = TdmBaseDataSnap::ValueTooLongMessage(Names.at(i), max);
                break;
            }
        }
    }
    // Only the text changes; the kind and codes are carried over, so callers that decide by them
    // still can.
    return ESqlError(text, E.Kind(), E.ErrorCode(), E.SqlState(), E.AllCodes());
}

void RaiseValueTooLong(const TModuleQuery &Query, const ESqlError &E)
{
    // Returns quietly when the error is of another kind, so callers follow this call with their
    // own rethrow.
    if (std::optional<ESqlError> tooLong = ValueTooLongError(Query.ParamNames(), Query.ValueList(), E))
        throw *tooLong;
}
}

void TdmBaseDataSnap::RaiseIfValueTooLong(const TModuleQuery &Query, const ESqlError &E)
{
    RaiseValueTooLong(Query, E);
}

qint64 TdmBaseDataSnap::ExecuteQuery(TModuleQuery &Query)
{
    try {
        TSqlTransaction &t = QueryTransaction(Query);
        // Links are checked before the statement is bound and run, so a refused link writes
        // nothing.
        if (WritesRows(Query.SQL()))
            RequireAgencyLinks(Query, t);
        return Query.Bind(t).Execute();
    } catch (const ESqlError &e) {
        RaiseValueTooLong(Query, e);
        throw;
    }
}

void TdmBaseDataSnap::ExecuteInsert(TModuleQuery &Query, const QString &FailText, TInsertError OnError)
{
    TSqlTransaction &t = QueryTransaction(Query);
    // With the statement log on, each row's lines stay next to its run, in
    // the module's own text.
    if (t.Connection().LogStatements()) {
        // ExecuteQuery checks the links itself, so this path skips the check below. A filled
        // FailText demands exactly one row; an empty one accepts whatever count comes back.
        const qint64 rows = ExecuteQuery(Query);
        if (!FailText.isEmpty() && rows != 1)
            throw Exception(FailText);
        return;
    }
    RequireAgencyLinks(Query, t);
    std::shared_ptr<TSqlStatement> st;
    try {
        st = Query.BindLeanInsert(t);
        // Without a lean form of the insert the query is bound in the ordinary way and its
        // statement shared.
        if (!st) {
            Query.Bind(t);
            st = Query.BoundStatement();
        }
        // When the transaction is not holding rows, the insert runs now and its error goes to the
        // caller directly; OnError is used for held rows alone.
        if (!t.Holding()) {
            const qint64 rows = st->Execute();
            if (!FailText.isEmpty() && rows != 1)
                throw Exception(FailText);
            return;
        }
    } catch (const ESqlError &e) {
        RaiseValueTooLong(Query, e);
        throw;
    }
    // The row may run after Query has been filled for the next one, so names and values are
    // copied, and the shared pointer keeps the statement alive until then.
    t.Hold(std::move(st), [names = Query.ParamNames(), values = Query.ValueList(), FailText,
                                    OnError = std::move(OnError)](qint64 Count, const ESqlError *E) {
        if (E) {
            // Reported as when the row ran on its own, from its own values.
            const std::optional<ESqlError> tooLong = ValueTooLongError(names, values, *E);
            // OnError may throw the caller's own message, which then wins. If it returns, the
            // too-long message is thrown when there is one.
            if (OnError)
                OnError(tooLong ? *tooLong : *E);
            if (tooLong)
                throw *tooLong;
            return;
        }
        if (!FailText.isEmpty() && Count != 1)
            throw Exception(FailText);
    });
}

qint64 TdmBaseDataSnap::RunQueryCancel(TModuleQuery &Query, bool IsExecute, const QString &StatusMsg,
                                       const QString &CancelMsg)
{
    TSqlStatement &st = Query.Bind(QueryTransaction(Query));
    TCancellableQuery worker(
        st, [this](const QString &m, int p) { return NotifyQueryStatus(m, p); },
        [this](const QString &m, int p) { LogMessage(m, p); }, ClassName());
    // A restart is allowed only for a query that writes nothing and runs outside a transaction,
    // where running it again cannot repeat or split a change.
    worker.SetRestartAfterCancel(!Query.Writes && !DatabaseDM().InTransaction());
    qint64 affected = 0;
    try {
        affected = worker.Run(IsExecute, StatusMsg, CancelMsg);
    } catch (const ECancelThreadException &) {
        LogMessage(QStringLiteral("Query Cancelled: ") + Query.Name, 0);
        // Passed on after logging, so the caller does not take a cancelled query for an empty
        // result.
        throw;
    }
    if (!IsExecute) {
        TColumnTypes types(*m_veskoFieldDefs);
        Query.SetRows(std::make_unique<TQueryResultDataSet>(*worker.Result(), worker.HasFirstRow(),
                                                            [&types](const QString &c) { return types.Of(c); }));
    }
    return IsExecute ? affected : 0;
}

void TdmBaseDataSnap::CheckCancelQuery(int Progress, bool Force, const QString &Msg)
{
    // Cheap enough to call for every row of a long loop: unless forced, the client is asked at
    // most about every six seconds.
    if (!Force && m_lastCancelCheck.elapsed() < 6000)
        return;
    // Without a progress figure the running time is sent as negative whole seconds: 12500 ms gives
    // -12. A positive number thus stays free for real progress.
    const int progress = Progress == 0 ? -int(m_queryTimer.isValid() ? m_queryTimer.elapsed() / 1000 : 0) : Progress;
    if (NotifyQueryStatus(Msg.isEmpty() ? QStringLiteral("Processing Query") : Msg, progress))
        throw ECancelQueryException(QStringLiteral("Query Processing Cancelled"));
    // Restarted after the answer, so time spent waiting for the client does not shorten the pause
    // before the next check.
    m_lastCancelCheck.restart();
}

