#pragma once

#include <QtGlobal>

// Screen units of layouts. Items are kept in screen pixels at the screen's
// logical resolution, read each time it is needed.
namespace LayoutUnits {

// Logical pixels per inch of the primary screen (96 offscreen); 96 without a screen.
int ScreenPixelsPerInchX();
int ScreenPixelsPerInchY();

// Nearest whole number, an exact half to the even neighbour (2.5 -> 2, 3.5 -> 4),
// which is how every real value becomes pixels. qRound would give 3 for 2.5.
int RoundPix(double value);

// value * numerator / denominator rounded half away from zero, as font heights
// are derived from point sizes; 0 for a zero denominator.
int MulDiv(int value, int numerator, int denominator);

} // namespace LayoutUnits
