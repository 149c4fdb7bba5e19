#pragma once

#include <QtGlobal>

// How a division of cents that does not come out even is made whole. Every
// money routine takes one; none has a default.
enum class TMoneyRounding {
    HalfAwayFromZero, // 2.5 -> 3, -2.5 -> -3 (the program's RoundHalfAway)
    HalfEven,         // 2.5 -> 2, 3.5 -> 4, -2.5 -> -2 (banker's rounding)
    TowardZero,       // 2.9 -> 2, -2.9 -> -2 (truncation)
};

namespace Money {

// numerator / denominator made whole by the rounding. The 128-bit operands
// hold any product of two 64-bit values. Raises EMoneyArgumentError for a
// zero denominator.
__int128 DivideRounded(__int128 numerator, __int128 denominator, TMoneyRounding rounding);

// Whether the value fits in 64 bits of cents.
bool FitsInCents(__int128 value);

} // namespace Money
