/*
 * Converts between TColor numbers and QColor. ToQColor picks out two special constants first, then
 * values whose top byte is 0xFF, which SystemColor looks up in the palette, and reads the rest as
 * plain red, green and blue. FromQColor packs the bytes in the same order but yields plain values
 * only, so a system color comes back as the color it had at that moment, no longer tied to the
 * palette.
 */
#include "reporting/layout/LayoutColor.h"

#include <QGuiApplication>
#include <QPalette>

namespace LayoutColor {

namespace {

QColor SystemColor(int index)
{
    // Without a QGuiApplication instance there is no application palette to ask, so a
    // default-constructed one is used.
    const QPalette pal = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::palette() : QPalette();
    switch (index) {
    case 1: // clBackground
    case 12: // clAppWorkSpace
        return pal.color(QPalette::Dark);
    case 2: // clActiveCaption
    case 13: // clHighlight
    case 27: // clGradientActiveCaption
    case 29: // clMenuHighlight
        return pal.color(QPalette::Active, QPalette::Highlight);
    case 3: // clInactiveCaption
    case 28: // clGradientInactiveCaption
        return pal.color(QPalette::Inactive, QPalette::Highlight);
    case 4: // clMenu
    case 15: // clBtnFace
    case 30: // clMenuBar
    case 0: // clScrollBar
    case 10: // clActiveBorder
    case 11: // clInactiveBorder
        return pal.color(QPalette::Button);
    case 5: // clWindow
        return pal.color(QPalette::Base);
    case 6: // clWindowFrame
    case 21: // cl3DDkShadow
        return pal.color(QPalette::Shadow);
    case 7: // clMenuText
    case 8: // clWindowText
        return pal.color(QPalette::WindowText);
    case 9: // clCaptionText
    case 14: // clHighlightText
        return pal.color(QPalette::HighlightedText);
    case 16: // clBtnShadow
        return pal.color(QPalette::Mid);
    case 17: // clGrayText
    case 19: // clInactiveCaptionText
        return pal.color(QPalette::Disabled, QPalette::Text);
    case 18: // clBtnText
        return pal.color(QPalette::ButtonText);
    case 20: // clBtnHighlight
        return pal.color(QPalette::Light);
    case 22: // cl3DLight
        return pal.color(QPalette::Midlight);
    case 23: // clInfoText
        return pal.color(QPalette::ToolTipText);
    case 24: // clInfoBk
        return pal.color(QPalette::ToolTipBase);
    case 26: // clHotLight
        return pal.color(QPalette::Link);
    default:
        // An index with no case above, such as 25, gives black.
        return QColor(Qt::black);
    }
}

} // namespace

QColor ToQColor(TColor color)
{
    const quint32 u = quint32(color);
    if (color == LayoutColors::clNone)
        return QColor(Qt::transparent);
    if (color == LayoutColors::clDefault)
        return QColor(Qt::black);
    // The low byte is the index: 0xFF000005 gives 5, the palette's Base color.
    if ((u & 0xFF000000u) == 0xFF000000u)
        return SystemColor(int(u & 0xFFu));
    // Red sits in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue; the top byte is
    // ignored.
    return QColor(int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF));
}

TColor FromQColor(const QColor &color)
{
    // Colors held in another model, such as HSV, are converted before their parts are read. Alpha
    // is dropped, so the transparent color made for clNone comes back as 0, black.
    const QColor c = color.toRgb();
    return TColor(quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16));
}

} // namespace LayoutColor
