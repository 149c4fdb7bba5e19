/*
 * Turns each page's positioned texts into rows padded with spaces and saves all pages as one UTF-8
 * text.
 */
#include "reporting/engines/TTextDocumentWriter.h"

#include <QMap>

#include <cmath>

void TTextDocumentWriter::WriteFile(const std::vector<TPage> &pages)
{
    QString out;
    for (const TPage &page : pages) {
        QMap<int, QString> rows;
        int lastRow = -1;
        for (const TText &t : Sorted(page)) {
            const int row = int(std::lround(t.y / kRowHeight));
            const int col = std::max(0, int(std::lround(t.x / kColumnWidth)));
            QString &line = rows[row];
            // A text never overwrites the one before it on its row.
            const int at = std::max<int>(col, line.isEmpty() ? 0 : int(line.size()) + (col > line.size() ? 0 : 1));
            if (line.size() < at)
                line += QString(at - line.size(), u' ');
            line += t.text;
            lastRow = std::max(lastRow, row);
        }
        if (rows.isEmpty())
            continue;
        // Starting at the first used row drops the space above it; unused rows in between come out
        // as empty lines.
        for (int r = rows.firstKey(); r <= lastRow; ++r)
            out += rows.value(r) + QStringLiteral("\r\n");
    }
    SaveBytes(out.toUtf8());
}
