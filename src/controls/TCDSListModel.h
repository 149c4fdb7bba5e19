#pragma once

#include "controls/TCDSListItem.h"

#include <QAbstractTableModel>
#include <QHash>

class TCDSListView;

// The list view's rows as Qt asks for them: a row is filled by the view's row
// filler the first time it is shown and kept until the view repaints. The row
// count is the view's item count, which may run ahead of the dataset.
class TCDSListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TCDSListModel(TCDSListView &View);

    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
    // A header text set from outside (the form's translation) becomes the
    // caption of the column's definition.
    bool setHeaderData(int Section, Qt::Orientation Orientation, const QVariant &Value, int Role = Qt::EditRole) override;

    int ItemCount() const { return m_itemCount; }
    void SetItemCount(int Count);
    // Forgets the filled rows from FromRow on and tells the view they changed.
    void Invalidate(int FromRow = 0);
    // Around a change of the visible columns.
    void BeginColumnsChange();
    void EndColumnsChange();

private:
    // Rows kept filled; the screen holds far fewer.
    static constexpr int CacheLimit = 1024;

    TCDSListView &m_view;
    int m_itemCount = 0;
    mutable QHash<int, TCDSListItem> m_rows;

    const TCDSListItem *Row(int Row) const;
};
