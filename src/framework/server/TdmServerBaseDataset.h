#pragma once
#include <QHash>
#include "foundation/dataset/VeskoParamDefs.h"
#include "framework/server/TdmBaseDataSnap.h"
#include "platform/dataset/ClientDataSet.h"

class TAgencySettingsPool;

// The base of server modules whose data is described by field definitions
// and whose requests by typed parameter definitions. A client asks for the
// parameters, fills values and calls GetData or GetDataJSON; the module
// builds its SELECT (PrepareQuery), runs it and answers the rows. Shared
// lookup tables may be served from a per-agency cache (CachedDatasetName).
//
// A business module overrides CreateVeskoFieldDefs (its table), AddParamDefs
// (its criteria, after calling the base) and PrepareQuery (InitQuery, the
// WHERE builders, GenerateSelectSQL).
class TdmServerBaseDataset : public TdmBaseDataSnap
{
public:
    TdmServerBaseDataset();
    ~TdmServerBaseDataset() override;

    // Generated on first use.
    TVeskoParamDefs &ParamDefs();
    QString DisplayName() const;
    // Name of the per-agency cached copy of the result; empty = no cache.
    QString CachedDatasetName;
    // The cache; the process-wide agency-settings pool unless set.
    void SetAgencySettingsPool(TAgencySettingsPool *Pool) { m_cachePool = Pool; }
    TAgencySettingsPool &CachePool() const;

    // Server methods.
    void GenerateParams(bool NoChildDefs);
    void CreateMainDataset() override;
    TParams &GetParams();
    QString GetParamsJSON();
    // The module's own result dataset on its first row; not the caller's to free.
    TClientDataSet &GetData(const TParams *Params);
    QString GetDataJSON(const QString &JSONParams);

    // The result dataset.
    TClientDataSet &MainCDSQuery() { return m_mainCDSQuery; }
    // A module asked for one small result request after request keeps its
    // result dataset open, emptied, between requests, and refills it while
    // its layout is unchanged, rather than building its fields again.
    virtual bool KeepsMainDataset() const { return false; }
    // After a request: the rows go; the dataset stays open where kept.
    void ReleaseMainDataset();

    // Virtual operations.
    virtual void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs);
    virtual void InitQuery();
    virtual QString PrepareQuery();
    virtual void RunQuery();
    virtual void ProcessQueryDataset(const QString &SQL, const QString &ExcludeCols, bool AllowCancel, bool CopyFlag,
                                     qint64 FirstRow, qint64 LastRow, qint64 TopRows);
    virtual void RunMasterDetailQuery(const QString &SQL, const QString &MasterKeyFields, const QStringList &Levels,
                                      const QString &ExcludeCols, bool AllowCancel, bool Nested);
    virtual void ValidateColumnLists() {}
    virtual void RunQueryJSON(bool Inherited, QString &JSON);
    virtual bool BeforeRunQuery() { return true; }
    virtual void AfterRunQuery();
    virtual bool BeforeRunQueryJSON() { return true; }
    virtual void AfterRunQueryJSON() {}
    virtual TClientDataSet &InternalGetData(const TParams *Params, bool ForceQuery);

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    QString GetParamAsString(const QString &Name) override;
    int GetParamAsInteger(const QString &Name) override;
    qint64 GetParamAsLargeInt(const QString &Name) override;
    QDateTime GetParamAsDateTime(const QString &Name) override;
    bool GetParamAsBoolean(const QString &Name) override;
    double GetParamAsFloat(const QString &Name) override;
    bool IsParamNull(const QString &Name) override;
    qint64 DoGetNewRecNo() override;
    QString ExpandMacros(const QString &SQL) override;

    // Operations for descendants.
    void LoadColumnLists();
    // True turns DISTINCT on for the next generated SELECT; False changes nothing.
    void SetSelectDistinct(bool Value);
    bool SelectDistinct() const { return m_selectDistinct; }
    // "Select [DISTINCT] <columns> from <table> [alias] [where ...]".
    void GenerateSelectSQL(const QString &TableExpr, const QStringList *WhereList, QString &SQL,
                           bool IncludeTableAlias = true);
    void GenerateFieldList(const QString &ChildDatasetName, const TVeskoFieldDefs *FieldDefs, QString &List,
                           bool IncludeTableAlias, const QString &ExtraExclude = QString());
    void BuildFieldList(const QString &ChildDatasetName, const TVeskoFieldDefs *FieldDefs, QString &List,
                        const QString &Prefix, const QString &ExcludeFields, const QString &IncludeFields,
                        bool UseDistinctSQL);
    void GetRecordSelectSQL(QString &SQL);
    void RunRecordQuery();
    QString GetMasterDetailSelectSQL(const QString &ChildFieldName, const QString &KeyField, bool UseRecNo,
                                     const QString &ExtraJoinCondition, const QString &ExtraWhere,
                                     const QString &ChildLinkField);
    bool ParamHasChildValues(const QString &Name);
    // Both sorted ascending; removes from RecNos what Exclude holds.
    static bool ExcludeRecNos(RecNoArray &RecNos, const RecNoArray &Exclude);
    TModuleQuery &RunCancellableQuery(const QString &SQL, TModuleQuery *Query = nullptr);
    void WaitRequestDelay(int Seconds);
    // The request's parameter value, or null when it has none.
    QVariant ParamValue(const QString &Name);

    // Request parameters (a comma list) whose values the query log shows as
    // "<XXXX>": a typed part of a card number is no full number the log's
    // own masking would recognise.
    QString LogMaskedParams;

protected:
    // The request values of one call: cleared when the call starts (unless
    // the caller filled them for it) and again when it ends, so no value
    // reaches a later call that did not send it.
    class TRequestValues
    {
    public:
        explicit TRequestValues(TVeskoParamDefs &Defs, bool ClearFirst = true) : m_defs(Defs)
        {
            if (ClearFirst)
                m_defs.ResetValues(true);
        }
        ~TRequestValues() { m_defs.ResetValues(true); }
        TRequestValues(const TRequestValues &) = delete;
        TRequestValues &operator=(const TRequestValues &) = delete;

    private:
        TVeskoParamDefs &m_defs;
    };

    // Copies the rows of an open query into the result dataset.
    void CopyQueryRows(TModuleQuery &Query, const QString &ExcludeCols, bool AllowCancel, qint64 FirstRow,
                       qint64 LastRow, qint64 TopRows);
    bool RequestCarriesValues(const TParams *Params);
    void LogOverallTime(const QString &What, qint64 Ms);

    TClientDataSet m_mainCDSQuery;
    // Expanded SQL texts of this module by their source text.
    QHash<QString, QString> m_expanded;
    int m_expandedDBType = -1;
    bool m_selectDistinct = false;
    // The generated SELECTs carry the keyset mark as their last condition,
    // for a paged search to replace once its page is known.
    bool m_markKeysetPage = false;
    // Last select list built and what it was built from.
    QString m_fieldListKey;
    QString m_fieldList;

private:
    std::unique_ptr<TVeskoParamDefs> m_paramDefs;
    bool m_paramsGenerated = false;
    TAgencySettingsPool *m_cachePool = nullptr;
};
