#pragma once

#include "platform/dataset/ClientDataSet.h"

#include <QStringList>

// Reading nested records in tests: the nested table of a dataset field of
// the current row, and one column over all rows of a table.
namespace NestedRows
{
inline TClientDataSet &Nested(TClientDataSet &Ds, const char *Name)
{
    return *static_cast<TDataSetField *>(Ds.FieldByName(QString::fromLatin1(Name)))->NestedDataSet();
}

// The values joined with commas; the table is left on its first row.
inline QString Column(TClientDataSet &Ds, const char *Name)
{
    QStringList values;
    for (Ds.First(); !Ds.Eof(); Ds.Next())
        values << Ds.FieldByName(QString::fromLatin1(Name))->AsString();
    Ds.First();
    return values.join(QLatin1Char(','));
}
} // namespace NestedRows
