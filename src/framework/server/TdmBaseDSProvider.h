#pragma once
#include "foundation/dataset/VESKOClientDataSet.h"
#include "framework/server/TdmBaseDataSnap.h"
#include <QVariant>

// The base of read-only provider modules (reports, statements, exports):
// the client opens its dataset on the module's provider with parameters;
// the module fills the outgoing packet from its own queries, master rows,
// detail rows and nested child rows (GetData).
//
// The provider here is the module itself: GetProviderParams answers the
// parameter list, GetRecords one record request (the packet is an empty
// copy of the source dataset that GetData fills).
class TdmBaseDSProvider : public TdmBaseDataSnap
{
public:
    TdmBaseDSProvider();
    ~TdmBaseDSProvider() override;

    static QString ProviderName() { return QStringLiteral("MainDataSetProvider"); }

    // The in-memory source built from the field definitions; when it has no
    // fields the source is MainQuery.
    TVESKOClientDataSet MainCDSQuery;
    TModuleQuery DetailQuery{QStringLiteral("DetailQuery")};
    bool SourceIsDataset() const { return m_sourceIsDataset; }

    // The provider's events.
    // The request parameters the client may fill (BeforeGetParams).
    TParams GetProviderParams();
    // One record request: the packet on its first row. The parameters become
    // the source's parameters for the request.
    std::unique_ptr<TClientDataSet> GetRecords(const TParams &Params, QVariant &OwnerData);

    // Virtual operations.
    virtual void CreateFieldDefs(TFieldDefs &FieldDefs) { Q_UNUSED(FieldDefs); }
    virtual void CreateParams(TParams &Params);
    virtual void CreateQueryParams(TParams &Params);
    virtual void BeforeOpenMainQuery();
    virtual void AfterOpenMainQuery();
    virtual void DoBeforeGetRecords(QVariant &OwnerData);
    virtual void DoAfterGetRecords(QVariant &OwnerData);
    // Descendants fill DataSet (the outgoing packet) here.
    virtual void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery);
    void CreateMainDataset() override;

    QString GetParamAsString(const QString &Name) override;
    int GetParamAsInteger(const QString &Name) override;
    qint64 GetParamAsLargeInt(const QString &Name) override;
    QDateTime GetParamAsDateTime(const QString &Name) override;
    bool GetParamAsBoolean(const QString &Name) override;
    double GetParamAsFloat(const QString &Name) override;
    bool IsParamNull(const QString &Name) override;
    QString ExpandMacros(const QString &SQL) override;
    void ProcessMasterDetailQuery(TModuleQuery &Query, TClientDataSet &Target, const QString &SQL,
                                  const QString &MasterKeyFields, const QStringList &Levels, const QString &ExcludeCols,
                                  bool Nested, bool AllowCancel, qint64 FirstRow, qint64 LastRow, qint64 TopRows,
                                  const TParams *Params, bool CheckAgency) override;

    // Operations for descendants.
    bool HasParam(const QString &Name) const { return m_params.FindParam(Name) != nullptr; }
    const TParams &ProviderParams() const { return m_params; }
    void AssignProviderParams(TModuleQuery &Query, bool CheckAgency, const TParams *Params = nullptr);
    void LogProviderParams();
    static QString GetSyncColumns();
    // The select list from the fields of a dataset (nested dataset ChildName).
    void GenerateFieldList(TClientDataSet &Target, const QString &ExcludeFields, QString &List,
                           const QString &ChildName = QString(), const QString &Prefix = QString());
    void BuildSelectSQL(const QString &TableName, const QString &TableAlias, const QString &KeyField,
                        const QString &KeyParam, bool IncludeAgency, TClientDataSet &Target,
                        const QString &ExcludeFields, const QString &ExtraFields, const QString &JoinClause,
                        const QString &ExtraWhere, const QString &OrderBy, QString &SQL,
                        const QString &ChildName = QString());
    void ProcessMasterQuery(TModuleQuery &Query, TClientDataSet &Target, bool CheckAgency, qint64 FirstRow,
                            qint64 LastRow, qint64 TopRows, bool AllowCancel, const QString &ExcludeCols,
                            const QString &SQL);
    // Merges child rows into the nested dataset NestedFieldName of the rows
    // of ParentTarget, found by KeyField (the query is ordered by it).
    void ProcessSubQuery(TModuleQuery &Query, TClientDataSet &ParentTarget, bool AllowCancel, bool UseCheckAddRecord,
                         const QString &ExcludeCols, const QString &KeyField, const QString &NestedFieldName,
                         const QString &SQL);
    void RunDetailQuery(TClientDataSet &Target, const QString &TableName, const QString &TableAlias,
                        const QString &KeyField, const QString &KeyParam, const QString &ExcludeFields,
                        const QString &ExtraWhere, const QString &OrderBy, bool CheckAgency);
    void RunChildQuery(TClientDataSet &ParentDataset, const QString &NestedFieldName, const QString &TableName,
                       const QString &TableAlias, const QString &ParentKeyField, const QString &KeyParam,
                       const QString &ExtraWhere, const QString &ExcludeFields);
    TModuleQuery &RunMainQuery(const QString &SQL);

protected:
    void UnbindQueries() override;
    TParams m_params;
    bool m_sourceIsDataset = false;
    QElapsedTimer m_getRecordsTimer;
};
