#include "reporting/engines/TXlsxDocumentWriter.h"

#include "platform/Exception.h"

#include "foundation/text/FormatSettings.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>

#include <xlsxwriter.h>

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace
{
// A plain number: "-" at most first, whole digits grouped by threes with
// "," or not grouped at all, and "." with decimals; the number of decimals,
// or -1 for anything else. Read by hand: every cell of a sheet goes through it.
int PlainDecimals(QStringView text)
{
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    const qsizetype wholeStart = i;
    int group = 0;
    bool grouped = false;
    for (; i < text.size() && text[i] != u'.'; ++i) {
        const QChar c = text[i];
        if (c == u',') {
            // The first group has 1 to 3 digits, every later one 3.
            if (group == 0 || group > 3 || (grouped && group != 3))
                return -1;
            grouped = true;
            group = 0;
        } else if (c >= u'0' && c <= u'9') {
            ++group;
        } else {
            return -1;
        }
    }
    if (i == wholeStart || group == 0 || (grouped && group != 3))
        return -1;
    if (i == text.size())
        return 0;
    const qsizetype decimals = text.size() - i - 1;
    if (decimals == 0)
        return -1;
    for (++i; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return -1;
    return int(decimals);
}

// The value of a plain number, its group marks left out.
bool PlainValue(QStringView text, double &value)
{
    QVarLengthArray<char, 32> chars;
    for (const QChar c : text)
        if (c != u',')
            chars.append(char(c.unicode()));
    const auto [end, error] = std::from_chars(chars.data(), chars.data() + chars.size(), value);
    return error == std::errc() && end == chars.data() + chars.size();
}

// "1,234.56", "-12"; never a date, a code with letters, or an identifier: digits
// with a leading zero or more than nine of them (ticket, account and routing
// numbers) stay text, so no zero is lost and no number turns into 1.6E+11.
bool AsNumber(const QString &text, double &value)
{
    if (PlainDecimals(text) < 0)
        return false;
    bool allDigits = true;
    for (const QChar c : text)
        allDigits = allDigits && c >= u'0' && c <= u'9';
    if (allDigits && ((text.size() > 1 && text.startsWith(u'0')) || text.size() >= 10))
        return false;
    return PlainValue(text, value);
}

// A value of a column known to hold numbers: any plain number a spreadsheet keeps
// exactly (at most 15 digits), "(12.50)" as -12.5.
bool AsKnownNumber(QString text, double &value, int &decimals)
{
    bool negative = false;
    if (text.size() > 2 && text.startsWith(u'(') && text.endsWith(u')')) {
        text = text.mid(1, text.size() - 2);
        negative = true;
    }
    const int places = PlainDecimals(text);
    if (places < 0 || (negative && text.startsWith(u'-')))
        return false;
    int digits = 0;
    for (QChar c : text)
        digits += c.isDigit() ? 1 : 0;
    if (digits > 15)
        return false;
    const bool ok = PlainValue(text, value);
    if (negative)
        value = -value;
    decimals = places;
    return ok;
}

// "12.5%" as 0.125 with the number of decimals it was printed with.
bool AsPercent(const QString &text, double &value, int &decimals)
{
    static const QRegularExpression re(QStringLiteral("^-?\\d+(\\.(\\d+))?\\s?%$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    bool ok = false;
    value = QString(text).remove(u'%').trimmed().toDouble(&ok) / 100.0;
    decimals = int(m.capturedLength(2));
    return ok;
}

// A date as the user's short date format prints it.
bool AsDate(const QString &text, QDate &value)
{
    if (text.size() < 6 || !text.at(0).isDigit())
        return false;
    value = QDate::fromString(text, TFormatSettings::Current().ShortDateFormat);
    return value.isValid();
}

// A date followed by a time of day; Codes is the time's format in spreadsheet codes.
bool AsDateTime(const QString &text, QDateTime &value, QByteArray &codes)
{
    const qsizetype space = text.indexOf(u' ');
    QDate date;
    if (space < 0 || !AsDate(text.left(space), date))
        return false;
    const QString time = text.mid(space + 1).trimmed();
    static const std::pair<const char *, const char *> formats[] = {{"h:mm:ss AP", "h:mm:ss AM/PM"},
        {"h:mm AP", "h:mm AM/PM"}, {"H:mm:ss", "hh:mm:ss"}, {"H:mm", "hh:mm"}};
    for (const auto &[qt, excel] : formats) {
        const QTime t = QTime::fromString(time, QLatin1String(qt));
        if (t.isValid()) {
            value = QDateTime(date, t);
            codes = excel;
            return true;
        }
    }
    return false;
}

// The short date format in the spreadsheet's codes: the same letters, lower case
// (a spreadsheet reads "m" beside days and years as the month).
QByteArray ExcelDateFormat()
{
    return TFormatSettings::Current().ShortDateFormat.toLower().toUtf8();
}

enum class TCellKind { Text, Number, Percent, Date };

TCellKind KindOf(const QString &text)
{
    double v;
    int d;
    QDate date;
    if (AsNumber(text, v))
        return TCellKind::Number;
    if (AsPercent(text, v, d))
        return TCellKind::Percent;
    if (AsDate(text, date))
        return TCellKind::Date;
    return TCellKind::Text;
}

// A column per position: numbers by their right edge, texts by their left
// edge. A number ending where a text starts (a fare column right before the
// itinerary) is its own column, ahead of the text's, not written over by it.
long NumberKey(double RightEdge)
{
    return std::lround(RightEdge * 20) * 2; // 0.05 inch
}

long TextKey(double LeftEdge)
{
    return std::lround(LeftEdge * 20) * 2 + 1;
}

using TText = TPagedDocumentWriter::TText;
using TZone = TDocumentWriter::TZone;
using TSheetLine = TPagedDocumentWriter::TFlowLine;

// How a value is read when the writer only has its text.
enum class TGuess { Text, TextOrDate, Guess, Number, Money, Date };

// The workbook's cell formats, made once each.
class TFormats
{
public:
    explicit TFormats(lxw_workbook *book) : m_book(book) {}
    lxw_format *Get(const QByteArray &numFormat, const TItemFont &font, bool wrap)
    {
        const bool bold = font.Style.testFlag(TFontStyle::fsBold);
        const bool italic = font.Style.testFlag(TFontStyle::fsItalic);
        const bool strike = font.Style.testFlag(TFontStyle::fsStrikeOut);
        if (numFormat.isEmpty() && !bold && !italic && !strike && !wrap)
            return nullptr;
        // A column's cells mostly follow one another with the same format.
        auto key = std::make_tuple(numFormat, bold, italic, strike, wrap);
        if (m_last && key == m_lastKey)
            return m_last;
        lxw_format *&f = m_made[key];
        if (!f) {
            f = workbook_add_format(m_book);
            if (!numFormat.isEmpty())
                format_set_num_format(f, numFormat.constData());
            if (bold)
                format_set_bold(f);
            if (italic)
                format_set_italic(f);
            if (strike)
                format_set_font_strikeout(f);
            if (wrap) {
                format_set_text_wrap(f);
                format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
            }
        }
        m_lastKey = std::move(key);
        m_last = f;
        return f;
    }

private:
    using TKey = std::tuple<QByteArray, bool, bool, bool, bool>;
    lxw_workbook *m_book;
    std::map<TKey, lxw_format *> m_made;
    TKey m_lastKey;
    lxw_format *m_last = nullptr;
};

QByteArray DecimalFormat(int decimals, bool grouped)
{
    QByteArray codes = grouped ? "#,##0" : "0";
    if (decimals > 0)
        codes += '.' + QByteArray(decimals, '0');
    return codes;
}

void WriteCell(lxw_worksheet *sheet, TFormats &formats, lxw_row_t row, lxw_col_t col, QString text, TGuess how,
    const TItemFont &font)
{
    static const QByteArray dateCodes = ExcelDateFormat();
    double v;
    int decimals;
    QDate d;
    QDateTime dt;
    QByteArray timeCodes;
    switch (how) {
    case TGuess::Guess:
        if (AsNumber(text, v)) {
            worksheet_write_number(sheet, row, col, v,
                formats.Get(text.contains(u'.') ? QByteArray("#,##0.00") : QByteArray(), font, false));
            return;
        }
        if (AsPercent(text, v, decimals)) {
            worksheet_write_number(sheet, row, col, v, formats.Get(DecimalFormat(decimals, false) + '%', font, false));
            return;
        }
        if (AsDate(text, d)) {
            lxw_datetime when{d.year(), d.month(), d.day(), 0, 0, 0};
            worksheet_write_datetime(sheet, row, col, &when, formats.Get(dateCodes, font, false));
            return;
        }
        break;
    case TGuess::Money:
    case TGuess::Number:
        if (AsKnownNumber(text, v, decimals)) {
            static const QByteArray moneyCodes("#,##0.00");
            const QByteArray codes = how == TGuess::Money ? moneyCodes
                                     : decimals > 0 || text.contains(u',') ? DecimalFormat(decimals, true)
                                                                           : QByteArray();
            worksheet_write_number(sheet, row, col, v, formats.Get(codes, font, false));
            return;
        }
        if (AsPercent(text, v, decimals)) {
            worksheet_write_number(sheet, row, col, v, formats.Get(DecimalFormat(decimals, false) + '%', font, false));
            return;
        }
        break;
    case TGuess::TextOrDate:
    case TGuess::Date:
        if (AsDate(text, d)) {
            lxw_datetime when{d.year(), d.month(), d.day(), 0, 0, 0};
            worksheet_write_datetime(sheet, row, col, &when, formats.Get(dateCodes, font, false));
            return;
        }
        if (AsDateTime(text, dt, timeCodes)) {
            const QTime t = dt.time();
            lxw_datetime when{dt.date().year(), dt.date().month(), dt.date().day(), t.hour(), t.minute(),
                double(t.second())};
            worksheet_write_datetime(sheet, row, col, &when, formats.Get(dateCodes + ' ' + timeCodes, font, false));
            return;
        }
        break;
    case TGuess::Text: break;
    }
    if (text.contains(u'\r'))
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    worksheet_write_string(sheet, row, col, text.toUtf8().constData(), formats.Get({}, font, text.contains(u'\n')));
}

TGuess GuessOf(const TTableCell &c)
{
    switch (c.Type) {
    case TTableCellType::Identifier: return TGuess::Text;
    case TTableCellType::Number: return TGuess::Number;
    case TTableCellType::Money: return TGuess::Money;
    case TTableCellType::Date: return TGuess::Date;
    case TTableCellType::Text: break;
    }
    // A text printed like a number, right-justified, is most likely one; a date or a
    // date and time is one wherever it stands.
    return c.Justification == TTableColumnJustification::tcjRight ? TGuess::Guess : TGuess::TextOrDate;
}

// The page header once, from the first page that has one, and the footer once, from
// the last; the report's own lines and its tables in the order printed.
std::vector<TSheetLine> SheetLines(const std::vector<TPagedDocumentWriter::TPage> &pages)
{
    int firstHeader = -1, lastFooter = -1;
    for (size_t i = 0; i < pages.size(); ++i)
        for (const TText &t : pages[i].texts) {
            if (t.zone == TZone::PageHeader && firstHeader < 0)
                firstHeader = int(i);
            if (t.zone == TZone::PageFooter)
                lastFooter = int(i);
        }
    std::vector<TSheetLine> lines;
    for (size_t i = 0; i < pages.size(); ++i)
        for (TSheetLine &l : TPagedDocumentWriter::Flow(pages[i])) {
            std::erase_if(l.texts, [&](const TText &t) {
                return (t.zone == TZone::PageHeader && int(i) != firstHeader)
                       || (t.zone == TZone::PageFooter && int(i) != lastFooter);
            });
            if (l.table || !l.texts.empty())
                lines.push_back(std::move(l));
        }
    return lines;
}
} // namespace

void TXlsxDocumentWriter::WriteFile(const std::vector<TPage> &pages)
{
    const std::vector<TSheetLine> lines = SheetLines(pages);

    // Numbers and percentages line up by their right edge; a text that ends exactly
    // where a column of them ends (its right-justified heading, a total's caption
    // printed over it) is placed in that column.
    std::set<long> numberKeys;
    for (const TSheetLine &l : lines)
        for (const TText &t : l.texts) {
            const TCellKind k = KindOf(t.text);
            if (k == TCellKind::Number || k == TCellKind::Percent)
                numberKeys.insert(NumberKey(t.x + t.width));
        }
    auto keyOf = [&numberKeys](const TText &t) {
        const TCellKind k = KindOf(t.text);
        if (k == TCellKind::Number || k == TCellKind::Percent || numberKeys.count(NumberKey(t.x + t.width)))
            return NumberKey(t.x + t.width);
        return TextKey(t.x);
    };
    std::map<long, lxw_col_t> column;
    for (const TSheetLine &l : lines)
        for (const TText &t : l.texts)
            column.emplace(keyOf(t), 0);
    lxw_col_t next = 0;
    for (auto &[key, col] : column)
        col = next++;

    QFile::remove(m_fileName);
    const QByteArray path = QFile::encodeName(m_fileName);
    lxw_workbook *book = workbook_new(path.constData());
    if (!book)
        throw Exception(QStringLiteral("Cannot create file %1").arg(m_fileName));
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    TFormats formats(book);

    // Table columns as wide as their layout and their longest value, in characters.
    std::map<lxw_col_t, double> widths;
    auto widen = [&widths](const TTableLine &l, const TTableCell &c, int col) {
        // The longest of its lines, counted in place: every cell passes here.
        qsizetype longest = 0, run = 0;
        for (const QChar ch : c.Text) {
            run = ch == u'\r' || ch == u'\n' ? 0 : run + 1;
            longest = std::max(longest, run);
        }
        const double chars = double(longest);
        const double layout = c.Column < int(l.Widths.size()) ? l.Widths[size_t(c.Column)] * 12 : 0;
        double &w = widths[lxw_col_t(col)];
        w = std::max({w, layout, std::min(chars * 1.1 + 1, 80.0)});
    };

    std::map<QString, QStringList> headingsWritten;
    std::set<QString> captioned;
    lxw_row_t row = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const TSheetLine &l = lines[i];
        if (!l.table) {
            for (const TText &t : l.texts)
                WriteCell(sheet, formats, row, column[keyOf(t)], t.text, TGuess::Guess, t.font);
            ++row;
            continue;
        }
        const TTableLine &line = *l.table;
        switch (line.Kind) {
        case TTableLineKind::Caption:
            // Repeated on every page in print; once here.
            if (!captioned.insert(line.Table).second)
                continue;
            for (const TTableCell &c : line.Cells)
                WriteCell(sheet, formats, row, lxw_col_t(c.Column), c.Text, TGuess::Text, c.Font);
            break;
        case TTableLineKind::Heading: {
            QStringList texts;
            for (const TTableCell &c : line.Cells)
                texts << c.Text;
            QStringList &written = headingsWritten[line.Table];
            if (written == texts)
                continue;
            written = texts;
            for (const TTableCell &c : line.Cells) {
                TItemFont font = c.Font;
                font.Style |= TFontStyle::fsBold;
                WriteCell(sheet, formats, row, lxw_col_t(c.Column), c.Text, TGuess::Text, font);
                widen(line, c, c.Column);
            }
            break;
        }
        case TTableLineKind::Data:
            for (const TTableCell &c : line.Cells) {
                WriteCell(sheet, formats, row, lxw_col_t(c.Column), c.Text, GuessOf(c), c.Font);
                widen(line, c, c.Column);
            }
            break;
        case TTableLineKind::Total: {
            // Totals printed on one line are one row, each labelled.
            TTableLine merged = line;
            while (i + 1 < lines.size() && lines[i + 1].table && lines[i + 1].table->Kind == TTableLineKind::Total
                   && lines[i + 1].table->Table == line.Table && std::abs(lines[i + 1].y - l.y) < 1e-6) {
                ++i;
                for (const TTableCell &c : lines[i].table->Cells)
                    merged.Cells.push_back(c);
            }
            const std::vector<int> labels = merged.LabelColumns();
            for (size_t k = 0; k < merged.Cells.size(); ++k) {
                const TTableCell &c = merged.Cells[k];
                WriteCell(sheet, formats, row, lxw_col_t(c.Column), c.Text, GuessOf(c), c.Font);
                if (labels[k] >= 0)
                    WriteCell(sheet, formats, row, lxw_col_t(labels[k]), c.Caption, TGuess::Text, c.Font);
            }
            break;
        }
        }
        ++row;
    }
    for (const auto &[col, w] : widths)
        worksheet_set_column(sheet, col, col, w, nullptr);
    if (workbook_close(book) != LXW_NO_ERROR)
        throw Exception(QStringLiteral("Cannot create file %1").arg(m_fileName));
}
