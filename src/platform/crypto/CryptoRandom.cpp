/*
 * Draws random bytes, bounded integers and strings of distinct characters from OpenSSL's
 * generator. DistinctCharacters picks its positions with Below, which redraws part of the 32-bit
 * range to keep its results equally likely.
 */
#include "platform/crypto/CryptoRandom.h"

#include "platform/Exception.h"

#include <openssl/rand.h>

namespace CryptoRandom {

QByteArray Bytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) != 1)
        throw Exception(QStringLiteral("CryptoRandom: the random generator failed"));
    return out;
}

std::uint32_t Below(std::uint32_t bound)
{
    if (bound == 0)
        throw Exception(QStringLiteral("CryptoRandom.Below: bound must be positive"));
    // Reject the top values that would make the low ones more likely.
    const std::uint32_t limit = std::uint32_t(0x100000000ull - (0x100000000ull % bound));
    for (;;) {
        std::uint32_t v = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char *>(&v), sizeof v) != 1)
            throw Exception(QStringLiteral("CryptoRandom: the random generator failed"));
        // For bound 10 the limit is 4294967290, so the top six values are redrawn. A bound that
        // divides 2^32, such as 16, makes the limit wrap to 0, which means that no value has to be
        // rejected.
        if (limit == 0 || v < limit)
            return v % bound;
    }
}

QString DistinctCharacters(const QString &alphabet, int length)
{
    // Repeated characters are dropped first, so "AAB" can supply at most two.
    QString pool;
    for (QChar c : alphabet)
        if (!pool.contains(c))
            pool.append(c);
    if (length < 0 || length > pool.size())
        throw Exception(QStringLiteral("CryptoRandom.DistinctCharacters: the alphabet is too small"));
    QString out;
    out.reserve(length);
    // Drawing from what is left is the same as redrawing until unused.
    for (int i = 0; i < length; ++i) {
        const auto at = qsizetype(Below(std::uint32_t(pool.size())));
        out.append(pool.at(at));
        pool.remove(at, 1);
    }
    return out;
}

} // namespace CryptoRandom
