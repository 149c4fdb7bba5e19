#pragma once

#include "foundation/money/MoneyRounding.h"

#include <QString>

// Journal-entry lines read from a text file.
namespace JEImport
{
// An amount as typed in the file ("12.34", "-5", "1,234.565") in cents,
// rounded half away from zero (or half to the even cent); blank is 0.
// Raises for anything that is not a number.
qint64 AmountToCents(const QString &Text, TMoneyRounding Rounding);
} // namespace JEImport
