#pragma once
// Draws chosen rows of a list in their own text colour; the list's row
// filler decides each row's colour as it fills the row.

#include <QColor>
#include <QHash>
#include <QStyledItemDelegate>

class TRowColourDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A row without an entry keeps the list's colour.
    void SetRowColour(int Row, const QColor &Colour) { m_colours.insert(Row, Colour); }
    void ClearRowColour(int Row) { m_colours.remove(Row); }
    void ClearAll() { m_colours.clear(); }

protected:
    void initStyleOption(QStyleOptionViewItem *Option, const QModelIndex &Index) const override;

private:
    QHash<int, QColor> m_colours;
};
