#pragma once

#include <QString>

#include "platform/Exception.h"

// Lenient number scanning: characters that are not digits of the radix are
// skipped, so "1,234.56" scans as 123456; a "-" first or last makes it negative.
namespace Misc
{
// Raises "Numeric Overflow: <s>" when the value leaves 64 bits.
double StrToNumBase(const QString &s, int radix);
qint64 StrToComp(const QString &s);
// All digits as one integer, scaled by the digits after the first decimal
// separator of the format settings.
double StrToDecimal(const QString &s);
qint64 StrToInt64Checked(const QString &s);
// Raises "Invalid Integer Format: <s>" beyond 32 bits.
qint32 StrToInt32(const QString &s);
qint64 HexStrToInt(const QString &s);
QString IntToBase(qint64 value, int radix, bool blankIfZero = false);
QString Int64ToStr(qint64 value, bool blankIfZero = false);
QString CompToStr(qint64 value);
double RoundHalfAway(double x);
} // namespace Misc
