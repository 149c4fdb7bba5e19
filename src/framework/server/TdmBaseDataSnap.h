#pragma once
#include "foundation/text/ParseStr.h"
#include "foundation/dataset/VeskoFieldDefs.h"
#include "framework/server/ServerQueryExceptions.h"
#include "framework/server/TAgencyLinks.h"
#include "framework/server/TModuleQuery.h"
#include "framework/server/TQueryStatusCallback.h"
#include "platform/sql/SqlTypes.h"
#include <QDateTime>
#include <QHash>
#include <QElapsedTimer>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <typeinfo>

class TBaseDatabaseDataModule;
class TClientDataSet;
class TParams;
class TSqlTransaction;
class ESqlError;

// Keys of records travel as 64-bit numbers everywhere.
using RecNoArray = std::vector<qint64>;

// The base of every server data module: the module that owns the SQL of one
// business area. It borrows the session's connection for each operation
// (counted, so nested operations share one borrow), runs its statements with
// logging, timing and an optional cancel from the client, and offers the data
// routines its descendants build their reads and writes from.
//
// A descendant declares its table in CreateVeskoFieldDefs and answers the
// parameter getters; the dataset, update, query and provider bases below do
// the rest. One module instance serves one session and one call at a time.
class TdmBaseDataSnap
{
public:
    TdmBaseDataSnap();
    virtual ~TdmBaseDataSnap();
    TdmBaseDataSnap(const TdmBaseDataSnap &) = delete;
    TdmBaseDataSnap &operator=(const TdmBaseDataSnap &) = delete;

    // The run-time class name ("TdmServerGLBranch"), used in log lines.
    virtual QString ClassName() const;
    // The component name: the class name without its "T" unless set.
    QString Name() const;
    void SetName(const QString &Value) { m_name = Value; }

    // The session. Reading it unassigned raises "Database DataModule Not Assigned".
    TBaseDatabaseDataModule &DatabaseDM() const;
    bool HasDatabaseDM() const { return m_dataModule != nullptr; }
    virtual void SetDatabaseDM(TBaseDatabaseDataModule *Value);
    bool DatabaseConnected() const;
    QString DatabasePath() const;
    bool AutoConnectDatabase = false;
    bool DisableDebugMessages = false;
    // The hosting server, when the module runs in the application server.
    void *DSServer = nullptr;

    // Server methods every module has.
    void Initialize() { ++m_refCount; }
    void Finalize() { --m_refCount; }
    int RefCount() const { return m_refCount; }
    void GrabDatabaseConnection(const QString &Action);
    void ReleaseDatabaseConnection(const QString &Action);
    int DatabaseConnectionCount() const { return m_databaseConnectionCount; }
    qint64 GetNewRecNo() { return DoGetNewRecNo(); }
    QString GetExceptionMsg() const { return m_exceptionMsg; }
    qint64 GetExceptionSQLCode() const { return m_exceptionSQLCode; }
    void SetExceptionMsg(const QString &Value) { m_exceptionMsg = Value; }

    // Progress to the client. The in-process method is called directly; a
    // remote channel is waited on for at most QueryStatusTimeoutMs, and no
    // answer in that time counts as a cancel.
    void SetLocalQueryStatusCallback(TLocalQueryStatusCallbackMethod Method) { m_localCallback = std::move(Method); }
    void SetQueryStatusCallback(std::shared_ptr<TQueryStatusCallback> Channel) { m_statusChannel = std::move(Channel); }
    int QueryStatusTimeoutMs = 30000;
    // Returns whether the client asks to cancel.
    bool NotifyQueryStatus(const QString &Msg, int Progress);

    TVeskoFieldDefs &VeskoFieldDefs() { return *m_veskoFieldDefs; }
    const TVeskoFieldDefs &VeskoFieldDefs() const { return *m_veskoFieldDefs; }

    // The module's statements: MainQuery reads; UpdateBlobQuery writes.
    TModuleQuery MainQuery{QStringLiteral("MainQuery")};
    TModuleQuery UpdateBlobQuery{QStringLiteral("UpdateBlobQuery"), true};

    // Virtual operations descendants override.
    virtual void PrepareUpdateQueries() {}
    // Descendants declare their table here: TableName, TableAlias, the
    // fields (key with its generator, agency key), nested child lists. It is
    // called on an empty list (ResetVeskoFieldDefs empties it).
    virtual void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs);
    void ResetVeskoFieldDefs();
    virtual void CreateMainDataset() {}
    virtual QString GetParamAsString(const QString &Name) = 0;
    virtual int GetParamAsInteger(const QString &Name) = 0;
    virtual qint64 GetParamAsLargeInt(const QString &Name) = 0;
    virtual QDateTime GetParamAsDateTime(const QString &Name) = 0;
    virtual bool GetParamAsBoolean(const QString &Name) = 0;
    virtual double GetParamAsFloat(const QString &Name) = 0;
    virtual bool IsParamNull(const QString &Name) = 0;
    virtual qint64 DoGetNewRecNo();
    virtual QString GetGeneratorName();
    virtual QString GetTableName();
    virtual QString GetTableAlias();
    virtual QString GetPrimaryKeyFields();
    virtual QString GetExcludeCols();
    virtual QString ExpandMacros(const QString &SQL) = 0;
    // Runs Query and folds its rows into a nested dataset (master key, then
    // one "NestedField,KeyField" entry per child level).
    virtual void ProcessMasterDetailQuery(TModuleQuery &Query, TClientDataSet &Target, const QString &SQL,
                                          const QString &MasterKeyFields, const QStringList &Levels,
                                          const QString &ExcludeCols, bool Nested, bool AllowCancel,
                                          qint64 FirstRow, qint64 LastRow, qint64 TopRows, const TParams *Params,
                                          bool CheckAgency);

    // Logging through the session (or the process log without one).
    void LogMessage(const QString &Msg, int Priority) const;
    // For a text that has passed LogMasking::MaskSecrets already.
    void LogMaskedMessage(const QString &MaskedMsg, int Priority) const;
    // Whether the log keeps lines of this priority (skip building others).
    static bool LogKeeps(int Priority);
    // A line made by Build only when the log is read, after the session's mark.
    template <class TBuild>
    void LogDeferred(TBuild Build, int Priority) const;

    // Transactions: each write operation runs in the session's read-write
    // transaction named after it.
    void StartDBTransaction(const QString &Action, TSqlIsolation Isolation = TSqlIsolation::ReadCommitted);
    void CommitDBTransaction(const QString &Action);
    void RollbackDBTransaction(const QString &Action);
    // A look-up with the connection held: on the open transaction if there
    // is one, else a plain read (a write transaction would only cost its
    // start and commit).
    template <class F> void Reading(const QString &Action, F Work)
    {
        GrabDatabaseConnection(Action);
        try {
            Work(LookupTransaction(Action));
        } catch (...) {
            ReleaseDatabaseConnection(Action);
            throw;
        }
        ReleaseDatabaseConnection(Action);
    }
    TSqlTransaction &LookupTransaction(const QString &Action);
    // A key a caller names for a row to link to must be a row of the
    // session's agency: raises NotFound when Key (> 0) names no row of Table
    // (one of the module's own fixed names) with KeyColumn = Key there.
    // Nothing is checked for 0 or below, the "none" of a link.
    void RequireAgencyRow(TSqlTransaction &T, const QString &Table, const QString &KeyColumn, qint64 Key,
                          const QString &NotFound);
    // A row an insert or update writes links no row of another agency (see
    // TAgencyLinks): raises "<Record> <key> Not Found" for a link parameter
    // of Query naming one. Rows holds the values by parameter index (the
    // held rows of a batch); without them the query's own values are read.
    void RequireAgencyLinks(const TModuleQuery &Query, TSqlTransaction &T, const QList<QVariantList> *Rows = nullptr);
    // The same for a statement run on the transaction itself: its
    // parameters named after link columns, when Sql inserts or updates.
    void RequireAgencyLinks(TSqlTransaction &T, const QString &Sql, const QVariantMap &Params);
    // One value of those, linking to Target.
    void RequireAgencyLink(TSqlTransaction &T, const TAgencyLinks::TTarget &Target, const QVariant &Value);

    // Queries.
    bool IsColumnExcluded(const QString &Name) const;
    // Copies the request values of same-named parameters, then the agency
    // number into AGENCYNO / AGENCY_LINKNO. With CheckAgency a query that has
    // neither raises "AgencyNo parameter not included in SQL" on every engine.
    void AssignQueryParams(TModuleQuery &Query, const TParams *Params, bool CheckAgency);
    void LogQueryStart(const TModuleQuery &Query, const QString &Title = QString());
    void LogQueryParams(const TModuleQuery &Query, const QString &MaskNames = QString());
    // The same, from a copy of the query's values the caller keeps unchanged
    // (a held batch row): the log shares it instead of copying the values
    // again when the next row's are set.
    void LogQueryParams(const TModuleQuery &Query, const QVariantList &Values, const QString &MaskNames = QString());
    void LogQueryExecutionTime(const TModuleQuery &Query);
    // Opens the query (directly, or on the cancellable worker) and leaves it
    // on its first row; Rows() reads it.
    void OpenQuery(TModuleQuery &Query, bool AllowCancel);
    // Executes a writing query; returns the affected rows.
    qint64 ExecuteQuery(TModuleQuery &Query);
    // A one-row insert of an apply's walk. While the transaction holds runs
    // it is held back with its values (see TSqlTransaction::Hold), else it
    // runs now. Unless FailText is empty, anything but one inserted row
    // raises it. An engine error of a row run now comes as from ExecuteQuery;
    // of a held row, OnError gets it as ExecuteQuery would have raised it and
    // may raise the caller's own message instead, as its catch would have.
    using TInsertError = std::function<void(const ESqlError &)>;
    void ExecuteInsert(TModuleQuery &Query, const QString &FailText, TInsertError OnError = {});
    // Raises "A value is too long for its field" (naming the parameter when
    // it can) when E is the engine's truncation error of Query; else returns.
    static void RaiseIfValueTooLong(const TModuleQuery &Query, const ESqlError &E);
    // Returns the affected rows of an execute (0 after an open).
    qint64 RunQueryCancel(TModuleQuery &Query, bool IsExecute, const QString &StatusMsg, const QString &CancelMsg);
    // Between result rows: at most one report per 6 seconds unless Force;
    // raises ECancelQueryException "Query Processing Cancelled" on a cancel.
    void CheckCancelQuery(int Progress, bool Force = false, const QString &Msg = QString());
    // The transaction a query runs in.
    TSqlTransaction &QueryTransaction(const TModuleQuery &Query);

    // WHERE builders over the request parameters; each adds at most one
    // condition to WhereSQL and says whether it did. Values are bound.
    QStringList WhereSQL;
    // Values of parameters the builders generated (upper-cased names), bound
    // with the request's.
    QVariantMap GeneratedParams;
    bool AddWhere(const QString &Condition);
    bool AddParamWhere(const QString &Column, const QString &ParamName, qint64 MinValue);
    bool AddYNParamWhere(const QString &Column, const QString &ParamName);
    bool AddOperatorParamWhere(const QString &Column, const QString &ParamName, const QString &Operator, bool UseUpper);
    bool AddValueListParamWhere(const QString &Column, const QString &ParamName);
    QString BuildStringCompareSQL(const QString &Column, const QString &ParamName, bool IsBlob, bool CaseInsensitive,
                                  bool ColumnIsUpper, int CompareType);
    bool AddStringCompareWhere(const QString &Column, const QString &ParamName, bool IsBlob, bool CaseInsensitive,
                               bool ColumnIsUpper, int CompareType);
    // Rows of the user's branches only (back-office and customer-relationship sessions).
    bool AddBranchRestrictionWhere(const QString &Column);
    // The comparison of CompareTypeParamName (equal when not given) over the
    // comma list; every value bound, long in-lists split.
    bool AddListParamWhere(const QString &Column, const QString &ParamName, const QString &CompareTypeParamName,
                           bool IsBlob, bool CaseInsensitive, bool ColumnIsUpper);
    // The parameter's comma list as a set of bound values for "in":
    // "(:CODES_SET_1,:CODES_SET_2)", the values in GeneratedParams. With
    // Numeric an item that is not a number raises. An empty parameter gives
    // "()" and Count 0; more than ServerSQL::MaxSetValues items raise
    // (AddListParamWhere takes lists of any length).
    void GetListParamAsSQLSet(const QString &ParamName, int &Count, QString &SQLSet, bool Numeric = false);
    // Replaces the placeholders "%<name>%" of a profile's primary phone (1),
    // fax (2) and e-mail (3) by sub-selects of the value, " As <alias>"
    // unless SuppressAlias; an excluded column reads NULL. A kind without a
    // placeholder name is left out. Aliases and column names must be plain
    // identifiers.
    struct TCommPlaceholder
    {
        QString Name;
        QString Alias;
    };
    QString ReplaceCommSubselects(const QString &SQL, const QString &TableAlias, const QString &ProfileNoColName,
                                  const TCommPlaceholder &Phone, const TCommPlaceholder &Fax,
                                  const TCommPlaceholder &EMail, bool SuppressAlias = false);

    // Parameter setters from dataset fields; each ends with SetAgencyParam.
    enum TFieldValueKind { fvtCurrent = 0, fvtOld = 1, fvtNew = 2, fvtNewOrOld = 3 };
    static QVariant FieldValueOfKind(TField &Field, int Kind);
    void SetParamsFromFields(TModuleQuery &Query, TDataSet &Dataset, const QStringList &FieldNames,
                             const QStringList &ParamNames);
    void SetAllParamsFromFields(TModuleQuery &Query, TDataSet &Dataset);
    void SetParamsFromSameFields(TModuleQuery &Query, TDataSet &Dataset, const QStringList &Names);
    void SetParamsFromSameDeltaFields(TModuleQuery &Query, TDataSet &Delta, const QStringList &Names);
    void SetParamsFromDeltaFields(TModuleQuery &Query, TDataSet &Delta, const QStringList &FieldNames,
                                  const QStringList &ParamNames);
    void SetParamsFromDeltaExcept(TModuleQuery &Query, TDataSet &Delta, const QString &ExceptNames);
    void SetParamsFromOldValues(TModuleQuery &Query, TDataSet &Delta);
    // AGENCYNO and AGENCY_LINKNO get the session's agency, whatever a field
    // or the client said; false when the query has neither.
    bool SetAgencyParam(TModuleQuery &Query);
    // "Value too long for field <name> (at most <n> characters)": the setters
    // below refuse such a value before it is written, and a write the engine
    // refuses for its length gets the same text.
    static QString ValueTooLongMessage(const QString &FieldName, int MaxLength);
    // The delta value of a field: new when assigned, else old.
    static QVariant GetFieldValue(TField &Field);
    // "A=:A and B=:B", with AGENCY_LINKNO added when AddAgency.
    static QString BuildKeyWhereSQL(const QString &KeyFields, bool AddAgency);
    void UpdateBlobField(TDataSet &Delta, TField &Field, bool AddAgency, const QString &KeyFields,
                         const QString &TableName);
    // The key of the current delta row; a new row with a key of 0 or less
    // gets the generator's next value, copied into its new child rows. A new
    // row's positive key must be one this session drew, or one of Table's
    // stored rows of the agency (RequireDrawnKey).
    bool GetOrAssignRecNo(TClientDataSet &Delta, const QString &KeyFieldName, const QString &ParentLinkFieldName,
                          qint64 &RecNo, const QString &GeneratorName, const QString &Table = QString());
    // A key a client gives a new row must be one this session drew from
    // GeneratorName, or, with Table given, the key of a stored row of the
    // session's agency (a row that links an existing record, or is written
    // over). Any other would take a key ahead of the generator all agencies
    // share, or one another session drew. Raises "Invalid Record Number",
    // which tells nothing of whose the key is.
    void RequireDrawnKey(const QString &GeneratorName, qint64 Key, const QString &Table = QString(),
                         const QString &KeyColumn = QString());
    void DecryptFields(TField &SourceField, TDataSet &Target, const QString &TargetFieldName);
    void DecryptDatasetFields(TClientDataSet &Dataset, const QString &SourceFieldName, const QString &TargetFieldName);
    // Finds the target row of the source row's key, or appends a copy.
    // Prefix names a nested level whose columns carry it ("<prefix>_<field>").
    bool CheckAddRecord(TDataSet &Source, TClientDataSet &Target, bool IsParentLevel, const QString &ExcludeCols,
                        const QString &KeyFields, std::vector<qint32> &FieldMap, const QString &Prefix = QString());
    // The source column of a target field, trying the prefixed names first.
    static TField *FindSourceField(TDataSet &Source, const QString &Prefix, const QString &Name);
    // Whether the source row has a value in any of the key columns of a level.
    static bool AnyKeyValue(TDataSet &Source, const QString &KeyFields, const QString &Prefix);
    // A column list in the form the copy routines take.
    static Misc::ParseStr ColumnList(const QStringList &Names);

    // Include and exclude column lists of the request, trimmed.
    QStringList IncludeCols;
    QStringList ExcludeCols;

protected:
    // Binds module statements to the session connection on the first grab
    // and drops them at the last release.
    virtual void BindQueries() {}
    virtual void UnbindQueries();

    QString m_exceptionMsg;
    // Links looked up in the running transaction.
    TAgencyLinks m_agencyLinks;
    // The link parameters of a module statement by position, found once per
    // text: a row-by-row apply writes the same statement row after row.
    struct TLinkParams
    {
        // Kept, so the same characters at the same place are the same text.
        QString Sql;
        std::vector<std::pair<int, const TAgencyLinks::TTarget *>> Links;
    };
    QHash<const TModuleQuery *, TLinkParams> m_linkParams;
    qint64 m_exceptionSQLCode = 0;
    QString m_logQueryMsg;
    qsizetype m_logQueryStartSize = 0;
    // Parameters of the running query not yet written into m_logQueryMsg.
    bool m_logParamsPending = false;
    QString m_logParamsMasks;
    QElapsedTimer m_queryTimer;
    QElapsedTimer m_lastCancelCheck;

private:
    TBaseDatabaseDataModule *m_dataModule = nullptr;
    QString m_name;
    // The demangled name, made once per dynamic type.
    mutable const std::type_info *m_classType = nullptr;
    mutable QString m_className;
    int m_refCount = 0;
    int m_databaseConnectionCount = 0;
    TLocalQueryStatusCallbackMethod m_localCallback;
    std::shared_ptr<TQueryStatusCallback> m_statusChannel;
    std::unique_ptr<TVeskoFieldDefs> m_veskoFieldDefs;
};
