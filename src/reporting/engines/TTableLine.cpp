/*
 * Finds free columns for the captions of a totals line and looks up cells by their column,
 * scanning Cells in order and changing nothing.
 */
#include "reporting/engines/TTableLine.h"

#include <set>

std::vector<int> TTableLine::LabelColumns() const
{
    std::set<int> taken;
    for (const TTableCell &c : Cells)
        taken.insert(c.Column);
    std::vector<int> labels;
    std::set<QString> captions;
    for (const TTableCell &c : Cells) {
        int at = -1;
        // Totals printed on one line under one caption share its label.
        if (!c.Caption.isEmpty() && captions.insert(c.Caption).second) {
            // With values in columns 2 and 3 under different captions, the first label takes 1;
            // the second finds 2 and 1 taken and gets 0.
            for (int k = c.Column - 1; k >= 0 && at < 0; --k)
                if (!taken.count(k))
                    at = k;
            for (int k = 0; k < std::max(ColumnCount, c.Column + 1) && at < 0; ++k)
                if (!taken.count(k))
                    at = k;
            if (at >= 0)
                taken.insert(at);
        }
        // One entry per cell, -1 included, so the result is indexed like Cells.
        labels.push_back(at);
    }
    return labels;
}

const TTableCell *TTableLine::CellAt(int Column) const
{
    for (const TTableCell &c : Cells)
        if (c.Column == Column)
            return &c;
    return nullptr;
}
