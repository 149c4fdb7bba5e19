#pragma once

#include <QFontMetricsF>
#include <QHash>
#include <QString>

// Which characters of a text a font can draw on paper or into a PDF, where
// the program draws the glyphs itself and a missing one becomes an empty box.
namespace GlyphCoverage
{
// The characters of Text that neither the metrics' font nor any installed
// font Qt merges into it as a fallback can draw, each once, in text order.
// Blanks, controls and plain ASCII are never missing. Cache keeps the answer
// per character for one font.
QString Missing(const QFontMetricsF &Metrics, const QString &Text, QHash<char32_t, bool> &Cache);
} // namespace GlyphCoverage
