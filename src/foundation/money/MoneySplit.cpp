#include "foundation/money/MoneySplit.h"

#include "foundation/money/MoneyExceptions.h"

#include <QString>
#include <algorithm>
#include <numeric>

namespace Money {

namespace {

// The magnitude of any 64-bit amount, the lowest one included.
unsigned __int128 Magnitude(qint64 amount)
{
    return amount < 0 ? (unsigned __int128)(-(__int128(amount))) : (unsigned __int128)amount;
}

// A share of the magnitude back as a signed amount; no share exceeds the
// magnitude, so it always fits.
qint64 Signed(unsigned __int128 share, bool negative)
{
    return negative ? qint64(-__int128(share)) : qint64(share);
}

} // namespace

QList<qint64> Split(qint64 amount, int parts)
{
    if (parts < 1)
        throw EMoneyArgumentError(QStringLiteral("An amount cannot be split into %1 parts").arg(parts));
    return SplitByWeights(amount, QList<qint64>(parts, 1));
}

QList<qint64> SplitByWeights(qint64 amount, const QList<qint64> &weights)
{
    unsigned __int128 total = 0;
    for (qint64 w : weights) {
        if (w < 0)
            throw EMoneyArgumentError(QStringLiteral("A share cannot have the negative weight %1").arg(w));
        total += (unsigned __int128)w; // at most 2^31 weights below 2^63: no overflow
    }
    if (total == 0)
        throw EMoneyArgumentError(QStringLiteral("An amount cannot be split without a weight above zero"));

    const unsigned __int128 magnitude = Magnitude(amount);
    const bool negative = amount < 0;
    const qsizetype n = weights.size();
    QList<unsigned __int128> shares(n);
    QList<unsigned __int128> fractions(n); // what the cut took, in units of 1/total cent
    unsigned __int128 given = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // magnitude < 2^64 and weight < 2^63: the product fits in 128 bits
        const unsigned __int128 exact = magnitude * (unsigned __int128)weights[i];
        shares[i] = exact / total;
        fractions[i] = exact % total;
        given += shares[i];
    }
    unsigned __int128 left = magnitude - given; // below the number of shares
    QList<qsizetype> order(n);
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return fractions[a] > fractions[b]; });
    for (qsizetype k = 0; left > 0; ++k, --left)
        ++shares[order[k]];

    QList<qint64> result;
    result.reserve(n);
    for (unsigned __int128 s : shares)
        result.append(Signed(s, negative));
    return result;
}

} // namespace Money
