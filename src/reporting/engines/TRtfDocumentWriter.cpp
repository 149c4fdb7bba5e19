/*
 * Turns the collected pages into one RTF text and saves it. A first pass over all pages gathers
 * the font table and the margins, which the header needs before any text. Then each page's texts
 * are grouped into lines, and each line becomes a paragraph whose exact height, spacing and tab
 * stops reproduce the report's positions. Only texts are written; boxes and table lines are not
 * read.
 */
#include "reporting/engines/TRtfDocumentWriter.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace
{
int Twips(double inches)
{
    // RTF measures in whole twips, 1440 to the inch, so 0.5 gives 720.
    return int(std::lround(inches * 1440));
}

QString Escape(const QString &s)
{
    QString out;
    for (QChar c : s) {
        if (c == u'\\' || c == u'{' || c == u'}')
            out += u'\\', out += c;
        else if (c == u'\t')
            out += u' ';
        else if (c.unicode() < 128)
            out += c;
        else
            out += QStringLiteral("\\u%1?").arg(qint16(c.unicode()));
    }
    return out;
}

// Amounts and percentages stand against their right edge, so they keep lining up
// whatever the word processor's font widths.
bool RightAligned(const QString &s)
{
    // Matches "1,234.50", "-3" and "(75%)", but not "12 pcs" or "+5". A date such as "12.05.2024"
    // matches too.
    static const QRegularExpression re(QStringLiteral("^[-(]?[0-9][0-9,.]*%?\\)?$"));
    return re.match(s).hasMatch();
}

// A line's own height: the tallest font on it.
double LineHeight(const std::vector<TPagedDocumentWriter::TText> &line)
{
    int size = 0;
    for (const auto &t : line)
        size = std::max(size, t.font.Size);
    // Size 10 gives 12 points, which is 240 twips.
    return size * 1.2 / 72.0;
}
} // namespace

void TRtfDocumentWriter::WriteFile(const std::vector<TPage> &pages)
{
    QStringList fonts;
    double left = 1.0, top = 1.0;
    for (const TPage &page : pages)
        for (const TText &t : page.texts) {
            if (!fonts.contains(t.font.Name))
                fonts << t.font.Name;
            // The margins are the smallest positions in the whole document, at most 1 inch and at
            // least 0. All pages share them, as they are set once in the header.
            left = std::min(left, std::max(0.0, t.x));
            top = std::min(top, std::max(0.0, t.y));
        }
    QString r = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl");
    for (int i = 0; i < fonts.size(); ++i)
        r += QStringLiteral("{\\f%1 %2;}").arg(i).arg(Escape(fonts[i]));
    r += QStringLiteral("}\n{\\info{\\title %1}").arg(Escape(Title));
    if (!Author.isEmpty())
        r += QStringLiteral("{\\author %1}").arg(Escape(Author));
    // Right and bottom margins are 0, to leave the word processor the most room before it wraps a
    // line or breaks a page itself.
    r += QStringLiteral("}\n\\paperw%1\\paperh%2\\margl%3\\margr0\\margt%4\\margb0\n")
             .arg(Twips(PageWidth()))
             .arg(Twips(PageHeight()))
             .arg(Twips(left))
             .arg(Twips(top));
    bool firstPage = true;
    for (const TPage &page : pages) {
        // The page's texts by line, each line left to right.
        std::vector<std::vector<TText>> lines;
        // Lower than real heights, so the first text opens a line.
        long lastY = LONG_MIN;
        for (const TText &t : Sorted(page)) {
            const long y = std::lround(t.y * 1000);
            if (y != lastY)
                lines.emplace_back();
            lastY = y;
            lines.back().push_back(t);
        }
        // An empty page still needs a paragraph to take up its page.
        if (lines.empty()) {
            r += firstPage ? QStringLiteral("\\pard\\par\n") : QStringLiteral("\\pard\\pagebb\\par\n");
            firstPage = false;
            continue;
        }
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::vector<TText> &line = lines[i];
            const double y = line.front().y;
            const double own = LineHeight(line);
            // Exactly as tall as the report had it: to the next line, or the line's own
            // height on the last one.
            const double gap = i + 1 < lines.size() ? lines[i + 1].front().y - y : own;
            const double height = gap > 0 ? std::min(own, gap) : own;
            const double after = std::max(0.0, gap - height);
            // Resets paragraph and character settings, or the previous line's tab stops would
            // carry over.
            r += QStringLiteral("\\pard\\plain");
            if (i == 0) {
                if (!firstPage)
                    r += QStringLiteral("\\pagebb");
                // The margin already covers the distance to top, so only the rest is added: y 1.5
                // with top 0.5 gives 1440.
                r += QStringLiteral("\\sb%1").arg(Twips(std::max(0.0, y - top)));
            }
            // The minus sign makes the height exact; a positive value would only be a minimum.
            r += QStringLiteral("\\sl-%1\\slmult0\\sa%2").arg(Twips(height)).arg(Twips(after));
            int lastStop = 0;
            QString runs;
            for (const TText &t : line) {
                const bool right = RightAligned(t.text);
                // With left 0.5, a text at 5.0 that is 0.6 wide gets its stop at 7344 when it is
                // an amount, otherwise at 6480.
                const int stop = Twips((right ? t.x + t.width : t.x) - left);
                // Stops have to rise along the line, one tab for each. A text at the left margin
                // needs none, and one that does not lie beyond the last stop follows after a
                // space.
                if (stop > lastStop) {
                    r += right ? QStringLiteral("\\tqr\\tx%1").arg(stop) : QStringLiteral("\\tx%1").arg(stop);
                    lastStop = stop;
                    runs += QStringLiteral("\\tab");
                } else if (!runs.isEmpty()) {
                    runs += QStringLiteral(" ");
                }
                // RTF counts font sizes in half points, so size 10 is written as 20. The braces
                // keep font and style to this text.
                runs += QStringLiteral("{\\f%1\\fs%2").arg(fonts.indexOf(t.font.Name)).arg(t.font.Size * 2);
                if (t.font.Style.testFlag(TFontStyle::fsBold))
                    runs += QStringLiteral("\\b");
                if (t.font.Style.testFlag(TFontStyle::fsItalic))
                    runs += QStringLiteral("\\i");
                if (t.font.Style.testFlag(TFontStyle::fsStrikeOut))
                    runs += QStringLiteral("\\strike");
                runs += u' ' + Escape(t.text) + u'}';
            }
            // The stops are paragraph settings and must precede the text, so the runs were
            // collected apart and are added now.
            r += runs + QStringLiteral("\\par\n");
        }
        firstPage = false;
    }
    r += QStringLiteral("}\n");
    // Escape left only ASCII characters, so the conversion loses nothing.
    SaveBytes(r.toLatin1());
}
