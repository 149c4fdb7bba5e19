#pragma once

#include "foundation/money/MoneyRounding.h"

// Arithmetic on amounts of cents (qint64). No result wraps: one that leaves
// 64 bits raises EMoneyOverflow. No double is involved anywhere.
//
// Rates are scaled integers, as the database stores them:
// - conversion rates have four decimals: 12345 = 1.2345 home-currency units
//   per foreign unit, 10000 = 1.0000;
// - percentages have a stated number of decimals: with 2 (hundredths of a
//   percent, commission, tax and GST rates) 1250 = 12.50 %; with 3
//   (thousandths, QST rates) 9975 = 9.975 %.
namespace Money {

constexpr qint64 RateScale = 10000; // conversion rate 1.0000
constexpr int HundredthsOfPercent = 2;
constexpr int ThousandthsOfPercent = 3;

qint64 Add(qint64 a, qint64 b);
qint64 Subtract(qint64 a, qint64 b);
qint64 Negate(qint64 amount); // the lowest 64-bit value has no positive
qint64 Multiply(qint64 amount, qint64 count);

// amount × numerator / denominator, rounded once at the end; a zero
// denominator raises EMoneyArgumentError.
qint64 MulDiv(qint64 amount, qint64 numerator, qint64 denominator, TMoneyRounding rounding);

// amount × rate / 10000: a foreign amount in home currency.
qint64 MultiplyByRate(qint64 amount, qint64 rate, TMoneyRounding rounding);
// amount × 10000 / rate: a home amount in the foreign currency. A rate of 0
// (not entered) gives 0, never a division.
qint64 DivideByRate(qint64 amount, qint64 rate, TMoneyRounding rounding);

// amount × rate / 100 % with rate in hundredths of a percent (1250 = 12.50 %).
qint64 Percent(qint64 amount, qint64 rate, TMoneyRounding rounding);
// The same with the rate's number of decimals stated (0..6): 3 for QST rates
// in thousandths of a percent (9975 = 9.975 %).
qint64 Percent(qint64 amount, qint64 rate, int rateDecimals, TMoneyRounding rounding);

} // namespace Money
