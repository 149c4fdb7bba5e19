#pragma once

#include "reporting/layout/LayoutTypes.h"

#include <QFont>
#include <QString>

// The font of a layout item as layouts store it: name, point size, stored
// colour and style. Becomes a QFont only for showing and drawing.
struct TItemFont
{
    QString Name = QStringLiteral("Arial");
    int Size = 8; // points
    TColor Color = LayoutColors::clWindowText;
    TFontStyles Style;

    // Negative pixel height at pixelsPerInch, as form texts write it.
    int Height(int pixelsPerInch) const;
    // For the screen: point size.
    QFont ToQFont() const;
    // For a canvas of pixelsPerInch: pixel size.
    QFont ToQFont(int pixelsPerInch) const;
    // Name, size and style of font; the colour is kept apart.
    static TItemFont FromQFont(const QFont &font, TColor color);

    bool operator==(const TItemFont &other) const = default;
};
