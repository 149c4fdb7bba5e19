#pragma once

#include <QList>
#include <QtGlobal>

// Shares of an amount of cents that always add up to the amount exactly.
// A negative amount is split like its positive and every share negated, so
// the shares of -1.00 are those of 1.00 with a minus sign.
namespace Money {

// parts equal shares (parts >= 1, else EMoneyArgumentError); the cents left
// over go one each to the first shares: 1.00 in 3 gives 0.34, 0.33, 0.33.
QList<qint64> Split(qint64 amount, int parts);

// Shares in proportion to the weights (each >= 0, at least one above 0, else
// EMoneyArgumentError). Every share is first cut toward zero; the cents left
// over go one each to the shares that lost the largest fractions, the
// earlier share first on equal fractions. A weight of 0 gets nothing.
QList<qint64> SplitByWeights(qint64 amount, const QList<qint64> &weights);

} // namespace Money
