#pragma once

#include "foundation/text/SmallSet.h"
#include "platform/dataset/ClientDataSet.h"

#include <QString>
#include <any>
#include <functional>
#include <memory>
#include <vector>

enum TVeskoFieldFlags {
    tffRequired,
    tffReadOnly,
    tffInsertOnly,
    tffUpdateOnly,
    tffHidden,
    tffPKField,
    tffCalculated,
    tffDefault,
    tffUpdateCustom,
    tffAutoAssign,
    tffSelectOnly,
    tffCustom,
    tffDeprecated,
    tffEncrypted,
    tffNoSelect,
    tffFKField,
    tffNested
};
using TVeskoFieldFlagsSet = TSmallSet<TVeskoFieldFlags, quint32>;

enum TVeskoDatasetFlags { tdfInsert, tdfUpdate, tdfDelete, tdfReadOnly };
using TVeskoDatasetFlagsSet = TSmallSet<TVeskoDatasetFlags, quint8>;

using TFieldTypeSet = TSmallSet<TFieldType, quint32>;

class TVeskoFieldDefs;

using TVeskoFieldDefOnCalcValueEvent = std::function<QVariant(TDataSet &SourceDS)>;
using TOnPrepareQueriesEvent = std::function<void()>;
using TOnProcessUpdatesEvent =
    std::function<void(TClientDataSet &DeltaDS, TUpdateKind UpdateKind, TVeskoFieldDefs &FieldDefs, bool &Applied)>;
using TUpdateDataRowEvent = std::function<void(TClientDataSet &DataSet)>;

// One column of a server module's table: how it is selected, inserted and
// updated, and what the dataset JSON says about it.
class TVeskoFieldDef
{
public:
    TVeskoFieldDef();
    ~TVeskoFieldDef();
    TVeskoFieldDef(const TVeskoFieldDef &) = delete;
    TVeskoFieldDef &operator=(const TVeskoFieldDef &) = delete;

    QString Name;
    TFieldType DataType = ftUnknown;
    qint32 Size = 0;
    TVeskoFieldFlagsSet Flags;
    TVeskoFieldDefs *ParentTable = nullptr;
    TVeskoFieldDef *ParentField = nullptr;
    QString ParentTableName;
    QString ParentFieldName;
    QString DistinctSQL;
    QString TableAlias;
    QString CheckValueList;
    QString DefaultValue;
    TVeskoFieldDefOnCalcValueEvent OnCalcValue;
    QString Description;
    QString DisplayName;

    // A non-empty SQL expression or database column name adds tffSelectOnly;
    // a generator adds tffInsertOnly and tffAutoAssign. Clearing removes nothing.
    const QString &SQL() const { return m_sql; }
    void SetSQL(const QString &sql);
    const QString &DBFieldName() const { return m_dbFieldName; }
    void SetDBFieldName(const QString &name);
    const QString &GeneratorName() const { return m_generatorName; }
    void SetGeneratorName(const QString &name);

    // The nested table of an ftDataSet field.
    TVeskoFieldDefs *ChildDefs() const { return m_childDefs; }
    bool ChildDefsOwned() const { return m_childOwned != nullptr || m_childDefs == nullptr; }
    void SetChildDefs(TVeskoFieldDefs *defs, bool owned);

    // OnCalcValue's result, else the value of the field called Name in SourceDS.
    QVariant Value(TDataSet &SourceDS) const;

private:
    QString m_sql;
    QString m_dbFieldName;
    QString m_generatorName;
    TVeskoFieldDefs *m_childDefs = nullptr;
    std::unique_ptr<TVeskoFieldDefs> m_childOwned;
};

// The description of one table of a server module (nested tables as child lists).
class TVeskoFieldDefs
{
public:
    TVeskoFieldDefs();
    ~TVeskoFieldDefs();
    TVeskoFieldDefs(const TVeskoFieldDefs &) = delete;
    TVeskoFieldDefs &operator=(const TVeskoFieldDefs &) = delete;

    QString Name() const { return m_name.isEmpty() ? TableName : m_name; }
    void SetName(const QString &name) { m_name = name; }
    QString Description;
    QString TableName;
    QString GeneratorName;
    QString TableAlias;
    bool UseUniqueNames = true;
    TVeskoDatasetFlagsSet Flags;
    // Prepared statements of the server update module, owned by the list.
    std::any InsertQuery, UpdateQuery, DeleteQuery;
    bool AutoInsert = false, AutoUpdate = false, AutoDelete = false;
    TOnPrepareQueriesEvent OnPrepareQueries;
    TOnProcessUpdatesEvent OnProcessUpdates, OnBeforeProcessUpdates, OnAfterProcessUpdates;
    TUpdateDataRowEvent OnBeforeUpdateDataRow, OnAfterUpdateDataRow;
    QString UpdateWhereSQL;
    QString UpdateAppendWhereSQL;
    void *ServerDM = nullptr;

    int Count() const { return int(m_items.size()); }
    TVeskoFieldDef *Items(int index) const { return m_items.at(size_t(index)).get(); }

    TVeskoFieldDef *Add(const QString &Name, TFieldType DataType, const QString &TableAlias = QString(),
                        const QString &SQL = QString(), const QString &DisplayName = QString());
    TVeskoFieldDef *Add(const QString &Name, TFieldType DataType, TVeskoFieldFlagsSet Flags,
                        const QString &TableAlias = QString(), const QString &SQL = QString());
    TVeskoFieldDef *AddString(const QString &Name, qint32 Size, const QString &TableAlias = QString(),
                              const QString &SQL = QString(), const QString &DisplayName = QString());
    // Unlike Add, the field's flags become exactly Flags.
    TVeskoFieldDef *AddString(const QString &Name, qint32 Size, TVeskoFieldFlagsSet Flags,
                              const QString &TableAlias = QString(), const QString &SQL = QString());
    TVeskoFieldDef *AddAgencyLinkNo();
    TVeskoFieldDef *AddGeneratorField(const QString &FieldName, const QString &GenName);
    TVeskoFieldDef *AddYNField(const QString &Name, const QString &TableAlias = QString(), const QString &SQL = QString());
    TVeskoFieldDef *AddEncryptedField(const QString &Name, const QString &TableAlias = QString(),
                                      const QString &SQL = QString());
    TVeskoFieldDefs *AddChild(const QString &Name);
    // Attaches a list owned elsewhere as a nested table.
    TVeskoFieldDefs *LinkChild(TVeskoFieldDefs *ChildFieldDefs);
    TVeskoFieldDef *AddRelation(const QString &Name, TVeskoFieldDef *ParentField);
    TVeskoFieldDef *AddRelation(const QString &Name, const QString &ParentTableName,
                                const QString &ParentFieldName = QString());

    // nullptr when not found; ParentName restricts the search to the nested
    // table of the dataset field of that name.
    TVeskoFieldDef *FindField(const QString &Name, const QString &ParentName = QString(),
                              const QString &ChildName = QString()) const;

    QString GetFieldsByFlags(TVeskoFieldFlagsSet Flags) const;
    QString GetPrimaryKeyFields() const;
    QString GetNonSelectFields() const;
    QString GetNonInsertFields() const;
    QString GetNonUpdateFields() const;
    QString GetHiddenFields() const;

    static void PopulateFieldDefs(const TVeskoFieldDefs &VeskoFieldDefs, TFieldDefs &FieldDefs, bool MapMemoToClob);
    // The column list of a SELECT, or with Prefix ":" the VALUES list of an INSERT.
    static QString GenerateFieldList(const TVeskoFieldDefs &VeskoFieldDefs, const QString &ChildDatasetName = QString(),
                                     bool IncludeTableAlias = false, const QString &Prefix = QString(),
                                     const QString &IncludeFieldNames = QString(),
                                     const QString &ExcludeFieldNames = QString(),
                                     TFieldTypeSet ExcludeFieldTypes = {}, bool UseDistinctSQL = false);

private:
    QString m_name;
    std::vector<std::unique_ptr<TVeskoFieldDef>> m_items;
};
