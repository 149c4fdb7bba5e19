#pragma once
// How the global defaults dialog reads and writes its values in the global settings.

#include <QString>

namespace DefaultFormValues
{
// A fixed-point edit's value stored as its scaled integer (7.25 with two decimals: "725").
QString StoreScaled(qint64 Scaled);
// The stored text read leniently as a whole number of the edit's units; missing: 0.
qint64 ReadScaled(const QString &Stored);
// The index of a duplicate-number choice ("Y" Always, "N" Never, "P" Prompt); anything
// else (a missing row) gives DefaultIndex.
int DupeChoiceIndex(const QString &Stored, int DefaultIndex);
QString DupeChoiceValue(int Index);
} // namespace DefaultFormValues
