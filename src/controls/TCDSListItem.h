#pragma once

#include <QString>
#include <QStringList>

// One row of a list view as its row filler gives it: the first column's text
// and one sub-item per further visible column.
struct TCDSListItem
{
    int Index = -1;
    QString Caption;
    QStringList SubItems;
};
