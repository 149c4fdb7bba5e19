#pragma once

#include <QString>

class TClientDataSet;

// Looks over the rows of a setup list by their number column.
namespace SetupNumberRows
{
// Whether a row of Rows (any but the 1-based SkipRow) has Number in Field;
// the current row is kept.
bool Contains(TClientDataSet &Rows, const QString &Field, qint64 Number, int SkipRow = 0);
}
