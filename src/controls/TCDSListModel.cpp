/*
 * Stands between Qt's item requests and the list view's dataset. data() asks Row(), which returns
 * a kept row or has the view's FetchRow fill one. Painting leads here, so FetchRow is told to
 * defer a change of the row count, as rows must not come or go during a paint. The count and the
 * kept rows are the model's own state; captions, alignment and the number of columns are read from
 * the view on each call.
 */
#include "controls/TCDSListModel.h"

#include "controls/TCDSListView.h"
#include "foundation/log/DebugLog.h"
#include "platform/Exception.h"

TCDSListModel::TCDSListModel(TCDSListView &View) : QAbstractTableModel(&View), m_view(View) {}

int TCDSListModel::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : m_itemCount;
}

int TCDSListModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : m_view.VisibleColumnCount();
}

// The pointer refers into the hash and holds only until the next insert or clear, so data() reads
// it at once.
const TCDSListItem *TCDSListModel::Row(int Row) const
{
    auto it = m_rows.constFind(Row);
    if (it != m_rows.constEnd())
        return &it.value();
    TCDSListItem item;
    try {
        // A row that could not be fetched is not kept, so the next request tries again.
        if (!m_view.FetchRow(Row, item, true))
            return nullptr;
    } catch (const Exception &e) {
        // Qt paints rows where nothing can take an exception: the failure
        // goes to the log and the row stays empty.
        DebugLog().AddPriority(QStringLiteral("TCDSListView row %1: %2").arg(Row).arg(e.Message()), 2);
        return nullptr;
    }
    if (m_rows.size() >= CacheLimit)
        m_rows.clear();
    return &m_rows.insert(Row, std::move(item)).value();
}

QVariant TCDSListModel::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid())
        return {};
    if (Role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_view.ColumnAlignment(Index.column()) | Qt::AlignVCenter);
    if (Role != Qt::DisplayRole)
        return {};
    const TCDSListItem *item = Row(Index.row());
    if (!item)
        return QString();
    if (Index.column() == 0)
        return item->Caption;
    return item->SubItems.value(Index.column() - 1);
}

QVariant TCDSListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal)
        return {};
    if (Role == Qt::DisplayRole)
        return m_view.ColumnCaption(Section);
    if (Role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_view.ColumnAlignment(Section) | Qt::AlignVCenter);
    return {};
}

bool TCDSListModel::setHeaderData(int Section, Qt::Orientation Orientation, const QVariant &Value, int Role)
{
    if (Orientation != Qt::Horizontal || (Role != Qt::EditRole && Role != Qt::DisplayRole))
        return false;
    const int tag = m_view.ColumnTag(Section);
    if (tag < 0 || tag >= m_view.QueryColFields().Count())
        return false;
    m_view.QueryColFields().Items(tag).SetCaption(Value.toString());
    emit headerDataChanged(Qt::Horizontal, Section, Section);
    return true;
}

void TCDSListModel::SetItemCount(int Count)
{
    Count = qMax(0, Count);
    if (Count == m_itemCount)
        return;
    if (Count > m_itemCount) {
        // Growing from 60 to 100 inserts rows 60 to 99; shrinking back removes the same ones.
        beginInsertRows(QModelIndex(), m_itemCount, Count - 1);
        m_itemCount = Count;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), Count, m_itemCount - 1);
        m_itemCount = Count;
        // Texts of rows that are gone must not show again if the count grows later.
        for (auto it = m_rows.begin(); it != m_rows.end();)
            it = it.key() >= Count ? m_rows.erase(it) : std::next(it);
        endRemoveRows();
    }
}

void TCDSListModel::Invalidate(int FromRow)
{
    if (FromRow <= 0)
        m_rows.clear();
    else
        for (auto it = m_rows.begin(); it != m_rows.end();)
            it = it.key() >= FromRow ? m_rows.erase(it) : std::next(it);
    if (m_itemCount > 0 && columnCount() > 0 && FromRow < m_itemCount)
        emit dataChanged(index(qMax(0, FromRow), 0), index(m_itemCount - 1, columnCount() - 1));
}

void TCDSListModel::BeginColumnsChange()
{
    // Kept rows hold their texts in column order and are useless after the change. The view swaps
    // its columns between this call and EndColumnsChange, so the two go in pairs.
    beginResetModel();
    m_rows.clear();
}

void TCDSListModel::EndColumnsChange()
{
    endResetModel();
}
