#pragma once

#include <functional>
#include "framework/server/TKeptDelta.h"
#include "framework/server/TdmServerBaseDataset.h"
#include <QHash>
#include <map>

class ESqlError;
class TRowStore;

// The base of server modules that also write their table. The client sends
// the changes of its dataset (inserted, modified and deleted rows, nested
// child rows included); ApplyUpdates writes them in one read-write
// transaction with INSERT, UPDATE and DELETE statements generated from the
// field definitions, gives new rows their keys from the generators, copies a
// new master key into its new child rows, and on the first failure rolls
// everything back and keeps the message for the client.
//
// A business module adds nothing for a plain table. Hooks: the list's
// OnPrepareQueries / OnProcessUpdates / OnBefore- and OnAfterProcessUpdates /
// OnBefore- and OnAfterUpdateDataRow events, ProcessRecordUpdate, and
// AddUniqueKeyMessage for the user text of a unique key.
class TdmServerBaseUpdateDataset : public TdmServerBaseDataset
{
public:
    TdmServerBaseUpdateDataset();
    ~TdmServerBaseUpdateDataset() override;

    TModuleQuery InsertQuery{QStringLiteral("InsertQuery"), true};
    TModuleQuery UpdateQuery{QStringLiteral("UpdateQuery"), true};
    TModuleQuery DeleteQuery{QStringLiteral("DeleteQuery"), true};
    // A spare dataset for descendants.
    TClientDataSet CopyCDSQuery;
    // Replaces the standard key-and-default handling of each delta row.
    TUpdateDataRowEvent OnUpdateDataRow;
    // Rows of the standard inserts and updates of one statement go to the
    // database as one batch (pipelined on PostgreSQL): a row's error then
    // comes when its batch runs, before the next other statement, savepoint,
    // commit or after-update event. Off sends each row at once.
    bool BatchRows = true;

    // Server methods.
    // Applies every change of Delta (a dataset with its change log) in one
    // transaction; returns the first non-zero key of the top-level rows.
    qint64 ApplyUpdates(TClientDataSet &Delta);
    qint64 ApplyUpdatesJSON(const QString &DeltaDatasetJSONStr);
    QString DeleteRecord(qint64 RecNo);
    QString DecryptCCNo(qint64 CCRecNo, qint64 ParentRecNo);
    void OnUpdateData(TClientDataSet &DataSet);
    void DoBeforeApplyUpdates() { BeginApplyUpdates(); }
    void DoAfterApplyUpdates() { EndApplyUpdates(); }
    void StartTransaction(const QString &ParamName);
    void CommitTransaction();
    void RollbackTransaction();

    // Virtual operations.
    virtual void BeginApplyUpdates();
    virtual void EndApplyUpdates();
    virtual void ProcessRecordUpdate(TClientDataSet &Delta, TUpdateKind UpdateKind, bool &Applied,
                                     const QString &DatasetName);
    virtual void InternalDeleteRecord(qint64 RecNo, QString &Result);
    virtual void InternalDecryptCCNo(const QString &TableName, TField *EncryptedField, qint64 RecNo, qint64 ParentRecNo,
                                     const QString &OldValueText, const QString &FieldName, QString &Result);
    void PrepareUpdateQueries() override;
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;

    // A unique key (or index) of the table and the text the user sees when a
    // write would break it, e.g. ("UQ_INVOICE_NO", "Invoice Number Already Exists.").
    void AddUniqueKeyMessage(const QString &ConstraintName, const QString &Text);

    // Operations for descendants.
    void HandleUpdateError(const QString &Msg, const QString &Action, qint64 SQLCode = 0);
    // Runs one write step begun with BeginApplyUpdates and always ends it; a
    // database error leaves as the user text its unique key maps to.
    void RunUpdateStep(const QString &Action, const std::function<void()> &Work);
    void BuildInsertSQLFromFieldDefs(const QString &DatasetName, const TVeskoFieldDefs *FieldDefs, QString &SQL);
    void BuildUpdateSQLFromFieldDefs(const QString &DatasetName, const TVeskoFieldDefs *FieldDefs, QString &SQL,
                                     TDataSet *Delta = nullptr);
    void BuildDeleteSQLFromFieldDefs(const QString &DatasetName, const TVeskoFieldDefs *FieldDefs, QString &SQL);
    void ProcessDeltasFromFieldDefs(TClientDataSet &Delta, TUpdateKind UpdateKind, TVeskoFieldDefs &FieldDefs);
    void InsertRecordFromFieldDefs(TClientDataSet &Delta, TVeskoFieldDefs &FieldDefs);
    void UpdateRecordFromFieldDefs(TClientDataSet &Delta, TVeskoFieldDefs &FieldDefs, const QString &ExceptNames);
    void DeleteRecordFromFieldDefs(TClientDataSet &Delta, TVeskoFieldDefs &FieldDefs);
    qint64 ExecuteDeleteQuery(TModuleQuery &Query);
    qint64 AssignGeneratorValue(TClientDataSet &Delta, const QString &FieldName, TVeskoFieldDefs &FieldDefs);
    void LoadRecordData(qint64 RecNo);
    // Stores a card (IsCC) or account number typed into FieldName of the
    // current delta row: enciphered into EncryptedFieldName and, with
    // MaskVisible, masked in FieldName with CCDataMasked telling which. A
    // number that is already masked is only what the user was shown: the
    // enciphered number stays as it is.
    void EncryptCCField(TClientDataSet &Delta, const QString &FieldName, bool Force, bool IsCC, bool MaskVisible,
                        const QString &EncryptedFieldName);
    bool RollbackInProgress() const { return m_rollbackInProgress; }
    void SetRollbackInProgress(bool Value) { m_rollbackInProgress = Value; }
    qint64 ProviderRecNo() const { return m_providerRecNo; }

protected:
    // The statements of one definition list.
    struct TListQueries
    {
        TModuleQuery *Insert = nullptr;
        TModuleQuery *Update = nullptr;
        TModuleQuery *Delete = nullptr;
    };
    TListQueries QueriesOf(TVeskoFieldDefs &FieldDefs);
    TVeskoFieldDefs &DefsOfDataset(const QString &DatasetName);
    void UnbindQueries() override;
    // The user text of a broken unique key, or the database's own message.
    QString UserMessageOf(const ESqlError &E) const;

    bool m_rollbackInProgress = false;
    qint64 m_providerRecNo = 0;

private:
    void WalkDelta(TClientDataSet &Delta, TVeskoFieldDefs &FieldDefs);
    // The work of the public one with the definition and field found.
    qint64 AssignGeneratorValue(TClientDataSet &Delta, TVeskoFieldDef &Def, TField &Key, TVeskoFieldDefs &FieldDefs);
    void UpdateDataLevel(TClientDataSet &DataSet, TVeskoFieldDefs &FieldDefs, bool TopLevel);
    void CopyKeyToChildren(TClientDataSet &Delta, TVeskoFieldDef &KeyDef, TVeskoFieldDefs &FieldDefs, qint64 Key);
    void ForEachChildModule(const std::function<void(TdmServerBaseUpdateDataset &)> &Work);
    void PrepareListQueries(TVeskoFieldDefs &FieldDefs);

    struct TOwnedQueries
    {
        std::unique_ptr<TModuleQuery> Insert, Update, Delete;
    };
    std::map<const TVeskoFieldDefs *, TOwnedQueries> m_childQueries;
    // The statements made from a definition list and what they were made
    // from, so an apply remakes them only when the definitions differ.
    struct TBuiltSQL
    {
        struct TItem
        {
            QString Name, DBFieldName;
            TFieldType DataType = ftUnknown;
            TVeskoFieldFlagsSet Flags;
        };
        QString TableName, UpdateWhereSQL, UpdateAppendWhereSQL;
        TVeskoDatasetFlagsSet Flags;
        std::vector<TItem> Items;
        QString Insert, Update, Delete;
        bool MadeFrom(const TVeskoFieldDefs &Defs) const;
        void Take(const TVeskoFieldDefs &Defs);
    };
    std::map<const TVeskoFieldDefs *, TBuiltSQL> m_builtSQL;
    // Rows of one statement held back while a delta is walked, to run as one
    // batch (pipelined on PostgreSQL). They go before any other statement,
    // savepoint or commit of the transaction, before an after-update event
    // and at the end of the walk; a failing row raises as it would alone.
    struct TPendingRows
    {
        TModuleQuery *Query = nullptr;
        TSqlTransaction *Transaction = nullptr;
        bool Insert = true;
        QString TableName;
        QList<QVariantList> Rows; // values in the query's parameter order
    };
    // Queues the query's current values; false when rows are not held back now.
    bool HoldRow(TModuleQuery &Query, bool Insert, const QString &TableName);
    void FlushPendingRows();
    void DropPendingRows();
    // Edit, Write, Post on a new row of the delta. In the delta made from a
    // client's text nobody undoes changes: there the write keeps no undo entry.
    void WriteNewRowValue(TClientDataSet &DataSet, const std::function<void()> &Write);
    // The same for a key or a link to one.
    void WriteNewRowKey(TClientDataSet &DataSet, TField &Field, qint64 Key);
    bool OwnNewRow(const TClientDataSet &DataSet) const;
    const TRowStore *m_ownDeltaRoot = nullptr;
    TKeptDelta m_keptDelta;
    bool m_holdRows = false;
    int m_processDepth = 0;
    TPendingRows m_pending;
    // Keys reserved for the new rows of the apply in progress, per generator:
    // next value and how many are left.
    void ReserveKeys(TClientDataSet &DataSet, TVeskoFieldDefs &FieldDefs, QHash<QString, qint64> &Counts);
    qint64 NextKey(const QString &GeneratorName);
    QHash<QString, QPair<qint64, qint64>> m_reservedKeys;
    QHash<QString, QString> m_uniqueKeyMessages;
};
