/*
 * Implements an in-memory dataset as a cursor over a row store that several cursors may share,
 * each with its own filter, sort order and position. Rows are known by their number in the store,
 * and m_view lists the visible ones in display order. Before m_pos is used, Sync follows the
 * master record and EnsureView brings m_view up to the store's version. Edits collect in m_buffer
 * and reach the store in Post, which also repairs the view so that it need not be rebuilt. A
 * nested dataset takes its store from the current record of its master.
 */
#include "platform/dataset/ClientDataSet.h"

#include "platform/dataset/FieldValue.h"
#include "platform/dataset/FilterExpression.h"

#include <QScopeGuard>
#include <algorithm>

namespace {

// Parts that are blank after trimming are dropped, so "A; ;B" gives A and B, and an empty string
// gives no names.
QStringList SplitNames(const QString &names)
{
    QStringList out;
    for (const QString &n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = n.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

// Goes by the exact metatype, so a cell holding a null TRowStorePtr still counts as a store;
// callers must test the pointer before using it.
bool IsStore(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<TRowStorePtr>();
}

// Deep copy of the live rows of a store as unchanged data.
TRowStorePtr CopyStore(const TRowStore &source, const TRowStorePtr &parent)
{
    auto copy = std::make_shared<TRowStore>(source.Defs);
    if (parent)
        copy->SetParent(parent);
    copy->Reserve(source.Order.size());
    // Walks Order, which lists the live rows in natural order, so deleted rows are left out and
    // the copy keeps that order.
    for (int row : source.Order) {
        std::vector<QVariant> values = source.RowValues(row);
        const int r = copy->AddRow({}, usUnmodified);
        for (int f = 0; f < source.FieldCount; ++f) {
            QVariant &v = values[size_t(f)];
            if (IsStore(v)) {
                const TRowStorePtr child = v.value<TRowStorePtr>();
                // Child stores are copied recursively with the new store as their parent; keeping
                // the pointer would leave both stores sharing the same nested rows.
                v = child ? QVariant::fromValue(CopyStore(*child, copy)) : QVariant();
            }
            copy->SetCell(r, f, std::move(v));
        }
    }
    return copy;
}

} // namespace

TClientDataSet::TClientDataSet() : m_fieldDefs(std::make_shared<TFieldDefs>()) {}

TClientDataSet::~TClientDataSet()
{
    // SetDataSetField linked this dataset to the field; without the unlink the field would keep a
    // pointer to a destroyed object.
    if (m_masterField)
        m_masterField->Unlink(this);
}

// ---------------------------------------------------------------- structure

void TClientDataSet::CreateDataSet()
{
    if (m_masterField)
        throw EDatabaseError(QStringLiteral("A nested dataset takes its structure from its master"));
    Close();
    // The store gets a clone of the definitions, and AttachStore then makes that clone the
    // dataset's own m_fieldDefs.
    auto store = std::make_shared<TRowStore>(m_fieldDefs->Clone());
    AttachStore(store);
}

// Puts the dataset on the given store: adopts its definitions, rebuilds the fields from them and
// opens. The sync memo is dropped because it describes the previous store.
void TClientDataSet::AttachStore(const TRowStorePtr &store)
{
    m_state = dsInactive;
    m_store = store;
    m_syncMemo = {};
    m_fieldDefs = std::const_pointer_cast<TFieldDefs>(store->Defs);
    BuildFields(*m_fieldDefs);
    OpenOnStore();
}

void TClientDataSet::OpenOnStore()
{
    // The state has to come first: CompileFilter builds nothing while the dataset is inactive, and
    // First raises on a closed one.
    m_state = dsBrowse;
    CompileFilter();
    InvalidateView();
    First();
    if (AfterOpen)
        AfterOpen(*this);
    DataChanged();
}

// Tries the master link first and then a store kept from before. Close leaves m_store in place, so
// a dataset that was closed reopens with its rows.
void TClientDataSet::Open()
{
    if (Active())
        return;
    if (m_masterField) {
        SetDataSetField(m_masterField);
        return;
    }
    if (m_store) {
        AttachStore(m_store);
        return;
    }
    throw EDatabaseError(QStringLiteral("Missing data provider or data packet"));
}

void TClientDataSet::Close()
{
    if (!Active())
        return;
    if (BeforeClose)
        BeforeClose(*this);
    // Unfinished edits are dropped on closing, not posted.
    if (m_state == dsEdit || m_state == dsInsert || m_state == dsSetKey)
        Cancel();
    m_state = dsInactive;
    m_view.clear();
    // A new generation makes whatever was remembered about the old view, such as a detail's sync
    // memo, stop matching.
    ++m_viewGeneration;
    m_pos = -1;
    m_bof = m_eof = true;
    DataChanged();
}

void TClientDataSet::CheckActive() const
{
    if (m_state == dsInactive)
        throw EDatabaseError(Name().isEmpty() ? QStringLiteral("Cannot perform this operation on a closed dataset")
                                              : QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(Name()));
}

// ---------------------------------------------------------------- views

void TClientDataSet::SyncWithMaster() const
{
    // Moves a detail onto the child rows of its master's current record. The memo keeps repeated
    // calls cheap: when the master's store, version, view generation and position and the detail's
    // own store all equal the remembered ones, the detail is already in the right place.
    auto *master = static_cast<TClientDataSet *>(m_masterField->DataSet());
    // The shortcut is for a browsing master only. In edit or insert state the child store sits in
    // the master's buffer, which can change without a new store version.
    const bool browsing = master->m_state == dsBrowse;
    if (browsing) {
        // The master may itself be a detail, so it is brought up to date first and a chain of
        // nested datasets resolves from the top down.
        master->Sync();
        const TSyncMemo &memo = m_syncMemo;
        if (memo.MasterStore && memo.MasterStore == master->m_store && memo.Own == m_store.get() &&
            memo.Version == master->m_store->Version && master->m_viewVersion == memo.Version &&
            memo.ViewGeneration == master->m_viewGeneration && memo.Pos == master->m_pos)
            return;
    }
    // Dropped before the work starts, so that no old memo survives if a step below raises or if
    // the master is not browsing.
    m_syncMemo.MasterStore.reset();
    TRowStorePtr store = master->Active() ? master->NestedStoreFor(m_masterField->Index()) : TRowStorePtr();
    auto *self = const_cast<TClientDataSet *>(this);
    if (!store) {
        // No master record: an empty stand-in that refuses inserts.
        store = m_detachedDetail && m_store && m_store->RowCount() == 0 ? m_store
                                                                        : std::make_shared<TRowStore>(m_fieldDefs);
        // BeginInsert and AppendStoredRows test this flag to refuse rows that would have no master
        // record.
        self->m_detachedDetail = true;
    } else {
        self->m_detachedDetail = false;
    }
    // Another store means another master record. An unfinished edit belongs to the rows being left
    // and is cancelled, and the cursor starts at the first row of the new store.
    if (store != m_store) {
        if (m_state == dsEdit || m_state == dsInsert)
            self->Cancel();
        m_store = store;
        m_viewVersion = 0;
        EnsureView();
        m_pos = m_view.empty() ? -1 : 0;
        m_bof = true;
        m_eof = m_view.empty();
    }
    // Remembered only when the master's view matches its store's version; otherwise the master's
    // position may still shift at its next refresh.
    if (browsing && master->m_store && master->m_viewVersion == master->m_store->Version) {
        m_syncMemo.MasterStore = master->m_store;
        m_syncMemo.Version = master->m_store->Version;
        m_syncMemo.ViewGeneration = master->m_viewGeneration;
        m_syncMemo.Pos = master->m_pos;
        m_syncMemo.Own = m_store.get();
    }
}

// While the master is being edited its child store lives in the edit buffer and is created on
// first use, so nested rows can be entered before the master record is posted. When browsing, the
// current row's child store is returned, or null when there is no record.
TRowStorePtr TClientDataSet::NestedStoreFor(int field)
{
    if (m_state == dsEdit || m_state == dsInsert) {
        QVariant &cell = m_buffer[size_t(field)];
        if (!IsStore(cell))
            cell = QVariant::fromValue(m_store->NewChildStore(field));
        return cell.value<TRowStorePtr>();
    }
    Sync();
    EnsureView();
    if (m_pos < 0)
        return {};
    return m_store->ChildStore(m_view[size_t(m_pos)], field);
}

void TClientDataSet::InvalidateView()
{
    // Zero marks the view as stale. CatchUpView refuses to replay from it, so the next refresh is
    // a full rebuild.
    m_viewVersion = 0;
}

bool TClientDataSet::RowMatches(int row) const
{
    if (!m_filterExpr)
        return true;
    return m_filterExpr->Matches(*m_store, row);
}

// Builds the view from nothing: the natural order goes through the filter first and is sorted
// afterwards, so only visible rows are sorted.
void TClientDataSet::RebuildView() const
{
    m_view.clear();
    m_view.reserve(m_store->Order.size());
    if (m_filterExpr) {
        for (int row : m_store->Order)
            if (RowMatches(row))
                m_view.push_back(row);
    } else {
        m_view = m_store->Order;
    }
    if (!m_sortKeys.Empty()) {
        m_sortKeys.Load(*m_store);
        // The sort is stable, so rows with equal keys keep their natural order, which
        // SortedPosition counts on when it places a single row among them.
        std::stable_sort(m_view.begin(), m_view.end(), [this](int a, int b) { return m_sortKeys.Less(a, b); });
    }
    m_viewVersion = m_store->Version;
    ++m_viewGeneration;
}

// Replays the single-row changes made through other cursors on a sorted
// view; false when the rows changed in another way and a rebuild is due.
bool TClientDataSet::CatchUpView() const
{
    const auto &touched = m_store->Touched;
    // With the view at version 7 and the store at 9, behind is 2, and the last two entries of
    // Touched must begin at version 8 and end at 9. The size test comes before the others, so an
    // empty list never reaches back().
    const quint64 behind = m_store->Version - m_viewVersion;
    if (m_sortKeys.Empty() || m_viewVersion == 0 || behind > touched.size()
        || touched.back().Version != m_store->Version || touched[touched.size() - behind].Version != m_viewVersion + 1)
        return false;
    for (size_t i = touched.size() - behind; i < touched.size(); ++i) {
        // The row is taken out even if it will stay, because its keys and with them its place may
        // have changed. It returns only if it is live and passes the filter.
        const int row = touched[i].Row;
        const auto it = std::find(m_view.begin(), m_view.end(), row);
        if (it != m_view.end())
            m_view.erase(it);
        if (!m_store->IsLive(row))
            continue;
        // SortedPosition compares by these keys, so they have to be refreshed before the row is
        // placed.
        m_sortKeys.Update(*m_store, row);
        if (RowMatches(row))
            m_view.insert(m_view.begin() + SortedPosition(row), row);
    }
    m_viewVersion = m_store->Version;
    ++m_viewGeneration;
    return true;
}

void TClientDataSet::EnsureView() const
{
    // Returns at once when the versions agree, so methods can call this freely before each use of
    // m_pos.
    if (!m_store || m_viewVersion == m_store->Version)
        return;
    // Remembers the row under the cursor and not just its position, so that the cursor stays on
    // the same record when rows around it come, go or move.
    const int current = (m_pos >= 0 && size_t(m_pos) < m_view.size()) ? m_view[size_t(m_pos)] : -1;
    const int oldPos = m_pos;
    if (!CatchUpView())
        RebuildView();
    if (m_view.empty()) {
        m_pos = -1;
        m_bof = m_eof = true;
        return;
    }
    // If the row has left the view, the old position is kept within bounds: position 4 in a view
    // that now has 3 rows becomes 2, and -1 becomes 0.
    const auto it = current >= 0 ? std::find(m_view.begin(), m_view.end(), current) : m_view.end();
    if (it != m_view.end())
        m_pos = int(it - m_view.begin());
    else
        m_pos = std::clamp(oldPos, 0, int(m_view.size()) - 1);
    // With rows in the view the flags can only be cleared here: a cursor at the end no longer is
    // once rows appear after it.
    m_eof = m_eof && m_pos == int(m_view.size()) - 1;
    m_bof = m_bof && m_pos == 0;
}

// Returns the store's row number under the cursor, or -1 for none. Sync and EnsureView may both
// move m_pos, so it is read only after them.
int TClientDataSet::CurrentRow() const
{
    Sync();
    EnsureView();
    return m_pos >= 0 && size_t(m_pos) < m_view.size() ? m_view[size_t(m_pos)] : -1;
}

// Expects row to be absent from m_view and its sort keys to be up to date. When no row has equal
// keys, equal_range gives an empty range that already marks the place to insert at.
int TClientDataSet::SortedPosition(int row) const
{
    const auto less = [this](int a, int b) { return m_sortKeys.Less(a, b); };
    const auto [first, last] = std::equal_range(m_view.begin(), m_view.end(), row, less);
    // Rows with equal keys stay in natural order: an appended row goes last,
    // any other row (an edited one, an insert) back to its natural place.
    if (first == last || m_store->Order.back() == row)
        return int(last - m_view.begin());
    // Maps row numbers to places in the natural order. With Order {4, 0, 2}, row 4 ranks 0, row 0
    // ranks 1 and row 2 ranks 2, so row 0 goes between rows 4 and 2 when all three have equal
    // keys.
    std::vector<int> rank(size_t(m_store->RowCount()), -1);
    for (size_t i = 0; i < m_store->Order.size(); ++i)
        rank[size_t(m_store->Order[i])] = int(i);
    const auto it = std::upper_bound(first, last, row, [&rank](int a, int b) { return rank[size_t(a)] < rank[size_t(b)]; });
    return int(it - m_view.begin());
}

void TClientDataSet::Scrolled()
{
    if (AfterScroll)
        AfterScroll(*this);
}

void TClientDataSet::SetPosition(int pos)
{
    m_pos = pos;
    // Both flags are cleared even when pos is the first or last row. First, Last or a step past an
    // end sets them; standing on an end row does not.
    m_bof = false;
    m_eof = false;
    Scrolled();
}

// ---------------------------------------------------------------- navigation

void TClientDataSet::First()
{
    CheckActive();
    // A pending edit or insert is posted before the cursor moves, and an exception from Post stops
    // the move. The other navigation methods do the same.
    CheckBrowseMode();
    Sync();
    EnsureView();
    m_pos = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    Scrolled();
}

void TClientDataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    Sync();
    EnsureView();
    // An empty view gives -1, the same mark for no record that First uses.
    m_pos = int(m_view.size()) - 1;
    m_eof = true;
    m_bof = m_view.empty();
    Scrolled();
}

void TClientDataSet::Next()
{
    CheckActive();
    CheckBrowseMode();
    Sync();
    EnsureView();
    if (m_pos + 1 < int(m_view.size())) {
        ++m_pos;
        m_bof = false;
        m_eof = false;
        Scrolled();
    } else {
        // There is no row to go to, so the cursor stays on the last one and only the flag changes.
        // This is what ends a loop that runs until Eof().
        m_eof = true;
        m_bof = m_bof && m_view.empty();
    }
}

void TClientDataSet::Prior()
{
    CheckActive();
    CheckBrowseMode();
    Sync();
    EnsureView();
    if (m_pos > 0) {
        --m_pos;
        m_bof = false;
        m_eof = false;
        Scrolled();
    } else {
        m_bof = true;
    }
}

// Moves record by record, so the scroll event fires for each step, and returns the signed number
// of records really passed. MoveBy(5) from the first of three records returns 2.
int TClientDataSet::MoveBy(int distance)
{
    int moved = 0;
    while (distance > 0 && !Eof()) {
        const int before = m_pos;
        Next();
        // Next left the cursor in place, so the end is reached; this attempt is not counted.
        if (m_pos == before)
            break;
        --distance;
        ++moved;
    }
    while (distance < 0 && !Bof()) {
        const int before = m_pos;
        Prior();
        if (m_pos == before)
            break;
        ++distance;
        --moved;
    }
    return moved;
}

bool TClientDataSet::Eof() const
{
    // A closed dataset reports the end instead of raising, so a loop over it simply does not run.
    if (m_state == dsInactive)
        return true;
    Sync();
    EnsureView();
    return m_eof || m_view.empty();
}

bool TClientDataSet::Bof() const
{
    if (m_state == dsInactive)
        return true;
    Sync();
    EnsureView();
    return m_bof || m_view.empty();
}

int TClientDataSet::RecordCount() const
{
    if (m_state == dsInactive)
        return 0;
    Sync();
    EnsureView();
    return int(m_view.size());
}

// Counts from 1; 0 means no record, and -1 a record being inserted, which has no place yet.
// CurrentRow is asked first because it also brings m_pos up to date.
int TClientDataSet::RecNo() const
{
    if (m_state == dsInsert)
        return -1;
    return CurrentRow() < 0 ? 0 : m_pos + 1;
}

void TClientDataSet::SetRecNo(int recNo)
{
    CheckActive();
    CheckBrowseMode();
    EnsureView();
    if (m_view.empty())
        return;
    // Numbers out of range go to the nearest end: in a view of 10 rows, 0 selects position 0 and
    // 99 selects position 9.
    SetPosition(std::clamp(recNo, 1, int(m_view.size())) - 1);
}

// A bookmark is the row's number in the store, so it survives a change of sort order or filter. In
// a nested dataset it has meaning only within the store of one master record.
TClientDataSet::TBookmark TClientDataSet::GetBookmark() const
{
    return CurrentRow();
}

bool TClientDataSet::BookmarkValid(TBookmark bookmark) const
{
    if (bookmark < 0 || !Active())
        return false;
    EnsureView();
    return std::find(m_view.begin(), m_view.end(), int(bookmark)) != m_view.end();
}

void TClientDataSet::GotoBookmark(TBookmark bookmark)
{
    CheckActive();
    CheckBrowseMode();
    EnsureView();
    const auto it = std::find(m_view.begin(), m_view.end(), int(bookmark));
    if (bookmark < 0 || it == m_view.end())
        throw EDatabaseError(QStringLiteral("Record not found"));
    SetPosition(int(it - m_view.begin()));
}

// ---------------------------------------------------------------- editing

void TClientDataSet::CheckBrowseMode()
{
    // Brings the dataset back to browsing: an edit or insert is posted, which may raise, while key
    // values being entered are simply given up.
    CheckActive();
    if (m_state == dsEdit || m_state == dsInsert)
        Post();
    else if (m_state == dsSetKey)
        m_state = dsBrowse;
}

void TClientDataSet::Edit()
{
    CheckActive();
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    CheckBrowseMode();
    if (ReadOnly)
        ReadOnlyError();
    const int row = CurrentRow();
    // With no record to edit, an insert is started instead.
    if (row < 0) {
        Insert();
        return;
    }
    if (BeforeEdit)
        BeforeEdit(*this);
    // Editing works on this copy of the row's values. The row's cells are replaced only in Post,
    // so Cancel just has to discard the copy.
    m_buffer = m_store->RowValues(row);
    m_editRow = row;
    m_state = dsEdit;
}

void TClientDataSet::BeginInsert(bool append)
{
    CheckActive();
    CheckBrowseMode();
    if (ReadOnly)
        ReadOnlyError();
    Sync();
    if (m_masterField && m_detachedDetail)
        throw EDatabaseError(QStringLiteral("Cannot insert a nested record without a master record"));
    if (BeforeInsert)
        BeforeInsert(*this);
    EnsureView();
    // Cleared and default-built: filling copies an empty value into every
    // cell, which shows on wide rows inserted one after another.
    m_buffer.clear();
    m_buffer.resize(size_t(m_store->FieldCount));
    // Without a current row there is nothing to insert before, so the insert turns into an append.
    m_appending = append || m_pos < 0;
    // This is a position in the view; Post translates it into a place in the store's natural
    // order.
    m_insertPos = m_appending ? int(m_view.size()) : m_pos;
    m_editRow = -1;
    m_state = dsInsert;
    // Runs in insert state, so a handler can fill in default values through the fields.
    if (OnNewRecord)
        OnNewRecord(*this);
    if (AfterInsert)
        AfterInsert(*this);
}

void TClientDataSet::Insert() { BeginInsert(false); }
void TClientDataSet::Append() { BeginInsert(true); }

// Bulk rows go straight to the store, past the edit buffer. That is acceptable only if no insert
// or post handler would miss a row and no field is read-only.
bool TClientDataSet::BulkAppendable() const
{
    if (ReadOnly || BeforeInsert || OnNewRecord || AfterInsert || BeforePost || AfterPost)
        return false;
    for (int i = 0; i < FieldCount(); ++i)
        if (Fields(i)->ReadOnly)
            return false;
    return true;
}

void TClientDataSet::AppendStoredRows(const std::function<bool(std::vector<QVariant> &)> &NextRow)
{
    // NextRow fills one row per call and returns false when it has no more. The values must
    // already be in stored form: nothing is converted here, and only the check for required fields
    // is made.
    CheckActive();
    CheckBrowseMode();
    if (!BulkAppendable())
        throw EDatabaseError(QStringLiteral("Cannot bulk append to this dataset"));
    Sync();
    if (m_masterField && m_detachedDetail)
        throw EDatabaseError(QStringLiteral("Cannot insert a nested record without a master record"));
    EnsureView();
    // New rows are numbered from first upwards, so the guard below can search back from last
    // without touching rows that were there before.
    const int first = m_store->RowCount();
    int last = -1;
    // Rows posted before a failure stay, as with Append/Post; the view follows
    // them and the cursor goes to the last one the filter lets through.
    auto settle = qScopeGuard([&] {
        if (last < 0)
            return;
        ++m_viewGeneration;
        EnsureView();
        m_bof = m_eof = m_view.empty();
        for (int row = last; row >= first; --row) {
            if (!RowMatches(row))
                continue;
            const auto it = std::find(m_view.begin(), m_view.end(), row);
            if (it != m_view.end())
                m_pos = int(it - m_view.begin());
            break;
        }
        DataChanged();
    });
    const size_t fields = size_t(m_store->FieldCount);
    std::vector<QVariant> values(fields);
    while (NextRow(values)) {
        // NextRow may have changed the vector's size; the store needs one value per field.
        values.resize(fields);
        for (int i = 0; i < FieldCount(); ++i) {
            const TField *f = Fields(i);
            if (f->Required && f->DataType() != ftDataSet && VarIsNullOrUnassigned(values[size_t(i)]))
                throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->FieldName()));
        }
        last = m_store->PostInsert(std::move(values), int(m_store->Order.size()));
        m_sortKeys.Update(*m_store, last);
        // The values were moved into the store, so the next call gets a fresh row of empty ones.
        values.assign(fields, QVariant());
    }
}

// Writes one cell of the current row without going through Edit and Post. Returns false with
// nothing written when a handler, filter, sort order, read-only flag or change logging rules out
// this short way; the caller then has to edit in the usual manner.
bool TClientDataSet::WriteCellInPlace(int field, QVariant storedValue)
{
    if (!m_store || m_state != dsBrowse || ReadOnly || BeforeEdit || BeforePost || AfterPost || m_filterExpr ||
        !m_sortKeys.Empty() || field < 0 || field >= FieldCount() || Fields(field)->ReadOnly ||
        Fields(field)->DataType() == ftDataSet)
        return false;
    if (!m_store->IsDelta && LogChanges())
        return false;
    const int row = CurrentRow();
    if (row < 0)
        return false;
    // Checks the row as it would stand after the write, with the new value in place of the old, so
    // the rule for required fields is the same as in Post.
    for (int i = 0; i < FieldCount(); ++i) {
        const TField *f = Fields(i);
        if (f->Required && f->DataType() != ftDataSet &&
            VarIsNullOrUnassigned(i == field ? storedValue : m_store->Cell(row, i)))
            throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->FieldName()));
    }
    m_store->SetDeltaCell(row, field, std::move(storedValue));
    // The view stays as it is: the row keeps its place and no filter can drop it.
    ++m_viewGeneration;
    // Marks the view as current, which spares the next EnsureView a rebuild. The generation has
    // still moved, so caches tied to it, such as the locate hash, are not taken for current.
    m_viewVersion = m_store->Version;
    DataChanged();
    return true;
}

// Raises for the first required field, in field order, that has no value. Dataset fields are
// exempt because their content is rows in a child store.
void TClientDataSet::CheckRequired() const
{
    for (int i = 0; i < FieldCount(); ++i) {
        const TField *f = Fields(i);
        if (f->Required && f->DataType() != ftDataSet && VarIsNullOrUnassigned(m_buffer[size_t(i)]))
            throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->FieldName()));
    }
}

// Moves the buffer into the store and then adjusts this cursor's view by hand. A missing required
// value raises before anything is stored, and the dataset stays in its edit or insert state so
// that the value can still be supplied.
void TClientDataSet::Post()
{
    CheckActive();
    if (m_state == dsSetKey) {
        m_state = dsBrowse;
        return;
    }
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    if (BeforePost)
        BeforePost(*this);
    CheckRequired();
    EnsureView();
    int row;
    // An edited row at the cursor of an unsorted view keeps its place; taking
    // it out and putting it back moved the whole view for every edit.
    bool keptInPlace = false;
    if (m_state == dsEdit) {
        row = m_editRow;
        // The buffer's contents are moved away here, which is why the handler and the required
        // check have to come first.
        m_store->PostModify(row, std::move(m_buffer));
        // The cursor need not be on the edited row any more, for example when another cursor
        // changed the store meanwhile; the row is then searched for in the view.
        const bool atCursor = m_pos >= 0 && size_t(m_pos) < m_view.size() && m_view[size_t(m_pos)] == row;
        keptInPlace = atCursor && m_sortKeys.Empty();
        if (!keptInPlace) {
            const auto it = atCursor ? m_view.begin() + m_pos : std::find(m_view.begin(), m_view.end(), row);
            if (it != m_view.end())
                m_view.erase(it);
        }
    } else {
        int orderPos = int(m_store->Order.size());
        // View positions differ from places in Order under a filter or sort. With Order {0, 1, 2}
        // and a view of {2}, inserting at view position 0 finds row 2 at place 2, so the new row
        // goes there and not to the front.
        if (!m_appending && m_insertPos >= 0 && size_t(m_insertPos) < m_view.size()) {
            const auto it = std::find(m_store->Order.begin(), m_store->Order.end(), m_view[size_t(m_insertPos)]);
            orderPos = int(it - m_store->Order.begin());
        }
        row = m_store->PostInsert(std::move(m_buffer), orderPos);
    }
    // The row's sort keys must be current before SortedPosition looks for its place.
    m_sortKeys.Update(*m_store, row);
    ++m_viewGeneration;
    const bool wasInsert = m_state == dsInsert;
    m_buffer.clear();
    m_state = dsBrowse;
    // Keep this cursor's view in step instead of rebuilding it.
    if (keptInPlace && RowMatches(row)) {
        // m_pos already points at it.
    } else if (keptInPlace) {
        // The edit made the filter reject the row. It leaves the view and the cursor falls on the
        // row that followed, on the new last row, or on -1 when the view is empty.
        m_view.erase(m_view.begin() + m_pos);
        m_pos = std::min(m_pos, int(m_view.size()) - 1);
    } else if (RowMatches(row)) {
        int pos;
        if (!m_sortKeys.Empty())
            pos = SortedPosition(row);
        else if (wasInsert)
            pos = m_appending ? int(m_view.size()) : std::clamp(m_insertPos, 0, int(m_view.size()));
        else
            pos = std::clamp(m_pos, 0, int(m_view.size()));
        m_view.insert(m_view.begin() + pos, row);
        m_pos = pos;
    } else {
        m_pos = std::min(m_pos, int(m_view.size()) - 1);
    }
    // The view already reflects this change, so it takes over the store's version and EnsureView
    // has nothing left to do.
    m_viewVersion = m_store->Version;
    m_bof = m_eof = false;
    if (m_view.empty())
        m_bof = m_eof = true;
    if (AfterPost)
        AfterPost(*this);
    DataChanged();
}

// Does nothing while browsing, so callers need not look at the state first. A key search being
// entered is given up as well.
void TClientDataSet::Cancel()
{
    if (m_state == dsEdit || m_state == dsInsert || m_state == dsSetKey) {
        m_buffer.clear();
        m_keyBuffer.clear();
        m_state = dsBrowse;
    }
}

void TClientDataSet::Delete()
{
    CheckActive();
    // An insert that was not posted has no row in the store yet, so deleting it only means
    // cancelling it.
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    Cancel();
    if (ReadOnly)
        ReadOnlyError();
    const int row = CurrentRow();
    if (row < 0)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (BeforeDelete)
        BeforeDelete(*this);
    m_store->DeleteRow(row);
    // The cursor then stands on the row after the deleted one. Deleting the last of three rows
    // leaves position 2 outside a view of two, so it becomes 1.
    m_view.erase(m_view.begin() + m_pos);
    ++m_viewGeneration;
    m_viewVersion = m_store->Version;
    if (m_pos >= int(m_view.size()))
        m_pos = int(m_view.size()) - 1;
    m_eof = m_view.empty();
    m_bof = m_view.empty();
    if (AfterDelete)
        AfterDelete(*this);
    Scrolled();
    DataChanged();
}

void TClientDataSet::AppendRecord(const QVariantList &values)
{
    // Values go to fields by position. Surplus values are ignored, fields without one keep what
    // OnNewRecord gave them, and a value in the place of a dataset field is skipped without
    // shifting the rest.
    Append();
    for (int i = 0; i < values.size() && i < FieldCount(); ++i)
        if (Fields(i)->DataType() != ftDataSet)
            Fields(i)->SetValue(values[i]);
    Post();
}

void TClientDataSet::InsertRecord(const QVariantList &values)
{
    Insert();
    for (int i = 0; i < values.size() && i < FieldCount(); ++i)
        if (Fields(i)->DataType() != ftDataSet)
            Fields(i)->SetValue(values[i]);
    Post();
}

// ---------------------------------------------------------------- values

QVariant TClientDataSet::GetFieldData(int field) const
{
    // Edit and insert states read the buffer, so values not yet posted are seen through this
    // cursor only; others on the same store still read the stored row.
    switch (m_state) {
    case dsEdit:
    case dsInsert:
        return m_buffer[size_t(field)];
    case dsSetKey:
        return m_keyBuffer[size_t(field)];
    case dsInactive:
        return {};
    default:
        break;
    }
    const int row = CurrentRow();
    return row < 0 ? QVariant() : m_store->Cell(row, field);
}

// Chooses its source as GetFieldData does but returns an address to save a copy, usable only until
// the buffer or store changes. Null can mean a closed dataset, no record, or a cell without an
// address, for which Cell has to be asked as GetFieldValues does.
const QVariant *TClientDataSet::FieldDataAt(int field) const
{
    switch (m_state) {
    case dsEdit:
    case dsInsert:
        return &m_buffer[size_t(field)];
    case dsSetKey:
        return &m_keyBuffer[size_t(field)];
    case dsInactive:
        return nullptr;
    default:
        break;
    }
    const int row = CurrentRow();
    return row < 0 ? nullptr : m_store->CellAt(row, field);
}

void TClientDataSet::GetFieldValues(const std::vector<int> &fields, QVariant *values) const
{
    // A browsed record is found once for all of its fields.
    if (m_state != dsBrowse) {
        TDataSet::GetFieldValues(fields, values);
        return;
    }
    const int row = CurrentRow();
    for (size_t i = 0; i < fields.size(); ++i) {
        // A negative field number leaves the caller's value in that slot untouched.
        if (fields[i] < 0)
            continue;
        QVariant &v = values[i];
        if (row < 0) {
            v.clear();
        } else if (const QVariant *cell = m_store->CellAt(row, fields[i])) {
            // Copied from where it is kept, not through a temporary.
            if (VarIsUnassigned(*cell))
                v.clear();
            else
                v = *cell;
        } else {
            v = m_store->Cell(row, fields[i]);
            if (VarIsUnassigned(v))
                v.clear();
        }
    }
}

void TClientDataSet::SetFieldData(int field, QVariant storedValue)
{
    // Key values are accepted for read-only fields too, since they only describe what to search
    // for.
    if (m_state == dsSetKey) {
        m_keyBuffer[size_t(field)] = std::move(storedValue);
        return;
    }
    if (m_state != dsEdit && m_state != dsInsert)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    if (Fields(field)->ReadOnly)
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(Fields(field)->FieldName()));
    m_buffer[size_t(field)] = std::move(storedValue);
}

// Gives the value from before the change. A row with kept original values answers from those; an
// inserted row had none, which a delta reports as unassigned and other stores as null. For other
// rows the stored cell is the old value.
QVariant TClientDataSet::GetOldFieldData(int field) const
{
    if (m_state == dsInsert || m_state == dsInactive)
        return {};
    const int row = CurrentRow();
    if (row < 0)
        return {};
    if (m_store->HasOriginal(row))
        return m_store->OriginalValues(row)[size_t(field)];
    if (m_store->Meta[size_t(row)].Status == usInserted)
        return m_store->IsDelta ? Unassigned() : QVariant();
    return m_store->Cell(row, field);
}

// Outside a delta the new value is simply the current one. In a delta, unassigned means that there
// is no new value, as for unmodified and deleted rows.
QVariant TClientDataSet::GetNewFieldData(int field) const
{
    if (!m_store || !m_store->IsDelta)
        return GetFieldData(field);
    const int row = CurrentRow();
    if (row < 0)
        return Unassigned();
    const TUpdateStatus s = m_store->Meta[size_t(row)].Status;
    if (s == usUnmodified || s == usDeleted)
        return Unassigned();
    return m_store->Cell(row, field);
}

TClientDataSet *TClientDataSet::CreateNestedDataSet(TDataSetField *field)
{
    auto nested = std::make_unique<TClientDataSet>();
    nested->SetName(Name().isEmpty() ? field->FieldName() : Name() + QLatin1Char('.') + field->FieldName());
    nested->SetDataSetField(field);
    // Ownership passes to the caller; the unique_ptr only guards against an exception while the
    // dataset is being linked.
    return nested.release();
}

void TClientDataSet::SetDataSetField(TDataSetField *field)
{
    Close();
    if (m_masterField && m_masterField != field)
        m_masterField->Unlink(this);
    m_masterField = field;
    m_syncMemo = {};
    // With a null field the method ends here, leaving the dataset closed and without a master.
    // CloneCursor and CopyDataFrom use it this way before they take a store.
    if (!field)
        return;
    field->Link(this);
    auto *master = static_cast<TClientDataSet *>(field->DataSet());
    std::shared_ptr<TFieldDefs> defs = master->FieldDefs().Items(field->Index()).SharedChildDefs();
    if (!defs)
        defs = std::make_shared<TFieldDefs>();
    m_fieldDefs = defs;
    BuildFields(*m_fieldDefs);
    // First() below opens it on the master's current rows, or on an empty
    // stand-in when the master has no record.
    m_store.reset();
    m_detachedDetail = true;
    m_state = dsBrowse;
    CompileFilter();
    InvalidateView();
    First();
    DataChanged();
}

// ---------------------------------------------------------------- change log

TUpdateStatus TClientDataSet::UpdateStatus() const
{
    if (m_state == dsInsert)
        return usInserted;
    const int row = CurrentRow();
    return row < 0 ? usUnmodified : m_store->Meta[size_t(row)].Status;
}

int TClientDataSet::ChangeCount() const
{
    if (!Active())
        return 0;
    Sync();
    return m_store->ChangedRowCount();
}

// Logging is a setting of the root store, so cursors and nested datasets below the same root share
// it. Without a root it counts as on.
bool TClientDataSet::LogChanges() const
{
    TRowStore *root = m_store ? m_store->RootStore() : nullptr;
    return root ? root->LogChanges : true;
}

void TClientDataSet::SetLogChanges(bool log)
{
    CheckActive();
    if (TRowStore *root = m_store->RootStore())
        root->LogChanges = log;
}

void TClientDataSet::MergeChangeLog()
{
    CheckActive();
    // A pending edit is posted and so takes part in the merge, whereas CancelUpdates drops it.
    CheckBrowseMode();
    if (TRowStore *root = m_store->RootStore())
        root->MergeChangeLog();
}

void TClientDataSet::CancelUpdates()
{
    CheckActive();
    Cancel();
    if (TRowStore *root = m_store->RootStore())
        root->UndoTo(0);
    // The undo ran on the root store and may have changed the master's rows, so a detail follows
    // its master again before its view is refreshed.
    Sync();
    EnsureView();
    First();
    DataChanged();
}

int TClientDataSet::SavePoint() const
{
    CheckActive();
    TRowStore *root = m_store->RootStore();
    // A save point is the length of the root's log. If it was 3 and the log has since grown to 5
    // entries, SetSavePoint(3) undoes the last two.
    return root ? int(root->Log.size()) : 0;
}

void TClientDataSet::SetSavePoint(int savePoint)
{
    CheckActive();
    Cancel();
    TRowStore *root = m_store->RootStore();
    // A point beyond the end of the log is refused; one goes out of date like this when changes
    // are undone to an earlier point.
    if (!root || savePoint < 0 || size_t(savePoint) > root->Log.size())
        throw EDatabaseError(QStringLiteral("Invalid save point %1").arg(savePoint));
    root->UndoTo(size_t(savePoint));
    Sync();
    EnsureView();
    DataChanged();
}

bool TClientDataSet::UndoLastChange(bool followChange)
{
    CheckActive();
    Cancel();
    TRowStore *root = m_store->RootStore();
    if (!root || root->Log.empty())
        return false;
    // The last entry is read now because UndoTo removes it from the log.
    TRowStore *store = root->Log.back().Store;
    const int row = root->Log.back().Row;
    root->UndoTo(root->Log.size() - 1);
    Sync();
    EnsureView();
    // The undone change may lie in another store, for instance in nested rows. The cursor then
    // stays where it is, as a row number means something only within its own store.
    if (followChange && store == m_store.get()) {
        const auto it = std::find(m_view.begin(), m_view.end(), row);
        if (it != m_view.end())
            SetPosition(int(it - m_view.begin()));
    }
    DataChanged();
    return true;
}

std::unique_ptr<TClientDataSet> TClientDataSet::Delta() const
{
    CheckActive();
    Sync();
    std::unique_ptr<TClientDataSet> delta;
    DeltaInto(delta);
    return delta;
}

void TClientDataSet::DeltaInto(std::unique_ptr<TClientDataSet> &Kept) const
{
    CheckActive();
    Sync();
    TRowStorePtr store = m_store->BuildDelta();
    // The kept dataset is reused if it is open, has no master, uses the same definitions and
    // carries no settings of its own. Its fields then stay valid and only the rows change.
    // Otherwise a new dataset takes its place, and pointers to the old one or its fields must not
    // be used again.
    if (Kept && Kept->Active() && !Kept->m_masterField && Kept->m_fieldDefs == store->Defs && Kept->PlainForReuse()) {
        Kept->SetName(Name());
        Kept->SwapStore(store);
        return;
    }
    Kept = std::make_unique<TClientDataSet>();
    Kept->SetName(Name());
    Kept->AttachStore(store);
}

// Releases the rows of a kept delta but holds on to the dataset and its fields for the next
// DeltaInto. Returns false if there was none or if it could not be reused, in which case it is
// destroyed.
bool TClientDataSet::ParkKeptDelta(std::unique_ptr<TClientDataSet> &Kept)
{
    if (!Kept)
        return false;
    if (!Kept->Active() || Kept->m_masterField || !Kept->PlainForReuse()) {
        Kept.reset();
        return false;
    }
    Kept->SwapStore(std::make_shared<TRowStore>(Kept->m_fieldDefs));
    return true;
}

// A filter, index, disabled controls, provider name or handler left on the dataset would carry
// over to its next use, so each of them rules out reuse. Nested datasets made by its fields have
// to pass the same test.
bool TClientDataSet::PlainForReuse() const
{
    if (m_filtered || !m_filterText.isEmpty() || !m_indexFieldNames.isEmpty() || !m_indexName.isEmpty() ||
        !m_indexDefs.empty() || !m_sortKeys.Empty() || ControlsDisabled() || !ProviderName.isEmpty() ||
        OnNewRecord || BeforeInsert || AfterInsert || BeforeEdit || BeforePost || AfterPost || BeforeDelete ||
        AfterDelete || AfterScroll || AfterOpen || BeforeClose)
        return false;
    for (int i = 0; i < FieldCount(); ++i) {
        const TField *f = Fields(i);
        if (f->DataType() != ftDataSet)
            continue;
        const auto *nested = static_cast<const TDataSetField *>(f);
        if (nested->HasOtherLinkedDetails())
            return false;
        if (const TClientDataSet *made = nested->MadeNestedDataSet())
            if (!made->Active() || made->m_masterField != f || !made->PlainForReuse())
                return false;
    }
    return true;
}

// Exchanges the rows beneath the existing fields. The new store must have the same definitions,
// because the fields are not rebuilt.
void TClientDataSet::SwapStore(const TRowStorePtr &store)
{
    Cancel();
    m_store = store;
    m_syncMemo = {};
    // The locate caches were built for the old rows and are emptied with them.
    m_locateFieldsText.clear();
    m_locateFieldsDefs.reset();
    m_locateFields.clear();
    m_locateHash.Clear();
    // Nested cursors let the old rows go now and stand apart, as without a
    // master record; they follow the new rows when next read (the master's
    // store is no longer the one they remember).
    for (int i = 0; i < FieldCount(); ++i) {
        TField *f = Fields(i);
        if (f->DataType() != ftDataSet)
            continue;
        if (TClientDataSet *made = static_cast<TDataSetField *>(f)->MadeNestedDataSet()) {
            made->SwapStore(std::make_shared<TRowStore>(made->m_fieldDefs));
            made->m_detachedDetail = true;
        }
    }
    // A nested cursor stops here without a position. OpenOnStore would call First, which would
    // sync it with the master straight away.
    if (m_masterField) {
        m_viewVersion = 0;
        EnsureView();
        m_pos = -1;
        m_bof = m_eof = true;
        return;
    }
    OpenOnStore();
}

void TClientDataSet::EmptyDataSet()
{
    CheckActive();
    Cancel();
    Sync();
    // A root store can be cleared as a whole, since no master's log stands above it.
    if (m_store->RootStore() == m_store.get()) {
        m_store->Clear();
    } else {
        // Nested rows are deleted one by one so the master's log stays whole.
        const std::vector<int> rows = m_store->Order;
        // Loops over a copy of the list, because deleting rows changes Order.
        for (int row : rows)
            m_store->DeleteRow(row);
    }
    InvalidateView();
    First();
    DataChanged();
}

// ---------------------------------------------------------------- clones

void TClientDataSet::CloneCursor(TClientDataSet *source, bool reset, bool keepSettings)
{
    // Shares the source's store, so posted changes are seen on both sides, while position, filter
    // and sort order stay separate. reset clears this dataset's settings; otherwise keepSettings
    // decides whether they stay or are replaced by the source's.
    if (!source || !source->Active())
        throw EDatabaseError(QStringLiteral("Cannot clone a closed dataset"));
    source->Sync();
    // Drops any master link, so the clone of a detail stays on the store it is given and does not
    // move when the master does.
    SetDataSetField(nullptr);
    if (reset) {
        m_filterText.clear();
        m_filtered = false;
        m_filterOptions = {};
        m_indexFieldNames.clear();
        m_indexName.clear();
        m_indexDefs.clear();
    } else if (!keepSettings) {
        m_filterText = source->m_filterText;
        m_filtered = source->m_filtered;
        m_filterOptions = source->m_filterOptions;
        m_indexDefs = source->m_indexDefs;
        m_indexFieldNames = source->m_indexFieldNames;
        m_indexName = source->m_indexName;
    }
    m_store = source->m_store;
    m_syncMemo = {};
    m_fieldDefs = std::const_pointer_cast<TFieldDefs>(m_store->Defs);
    BuildFields(*m_fieldDefs);
    m_state = dsBrowse;
    // The old keys hold field numbers of the previous structure, so they go before the index is
    // worked out again from its names.
    m_sortKeys.SetKeys({});
    if (!m_indexName.isEmpty())
        SetIndexName(m_indexName);
    else if (!m_indexFieldNames.isEmpty())
        SetIndexFieldNames(m_indexFieldNames);
    CompileFilter();
    InvalidateView();
    First();
    DataChanged();
}

// ---------------------------------------------------------------- filter

void TClientDataSet::CompileFilter()
{
    // No expression means that every row matches. That is the outcome for a filter that is
    // switched off or blank, and for a closed dataset, where OpenOnStore compiles it later.
    m_filterExpr.reset();
    if (m_filtered && !m_filterText.trimmed().isEmpty() && m_fieldDefs && m_state != dsInactive)
        m_filterExpr = std::make_unique<TFilterExpression>(m_filterText, *m_fieldDefs, m_filterOptions);
}

void TClientDataSet::SetFilter(const QString &filter)
{
    if (Active())
        CheckBrowseMode();
    const QString old = m_filterText;
    m_filterText = filter;
    try {
        CompileFilter();
    } catch (...) {
        // A text that does not compile must not stay behind. The old one is restored and compiled
        // again, because the failed attempt had already dropped its expression.
        m_filterText = old;
        CompileFilter();
        throw;
    }
    InvalidateView();
    if (Active() && m_filtered)
        First();
    if (Active())
        DataChanged();
}

void TClientDataSet::SetFiltered(bool filtered)
{
    if (Active())
        CheckBrowseMode();
    m_filtered = filtered;
    try {
        CompileFilter();
    } catch (...) {
        // The text did not compile and there is no expression to filter by, so the flag is
        // switched off to match before the error goes on to the caller.
        m_filtered = false;
        throw;
    }
    InvalidateView();
    if (Active()) {
        First();
        DataChanged();
    }
}

void TClientDataSet::SetFilterOptions(TFilterOptions options)
{
    m_filterOptions = options;
    CompileFilter();
    InvalidateView();
    if (Active() && m_filtered)
        First();
    if (Active())
        DataChanged();
}

// ---------------------------------------------------------------- indexes

std::vector<int> TClientDataSet::ResolveFields(const QString &names) const
{
    std::vector<int> out;
    for (const QString &n : SplitNames(names)) {
        const int i = m_fieldDefs->IndexOf(n);
        if (i < 0)
            throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(n));
        out.push_back(i);
    }
    return out;
}

// Turns field names into sort keys and sorts the view by them while keeping the cursor on its
// record. An empty list of fields restores the natural order.
void TClientDataSet::ApplyIndexKeys(const QStringList &fields, const QStringList &desc, const QStringList &caseIns,
                                    bool allDesc, bool allCaseIns)
{
    std::vector<TSortKeys::Key> keys;
    for (const QString &n : fields) {
        const int i = m_fieldDefs->IndexOf(n);
        if (i < 0)
            throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(n));
        const TFieldType type = m_fieldDefs->Items(i).DataType;
        // Nested rows and blobs cannot serve as keys; the two memo types are the exception among
        // the blobs.
        if (type == ftDataSet || (IsBlobFieldType(type) && type != ftMemo && type != ftWideMemo))
            throw EDatabaseError(QStringLiteral("Cannot index on field '%1'").arg(n));
        auto listed = [&n](const QStringList &l) { return l.contains(n, Qt::CaseInsensitive); };
        keys.push_back({i, type, allDesc || listed(desc), allCaseIns || listed(caseIns)});
    }
    const int current = Active() ? CurrentRow() : -1;
    // Reached only when all names have been resolved, so an unknown or unsuitable field leaves the
    // former sort order in force.
    m_sortKeys.SetKeys(std::move(keys));
    InvalidateView();
    if (Active()) {
        EnsureView();
        const auto it = std::find(m_view.begin(), m_view.end(), current);
        // Where there was no current record, or it is no longer visible, the cursor goes to the
        // first row.
        m_pos = it == m_view.end() ? (m_view.empty() ? -1 : 0) : int(it - m_view.begin());
        m_bof = m_eof = m_view.empty();
        DataChanged();
    }
}

void TClientDataSet::SetIndexFieldNames(const QString &fields)
{
    if (Active())
        CheckBrowseMode();
    // The texts below are set only after the keys were accepted, so a failure leaves them as they
    // were. A field list and an index name exclude each other, hence the clearing of the name.
    ApplyIndexKeys(SplitNames(fields), {}, {}, false, false);
    m_indexFieldNames = fields;
    m_indexName.clear();
}

void TClientDataSet::AddIndex(const QString &name, const QString &fields, TIndexOptions options,
                              const QString &descFields, const QString &caseInsFields)
{
    for (const TIndexDef &d : m_indexDefs)
        if (d.Name.compare(name, Qt::CaseInsensitive) == 0)
            throw EDatabaseError(QStringLiteral("Index '%1' already exists").arg(name));
    // The definition is only recorded; its field names are first checked when SetIndexName
    // activates it.
    m_indexDefs.push_back({name, fields, options, descFields, caseInsFields});
}

void TClientDataSet::DeleteIndex(const QString &name)
{
    for (auto it = m_indexDefs.begin(); it != m_indexDefs.end(); ++it)
        if (it->Name.compare(name, Qt::CaseInsensitive) == 0) {
            m_indexDefs.erase(it);
            // Deleting the index in use falls back to the natural order.
            if (m_indexName.compare(name, Qt::CaseInsensitive) == 0)
                SetIndexName(QString());
            return;
        }
    throw EDatabaseError(QStringLiteral("Index '%1' not found").arg(name));
}

void TClientDataSet::SetIndexName(const QString &name)
{
    if (Active())
        CheckBrowseMode();
    // An empty name and DEFAULT_ORDER, in upper or lower case, both stand for the natural order.
    if (name.isEmpty() || name.compare(QLatin1String("DEFAULT_ORDER"), Qt::CaseInsensitive) == 0) {
        ApplyIndexKeys({}, {}, {}, false, false);
        m_indexName.clear();
        m_indexFieldNames.clear();
        return;
    }
    for (const TIndexDef &d : m_indexDefs)
        if (d.Name.compare(name, Qt::CaseInsensitive) == 0) {
            ApplyIndexKeys(SplitNames(d.Fields), SplitNames(d.DescFields), SplitNames(d.CaseInsFields),
                           d.Options & ixDescending, d.Options & ixCaseInsensitive);
            m_indexName = d.Name;
            m_indexFieldNames.clear();
            return;
        }
    throw EDatabaseError(QStringLiteral("Index '%1' not found").arg(name));
}

// ---------------------------------------------------------------- search

std::vector<QVariant> TClientDataSet::CoerceKey(const std::vector<int> &fields, const QVariantList &values) const
{
    // Converts the values to the types of their fields, so that like is compared with like. With
    // fewer values than fields the key covers the leading fields only.
    std::vector<QVariant> key;
    key.reserve(fields.size());
    for (size_t i = 0; i < fields.size() && i < size_t(values.size()); ++i) {
        const TFieldDef &d = m_fieldDefs->Items(fields[i]);
        key.push_back(FieldValue::Coerce(d.DataType, values[qsizetype(i)], d.Name));
    }
    return key;
}

// Position of the first row not before key on the active index (nearest),
// or of the first row equal to it, -1 when none.
int TClientDataSet::IndexSearch(const std::vector<QVariant> &key, bool nearest) const
{
    m_sortKeys.SetProbe(key);
    const int *view = m_view.data();
    size_t pos = 0;
    if (!m_view.empty()) {
        // A binary search over a large view waits on memory, not on
        // comparisons: fetch both possible next entries while comparing.
        size_t len = m_view.size();
        // Each round keeps the first row not before the key within reach. For keys 1, 3, 5, 7, 9
        // and a search for 7, len 5 tests 3 and moves pos to 2, len 3 tests 5 and moves it to 3,
        // len 2 tests 7 and stays, leaving pos at 3.
        while (len > 1) {
            const size_t half = len / 2, next = (len - half) / 2;
            __builtin_prefetch(view + pos + next);
            __builtin_prefetch(view + pos + half + next);
            if (m_sortKeys.CompareToProbe(view[pos + half - 1]) < 0)
                pos += half;
            len -= half;
        }
        // One candidate is left. If it also lies before the key, the result is the position after
        // it, which may equal the size of the view.
        pos += m_sortKeys.CompareToProbe(view[pos]) < 0 ? 1 : 0;
    }
    if (nearest)
        return int(pos);
    return pos < m_view.size() && m_sortKeys.CompareToProbe(view[pos]) == 0 ? int(pos) : -1;
}

int TClientDataSet::FindKeyPosition(const QVariantList &keyValues, bool nearest) const
{
    if (m_sortKeys.Empty())
        throw EDatabaseError(QStringLiteral("No index currently active"));
    std::vector<int> fields;
    for (const TSortKeys::Key &k : m_sortKeys.Keys())
        fields.push_back(k.Field);
    std::vector<QVariant> key;
    // A value the field cannot hold equals no row, so an exact search answers -1. A nearest search
    // has no position to offer for it and passes the error on.
    try {
        key = CoerceKey(fields, keyValues);
    } catch (const EDatabaseError &) {
        if (!nearest)
            return -1;
        throw;
    }
    // A detail searches the rows of its master's current record.
    Sync();
    EnsureView();
    return IndexSearch(key, nearest);
}

bool TClientDataSet::FindKey(const QVariantList &keyValues)
{
    CheckActive();
    CheckBrowseMode();
    const int pos = FindKeyPosition(keyValues, false);
    if (pos < 0)
        return false;
    SetPosition(pos);
    return true;
}

void TClientDataSet::FindNearest(const QVariantList &keyValues)
{
    CheckActive();
    CheckBrowseMode();
    const int pos = FindKeyPosition(keyValues, true);
    if (m_view.empty())
        return;
    // The key lies after the last row. The cursor goes there with Eof set, so the caller can tell
    // this from a match; SetPosition would clear that flag.
    if (pos >= int(m_view.size())) {
        m_pos = int(m_view.size()) - 1;
        m_eof = true;
        return;
    }
    SetPosition(pos);
}

void TClientDataSet::SetKey()
{
    CheckActive();
    CheckBrowseMode();
    // One empty slot per field. Values set in this state land here instead of in a record, until
    // GotoKey or GotoNearest turns them into a search.
    m_keyBuffer.assign(size_t(FieldCount()), QVariant());
    m_state = dsSetKey;
}

// Collects the values in index order and stops at the first field left unset, as a key has to
// start with the leading fields. With A and C filled on an index over A, B and C, only A is used.
static QVariantList KeyValuesFromBuffer(const std::vector<QVariant> &buffer, const std::vector<int> &fields)
{
    QVariantList values;
    for (int f : fields) {
        if (!buffer[size_t(f)].isValid())
            break;
        values << buffer[size_t(f)];
    }
    return values;
}

bool TClientDataSet::GotoKey()
{
    std::vector<int> fields;
    for (const TSortKeys::Key &k : m_sortKeys.Keys())
        fields.push_back(k.Field);
    const QVariantList values = KeyValuesFromBuffer(m_keyBuffer, fields);
    // Buffer and state are reset before the search, so the dataset is browsing again even if
    // FindKey raises.
    m_keyBuffer.clear();
    m_state = dsBrowse;
    return FindKey(values);
}

void TClientDataSet::GotoNearest()
{
    std::vector<int> fields;
    for (const TSortKeys::Key &k : m_sortKeys.Keys())
        fields.push_back(k.Field);
    const QVariantList values = KeyValuesFromBuffer(m_keyBuffer, fields);
    m_keyBuffer.clear();
    m_state = dsBrowse;
    FindNearest(values);
}

const std::vector<int> &TClientDataSet::LocateFields(const QString &keyFields) const
{
    // Callers locate on the same fields over and over: resolve the names once.
    if (m_locateFieldsDefs != m_fieldDefs || m_locateFieldsText != keyFields) {
        // Filled before the two marks below, so names that cannot be resolved raise without the
        // cache passing for valid. The definitions are part of the check because the same names
        // may have other numbers in another structure.
        m_locateFields = ResolveFields(keyFields);
        m_locateFieldsText = keyFields;
        m_locateFieldsDefs = m_fieldDefs;
    }
    return m_locateFields;
}

// Tries the active index, then the hash, then a scan of the view. Returns a position in the view,
// or -1 when nothing matches or no fields are named; moving the cursor is left to Locate.
int TClientDataSet::LocatePosition(const QString &keyFields, const QVariant &keyValues, TLocateOptions options) const
{
    CheckActive();
    Sync();
    const std::vector<int> &fields = LocateFields(keyFields);
    if (fields.empty())
        return -1;
    QVariantList values;
    // A list supplies one value per key field, and a string list counts as one too; anything else
    // is a single value.
    if (keyValues.metaType().id() == QMetaType::QVariantList || keyValues.metaType().id() == QMetaType::QStringList)
        values = keyValues.toList();
    else
        values << keyValues;
    if (size_t(values.size()) != fields.size())
        throw EDatabaseError(QStringLiteral("Locate: %1 fields but %2 values").arg(fields.size()).arg(values.size()));
    std::vector<QVariant> key;
    try {
        key = CoerceKey(fields, values);
    } catch (const EDatabaseError &) {
        return -1;  // a value the field cannot hold matches no record
    }
    Sync();
    EnsureView();
    const bool ci = options & loCaseInsensitive;
    const bool partial = options & loPartialKey;

    // Binary search when the active index starts with the key fields.
    const std::vector<TSortKeys::Key> &indexKeys = m_sortKeys.Keys();
    // The index serves only if the key fields are its leading keys in the same order: one over A,
    // B, C serves a search on A, B but not on B, A. Text keys must also agree on case, or the
    // search would assume an order the view does not have.
    bool indexed = !partial && indexKeys.size() >= fields.size();
    for (size_t i = 0; indexed && i < fields.size(); ++i) {
        const TSortKeys::Key &k = indexKeys[i];
        indexed = k.Field == fields[i] && (!IsTextFieldType(k.Type) || k.CaseInsensitive == ci);
    }
    if (indexed)
        return IndexSearch(key, false);

    std::vector<TFieldType> types;
    for (int f : fields)
        types.push_back(m_fieldDefs->Items(f).DataType);
    if (!partial) {
        // NotServed passes the search on to the scan below; other results are returned as they
        // are.
        const int pos = m_locateHash.Find(*m_store, m_view, m_viewGeneration, fields, types, ci, key);
        if (pos != TLocateHash::NotServed)
            return pos;
    }
    for (size_t pos = 0; pos < m_view.size(); ++pos) {
        const int row = m_view[pos];
        bool match = true;
        for (size_t i = 0; match && i < fields.size(); ++i) {
            const QVariant &cell = m_store->Cell(row, fields[i]);
            // A partial search compares the beginnings of text only when cell and key both have a
            // value; other types and empty values have to be equal.
            if (partial && IsTextFieldType(types[i]) && !VarIsNullOrUnassigned(cell) && !VarIsNullOrUnassigned(key[i]))
                match = cell.toString().startsWith(key[i].toString(), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
            else
                match = FieldValue::Compare(types[i], cell, key[i], ci) == 0;
        }
        if (match)
            return int(pos);
    }
    return -1;
}

bool TClientDataSet::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    // Posts a pending edit first, so the search sees its values and the cursor is free to move.
    CheckBrowseMode();
    const int pos = LocatePosition(keyFields, keyValues, options);
    if (pos < 0)
        return false;
    SetPosition(pos);
    return true;
}

QVariant TClientDataSet::Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields)
{
    // Unlike Locate, this neither posts a pending edit nor moves to the record found. One result
    // field gives its plain value, several give a list, and no match gives an invalid variant.
    const int pos = LocatePosition(keyFields, keyValues, {});
    if (pos < 0)
        return {};
    const int row = m_view[size_t(pos)];
    const std::vector<int> result = ResolveFields(resultFields);
    if (result.size() == 1)
        return m_store->Cell(row, result[0]);
    QVariantList values;
    for (int f : result)
        values << m_store->Cell(row, f);
    return values;
}

// ---------------------------------------------------------------- copies

void TClientDataSet::CopyStructure(const TClientDataSet &source)
{
    Close();
    // Takes a copy of the definitions and no rows. The old store is dropped too, as Open would
    // otherwise bring back its rows and structure.
    m_fieldDefs = source.FieldDefs().Clone();
    m_store.reset();
}

void TClientDataSet::CopyDataFrom(const TClientDataSet &source)
{
    if (!source.Active())
        throw EDatabaseError(QStringLiteral("Cannot copy a closed dataset"));
    source.Sync();
    // Copies the live rows in natural order, whatever filter or sort the source has;
    // AppendDataFrom goes by the source's view instead.
    TRowStorePtr copy = CopyStore(*source.m_store, TRowStorePtr());
    // Rows of the very definitions already shown (a layout kept and copied
    // again for each new record): the fields stay, and with them the
    // datasets linked to nested fields, which follow the new rows.
    if (!m_masterField && m_store && m_fieldDefs == copy->Defs && FieldCount() == m_fieldDefs->Count()) {
        // Closing first drops any unfinished edit and runs BeforeClose while the old rows are
        // still in place.
        Close();
        m_store = std::move(copy);
        OpenOnStore();
        return;
    }
    SetDataSetField(nullptr);
    AttachStore(copy);
}

void TClientDataSet::AppendDataFrom(TClientDataSet &source)
{
    CheckActive();
    CheckBrowseMode();
    if (!source.Active())
        throw EDatabaseError(QStringLiteral("Cannot copy a closed dataset"));
    // Holds the source's field number for each field here, matched by name; -1 marks a field the
    // source lacks, which stays empty.
    std::vector<int> map(size_t(FieldCount()), -1);
    for (int i = 0; i < FieldCount(); ++i)
        map[size_t(i)] = source.m_fieldDefs->IndexOf(Fields(i)->FieldName());
    source.Sync();
    source.EnsureView();
    Sync();
    // Walks the source's view, so its filter and sort order decide which rows are added and in
    // what sequence.
    for (int srcRow : source.m_view) {
        std::vector<QVariant> values(static_cast<size_t>(FieldCount()));
        for (int i = 0; i < FieldCount(); ++i) {
            if (map[size_t(i)] < 0)
                continue;
            QVariant v = source.m_store->Cell(srcRow, map[size_t(i)]);
            if (IsStore(v)) {
                const TRowStorePtr child = v.value<TRowStorePtr>();
                // Nested rows are copied under this dataset's store; passing on the pointer would
                // tie both datasets to the same child rows.
                v = child ? QVariant::fromValue(CopyStore(*child, m_store)) : QVariant();
            } else {
                v = FieldValue::Coerce(Fields(i)->DataType(), v, Fields(i)->FieldName());
            }
            values[size_t(i)] = std::move(v);
        }
        // The rows enter as unmodified data, not as inserts. No handlers run for them and required
        // fields are not checked.
        m_store->AddRow(std::move(values), usUnmodified);
    }
    InvalidateView();
    EnsureView();
}
