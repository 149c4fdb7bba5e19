/*
 * Reads generated workbooks and HTML pages back into plain values, so that tests compare what a
 * reader of the file would get. ReadSheet unpacks the workbook's XML members through Member,
 * taking shared strings and styles before the cells, because cells refer to both by index. Its
 * sparse row and column map is what RowTexts, HeadingRows, RowWith and NumbersBeside then search.
 * ReadHtmlTables cuts a page into tables, rows and cells with regular expressions, and HtmlRows
 * flattens them. A file that cannot be opened gives an empty result and no error, so callers have
 * to check that something was read.
 */
#pragma once

#include "foundation/zip/ZipProcs.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

// Written reports read back the way their readers take them: a workbook through its
// cells, an HTML page through its tables' cells.
namespace TableReadBack
{
struct TSheetCell
{
    QString Text;   // a string cell's text, a number's value as written
    // Set for every cell whose type attribute is not "s", so a styled cell without a value reads
    // as the number 0 with an empty Text.
    bool IsNumber = false;
    double Number = 0;
    // Empty when the style's format id is neither one of the four preset in ReadSheet nor declared
    // in the workbook.
    QString Format; // the number format's codes
    bool Bold = false;
};
// Row, then column, both from 0.
using TSheet = QMap<int, QMap<int, TSheetCell>>;

// Reads the whole archive again on each call. Empty bytes make the XML loops below end without an
// element, so a workbook that cannot be opened becomes an empty sheet.
inline QByteArray Member(const QString &Path, const QString &Name)
{
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return ZipProcs::UnzipEntryToStream(f.readAll(), Name);
}

// Column letters count in base 26 with digits 1 to 26 and no zero, hence the final minus one: "B7"
// gives 2 - 1 = 1, "AA1" gives 1 * 26 + 1 - 1 = 26. Expects capitals; a reference without letters
// gives -1.
inline int ColumnOf(const QString &Ref)
{
    int col = 0;
    for (QChar c : Ref) {
        if (!c.isLetter())
            break;
        col = col * 26 + (c.unicode() - u'A' + 1);
    }
    return col - 1;
}

// Only sheet1.xml is read. Positions come from each cell's own reference, so cells missing from
// the XML are missing from the map too.
inline TSheet ReadSheet(const QString &Path)
{
    QStringList shared;
    {
        QXmlStreamReader x(Member(Path, QStringLiteral("xl/sharedStrings.xml")));
        QString current;
        bool inSi = false;
        // One shared string may be split into several formatted runs, each with its own t element,
        // so the pieces are joined until the si closes.
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"si") {
                inSi = true;
                current.clear();
            } else if (x.isStartElement() && x.name() == u"t" && inSi)
                current += x.readElementText();
            else if (x.isEndElement() && x.name() == u"si") {
                // Added even when empty: cells name strings by position, and a skipped entry would
                // shift all later ones.
                shared << current;
                inSi = false;
            }
        }
    }
    // Styles: each cell format's number format and whether its font is bold.
    QMap<int, QString> codes = {{3, QStringLiteral("#,##0")}, {4, QStringLiteral("#,##0.00")},
        {9, QStringLiteral("0%")}, {10, QStringLiteral("0.00%")}};
    // Indexed by fontId. A font starts as not bold, and a b element inside it changes the last
    // entry.
    QList<bool> boldFonts;
    QList<QPair<int, int>> xfs; // numFmtId, fontId
    {
        QXmlStreamReader x(Member(Path, QStringLiteral("xl/styles.xml")));
        // The flags limit counting to the fonts and cellXfs sections. A styles part can hold xf
        // and font elements elsewhere, such as in cellStyleXfs, and counting those would shift the
        // indexes the cells use.
        bool inFonts = false, inXfs = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
                const auto a = x.attributes();
                if (x.name() == u"numFmt")
                    codes.insert(a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("formatCode")).toString());
                else if (x.name() == u"fonts")
                    inFonts = true;
                else if (x.name() == u"font" && inFonts)
                    boldFonts << false;
                else if (x.name() == u"b" && inFonts && !boldFonts.isEmpty())
                    boldFonts.last() = true;
                else if (x.name() == u"cellXfs")
                    inXfs = true;
                else if (x.name() == u"xf" && inXfs)
                    xfs << qMakePair(a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("fontId")).toInt());
            } else if (x.isEndElement()) {
                if (x.name() == u"fonts")
                    inFonts = false;
                else if (x.name() == u"cellXfs")
                    inXfs = false;
            }
        }
    }
    TSheet sheet;
    QXmlStreamReader x(Member(Path, QStringLiteral("xl/worksheets/sheet1.xml")));
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement() || x.name() != u"c")
            continue;
        const QString ref = x.attributes().value(QLatin1String("r")).toString();
        const QString type = x.attributes().value(QLatin1String("t")).toString();
        // A cell without a style attribute gives 0, the first cell format.
        const int style = x.attributes().value(QLatin1String("s")).toInt();
        TSheetCell cell;
        QString value;
        // Runs on to the cell's closing tag and picks up only v, so a formula's text is passed
        // over. The atEnd test ends the loop on a truncated member.
        while (!(x.isEndElement() && x.name() == u"c") && !x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"v")
                value = x.readElementText();
        }
        // A string cell's value is an index: 4 means the fifth shared string. An index out of
        // range gives empty text.
        if (type == u"s")
            cell.Text = shared.value(value.toInt());
        else {
            cell.IsNumber = true;
            cell.Number = value.toDouble();
            cell.Text = value;
        }
        if (style < xfs.size()) {
            cell.Format = codes.value(xfs[style].first);
            cell.Bold = boldFonts.value(xfs[style].second);
        }
        // The digits that end the reference are the row, counted from 1 in the file: "C12" is
        // stored under row 11, column 2.
        static const QRegularExpression digits(QStringLiteral("[0-9]+$"));
        sheet[digits.match(ref).captured(0).toInt() - 1][ColumnOf(ref)] = cell;
    }
    return sheet;
}

// The texts of a sheet row from column 0 to its last cell, empty where no cell is.
inline QStringList RowTexts(const TSheet &Sheet, int Row)
{
    QStringList texts;
    const QMap<int, TSheetCell> cells = Sheet.value(Row);
    // lastKey needs a map that is not empty, so a row without cells returns here.
    if (cells.isEmpty())
        return texts;
    for (int c = 0; c <= cells.lastKey(); ++c)
        texts << cells.value(c).Text;
    return texts;
}

struct THtmlRow
{
    bool Heading = false; // all of its cells are headings
    QStringList Cells;
    QStringList Kinds; // "th" or "td" of each cell
};
using THtmlTable = QList<THtmlRow>;

// The ampersand goes last. Done first, "&amp;lt;" would turn into "&lt;" and then wrongly into
// "<".
inline QString Unescape(QString s)
{
    return s.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&#39;"), QLatin1String("'"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

inline QList<THtmlTable> ReadHtmlTables(const QString &Path)
{
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString html = QString::fromUtf8(f.readAll());
    // The lazy match ends at the first closing tag, and the dot option lets a table span lines.
    // Tables nested in one another are not told apart.
    static const QRegularExpression table(QStringLiteral("<table[^>]*>(.*?)</table>"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression row(QStringLiteral("<tr[^>]*>(.*?)</tr>"),
        QRegularExpression::DotMatchesEverythingOption);
    // The back-reference makes a cell close with the same tag that opened it.
    static const QRegularExpression cell(QStringLiteral("<(td|th)[^>]*>(.*?)</\\1>"),
        QRegularExpression::DotMatchesEverythingOption);
    QList<THtmlTable> tables;
    for (auto t = table.globalMatch(html); t.hasNext();) {
        THtmlTable rows;
        const QString body = t.next().captured(1);
        for (auto r = row.globalMatch(body); r.hasNext();) {
            THtmlRow out;
            // Starts true and is cleared by the first td, so a row without cells also counts as a
            // heading row.
            out.Heading = true;
            const QString cells = r.next().captured(1);
            for (auto c = cell.globalMatch(cells); c.hasNext();) {
                const auto m = c.next();
                out.Kinds << m.captured(1);
                out.Cells << Unescape(m.captured(2));
                out.Heading = out.Heading && m.captured(1) == u"th";
            }
            rows << out;
        }
        tables << rows;
    }
    return tables;
}
} // namespace TableReadBack

namespace TableReadBack
{
// The rows whose cells hold all of Headings, each heading's column taken from the first.
inline QList<int> HeadingRows(const TSheet &Sheet, const QStringList &Headings, QMap<QString, int> &Columns)
{
    QList<int> rows;
    // Cells may stand in any order and others may lie between them. A heading found twice in a row
    // keeps its rightmost column, and a repeated entry in Headings prevents any match, since found
    // holds each text once.
    for (auto it = Sheet.begin(); it != Sheet.end(); ++it) {
        QMap<QString, int> found;
        for (auto c = it->begin(); c != it->end(); ++c)
            if (Headings.contains(c->Text))
                found.insert(c->Text, c.key());
        if (found.size() == Headings.size()) {
            // Columns stays as the caller passed it when no row matches.
            if (rows.isEmpty())
                Columns = found;
            rows << it.key();
        }
    }
    return rows;
}

// The sheet row whose cell in Column is Text, -1 when none.
inline int RowWith(const TSheet &Sheet, int Column, const QString &Text)
{
    // The map is walked in ascending order, so the topmost matching row is returned. Number cells
    // are compared by their value as written in the file.
    for (auto it = Sheet.begin(); it != Sheet.end(); ++it)
        if (it->contains(Column) && it->value(Column).Text == Text)
            return it.key();
    return -1;
}
} // namespace TableReadBack

namespace TableReadBack
{
// The numbers of the row holding a cell whose text is Label, that cell excluded.
inline QList<double> NumbersBeside(const TSheet &Sheet, const QString &Label)
{
    QList<double> numbers;
    for (auto it = Sheet.begin(); it != Sheet.end(); ++it) {
        bool has = false;
        // Only string cells can be the label. When several rows carry it, the numbers of all of
        // them are collected, from the top down and left to right.
        for (const TSheetCell &c : *it)
            has = has || (!c.IsNumber && c.Text == Label);
        if (!has)
            continue;
        for (const TSheetCell &c : *it)
            if (c.IsNumber)
                numbers << c.Number;
    }
    return numbers;
}

// The HTML rows as their cells' texts joined by "|".
inline QStringList HtmlRows(const QList<THtmlTable> &Tables)
{
    // Rows of successive tables follow one another with no mark between them. Empty cells keep
    // their place: "A", "" and "5" give "A||5".
    QStringList rows;
    for (const THtmlTable &t : Tables)
        for (const THtmlRow &r : t)
            rows << r.Cells.join(u'|');
    return rows;
}
} // namespace TableReadBack
