/*
 * Sets one passenger's commission rate and amount; Base has to be filled before the call.
 */
#include "reservation/server/pnr/TPnrResPassengerAmount.h"

#include "foundation/money/MoneyRounding.h"

void TPnrResPassengerAmount::SetCommissionAmountAndRate(qint64 Amount, qint32 Rate)
{
    CommRate = Rate;
    // With Base 12345 and Rate 1000, an Amount of 0 gives 1234.5, which is stored as 1235.
    if (Amount <= 0 && Rate != 0)
        Comm = qint64(Money::DivideRounded(__int128(Rate) * Base, 10000, TMoneyRounding::HalfAwayFromZero));
    else
        Comm = Amount;
}
