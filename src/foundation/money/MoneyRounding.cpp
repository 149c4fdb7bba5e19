#include "foundation/money/MoneyRounding.h"

#include "foundation/money/MoneyExceptions.h"

#include <limits>

namespace Money {

__int128 DivideRounded(__int128 numerator, __int128 denominator, TMoneyRounding rounding)
{
    if (denominator == 0)
        throw EMoneyArgumentError(QStringLiteral("Amount divided by zero"));
    const __int128 quotient = numerator / denominator; // truncates toward zero
    const __int128 remainder = numerator % denominator;
    if (remainder == 0 || rounding == TMoneyRounding::TowardZero)
        return quotient;
    // remainder against divisor - remainder is the test against half the
    // divisor, with no halving (a lost bit) and no doubling (an overflow).
    const __int128 rest = remainder < 0 ? -remainder : remainder;
    const __int128 other = (denominator < 0 ? -denominator : denominator) - rest;
    const int away = (numerator < 0) != (denominator < 0) ? -1 : 1;
    bool roundAway = false;
    if (rounding == TMoneyRounding::HalfAwayFromZero)
        roundAway = rest >= other;
    else
        roundAway = rest > other || (rest == other && quotient % 2 != 0);
    return roundAway ? quotient + away : quotient;
}

bool FitsInCents(__int128 value)
{
    return value <= std::numeric_limits<qint64>::max() && value >= std::numeric_limits<qint64>::min();
}

} // namespace Money
