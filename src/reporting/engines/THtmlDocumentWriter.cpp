/*
 * Builds a report as one HTML string and saves it as UTF-8. WriteFile makes a div of each page and
 * walks the lines that Flow returns for it: lines without a table become paragraphs, table lines
 * become rows through Row and Cell, with FontStyle adding inline styles where a font differs from
 * plain text. A table is opened and closed as the lines demand, and its last headings are kept
 * across pages so that a continued table can show them again.
 */
#include "reporting/engines/THtmlDocumentWriter.h"

#include "reporting/layout/LayoutColor.h"

#include <map>
#include <set>

namespace
{
QString In(double v)
{
    // CSS needs a dot as decimal separator, which QString::number writes in any locale: 8 gives
    // "8.000in".
    return QString::number(v, 'f', 3) + QStringLiteral("in");
}

// What a font changes from the page's plain text.
QString FontStyle(const TItemFont &font)
{
    QString style;
    const QString color = LayoutColor::ToQColor(font.Color).name();
    // Black is left out, so plain black text yields an empty string and the callers write no style
    // attribute. Font name and size are not carried over; the stylesheet sets them for the whole
    // body.
    if (color != QLatin1String("#000000"))
        style += QStringLiteral("color:%1;").arg(color);
    if (font.Style.testFlag(TFontStyle::fsBold))
        style += QStringLiteral("font-weight:bold;");
    if (font.Style.testFlag(TFontStyle::fsItalic))
        style += QStringLiteral("font-style:italic;");
    // A second text-decoration would replace the first, so a font with both styles is shown struck
    // through only.
    if (font.Style.testFlag(TFontStyle::fsStrikeOut))
        style += QStringLiteral("text-decoration:line-through;");
    else if (font.Style.testFlag(TFontStyle::fsUnderline))
        style += QStringLiteral("text-decoration:underline;");
    return style;
}

QString Cell(const char *tag, const QString &text, const TItemFont *font, TTableColumnJustification justification)
{
    // Left justification adds no class, because the stylesheet already aligns th and td to the
    // left.
    QString attributes;
    if (justification == TTableColumnJustification::tcjRight)
        attributes += QStringLiteral(" class=\"r\"");
    else if (justification == TTableColumnJustification::tcjCenter)
        attributes += QStringLiteral(" class=\"c\"");
    if (font) {
        const QString style = FontStyle(*font);
        if (!style.isEmpty())
            attributes += QStringLiteral(" style=\"%1\"").arg(style);
    }
    // The three values are filled in by one arg call, so a "%1" inside the report's text is
    // printed as it stands and not taken for a placeholder.
    return QStringLiteral("<%1%2>%3</%1>\n").arg(QLatin1String(tag), attributes, text.toHtmlEscaped());
}

// A table line as a row of all the table's columns.
QString Row(const TTableLine &line)
{
    const bool heading = line.Kind == TTableLineKind::Heading;
    const std::vector<int> labels = line.LabelColumns();
    QString h = line.Kind == TTableLineKind::Total ? QStringLiteral("<tr class=\"total\">\n") : QStringLiteral("<tr>\n");
    // Writes one cell for each column, empty ones included, so that rows with few values still
    // line up under the headings.
    for (int col = 0; col < line.ColumnCount; ++col) {
        if (const TTableCell *c = line.CellAt(col)) {
            h += Cell(heading ? "th" : "td", c->Text, &c->Font, c->Justification);
            continue;
        }
        // A column without a value may hold the caption of another cell. Entry k of labels belongs
        // to Cells[k], and the first match wins: if labels[0] is 2, column 2 shows the caption of
        // Cells[0] as a right-aligned row heading.
        const TTableCell *labelled = nullptr;
        for (size_t k = 0; k < labels.size() && !labelled; ++k)
            if (labels[k] == col)
                labelled = &line.Cells[k];
        // The replacement touches the opening tag only: the closing tag starts with "</th", and a
        // "<" in the caption has been escaped.
        if (labelled)
            h += Cell("th", labelled->Caption, &labelled->Font, TTableColumnJustification::tcjRight)
                     .replace(QLatin1String("<th"), QLatin1String("<th scope=\"row\""));
        else
            h += QLatin1String(heading ? "<th></th>\n" : "<td></td>\n");
    }
    return h + QStringLiteral("</tr>\n");
}
} // namespace

void THtmlDocumentWriter::WriteFile(const std::vector<TPage> &pages)
{
    QString h = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n")
                    .arg(Title.toHtmlEscaped());
    if (!Author.isEmpty())
        h += QStringLiteral("<meta name=\"author\" content=\"%1\">\n").arg(Author.toHtmlEscaped());
    // The positions of texts within a paragraph are not kept, so the span+span rule puts a gap of
    // 2em between neighbours. pre-wrap keeps runs of spaces, and when printing, each page div ends
    // a sheet.
    h += QStringLiteral("<style>body{font-family:Arial,sans-serif;font-size:10pt;}\n"
                        ".p{margin:0 auto 0.2in auto;padding:0.25in;border:1px solid #ccc;}\n"
                        ".p p{margin:0;white-space:pre-wrap;}\n.p p span+span{margin-left:2em;}\n"
                        "table{border-collapse:collapse;margin:0.05in 0;}\n"
                        "caption{text-align:left;font-weight:bold;}\n"
                        "th,td{padding:1px 0.08in;text-align:left;vertical-align:top;white-space:pre-wrap;}\n"
                        "thead th{background:#dfdfdf;}\n.r{text-align:right;}\n.c{text-align:center;}\n"
                        "tr.total td,tr.total th{border-top:1px solid #000;}\n"
                        "@media print{.p{border:0;break-after:page;}}</style>"
                        "</head><body>\n");
    // Each table's last headings, for its rows that continue after other lines.
    std::map<QString, TTableLine> headings;
    for (const TPage &page : pages) {
        // The padding takes 0.25 inch on either side, so 0.5 is subtracted: a page 8.5 inches wide
        // gives "8.000in" for the content.
        h += QStringLiteral("<div class=\"p\" style=\"max-width:%1\">\n").arg(In(PageWidth() - 0.5));
        QString open; // the table whose rows are being written
        bool inBody = false, headed = false;
        // Ends the open table, if there is one, and resets the flags with it. Clearing headed is
        // what makes the table's next part look up its headings again.
        auto close = [&] {
            if (open.isEmpty())
                return;
            h += inBody ? QStringLiteral("</tbody></table>\n") : QStringLiteral("</table>\n");
            open.clear();
            inBody = false;
            headed = false;
        };
        const std::vector<TFlowLine> lines = Flow(page);
        // Counted by index because the merging of totals below uses up several lines in one pass.
        for (size_t i = 0; i < lines.size(); ++i) {
            const TFlowLine &l = lines[i];
            if (!l.table) {
                // A paragraph cannot stand between table rows, so the table ends here. If its rows
                // go on afterwards, they start a new table element.
                close();
                h += QStringLiteral("<p>");
                for (const TText &t : l.texts) {
                    const QString style = FontStyle(t.font);
                    h += style.isEmpty() ? QStringLiteral("<span>") : QStringLiteral("<span style=\"%1\">").arg(style);
                    h += t.text.toHtmlEscaped() + QStringLiteral("</span>");
                }
                h += QStringLiteral("</p>\n");
                continue;
            }
            const TTableLine &line = *l.table;
            // A new table at another table's line, or at a caption or headings after rows.
            if (open != line.Table || (inBody && (line.Kind == TTableLineKind::Caption || line.Kind == TTableLineKind::Heading)))
                close();
            if (open.isEmpty()) {
                h += QStringLiteral("<table>\n");
                open = line.Table;
            }
            // By now a table element is open for this line's table. A caption or heading that
            // followed rows has started a new one, so neither is written after a tbody.
            switch (line.Kind) {
            case TTableLineKind::Caption:
                if (!line.Cells.empty())
                    h += QStringLiteral("<caption>%1</caption>\n").arg(line.Cells.front().Text.toHtmlEscaped());
                break;
            case TTableLineKind::Heading:
                h += QStringLiteral("<thead>\n") + Row(line) + QStringLiteral("</thead>\n");
                // Replaces earlier headings of the same table, so a continuation repeats the most
                // recent ones.
                headings[line.Table] = line;
                headed = true;
                break;
            case TTableLineKind::Data:
            case TTableLineKind::Total: {
                // Rows at the start of a new table element come without headings when the table
                // continues, for instance on the next page; the stored ones are written first.
                // headed becomes true even when none are stored, so the search runs once per table
                // element.
                if (!headed) {
                    if (auto it = headings.find(line.Table); it != headings.end())
                        h += QStringLiteral("<thead>\n") + Row(it->second) + QStringLiteral("</thead>\n");
                    headed = true;
                }
                if (!inBody) {
                    h += QStringLiteral("<tbody>\n");
                    inBody = true;
                }
                // A copy, because the cells of further totals are added to it and the flow's own
                // line has to stay as it is.
                TTableLine merged = line;
                // Totals printed on one line are one row.
                while (line.Kind == TTableLineKind::Total && i + 1 < lines.size() && lines[i + 1].table
                       && lines[i + 1].table->Kind == TTableLineKind::Total && lines[i + 1].table->Table == line.Table
                       && std::abs(lines[i + 1].y - l.y) < 1e-6) {
                    // Moves past the total just taken in, so the outer loop does not write it
                    // again. Two totals at y 5.0 with values in columns 2 and 4 become one row
                    // with both. Each y is compared with that of the first total, with a small
                    // tolerance for rounding.
                    ++i;
                    for (const TTableCell &c : lines[i].table->Cells)
                        merged.Cells.push_back(c);
                }
                h += Row(merged);
                break;
            }
            }
        }
        // A table still open at the page's end must close before its div does; the next page opens
        // it anew.
        close();
        h += QStringLiteral("</div>\n");
    }
    h += QStringLiteral("</body></html>\n");
    // The bytes have to be UTF-8, as the meta charset in the head declares.
    SaveBytes(h.toUtf8());
}
