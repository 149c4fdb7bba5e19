#include "reporting/engines/TXlsxDocumentWriter.h"

#include "platform/Exception.h"

#include "foundation/text/FormatSettings.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>

#include <xlsxwriter.h>

#include <cmath>
#include <map>
#include <set>

namespace
{
// "1,234.56", "-12"; never a date, a code with letters, or an identifier: digits
// with a leading zero or more than nine of them (ticket, account and routing
// numbers) stay text, so no zero is lost and no number turns into 1.6E+11.
bool AsNumber(const QString &text, double &value)
{
    static const QRegularExpression re(QStringLiteral("^-?(\\d{1,3}(,\\d{3})*|\\d+)(\\.\\d+)?$"));
    static const QRegularExpression identifier(QStringLiteral("^(0\\d+|\\d{10,})$"));
    if (!re.match(text).hasMatch() || identifier.match(text).hasMatch())
        return false;
    bool ok = false;
    value = QString(text).remove(u',').toDouble(&ok);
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
} // namespace

void TXlsxDocumentWriter::WriteFile(const std::vector<TPage> &pages)
{
    // Numbers and percentages line up by their right edge; a text that ends exactly
    // where a column of them ends (its right-justified heading, a total's caption
    // printed over it) is placed in that column.
    std::set<long> numberKeys;
    for (const TPage &page : pages)
        for (const TText &t : page.texts) {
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
    std::set<long> keys;
    for (const TPage &page : pages)
        for (const TText &t : page.texts)
            keys.insert(keyOf(t));
    std::map<long, lxw_col_t> column;
    for (long k : keys)
        column.emplace(k, lxw_col_t(column.size()));

    QFile::remove(m_fileName);
    const QByteArray path = QFile::encodeName(m_fileName);
    lxw_workbook *book = workbook_new(path.constData());
    if (!book)
        throw Exception(QStringLiteral("Cannot create file %1").arg(m_fileName));
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format *money = workbook_add_format(book);
    format_set_num_format(money, "#,##0.00");
    lxw_format *boldMoney = workbook_add_format(book);
    format_set_num_format(boldMoney, "#,##0.00");
    format_set_bold(boldMoney);
    const QByteArray dateCodes = ExcelDateFormat();
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, dateCodes.constData());
    lxw_format *boldDate = workbook_add_format(book);
    format_set_num_format(boldDate, dateCodes.constData());
    format_set_bold(boldDate);
    // One percent format per number of decimals, made when first needed.
    std::map<std::pair<int, bool>, lxw_format *> percent;
    auto percentFormat = [&](int decimals, bool isBold) {
        lxw_format *&f = percent[{decimals, isBold}];
        if (!f) {
            f = workbook_add_format(book);
            const QByteArray codes = decimals > 0 ? "0." + QByteArray(decimals, '0') + '%' : QByteArray("0%");
            format_set_num_format(f, codes.constData());
            if (isBold)
                format_set_bold(f);
        }
        return f;
    };

    lxw_row_t row = 0;
    for (const TPage &page : pages) {
        long lastY = LONG_MIN;
        for (const TText &t : Sorted(page)) {
            const long y = std::lround(t.y * 1000);
            if (lastY != LONG_MIN && y != lastY)
                ++row;
            lastY = y;
            const bool isBold = t.font.Style.testFlag(TFontStyle::fsBold);
            const lxw_col_t col = column[keyOf(t)];
            double v;
            int decimals;
            QDate d;
            if (AsNumber(t.text, v)) {
                lxw_format *f = t.text.contains(u'.') ? (isBold ? boldMoney : money) : (isBold ? bold : nullptr);
                worksheet_write_number(sheet, row, col, v, f);
            } else if (AsPercent(t.text, v, decimals)) {
                worksheet_write_number(sheet, row, col, v, percentFormat(decimals, isBold));
            } else if (AsDate(t.text, d)) {
                lxw_datetime when{d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(sheet, row, col, &when, isBold ? boldDate : date);
            } else {
                worksheet_write_string(sheet, row, col, t.text.toUtf8().constData(), isBold ? bold : nullptr);
            }
        }
        if (lastY != LONG_MIN)
            ++row;
    }
    if (workbook_close(book) != LXW_NO_ERROR)
        throw Exception(QStringLiteral("Cannot create file %1").arg(m_fileName));
}
