#pragma once

#include <QString>

class TClientDataSet;

// The descending, case-insensitive orders of the activity reports' client
// datasets.
namespace ActivityIndexes
{
// Adds (or replaces) index Name on Fields, all descending, and leaves the
// order alone.
void Set(TClientDataSet &DataSet, const QString &Name, const QString &Fields, const QString &DescFields = QString());
// The same, then makes it the current order.
void Use(TClientDataSet &DataSet, const QString &Name, const QString &Fields, const QString &DescFields = QString());
} // namespace ActivityIndexes
