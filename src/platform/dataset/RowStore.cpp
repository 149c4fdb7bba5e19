/*
 * Keeps the rows of a table with their edit state, takes edits back, and packs them into a delta.
 * Values lie in row vectors or, beyond 32 rows, in typed columns, while Meta runs parallel to them
 * and Order places the visible rows. The posting methods save the earlier state in the root's Log,
 * which UndoTo walks backwards. Nested stores live in the cells of their parent's rows and refer
 * to the root weakly. BuildDelta works from statuses and original values rather than the log, so
 * it gives the net change.
 */
#include "platform/dataset/RowStore.h"

#include "platform/dataset/FieldValue.h"

#include <algorithm>
#include <utility>

namespace {
// Most tables of a record hold a few rows: room for four at the first row
// instead of growing one, two, four.
template <typename T>
void RoomForOneMore(std::vector<T> &v)
{
    if (v.size() == v.capacity())
        v.reserve(v.size() < 4 ? 4 : 2 * v.size());
}
}

TRowStore::TRowStore(std::shared_ptr<const TFieldDefs> defs)
    : Defs(std::move(defs)), FieldCount(Defs->Count())
{
}

void TRowStore::Touch(int row)
{
    // Version rises first, so the noted entry carries the number that this change produced.
    ++Version;
    Touched.push_back({Version, row});
}

void TRowStore::SetDeltaCell(int row, int field, QVariant value)
{
    SetCell(row, field, std::move(value));
    Touch(row);
}

// The rows so far go into typed columns, which a large table keeps in about
// a third of the space.
void TRowStore::MakeColumns(size_t reserve)
{
    if (m_columnar)
        return;
    m_columns.reserve(size_t(FieldCount));
    for (int f = 0; f < FieldCount; ++f) {
        m_columns.push_back(TColumn::Make(Defs->Items(f).DataType));
        m_columns.back()->Reserve(std::max(reserve, m_rows.size()));
    }
    // Rows are appended in their present order, so a row number serves unchanged as the index into
    // every column.
    for (std::vector<QVariant> &values : m_rows)
        for (int f = 0; f < FieldCount; ++f)
            m_columns[size_t(f)]->Append(std::move(values[size_t(f)]));
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_columnar = true;
}

void TRowStore::Reserve(size_t rows)
{
    if (rows > SmallRows)
        MakeColumns(rows);
    if (m_columnar) {
        for (auto &c : m_columns)
            c->Reserve(rows);
    } else {
        m_rows.reserve(rows);
    }
    Meta.reserve(rows);
    Order.reserve(rows);
}

void TRowStore::ReserveLogged(size_t rows)
{
    // Reserve takes a total, not an increment, so the rows already held are added. With 20 rows
    // and 15 to come, 35 exceeds 32 and the columns are made at once.
    Reserve(Meta.size() + rows);
    if (!m_isChild)
        Log.reserve(Log.size() + rows);
}

// Takes the values of a new row; values is left empty or null.
void TRowStore::AppendValues(std::vector<QVariant> &values)
{
    // With 32 rows held, the 33rd triggers the move, and the columns get room for 64. This has to
    // come before the append, which goes to whichever form is then in use.
    if (!m_columnar && m_rows.size() >= SmallRows)
        MakeColumns(2 * m_rows.size());
    // A short list is padded with nulls and a long one cut, so each row has exactly FieldCount
    // cells.
    values.resize(size_t(FieldCount));
    if (!m_columnar) {
        RoomForOneMore(m_rows);
        m_rows.push_back(std::move(values));
        values.clear();
        return;
    }
    // Exchanging each value for a null moves it out but keeps the vector's length, so a bulk load
    // can fill the same buffer again.
    for (int f = 0; f < FieldCount; ++f)
        m_columns[size_t(f)]->Append(std::exchange(values[size_t(f)], QVariant()));
}

void TRowStore::WriteValues(int row, std::vector<QVariant> &values)
{
    values.resize(size_t(FieldCount));
    if (!m_columnar) {
        // The swap hands the old values back in the caller's vector; the column form below does
        // not.
        m_rows[size_t(row)].swap(values);
        return;
    }
    for (int f = 0; f < FieldCount; ++f)
        m_columns[size_t(f)]->Set(size_t(row), std::move(values[size_t(f)]));
}

TRowStore *TRowStore::RootStore()
{
    if (!m_isChild)
        return this;
    // The result is null when the root is already gone, and Logging then reports false. The raw
    // pointer does not keep the root alive.
    auto r = m_root.lock();
    return r.get();
}

TRowStorePtr TRowStore::RootShared()
{
    if (!m_isChild)
        return shared_from_this();
    return m_root.lock();
}

void TRowStore::SetParent(const TRowStorePtr &parent)
{
    m_isChild = true;
    // Links to the top of the tree even from several levels down, since that is where the log is.
    // The link is weak because parents own their children through cells, and a strong one would
    // form a cycle.
    m_root = parent ? parent->RootShared() : TRowStorePtr();
    IsDelta = parent && parent->IsDelta;
}

TRowStorePtr TRowStore::NewChildStore(int field)
{
    const TFieldDef &def = Defs->Items(field);
    std::shared_ptr<const TFieldDefs> childDefs = def.SharedChildDefs();
    if (!childDefs)
        childDefs = std::make_shared<TFieldDefs>();
    auto child = std::make_shared<TRowStore>(childDefs);
    // shared_from_this requires this store to be owned by a shared_ptr already.
    child->SetParent(shared_from_this());
    return child;
}

std::vector<QVariant> TRowStore::RowValues(int row) const
{
    if (!m_columnar)
        return m_rows[size_t(row)];
    std::vector<QVariant> values;
    values.reserve(size_t(FieldCount));
    for (int f = 0; f < FieldCount; ++f)
        values.push_back(Cell(row, f));
    return values;
}

std::vector<QVariant> TRowStore::OriginalValues(int row) const
{
    // A row without a saved original has its current values as the original ones.
    const int slot = Meta[size_t(row)].OrigSlot;
    return slot >= 0 ? m_origs[size_t(slot)] : RowValues(row);
}

TRowStorePtr TRowStore::ChildStore(int row, int field)
{
    const QVariant *cell = CellAt(row, field);
    if (cell && cell->metaType() == QMetaType::fromType<TRowStorePtr>())
        return *static_cast<const TRowStorePtr *>(cell->constData());
    TRowStorePtr child = NewChildStore(field);
    // The new store is written into the cell without a log entry or a new Version, so merely
    // asking for a nested table does not count as a change.
    SetCell(row, field, QVariant::fromValue(child));
    return child;
}

int TRowStore::AddRow(std::vector<QVariant> values, TUpdateStatus status)
{
    AppendValues(values);
    return AddedRow(status);
}

int TRowStore::AddRowFrom(std::vector<QVariant> &values, TUpdateStatus status)
{
    AppendValues(values);
    // AppendValues may have emptied the vector, so it is brought back to FieldCount nulls here.
    values.resize(size_t(FieldCount));
    return AddedRow(status);
}

int TRowStore::AddedRow(TUpdateStatus status)
{
    // The cells are already appended but Meta is not, so its size is still the number of the new
    // row.
    const int row = RowCount();
    RowMeta meta;
    meta.Status = status;
    RoomForOneMore(Meta);
    Meta.push_back(meta);
    RoomForOneMore(Order);
    Order.push_back(row);
    ++Version;
    return row;
}

int TRowStore::AddRowCopy(const TRowStore &source, int sourceRow, TUpdateStatus status)
{
    // Copying column to column needs both stores columnar and sharing the very same definitions
    // object. Otherwise the row travels as variants.
    if (source.Defs != Defs || !source.m_columnar || !m_columnar) {
        std::vector<QVariant> values = source.RowValues(sourceRow);
        AppendValues(values);
        return AddedRow(status);
    }
    for (int f = 0; f < FieldCount; ++f)
        m_columns[size_t(f)]->AppendFrom(*source.m_columns[size_t(f)], size_t(sourceRow));
    return AddedRow(status);
}

void TRowStore::SetOriginal(int row, std::vector<QVariant> values)
{
    RowMeta &m = Meta[size_t(row)];
    // A row that already has a slot keeps it and is overwritten. Otherwise a freed slot is reused
    // before the list grows.
    if (m.OrigSlot < 0) {
        if (!m_freeOrigs.empty()) {
            m.OrigSlot = m_freeOrigs.back();
            m_freeOrigs.pop_back();
        } else {
            m.OrigSlot = int(m_origs.size());
            m_origs.emplace_back();
        }
    }
    m_origs[size_t(m.OrigSlot)] = std::move(values);
}

void TRowStore::DropOriginal(int row)
{
    RowMeta &m = Meta[size_t(row)];
    if (m.OrigSlot >= 0) {
        m_origs[size_t(m.OrigSlot)].clear();
        m_freeOrigs.push_back(m.OrigSlot);
        m.OrigSlot = -1;
    }
}

bool TRowStore::Logging()
{
    TRowStore *root = RootStore();
    return root && root->LogChanges && !IsDelta;
}

void TRowStore::Record(ChangeEntry entry)
{
    TRowStore *root = RootStore();
    entry.Store = this;
    // A nested store could be dropped by its parent's cell while the log still points to it, so
    // the entry holds it. The root holds no reference to itself, as its own log would then keep it
    // alive forever.
    if (root != this)
        entry.Keep = shared_from_this();
    root->Log.push_back(std::move(entry));
}

int TRowStore::PostInsert(std::vector<QVariant> values, int orderPos)
{
    const bool logging = Logging();
    const int row = RowCount();
    AppendValues(values);
    RowMeta meta;
    meta.Status = logging ? usInserted : usUnmodified;
    RoomForOneMore(Meta);
    Meta.push_back(meta);
    // Out-of-range positions are pulled in: with 5 visible rows, 9 becomes 5, an append, and -1
    // becomes 0. The clamped position is also the one logged.
    orderPos = std::clamp(orderPos, 0, int(Order.size()));
    RoomForOneMore(Order);
    Order.insert(Order.begin() + orderPos, row);
    Touch(row);
    if (logging) {
        ChangeEntry e;
        e.Row = row;
        e.What = ChangeEntry::Insert;
        e.OrderPos = orderPos;
        Record(std::move(e));
    }
    return row;
}

void TRowStore::PostModify(int row, std::vector<QVariant> values)
{
    RowMeta &m = Meta[size_t(row)];
    if (Logging()) {
        ChangeEntry e;
        e.Row = row;
        e.What = ChangeEntry::Modify;
        e.PrevStatus = m.Status;
        // The old values must be captured before WriteValues at the end replaces them.
        e.PrevValues = RowValues(row);
        e.HadOrig = m.OrigSlot >= 0;
        if (e.HadOrig)
            e.PrevOrig = m_origs[size_t(m.OrigSlot)];
        // The first old value is the one the server must see.
        if (m.Status == usUnmodified) {
            // Later edits find the status already usModified and keep this original. An inserted
            // row gets none, since its status stays usInserted.
            SetOriginal(row, e.PrevValues);
            Meta[size_t(row)].Status = usModified;
        }
        // The entry is moved away here, which is why SetOriginal above was given a copy of the old
        // values.
        Record(std::move(e));
    }
    WriteValues(row, values);
    Touch(row);
}

void TRowStore::DeleteRow(int row)
{
    const auto it = std::find(Order.begin(), Order.end(), row);
    // A row missing from Order is logged at the end position, so undoing the delete appends it.
    const int pos = it == Order.end() ? int(Order.size()) : int(it - Order.begin());
    if (it != Order.end())
        Order.erase(it);
    RowMeta &m = Meta[size_t(row)];
    // The row keeps its cells and any saved original either way, because its number must stay
    // taken. With logging off it is simply dead and cannot be brought back.
    if (Logging()) {
        ChangeEntry e;
        e.Row = row;
        e.What = ChangeEntry::Delete;
        e.PrevStatus = m.Status;
        e.OrderPos = pos;
        // An inserted row that is deleted again leaves nothing to send.
        if (m.Status == usInserted)
            m.Dead = true;
        else
            m.Status = usDeleted;
        Record(std::move(e));
    } else {
        m.Dead = true;
    }
    Touch(row);
}

void TRowStore::Undo(ChangeEntry &e)
{
    TRowStore &s = *e.Store;
    RowMeta &m = s.Meta[size_t(e.Row)];
    switch (e.What) {
    case ChangeEntry::Insert: {
        const auto it = std::find(s.Order.begin(), s.Order.end(), e.Row);
        if (it != s.Order.end())
            s.Order.erase(it);
        // The row stays as a dead entry instead of being removed, since other rows and log entries
        // refer to rows by number.
        m.Dead = true;
        m.Status = usUnmodified;
        s.DropOriginal(e.Row);
        break;
    }
    case ChangeEntry::Modify:
        s.WriteValues(e.Row, e.PrevValues);
        m.Status = e.PrevStatus;
        // Restores the saved original as it was before this edit. If there was none, this was the
        // first edit and the slot is released.
        if (e.HadOrig)
            s.SetOriginal(e.Row, std::move(e.PrevOrig));
        else
            s.DropOriginal(e.Row);
        break;
    case ChangeEntry::Delete:
        m.Status = e.PrevStatus;
        m.Dead = false;
        // Entries are undone newest first, so Order is back to how the delete left it and the
        // logged position fits again.
        s.Order.insert(s.Order.begin() + std::clamp(e.OrderPos, 0, int(s.Order.size())), e.Row);
        break;
    }
    ++s.Version;
}

void TRowStore::UndoTo(size_t logSize)
{
    // Each entry is undone before it is popped, because popping may release the last reference to
    // the nested store it works on. Passing a size noted earlier returns to that point: with 7
    // entries and a size of 4, three are undone.
    while (Log.size() > logSize) {
        Undo(Log.back());
        Log.pop_back();
    }
    ++Version;
}

template <typename Fn>
void TRowStore::ForEachChild(Fn &&fn) const
{
    for (int f = 0; f < FieldCount; ++f) {
        if (Defs->Items(f).DataType != ftDataSet)
            continue;
        for (int row = 0; row < RowCount(); ++row) {
            // Only dead rows are skipped; a row marked usDeleted but not dead still has its nested
            // tables visited.
            if (Meta[size_t(row)].Dead)
                continue;
            // Held by this row's cell while fn runs: fn changes only the child.
            if (TRowStore *child = NestedAt(row, f))
                fn(*child);
        }
    }
}

bool TRowStore::HasChanges() const
{
    for (const RowMeta &m : Meta)
        if (!m.Dead && m.Status != usUnmodified)
            return true;
    // Reached only when no row of this table has changed; the nested tables are then searched
    // recursively.
    bool nested = false;
    ForEachChild([&nested](TRowStore &child) { nested = nested || child.HasChanges(); });
    return nested;
}

int TRowStore::ChangedRowCount() const
{
    int n = 0;
    for (const RowMeta &m : Meta)
        if (!m.Dead && m.Status != usUnmodified)
            ++n;
    ForEachChild([&n](TRowStore &child) { n += child.ChangedRowCount(); });
    return n;
}

void TRowStore::MergeChangeLog()
{
    for (int row = 0; row < RowCount(); ++row) {
        RowMeta &m = Meta[size_t(row)];
        // Deleted rows become dead before the nested tables are visited, so their children are
        // passed over. Their status is reset too, and from then on Dead alone marks them as gone.
        if (m.Status == usDeleted)
            m.Dead = true;
        m.Status = usUnmodified;
        DropOriginal(row);
    }
    ForEachChild([](TRowStore &child) { child.MergeChangeLog(); });
    if (!m_isChild)
        Log.clear();
    // No Version change: the visible rows and their values stay as they are.
}

void TRowStore::Clear()
{
    m_rows.clear();
    // Columns are emptied but kept, so a store that became columnar stays so even when refilled
    // with a few rows.
    for (auto &c : m_columns)
        c->Clear();
    Meta.clear();
    Order.clear();
    m_origs.clear();
    m_freeOrigs.clear();
    if (!m_isChild)
        Log.clear();
    ++Version;
}

TRowStorePtr TRowStore::BuildDelta() const
{
    auto delta = std::make_shared<TRowStore>(Defs);
    // Marks the store so that Logging is false for it, and nested stores attached through
    // SetParent inherit the mark.
    delta->IsDelta = true;
    delta->LogChanges = false;
    std::vector<int> nestedFields;
    for (int f = 0; f < FieldCount; ++f)
        if (Defs->Items(f).DataType == ftDataSet)
            nestedFields.push_back(f);

    for (int row = 0; row < RowCount(); ++row) {
        const RowMeta &m = Meta[size_t(row)];
        if (m.Dead)
            continue;
        // Nested changes of this row, as delta stores.
        std::vector<std::pair<int, TRowStorePtr>> nested;
        // A deleted row carries no nested changes, so its children are not examined.
        if (m.Status != usDeleted) {
            for (int f : nestedFields) {
                const TRowStore *child = NestedAt(row, f);
                if (child && child->HasChanges()) {
                    TRowStorePtr childDelta = child->BuildDelta();
                    childDelta->SetParent(delta);
                    nested.emplace_back(f, childDelta);
                }
            }
        }
        // An unmodified row still goes in when a nested table changed, so that the nested delta
        // has a master row to hang on.
        if (m.Status == usUnmodified && nested.empty())
            continue;
        // Each nested field is cleared first and then given its delta, so the result never shares
        // a live nested store and unchanged ones appear as null.
        auto withNested = [&](std::vector<QVariant> values) {
            for (int f : nestedFields)
                values[size_t(f)] = QVariant();
            for (auto &[f, store] : nested)
                values[size_t(f)] = QVariant::fromValue(store);
            return values;
        };
        switch (m.Status) {
        case usUnmodified: {
            const int r = delta->AddRow(withNested(RowValues(row)), usUnmodified);
            delta->SetOriginal(r, delta->RowValues(r));
            break;
        }
        case usInserted: {
            // Copied column by column: most rows of a save are new ones.
            const int r = delta->AddRowCopy(*this, row, usInserted);
            // The column copy also brought over the live nested stores, so they are cleared before
            // the deltas are set.
            for (int f : nestedFields)
                delta->SetCell(r, f, QVariant());
            for (auto &[f, store] : nested)
                delta->SetCell(r, f, QVariant::fromValue(store));
            break;
        }
        case usDeleted: {
            // Sends the values from before the first edit: a row changed from 5 to 6 and then
            // deleted goes out with 5.
            const int r = delta->AddRow(withNested(OriginalValues(row)), usDeleted);
            delta->SetOriginal(r, delta->RowValues(r));
            break;
        }
        case usModified: {
            // A modified row becomes two delta rows, the old values and then the new ones with
            // unchanged fields unassigned. Changing (1, A, 5) to (1, B, 5) gives (1, A, 5) as
            // usUnmodified and (unassigned, B, unassigned) as usModified. Both keep the old values
            // as their original.
            const std::vector<QVariant> oldValues = withNested(OriginalValues(row));
            std::vector<QVariant> newValues = withNested(RowValues(row));
            for (int f = 0; f < FieldCount; ++f) {
                if (Defs->Items(f).DataType == ftDataSet)
                    continue;
                const QVariant &o = oldValues[size_t(f)];
                const QVariant &n = newValues[size_t(f)];
                // Compare is asked only when both values are valid. Two invalid ones count as the
                // same, and one of each as a change.
                const bool same = (o.isValid() == n.isValid())
                    && (!o.isValid() || FieldValue::Compare(Defs->Items(f).DataType, o, n) == 0);
                if (same)
                    newValues[size_t(f)] = Unassigned();
            }
            const int r1 = delta->AddRow(oldValues, usUnmodified);
            delta->SetOriginal(r1, oldValues);
            const int r2 = delta->AddRow(std::move(newValues), usModified);
            delta->SetOriginal(r2, oldValues);
            break;
        }
        }
    }
    return delta;
}
