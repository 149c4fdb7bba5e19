#pragma once

#include <QByteArray>

// The 10-byte extended-precision floating-point form (x87: 64-bit mantissa
// with an explicit integer bit, 15-bit exponent biased by 16383, sign bit;
// little-endian) that typed value streams carry. Converted bit by bit, so the
// result does not depend on what long double is on this compiler.
namespace ExtendedFloat {

// Exact: every double has an extended form.
QByteArray FromDouble(double value);
// The nearest double (halfway cases to even); out of range gives an infinity
// or zero of the sign. Needs 10 bytes.
double ToDouble(const char *bytes);

} // namespace ExtendedFloat
