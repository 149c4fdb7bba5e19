/*
 * Converts the stored font of a layout item to and from QFont, in points for the screen or in
 * pixels for a canvas of a given resolution.
 */
#include "reporting/layout/TItemFont.h"

#include "reporting/layout/LayoutUnits.h"

// A point is 1/72 inch: size 9 at 96 pixels per inch gives -12.
int TItemFont::Height(int pixelsPerInch) const
{
    return -LayoutUnits::MulDiv(Size, pixelsPerInch, 72);
}

namespace {
void ApplyStyle(QFont &f, TFontStyles style)
{
    f.setBold(style.testFlag(TFontStyle::fsBold));
    f.setItalic(style.testFlag(TFontStyle::fsItalic));
    f.setUnderline(style.testFlag(TFontStyle::fsUnderline));
    f.setStrikeOut(style.testFlag(TFontStyle::fsStrikeOut));
}
} // namespace

QFont TItemFont::ToQFont() const
{
    QFont f(Name);
    if (Size > 0)
        f.setPointSize(Size);
    ApplyStyle(f, Style);
    return f;
}

QFont TItemFont::ToQFont(int pixelsPerInch) const
{
    QFont f(Name);
    // Undoes the minus sign of Height(). QFont takes only positive sizes, so for zero or less the
    // default size stays.
    const int px = -Height(pixelsPerInch);
    if (px > 0)
        f.setPixelSize(px);
    ApplyStyle(f, Style);
    return f;
}

// Only four style flags survive: bold() is also true for a semi-bold weight, which therefore comes
// back from ToQFont() as plain bold.
TItemFont TItemFont::FromQFont(const QFont &font, TColor color)
{
    TItemFont f;
    f.Name = font.family();
    f.Size = font.pointSize() > 0 ? font.pointSize() : LayoutUnits::RoundPix(font.pointSizeF());
    f.Color = color;
    f.Style = {};
    if (font.bold())
        f.Style |= TFontStyle::fsBold;
    if (font.italic())
        f.Style |= TFontStyle::fsItalic;
    if (font.underline())
        f.Style |= TFontStyle::fsUnderline;
    if (font.strikeOut())
        f.Style |= TFontStyle::fsStrikeOut;
    return f;
}
