#pragma once

#include "platform/dataset/Column.h"
#include "platform/dataset/FieldDefs.h"

#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class TRowStore;
using TRowStorePtr = std::shared_ptr<TRowStore>;
Q_DECLARE_METATYPE(TRowStorePtr)

// The rows of one table, shared by every cursor opened on it (clones, the
// nested views of a master row). A small table keeps each row's values as
// they were posted; one that grows past SmallRows moves them to one typed
// column per field. Rows keep their number for life; Order lists the
// visible rows in natural order.
// Every change is written to the change log of the root store, so save
// points and CancelUpdates cover nested tables too.
class TRowStore : public std::enable_shared_from_this<TRowStore>
{
public:
    struct RowMeta {
        TUpdateStatus Status = usUnmodified;
        bool Dead = false;      // gone for good: an undone insert, a merged delete
        int OrigSlot = -1;      // original values of a modified row
    };
    struct ChangeEntry {
        enum Kind { Insert, Modify, Delete };
        TRowStore *Store = nullptr;
        TRowStorePtr Keep;      // keeps a nested store alive; empty for the root
        int Row = -1;
        Kind What = Insert;
        TUpdateStatus PrevStatus = usUnmodified;
        std::vector<QVariant> PrevValues;
        std::vector<QVariant> PrevOrig;
        bool HadOrig = false;
        int OrderPos = 0;
    };

    explicit TRowStore(std::shared_ptr<const TFieldDefs> defs);

    const std::shared_ptr<const TFieldDefs> Defs;
    const int FieldCount;
    std::vector<RowMeta> Meta;
    std::vector<int> Order;
    // Goes up with every change of the rows; a single-row post or delete also
    // notes the row in Touched, so cursors can bring a sorted view up to date
    // instead of sorting again.
    quint64 Version = 1;
    struct TouchedRow {
        quint64 Version;
        int Row;
    };
    // The last MaxTouched of them, oldest first; nothing is allocated for a
    // table whose rows are never touched (a delta, an empty nested table).
    class TTouchedRows
    {
    public:
        size_t size() const { return m_rows.size(); }
        const TouchedRow &operator[](size_t i) const { return m_rows[(m_first + i) % m_rows.size()]; }
        const TouchedRow &back() const { return (*this)[m_rows.size() - 1]; }
        void push_back(const TouchedRow &touched)
        {
            if (m_rows.size() < MaxTouched) {
                // One block for a small table's touches, not one per doubling.
                if (m_rows.empty())
                    m_rows.reserve(16);
                m_rows.push_back(touched);
                return;
            }
            m_rows[m_first] = touched;
            m_first = (m_first + 1) % MaxTouched;
        }

    private:
        std::vector<TouchedRow> m_rows;
        size_t m_first = 0;
    };
    TTouchedRows Touched;
    bool IsLive(int row) const { return !Meta[size_t(row)].Dead && Meta[size_t(row)].Status != usDeleted; }
    bool IsDelta = false;

    // Root store only.
    bool LogChanges = true;
    std::vector<ChangeEntry> Log;

    TRowStore *RootStore();
    TRowStorePtr RootShared();
    TRowStorePtr NewChildStore(int field);
    void SetParent(const TRowStorePtr &parent);

    int RowCount() const { return int(Meta.size()); }
    QVariant Cell(int row, int field) const
    {
        return m_columnar ? m_columns[size_t(field)]->Get(size_t(row)) : m_rows[size_t(row)][size_t(field)];
    }
    // The cell itself where it is kept as a variant (every cell of a small
    // table, a nested store's); null where a large table keeps it typed.
    const QVariant *CellAt(int row, int field) const
    {
        return m_columnar ? m_columns[size_t(field)]->VariantAt(size_t(row)) : &m_rows[size_t(row)][size_t(field)];
    }
    // The nested store a dataset field's cell holds, read in place; null
    // when it holds none (never asked for, or cleared).
    TRowStore *NestedAt(int row, int field) const
    {
        const QVariant *cell = CellAt(row, field);
        if (!cell || cell->metaType() != QMetaType::fromType<TRowStorePtr>())
            return nullptr;
        return static_cast<const TRowStorePtr *>(cell->constData())->get();
    }
    // Writes a cell as it is, outside the change log (loading, nested stores).
    void SetCell(int row, int field, QVariant value)
    {
        if (m_columnar)
            m_columns[size_t(field)]->Set(size_t(row), std::move(value));
        else
            m_rows[size_t(row)][size_t(field)] = std::move(value);
    }
    // A cell of a delta row written as a post writes it there (deltas keep no
    // change log); cursors on the rows see the change.
    void SetDeltaCell(int row, int field, QVariant value);
    void Reserve(size_t rows);
    // Room for rows more rows and (root store) their change log entries.
    void ReserveLogged(size_t rows);
    std::vector<QVariant> RowValues(int row) const;
    std::vector<QVariant> OriginalValues(int row) const;
    bool HasOriginal(int row) const { return Meta[size_t(row)].OrigSlot >= 0; }

    // The nested store of a row's dataset field, made when first asked for.
    TRowStorePtr ChildStore(int row, int field);

    // Plain append without logging (loading, building deltas).
    int AddRow(std::vector<QVariant> values, TUpdateStatus status = usUnmodified);
    // The same, leaving values sized and null for the next row (bulk loads).
    int AddRowFrom(std::vector<QVariant> &values, TUpdateStatus status = usUnmodified);
    // The same with the values of a row of a store on the same definitions.
    int AddRowCopy(const TRowStore &source, int sourceRow, TUpdateStatus status);
    void SetOriginal(int row, std::vector<QVariant> values);

    int PostInsert(std::vector<QVariant> values, int orderPos);
    void PostModify(int row, std::vector<QVariant> values);
    void DeleteRow(int row);

    bool HasChanges() const;
    int ChangedRowCount() const;
    void MergeChangeLog();        // on the whole tree below the root
    void UndoTo(size_t logSize);  // root only
    void Clear();                 // drop rows and the log (root) without a trace
    TRowStorePtr BuildDelta() const;

private:
    // Most tables of an edited record hold a few rows (the nested tables of
    // one invoice, a delta): a column per field would cost more to make and
    // free than the rows themselves.
    static constexpr size_t SmallRows = 32;
    bool m_columnar = false;
    std::vector<std::vector<QVariant>> m_rows;          // until then
    std::vector<std::unique_ptr<TColumn>> m_columns;
    void MakeColumns(size_t reserve);
    std::weak_ptr<TRowStore> m_root;
    bool m_isChild = false;
    std::vector<std::vector<QVariant>> m_origs;
    std::vector<int> m_freeOrigs;
    bool Logging();
    void Record(ChangeEntry entry);
    void Undo(ChangeEntry &entry);
    static constexpr size_t MaxTouched = 64;
    void Touch(int row);
    void DropOriginal(int row);
    void AppendValues(std::vector<QVariant> &values);
    int AddedRow(TUpdateStatus status);   // the meta of a row whose cells were appended
    void WriteValues(int row, std::vector<QVariant> &values);
    template <typename Fn>
    void ForEachChild(Fn &&fn) const;
};
