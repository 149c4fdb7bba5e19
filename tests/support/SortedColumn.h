#pragma once

#include "platform/dataset/ClientDataSet.h"

#include <QList>
#include <algorithm>

// The values of one 64-bit column of every row, ascending: the rows a search
// found, whatever order it returned them in.
inline QList<qint64> SortedColumn(TClientDataSet &Ds, const QString &Name)
{
    QList<qint64> values;
    for (Ds.First(); !Ds.Eof(); Ds.Next())
        values << Ds.FieldByName(Name)->AsLargeInt();
    std::sort(values.begin(), values.end());
    return values;
}
