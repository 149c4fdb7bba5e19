#pragma once

#include "reporting/layout/LayoutTypes.h"

#include <QColor>

// Stored colours become QColors only where something is drawn.
namespace LayoutColor {

// $00BBGGRR as red, green, blue; a system colour ($FF0000nn) as the matching
// colour of the application's palette; clNone transparent; clDefault black.
QColor ToQColor(TColor color);
// The stored form of an opaque colour ($00BBGGRR).
TColor FromQColor(const QColor &color);

} // namespace LayoutColor
