#pragma once

#include "reporting/layout/LayoutTypes.h"

#include <QBrush>
#include <QPen>

// The stored pen and brush styles as Qt draws them.
namespace ShapePainting {
Qt::PenStyle ToQtPenStyle(TPenStyle style);
Qt::BrushStyle ToQtBrushStyle(TBrushStyle style);
QPen MakePen(TColor color, TPenStyle style, int width);
QBrush MakeBrush(TColor color, TBrushStyle style);
} // namespace ShapePainting
