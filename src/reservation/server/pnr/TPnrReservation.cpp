/*
 * Works out a reservation's commission, widens its date range and frees its lists in a fixed
 * order. The commission uses TotalBase as it stands at the call, so TotalBase has to be set first.
 */
#include "reservation/server/pnr/TPnrReservation.h"

#include "foundation/money/MoneyRounding.h"
#include "reservation/server/pnr/PnrDates.h"

TPnrReservation::~TPnrReservation()
{
    // Freed in the order they were made.
    ResPassengerAmounts.Clear();
    ItemizeAmounts.Clear();
    Providers.Clear();
    Travelers.Clear();
}

void TPnrReservation::SetCommissionAmountAndRate(qint64 Amount, qint32 Rate)
{
    TotalCommPercent = Rate;
    // Filled in for a rate of 0 too, which marks the rate as set.
    TotalCommPercentStr = QString::number(Rate);
    if (Amount != 0 || Rate == 0)
        TotalCommission = Amount;
    else
        TotalCommission =
            qint64(Money::DivideRounded(__int128(Rate) * TotalBase, 10000, TMoneyRounding::HalfAwayFromZero));
}

void TPnrReservation::FixStartEndDate(double FixedStartDate, double FixedEndDate)
{
    if (ResType == rtInsurance)
        return;
    const double s = PnrDates::DatePart(FixedStartDate);
    // Without the test for 0 an unset StartDate would stay, as later days are not below it.
    // EndDate needs no such test.
    if (s < StartDate || StartDate == 0)
        StartDate = s;
    const double e = PnrDates::DatePart(FixedEndDate);
    if (e > EndDate)
        EndDate = e;
}
