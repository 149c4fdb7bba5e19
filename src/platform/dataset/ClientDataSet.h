#pragma once

#include "platform/dataset/DataSet.h"
#include "platform/dataset/LocateHash.h"
#include "platform/dataset/Params.h"
#include "platform/dataset/RowStore.h"
#include "platform/dataset/SortKeys.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TFilterExpression;

struct TIndexDef {
    QString Name;
    QString Fields;           // "Field1;Field2"
    TIndexOptions Options;
    QString DescFields;       // fields sorted descending when not all are
    QString CaseInsFields;    // fields compared without letter case
};

// The in-memory client dataset: a cursor over a row store with a change log.
//
// - Edit/Insert/Append put the record into a buffer; Post writes it and logs
//   the change (first old value kept), Cancel drops it. Moving the cursor
//   posts a pending edit, as the program's screens expect.
// - Clones (CloneCursor) and nested views share the row store, so a post
//   through one cursor is seen by all of them.
// - Indexes sort the view (nulls first ascending, last descending; ties in
//   natural order); filters hide rows that do not match.
// - A nested dataset field's NestedDataSet() (or a dataset given that field
//   by SetDataSetField) shows the nested rows of the master's current record.
class TClientDataSet : public TDataSet
{
public:
    using TBookmark = qint64;
    using TEvent = std::function<void(TClientDataSet &)>;

    TClientDataSet();
    ~TClientDataSet() override;

    // Structure, edited before CreateDataSet.
    TFieldDefs &FieldDefs() { return *m_fieldDefs; }
    const TFieldDefs &FieldDefs() const { return *m_fieldDefs; }
    void CreateDataSet();
    void Open();
    void Close();
    bool Active() const override { return m_state != dsInactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const override { return m_state; }
    bool ReadOnly = false;

    // Navigation.
    void First() override;
    void Next() override;
    void Prior() override;
    void Last() override;
    int MoveBy(int distance);
    bool Eof() const override;
    bool Bof() const override;
    int RecordCount() const override;
    int RecNo() const;                    // 1-based; 0 when empty
    void SetRecNo(int recNo);
    TBookmark GetBookmark() const;        // -1 when there is no current record
    void GotoBookmark(TBookmark bookmark);
    bool BookmarkValid(TBookmark bookmark) const;

    // Editing.
    void Edit() override;
    void Insert() override;
    void Append() override;
    void Post() override;
    void Cancel() override;
    void Delete() override;
    void AppendRecord(const QVariantList &values);
    // Bulk append: rows whose values are already in their fields' stored form
    // are posted as Append/Post would post them (logged when the change log is
    // on), without the edit cycle per row; the cursor ends on the last row.
    // NextRow fills the next row's values (sized, null) and returns false when
    // there is none. Only where BulkAppendable(): no insert or post events and
    // no read-only field that a post would refuse.
    bool BulkAppendable() const;
    void AppendStoredRows(const std::function<bool(std::vector<QVariant> &)> &NextRow);
    // One field of the current row written straight into its stored row, as
    // Edit, the write and Post would leave it, where a post does nothing
    // more: browsing, no edit or post events, no filter or index, no change
    // log, a writable dataset and field. A required field left empty raises
    // as Post does. False, writing nothing, anywhere else.
    bool WriteCellInPlace(int field, QVariant storedValue);
    void InsertRecord(const QVariantList &values);
    void CheckBrowseMode();               // posts a pending edit or insert

    // Change log.
    TUpdateStatus UpdateStatus() const;
    int ChangeCount() const;              // changed rows, nested tables included
    bool LogChanges() const;
    void SetLogChanges(bool log);
    void MergeChangeLog();
    void CancelUpdates();
    int SavePoint() const;
    void SetSavePoint(int savePoint);     // undoes every change made after it
    bool UndoLastChange(bool followChange);
    // The pending changes: per changed row an inserted or deleted record,
    // or an unmodified record with the old values followed by a modified
    // record whose untouched fields are Unassigned(); unchanged rows with
    // nested changes appear as an unmodified record. Nested dataset fields
    // hold the nested deltas.
    std::unique_ptr<TClientDataSet> Delta() const;
    // The same delta into Kept. A Kept made before for the same definitions
    // is opened on it again with its fields and the nested datasets they
    // made; otherwise a new one takes its place. Making those is most of the
    // cost of a small delta, and a save of one record after another makes
    // the same ones each time.
    void DeltaInto(std::unique_ptr<TClientDataSet> &Kept) const;
    // After a delta's use: its rows are let go and nested cursors stand
    // apart; the fields stay for the next DeltaInto. False (and Kept gone)
    // where something was set on it or linked to it that a new delta would
    // not have: a filter, an index, an event, a linked detail.
    static bool ParkKeptDelta(std::unique_ptr<TClientDataSet> &Kept);
    void EmptyDataSet();

    // Cursors on the same rows.
    void CloneCursor(TClientDataSet *source, bool reset, bool keepSettings = false);

    // Filter.
    QString Filter() const { return m_filterText; }
    void SetFilter(const QString &filter);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool filtered);
    TFilterOptions FilterOptions() const { return m_filterOptions; }
    void SetFilterOptions(TFilterOptions options);

    // Indexes.
    QString IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString &fields);
    void AddIndex(const QString &name, const QString &fields, TIndexOptions options = {},
                  const QString &descFields = QString(), const QString &caseInsFields = QString());
    void DeleteIndex(const QString &name);
    const std::vector<TIndexDef> &IndexDefs() const { return m_indexDefs; }
    QString IndexName() const { return m_indexName; }
    void SetIndexName(const QString &name);

    // Search. keyFields are separated by ';'; several values come as a QVariantList.
    bool Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options = {});
    QVariant Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields);
    bool FindKey(const QVariantList &keyValues);     // on the active index
    void FindNearest(const QVariantList &keyValues);
    void SetKey();                                   // fields then take key values
    bool GotoKey();
    void GotoNearest();

    // Master/detail through a nested dataset field of another dataset.
    TDataSetField *DataSetField() const { return m_masterField; }
    void SetDataSetField(TDataSetField *field);

    // Copies. CopyStructure takes the field definitions only; CopyDataFrom
    // takes structure and every row as unchanged data; AppendDataFrom adds the
    // visible rows of source (fields matched by name) as unchanged data.
    void CopyStructure(const TClientDataSet &source);
    void CopyDataFrom(const TClientDataSet &source);
    void AppendDataFrom(TClientDataSet &source);

    TParams &Params() { return m_params; }
    const TParams &Params() const { return m_params; }
    QString ProviderName;

    TEvent OnNewRecord, BeforeInsert, AfterInsert, BeforeEdit, BeforePost, AfterPost, BeforeDelete, AfterDelete,
        AfterScroll, AfterOpen, BeforeClose;

    // Low-level: open this dataset on an existing row store.
    void AttachStore(const TRowStorePtr &store);
    TRowStorePtr Store() const { return m_store; }

    QVariant GetFieldData(int field) const override;
    const QVariant *FieldDataAt(int field) const override;
    void SetFieldData(int field, QVariant storedValue) override;
    QVariant GetOldFieldData(int field) const override;
    QVariant GetNewFieldData(int field) const override;
    void GetFieldValues(const std::vector<int> &fields, QVariant *values) const override;
    TClientDataSet *CreateNestedDataSet(TDataSetField *field) override;

private:
    std::shared_ptr<TFieldDefs> m_fieldDefs;
    mutable TRowStorePtr m_store;
    mutable std::vector<int> m_view;
    mutable quint64 m_viewVersion = 0;
    mutable quint64 m_viewGeneration = 0;     // counts changes of m_view
    mutable int m_pos = -1;
    mutable bool m_bof = true;
    mutable bool m_eof = true;
    TDataSetState m_state = dsInactive;
    std::vector<QVariant> m_buffer;
    std::vector<QVariant> m_keyBuffer;
    int m_editRow = -1;
    int m_insertPos = -1;
    bool m_appending = false;

    QString m_filterText;
    bool m_filtered = false;
    TFilterOptions m_filterOptions;
    std::unique_ptr<TFilterExpression> m_filterExpr;

    QString m_indexFieldNames;
    QString m_indexName;
    std::vector<TIndexDef> m_indexDefs;
    mutable TSortKeys m_sortKeys;

    // Locate: the last field list resolved, and the hash of repeated searches.
    mutable QString m_locateFieldsText;
    mutable std::shared_ptr<const TFieldDefs> m_locateFieldsDefs;
    mutable std::vector<int> m_locateFields;
    mutable TLocateHash m_locateHash;

    TDataSetField *m_masterField = nullptr;
    bool m_detachedDetail = false;
    // What the master showed when this nested cursor last followed it: while
    // it still shows that, every field read need not look again.
    struct TSyncMemo
    {
        TRowStorePtr MasterStore;
        quint64 Version = 0;
        quint64 ViewGeneration = 0;
        int Pos = -1;
        const TRowStore *Own = nullptr;
    };
    mutable TSyncMemo m_syncMemo;
    TParams m_params;

    void CheckActive() const;
    // Open on m_store with the fields as they are: filter, view, first row, event.
    void OpenOnStore();
    // Nothing set on this dataset or a nested one it made beyond its fields.
    bool PlainForReuse() const;
    // Onto another store of the same definitions, fields kept; nested
    // cursors follow it when next read.
    void SwapStore(const TRowStorePtr &store);
    // A nested cursor follows its master's current row; others have nothing to do.
    void Sync() const
    {
        if (m_masterField && m_state != dsInactive)
            SyncWithMaster();
    }
    void SyncWithMaster() const;
    void EnsureView() const;
    void RebuildView() const;
    bool CatchUpView() const;
    void InvalidateView();
    bool RowMatches(int row) const;
    int SortedPosition(int row) const;
    int IndexSearch(const std::vector<QVariant> &key, bool nearest) const;
    const std::vector<int> &LocateFields(const QString &keyFields) const;
    int CurrentRow() const;
    void SetPosition(int pos);
    void Scrolled();
    void CompileFilter();
    void ApplyIndexKeys(const QStringList &fields, const QStringList &desc, const QStringList &caseIns, bool allDesc, bool allCaseIns);
    std::vector<int> ResolveFields(const QString &names) const;
    std::vector<QVariant> CoerceKey(const std::vector<int> &fields, const QVariantList &values) const;
    int FindKeyPosition(const QVariantList &keyValues, bool nearest) const;
    int LocatePosition(const QString &keyFields, const QVariant &keyValues, TLocateOptions options) const;
    TRowStorePtr NestedStoreFor(int field);
    void BeginInsert(bool append);
    void CheckRequired() const;
};
