/*
 * Recolours the text of rows listed in m_colours, selected or not, after the base class has filled
 * the option.
 */
#include "controls/TRowColourDelegate.h"

void TRowColourDelegate::initStyleOption(QStyleOptionViewItem *Option, const QModelIndex &Index) const
{
    QStyledItemDelegate::initStyleOption(Option, Index);
    const auto it = m_colours.constFind(Index.row());
    if (it == m_colours.constEnd())
        return;
    Option->palette.setColor(QPalette::Text, *it);
    Option->palette.setColor(QPalette::HighlightedText, *it);
}
