/*
 * Shows the records of a client dataset as rows, where row n is record n + 1. When the dataset
 * opens, OnOpenDataset sets the row count and the columns; from then on the model calls FetchRow,
 * which moves the dataset to the record and lets OnDataRow make the texts. Everything that reads a
 * row thus shares one cursor, and fCurrentRecNo, when above 0, says where FetchRow puts it back.
 * The visible columns in m_columns point by tag into the definitions, so a tag stays the same
 * while its column moves.
 */
#include "controls/TCDSListView.h"

#include "controls/TCDSListHeader.h"
#include "controls/TCDSListModel.h"
#include "foundation/dataset/VESKOClientDataSet.h"
#include "foundation/files/TextFile.h"
#include "foundation/log/DebugLog.h"
#include "foundation/text/Misc.h"
#include "foundation/translation/TranslationLookupList.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/Field.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QScopeGuard>

#include <algorithm>

namespace
{
constexpr int DefaultSavedWidth = 50;

QString SubKey(const QString &RegKey, int Index)
{
    return RegKey + QStringLiteral("\\Col") + QString::number(Index);
}

QString Value(const QString &Key, const QString &Name)
{
    return RegistryStore::KeyPath(Key) + QLatin1Char('/') + Name;
}
}

TCDSListView::TCDSListView(QWidget *Parent) : QTreeView(Parent)
{
    m_header = new TCDSListHeader(*this);
    setHeader(m_header);
    m_model = new TCDSListModel(*this);
    setModel(m_model);
    // The tree view sets its header up again with a model.
    m_header->setSectionsClickable(true);
    m_header->setSectionsMovable(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // With uniform heights Qt measures one row for all; otherwise sizing a long list would ask for
    // the texts of row after row.
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The list's own filler is the default; FetchRow calls whatever OnDataRow holds at the time.
    OnDataRow = [](TCDSListView &Sender, TCDSListItem &Item) { Sender.OnDataRowProc(Sender, Item); };
    connect(m_header, &QHeaderView::sectionClicked, this, &TCDSListView::OnColumnClickProc);
    connect(m_header, &QHeaderView::sectionMoved, this, &TCDSListView::OnColumnDraggedProc);
    // Keeps m_columns in step with a width the user drags. The resizing done in SetVisibleColumns
    // comes through here too.
    connect(m_header, &QHeaderView::sectionResized, this, [this](int Column, int, int Size) {
        if (Column >= 0 && Column < m_columns.size())
            m_columns[Column].Width = Size;
    });
}

TCDSListView::~TCDSListView() = default;

void TCDSListView::SetDataset(TClientDataSet *Dataset)
{
    fClientDataset = Dataset;
    m_fields.clear();
    if (!Dataset)
        return;
    // Stand-in for a data source: the list hears the dataset open and close.
    // The chained handlers outlive neither party's use: a list that is gone
    // or bound elsewhere just passes the event on.
    QPointer<TCDSListView> self(this);
    m_prevAfterOpen = Dataset->AfterOpen;
    m_prevBeforeClose = Dataset->BeforeClose;
    Dataset->AfterOpen = [self, prev = m_prevAfterOpen](TClientDataSet &ds) {
        if (prev)
            prev(ds);
        if (self && self->fClientDataset == &ds)
            self->OnOpenDataset();
    };
    Dataset->BeforeClose = [self, prev = m_prevBeforeClose](TClientDataSet &ds) {
        if (prev)
            prev(ds);
        if (self && self->fClientDataset == &ds)
            self->OnCloseDataset();
    };
    // A dataset that is already open sends no AfterOpen now, so the opening work is done at once.
    fLastState = Dataset->Active();
    if (fLastState)
        OnOpenDataset();
}

// RecNo counts from 1. With 0 or less no record is remembered, and FetchRow leaves the cursor on
// the row it filled.
void TCDSListView::SetCurrentRecNo(int RecNo)
{
    fCurrentRecNo = RecNo;
    if (fClientDataset && fClientDataset->Active() && RecNo > 0)
        fClientDataset->SetRecNo(RecNo);
}

int TCDSListView::ItemCount() const
{
    return m_model->ItemCount();
}

void TCDSListView::SetItemCount(int Count)
{
    m_model->SetItemCount(Count);
}

void TCDSListView::ChangeItemCount(int Count, bool Deferred)
{
    if (!Deferred) {
        SetItemCount(Count);
        return;
    }
    // Qt is painting: the rows change once it is done.
    QMetaObject::invokeMethod(this, [this, Count] { SetItemCount(Count); }, Qt::QueuedConnection);
}

int TCDSListView::VisibleColumnCount() const
{
    return int(m_columns.size());
}

int TCDSListView::ColumnTag(int Column) const
{
    // Column is the section's logical index, which differs from its place on the screen between a
    // drag and RebuildColumns.
    return Column >= 0 && Column < m_columns.size() ? m_columns[Column].Tag : -1;
}

int TCDSListView::VisibleColumnWidth(int Column) const
{
    return Column >= 0 && Column < m_columns.size() ? m_columns[Column].Width : 0;
}

QString TCDSListView::ColumnCaption(int Column) const
{
    const int tag = ColumnTag(Column);
    if (tag >= 0 && tag < fCDSListColumns.Count())
        return fCDSListColumns.Items(tag).Caption();
    return {};
}

Qt::Alignment TCDSListView::ColumnAlignment(int Column) const
{
    const int tag = ColumnTag(Column);
    // The vertical part is masked off; the model adds its own AlignVCenter.
    if (tag >= 0 && tag < fCDSListColumns.Count())
        return fCDSListColumns.Items(tag).Alignment & Qt::AlignHorizontal_Mask;
    return Qt::AlignLeft;
}

// Walks the visual positions, so a drag that RebuildColumns has yet to take in already counts.
QVector<TCDSListView::TDisplayedColumn> TCDSListView::DisplayedColumns() const
{
    QVector<TDisplayedColumn> shown;
    for (int v = 0; v < m_header->count(); ++v) {
        const int column = m_header->logicalIndex(v);
        if (column >= 0 && column < m_columns.size())
            shown.append({m_columns[column].Tag, m_header->sectionSize(column)});
    }
    return shown;
}

void TCDSListView::ShowColumns(const QVector<int> &Tags)
{
    QVector<TVisibleColumn> columns;
    for (int tag : Tags)
        if (tag >= 0 && tag < fCDSListColumns.Count()) {
            const int width = DefaultWidth(tag);
            // A definition without a width gets the fixed default here, unlike in
            // LoadColumnSettings, which fits such a column to its header.
            columns.append({tag, width > 0 ? width : DefaultSavedWidth});
        }
    // Without this, the next opening of the dataset would put the default columns in place of
    // these.
    fColsInitialized = true;
    setUpdatesEnabled(false);
    SetVisibleColumns(columns);
    setUpdatesEnabled(true);
    Repaint();
}

// The current row wins when it is selected, else the topmost selected row. The smallest row is
// searched for because selectedRows() promises no order.
int TCDSListView::ItemIndex() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    const QModelIndex current = currentIndex();
    if (current.isValid() && selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return current.row();
    int first = rows.first().row();
    for (const QModelIndex &i : rows)
        first = qMin(first, i.row());
    return first;
}

int TCDSListView::SelCount() const
{
    return int(selectionModel()->selectedRows().size());
}

QVector<int> TCDSListView::SelectedRows() const
{
    QVector<int> rows;
    for (const QModelIndex &i : selectionModel()->selectedRows())
        rows << i.row();
    // StepRow and ForEachRecord need the rows from top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TCDSListView::SelectRow(int Row)
{
    if (Row < 0 || Row >= ItemCount() || VisibleColumnCount() == 0)
        return;
    const QModelIndex index = m_model->index(Row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
    setFocus();
}

void TCDSListView::StepToRow(int Row)
{
    if (Row < 0 || Row >= ItemCount() || VisibleColumnCount() == 0)
        return;
    if (SelCount() < 2 || !selectionModel()->isRowSelected(Row, QModelIndex())) {
        SelectRow(Row);
        return;
    }
    // Within the rows picked: only the current one moves, the selection stays.
    const QModelIndex index = m_model->index(Row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index);
    setFocus();
}

void TCDSListView::RowsChanged()
{
    Repaint();
}

// With rows 2, 5 and 9 selected, a step of 1 from row 5 gives 9, and from row 9 gives -1. With
// fewer than two rows selected, or From outside the selection, the step runs over the whole list.
int TCDSListView::StepRow(int From, int Step) const
{
    const QVector<int> rows = SelectedRows();
    if (rows.size() > 1 && rows.contains(From)) {
        const qsizetype at = rows.indexOf(From) + Step;
        return at >= 0 && at < rows.size() ? rows.at(at) : -1;
    }
    const int next = From + Step;
    return next >= 0 && next < ItemCount() ? next : -1;
}

void TCDSListView::OnOpenDataset()
{
    fLastState = true;
    m_fields.clear();
    const int count = fClientDataset->RecordCount();
    const auto *packets = dynamic_cast<const TVESKOClientDataSet *>(fClientDataset);
    const int packet = packets ? packets->PacketRecords : -1;
    // Without packets the rows equal the records. With a packet size of 50, 30 records are
    // everything and give 30 rows, while 50 may be just the first packet: ItemCountStep rows are
    // shown then, and EnsureRecord corrects the number as rows are asked for.
    SetItemCount(packet <= 0 || count < packet ? count : ItemCountStep);
    m_model->Invalidate();
    setEnabled(true);
    fCurrentRecNo = -1;
    if (!fColsInitialized) {
        // Columns then come only from a call of ShowColumns or LoadColumnSettings.
        if (!fAutoCreateCols)
            return;
        // With definitions present the columns are emptied first, so LoadColumnSettings builds
        // them anew.
        if (fCDSListColumns.Count() > 0)
            SetVisibleColumns({});
        if (!m_columns.isEmpty())
            fColsInitialized = true;
        else
            LoadColumnSettings();
    }
    if (fSelectFirstRowOnOpen && ItemCount() > 0)
        SelectRow(0);
}

void TCDSListView::OnCloseDataset()
{
    fLastState = false;
    m_fields.clear();
    SetItemCount(0);
    setEnabled(false);
}

void TCDSListView::AppendToDataset()
{
    // A longer list can make Qt fetch rows, which moves the cursor; the record number is read
    // beforehand to bring it back.
    const int recNo = fClientDataset->RecNo();
    SetItemCount(ItemCount() + 1);
    fClientDataset->SetRecNo(recNo);
}

void TCDSListView::DeleteFromDataset(int ItemIndex)
{
    // This record number is about to belong to the following record, so FetchRow must not return
    // to it.
    if (fCurrentRecNo == ItemIndex + 1)
        fCurrentRecNo = -1;
    fClientDataset->SetRecNo(ItemIndex + 1);
    fClientDataset->Delete();
    // The model drops its last row, not the deleted one. A selection further up keeps its position
    // and now marks the next record; one on the last row is lost, and the new last row is selected
    // instead.
    SetItemCount(fClientDataset->RecordCount());
    if (SelCount() == 0 && fClientDataset->RecordCount() > 0)
        SelectRow(ItemCount() - 1);
    // Rows above the deleted one keep their texts; the others have moved up by one.
    Repaint(ItemCount() == 0 ? 0 : ItemIndex);
}

// While controls are disabled FetchRow refuses new rows, and those the model has kept still show.
// Repaint drops them all, so they are filled from the current records.
void TCDSListView::EnableControls()
{
    fControlsDisabled = false;
    Repaint();
}

void TCDSListView::DisableControls()
{
    fControlsDisabled = true;
}

bool TCDSListView::SelectNext()
{
    // With nothing selected ItemIndex() is -1, and the step leads to row 0. SelectPrev has no such
    // start and returns false.
    const int next = StepRow(ItemIndex(), 1);
    if (next < 0)
        return false;
    StepToRow(next);
    return true;
}

bool TCDSListView::SelectPrev()
{
    const int from = ItemIndex();
    const int prev = from < 0 ? -1 : StepRow(from, -1);
    if (prev < 0)
        return false;
    StepToRow(prev);
    return true;
}

// Looks a field up by name once and keeps the pointer under its tag until the dataset opens,
// closes or is replaced, or the number of definitions changes. Tag must be in range, which
// GetFieldText checks before calling.
TField *TCDSListView::DefinitionField(int Tag) const
{
    if (m_fields.size() != fCDSListColumns.Count())
        m_fields = QVector<TField *>(fCDSListColumns.Count(), nullptr);
    TField *&field = m_fields[Tag];
    if (!field)
        field = fClientDataset->FieldByName(fCDSListColumns.Items(Tag).FieldName());
    return field;
}

// The first source that applies makes the text: the column's own OnGetText, its numbered lines,
// its code list, the list-wide OnGetFieldText, and last the plain field. The record read is the
// one the dataset stands on, so callers move the cursor first.
QString TCDSListView::GetFieldText(int i)
{
    if (fCDSListColumns.Count() == 0) {
        if (i > 0 && i - 1 < fClientDataset->FieldCount())
            return fClientDataset->Fields(i - 1)->AsString();
        return {};
    }
    const int tag = ColumnTag(i);
    if (tag < 0 || tag >= fCDSListColumns.Count())
        return {};
    TCDSListColumn &column = fCDSListColumns.Items(tag);
    try {
        QString value;
        if (column.OnGetText) {
            column.OnGetText(*this, column, value, tag);
            return value;
        }
        if (!column.LookupStringList.isEmpty()) {
            const QString text = DefinitionField(tag)->AsString();
            bool ok = false;
            const int number = text.toInt(&ok);
            // No handler in this method catches this exception, so one such cell fails the whole
            // row; during a paint the model logs it and leaves the row empty.
            if (!ok)
                throw Exception(QStringLiteral("Invalid Integer Field: ") + column.FieldName());
            // A value without a line shows nothing rather than failing the row.
            return column.LookupStringList.value(number - column.LookupStringIndex);
        }
        if (column.LookupDictionary) {
            TField *field = DefinitionField(tag);
            const QString text = field->IsNull() ? QString() : field->AsString();
            return text.isEmpty() ? QString() : column.LookupDictionary->TranslateItem(text);
        }
        if (OnGetFieldText) {
            OnGetFieldText(*this, tag, value);
            return value;
        }
        return DefinitionField(tag)->AsString();
    } catch (const EDatabaseError &e) {
        // Raised again with the column's field name and tag, which the field's own message need
        // not contain.
        const QString message = QStringLiteral("TCDSListView.GetFieldText Error ") + e.Message() +
                                QStringLiteral(", Column.FieldName = ") + column.FieldName() +
                                QStringLiteral(", Column.Tag = ") + QString::number(tag) +
                                QStringLiteral(", Column Index = ") + QString::number(i) +
                                QStringLiteral(", QueryColFields.FieldName = ") + column.FieldName();
        DebugLog().AddPriority(message, 2);
        throw EDatabaseError(message);
    }
}

void TCDSListView::OnDataRowProc(TCDSListView &, TCDSListItem &Item)
{
    const int columns = VisibleColumnCount();
    // Column 0 becomes the caption and column i the sub-item i - 1, the split that the model's
    // data() relies on.
    Item.Caption = columns > 0 ? GetFieldText(0) : QString();
    Item.SubItems.clear();
    for (int i = 1; i < columns; ++i)
        Item.SubItems << GetFieldText(i);
}

// Returns true with the record for Row in the dataset, or false once no more packets come and the
// row count has been set to the records that exist. With Deferred, ItemCount() keeps its old value
// until the queued change runs.
bool TCDSListView::EnsureRecord(int Row, bool Deferred)
{
    auto *packets = dynamic_cast<TVESKOClientDataSet *>(fClientDataset);
    // A jump far down fetches every packet up to the row, so that the row
    // never shows another record's data.
    while (Row >= fClientDataset->RecordCount()) {
        int came = 0;
        try {
            // A dataset that cannot deliver packets already has all its records; came stays 0 and
            // the loop ends.
            came = packets ? packets->GetNextPacket() : 0;
        } catch (...) {
            // After a failed fetch only the rows whose records arrived remain, and the caller gets
            // the exception.
            ChangeItemCount(fClientDataset->RecordCount(), Deferred);
            throw;
        }
        if (came <= 0) {
            ChangeItemCount(fClientDataset->RecordCount(), Deferred);
            return false;
        }
        // Keeps rows ahead of records so that the user can scroll on: once 100 records fill 100
        // rows, ItemCountStep more rows appear.
        if (fClientDataset->RecordCount() >= ItemCount())
            ChangeItemCount(ItemCount() + ItemCountStep, Deferred);
    }
    return true;
}

bool TCDSListView::FetchRow(int Row, TCDSListItem &Item, bool Deferred)
{
    if (!fClientDataset || !fClientDataset->Active() || fControlsDisabled)
        return false;
    if (!EnsureRecord(Row, Deferred))
        return false;
    Item.Index = Row;
    if (!OnDataRow)
        return true;
    const int remembered = fCurrentRecNo;
    fClientDataset->SetRecNo(Row + 1);
    // The guard runs even when OnDataRow throws. It returns to the remembered record, or to the
    // last one if the dataset has become shorter.
    auto back = qScopeGuard([&] {
        if (remembered > 0 && fClientDataset->RecordCount() > 0)
            fClientDataset->SetRecNo(qMin(remembered, fClientDataset->RecordCount()));
    });
    OnDataRow(*this, Item);
    return true;
}

// Meant for use outside a paint, as the row count may change at once. A row that cannot be fetched
// comes back with Index -1 and no texts.
TCDSListItem TCDSListView::RowItem(int Row)
{
    TCDSListItem item;
    FetchRow(Row, item, false);
    return item;
}

QSize TCDSListView::sizeHint() const
{
    QSize hint = QTreeView::sizeHint();
    // Asks for the width of all columns plus frame and scroll bar, so that a layout with room to
    // spare shows them without sideways scrolling.
    const int columns = header()->length() + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    hint.setWidth(qMax(hint.width(), columns));
    return hint;
}

int TCDSListView::HeaderFitWidth(int Tag) const
{
    return m_header->FitWidth(fCDSListColumns.Items(Tag).Caption());
}

int TCDSListView::DefaultWidth(int Tag) const
{
    // A column's own width, but never cutting its heading short; the user's saved widths
    // stand as saved.
    const int width = fCDSListColumns.Items(Tag).Width;
    // A width of 0 is handed back unchanged, and each caller decides what to use instead.
    return width > 0 ? qMax(width, HeaderFitWidth(Tag)) : width;
}

void TCDSListView::SetVisibleColumns(const QVector<TVisibleColumn> &Columns)
{
    m_model->BeginColumnsChange();
    m_columns = Columns;
    m_model->EndColumnsChange();
    // The header shows the columns in their own order again.
    for (int i = 0; i < m_header->count(); ++i)
        if (m_header->logicalIndex(i) != i)
            m_header->moveSection(m_header->visualIndex(i), i);
    // Each resizeSection comes back through sectionResized and writes to m_columns, so the loop
    // reads from a copy.
    const QVector<TVisibleColumn> widths = m_columns;
    for (int i = 0; i < widths.size(); ++i)
        m_header->resizeSection(i, widths[i].Width);
    // The moves above reached OnColumnDraggedProc as if the user had dragged. Clearing the flag
    // makes the rebuild queued there do nothing.
    ColSequenceChanged = false;
}

// Takes the layout from the first source found: the Col subkeys when ColCount is above 0, else the
// definitions in their own order, rearranged by the older FIELDS and WIDTHS if stored. An empty
// RegKey goes straight to the definitions. Updates stay off until the end, so the steps in between
// are not painted.
void TCDSListView::LoadColumnSettings(const QString &RegKey)
{
    fColsInitialized = true;
    setUpdatesEnabled(false);
    setEnabled(false);
    SetVisibleColumns({});

    int colCount = 0;
    QString oldFields, oldWidths;
    QVector<TVisibleColumn> columns;
    const int defs = fCDSListColumns.Count();
    std::unique_ptr<QSettings> store;
    if (!RegKey.isEmpty()) {
        store = RegistryStore::Open(RegistryStore::TRoot::CurrentUser);
        if (RegistryStore::KeyExists(*store, RegKey)) {
            colCount = store->value(Value(RegKey, QStringLiteral("ColCount")), 0).toInt();
            if (colCount <= 0) {
                colCount = 0;
                oldFields = store->value(Value(RegKey, QStringLiteral("FIELDS"))).toString();
                oldWidths = store->value(Value(RegKey, QStringLiteral("WIDTHS"))).toString();
            }
        }
    }

    if (colCount > 0) {
        // Marks the definitions still to be placed. An excluded column starts as false, so a
        // stored entry for it is passed over, and so is a second entry with the same tag.
        QVector<bool> missing(defs, false);
        for (int d = 0; d < defs && d < int(fExcludedColumns.size()); ++d)
            missing[d] = !fExcludedColumns.test(size_t(d));
        for (int i = 0; i < colCount; ++i) {
            const QString sub = SubKey(RegKey, i);
            // A gap in the numbering ends the reading, while an unusable tag skips just its own
            // entry.
            if (!RegistryStore::KeyExists(*store, sub))
                break;
            bool ok = false;
            const int tag = store->value(Value(sub, QStringLiteral("Tag"))).toInt(&ok);
            if (!ok || tag < 0 || tag >= defs || !missing[tag])
                continue;
            missing[tag] = false;
            columns.append({tag, store->value(Value(sub, QStringLiteral("Width")), DefaultSavedWidth).toInt()});
        }
        // Definitions that the stored layout does not mention go to the end.
        if (FAddMissingColumns)
            for (int d = 0; d < defs; ++d)
                if (missing[d])
                    columns.append({d, DefaultWidth(d)});
    } else {
        for (int d = 0; d < defs; ++d)
            if (d >= int(fExcludedColumns.size()) || !fExcludedColumns.test(size_t(d)))
                columns.append({d, qMax(0, DefaultWidth(d))});
        if (!oldFields.isEmpty()) {
            // The older layout lists field names in the user's order: the
            // columns it names trade places among themselves.
            const QStringList names = oldFields.split(QLatin1Char(';'));
            const QStringList widths = oldWidths.split(QLatin1Char(';'));
            QVector<int> positions;
            QVector<TVisibleColumn> named;
            for (int n = 0; n < names.size(); ++n) {
                const QString name = names[n].toUpper();
                if (name.isEmpty())
                    continue;
                for (int c = 0; c < columns.size(); ++c) {
                    // A column already matched is passed over, so two columns with the same field
                    // name are taken one after the other.
                    if (positions.contains(c) ||
                        fCDSListColumns.Items(columns[c].Tag).FieldName().toUpper() != name)
                        continue;
                    TVisibleColumn column = columns[c];
                    const int width = widths.value(n).toInt();
                    // A missing or unreadable width reads as 0; with 3 or less the column keeps
                    // the width it has.
                    if (width > 3)
                        column.Width = width;
                    positions << c;
                    named << column;
                    break;
                }
            }
            // Example: with columns A, B, C, D and the stored order "D;B", the positions found are
            // 3 and 1, sorted 1 and 3. D goes to 1 and B to 3, which gives A, D, C, B.
            QVector<int> sorted = positions;
            std::sort(sorted.begin(), sorted.end());
            QVector<TVisibleColumn> reordered = columns;
            for (int k = 0; k < sorted.size(); ++k)
                reordered[sorted[k]] = named[k];
            columns = reordered;
        }
    }
    for (TVisibleColumn &column : columns)
        if (column.Width <= 0)
            column.Width = HeaderFitWidth(column.Tag);
    SetVisibleColumns(columns);

    setEnabled(true);
    setUpdatesEnabled(true);
}

void TCDSListView::SaveColumnSettings(const QString &RegKey)
{
    // A drag may still be waiting for its queued rebuild. Once it is taken in, section i is also
    // the column at position i, and the loop below stores the order the user sees.
    if (ColSequenceChanged)
        RebuildColumns();
    auto store = RegistryStore::Open(RegistryStore::TRoot::CurrentUser);
    store->setValue(Value(RegKey, QStringLiteral("ColCount")), VisibleColumnCount());
    for (int i = 0; i < VisibleColumnCount(); ++i) {
        const QString sub = SubKey(RegKey, i);
        store->setValue(Value(sub, QStringLiteral("Width")), m_header->sectionSize(i));
        store->setValue(Value(sub, QStringLiteral("Tag")), ColumnTag(i));
    }
    store->sync();
}

void TCDSListView::OnColumnDraggedProc()
{
    // One drag can signal several moves; the first one queues the rebuild for all of them.
    if (ColSequenceChanged)
        return;
    ColSequenceChanged = true;
    // Rebuilt before the next rows are filled, once the drag is over.
    QMetaObject::invokeMethod(this, [this] {
        // SaveColumnSettings or SetVisibleColumns may have dealt with the move meanwhile.
        if (ColSequenceChanged)
            RebuildColumns();
    }, Qt::QueuedConnection);
}

// Turns the order on the screen into the order of m_columns. If sections 0, 1, 2 stand at
// positions 1, 2, 0, section 2 becomes the first column. Widths and places are also written to the
// definitions, where DefaultWidth finds them later.
void TCDSListView::RebuildColumns()
{
    QVector<TVisibleColumn> columns(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i) {
        TVisibleColumn column{m_columns[i].Tag, m_header->sectionSize(i)};
        if (column.Tag >= 0 && column.Tag < fCDSListColumns.Count()) {
            TCDSListColumn &definition = fCDSListColumns.Items(column.Tag);
            definition.Width = column.Width;
            definition.ColSeq = m_header->visualIndex(i);
        }
        columns[m_header->visualIndex(i)] = column;
    }
    // SetVisibleColumns resets the model, which loses the selection and the current row; both are
    // put back by row number.
    const QVector<int> selected = SelectedRows();
    const int current = currentIndex().row();
    SetVisibleColumns(columns);
    for (int row : selected)
        selectionModel()->select(m_model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (current >= 0)
        selectionModel()->setCurrentIndex(m_model->index(current, 0), QItemSelectionModel::NoUpdate);
}

void TCDSListView::OnColumnClickProc(int Column)
{
    if (!fAllowSort)
        return;
    const int tag = ColumnTag(Column);
    if (tag < 0 || tag >= fCDSListColumns.Count() || fCDSListColumns.Items(tag).FieldName().isEmpty())
        return;
    const int n = tag + 1;
    // For tag 2 the first click stores 3, the second -3 and the third 3 again. The further levels
    // are cleared, so a click sorts by one column.
    SortBy[0] = SortBy[0] == n ? -n : n;
    for (int i = 1; i < MaxSortLevels; ++i)
        SortBy[size_t(i)] = 0;
    SortCDS();
    Repaint();
    m_header->viewport()->update();
    SearchKey.clear();
}

void TCDSListView::SortCDS()
{
    if (!fAllowSort || !fClientDataset || !fClientDataset->Active() || fClientDataset->RecordCount() == 0)
        return;
    QStringList fields, descending;
    QString indexName;
    for (int level = 0; level < MaxSortLevels; ++level) {
        const int value = SortBy[size_t(level)];
        if (value == 0)
            continue;
        const int d = qAbs(value) - 1;
        if (d >= fCDSListColumns.Count() || fCDSListColumns.Items(d).FieldName().isEmpty())
            continue;
        const QString name = fCDSListColumns.Items(d).FieldName();
        fields << name;
        if (value < 0)
            descending << name;
        // The signed levels make the index name: tag 2 descending, then tag 0 ascending, give
        // "-3,1,". Equal orders thus share a name.
        indexName += QString::number(value) + QLatin1Char(',');
    }
    // The selection follows its record, not whatever row was filled last.
    const int selected = ItemIndex();
    if (selected >= 0 && selected < fClientDataset->RecordCount())
        fClientDataset->SetRecNo(selected + 1);
    // Record numbers change with the order; the bookmark finds the same record again afterwards.
    const TClientDataSet::TBookmark record = fClientDataset->GetBookmark();
    if (!descending.isEmpty()) {
        for (const TIndexDef &def : fClientDataset->IndexDefs())
            if (def.Name.compare(indexName, Qt::CaseInsensitive) == 0) {
                // An index left by an earlier sort in the same order is removed so that its name
                // is free for AddIndex.
                fClientDataset->DeleteIndex(indexName);
                break;
            }
        // One descending level is enough to need a named index, since AddIndex is the call that
        // takes a list of descending fields. Purely ascending orders go through
        // SetIndexFieldNames.
        fClientDataset->AddIndex(indexName, fields.join(QLatin1Char(';')), ixCaseInsensitive,
                                 descending.join(QLatin1Char(';')));
        fClientDataset->SetIndexName(indexName);
    } else if (!fields.isEmpty()) {
        fClientDataset->SetIndexFieldNames(fields.join(QLatin1Char(';')));
    } else {
        fClientDataset->SetIndexFieldNames(QString());
    }
    // Any row may now show another record, so the kept texts go before the selection is set.
    m_model->Invalidate();
    if (selected >= 0) {
        if (record >= 0 && fClientDataset->BookmarkValid(record))
            fClientDataset->GotoBookmark(record);
        // Several selected rows shrink to this one, as the other row numbers now stand for
        // different records.
        SelectRow(fClientDataset->RecNo() - 1);
    }
}

// Typed characters add up to a prefix: S and then M searches for "SM". When FindKey finds no match
// it clears SearchKey, and the next key starts a new prefix.
void TCDSListView::OnKeyPressProc(QChar Key)
{
    if (!fClientDataset || !fClientDataset->Active())
        return;
    if (Key == QLatin1Char('\b')) {
        SearchKey.clear();
        return;
    }
    if (Key == QLatin1Char(' ') || Key == QLatin1Char('-') || Key.isDigit() || Key.isLetter()) {
        SearchKey += Key.toUpper();
        FindKey(SearchKey);
    }
}

bool TCDSListView::FindKey(const QString &Key)
{
    if (!fClientDataset || !fClientDataset->Active() || VisibleColumnCount() == 0)
        return false;
    // A copy is needed because Key can be SearchKey itself, which is changed below.
    const QString key = Key.toUpper();
    const QVector<int> selected = SelectedRows();
    int start = 0;
    int searchColumn = 0;
    const bool ascending = SortBy[0] > 0;
    if (SortBy[0] != 0) {
        if (ascending)
            for (int c = 0; c < VisibleColumnCount(); ++c)
                if (ColumnTag(c) == SortBy[0] - 1) {
                    searchColumn = c;
                    break;
                }
    } else if (!selected.isEmpty()) {
        // Unsorted, the search goes on after the selected row; with nothing
        // selected the first row counts too.
        start = ItemIndex() + 1;
    }
    // The search covers the records fetched so far and asks for no further packets.
    const int count = fClientDataset->RecordCount();
    for (int r = start; r < count; ++r) {
        fClientDataset->SetRecNo(r + 1);
        const QString prefix = GetFieldText(searchColumn).left(key.size()).toUpper();
        const bool equal = prefix == key;
        // In an ascending order the search stops at the first text not below the key. Looking for
        // "M" among Adams, Lopez and Nash selects Nash, but returns false and clears the prefix.
        // Otherwise only an equal prefix stops it.
        if (ascending ? prefix.compare(key) < 0 : !equal)
            continue;
        if (!(selected.size() == 1 && selected[0] == r))
            SelectRow(r);
        SearchKey = ascending && !equal ? QString() : key;
        return equal;
    }
    SearchKey.clear();
    return false;
}

void TCDSListView::ExportToFile(const QString &Filename, bool OnlySelected, const QString &Delimiter, bool IncludeHeader)
{
    auto file = TTextFile::Create(Filename);
    const bool wasEnabled = isEnabled();
    setEnabled(false);
    // Puts the former state back even when a write or a fetch throws.
    auto restore = qScopeGuard([&] { setEnabled(wasEnabled); });
    const int columns = VisibleColumnCount();
    if (IncludeHeader) {
        QString line;
        for (int i = 0; i < columns; ++i)
            Misc::AppendCSVField(ColumnCaption(i), line, Delimiter, i == 0);
        file->WriteStr(line);
    }
    auto writeRow = [&] {
        QString line;
        for (int i = 0; i < columns; ++i) {
            QString text = GetFieldText(i);
            // A text is cut at its first carriage return, so one with several lines gives just its
            // first.
            const int cr = text.indexOf(QLatin1Char('\r'));
            if (cr >= 0)
                text.truncate(cr);
            Misc::AppendCSVField(text, line, Delimiter, i == 0);
        }
        file->WriteStr(line);
    };
    // Rows are written with GetFieldText, so the file holds the texts the list shows, not the raw
    // field values.
    ForEachRecord(OnlySelected, writeRow);
    file->Close();
}

void TCDSListView::BuildRecNoList(bool OnlySelected, const QString &FieldName, QVector<qint64> &RecNoArray)
{
    RecNoArray.clear();
    if (!fClientDataset || !fClientDataset->Active())
        return;
    TField *field = fClientDataset->FieldByName(FieldName);
    // Collects the values of FieldName, not positions in the dataset. The field pointer stays the
    // same while the cursor moves from record to record.
    ForEachRecord(OnlySelected, [&] { RecNoArray << field->AsLargeInt(); });
}

// Runs Action with the cursor on each row in turn, from top to bottom, and does not move the
// cursor back afterwards. The caller must make sure that the dataset is there and open.
void TCDSListView::ForEachRecord(bool OnlySelected, const std::function<void()> &Action)
{
    // The selection is read once before the first Action, so later changes to it have no effect on
    // the run.
    const QVector<int> selected = OnlySelected ? SelectedRows() : QVector<int>();
    const int count = OnlySelected ? int(selected.size()) : ItemCount();
    for (int i = 0; i < count; ++i) {
        const int row = OnlySelected ? selected[i] : i;
        // Rows shown ahead of the dataset end where the packets do.
        if (!EnsureRecord(row, false))
            break;
        fClientDataset->SetRecNo(row + 1);
        Action();
    }
}

void TCDSListView::Repaint(int FromRow)
{
    // Rows above FromRow keep their texts. The model signals nothing when no row from FromRow on
    // exists, hence the update of the viewport as well.
    m_model->Invalidate(FromRow);
    viewport()->update();
}

// Losing the focus ends the typed prefix, as a mouse click does through OnClickProc, so the next
// key starts a new search.
void TCDSListView::OnExitProc()
{
    SearchKey.clear();
}

void TCDSListView::OnClickProc()
{
    SearchKey.clear();
}

void TCDSListView::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Backspace) {
        OnKeyPressProc(QLatin1Char('\b'));
        Event->accept();
        return;
    }
    const QString text = Event->text();
    // Ctrl and Alt combinations are left to Qt. Search characters stop here, as QTreeView would
    // otherwise run its own keyboard search on them.
    if (text.size() == 1 && !(Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QChar key = text.at(0);
        if (key == QLatin1Char(' ') || key == QLatin1Char('-') || key.isDigit() || key.isLetter()) {
            OnKeyPressProc(key);
            Event->accept();
            return;
        }
    }
    QTreeView::keyPressEvent(Event);
}

void TCDSListView::focusOutEvent(QFocusEvent *Event)
{
    OnExitProc();
    QTreeView::focusOutEvent(Event);
}

void TCDSListView::mousePressEvent(QMouseEvent *Event)
{
    // Qt handles the press first, so the selection is up to date when OnClickProc runs.
    QTreeView::mousePressEvent(Event);
    OnClickProc();
}

void TCDSListView::mouseDoubleClickEvent(QMouseEvent *Event)
{
    // With no row selected, as after a double click below the last row, DblClick is not sent.
    if (SelCount() == 0)
        return;
    QTreeView::mouseDoubleClickEvent(Event);
    emit DblClick();
}

void TCDSListView::showEvent(QShowEvent *Event)
{
    QTreeView::showEvent(Event);
    if (!fAfterCreateColumnsDone) {
        // Set before the call, so a handler that causes another show event does not run a second
        // time.
        fAfterCreateColumnsDone = true;
        if (OnAfterCreateColumns)
            OnAfterCreateColumns(*this);
    }
}
