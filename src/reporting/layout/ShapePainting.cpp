/*
 * Builds the Qt pens and brushes for layout shapes from stored colours and styles; the colour goes
 * through LayoutColor and the style through a switch whose default is solid, so a number outside
 * the enumeration still draws.
 */
#include "reporting/layout/ShapePainting.h"

#include "reporting/layout/LayoutColor.h"

namespace ShapePainting {

Qt::PenStyle ToQtPenStyle(TPenStyle style)
{
    switch (style) {
    case TPenStyle::psDash:
        return Qt::DashLine;
    case TPenStyle::psDot:
        return Qt::DotLine;
    case TPenStyle::psDashDot:
        return Qt::DashDotLine;
    case TPenStyle::psDashDotDot:
        return Qt::DashDotDotLine;
    case TPenStyle::psClear:
        return Qt::NoPen;
    // Takes in psSolid and psInsideFrame, which are drawn alike.
    default:
        return Qt::SolidLine;
    }
}

Qt::BrushStyle ToQtBrushStyle(TBrushStyle style)
{
    switch (style) {
    case TBrushStyle::bsClear:
        return Qt::NoBrush;
    case TBrushStyle::bsHorizontal:
        return Qt::HorPattern;
    case TBrushStyle::bsVertical:
        return Qt::VerPattern;
    case TBrushStyle::bsFDiagonal:
        return Qt::FDiagPattern;
    case TBrushStyle::bsBDiagonal:
        return Qt::BDiagPattern;
    case TBrushStyle::bsCross:
        return Qt::CrossPattern;
    case TBrushStyle::bsDiagCross:
        return Qt::DiagCrossPattern;
    default:
        return Qt::SolidPattern;
    }
}

QPen MakePen(TColor color, TPenStyle style, int width)
{
    QPen pen(LayoutColor::ToQColor(color));
    pen.setStyle(ToQtPenStyle(style));
    // A stored width of 0 or less becomes 1. Qt would draw width 0 as a cosmetic pen, one pixel
    // wide at any scale.
    pen.setWidth(qMax(1, width));
    // Mitred joins keep rectangle corners sharp; Qt's default join cuts them off.
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

QBrush MakeBrush(TColor color, TBrushStyle style)
{
    return QBrush(LayoutColor::ToQColor(color), ToQtBrushStyle(style));
}

} // namespace ShapePainting
