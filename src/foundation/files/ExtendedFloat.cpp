/*
 * Converts doubles to and from 10-byte extended values using integer arithmetic on their bit
 * patterns. Both directions split a number into sign, exponent and mantissa, treat zeros,
 * infinities and NaNs first, and then move the exponent from one bias to the other. Narrowing to a
 * double also has to round, and may overflow or end in the subnormal range.
 */
#include "foundation/files/ExtendedFloat.h"

#include <bit>
#include <cstdint>
#include <limits>

namespace ExtendedFloat {

namespace {
constexpr int kDoubleBias = 1023;
constexpr int kExtendedBias = 16383;
constexpr std::uint64_t kIntegerBit = std::uint64_t(1) << 63;

QByteArray Pack(std::uint64_t mantissa, std::uint16_t signExp)
{
    QByteArray out(10, '\0');
    for (int i = 0; i < 8; ++i)
        out[i] = char((mantissa >> (8 * i)) & 0xFF);
    out[8] = char(signExp & 0xFF);
    out[9] = char(signExp >> 8);
    return out;
}

// Drops the low `shift` bits of m, rounding to nearest, halfway to even.
std::uint64_t RoundShift(std::uint64_t m, int shift)
{
    if (shift <= 0)
        return m;
    // Here the value is below half a unit of the result, so it rounds to zero.
    if (shift > 64)
        return 0;
    // Shifting a 64-bit value by 64 is undefined in C++, so that case is answered separately.
    const std::uint64_t keep = shift == 64 ? 0 : m >> shift;
    const std::uint64_t rem = shift == 64 ? m : m & ((std::uint64_t(1) << shift) - 1);
    const std::uint64_t half = std::uint64_t(1) << (shift - 1);
    // On a tie the even neighbour wins: with a shift of 1, 3 becomes 2 and 5 becomes 2 as well.
    if (rem > half || (rem == half && (keep & 1)))
        return keep + 1;
    return keep;
}
} // namespace

QByteArray FromDouble(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const std::uint16_t sign = (bits >> 63) ? 0x8000 : 0;
    const int exp = int((bits >> 52) & 0x7FF);
    std::uint64_t frac = bits & ((std::uint64_t(1) << 52) - 1);
    if (exp == 0 && frac == 0)
        return Pack(0, sign);
    if (exp == 0x7FF)
        return Pack(kIntegerBit | (frac << 11), sign | 0x7FFF);
    int e;
    if (exp == 0) {
        // A subnormal double is a normal extended value.
        e = 1 - kDoubleBias;
        // Moves the highest set bit up to bit 52, lowering the exponent each time. The smallest
        // subnormal needs 52 steps and ends at -1074. The loop ends because a zero fraction has
        // returned above.
        while (!(frac & (std::uint64_t(1) << 52))) {
            frac <<= 1;
            --e;
        }
        frac &= (std::uint64_t(1) << 52) - 1;
    } else {
        e = exp - kDoubleBias;
    }
    // The 52 fraction bits move up to sit just below the explicit integer bit. For 1.0, e is 0 and
    // the stored exponent 16383.
    return Pack(kIntegerBit | (frac << 11), std::uint16_t(sign | (e + kExtendedBias)));
}

double ToDouble(const char *bytes)
{
    std::uint64_t m = 0;
    for (int i = 0; i < 8; ++i)
        m |= std::uint64_t(static_cast<unsigned char>(bytes[i])) << (8 * i);
    const std::uint16_t signExp = std::uint16_t(static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8));
    const std::uint64_t sign = (signExp & 0x8000) ? kIntegerBit : 0;
    const int exp = signExp & 0x7FFF;
    if (exp == 0x7FFF) {
        // The shift drops the integer bit; an empty rest means infinity. Otherwise a quiet NaN is
        // returned, without the original sign and payload.
        if ((m << 1) == 0)
            return std::bit_cast<double>(sign | (std::uint64_t(0x7FF) << 52));
        return std::numeric_limits<double>::quiet_NaN();
    }
    // Zero keeps its sign and must leave before the normalising below, which would shift by 64.
    if (m == 0)
        return std::bit_cast<double>(sign);
    // Value = m * 2^(e - 63) once the leading bit of m is bit 63.
    int e = (exp == 0 ? 1 : exp) - kExtendedBias;
    const int lead = std::countl_zero(m);
    m <<= lead;
    e -= lead;
    if (e > kDoubleBias)
        return std::bit_cast<double>(sign | (std::uint64_t(0x7FF) << 52));
    if (e >= 1 - kDoubleBias) {
        // 63 fraction bits are cut to 52. If rounding carries all the way up, the fraction becomes
        // 0 and the exponent grows by one, possibly into infinity.
        std::uint64_t frac = RoundShift(m & ~kIntegerBit, 11);
        if (frac == (std::uint64_t(1) << 52)) {
            frac = 0;
            ++e;
            if (e > kDoubleBias)
                return std::bit_cast<double>(sign | (std::uint64_t(0x7FF) << 52));
        }
        return std::bit_cast<double>(sign | (std::uint64_t(e + kDoubleBias) << 52) | frac);
    }
    // Subnormal result: k * 2^-1074; a carry into bit 52 is the smallest normal.
    const std::uint64_t k = RoundShift(m, -e - 1011);
    return std::bit_cast<double>(sign | k);
}

} // namespace ExtendedFloat
