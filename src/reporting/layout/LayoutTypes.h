#pragma once

#include <QFlags>
#include <QtGlobal>

// The enumerations of layout items. Their numbers are the ones stored in
// layout streams and property texts, so the order never changes.

// Item kinds; the number is the group number of the binary layout.
enum class TChildControl { ctText = 0, ctGraphic = 1, ctRtfText = 2, ctShape = 3, ctGrid = 4, ctListView = 5, ctTextExt = 6, ctProgressBar = 7 };

// Horizontal placement of an item relative to the page width.
enum class TPageAlign { paNone = 0, paLeft = 1, paCenter = 2, paRight = 3 };

// Unit of the rulers and of the property dialogs.
enum class TScaleType { stInches = 0, stCentimeters = 1 };

enum class TSecRulerType { rtHorizontal = 0, rtVertical = 1 };

// How a text sits in its box; stored as 0, 1, 2.
enum class TAlignment { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

// The kind of a picture, as stored after a picture item in a binary layout.
enum class TImageType { itUnknown = 0, itBitmap = 1, itMetafile = 2, itIcon = 3, itJPeg = 4, itGif = 5, itPNG = 6, itWIC = 7 };

enum class TShapeType { stRectangle = 0, stSquare = 1, stRoundRect = 2, stRoundSquare = 3, stEllipse = 4, stCircle = 5 };

enum class TBrushStyle { bsSolid = 0, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

enum class TPenStyle { psSolid = 0, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

enum class TPenMode {
    pmBlack = 0, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
    pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};

enum class TFontStyle { fsBold = 0x1, fsItalic = 0x2, fsUnderline = 0x4, fsStrikeOut = 0x8 };
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFontStyles)

// A colour as the layouts store it: $00BBGGRR, or $FF0000nn for system colour
// nn. Kept as this number so texts written and read give the same value;
// mapped to a QColor only for drawing (LayoutColor).
using TColor = qint32;

namespace LayoutColors {
constexpr TColor clBlack = 0x000000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clSystemColor = qint32(0xFF000000u);
constexpr TColor clWindowText = qint32(0xFF000008u);
constexpr TColor clBtnFace = qint32(0xFF00000Fu);
constexpr TColor clWindow = qint32(0xFF000005u);
} // namespace LayoutColors
